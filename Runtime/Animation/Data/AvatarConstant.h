#pragma once

#include <cstdint>

#include "Runtime/Animation/Data/BlobTransfer.h"
#include "Runtime/Animation/Data/Human.h"
#include "Runtime/Animation/Data/Skeleton.h"
#include "Runtime/Animation/Data/Xform.h"

// The compiled form of an avatar: the avatar skeleton (one node per animated
// transform) with its poses, the optional human, the maps from the human and
// root-motion skeletons onto the avatar skeleton, and the root-motion bone.
namespace gestalo
{
struct AvatarConstant
{
    OffsetPtr<Skeleton> m_AvatarSkeleton;
    OffsetPtr<SkeletonPose> m_AvatarSkeletonPose;
    OffsetPtr<SkeletonPose> m_DefaultPose;
    uint32_t m_SkeletonNameIDCount = 0;
    OffsetPtr<uint32_t> m_SkeletonNameIDArray;
    OffsetPtr<Human> m_Human;
    uint32_t m_HumanSkeletonIndexCount = 0;
    OffsetPtr<int32_t> m_HumanSkeletonIndexArray;
    uint32_t m_HumanSkeletonReverseIndexCount = 0;
    OffsetPtr<int32_t> m_HumanSkeletonReverseIndexArray;
    int32_t m_RootMotionBoneIndex = -1;
    xform m_RootMotionBoneX;
    OffsetPtr<Skeleton> m_RootMotionSkeleton;
    OffsetPtr<SkeletonPose> m_RootMotionSkeletonPose;
    uint32_t m_RootMotionSkeletonIndexCount = 0;
    OffsetPtr<int32_t> m_RootMotionSkeletonIndexArray;

    // Human when there is a human whose skeleton has a node.
    bool IsHuman() const { return !m_Human.IsNull() && !m_Human->m_Skeleton.IsNull() && m_Human->m_Skeleton->m_Count > 0; }

    static const char* GetTypeString() { return "AvatarConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        BlobVersion(transfer, 3);
        BlobPtr(transfer, m_AvatarSkeleton, "m_AvatarSkeleton");
        BlobPtr(transfer, m_AvatarSkeletonPose, "m_AvatarSkeletonPose");
        BlobPtr(transfer, m_DefaultPose, "m_DefaultPose");
        BlobArray(transfer, m_SkeletonNameIDArray, m_SkeletonNameIDCount, "m_SkeletonNameIDArray");
        BlobPtr(transfer, m_Human, "m_Human");
        BlobArray(transfer, m_HumanSkeletonIndexArray, m_HumanSkeletonIndexCount, "m_HumanSkeletonIndexArray");
        BlobArray(transfer, m_HumanSkeletonReverseIndexArray, m_HumanSkeletonReverseIndexCount, "m_HumanSkeletonReverseIndexArray");
        BlobValue(transfer, m_RootMotionBoneIndex, "m_RootMotionBoneIndex");
        BlobValue(transfer, m_RootMotionBoneX, "m_RootMotionBoneX");
        BlobPtr(transfer, m_RootMotionSkeleton, "m_RootMotionSkeleton");
        BlobPtr(transfer, m_RootMotionSkeletonPose, "m_RootMotionSkeletonPose");
        BlobArray(transfer, m_RootMotionSkeletonIndexArray, m_RootMotionSkeletonIndexCount, "m_RootMotionSkeletonIndexArray");
        BlobAlign(transfer);
        if constexpr (blob_detail::kIsSafeRead<TransferFunction>)
        {
            memory::RuntimeBaseAllocator* allocator = blob_detail::AllocatorOf(transfer);
            if (allocator != nullptr)
                UpgradeAfterRead(transfer.IsStoredVersionAtMost(1), transfer.IsStoredVersionAtMost(2), *allocator);
        }
    }
    VELTO_BLOB_TRANSFERS()

    // The old names of the avatar skeleton and its pose; run once at the
    // animation module's start-up (through RegisterAnimationFieldRenames).
    static void RegisterRenames();

private:
    // Older constants had no root-motion skeleton (it becomes a copy of the
    // avatar skeleton with the identity map) and may hold a stale reverse map
    // of the human (rebuilt).
    void UpgradeAfterRead(bool hadNoRootMotionSkeleton, bool hadStaleReverseMap, memory::RuntimeBaseAllocator& allocator);
};

// A new constant of the given parts (stored as given, null stays null) with
// its index maps: with a human the human map and its reverse (the avatar
// skeleton is then required), else with a root-motion bone the root-motion
// map. The constant of an animator without avatar takes every part null,
// index -1 and the identity.
AvatarConstant* CreateAvatarConstant(Skeleton* avatarSkeleton, SkeletonPose* avatarSkeletonPose, SkeletonPose* defaultPose, Human* human,
                                     Skeleton* rootMotionSkeleton, int32_t rootMotionBoneIndex, const xform& rootMotionBoneX,
                                     memory::RuntimeBaseAllocator& allocator);
// Frees the constant's three index arrays and the record; the skeletons,
// poses and human are the caller's.
void DestroyAvatarConstant(AvatarConstant* constant, memory::RuntimeBaseAllocator& allocator);
} // namespace gestalo
