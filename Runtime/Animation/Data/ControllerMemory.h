#pragma once

#include <cstdint>

#include "Runtime/Animation/Data/BlendTreeWeights.h"
#include "Runtime/Animation/Data/BlobTransfer.h"
#include "Runtime/Animation/Data/ClipValues.h"
#include "Runtime/Animation/Data/ControllerConstant.h"
#include "Runtime/Animation/Data/ValueArray.h"

class AnimationClip;
namespace gestalo
{
class StateMachineMixers;
}

// What changes while one animator plays a controller: the controller memory
// (one state machine memory per state machine, the parameter values and the
// layer weights) and the play state (playback speed and one state request per
// layer), with the scratch records of one evaluation (the workspace and the
// state machine outputs). The constants they are made from stay shared and
// read only. The two memories are blobs, so that a recorded frame copies them
// as one image; the workspace records use ordinary pointers.
namespace gestalo
{
struct StateMachineMemory
{
    // The state machine's own layer plus the layers synchronized to it.
    uint32_t m_SynchronizedLayerCount = 0;
    OffsetPtr<float> m_SynchronizedLayerAutoWeightArray;
    uint32_t m_CurrentStateIndex = 0;
    uint32_t m_NextStateIndex = 0;
    uint32_t m_ExitStateIndex = 0;
    uint32_t m_InterruptedStateIndex = 0;
    // -1: no transition runs.
    int32_t m_TransitionIndex = -1;
    // -1: the running transition is one of the any-state list.
    int32_t m_TransitionSourceStateIndex = -1;
    // 1 set when a transition starts; 2 or 4 added when its destination was
    // reached through an entry or an exit selector.
    uint32_t m_TransitionType = 1;
    float m_CurrentStatePreviousTime = 0.0f;
    float m_NextStatePreviousTime = 0.0f;
    float m_InterruptedStatePreviousTime = 0.0f;
    float m_ExitStatePreviousTime = 0.0f;
    float m_CurrentStateDuration = 0.0f;
    float m_NextStateDuration = 0.0f;
    float m_NextStateBaseDuration = 0.0f;
    float m_ExitStateDuration = 0.0f;
    float m_InterruptedStateDuration = 0.0f;
    float m_CurrentStateSpeedModifier = 0.0f;
    float m_NextStateSpeedModifier = 0.0f;
    float m_ExitStateSpeedModifier = 0.0f;
    float m_InterruptedStateSpeedModifier = 0.0f;
    float m_TransitionStartTime = 0.0f;
    float m_TransitionTime = 0.0f;
    float m_TransitionDuration = 0.0f;
    float m_TransitionOffset = 0.0f;
    bool m_KeepInterruptedPose = false;
    bool m_InTransition = false;
    bool m_RequestedTransition = false;
    bool m_PendingRequest = false;
    bool m_TransitionHasFixedDuration = false;
    bool m_SwapPending = false;
    bool m_RebuildMotions = false;

    static const char* GetTypeString() { return "StateMachineMemory"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        BlobArray(transfer, m_SynchronizedLayerAutoWeightArray, m_SynchronizedLayerCount, "m_SynchronizedLayerAutoWeightArray");
        BlobValue(transfer, m_CurrentStateIndex, "m_CurrentStateIndex");
        BlobValue(transfer, m_NextStateIndex, "m_NextStateIndex");
        BlobValue(transfer, m_ExitStateIndex, "m_ExitStateIndex");
        BlobValue(transfer, m_InterruptedStateIndex, "m_InterruptedStateIndex");
        BlobValue(transfer, m_TransitionIndex, "m_TransitionIndex");
        BlobValue(transfer, m_TransitionSourceStateIndex, "m_TransitionSourceStateIndex");
        BlobValue(transfer, m_TransitionType, "m_TransitionType");
        BlobValue(transfer, m_CurrentStatePreviousTime, "m_CurrentStatePreviousTime");
        BlobValue(transfer, m_NextStatePreviousTime, "m_NextStatePreviousTime");
        BlobValue(transfer, m_InterruptedStatePreviousTime, "m_InterruptedStatePreviousTime");
        BlobValue(transfer, m_ExitStatePreviousTime, "m_ExitStatePreviousTime");
        BlobValue(transfer, m_CurrentStateDuration, "m_CurrentStateDuration");
        BlobValue(transfer, m_NextStateDuration, "m_NextStateDuration");
        BlobValue(transfer, m_NextStateBaseDuration, "m_NextStateBaseDuration");
        BlobValue(transfer, m_ExitStateDuration, "m_ExitStateDuration");
        BlobValue(transfer, m_InterruptedStateDuration, "m_InterruptedStateDuration");
        BlobValue(transfer, m_CurrentStateSpeedModifier, "m_CurrentStateSpeedModifier");
        BlobValue(transfer, m_NextStateSpeedModifier, "m_NextStateSpeedModifier");
        BlobValue(transfer, m_ExitStateSpeedModifier, "m_ExitStateSpeedModifier");
        BlobValue(transfer, m_InterruptedStateSpeedModifier, "m_InterruptedStateSpeedModifier");
        BlobValue(transfer, m_TransitionStartTime, "m_TransitionStartTime");
        BlobValue(transfer, m_TransitionTime, "m_TransitionTime");
        BlobValue(transfer, m_TransitionDuration, "m_TransitionDuration");
        BlobValue(transfer, m_TransitionOffset, "m_TransitionOffset");
        BlobValue(transfer, m_KeepInterruptedPose, "m_KeepInterruptedPose");
        BlobValue(transfer, m_InTransition, "m_InTransition");
        BlobValue(transfer, m_RequestedTransition, "m_RequestedTransition");
        BlobValue(transfer, m_PendingRequest, "m_PendingRequest");
        BlobValue(transfer, m_TransitionHasFixedDuration, "m_TransitionHasFixedDuration");
        BlobValue(transfer, m_SwapPending, "m_SwapPending");
        BlobValue(transfer, m_RebuildMotions, "m_RebuildMotions");
        BlobAlign(transfer);
    }
    VELTO_BLOB_TRANSFERS()
};

struct ControllerMemory
{
    uint32_t m_StateMachineCount = 0;
    OffsetPtr<OffsetPtr<StateMachineMemory>> m_StateMachineMemory;
    uint32_t m_LayerCount = 0;
    OffsetPtr<float> m_LayerWeights;
    OffsetPtr<ValueArray> m_Values;
    // 0 until the first evaluation with a non-zero time step, 1 during it, 2
    // afterwards.
    uint32_t m_FirstEval = 0;
    // Restored from a recorded frame: the controller playable then evaluates
    // only when forced.
    bool m_FromRecording = false;

    static const char* GetTypeString() { return "ControllerMemory"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        BlobArray(transfer, m_StateMachineMemory, m_StateMachineCount, "m_StateMachineMemory");
        BlobArray(transfer, m_LayerWeights, m_LayerCount, "m_LayerWeights");
        BlobPtr(transfer, m_Values, "m_Values");
        BlobValue(transfer, m_FirstEval, "m_FirstEval");
        BlobValue(transfer, m_FromRecording, "m_FromRecording");
        BlobAlign(transfer);
    }
    VELTO_BLOB_TRANSFERS()
};

// A pending play or cross-fade of one layer, or the start of a transition.
struct StateRequest
{
    // Full path, path or name id of the requested state; 0 when a starting
    // transition filled the record.
    uint32_t m_StateID = 0;
    float m_TimeOffset = 0.0f;
    // Seconds added to the destination's start time.
    float m_SecondsOffset = 0.0f;
    float m_TransitionDuration = 0.0f;
    float m_TransitionTime = 0.0f;
    bool m_FixedDuration = false;
};

struct ControllerPlayState
{
    float m_Speed = 1.0f;
    uint32_t m_LayerCount = 0;
    StateRequest* m_Requests = nullptr;
};

// The records one blend-tree evaluation uses, per motion set.
struct BlendWorkspaceSet
{
    BlendTreeMemory** m_Memories = nullptr;
    BlendTreeOutput** m_Outputs = nullptr;
    BlendTreeWorkspace** m_Workspaces = nullptr;
    uint32_t m_Count = 0;
};

struct StateMachineWorkspace
{
    BlendWorkspaceSet* m_BlendWorkspaces = nullptr;
    // Set by the owner before each evaluation.
    const ValueArrayConstant* m_Values = nullptr;
    uint8_t* m_ConsumedTriggers = nullptr;
    uint32_t m_ConsumedTriggerCount = 0;
    uint32_t m_MaxLeafCount = 0;
};

// Event codes of a state machine output.
enum StateMachineEvent : uint32_t
{
    kStateEntered = 25,
    kStateLeft = 26,
    kStateUpdated = 28,
    kNoStateEvent = 128,
};

struct StateMachineOutput
{
    uint32_t m_CurrentStateEvent = kNoStateEvent;
    uint32_t m_NextStateEvent = kNoStateEvent;
    uint32_t m_InterruptedStateEvent = kNoStateEvent;
    // The playables that blend the states, one motion-set mixer per motion
    // set (set by the owner before each evaluation; null for none).
    StateMachineMixers* m_Mixers = nullptr;
    bool m_IKOnFeet = false;
    bool m_NoMotion = false;
    bool m_Interrupted = false;
    bool m_TransitionCompleted = false;
};

struct ControllerWorkspace
{
    StateMachineWorkspace** m_StateMachineWorkspaces = nullptr;
    StateMachineOutput** m_StateMachineOutputs = nullptr;
    // One byte per boolean or trigger value of the controller; null when it
    // has none. Cleared at the start of each evaluation, set for each trigger
    // a taken transition consumed.
    uint8_t* m_ConsumedTriggers = nullptr;
    uint32_t m_ConsumedTriggerCount = 0;
    uint32_t m_StateMachineCount = 0;
    // One per motion set, for the state machine about to be evaluated.
    float* m_TimingWeights = nullptr;
    uint32_t m_TimingWeightCount = 0;
};

// The value bindings of one clip of a controller's clip list. The eight index
// tables are owned by the entry, the lookup table is not (the binding set's
// builder made it and frees it). A missing clip's entry is all zero; a clip
// without a compiled constant has only its clip.
struct ControllerClipBindingEntry
{
    AnimationClip* m_Clip = nullptr;
    // How many of the clip's curves are sampled: those past it are constant
    // in every clip of the list.
    uint32_t m_CurveCount = 0;
    ClipValueBindings m_Bindings;
    // Run-time only, after the record's own fields: the length of the lookup
    // table (object references) and whether the tables were made (the clip
    // has a compiled constant).
    uint32_t m_ObjectReferenceCount = 0;
    bool m_HasTables = false;
};

// The bindings of every clip of a controller's clip list: the last member of
// the binding set the controller keeps, filled by the binding set's builder.
struct ControllerClipBindings
{
    uint32_t m_ClipCount = 0;
    ControllerClipBindingEntry* m_Entries = nullptr;
    // The bound values; owned.
    ValueArrayConstant* m_Values = nullptr;
    // Float index of the "GravityWeight" value, -1 without one.
    int32_t m_GravityWeightIndex = -1;
    // 4 once built; the animator copies it into its evaluation constant.
    int32_t m_ClipSetMode = -1;
    // Some clip has motion or root curves.
    uint8_t m_HasRootMotion = 0;
};

// Null when the allocator answers null (nothing is left allocated then).
StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& constant, RuntimeBaseAllocator& allocator);
void DestroyStateMachineMemory(StateMachineMemory* memory, RuntimeBaseAllocator& allocator);
ControllerMemory* CreateControllerMemory(const ControllerConstant& constant, RuntimeBaseAllocator& allocator);
void DestroyControllerMemory(ControllerMemory* memory, RuntimeBaseAllocator& allocator);

ControllerPlayState* CreateControllerPlayState(const ControllerConstant& constant, RuntimeBaseAllocator& allocator);
void DestroyControllerPlayState(ControllerPlayState* state, RuntimeBaseAllocator& allocator);

// A motion set count of 0 gives null arrays.
BlendWorkspaceSet* CreateBlendWorkspaceSet(uint32_t motionSets, uint32_t maxNodeCount, uint32_t maxLeafCount, RuntimeBaseAllocator& allocator);
void DestroyBlendWorkspaceSet(BlendWorkspaceSet* set, RuntimeBaseAllocator& allocator);
StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant& constant, uint32_t maxLeafCount, RuntimeBaseAllocator& allocator);
void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, RuntimeBaseAllocator& allocator);
StateMachineOutput* CreateStateMachineOutput(RuntimeBaseAllocator& allocator);
ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant& constant, RuntimeBaseAllocator& allocator);
void DestroyControllerWorkspace(ControllerWorkspace* workspace, RuntimeBaseAllocator& allocator);

ControllerClipBindings* AllocateControllerClipBindings(uint32_t clipCount, RuntimeBaseAllocator& allocator);
// Nothing for null.
void DestroyControllerClipBindings(ControllerClipBindings* bindings, RuntimeBaseAllocator& allocator);
} // namespace gestalo
