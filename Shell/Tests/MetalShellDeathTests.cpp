#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Host/Metal/Metal.h"
#include "Host/Metal/MetalSystemDevice.h"
#include "PlatformDependent/rUderaVazuda/MetalDeviceProvider.h"
#include "PlatformDependent/rUderaVazuda/VeltoEntryFunctions.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/Graphics/GraphicsHelper/RenderTargetClear.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Misc/PlayerServices.h"
#include "Shell/DisplayEngineServices.h"
#include "Shell/DisplayManager.h"
#include "Shell/MetalHelper.h"
#include "Shell/Tests/ShellScenarioSupport.h"

// The shell on the memory-backed Metal device made the system's: Metal is
// chosen first, the engine's Metal device renders each frame into the main
// display's drawable, and the shell presents it on the frame's command
// buffer.
namespace
{
using namespace shell_tests;

// The display's drawing of each frame: its back buffer cleared to red.
void ClearBackBufferRed(int)
{
    RenderTexture::SetActive(nullptr);
    GetGfxDevice().Clear(kClearTargetColor, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
}

// Every drawable the engine asked for, kept to see it presented, and
// whether its frame was one the shell does not present (a surface re-made
// while the game view shows renders one).
struct AcquiredDrawable
{
    mtl::Ref<mtl::Drawable> drawable;
    bool presentSkipped;
};
std::vector<AcquiredDrawable> s_AcquiredMetalDrawables;

mtl::Texture* KeepAcquiredDrawable()
{
    mtl::Texture* texture = ShellAcquireMainDrawable();
    VeltoDisplaySurfaceMTL* main = DisplayManager::Instance().MainDisplay()->SurfaceMTL();
    if (texture != nullptr && (s_AcquiredMetalDrawables.empty() || s_AcquiredMetalDrawables.back().drawable.get() != main->drawable))
        s_AcquiredMetalDrawables.push_back({mtl::Ref<mtl::Drawable>::Retain(main->drawable), GetShellState().skipPresent});
    return texture;
}

TEST_F(ShellScenarioTest, WithTheSystemsMetalDeviceMetalIsChosenAndEachFramePresentsTheMainDisplaysDrawable)
{
    Seam<GfxDeviceSetupServices>::ScopedOverride setup;
    Seam<MetalShellServices>::ScopedOverride metalServices;
    Seam<PlayerServices>::ScopedOverride playerServices;
    EXPECT_SCENARIO_PASSES(
        [&]
        {
            mtl::SetSystemDefaultDevice(mtl::DeviceProfile());
            setup->createGfxDeviceMetal = &CreatePlatformMetalGfxDevice;
            LaunchedShell shell;
            LaunchShell(shell, m_Data, Home(), {apiMetal, apiOpenGLES3});
            EXPECT_EQ(shell.controller->RenderingAPI(), apiMetal);
            EXPECT_EQ(ShellGLContext(), nullptr);
            mtl::Device* device = ShellMetalDevice();
            ASSERT_NE(device, nullptr);
            metalServices->acquireDrawable = &KeepAcquiredDrawable;
            playerServices->renderDisplay = &ClearBackBufferRed;

            ASSERT_TRUE(RunPassesUntil([] { return GetShellState().appReady; }));
            const int framesAtStart = shell.frames;
            RunPasses(10);
            EXPECT_GE(shell.frames - framesAtStart, 5);
            // The render thread ends its last frame before the display's
            // record is read.
            VeltoFinishRendering();

            DisplayConnection* main = DisplayManager::Instance().MainDisplay();
            ASSERT_NE(main, nullptr);
            VeltoDisplaySurfaceMTL* surface = main->SurfaceMTL();
            ASSERT_NE(surface, nullptr);
            EXPECT_EQ(surface->device, device);
            ASSERT_NE(surface->layer, nullptr);
            EXPECT_EQ(surface->layer->device(), device);
            EXPECT_NE(GetMetalGfxDevice(), nullptr);
            EXPECT_EQ(surface->screenCaptureEnabled, 1);
            ASSERT_NE(surface->renderColorBuffer, nullptr);
            EXPECT_EQ(surface->systemW, surface->layer->drawableWidth());

            // One drawable per frame, asked for at the frame's first pass
            // into the back buffer and presented once; none is held between
            // frames.
            EXPECT_EQ(surface->drawable, nullptr);
            EXPECT_EQ(surface->layer->nextDrawableCount(), static_cast<int>(s_AcquiredMetalDrawables.size()));
            int presented = 0;
            for (const AcquiredDrawable& acquired : s_AcquiredMetalDrawables)
            {
                // A frame whose present the shell skipped is not presented.
                EXPECT_EQ(acquired.drawable->presentedCount(), acquired.presentSkipped ? 0u : 1u);
                EXPECT_EQ(acquired.drawable->texture()->width(), surface->systemW);
                presented += static_cast<int>(acquired.drawable->presentedCount());
            }
            EXPECT_GE(presented, shell.frames - framesAtStart);
            // The present callback numbers every frame the device ended.
            EXPECT_EQ(shell.controller->GetLastPresentStatistics().frame, static_cast<uint64_t>(s_AcquiredMetalDrawables.size()));
            EXPECT_EQ(device->validationErrors(), std::vector<std::string>{});
            s_AcquiredMetalDrawables.clear();
            VeltoShutdown();
        });
}
// Under the threaded device the render thread presents each frame after the
// main thread has rendered it. The main thread counts the frames it renders
// while the shell skips their present; the render thread reaches each
// frame's present late, long after the main thread has moved on, and counts
// the presents the device makes and those the shell lets through.
struct LatePresents
{
    std::atomic<int> skippedFrames{0};
    std::atomic<int> devicePresents{0};
    std::atomic<int> shown{0};
};
LatePresents s_LatePresents;

void CountSkippedFramesAndClearBackBufferRed(int display)
{
    if (GetShellState().skipPresent)
        ++s_LatePresents.skippedFrames;
    ClearBackBufferRed(display);
}

void PresentLate(const VeltoFrameStats&)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ++s_LatePresents.devicePresents;
    ShellPresent();
}

void CountShownPresents()
{
    ++s_LatePresents.shown;
    PresentDisplays();
}

// The frame the game view's first showing renders is not presented, however
// late the render thread reaches its present; every other frame is.
TEST_F(ShellScenarioTest, AFrameWhosePresentIsSkippedStaysUnpresentedWhenTheRenderThreadPresentsItLate)
{
    Seam<GfxDeviceSetupServices>::ScopedOverride setup;
    Seam<MetalShellServices>::ScopedOverride metalServices;
    Seam<PlayerServices>::ScopedOverride playerServices;
    EXPECT_SCENARIO_PASSES(
        [&]
        {
            mtl::SetSystemDefaultDevice(mtl::DeviceProfile());
            setup->createGfxDeviceMetal = &CreatePlatformMetalGfxDevice;
            playerServices->renderDisplay = &CountSkippedFramesAndClearBackBufferRed;
            LaunchedShell shell;
            LaunchShell(shell, m_Data, Home(), {apiMetal});
            metalServices->callbackPresent = &PresentLate;
            GetShellSurfaceSteps().presentDisplays = &CountShownPresents;
            ASSERT_TRUE(RunPassesUntil([] { return GetShellState().appReady; }));
            ASSERT_EQ(GetThreadingMode(), 2) << "the render thread presents";
            RunPasses(6);
            VeltoFinishRendering();

            EXPECT_GE(s_LatePresents.skippedFrames.load(), 1) << "the game view's first frame";
            EXPECT_GT(s_LatePresents.devicePresents.load(), s_LatePresents.skippedFrames.load() + 2);
            EXPECT_EQ(s_LatePresents.shown.load(), s_LatePresents.devicePresents.load() - s_LatePresents.skippedFrames.load())
                << "of " << s_LatePresents.devicePresents.load() << " frames, " << s_LatePresents.skippedFrames.load() << " skipped";
            VeltoShutdown();
        });
}

int TwoSamples(int)
{
    return 2;
}

// With two samples the frame is rendered into the multisampled target and
// resolved; the present copies the resolved image into the drawable it
// acquires then, and presents it.
TEST_F(ShellScenarioTest, WithMsaaTheResolvedImageIsCopiedIntoEachFramesDrawable)
{
    Seam<GfxDeviceSetupServices>::ScopedOverride setup;
    Seam<MetalShellServices>::ScopedOverride metalServices;
    Seam<DisplayEngineServices>::ScopedOverride displayServices;
    Seam<PlayerServices>::ScopedOverride playerServices;
    EXPECT_SCENARIO_PASSES(
        [&]
        {
            mtl::SetSystemDefaultDevice(mtl::DeviceProfile());
            setup->createGfxDeviceMetal = &CreatePlatformMetalGfxDevice;
            displayServices->qualityAntiAliasing = &TwoSamples;
            playerServices->renderDisplay = &ClearBackBufferRed;
            LaunchedShell shell;
            LaunchShell(shell, m_Data, Home(), {apiMetal});
            metalServices->acquireDrawable = &KeepAcquiredDrawable;
            ASSERT_TRUE(RunPassesUntil([] { return GetShellState().appReady; }));
            const int framesAtStart = shell.frames;
            RunPasses(10);
            EXPECT_GE(shell.frames - framesAtStart, 5);
            // The render thread ends its last frame before the display's
            // record is read.
            VeltoFinishRendering();
            VeltoDisplaySurfaceMTL* surface = DisplayManager::Instance().MainDisplay()->SurfaceMTL();
            ASSERT_NE(surface, nullptr);
            ASSERT_NE(surface->targetAAColorRT, nullptr);
            ASSERT_NE(surface->targetColorRT, nullptr);
            int presented = 0;
            for (const AcquiredDrawable& acquired : s_AcquiredMetalDrawables)
            {
                // A frame whose present the shell skipped is not presented.
                EXPECT_EQ(acquired.drawable->presentedCount(), acquired.presentSkipped ? 0u : 1u);
                presented += static_cast<int>(acquired.drawable->presentedCount());
            }
            EXPECT_GE(presented, shell.frames - framesAtStart);
            EXPECT_EQ(ShellMetalDevice()->validationErrors(), std::vector<std::string>{});
            s_AcquiredMetalDrawables.clear();
            VeltoShutdown();
        });
}

bool DepthAndStencilOff()
{
    return true;
}

// Without depth and stencil the display's depth is a dummy surface, which the
// Metal device copies into its back-buffer record at every frame: it is one
// of the device's own records (a smaller one of the shell's would be read
// past its end).
TEST_F(ShellScenarioTest, WithoutDepthAndStencilTheMetalBackBufferDepthIsADeviceSurfaceWithoutTextures)
{
    Seam<GfxDeviceSetupServices>::ScopedOverride setup;
    Seam<DisplayEngineServices>::ScopedOverride displayServices;
    Seam<PlayerServices>::ScopedOverride playerServices;
    EXPECT_SCENARIO_PASSES(
        [&]
        {
            mtl::SetSystemDefaultDevice(mtl::DeviceProfile());
            setup->createGfxDeviceMetal = &CreatePlatformMetalGfxDevice;
            displayServices->playerDisableDepthAndStencil = &DepthAndStencilOff;
            playerServices->renderDisplay = &ClearBackBufferRed;
            LaunchedShell shell;
            LaunchShell(shell, m_Data, Home(), {apiMetal});
            ASSERT_TRUE(RunPassesUntil([] { return GetShellState().appReady; }));
            const int framesAtStart = shell.frames;
            RunPasses(5);
            EXPECT_GE(shell.frames - framesAtStart, 3);
            VeltoDisplaySurfaceMTL* surface = DisplayManager::Instance().MainDisplay()->SurfaceMTL();
            ASSERT_NE(surface, nullptr);
            EXPECT_EQ(surface->depthRB, nullptr);
            ASSERT_NE(surface->renderDepthBuffer, nullptr);
            const RenderSurfaceMetal* depth = static_cast<const RenderSurfaceMetal*>(GetMetalGfxDevice()->GetBackBufferDepthSurface());
            ASSERT_NE(depth, nullptr);
            EXPECT_EQ(depth->texture, nullptr);
            EXPECT_EQ(depth->stencilTexture, nullptr);
            EXPECT_EQ(depth->width, surface->targetW);
            EXPECT_EQ(ShellMetalDevice()->validationErrors(), std::vector<std::string>{});
            VeltoShutdown();
        });
}
} // namespace
