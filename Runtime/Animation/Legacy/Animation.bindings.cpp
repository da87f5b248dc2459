/*
 * Carries script calls over to the native legacy component and its animation states. Each call
 * first resolves its managed receiver, which raises when nothing native is behind it, then
 * converts its arguments and forwards to the native method. State calls reach their target through
 * a pointer stored in the managed object, and states go back to scripts as their managed
 * counterparts.
 */
#include "Runtime/Animation/Legacy/Animation.bindings.h"

#include "Runtime/Animation/Legacy/Animation.h"
#include "Runtime/Animation/Legacy/AnimationState.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingPointerHolder.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// The legacy component behind the managed object; null when the object is
// no Animation, which answers as a component without states.
Animation* AnimationReceiver(ScriptingObjectPtr self)
{
    // The conversion raises for a missing object; the cast then gives null for an object of
    // another type, which the callers check for.
    return dynamic_cast<Animation*>(ScriptingObjectToNativeOrThrow(&self));
}

// The native state an AnimationState holds in its first field.
AnimationState& StateReceiver(ScriptingObjectPtr self)
{
    void* state = reinterpret_cast<void*>(ReadPointerHolderField(self));
    if (state == nullptr)
        RaiseNullReferenceException("GetRef");
    return *static_cast<AnimationState*>(state);
}

ScriptingObjectRef ManagedState(AnimationState* state)
{
    // An unknown state reaches the script as null and raises nothing.
    return state != nullptr ? state->GetScriptingObject() : ScriptingObjectRef(nullptr);
}
} // namespace

bool Animation_Play(ScriptingObjectPtr self, ScriptingStringPtr animation, int32_t mode)
{
    Animation* native = AnimationReceiver(self);
    const core::string name = ScriptingStringToString(animation);
    if (native == nullptr)
        return true;
    // A fade length of 0 makes the native cross-fade stop the other states outright and give the
    // named one full weight at once.
    if (mode == 1)
        native->Play(name, mode);
    else
        native->CrossFade(name, 0.0f, mode);
    // Also true for an unknown name, which the native side reports as an error message.
    return true;
}

void Animation_CrossFade(ScriptingObjectPtr self, ScriptingStringPtr animation, float fadeLength, int32_t mode)
{
    Animation* native = AnimationReceiver(self);
    const core::string name = ScriptingStringToString(animation);
    if (native != nullptr)
        native->CrossFade(name, fadeLength, mode);
}

bool Animation_PlayDefaultAnimation(ScriptingObjectPtr self, int32_t mode)
{
    Animation* native = AnimationReceiver(self);
    // One null covers both an object of another type and a component without a default clip.
    AnimationClip* clip = native != nullptr ? native->GetClip() : nullptr;
    if (clip == nullptr)
        return false;
    AnimationState* state = native->GetStateByClip(clip);
    if (state == nullptr)
    {
        EmitLog("Default clip could not be found in attached animations list.", kLogModeLog, __FILE__, __LINE__, native->GetInstanceID());
        return false;
    }
    native->PlayState(*state, mode);
    return true;
}

ScriptingObjectRef Animation_GetState(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    Animation* native = AnimationReceiver(self);
    const core::string stateName = ScriptingStringToString(name);
    return ManagedState(native != nullptr ? native->GetState(stateName) : nullptr);
}

ScriptingObjectRef Animation_GetStateAtIndex(ScriptingObjectPtr self, int32_t index)
{
    Animation* native = AnimationReceiver(self);
    const int32_t count = native != nullptr ? native->GetStateCount() : 0;
    // With a count of 0 every index is out of bounds, so native is not null once this check is
    // passed.
    if (index < 0 || index >= count)
        RaiseEngineException("Animation State out of bounds!");
    return ManagedState(native->GetStateAtIndex(index));
}

int32_t Animation_GetStateCount(ScriptingObjectPtr self)
{
    Animation* native = AnimationReceiver(self);
    // Counting makes the component build its states from the clip list if it has none yet.
    return native != nullptr ? native->GetStateCount() : 0;
}

bool Animation_get_animatePhysics(ScriptingObjectPtr self)
{
    Animation* native = AnimationReceiver(self);
    return native != nullptr && native->GetAnimatePhysics();
}

// Normalized times scale by the end of the clip's range.
void AnimationState_set_normalizedTime(ScriptingObjectPtr self, float value)
{
    AnimationState& state = StateReceiver(self);
    // With a range that ends at 2, the value 0.5 sets the time to 1. The value is not clamped
    // here.
    state.SetTime(value * state.GetRange().second);
}

void AnimationState_set_speed(ScriptingObjectPtr self, float value)
{
    StateReceiver(self).SetSpeed(value);
}

void AnimationState_set_layer(ScriptingObjectPtr self, int32_t value)
{
    StateReceiver(self).SetLayer(value);
}

void AnimationState_AddMixingTransform(ScriptingObjectPtr self, ScriptingObjectPtr mix, bool recursive)
{
    AnimationState& state = StateReceiver(self);
    // A null result leaves the state's mixing as it was.
    Transform* transform = ScriptingObjectToNativeOrThrow<Transform>(&mix);
    if (transform != nullptr)
        state.AddMixingTransform(*transform, recursive);
}
