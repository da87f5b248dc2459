/*
 * Moves transforms between a flat value array and skeleton poses, and turns a frame's root and
 * feet motion into the avatar's new placement. Whole-pose copies use the node index directly for
 * their bindings, while chain copies go through an index map. For a human avatar ApplyFeetPivot
 * has to run before AdvanceAvatarRoot: it rewrites the motion's deltaPosition, which the other
 * reads, and needs m_AvatarX from before the step. The pivot and its weight carry over from one
 * frame to the next in the evaluation memory.
 */
#include "Runtime/Animation/Data/AvatarPose.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Animation/Data/BlobMath.h"

namespace gestalo
{
namespace
{
// Treats -1 and a slot past the end alike, so callers need no separate test for unbound parts.
bool Bound(int32_t index, uint32_t count)
{
    return index >= 0 && static_cast<uint32_t>(index) < count;
}

void NodeFromValues(const xform& reference, const ValueArray& values, const TransformBinding& binding, xform& x)
{
    x.t = Bound(binding.m_PositionIndex, values.m_PositionCount) ? values.m_PositionValues[binding.m_PositionIndex] : reference.t;
    x.q = Bound(binding.m_RotationIndex, values.m_QuaternionCount) ? values.m_QuaternionValues[binding.m_RotationIndex] : reference.q;
    x.s = Bound(binding.m_ScaleIndex, values.m_ScaleCount) ? values.m_ScaleValues[binding.m_ScaleIndex] : reference.s;
}

void NodeToValues(const xform& x, const TransformBinding& binding, ValueArray& values)
{
    if (Bound(binding.m_PositionIndex, values.m_PositionCount))
        values.m_PositionValues[binding.m_PositionIndex] = x.t;
    if (Bound(binding.m_RotationIndex, values.m_QuaternionCount))
        values.m_QuaternionValues[binding.m_RotationIndex] = x.q;
    if (Bound(binding.m_ScaleIndex, values.m_ScaleCount))
        values.m_ScaleValues[binding.m_ScaleIndex] = x.s;
}

bool InPose(int32_t node, const SkeletonPose& pose)
{
    return node >= 0 && static_cast<uint32_t>(node) < pose.m_Count;
}

float Length3(const float4& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// 1 per component, 0 where the component is below 1e-9 in magnitude.
float3 UnitWhereInvertible(const float3& s)
{
    // Stands for a scale times its own inverse, without dividing by a scale near zero.
    const auto k = [](float c) { return std::fabs(c) < 1e-9f ? 0.0f : 1.0f; };
    return float3(k(s.x), k(s.y), k(s.z));
}

float3 MulPerComponent(const float4& a, const float4& b)
{
    return float3(a.x * b.x, a.y * b.y, a.z * b.z);
}

// The point a foot's delta started from, carried by the root delta.
float3 FootAnchor(const xform& delta, const xform& foot, const xform& footDelta)
{
    const xform placed = XformMul(delta, foot);
    // The inverse of footDelta has the translation -t turned by the conjugate rotation. With no
    // rotations, unit scale, an identity delta, foot x at 2 and footDelta x at 0.5, the anchor
    // lands at x 1.5.
    const float4 back = QuatRotate(blobmath::Conjugate(footDelta.q), float3(-footDelta.t.x, -footDelta.t.y, -footDelta.t.z));
    const float4 rotated = QuatRotate(placed.q, MulPerComponent(UnitWhereInvertible(placed.s), back));
    return float3(placed.t.x + rotated.x, placed.t.y + rotated.y, placed.t.z + rotated.z);
}

xform RootDelta(const MotionOutput& motion)
{
    xform d;
    d.t = motion.deltaPosition;
    d.q = motion.deltaRotation;
    return d;
}
} // namespace

void SkeletonPoseFromValues(const Skeleton& skeleton, const SkeletonPose& referencePose, const ValueArray& values,
                            const TransformBinding* bindings, SkeletonPose& pose, const int32_t* reverseIndex, uint32_t firstNode)
{
    // The smallest count keeps all poses in bounds; bindings and the reverse index are not checked
    // and must cover the same nodes.
    const uint32_t count = std::min({skeleton.m_Count, referencePose.m_Count, pose.m_Count});
    for (uint32_t i = firstNode; i < count; ++i)
    {
        if (reverseIndex != nullptr && reverseIndex[i] != -1)
            continue;
        NodeFromValues(referencePose.m_X[i], values, bindings[i], pose.m_X[i]);
    }
}

void SkeletonPoseToValues(uint32_t nodeCount, const SkeletonPose& pose, const TransformBinding* bindings, ValueArray& values)
{
    const uint32_t count = std::min(nodeCount, pose.m_Count);
    for (uint32_t i = 0; i < count; ++i)
        NodeToValues(pose.m_X[i], bindings[i], values);
}

void SkeletonChainFromValues(const Skeleton& rootMotionSkeleton, const SkeletonPose& referencePose, const ValueArray& values,
                             const TransformBinding* bindings, const int32_t* indexMap, SkeletonPose& pose, int32_t node, int32_t stopNode)
{
    // These tests also end the recursion, at a parent id of -1 or at the stop node.
    if (node == -1 || node == stopNode || !InPose(node, pose) || static_cast<uint32_t>(node) >= rootMotionSkeleton.m_Count)
        return;
    SkeletonChainFromValues(rootMotionSkeleton, referencePose, values, bindings, indexMap, pose, rootMotionSkeleton.m_Node[node].m_ParentId,
                            stopNode);
    const int32_t avatarNode = indexMap[node];
    // A node that maps to no avatar node keeps what pose already held.
    if (InPose(avatarNode, referencePose))
        NodeFromValues(referencePose.m_X[avatarNode], values, bindings[avatarNode], pose.m_X[node]);
}

void SkeletonChainToValues(const Skeleton& rootMotionSkeleton, const SkeletonPose& pose, const TransformBinding* bindings,
                           const int32_t* indexMap, ValueArray& values, int32_t node, int32_t stopNode)
{
    if (node == -1 || node == stopNode || !InPose(node, pose) || static_cast<uint32_t>(node) >= rootMotionSkeleton.m_Count)
        return;
    SkeletonChainToValues(rootMotionSkeleton, pose, bindings, indexMap, values, rootMotionSkeleton.m_Node[node].m_ParentId, stopNode);
    if (indexMap[node] >= 0)
        NodeToValues(pose.m_X[node], bindings[indexMap[node]], values);
}

void ReexpressRootMotionBone(const AvatarConstant& constant, const TransformBinding* bindings, const xform& root, ValueArray& values,
                             SkeletonPose& localPose, SkeletonPose& globalPose)
{
    if (constant.m_RootMotionSkeleton.IsNull() || constant.m_RootMotionSkeletonIndexArray.IsNull())
        return;
    const Skeleton& skeleton = *constant.m_RootMotionSkeleton;
    const int32_t* map = constant.m_RootMotionSkeletonIndexArray.Get();
    const int32_t n = static_cast<int32_t>(std::min({skeleton.m_Count, localPose.m_Count, globalPose.m_Count}));
    if (n == 0)
        return;
    // The last node is taken as the root-motion bone and the node before it as its parent, so the
    // skeleton must be one chain ordered from root to bone.
    const int32_t bone = n - 1;

    SkeletonChainFromValues(skeleton, *constant.m_AvatarSkeletonPose, values, bindings, map, localPose, bone, 0);
    SkeletonPoseComputeGlobal(skeleton, localPose, globalPose);

    // From here on globalPose.m_X[bone] alone keeps the bone's animated placement, so it must not
    // be recomputed before the new local transform is derived from it.
    localPose.m_X[0] = root;
    for (int32_t j = 1; j < bone; ++j)
        if (InPose(map[j], *constant.m_DefaultPose))
            localPose.m_X[j] = constant.m_DefaultPose->m_X[map[j]];

    if (bone >= 1)
    {
        // Refreshes the ancestors' globals but not the bone's. When this is skipped, the
        // ancestors' globals are still the animated ones, and the line below yields the bone's
        // earlier local transform again.
        if (!constant.IsHuman() && constant.m_RootMotionBoneIndex > 0)
            SkeletonPoseComputeGlobalOfNode(skeleton, localPose, globalPose, bone - 1, 0);
        localPose.m_X[bone] = XformInvMul(globalPose.m_X[bone - 1], globalPose.m_X[bone]);
    }
    // Node 0 held root only for the computation; stop node 0 keeps it out of the values written
    // next.
    localPose.m_X[0] = xform();
    SkeletonChainToValues(skeleton, localPose, bindings, map, values, bone, 0);
}

void ApplyFeetPivot(const AvatarConstant& constant, const AvatarEvalInput& input, AvatarEvalMemory& memory, AvatarEvalWorkspace& workspace,
                    AvatarEvalOutput& output)
{
    if (!constant.IsHuman() || output.m_Motion == nullptr)
        return;
    MotionOutput& motion = *output.m_Motion;
    xform delta = RootDelta(motion);

    // On the first evaluation m_Pivot holds no earlier foot position to correct against.
    if (!memory.m_FirstEval)
    {
        const float3 left = FootAnchor(delta, motion.leftFootX, motion.leftFootDeltaX);
        const float3 right = FootAnchor(delta, motion.rightFootX, motion.rightFootDeltaX);
        // m_PivotWeight is still the previous call's here, matching the moment m_Pivot was stored.
        // Updating it earlier would compare two different points between the feet.
        const float4 between = blobmath::Add(left, blobmath::Mul(blobmath::Sub(right, left), memory.m_PivotWeight));
        const float4 correction = blobmath::Sub(memory.m_Pivot, between);
        const float factor = input.m_PivotFactor * motion.horizontalWeight;
        const float3 horizontal(factor * correction.x, 0.0f, factor * correction.z);
        const float4 moved = QuatRotate(delta.q, MulPerComponent(delta.s, horizontal));
        delta.t = float3(delta.t.x + moved.x, delta.t.y + moved.y, delta.t.z + moved.z);
        motion.deltaPosition = delta.t;
    }

    if (motion.deltaTime != 0.0f)
    {
        const float l = Length3(motion.leftFootDeltaX.t);
        const float m = Length3(motion.rightFootDeltaX.t);
        // The weight leans towards the foot that travelled less. Left travel 3 and right travel 1
        // give 3 / 4 - 0.5 = 0.25, so a horizontalWeight of 1 results in 0.75, nearer the right
        // foot. The test on l + m prevents 0 / 0 when neither foot moved.
        const float w = l + m > 0.0f ? std::clamp(l / (l + m), 0.0f, 1.0f) - 0.5f : 0.0f;
        memory.m_PivotWeight = w * motion.horizontalWeight + 0.5f;
    }

    // Stored on the first evaluation too, so that the next one has a pivot to hold.
    const float4 pivot =
        blobmath::Add(motion.leftFootX.t, blobmath::Mul(blobmath::Sub(motion.rightFootX.t, motion.leftFootX.t), memory.m_PivotWeight));
    memory.m_Pivot = float4(pivot.x, pivot.y, pivot.z, 0.0f);

    // Only this copy is scaled; motion.deltaPosition stays unscaled because AdvanceAvatarRoot
    // applies the same scale itself.
    xform scaled = delta;
    const float scale = constant.m_Human->m_Scale;
    scaled.t = float3(delta.t.x * scale, delta.t.y * scale, delta.t.z * scale);
    workspace.m_BodyX = XformMul(memory.m_AvatarX, scaled);
}

void AdvanceAvatarRoot(const AvatarConstant& constant, const AvatarEvalInput&, AvatarEvalOutput& output, AvatarEvalMemory& memory,
                       AvatarEvalWorkspace&)
{
    if (output.m_Motion == nullptr)
        return;
    xform delta = RootDelta(*output.m_Motion);
    if (constant.IsHuman())
    {
        const float scale = constant.m_Human->m_Scale;
        delta.t = float3(delta.t.x * scale, delta.t.y * scale, delta.t.z * scale);
    }
    // Each call advances the root once more, so it belongs once in an evaluation.
    memory.m_AvatarX = XformMul(memory.m_AvatarX, delta);
}
} // namespace gestalo
