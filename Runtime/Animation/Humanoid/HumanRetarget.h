#pragma once

#include <cstdint>

#include "Runtime/Animation/Data/Human.h"
#include "Runtime/Animation/Data/HumanPose.h"
#include "Runtime/Animation/Data/Skeleton.h"

// A muscle-space human pose turned into a local pose of the avatar's human
// skeleton: the muscles of absent optional bones folded onto their
// neighbours, each bone's rotation from its muscles, the translation DoFs,
// and the hips placed so that the skeleton's centre of mass and body
// orientation land on the pose's root. Allocates nothing.
namespace gestalo
{
// The muscles (-1 for none) driving the x, y and z angle of body bone 0..24.
const int32_t* HumanBoneMuscles(int32_t bone);

// Fills localPose; globalPose ends as the global pose of the first pass;
// workPose ends as the human pose in avatar space. secondPose, when given,
// supplies the goals and every bone rotation, the first pose the hips and
// the root.
void HumanPoseToSkeletonPose(const Human& human, const HumanPose& pose, const HumanPose* secondPose, const xform& avatarX,
                             HumanPose& workPose, SkeletonPose& localPose, SkeletonPose& globalPose);

// t the centre of mass of the present bones, q the body rotation, unit scale.
xform HumanComputeBodyFrame(const Human& human, const SkeletonPose& globalPose);
float4 HumanGetPartCenter(const Human& human, const SkeletonPose& globalPose, int32_t part);
float4 HumanComputeBodyRotation(const Human& human, const SkeletonPose& globalPose);
void HumanFoldMissingBoneMuscles(const Human& human, HumanPose& pose);
void HumanMusclesToSkeletonPose(const Human& human, const HumanPose& pose, SkeletonPose& localPose);
void HumanApplyBoneMuscles(const Human& human, const HumanPose& pose, SkeletonPose& localPose, int32_t bone);
void HumanApplyTranslationDoFs(const Human& human, const HumanPose& pose, const SkeletonPose& defaultPose, SkeletonPose& localPose,
                               SkeletonPose& globalPose);
} // namespace gestalo
