#pragma once

#include <cstdint>

#include "Runtime/Animation/Data/BlobTransfer.h"
#include "Runtime/Animation/Data/StateMachine.h"
#include "Runtime/Animation/Data/ValueArray.h"
#include "Runtime/Animation/Humanoid/HumanPoseOps.h"

// The compiled form of an animator controller: its layers, the state machines
// they run, its parameters and their default values. Read only once loaded;
// layer and state machine indices are stored data that the controller's check
// holds against the arrays.
namespace gestalo
{
struct SkeletonMaskElement
{
    uint32_t m_PathHash = 0;
    float m_Weight = 0.0f;

    static constexpr size_t kSerializedMinimumSize = 8;
    static const char* GetTypeString() { return "SkeletonMaskElement"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        BlobValue(transfer, m_PathHash, "m_PathHash");
        BlobValue(transfer, m_Weight, "m_Weight");
    }
};

// Transform weights of a layer, by path hash.
struct SkeletonMask
{
    uint32_t m_Count = 0;
    OffsetPtr<SkeletonMaskElement> m_Data;

    static const char* GetTypeString() { return "SkeletonMask"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { BlobArray(transfer, m_Data, m_Count, "m_Data"); }
    VELTO_BLOB_TRANSFERS()
};

struct LayerConstant
{
    uint32_t m_StateMachineIndex = 0;
    // 0 for the layer that owns its state machine, 1 and up for the layers
    // synchronized to it.
    uint32_t m_StateMachineSynchronizedLayerIndex = 0;
    HumanPoseMask m_BodyMask;
    OffsetPtr<SkeletonMask> m_SkeletonMask;
    uint32_t m_Binding = 0;
    // 1 additive, anything else override.
    int32_t m_LayerBlendingMode = 0;
    float m_DefaultWeight = 0.0f;
    bool m_IKPass = true;
    bool m_SyncedLayerAffectsTiming = false;

    static const char* GetTypeString() { return "LayerConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        BlobValue(transfer, m_StateMachineIndex, "m_StateMachineIndex");
        BlobValue(transfer, m_StateMachineSynchronizedLayerIndex, "m_StateMachineSynchronizedLayerIndex");
        BlobValue(transfer, m_BodyMask, "m_BodyMask");
        BlobPtr(transfer, m_SkeletonMask, "m_SkeletonMask");
        BlobValue(transfer, m_Binding, "m_Binding");
        BlobValue(transfer, m_LayerBlendingMode, "(int&)m_LayerBlendingMode");
        BlobValue(transfer, m_DefaultWeight, "m_DefaultWeight");
        BlobValue(transfer, m_IKPass, "m_IKPass");
        BlobValue(transfer, m_SyncedLayerAffectsTiming, "m_SyncedLayerAffectsTiming");
        BlobAlign(transfer);
    }
    VELTO_BLOB_TRANSFERS()
};

struct ControllerConstant
{
    uint32_t m_LayerCount = 0;
    OffsetPtr<OffsetPtr<LayerConstant>> m_LayerArray;
    uint32_t m_StateMachineCount = 0;
    OffsetPtr<OffsetPtr<StateMachineConstant>> m_StateMachineArray;
    OffsetPtr<ValueArrayConstant> m_Values;
    OffsetPtr<ValueArray> m_DefaultValues;

    static const char* GetTypeString() { return "ControllerConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        BlobArray(transfer, m_LayerArray, m_LayerCount, "m_LayerArray");
        BlobArray(transfer, m_StateMachineArray, m_StateMachineCount, "m_StateMachineArray");
        BlobPtr(transfer, m_Values, "m_Values");
        BlobPtr(transfer, m_DefaultValues, "m_DefaultValues");
    }
    VELTO_BLOB_TRANSFERS()
};
} // namespace gestalo
