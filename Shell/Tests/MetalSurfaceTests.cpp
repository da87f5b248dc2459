/*
 * Checks the Metal display record step by step on the recording fixture, then once through the
 * display manager. Some tests look at what is built: the colour format, the layer settings, the
 * proxies, the targets, the depth and the engine surfaces. Others run frames and compare the
 * drawables asked for, the presents and the blits. A proxy stands as the system colour texture
 * until a frame acquires its drawable; the frame end clears it and the next frame start puts a
 * proxy back. The second fixture adds a window and a view, so that the display's own code makes
 * the record.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Host/iOS/Assertion.h"
#include "Host/iOS/NotificationCenter.h"
#include "Host/iOS/Screen.h"
#include "Host/iOS/Window.h"
#include "PlatformDependent/rUderaVazuda/PlatformServices.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Shell/DisplayManager.h"
#include "Shell/ShellState.h"
#include "Shell/Tests/MetalSurfaceSupport.h"
#include "Shell/VeltoView.h"

namespace
{
using namespace metal_surface_test;

// rfind from position 0 can match only at the very start, so this tests for a prefix and ignores
// whatever follows it in the logged call.
bool LogHas(const std::vector<std::string>& log, const std::string& prefix)
{
    return std::any_of(log.begin(), log.end(), [&](const std::string& call) { return call.rfind(prefix, 0) == 0; });
}

// Wide colour that is asked for but not supported falls back to the ordinary format with the same
// sRGB choice: srgb 1 and wide 1 give 555 when supported and 81 when not. No device is needed, as
// the answer comes from the record's two flags and the service.
TEST_F(MetalSurfaceTest, TheColourFormatFollowsSrgbAndWideColourWhereSupported)
{
    struct Case
    {
        int32_t srgb, wideColor;
        bool supported;
        uint32_t format;
    };
    const Case cases[] = {
        {0, 0, true, 80}, {1, 0, true, 81}, {0, 1, true, 554}, {1, 1, true, 555},
        {0, 1, false, 80}, {1, 1, false, 81},
    };
    for (const Case& c : cases)
    {
        record.srgb = c.srgb;
        record.wideColor = c.wideColor;
        recorder.wideColor = c.supported;
        EXPECT_EQ(SystemColorFormatMTL(record), c.format) << "srgb " << c.srgb << " wide " << c.wideColor << " supported " << c.supported;
    }
}

TEST_F(MetalSurfaceTest, TheDefaultWideColourAnswerIsTheShellDevicesSetting)
{
    // Clearing the service brings the built-in answer into play. This fixture sets up no shell
    // Metal device, so wide colour counts as unsupported and the format is the same 80 as without
    // it.
    m_Services->supportsWideColor = nullptr;
    record.wideColor = 1;
    EXPECT_EQ(SystemColorFormatMTL(record), 80u) << "no shell Metal device";
}

TEST_F(MetalSurfaceTest, SystemBuffersSetTheLayerAndRemakeThreeLabelledProxies)
{
    Make(8, 6, 8, 6);
    record.srgb = 1;
    record.framebufferOnly = 1;
    // The transaction flag and the proxy counter start at values other than the expected ones, so
    // the checks below prove that the call itself resets them.
    layer.setPresentsWithTransaction(true);
    record.drawableProxyCounter = 7;
    MakeSystemBuffersMTL(record);
    EXPECT_FALSE(layer.presentsWithTransaction());
    EXPECT_TRUE(layer.drawsAsynchronously());
    EXPECT_EQ(layer.device(), device.get());
    EXPECT_EQ(layer.pixelFormat(), mtl::PixelFormat::BGRA8Unorm_sRGB);
    EXPECT_TRUE(layer.framebufferOnly());
    EXPECT_EQ(record.colorFormat, 81u);
    EXPECT_EQ(record.drawableProxyCounter, 0);
    // Serials tell a remade texture from the old one even if it lands at the same address.
    uint64_t first[3];
    for (int i = 0; i < 3; ++i)
    {
        mtl::Texture* proxy = record.drawableProxyRT[i];
        ASSERT_NE(proxy, nullptr);
        first[i] = proxy->serial();
        EXPECT_EQ(record.drawableProxyMarks[i], -1);
        EXPECT_EQ(proxy->label(), "DrawableProxy");
        EXPECT_EQ(proxy->width(), 8u);
        EXPECT_EQ(proxy->height(), 6u);
        EXPECT_EQ(proxy->textureType(), mtl::TextureType::Type2D);
        EXPECT_EQ(proxy->usage(), mtl::kTextureUsageShaderRead | mtl::kTextureUsageRenderTarget);
        // Empty lets Metal throw the contents away, so nothing may count on a proxy keeping an
        // image.
        EXPECT_EQ(proxy->purgeableState(), mtl::PurgeableState::Empty);
    }
    // A mark left from earlier frames must not survive onto a new proxy, so the remake has to
    // bring this 5 back to -1.
    record.drawableProxyMarks[1] = 5;
    layer.setFramebufferOnly(false);
    record.framebufferOnly = 0;
    MakeSystemBuffersMTL(record);
    EXPECT_FALSE(layer.framebufferOnly());
    EXPECT_EQ(record.drawableProxyMarks[1], -1);
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(record.drawableProxyRT[i]->serial(), first[i]);
    // The queues are the engine's one and the record's two. Proxies kept from the first round
    // would push the count past six.
    EXPECT_EQ(device->liveObjects().size(), 3u + 3u) << "three queues and three proxies: the first proxies are gone";
}

// With one sample and equal sizes no separate target is made: the render surface and the system
// surface wrap the same texture, which leaves the present nothing to copy.
TEST_F(MetalSurfaceTest, EqualSizesWithoutMsaaRenderStraightIntoTheProxyAndNeverBlit)
{
    Make(8, 6, 8, 6);
    record.drawableProxyIndex = 4;
    MakeAll();
    EXPECT_EQ(record.targetColorRT, nullptr);
    EXPECT_EQ(record.targetAAColorRT, nullptr);
    EXPECT_EQ(record.systemColorRB, record.drawableProxyRT[1]) << "the proxy at index 4 modulo 3";
    const RecordedSurface& render = Recorded(record.renderColorBuffer);
    EXPECT_EQ(render.texture, record.systemColorRB);
    // The owner is the record here because this surface draws straight into the back buffer. With
    // a separate target it is null, as the two-sample test checks.
    EXPECT_EQ(render.owner, &record);
    EXPECT_EQ(Recorded(record.systemColorBuffer).texture, record.systemColorRB);
    EXPECT_EQ(Recorded(record.systemColorBuffer).owner, &record);
    EXPECT_TRUE(Recorded(record.systemDepthBuffer).dummy);
    EXPECT_EQ(Recorded(record.renderDepthBuffer).texture, record.depthRB);
    EXPECT_EQ(Recorded(record.renderDepthBuffer).resolveOrStencil, record.stencilRB);
    RunFrame(true);
    RunFrame(true);
    EXPECT_EQ(recorder.blits, 0);
}

TEST_F(MetalSurfaceTest, TwoSamplesAtEqualSizesMakeAnUnlabelledResolveTargetAndBlitEveryFrame)
{
    Make(8, 6, 8, 6, 2);
    MakeAll();
    ASSERT_NE(record.targetColorRT, nullptr);
    ASSERT_NE(record.targetAAColorRT, nullptr);
    EXPECT_EQ(record.targetColorRT->label(), "");
    EXPECT_EQ(record.targetColorRT->sampleCount(), 1u);
    EXPECT_EQ(record.targetColorRT->textureType(), mtl::TextureType::Type2D);
    EXPECT_EQ(record.targetAAColorRT->label(), "targetAAColorRT");
    EXPECT_EQ(record.targetAAColorRT->sampleCount(), 2u);
    EXPECT_EQ(record.targetAAColorRT->textureType(), mtl::TextureType::Type2DMultisample);
    const RecordedSurface& render = Recorded(record.renderColorBuffer);
    EXPECT_EQ(render.texture, record.targetAAColorRT);
    EXPECT_EQ(render.resolveOrStencil, record.targetColorRT);
    EXPECT_EQ(render.owner, nullptr);
    // The sample count belongs to the render surface alone; the system surface describes the
    // single-sampled image that the resolved one is copied into.
    EXPECT_EQ(render.desc.samples, 2);
    EXPECT_EQ(Recorded(record.systemColorBuffer).desc.samples, 1);
    RunFrame(true);
    // This frame never draws into the back buffer itself, yet it is blitted too, because its image
    // lives in the target: two frames, two blits.
    RunFrame(false);
    EXPECT_EQ(recorder.blits, 2);
}

TEST_F(MetalSurfaceTest, ADifferentRenderingSizeMakesALabelledTargetAndBlits)
{
    Make(8, 6, 4, 3);
    // Switching depth off leaves both textures null, but the engine still gets a depth surface, a
    // dummy one.
    record.disableDepthAndStencil = 1;
    MakeAll();
    ASSERT_NE(record.targetColorRT, nullptr);
    EXPECT_EQ(record.targetColorRT->label(), "targetColorRT");
    EXPECT_EQ(record.targetColorRT->width(), 4u);
    EXPECT_EQ(record.targetColorRT->height(), 3u);
    EXPECT_EQ(record.depthRB, nullptr);
    EXPECT_EQ(record.stencilRB, nullptr);
    EXPECT_TRUE(Recorded(record.renderDepthBuffer).dummy);
    EXPECT_EQ(Recorded(record.renderColorBuffer).texture, record.targetColorRT);
    // Each surface describes its own size, 4 wide for the target and 8 wide for the layer, so the
    // blit between them has to scale.
    EXPECT_EQ(Recorded(record.renderColorBuffer).desc.width, 4u);
    EXPECT_EQ(Recorded(record.systemColorBuffer).desc.width, 8u);
    RunFrame(true);
    EXPECT_EQ(recorder.blits, 1);
    // Without a separate target the frame start wraps the render surface over a proxy again; here
    // it must leave that surface alone.
    EXPECT_EQ(Recorded(record.renderColorBuffer).texture, record.targetColorRT) << "the frame start keeps the render target";
}

TEST_F(MetalSurfaceTest, AnUnsupportedSampleCountBecomesFourForColourDepthAndStencil)
{
    mtl::DeviceProfile upToFour;
    // Bit n stands for n samples, so this device takes 1, 2 and 4 but not the 8 asked for below.
    upToFour.sampleCounts = (1u << 1) | (1u << 2) | (1u << 4);
    Make(8, 6, 8, 6, 8, upToFour);
    MakeAll();
    // The three textures are attachments of one render pass, and Metal wants the same sample count
    // for all of them, so the fallback has to reach each one.
    EXPECT_EQ(record.targetAAColorRT->sampleCount(), 4u);
    EXPECT_EQ(record.depthRB->sampleCount(), 4u);
    EXPECT_EQ(record.stencilRB->sampleCount(), 4u);
    EXPECT_EQ(record.depthRB->textureType(), mtl::TextureType::Type2DMultisample);
}

TEST_F(MetalSurfaceTest, MemorylessDepthChangesTheDepthTextureOnly)
{
    Make(8, 6, 8, 6);
    // The second round remakes the depth over the textures of the first, and the leak check in
    // TearDown fails if the first ones were not released.
    for (int32_t memoryless : {0, 1})
    {
        record.memorylessDepth = memoryless;
        MakeDepthBufferMTL(record);
        ASSERT_NE(record.depthRB, nullptr);
        EXPECT_EQ(record.depthRB->pixelFormat(), mtl::PixelFormat::Depth32Float);
        EXPECT_EQ(record.stencilRB->pixelFormat(), mtl::PixelFormat::Stencil8);
        EXPECT_EQ(record.depthRB->storageMode(), memoryless ? mtl::StorageMode::Memoryless : mtl::StorageMode::Shared);
        EXPECT_EQ(record.stencilRB->storageMode(), mtl::StorageMode::Shared);
        EXPECT_EQ(record.depthRB->usage(), mtl::kTextureUsageShaderRead | mtl::kTextureUsageRenderTarget);
    }
}

// One sample and equal sizes leave the present nothing to copy, so a frame that did not touch the
// back buffer has no reason to ask the layer: the count is still 0 after two frames.
TEST_F(MetalSurfaceTest, FramesWithoutBackBufferUseNeverAskForADrawable)
{
    Make(8, 6, 8, 6);
    MakeAll();
    RunFrame(false);
    RunFrame(false);
    EXPECT_EQ(layer.nextDrawableCount(), 0);
    EXPECT_FALSE(LogHas(lastBufferLog, "presentDrawable:"));
}

TEST_F(MetalSurfaceTest, TheDrawableIsAcquiredOncePerFramePresentedAndLetGoOfAtTheEnd)
{
    Make(8, 6, 8, 6);
    MakeAll();
    // A null record is answered with a null texture.
    EXPECT_EQ(AcquireDrawable(nullptr), nullptr);
    mtl::Ref<mtl::CommandBuffer> buffer = engineQueue->commandBuffer();
    recorder.engineBuffer = buffer.get();
    mtl::Texture* texture = AcquireDrawable(&record);
    ASSERT_NE(texture, nullptr);
    // A second call in the same frame hands back the texture already held, so the layer's count
    // stays at 1.
    EXPECT_EQ(AcquireDrawable(&record), texture);
    EXPECT_EQ(layer.nextDrawableCount(), 1);
    EXPECT_EQ(record.systemColorRB, texture);
    EXPECT_EQ(texture->width(), 8u);
    // The record lets go of its drawable at the frame end, so the test keeps a reference of its
    // own to read the drawable afterwards.
    mtl::Ref<mtl::Drawable> drawable = mtl::Ref<mtl::Drawable>::Retain(record.drawable);
    PreparePresentMTL(record);
    PresentSurfaceMTL(record);
    buffer->commit();
    // The present is encoded on the engine's buffer and takes effect when that buffer runs, so the
    // count is read only after completion.
    buffer->waitUntilCompleted();
    recorder.engineBuffer = nullptr;
    EXPECT_EQ(drawable->presentedCount(), 1u);
    EndFrameRenderingMTL(record);
    EXPECT_EQ(record.drawable, nullptr);
    // Between the frame end and the next start the record has no system colour texture; nothing
    // can be rendered to the display until StartFrameRenderingMTL puts a proxy back.
    EXPECT_EQ(record.systemColorRB, nullptr);
    StartFrameRenderingMTL(record);
    EXPECT_EQ(record.systemColorRB, record.drawableProxyRT[0]);
    EXPECT_EQ(Recorded(record.renderColorBuffer).texture, record.drawableProxyRT[0]);
    EXPECT_EQ(Recorded(record.systemColorBuffer).texture, record.drawableProxyRT[0]);
    RunFrame(true);
    EXPECT_EQ(layer.nextDrawableCount(), 2);
    EXPECT_TRUE(LogHas(lastBufferLog, "presentDrawable:"));
}

// When the layer has no drawable to give, the record stays on its proxy, the frame is rendered and
// committed as usual, and the present steps add no present call to the buffer.
TEST_F(MetalSurfaceTest, ANilDrawableRendersWithoutPresenting)
{
    Make(8, 6, 8, 6);
    MakeAll();
    layer.setAnswersNilDrawable(true);
    mtl::Ref<mtl::CommandBuffer> buffer = engineQueue->commandBuffer();
    recorder.engineBuffer = buffer.get();
    EXPECT_EQ(AcquireDrawable(&record), nullptr);
    EXPECT_EQ(record.systemColorRB, record.drawableProxyRT[0]) << "the proxy stays";
    PreparePresentMTL(record);
    PresentSurfaceMTL(record);
    buffer->commit();
    recorder.engineBuffer = nullptr;
    EXPECT_FALSE(LogHas(buffer->log(), "presentDrawable:"));
    EndFrameRenderingMTL(record);
    StartFrameRenderingMTL(record);
    // A nil answer costs only its own frame: the next one acquires and presents normally.
    layer.setAnswersNilDrawable(false);
    RunFrame(true);
    EXPECT_TRUE(LogHas(lastBufferLog, "presentDrawable:"));
}

// This path does not use the engine's command buffer. PreparePresentNonMainMTL opens a buffer of
// the record's own and puts the present on it, and EndFrameRenderingMTL commits it. Until then the
// drawable is not shown.
TEST_F(MetalSurfaceTest, ANonMainDisplayPresentsOnItsDrawableQueueAtTheFrameEnd)
{
    Make(8, 6, 8, 6);
    MakeAll();
    PreparePresentNonMainMTL(record);
    EXPECT_EQ(record.presentCommandBuffer, nullptr) << "no drawable, nothing to present";
    ASSERT_NE(AcquireDrawable(&record), nullptr);
    mtl::Ref<mtl::Drawable> drawable = mtl::Ref<mtl::Drawable>::Retain(record.drawable);
    PreparePresentNonMainMTL(record);
    ASSERT_NE(record.presentCommandBuffer, nullptr);
    // The frame end clears the record's pointer, so waiting for the buffer afterwards needs a
    // separate reference.
    mtl::Ref<mtl::CommandBuffer> present = mtl::Ref<mtl::CommandBuffer>::Retain(record.presentCommandBuffer);
    EXPECT_TRUE(LogHas(present->log(), "presentDrawable:"));
    EXPECT_FALSE(present->committed());
    // The engine buffer was never set in this test, so the frame end's check passes and the
    // present buffer is committed.
    EndFrameRenderingMTL(record);
    present->waitUntilCompleted();
    EXPECT_EQ(drawable->presentedCount(), 1u);
    EXPECT_EQ(record.presentCommandBuffer, nullptr);
    EXPECT_EQ(record.drawable, nullptr);
    EXPECT_EQ(recorder.blits, 0);
}

TEST_F(MetalSurfaceTest, RemakingKeepsTheEngineSurfacesAndFreeingDestroysAllFour)
{
    Make(8, 6, 8, 6);
    MakeAll();
    const RenderSurfaceBase* before[4] = {record.renderColorBuffer, record.renderDepthBuffer, record.systemColorBuffer, record.systemDepthBuffer};
    // Shrinking the target from 8 x 6 to 4 x 3 changes the layout from drawing into the proxy to
    // drawing into a separate target, so the wrapped texture has to change while the surfaces
    // stay.
    record.targetW = 4;
    record.targetH = 3;
    MakeTargetBuffersMTL(record);
    MakeDepthBufferMTL(record);
    MakeEngineSurfacesMTL(record);
    const RenderSurfaceBase* after[4] = {record.renderColorBuffer, record.renderDepthBuffer, record.systemColorBuffer, record.systemDepthBuffer};
    // The same four addresses before and after mean that pointers to the surfaces taken earlier
    // stay usable over a remake.
    EXPECT_TRUE(std::equal(before, before + 4, after));
    EXPECT_EQ(Recorded(record.renderColorBuffer).texture, record.targetColorRT);
    FreeEngineSurfacesMTL(record);
    EXPECT_EQ(recorder.destroyed.size(), 4u);
    EXPECT_EQ(record.renderColorBuffer, nullptr);
    EXPECT_EQ(record.systemDepthBuffer, nullptr);
    FreeEngineSurfacesMTL(record);
    EXPECT_EQ(recorder.destroyed.size(), 4u) << "cleared surfaces are not destroyed twice";
}

// One sample and equal sizes would normally need no target. Asking for the CoreVideo cache makes
// one all the same, and as no cache comes about here, it is an ordinary labelled texture.
TEST_F(MetalSurfaceTest, CoreVideoBackingWithoutAMetalCacheFallsBackToAPlainTarget)
{
    Make(8, 6, 8, 6);
    record.useCVTextureCache = 1;
    MakeTargetBuffersMTL(record);
    ASSERT_NE(record.targetColorRT, nullptr);
    EXPECT_EQ(record.targetColorRT->label(), "targetColorRT");
    EXPECT_EQ(record.cvTextureCache, nullptr);
    FreeTargetBuffersMTL(record);
    EXPECT_EQ(record.targetColorRT, nullptr);
}

TEST_F(MetalSurfaceTest, AnEndedFrameWithThePresentBufferAndNoEngineBufferCommits)
{
    InitRenderingMTL();
    EXPECT_TRUE(IsRenderingInitedMTL());
    PatchHeapDescriptorMTL();
    Make(8, 6, 8, 6);
    MakeAll();
    AcquireDrawable(&record);
    PreparePresentNonMainMTL(record);
    mtl::Ref<mtl::CommandBuffer> engine = engineQueue->commandBuffer();
    recorder.engineBuffer = engine.get();
    // The handler notes the failed assertion instead of stopping the process, which lets the test
    // see what the frame end does after its check fails.
    Seam<ios::AssertionHandlerServices>::ScopedOverride assertions;
    // Static storage lets the handler reach the list without a capture. It keeps its contents
    // between runs, hence the clear.
    static std::vector<std::string> texts;
    texts.clear();
    assertions->handle = [](const ios::AssertionFailure& failure) { texts.push_back(failure.text); };
    // The first attempt fails the check and returns with the present buffer still in place, so the
    // frame is not lost.
    EndFrameRenderingMTL(record);
    EXPECT_EQ(texts, std::vector<std::string>{"VeltoCurrentMTLCommandBuffer() == nil"});
    EXPECT_NE(record.presentCommandBuffer, nullptr) << "nothing is committed while the engine holds its buffer";
    recorder.engineBuffer = nullptr;
    engine->commit();
    // With the engine's buffer committed and out of the way, the same call goes through and clears
    // the present buffer.
    EndFrameRenderingMTL(record);
    EXPECT_EQ(record.presentCommandBuffer, nullptr);
}

int SelectedMetal()
{
    return apiMetal;
}

// The service is a plain function and cannot reach the fixture, so the device is passed through
// this pointer. It owns nothing: the fixture sets it after making the device and clears it before
// letting the device go.
mtl::Device* s_ShellDevice = nullptr;
mtl::Device* ShellDevice()
{
    return s_ShellDevice;
}

// The main display over a 100 x 50-point view at scale 2 with Metal selected
// and the shell's Metal device the memory-backed one.
class MetalDisplayConnectionTest : public MetalSurfaceTest
{
protected:
    void SetUp() override
    {
        MetalSurfaceTest::SetUp();
        // Make is not called here: the display makes a record of its own and the fixture's stays
        // empty, so only the device and the engine's queue are needed.
        device = mtl::Device::Create();
        engineQueue = device->newCommandQueue();
        s_ShellDevice = device.get();
        m_Shell->selectedRenderingAPI = &SelectedMetal;
        m_Metal->shellMetalDevice = &ShellDevice;
        ios::Screen::ResetScreens(ios::ScreenSpec{100.0, 50.0, 2.0, 60});
        // Set on the class before the view is made, so that the view comes with the Metal layer
        // the test casts to.
        VeltoRenderingView::InitializeForAPI(apiMetal);
        const ios::Rect bounds = ios::Screen::Main()->Bounds();
        m_Window = ios::MakeRef<ios::Window>(bounds);
        m_View = ios::MakeRef<VeltoRenderingView>(bounds);
        // Scale 2 turns the 100 x 50-point bounds into the 200 x 100 pixels the test expects.
        m_View->SetContentScaleFactor(2.0);
        DisplayManager::Instance().MainDisplay()->CreateWithWindow(m_Window.Get(), m_View.Get());
    }

    void TearDown() override
    {
        // The display goes first, while its view, window and device still exist. Its record holds
        // Metal objects, which the leak check in the base TearDown would otherwise report.
        DisplayManager::Destroy();
        m_View = nullptr;
        m_Window = nullptr;
        // The view's API, the shell state and the notification centre outlive the fixture, so they
        // are put back for the tests that follow.
        VeltoRenderingView::InitializeForAPI(-1);
        GetShellState() = ShellState();
        ios::NotificationCenter::Default().Reset();
        s_ShellDevice = nullptr;
        MetalSurfaceTest::TearDown();
    }

    DisplayConnection& Main() { return *DisplayManager::Instance().MainDisplay(); }

    Seam<ShellServices>::ScopedOverride m_Shell;
    Seam<MetalShellServices>::ScopedOverride m_Metal;
    ios::Ref<ios::Window> m_Window;
    ios::Ref<VeltoRenderingView> m_View;
};

TEST_F(MetalDisplayConnectionTest, TheMainDisplayMakesAMetalRecordOverItsViewsLayerAndRunsItsFrames)
{
    RenderingSurfaceParams params{};
    params.msaaSampleCount = 1;
    // A render size of -1 follows the view's own pixel size, so rendering matches the 200 x 100
    // layer and no separate target is made.
    params.renderW = -1;
    params.renderH = -1;
    params.metalFramebufferOnly = 1;
    Main().RecreateSurface(params);
    VeltoDisplaySurfaceMTL* surface = Main().SurfaceMTL();
    ASSERT_NE(surface, nullptr);
    ASSERT_NE(surface->layer, nullptr);
    // The record uses the layer of the view itself, not the one the base fixture owns.
    EXPECT_EQ(surface->layer, &dynamic_cast<MetalViewLayer*>(m_View->GetLayer())->Metal());
    EXPECT_EQ(surface->device, device.get());
    EXPECT_NE(surface->commandQueue, nullptr);
    EXPECT_NE(surface->drawableCommandQueue, nullptr);
    EXPECT_EQ(surface->systemW, 200u);
    EXPECT_EQ(surface->systemH, 100u);
    EXPECT_EQ(surface->layer->drawableWidth(), 200u);
    EXPECT_TRUE(surface->layer->framebufferOnly());
    ASSERT_NE(surface->drawableProxyRT[2], nullptr);
    EXPECT_EQ(surface->drawableProxyRT[2]->width(), 200u);
    EXPECT_EQ(surface->targetColorRT, nullptr);
    ASSERT_NE(surface->renderColorBuffer, nullptr);
    EXPECT_EQ(Recorded(surface->renderColorBuffer).owner, surface);

    DisplayManager::Instance().StartFrameRendering();
    mtl::Ref<mtl::CommandBuffer> buffer = engineQueue->commandBuffer();
    recorder.engineBuffer = buffer.get();
    ASSERT_NE(AcquireDrawable(surface), nullptr);
    EXPECT_EQ(AcquireDrawable(surface)->width(), 200u);
    mtl::Ref<mtl::Drawable> drawable = mtl::Ref<mtl::Drawable>::Retain(surface->drawable);
    // The main display presents on the engine's buffer, so this has to come before the commit.
    Main().Present();
    buffer->commit();
    buffer->waitUntilCompleted();
    recorder.engineBuffer = nullptr;
    DisplayManager::Instance().EndFrameRendering();
    EXPECT_EQ(drawable->presentedCount(), 1u);
    EXPECT_EQ(surface->drawable, nullptr);
    // AcquireDrawable ran twice in this frame, but the layer was asked only once.
    EXPECT_EQ(surface->layer->nextDrawableCount(), 1);
    EXPECT_EQ(recorder.blits, 0);
}
} // namespace
