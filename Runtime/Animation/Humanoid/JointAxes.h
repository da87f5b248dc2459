#pragma once

#include <cstdint>

#include "Runtime/Animation/Data/Skeleton.h"

// Muscle values and limbs. A bone's local rotation converts to and from up
// to three muscle values through its axes (pre- and post-rotation, signs,
// limits, axis type); the limb operations stretch, bend and aim a root, mid
// and end bone chain toward a goal. Pure functions of their arguments but for
// the poses they write; each job works on its own poses.
//
// Type 3 axes project to Euler angles (rotation order 0) scaled by the
// limits and unproject from the same scaled values, so that the two are
// inverse for any limits; a limit left unfilled (minimum above maximum)
// scales by 1.
namespace gestalo
{
// The divisor that stands for a rotation's w when |w| < 1e-6.
constexpr float kAxesMinimumW = 1e-6f;

// An angle as a fraction of the axis' limit, and back.
float LimitScale(float angle, float minimum, float maximum);
float LimitUnscale(float value, float minimum, float maximum);

// The node's muscle values (w 0) from its local rotation.
float4 AxesProject(const Skeleton& skeleton, const SkeletonPose& localPose, int32_t node);
// The node's local rotation from muscle values.
void AxesUnproject(const Skeleton& skeleton, SkeletonPose& localPose, const float4& values, int32_t node);
// A bone's muscle triple into its rotation in the pose.
inline void ApplyBoneMuscles(const Skeleton& skeleton, SkeletonPose& pose, const float4& muscles, int32_t bone)
{
    AxesUnproject(skeleton, pose, muscles, bone);
}

// Turns rotation so that its bone axis (x of rotation ⊗ post-rotation) is the
// reference's, keeping its twist about that axis. Nodes without axes stay.
void KeepReferenceBoneAxis(const Skeleton& skeleton, const float4& referenceRotation, float4& rotation, int32_t node);

// Lengthens mid and end by up to stretch × 1 when the goal lies beyond
// 1 - stretch of the chain's length.
void LimbStretch(const Skeleton& skeleton, int32_t root, int32_t mid, int32_t end, const float4& goal, float stretch,
                 SkeletonPose& localPose, const SkeletonPose& globalPose);
// Bends mid and aims root so that end reaches the goal, by weight.
void TwoBoneLimbSolve(const Skeleton& skeleton, int32_t root, int32_t mid, int32_t end, const float4& goal, float weight,
                      SkeletonPose& localPose, SkeletonPose& globalPose);
// Turns root about the root-end axis so that mid bends toward the hint, by
// weight, once the limb is bent more than straightness × its length.
void LimbHintSolve(const Skeleton& skeleton, int32_t root, int32_t mid, int32_t end, const float4& hint, float weight, float straightness,
                   SkeletonPose& localPose, SkeletonPose& globalPose);

// Rotation helpers of the humanoid steps.
float4 ShortestArc(const float4& from, const float4& to);
float4 AxisAngleRotation(const float4& unitAxis, float angle);
} // namespace gestalo
