/*
 * Runs the render texture path on a real OpenGL ES driver and compares pixels read back from it.
 * The test builds a back buffer by hand, then moves between it, a plain texture and a multisampled
 * one, checking after each switch that the right surface holds the right colour. At the end it
 * deletes the textures and asks GL whether their objects are really gone. The GL names have to be
 * collected before that, while the surfaces still exist.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Graphics/Mesh/Tests/GLESDevice/GLESDeviceTestSession.h"
#include "Runtime/Graphics/RenderTexture/Tests/RenderTextureTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/FramebufferCacheGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestSupport.h"
#include "Runtime/GfxDevice/opengles/TextureRecordGLES.h"
#include "Runtime/Graphics/GraphicsHelper/RenderTargetClear.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Graphics/Texture/Texture.h"

// Render textures on the OpenGL ES device over Mesa's software driver,
// surfaceless: made active, cleared, read back, resolved, destroyed.
namespace
{
// Zero means the surface has no object of that kind.
struct SurfaceGLNames
{
    GLuint texture = 0;
    GLuint renderbuffer = 0;
};

SurfaceGLNames NamesOf(const RenderSurfaceBase* surface)
{
    SurfaceGLNames names;
    if (surface == nullptr)
        return names;
    if (surface->textureID.IsValid())
        if (const TextureRecordGLES* record = GetTextureRecord(surface->textureID))
            names.texture = record->glName;
    // The cast holds because the surfaces in this test come from the OpenGL ES device.
    names.renderbuffer = static_cast<const RenderSurfaceGLES*>(surface)->renderbuffer;
    return names;
}

class RenderTextureMesaTest : public GLContextSuite<RenderTextureMesaTest>
{
protected:
    void SetUp() override
    {
        GLContextSuite::SetUp();
        // The base set-up can stop the test, for instance before services are worth selecting, so
        // nothing more is done then.
        if (Stopped())
            return;
        EnsureRenderTextureClassForTests();
        m_Services.Select();
    }
    void TearDown() override { m_Services.Restore(); }

    // Every pixel of the device's active target, read back, is the colour.
    static int CountWrongPixels(GfxDevice& device, int width, int height, const std::vector<uint8_t>& rgba)
    {
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, 0);
        // A failed readback gives -1, which fails a comparison with 0 just as wrong pixels do but
        // can be told apart in the output.
        if (!device.ReadbackImage(0, 0, width, height, pixels.data()))
            return -1;
        int wrong = 0;
        // Compares four bytes at a time and adds 1 for a mismatch in any channel; there is no
        // tolerance.
        for (size_t at = 0; at < pixels.size(); at += 4)
            wrong += std::vector<uint8_t>(pixels.begin() + static_cast<std::ptrdiff_t>(at),
                                          pixels.begin() + static_cast<std::ptrdiff_t>(at) + 4) != rgba;
        return wrong;
    }

    MesaShellDeviceServices m_Services;
};

TEST_F(RenderTextureMesaTest, ClearedTexturesReadBackExactlyAndLeaveNoGLObject)
{
    GLESConsoleCapture console;
    ASSERT_NE(InitializeGfxDevice(), nullptr);
    GfxDeviceGLES* device = GetActiveGfxDeviceGLES();
    ASSERT_NE(device, nullptr);
    GLApi& api = device->GetApi();

    // The display's back buffer, cleared to its own colour.
    const int screenWidth = 32, screenHeight = 24;
    // A surfaceless context has no default framebuffer to draw to, so the test makes one from two
    // renderbuffers and owns all three objects until the end.
    GLuint colorRB = 0, depthRB = 0, systemFB = 0;
    api.glGenRenderbuffers(1, &colorRB);
    api.glBindRenderbuffer(GL_RENDERBUFFER, colorRB);
    api.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, screenWidth, screenHeight);
    api.glGenRenderbuffers(1, &depthRB);
    api.glBindRenderbuffer(GL_RENDERBUFFER, depthRB);
    api.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, screenWidth, screenHeight);
    api.glGenFramebuffers(1, &systemFB);
    api.BindFramebuffer(0, GLContextObject{systemFB, api.GetContextHandle()});
    api.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRB);
    // One packed renderbuffer serves as both depth and stencil, hence the two attachments with the
    // same name.
    api.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRB);
    api.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthRB);
    ASSERT_EQ(api.glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    // Wraps the existing renderbuffers as surfaces of the device, so that binding the back buffer
    // leads to systemFB.
    RenderSurfaceBase* backColor =
        device->InitRenderSurfaceGLES(nullptr, true, 0, colorRB, kFormatRGBA8_UNorm, screenWidth, screenHeight, 1);
    RenderSurfaceBase* backDepth =
        device->InitRenderSurfaceGLES(nullptr, false, 0, depthRB, kFormatD24_UNorm_S8_UInt, screenWidth, screenHeight, 1);
    device->AttachDisplaySurfaces(backColor, backDepth, systemFB);
    device->SetBackBufferSurfaces(backColor, backDepth);
    device->BeginFrame();
    RenderTexture::ResetActiveToBackBuffer();
    // Set by hand because the viewport for the back buffer may come from the camera or the screen
    // manager, which need not agree with this 32 x 24 surface.
    device->SetViewport(RectInt(0, 0, screenWidth, screenHeight));
    // Each channel is a whole number of 255ths, so an 8-bit target stores it exactly and the bytes
    // can be compared for equality.
    ClearRenderTarget(7, ColorRGBAf(64 / 255.0f, 128 / 255.0f, 1.0f, 32 / 255.0f), 1.0f, 0, nullptr);
    const std::vector<uint8_t> screenColor = {64, 128, 255, 32};
    EXPECT_EQ(CountWrongPixels(*device, screenWidth, screenHeight, screenColor), 0);

    // A 64 x 32 texture with depth, cleared through the active target.
    RenderTexture* plain = CreateObjectFromCode<RenderTexture>();
    plain->SetWidth(64);
    plain->SetHeight(32);
    // The texture has only been given its size; making it active is what creates its surfaces.
    ASSERT_TRUE(RenderTexture::SetActive(plain));
    EXPECT_EQ(RenderTexture::GetActive(0), plain);
    ClearRenderTarget(7, ColorRGBAf(1.0f, 0.0f, 16 / 255.0f, 1.0f), 1.0f, 0, nullptr);
    EXPECT_EQ(CountWrongPixels(*device, 64, 32, {255, 0, 16, 255}), 0);
    // Read while the texture is bound. The framebuffer made for it should disappear with it, which
    // is checked after the deletion.
    const GLuint plainFB = device->GetCurrentFramebufferCache()->GetBoundFramebuffer().name;
    RenderTexture::ResetActiveToBackBuffer();
    EXPECT_EQ(RenderTexture::GetActive(0), nullptr);
    // The screen must still hold its own colour, which shows that the clear went to the texture
    // alone.
    EXPECT_EQ(CountWrongPixels(*device, screenWidth, screenHeight, screenColor), 0);

    // A 4x multisampled texture, resolved when the back buffer comes back.
    RenderTexture* multisampled = CreateObjectFromCode<RenderTexture>();
    multisampled->SetWidth(16);
    multisampled->SetHeight(16);
    multisampled->SetAntiAliasing(4);
    ASSERT_TRUE(RenderTexture::SetActive(multisampled));
    // Asks for more than one sample, not exactly 4, as the driver may settle on another count.
    ASSERT_GT(multisampled->GetColorSurface()->samples, 1);
    ASSERT_NE(multisampled->GetResolvedColorSurface(), nullptr);
    ClearRenderTarget(7, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0, nullptr);
    // Leaving the multisampled texture is what triggers the resolve; there is no explicit call for
    // it here.
    RenderTexture::ResetActiveToBackBuffer();
    RenderTargetSetup resolvedBinding = MakeEmptyRenderTargetSetup();
    // SetActive would bind the multisampled surface, so the resolved one is bound directly to read
    // what the resolve wrote.
    resolvedBinding.color[0] = multisampled->GetResolvedColorSurface();
    resolvedBinding.colorCount = 1;
    device->SetRenderTargets(resolvedBinding);
    EXPECT_EQ(CountWrongPixels(*device, 16, 16, {0, 255, 0, 255}), 0);
    // Neither texture should be the current target when it is deleted below.
    RenderTexture::ResetActiveToBackBuffer();

    std::vector<SurfaceGLNames> names;
    for (const RenderTexture* texture : {plain, multisampled})
        for (const RenderSurfaceBase* surface :
             {texture->GetColorSurface(), texture->GetResolvedColorSurface(), texture->GetDepthSurface()})
            names.push_back(NamesOf(surface));
    device->EndFrame();
    EXPECT_EQ(api.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    Object::DeleteInstance(plain);
    Object::DeleteInstance(multisampled);

    using IsObject = GLboolean(GL_APIENTRY*)(GLuint);
    const auto isFramebuffer = reinterpret_cast<IsObject>(LookupGLProc("glIsFramebuffer"));
    const auto isTexture = reinterpret_cast<IsObject>(LookupGLProc("glIsTexture"));
    const auto isRenderbuffer = reinterpret_cast<IsObject>(LookupGLProc("glIsRenderbuffer"));
    ASSERT_TRUE(isFramebuffer != nullptr && isTexture != nullptr && isRenderbuffer != nullptr);
    EXPECT_EQ(isFramebuffer(plainFB), GL_FALSE);
    int objects = 0;
    for (const SurfaceGLNames& surface : names)
    {
        // Counts surfaces that had a GL object at all, since surfaces with two zero names pass the
        // checks below without proving anything.
        objects += surface.texture != 0 || surface.renderbuffer != 0;
        EXPECT_TRUE(surface.texture == 0 || isTexture(surface.texture) == GL_FALSE) << surface.texture;
        EXPECT_TRUE(surface.renderbuffer == 0 || isRenderbuffer(surface.renderbuffer) == GL_FALSE) << surface.renderbuffer;
    }
    // Colour and depth of the plain texture plus colour, resolved colour and depth of the
    // multisampled one make 5.
    EXPECT_GE(objects, 5);

    device->DestroyRenderSurface(backColor);
    device->DestroyRenderSurface(backDepth);
    DestroyGfxDevice();
    EXPECT_FALSE(HasGfxDevice());
    using DeleteObjects = void(GL_APIENTRY*)(GLsizei, const GLuint*);
    // The device did not create these objects and does not delete them. Its API table is no longer
    // to be used once the device is destroyed, so the functions are looked up by name.
    reinterpret_cast<DeleteObjects>(LookupGLProc("glDeleteFramebuffers"))(1, &systemFB);
    const GLuint renderbuffers[2] = {colorRB, depthRB};
    reinterpret_cast<DeleteObjects>(LookupGLProc("glDeleteRenderbuffers"))(2, renderbuffers);
}
} // namespace
