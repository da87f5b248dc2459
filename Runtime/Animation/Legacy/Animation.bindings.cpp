#include "Runtime/Animation/Legacy/Animation.bindings.h"

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingPointerHolder.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Transform/Transform.h"

namespace
{
Object* AnimationReceiver(ScriptingObjectPtr self)
{
    return ScriptingObjectToNativeOrThrow(&self);
}

// The native state an AnimationState holds in its first field.
void* StateReceiver(ScriptingObjectPtr self)
{
    void* state = reinterpret_cast<void*>(ReadPointerHolderField(self));
    if (state == nullptr)
        RaiseNullReferenceException("GetRef");
    return state;
}
} // namespace

bool Animation_Play(ScriptingObjectPtr self, ScriptingStringPtr animation, int32_t mode)
{
    Object* native = AnimationReceiver(self);
    const core::string name = ScriptingStringToString(animation);
    LegacyAnimationServices& animations = GetLegacyAnimationServices();
    if (mode == 1)
        animations.Play(native, name, mode);
    else
        animations.CrossFade(native, name, 0.0f, mode);
    return true;
}

void Animation_CrossFade(ScriptingObjectPtr self, ScriptingStringPtr animation, float fadeLength, int32_t mode)
{
    Object* native = AnimationReceiver(self);
    GetLegacyAnimationServices().CrossFade(native, ScriptingStringToString(animation), fadeLength, mode);
}

bool Animation_PlayDefaultAnimation(ScriptingObjectPtr self, int32_t mode)
{
    Object* native = AnimationReceiver(self);
    LegacyAnimationServices& animations = GetLegacyAnimationServices();
    if (!animations.HasDefaultClip(native))
        return false;
    void* state = animations.DefaultClipState(native);
    if (state == nullptr)
    {
        EmitLog("Default clip could not be found in attached animations list.", kLogModeLog, __FILE__, __LINE__, native->GetInstanceID());
        return false;
    }
    animations.PlayState(native, state, mode);
    return true;
}

ScriptingObjectRef Animation_GetState(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    Object* native = AnimationReceiver(self);
    LegacyAnimationServices& animations = GetLegacyAnimationServices();
    void* state = animations.StateNamed(native, ScriptingStringToString(name));
    if (state == nullptr)
        return nullptr;
    return animations.ManagedState(state);
}

ScriptingObjectRef Animation_GetStateAtIndex(ScriptingObjectPtr self, int32_t index)
{
    Object* native = AnimationReceiver(self);
    LegacyAnimationServices& animations = GetLegacyAnimationServices();
    animations.BuildStatesIfEmpty(native);
    if (index < 0 || index >= animations.StateCount(native))
        RaiseEngineException("Animation State out of bounds!");
    void* state = animations.StateAt(native, index);
    if (state == nullptr)
        return nullptr;
    return animations.ManagedState(state);
}

int32_t Animation_GetStateCount(ScriptingObjectPtr self)
{
    Object* native = AnimationReceiver(self);
    LegacyAnimationServices& animations = GetLegacyAnimationServices();
    animations.BuildStatesIfEmpty(native);
    return animations.StateCount(native);
}

bool Animation_get_animatePhysics(ScriptingObjectPtr self)
{
    return GetLegacyAnimationServices().AnimatePhysics(AnimationReceiver(self));
}

void AnimationState_set_normalizedTime(ScriptingObjectPtr self, float value)
{
    void* state = StateReceiver(self);
    LegacyAnimationServices& animations = GetLegacyAnimationServices();
    animations.SetStateTime(state, value * animations.StateLength(state));
}

void AnimationState_set_speed(ScriptingObjectPtr self, float value)
{
    GetLegacyAnimationServices().SetStateSpeed(StateReceiver(self), value);
}

void AnimationState_set_layer(ScriptingObjectPtr self, int32_t value)
{
    GetLegacyAnimationServices().SetStateLayer(StateReceiver(self), value);
}

void AnimationState_AddMixingTransform(ScriptingObjectPtr self, ScriptingObjectPtr mix, bool recursive)
{
    void* state = StateReceiver(self);
    Transform* transform = ScriptingObjectToNativeOrThrow<Transform>(&mix);
    GetLegacyAnimationServices().AddMixingTransform(state, transform, recursive);
}
