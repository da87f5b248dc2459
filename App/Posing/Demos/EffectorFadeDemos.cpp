/*
 * Eases body effectors out of a frozen pose and feeds an animator's progress into another
 * component's weight. The fade is a coroutine: the start call tests the remaining fade value,
 * which the coroutine raises to 1 and then lowers step by step, so one field is both the progress
 * and the running flag. Items hold no solver of their own and get it passed in for each write. The
 * weight demo's start entry has to run before a reset, because it records the position to go back
 * to.
 */
#include "App/Posing/Demos/EffectorFadeDemos.h"

#include <cmath>
#include <cstring>

#include "App/Posing/Components/FigureAnimation.h"
#include "App/Posing/FullBody/FullBodyEffector.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/PosingKit.h"
#include "Host/ManagedRuntime/Class.h"
#include "Host/ManagedRuntime/Coroutine.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Random.h"
#include "ScriptingApi/Physics/PhysicsComponents.h"

namespace Posing
{
using VeltoEngine::Vector3;

namespace
{
FullBodyEffector& FadeEffector(FullBodySolver* solver, int32_t kind)
{
    if (solver == nullptr)
        managed::RaiseNullReferenceException();
    managed::Ref<FullBodyEffector> effector = solver->GetEffector(static_cast<EffectorKind>(kind));
    if (!effector)
        managed::RaiseNullReferenceException();
    return *effector;
}

// The public instance float field "weight" of the object's class or a base
// class; null when there is none.
const managed::Field* PublicWeightField(const managed::Class* klass)
{
    // Goes from the object's own class up to its bases. A field of that name that is private,
    // static or not a float doesn't end the search, so a usable one in a base class is still
    // found.
    for (; klass != nullptr; klass = klass->GetParent())
    {
        const managed::Field* field = klass->FindField("weight");
        // FrameEntry copies a float's four bytes to the field's offset, so a field of another type
        // has to be refused here.
        if (field != nullptr && field->IsPublic() && !field->IsStatic() && field->GetKind() == managed::kElementR4)
            return field;
    }
    return nullptr;
}
} // namespace

void FadeItem::Describe(managed::ClassBuilder<FadeItem>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "FadeItem", kAppAssembly).Flags(kTypeSealed).Serializable();
    d.Field("effectorKind", &FadeItem::effectorKind, kFieldPublic);
    d.Field("weight", &FadeItem::weight, kFieldPublic);
    d.Method<&FadeItem::PinToBone>("PinToBone").Params({"solver"});
    d.Method<&FadeItem::SetWeights>("SetWeights").Params({"solver", "factor"});
}
MANAGED_CLASS_DEFINE(FadeItem)

void FadeItem::PinToBone(FullBodySolver* solver)
{
    FullBodyEffector& effector = FadeEffector(solver, effectorKind);
    if (!IsPresent(effector.bone.Get()))
        managed::RaiseNullReferenceException();
    effector.position = effector.bone->get_position();
    effector.rotation = effector.bone->get_rotation();
}

void FadeItem::SetWeights(FullBodySolver* solver, float factor)
{
    FullBodyEffector& effector = FadeEffector(solver, effectorKind);
    effector.positionWeight = weight * factor;
    effector.rotationWeight = weight * factor;
}

void EffectorPoseFade::Describe(managed::ClassBuilder<EffectorPoseFade>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "EffectorPoseFade", kAppAssembly).Flags(kTypeSealed);
    d.Field("fullBodyIk", &EffectorPoseFade::fullBodyIk, kFieldPublic);
    d.Field("fadeItems", &EffectorPoseFade::fadeItems, kFieldPublic);
    d.Field("weight", &EffectorPoseFade::weight, kFieldPublic);
    d.Field("fadeCurve", &EffectorPoseFade::fadeCurve, kFieldPublic);
    d.Field("fadeSpeed", &EffectorPoseFade::fadeSpeed, kFieldPublic);
    // Run-time state that isn't saved, so a loaded component starts at the default 0 and Begin
    // isn't held back.
    d.Field("fadeValue", &EffectorPoseFade::fadeValue, kFieldPrivate | kFieldNotSerialized);
    d.Method<&EffectorPoseFade::Begin>("Begin");
    d.Method<&EffectorPoseFade::Run>("Run", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(EffectorPoseFade)

EffectorPoseFade::EffectorPoseFade() : fadeItems(managed::NewArray<managed::Ref<FadeItem>>(0)) {}

FullBodySolver* EffectorPoseFade::Solver()
{
    if (!IsPresent(fullBodyIk.Get()) || !fullBodyIk->solver)
        managed::RaiseNullReferenceException();
    return fullBodyIk->solver.Get();
}

void EffectorPoseFade::Begin()
{
    // Run sets this to 1 and counts it down, so a second call in mid-fade changes nothing and the
    // running fade keeps its pinned pose.
    if (fadeValue > 0.0f)
        return;
    StartCoroutine(Run().Get());
}

managed::Ref<managed::IEnumerator> EffectorPoseFade::Run()
{
    if (!fadeItems)
        managed::RaiseNullReferenceException();
    fadeValue = 1.0f;
    // Each pose is taken once, before the loop below writes weights, so the effectors hold that
    // spot even if the bones move on later.
    for (int32_t i = 0; i < fadeItems->GetLength(); ++i)
    {
        if (!(*fadeItems)[i])
            managed::RaiseNullReferenceException();
        (*fadeItems)[i]->PinToBone(Solver());
    }
    while (fadeValue > 0.0f)
    {
        // With fadeSpeed 2 and frames of 0.02 s the value drops by 0.04 a step, 1 to 0.96 and so
        // on, about 25 steps in all. fadeSpeed has to be above 0, or the loop has no end.
        fadeValue -= VeltoEngine::Time::get_deltaTime() * fadeSpeed;
        if (!fadeCurve)
            managed::RaiseNullReferenceException();
        // The last pass evaluates the curve at 0 or just below, and the weights stay at what it
        // gives there. A curve value of 0.5 with weight 0.8 makes the factor 0.4; an item of
        // weight 0.5 then gets 0.2.
        const float factor = fadeCurve->Evaluate(fadeValue) * weight;
        for (int32_t i = 0; i < fadeItems->GetLength(); ++i)
        {
            if (!(*fadeItems)[i])
                managed::RaiseNullReferenceException();
            (*fadeItems)[i]->SetWeights(Solver(), factor);
        }
        co_yield nullptr;
    }
    co_yield nullptr;
}

void AnimatedWeightDemo::Describe(managed::ClassBuilder<AnimatedWeightDemo>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "AnimatedWeightDemo", kAppAssembly).Flags(kTypeSealed);
    d.Field("animator", &AnimatedWeightDemo::animator, kFieldPublic);
    d.Field("weightTarget", &AnimatedWeightDemo::weightTarget, kFieldPublic);
    d.Field("resetBody", &AnimatedWeightDemo::resetBody, kFieldPublic);
    d.Field("resetRadius", &AnimatedWeightDemo::resetRadius, kFieldPublic);
    d.Field("weightCurve", &AnimatedWeightDemo::weightCurve, kFieldPublic);
    d.Field("resetStartPosition", &AnimatedWeightDemo::resetStartPosition, kFieldPrivate | kFieldNotSerialized);
    d.Field("stateNormalizedTime", &AnimatedWeightDemo::stateNormalizedTime, kFieldPrivate | kFieldNotSerialized);
    d.Method<&AnimatedWeightDemo::StartEntry>("StartEntry");
    d.Method<&AnimatedWeightDemo::FrameEntry>("FrameEntry");
    d.Method<&AnimatedWeightDemo::ResetBody>("ResetBody");
    d.Method<&AnimatedWeightDemo::Start>("Start", kMethodPrivate);
    d.Method<&AnimatedWeightDemo::Update>("Update", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(AnimatedWeightDemo)

void AnimatedWeightDemo::StartEntry()
{
    if (!IsPresent(resetBody.Get()))
        managed::RaiseNullReferenceException();
    resetStartPosition = resetBody->get_position();
}

void AnimatedWeightDemo::FrameEntry()
{
    if (!IsPresent(animator.Get()))
        managed::RaiseNullReferenceException();
    stateNormalizedTime = GetFigureAnimation().GetCurrentState(animator.Get(), 0, nullptr).normalizedTime;
    // 2.75 gives 0.75. trunc rounds towards zero, so a negative time keeps its sign: -0.25 stays
    // -0.25.
    const float t = stateNormalizedTime - std::trunc(stateNormalizedTime);
    if (!IsPresent(weightTarget.Get()) || !weightCurve)
        managed::RaiseNullReferenceException();
    const managed::Field* field = PublicWeightField(weightTarget->GetClass());
    if (field == nullptr)
        managed::RaiseNullReferenceException();
    const float value = weightCurve->Evaluate(t);
    // The field's offset counts from the start of the managed object, hence the cast to Object
    // before the byte arithmetic. The target's type is known only at run time, so the value is
    // copied as bytes.
    std::memcpy(reinterpret_cast<unsigned char*>(static_cast<managed::Object*>(weightTarget.Get())) + field->GetOffset(), &value,
                sizeof(value));
}

void AnimatedWeightDemo::ResetBody()
{
    if (!IsPresent(resetBody.Get()))
        managed::RaiseNullReferenceException();
    managed::Ref<VeltoEngine::Rigidbody> body = resetBody->GetComponent<VeltoEngine::Rigidbody>();
    if (!IsPresent(body.Get()))
        managed::RaiseNullReferenceException();
    // The random point lies in a sphere of radius 1, so a resetRadius of 0.1 puts the body at most
    // 0.1 from its start.
    body->MovePosition(resetStartPosition + VeltoEngine::Random::get_insideUnitSphere() * resetRadius);
    body->MoveRotation(VeltoEngine::Quaternion::get_identity());
    // Without zeroing both velocities the body would carry its old motion on from the new place.
    body->set_velocity(Vector3::get_zero());
    body->set_angularVelocity(Vector3::get_zero());
}
} // namespace Posing
