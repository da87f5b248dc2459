/*
 * Turns authored curves, multipliers and timed events into changes on an IK solver and on the
 * scene. Initiate, run from Start, derives the interaction's length and collects the targets that
 * GetTarget searches later. For a given time, Apply samples the weight curves, then the
 * multipliers that borrow those curves, and sends each number through ApplyValue, which finds the
 * effector or chain by kind and blends or adds into it. Timed events stand apart from this path:
 * their Activate runs animation actions and messages, and the caller decides when the time has
 * come.
 */
#include "App/Posing/Interaction/InteractionObjectComponent.h"

#include <string>

#include "App/Posing/Components/FigureAnimation.h"
#include "App/Posing/Interaction/EffectorLookup.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/Kit/IkLog.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/PosingKit.h"
#include "App/Posing/Solvers/IkSolverBase.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Mathf.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/ScriptAttributes.h"

namespace Posing
{
using managed::Ref;
using VeltoEngine::Mathf;
using VeltoEngine::Quaternion;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

void IEffectorLookup::Describe(managed::ClassBuilder<IEffectorLookup>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "IEffectorLookup", kAppAssembly);
    d.Method<&IEffectorLookup::GetEffectorOfKind>("GetEffectorOfKind", kMethodPublic | kMethodVirtual | kMethodAbstract).Params({"kind"});
    d.Method<&IEffectorLookup::GetChainOfEffectorKind>("GetChainOfEffectorKind", kMethodPublic | kMethodVirtual | kMethodAbstract)
        .Params({"kind"});
}
MANAGED_CLASS_DEFINE(IEffectorLookup)

Ref<FullBodyEffector> EffectorOfKind(IkSolverBase* solver, int32_t kind)
{
    // The cast is the test for effectors: a solver that does not implement IEffectorLookup yields
    // null here, and the caller gets null instead of an effector. ApplyValue relies on that to
    // skip such solvers.
    const Ref<IEffectorLookup> lookup = managed::As<IEffectorLookup>(solver);
    return lookup ? lookup->GetEffectorOfKind(kind) : nullptr;
}

Ref<BodyChain> ChainOfEffectorKind(IkSolverBase* solver, int32_t kind)
{
    const Ref<IEffectorLookup> lookup = managed::As<IEffectorLookup>(solver);
    return lookup ? lookup->GetChainOfEffectorKind(kind) : nullptr;
}

void InteractionWeightCurve::Describe(managed::ClassBuilder<InteractionWeightCurve>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "InteractionWeightCurve", kAppAssembly).Flags(kTypeSealed).Serializable();
    d.Field("kind", &InteractionWeightCurve::kind, kFieldPublic);
    d.Field("curve", &InteractionWeightCurve::curve, kFieldPublic);
    d.Method<&InteractionWeightCurve::GetValue>("GetValue").Params({"time"});
}
MANAGED_CLASS_DEFINE(InteractionWeightCurve)

float InteractionWeightCurve::GetValue(float time)
{
    return curve ? curve->Evaluate(time) : 0.0f;
}

void InteractionMultiplier::Describe(managed::ClassBuilder<InteractionMultiplier>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "InteractionMultiplier", kAppAssembly).Flags(kTypeSealed).Serializable();
    d.Field("sourceKind", &InteractionMultiplier::sourceKind, kFieldPublic);
    d.Field("multiplier", &InteractionMultiplier::multiplier, kFieldPublic);
    d.Field("resultKind", &InteractionMultiplier::resultKind, kFieldPublic);
    d.Method<&InteractionMultiplier::GetValue>("GetValue").Params({"weightCurve", "time"});
}
MANAGED_CLASS_DEFINE(InteractionMultiplier)

float InteractionMultiplier::GetValue(InteractionWeightCurve* weightCurve, float time)
{
    // weightCurve is used without a check, so callers pass an entry found by GetWeightCurveIndex,
    // which skips null entries. A curve at 0.8 with a multiplier of 0.5 gives 0.4.
    return weightCurve->GetValue(time) * multiplier;
}

void InteractionAnimationAction::Describe(managed::ClassBuilder<InteractionAnimationAction>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "InteractionAnimationAction", kAppAssembly).Flags(kTypeSealed).Serializable();
    d.Field("animator", &InteractionAnimationAction::animator, kFieldPublic);
    d.Field("legacyAnimation", &InteractionAnimationAction::legacyAnimation, kFieldPublic);
    d.Field("stateName", &InteractionAnimationAction::stateName, kFieldPublic);
    d.Field("crossFadeSeconds", &InteractionAnimationAction::crossFadeSeconds, kFieldPublic);
    d.Field("layer", &InteractionAnimationAction::layer, kFieldPublic);
    d.Field("resetTime", &InteractionAnimationAction::resetTime, kFieldPublic);
    d.Method<&InteractionAnimationAction::Activate>("Activate").Params({"picksUp"});
}
MANAGED_CLASS_DEFINE(InteractionAnimationAction)

namespace
{
bool IsEmpty(const managed::String* text)
{
    return text == nullptr || text->GetLength() == 0;
}
} // namespace

void InteractionAnimationAction::Activate(bool picksUp)
{
    FigureAnimation& animation = GetFigureAnimation();
    if (IsPresent(animator.Get()))
    {
        // Root motion is switched off before the state name is looked at, so a pick-up with an
        // empty name still takes effect. Nothing in this class switches it back on.
        if (picksUp)
            animation.SetApplyRootMotion(animator.Get(), false);
        if (!IsEmpty(stateName.Get()))
            animation.CrossFadeState(animator.Get(), stateName.Get(), crossFadeSeconds, layer,
                                     resetTime ? 0.0f : FigureAnimation::kKeepStateTime);
    }
    if (IsPresent(legacyAnimation.Get()) && !IsEmpty(stateName.Get()))
        animation.CrossFadeLegacyState(legacyAnimation.Get(), stateName.Get(), crossFadeSeconds, layer, resetTime);
}

void InteractionMessage::Describe(managed::ClassBuilder<InteractionMessage>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "InteractionMessage", kAppAssembly).Flags(kTypeSealed).Serializable();
    d.Field("functionName", &InteractionMessage::functionName, kFieldPublic);
    d.Field("recipient", &InteractionMessage::recipient, kFieldPublic);
    d.Method<&InteractionMessage::Send>("Send").Params({"bone"});
}
MANAGED_CLASS_DEFINE(InteractionMessage)

void InteractionMessage::Send(Transform* bone)
{
    if (!IsPresent(recipient.Get()) || IsEmpty(functionName.Get()))
        return;
    recipient->SendMessage(functionName.Get(), bone, VeltoEngine::SendMessageOptions::RequireReceiver);
}

void InteractionTimedEvent::Describe(managed::ClassBuilder<InteractionTimedEvent>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "InteractionTimedEvent", kAppAssembly).Flags(kTypeSealed).Serializable();
    d.Field("time", &InteractionTimedEvent::time, kFieldPublic);
    d.Field("pauses", &InteractionTimedEvent::pauses, kFieldPublic);
    d.Field("picksUp", &InteractionTimedEvent::picksUp, kFieldPublic);
    d.Field("animationActions", &InteractionTimedEvent::animationActions, kFieldPublic);
    d.Field("messages", &InteractionTimedEvent::messages, kFieldPublic);
    d.Method<&InteractionTimedEvent::Activate>("Activate").Params({"bone"});
}
MANAGED_CLASS_DEFINE(InteractionTimedEvent)

void InteractionTimedEvent::Activate(Transform* bone)
{
    // time and pauses are not read here; acting on them stays with the caller. picksUp is handed
    // to each action, so one pick-up event can switch root motion off on several animators. Null
    // entries in either array are skipped.
    if (animationActions)
        for (const Ref<InteractionAnimationAction>& action : *animationActions)
            if (action)
                action->Activate(picksUp);
    if (messages)
        for (const Ref<InteractionMessage>& message : *messages)
            if (message)
                message->Send(bone);
}

void InteractionObjectComponent::Describe(managed::ClassBuilder<InteractionObjectComponent>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "InteractionObjectComponent", kAppAssembly)
        .Flags(kTypeSealed)
        .Attribute<VeltoEngine::AddComponentMenu>("Interaction Object");
    d.Field("lookAtTargetOverride", &InteractionObjectComponent::lookAtTargetOverride, kFieldPublic);
    d.Field("targetsRootOverride", &InteractionObjectComponent::targetsRootOverride, kFieldPublic);
    d.Field("positionOffsetSpace", &InteractionObjectComponent::positionOffsetSpace, kFieldPublic);
    d.Field("weightCurves", &InteractionObjectComponent::weightCurves, kFieldPublic);
    d.Field("multipliers", &InteractionObjectComponent::multipliers, kFieldPublic);
    d.Field("timedEvents", &InteractionObjectComponent::timedEvents, kFieldPublic);
    // length and targets are left out of serialization because Initiate works them out again from
    // the authored fields and the hierarchy.
    d.Field("length", &InteractionObjectComponent::length, kFieldPrivate | kFieldNotSerialized);
    d.Field("targets", &InteractionObjectComponent::targets, kFieldPrivate | kFieldNotSerialized);
    d.Method<&InteractionObjectComponent::get_LookAtTarget>("get_LookAtTarget");
    d.Method<&InteractionObjectComponent::get_TargetsRoot>("get_TargetsRoot");
    d.Method<&InteractionObjectComponent::get_length>("get_length");
    d.Method<&InteractionObjectComponent::get_targets>("get_targets");
    d.Method<&InteractionObjectComponent::Initiate>("Initiate");
    // GetTarget is overloaded, so the signature is spelled out to pick one; the member pointer
    // alone would be ambiguous.
    d.Method<Ref<Transform>(int32_t, managed::String*), &InteractionObjectComponent::GetTarget>("GetTarget").Params({"effectorKind", "tag"});
    d.Method<Ref<Transform>(int32_t), &InteractionObjectComponent::GetTarget>("GetTarget").Params({"effectorKind"});
    d.Method<&InteractionObjectComponent::Apply>("Apply").Params({"solver", "effectorKind", "target", "time", "weight"});
    d.Method<&InteractionObjectComponent::GetValue>("GetValue").Params({"kind", "target", "time"});
    d.Method<&InteractionObjectComponent::ApplyValue>("ApplyValue").Params({"solver", "effectorKind", "kind", "value", "weight"});
    d.Method<&InteractionObjectComponent::GetWeightCurveIndex>("GetWeightCurveIndex").Params({"kind"});
    d.Method<&InteractionObjectComponent::GetMultiplierIndex>("GetMultiplierIndex").Params({"kind"});
    d.Method<&InteractionObjectComponent::Start>("Start", kMethodPrivate);
    d.Method<&InteractionObjectComponent::OpenUserManual>("OpenUserManual", kMethodPrivate).Attribute<VeltoEngine::ContextMenu>("User Manual");
    d.Method<&InteractionObjectComponent::OpenScriptReference>("OpenScriptReference", kMethodPrivate)
        .Attribute<VeltoEngine::ContextMenu>("Scrpt Reference");
}
MANAGED_CLASS_DEFINE(InteractionObjectComponent)

InteractionObjectComponent::InteractionObjectComponent() : targets(managed::NewArray<Ref<InteractionTargetComponent>>(0)) {}

Ref<Transform> InteractionObjectComponent::get_LookAtTarget()
{
    return IsPresent(lookAtTargetOverride.Get()) ? lookAtTargetOverride : TransformOf(this);
}

Ref<Transform> InteractionObjectComponent::get_TargetsRoot()
{
    return IsPresent(targetsRootOverride.Get()) ? targetsRootOverride : TransformOf(this);
}

void InteractionObjectComponent::Start()
{
    Initiate();
}

// The length grows from its current value instead of starting at 0. With curves ending at 1.0 and
// 2.5 and an event at 3.0 it becomes 3.0; calling again after the event is moved to 2.0 still
// leaves 3.0. The target array, by contrast, is replaced on each call, so targets added below the
// root later are found after another Initiate.
void InteractionObjectComponent::Initiate()
{
    if (weightCurves)
        for (const Ref<InteractionWeightCurve>& weightCurve : *weightCurves)
        {
            // A curve without keys has to be skipped: the code below reads the key at count minus
            // 1, which would be -1 here. The last key stands for the curve's end, so its time is
            // what counts, not its value.
            if (!weightCurve || !weightCurve->curve || weightCurve->curve->get_length() == 0)
                continue;
            const Ref<VeltoEngine::AnimationCurve::KeyArray> keys = weightCurve->curve->get_keys();
            length = Mathf::Max(length, (*keys)[keys->GetLength() - 1].get_time());
        }
    if (timedEvents)
        for (const Ref<InteractionTimedEvent>& event : *timedEvents)
            if (event)
                length = Mathf::Max(length, event->time);
    targets = get_TargetsRoot()->GetComponentsInChildren<InteractionTargetComponent>();
}

// An empty tag means no filter, hence the hand-over to the other overload. With a tag, both the
// kind and the game object's tag have to match, and the earliest match in the array wins. The
// fallback is a usable transform rather than null, so the result does not tell the caller whether
// a target was found.
Ref<Transform> InteractionObjectComponent::GetTarget(int32_t effectorKind, managed::String* tag)
{
    if (IsEmpty(tag))
        return GetTarget(effectorKind);
    if (targets)
        for (const Ref<InteractionTargetComponent>& target : *targets)
            if (IsPresent(target.Get()) && target->effectorKind == effectorKind &&
                managed::String::Equals(target->get_gameObject()->get_tag().Get(), tag))
                return TransformOf(target.Get());
    return TransformOf(this);
}

Ref<Transform> InteractionObjectComponent::GetTarget(int32_t effectorKind)
{
    if (targets)
        for (const Ref<InteractionTargetComponent>& target : *targets)
            if (IsPresent(target.Get()) && target->effectorKind == effectorKind)
                return TransformOf(target.Get());
    return TransformOf(this);
}

// Null entries are stepped over but keep their place, so the returned index can be used on
// weightCurves directly and the entry there is not null. With two curves of one kind the first is
// found; Apply still plays both.
int32_t InteractionObjectComponent::GetWeightCurveIndex(InteractionCurveKind kind)
{
    const int32_t count = weightCurves ? weightCurves->GetLength() : 0;
    for (int32_t i = 0; i < count; ++i)
        if ((*weightCurves)[i] && (*weightCurves)[i]->kind == kind)
            return i;
    return -1;
}

int32_t InteractionObjectComponent::GetMultiplierIndex(InteractionCurveKind kind)
{
    const int32_t count = multipliers ? multipliers->GetLength() : 0;
    for (int32_t i = 0; i < count; ++i)
        if ((*multipliers)[i] && (*multipliers)[i]->resultKind == kind)
            return i;
    return -1;
}

namespace
{
float TargetFactor(InteractionTargetComponent* target, InteractionCurveKind kind)
{
    return target != nullptr ? target->GetValue(kind) : 1.0f;
}

// The unit axis of the offset space a position-offset kind moves along.
Vector3 OffsetAxis(InteractionCurveKind kind)
{
    switch (kind)
    {
    case InteractionCurveKind::PositionOffsetX:
        return Vector3::get_right();
    case InteractionCurveKind::PositionOffsetY:
        return Vector3::get_up();
    default:
        return Vector3::get_forward();
    }
}
} // namespace

// Weights and offsets are treated differently. Weight kinds are blended from their present value
// towards the new one, while offset kinds are added, so repeated calls pile up and the effector's
// position would drift if it were not set afresh each frame. A kind without a case changes
// nothing.
void InteractionObjectComponent::ApplyValue(IkSolverBase* solver, int32_t effectorKind, InteractionCurveKind kind, float value, float weight)
{
    switch (kind)
    {
    case InteractionCurveKind::PositionWeight:
    case InteractionCurveKind::RotationWeight:
    {
        const Ref<FullBodyEffector> effector = EffectorOfKind(solver, effectorKind);
        if (!effector)
            return;
        // The reference lets one line of blending serve both weights and writes straight into the
        // effector. From 0.2 towards a value of 1 with weight 0.5 the result is 0.6; with weight 0
        // it stays at 0.2. The target's factor can push the weight out of range, which is why it
        // passes through ClampWeight first.
        float& effectorWeight = kind == InteractionCurveKind::PositionWeight ? effector->positionWeight : effector->rotationWeight;
        effectorWeight = Mathf::Lerp(effectorWeight, value, IkSolverBase::ClampWeight(weight));
        return;
    }
    case InteractionCurveKind::PositionOffsetX:
    case InteractionCurveKind::PositionOffsetY:
    case InteractionCurveKind::PositionOffsetZ:
    {
        const Ref<FullBodyEffector> effector = EffectorOfKind(solver, effectorKind);
        const Ref<Transform> space = IsPresent(positionOffsetSpace.Get()) ? positionOffsetSpace : solver->get_RootOwner();
        if (!effector || !IsPresent(space.Get()))
            return;
        // Just the space's rotation is used, so its position and scale do not change the offset.
        // Value times weight is the distance along the axis, with no clamping: a value of 0.1 at
        // weight 2 moves the effector by 0.2.
        const Vector3 axis = space->get_rotation() * OffsetAxis(kind);
        effector->position = effector->position + axis * (value * weight);
        return;
    }
    case InteractionCurveKind::ChainWeight1:
    case InteractionCurveKind::ChainWeight2:
    case InteractionCurveKind::ChainWeight3:
    case InteractionCurveKind::ChainWeight4:
    {
        const Ref<BodyChain> chain = ChainOfEffectorKind(solver, effectorKind);
        if (!chain)
            return;
        // This is the place that ties the numbered kinds to chain fields: 1 to pullWeight, 2 to
        // pushStrength, 3 to parentPushShare, and the last to reachStrength. A new chain kind
        // needs a case label above and its own branch here, or it would end up in reachStrength.
        float& chainWeight = kind == InteractionCurveKind::ChainWeight1   ? chain->pullWeight
                             : kind == InteractionCurveKind::ChainWeight2 ? chain->pushStrength
                             : kind == InteractionCurveKind::ChainWeight3 ? chain->parentPushShare
                                                                          : chain->reachStrength;
        chainWeight = Mathf::Lerp(chainWeight, value, IkSolverBase::ClampWeight(weight));
        return;
    }
    default:
        return;
    }
}

void InteractionObjectComponent::WarnAboutMultiplier(const char* before, InteractionCurveKind kind, const char* after)
{
    // Apply can run every frame, so the flag is tested before the text is built; once a warning
    // has been shown, a multiplier that keeps failing the checks costs no further string work.
    if (IkLog::get_warningShown())
        return;
    const std::string text = std::string(before) + KitTexts::InteractionCurveKindName(static_cast<int32_t>(kind)) + after;
    IkLog::Warn(managed::String::Create(text).Get(), TransformOf(this).Get(), false);
}

void InteractionObjectComponent::Apply(IkSolverBase* solver, int32_t effectorKind, InteractionTargetComponent* target, float time,
                                       float weight)
{
    // Curves go first and in array order, and that order shows: two curves of one weight kind at
    // weight 0.5, starting from 0, give 0.5 for values 1 then 0.5, but 0.625 for 0.5 then 1.
    if (weightCurves)
        for (const Ref<InteractionWeightCurve>& weightCurve : *weightCurves)
            if (weightCurve)
                ApplyValue(solver, effectorKind, weightCurve->kind, weightCurve->GetValue(time),
                           weight * TargetFactor(target, weightCurve->kind));
    if (!multipliers)
        return;
    for (const Ref<InteractionMultiplier>& multiplier : *multipliers)
    {
        if (!multiplier)
            continue;
        if (multiplier->sourceKind == multiplier->resultKind)
            WarnAboutMultiplier(KitTexts::kInteractionSelfMultiplierBefore, multiplier->sourceKind, KitTexts::kInteractionSelfMultiplierAfter);
        const int32_t curveIndex = GetWeightCurveIndex(multiplier->sourceKind);
        if (curveIndex == -1)
        {
            WarnAboutMultiplier(KitTexts::kInteractionNoSourceCurveBefore, multiplier->sourceKind, KitTexts::kInteractionNoSourceCurveAfter);
            continue;
        }
        // The factor is the one for the result kind, not the source, since that is what is being
        // driven: a weight of 0.8 with a factor of 0.5 applies at 0.4. curveIndex is not -1 here,
        // so weightCurves and the entry are both set.
        ApplyValue(solver, effectorKind, multiplier->resultKind, multiplier->GetValue((*weightCurves)[curveIndex].Get(), time),
                   weight * TargetFactor(target, multiplier->resultKind));
    }
}

// Differs from Apply in two ways. A kind with its own curve ignores multipliers here, while Apply
// plays both; and the target's factor scales the value itself instead of the blend weight. With a
// curve at 0.6 and a factor of 0.5 this returns 0.3.
float InteractionObjectComponent::GetValue(InteractionCurveKind kind, InteractionTargetComponent* target, float time)
{
    const int32_t curveIndex = GetWeightCurveIndex(kind);
    if (curveIndex != -1)
        return TargetFactor(target, kind) * (*weightCurves)[curveIndex]->GetValue(time);
    if (multipliers)
        for (const Ref<InteractionMultiplier>& multiplier : *multipliers)
        {
            if (!multiplier || multiplier->resultKind != kind)
                continue;
            const int32_t sourceIndex = GetWeightCurveIndex(multiplier->sourceKind);
            // A multiplier whose source has no curve is passed over silently and the search goes
            // on, so a later one may supply the value.
            if (sourceIndex != -1)
                return TargetFactor(target, kind) * multiplier->GetValue((*weightCurves)[sourceIndex].Get(), time);
        }
    return 0.0f;
}

void InteractionObjectComponent::OpenUserManual()
{
    VeltoEngine::Application::OpenURL(managed::String::Create(KitTexts::kInteractionManualUrl).Get());
}

void InteractionObjectComponent::OpenScriptReference()
{
    VeltoEngine::Application::OpenURL(managed::String::Create(KitTexts::kInteractionObjectReferenceUrl).Get());
}
} // namespace Posing
