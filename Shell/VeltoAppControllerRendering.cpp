#include <algorithm>

#include "Host/iOS/Assertion.h"
#include "Host/iOS/Bundle.h"
#include "Host/iOS/ProcessInfo.h"
#include "Host/iOS/RunLoop.h"
#include "Host/iOS/Screen.h"
#include "PlatformDependent/rUderaVazuda/DeviceInformation.h"
#include "PlatformDependent/rUderaVazuda/GLContextServices.h"
#include "PlatformDependent/rUderaVazuda/VeltoEntryFunctions.h"
#include "Shell/DisplayLinkRate.h"
#include "Shell/DisplayManager.h"
#include "Shell/VeltoAppController.h"

namespace
{
constexpr const char* kRenderingFile = "VeltoAppController+Rendering";

// Makes the candidate's device: a GL context for OpenGL ES, the system
// device for Metal (whose framework this platform does not have).
bool TryRenderingApi(int api)
{
    ShellState& state = GetShellState();
    if (api == apiMetal)
    {
        ios::Ref<ios::Bundle> metal = ios::Bundle::WithPath("/System/Library/Frameworks/Metal.framework");
        if (metal && metal->Load())
            metal->Unload();
        return false;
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
    // The link may be invalidated during the frame (a quit), so it is held.
    ios::Ref<ios::DisplayLink> link = m_DisplayLink;
    if (link)
        link->SetPaused(true);
    if (!GetShellState().didResignActive)
    {
        Repaint();
        ProcessTouchEvents();
    }
    // An inactive app draws no frame: its link stays paused until it is
    // active again, so the run loop has nothing to do meanwhile.
    if (link && link->IsValid() && !GetShellState().didResignActive)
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
