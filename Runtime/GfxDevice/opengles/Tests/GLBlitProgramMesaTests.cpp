/*
 * Each test creates a real OpenGL ES device, fills a 4 x 4 texture with a known byte pattern, has
 * it drawn into a render target and compares the bytes read back. The first test drives a blit
 * program of its own, for a whole texture and for a rectangle; the second reaches the one held by
 * the framebuffer cache through a grab.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GfxDevice/opengles/Tests/Context/GLTestContext.h"
#include "Runtime/GfxDevice/opengles/GLBlitProgram.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestSupport.h"

// The device's copy program on Mesa's software driver: a texture drawn into a
// render target reads back texel for texel.
namespace
{
class GLBlitProgramMesaTest : public GLContextSuite<GLBlitProgramMesaTest>
{
protected:
    void SetUp() override
    {
        GLContextSuite::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be asked for here before a device is made.
        if (Stopped())
            return;
        GLESConsoleCapture console;
        device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLES3x));
        ASSERT_NE(device, nullptr);
    }
    void TearDown() override
    {
        // The device is still null when SetUp stopped early.
        if (device != nullptr)
            DeleteGfxDevice(device);
        gActiveGLApi = nullptr;
    }
    RenderSurfaceBase* Target(int size)
    {
        return device->CreateRenderColorSurface(device->CreateTextureID(), size, size, 1, 1, kTexDim2D, kFormatRGBA8_UNorm, 0);
    }
    void Bind(RenderSurfaceBase* color)
    {
        RenderTargetSetup binding = MakeEmptyRenderTargetSetup();
        binding.color[0] = color;
        binding.colorCount = 1;
        device->SetRenderTargets(binding);
    }
    static std::vector<uint8_t> Texels()
    {
        std::vector<uint8_t> texels(4 * 4 * 4);
        // Gives 7, 20, 33 and so on, wrapping at 256 (byte 20 is 267 - 256 = 11). All 64 bytes
        // differ and none is zero, so a shifted, swapped or merely cleared texel shows up.
        for (size_t i = 0; i < texels.size(); ++i)
            texels[i] = static_cast<uint8_t>(i * 13 + 7);
        return texels;
    }

    GfxDeviceGLES* device = nullptr;
};

TEST_F(GLBlitProgramMesaTest, A4x4TextureBlitIntoARenderTargetReproducesItsTexels)
{
    const std::vector<uint8_t> texels = Texels();
    const TextureID source = device->CreateTextureID();
    device->UploadTexture2D(source, kTexDim2D, texels.data(), static_cast<uint32_t>(texels.size()), 4, 4, kFormatRGBA8_UNorm, 1, 0, 0);
    RenderSurfaceBase* target = Target(4);
    Bind(target);
    device->Clear(1, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
    device->SetViewport(RectInt(0, 0, 4, 4));

    GLBlitProgram blit;
    ASSERT_TRUE(blit.Create(*device, 1, 0));
    blit.Blit(*device, source);
    std::vector<uint8_t> readback(texels.size());
    ASSERT_TRUE(device->ReadbackImage(0, 0, 4, 4, readback.data()));
    EXPECT_EQ(readback, texels);

    // A texel rectangle lands in a destination rectangle.
    device->Clear(1, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
    // Takes the 2 x 2 texels starting at x 2, y 1. Target texel (0, 0) therefore starts with
    // source byte (1 * 4 + 2) * 4 = 24, whose value is 63.
    blit.BlitRect(*device, 4, 4, source, 2, 1, 2, 2, RectInt(0, 0, 2, 2));
    ASSERT_TRUE(device->ReadbackImage(0, 0, 4, 4, readback.data()));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(readback[(y * 4 + x) * 4 + c], texels[((y + 1) * 4 + x + 2) * 4 + c]) << x << "," << y;
    // Texel (3, 3) lies outside the destination and must keep the clear value; the viewport must
    // also be as it was before the blit.
    EXPECT_EQ(readback[(3 * 4 + 3) * 4], 0);
    EXPECT_EQ(device->GetViewport(), RectInt(0, 0, 4, 4));
    EXPECT_EQ(device->GetApi().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    blit.Release();
    device->DestroyRenderSurface(target);
    device->DeleteTexture(source);
}

TEST_F(GLBlitProgramMesaTest, AGrabOfATextureTargetIsDrawnByTheContextsBlitProgram)
{
    const std::vector<uint8_t> texels = Texels();
    RenderSurfaceBase* source = Target(4);
    RenderSurfaceBase* grabbed = Target(4);
    device->UploadTexture2D(source->textureID, kTexDim2D, texels.data(), static_cast<uint32_t>(texels.size()), 4, 4, kFormatRGBA8_UNorm, 1,
                            0, 0);
    Bind(source);
    device->GrabIntoRenderTexture(grabbed, nullptr, 0, 0, 4, 4);
    EXPECT_NE(device->GetCurrentFramebufferCache()->GetBlitProgram().program, 0u);

    // Readback takes the bound target. Without this bind it would read the source, which holds the
    // same texels, and the comparison would pass without any copy.
    Bind(grabbed);
    std::vector<uint8_t> readback(texels.size());
    ASSERT_TRUE(device->ReadbackImage(0, 0, 4, 4, readback.data()));
    EXPECT_EQ(readback, texels);
    device->DestroyRenderSurface(source);
    device->DestroyRenderSurface(grabbed);
}
} // namespace
