/*
 * Answers the kit's questions about a figure's animation by forwarding them to the animation
 * module's Animator and Animation classes. The finders hand out plain behaviours, and each later
 * call casts its behaviour back to the class it needs; when the cast fails, the call returns a
 * fallback value or does nothing. The FigureAnimation bodies further down give the fallback
 * answers for the methods an implementation need not override. One static instance, which holds no
 * data of its own, is the seam's default.
 */
#include "App/Posing/Components/FigureAnimation.h"

#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Image.h"
#include "ScriptingApi/Animation/Animation.h"

namespace Posing
{
namespace
{
using VeltoEngine::Animation;
using VeltoEngine::Animator;

// The kit's questions answered by the animation module's classes; a
// behaviour that is not of the class asked about gets the base's answer.
// While the module's assembly is not loaded no animation is ever found.
class ModuleFigureAnimation final : public FigureAnimation
{
public:
    managed::Ref<VeltoEngine::Behaviour> FindAnimator(VeltoEngine::Component* where, bool includeActiveChildren) override
    {
        return Find<Animator>(where, includeActiveChildren);
    }
    managed::Ref<VeltoEngine::Behaviour> FindLegacyAnimation(VeltoEngine::Component* where, bool includeActiveChildren) override
    {
        return Find<Animation>(where, includeActiveChildren);
    }
    int32_t GetUpdateMode(VeltoEngine::Behaviour* animator) override
    {
        // As leaves the reference empty for a behaviour of another class, so a legacy animation
        // passed here reads as normal mode, that is, animated by frame and not by physics step.
        managed::Ref<Animator> found = managed::As<Animator>(animator);
        return found ? found->get_updateMode() : kUpdateModeNormal;
    }
    bool IsHuman(VeltoEngine::Behaviour* animator) override
    {
        managed::Ref<Animator> found = managed::As<Animator>(animator);
        return found && found->get_isHuman();
    }
    managed::Ref<VeltoEngine::Transform> GetBoneTransform(VeltoEngine::Behaviour* animator, int32_t humanBone) override
    {
        managed::Ref<Animator> found = managed::As<Animator>(animator);
        // The unsigned cast checks both bounds with one comparison: -1 becomes 4294967295 and is
        // refused like a number past the last bone, so the animator is asked only for bone numbers
        // in range.
        if (!found || static_cast<uint32_t>(humanBone) >= Animator::kHumanBoneCount)
            return nullptr;
        return found->GetBoneTransform(humanBone);
    }
    bool AnimatesPhysics(VeltoEngine::Behaviour* legacyAnimation) override
    {
        managed::Ref<Animation> found = managed::As<Animation>(legacyAnimation);
        return found && found->get_animatePhysics();
    }
    bool AddMixingTransform(VeltoEngine::Behaviour* legacyAnimation, managed::String* clipName, VeltoEngine::Transform* mixingTransform,
                            bool recursive) override
    {
        managed::Ref<Animation> found = managed::As<Animation>(legacyAnimation);
        // A behaviour that is no legacy animation and a clip name the animation lacks both end as
        // an empty state, so the one test below covers the two cases.
        managed::Ref<VeltoEngine::AnimationState> state = found ? found->GetState(clipName) : nullptr;
        if (!state)
            return false;
        state->AddMixingTransformRecursive(mixingTransform, recursive);
        return true;
    }
    void CrossFade(VeltoEngine::Behaviour* legacyAnimation, managed::String* clipName) override
    {
        if (managed::Ref<Animation> found = managed::As<Animation>(legacyAnimation))
            found->CrossFade(clipName);
    }
    VeltoEngine::Vector3 GetDeltaPosition(VeltoEngine::Behaviour* animator) override
    {
        managed::Ref<Animator> found = managed::As<Animator>(animator);
        // The qualified name runs the base body directly; an unqualified call would dispatch back
        // to this override and recurse without end.
        return found ? found->get_deltaPosition() : FigureAnimation::GetDeltaPosition(animator);
    }
    float GetFloat(VeltoEngine::Behaviour* animator, managed::String* name) override
    {
        managed::Ref<Animator> found = managed::As<Animator>(animator);
        return found ? found->GetFloat(name) : 0.0f;
    }
    void SetFloat(VeltoEngine::Behaviour* animator, managed::String* name, float value) override
    {
        if (managed::Ref<Animator> found = managed::As<Animator>(animator))
            found->SetFloat(name, value);
    }
    void SetBool(VeltoEngine::Behaviour* animator, managed::String* name, bool value) override
    {
        if (managed::Ref<Animator> found = managed::As<Animator>(animator))
            found->SetBool(name, value);
    }
    void SetSpeed(VeltoEngine::Behaviour* animator, float speed) override
    {
        if (managed::Ref<Animator> found = managed::As<Animator>(animator))
            found->set_speed(speed);
    }
    VeltoEngine::Vector3 GetPivotPosition(VeltoEngine::Behaviour* animator) override
    {
        managed::Ref<Animator> found = managed::As<Animator>(animator);
        return found ? found->get_pivotPosition() : FigureAnimation::GetPivotPosition(animator);
    }
    void SetLegacyStateSpeed(VeltoEngine::Behaviour* legacyAnimation, managed::String* clipName, float speed) override
    {
        managed::Ref<Animation> found = managed::As<Animation>(legacyAnimation);
        // The speed is set on the named clip's state alone, unlike SetSpeed, which changes the
        // playback of the whole animator.
        if (managed::Ref<VeltoEngine::AnimationState> state = found ? found->GetState(clipName) : nullptr)
            state->set_speed(speed);
    }
    void CrossFadeOver(VeltoEngine::Behaviour* legacyAnimation, managed::String* clipName, float seconds) override
    {
        // StopLayer ends only the clips that share the faded clip's layer, so clips on other
        // layers play on through the fade.
        if (managed::Ref<Animation> found = managed::As<Animation>(legacyAnimation))
            found->CrossFadeFull(clipName, seconds, VeltoEngine::PlayMode::StopLayer);
    }
    void SetApplyRootMotion(VeltoEngine::Behaviour* animator, bool apply) override
    {
        if (managed::Ref<Animator> found = managed::As<Animator>(animator))
            found->set_applyRootMotion(apply);
    }
    void CrossFadeState(VeltoEngine::Behaviour* animator, managed::String* stateName, float seconds, int32_t layer,
                        float normalizedTime) override
    {
        // The start time is passed on unchanged, so kKeepStateTime reaches the animator as
        // negative infinity and must not be clamped on the way.
        if (managed::Ref<Animator> found = managed::As<Animator>(animator))
            found->CrossFadeNameOffset(stateName, seconds, layer, normalizedTime);
    }
    void CrossFadeLegacyState(VeltoEngine::Behaviour* legacyAnimation, managed::String* stateName, float seconds, int32_t layer,
                              bool fromStart) override
    {
        managed::Ref<Animation> found = managed::As<Animation>(legacyAnimation);
        if (!found)
            return;
        // A name without a state skips the layer change and the rewind, but the cross-fade below
        // is still requested under that name.
        if (managed::Ref<VeltoEngine::AnimationState> state = found->GetState(stateName))
        {
            // The layer has to be set before the fade starts, because StopLayer works on the layer
            // the state is in at that time; moved afterwards, the state would stop the clips of
            // its old layer instead.
            state->set_layer(layer);
            // Without the rewind the state fades in from wherever its time last stood, which suits
            // a loop but would start a one-shot clip partway through.
            if (fromStart)
                state->set_normalizedTime(0.0f);
        }
        found->CrossFadeFull(stateName, seconds, VeltoEngine::PlayMode::StopLayer);
    }
    StateInfo GetCurrentState(VeltoEngine::Behaviour* animator, int32_t layer, managed::String* stateName) override
    {
        managed::Ref<Animator> found = managed::As<Animator>(animator);
        if (!found)
            return StateInfo{};
        const VeltoEngine::AnimatorStateInfo info = found->GetCurrentAnimatorStateInfo(layer);
        // The null test comes first so that IsName never sees a null name. The time counts
        // finished loops: 2.25 is a quarter of the way into the third pass, so a caller after the
        // place within the clip needs the fraction only.
        return StateInfo{stateName != nullptr && info.IsName(stateName), info.get_normalizedTime()};
    }
    void SetLookAt(VeltoEngine::Behaviour* animator, VeltoEngine::Vector3 position, float weight, float bodyWeight, float headWeight,
                   float eyesWeight, float clampWeight) override
    {
        managed::Ref<Animator> found = managed::As<Animator>(animator);
        if (!found)
            return;
        found->SetLookAtPosition(position);
        found->SetLookAtWeight(weight, bodyWeight, headWeight, eyesWeight, clampWeight);
    }
    void SetIkGoal(VeltoEngine::Behaviour* animator, int32_t goal, VeltoEngine::Vector3 position, VeltoEngine::Quaternion rotation,
                   float positionWeight, float rotationWeight) override
    {
        managed::Ref<Animator> found = managed::As<Animator>(animator);
        if (!found)
            return;
        // The number is cast without a range check, so the caller has to pass one of the four
        // goals, 0 to 3.
        const auto ikGoal = static_cast<VeltoEngine::AvatarIKGoal>(goal);
        found->SetIKPosition(ikGoal, position);
        found->SetIKRotation(ikGoal, rotation);
        found->SetIKPositionWeight(ikGoal, positionWeight);
        found->SetIKRotationWeight(ikGoal, rotationWeight);
    }

private:
    // The search behind both finders; T selects the class, and the result is returned as a plain
    // behaviour so that callers need no type of the animation module.
    template <class T> static managed::Ref<VeltoEngine::Behaviour> Find(VeltoEngine::Component* where, bool includeActiveChildren)
    {
        // The assembly test must stay ahead of the lookups, which need T's managed class from that
        // assembly. It is repeated on each search, so an assembly loaded later is noticed without
        // any reset.
        if (where == nullptr || managed::FindImage(VeltoEngine::kAnimationModuleAssembly) == nullptr)
            return nullptr;
        managed::Ref<T> found = where->GetComponent<T>();
        // The wider search runs only when the object itself has no such component, which is how
        // the object's own one wins over a descendant's.
        if (!found && includeActiveChildren)
            found = where->GetComponentInChildren<T>();
        return found;
    }
};

// It carries no state, so one instance can serve all callers, and its static storage keeps the
// reference that SeamDefault returns valid between calls.
ModuleFigureAnimation s_ModuleFigureAnimation;
} // namespace

bool FigureAnimation::AddMixingTransform(VeltoEngine::Behaviour*, managed::String*, VeltoEngine::Transform*, bool)
{
    return false;
}

void FigureAnimation::CrossFade(VeltoEngine::Behaviour*, managed::String*) {}

VeltoEngine::Vector3 FigureAnimation::GetDeltaPosition(VeltoEngine::Behaviour*)
{
    return VeltoEngine::Vector3(0.0f, 0.0f, 0.0f);
}

float FigureAnimation::GetFloat(VeltoEngine::Behaviour*, managed::String*)
{
    return 0.0f;
}

void FigureAnimation::SetFloat(VeltoEngine::Behaviour*, managed::String*, float) {}

void FigureAnimation::SetBool(VeltoEngine::Behaviour*, managed::String*, bool) {}

void FigureAnimation::SetSpeed(VeltoEngine::Behaviour*, float) {}

// Uses nothing but the behaviour's transform, so it works for a behaviour of any class; the
// module's override relies on this when its cast to Animator fails. A null animator gives the
// origin.
VeltoEngine::Vector3 FigureAnimation::GetPivotPosition(VeltoEngine::Behaviour* animator)
{
    if (animator == nullptr)
        return VeltoEngine::Vector3(0.0f, 0.0f, 0.0f);
    return managed::Cast<VeltoEngine::Transform>(animator->get_transform().Get())->get_position();
}

void FigureAnimation::SetLegacyStateSpeed(VeltoEngine::Behaviour*, managed::String*, float) {}

void FigureAnimation::CrossFadeOver(VeltoEngine::Behaviour*, managed::String*, float) {}

void FigureAnimation::SetApplyRootMotion(VeltoEngine::Behaviour*, bool) {}

void FigureAnimation::CrossFadeState(VeltoEngine::Behaviour*, managed::String*, float, int32_t, float) {}

void FigureAnimation::CrossFadeLegacyState(VeltoEngine::Behaviour*, managed::String*, float, int32_t, bool) {}

// The empty StateInfo takes the defaults of the struct, false and 0, the same answer the module's
// override gives for a behaviour that is no animator.
FigureAnimation::StateInfo FigureAnimation::GetCurrentState(VeltoEngine::Behaviour*, int32_t, managed::String*)
{
    return StateInfo{};
}

void FigureAnimation::SetLookAt(VeltoEngine::Behaviour*, VeltoEngine::Vector3, float, float, float, float, float) {}

void FigureAnimation::SetIkGoal(VeltoEngine::Behaviour*, int32_t, VeltoEngine::Vector3, VeltoEngine::Quaternion, float, float) {}

// The pointer is never read; its type alone separates this overload from a SeamDefault for another
// interface.
FigureAnimation& SeamDefault(const FigureAnimation*)
{
    return s_ModuleFigureAnimation;
}

} // namespace Posing
