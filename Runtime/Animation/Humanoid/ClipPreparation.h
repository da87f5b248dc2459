#pragma once

#include "Runtime/Animation/Data/BlobVector.h"
#include "Runtime/Animation/Data/ClipMuscleConstant.h"

// What a clip's constant records about its clip when it is built: the values
// and root transforms at its start and stop, the pose difference between
// them (humanoid clips) and the average speeds of its motion. Main thread,
// before any playable samples the clip.
namespace gestalo
{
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
