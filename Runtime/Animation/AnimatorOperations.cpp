/*
 * Carries script-level parameter, cross-fade and state requests to the controller playables behind
 * an Animator. Setters run on each controller playable and merge the status codes, while getters
 * and state queries ask just the first one. The parameter and state paths look at the Animator's
 * outputs before touching a controller, and CrossFade has its own, stricter gate. Nothing is
 * cached here, so each call works on the playables the Animator has at that moment.
 */
#include "Runtime/Animation/AnimatorOperations.h"

#include <cstring>

#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Director/AnimationClipEventRange.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Utilities/Crc32.h"

namespace AnimatorOperations
{
namespace
{
// Codes are merged as bits: if one controller answers 1 and another 4, the result is 5, so callers
// must test bits instead of comparing for equality. With outputs but no controller playables the
// loop does not run and the answer is 0.
template <class Operation> uint32_t ForEveryController(Animator& animator, Operation operation)
{
    if (animator.GetOutputs().empty())
        return kAnimatorNoOutputs;
    uint32_t status = 0;
    for (AnimationPlayable* playable : animator.GetControllerPlayables())
        status |= operation(static_cast<AnimatorControllerPlayable&>(*playable));
    return status;
}

AnimatorControllerPlayable* FirstController(Animator& animator)
{
    // The second emptiness test guards the [0] below.
    if (animator.GetOutputs().empty() || animator.GetControllerPlayables().empty())
        return nullptr;
    return static_cast<AnimatorControllerPlayable*>(animator.GetControllerPlayables()[0]);
}
} // namespace

int32_t StringToHash(const char* name)
{
    if (name == nullptr)
        return 0;
    // A hash with its top bit set becomes a negative id, for example 0xFFFFFFFF becomes -1. The
    // casts back to uint32_t in the functions below restore the same bits.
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
    // Cleared before the lookup so the caller has a defined value even when no controller is
    // asked.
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
    // The null test must come first because IsActive is called through the pointer. A controller
    // reference equal to a default InstanceID counts as having no controller.
    if (gameObject == nullptr || !gameObject->IsActive() || animator.GetControllerReference().GetInstanceID() == InstanceID() ||
        animator.GetControllerPlayable() == nullptr)
        return;
    // The playable takes the layer first and the offset before the duration, unlike this
    // function's parameters. Swapped arguments of the same type would still compile.
    for (AnimationPlayable* playable : animator.GetControllerPlayables())
        static_cast<AnimatorControllerPlayable&>(*playable).CrossFade(layer, static_cast<uint32_t>(stateHash), normalizedTimeOffset,
                                                                      normalizedTransitionDuration, normalizedTransitionTime);
}

void GetAnimatorStateInfo(Animator& animator, int32_t layer, int32_t slot, AnimatorStateInfoRecord& info)
{
    if (AnimatorControllerPlayable* controller = FirstController(animator))
        controller->GetAnimatorStateInfo(layer, slot, info);
}

bool IsHuman(const Animator& animator)
{
    const Avatar* avatar = animator.GetAvatarAsset();
    // An avatar whose constant was refused on reading also answers false, since Avatar::IsHuman
    // goes through GetConstant.
    return avatar != nullptr && avatar->IsHuman();
}

bool HasBoundPlayables(const Animator& animator)
{
    return !animator.GetOutputs().empty();
}

bool IsInIKPass(const Animator& animator)
{
    return (animator.GetBusyFlags() & 0x4u) != 0;
}
} // namespace AnimatorOperations
