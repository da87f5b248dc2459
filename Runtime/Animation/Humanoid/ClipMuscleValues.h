#pragma once

#include <cmath>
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

// std::modf without the library call: the signed fraction, the integral part
// in whole, both with the sign of x (and x's NaN, or its infinity's zero
// fraction, as std::modf gives them).
inline float SplitWhole(float x, float& whole)
{
    // From 2^23 up every float is whole.
    if (!(std::fabs(x) < 8388608.0f))
    {
        whole = x;
        return std::isnan(x) ? x : std::copysign(0.0f, x);
    }
    const float truncated = static_cast<float>(static_cast<int32_t>(x));
    whole = std::copysign(truncated, x);
    return std::copysign(x - truncated, x);
}

// The clip time of a normalized time: looped (whole cycles out, one added
// for a negative loop) or clamped to [0, 1]; reversed for a negative speed.
// cycleTimeOut is the normalized time used; durationOut stop − start. Inline,
// as every clip playable takes one for every sample.
inline float ComputeClipTime(bool loop, float& cycleTimeOut, float& cyclesOut, bool negative, float normalizedTime, float startTime,
                             float stopTime, float cycleOffset, float speed, float* durationOut = nullptr)
{
    float whole = 0.0f;
    const float f = SplitWhole(normalizedTime + cycleOffset, whole);
    cyclesOut = loop ? whole : 0.0f;
    float t = loop ? f : (normalizedTime > 0.0f ? (normalizedTime < 1.0f ? normalizedTime : 1.0f) : 0.0f);
    if (loop && negative)
        t += 1.0f;
    if (std::signbit(speed))
        t = 1.0f - t;
    cycleTimeOut = t;
    if (durationOut != nullptr)
        *durationOut = stopTime - startTime;
    return startTime + (stopTime - startTime) * t;
}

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
