#include "ScriptingApi/Animation/Animation.h"

#include <limits>

#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Debug.h"

namespace VeltoEngine
{
using managed::InternalCallSlot;
using managed::Ref;
using managed::String;
using ShellPtr = managed::Object*;

namespace
{
InternalCallSlot<bool(ShellPtr, String*, PlayMode)> s_AnimationPlay("VeltoEngine.Animation::Play(System.String,VeltoEngine.PlayMode)");
InternalCallSlot<void(ShellPtr, String*, float, PlayMode)>
    s_AnimationCrossFade("VeltoEngine.Animation::CrossFade(System.String,System.Single,VeltoEngine.PlayMode)");
InternalCallSlot<bool(ShellPtr, PlayMode)> s_AnimationPlayDefault("VeltoEngine.Animation::PlayDefaultAnimation(VeltoEngine.PlayMode)");
InternalCallSlot<Ref<managed::Object>(ShellPtr, String*)> s_AnimationGetState("VeltoEngine.Animation::GetState(System.String)");
InternalCallSlot<Ref<managed::Object>(ShellPtr, int32_t)>
    s_AnimationGetStateAtIndex("VeltoEngine.Animation::GetStateAtIndex(System.Int32)");
InternalCallSlot<int32_t(ShellPtr)> s_AnimationGetStateCount("VeltoEngine.Animation::GetStateCount()");
InternalCallSlot<bool(ShellPtr)> s_AnimationAnimatePhysics("VeltoEngine.Animation::get_animatePhysics()");
InternalCallSlot<void(ShellPtr, float)> s_StateSetNormalizedTime("VeltoEngine.AnimationState::set_normalizedTime(System.Single)");
InternalCallSlot<void(ShellPtr, float)> s_StateSetSpeed("VeltoEngine.AnimationState::set_speed(System.Single)");
InternalCallSlot<void(ShellPtr, int32_t)> s_StateSetLayer("VeltoEngine.AnimationState::set_layer(System.Int32)");
InternalCallSlot<void(ShellPtr, ShellPtr, bool)>
    s_StateAddMixingTransform("VeltoEngine.AnimationState::AddMixingTransform(VeltoEngine.Transform,System.Boolean)");
InternalCallSlot<bool(ShellPtr)> s_AnimatorIsHuman("VeltoEngine.Animator::get_isHuman()");
InternalCallSlot<float(ShellPtr, String*)> s_AnimatorGetFloat("VeltoEngine.Animator::GetFloatString(System.String)");
InternalCallSlot<void(ShellPtr, String*, float)> s_AnimatorSetFloat("VeltoEngine.Animator::SetFloatString(System.String,System.Single)");
InternalCallSlot<bool(ShellPtr, String*)> s_AnimatorGetBool("VeltoEngine.Animator::GetBoolString(System.String)");
InternalCallSlot<void(ShellPtr, String*, bool)> s_AnimatorSetBool("VeltoEngine.Animator::SetBoolString(System.String,System.Boolean)");
InternalCallSlot<void(ShellPtr, String*)> s_AnimatorSetTrigger("VeltoEngine.Animator::SetTriggerString(System.String)");
InternalCallSlot<void(ShellPtr, String*)> s_AnimatorResetTrigger("VeltoEngine.Animator::ResetTriggerString(System.String)");
InternalCallSlot<void(ShellPtr, Vector3*)>
    s_AnimatorDeltaPosition("VeltoEngine.Animator::get_deltaPosition_Injected(VeltoEngine.Vector3&)");
InternalCallSlot<void(ShellPtr, bool)> s_AnimatorApplyRootMotion("VeltoEngine.Animator::set_applyRootMotion(System.Boolean)");
InternalCallSlot<int32_t(ShellPtr)> s_AnimatorUpdateMode("VeltoEngine.Animator::get_updateMode()");
InternalCallSlot<void(ShellPtr, AvatarIKGoal, Vector3*)>
    s_AnimatorSetGoalPosition("VeltoEngine.Animator::SetGoalPosition_Injected(VeltoEngine.AvatarIKGoal,VeltoEngine.Vector3&)");
InternalCallSlot<void(ShellPtr, AvatarIKGoal, Quaternion*)>
    s_AnimatorSetGoalRotation("VeltoEngine.Animator::SetGoalRotation_Injected(VeltoEngine.AvatarIKGoal,VeltoEngine.Quaternion&)");
InternalCallSlot<void(ShellPtr, AvatarIKGoal, float)>
    s_AnimatorSetGoalWeightPosition("VeltoEngine.Animator::SetGoalWeightPosition(VeltoEngine.AvatarIKGoal,System.Single)");
InternalCallSlot<void(ShellPtr, AvatarIKGoal, float)>
    s_AnimatorSetGoalWeightRotation("VeltoEngine.Animator::SetGoalWeightRotation(VeltoEngine.AvatarIKGoal,System.Single)");
InternalCallSlot<void(ShellPtr, Vector3*)>
    s_AnimatorSetLookAtPosition("VeltoEngine.Animator::SetLookAtPositionInternal_Injected(VeltoEngine.Vector3&)");
InternalCallSlot<void(ShellPtr, float, float, float, float, float)> s_AnimatorSetLookAtWeight(
    "VeltoEngine.Animator::SetLookAtWeightInternal(System.Single,System.Single,System.Single,System.Single,System.Single)");
InternalCallSlot<void(ShellPtr, int32_t, StateInfoIndex, AnimatorStateInfo*)> s_AnimatorGetStateInfo(
    "VeltoEngine.Animator::GetAnimatorStateInfo(System.Int32,VeltoEngine.StateInfoIndex,VeltoEngine.AnimatorStateInfo&)");
InternalCallSlot<void(ShellPtr, Vector3*)>
    s_AnimatorPivotPosition("VeltoEngine.Animator::get_pivotPosition_Injected(VeltoEngine.Vector3&)");
InternalCallSlot<void(ShellPtr, float)> s_AnimatorSetSpeed("VeltoEngine.Animator::set_speed(System.Single)");
InternalCallSlot<void(ShellPtr, int32_t, float, int32_t, float, float)>
    s_AnimatorCrossFade("VeltoEngine.Animator::CrossFade(System.Int32,System.Single,System.Int32,System.Single,System.Single)");
InternalCallSlot<Ref<managed::Object>(ShellPtr, int32_t)>
    s_AnimatorGetBoneTransform("VeltoEngine.Animator::GetBoneTransformInternal(System.Int32)");
InternalCallSlot<bool(ShellPtr)> s_AnimatorHasBoundPlayables("VeltoEngine.Animator::get_hasBoundPlayables()");
InternalCallSlot<int32_t(String*)> s_AnimatorStringToHash("VeltoEngine.Animator::StringToHash(System.String)");
InternalCallSlot<bool(ShellPtr)> s_AnimatorIsInIKPass("VeltoEngine.Animator::IsInIKPass()");
InternalCallSlot<bool(ShellPtr)> s_AnimatorLogWarnings("VeltoEngine.Animator::get_logWarnings()");
InternalCallSlot<int32_t(int32_t)> s_HumanTraitBoneIndex("VeltoEngine.HumanTrait::GetBoneIndexFromMono(System.Int32)");
} // namespace

// ---- Legacy animation ----

void AnimationState::set_normalizedTime(float value)
{
    s_StateSetNormalizedTime(this, value);
}

void AnimationState::set_speed(float value)
{
    s_StateSetSpeed(this, value);
}

void AnimationState::set_layer(int32_t value)
{
    s_StateSetLayer(this, value);
}

void AnimationState::AddMixingTransformRecursive(Transform* mix, bool recursive)
{
    s_StateAddMixingTransform(this, mix, recursive);
}

bool Animation::PlayNamedWithMode(String* animation, PlayMode mode)
{
    return s_AnimationPlay(this, animation, mode);
}

void Animation::CrossFadeFull(String* animation, float fadeLength, PlayMode mode)
{
    s_AnimationCrossFade(this, animation, fadeLength, mode);
}

bool Animation::PlayDefaultAnimation(PlayMode mode)
{
    return s_AnimationPlayDefault(this, mode);
}

Ref<AnimationState> Animation::GetState(String* name)
{
    return managed::As<AnimationState>(s_AnimationGetState(this, name).Get());
}

Ref<AnimationState> Animation::GetStateAtIndex(int32_t index)
{
    return managed::As<AnimationState>(s_AnimationGetStateAtIndex(this, index).Get());
}

int32_t Animation::GetStateCount()
{
    return s_AnimationGetStateCount(this);
}

bool Animation::get_animatePhysics()
{
    return s_AnimationAnimatePhysics(this);
}

Ref<managed::IEnumerator> Animation::GetEnumerator()
{
    return managed::New<Enumerator>(this);
}

bool Animation::Enumerator::MoveNext()
{
    const int32_t count = m_Outer->GetStateCount();
    ++m_CurrentIndex;
    return m_CurrentIndex < count;
}

Ref<managed::Object> Animation::Enumerator::GetCurrent()
{
    return m_Outer->GetStateAtIndex(m_CurrentIndex);
}

// ---- Animator ----

bool AnimatorStateInfo::IsName(String* name) const
{
    const int32_t hash = Animator::StringToHash(name);
    return hash == m_FullPathHash || hash == m_NameHash || hash == m_PathHash;
}

bool Animator::get_isHuman()
{
    return s_AnimatorIsHuman(this);
}

float Animator::GetFloatString(String* name)
{
    return s_AnimatorGetFloat(this, name);
}

void Animator::SetFloatString(String* name, float value)
{
    s_AnimatorSetFloat(this, name, value);
}

bool Animator::GetBoolString(String* name)
{
    return s_AnimatorGetBool(this, name);
}

void Animator::SetBoolString(String* name, bool value)
{
    s_AnimatorSetBool(this, name, value);
}

void Animator::SetTriggerString(String* name)
{
    s_AnimatorSetTrigger(this, name);
}

void Animator::ResetTriggerString(String* name)
{
    s_AnimatorResetTrigger(this, name);
}

Vector3 Animator::get_deltaPosition()
{
    Vector3 value{0.0f, 0.0f, 0.0f};
    s_AnimatorDeltaPosition(this, &value);
    return value;
}

void Animator::set_applyRootMotion(bool value)
{
    s_AnimatorApplyRootMotion(this, value);
}

int32_t Animator::get_updateMode()
{
    return s_AnimatorUpdateMode(this);
}

void Animator::CheckIfInIKPass()
{
    if (get_logWarnings() && !IsInIKPass())
        Debug::LogWarning(String::Create(AnimationTexts::kNotInIKPass).Get());
}

void Animator::SetIKPosition(AvatarIKGoal goal, Vector3 goalPosition)
{
    CheckIfInIKPass();
    s_AnimatorSetGoalPosition(this, goal, &goalPosition);
}

void Animator::SetIKRotation(AvatarIKGoal goal, Quaternion goalRotation)
{
    CheckIfInIKPass();
    s_AnimatorSetGoalRotation(this, goal, &goalRotation);
}

void Animator::SetIKPositionWeight(AvatarIKGoal goal, float value)
{
    CheckIfInIKPass();
    s_AnimatorSetGoalWeightPosition(this, goal, value);
}

void Animator::SetIKRotationWeight(AvatarIKGoal goal, float value)
{
    CheckIfInIKPass();
    s_AnimatorSetGoalWeightRotation(this, goal, value);
}

void Animator::SetLookAtPosition(Vector3 lookAtPosition)
{
    CheckIfInIKPass();
    s_AnimatorSetLookAtPosition(this, &lookAtPosition);
}

void Animator::SetLookAtWeight(float weight, float bodyWeight, float headWeight, float eyesWeight, float clampWeight)
{
    CheckIfInIKPass();
    s_AnimatorSetLookAtWeight(this, weight, bodyWeight, headWeight, eyesWeight, clampWeight);
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int32_t layerIndex)
{
    AnimatorStateInfo info;
    s_AnimatorGetStateInfo(this, layerIndex, StateInfoIndex::CurrentState, &info);
    return info;
}

Vector3 Animator::get_pivotPosition()
{
    Vector3 value{0.0f, 0.0f, 0.0f};
    s_AnimatorPivotPosition(this, &value);
    return value;
}

void Animator::set_speed(float value)
{
    s_AnimatorSetSpeed(this, value);
}

void Animator::CrossFadeName(String* stateName, float normalizedTransitionDuration, int32_t layer)
{
    CrossFadeNameFull(stateName, normalizedTransitionDuration, layer, -std::numeric_limits<float>::infinity(), 0.0f);
}

void Animator::CrossFadeNameOffset(String* stateName, float normalizedTransitionDuration, int32_t layer, float normalizedTimeOffset)
{
    CrossFadeNameFull(stateName, normalizedTransitionDuration, layer, normalizedTimeOffset, 0.0f);
}

void Animator::CrossFadeNameFull(String* stateName, float normalizedTransitionDuration, int32_t layer, float normalizedTimeOffset,
                                 float normalizedTransitionTime)
{
    CrossFade(StringToHash(stateName), normalizedTransitionDuration, layer, normalizedTimeOffset, normalizedTransitionTime);
}

void Animator::CrossFade(int32_t stateHashName, float normalizedTransitionDuration, int32_t layer, float normalizedTimeOffset,
                         float normalizedTransitionTime)
{
    s_AnimatorCrossFade(this, stateHashName, normalizedTransitionDuration, layer, normalizedTimeOffset, normalizedTransitionTime);
}

Ref<Transform> Animator::GetBoneTransform(int32_t humanBoneId)
{
    if (static_cast<uint32_t>(humanBoneId) >= kHumanBoneCount)
        managed::Raise<managed::IndexOutOfRangeException>(AnimationTexts::kBoneOutOfRange);
    return GetBoneTransformInternal(HumanTrait::GetBoneIndexFromMono(humanBoneId));
}

Ref<Transform> Animator::GetBoneTransformInternal(int32_t humanBoneId)
{
    return managed::As<Transform>(s_AnimatorGetBoneTransform(this, humanBoneId).Get());
}

bool Animator::get_hasBoundPlayables()
{
    return s_AnimatorHasBoundPlayables(this);
}

int32_t Animator::StringToHash(String* name)
{
    return s_AnimatorStringToHash(name);
}

bool Animator::IsInIKPass()
{
    return s_AnimatorIsInIKPass(this);
}

bool Animator::get_logWarnings()
{
    return s_AnimatorLogWarnings(this);
}

// ---- Events, traits, behaviours, override controllers ----

void AnimationEvent::Construct()
{
    m_Time = 0.0f;
    m_EventFunction = String::Create("");
    m_StringArg = String::Create("");
    m_ObjectArg = nullptr;
    m_FloatArg = 0.0f;
    m_IntArg = 0;
    m_SendOptions = 0;
    m_Source = 0;
    m_StateSender = nullptr;
}

int32_t HumanTrait::GetBoneIndexFromMono(int32_t humanId)
{
    return s_HumanTraitBoneIndex(humanId);
}

void AnimatorOverrideController::OnInvalidateOverrideController(AnimatorOverrideController* controller)
{
    if (controller == nullptr)
        managed::RaiseNullReferenceException(nullptr);
    if (controller->m_DirtyCallback)
        controller->m_DirtyCallback->Invoke();
}
} // namespace VeltoEngine
