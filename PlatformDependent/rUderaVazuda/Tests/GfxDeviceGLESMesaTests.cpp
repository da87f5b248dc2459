/*
 * Runs the GLES device through its whole life: creation, surfaces, clears, a scaling blit, a
 * present and destruction, with the results read back as pixels. Each test makes its system
 * framebuffer with raw GL calls, wraps the renderbuffer in device surfaces and hands both over
 * through AttachDisplaySurfaces. Those GL names stay the test's property, while surfaces the
 * device creates own theirs. Surfaces are therefore destroyed first, then the device, and the
 * test's own names last, through functions looked up afresh because the device's GLApi is gone by
 * then. The master context has to stay current through all of it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "PlatformDependent/rUderaVazuda/GLContextServices.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/TextureRecordGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestSupport.h"

// The OpenGL ES device end to end on Mesa's software driver, surfaceless (no
// display): made by graphics start-up for the shell's API 3, drawing into a
// system framebuffer the test makes as the display code does.
namespace
{
// The set-up services are one global table, so each test saves it, points it at the GLES device
// and puts it back. The context is shared by the suite, so a GL object left behind by one test
// would still exist in the next.
class GfxDeviceGLESMesaTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        // Installed before a device is made, because the device's start-up reaches the context
        // layer through these services.
        InstallGLPlatformServices();
        s_HaveContext = CreateMasterGLContext(3);
    }
    static void TearDownTestSuite() { DestroyMasterGLContext(); }
    void SetUp() override
    {
        if (!s_HaveContext)
            GTEST_SKIP() << "no EGL display";
        ASSERT_TRUE(MakeMasterGLContextCurrent());
        GfxDeviceSetupServices& setup = GetGfxDeviceSetupServices();
        // These two entries steer InitializeGfxDevice to API 3 and the GLES device. The second
        // test creates its device directly.
        setup.selectedRenderingAPI = &ShellAPI3;
        setup.createGfxDeviceGLES = &CreateGfxDeviceGLESForSelectedAPI;
    }
    void TearDown() override
    {
        // Runs for a skipped test too, which is harmless: the saved copy then equals the table it
        // replaces.
        GetGfxDeviceSetupServices() = m_SavedSetup;
        gActiveGLApi = nullptr;
    }
    static int ShellAPI3() { return 3; }

    // Every pixel of the bound read framebuffer's rectangle is the colour.
    static void ExpectEveryPixel(GLApi& api, int width, int height, const uint8_t (&rgba)[4])
    {
        // The cast comes first so the product is computed as size_t. A 32 by 24 rectangle takes
        // 3072 bytes. RGBA rows are multiples of 4 bytes, so GL's default pack alignment adds no
        // padding.
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, 0);
        // Reads whatever is bound for reading, so callers first bind their framebuffer with
        // BindFramebuffer(1, ...).
        api.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        int wrong = 0;
        // Counts the bad pixels so that a wrong clear gives one failure, not one for each pixel.
        for (size_t at = 0; at < pixels.size(); at += 4)
            wrong += pixels[at] != rgba[0] || pixels[at + 1] != rgba[1] || pixels[at + 2] != rgba[2] || pixels[at + 3] != rgba[3];
        EXPECT_EQ(wrong, 0) << "first pixel " << int(pixels[0]) << " " << int(pixels[1]) << " " << int(pixels[2]) << " " << int(pixels[3]);
    }

    static bool s_HaveContext;
    // Initialised when the fixture is constructed, which is before SetUp changes the table.
    GfxDeviceSetupServices m_SavedSetup = GetGfxDeviceSetupServices();
};
bool GfxDeviceGLESMesaTest::s_HaveContext = false;

TEST_F(GfxDeviceGLESMesaTest, ClearsTheSystemFramebufferAndARenderSurfaceAndLeavesNoGLObject)
{
    GLESConsoleCapture console;
    ASSERT_NE(InitializeGfxDevice(), nullptr);
    GfxDeviceGLES* device = GetActiveGfxDeviceGLES();
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(static_cast<GfxDevice*>(device), GetBackendGfxDevice());
    EXPECT_EQ(device->GetRenderer(), kGfxRendererOpenGLES3x);
    EXPECT_EQ(device->GetBackendLevel(), kGLContextLevelES30);
    GLApi& api = device->GetApi();

    // The display code's system framebuffer: RGBA8 colour, depth-stencil.
    const int width = 32, height = 24;
    GLuint colorRB = 0, depthRB = 0, systemFB = 0;
    api.glGenRenderbuffers(1, &colorRB);
    api.glBindRenderbuffer(GL_RENDERBUFFER, colorRB);
    api.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    api.glGenRenderbuffers(1, &depthRB);
    api.glBindRenderbuffer(GL_RENDERBUFFER, depthRB);
    api.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    api.glGenFramebuffers(1, &systemFB);
    // Target 0 is the draw framebuffer and 1, used further down, the read framebuffer. Binding
    // through the wrapper keeps its record in step with the driver, which a raw glBindFramebuffer
    // would not.
    api.BindFramebuffer(0, GLContextObject{systemFB, api.GetContextHandle()});
    api.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRB);
    // One packed depth-stencil renderbuffer serves both attachment points, here and on the next
    // line.
    api.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRB);
    api.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthRB);
    ASSERT_EQ(api.glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    // Wraps the existing renderbuffer instead of allocating one. The flag is true for the colour
    // surface and false for the depth surface below.
    RenderSurfaceBase* color = device->InitRenderSurfaceGLES(nullptr, true, 0, colorRB, kFormatRGBA8_UNorm, width, height, 1);
    RenderSurfaceBase* depth = device->InitRenderSurfaceGLES(nullptr, false, 0, depthRB, kFormatD24_UNorm_S8_UInt, width, height, 1);
    device->AttachDisplaySurfaces(color, depth, systemFB);
    device->SetBackBufferSurfaces(color, depth);

    device->BeginFrame();
    // Components are written as n / 255 so that 8-bit storage gives back exactly n: 64 / 255 reads
    // as 64 and 1.0 as 255.
    device->Clear(7, ColorRGBAf(64 / 255.0f, 128 / 255.0f, 1.0f, 32 / 255.0f), 1.0f, 0);
    api.BindFramebuffer(1, GLContextObject{systemFB, api.GetContextHandle()});
    const uint8_t first[4] = {64, 128, 255, 32};
    ExpectEveryPixel(api, width, height, first);

    // A smaller render surface with depth, cleared to another colour.
    RenderSurfaceBase* target = device->CreateRenderColorSurface(device->CreateTextureID(), 16, 8, 1, 1, kTexDim2D, kFormatRGBA8_UNorm, 0);
    // The empty TextureID gives a depth surface without a texture; its storage is a renderbuffer,
    // whose name is taken below.
    RenderSurfaceBase* targetDepth = device->CreateRenderDepthSurface(TextureID(), 16, 8, 1, 1, kTexDim2D, kFormatD24_UNorm_S8_UInt, 0);
    RenderTargetSetup binding = MakeEmptyRenderTargetSetup();
    binding.color[0] = target;
    binding.colorCount = 1;
    binding.depth = targetDepth;
    device->SetRenderTargets(binding);
    device->Clear(7, ColorRGBAf(1.0f, 0.0f, 16 / 255.0f, 1.0f), 1.0f, 0);
    // The three GL names are noted while the surfaces are alive, since the surfaces cannot be
    // asked once destroyed. They are tested for deletion at the end.
    const GLuint targetFB = device->GetCurrentFramebufferCache()->GetBoundFramebuffer().name;
    const GLuint targetTexture = GetTextureRecord(target->textureID)->glName;
    const GLuint targetDepthRB = static_cast<RenderSurfaceGLES*>(targetDepth)->renderbuffer;
    std::vector<uint8_t> readback(16 * 8 * 4);
    // Reads through the device, from the render target set above, and not from the system
    // framebuffer that is still bound from the earlier check.
    ASSERT_TRUE(device->ReadbackImage(0, 0, 16, 8, readback.data()));
    for (size_t at = 0; at < readback.size(); at += 4)
        ASSERT_EQ((std::vector<uint8_t>(readback.begin() + at, readback.begin() + at + 4)), (std::vector<uint8_t>{255, 0, 16, 255})) << at;
    // The system framebuffer must still hold the first colour, which proves that the second clear
    // reached only the render surface.
    api.BindFramebuffer(1, GLContextObject{systemFB, api.GetContextHandle()});
    ExpectEveryPixel(api, width, height, first);

    device->EndFrame();
    // The counter is compared with its value just before the present, so frames presented earlier
    // in the same process do not matter.
    const uint64_t presented = GetPresentedGLFrameCount();
    device->PresentFrame();
    EXPECT_EQ(GetPresentedGLFrameCount(), presented + 1);
    EXPECT_EQ(api.glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    device->DestroyRenderSurface(target);
    device->DestroyRenderSurface(targetDepth);
    // Display surfaces have their own destroy call, which drops the wrapper but leaves the
    // renderbuffer alive, as the check on colorRB confirms.
    device->DestroyDisplaySurface(color);
    device->DestroyDisplaySurface(depth);
    DestroyGfxDevice();
    EXPECT_FALSE(HasGfxDevice());

    using IsObject = GLboolean(GL_APIENTRY*)(GLuint);
    // The device took its GLApi with it, so the queries are looked up by name. They still work
    // because the master context remains current.
    const auto isFramebuffer = reinterpret_cast<IsObject>(LookupGLProc("glIsFramebuffer"));
    const auto isTexture = reinterpret_cast<IsObject>(LookupGLProc("glIsTexture"));
    const auto isRenderbuffer = reinterpret_cast<IsObject>(LookupGLProc("glIsRenderbuffer"));
    ASSERT_TRUE(isFramebuffer != nullptr && isTexture != nullptr && isRenderbuffer != nullptr);
    // glIs* answers false for a deleted name, so these three checks show that the device freed
    // what it had created.
    EXPECT_EQ(isFramebuffer(targetFB), GL_FALSE);
    EXPECT_EQ(isTexture(targetTexture), GL_FALSE);
    EXPECT_EQ(isRenderbuffer(targetDepthRB), GL_FALSE);
    EXPECT_EQ(isRenderbuffer(colorRB), GL_TRUE); // the display's own objects stay its own
    using DeleteObjects = void(GL_APIENTRY*)(GLsizei, const GLuint*);
    // The test generated these names, so it deletes them itself; the context lives on for the rest
    // of the suite.
    reinterpret_cast<DeleteObjects>(LookupGLProc("glDeleteFramebuffers"))(1, &systemFB);
    const GLuint renderbuffers[2] = {colorRB, depthRB};
    reinterpret_cast<DeleteObjects>(LookupGLProc("glDeleteRenderbuffers"))(2, renderbuffers);
}

TEST_F(GfxDeviceGLESMesaTest, ASmallerRenderSurfaceIsScaledOverTheSystemFramebuffer)
{
    GLESConsoleCapture console;
    // Created directly rather than through InitializeGfxDevice, so it is released with
    // DeleteGfxDevice and not DestroyGfxDevice.
    GfxDevice* created = CreateGfxDeviceGLES(kGfxRendererOpenGLES3x);
    ASSERT_NE(created, nullptr);
    GfxDeviceGLES* device = static_cast<GfxDeviceGLES*>(created);
    GLApi& api = device->GetApi();

    const int width = 20, height = 10;
    GLuint colorRB = 0, systemFB = 0;
    api.glGenRenderbuffers(1, &colorRB);
    api.glBindRenderbuffer(GL_RENDERBUFFER, colorRB);
    api.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    api.glGenFramebuffers(1, &systemFB);
    api.BindFramebuffer(0, GLContextObject{systemFB, api.GetContextHandle()});
    api.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRB);
    RenderSurfaceBase* color = device->InitRenderSurfaceGLES(nullptr, true, 0, colorRB, kFormatRGBA8_UNorm, width, height, 1);
    // The framebuffer has no depth attachment, so a proxy that carries a size but no GL name fills
    // the depth argument the calls below expect.
    RenderSurfaceBase* depth = device->InitProxyRenderSurface(nullptr, false, width, height);
    device->AttachDisplaySurfaces(color, depth, systemFB);

    // Half the display's size each way, so each of its pixels has to cover a 2 by 2 block of the
    // 20 by 10 framebuffer.
    RenderSurfaceBase* target = device->CreateRenderColorSurface(device->CreateTextureID(), 10, 5, 1, 1, kTexDim2D, kFormatRGBA8_UNorm, 0);
    RenderTargetSetup binding = MakeEmptyRenderTargetSetup();
    binding.color[0] = target;
    binding.colorCount = 1;
    device->SetRenderTargets(binding);
    // Mask 1 is enough to clear the colour, and no depth surface is bound here. With a uniform
    // source, the blit's filtering cannot change the expected value.
    device->Clear(1, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);
    device->BlitDisplaySurface(target, color, depth);

    // Bound explicitly so that the check does not depend on which framebuffer the blit left bound.
    // Had the blit copied without scaling, pixels outside a 10 by 5 corner would not have been
    // written and would count as wrong.
    api.BindFramebuffer(1, GLContextObject{systemFB, api.GetContextHandle()});
    const uint8_t green[4] = {0, 255, 0, 255};
    ExpectEveryPixel(api, width, height, green);
    EXPECT_EQ(api.glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    device->DestroyRenderSurface(target);
    device->DestroyDisplaySurface(color);
    device->DestroyDisplaySurface(depth);
    DeleteGfxDevice(created);
    using DeleteObjects = void(GL_APIENTRY*)(GLsizei, const GLuint*);
    // api refers into the device deleted above and must not be used from here on, hence the
    // lookups by name.
    reinterpret_cast<DeleteObjects>(LookupGLProc("glDeleteFramebuffers"))(1, &systemFB);
    reinterpret_cast<DeleteObjects>(LookupGLProc("glDeleteRenderbuffers"))(1, &colorRB);
}
} // namespace
