#pragma once

#include <cstdint>

#include "Runtime/Animation/Data/Human.h"
#include "Runtime/Animation/Data/HumanPose.h"
#include "Runtime/Animation/Data/Skeleton.h"

// The hand's names, defaults and the application of a hand pose to the
// hand's bones. Hand bone b is phalange b mod 3 of finger b div 3; finger
// muscle m is muscle m mod 4 of finger m div 4.
namespace gestalo
{
constexpr uint32_t kFingerCount = 5;
constexpr uint32_t kPhalangeCount = 3;
constexpr uint32_t kFingerMuscleCount = 4;

// The tables are indexed directly: callers pass indices inside 0-4, 0-2
// and 0-3.
const char* GetFingerName(uint32_t finger);
const char* GetPhalangeName(uint32_t phalange);
const char* GetFingerMuscleName(uint32_t muscle);

// Every bone unmapped.
void InitHand(Hand& hand);
// Identity grab transform, every value 0.
void InitHandPose(HandPose& pose);
// The 20 finger values only; the grab transform and the grab values stay.
void CopyHandPoseFingers(const HandPose& source, HandPose& destination);
// Each mapped finger bone's rotation from its finger's values: proximal
// (0, spread, 1 stretched), intermediate (0, 0, 2 stretched), distal
// (0, 0, 3 stretched). Unmapped bones (index -1) are skipped.
void ApplyHandPoseToBones(const int32_t* handBoneIndex, const Skeleton& skeleton, const HandPose& pose, SkeletonPose& skeletonPose);
} // namespace gestalo
