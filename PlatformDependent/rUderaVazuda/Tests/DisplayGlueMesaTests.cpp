/*
 * Runs the display glue on a live OpenGL ES context and judges it by pixels read back, texture
 * records and the statistics handed to the shell. The drawing tests clear the system buffers and
 * the engine target to different colours, so the colour read afterwards tells whether a copy took
 * place. Surfaces only wrap GL names: destroying a surface leaves the GL object alive, and the
 * test code deletes it separately. The installed device, the active colour space and the list of
 * handed records outlive a single test, so the tests restore or clear them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "PlatformDependent/rUderaVazuda/DisplayGlue.h"
#include "PlatformDependent/rUderaVazuda/GLContextServices.h"
#include "PlatformDependent/rUderaVazuda/PlatformServices.h"
#include "PlatformDependent/rUderaVazuda/Tests/MesaGLESDeviceTestSupport.h"
#include "PlatformDependent/rUderaVazuda/Tests/MesaGLTestSupport.h"
#include "PlatformDependent/rUderaVazuda/Tests/TextureMesaTestSupport.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/opengles/TextureRecordGLES.h"
#include "Runtime/Graphics/ScreenManager/ScreenManager.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Graphics/Texture/LowerResBlitTexture.h"

// The display's surfaces on the OpenGL ES device over Mesa, wrapped over the
// GL objects a display makes, and the copy of the engine's own render target
// to the system buffers: a 4 x 3 engine target cleared blue, drawn over an
// 8 x 6 system framebuffer through the screen manager's blit texture.
namespace
{
constexpr int kTargetWidth = 4;
constexpr int kTargetHeight = 3;
constexpr int kSystemWidth = 8;
constexpr int kSystemHeight = 6;

class DisplayGlueMesaTest : public MesaGLESDeviceSuite<DisplayGlueMesaTest>
{
protected:
    void BeforeDevice() override { EnsureTextureClassesForMesaTests(); }
    void SetUp() override
    {
        MesaGLESDeviceSuite::SetUp();
        // A return inside the base SetUp does not leave this one, so the stop has to be checked
        // before the device is dereferenced.
        if (Stopped())
            return;
        GfxDeviceGLES& device = *m_Session.device;
        CreateBackBuffer(kSystemWidth, kSystemHeight);
        ScreenManager::Create();

        // The shell's target texture, as the display code makes it.
        GLApi& api = device.GetApi();
        api.glGenTextures(1, &m_TargetTexture);
        api.glBindTexture(GL_TEXTURE_2D, m_TargetTexture);
        // The default minifying filter expects mipmaps. With only level 0 defined, the texture
        // would be incomplete and would not sample its contents.
        api.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        api.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // This allocates storage without contents; the pixels are undefined until a test clears
        // the target.
        api.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kTargetWidth, kTargetHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        api.glBindTexture(GL_TEXTURE_2D, 0);
        // The null first argument asks for a new surface. The target has a texture name and no
        // renderbuffer, the reverse of the system colour buffer.
        m_Target = WrapDisplayGLSurface(nullptr, true, m_TargetTexture, 0, GL_RGBA8, kTargetWidth, kTargetHeight, 1);
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even when SetUp stopped early, so there may be no device and
        // nothing to release.
        if (m_Session.device != nullptr)
        {
            DestroyDisplayGLSurface(m_Target);
            ScreenManager::Destroy();
            using DeleteObjects = void(GL_APIENTRY*)(GLsizei, const GLuint*);
            // Destroying the surface above did not delete the texture it wrapped, so the name is
            // deleted here while the context still exists.
            reinterpret_cast<DeleteObjects>(LookupGLProc("glDeleteTextures"))(1, &m_TargetTexture);
        }
        MesaGLESDeviceSuite::TearDown();
    }

    // Clears the system buffers first and the target second, which leaves the target bound with a
    // 4 x 3 viewport. A following copy must therefore set its own viewport to reach the whole 8 x
    // 6 system buffer.
    void ClearSystemAndTarget(const ColorRGBAf& system, const ColorRGBAf& target)
    {
        GfxDeviceGLES& device = *m_Session.device;
        RenderTargetSetup setup = MakeEmptyRenderTargetSetup();
        setup.color[0] = m_BackBuffer.color;
        setup.colorCount = 1;
        setup.depth = m_BackBuffer.depth;
        device.SetRenderTargets(setup);
        device.Clear(1, system, 1.0f, 0);
        setup.color[0] = m_Target;
        // The back buffer's depth belongs to the 8 x 6 system buffers, so it is detached before
        // the smaller target is bound.
        setup.depth = nullptr;
        device.SetRenderTargets(setup);
        device.SetViewport(RectInt(0, 0, kTargetWidth, kTargetHeight));
        device.Clear(1, target, 1.0f, 0);
    }

    // Every pixel of the system framebuffer.
    std::vector<uint8_t> ReadSystem()
    {
        GLApi& api = m_Session.device->GetApi();
        // Clears and copies may leave another framebuffer bound, so the system one is bound for
        // reading explicitly.
        api.BindFramebuffer(1, GLContextObject{m_BackBuffer.systemFB, api.GetContextHandle()});
        // 8 x 6 pixels of four bytes make 192 bytes. A row is 32 bytes, a multiple of the default
        // pack alignment of 4, so the rows have no padding.
        std::vector<uint8_t> pixels(static_cast<size_t>(kSystemWidth) * kSystemHeight * 4, 0);
        api.glReadPixels(0, 0, kSystemWidth, kSystemHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    // Builds the expected image of 48 equal pixels, so one comparison covers the whole buffer and
    // a partly drawn copy fails too.
    static std::vector<uint8_t> Filled(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
    {
        std::vector<uint8_t> pixels;
        for (int i = 0; i < kSystemWidth * kSystemHeight; ++i)
            pixels.insert(pixels.end(), {r, g, b, a});
        return pixels;
    }

    GLuint m_TargetTexture = 0;
    RenderSurfaceBase* m_Target = nullptr;
};

TEST_F(DisplayGlueMesaTest, TheEngineTargetIsDrawnOverTheSystemBuffersThroughTheBlitTexture)
{
    ASSERT_NE(m_Target->textureID.m_ID, 0u);
    ClearSystemAndTarget(ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 0, 1, 1));
    ASSERT_TRUE(CopyToSystemBuffers(m_Target, m_BackBuffer.color, m_BackBuffer.depth));
    EXPECT_EQ(ReadSystem(), Filled(0, 0, 255, 255));

    LowerResBlitTexture* blit = GetScreenManager()->GetLowerResBlitTexture();
    ASSERT_NE(blit, nullptr);
    // Data size and texel size follow the source and not the destination: 4 x 3 gives steps of 1/4
    // and 1/3.
    EXPECT_EQ(blit->GetDataWidth(), kTargetWidth);
    EXPECT_EQ(blit->GetDataHeight(), kTargetHeight);
    EXPECT_FLOAT_EQ(blit->GetTexelSize().x, 1.0f / kTargetWidth);
    EXPECT_FLOAT_EQ(blit->GetTexelSize().y, 1.0f / kTargetHeight);
    const TextureRecordGLES* record = GetTextureRecord(blit->GetTextureID());
    ASSERT_NE(record, nullptr);
    // The blit texture's id leads to the very GL name the fixture made, so the draw samples the
    // target itself and not a duplicate.
    EXPECT_EQ(record->glName, m_TargetTexture);
    EXPECT_EQ(m_Session.device->GetApi().glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // A second present after the target changed colour copies again.
    ClearSystemAndTarget(ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 1, 0, 1));
    ASSERT_TRUE(CopyToSystemBuffers(m_Target, m_BackBuffer.color, m_BackBuffer.depth));
    EXPECT_EQ(ReadSystem(), Filled(0, 255, 0, 255));
}

TEST_F(DisplayGlueMesaTest, RefusedCopiesLeaveTheSystemBuffersAsTheyWere)
{
    ClearSystemAndTarget(ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 0, 1, 1));
    GfxDeviceGLES& device = *m_Session.device;
    {
        GLESLogCapture log;
        // 0x100001 is 1048577, two above the highest id of 1048575, so the lookup is refused and
        // logged before anything is drawn.
        EXPECT_FALSE(GLESBlitTexture(device, TextureID(0x100001), m_BackBuffer.color, m_BackBuffer.depth));
        EXPECT_TRUE(log.Contains("Resource ID out of range in GetResource: 1048577 (max is 1048575)"));
    }
    // A colour surface without a texture cannot be drawn from; a depth
    // surface is no colour destination.
    EXPECT_FALSE(CopyToSystemBuffers(m_BackBuffer.color, m_BackBuffer.color, m_BackBuffer.depth));
    EXPECT_FALSE(GLESBlitTexture(device, m_Target->textureID, m_BackBuffer.depth, nullptr));
    // The last argument has to be a depth surface, so a colour surface in its place is refused as
    // well.
    EXPECT_FALSE(GLESBlitTexture(device, m_Target->textureID, m_BackBuffer.color, m_BackBuffer.color));
    EXPECT_FALSE(CopyToSystemBuffers(nullptr, m_BackBuffer.color, m_BackBuffer.depth));
    // Red is the system buffer's own clear colour; a single blue pixel would mean that one of the
    // five refused calls had drawn.
    EXPECT_EQ(ReadSystem(), Filled(255, 0, 0, 255));
}
TEST_F(DisplayGlueMesaTest, WrappedBuffersAreSurfacesUnderResourceIdsThatKeepTheirIdWhenReset)
{
    GfxDeviceGLES& device = *m_Session.device;
    GLApi& api = device.GetApi();
    GLuint depthRB = 0;
    api.glGenRenderbuffers(1, &depthRB);
    api.glBindRenderbuffer(GL_RENDERBUFFER, depthRB);
    api.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kTargetWidth, kTargetHeight);
    RenderSurfaceBase* depth = WrapDisplayGLSurface(nullptr, false, 0, depthRB, GL_DEPTH24_STENCIL8, kTargetWidth, kTargetHeight, 1);
    ASSERT_NE(depth, nullptr);

    // Each row names either a texture or a renderbuffer and leaves the other at 0, and it pairs
    // the sized GL format with the engine format expected from it.
    const struct
    {
        const char* name;
        RenderSurfaceBase* surface;
        bool color;
        GLuint texture;
        GLuint renderbuffer;
        GraphicsFormat format;
        int width;
        int height;
    } cases[] = {
        {"system colour renderbuffer", m_BackBuffer.color, true, 0, m_BackBuffer.colorRB, kFormatRGBA8_UNorm, kSystemWidth, kSystemHeight},
        {"depth-stencil renderbuffer", depth, false, 0, depthRB, kFormatD24_UNorm_S8_UInt, kTargetWidth, kTargetHeight},
        {"target texture", m_Target, true, m_TargetTexture, 0, kFormatRGBA8_UNorm, kTargetWidth, kTargetHeight},
    };
    std::vector<uint32_t> ids;
    for (const auto& c : cases)
    {
        const RenderSurfaceGLES& surface = *static_cast<RenderSurfaceGLES*>(c.surface);
        // Valid ids run from 1 to 0xFFFFF; 0 stands for no resource, and 0xFFFFF is the 1048575
        // quoted in the range message above.
        EXPECT_GT(surface.textureID.m_ID, 0u) << c.name;
        EXPECT_LE(surface.textureID.m_ID, 0xFFFFFu) << c.name;
        EXPECT_EQ(surface.isColor, c.color) << c.name;
        EXPECT_EQ(surface.renderbuffer, c.renderbuffer) << c.name;
        EXPECT_EQ(surface.format, c.format) << c.name;
        EXPECT_EQ(surface.width, c.width) << c.name;
        EXPECT_EQ(surface.height, c.height) << c.name;
        EXPECT_EQ(surface.dimension, kTexDim2D) << c.name;
        // Surfaces over a renderbuffer get a record too. Its GL name is 0, because there is no
        // texture behind it, while format and size are still filled in.
        const TextureRecordGLES* record = GetTextureRecord(surface.textureID);
        ASSERT_NE(record, nullptr) << c.name;
        EXPECT_EQ(record->glName, c.texture) << c.name;
        EXPECT_EQ(record->format, static_cast<uint32_t>(c.format)) << c.name;
        EXPECT_EQ(record->width, static_cast<uint32_t>(c.width)) << c.name;
        EXPECT_EQ(record->height, static_cast<uint32_t>(c.height)) << c.name;
        ids.push_back(surface.textureID.m_ID);
    }
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_NE(ids[1], ids[2]);
    EXPECT_NE(ids[0], ids[2]);

    // A display made again at another size re-initialises its surfaces in
    // place under the same ids.
    const TextureID depthID = depth->textureID;
    // Passing the existing surface returns the same pointer. Only the described size changes to 2
    // x 5; the renderbuffer's storage is not allocated again and stays 4 x 3.
    EXPECT_EQ(WrapDisplayGLSurface(depth, false, 0, depthRB, GL_DEPTH24_STENCIL8, 2, 5, 1), depth);
    EXPECT_EQ(depth->textureID, depthID);
    ASSERT_NE(GetTextureRecord(depthID), nullptr);
    EXPECT_EQ(GetTextureRecord(depthID)->width, 2u);
    EXPECT_EQ(GetTextureRecord(depthID)->height, 5u);
    EXPECT_EQ(depth->width, 2);

    // Destroyed, the id's record is gone with it; the GL object stays the
    // display's.
    DestroyDisplayGLSurface(depth);
    EXPECT_EQ(GetTextureRecord(depthID), nullptr);
    using IsObject = GLboolean(GL_APIENTRY*)(GLuint);
    // glIsRenderbuffer is true only for a name that has been bound and not deleted, so this shows
    // that the destroy call left the object alone.
    EXPECT_EQ(reinterpret_cast<IsObject>(LookupGLProc("glIsRenderbuffer"))(depthRB), static_cast<GLboolean>(GL_TRUE));
    api.glDeleteRenderbuffers(1, &depthRB);
    EXPECT_EQ(api.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(DisplayGlueMesaTest, CapturesOfAWrappedRenderbufferReadWhatWasDrawnThere)
{
    GfxDeviceGLES& device = *m_Session.device;
    // A second display's colour buffer (not the back buffer), drawn through
    // its own framebuffer as a camera's target, cleared.
    MesaBackBuffer second;
    GLApi& api = device.GetApi();
    api.glGenRenderbuffers(1, &second.colorRB);
    api.glBindRenderbuffer(GL_RENDERBUFFER, second.colorRB);
    api.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kSystemWidth, kSystemHeight);
    api.glGenFramebuffers(1, &second.systemFB);
    // The attachment below goes to the draw binding, so this framebuffer has to be bound there
    // first.
    api.BindFramebuffer(0, GLContextObject{second.systemFB, api.GetContextHandle()});
    api.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, second.colorRB);
    second.color = WrapDisplayGLSurface(nullptr, true, 0, second.colorRB, GL_RGBA8, kSystemWidth, kSystemHeight, 1);
    second.depth = MakeDisplayDummyDepthSurface(nullptr, kSystemWidth, kSystemHeight);
    // This ties both surfaces to the second framebuffer, so that setting them as render targets
    // draws there and not into the fixture's back buffer.
    device.AttachDisplaySurfaces(second.color, second.depth, second.systemFB);
    ASSERT_NE(second.color->textureID.m_ID, 0u);
    RenderTargetSetup setup = MakeEmptyRenderTargetSetup();
    setup.color[0] = second.color;
    setup.colorCount = 1;
    setup.depth = second.depth;
    device.SetRenderTargets(setup);
    device.SetViewport(RectInt(0, 0, kSystemWidth, kSystemHeight));
    device.Clear(1, ColorRGBAf(0, 1, 0, 1), 1.0f, 0);

    std::vector<uint8_t> read(static_cast<size_t>(kSystemWidth) * kSystemHeight * 4, 0);
    // Reads from the render target set above, so green shows that the clear reached the second
    // display's renderbuffer.
    ASSERT_TRUE(device.ReadbackImage(0, 0, kSystemWidth, kSystemHeight, read.data()));
    EXPECT_EQ(read, Filled(0, 255, 0, 255));

    // A grab copies from the renderbuffer: the surface's resource id names
    // no texture to draw from.
    RenderSurfaceBase* grab = device.CreateRenderColorSurface(device.CreateTextureID(), 4, 4, 1, 1, kTexDim2D, kFormatRGBA8_UNorm, 0);
    ASSERT_NE(grab, nullptr);
    // The 4 x 4 region starts at (2, 1) and ends at (6, 5), inside the 8 x 6 source, so the 16
    // grabbed pixels are expected to be green.
    device.GrabIntoRenderTexture(grab, nullptr, 2, 1, 4, 4);
    std::vector<uint8_t> green;
    for (int i = 0; i < 16; ++i)
        green.insert(green.end(), {0, 255, 0, 255});
    EXPECT_EQ(ReadGLTextureLevel(device, grab->textureID, 0, 4, 4), green);
    // Destroying the surface does not release the id made for it with CreateTextureID, so the id
    // is copied first and freed afterwards.
    const TextureID grabID = grab->textureID;
    device.DestroyRenderSurface(grab);
    device.FreeTextureID(grabID);
    EXPECT_EQ(api.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // The wrapping surfaces go first, then the GL objects they refer to.
    DestroyDisplayGLSurface(second.color);
    DestroyDisplayGLSurface(second.depth);
    second.DeleteGLObjects();
}

TEST_F(DisplayGlueMesaTest, TheDefaultFramebufferIsSRGBOnlyInLinearSpaceOnADeviceThatWritesIt)
{
    // The expectation for linear space is taken from the device's capability, so the test holds on
    // drivers with and without sRGB writes; in gamma space the answer is false on both.
    const bool writesSRGB = m_Session.device->GetApi().GetCaps().hasSRGBReadWrite;
    const struct
    {
        ColorSpace space;
        bool sRGB;
    } cases[] = {{kLinearColorSpace, writesSRGB}, {kGammaColorSpace, false}};
    for (const auto& c : cases)
    {
        SetActiveColorSpace(c.space);
        RefreshDefaultFramebufferRecord();
        EXPECT_TRUE(GetDefaultFramebufferRecord().refreshed);
        EXPECT_EQ(GetDefaultFramebufferRecord().sRGB, c.sRGB) << c.space;
    }
    // The colour space is global, so gamma is set again for the tests that follow. Releasing the
    // record then clears both of its flags.
    SetActiveColorSpace(kGammaColorSpace);
    ReleaseDefaultFramebufferRecord();
    EXPECT_FALSE(GetDefaultFramebufferRecord().refreshed);
    EXPECT_FALSE(GetDefaultFramebufferRecord().sRGB);
}

// A function-local static lets the captureless present callbacks reach the list. It keeps its
// contents between tests, so each test that uses it clears it first.
std::vector<PresentStatistics>& HandedStatistics()
{
    static std::vector<PresentStatistics> records;
    return records;
}

TEST_F(DisplayGlueMesaTest, EveryPresentHandsTheShellOneRecordOfTheFrame)
{
    Seam<ShellServices>::ScopedOverride shellServicesSeam;
    HandedStatistics().clear();
    shellServicesSeam->present = [](const PresentStatistics& statistics) { HandedStatistics().push_back(statistics); };
    GfxFrameStats& stats = m_Session.device->GetFrameStats();
    // With the timer stopped, the times set here are handed on unchanged. They are exact binary
    // fractions, so they can be compared for equality.
    stats.timerRunning = false;
    stats.draws = 7;
    stats.drawOperations = 3;
    // This value does not fit in 32 bits, so a narrowing anywhere on the way to the shell would
    // show.
    stats.vertices = 1234567890123;
    stats.timerStart = 2.5;
    stats.clientFrameTime = 0.25f;
    stats.renderThreadFrameTime = 0.125f;
    EXPECT_TRUE(PresentGLFrame());
    // Changing the live counter after the first present shows that the first record holds its own
    // copy: it still says 7 below.
    stats.draws = 9;
    EXPECT_TRUE(PresentGLFrame());

    ASSERT_EQ(HandedStatistics().size(), 2u);
    const PresentStatistics& first = HandedStatistics()[0];
    EXPECT_EQ(first.counters.draws, 7);
    EXPECT_EQ(first.counters.drawOperations, 3);
    EXPECT_EQ(first.counters.vertices, 1234567890123);
    EXPECT_EQ(first.timerStart, 2.5);
    EXPECT_EQ(first.clientFrameTime, 0.25f);
    EXPECT_EQ(first.renderThreadFrameTime, 0.125f);
    // The count has already advanced when a record is handed over. Starting from a count of 10,
    // the two records carry 11 and 12 and the count ends at 12, one above the first.
    EXPECT_EQ(first.frame, GetPresentedGLFrameCount() - 1);
    EXPECT_EQ(HandedStatistics()[1].counters.draws, 9);
    EXPECT_EQ(HandedStatistics()[1].frame, first.frame + 1);
}

// With the threaded client, the installed device is the client and its
// statistics record belongs to the main thread; the present runs on the render
// thread and reads the record of the GL device it presents for, leaving the
// client's alone (its timer is still running when the render thread presents).
TEST_F(DisplayGlueMesaTest, APresentHandsTheGLDevicesOwnRecordAndLeavesTheInstalledClientsRecordAlone)
{
    Seam<ShellServices>::ScopedOverride shellServicesSeam;
    HandedStatistics().clear();
    shellServicesSeam->present = [](const PresentStatistics& statistics) { HandedStatistics().push_back(statistics); };
    GfxFrameStats& renderThreadStats = m_Session.device->GetFrameStats();
    renderThreadStats.timerRunning = false;
    renderThreadStats.draws = 7;
    renderThreadStats.renderThreadFrameTime = 0.125f;

    GfxDevice& installed = GetGfxDevice();
    NullGfxDevice* client = CreateNullGfxDevice();
    ASSERT_NE(client, nullptr);
    GfxFrameStats& clientStats = client->GetFrameStats();
    clientStats.BeginTimer();
    // 99 here against 7 on the GL device tells which record the present has read.
    clientStats.draws = 99;
    const double clientTimerStart = clientStats.timerStart;
    SetGfxDevice(client);
    // The result is only stored here and checked after the original device is installed again, so
    // no check can end the test with the client still installed.
    const bool presented = PresentGLFrame();
    SetGfxDevice(&installed);

    EXPECT_TRUE(presented);
    // A present that wrote to the client's record would have stopped its timer, moved its start or
    // stored a render thread time.
    EXPECT_TRUE(clientStats.timerRunning);
    EXPECT_EQ(clientStats.timerStart, clientTimerStart);
    EXPECT_EQ(clientStats.renderThreadFrameTime, 0.0f);
    ASSERT_EQ(HandedStatistics().size(), 1u);
    EXPECT_EQ(HandedStatistics()[0].counters.draws, 7);
    EXPECT_EQ(HandedStatistics()[0].renderThreadFrameTime, 0.125f);
    // The client is deleted only after it has stopped being the installed device.
    DeleteGfxDevice(client);
}
} // namespace
