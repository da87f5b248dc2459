#pragma once

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

// The internal calls of VeltoEngine.AnimationCurve, whose managed object owns
// one native curve (general heap) through m_Ptr. The calls taking the
// managed object raise System.ArgumentNullException for "_velto_self" when
// it is null or holds no curve, before anything else.
// The curve is Runtime/Math/AnimationCurve's; keys cross through
// KeyframeArrays.

// A new curve: no keys, clamping before and after, rotation order 4, then the
// keys set as by SetKeys (null: none). Returns its address.
intptr_t AnimationCurve_Internal_Create(ScriptingArrayPtr keys);
// Frees the curve and its keys; 0 does nothing.
void AnimationCurve_Internal_Destroy(intptr_t curve);
// The same curve: true; other 0: false; else equal keys, wrap modes and
// rotation order.
bool AnimationCurve_Internal_Equals(ScriptingObjectPtr self, intptr_t other);
// Evaluated through the curve's own caches.
float AnimationCurve_Evaluate(ScriptingObjectPtr self, float time);
int32_t AnimationCurve_get_length(ScriptingObjectPtr self);
// Replaces the keys (null: none), sorted by time, both caches reset.
void AnimationCurve_SetKeys(ScriptingObjectPtr self, ScriptingArrayPtr keys);
// A new VeltoEngine.Keyframe array; System.ArgumentException "Cannot
// unmarshal. No scripting class type for element!" while that class is
// missing.
ScriptingArrayRef AnimationCurve_GetKeys(ScriptingObjectPtr self);
