#include "Runtime/Animation/AnimatorOperations.h"

#include <cstring>

#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Utilities/Crc32.h"

namespace AnimatorOperations
{
namespace
{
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
    if (animator.GetOutputs().empty() || animator.GetControllerPlayables().empty())
        return nullptr;
    return static_cast<AnimatorControllerPlayable*>(animator.GetControllerPlayables()[0]);
}
} // namespace

int32_t StringToHash(const char* name)
{
    if (name == nullptr)
        return 0;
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
} // namespace AnimatorOperations
