/*
 * Carries the scripting side's Animator calls over to native code. Each instance call turns its
 * managed receiver into an Object and passes it, with the arguments, to whatever
 * GetAnimatorServices returns. Calls that name a parameter hash the string first and use the ID
 * form of the service, so the name itself goes no further. Whether the object really is an
 * Animator is left for the service to test.
 */
#include "Runtime/Animation/Animator.bindings.h"

#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Crc32.h"

namespace
{
// The result is a plain Object, not yet known to be an Animator. A failed conversion throws, so
// the service call that needs the receiver isn't made.
Object* AnimatorReceiver(ScriptingObjectPtr self)
{
    return ScriptingObjectToNativeOrThrow(&self);
}
} // namespace

bool Animator_get_isHuman(ScriptingObjectPtr self)
{
    return GetAnimatorServices().IsHuman(AnimatorReceiver(self));
}

// The vector is stored only after the service has returned, so a throwing receiver leaves the
// caller's value as it was. result must not be null.
void Animator_get_deltaPosition_Injected(ScriptingObjectPtr self, Vector3f* result)
{
    *result = GetAnimatorServices().DeltaPosition(AnimatorReceiver(self));
}

void Animator_set_applyRootMotion(ScriptingObjectPtr self, bool value)
{
    GetAnimatorServices().SetRootMovementApplied(AnimatorReceiver(self), value);
}

int32_t Animator_get_updateMode(ScriptingObjectPtr self)
{
    return GetAnimatorServices().UpdateMode(AnimatorReceiver(self));
}

// goalPosition is dereferenced here to form the service's reference argument, so it must not be
// null.
void Animator_SetGoalPosition_Injected(ScriptingObjectPtr self, int32_t goal, const Vector3f* goalPosition)
{
    GetAnimatorServices().SetGoalPosition(AnimatorReceiver(self), goal, *goalPosition);
}

void Animator_SetGoalRotation_Injected(ScriptingObjectPtr self, int32_t goal, const Quaternionf* goalRotation)
{
    GetAnimatorServices().SetGoalRotation(AnimatorReceiver(self), goal, *goalRotation);
}

void Animator_SetGoalWeightPosition(ScriptingObjectPtr self, int32_t goal, float value)
{
    GetAnimatorServices().SetGoalWeightPosition(AnimatorReceiver(self), goal, value);
}

void Animator_SetGoalWeightRotation(ScriptingObjectPtr self, int32_t goal, float value)
{
    GetAnimatorServices().SetGoalWeightRotation(AnimatorReceiver(self), goal, value);
}

void Animator_SetLookAtPositionInternal_Injected(ScriptingObjectPtr self, const Vector3f* lookAtPosition)
{
    GetAnimatorServices().SetLookAtPosition(AnimatorReceiver(self), *lookAtPosition);
}

void Animator_SetLookAtWeightInternal(ScriptingObjectPtr self, float weight, float bodyWeight, float headWeight, float eyesWeight, float clampWeight)
{
    GetAnimatorServices().SetLookAtWeight(AnimatorReceiver(self), weight, bodyWeight, headWeight, eyesWeight, clampWeight);
}

// info points to the caller's record, which must have the size and layout of
// AnimatorStateInfoRecord, since AnimatorCallServices copies that many bytes in and out.
void Animator_GetAnimatorStateInfo(ScriptingObjectPtr self, int32_t layerIndex, int32_t stateInfoIndex, void* info)
{
    GetAnimatorServices().GetAnimatorStateInfo(AnimatorReceiver(self), layerIndex, stateInfoIndex, info);
}

void Animator_get_pivotPosition_Injected(ScriptingObjectPtr self, Vector3f* result)
{
    *result = GetAnimatorServices().PivotPosition(AnimatorReceiver(self));
}

void Animator_set_speed(ScriptingObjectPtr self, float value)
{
    GetAnimatorServices().SetSpeed(AnimatorReceiver(self), value);
}

void Animator_CrossFade(ScriptingObjectPtr self, int32_t stateHashName, float transitionDuration, int32_t layer, float normalizedTimeOffset,
                        float normalizedTransitionTime)
{
    // The service takes the layer first and the offset ahead of the duration. Duration 0.25, layer
    // 1, offset 0.5 and time 0 go on as 1, the hash, 0.5, 0.25, 0. Swapped floats would still
    // compile, so check the order by name.
    GetAnimatorServices().CrossFade(AnimatorReceiver(self), layer, stateHashName, normalizedTimeOffset, transitionDuration,
                                    normalizedTransitionTime);
}

ScriptingObjectRef Animator_GetBoneTransformInternal(ScriptingObjectPtr self, int32_t humanBoneId)
{
    Transform* bone = GetAnimatorServices().BoneTransform(AnimatorReceiver(self), humanBoneId);
    // A missing bone becomes a null managed reference, and no wrapper is requested for it.
    if (bone == nullptr)
        return nullptr;
    return GetOrCreateScriptingWrapper(bone);
}

bool Animator_get_hasBoundPlayables(ScriptingObjectPtr self)
{
    return GetAnimatorServices().HasBoundPlayables(AnimatorReceiver(self));
}

// Maps a name to the ID that the by-name calls below use. The 32 bits of the CRC are kept but read
// as signed, so an ID can be negative: 0xFFFFFFFF becomes -1. A null name gives 0.
int32_t Animator_StringToHash(ScriptingStringPtr name)
{
    if (name == nullptr)
        return 0;
    const core::string bytes = ScriptingStringToString(name);
    return static_cast<int32_t>(ComputeCrc32(bytes.data(), bytes.size()));
}

bool Animator_IsInIKPass(ScriptingObjectPtr self)
{
    return GetAnimatorServices().IsInIKPass(AnimatorReceiver(self));
}

void Animator_SetFloatString(ScriptingObjectPtr self, ScriptingStringPtr name, float value)
{
    // The receiver gets a statement of its own because C++ leaves the evaluation order of
    // arguments open; this way a bad receiver throws before the name is hashed.
    Object* animator = AnimatorReceiver(self);
    GetAnimatorServices().SetFloatID(animator, Animator_StringToHash(name), value);
}

float Animator_GetFloatString(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    Object* animator = AnimatorReceiver(self);
    float value = 0.0f;
    // A status other than success returns 0 whatever was left in value, so the caller can't tell a
    // missing parameter from one that holds 0.
    if (GetAnimatorServices().GetFloatID(animator, Animator_StringToHash(name), &value) != AnimatorServices::kParameterSucceeded)
        return 0.0f;
    return value;
}

void Animator_SetBoolString(ScriptingObjectPtr self, ScriptingStringPtr name, bool value)
{
    Object* animator = AnimatorReceiver(self);
    GetAnimatorServices().SetBoolID(animator, Animator_StringToHash(name), value);
}

bool Animator_GetBoolString(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    Object* animator = AnimatorReceiver(self);
    bool value = false;
    if (GetAnimatorServices().GetBoolID(animator, Animator_StringToHash(name), &value) != AnimatorServices::kParameterSucceeded)
        return false;
    return value;
}

void Animator_SetTriggerString(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    Object* animator = AnimatorReceiver(self);
    // The returned status is dropped, so a failure to set the trigger is not reported from here.
    GetAnimatorServices().SetTriggerID(animator, Animator_StringToHash(name));
}

void Animator_ResetTriggerString(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    Object* animator = AnimatorReceiver(self);
    GetAnimatorServices().ResetTriggerID(animator, Animator_StringToHash(name));
}

bool Animator_get_logWarnings(ScriptingObjectPtr self)
{
    return GetAnimatorServices().LogWarnings(AnimatorReceiver(self));
}

int32_t HumanTrait_GetBoneIndexFromMono(int32_t humanId)
{
    return GetAnimatorServices().BoneIndexFromMono(humanId);
}

// Gives a message format with one %s for the parameter's name. Success and unlisted codes give
// null, so test the result before formatting with it.
const char* AnimatorParameterErrorFormat(int32_t result)
{
    switch (result)
    {
    case AnimatorServices::kParameterTypeMismatch:
        return "Parameter type '%s' does not match.";
    case AnimatorServices::kParameterDoesNotExist:
        return "Parameter '%s' does not exist.";
    case AnimatorServices::kParameterControlledByCurve:
        return "Parameter '%s' is controlled by a curve.";
    default:
        return nullptr;
    }
}
