#pragma once

#include <cstdint>

#include "Runtime/Animation/Data/BlobVector.h"

// The fixed tables of the humanoid runtime: the 25 body bones (Hips 0 ..
// Jaw 24) with their parents, children and masses, the bones that carry
// translation degrees of freedom, and the rotation offsets of the four IK
// goals (left foot, right foot, left hand, right hand).
namespace gestalo::human
{
constexpr int32_t kTDoFCount = 21;
constexpr int32_t kGoalCount = 4;

// The name of body bone 0..24 (no range check).
const char* GetHumanBoneName(int32_t bone);
// The name of body muscle 0..54 (no range check).
const char* GetMuscleName(int32_t muscle);
// The names of finger 0..4 (thumb first) and of finger muscle 0..3.
const char* GetFingerName(int32_t finger);
const char* GetFingerMuscleName(int32_t muscle);
// The parent of body bone 0..24, -1 for the hips (no range check).
int32_t GetHumanBoneParent(int32_t bone);
// The raw mass of body bone 0..24 (the masses sum to 82.5; no range check).
float GetHumanBoneMass(int32_t bone);
// The bone of translation DoF 0..20; -1 for any other number.
int32_t GetTDoFBone(int32_t dof);
// The rotation offset of goal 0..3 (no range check).
float4 GetGoalAxesRotation(int32_t goal);
// values[bone] = the raw mass of the bone's sub-tree (its own and those of
// the bones below it, which it writes too); answers values[bone].
float SumHumanBoneSubtreeMass(int32_t bone, float* values);
} // namespace gestalo::human
