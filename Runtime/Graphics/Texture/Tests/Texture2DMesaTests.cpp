/*
 * Compares texture bytes worked out on the CPU with what the GPU gives back, byte for byte and
 * without tolerance. Each test fills a texture's pixel memory, uploads it, draws it into a target
 * of the same size and reads the target. Two tests draw with GLBlitProgram; the Alpha8 test makes
 * its own GL calls and shader, because it has to see the sampled channels separately. The fixture
 * keeps the textures and deletes them before its base tears down.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Graphics/Mesh/Tests/GLESDevice/GLESDeviceTestSession.h"
#include "Runtime/Graphics/Texture/Tests/TextureTestSupport.h"
#include "Runtime/GfxDevice/opengles/GLBlitProgram.h"
#include "Runtime/GfxDevice/opengles/TextureRecordGLES.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Graphics/Image/TextureDecompression.h"
#include "Runtime/Graphics/TextureFormat/GraphicsFormatConversion.h"

// 2D textures uploaded to the OpenGL ES device on Mesa's software driver and
// read back: drawn through the device's copy program, and level by level.
namespace
{
class Texture2DMesaTest : public GLESDeviceSuite<Texture2DMesaTest>
{
protected:
    void BeforeDevice() override { EnsureTextureClassesForTests(); }
    // The textures go first, while the base class still has its session.
    void TearDown() override
    {
        for (Object* object : objects)
            Object::DeleteInstance(object);
        GLESDeviceSuite::TearDown();
    }

    std::vector<uint8_t> ReadLevel(TextureID id, int level, int width, int height)
    {
        return ReadGLTextureLevel(*m_Session.device, id, level, width, height);
    }

    // Tests add an object right after creating it. A failed ASSERT leaves the test at once, and
    // TearDown then still deletes what was made.
    std::vector<Object*> objects;
};

TEST_F(Texture2DMesaTest, AnRGBA32TextureWithMipsSamplesBackItsPixels)
{
    Texture2D* texture = CreateObjectFromCode<Texture2D>();
    objects.push_back(texture);
    ASSERT_TRUE(texture->InitTexture(8, 8, kTexFormatRGBA32, kTexture2DMipmaps, 1, -1, nullptr, 0));
    // 8 x 8, 4 x 4, 2 x 2 and 1 x 1 make four levels.
    ASSERT_EQ(texture->GetSharedTextureData()->mipCount, 4);
    // Copies of the expected bytes, needed because the texture gives up its own pixels at the end
    // of the test.
    std::vector<std::vector<uint8_t>> levels;
    for (int level = 0; level < 4; ++level)
    {
        ImageView view;
        ASSERT_TRUE(texture->GetWritableImageReference(view, 0, level));
        std::vector<uint8_t> bytes(static_cast<size_t>(view.width) * view.height * 4);
        // The level is part of the pattern: level 0 starts 1, 12, 23 and level 1 starts 51, 62,
        // 73. The levels are thus no reductions of each other, and one that was generated or put
        // in the wrong place would not match.
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(i * 11 + level * 50 + 1);
        // Copied by row, since the view decides where each row starts.
        for (int y = 0; y < view.height; ++y)
            std::memcpy(view.GetRow(y), bytes.data() + y * view.width * 4, view.width * 4);
        levels.push_back(bytes);
    }
    texture->UploadTexture(false);
    ASSERT_TRUE(texture->IsUploaded());
    GfxDeviceGLES& device = *m_Session.device;

    // Level 0 drawn over a target of its size.
    RenderSurfaceBase* target = device.CreateRenderColorSurface(device.CreateTextureID(), 8, 8, 1, 1, kTexDim2D, kFormatRGBA8_UNorm, 0);
    RenderTargetSetup binding = MakeEmptyRenderTargetSetup();
    binding.color[0] = target;
    binding.colorCount = 1;
    device.SetRenderTargets(binding);
    // Cleared to zero, which differs from the pattern, so a draw that does nothing cannot pass.
    device.Clear(1, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
    // One pixel per texel, so the draw takes level 0 and its bytes come back unchanged.
    device.SetViewport(RectInt(0, 0, 8, 8));
    GLBlitProgram blit;
    ASSERT_TRUE(blit.Create(device, 1, 0));
    blit.Blit(device, texture->GetTextureID());
    std::vector<uint8_t> drawn(8 * 8 * 4);
    ASSERT_TRUE(device.ReadbackImage(0, 0, 8, 8, drawn.data()));
    EXPECT_EQ(drawn, levels[0]);
    blit.Release();
    device.DestroyRenderSurface(target);

    // The smaller levels are read directly, at sizes 4, 2 and 1.
    for (int level = 1; level < 4; ++level)
        EXPECT_EQ(ReadLevel(texture->GetTextureID(), level, 8 >> level, 8 >> level), levels[level]) << level;
    // GL holds an error until it is asked for, so one check here covers the calls before it.
    EXPECT_EQ(device.GetApi().glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // A non-readable texture lets its pixels go once they are on the GPU.
    texture->SetIsReadable(false);
    texture->UploadTexture(false);
    EXPECT_EQ(texture->GetSharedTextureData(), nullptr);
    // Compared with the saved copy, as the texture no longer has pixels on the CPU.
    EXPECT_EQ(ReadLevel(texture->GetTextureID(), 0, 8, 8), levels[0]);
}
TEST_F(Texture2DMesaTest, AnETC2TextureTheDeviceCannotSampleDrawsLikeItsRGBA32Twin)
{
    // The override lasts for this test's scope, and the services are installed inside it, before
    // the upload that needs them to decode the blocks.
    Seam<GraphicsFormatImageServices>::ScopedOverride services;
    InstallTextureDecompressionServices();
    GraphicsCaps& caps = const_cast<GraphicsCaps&>(m_Session.device->GetApi().GetCaps());
    const uint32_t savedCaps = caps.formatCaps[kFormatRGB_ETC2_UNorm];
    // Without the sample bit the upload must treat ETC2 as a format the device cannot sample. The
    // bit has to be cleared before UploadTexture; the saved value goes back after the drawing.
    caps.formatCaps[kFormatRGB_ETC2_UNorm] &= ~(1u << kUsageSample);

    // 8 x 8: four individual-mode blocks, base colours 17 x (b, b + 1,
    // b + 2) for b = 1, 4, 7, 10, codeword 0 and index 0 (+2) everywhere.
    Texture2D* etc2 = CreateObjectFromCode<Texture2D>();
    objects.push_back(etc2);
    ASSERT_TRUE(etc2->InitTexture(8, 8, kTexFormatETC2_RGB, 0, 1, -1, nullptr, 0));
    // A reference, so the blocks are written straight into the texture's own data: four blocks of
    // 8 bytes.
    auto& blocks = etc2->GetSharedTextureData()->data;
    ASSERT_EQ(32u, blocks.size());
    std::vector<uint8_t> twinPixels(8 * 8 * 4);
    for (int block = 0; block < 4; ++block)
    {
        const int b = 1 + 3 * block;
        // Multiplying by 17 repeats a 4-bit value in both halves of the byte, so the two halves of
        // a block get the same base colour. For b = 1 the bytes are 17, 34, 51 and the pixels 19,
        // 36, 53. The largest value, 12 * 17 + 2 = 206, stays clear of clamping.
        const uint8_t bytes[8] = {static_cast<uint8_t>(b * 17), static_cast<uint8_t>((b + 1) * 17), static_cast<uint8_t>((b + 2) * 17), 0, 0, 0, 0, 0};
        std::memcpy(blocks.data() + block * 8, bytes, 8);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
            {
                // Blocks run left to right, then down. Block 3 starts at pixel (4, 4), which is
                // byte (4 * 8 + 4) * 4 = 144.
                uint8_t* p = twinPixels.data() + (((block / 2) * 4 + y) * 8 + (block % 2) * 4 + x) * 4;
                p[0] = static_cast<uint8_t>(b * 17 + 2);
                p[1] = static_cast<uint8_t>((b + 1) * 17 + 2);
                p[2] = static_cast<uint8_t>((b + 2) * 17 + 2);
                p[3] = 255;
            }
    }
    Texture2D* twin = CreateObjectFromCode<Texture2D>();
    objects.push_back(twin);
    ASSERT_TRUE(twin->InitTexture(8, 8, kTexFormatRGBA32, 0, 1, -1, nullptr, 0));
    ImageView view;
    ASSERT_TRUE(twin->GetWritableImageReference(view, 0, 0));
    for (int y = 0; y < 8; ++y)
        std::memcpy(view.GetRow(y), twinPixels.data() + y * 32, 32);
    etc2->UploadTexture(false);
    twin->UploadTexture(false);

    GfxDeviceGLES& device = *m_Session.device;
    GLBlitProgram blit;
    ASSERT_TRUE(blit.Create(device, 1, 0));
    std::vector<std::vector<uint8_t>> drawn;
    // Both textures take the same path, each into a fresh cleared target, so a difference can come
    // only from the texture.
    for (Texture2D* texture : {etc2, twin})
    {
        RenderSurfaceBase* target = device.CreateRenderColorSurface(device.CreateTextureID(), 8, 8, 1, 1, kTexDim2D, kFormatRGBA8_UNorm, 0);
        RenderTargetSetup binding = MakeEmptyRenderTargetSetup();
        binding.color[0] = target;
        binding.colorCount = 1;
        device.SetRenderTargets(binding);
        device.Clear(1, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
        device.SetViewport(RectInt(0, 0, 8, 8));
        blit.Blit(device, texture->GetTextureID());
        drawn.emplace_back(8 * 8 * 4);
        // An EXPECT, so that a failure still reaches the code that destroys the target, releases
        // the program and restores the caps.
        EXPECT_TRUE(device.ReadbackImage(0, 0, 8, 8, drawn.back().data()));
        device.DestroyRenderSurface(target);
    }
    blit.Release();
    caps.formatCaps[kFormatRGB_ETC2_UNorm] = savedCaps;
    // The twin is held against the CPU pixels first, which proves the drawing itself; only then
    // does it serve as the measure for the ETC2 texture.
    EXPECT_EQ(twinPixels, drawn[1]);
    EXPECT_EQ(drawn[1], drawn[0]);
    EXPECT_EQ(device.GetApi().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Texture2DMesaTest, AnAlpha8TextureSamplesItsAlphaFromTheStoredRed)
{
    Texture2D* texture = CreateObjectFromCode<Texture2D>();
    objects.push_back(texture);
    ASSERT_TRUE(texture->InitTexture(2, 1, kTexFormatAlpha8, 0, 1, -1, nullptr, 0));
    ImageView view;
    ASSERT_TRUE(texture->GetWritableImageReference(view, 0, 0));
    const uint8_t alphas[2] = {200, 40};
    std::memcpy(view.GetRow(0), alphas, 2);
    texture->UploadTexture(false);
    ASSERT_TRUE(texture->IsUploaded());
    GLApi& api = m_Session.device->GetApi();
    // The single stored channel is red, and the swizzle is what turns it into alpha when sampled.
    ASSERT_TRUE(api.GetCaps().gles.hasTextureSwizzle);

    // A 2 x 1 RGBA8 target of its own.
    GLuint colour = 0;
    api.glGenTextures(1, &colour);
    api.glBindTexture(GL_TEXTURE_2D, colour);
    api.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    GLuint framebuffer = 0;
    api.glGenFramebuffers(1, &framebuffer);
    api.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    api.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
    ASSERT_EQ(api.glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));

    // Each pixel shows the texel's alpha in red and its red in green: an
    // Alpha8 texel samples as (0, 0, 0, a).
    const char* vertex = "#version 300 es\n"
                         "void main() { vec2 p[3] = vec2[3](vec2(-1.0, -1.0), vec2(3.0, -1.0), vec2(-1.0, 3.0));\n"
                         "              gl_Position = vec4(p[gl_VertexID], 0.0, 1.0); }\n";
    // texelFetch reads exactly one texel, unfiltered, at the pixel's own position. Green and blue
    // are added so that blue stays 0 only if both are 0.
    const char* fragment = "#version 300 es\n"
                           "precision mediump float;\n"
                           "uniform sampler2D t;\n"
                           "out vec4 c;\n"
                           "void main() { vec4 s = texelFetch(t, ivec2(gl_FragCoord.xy), 0); c = vec4(s.a, s.r, s.g + s.b, 1.0); }\n";
    // Compile results are not asked for here; a stage that did not compile makes the link fail,
    // which is checked below.
    auto compile = [&api](GLenum stage, const char* source)
    {
        const GLuint shader = api.glCreateShader(stage);
        api.glShaderSource(shader, 1, &source, nullptr);
        api.glCompileShader(shader);
        return shader;
    };
    const GLuint vs = compile(GL_VERTEX_SHADER, vertex);
    const GLuint fs = compile(GL_FRAGMENT_SHADER, fragment);
    const GLuint program = api.glCreateProgram();
    api.glAttachShader(program, vs);
    api.glAttachShader(program, fs);
    api.glLinkProgram(program);
    GLint linked = GL_FALSE;
    api.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    ASSERT_EQ(linked, GL_TRUE);
    GLuint vertexArray = 0;
    // A vertex array of its own keeps the draw apart from attribute state set up by the device.
    api.glGenVertexArrays(1, &vertexArray);
    api.glBindVertexArray(vertexArray);
    api.glUseProgram(program);
    api.glActiveTexture(GL_TEXTURE0);
    // Bound by its GL name, past the device. The swizzle is state of the texture object, so it
    // comes along with this binding.
    api.glBindTexture(GL_TEXTURE_2D, GetTextureRecord(texture->GetTextureID())->glName);
    api.glUniform1i(api.glGetUniformLocation(program, "t"), 0);
    api.glViewport(0, 0, 2, 1);
    // The device may have left any of these on, and each could drop or change pixels of the draw.
    for (GLenum state : {GLenum(GL_BLEND), GLenum(GL_DEPTH_TEST), GLenum(GL_SCISSOR_TEST), GLenum(GL_CULL_FACE), GLenum(GL_STENCIL_TEST),
                         GLenum(GL_RASTERIZER_DISCARD)})
        api.glDisable(state);
    api.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    api.glDrawArrays(GL_TRIANGLES, 0, 3);
    std::vector<uint8_t> pixels(2 * 4, 0);
    api.glReadPixels(0, 0, 2, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // Texel 0 gives (200, 0, 0, 255). Without the swizzle it would sample as (200, 0, 0, 1) with
    // full alpha, and the pixel would be (255, 200, 0, 255).
    EXPECT_EQ(pixels, (std::vector<uint8_t>{200, 0, 0, 255, 40, 0, 0, 255}));
    EXPECT_EQ(api.glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // Bindings go back to 0 and the test's own GL objects are deleted; the Alpha8 texture is left
    // to TearDown.
    api.glBindVertexArray(0);
    api.glDeleteVertexArrays(1, &vertexArray);
    api.glUseProgram(0);
    api.glDeleteProgram(program);
    api.glDeleteShader(vs);
    api.glDeleteShader(fs);
    api.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    api.glDeleteFramebuffers(1, &framebuffer);
    api.glBindTexture(GL_TEXTURE_2D, 0);
    api.glDeleteTextures(1, &colour);
}
} // namespace
