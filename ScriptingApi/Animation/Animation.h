#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"
#include "Host/ManagedRuntime/Enumerator.h"
#include "Host/ManagedRuntime/Interface.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Animation/AnimationPlayables.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/ScriptableObject.h"
#include "ScriptingApi/Core/TrackedReference.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"

// "VeltoEngine.AnimationModule.dll": the legacy animation component with its
// states, the animator with its parameters, IK goals and state information,
// animation events, human traits, state-machine behaviours and the override
// controller's invalidation hook. Nearly every member is one internal call.
namespace VeltoEngine
{
inline constexpr const char* kAnimationModuleAssembly = "VeltoEngine.AnimationModule.dll";
extern const managed::AssemblyRegistration kAnimationModuleRegistration;

enum class PlayMode : int32_t
{
    StopLayer = 0,
    StopEveryLayer = 4,
};
enum class AvatarIKGoal : int32_t
{
    LeftFoot = 0,
    RightFoot = 1,
    LeftHand = 2,
    RightHand = 3,
};
enum class StateInfoIndex : int32_t
{
    CurrentState = 0,
    NextState = 1,
    ExitState = 2,
    InterruptedState = 3,
};
} // namespace VeltoEngine

MANAGED_ENUM(VeltoEngine::PlayMode)
MANAGED_ENUM(VeltoEngine::AvatarIKGoal)
MANAGED_ENUM(VeltoEngine::StateInfoIndex)

namespace VeltoEngine
{
// The module's own texts (docs/decisions/scriptingapi.md#the-animation-modules-texts).
struct AnimationTexts
{
    static constexpr const char* kNotInIKPass =
        "Setting an IK goal or the look-at target outside the IK pass (OnAnimatorIK); it takes effect, but belongs in that pass";
    static constexpr const char* kBoneOutOfRange = "The human bone id must be from 0 to 54 (HumanBodyBones counts 55)";
    static constexpr const char* kIncompatiblePlayableHandle =
        "The handle names a playable of another type; make the value from a handle of its own playable type";
    static constexpr const char* kControllerPlayableHandleSet =
        "The controller playable already holds a live handle; make a new value for another handle";
};

// The managed shell of one clip's state inside an animation component: the
// native state's address.
class AnimationState final : public TrackedReference
{
    MANAGED_CLASS(AnimationState, TrackedReference)

public:
    void set_normalizedTime(float value);
    void set_speed(float value);
    void set_layer(int32_t value);
    void AddMixingTransformRecursive(Transform* mix, bool recursive);
    void AddMixingTransform(Transform* mix) { AddMixingTransformRecursive(mix, true); }
};

class Animation final : public Behaviour, public managed::IEnumerable
{
    MANAGED_CLASS(Animation, Behaviour)

public:
    static constexpr float kDefaultFadeLength = 0.3f;

    // Visits the states by index, asking the count at every step.
    class Enumerator final : public managed::Object, public managed::IEnumerator
    {
        MANAGED_CLASS(Enumerator, managed::Object)

    public:
        Enumerator() = default;
        explicit Enumerator(Animation* outer) : m_Outer(outer) {}
        bool MoveNext() override;
        managed::Ref<managed::Object> GetCurrent() override;
        void Reset() override { m_CurrentIndex = -1; }

        managed::Ref<Animation> m_Outer;
        int32_t m_CurrentIndex = -1;
    };

    managed::Ref<AnimationState> GetStateByName(managed::String* name) { return GetState(name); }
    bool Play() { return PlayDefaultAnimation(PlayMode::StopLayer); }
    bool PlayWithMode(PlayMode mode) { return PlayDefaultAnimation(mode); }
    bool PlayNamed(managed::String* animation) { return PlayNamedWithMode(animation, PlayMode::StopLayer); }
    bool PlayNamedWithMode(managed::String* animation, PlayMode mode);
    void CrossFade(managed::String* animation) { CrossFadeFull(animation, kDefaultFadeLength, PlayMode::StopLayer); }
    void CrossFadeLength(managed::String* animation, float fadeLength) { CrossFadeFull(animation, fadeLength, PlayMode::StopLayer); }
    void CrossFadeFull(managed::String* animation, float fadeLength, PlayMode mode);
    bool PlayDefaultAnimation(PlayMode mode);
    managed::Ref<AnimationState> GetState(managed::String* name);
    managed::Ref<AnimationState> GetStateAtIndex(int32_t index);
    int32_t GetStateCount();
    bool get_animatePhysics();
    managed::Ref<managed::IEnumerator> GetEnumerator() override;
};

// The engine's description of one animator state: 36 bytes.
struct AnimatorStateInfo
{
    MANAGED_STRUCT(AnimatorStateInfo)

    // True when the name's hash is the full path's, the short name's or the
    // path's.
    bool IsName(managed::String* name) const;
    float get_normalizedTime() const { return m_NormalizedTime; }

    int32_t m_NameHash = 0;
    int32_t m_PathHash = 0;
    int32_t m_FullPathHash = 0;
    float m_NormalizedTime = 0.0f;
    // The five fields this side does not read.
    int32_t m_Unread0 = 0;
    int32_t m_Unread1 = 0;
    int32_t m_Unread2 = 0;
    int32_t m_Unread3 = 0;
    int32_t m_Unread4 = 0;
};
static_assert(sizeof(AnimatorStateInfo) == 36, "the engine writes 36-byte state records");

class Animator final : public Behaviour
{
    MANAGED_CLASS(Animator, Behaviour)

public:
    static constexpr uint32_t kHumanBoneCount = 55;

    bool get_isHuman();
    float GetFloat(managed::String* name) { return GetFloatString(name); }
    void SetFloat(managed::String* name, float value) { SetFloatString(name, value); }
    bool GetBool(managed::String* name) { return GetBoolString(name); }
    void SetBool(managed::String* name, bool value) { SetBoolString(name, value); }
    void SetTrigger(managed::String* name) { SetTriggerString(name); }
    void ResetTrigger(managed::String* name) { ResetTriggerString(name); }
    float GetFloatString(managed::String* name);
    void SetFloatString(managed::String* name, float value);
    bool GetBoolString(managed::String* name);
    void SetBoolString(managed::String* name, bool value);
    void SetTriggerString(managed::String* name);
    void ResetTriggerString(managed::String* name);

    Vector3 get_deltaPosition();
    void set_applyRootMotion(bool value);
    int32_t get_updateMode();
    void SetIKPosition(AvatarIKGoal goal, Vector3 goalPosition);
    void SetIKRotation(AvatarIKGoal goal, Quaternion goalRotation);
    void SetIKPositionWeight(AvatarIKGoal goal, float value);
    void SetIKRotationWeight(AvatarIKGoal goal, float value);
    void SetLookAtPosition(Vector3 lookAtPosition);
    void SetLookAtWeight(float weight, float bodyWeight, float headWeight, float eyesWeight, float clampWeight);
    void CheckIfInIKPass();
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int32_t layerIndex);
    Vector3 get_pivotPosition();
    void set_speed(float value);
    void CrossFadeName(managed::String* stateName, float normalizedTransitionDuration, int32_t layer);
    void CrossFadeNameOffset(managed::String* stateName, float normalizedTransitionDuration, int32_t layer, float normalizedTimeOffset);
    void CrossFadeNameFull(managed::String* stateName, float normalizedTransitionDuration, int32_t layer, float normalizedTimeOffset,
                           float normalizedTransitionTime);
    void CrossFade(int32_t stateHashName, float normalizedTransitionDuration, int32_t layer, float normalizedTimeOffset,
                   float normalizedTransitionTime);
    // Ids 0 to 54; any other raises System.IndexOutOfRangeException before
    // the engine is asked.
    managed::Ref<Transform> GetBoneTransform(int32_t humanBoneId);
    managed::Ref<Transform> GetBoneTransformInternal(int32_t humanBoneId);
    bool get_hasBoundPlayables();
    static int32_t StringToHash(managed::String* name);
    bool IsInIKPass();
    bool get_logWarnings();
};

class AnimationEvent final : public managed::Object
{
    MANAGED_CLASS(AnimationEvent, managed::Object)

public:
    void Construct();

    float m_Time = 0.0f;
    managed::Ref<managed::String> m_EventFunction;
    managed::Ref<managed::String> m_StringArg;
    managed::Ref<Object> m_ObjectArg;
    float m_FloatArg = 0.0f;
    int32_t m_IntArg = 0;
    int32_t m_SendOptions = 0;
    int32_t m_Source = 0;
    managed::Ref<AnimationState> m_StateSender;
};

class HumanTrait final : public managed::Object
{
    MANAGED_CLASS(HumanTrait, managed::Object)

public:
    static int32_t GetBoneIndexFromMono(int32_t humanId);
};

// The base of scripts on animator states; every message is empty here. Each
// comes in two forms: without and with the controller playable that runs the
// state machine.
class StateMachineBehaviour : public ScriptableObject
{
    MANAGED_CLASS(StateMachineBehaviour, ScriptableObject)

public:
    using ControllerPlayable = Animations::AnimatorControllerPlayable;

    virtual void OnStateEnter(Animator*, AnimatorStateInfo, int32_t) {}
    virtual void OnStateUpdate(Animator*, AnimatorStateInfo, int32_t) {}
    virtual void OnStateExit(Animator*, AnimatorStateInfo, int32_t) {}
    virtual void OnStateMove(Animator*, AnimatorStateInfo, int32_t) {}
    virtual void OnStateIK(Animator*, AnimatorStateInfo, int32_t) {}
    virtual void OnStateMachineEnter(Animator*, int32_t) {}
    virtual void OnStateMachineExit(Animator*, int32_t) {}
    virtual void OnStateEnter(Animator*, AnimatorStateInfo, int32_t, ControllerPlayable) {}
    virtual void OnStateUpdate(Animator*, AnimatorStateInfo, int32_t, ControllerPlayable) {}
    virtual void OnStateExit(Animator*, AnimatorStateInfo, int32_t, ControllerPlayable) {}
    virtual void OnStateMove(Animator*, AnimatorStateInfo, int32_t, ControllerPlayable) {}
    virtual void OnStateIK(Animator*, AnimatorStateInfo, int32_t, ControllerPlayable) {}
    virtual void OnStateMachineEnter(Animator*, int32_t, ControllerPlayable) {}
    virtual void OnStateMachineExit(Animator*, int32_t, ControllerPlayable) {}
};

class AnimatorOverrideController final : public Object
{
    MANAGED_CLASS(AnimatorOverrideController, Object)

public:
    using DirtyCallback = managed::Action<>;
    // The engine calls it by name when the controller changes.
    static void OnInvalidateOverrideController(AnimatorOverrideController* controller);

    managed::Ref<DirtyCallback> m_DirtyCallback;
};
} // namespace VeltoEngine
