/*
 * Holds the player's own steps of a frame as small functions and stores them in the player loop's
 * slots through one table. Their run order comes from the default tree, not from this code, and
 * several depend on it: drawing, the end-of-frame calls, the present and the resolution change
 * follow one another. Most functions only decide whether a step applies, by batch mode, by whether
 * frame rendering is enabled, by the cached world-playing flag or by whether a manager exists, and
 * then hand over to a service.
 */
#include "Runtime/Misc/Startup/PlayerLoop.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GUIEventManager.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Misc/BuildSettings/BuildSettings.h"
#include "Runtime/Misc/CommandLine.h"
#include "Runtime/Misc/FrameState.h"
#include "Runtime/Misc/PlayerGfxDevice.h"
#include "Runtime/Misc/PlayerServices.h"
#include "Runtime/Misc/PlayerRenderingServices.h"
#include "Runtime/Misc/PlayerScreenManager.h"
#include "Runtime/Misc/Startup/ModuleComposition.h"
#include "Runtime/Misc/Startup/PlayerFrame.h"
#include "Runtime/Mono/ScriptComponent/ScriptMessageQueue.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingMethodCall.h"
#include "Runtime/Threads/EndOfFrameCallbacks.h"

// The systems that belong to the player itself. Engine modules install the
// others when they initialise or join them from their descriptors
// (ModuleRegistration::JoinPlayerLoopSystem: the GUI's queued events, the
// screenshot capture, physics, input, preloading, the sprite atlases and sorting groups, skinning,
// the canvases); "EarlyUpdate/GpuTimestamp" and both
// "ClearLines" systems do nothing and keep their slots empty.

namespace
{
// Delayed-call kinds run by the player's systems.
constexpr int32_t kDelayedCallFixedFrameRate = 1;
// Run twice in a frame of the default tree, after the behaviours' Update and again after their
// LateUpdate.
constexpr int32_t kDelayedCallDynamicFrameRate = 2;
constexpr int32_t kDelayedCallStartupFrame = 4;
// Run by PlayerSendFrameCompleteSystem, once the frame is drawn and before PresentAfterDraw.
constexpr int32_t kDelayedCallEndOfFrame = 32;

// The release step of the temporary render buffers frees entries idle for
// this many frames.
constexpr int kRenderBufferIdleFrames = 15;

// Without a manager there is nothing to run, so the callers need no check of their own.
void RunDelayedCalls(int32_t kind)
{
    if (DelayedCallManager* delayedCalls = GetDelayedCallManager())
        delayedCalls->Update(kind);
}

// The first system of the default tree, so the time is advanced before the other systems run. The
// camera steps come before that and are skipped when no camera counts the frame.
void PlayerUpdateTimeSystem()
{
    IPlayerCameraServices& cameras = GetPlayerCameraServices();
    if (cameras.AnyCameraCountsFrame())
        cameras.RunCameraFrameSteps();
    if (TimeManager* time = GetTimeManager())
        time->Update();
}

void AsyncUploadTimeSlicedUpdateSystem()
{
    GetPlayerTextureServices().RunTimeSlicedAsyncUpload();
}

void ExecuteMainThreadJobsSystem()
{
    if (BackgroundJobQueue* queue = GetBackgroundJobQueue())
        queue->ExecuteMainThreadJobs();
}

void ProcessMouseInWindowSystem()
{
    // Batch mode skips the pointer even when a screen manager exists.
    if (IsBatchMode())
        return;
    if (IPlayerScreenManager* screen = GetPlayerScreenManager())
        screen->ProcessPointer();
}

// Presents what the previous frame left pending. It must stay ahead of
// ResetFrameStatsAfterPresentSystem, which follows it directly in the tree.
void PresentBeforeUpdateSystem()
{
    if (!IsBatchMode())
        PlayerPresentBeforeUpdate();
}

void ResetFrameStatsAfterPresentSystem()
{
    IPlayerGfxDevice& device = GetPlayerGfxDevice();
    // With answer 0 the frame is presented at the start of the next one, so its statistics are
    // kept until that present. With answer 1 ProfilerEndFrameSystem resets them instead.
    if (device.GetPresentAnswer() == 0)
        device.ResetFrameStats();
}

void ProfilerEndFrameSystem()
{
    IPlayerGfxDevice& device = GetPlayerGfxDevice();
    // With answer 1 the present has already happened in PresentAfterDraw, so the statistics can be
    // reset in the frame they belong to; this is the last system of the tree.
    if (device.GetPresentAnswer() == 1)
        device.ResetFrameStats();
}

void UpdateTextureStreamingManagerSystem()
{
    GetPlayerTextureServices().UpdateTextureStreaming();
}

void RendererNotifyInvisibleSystem()
{
    if (IsFrameRenderingEnabled())
        GetPlayerCameraServices().NotifyInvisibleRenderers();
}

void PlayerCleanupCachedDataSystem()
{
    // The idle buffers go first, because the modules' step is meant to run after their release.
    GetPlayerImageServices().ReleaseRenderBuffers(kRenderBufferIdleFrames);
    RunComposedModulesAfterIdleRenderBuffersReleased();
}

void ScriptRunDelayedStartupFrameSystem()
{
    RunDelayedCalls(kDelayedCallStartupFrame);
}

// FixedUpdate is a group with a loop condition, so this may run several times in one frame or not
// at all.
void ScriptRunBehaviourFixedUpdateSystem()
{
    if (GetCachedWorldPlayingFlag())
        GetFixedBehaviourManager().Update();
}

// Last in the FixedUpdate group: the calls come after the behaviours and the physics of the same
// fixed step, once per step.
void ScriptRunDelayedFixedFrameRateSystem()
{
    if (GetCachedWorldPlayingFlag())
        RunDelayedCalls(kDelayedCallFixedFrameRate);
}

// The cursor messages of managed code, while the world plays, in a build
// that asked for them; 1: cameras that render into a texture are skipped.
void SendMouseEventsSystem()
{
    if (!GetCachedWorldPlayingFlag())
        return;
    const BuildSettings* settings = GetBuildSettingsPtr();
    // Missing build settings count as a build that did not ask for the messages.
    if (settings == nullptr || !settings->GetUsesOnMouseEvents())
        return;
    const CoreScriptingClasses* core = GetCoreScriptingClassesIfPresent();
    // The core classes may be absent or lack this method; either way nothing is sent.
    if (core == nullptr || core->sendMouseEventsDoSendMouseEvents == nullptr)
        return;
    ScriptingMethodCall call(core->sendMouseEventsDoSendMouseEvents);
    call.AddInt(1);
    call.Invoke();
}

// Unlike the fixed-step systems, this one does not test the world-playing flag.
void ScriptRunBehaviourUpdateSystem()
{
    GetBehaviourManager().Update();
}

// Installed in two slots, one in Update and one in PostLateUpdate.
void ScriptRunDelayedDynamicFrameRateSystem()
{
    RunDelayedCalls(kDelayedCallDynamicFrameRate);
}

void ScriptRunDelayedTasksSystem()
{
    const CoreScriptingClasses* core = GetCoreScriptingClassesIfPresent();
    // Checked each frame, so the system does nothing until the managed method is available.
    if (core == nullptr || core->veltoSynchronizationContextExecuteTasks == nullptr)
        return;
    ScriptingMethodCall call(core->veltoSynchronizationContextExecuteTasks);
    call.Invoke();
}

void ScriptRunBehaviourLateUpdateSystem()
{
    GetLateBehaviourManager().Update();
}

void PlayerSendFrameStartedSystem()
{
    // The list may contain empty entries, which are passed over.
    for (void (*hook)() : GetPlayerServices().frameStarted)
        if (hook != nullptr)
            hook();
}

void UpdateCustomRenderTexturesSystem()
{
    // Needs a device in a valid state as well as enabled rendering, since this step works on the
    // device before PlayerRenderFrame gets to make its own check.
    if (IsFrameRenderingEnabled() && GetPlayerGfxDevice().IsValidState())
        GetPlayerTextureServices().UpdateCustomRenderTextures();
}

// Has no rendering or batch-mode test, so bounds are kept up to date in frames that draw nothing.
// The per-type updates run before the bounds are computed.
void UpdateAllRenderersSystem()
{
    IPlayerCameraServices& cameras = GetPlayerCameraServices();
    cameras.RunRendererTypeUpdates();
    cameras.UpdateRendererBounds();
    cameras.ResetLightProbeProxyVolumes();
}

void FinishFrameRenderingSystem()
{
    if (IsFrameRenderingEnabled() && !IsBatchMode())
        PlayerRenderFrame(false);
}

// Sits in PreLateUpdate ahead of the particle systems and the behaviours' LateUpdate; the hook is
// optional.
void EndGraphicsJobsAfterScriptUpdateSystem()
{
    if (void (*hook)() = GetPlayerLoopDeviceServices().afterScriptUpdate)
        hook();
}

void EndGraphicsJobsAfterScriptLateUpdateSystem()
{
    if (void (*hook)() = GetPlayerLoopDeviceServices().afterScriptLateUpdate)
        hook();
}

// The batch-mode counterpart of FinishFrameRenderingSystem: while frame rendering is enabled,
// exactly one of the two does its work. The camera callbacks still run, though PlayerRenderFrame
// is not called.
void BatchModeUpdateSystem()
{
    if (!IsFrameRenderingEnabled() || !IsBatchMode())
        return;
    GetPlayerCameraServices().RunCameraCallbackLists();
    GetPlayerGfxDevice().SyncAtWaitPoint(0);
}

void PlayerSendFrameCompleteSystem()
{
    if (!IsFrameRenderingEnabled())
        return;
    // The delayed calls finish before the hook is told that the frame is complete. Batch mode is
    // not tested, so both happen there too.
    RunDelayedCalls(kDelayedCallEndOfFrame);
    if (void (*hook)() = GetPlayerServices().frameComplete)
        hook();
}

void PresentAfterDrawSystem()
{
    // The same test as in FinishFrameRenderingSystem, so a frame that was not drawn is not
    // presented here.
    if (IsFrameRenderingEnabled() && !IsBatchMode())
        PlayerPresentAfterDraw();
}

// Placed after drawing, so renderers meant for one frame last until they have been drawn. It has
// no rendering test, so they do not pile up over frames that are not drawn.
void ClearImmediateRenderersSystem()
{
    GetPlayerCameraServices().ClearOneFrameRenderers();
}

// Called in batch mode as well, where no present has taken place.
void PlayerSendFramePostPresentSystem()
{
    if (!IsFrameRenderingEnabled())
        return;
    if (void (*hook)() = GetPlayerServices().framePostPresent)
        hook();
}

// Comes after PresentAfterDraw, so the size does not change between drawing a frame and that
// present.
void UpdateResolutionSystem()
{
    if (IPlayerScreenManager* screen = GetPlayerScreenManager())
        screen->ApplyPendingResolution();
}

void TriggerEndOfFrameCallbacksSystem()
{
    RunEndOfFrameCallbacks();
}

// Events still queued this late in the frame are dropped and do not reach the next one.
void GUIClearEventsSystem()
{
    GetGUIEventManager().Clear();
}

void ShaderHandleErrorsSystem()
{
    GetPlayerShaderServices().ReportShaderErrors();
}

void MemoryFrameMaintenanceSystem()
{
    GetMemoryManager().FrameMaintenance(false);
}

// Pairs a slot with the function to store in it; the table below is its only use.
struct PlayerSystemFunction
{
    PlayerLoopSlot slot;
    PlayerLoopUpdateFunction function;
};

// The order of the rows has no effect, since each names a different slot; a slot listed twice
// would keep the later function. A new player system needs a row here, or its slot stays empty and
// the tree passes over it.
const PlayerSystemFunction kPlayerSystemFunctions[] = {
    {kPlayerLoopInitializationPlayerUpdateTime, &PlayerUpdateTimeSystem},
    {kPlayerLoopInitializationAsyncUploadTimeSlicedUpdate, &AsyncUploadTimeSlicedUpdateSystem},
    {kPlayerLoopEarlyUpdateExecuteMainThreadJobs, &ExecuteMainThreadJobsSystem},
    {kPlayerLoopEarlyUpdateProcessMouseInWindow, &ProcessMouseInWindowSystem},
    {kPlayerLoopEarlyUpdatePresentBeforeUpdate, &PresentBeforeUpdateSystem},
    {kPlayerLoopEarlyUpdateResetFrameStatsAfterPresent, &ResetFrameStatsAfterPresentSystem},
    {kPlayerLoopEarlyUpdateUpdateTextureStreamingManager, &UpdateTextureStreamingManagerSystem},
    {kPlayerLoopEarlyUpdateRendererNotifyInvisible, &RendererNotifyInvisibleSystem},
    {kPlayerLoopEarlyUpdatePlayerCleanupCachedData, &PlayerCleanupCachedDataSystem},
    {kPlayerLoopEarlyUpdateScriptRunDelayedStartupFrame, &ScriptRunDelayedStartupFrameSystem},
    {kPlayerLoopFixedUpdateScriptRunBehaviourFixedUpdate, &ScriptRunBehaviourFixedUpdateSystem},
    {kPlayerLoopFixedUpdateScriptRunDelayedFixedFrameRate, &ScriptRunDelayedFixedFrameRateSystem},
    {kPlayerLoopPreUpdateSendMouseEvents, &SendMouseEventsSystem},
    {kPlayerLoopUpdateScriptRunBehaviourUpdate, &ScriptRunBehaviourUpdateSystem},
    {kPlayerLoopUpdateScriptRunDelayedDynamicFrameRate, &ScriptRunDelayedDynamicFrameRateSystem},
    {kPlayerLoopUpdateScriptRunDelayedTasks, &ScriptRunDelayedTasksSystem},
    {kPlayerLoopPreLateUpdateScriptRunBehaviourLateUpdate, &ScriptRunBehaviourLateUpdateSystem},
    {kPlayerLoopPostLateUpdatePlayerSendFrameStarted, &PlayerSendFrameStartedSystem},
    {kPlayerLoopPostLateUpdateScriptRunDelayedDynamicFrameRate, &ScriptRunDelayedDynamicFrameRateSystem},
    {kPlayerLoopPostLateUpdateUpdateCustomRenderTextures, &UpdateCustomRenderTexturesSystem},
    {kPlayerLoopPostLateUpdateUpdateAllRenderers, &UpdateAllRenderersSystem},
    // Messages by name that native code queued, to their game objects.
    {kPlayerLoopPostLateUpdateProcessWebSendMessages, &DeliverQueuedScriptMessages},
    {kPlayerLoopPostLateUpdateFinishFrameRendering, &FinishFrameRenderingSystem},
    {kPlayerLoopPostLateUpdateBatchModeUpdate, &BatchModeUpdateSystem},
    {kPlayerLoopPostLateUpdatePlayerSendFrameComplete, &PlayerSendFrameCompleteSystem},
    {kPlayerLoopPostLateUpdatePresentAfterDraw, &PresentAfterDrawSystem},
    {kPlayerLoopPostLateUpdateClearImmediateRenderers, &ClearImmediateRenderersSystem},
    {kPlayerLoopPostLateUpdatePlayerSendFramePostPresent, &PlayerSendFramePostPresentSystem},
    {kPlayerLoopPostLateUpdateUpdateResolution, &UpdateResolutionSystem},
    {kPlayerLoopPostLateUpdateTriggerEndOfFrameCallbacks, &TriggerEndOfFrameCallbacksSystem},
    {kPlayerLoopPostLateUpdateGUIClearEvents, &GUIClearEventsSystem},
    {kPlayerLoopPostLateUpdateShaderHandleErrors, &ShaderHandleErrorsSystem},
    {kPlayerLoopPostLateUpdateMemoryFrameMaintenance, &MemoryFrameMaintenanceSystem},
    {kPlayerLoopPostLateUpdateProfilerEndFrame, &ProfilerEndFrameSystem},
    {kPlayerLoopPreLateUpdateEndGraphicsJobsAfterScriptUpdate, &EndGraphicsJobsAfterScriptUpdateSystem},
    {kPlayerLoopPostLateUpdateEndGraphicsJobsAfterScriptLateUpdate, &EndGraphicsJobsAfterScriptLateUpdateSystem},
};
} // namespace

// Overwrites whatever the slots held, so a module that wants to replace one of these systems must
// store its function afterwards. CleanupPlayerLoop leaves the slots alone, so a tree rebuilt later
// finds these functions again without another call.
void InstallPlayerLoopSystemFunctions()
{
    for (const PlayerSystemFunction& entry : kPlayerSystemFunctions)
        SetPlayerLoopFunction(entry.slot, entry.function);
}
