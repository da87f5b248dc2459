#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/BaseClasses/ScriptingObjectHandle.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

// The player loop: one engine frame is one run of a tree of named systems in
// seven phases. The default tree is built on the first run; a tree set by
// script replaces it from the start of the next frame.
//
// Each default system reads its behaviour from one of 112 update-function
// slots; a module (or the player) installs a system by storing its function
// in the slot, and an empty slot makes the system do nothing. The tree holds
// the slot's address, so a function installed later takes effect at once.
//
// Threads: main thread only.

// PHASE(Phase, core record member), SYSTEM(Phase, phase member, System): the
// default tree in order. A system's managed marker class is
// "VeltoEngine.Experimental.PlayerLoop" "Phase/System", its member of the
// core scripting-class record phaseMember ## System.
// clang-format off
#define VELTO_PLAYER_LOOP_DEFAULT_TREE(PHASE, SYSTEM) \
    PHASE(Initialization, initialization) \
    SYSTEM(Initialization, initialization, PlayerUpdateTime) \
    SYSTEM(Initialization, initialization, AsyncUploadTimeSlicedUpdate) \
    SYSTEM(Initialization, initialization, SynchronizeInputs) \
    SYSTEM(Initialization, initialization, SynchronizeState) \
    SYSTEM(Initialization, initialization, XREarlyUpdate) \
    PHASE(EarlyUpdate, earlyUpdate) \
    SYSTEM(EarlyUpdate, earlyUpdate, PollPlayerConnection) \
    SYSTEM(EarlyUpdate, earlyUpdate, ProfilerStartFrame) \
    SYSTEM(EarlyUpdate, earlyUpdate, GpuTimestamp) \
    SYSTEM(EarlyUpdate, earlyUpdate, AnalyticsCoreStatsUpdate) \
    SYSTEM(EarlyUpdate, earlyUpdate, VeltoWebRequestUpdate) \
    SYSTEM(EarlyUpdate, earlyUpdate, ExecuteMainThreadJobs) \
    SYSTEM(EarlyUpdate, earlyUpdate, ProcessMouseInWindow) \
    SYSTEM(EarlyUpdate, earlyUpdate, ClearIntermediateRenderers) \
    SYSTEM(EarlyUpdate, earlyUpdate, ClearLines) \
    SYSTEM(EarlyUpdate, earlyUpdate, PresentBeforeUpdate) \
    SYSTEM(EarlyUpdate, earlyUpdate, ResetFrameStatsAfterPresent) \
    SYSTEM(EarlyUpdate, earlyUpdate, UpdateAllVeltoWebStreams) \
    SYSTEM(EarlyUpdate, earlyUpdate, UpdateAsyncReadbackManager) \
    SYSTEM(EarlyUpdate, earlyUpdate, UpdateStreamingManager) \
    SYSTEM(EarlyUpdate, earlyUpdate, UpdateTextureStreamingManager) \
    SYSTEM(EarlyUpdate, earlyUpdate, UpdatePreloading) \
    SYSTEM(EarlyUpdate, earlyUpdate, RendererNotifyInvisible) \
    SYSTEM(EarlyUpdate, earlyUpdate, PlayerCleanupCachedData) \
    SYSTEM(EarlyUpdate, earlyUpdate, UpdateMainGameViewRect) \
    SYSTEM(EarlyUpdate, earlyUpdate, UpdateCanvasRectTransform) \
    SYSTEM(EarlyUpdate, earlyUpdate, XRUpdate) \
    SYSTEM(EarlyUpdate, earlyUpdate, UpdateInputManager) \
    SYSTEM(EarlyUpdate, earlyUpdate, ProcessRemoteInput) \
    SYSTEM(EarlyUpdate, earlyUpdate, ScriptRunDelayedStartupFrame) \
    SYSTEM(EarlyUpdate, earlyUpdate, UpdateKinect) \
    SYSTEM(EarlyUpdate, earlyUpdate, DeliverIosPlatformEvents) \
    SYSTEM(EarlyUpdate, earlyUpdate, TangoUpdate) \
    SYSTEM(EarlyUpdate, earlyUpdate, DispatchEventQueueEvents) \
    SYSTEM(EarlyUpdate, earlyUpdate, DirectorSampleTime) \
    SYSTEM(EarlyUpdate, earlyUpdate, PhysicsResetInterpolatedTransformPosition) \
    SYSTEM(EarlyUpdate, earlyUpdate, SpriteAtlasManagerUpdate) \
    SYSTEM(EarlyUpdate, earlyUpdate, PerformanceAnalyticsUpdate) \
    PHASE(FixedUpdate, fixedUpdate) \
    SYSTEM(FixedUpdate, fixedUpdate, ClearLines) \
    SYSTEM(FixedUpdate, fixedUpdate, NewInputFixedUpdate) \
    SYSTEM(FixedUpdate, fixedUpdate, DirectorFixedSampleTime) \
    SYSTEM(FixedUpdate, fixedUpdate, AudioFixedUpdate) \
    SYSTEM(FixedUpdate, fixedUpdate, ScriptRunBehaviourFixedUpdate) \
    SYSTEM(FixedUpdate, fixedUpdate, DirectorFixedUpdate) \
    SYSTEM(FixedUpdate, fixedUpdate, LegacyFixedAnimationUpdate) \
    SYSTEM(FixedUpdate, fixedUpdate, XRFixedUpdate) \
    SYSTEM(FixedUpdate, fixedUpdate, PhysicsFixedUpdate) \
    SYSTEM(FixedUpdate, fixedUpdate, Physics2DFixedUpdate) \
    SYSTEM(FixedUpdate, fixedUpdate, DirectorFixedUpdatePostPhysics) \
    SYSTEM(FixedUpdate, fixedUpdate, ScriptRunDelayedFixedFrameRate) \
    PHASE(PreUpdate, preUpdate) \
    SYSTEM(PreUpdate, preUpdate, PhysicsUpdate) \
    SYSTEM(PreUpdate, preUpdate, Physics2DUpdate) \
    SYSTEM(PreUpdate, preUpdate, CheckTexFieldInput) \
    SYSTEM(PreUpdate, preUpdate, IMGUISendQueuedEvents) \
    SYSTEM(PreUpdate, preUpdate, NewInputUpdate) \
    SYSTEM(PreUpdate, preUpdate, SendMouseEvents) \
    SYSTEM(PreUpdate, preUpdate, AIUpdate) \
    SYSTEM(PreUpdate, preUpdate, WindUpdate) \
    SYSTEM(PreUpdate, preUpdate, UpdateVideo) \
    PHASE(Update, update) \
    SYSTEM(Update, update, ScriptRunBehaviourUpdate) \
    SYSTEM(Update, update, ScriptRunDelayedDynamicFrameRate) \
    SYSTEM(Update, update, ScriptRunDelayedTasks) \
    SYSTEM(Update, update, DirectorUpdate) \
    PHASE(PreLateUpdate, preLateUpdate) \
    SYSTEM(PreLateUpdate, preLateUpdate, AIUpdatePostScript) \
    SYSTEM(PreLateUpdate, preLateUpdate, DirectorUpdateAnimationBegin) \
    SYSTEM(PreLateUpdate, preLateUpdate, LegacyAnimationUpdate) \
    SYSTEM(PreLateUpdate, preLateUpdate, DirectorUpdateAnimationEnd) \
    SYSTEM(PreLateUpdate, preLateUpdate, DirectorDeferredEvaluate) \
    SYSTEM(PreLateUpdate, preLateUpdate, UpdateHighLevelNetworking) \
    SYSTEM(PreLateUpdate, preLateUpdate, EndGraphicsJobsAfterScriptUpdate) \
    SYSTEM(PreLateUpdate, preLateUpdate, ParticleSystemBeginUpdateAll) \
    SYSTEM(PreLateUpdate, preLateUpdate, ScriptRunBehaviourLateUpdate) \
    SYSTEM(PreLateUpdate, preLateUpdate, ConstraintManagerUpdate) \
    PHASE(PostLateUpdate, postLateUpdate) \
    SYSTEM(PostLateUpdate, postLateUpdate, PlayerSendFrameStarted) \
    SYSTEM(PostLateUpdate, postLateUpdate, DirectorLateUpdate) \
    SYSTEM(PostLateUpdate, postLateUpdate, ScriptRunDelayedDynamicFrameRate) \
    SYSTEM(PostLateUpdate, postLateUpdate, PhysicsSkinnedClothBeginUpdate) \
    SYSTEM(PostLateUpdate, postLateUpdate, UpdateRectTransform) \
    SYSTEM(PostLateUpdate, postLateUpdate, UpdateCanvasRectTransform) \
    SYSTEM(PostLateUpdate, postLateUpdate, PlayerUpdateCanvases) \
    SYSTEM(PostLateUpdate, postLateUpdate, UpdateAudio) \
    SYSTEM(PostLateUpdate, postLateUpdate, VFXUpdate) \
    SYSTEM(PostLateUpdate, postLateUpdate, ParticleSystemEndUpdateAll) \
    SYSTEM(PostLateUpdate, postLateUpdate, EndGraphicsJobsAfterScriptLateUpdate) \
    SYSTEM(PostLateUpdate, postLateUpdate, UpdateCustomRenderTextures) \
    SYSTEM(PostLateUpdate, postLateUpdate, UpdateAllRenderers) \
    SYSTEM(PostLateUpdate, postLateUpdate, EnlightenRuntimeUpdate) \
    SYSTEM(PostLateUpdate, postLateUpdate, UpdateAllSkinnedMeshes) \
    SYSTEM(PostLateUpdate, postLateUpdate, ProcessWebSendMessages) \
    SYSTEM(PostLateUpdate, postLateUpdate, SortingGroupsUpdate) \
    SYSTEM(PostLateUpdate, postLateUpdate, UpdateVideoTextures) \
    SYSTEM(PostLateUpdate, postLateUpdate, UpdateVideo) \
    SYSTEM(PostLateUpdate, postLateUpdate, DirectorRenderImage) \
    SYSTEM(PostLateUpdate, postLateUpdate, PlayerEmitCanvasGeometry) \
    SYSTEM(PostLateUpdate, postLateUpdate, PhysicsSkinnedClothFinishUpdate) \
    SYSTEM(PostLateUpdate, postLateUpdate, FinishFrameRendering) \
    SYSTEM(PostLateUpdate, postLateUpdate, BatchModeUpdate) \
    SYSTEM(PostLateUpdate, postLateUpdate, PlayerSendFrameComplete) \
    SYSTEM(PostLateUpdate, postLateUpdate, UpdateCaptureScreenshot) \
    SYSTEM(PostLateUpdate, postLateUpdate, PresentAfterDraw) \
    SYSTEM(PostLateUpdate, postLateUpdate, ClearImmediateRenderers) \
    SYSTEM(PostLateUpdate, postLateUpdate, PlayerSendFramePostPresent) \
    SYSTEM(PostLateUpdate, postLateUpdate, UpdateResolution) \
    SYSTEM(PostLateUpdate, postLateUpdate, InputEndFrame) \
    SYSTEM(PostLateUpdate, postLateUpdate, TriggerEndOfFrameCallbacks) \
    SYSTEM(PostLateUpdate, postLateUpdate, GUIClearEvents) \
    SYSTEM(PostLateUpdate, postLateUpdate, ShaderHandleErrors) \
    SYSTEM(PostLateUpdate, postLateUpdate, ResetInputAxis) \
    SYSTEM(PostLateUpdate, postLateUpdate, ThreadedLoadingDebug) \
    SYSTEM(PostLateUpdate, postLateUpdate, ProfilerSynchronizeStats) \
    SYSTEM(PostLateUpdate, postLateUpdate, MemoryFrameMaintenance) \
    SYSTEM(PostLateUpdate, postLateUpdate, ExecuteGameCenterCallbacks) \
    SYSTEM(PostLateUpdate, postLateUpdate, ProfilerEndFrame)
// clang-format on

#define VELTO_PLAYER_LOOP_IGNORE_PHASE(Phase, member)
#define VELTO_PLAYER_LOOP_SLOT_ENUM(Phase, member, System) kPlayerLoop##Phase##System,
enum PlayerLoopSlot : int32_t
{
    VELTO_PLAYER_LOOP_DEFAULT_TREE(VELTO_PLAYER_LOOP_IGNORE_PHASE, VELTO_PLAYER_LOOP_SLOT_ENUM)
    kPlayerLoopSlotCount
};
#undef VELTO_PLAYER_LOOP_SLOT_ENUM
#undef VELTO_PLAYER_LOOP_IGNORE_PHASE
static_assert(kPlayerLoopSlotCount == 112, "the default tree has 112 systems");

// The root, 7 phases and 112 systems.
constexpr size_t kDefaultPlayerLoopRecordCount = 120;
// The namespace of the marker classes that name the default systems.
constexpr const char* kPlayerLoopMarkerNamespace = "VeltoEngine.Experimental.PlayerLoop";

using PlayerLoopUpdateFunction = void (*)();
// Non-zero while the group is to run (again).
using PlayerLoopConditionFunction = int32_t (*)();

// One node of a tree; a tree is stored depth first in one array, each group
// followed by its descendants. A new record is empty; destroying one frees its
// handle and its name.
struct PlayerLoopSystemRecord
{
    // Empty in the default tree.
    core::string name{kMemString};
    // Every nested record, not only the children.
    uint64_t descendantCount = 0;
    // A class of the core scripting-class record (a marker class) or the
    // script's own type.
    ScriptingClass type = nullptr;
    // For a system defined by script: its target (empty for a static method)
    // and its method.
    ScriptingObjectHandle updateTarget;
    ScriptingMethod updateMethod = nullptr;
    // A default system: the slot its function is read from.
    PlayerLoopUpdateFunction* updateFunction = nullptr;
    PlayerLoopConditionFunction loopCondition = nullptr;

    PlayerLoopSystemRecord() = default;
    PlayerLoopSystemRecord(PlayerLoopSystemRecord&& other) noexcept;
    PlayerLoopSystemRecord& operator=(PlayerLoopSystemRecord&& other) noexcept;
    ~PlayerLoopSystemRecord();
};

// Runs one frame: the pending tree set by script becomes current (the buffer
// of the tree that ran until now is freed), the default tree is built when it
// does not exist, then the current tree runs from its root. A call while a
// frame runs is refused with an error and runs nothing.
void PlayerLoop();

// The slot of a default system; modules install their functions here.
PlayerLoopUpdateFunction GetPlayerLoopFunction(PlayerLoopSlot slot);
void SetPlayerLoopFunction(PlayerLoopSlot slot, PlayerLoopUpdateFunction function);
// The slot of the default system named "Phase/System"; false for a name the
// default tree does not have (a phase included).
bool FindPlayerLoopSlot(const char* systemName, PlayerLoopSlot& slot);

// Engine initialisation's last step: stores the player's own system
// functions in their slots (the rest are the modules').
void InstallPlayerLoopSystemFunctions();

// The default tree, built first when it does not exist (the scripting API
// hands it to scripts).
const dynamic_array<PlayerLoopSystemRecord>& GetDefaultPlayerLoop();
// The marker class name ("Phase" or "Phase/System") of a record of the
// default tree; "" for the root.
const char* GetDefaultPlayerLoopRecordName(size_t recordIndex);

// What the scripting API uses to set a tree: empties the script buffer that
// the buffer index selects, fills it with `count` empty records and makes
// its start the pending tree; the caller fills the records before the next
// frame. Null for 0 records.
PlayerLoopSystemRecord* BeginScriptPlayerLoop(size_t count);

// The tree the next or the current frame runs (null before the first frame).
const PlayerLoopSystemRecord* GetCurrentPlayerLoop();
const PlayerLoopSystemRecord* GetPendingPlayerLoop();
// How many records the two script buffers hold.
size_t GetPlayerLoopScriptBufferSize(int index);

// The runtime clean-up's step: the default tree and both script buffers are
// freed, the current and pending trees cleared, the buffer index reset to 0.
// The slots keep their functions.
void CleanupPlayerLoop();
