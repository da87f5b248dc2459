#pragma once

#include <cstdint>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Scripting/ScriptingTypes.h"

// The internal calls of VeltoEngine.Animator and VeltoEngine.HumanTrait,
// acting on the native Animator (its settings and AnimatorOperations). A null
// receiver, or one whose animator is gone, raises the empty
// System.NullReferenceException before anything else. An object that is no
// Animator answers as an animator without a controller that is not humanoid:
// parameter accesses change nothing and read 0 (false), queries answer zero,
// false and null, setters change nothing. The parameter calls by name hash
// the name as StringToHash does and call the hash-based operation; a failed
// access changes nothing, logs nothing, and a getter then answers 0 (false).
// Goals are 0..3; the animator ignores others and values set without
// humanoid IK data.

bool Animator_get_isHuman(ScriptingObjectPtr self);
void Animator_get_deltaPosition_Injected(ScriptingObjectPtr self, Vector3f* result);
void Animator_set_applyRootMotion(ScriptingObjectPtr self, bool value);
int32_t Animator_get_updateMode(ScriptingObjectPtr self);
void Animator_SetGoalPosition_Injected(ScriptingObjectPtr self, int32_t goal, const Vector3f* goalPosition);
void Animator_SetGoalRotation_Injected(ScriptingObjectPtr self, int32_t goal, const Quaternionf* goalRotation);
void Animator_SetGoalWeightPosition(ScriptingObjectPtr self, int32_t goal, float value);
void Animator_SetGoalWeightRotation(ScriptingObjectPtr self, int32_t goal, float value);
void Animator_SetLookAtPositionInternal_Injected(ScriptingObjectPtr self, const Vector3f* lookAtPosition);
void Animator_SetLookAtWeightInternal(ScriptingObjectPtr self, float weight, float bodyWeight, float headWeight, float eyesWeight, float clampWeight);
// Writes the managed AnimatorStateInfo record of the layer's state in the
// slot (0 current, 1 next, 2 exit, 3 interrupted); leaves it as it is when
// no controller answers.
void Animator_GetAnimatorStateInfo(ScriptingObjectPtr self, int32_t layerIndex, int32_t stateInfoIndex, void* info);
void Animator_get_pivotPosition_Injected(ScriptingObjectPtr self, Vector3f* result);
void Animator_set_speed(ScriptingObjectPtr self, float value);
// Managed order (state hash, transition duration, layer, time offset,
// transition time); the animator takes (layer, state hash, time offset,
// transition duration, transition time).
void Animator_CrossFade(ScriptingObjectPtr self, int32_t stateHashName, float transitionDuration, int32_t layer, float normalizedTimeOffset,
                        float normalizedTransitionTime);
// The bone's Transform wrapper; null when none (also when not humanoid).
ScriptingObjectRef Animator_GetBoneTransformInternal(ScriptingObjectPtr self, int32_t humanBoneId);
bool Animator_get_hasBoundPlayables(ScriptingObjectPtr self);
// The standard CRC-32 of the name's UTF-8 bytes as a signed value; 0 for
// null.
int32_t Animator_StringToHash(ScriptingStringPtr name);
bool Animator_IsInIKPass(ScriptingObjectPtr self);
void Animator_SetFloatString(ScriptingObjectPtr self, ScriptingStringPtr name, float value);
float Animator_GetFloatString(ScriptingObjectPtr self, ScriptingStringPtr name);
void Animator_SetBoolString(ScriptingObjectPtr self, ScriptingStringPtr name, bool value);
bool Animator_GetBoolString(ScriptingObjectPtr self, ScriptingStringPtr name);
void Animator_SetTriggerString(ScriptingObjectPtr self, ScriptingStringPtr name);
void Animator_ResetTriggerString(ScriptingObjectPtr self, ScriptingStringPtr name);
bool Animator_get_logWarnings(ScriptingObjectPtr self);

// The scripting human bone number's (0..54) engine bone index, through the
// bone order the animation module's start-up builds; -1 for any other
// number or before that start-up.
int32_t HumanTrait_GetBoneIndexFromMono(int32_t humanId);

// The texts a failed parameter access would report (the controller
// playable's status 2, 4 or 16, the name in place of %s); null for other
// codes. No call logs them.
const char* AnimatorParameterErrorFormat(int32_t result);
