/*
 * Loads a small GLSL kernel as a shader asset, binds a value, a storage buffer and an image to it
 * by name, dispatches it and compares what comes back with results computed on the CPU. The
 * fixture creates the device first, because shader, buffers and textures depend on it, and deletes
 * it last. Tests set their scene through LoadShader, Buffer and BlankTexture and look at the
 * outcome through Read and ReadTexture. One test states the group counts in the call; the other
 * leaves them in a GPU buffer at a byte offset.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Programs/GlslComputeResources.h"
#include "Runtime/GfxDevice/opengles/Tests/Context/GLTestContext.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestSupport.h"
#include "Runtime/GfxDevice/opengles/TextureRecordGLES.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"

// Compute shaders on Mesa's software driver through the engine's own path:
// the asset's variant for renderer 11 at the device's level, its kernels
// resolved from the program, values, buffers and textures bound by name and
// dispatched directly and from an argument buffer.
namespace
{
// Fills a 16 x 16 grid: one uint per cell into "Result" (3 x cell + Offset)
// and a texel per cell into "Image".
const char kFillKernel[] = "#version 310 es\n"
                           "layout(local_size_x = 8, local_size_y = 8) in;\n"
                           "uniform int Offset;\n"
                           "layout(std430, binding = 1) buffer Result { uint values[]; };\n"
                           "layout(rgba8, binding = 0) writeonly uniform highp image2D Image;\n"
                           "void main() {\n"
                           "  uvec2 p = gl_GlobalInvocationID.xy;\n"
                           "  uint i = p.y * 16u + p.x;\n"
                           "  values[i] = i * 3u + uint(Offset);\n"
                           "  imageStore(Image, ivec2(p), vec4(float(p.x) / 255.0, float(p.y) / 255.0, float(Offset) / 255.0, 1.0));\n"
                           "}\n";

// Holds one device, one shader and lists of what a test allocated, so that TearDown can release
// them whichever assertion ended the test.
class ComputeShaderMesaTest : public GLContextSuite<ComputeShaderMesaTest>
{
    Seam<GLProgramServices>::ScopedOverride m_GLProgramServicesSeam;
    Seam<GfxDeviceSetupServices>::ScopedOverride m_GfxDeviceSetupServicesSeam;

protected:
    void SetUp() override
    {
        GLContextSuite::SetUp();
        if (Stopped())
            return;
        // Comes before the first FastPropertyName, which LoadShader and the tests use to turn
        // names into indices.
        InitializeShaderPropertyNames();
        m_GLProgramServicesSeam->resolveComputeResources = &ResolveGlslComputeResources;
        // In place before the device is created, so that creation already sees API 4.
        m_GfxDeviceSetupServicesSeam->selectedRenderingAPI = &ShellAPI4;
        GLESConsoleCapture console;
        device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLES3x));
        ASSERT_NE(device, nullptr);
        SetGfxDevice(device);
        SetBackendGfxDevice(device);
        // The capabilities are global, so the old bits are kept for TearDown; the compute bit is
        // added and the other bits stay.
        m_SavedShaderCaps = GetGraphicsCaps().shaderCaps;
        GetGraphicsCaps().shaderCaps |= kShaderCapsComputeShaders;
    }
    void TearDown() override
    {
        // Google Test runs TearDown even when SetUp ended early. Without a device there is no
        // shader, buffer or texture to release and no saved capability word to put back.
        if (device == nullptr)
            return;
        if (shader != nullptr)
            shader->PrepareForDestruction();
        delete shader;
        buffers.clear();
        // Textures are deleted through the device, so this has to happen before the device goes.
        for (TextureID texture : textures)
            device->DeleteTexture(texture);
        GetGraphicsCaps().shaderCaps = m_SavedShaderCaps;
        // The global pointers are cleared before the device they name is deleted, so neither is
        // left dangling.
        SetBackendGfxDevice(nullptr);
        SetGfxDevice(nullptr);
        DeleteGfxDevice(device);
        gActiveGLApi = nullptr;
    }
    static int ShellAPI4() { return 4; }

    // A shader with one OpenGL ES 3.1 variant holding one kernel of the text.
    ComputeShader* LoadShader(const char* kernelName, const char* text, size_t size)
    {
        shader = new ComputeShader(kMemShader, kCreateObjectUnregistered);
        shader->SetName("Fill");
        ComputeShaderVariant& variant = shader->GetVariants().emplace_back();
        variant.targetRenderer = kGfxRendererOpenGLES3x;
        // Taking the level from the running context makes the variant match the device in both
        // renderer and level.
        variant.targetLevel = GetGraphicsCaps().gles.contextLevel;
        ComputeShaderKernel& kernel = variant.kernels.emplace_back();
        kernel.name = FastPropertyName(kernelName).index;
        // The tests pass sizeof of the array, so the stored code ends with the string's
        // terminating zero byte.
        kernel.code.assign(reinterpret_cast<const uint8_t*>(text), reinterpret_cast<const uint8_t*>(text) + size);
        GLESConsoleCapture console;
        shader->AwakeAfterLoad(kAwakeLoadedFromDisk);
        EXPECT_EQ(shader->GetKernelCount(), 1) << console.text;
        return shader;
    }

    // Each buffer sits behind its own pointer in the list, so a reference returned earlier stays
    // valid when the vector grows.
    ComputeBuffer& Buffer(uint64_t count, uint64_t stride, uint32_t type)
    {
        buffers.push_back(std::make_unique<ComputeBuffer>(count, stride, type));
        return *buffers.back();
    }

    std::vector<uint32_t> Read(ComputeBuffer& buffer)
    {
        // Sized in 32-bit words: 256 elements of 4 bytes give 256 words. The filler is a value the
        // kernel does not produce here, so a word the read left untouched fails the comparison.
        std::vector<uint32_t> values(buffer.GetCount() * buffer.GetStride() / 4, 0xDEADBEEFu);
        device->GetComputeBufferData(buffer.GetBuffer(), values.data(), values.size() * 4, 0);
        return values;
    }

    // The texels of a 16 x 16 RGBA8 texture, read through a framebuffer.
    std::vector<uint8_t> ReadTexture(TextureID texture)
    {
        GLApi& api = device->GetApi();
        // Image stores are not ordered with later framebuffer reads by themselves; without the
        // barrier glReadPixels could return texels from before the dispatch.
        api.glMemoryBarrier(GL_ALL_BARRIER_BITS);
        GLuint framebuffer = 0;
        api.glGenFramebuffers(1, &framebuffer);
        api.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        api.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, GetTextureRecord(texture)->glName, 0);
        std::vector<uint8_t> texels(16 * 16 * 4, 0);
        api.glReadPixels(0, 0, 16, 16, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        api.glBindFramebuffer(GL_FRAMEBUFFER, 0);
        api.glDeleteFramebuffers(1, &framebuffer);
        return texels;
    }

    // The upload gives the id the 16 x 16 RGBA8 storage that the kernel's rgba8 image writes to.
    // Its zero alpha differs from the expected 255, so a missed store shows.
    TextureID BlankTexture()
    {
        const TextureID texture = device->CreateTextureID();
        std::vector<uint8_t> zeros(16 * 16 * 4, 0);
        device->UploadTexture2D(texture, kTexDim2D, zeros.data(), static_cast<uint32_t>(zeros.size()), 16, 16, kFormatRGBA8_UNorm, 1, 0, 0);
        textures.push_back(texture);
        return texture;
    }

    // Lists texels row by row with x fastest, as glReadPixels returns them. The kernel divides by
    // 255 and the 8-bit format scales back, so cell (3, 2) with offset 17 is 3, 2, 17, 255 at byte
    // (2 * 16 + 3) * 4 = 140.
    static std::vector<uint8_t> ExpectedTexels(int offset)
    {
        std::vector<uint8_t> texels;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                texels.insert(texels.end(), {static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(offset), 255});
        return texels;
    }

    GfxDeviceGLES* device = nullptr;
    ComputeShader* shader = nullptr;
    std::vector<std::unique_ptr<ComputeBuffer>> buffers;
    std::vector<TextureID> textures;
    uint32_t m_SavedShaderCaps = 0;
};

TEST_F(ComputeShaderMesaTest, AKernelFoundByNameFillsABufferAndATextureThatReadBackExactly)
{
    ASSERT_TRUE(device->HasCompute());
    LoadShader("CSFill", kFillKernel, sizeof(kFillKernel));
    const int32_t kernel = shader->FindKernel(FastPropertyName("CSFill").index);
    ASSERT_EQ(kernel, 0);
    // On OpenGL the values reach the kernel as program uniforms.
    EXPECT_TRUE(shader->GetVariants()[0].constantBuffers.empty());

    ComputeBuffer& result = Buffer(256, 4, 0);
    const TextureID image = BlankTexture();
    const int32_t offset = 17;
    EXPECT_TRUE(shader->SetValueParam(FastPropertyName("Offset").index, 4, &offset, false));
    EXPECT_TRUE(shader->SetBufferParam(0, FastPropertyName("Result").index, result.GetBufferID(), false));
    EXPECT_TRUE(shader->SetTextureParam(0, FastPropertyName("Image").index, image, kTexDim2D, 0, false, false));
    GLESConsoleCapture console;
    // Two by two groups of 8 x 8 invocations cover the 16 x 16 grid exactly once.
    ASSERT_TRUE(shader->DispatchComputeShader(0, 2, 2, 1, nullptr)) << console.text;

    // The last cell, 255, has to hold 255 * 3 + 17 = 782.
    std::vector<uint32_t> expected(256);
    for (uint32_t i = 0; i < 256; ++i)
        expected[i] = i * 3 + 17;
    EXPECT_EQ(Read(result), expected);
    EXPECT_EQ(ReadTexture(image), ExpectedTexels(17));
    EXPECT_EQ(device->GetApi().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ComputeShaderMesaTest, AnIndirectDispatchTakesItsGroupCountsFromTheArgumentBuffer)
{
    LoadShader("CSFill", kFillKernel, sizeof(kFillKernel));
    ComputeBuffer& result = Buffer(256, 4, 0);
    const TextureID image = BlankTexture();
    const int32_t offset = 5;
    shader->SetValueParam(FastPropertyName("Offset").index, 4, &offset, false);
    shader->SetBufferParam(0, FastPropertyName("Result").index, result.GetBufferID(), false);
    shader->SetTextureParam(0, FastPropertyName("Image").index, image, kTexDim2D, 0, false, false);

    // Arguments at byte 12: one group in x and two in y covers the left half.
    ComputeBuffer& arguments = Buffer(6, 4, kComputeBufferIndirectArguments);
    // Words 3 to 5, from byte 12 on, are the counts 1, 2, 1. Reading from byte 0 would give 9 x 9
    // x 9 groups, so an ignored offset cannot pass.
    const uint32_t words[6] = {9, 9, 9, 1, 2, 1};
    arguments.SetData(*device, words, sizeof(words), 0);
    // The largest value a covered cell receives is 247 * 3 + 5 = 746, so all ones marks a cell
    // that no invocation wrote.
    std::vector<uint32_t> cleared(256, 0xFFFFFFFFu);
    result.SetData(*device, cleared.data(), cleared.size() * 4, 0);
    GLESConsoleCapture console;
    ASSERT_TRUE(shader->DispatchComputeShaderIndirect(0, arguments.GetBufferID(), 12, nullptr)) << console.text;

    const std::vector<uint32_t> values = Read(result);
    // One group is 8 cells wide and two are 16 high: columns 0 to 7 of each row are filled,
    // columns 8 to 15 keep the preset.
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 16; ++x)
            EXPECT_EQ(values[y * 16 + x], x < 8 ? (y * 16 + x) * 3 + 5 : 0xFFFFFFFFu) << x << "," << y;
}
} // namespace
