/*
 * Assembles an avatar constant from ready-made skeletons and poses, brings one read from older
 * data up to date, and frees it. The work lies in the index maps: from human or root-motion nodes
 * to avatar nodes, and from avatar nodes back to human ones, with -1 for a node without a partner.
 * Creation builds the maps through the skeleton helpers, while the upgrade after a read fills them
 * here. The maps come from the caller's allocator, so the same one has to be passed when the
 * constant is destroyed.
 */
#include "Runtime/Animation/Data/AvatarConstant.h"

#include "Runtime/Animation/Humanoid/SkeletonPoseOps.h"
#include "Runtime/Serialize/FieldRenamingTable.h"

namespace gestalo
{
namespace
{
// out gets one -1 per avatar node, then out[map[i]] = i for the first
// min(map length, human nodes) entries.
void RebuildReverseMap(AvatarConstant& constant, memory::RuntimeBaseAllocator& allocator)
{
    // The human and its skeleton are read without a null test; the caller asks IsHuman() first.
    const Skeleton& human = *constant.m_Human->m_Skeleton;
    const uint32_t avatarCount = constant.m_AvatarSkeleton.IsNull() ? 0 : constant.m_AvatarSkeleton->m_Count;
    BlobArrayResize(constant.m_HumanSkeletonReverseIndexArray, constant.m_HumanSkeletonReverseIndexCount, allocator, avatarCount);
    // Nodes without a human bone keep this -1. The loops use the count stored by the resize rather
    // than avatarCount, so they follow the length the array really has.
    for (uint32_t i = 0; i < constant.m_HumanSkeletonReverseIndexCount; ++i)
        constant.m_HumanSkeletonReverseIndexArray[i] = -1;
    const uint32_t mapped = human.m_Count < constant.m_HumanSkeletonIndexCount ? human.m_Count : constant.m_HumanSkeletonIndexCount;
    for (uint32_t i = 0; i < mapped; ++i)
    {
        // An unmapped or out-of-range entry is skipped, and of two human nodes mapped to one
        // avatar node the later wins. For 4 avatar nodes, the map {2, -1, 0} gives the reverse {2,
        // -1, 0, -1}.
        const int32_t target = constant.m_HumanSkeletonIndexArray[i];
        if (target >= 0 && static_cast<uint32_t>(target) < constant.m_HumanSkeletonReverseIndexCount)
            constant.m_HumanSkeletonReverseIndexArray[static_cast<uint32_t>(target)] = static_cast<int32_t>(i);
    }
}
} // namespace

// Lets data stored under the names m_Skeleton and m_SkeletonPose fill the avatar skeleton and its
// pose. It has to run before such data is read.
void AvatarConstant::RegisterRenames()
{
    RegisterFieldRenaming("AvatarConstant", "m_Skeleton", "m_AvatarSkeleton");
    RegisterFieldRenaming("AvatarConstant", "m_SkeletonPose", "m_AvatarSkeletonPose");
}

// The two flags are independent, and each repair also needs its own data: a root-motion bone and
// an avatar skeleton for the first, a human for the second.
void AvatarConstant::UpgradeAfterRead(bool hadNoRootMotionSkeleton, bool hadStaleReverseMap, memory::RuntimeBaseAllocator& allocator)
{
    if (hadNoRootMotionSkeleton && m_RootMotionBoneIndex != -1 && !m_AvatarSkeleton.IsNull())
    {
        const Skeleton& avatar = *m_AvatarSkeleton;
        Skeleton* copy = CreateSkeleton(avatar.m_Count, avatar.m_AxesCount, allocator);
        if (copy != nullptr)
        {
            // The whole avatar skeleton serves as the root-motion skeleton, so node numbers are
            // the same in both.
            CopySkeleton(avatar, *copy);
            m_RootMotionSkeleton.Set(copy);
            SkeletonPose* pose = CreateSkeletonPose(*copy, allocator);
            // The new pose is sized by the copied skeleton. Without an avatar pose to copy, it
            // keeps what CreateSkeletonPose gave it.
            if (pose != nullptr && !m_AvatarSkeletonPose.IsNull())
                CopySkeletonPose(*m_AvatarSkeletonPose, *pose);
            m_RootMotionSkeletonPose.Set(pose);
            BlobArrayResize(m_RootMotionSkeletonIndexArray, m_RootMotionSkeletonIndexCount, allocator, avatar.m_Count);
            // The map is the identity because the copy keeps the node order: 3 nodes give {0, 1,
            // 2}.
            for (uint32_t i = 0; i < m_RootMotionSkeletonIndexCount; ++i)
                m_RootMotionSkeletonIndexArray[i] = static_cast<int32_t>(i);
        }
    }
    if (hadStaleReverseMap && IsHuman())
        RebuildReverseMap(*this, allocator);
}

// Links the given parts by pointer without copying them, so they must outlive the constant. Null
// comes back only when the record itself can't be allocated; a human without an avatar skeleton
// still returns the record, with no maps built.
AvatarConstant* CreateAvatarConstant(Skeleton* avatarSkeleton, SkeletonPose* avatarSkeletonPose, SkeletonPose* defaultPose, Human* human,
                                     Skeleton* rootMotionSkeleton, int32_t rootMotionBoneIndex, const xform& rootMotionBoneX,
                                     memory::RuntimeBaseAllocator& allocator)
{
    AvatarConstant* constant = NewBlobRecord<AvatarConstant>(allocator);
    if (constant == nullptr)
        return nullptr;
    constant->m_AvatarSkeleton.Set(avatarSkeleton);
    constant->m_AvatarSkeletonPose.Set(avatarSkeletonPose);
    constant->m_DefaultPose.Set(defaultPose);
    constant->m_Human.Set(human);
    constant->m_RootMotionSkeleton.Set(rootMotionSkeleton);
    constant->m_RootMotionBoneIndex = rootMotionBoneIndex;
    constant->m_RootMotionBoneX = rootMotionBoneX;

    if (human != nullptr)
    {
        CheckOrReturnValue(avatarSkeleton != nullptr, constant, "a human avatar constant needs its avatar skeleton");
        // A human without a skeleton counts as zero nodes. The tests for a zero count below then
        // keep its null skeleton from being dereferenced.
        const uint32_t humanCount = human->m_Skeleton.IsNull() ? 0 : human->m_Skeleton->m_Count;
        BlobArrayResize(constant->m_HumanSkeletonIndexArray, constant->m_HumanSkeletonIndexCount, allocator, humanCount);
        if (constant->m_HumanSkeletonIndexCount != 0)
            SkeletonBuildIndexArray(constant->m_HumanSkeletonIndexArray.Get(), human->m_Skeleton->m_ID.Get(),
                                    constant->m_HumanSkeletonIndexCount, *avatarSkeleton);
        BlobArrayResize(constant->m_HumanSkeletonReverseIndexArray, constant->m_HumanSkeletonReverseIndexCount, allocator,
                        avatarSkeleton->m_Count);
        // The reverse map is derived from the forward one, so it is filled only when the forward
        // map got its full length.
        if (constant->m_HumanSkeletonReverseIndexCount != 0 && constant->m_HumanSkeletonIndexCount == humanCount)
        {
            if (humanCount != 0)
                SkeletonBuildReverseIndexArray(constant->m_HumanSkeletonReverseIndexArray.Get(), constant->m_HumanSkeletonIndexArray.Get(),
                                               *human->m_Skeleton, *avatarSkeleton);
            else
                for (uint32_t i = 0; i < constant->m_HumanSkeletonReverseIndexCount; ++i)
                    constant->m_HumanSkeletonReverseIndexArray[i] = -1;
        }
    }
    else if (rootMotionBoneIndex != -1 && rootMotionSkeleton != nullptr && avatarSkeleton != nullptr)
    {
        // Reached only without a human: a constant with a human gets no root-motion map here, even
        // when it has a root-motion bone.
        BlobArrayResize(constant->m_RootMotionSkeletonIndexArray, constant->m_RootMotionSkeletonIndexCount, allocator,
                        rootMotionSkeleton->m_Count);
        if (constant->m_RootMotionSkeletonIndexCount != 0)
            SkeletonBuildIndexArray(constant->m_RootMotionSkeletonIndexArray.Get(), rootMotionSkeleton->m_ID.Get(),
                                    constant->m_RootMotionSkeletonIndexCount, *avatarSkeleton);
    }
    return constant;
}

// Frees the index maps before the record that holds their pointers. The linked skeletons, poses
// and human are left alone and remain for their owner to free.
void DestroyAvatarConstant(AvatarConstant* constant, memory::RuntimeBaseAllocator& allocator)
{
    if (constant == nullptr)
        return;
    DeallocateIfSet(allocator, constant->m_HumanSkeletonIndexArray.Get());
    DeallocateIfSet(allocator, constant->m_HumanSkeletonReverseIndexArray.Get());
    DeallocateIfSet(allocator, constant->m_RootMotionSkeletonIndexArray.Get());
    allocator.Deallocate(constant);
}
} // namespace gestalo
