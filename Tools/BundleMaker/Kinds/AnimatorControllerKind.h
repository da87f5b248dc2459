#pragma once

#include "Tools/BundleMaker/KindRegistry/AssetKinds.h"

// The controller kind "AnimatorController": one AnimatorController named as
// the entry, in the scene's shared assets, whose constant is compiled from
// the description and written by the controller's own transfer. Parameters:
// - "parameters": [{"name" (required, unique), "type" ("float", "int",
//   "bool" or "trigger"), "default" (a number for "float", an integer for
//   "int", true or false for "bool" and "trigger"; 0 or false)}];
// - "layers" (at least one): [{"name" (required, unique), "weight" (number,
//   1), "blending" ("override" or "additive"), "stateMachine": {
//   "defaultState" (a state's name; the first state), "states" (at least
//   one): [{"name" (required, unique in the layer), "clip" (an animation
//   clip made by an earlier entry, not a legacy one) or "blendTree"
//   ({"parameter" (a float parameter), "children": [{"clip", "threshold"
//   (number)}, ...]}, one dimension, thresholds increasing) or neither (a state without motion),
//   "speed" (number, 1), "loop" (boolean, false)}], "transitions": [{"from"
//   (a state's name) or "any": true, "to" (a state's name), "exitTime"
//   (number; without it the transition has no exit time), "duration"
//   (normalized, number, 0), "conditions": [{"parameter", "mode" ("if",
//   "ifNot", "greater", "less", "equals", "notEqual", as the parameter's
//   type allows), "threshold" (number, 0)}]}]}}].
// Identifiers are the CRC-32 of the names; a state's path is "Layer.State";
// "m_TOS" holds every name and path; the clip list holds each named clip
// once, in order of first use; "m_ControllerSize" is the constant's image
// length. A refusal names the offending member by its path
// ("layers"[0]."stateMachine"."transitions"[1]."to": ...), so an unknown
// clip, state or parameter is found where it is written.
inline constexpr const char* kAnimatorControllerKind = "AnimatorController";

void RegisterAnimatorControllerAssetKind();
