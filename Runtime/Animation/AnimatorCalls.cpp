/*
 * Implements AnimatorServices on Animator objects and installs it in the engine's seam. An
 * override that takes an Object first narrows it with AsAnimator, then forwards to the Animator
 * itself or to AnimatorOperations. For an object that isn't an Animator, calls without a result do
 * nothing and the others give false, null or the base class's answer. A single instance without
 * state serves all calls, and the seam holds its address from InstallAnimatorCalls until it is
 * removed or replaced.
 */
#include "Runtime/Animation/AnimatorCalls.h"

#include <cstring>

#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorOperations.h"
#include "Runtime/Animation/AnimatorServices.h"
#include "Runtime/Animation/Director/AnimationClipEventRange.h"
#include "Runtime/Animation/Humanoid/HumanBoneOrder.h"

namespace
{
// The type test has to come before the static_cast, which checks nothing at run time. Null and
// objects of other types both come out as null, so callers need only one test.
Animator* AsAnimator(Object* object)
{
    return object != nullptr && object->IsDerivedFrom<Animator>() ? static_cast<Animator*>(object) : nullptr;
}

class AnimatorCallServices final : public AnimatorServices
{
public:
    bool IsHuman(Object* object) override
    {
        Animator* animator = AsAnimator(object);
        // The && stops at a null animator, so the dereference on its right is not reached and the
        // answer is false.
        return animator != nullptr && AnimatorOperations::IsHuman(*animator);
    }
    Vector3f DeltaPosition(Object* object) override
    {
        Animator* animator = AsAnimator(object);
        // The qualified name calls the base version directly. An unqualified call would land in
        // this override again and recurse without end for an object that isn't an Animator.
        return animator != nullptr ? animator->GetRootMotion().deltaPosition : AnimatorServices::DeltaPosition(object);
    }
    void SetRootMovementApplied(Object* object, bool applied) override
    {
        // With no result to return, a receiver of another type is passed over silently; the other
        // void setters follow the same pattern.
        if (Animator* animator = AsAnimator(object))
            animator->SetApplyRootMotion(applied);
    }
    int32_t UpdateMode(Object* object) override
    {
        Animator* animator = AsAnimator(object);
        return animator != nullptr ? static_cast<int32_t>(animator->GetUpdateMode()) : AnimatorServices::UpdateMode(object);
    }
    void SetGoalPosition(Object* object, int32_t goal, const Vector3f& position) override
    {
        if (Animator* animator = AsAnimator(object))
            AnimatorOperations::SetGoalPosition(*animator, goal, position);
    }
    void SetGoalRotation(Object* object, int32_t goal, const Quaternionf& rotation) override
    {
        if (Animator* animator = AsAnimator(object))
            AnimatorOperations::SetGoalRotation(*animator, goal, rotation);
    }
    void SetGoalWeightPosition(Object* object, int32_t goal, float weight) override
    {
        if (Animator* animator = AsAnimator(object))
            AnimatorOperations::SetGoalWeightPosition(*animator, goal, weight);
    }
    void SetGoalWeightRotation(Object* object, int32_t goal, float weight) override
    {
        if (Animator* animator = AsAnimator(object))
            AnimatorOperations::SetGoalWeightRotation(*animator, goal, weight);
    }
    void SetLookAtPosition(Object* object, const Vector3f& position) override
    {
        if (Animator* animator = AsAnimator(object))
            AnimatorOperations::SetLookAtPosition(*animator, position);
    }
    void SetLookAtWeight(Object* object, float weight, float body, float head, float eyes, float clamp) override
    {
        if (Animator* animator = AsAnimator(object))
            AnimatorOperations::SetLookAtWeight(*animator, weight, body, head, eyes, clamp);
    }
    // The managed record has the engine record's layout; it is written
    // only when a controller answers.
    void GetAnimatorStateInfo(Object* object, int32_t layer, int32_t which, void* record) override
    {
        Animator* animator = AsAnimator(object);
        if (animator == nullptr || record == nullptr)
            return;
        // The local copy gives a typed, aligned object whatever the void pointer refers to. It is
        // filled from the record first, so if the operation leaves info alone, the copy back
        // writes the same bytes again. record must span at least sizeof(info) bytes.
        AnimatorStateInfoRecord info;
        std::memcpy(&info, record, sizeof(info));
        AnimatorOperations::GetAnimatorStateInfo(*animator, layer, which, info);
        std::memcpy(record, &info, sizeof(info));
    }
    Vector3f PivotPosition(Object* object) override
    {
        Animator* animator = AsAnimator(object);
        return animator != nullptr ? animator->GetRootMotion().pivotPosition : AnimatorServices::PivotPosition(object);
    }
    void SetSpeed(Object* object, float speed) override
    {
        if (Animator* animator = AsAnimator(object))
            animator->SetSpeed(speed);
    }
    void CrossFade(Object* object, int32_t layer, int32_t stateHash, float timeOffset, float transitionDuration,
                   float transitionTime) override
    {
        // The argument order changes here: layer 1, a hash, offset 0.5, duration 0.25 and time 0
        // leave as the hash, 0.25, 1, 0.5, 0. The compiler accepts swapped floats or swapped
        // integers, so a change to either signature needs this line checked.
        if (Animator* animator = AsAnimator(object))
            AnimatorOperations::CrossFade(*animator, stateHash, transitionDuration, layer, timeOffset, transitionTime);
    }
    Transform* BoneTransform(Object* object, int32_t humanBone) override
    {
        Animator* animator = AsAnimator(object);
        // Null is also the answer for an object that isn't an Animator;
        // Animator_GetBoneTransformInternal turns it into a null managed reference.
        return animator != nullptr ? AnimatorOperations::GetBoneTransform(*animator, humanBone) : nullptr;
    }
    bool HasBoundPlayables(Object* object) override
    {
        Animator* animator = AsAnimator(object);
        return animator != nullptr && AnimatorOperations::HasBoundPlayables(*animator);
    }
    bool IsInIKPass(Object* object) override
    {
        Animator* animator = AsAnimator(object);
        return animator != nullptr && AnimatorOperations::IsInIKPass(*animator);
    }
    bool LogWarnings(Object* object) override
    {
        Animator* animator = AsAnimator(object);
        return animator != nullptr ? animator->GetLogWarnings() : AnimatorServices::LogWarnings(object);
    }

    int32_t SetFloatID(Object* object, int32_t id, float value) override
    {
        Animator* animator = AsAnimator(object);
        // Both branches yield a status number, so the caller gets one even when the object isn't
        // an Animator; the base class then chooses it.
        return animator != nullptr ? Status(AnimatorOperations::SetFloatID(*animator, id, value))
                                   : AnimatorServices::SetFloatID(object, id, value);
    }
    int32_t GetFloatID(Object* object, int32_t id, float* value) override
    {
        Animator* animator = AsAnimator(object);
        // value is tested together with the animator because the operation takes a reference, and
        // binding one through a null pointer is undefined behaviour.
        if (animator == nullptr || value == nullptr)
            return AnimatorServices::GetFloatID(object, id, value);
        return Status(AnimatorOperations::GetFloatID(*animator, id, *value));
    }
    int32_t SetBoolID(Object* object, int32_t id, bool value) override
    {
        Animator* animator = AsAnimator(object);
        return animator != nullptr ? Status(AnimatorOperations::SetBoolID(*animator, id, value))
                                   : AnimatorServices::SetBoolID(object, id, value);
    }
    int32_t GetBoolID(Object* object, int32_t id, bool* value) override
    {
        Animator* animator = AsAnimator(object);
        if (animator == nullptr || value == nullptr)
            return AnimatorServices::GetBoolID(object, id, value);
        return Status(AnimatorOperations::GetBoolID(*animator, id, *value));
    }
    int32_t SetTriggerID(Object* object, int32_t id) override
    {
        Animator* animator = AsAnimator(object);
        return animator != nullptr ? Status(AnimatorOperations::SetTriggerID(*animator, id)) : AnimatorServices::SetTriggerID(object, id);
    }
    int32_t ResetTriggerID(Object* object, int32_t id) override
    {
        Animator* animator = AsAnimator(object);
        return animator != nullptr ? Status(AnimatorOperations::ResetTriggerID(*animator, id))
                                   : AnimatorServices::ResetTriggerID(object, id);
    }

    // Takes no Object, so the AsAnimator step falls away: the mapping does not depend on a
    // particular animator.
    int32_t BoneIndexFromMono(int32_t humanBone) override { return gestalo::GetBoneIndexFromMono(humanBone); }

private:
    // Changes the type but not the code for small values, so the numbers AnimatorOperations
    // returns must agree with the kParameter constants that the bindings compare against.
    static int32_t Status(uint32_t status) { return static_cast<int32_t>(status); }
};

// Static storage keeps the address given to the seam valid without an allocation to release. The
// class has no data members, so one instance can serve different animators.
AnimatorCallServices s_AnimatorCalls;
} // namespace

// The scripting bone numbers map through the bone order the module's
// start-up builds.
void InstallAnimatorCalls()
{
    // Replaces whatever was installed before and keeps no record of it, so removal leaves the seam
    // empty and restores nothing.
    Seam<AnimatorServices>::Install(&s_AnimatorCalls);
}

void RemoveAnimatorCalls()
{
    // The seam is cleared only while it still holds this instance. Services installed later by
    // other code stay in place, and a second call changes nothing.
    if (Seam<AnimatorServices>::GetInstalled() == &s_AnimatorCalls)
        Seam<AnimatorServices>::Install(nullptr);
}
