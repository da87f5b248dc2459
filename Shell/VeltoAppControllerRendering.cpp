#include <algorithm>

#include "Host/Metal/MetalSystemDevice.h"
#include "Host/iOS/Assertion.h"
#include "Host/iOS/ProcessInfo.h"
#include "Host/iOS/RunLoop.h"
#include "Host/iOS/Screen.h"
#include "PlatformDependent/rUderaVazuda/DeviceFacts.h"
#include "PlatformDependent/rUderaVazuda/DeviceInformation.h"
#include "PlatformDependent/rUderaVazuda/GLContextServices.h"
#include "PlatformDependent/rUderaVazuda/VeltoEntryFunctions.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/Misc/PlayerSettings/MemorylessDepth.h"
#include "Runtime/Misc/PlayerSettings/PlayerSettings.h"
#include "Shell/DisplayLinkRate.h"
#include "Shell/DisplayManager.h"
#include "Shell/MetalHelper.h"
#include "Shell/VeltoAppController.h"

namespace
{
constexpr const char* kRenderingFile = "VeltoAppController+Rendering";

// Makes the candidate's device: a GL context for OpenGL ES, the system's
// default device for Metal. The Metal framework is no bundle on this
// platform: the system device stands for it, and exists only where a test or
// a developer run made the memory-backed device the system's.
bool TryRenderingApi(int api)
{
    ShellState& state = GetShellState();
    if (api == apiMetal)
    {
        state.metalDevice = mtl::CreateSystemDefaultDevice();
        return state.metalDevice.get() != nullptr;
    }
    if (api != apiOpenGLES2 && api != apiOpenGLES3)
        return false;
    // The shell's context is the engine's master context, which the OpenGL
    // ES device binds to.
    if (!CreateMasterGLContext(api))
        return false;
    state.glContext = GetMasterGLContext();
    return state.glContext.Get() != nullptr;
}
} // namespace

DisplayLinkRate ComputeDisplayLinkRate(int framesPerSecond, int engineTarget, int screenMaximum, int processorCount)
{
    const int fps = framesPerSecond > 0 ? framesPerSecond : engineTarget;
    DisplayLinkRate rate;
    rate.touchPump = fps >= screenMaximum && processorCount > 1;
    rate.preferredFramesPerSecond = std::min(fps, screenMaximum);
    return rate;
}

void VeltoAppController::SelectRenderingAPI()
{
    ShellState& state = GetShellState();
    if (state.apiSelected)
        ios::AssertionHandler::Fail("selectRenderingAPI", kRenderingFile, 142, "[VeltoAppController selectRenderingApi] called twice");
    int candidates[3] = {};
    int count = 0;
    if (state.hasApiCandidates)
    {
        for (int api : state.apiCandidates)
            if (count < 3)
                candidates[count++] = api;
    }
    else
    {
        count = VeltoListRenderingApis(3, candidates);
    }
    state.apiSelected = true;
    state.selectedApi = apiNone;
    for (int i = 0; i < count; ++i)
    {
        if (TryRenderingApi(candidates[i]))
        {
            state.selectedApi = candidates[i];
            break;
        }
    }
}

int VeltoAppController::RenderingAPI() const
{
    const ShellState& state = GetShellState();
    if (!state.apiSelected)
        ios::AssertionHandler::Fail("renderingAPI", kRenderingFile, 148,
                                    "[VeltoAppController renderingAPI] called before [VeltoAppController selectRenderingApi]");
    return state.selectedApi;
}

void VeltoAppController::CreateDisplayLink()
{
    m_DisplayLink = ios::MakeRef<ios::DisplayLink>([this](ios::DisplayLink&) { RepaintDisplayLink(); });
    CallbackFramerateChange(-1);
    // An app that resigned before its start draws nothing until it is active.
    m_DisplayLink->SetPaused(GetShellState().didResignActive);
    m_DisplayLink->AddToRunLoop(ios::RunLoop::Main(), ios::kCommonRunLoopModes);
}

void VeltoAppController::DestroyDisplayLink()
{
    if (m_DisplayLink)
        m_DisplayLink->Invalidate();
    m_DisplayLink = nullptr;
}

void VeltoAppController::CallbackFramerateChange(int framesPerSecond)
{
    const DisplayLinkRate rate = ComputeDisplayLinkRate(framesPerSecond, VeltoTargetFrameRate(), ios::Screen::Main()->MaximumFramesPerSecond(),
                                                        GetProcessorCount());
    GetShellState().touchPump = rate.touchPump;
    if (m_DisplayLink)
        m_DisplayLink->SetPreferredFramesPerSecond(rate.preferredFramesPerSecond);
}

void VeltoAppController::RepaintDisplayLink()
{
    // The frame may destroy the link (a quit): it is touched again only while
    // the controller still holds it. Not held here: the run loop that fires
    // it holds it, and a count taken and dropped is two atomic steps a tick.
    // docs/decisions/host-ios.md#a-source-fires-under-the-run
    ios::DisplayLink* link = m_DisplayLink.Get();
    if (link)
        link->SetPaused(true);
    if (!GetShellState().didResignActive)
    {
        Repaint();
        ProcessTouchEvents();
    }
    // An inactive app draws no frame: its link stays paused until it is
    // active again, so the run loop has nothing to do meanwhile.
    if (link && link == m_DisplayLink.Get() && link->IsValid() && !GetShellState().didResignActive)
        link->SetPaused(false);
}

void VeltoAppController::Repaint()
{
    CheckOrientationRequest();
    if (m_VeltoView)
    {
        m_VeltoView->RecreateRenderingSurfaceIfNeeded();
        m_VeltoView->ProcessKeyboard();
    }
    VeltoRunDeferredRequests();
    if (!VeltoQueryPaused())
        RenderEngineFrame();
}

void VeltoAppController::ProcessTouchEvents()
{
    ios::Application* application = ios::Application::Shared();
    if (application == nullptr || application->IsIgnoringInteractionEvents() || !GetShellState().touchPump)
        return;
    // A deadline in the past: what arrived during the frame, without waiting.
    ios::RunLoop::Main().RunOnce(ios::kDefaultRunLoopMode, 0.0);
}

void VeltoAppController::CallbackGfxInited()
{
    ShellState& state = GetShellState();
    // Without an API there is no surface to set up: frames run with the null
    // renderer.
    if (state.selectedApi == apiNone)
        return;
    if (GetShellSurfaceSteps().initRendering != nullptr)
        GetShellSurfaceSteps().initRendering(state.selectedApi);
    state.renderingInited = true;
    ShouldAttachRenderDelegate();
    if (m_RenderDelegate)
    {
        DisplayConnection* main = DisplayManager::Exists() ? DisplayManager::Instance().MainDisplay() : nullptr;
        m_RenderDelegate->MainDisplayInited(main != nullptr ? main->Surface() : nullptr);
    }
    if (m_VeltoView)
        m_VeltoView->RecreateRenderingSurface();
}

void VeltoAppController::CallbackPresent(const PresentStatistics& statistics)
{
    m_LastPresentStatistics = statistics;
    const ShellState& state = GetShellState();
    if (state.skipPresent || state.didResignActive)
        return;
    if (GetShellSurfaceSteps().presentDisplays != nullptr)
        GetShellSurfaceSteps().presentDisplays();
}

void ShellGfxInited()
{
    if (VeltoAppController* controller = GetShellState().appController)
        controller->CallbackGfxInited();
}

void ShellPresent(const PresentStatistics& statistics)
{
    if (VeltoAppController* controller = GetShellState().appController)
        controller->CallbackPresent(statistics);
}

void ShellFramerateChanged(int framesPerSecond)
{
    if (VeltoAppController* controller = GetShellState().appController)
        controller->CallbackFramerateChange(framesPerSecond);
}

ios::EAGLContext* ShellGLContext()
{
    return GetShellState().glContext.Get();
}

namespace
{
// The main display's record when it is a Metal one.
VeltoDisplaySurfaceMTL* MainRecordMTL()
{
    if (!DisplayManager::Exists())
        return nullptr;
    DisplayConnection* main = DisplayManager::Instance().MainDisplay();
    if (main == nullptr || main->Surface() == nullptr || main->Surface()->api != apiMetal)
        return nullptr;
    return main->SurfaceMTL();
}

// The Metal device's frame record as the present callback keeps it (the
// frame times come in 100-nanosecond ticks).
PresentStatistics PresentStatisticsFromMetal(const VeltoFrameStats& stats)
{
    PresentStatistics statistics;
    GfxFrameStats& counters = statistics.counters;
    counters.counter23 = static_cast<int64_t>(stats.frameTimes[7]);
    counters.clearTicks = static_cast<int64_t>(stats.frameTimes[8]);
    counters.drawOperations = stats.frameCounts[1];
    counters.counter19 = static_cast<int64_t>(stats.total0);
    counters.draws = stats.counts0[0];
    counters.primitives = static_cast<uint32_t>(stats.counts0[1]);
    counters.vertices = static_cast<uint32_t>(stats.counts0[2]);
    counters.dynamicBatchingTicks = static_cast<int64_t>(stats.total1);
    counters.dynamicBatches = stats.counts1[0];
    counters.dynamicBatchedMeshes = stats.counts1[1];
    counters.dynamicBatchedPrimitives = static_cast<uint32_t>(stats.counts1[2]);
    counters.dynamicBatchedVertices = static_cast<uint32_t>(stats.counts1[3]);
    counters.batchBlock2Count = stats.counts1[4];
    counters.batchBlock2Meshes = stats.counts1[5];
    counters.batchBlock2Primitives = static_cast<uint32_t>(stats.counts1[6]);
    counters.batchBlock2Vertices = static_cast<uint32_t>(stats.counts1[7]);
    statistics.timerStart = static_cast<double>(stats.frameTimes[0]) * 1e-7;
    statistics.clientFrameTime = static_cast<float>(static_cast<double>(stats.frameTimes[1]) * 1e-7);
    statistics.renderThreadFrameTime = static_cast<float>(static_cast<double>(stats.frameTimes[2]) * 1e-7);
    statistics.frame = stats.frameCounts[0] > 0 ? static_cast<uint64_t>(stats.frameCounts[0]) : 0;
    return statistics;
}

void ShellPresentMetalFrame(const VeltoFrameStats& stats)
{
    ShellPresent(PresentStatisticsFromMetal(stats));
}

uint32_t ShellOSVersionValue()
{
    return static_cast<uint32_t>(std::max(GetOperatingSystemVersionNumber(), 0));
}

float ShellVideoMemoryMB()
{
    return static_cast<float>(GetGraphicsMemoryMBEstimate());
}

bool ShellFrameTimingStatsEnabled()
{
    const PlayerSettings* settings = GetPlayerSettings();
    return settings != nullptr && settings->GetEnableFrameTimingStats();
}

float ShellMainDisplayRefreshRate()
{
    return static_cast<float>(ios::Screen::Main()->MaximumFramesPerSecond());
}
} // namespace

mtl::Device* ShellMetalDevice()
{
    return GetShellState().metalDevice.get();
}

mtl::CommandQueue* ShellMainCommandQueue()
{
    VeltoDisplaySurfaceMTL* main = MainRecordMTL();
    return main != nullptr ? main->commandQueue : nullptr;
}

mtl::CommandQueue* ShellMainDrawableQueue()
{
    VeltoDisplaySurfaceMTL* main = MainRecordMTL();
    return main != nullptr ? main->drawableCommandQueue : nullptr;
}

RenderSurfaceBase* ShellMainRenderColorBuffer()
{
    VeltoDisplaySurfaceMTL* main = MainRecordMTL();
    return main != nullptr ? main->renderColorBuffer : nullptr;
}

RenderSurfaceBase* ShellMainRenderDepthBuffer()
{
    VeltoDisplaySurfaceMTL* main = MainRecordMTL();
    return main != nullptr ? main->renderDepthBuffer : nullptr;
}

mtl::Texture* ShellAcquireMainDrawable()
{
    return AcquireDrawable(MainRecordMTL());
}

void ShellInitMainDisplayRendering()
{
    if (DisplayConnection* main = DisplayManager::Instance().MainDisplay())
        main->InitRendering();
}

void ShellEndFrameRendering()
{
    EndDisplaysFrameRendering();
}

namespace
{
// A grab the device refused over memoryless depth turns the automatic mode's
// memoryless depth off until the next scene unload.
void ShellMemorylessGrabRefused()
{
    SetMemorylessGrabFlag(GetMemorylessGrabFlag(), 0);
}
} // namespace

void InstallShellMetalServices()
{
    MetalShellServices& services = GetMetalShellServices();
    services.initMainDisplayRendering = &ShellInitMainDisplayRendering;
    services.shellMetalDevice = &ShellMetalDevice;
    services.displayCommandQueue = &ShellMainCommandQueue;
    services.displaySecondCommandQueue = &ShellMainDrawableQueue;
    services.displayColorSurface = &ShellMainRenderColorBuffer;
    services.displayDepthSurface = &ShellMainRenderDepthBuffer;
    services.acquireDrawable = &ShellAcquireMainDrawable;
    services.callbackPresent = &ShellPresentMetalFrame;
    services.endFrameRendering = &ShellEndFrameRendering;
    services.startFrameRendering = &StartDisplaysFrameRendering;
    services.osVersionValue = &ShellOSVersionValue;
    services.videoMemoryMB = &ShellVideoMemoryMB;
    services.frameTimingStatsEnabled = &ShellFrameTimingStatsEnabled;
    services.displayRefreshRate = &ShellMainDisplayRefreshRate;
    services.memorylessDepthForced = &MemorylessDepthForced;
    services.memorylessGrabRefused = &ShellMemorylessGrabRefused;
}

void SetShellSkipPresent(bool skip)
{
    ShellState& state = GetShellState();
    if (state.skipPresent == skip)
        return;
    VeltoFinishRendering();
    state.skipPresent = skip;
}

void RenderEngineFrame()
{
    // The main display's context is current for the frame; the previous one
    // comes back afterwards.
    ios::EAGLContext* previous = ios::EAGLContext::Current();
    ios::EAGLContext* context = GetShellState().glContext.Get();
    if (context != nullptr && context != previous)
        ios::EAGLContext::SetCurrent(context);
    VeltoPollInput();
    VeltoRunFrame();
    if (context != nullptr && context != previous)
        ios::EAGLContext::SetCurrent(previous);
    NotifyShellFrameRan();
}
