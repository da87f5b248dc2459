#pragma once

#include "Tools/BundleMaker/KindRegistry/AssetKinds.h"

// The clip kind "AnimationClip": one AnimationClip named as the entry, in the
// scene's shared assets, made with the clip's own add-curve operations and,
// unless legacy, compiled (EnsureMuscleClip), then written by its own
// transfer. Parameters:
// - "legacy" (boolean, default false), "sampleRate" (positive number, 60),
//   "wrapMode" (integer, 0);
// - "curves": [{"path" (string, default ""), "kind" ("position", "rotation",
//   "euler", "scale" or "float"), for "float" also "attribute" (a non-empty
//   string) and "type" (an engine class name), "keys": [[time, value...],
//   ...]}]: one value for "float", three for "position", "euler" (degrees)
//   and "scale", four (x, y, z, w) for "rotation"; the in- and out-slopes
//   follow the values (as many each) or are all 0; times increase;
// - "events": [{"time" (required), "function" (required, non-empty),
//   "float", "int", "string"}];
// - "settings": {"startTime", "stopTime", "orientationOffsetY", "level",
//   "cycleOffset" (numbers), "loopTime", "loopBlend", "loopBlendOrientation",
//   "loopBlendPositionY", "loopBlendPositionXZ", "keepOriginalOrientation",
//   "keepOriginalPositionY", "keepOriginalPositionXZ", "heightFromFeet",
//   "mirror" (booleans)}, each defaulting as the clip's settings do.
// Other members are refused, naming the entry's member.
inline constexpr const char* kAnimationClipKind = "AnimationClip";

void RegisterAnimationClipAssetKind();
