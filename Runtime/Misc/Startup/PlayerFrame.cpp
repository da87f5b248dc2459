/*
 * Renders and presents the player's frames, tracks pause and focus, and carries out a quit.
 * PlayerRenderFrame marks a present as pending, and PresentFrame clears that mark either in the
 * same call or later through the two PlayerPresent functions, depending on the device's present
 * answer. Pause and focus changes are stored before anyone is notified, so listeners read the new
 * state. PlayerCleanup first asks PlayerQuitRequest, and only when that agrees does it take down
 * the engine and the managers that outlive CleanupEngine.
 */
#include "Runtime/Misc/Startup/PlayerFrame.h"

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Misc/FrameState.h"
#include "Runtime/Misc/PlayerGfxDevice.h"
#include "Runtime/Misc/PlayerServices.h"
#include "Runtime/Misc/PlayerPauseServices.h"
#include "Runtime/Misc/PlayerRenderingServices.h"
#include "Runtime/Misc/PlayerScreenManager.h"
#include "Runtime/Misc/Startup/EngineInitialization.h"
#include "Runtime/Misc/Startup/ModuleComposition.h"
#include "Runtime/Misc/Startup/PlayerManagedCalls.h"
#include "Runtime/Misc/VRDevice.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Serialize/Persistent/PersistentManager.h"

namespace
{
PlayerFrameStats s_PlayerFrameStats = {};
// Starts as false, so the first gain of focus counts as a change and is announced, while an
// unforced first loss is not.
bool s_PlayerFocus = false;

void DrawDisplayOverlay(IPlayerGfxDevice& device, int displayIndex)
{
    // Overlays are drawn in the colour space they were authored in.
    const bool keptSRGBWrite = device.GetSRGBWrite();
    device.SetSRGBWrite(false);
    CallDrawOverlayHook(displayIndex);
    GetPlayerImageServices().DrawFrameOverlay(displayIndex);
    device.SetSRGBWrite(keptSRGBWrite);
}

void RenderDisplay(IPlayerGfxDevice& device, int displayIndex)
{
    IPlayerScreenManager* screenManager = GetPlayerScreenManager();
    if (screenManager != nullptr)
        screenManager->SelectDisplay(displayIndex);
    device.SetActiveDisplay(displayIndex);
    GetPlayerCameraServices().RenderOnscreenCameras(displayIndex);
    CallRenderDisplayHook(displayIndex);

    DrawDisplayOverlay(device, displayIndex);
    // In stereo the overlay is drawn a second time for eye 1. Eye 0 is then selected again, so the
    // modules' drawing and the next display do not go to the other eye.
    if (screenManager != nullptr && screenManager->IsStereoscopic())
    {
        device.SetStereoEye(1);
        DrawDisplayOverlay(device, displayIndex);
        device.SetStereoEye(0);
    }
    // The modules' drawing (the immediate-mode GUI) lies over the display's
    // canvases.
    DrawComposedModulesOverDisplay(displayIndex);
}

// Without the shell's hook only display 0 counts. A shell that reports three displays but sets no
// hook gets just the first one rendered.
bool IsEngineRenderedDisplay(int displayIndex)
{
    const PlayerShellServices& shell = GetPlayerShellServices();
    return shell.isEngineRenderedDisplay != nullptr ? shell.isEngineRenderedDisplay(displayIndex) : displayIndex == 0;
}

// Ends the device frame and presents, unless the VR device presents itself.
void PresentFrame()
{
    IVRDevice* vrDevice = GetVRDeviceInterface();
    // When the VR device answers true, neither EndFrame nor PresentFrame is called on the graphics
    // device here.
    if (vrDevice != nullptr && vrDevice->PresentFrame())
        return;
    IPlayerGfxDevice& device = GetPlayerGfxDevice();
    if (device.IsInsideFrame())
        device.EndFrame();
    device.PresentFrame();
    SetPresentPending(false);
}

void SetQuitRequested(bool requested)
{
    if (InputManager* input = GetInputManager())
        input->SetQuitRequested(requested);
}
} // namespace

void PlayerRenderFrame(bool endAndPresent)
{
    IPlayerGfxDevice& device = GetPlayerGfxDevice();
    // Each time CanRestore answers true the state is tested again, so the loop ends with either a
    // valid device or a skipped frame. A skipped frame does not mark a present as pending.
    while (!device.IsValidState())
    {
        if (!device.CanRestore())
        {
            LogString("Skipped rendering frame because GfxDevice is in invalid state (device lost)");
            return;
        }
    }

    device.SetSRGBWrite(GetActiveColorSpace() == kLinearColorSpace);
    GetPlayerCameraServices().RenderOffscreenCameras();
    // The offscreen cameras have just rendered to targets of their own, so the back buffer is made
    // active before the displays are drawn.
    GetPlayerTextureServices().SetBackBufferActive();
    if (!device.IsInsideFrame())
        device.BeginFrame();

    const PlayerShellServices& shell = GetPlayerShellServices();
    const int displayCount = shell.displayCount != nullptr ? shell.displayCount() : 1;
    for (int displayIndex = 0; displayIndex < displayCount; ++displayIndex)
        if (IsEngineRenderedDisplay(displayIndex))
            RenderDisplay(device, displayIndex);

    device.SyncAtWaitPoint(0);
    GetPlayerTextureServices().SetBackBufferActive();
    if (GetPlayerCameraServices().IsScriptableRenderPipelineActive())
        GetPlayerCameraServices().RunCameraCallbackLists();
    // Has to come before PresentFrame, which clears the mark. With endAndPresent false it stays
    // set, and that is what PlayerPresentBeforeUpdate looks for.
    SetPresentPending(true);
    if (endAndPresent)
        PresentFrame();
    // RenderDisplay leaves the last rendered display selected, so display 0 is selected again for
    // the code that runs after the frame.
    if (IPlayerScreenManager* screenManager = GetPlayerScreenManager())
        screenManager->SelectDisplay(0);
}

void PlayerPresentThroughHooks()
{
    // Read once, so the calls with 1 and 0 that bracket the present go to the same function even
    // if the hook is changed in between.
    void (*presentHook)(int) = GetPlayerServices().present;
    if (presentHook != nullptr)
        presentHook(1);
    PresentFrame();
    if (presentHook != nullptr)
        presentHook(0);
}

void PlayerPresentAfterDraw()
{
    IPlayerGfxDevice& device = GetPlayerGfxDevice();
    // Taken before EndFrame, so the decision below rests on the answer the device gave while the
    // frame was still open.
    const int presentAnswer = device.GetPresentAnswer();
    if (device.IsInsideFrame())
        device.EndFrame();
    if (ShouldPresentAfterFrame(presentAnswer))
        PlayerPresentThroughHooks();
}

// Presents a frame that an earlier PlayerRenderFrame left pending, and only while the device's
// present answer is 0.
void PlayerPresentBeforeUpdate()
{
    if (GetPlayerGfxDevice().GetPresentAnswer() == 0 && IsPresentPending())
        PlayerPresentThroughHooks();
}

PlayerFrameStats& GetPlayerFrameStats()
{
    return s_PlayerFrameStats;
}

void SetPlayerPause(int32_t state, bool notify)
{
    const int32_t current = GetPlayerPauseState();
    IVRDevice* vrDevice = GetVRDeviceInterface();
    if (vrDevice != nullptr && !vrDevice->AcceptPauseChange(current, state))
        return;
    // A plain pause does not replace a pause by the application, but the reverse is a real change:
    // going from kPlayerPaused to kPlayerPausedByApplication runs everything below.
    if (state == current || (state == kPlayerPaused && current == kPlayerPausedByApplication))
        return;
    if (GetManagerFromSlot(kBuildSettingsSlot) == nullptr)
        return;

    const bool paused = state == kPlayerPaused || state == kPlayerPausedByApplication;
    GetPlayerAudio().SetPaused(paused);
    GetPlayerPlayables().SetAllGraphsPaused(paused);
    if (TimeManager* timeManager = GetTimeManager())
        timeManager->SetResynchronise();

    if (IPlayerScreenManager* screenManager = GetPlayerScreenManager())
    {
        // Resuming lifts the blocking flag below but does not allow the cursor lock again here.
        if (state == kPlayerPausedByApplication)
            screenManager->SetAllowCursorLock(false);
        screenManager->SetBlockingFlag(kScreenBlockedByPause, state != kPlayerRunning);
    }

    SetPlayerPauseState(state);
    // kPlayerPaused is stored silently: neither the callbacks nor the VR device hear of it. With
    // notify false only the callbacks are skipped, and the VR device is still told.
    if (state == kPlayerRunning || state == kPlayerPausedByApplication)
    {
        const bool pausedByApplication = state == kPlayerPausedByApplication;
        if (notify)
            GetGlobalCallbacks().pauseChanged.Invoke(pausedByApplication);
        if (vrDevice != nullptr)
            vrDevice->SetPaused(pausedByApplication);
    }
}

bool GetPlayerFocus()
{
    return s_PlayerFocus;
}

void SetPlayerFocus(bool focus, bool force)
{
    // Done ahead of the early returns, so the screen manager follows the focus even when it is
    // unchanged or the build settings are not loaded.
    if (IPlayerScreenManager* screenManager = GetPlayerScreenManager())
        screenManager->SetBlockingFlag(kScreenBlockedByFocusLost, !focus);
    if (GetManagerFromSlot(kBuildSettingsSlot) == nullptr)
        return;
    if (focus == s_PlayerFocus && !force)
        return;

    s_PlayerFocus = focus;
    // Touches are reset only on losing focus, and before scripts are told of the change.
    if (!focus && GetPlayerServices().resetTouches != nullptr)
        GetPlayerServices().resetTouches();
    CallApplicationFocusChanged(focus);
    MessageData data = MessageData::Bool(focus);
    SendMessageToAllActiveGameObjects(kOnApplicationFocus, data);
}

// Native listeners are always called; the managed side is told only when its manager exists.
void PlayerLowMemory()
{
    GetGlobalCallbacks().lowMemory.Invoke();
    if (GetManagerFromSlot(kMonoManagerSlot) != nullptr)
        CallApplicationLowMemory();
}

bool PlayerQuitRequest(bool forced)
{
    // Without player settings the quit is accepted at once, and scripts are neither messaged nor
    // asked.
    if (GetManagerFromSlot(kPlayerSettingsSlot) == nullptr)
        return true;

    SetQuitRequested(true);
    MessageData none = MessageData::None();
    SendMessageToAllActiveGameObjects(kOnApplicationQuit, none);
    bool stillRequested = true;
    // The managed question comes first in the condition, so it is asked even for a forced quit,
    // where the answer is ignored. If it answers false and forced is false, the request is
    // withdrawn and the function returns false. The quit message above has already gone out by
    // then.
    if (!CallApplicationWantsToQuit() && !forced)
    {
        SetQuitRequested(false);
        stillRequested = false;
    }
    if (!forced && !stillRequested)
        return false;

    CallApplicationQuit();
    GetPlayerAudio().OnPlayerQuit();
    if (IPlayerScreenManager* screenManager = GetPlayerScreenManager())
    {
        screenManager->SetAllowCursorLock(false);
        screenManager->SetRequestedCursorLock(0);
        screenManager->SetBlockingFlag(kScreenBlockedByPause, false);
    }
    // Pending loads are completed before the loading scenes are unloaded, so no operation is still
    // working on a scene that goes away.
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    if (RuntimeSceneManager* sceneManager = GetSceneManagerPtr())
        sceneManager->UnloadAllLoadingScenes();
    return true;
}

bool PlayerCleanup(bool forced)
{
    // A refused quit puts back the state the player was in, which need not
    // be running.
    const int32_t previousPauseState = GetPlayerPauseState();
    // Written directly rather than through SetPlayerPause, so no pause callbacks, audio changes or
    // screen flags are triggered, and a refused quit can be undone by restoring this one value.
    SetPlayerPauseState(kPlayerPausedByApplication);
    if (!PlayerQuitRequest(forced))
    {
        SetPlayerPauseState(previousPauseState);
        return false;
    }

    // There is no way back from here: the steps below tear things down and the function returns
    // true.
    GetGlobalCallbacks().playerQuit.Invoke();
    CleanupPreloadManager();
    PlayerServices& hooks = GetPlayerServices();
    if (hooks.synchronizeUserDefaults != nullptr)
        hooks.synchronizeUserDefaults();
    if (hooks.stopPlatformServices != nullptr)
        hooks.stopPlatformServices();
    // The engine goes first because its clean-up still destroys objects and runs module
    // shut-downs. The persistent manager, the read manager and the scripting runtime follow, and
    // the job queues are destroyed last.
    CleanupEngine();
    SetIsWorldPlaying(false);
    CleanupPersistentManager();
    CleanupAsyncReadManager();
    ShutdownScriptingRuntime();
    DestroyJobQueues();
    return true;
}
