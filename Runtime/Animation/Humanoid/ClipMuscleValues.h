#pragma once

#include <cstdint>

#include "Runtime/Animation/Data/ClipMuscleConstant.h"
#include "Runtime/Animation/Data/HumanPose.h"
#include "Runtime/Animation/Humanoid/BlobAllocators.h"

// Reading a clip's humanoid curve slots: its constant's 200-entry index
// array says where each slot's curve lies in the clip's values (-1 for none).
// An unbound slot reads as 0, the w of a rotation as 1. A transform takes
// seven slots (position xyz, rotation xyzw): 0 the motion transform, 7 the
// root, 14, 21, 28, 35 the left foot, right foot, left hand and right hand
// goals. Pure functions; safe on any thread for different outputs.
namespace gestalo
{
constexpr int32_t kMotionTransformSlot = 0;
constexpr int32_t kRootTransformSlot = 7;
constexpr int32_t kFirstGoalSlot = 14;
constexpr int32_t kFirstMuscleSlot = 42;
constexpr int32_t kLeftHandFirstSlot = 97;
constexpr int32_t kRightHandFirstSlot = 117;
constexpr int32_t kFirstTDoFSlot = 137;

// A fresh constant for the clip from the allocator: the constructor's
// defaults with the clip set and one zeroed value delta per clip value.
ClipMuscleConstant* CreateClipMuscleConstant(Clip* clip, memory::RuntimeBaseAllocator& allocator);

// The clip time of a normalized time: looped (whole cycles out, one added
// for a negative loop) or clamped to [0, 1]; reversed for a negative speed.
// cycleTimeOut is the normalized time used; durationOut stop − start.
float ComputeClipTime(bool loop, float& cycleTimeOut, float& cyclesOut, bool negative, float normalizedTime, float startTime,
                      float stopTime, float cycleOffset, float speed, float* durationOut = nullptr);

xform GetValuesXform(const ClipMuscleConstant& constant, const float* values, int32_t slot);
xform GetDeltaStartXform(const ClipMuscleConstant& constant, int32_t slot);
xform GetDeltaStopXform(const ClipMuscleConstant& constant, int32_t slot);

// The root, goal transforms, muscles, finger muscles and translation DoFs of
// the pose; every other field is left.
void GetHumanPoseFromValues(const ClipMuscleConstant& constant, const float* values, HumanPose& pose);
void GetHumanPoseFromDeltaStart(const ClipMuscleConstant& constant, const ValueDelta* deltas, HumanPose& pose);

bool HasMotionCurves(const ClipMuscleConstant& constant);
bool HasRootCurves(const ClipMuscleConstant& constant);
bool HasHumanCurves(const ClipMuscleConstant& constant);
uint32_t GetClipCurveCount(const ClipMuscleConstant& constant);
} // namespace gestalo
