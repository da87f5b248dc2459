#pragma once

#include <cstdint>

#include "Runtime/Animation/Data/BlobTransfer.h"
#include "Runtime/Animation/Data/Xform.h"

// One pose of a humanoid figure in muscle space: the root, the look-at
// target, four IK goals (left foot, right foot, left hand, right hand), two
// hand poses, 55 muscle values and 21 translation values. Plain records of
// fixed size; binary data always has the current layout.
namespace gestalo
{
constexpr uint32_t kHumanGoalCount = 4;
constexpr uint32_t kHumanMuscleCount = 55;
constexpr uint32_t kHumanTDoFCount = 21;
constexpr uint32_t kHandMuscleCount = 20;

struct HumanGoal
{
    xform m_X;
    float m_WeightT = 0.0f;
    float m_WeightR = 0.0f;
    float3 m_HintT{0.0f, 0.0f, 0.0f};
    float m_HintWeightT = 0.0f;

    static const char* GetTypeString() { return "HumanGoal"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        BlobValue(transfer, m_X, "m_X");
        BlobValue(transfer, m_WeightT, "m_WeightT");
        BlobValue(transfer, m_WeightR, "m_WeightR");
        BlobValue(transfer, m_HintT, "m_HintT");
        BlobValue(transfer, m_HintWeightT, "m_HintWeightT");
    }
    VELTO_BLOB_TRANSFERS()
};

struct HandPose
{
    xform m_GrabX;
    float m_DoFArray[kHandMuscleCount] = {};
    float m_Override = 0.0f;
    float m_CloseOpen = 0.0f;
    float m_InOut = 0.0f;
    float m_Grab = 0.0f;

    static const char* GetTypeString() { return "HandPose"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        BlobValue(transfer, m_GrabX, "m_GrabX");
        BlobStaticArray(transfer, m_DoFArray, "m_DoFArray");
        BlobValue(transfer, m_Override, "m_Override");
        BlobValue(transfer, m_CloseOpen, "m_CloseOpen");
        BlobValue(transfer, m_InOut, "m_InOut");
        BlobValue(transfer, m_Grab, "m_Grab");
    }
    VELTO_BLOB_TRANSFERS()
};

struct HumanPose
{
    xform m_RootX;
    float3 m_LookAtPosition{0.0f, 0.0f, 0.0f};
    float4 m_LookAtWeight{0.0f, 0.0f, 0.0f, 0.0f};
    HumanGoal m_GoalArray[kHumanGoalCount];
    HandPose m_LeftHandPose;
    HandPose m_RightHandPose;
    float m_DoFArray[kHumanMuscleCount] = {};
    float3 m_TDoFArray[kHumanTDoFCount];

    static const char* GetTypeString() { return "HumanPose"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        BlobVersion(transfer, 2);
        BlobValue(transfer, m_RootX, "m_RootX");
        BlobValue(transfer, m_LookAtPosition, "m_LookAtPosition");
        BlobValue(transfer, m_LookAtWeight, "m_LookAtWeight");
        BlobStaticArray(transfer, m_GoalArray, "m_GoalArray");
        BlobValue(transfer, m_LeftHandPose, "m_LeftHandPose");
        BlobValue(transfer, m_RightHandPose, "m_RightHandPose");
        BlobStaticArray(transfer, m_DoFArray, "m_DoFArray");
        const uint32_t translationsRead = BlobStaticArray(transfer, m_TDoFArray, "m_TDoFArray");
        if constexpr (blob_detail::kIsSafeRead<TransferFunction>)
            if (transfer.IsStoredVersionAtMost(1) && translationsRead <= kHumanTDoFCount - 1)
                UpgradeTDoFVersion1(translationsRead);
    }
    VELTO_BLOB_TRANSFERS()

    // Older poses had fewer translation slots: the slots from the stored
    // count on are cleared, then entries 7, 6, 5 and 4 move to 17, 13, 9 and 5
    // (in that order).
    void UpgradeTDoFVersion1(uint32_t storedCount)
    {
        for (uint32_t i = storedCount; i < kHumanTDoFCount; ++i)
            m_TDoFArray[i] = float3(0.0f, 0.0f, 0.0f, 0.0f);
        m_TDoFArray[17] = m_TDoFArray[7];
        m_TDoFArray[13] = m_TDoFArray[6];
        m_TDoFArray[9] = m_TDoFArray[5];
        m_TDoFArray[5] = m_TDoFArray[4];
    }
};

static_assert(sizeof(HumanGoal) == 96 && sizeof(HandPose) == 144 && sizeof(HumanPose) == 1312, "the image layouts of the pose records");
} // namespace gestalo
