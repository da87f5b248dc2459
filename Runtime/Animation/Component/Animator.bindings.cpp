/*
 * Carries the scripting side's Animator calls to the native component. A call first resolves its
 * managed receiver through one shared helper, then reads or sets the Animator directly or hands
 * the work to AnimatorOperations. Calls that take a parameter name turn it into a number with the
 * same hash function the scripts can call, so names and hashed ids meet on one path. Nothing is
 * kept between calls; results go back as return values, through an out pointer or as a managed
 * wrapper.
 */
#include "Runtime/Animation/Component/Animator.bindings.h"

#include <cstring>

#include "Runtime/Animation/Component/Animator.h"
#include "Runtime/Animation/Component/AnimatorOperations.h"
#include "Runtime/Animation/Director/AnimationClipEventRange.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Humanoid/HumanBoneOrder.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Crc32.h"

namespace
{
// The Animator behind the managed object; null when the object is no
// Animator, which answers as an animator without a controller that is not
// humanoid.
Animator* AnimatorReceiver(ScriptingObjectPtr self)
{
    // The conversion comes first, so a bad receiver raises its exception before the caller looks
    // at names or out pointers. After it, native can be dereferenced without a null test.
    Object* native = ScriptingObjectToNativeOrThrow(&self);
    // The type test is what makes the static_cast valid; callers must still expect null from here.
    return native->IsDerivedFrom<Animator>() ? static_cast<Animator*>(native) : nullptr;
}
} // namespace

bool Animator_get_isHuman(ScriptingObjectPtr self)
{
    Animator* animator = AnimatorReceiver(self);
    return animator != nullptr && AnimatorOperations::IsHuman(*animator);
}

void Animator_get_deltaPosition_Injected(ScriptingObjectPtr self, Vector3f* result)
{
    // Both outcomes assign *result, so the managed vector is defined even when the receiver is no
    // Animator.
    Animator* animator = AnimatorReceiver(self);
    *result = animator != nullptr ? animator->GetRootMotion().deltaPosition : Vector3f(0.0f, 0.0f, 0.0f);
}

void Animator_set_applyRootMotion(ScriptingObjectPtr self, bool value)
{
    if (Animator* animator = AnimatorReceiver(self))
        animator->SetApplyRootMotion(value);
}

int32_t Animator_get_updateMode(ScriptingObjectPtr self)
{
    Animator* animator = AnimatorReceiver(self);
    // The enum value crosses as its plain number, so the native and managed enums have to keep the
    // same numbering.
    return animator != nullptr ? static_cast<int32_t>(animator->GetUpdateMode()) : 0;
}

void Animator_SetGoalPosition_Injected(ScriptingObjectPtr self, int32_t goal, const Vector3f* goalPosition)
{
    if (Animator* animator = AnimatorReceiver(self))
        AnimatorOperations::SetGoalPosition(*animator, goal, *goalPosition);
}

void Animator_SetGoalRotation_Injected(ScriptingObjectPtr self, int32_t goal, const Quaternionf* goalRotation)
{
    if (Animator* animator = AnimatorReceiver(self))
        AnimatorOperations::SetGoalRotation(*animator, goal, *goalRotation);
}

void Animator_SetGoalWeightPosition(ScriptingObjectPtr self, int32_t goal, float value)
{
    if (Animator* animator = AnimatorReceiver(self))
        AnimatorOperations::SetGoalWeightPosition(*animator, goal, value);
}

void Animator_SetGoalWeightRotation(ScriptingObjectPtr self, int32_t goal, float value)
{
    if (Animator* animator = AnimatorReceiver(self))
        AnimatorOperations::SetGoalWeightRotation(*animator, goal, value);
}

void Animator_SetLookAtPositionInternal_Injected(ScriptingObjectPtr self, const Vector3f* lookAtPosition)
{
    if (Animator* animator = AnimatorReceiver(self))
        AnimatorOperations::SetLookAtPosition(*animator, *lookAtPosition);
}

void Animator_SetLookAtWeightInternal(ScriptingObjectPtr self, float weight, float bodyWeight, float headWeight, float eyesWeight, float clampWeight)
{
    // All five weights are floats, so the compiler would not notice two of them swapped; the order
    // has to match the managed declaration.
    if (Animator* animator = AnimatorReceiver(self))
        AnimatorOperations::SetLookAtWeight(*animator, weight, bodyWeight, headWeight, eyesWeight, clampWeight);
}

// The managed record has the engine record's layout; it is written only when
// a controller answers.
void Animator_GetAnimatorStateInfo(ScriptingObjectPtr self, int32_t layerIndex, int32_t stateInfoIndex, void* info)
{
    Animator* animator = AnimatorReceiver(self);
    if (animator == nullptr || info == nullptr)
        return;
    // The caller's bytes are copied in first and copied back afterwards. When the operation leaves
    // the record alone, the caller therefore gets its own bytes back unchanged. Going through a
    // local also spares any assumption about the alignment of info.
    AnimatorStateInfoRecord record;
    std::memcpy(&record, info, sizeof(record));
    AnimatorOperations::GetAnimatorStateInfo(*animator, layerIndex, stateInfoIndex, record);
    std::memcpy(info, &record, sizeof(record));
}

void Animator_get_pivotPosition_Injected(ScriptingObjectPtr self, Vector3f* result)
{
    Animator* animator = AnimatorReceiver(self);
    *result = animator != nullptr ? animator->GetRootMotion().pivotPosition : Vector3f(0.0f, 0.0f, 0.0f);
}

void Animator_set_speed(ScriptingObjectPtr self, float value)
{
    if (Animator* animator = AnimatorReceiver(self))
        animator->SetSpeed(value);
}

void Animator_CrossFade(ScriptingObjectPtr self, int32_t stateHashName, float transitionDuration, int32_t layer, float normalizedTimeOffset,
                        float normalizedTransitionTime)
{
    // The arguments pass on in managed order. Three of them are floats and the other two are
    // integers, so a swap within either group would compile silently.
    if (Animator* animator = AnimatorReceiver(self))
        AnimatorOperations::CrossFade(*animator, stateHashName, transitionDuration, layer, normalizedTimeOffset, normalizedTransitionTime);
}

ScriptingObjectRef Animator_GetBoneTransformInternal(ScriptingObjectPtr self, int32_t humanBoneId)
{
    Animator* animator = AnimatorReceiver(self);
    Transform* bone = animator != nullptr ? AnimatorOperations::GetBoneTransform(*animator, humanBoneId) : nullptr;
    // One test covers both a receiver that is no Animator and a bone that was not found, so no
    // wrapper is requested for null.
    if (bone == nullptr)
        return nullptr;
    return GetOrCreateScriptingWrapper(bone);
}

bool Animator_get_hasBoundPlayables(ScriptingObjectPtr self)
{
    Animator* animator = AnimatorReceiver(self);
    return animator != nullptr && AnimatorOperations::HasBoundPlayables(*animator);
}

int32_t Animator_StringToHash(ScriptingStringPtr name)
{
    // Null is answered before the string conversion and shares the number 0 with any name whose
    // checksum happens to be 0.
    if (name == nullptr)
        return 0;
    // The converted string has to stay in a local, because the checksum reads its bytes through a
    // raw pointer.
    const core::string bytes = ScriptingStringToString(name);
    // The unsigned checksum keeps its bits but is read as signed: 0xFFFFFFFF comes back as -1, and
    // 0x7FFFFFFF stays 2147483647. Ids compared with this one need the same signed reading.
    return static_cast<int32_t>(ComputeCrc32(bytes.data(), bytes.size()));
}

bool Animator_IsInIKPass(ScriptingObjectPtr self)
{
    Animator* animator = AnimatorReceiver(self);
    return animator != nullptr && AnimatorOperations::IsInIKPass(*animator);
}

void Animator_SetFloatString(ScriptingObjectPtr self, ScriptingStringPtr name, float value)
{
    Animator* animator = AnimatorReceiver(self);
    // The name is hashed after the receiver is resolved, so a null receiver raises its exception
    // before the name is touched. The other calls by name keep this order.
    const int32_t id = Animator_StringToHash(name);
    if (animator != nullptr)
        AnimatorOperations::SetFloatID(*animator, id, value);
}

float Animator_GetFloatString(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    Animator* animator = AnimatorReceiver(self);
    const int32_t id = Animator_StringToHash(name);
    float value = 0.0f;
    // Any status but kParameterDone gives 0, whatever value holds by then. The status itself is
    // dropped, so a script cannot tell a missing parameter from one that holds 0.
    if (animator == nullptr || AnimatorOperations::GetFloatID(*animator, id, value) != kParameterDone)
        return 0.0f;
    return value;
}

void Animator_SetBoolString(ScriptingObjectPtr self, ScriptingStringPtr name, bool value)
{
    Animator* animator = AnimatorReceiver(self);
    const int32_t id = Animator_StringToHash(name);
    if (animator != nullptr)
        AnimatorOperations::SetBoolID(*animator, id, value);
}

bool Animator_GetBoolString(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    Animator* animator = AnimatorReceiver(self);
    const int32_t id = Animator_StringToHash(name);
    bool value = false;
    // As in the float getter, a failed read and a stored false look the same to the caller.
    if (animator == nullptr || AnimatorOperations::GetBoolID(*animator, id, value) != kParameterDone)
        return false;
    return value;
}

void Animator_SetTriggerString(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    Animator* animator = AnimatorReceiver(self);
    const int32_t id = Animator_StringToHash(name);
    if (animator != nullptr)
        AnimatorOperations::SetTriggerID(*animator, id);
}

void Animator_ResetTriggerString(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    Animator* animator = AnimatorReceiver(self);
    const int32_t id = Animator_StringToHash(name);
    if (animator != nullptr)
        AnimatorOperations::ResetTriggerID(*animator, id);
}

bool Animator_get_logWarnings(ScriptingObjectPtr self)
{
    Animator* animator = AnimatorReceiver(self);
    return animator != nullptr && animator->GetLogWarnings();
}

// The scripting bone numbers map through the bone order the module's
// start-up builds.
int32_t HumanTrait_GetBoneIndexFromMono(int32_t humanId)
{
    return gestalo::GetBoneIndexFromMono(humanId);
}

const char* AnimatorParameterErrorFormat(int32_t result)
{
    // The texts are string literals, so the caller must not free them, and it fills in %s itself.
    // kParameterDone has no case and so answers null like any unlisted code.
    switch (result)
    {
    case kParameterTypeMismatch:
        return "Parameter type '%s' does not match.";
    case kParameterNotFound:
        return "Parameter '%s' does not exist.";
    case kParameterDrivenByCurve:
        return "Parameter '%s' is controlled by a curve.";
    default:
        return nullptr;
    }
}
