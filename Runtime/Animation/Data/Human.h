#pragma once

#include <cstdint>

#include "Runtime/Animation/Data/BlobTransfer.h"
#include "Runtime/Animation/Data/Skeleton.h"
#include "Runtime/Animation/Data/Xform.h"

// The humanoid description of an avatar: the human skeleton and its reference
// pose, the body and hand bones mapped onto its nodes, the bone masses and the
// muscle settings. Body bones are 0 to 24 (the order of the bone tables in
// Runtime/Animation/Humanoid/HumanTables.h), hand bones 0 to 14 (phalange
// h mod 3 of finger h div 3, thumb first).
namespace gestalo
{
constexpr uint32_t kHumanBoneCount = 25;
constexpr uint32_t kHandBoneCount = 15;

// The human skeleton node of each bone of one hand, -1 when unmapped.
struct Hand
{
    int32_t m_HandBoneIndex[kHandBoneCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

    static const char* GetTypeString() { return "Hand"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        BlobStaticArray(transfer, m_HandBoneIndex, "m_HandBoneIndex");
    }
    VELTO_BLOB_TRANSFERS()
};

struct Human
{
    // A new human: identity root, no skeleton, pose or hands, every bone
    // unmapped, the default masses (summing to 1), scale 1, twists 0.5,
    // stretches 0.05, no feet spacing, no hands or translation DoFs.
    Human();

    xform m_RootX;
    OffsetPtr<Skeleton> m_Skeleton;
    OffsetPtr<SkeletonPose> m_SkeletonPose;
    OffsetPtr<Hand> m_LeftHand;
    OffsetPtr<Hand> m_RightHand;
    int32_t m_HumanBoneIndex[kHumanBoneCount];
    float m_HumanBoneMass[kHumanBoneCount];
    float m_Scale = 1.0f;
    float m_ArmTwist = 0.5f;
    float m_ForeArmTwist = 0.5f;
    float m_UpperLegTwist = 0.5f;
    float m_LegTwist = 0.5f;
    float m_ArmStretch = 0.05f;
    float m_LegStretch = 0.05f;
    float m_FeetSpacing = 0.0f;
    bool m_HasLeftHand = false;
    bool m_HasRightHand = false;
    bool m_HasTDoF = false;

    static const char* GetTypeString() { return "Human"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        BlobVersion(transfer, 2);
        BlobValue(transfer, m_RootX, "m_RootX");
        BlobPtr(transfer, m_Skeleton, "m_Skeleton");
        BlobPtr(transfer, m_SkeletonPose, "m_SkeletonPose");
        BlobPtr(transfer, m_LeftHand, "m_LeftHand");
        BlobPtr(transfer, m_RightHand, "m_RightHand");
        const uint32_t boneIndicesRead = BlobStaticArray(transfer, m_HumanBoneIndex, "m_HumanBoneIndex");
        if constexpr (blob_detail::kIsSafeRead<TransferFunction>)
            if (transfer.IsStoredVersionAtMost(1) && boneIndicesRead <= kHumanBoneCount - 1)
                InsertUpperChest();
        BlobStaticArray(transfer, m_HumanBoneMass, "m_HumanBoneMass");
        BlobValue(transfer, m_Scale, "m_Scale");
        BlobValue(transfer, m_ArmTwist, "m_ArmTwist");
        BlobValue(transfer, m_ForeArmTwist, "m_ForeArmTwist");
        BlobValue(transfer, m_UpperLegTwist, "m_UpperLegTwist");
        BlobValue(transfer, m_LegTwist, "m_LegTwist");
        BlobValue(transfer, m_ArmStretch, "m_ArmStretch");
        BlobValue(transfer, m_LegStretch, "m_LegStretch");
        BlobValue(transfer, m_FeetSpacing, "m_FeetSpacing");
        BlobValue(transfer, m_HasLeftHand, "m_HasLeftHand");
        BlobValue(transfer, m_HasRightHand, "m_HasRightHand");
        BlobValue(transfer, m_HasTDoF, "m_HasTDoF");
        BlobAlign(transfer);
    }
    VELTO_BLOB_TRANSFERS()

private:
    // Older humans had no upper chest: bones 9 to 23 move up to 10 to 24 and
    // the upper chest (9) is unmapped. The masses stay.
    void InsertUpperChest()
    {
        for (uint32_t i = kHumanBoneCount - 1; i > 9; --i)
            m_HumanBoneIndex[i] = m_HumanBoneIndex[i - 1];
        m_HumanBoneIndex[9] = -1;
    }
};

// Makes the human a new one (the defaults of the constructor).
void InitHuman(Human& human);
} // namespace gestalo
