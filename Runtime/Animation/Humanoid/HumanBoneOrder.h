#pragma once

#include <cstdint>

#include "Runtime/Animation/Data/AvatarConstant.h"
#include "Runtime/Utilities/dynamic_array.h"

// The two numberings of the 55 human bones: the internal one (25 body bones,
// then 15 left-hand and 15 right-hand finger bones, 3 × finger + phalanx) and
// the scripting one, in which the upper chest comes last.
namespace gestalo
{
constexpr int32_t kHumanAllBoneCount = 55;

// Entry i: the internal index of public bone i. Empty until built.
const dynamic_array<int32_t>& GetHumanBoneOrder();
// Built and freed by the animation module's start-up and clean-up.
void InitializeHumanBoneOrder();
void ReleaseHumanBoneOrder();
// The internal index of public bone 0..54; -1 outside that range or before
// the order is built.
int32_t GetBoneIndexFromMono(int32_t publicBone);
// The human skeleton node of internal bone 0..54 in the avatar, or -1 (no
// constant or human, a bone out of range, a missing hand, an unmapped bone).
int32_t GetAvatarSkeletonNodeForBone(const AvatarConstant* avatar, int32_t bone);
} // namespace gestalo
