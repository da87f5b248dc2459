#pragma once

#include "Runtime/Animation/Data/ClipMuscleConstant.h"
#include "Runtime/Animation/Data/ClipValues.h"
#include "Runtime/Animation/Data/Xform.h"
#include "Runtime/Animation/Humanoid/ClipPreparation.h"
#include "Runtime/Animation/Humanoid/MotionDelta.h"

// The root motion of a clip between two sampled times: how far the motion
// transform moved and turned, the feet's goals and deltas (humanoid), and the
// root transforms a clip writes back. Every transform built here has unit
// scale. Keeps no state; job threads run it for different records at once.
namespace gestalo
{
// The root of a clip without humanoid root curves, from the curves that
// animate the root object (ReadClipRootTransforms): at the previous time, the
// current time, the stop and the start (x[0] .. x[3]).
using GenericRootInput = ClipRootTransforms;

void ResetGenericRootInput(GenericRootInput& record);

// Identity composed n times with d (identity for n <= 0); scale 1.
xform RepeatXform(const xform& d, int n);
// x moved by |k| whole loops from start to stop; a negative k or a negative
// speed (not both) loops from stop to start.
xform AddWholeLoops(const xform& x, const xform& start, const xform& stop, int k, float speed);
// x.t += offsetT, x.q = offsetQ ⊗ x.q normalised; then the kept parts of the
// reference replace x's.
void ApplyRootOffsetAndBake(xform& x, const float4& offsetT, const float4& offsetQ, const xform& reference, bool keepRotation, bool keepY,
                            bool keepXZ);

// previousValues and currentValues are the clip's values sampled at the
// input's previous and current times. genericRoot may be null; humanoid when
// the playable drives a humanoid avatar; ignoreCurves treats the clip as
// having neither motion nor root curves.
void SampleClipMotion(const ClipMuscleConstant& constant, const ClipSampleInput& input, const float* previousValues,
                      const float* currentValues, const GenericRootInput* genericRoot, MotionDeltaRecord& motion,
                      GenericRootOutput& rootOutput, bool humanoid, bool ignoreCurves);
} // namespace gestalo
