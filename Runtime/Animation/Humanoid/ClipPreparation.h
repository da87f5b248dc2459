#pragma once

#include "Runtime/Animation/Data/BlobVector.h"
#include "Runtime/Animation/Data/ClipMuscleConstant.h"
#include "Runtime/Animation/Data/HumanPose.h"

// What a clip's constant records about its clip when it is built: the values
// and root transforms at its start and stop, the pose difference between
// them (humanoid clips) and the average speeds of its motion. Main thread,
// before any playable samples the clip.
namespace gestalo
{
// What a clip playable samples its clip with in one evaluation.
struct ClipSampleInput
{
    float normalizedTime = 0.0f;
    float previousNormalizedTime = 0.0f;
    float speed = 1.0f;
    bool mirror = false;
    float cycleOffset = 0.0f;
    bool addWholeCycles = false;
    bool relativeToStart = false;
};

// The root transforms of a sampled clip: written-back root (x[0]), body root
// relative to the motion now (x[1]), motion now (x[2]), at the stop (x[3]),
// at the start (x[4]).
struct GenericRootOutput
{
    xform x[5];
    bool hasPosition = false;
    bool hasRotation = false;
};

// The clip's pose at the input's time from the values sampled then: the
// loop-pose correction, the mirror (the clip's and the input's cancel), the
// body root of rootOutput and the goals placed relative to it.
void SampleClipHumanPose(const ClipMuscleConstant& constant, const ClipSampleInput& input, const float* values,
                         const GenericRootOutput& rootOutput, HumanPose& pose);
// Samples the clip at the start and stop times into the value deltas, the
// start and stop root transforms and, for a humanoid clip, the delta pose
// (start relative to stop) and the two feet's start goals.
void PrepareClipMuscleConstant(ClipMuscleConstant& constant, bool humanoid);
// The average linear and angular speed over sampleCount steps between start
// and stop (sampleCount + 1 samples; none below 1).
void ComputeClipAverageSpeed(ClipMuscleConstant& constant, int sampleCount);
// The rotation about the vertical axis contained in q (identity for none).
float4 YawRotation(const float4& q);
// The rotation about y of an orientation offset in degrees, wrapped into a
// half turn either way.
float4 OrientationOffsetRotation(float degrees);
} // namespace gestalo
