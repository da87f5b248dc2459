#include "App/Posing/Tools/EffectTools.h"

#include "App/Posing/Components/FigureAnimation.h"
#include "App/Posing/FullBody/FullBodyEffector.h"
#include "App/Posing/FullBody/FullBodySolver.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/PosingKit.h"
#include "App/Posing/Solvers/LimbSolver.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/Core/Input.h"
#include "ScriptingApi/Core/KeyCode.h"
#include "ScriptingApi/Core/Mathf.h"

namespace Posing
{
using VeltoEngine::Mathf;
using VeltoEngine::Vector3;

namespace
{
constexpr int32_t kFirstLimbEnd = 5;
constexpr int32_t kLastLimbEnd = 8;

FullBodySolver& SolverOf(FullBodyBipedIkComponent* component)
{
    if (!IsPresent(component) || !component->solver)
        managed::RaiseNullReferenceException();
    return *component->solver;
}

float CurveAt(VeltoEngine::AnimationCurve* curve, float time)
{
    if (curve == nullptr)
        managed::RaiseNullReferenceException();
    return curve->Evaluate(time);
}
} // namespace

void BlastEffect::Describe(managed::ClassBuilder<BlastEffect>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "BlastEffect", kAppAssembly).Flags(kTypeSealed);
    d.Field("fullBodyIk", &BlastEffect::fullBodyIk, kFieldPublic);
    d.Field("body", &BlastEffect::body, kFieldPublic);
    d.Field("pushForce", &BlastEffect::pushForce, kFieldPublic);
    d.Field("upLift", &BlastEffect::upLift, kFieldPublic);
    d.Field("recoverySpeed", &BlastEffect::recoverySpeed, kFieldPublic);
    d.Field("pinWeightCurve", &BlastEffect::pinWeightCurve, kFieldPublic);
    d.Field("forceByDistanceCurve", &BlastEffect::forceByDistanceCurve, kFieldPublic);
    d.Field("scaleCurve", &BlastEffect::scaleCurve, kFieldPublic);
    d.Field("blend", &BlastEffect::blend, kFieldPrivate | kFieldNotSerialized);
    d.Field("restScale", &BlastEffect::restScale, kFieldPrivate | kFieldNotSerialized);
    d.Method<&BlastEffect::SetUpEntry>("SetUpEntry");
    d.Method<&BlastEffect::FrameEntry>("FrameEntry");
    d.Method<&BlastEffect::SetPinWeights>("SetPinWeights").Params({"weight"});
    d.Method<&BlastEffect::Start>("Start", kMethodPrivate);
    d.Method<&BlastEffect::Update>("Update", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(BlastEffect)

void BlastEffect::SetUpEntry()
{
    restScale = TransformOf(this)->get_localScale();
}

void BlastEffect::FrameEntry()
{
    blend = Mathf::Clamp01(blend - VeltoEngine::Time::get_deltaTime() * recoverySpeed);
    if (VeltoEngine::Input::GetKeyDown(VeltoEngine::KeyCode::E))
    {
        FullBodySolver& solver = SolverOf(fullBodyIk.Get());
        solver.set_TargetWeight(1.0f);
        for (int32_t kind = kFirstLimbEnd; kind <= kLastLimbEnd; ++kind)
        {
            managed::Ref<FullBodyEffector> effector = solver.GetEffector(static_cast<EffectorKind>(kind));
            if (!effector || !IsPresent(effector->bone.Get()))
                managed::RaiseNullReferenceException();
            effector->position = effector->bone->get_position();
        }
        blend = 1.0f;
        if (!IsPresent(body.Get()))
            managed::RaiseNullReferenceException();
        const Vector3 away = body->get_position() - TransformOf(this)->get_position();
        const Vector3 direction = Vector3::Normalize(away) + Vector3::get_up() * upLift;
        const float strength = CurveAt(forceByDistanceCurve.Get(), Vector3::Magnitude(away)) * pushForce;
        body->AddForce(direction * strength, VeltoEngine::ForceMode::VelocityChange);
    }
    SetPinWeights(CurveAt(pinWeightCurve.Get(), blend));
    TransformOf(this)->set_localScale(restScale * CurveAt(scaleCurve.Get(), blend));
}

void BlastEffect::SetPinWeights(float weight)
{
    FullBodySolver& solver = SolverOf(fullBodyIk.Get());
    for (int32_t kind = kFirstLimbEnd; kind <= kLastLimbEnd; ++kind)
    {
        managed::Ref<FullBodyEffector> effector = solver.GetEffector(static_cast<EffectorKind>(kind));
        if (!effector)
            managed::RaiseNullReferenceException();
        effector->positionWeight = weight;
    }
}

void ThreeBoneBendGoal::Describe(managed::ClassBuilder<ThreeBoneBendGoal>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "ThreeBoneBendGoal", kAppAssembly).Flags(kTypeSealed);
    d.Field("limbIk", &ThreeBoneBendGoal::limbIk, kFieldPublic);
    d.Field("weight", &ThreeBoneBendGoal::weight, kFieldPublic);
    d.Method<&ThreeBoneBendGoal::FrameEntry>("FrameEntry");
    d.Method<&ThreeBoneBendGoal::LogAbout>("LogAbout");
    d.Method<&ThreeBoneBendGoal::Update>("Update", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(ThreeBoneBendGoal)

void ThreeBoneBendGoal::FrameEntry()
{
    if (!IsPresent(limbIk.Get()))
        return;
    if (!limbIk->solver)
        managed::RaiseNullReferenceException();
    limbIk->solver->SetBendGoalPosition(TransformOf(this)->get_position(), weight);
}

void ThreeBoneBendGoal::LogAbout()
{
    VeltoEngine::Debug::Log(managed::String::Create(KitTexts::kThreeBoneBendGoalAbout).Get());
}

void TargetPositionFeeder::Describe(managed::ClassBuilder<TargetPositionFeeder>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "TargetPositionFeeder", kAppAssembly).Flags(kTypeSealed);
    d.Field("receiver", &TargetPositionFeeder::receiver, kFieldPublic);
    d.Field("source", &TargetPositionFeeder::source, kFieldPublic);
    d.Method<&TargetPositionFeeder::FrameEntry>("FrameEntry");
    d.Method<&TargetPositionFeeder::Update>("Update", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(TargetPositionFeeder)

void TargetPositionFeeder::FrameEntry()
{
    if (!IsPresent(receiver.Get()) || !IsPresent(source.Get()))
        managed::RaiseNullReferenceException();
    managed::Ref<IkSolverBase> solver = receiver->GetSolver();
    if (!solver)
        managed::RaiseNullReferenceException();
    solver->set_TargetPosition(source->get_position());
}

void AnimatorIkComparison::Describe(managed::ClassBuilder<AnimatorIkComparison>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "AnimatorIkComparison", kAppAssembly).Flags(kTypeSealed);
    d.Field("animator", &AnimatorIkComparison::animator, kFieldPublic);
    d.Field("bipedIk", &AnimatorIkComparison::bipedIk, kFieldPublic);
    d.Field("bipedLookTarget", &AnimatorIkComparison::bipedLookTarget, kFieldPublic);
    d.Field("animatorLookTarget", &AnimatorIkComparison::animatorLookTarget, kFieldPublic);
    d.Field("lookWeight", &AnimatorIkComparison::lookWeight, kFieldPublic);
    d.Field("lookBodyWeight", &AnimatorIkComparison::lookBodyWeight, kFieldPublic);
    d.Field("lookHeadWeight", &AnimatorIkComparison::lookHeadWeight, kFieldPublic);
    d.Field("lookEyesWeight", &AnimatorIkComparison::lookEyesWeight, kFieldPublic);
    d.Field("lookClampWeight", &AnimatorIkComparison::lookClampWeight, kFieldPublic);
    d.Field("lookClampHeadWeight", &AnimatorIkComparison::lookClampHeadWeight, kFieldPublic);
    d.Field("lookClampEyesWeight", &AnimatorIkComparison::lookClampEyesWeight, kFieldPublic);
    d.Field("bipedGoalA", &AnimatorIkComparison::bipedGoalA, kFieldPublic);
    d.Field("animatorGoalA", &AnimatorIkComparison::animatorGoalA, kFieldPublic);
    d.Field("goalAPositionWeight", &AnimatorIkComparison::goalAPositionWeight, kFieldPublic);
    d.Field("goalARotationWeight", &AnimatorIkComparison::goalARotationWeight, kFieldPublic);
    d.Field("bipedGoalB", &AnimatorIkComparison::bipedGoalB, kFieldPublic);
    d.Field("animatorGoalB", &AnimatorIkComparison::animatorGoalB, kFieldPublic);
    d.Field("goalBPositionWeight", &AnimatorIkComparison::goalBPositionWeight, kFieldPublic);
    d.Field("goalBRotationWeight", &AnimatorIkComparison::goalBRotationWeight, kFieldPublic);
    d.Method<&AnimatorIkComparison::IkPassEntry>("IkPassEntry").Params({"layer"});
    d.Method<&AnimatorIkComparison::OnAnimatorIK>("OnAnimatorIK", kMethodPrivate).Params({"layer"});
}
MANAGED_CLASS_DEFINE(AnimatorIkComparison)

void AnimatorIkComparison::IkPassEntry(int32_t)
{
    if (!IsPresent(animator.Get()) || !IsPresent(bipedIk.Get()) || !IsPresent(bipedLookTarget.Get()) ||
        !IsPresent(animatorLookTarget.Get()))
        managed::RaiseNullReferenceException();
    managed::Ref<VeltoEngine::Transform> animatorFigure = TransformOf(animator.Get());
    managed::Ref<VeltoEngine::Transform> bipedFigure = TransformOf(bipedIk.Get());
    animatorFigure->set_rotation(bipedFigure->get_rotation());
    const Vector3 shift = animatorFigure->get_position() - bipedFigure->get_position();

    FigureAnimation& animation = GetFigureAnimation();
    const Vector3 bipedLook = bipedLookTarget->get_position();
    animatorLookTarget->set_position(bipedLook + shift);
    bipedIk->SetLookAtPosition(bipedLook.x, bipedLook.y, bipedLook.z);
    bipedIk->SetLookAtParameters(lookWeight, lookBodyWeight, lookHeadWeight, lookEyesWeight, lookClampWeight, lookClampHeadWeight,
                                 lookClampEyesWeight);
    animation.SetLookAt(animator.Get(), animatorLookTarget->get_position(), lookWeight, lookBodyWeight, lookHeadWeight, lookEyesWeight,
                        lookClampWeight);

    FeedGoal(0, bipedGoalA.Get(), animatorGoalA.Get(), shift, goalAPositionWeight, goalARotationWeight);
    FeedGoal(2, bipedGoalB.Get(), animatorGoalB.Get(), shift, goalBPositionWeight, goalBRotationWeight);
}

void AnimatorIkComparison::FeedGoal(int32_t goal, VeltoEngine::Transform* bipedGoal, VeltoEngine::Transform* animatorGoal, Vector3 shift,
                                    float positionWeight, float rotationWeight)
{
    if (!IsPresent(bipedGoal) || !IsPresent(animatorGoal))
        managed::RaiseNullReferenceException();
    const Vector3 position = bipedGoal->get_position();
    const VeltoEngine::Quaternion rotation = bipedGoal->get_rotation();
    animatorGoal->set_position(position + shift);
    animatorGoal->set_rotation(rotation);
    bipedIk->SetLimbTargetPosition(goal, position.x, position.y, position.z);
    bipedIk->SetLimbTargetRotation(goal, rotation.x, rotation.y, rotation.z, rotation.w);
    bipedIk->SetLimbPositionWeight(goal, positionWeight);
    bipedIk->SetLimbWeightClamped(goal, rotationWeight);
    GetFigureAnimation().SetIkGoal(animator.Get(), goal, animatorGoal->get_position(), animatorGoal->get_rotation(), positionWeight,
                                   rotationWeight);
}

void TripleFloatSettings::Describe(managed::ClassBuilder<TripleFloatSettings>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "TripleFloatSettings", kAppAssembly).Flags(kTypeSealed).Serializable();
    d.Field("first", &TripleFloatSettings::first, kFieldPublic);
    d.Field("second", &TripleFloatSettings::second, kFieldPublic);
    d.Field("third", &TripleFloatSettings::third, kFieldPublic);
    d.Method<&TripleFloatSettings::Scale>("Scale", kMethodStatic).Params({"a", "b"});
}
MANAGED_CLASS_DEFINE(TripleFloatSettings)

Vector3 TripleFloatSettings::Scale(Vector3 a, Vector3 b)
{
    return Vector3(a.x * b.x, a.y * b.y, a.z * b.z);
}

void EmptySettings::Describe(managed::ClassBuilder<EmptySettings>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "EmptySettings", kAppAssembly).Flags(kTypeSealed).Serializable();
}
MANAGED_CLASS_DEFINE(EmptySettings)
} // namespace Posing
