/*
 * Tests whether the indices and lengths inside an avatar constant fit together, so that code using
 * them can index without testing again. The check goes from skeletons to poses to maps, since the
 * later steps rely on node counts of skeletons already found sound. It stops at the first broken
 * rule and returns a fixed text naming it, or null when all hold. The repair is a separate step
 * that changes the constant: it rebuilds a human map of the wrong length, which the check would
 * otherwise refuse.
 */
#include "Runtime/Animation/Humanoid/AvatarConstantCheck.h"

#include "Runtime/Animation/Humanoid/SkeletonPoseOps.h"

namespace gestalo
{
namespace
{
// A missing skeleton counts as zero nodes, so against it the only index that passes is -1.
uint32_t NodeCount(const OffsetPtr<Skeleton>& skeleton)
{
    return skeleton.IsNull() ? 0 : skeleton->m_Count;
}

// A missing skeleton passes. A missing node or id array is reported with the parent text, a
// missing axes array with the axes text.
const char* CheckSkeleton(const OffsetPtr<Skeleton>& pointer, const char* brokenParent, const char* brokenAxes)
{
    if (pointer.IsNull())
        return nullptr;
    const Skeleton& skeleton = *pointer;
    if (skeleton.m_Count != 0 && (skeleton.m_Node.IsNull() || skeleton.m_ID.IsNull()))
        return brokenParent;
    if (skeleton.m_AxesCount != 0 && skeleton.m_AxesArray.IsNull())
        return brokenAxes;
    for (uint32_t i = 0; i < skeleton.m_Count; ++i)
    {
        const Node& node = skeleton.m_Node[i];
        // Each parent must come before its child, which rules out cycles and lets one forward pass
        // handle parents first. Node 2 may have parent -1, 0 or 1, but not 2 or 3; node 0 can only
        // be a root.
        if (node.m_ParentId != -1 && (node.m_ParentId < 0 || static_cast<uint32_t>(node.m_ParentId) >= i))
            return brokenParent;
        if (node.m_AxesId != -1 && (node.m_AxesId < 0 || static_cast<uint32_t>(node.m_AxesId) >= skeleton.m_AxesCount))
            return brokenAxes;
    }
    return nullptr;
}

bool InsideOrUnmapped(int32_t index, uint32_t count)
{
    return index == -1 || (index >= 0 && static_cast<uint32_t>(index) < count);
}

// An empty map passes even with a null pointer; a length without data does not.
bool EntriesInside(const OffsetPtr<int32_t>& entries, uint32_t length, uint32_t targetCount)
{
    if (length != 0 && entries.IsNull())
        return false;
    for (uint32_t i = 0; i < length; ++i)
        if (!InsideOrUnmapped(entries[i], targetCount))
            return false;
    return true;
}

// A missing or empty pose fits any skeleton, so a passed check doesn't mean that a pose is there.
bool PoseFits(const OffsetPtr<SkeletonPose>& pose, uint32_t nodeCount)
{
    if (pose.IsNull() || pose->m_Count == 0)
        return true;
    return pose->m_Count == nodeCount && !pose->m_X.IsNull();
}
} // namespace

const char* CheckAvatarConstant(const AvatarConstant& constant)
{
    if (const char* error = CheckSkeleton(constant.m_AvatarSkeleton, "an avatar skeleton node whose parent does not precede it",
                                          "an avatar skeleton node whose axes index is outside the axes"))
        return error;
    if (const char* error = CheckSkeleton(constant.m_RootMotionSkeleton, "a root-motion skeleton node whose parent does not precede it",
                                          "a root-motion skeleton node whose axes index is outside the axes"))
        return error;
    const uint32_t avatarCount = NodeCount(constant.m_AvatarSkeleton);
    const uint32_t rootMotionCount = NodeCount(constant.m_RootMotionSkeleton);
    if (!PoseFits(constant.m_AvatarSkeletonPose, avatarCount) || !PoseFits(constant.m_DefaultPose, avatarCount))
        return "an avatar pose whose length differs from the avatar skeleton's";
    if (!PoseFits(constant.m_RootMotionSkeletonPose, rootMotionCount))
        return "a root-motion pose whose length differs from the root-motion skeleton's";
    if (!InsideOrUnmapped(constant.m_RootMotionBoneIndex, avatarCount))
        return "a root-motion bone outside the avatar skeleton";
    // The root-motion map is optional: a length of zero passes even when there is a root-motion
    // skeleton.
    if (constant.m_RootMotionSkeletonIndexCount != 0)
    {
        if (constant.m_RootMotionSkeletonIndexCount != rootMotionCount)
            return "a root-motion map whose length differs from the root-motion skeleton's";
        if (!EntriesInside(constant.m_RootMotionSkeletonIndexArray, constant.m_RootMotionSkeletonIndexCount, avatarCount))
            return "a root-motion map entry outside the avatar skeleton";
    }
    if (constant.m_Human.IsNull())
        return nullptr;

    const Human& human = *constant.m_Human;
    if (const char* error = CheckSkeleton(human.m_Skeleton, "a human skeleton node whose parent does not precede it",
                                          "a human skeleton node whose axes index is outside the axes"))
        return error;
    const uint32_t humanCount = NodeCount(human.m_Skeleton);
    if (!PoseFits(human.m_SkeletonPose, humanCount))
        return "a human pose whose length differs from the human skeleton's";
    for (uint32_t i = 0; i < kHumanBoneCount; ++i)
        if (!InsideOrUnmapped(human.m_HumanBoneIndex[i], humanCount))
            return "a human bone outside the human skeleton";
    // Hand bones are indices into the human skeleton, like the body bones above, and either hand
    // may be missing.
    for (const OffsetPtr<Hand>* hand : {&human.m_LeftHand, &human.m_RightHand})
        if (!hand->IsNull())
            for (uint32_t i = 0; i < kHandBoneCount; ++i)
                if (!InsideOrUnmapped((*hand)->m_HandBoneIndex[i], humanCount))
                    return "a hand bone outside the human skeleton";
    // A human without nodes needs no maps, so their lengths and entries are not looked at.
    if (humanCount == 0)
        return nullptr;
    // Unlike the root-motion map, both human maps are required here. With 3 human and 4 avatar
    // nodes, the forward map holds 3 entries from -1 to 3 and the reverse map 4 entries from -1 to
    // 2.
    if (constant.m_HumanSkeletonIndexCount != humanCount)
        return "a human map whose length differs from the human skeleton's";
    if (!EntriesInside(constant.m_HumanSkeletonIndexArray, constant.m_HumanSkeletonIndexCount, avatarCount))
        return "a human map entry outside the avatar skeleton";
    if (constant.m_HumanSkeletonReverseIndexCount != avatarCount)
        return "a reverse human map whose length differs from the avatar skeleton's";
    if (!EntriesInside(constant.m_HumanSkeletonReverseIndexArray, constant.m_HumanSkeletonReverseIndexCount, humanCount))
        return "a reverse human map entry outside the human skeleton";
    return nullptr;
}
// Returns true only when it rebuilt the map. The length alone decides: a map of the right length
// is kept whatever its entries are, and the reverse map is not touched.
bool RepairHumanSkeletonIndexArray(AvatarConstant& constant, memory::RuntimeBaseAllocator& allocator)
{
    if (constant.m_Human.IsNull() || constant.m_Human->m_Skeleton.IsNull())
        return false;
    const Skeleton& human = *constant.m_Human->m_Skeleton;
    if (human.m_Count == 0 || constant.m_HumanSkeletonIndexCount == human.m_Count)
        return false;
    BlobArrayResize(constant.m_HumanSkeletonIndexArray, constant.m_HumanSkeletonIndexCount, allocator, human.m_Count);
    // Each human node is looked up in the avatar skeleton by its id. Without an avatar skeleton or
    // human ids every entry becomes -1, which the check accepts as unmapped.
    for (uint32_t i = 0; i < constant.m_HumanSkeletonIndexCount; ++i)
        constant.m_HumanSkeletonIndexArray[i] =
            constant.m_AvatarSkeleton.IsNull() || human.m_ID.IsNull() ? -1 : SkeletonFindNode(*constant.m_AvatarSkeleton, human.m_ID[i]);
    return true;
}
} // namespace gestalo
