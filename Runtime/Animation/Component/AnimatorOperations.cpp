/*
 * Serves scripting-style calls on an Animator: controller parameters, cross-fades, state queries,
 * bone lookup and humanoid IK goals. Parameter writes and cross-fades fan out to every controller
 * playable, while reads go to the first one alone. The IK setters write into the goals record the
 * Animator owns, and do nothing unless a human avatar is bound. Bad input is handled here by an
 * early return, a status value or a replacement number, so callers need no checks of their own for
 * a missing controller or a non-finite value.
 */
#include "Runtime/Animation/Component/AnimatorOperations.h"

#include <cmath>
#include <cstring>

#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Component/Animator.h"
#include "Runtime/Animation/Data/AvatarConstant.h"
#include "Runtime/Animation/Data/Skeleton.h"
#include "Runtime/Animation/Director/AnimationClipEventRange.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Humanoid/HumanBoneOrder.h"
#include "Runtime/Animation/Humanoid/HumanTables.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Utilities/Crc32.h"

namespace AnimatorOperations
{
namespace
{
// ORs the status bits of the individual calls, so a bit set by one controller survives even if the
// others succeed. With outputs but an empty controller list the loop does not run and the result
// is 0.
template <class Operation> uint32_t ForEveryController(Animator& animator, Operation operation)
{
    if (animator.GetOutputs().empty())
        return kAnimatorNoOutputs;
    uint32_t status = 0;
    // The downcast is unchecked: this list must hold nothing but AnimatorControllerPlayable
    // objects.
    for (AnimationPlayable* playable : animator.GetControllerPlayables())
        status |= operation(static_cast<AnimatorControllerPlayable&>(*playable));
    return status;
}

// The goals of a bound human avatar; null otherwise.
AnimatorIKGoals* HumanIKGoals(Animator& animator)
{
    const gestalo::AvatarConstant* avatar = animator.GetAvatarConstant();
    if (!animator.IsAvatarBound() || avatar == nullptr || !avatar->IsHuman())
        return nullptr;
    return &animator.GetIKGoals();
}

AnimatorIKGoal* HumanIKGoal(Animator& animator, int32_t goal)
{
    // The range test must come before the indexing below, since goal arrives unvalidated from the
    // public setters.
    if (goal < 0 || goal >= AnimatorIKGoals::kGoalCount)
        return nullptr;
    AnimatorIKGoals* goals = HumanIKGoals(animator);
    return goals != nullptr ? &goals->goals[goal] : nullptr;
}

float FiniteOrZero(float value)
{
    return std::isfinite(value) ? value : 0.0f;
}

bool IsFiniteRotation(const Quaternionf& q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// Null when there are no outputs or no controllers, so the getters report kAnimatorNoOutputs in
// both cases, whereas the setters do so for missing outputs only.
AnimatorControllerPlayable* FirstController(Animator& animator)
{
    if (animator.GetOutputs().empty() || animator.GetControllerPlayables().empty())
        return nullptr;
    return static_cast<AnimatorControllerPlayable*>(animator.GetControllerPlayables()[0]);
}
} // namespace

int32_t StringToHash(const char* name)
{
    if (name == nullptr)
        return 0;
    // The unsigned CRC is carried as a signed id and cast back by the parameter calls without
    // loss: 0xFFFFFFFF travels as -1 and becomes 0xFFFFFFFF again.
    return static_cast<int32_t>(ComputeCrc32(name, std::strlen(name)));
}

uint32_t SetFloatID(Animator& animator, int32_t id, float value)
{
    return ForEveryController(animator, [&](AnimatorControllerPlayable& c) { return c.SetFloat(static_cast<uint32_t>(id), value); });
}

uint32_t SetBoolID(Animator& animator, int32_t id, bool value)
{
    return ForEveryController(animator, [&](AnimatorControllerPlayable& c) { return c.SetBool(static_cast<uint32_t>(id), value); });
}

uint32_t SetTriggerID(Animator& animator, int32_t id)
{
    return ForEveryController(animator, [&](AnimatorControllerPlayable& c) { return c.SetTrigger(static_cast<uint32_t>(id)); });
}

uint32_t ResetTriggerID(Animator& animator, int32_t id)
{
    return ForEveryController(animator, [&](AnimatorControllerPlayable& c) { return c.ResetTrigger(static_cast<uint32_t>(id)); });
}

uint32_t GetFloatID(Animator& animator, int32_t id, float& value)
{
    // Set before the lookup so the caller gets a defined value even when there is no controller to
    // ask.
    value = 0.0f;
    AnimatorControllerPlayable* controller = FirstController(animator);
    return controller != nullptr ? controller->GetFloat(static_cast<uint32_t>(id), value) : static_cast<uint32_t>(kAnimatorNoOutputs);
}

uint32_t GetBoolID(Animator& animator, int32_t id, bool& value)
{
    value = false;
    AnimatorControllerPlayable* controller = FirstController(animator);
    return controller != nullptr ? controller->GetBool(static_cast<uint32_t>(id), value) : static_cast<uint32_t>(kAnimatorNoOutputs);
}
void CrossFade(Animator& animator, int32_t stateHash, float normalizedTransitionDuration, int32_t layer, float normalizedTimeOffset,
               float normalizedTransitionTime)
{
    GameObject* gameObject = animator.GetGameObjectPtr();
    // A default InstanceID means no controller is assigned. Every failed condition ends the call
    // silently, as there is no status to return.
    if (gameObject == nullptr || !gameObject->IsActive() || animator.GetControllerReference().GetInstanceID() == InstanceID() ||
        animator.GetControllerPlayable() == nullptr)
        return;
    for (AnimationPlayable* playable : animator.GetControllerPlayables())
        static_cast<AnimatorControllerPlayable&>(*playable).CrossFade(layer, static_cast<uint32_t>(stateHash), normalizedTimeOffset,
                                                                      normalizedTransitionDuration, normalizedTransitionTime);
}

// Without a controller, info is left untouched, so the caller must initialise it beforehand.
void GetAnimatorStateInfo(Animator& animator, int32_t layer, int32_t slot, AnimatorStateInfoRecord& info)
{
    if (AnimatorControllerPlayable* controller = FirstController(animator))
        controller->GetAnimatorStateInfo(layer, slot, info);
}

// Asks the avatar asset and not the bound state, so it can be true while the IK setters still
// ignore their input.
bool IsHuman(const Animator& animator)
{
    const Avatar* avatar = animator.GetAvatarAsset();
    return avatar != nullptr && avatar->IsHuman();
}

bool HasBoundPlayables(const Animator& animator)
{
    return !animator.GetOutputs().empty();
}

bool IsInIKPass(const Animator& animator)
{
    // Tests a single bit, so other busy flags may be set too: 0x5 gives true, 0x3 gives false.
    return (animator.GetBusyFlags() & 0x4u) != 0;
}

// Maps in three steps: human bone to human skeleton node, that to avatar skeleton node, that to
// transform. If the bone gives human node 3 and the index array holds 12 there, the result is slot
// 12.
Transform* GetBoneTransform(Animator& animator, int32_t humanBone)
{
    const gestalo::AvatarConstant* avatar = animator.GetAvatarBindings();
    if (avatar == nullptr || animator.GetAvatarAsset() == nullptr || !avatar->IsHuman())
        return nullptr;
    const int32_t humanNode = gestalo::GetAvatarSkeletonNodeForBone(avatar, humanBone);
    if (humanNode < 0 || static_cast<uint32_t>(humanNode) >= avatar->m_HumanSkeletonIndexCount)
        return nullptr;
    const int32_t node = avatar->m_HumanSkeletonIndexArray[humanNode];
    if (node < 0)
        return nullptr;
    const AnimatorSkeletonBindings& skeleton = animator.GetSkeletonBindings();
    // With a hierarchy the slots are indexed by node, and an unbound slot yields null. Without
    // one, only exposed transforms exist, so the list is searched for the node.
    if (animator.GetHasTransformHierarchy())
        return static_cast<size_t>(node) < skeleton.slots.size() ? skeleton.slots[static_cast<size_t>(node)] : nullptr;
    for (const AnimatorExposedTransform& exposed : skeleton.exposed)
        if (exposed.node == node)
            return exposed.transform;
    return nullptr;
}

void SetGoalPosition(Animator& animator, int32_t goal, const Vector3f& position)
{
    AnimatorIKGoal* target = HumanIKGoal(animator, goal);
    // A non-finite position is dropped and the previous goal stays in force.
    if (target != nullptr && IsFinite(position))
        target->position = position;
}

void SetGoalRotation(Animator& animator, int32_t goal, const Quaternionf& rotation)
{
    AnimatorIKGoal* target = HumanIKGoal(animator, goal);
    if (target == nullptr || !IsFiniteRotation(rotation))
        return;
    const gestalo::float4 axes = gestalo::human::GetGoalAxesRotation(goal);
    // Multiplying on the right by the conjugate removes the goal's own axes rotation, so the
    // stored value is relative to those axes.
    const Quaternionf turned = rotation * Conjugate(Quaternionf(axes.x, axes.y, axes.z, axes.w));
    // A product too large to normalise is as unusable as a non-finite one.
    const float squaredLength = SqrMagnitude(turned);
    // Finite components can still overflow when squared: 1e20 squared exceeds the float range. The
    // earlier rotation is then kept.
    if (!std::isfinite(squaredLength))
        return;
    // A near-zero product, such as from an all-zero quaternion, has no direction to normalise and
    // would divide by almost nothing, so identity is stored.
    target->rotation = squaredLength <= 1e-30f ? Quaternionf::identity() : Normalize(turned);
}

void SetGoalWeightPosition(Animator& animator, int32_t goal, float weight)
{
    // Unlike a bad position, a non-finite weight is stored as 0 instead of being ignored. Finite
    // weights are not clamped here.
    if (AnimatorIKGoal* target = HumanIKGoal(animator, goal))
        target->positionWeight = FiniteOrZero(weight);
}

void SetGoalWeightRotation(Animator& animator, int32_t goal, float weight)
{
    if (AnimatorIKGoal* target = HumanIKGoal(animator, goal))
        target->rotationWeight = FiniteOrZero(weight);
}

void SetLookAtPosition(Animator& animator, const Vector3f& position)
{
    AnimatorIKGoals* goals = HumanIKGoals(animator);
    if (goals != nullptr && IsFinite(position))
        goals->lookAtPosition = position;
}

void SetLookAtWeight(Animator& animator, float weight, float bodyWeight, float headWeight, float eyesWeight, float clampWeight)
{
    AnimatorIKGoals* goals = HumanIKGoals(animator);
    if (goals == nullptr)
        return;
    weight = FiniteOrZero(weight);
    // The overall weight is folded into each part: 0.5 with a body weight of 0.4 stores 0.2. The
    // outer check catches finite factors whose product overflows.
    goals->lookAtBodyWeight = FiniteOrZero(weight * FiniteOrZero(bodyWeight));
    goals->lookAtHeadWeight = FiniteOrZero(weight * FiniteOrZero(headWeight));
    goals->lookAtEyesWeight = FiniteOrZero(weight * FiniteOrZero(eyesWeight));
    // The clamp weight is stored unscaled by the overall weight.
    goals->lookAtClampWeight = FiniteOrZero(clampWeight);
}
} // namespace AnimatorOperations
