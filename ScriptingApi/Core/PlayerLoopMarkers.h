#pragma once

#include "Host/ManagedRuntime/Object.h"

namespace managed
{
class Image;
}

// The player loop's marker types, in VeltoEngine.Experimental.PlayerLoop: one
// empty structure per phase of the loop, with one empty structure nested in
// it per system of that phase ("EarlyUpdate/UpdateInputManager"). The engine
// names each phase and system of its loop by these types; they hold nothing
// and do nothing.
//
// The systems of each phase, as X(phase, system):
// clang-format off
#define VELTO_PLAYER_LOOP_INITIALIZATION_MARKERS(X) \
    X(Initialization, AsyncUploadTimeSlicedUpdate) \
    X(Initialization, PlayerUpdateTime) \
    X(Initialization, SynchronizeInputs) \
    X(Initialization, SynchronizeState) \
    X(Initialization, XREarlyUpdate)
// clang-format on

// clang-format off
#define VELTO_PLAYER_LOOP_EARLY_UPDATE_MARKERS(X) \
    X(EarlyUpdate, AnalyticsCoreStatsUpdate) \
    X(EarlyUpdate, ClearIntermediateRenderers) \
    X(EarlyUpdate, ClearLines) \
    X(EarlyUpdate, DeliverIosPlatformEvents) \
    X(EarlyUpdate, DirectorSampleTime) \
    X(EarlyUpdate, DispatchEventQueueEvents) \
    X(EarlyUpdate, ExecuteMainThreadJobs) \
    X(EarlyUpdate, GpuTimestamp) \
    X(EarlyUpdate, PerformanceAnalyticsUpdate) \
    X(EarlyUpdate, PhysicsResetInterpolatedTransformPosition) \
    X(EarlyUpdate, PlayerCleanupCachedData) \
    X(EarlyUpdate, PollHtcsPlayerConnection) \
    X(EarlyUpdate, PollPlayerConnection) \
    X(EarlyUpdate, PresentBeforeUpdate) \
    X(EarlyUpdate, ProcessMouseInWindow) \
    X(EarlyUpdate, ProcessRemoteInput) \
    X(EarlyUpdate, ProfilerStartFrame) \
    X(EarlyUpdate, RendererNotifyInvisible) \
    X(EarlyUpdate, ResetFrameStatsAfterPresent) \
    X(EarlyUpdate, ScriptRunDelayedStartupFrame) \
    X(EarlyUpdate, SpriteAtlasManagerUpdate) \
    X(EarlyUpdate, TangoUpdate) \
    X(EarlyUpdate, VeltoWebRequestUpdate) \
    X(EarlyUpdate, UpdateAllVeltoWebStreams) \
    X(EarlyUpdate, UpdateAsyncReadbackManager) \
    X(EarlyUpdate, UpdateCanvasRectTransform) \
    X(EarlyUpdate, UpdateInputManager) \
    X(EarlyUpdate, UpdateKinect) \
    X(EarlyUpdate, UpdateMainGameViewRect) \
    X(EarlyUpdate, UpdatePreloading) \
    X(EarlyUpdate, UpdateStreamingManager) \
    X(EarlyUpdate, UpdateTextureStreamingManager) \
    X(EarlyUpdate, XRUpdate)
// clang-format on

// clang-format off
#define VELTO_PLAYER_LOOP_FIXED_UPDATE_MARKERS(X) \
    X(FixedUpdate, AudioFixedUpdate) \
    X(FixedUpdate, ClearLines) \
    X(FixedUpdate, DirectorFixedSampleTime) \
    X(FixedUpdate, DirectorFixedUpdate) \
    X(FixedUpdate, DirectorFixedUpdatePostPhysics) \
    X(FixedUpdate, LegacyFixedAnimationUpdate) \
    X(FixedUpdate, NewInputFixedUpdate) \
    X(FixedUpdate, Physics2DFixedUpdate) \
    X(FixedUpdate, PhysicsFixedUpdate) \
    X(FixedUpdate, ScriptRunBehaviourFixedUpdate) \
    X(FixedUpdate, ScriptRunDelayedFixedFrameRate) \
    X(FixedUpdate, XRFixedUpdate)
// clang-format on

// clang-format off
#define VELTO_PLAYER_LOOP_PRE_UPDATE_MARKERS(X) \
    X(PreUpdate, AIUpdate) \
    X(PreUpdate, CheckTexFieldInput) \
    X(PreUpdate, IMGUISendQueuedEvents) \
    X(PreUpdate, NewInputUpdate) \
    X(PreUpdate, Physics2DUpdate) \
    X(PreUpdate, PhysicsUpdate) \
    X(PreUpdate, SendMouseEvents) \
    X(PreUpdate, UpdateVideo) \
    X(PreUpdate, WindUpdate)
// clang-format on

// clang-format off
#define VELTO_PLAYER_LOOP_UPDATE_MARKERS(X) \
    X(Update, DirectorUpdate) \
    X(Update, ScriptRunBehaviourUpdate) \
    X(Update, ScriptRunDelayedDynamicFrameRate) \
    X(Update, ScriptRunDelayedTasks)
// clang-format on

// clang-format off
#define VELTO_PLAYER_LOOP_PRE_LATE_UPDATE_MARKERS(X) \
    X(PreLateUpdate, AIUpdatePostScript) \
    X(PreLateUpdate, ConstraintManagerUpdate) \
    X(PreLateUpdate, DirectorDeferredEvaluate) \
    X(PreLateUpdate, DirectorUpdateAnimationBegin) \
    X(PreLateUpdate, DirectorUpdateAnimationEnd) \
    X(PreLateUpdate, EndGraphicsJobsAfterScriptUpdate) \
    X(PreLateUpdate, LegacyAnimationUpdate) \
    X(PreLateUpdate, ParticleSystemBeginUpdateAll) \
    X(PreLateUpdate, ScriptRunBehaviourLateUpdate) \
    X(PreLateUpdate, UpdateHighLevelNetworking) \
    X(PreLateUpdate, UpdateMasterServerInterface) \
    X(PreLateUpdate, UpdateNetworkManager)
// clang-format on

// clang-format off
#define VELTO_PLAYER_LOOP_POST_LATE_UPDATE_MARKERS(X) \
    X(PostLateUpdate, BatchModeUpdate) \
    X(PostLateUpdate, ClearImmediateRenderers) \
    X(PostLateUpdate, DirectorLateUpdate) \
    X(PostLateUpdate, DirectorRenderImage) \
    X(PostLateUpdate, EndGraphicsJobsAfterScriptLateUpdate) \
    X(PostLateUpdate, EnlightenRuntimeUpdate) \
    X(PostLateUpdate, ExecuteGameCenterCallbacks) \
    X(PostLateUpdate, FinishFrameRendering) \
    X(PostLateUpdate, GUIClearEvents) \
    X(PostLateUpdate, InputEndFrame) \
    X(PostLateUpdate, MemoryFrameMaintenance) \
    X(PostLateUpdate, ParticleSystemEndUpdateAll) \
    X(PostLateUpdate, PhysicsSkinnedClothBeginUpdate) \
    X(PostLateUpdate, PhysicsSkinnedClothFinishUpdate) \
    X(PostLateUpdate, PlayerEmitCanvasGeometry) \
    X(PostLateUpdate, PlayerSendFrameComplete) \
    X(PostLateUpdate, PlayerSendFramePostPresent) \
    X(PostLateUpdate, PlayerSendFrameStarted) \
    X(PostLateUpdate, PlayerUpdateCanvases) \
    X(PostLateUpdate, PresentAfterDraw) \
    X(PostLateUpdate, ProcessWebSendMessages) \
    X(PostLateUpdate, ProfilerEndFrame) \
    X(PostLateUpdate, ProfilerSynchronizeStats) \
    X(PostLateUpdate, ResetInputAxis) \
    X(PostLateUpdate, ScriptRunDelayedDynamicFrameRate) \
    X(PostLateUpdate, ShaderHandleErrors) \
    X(PostLateUpdate, SortingGroupsUpdate) \
    X(PostLateUpdate, ThreadedLoadingDebug) \
    X(PostLateUpdate, TriggerEndOfFrameCallbacks) \
    X(PostLateUpdate, UpdateAllRenderers) \
    X(PostLateUpdate, UpdateAllSkinnedMeshes) \
    X(PostLateUpdate, UpdateAudio) \
    X(PostLateUpdate, UpdateCanvasRectTransform) \
    X(PostLateUpdate, UpdateCaptureScreenshot) \
    X(PostLateUpdate, UpdateCustomRenderTextures) \
    X(PostLateUpdate, UpdateRectTransform) \
    X(PostLateUpdate, UpdateResolution) \
    X(PostLateUpdate, UpdateSubstance) \
    X(PostLateUpdate, UpdateVideo) \
    X(PostLateUpdate, UpdateVideoTextures) \
    X(PostLateUpdate, VFXUpdate) \
    X(PostLateUpdate, XRPostPresent)
// clang-format on

// The phases, as X(phase, systems list).
#define VELTO_PLAYER_LOOP_MARKER_PHASES(X)                                                                                                 \
    X(Initialization, VELTO_PLAYER_LOOP_INITIALIZATION_MARKERS)                                                                            \
    X(EarlyUpdate, VELTO_PLAYER_LOOP_EARLY_UPDATE_MARKERS)                                                                                 \
    X(FixedUpdate, VELTO_PLAYER_LOOP_FIXED_UPDATE_MARKERS)                                                                                 \
    X(PreUpdate, VELTO_PLAYER_LOOP_PRE_UPDATE_MARKERS)                                                                                     \
    X(Update, VELTO_PLAYER_LOOP_UPDATE_MARKERS)                                                                                            \
    X(PreLateUpdate, VELTO_PLAYER_LOOP_PRE_LATE_UPDATE_MARKERS)                                                                            \
    X(PostLateUpdate, VELTO_PLAYER_LOOP_POST_LATE_UPDATE_MARKERS)

namespace VeltoEngine::Experimental::PlayerLoop
{
#define VELTO_PLAYER_LOOP_DECLARE_SYSTEM(Phase, System)                                                                                    \
    struct System                                                                                                                          \
    {                                                                                                                                      \
        MANAGED_STRUCT(System)                                                                                                             \
    };
#define VELTO_PLAYER_LOOP_DECLARE_PHASE(Phase, Systems)                                                                                    \
    struct Phase                                                                                                                           \
    {                                                                                                                                      \
        MANAGED_STRUCT(Phase)                                                                                                              \
        Systems(VELTO_PLAYER_LOOP_DECLARE_SYSTEM)                                                                                          \
    };
VELTO_PLAYER_LOOP_MARKER_PHASES(VELTO_PLAYER_LOOP_DECLARE_PHASE)
#undef VELTO_PLAYER_LOOP_DECLARE_PHASE
#undef VELTO_PLAYER_LOOP_DECLARE_SYSTEM

// Registers every phase, each followed by its systems.
void RegisterPlayerLoopMarkers(managed::Image& image);
} // namespace VeltoEngine::Experimental::PlayerLoop

namespace VeltoEngine::Experimental::LowLevel
{
// The record through which scripts would hand the engine a loop of their
// own; this player offers scripts no such entry, so it holds nothing.
struct PlayerLoopSystemInternal
{
    MANAGED_STRUCT(PlayerLoopSystemInternal)
};
} // namespace VeltoEngine::Experimental::LowLevel
