#pragma once

#include <cstdint>

#include "Runtime/Animation/Data/BlendTree.h"
#include "Runtime/Animation/Data/BlobTransfer.h"

// The compiled state machines of a controller: states with their outgoing
// transitions and blend trees, the transitions from any state, and selector
// states (lists of conditional transitions). A destination below
// kSelectorStateBase is a state index, one at or above it names the selector
// state (value - kSelectorStateBase), kNoDestination none. Indices are stored
// data: the controller's check refuses a constant whose indices leave its
// arrays.
namespace gestalo
{
constexpr uint32_t kSelectorStateBase = 30000;
constexpr uint32_t kNoDestination = 0xFFFFFFFFu;

// A test of one parameter (m_EventID) against a threshold; m_ConditionMode 1
// set, 2 not set, 3 greater, 4 less, 6 equal, 7 not equal. m_ExitTime is
// carried only.
struct ConditionConstant
{
    uint32_t m_ConditionMode = 1;
    uint32_t m_EventID = 0;
    float m_EventThreshold = 0.0f;
    float m_ExitTime = 0.0f;

    static const char* GetTypeString() { return "ConditionConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        BlobVersion(transfer, 1);
        BlobValue(transfer, m_ConditionMode, "m_ConditionMode");
        BlobValue(transfer, m_EventID, "m_EventID");
        BlobValue(transfer, m_EventThreshold, "m_EventThreshold");
        BlobValue(transfer, m_ExitTime, "m_ExitTime");
    }
    VELTO_BLOB_TRANSFERS()
};

struct TransitionConstant
{
    uint32_t m_ConditionCount = 0;
    OffsetPtr<OffsetPtr<ConditionConstant>> m_ConditionConstantArray;
    uint32_t m_DestinationState = 0;
    uint32_t m_FullPathID = 0;
    uint32_t m_ID = 0;
    uint32_t m_UserID = 0;
    float m_TransitionDuration = 0.0f;
    float m_TransitionOffset = 0.0f;
    float m_ExitTime = 0.9f;
    bool m_HasExitTime = false;
    bool m_HasFixedDuration = false;
    // 0 cannot be interrupted; 1 to 4 the interruption sources.
    int32_t m_InterruptionSource = 0;
    bool m_OrderedInterruption = true;
    bool m_CanTransitionToSelf = false;

    static const char* GetTypeString() { return "TransitionConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        BlobVersion(transfer, 1);
        BlobArray(transfer, m_ConditionConstantArray, m_ConditionCount, "m_ConditionConstantArray");
        BlobValue(transfer, m_DestinationState, "m_DestinationState");
        BlobValue(transfer, m_FullPathID, "m_FullPathID");
        BlobValue(transfer, m_ID, "m_ID");
        BlobValue(transfer, m_UserID, "m_UserID");
        BlobValue(transfer, m_TransitionDuration, "m_TransitionDuration");
        BlobValue(transfer, m_TransitionOffset, "m_TransitionOffset");
        BlobValue(transfer, m_ExitTime, "m_ExitTime");
        BlobValue(transfer, m_HasExitTime, "m_HasExitTime");
        BlobValue(transfer, m_HasFixedDuration, "m_HasFixedDuration");
        BlobAlign(transfer);
        BlobValue(transfer, m_InterruptionSource, "m_InterruptionSource");
        BlobValue(transfer, m_OrderedInterruption, "m_OrderedInterruption");
        BlobValue(transfer, m_CanTransitionToSelf, "m_CanTransitionToSelf");
        BlobAlign(transfer);
    }
    VELTO_BLOB_TRANSFERS()
};

// The destination comes before the conditions here.
struct SelectorTransitionConstant
{
    uint32_t m_Destination = 0;
    uint32_t m_ConditionCount = 0;
    OffsetPtr<OffsetPtr<ConditionConstant>> m_ConditionConstantArray;

    static const char* GetTypeString() { return "SelectorTransitionConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        BlobVersion(transfer, 1);
        BlobValue(transfer, m_Destination, "m_Destination");
        BlobArray(transfer, m_ConditionConstantArray, m_ConditionCount, "m_ConditionConstantArray");
    }
    VELTO_BLOB_TRANSFERS()
};

struct SelectorStateConstant
{
    uint32_t m_TransitionCount = 0;
    OffsetPtr<OffsetPtr<SelectorTransitionConstant>> m_TransitionConstantArray;
    uint32_t m_FullPathID = 0;
    bool m_IsEntry = false;

    static const char* GetTypeString() { return "SelectorStateConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        BlobVersion(transfer, 1);
        BlobArray(transfer, m_TransitionConstantArray, m_TransitionCount, "m_TransitionConstantArray");
        BlobValue(transfer, m_FullPathID, "m_FullPathID");
        BlobValue(transfer, m_IsEntry, "m_IsEntry");
        BlobAlign(transfer);
    }
    VELTO_BLOB_TRANSFERS()
};

// Read only from states stored at version 2 or lower: the clip ids of their
// blend trees' leaves were positions in these lists.
struct LeafInfoConstant
{
    uint32_t m_Count = 0;
    OffsetPtr<uint32_t> m_IDArray;
    uint32_t m_IndexOffset = 0;

    static const char* GetTypeString() { return "LeafInfoConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        BlobArray(transfer, m_IDArray, m_Count, "m_IDArray");
        BlobValue(transfer, m_IndexOffset, "m_IndexOffset");
    }
};

struct StateConstant
{
    uint32_t m_TransitionCount = 0;
    OffsetPtr<OffsetPtr<TransitionConstant>> m_TransitionConstantArray;
    // Per synchronized layer: the blend tree it plays here, -1 for none.
    uint32_t m_BlendTreeConstantIndexCount = 0;
    OffsetPtr<int32_t> m_BlendTreeConstantIndexArray;
    uint32_t m_BlendTreeCount = 0;
    OffsetPtr<OffsetPtr<BlendTreeConstant>> m_BlendTreeConstantArray;
    uint32_t m_NameID = 0;
    uint32_t m_PathID = 0;
    uint32_t m_FullPathID = 0;
    uint32_t m_TagID = 0;
    uint32_t m_SpeedParamID = 0;
    uint32_t m_MirrorParamID = 0;
    uint32_t m_CycleOffsetParamID = 0;
    uint32_t m_TimeParamID = 0;
    float m_Speed = 1.0f;
    float m_CycleOffset = 0.0f;
    bool m_IKOnFeet = true;
    bool m_WriteDefaultValues = true;
    bool m_Loop = false;
    bool m_Mirror = false;

    static const char* GetTypeString() { return "StateConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        BlobVersion(transfer, 3);
        BlobArray(transfer, m_TransitionConstantArray, m_TransitionCount, "m_TransitionConstantArray");
        BlobArray(transfer, m_BlendTreeConstantIndexArray, m_BlendTreeConstantIndexCount, "m_BlendTreeConstantIndexArray");
        BlobArray(transfer, m_BlendTreeConstantArray, m_BlendTreeCount, "m_BlendTreeConstantArray");
        BlobValue(transfer, m_NameID, "m_NameID");
        BlobValue(transfer, m_PathID, "m_PathID");
        BlobValue(transfer, m_FullPathID, "m_FullPathID");
        BlobValue(transfer, m_TagID, "m_TagID");
        BlobValue(transfer, m_SpeedParamID, "m_SpeedParamID");
        BlobValue(transfer, m_MirrorParamID, "m_MirrorParamID");
        BlobValue(transfer, m_CycleOffsetParamID, "m_CycleOffsetParamID");
        BlobValue(transfer, m_TimeParamID, "m_TimeParamID");
        BlobValue(transfer, m_Speed, "m_Speed");
        BlobValue(transfer, m_CycleOffset, "m_CycleOffset");
        BlobValue(transfer, m_IKOnFeet, "m_IKOnFeet");
        BlobValue(transfer, m_WriteDefaultValues, "m_WriteDefaultValues");
        BlobValue(transfer, m_Loop, "m_Loop");
        BlobValue(transfer, m_Mirror, "m_Mirror");
        BlobAlign(transfer);
        if constexpr (blob_detail::kIsSafeRead<TransferFunction>)
        {
            if (transfer.IsStoredVersionAtMost(1))
                m_CycleOffset = 0.0f;
            if (transfer.IsStoredVersionAtMost(2))
                RemapLeafClipIDs(transfer);
        }
    }
    VELTO_BLOB_TRANSFERS()

    // The old names of m_PathID and of the synchronized layer count; run once
    // at the animation module's start-up (through
    // RegisterAnimationFieldRenames).
    static void RegisterRenames();

private:
    // Older states numbered their leaves' clips by their place in the stored
    // leaf lists: a clip id found at position l of list k becomes l + k's
    // offset (every match applies, so the last one wins).
    void RemapLeafClipIDs(SafeReader& reader)
    {
        uint32_t leafCount = 0;
        OffsetPtr<LeafInfoConstant> leaves;
        BlobArray(reader, leaves, leafCount, "m_LeafInfoArray");
        for (uint32_t t = 0; t < m_BlendTreeCount; ++t)
        {
            if (m_BlendTreeConstantArray[t].IsNull())
                continue;
            BlendTreeConstant& tree = *m_BlendTreeConstantArray[t];
            for (uint32_t n = 0; n < tree.m_NodeCount; ++n)
            {
                if (tree.m_NodeArray[n].IsNull())
                    continue;
                BlendTreeNodeConstant& node = *tree.m_NodeArray[n];
                const uint32_t clip = node.m_ClipID;
                for (uint32_t k = 0; k < leafCount; ++k)
                    for (uint32_t l = 0; l < leaves[k].m_Count; ++l)
                        if (leaves[k].m_IDArray[l] == clip)
                            node.m_ClipID = l + leaves[k].m_IndexOffset;
            }
        }
    }
};

struct StateMachineConstant
{
    uint32_t m_StateCount = 0;
    OffsetPtr<OffsetPtr<StateConstant>> m_StateConstantArray;
    uint32_t m_AnyStateTransitionCount = 0;
    OffsetPtr<OffsetPtr<TransitionConstant>> m_AnyStateTransitionConstantArray;
    uint32_t m_SelectorStateCount = 0;
    OffsetPtr<OffsetPtr<SelectorStateConstant>> m_SelectorStateConstantArray;
    uint32_t m_DefaultState = 0;
    uint32_t m_SynchronizedLayerCount = 0;

    static const char* GetTypeString() { return "StateMachineConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        BlobVersion(transfer, 1);
        BlobArray(transfer, m_StateConstantArray, m_StateCount, "m_StateConstantArray");
        BlobArray(transfer, m_AnyStateTransitionConstantArray, m_AnyStateTransitionCount, "m_AnyStateTransitionConstantArray");
        BlobArray(transfer, m_SelectorStateConstantArray, m_SelectorStateCount, "m_SelectorStateConstantArray");
        BlobValue(transfer, m_DefaultState, "m_DefaultState");
        BlobValue(transfer, m_SynchronizedLayerCount, "m_SynchronizedLayerCount");
    }
    VELTO_BLOB_TRANSFERS()

    // The old name of m_SynchronizedLayerCount (through
    // RegisterAnimationFieldRenames).
    static void RegisterRenames();
};
} // namespace gestalo
