#pragma once

#include <cstdint>

#include "Runtime/Animation/Data/AvatarConstant.h"
#include "Runtime/Animation/Data/AvatarEvaluation.h"
#include "Runtime/Animation/Data/Skeleton.h"
#include "Runtime/Animation/Data/ValueArray.h"

// The evaluation steps that move transforms between a value array and the
// avatar's skeleton poses, re-express the root-motion bone of a generic
// avatar, and turn a frame's root delta into the avatar's new root while the
// feet pivot of a human avatar stays in place.
namespace gestalo
{
// A skeleton node's position, rotation and scale slots in the value array,
// -1 where unbound.
struct TransformBinding
{
    int32_t m_PositionIndex = -1;
    int32_t m_RotationIndex = -1;
    int32_t m_ScaleIndex = -1;
};

// For nodes from firstNode on: each part from its bound value, or from the
// reference pose where unbound (or bound outside the array). With a reverse
// index, nodes whose entry is not -1 (driven by the human) are left alone.
void SkeletonPoseFromValues(const Skeleton& skeleton, const SkeletonPose& referencePose, const ValueArray& values,
                            const TransformBinding* bindings, SkeletonPose& pose, const int32_t* reverseIndex, uint32_t firstNode);
// Writes each node's bound parts; unbound parts are not written.
void SkeletonPoseToValues(uint32_t nodeCount, const SkeletonPose& pose, const TransformBinding* bindings, ValueArray& values);

// The same over one chain of the root-motion skeleton, from node up to (not
// including) stopNode, ancestors first; root-motion node j uses the bindings
// and reference transform of avatar node indexMap[j]. Nothing for node -1
// or node equal to stopNode.
void SkeletonChainFromValues(const Skeleton& rootMotionSkeleton, const SkeletonPose& referencePose, const ValueArray& values,
                             const TransformBinding* bindings, const int32_t* indexMap, SkeletonPose& pose, int32_t node, int32_t stopNode);
void SkeletonChainToValues(const Skeleton& rootMotionSkeleton, const SkeletonPose& pose, const TransformBinding* bindings,
                           const int32_t* indexMap, ValueArray& values, int32_t node, int32_t stopNode);

// Gives the root-motion bone's ancestors their default pose and, for a
// generic avatar whose root-motion bone is not the root, re-expresses the
// bone against its default-pose parent under root so that its global
// transform is kept. The poses belong to the root-motion skeleton.
void ReexpressRootMotionBone(const AvatarConstant& constant, const TransformBinding* bindings, const xform& root, ValueArray& values,
                             SkeletonPose& localPose, SkeletonPose& globalPose);

// Human avatars only: corrects the root delta so that the feet pivot stays
// (not on the first evaluation), updates the pivot and its weight and sets
// the workspace's body transform.
void ApplyFeetPivot(const AvatarConstant& constant, const AvatarEvalInput& input, AvatarEvalMemory& memory, AvatarEvalWorkspace& workspace,
                    AvatarEvalOutput& output);
// m_AvatarX = m_AvatarX ∘ root delta (the translation scaled by the human's
// scale for a human avatar).
void AdvanceAvatarRoot(const AvatarConstant& constant, const AvatarEvalInput& input, AvatarEvalOutput& output, AvatarEvalMemory& memory,
                       AvatarEvalWorkspace& workspace);
} // namespace gestalo
