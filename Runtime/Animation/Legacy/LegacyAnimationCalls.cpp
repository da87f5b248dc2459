/*
 * Answers the LegacyAnimationServices calls with the native Animation component and its states.
 * Calls that take an Object cast it first and fall back to zero, false, null or no action when the
 * cast fails, while a state pointer is used without a check. State pointers leave through the
 * lookup calls as plain addresses and come back in the same form. One instance without data of its
 * own serves the seam from InstallLegacyAnimationCalls until RemoveLegacyAnimationCalls.
 */
#include "Runtime/Animation/Legacy/LegacyAnimationCalls.h"

#include "Runtime/Animation/Legacy/Animation.h"
#include "Runtime/Animation/Legacy/AnimationState.h"
#include "Runtime/Animation/Legacy/LegacyAnimationServices.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// The dynamic cast gives null both for a null object and for an object of another type, so callers
// need a single test.
Animation* AsAnimation(Object* object)
{
    return dynamic_cast<Animation*>(object);
}

// The pointer must not be null and must have started as an AnimationState pointer, such as one
// from StateAt; a void pointer carries no type to test.
AnimationState& AsState(void* state)
{
    return *static_cast<AnimationState*>(state);
}

class LegacyAnimationCalls final : public LegacyAnimationServices
{
public:
    void BuildStatesIfEmpty(Object* object) override
    {
        if (Animation* animation = AsAnimation(object))
            animation->BuildStates();
    }
    int32_t StateCount(Object* object) override
    {
        Animation* animation = AsAnimation(object);
        return animation != nullptr ? animation->GetStateCount() : 0;
    }
    void* StateAt(Object* object, int32_t index) override
    {
        // The index goes on unchecked here, so the caller keeps it below StateCount.
        Animation* animation = AsAnimation(object);
        return animation != nullptr ? animation->GetStateAtIndex(index) : nullptr;
    }
    void* StateNamed(Object* object, const core::string& name) override
    {
        Animation* animation = AsAnimation(object);
        return animation != nullptr ? animation->GetState(name) : nullptr;
    }
    ScriptingObjectRef ManagedState(void* state) override { return AsState(state).GetScriptingObject(); }

    void Play(Object* object, const core::string& name, int32_t playMode) override
    {
        if (Animation* animation = AsAnimation(object))
            animation->Play(name, playMode);
    }
    void CrossFade(Object* object, const core::string& name, float fadeLength, int32_t playMode) override
    {
        if (Animation* animation = AsAnimation(object))
            animation->CrossFade(name, fadeLength, playMode);
    }
    bool HasDefaultClip(Object* object) override
    {
        Animation* animation = AsAnimation(object);
        // True does not promise a state: DefaultClipState can still give null for a clip that has
        // none.
        return animation != nullptr && animation->GetClip() != nullptr;
    }
    void* DefaultClipState(Object* object) override
    {
        Animation* animation = AsAnimation(object);
        // A failed cast leaves clip null as well, so the test of clip below also covers a null
        // animation.
        AnimationClip* clip = animation != nullptr ? animation->GetClip() : nullptr;
        return clip != nullptr ? animation->GetStateByClip(clip) : nullptr;
    }
    void PlayState(Object* object, void* state, int32_t playMode) override
    {
        if (Animation* animation = AsAnimation(object))
            animation->PlayState(AsState(state), playMode);
    }
    bool AnimatePhysics(Object* object) override
    {
        Animation* animation = AsAnimation(object);
        return animation != nullptr && animation->GetAnimatePhysics();
    }

    // Normalized times scale by the end of the clip's range.
    float StateLength(void* state) override { return AsState(state).GetRange().second; }
    void SetStateTime(void* state, float time) override { AsState(state).SetTime(time); }
    void SetStateSpeed(void* state, float speed) override { AsState(state).SetSpeed(speed); }
    void SetStateLayer(void* state, int32_t layer) override { AsState(state).SetLayer(layer); }
    void AddMixingTransform(void* state, Transform* transform, bool recursive) override
    {
        // The state takes the transform by reference, so a null one has to stop here.
        if (transform != nullptr)
            AsState(state).AddMixingTransform(*transform, recursive);
    }
};

// Static storage keeps the address handed to the seam valid while the program runs.
LegacyAnimationCalls s_LegacyAnimationCalls;
} // namespace

void InstallLegacyAnimationCalls()
{
    Seam<LegacyAnimationServices>::Install(&s_LegacyAnimationCalls);
}

void RemoveLegacyAnimationCalls()
{
    Seam<LegacyAnimationServices>::Install(nullptr);
}
