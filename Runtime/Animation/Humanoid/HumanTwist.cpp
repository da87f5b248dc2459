/*
 * Moves part of a limb bone's twist to the bone below it by rewriting the local rotations of both.
 * Each solve notes the lower bone's orientation, scales the upper bone's x muscle, then derives
 * the lower local rotation that restores the orientation. The scratch pose is only working space:
 * its rotations along the limb, and that of the upper bone's parent, are overwritten.
 */
#include "Runtime/Animation/Humanoid/HumanTwist.h"

#include "Runtime/Animation/Humanoid/JointAxes.h"
#include "Runtime/Animation/Humanoid/SkeletonPoseOps.h"

namespace gestalo
{
namespace
{
// The skeleton node of a body bone, or -1 if the bone is unmapped or its node lies outside the
// skeleton or either pose.
int32_t TwistNode(const Human& human, const Skeleton& skeleton, const SkeletonPose& localPose, const SkeletonPose& scratch, int32_t bone)
{
    if (bone < 0 || bone >= static_cast<int32_t>(kHumanBoneCount))
        return -1;
    const int32_t node = human.m_HumanBoneIndex[bone];
    if (node < 0 || static_cast<uint32_t>(node) >= skeleton.m_Count || static_cast<uint32_t>(node) >= localPose.m_Count ||
        static_cast<uint32_t>(node) >= scratch.m_Count)
        return -1;
    return node;
}
} // namespace

void HumanSolveTwist(const Human& human, SkeletonPose& localPose, SkeletonPose& scratchGlobalPose, int32_t upperBone, int32_t lowerBone,
                     const float& factor)
{
    if (human.m_Skeleton.IsNull())
        return;
    const Skeleton& skeleton = *human.m_Skeleton;
    const int32_t a = TwistNode(human, skeleton, localPose, scratchGlobalPose, upperBone);
    const int32_t b = TwistNode(human, skeleton, localPose, scratchGlobalPose, lowerBone);
    if (a < 0 || b < 0)
        return;
    const int32_t parent = skeleton.m_Node[a].m_ParentId;
    // With the parent at identity, the rotations below are relative to it. That is enough, since
    // the same frame is used before and after the change.
    if (parent >= 0)
        scratchGlobalPose.m_X[parent].q = float4(0.0f, 0.0f, 0.0f, 1.0f);
    SkeletonPoseComputeGlobalRotationOfNode(skeleton, localPose, scratchGlobalPose, b, a);

    const float4 r0 = localPose.m_X[a].q;
    const float4 gB = scratchGlobalPose.m_X[b].q;
    float4 muscles = AxesProject(skeleton, localPose, a);
    // With factor 0.5 an x muscle of 0.8 becomes 0.4; the other half ends up in the lower bone's
    // local rotation. A factor of 1 leaves the twist as it is.
    muscles.x *= factor;
    AxesUnproject(skeleton, localPose, muscles, a);
    float4 r1 = localPose.m_X[a].q;
    // Rebuilding from muscles may also swing the bone, which would move the joint below; this
    // turns its direction back to that of r0.
    KeepReferenceBoneAxis(skeleton, r0, r1, a);
    localPose.m_X[a].q = r1;

    // b's own global rotation is restored below, so the walk stops at its
    // parent.
    const int32_t parentB = skeleton.m_Node[b].m_ParentId;
    if (b != a && parentB >= 0)
        SkeletonPoseComputeGlobalRotationOfNode(skeleton, localPose, scratchGlobalPose, parentB, a);
    // The orientation noted before the change goes back in, so the new local rotation of b makes
    // up for what a lost.
    scratchGlobalPose.m_X[b].q = gB;
    SkeletonPoseComputeLocalRotationOfNode(skeleton, scratchGlobalPose, localPose, b, b);
}

void HumanDistributeTwist(const Human& human, SkeletonPose& localPose, SkeletonPose& scratchGlobalPose)
{
    // A solve hands twist to its lower bone. Were the upper arm done first, the twist it passed to
    // the forearm would be shared out again with the hand; in this order it stays in the forearm.
    // The legs follow the same rule.
    HumanSolveTwist(human, localPose, scratchGlobalPose, 16, 18, human.m_ForeArmTwist);
    HumanSolveTwist(human, localPose, scratchGlobalPose, 14, 16, human.m_ArmTwist);
    HumanSolveTwist(human, localPose, scratchGlobalPose, 17, 19, human.m_ForeArmTwist);
    HumanSolveTwist(human, localPose, scratchGlobalPose, 15, 17, human.m_ArmTwist);
    HumanSolveTwist(human, localPose, scratchGlobalPose, 3, 5, human.m_LegTwist);
    HumanSolveTwist(human, localPose, scratchGlobalPose, 1, 3, human.m_UpperLegTwist);
    HumanSolveTwist(human, localPose, scratchGlobalPose, 4, 6, human.m_LegTwist);
    HumanSolveTwist(human, localPose, scratchGlobalPose, 2, 4, human.m_UpperLegTwist);
}
} // namespace gestalo
