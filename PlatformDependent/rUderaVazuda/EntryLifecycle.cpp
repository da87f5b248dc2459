#include <cstdio>

#include "Host/ManagedRuntime/Array.h"
#include "PlatformDependent/rUderaVazuda/EntryLayerState.h"
#include "PlatformDependent/rUderaVazuda/PlatformSeams.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/Logging/MainThread.h"
#include "Runtime/Misc/FrameState.h"
#include "Runtime/Misc/PlayerHooks.h"
#include "Runtime/Misc/Startup/PlayerFrame.h"
#include "Runtime/Misc/Startup/PlayerLoop.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingMethodCall.h"
#include "Runtime/Scripting/ScriptingRuntime.h"

namespace
{
// The queued application-pause message, delivered by the next player-loop
// pass: 0 none, 1 pause (true), 2 resume (false).
int s_QueuedPauseMessage = 0;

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
    PushDisplaysToScripts();
    CoreScriptingClasses* core = GetCoreScriptingClassesIfPresent();
    if (core != nullptr && core->displayFireDisplaysUpdated != nullptr)
    {
        ScriptingMethodCall call(core->displayFireDisplaysUpdated);
        call.Invoke();
    }
}

void DeliverPlatformEvents()
{
    if (s_QueuedPauseMessage != 0)
    {
        const bool paused = s_QueuedPauseMessage == 1;
        s_QueuedPauseMessage = 0;
        SendApplicationPause(paused);
    }
    EntryLayerState& state = GetEntryLayerState();
    if (state.displayListChanged)
    {
        state.displayListChanged = false;
        NotifyDisplaysChanged();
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
    for (int i = 0; i < state.displayCount; ++i)
        *static_cast<void**>(ScriptingArrayElementAddress(screens.Get(), i, sizeof(void*))) = state.displays[i].screen;
    ScriptingMethodCall call(core->displayRecreateDisplayList);
    call.AddArray(screens.Get());
    call.Invoke();
}

void InstallPlatformPlayerLoopSystems()
{
    SetPlayerLoopFunction(kPlayerLoopEarlyUpdateDeliverIosPlatformEvents, &DeliverPlatformEvents);
}

bool IsPauseMessageQueued()
{
    return s_QueuedPauseMessage == 1;
}

bool IsResumeMessageQueued()
{
    return s_QueuedPauseMessage == 2;
}

void QueuePauseMessage()
{
    s_QueuedPauseMessage = 1;
}

void QueueResumeMessage()
{
    s_QueuedPauseMessage = 2;
}

void VeltoSetFocus(int focused)
{
    if (VeltoIsEngineShutDown())
        return;
    SetPlayerFocus(focused != 0, false);
}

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
    if (GetPlayerHooks().synchronizeUserDefaults != nullptr)
        GetPlayerHooks().synchronizeUserDefaults();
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
