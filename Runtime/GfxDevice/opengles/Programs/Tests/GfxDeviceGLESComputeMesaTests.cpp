/*
 * Drives compute at the device level, without a shader asset: GLSL text becomes a program handle,
 * and then either a buffer is bound by slot and its results are read back, or the program's
 * reflected resources are inspected. The first test runs one dispatch from upload to readback. The
 * second dispatches nothing; it resolves the kernel's lists, spoils them and resolves again to see
 * what an update restores. Programs and buffers are destroyed inside the tests, since TearDown
 * deletes only the device.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GfxDevice/opengles/Tests/Context/GLTestContext.h"
#include "Runtime/GfxDevice/ComputeKernelResources.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Programs/GlslComputeResources.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestSupport.h"

// Compute on Mesa's software driver: the device made for renderer 11 with
// the shell's API 4, an OpenGL ES 3.1 level.
namespace
{
class GfxDeviceGLESComputeMesaTest : public GLContextSuite<GfxDeviceGLESComputeMesaTest>
{
    Seam<GLProgramServices>::ScopedOverride m_GLProgramServicesSeam;
    Seam<GfxDeviceSetupServices>::ScopedOverride m_GfxDeviceSetupServicesSeam;

protected:
    void SetUp() override
    {
        GLContextSuite::SetUp();
        if (Stopped())
            return;
        // Has to be set before creation: the first test expects the ES 3.1 level that this choice
        // leads to.
        m_GfxDeviceSetupServicesSeam->selectedRenderingAPI = &ShellAPI4;
        GLESConsoleCapture console;
        device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLES3x));
        ASSERT_NE(device, nullptr);
    }
    void TearDown() override
    {
        if (device != nullptr)
            DeleteGfxDevice(device);
        // Cleared even when no device was made, so that no API pointer carries over to the next
        // test.
        gActiveGLApi = nullptr;
    }
    static int ShellAPI4() { return 4; }

    // A failed build is reported with the captured console text but does not end the test, so the
    // caller must check the handle for null before using it.
    ComputeProgramHandle Program(const char* text, size_t size)
    {
        GLESConsoleCapture console;
        ComputeProgramHandle program = device->CreateComputeProgram(reinterpret_cast<const uint8_t*>(text), size, "Test.kernel");
        EXPECT_NE(program, nullptr) << console.text;
        return program;
    }

    GfxDeviceGLES* device = nullptr;
};

TEST_F(GfxDeviceGLESComputeMesaTest, AKernelDoublingSixtyFourFloatsReadsBackDoubledValues)
{
    // Core compute shaders start at ES 3.1, so another level ends the test before any compute
    // call.
    ASSERT_EQ(device->GetBackendLevel(), kGLContextLevelES31);
    ASSERT_TRUE(device->HasCompute());
    const char text[] = "#version 310 es\nlayout(local_size_x = 64) in;\n"
                        "layout(std430, binding = 0) buffer Data { float values[]; };\n"
                        "void main() { values[gl_GlobalInvocationID.x] *= 2.0; }\n";
    GLESConsoleCapture console;
    ComputeProgramHandle program = device->CreateComputeProgram(reinterpret_cast<const uint8_t*>(text), sizeof(text), "Double.kernel");
    ASSERT_NE(program, nullptr) << console.text;

    // The buffer holds 64 floats in 256 bytes, one for each invocation of a single group.
    GfxBufferDesc desc;
    desc.size = 64 * sizeof(float);
    desc.target = 0x10;
    desc.stride = sizeof(float);
    // The binding below refers to the buffer by this ID, while data transfers use the pointer.
    desc.computeBufferID = device->NextComputeBufferID();
    GfxBuffer* buffer = device->CreateBuffer(desc);
    device->UpdateBuffer(buffer, nullptr, 0);
    std::vector<float> values(64);
    // Values run from -10.5 to 52.5 in steps of one. None is zero, so doubling changes each of
    // them, and the results (-21 to 105) are exact in float, which allows the plain equality
    // check.
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<float>(i) - 10.5f;
    device->SetComputeBufferData(buffer, values.data(), 0, 0);

    ComputeBufferID id = desc.computeBufferID;
    const uint32_t binding = 0;
    const uint64_t noCounter = ~uint64_t(0);
    const TextureID none;
    // Parallel arrays with one entry per slot. They point at the locals above, which must
    // therefore live until UpdateComputeResources returns. The binding, 0, is the one in the
    // kernel's layout.
    ComputeResourceBindings bindings = {};
    bindings.randomWriteCount = 1;
    bindings.randomWriteBufferIDs = &id;
    bindings.randomWriteTextureIDs = &none;
    bindings.randomWriteBindings = &binding;
    bindings.randomWriteCounterData = &noCounter;
    device->UpdateComputeResources(bindings);
    // One group reaches each element exactly once; a second group in x would index past the 64
    // floats.
    device->DispatchComputeProgram(program, 1, 1, 1);

    // Starts as zeros, which no doubled value equals, so an element that was not read back fails.
    std::vector<float> doubled(64, 0.0f);
    device->GetComputeBufferData(buffer, doubled.data(), doubled.size() * sizeof(float), 0);
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(doubled[i], values[i] * 2.0f) << i;
    EXPECT_EQ(device->GetApi().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    device->DeleteBuffer(buffer);
    device->DestroyComputeProgram(program);
}
TEST_F(GfxDeviceGLESComputeMesaTest, TheKernelListsComeFromTheProgramAndAnUpdateKeepsTheEntries)
{
    Seam<GLProgramServices>::ScopedOverride glProgramServicesSeam;
    InitializeShaderPropertyNames();
    // Installed here and not in SetUp, because only this test resolves resources.
    glProgramServicesSeam->resolveComputeResources = &ResolveGlslComputeResources;
    const char text[] = "#version 310 es\nlayout(local_size_x = 8, local_size_y = 4) in;\nuniform mat4 transform;\n"
                        "layout(std430, binding = 2) buffer Points { vec4 points[]; };\n"
                        "layout(rgba8, binding = 1) writeonly uniform highp image2D Result;\n"
                        "void main() { uint i = gl_GlobalInvocationID.x; points[i] = transform * points[i];\n"
                        "  imageStore(Result, ivec2(gl_GlobalInvocationID.xy), vec4(1.0)); }\n";
    ComputeProgramHandle program = Program(text, sizeof(text));
    ASSERT_NE(program, nullptr);
    ComputeShaderKernel kernel;
    ComputeShaderConstantBuffers constantBuffers;
    ComputeShaderUniforms uniforms;
    device->ResolveComputeProgramResources(program, &kernel, &constantBuffers, &uniforms, false);
    // The layout names only x and y; z comes back as 1, the GLSL default.
    EXPECT_EQ(kernel.threadGroupSize[0], 8u);
    EXPECT_EQ(kernel.threadGroupSize[1], 4u);
    EXPECT_EQ(kernel.threadGroupSize[2], 1u);
    ASSERT_EQ(uniforms.size(), 1u);
    EXPECT_EQ(uniforms[0].name, FastPropertyName("transform").index);
    EXPECT_EQ(uniforms[0].rows, 4);
    EXPECT_EQ(uniforms[0].columns, 4);
    // The storage block is listed under inBuffers although the kernel also writes to it, and the
    // image under outBuffers. Their bind points are the layout's bindings, 2 and 1.
    ASSERT_EQ(kernel.inBuffers.size(), 1u);
    EXPECT_EQ(kernel.inBuffers[0].name, FastPropertyName("Points").index);
    EXPECT_EQ(kernel.inBuffers[0].bindPoint, 2);
    ASSERT_EQ(kernel.outBuffers.size(), 1u);
    EXPECT_EQ(kernel.outBuffers[0].bindPoint, 1);

    // An update keeps the entries (counters cleared) and drops a buffer the
    // program no longer has.
    ComputeShaderResource stale;
    // Two disturbances: an entry whose name the program lacks, and a wrong bind point, 7, on a
    // real entry. The update has to remove the first and set the second back to 2.
    stale.name = FastPropertyName("Gone").index;
    kernel.inBuffers.push_back(stale);
    kernel.inBuffers[0].bindPoint = 7;
    device->ResolveComputeProgramResources(program, &kernel, &constantBuffers, &uniforms, true);
    ASSERT_EQ(kernel.inBuffers.size(), 1u);
    EXPECT_EQ(kernel.inBuffers[0].bindPoint, 2);
    EXPECT_EQ(kernel.inBuffers[0].auxBinding[0], -1);

    // One mat4 takes 64 bytes. The identity reads the same by rows or by columns, so this checks
    // only that GL accepts the upload.
    float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    device->SetComputeUniform(program, &uniforms[0], sizeof(identity), identity);
    EXPECT_EQ(device->GetApi().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    device->DestroyComputeProgram(program);
}
} // namespace
