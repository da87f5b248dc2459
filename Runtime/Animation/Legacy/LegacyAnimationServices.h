#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Ref.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/Seam.h"

class Object;
class Transform;

// What the internal calls of the legacy Animation component and its
// AnimationState need of the native component: the components are the
// managed objects' cached pointers, a state is the address an AnimationState
// managed object holds in its first field. The null default is "a component
// without states": no default clip, no state by name or index (count 0),
// play and cross-fade change nothing, animate-physics false.
class LegacyAnimationServices
{
public:
    virtual ~LegacyAnimationServices() = default;

    // Builds the state list (one state per clip) when it is empty.
    virtual void BuildStatesIfEmpty(Object* animation) { (void)animation; }
    virtual int32_t StateCount(Object* animation)
    {
        (void)animation;
        return 0;
    }
    // The state at the index (0 <= index < StateCount) or of the name; null
    // for none.
    virtual void* StateAt(Object* animation, int32_t index)
    {
        (void)animation;
        (void)index;
        return nullptr;
    }
    virtual void* StateNamed(Object* animation, const core::string& name)
    {
        (void)animation;
        (void)name;
        return nullptr;
    }
    // The managed AnimationState of the state, made on first use with the
    // animation record's class; null when it cannot be made.
    virtual ScriptingObjectRef ManagedState(void* state)
    {
        (void)state;
        return nullptr;
    }

    virtual void Play(Object* animation, const core::string& name, int32_t playMode)
    {
        (void)animation;
        (void)name;
        (void)playMode;
    }
    virtual void CrossFade(Object* animation, const core::string& name, float fadeLength, int32_t playMode)
    {
        (void)animation;
        (void)name;
        (void)fadeLength;
        (void)playMode;
    }
    // The component's default clip: whether it is set, and the state that
    // plays it (null when the clip is not among the states).
    virtual bool HasDefaultClip(Object* animation)
    {
        (void)animation;
        return false;
    }
    virtual void* DefaultClipState(Object* animation)
    {
        (void)animation;
        return nullptr;
    }
    virtual void PlayState(Object* animation, void* state, int32_t playMode)
    {
        (void)animation;
        (void)state;
        (void)playMode;
    }
    virtual bool AnimatePhysics(Object* animation)
    {
        (void)animation;
        return false;
    }

    virtual float StateLength(void* state)
    {
        (void)state;
        return 0.0f;
    }
    virtual void SetStateTime(void* state, float time)
    {
        (void)state;
        (void)time;
    }
    virtual void SetStateSpeed(void* state, float speed)
    {
        (void)state;
        (void)speed;
    }
    // Stores the layer and sets the layer-changed bit (2) of the dirty flags.
    virtual void SetStateLayer(void* state, int32_t layer)
    {
        (void)state;
        (void)layer;
    }
    virtual void AddMixingTransform(void* state, Transform* transform, bool recursive)
    {
        (void)state;
        (void)transform;
        (void)recursive;
    }
};
VELTO_SEAM(LegacyAnimationServices, GetLegacyAnimationServices, "")
