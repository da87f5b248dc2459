#pragma once

#include <cstdint>

#include "Runtime/Animation/Data/Human.h"
#include "Runtime/Animation/Data/HumanPose.h"
#include "Runtime/Animation/Data/Skeleton.h"

// The humanoid IK pass: the look-at (clamp, body, head, eyes) and the four
// limb goals (position with stretch, bend hint, rotation) applied to the
// human skeleton's local pose, keeping the global pose current. Weights are
// clamped to 0..1 (a NaN weight counts as 0); a look-at target or goal that
// is not finite leaves its bones as the pose had them.
namespace gestalo
{
// The shortest turn taking the current gaze point (E - rotate(q, a × |T - E|))
// about the pivot to T, scaled by w toward the identity.
float4 HumanLookAtRotation(const float4& pivot, const float4& effector, const float4& effectorRotation, const float4& axis,
                           const float4& target, float weight);
// The eye point: the head plus the eyes' default midpoint, or the head when
// either eye is absent.
float4 HumanEyePoint(const Human& human, const SkeletonPose& globalPose);
// The look-at target pulled toward the head's gaze by the clamp weight.
float4 HumanClampLookAtTarget(const Human& human, const SkeletonPose& globalPose, const float4& target, float clampWeight);
// The goal's hint: the elbow for a hand, 0.25 × scale below the knee along
// the foot's y axis for a foot.
float4 HumanComputeHintPosition(const Human& human, const SkeletonPose& globalPose, int32_t goal);
// One pass: a twist of at least tolerance degrees on the end bone moves to
// the mid bone, the end bone's global rotation kept.
void HumanMoveEndTwistToMid(const Human& human, SkeletonPose& localPose, SkeletonPose& scratchPose, int32_t midBone, int32_t endBone,
                            int32_t passes, float toleranceDegrees);
void HumanSetGoalEndRotation(const Human& human, const float4& target, int32_t goal, SkeletonPose& localPose, SkeletonPose& globalPose,
                             SkeletonPose& scratchPose);
void HumanSolveIK(const Human& human, const HumanPose& pose, SkeletonPose& localPose, SkeletonPose& globalPose, SkeletonPose& scratchPose);
} // namespace gestalo
