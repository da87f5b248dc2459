#pragma once

#include <cstdint>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/Seam.h"

class Object;
class Transform;

// What the internal calls of VeltoEngine.Animator and VeltoEngine.HumanTrait
// need of the native animator: the animators are the managed objects' cached
// pointers. Parameter operations take the parameter's hash and return a
// result code (1 success, 2 another type, 4 no such parameter, 16 driven by
// a curve, 64 no bound playables, 0 no controller playable); getters write
// their value only on success. The null default is "an animator with no
// controller that is not humanoid": parameter accesses fail with 64, queries
// answer zero, false and null, setters change nothing.
class AnimatorServices
{
public:
    enum ParameterResult : int32_t
    {
        kParameterNoControllerPlayable = 0,
        kParameterSucceeded = 1,
        kParameterTypeMismatch = 2,
        kParameterDoesNotExist = 4,
        kParameterControlledByCurve = 16,
        kParameterNoBoundPlayables = 64,
    };

    virtual ~AnimatorServices() = default;

    virtual bool IsHuman(Object* animator)
    {
        (void)animator;
        return false;
    }
    virtual Vector3f DeltaPosition(Object* animator)
    {
        (void)animator;
        return Vector3f(0.0f, 0.0f, 0.0f);
    }
    virtual void SetRootMovementApplied(Object* animator, bool applied)
    {
        (void)animator;
        (void)applied;
    }
    virtual int32_t UpdateMode(Object* animator)
    {
        (void)animator;
        return 0;
    }
    // Goals 0..3; the animator ignores others and values set without
    // humanoid IK data.
    virtual void SetGoalPosition(Object* animator, int32_t goal, const Vector3f& position)
    {
        (void)animator;
        (void)goal;
        (void)position;
    }
    virtual void SetGoalRotation(Object* animator, int32_t goal, const Quaternionf& rotation)
    {
        (void)animator;
        (void)goal;
        (void)rotation;
    }
    virtual void SetGoalWeightPosition(Object* animator, int32_t goal, float weight)
    {
        (void)animator;
        (void)goal;
        (void)weight;
    }
    virtual void SetGoalWeightRotation(Object* animator, int32_t goal, float weight)
    {
        (void)animator;
        (void)goal;
        (void)weight;
    }
    virtual void SetLookAtPosition(Object* animator, const Vector3f& position)
    {
        (void)animator;
        (void)position;
    }
    virtual void SetLookAtWeight(Object* animator, float weight, float body, float head, float eyes, float clamp)
    {
        (void)animator;
        (void)weight;
        (void)body;
        (void)head;
        (void)eyes;
        (void)clamp;
    }
    // Writes the managed AnimatorStateInfo record of the layer's state in
    // the slot (0 current, 1 next, 2 exit, 3 interrupted) to `record`; leaves
    // it as it is when no controller answers.
    virtual void GetAnimatorStateInfo(Object* animator, int32_t layer, int32_t which, void* record)
    {
        (void)animator;
        (void)layer;
        (void)which;
        (void)record;
    }
    virtual Vector3f PivotPosition(Object* animator)
    {
        (void)animator;
        return Vector3f(0.0f, 0.0f, 0.0f);
    }
    virtual void SetSpeed(Object* animator, float speed)
    {
        (void)animator;
        (void)speed;
    }
    virtual void CrossFade(Object* animator, int32_t layer, int32_t stateHash, float timeOffset, float transitionDuration, float transitionTime)
    {
        (void)animator;
        (void)layer;
        (void)stateHash;
        (void)timeOffset;
        (void)transitionDuration;
        (void)transitionTime;
    }
    // The transform of the human bone; null when none or not humanoid.
    virtual Transform* BoneTransform(Object* animator, int32_t humanBone)
    {
        (void)animator;
        (void)humanBone;
        return nullptr;
    }
    virtual bool HasBoundPlayables(Object* animator)
    {
        (void)animator;
        return false;
    }
    virtual bool IsInIKPass(Object* animator)
    {
        (void)animator;
        return false;
    }
    virtual bool LogWarnings(Object* animator)
    {
        (void)animator;
        return false;
    }

    virtual int32_t SetFloatID(Object* animator, int32_t id, float value)
    {
        (void)animator;
        (void)id;
        (void)value;
        return kParameterNoBoundPlayables;
    }
    virtual int32_t GetFloatID(Object* animator, int32_t id, float* value)
    {
        (void)animator;
        (void)id;
        (void)value;
        return kParameterNoBoundPlayables;
    }
    virtual int32_t SetBoolID(Object* animator, int32_t id, bool value)
    {
        (void)animator;
        (void)id;
        (void)value;
        return kParameterNoBoundPlayables;
    }
    virtual int32_t GetBoolID(Object* animator, int32_t id, bool* value)
    {
        (void)animator;
        (void)id;
        (void)value;
        return kParameterNoBoundPlayables;
    }
    virtual int32_t SetTriggerID(Object* animator, int32_t id)
    {
        (void)animator;
        (void)id;
        return kParameterNoBoundPlayables;
    }
    virtual int32_t ResetTriggerID(Object* animator, int32_t id)
    {
        (void)animator;
        (void)id;
        return kParameterNoBoundPlayables;
    }

    // The engine's bone index of the scripting human bone number (0..54);
    // -1 without the animation module's human description.
    virtual int32_t BoneIndexFromMono(int32_t humanBone)
    {
        (void)humanBone;
        return -1;
    }
};
VELTO_SEAM(AnimatorServices, GetAnimatorServices, "")
