/*
 * Carries the shell's pause, resume, focus and low-memory calls into the engine, and delivers
 * deferred events to scripts from inside the player loop. Queuing a message only sets a flag here;
 * ProcessPendingPlatformEvents, installed as a step of the loop, sends it on a later pass. The
 * flag pauseMessageQueued in the shared entry state links the two paths, so that the VeltoPause
 * call that follows a queued message sends no second one. Once the engine is shut down, the
 * shell's pause, focus and low-memory calls do nothing.
 */
#include <cstdio>

#include "Host/ManagedRuntime/Array.h"
#include "PlatformDependent/rUderaVazuda/EntryLayerState.h"
#include "PlatformDependent/rUderaVazuda/PlatformServices.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/Logging/MainThread.h"
#include "Runtime/Misc/FrameState.h"
#include "Runtime/Misc/PlayerServices.h"
#include "Runtime/Misc/Scripting/UserAuthorization.h"
#include "Runtime/Misc/Startup/PlayerFrame.h"
#include "Runtime/Misc/Startup/PlayerLoop.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingMethodCall.h"
#include "Runtime/Scripting/ScriptingRuntime.h"

namespace
{
// The queued application-pause messages, delivered by the next player-loop
// pass: pause (true) and resume (false).
bool s_PauseMessagePending = false;
bool s_ResumeMessagePending = false;

// Only warns; the call that asked still goes ahead.
void WarnWhenOffMainThread()
{
    if (!CurrentThreadIsMainThread())
        std::printf("Warning: Calling VeltoPause functions should be done on the main thread!");
}

void SendApplicationPause(bool paused)
{
    MessageData data = MessageData::Bool(paused);
    SendMessageToAllActiveGameObjects(kOnApplicationPause, data);
}

// The display list changed since the last frame: scripts get it again and
// hear that the displays were updated.
void NotifyDisplaysChanged()
{
    // The list is rebuilt before the event fires, so that its handlers already see the new
    // displays.
    PushDisplaysToScripts();
    CoreScriptingClasses* core = GetCoreScriptingClassesIfPresent();
    if (core != nullptr && core->displayFireDisplaysUpdated != nullptr)
    {
        ScriptingMethodCall call(core->displayFireDisplaysUpdated);
        call.Invoke();
    }
}

} // namespace

void PushDisplaysToScripts()
{
    CoreScriptingClasses* core = GetCoreScriptingClassesIfPresent();
    ScriptingClass intPtr = GetCommonScriptingClasses().intPtr;
    if (core == nullptr || core->displayRecreateDisplayList == nullptr || intPtr == nullptr)
        return;
    const EntryLayerState& state = GetEntryLayerState();
    ScriptingArrayRef screens = NewScriptingArray(intPtr, sizeof(void*), state.displayCount);
    if (!screens)
        return;
    // Empty table slots go over as null, which keeps an array index equal to the display's table
    // index.
    for (int i = 0; i < state.displayCount; ++i)
        *static_cast<void**>(ScriptingArrayElementAddress(screens.Get(), i, sizeof(void*))) = state.displays[i].screen;
    ScriptingMethodCall call(core->displayRecreateDisplayList);
    call.AddArray(screens.Get());
    call.Invoke();
}

void ProcessPendingPlatformEvents()
{
    EntryLayerState& state = GetEntryLayerState();
    if (state.displayListChanged)
    {
        // Each flag here drops before its event is delivered, so that one raised again by a script
        // during delivery is kept for the next pass.
        state.displayListChanged = false;
        NotifyDisplaysChanged();
    }
    CompleteAnsweredUserAuthorization();
    if (s_PauseMessagePending)
    {
        s_PauseMessagePending = false;
        SendApplicationPause(true);
    }
    if (s_ResumeMessagePending)
    {
        s_ResumeMessagePending = false;
        SendApplicationPause(false);
    }
}

void InstallPlatformPlayerLoopSystems()
{
    SetPlayerLoopFunction(kPlayerLoopEarlyUpdateDeliverIosPlatformEvents, &ProcessPendingPlatformEvents);
}

bool IsPauseMessageQueued()
{
    return s_PauseMessagePending;
}

bool IsResumeMessageQueued()
{
    return s_ResumeMessagePending;
}

void QueuePauseMessage()
{
    s_PauseMessagePending = true;
}

void QueueResumeMessage()
{
    s_ResumeMessagePending = true;
}

void VeltoSetFocus(int focused)
{
    if (VeltoIsEngineShutDown())
        return;
    SetPlayerFocus(focused != 0, false);
}

// After VeltoQueuePauseMessage and a loop pass, scripts have already heard of the pause, so
// VeltoPause(1) finds pauseMessageQueued true, sends nothing, clears it and sets the pause state.
// Without a queued message it sends the message itself, before the state changes.
void VeltoPause(int pause)
{
    EntryLayerState& state = GetEntryLayerState();
    if (state.engineShutDown)
        return;
    WarnWhenOffMainThread();
    if (!state.pauseMessageQueued)
        SendApplicationPause(pause == 1);
    state.pauseMessageQueued = false;
    SetPlayerPause(pause != 0 ? kPlayerPausedByApplication : kPlayerRunning, true);
    if (GetPlayerServices().synchronizeUserDefaults != nullptr)
        GetPlayerServices().synchronizeUserDefaults();
}

bool VeltoQueryPaused()
{
    if (VeltoIsEngineShutDown())
        return false;
    return GetPlayerPauseState() == kPlayerPausedByApplication;
}

void VeltoQueuePauseMessage()
{
    EntryLayerState& state = GetEntryLayerState();
    if (state.engineShutDown)
        return;
    WarnWhenOffMainThread();
    // A pause is queued only while the player is not already paused and no resume message still
    // waits.
    if (GetPlayerPauseState() == kPlayerPausedByApplication)
        return;
    if (IsResumeMessageQueued())
        return;
    state.pauseMessageQueued = true;
    QueuePauseMessage();
}

void VeltoQueueResumeMessage()
{
    EntryLayerState& state = GetEntryLayerState();
    if (state.engineShutDown)
        return;
    WarnWhenOffMainThread();
    if (GetPlayerPauseState() != kPlayerPausedByApplication)
        return;
    if (IsPauseMessageQueued())
        return;
    // The same flag as for a pause: it tells the VeltoPause(0) that follows that the resume
    // message has been taken care of.
    state.pauseMessageQueued = true;
    QueueResumeMessage();
}

void VeltoReportLowMemory()
{
    if (VeltoIsEngineShutDown())
        return;
    PlayerLowMemory();
}

bool VeltoUseCustomBackgroundBehavior()
{
    return GetPlatformPlayerSettings().useCustomAppBackgroundBehavior;
}
