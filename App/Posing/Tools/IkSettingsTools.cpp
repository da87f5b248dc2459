/*
 * Feeds weights, goals and targets into full-body and aim solvers. FullBodySettings and
 * LimbBendGoal only write values, which stay in the solver for its later solves.
 * AnimatorCurveEffector and IkUpdateSequence also take over the running: their set-up disables the
 * IK components, and their late step calls Update on the solvers in a fixed order. That set-up
 * therefore has to come before the first late step.
 */
#include "App/Posing/Tools/IkSettingsTools.h"

#include "App/Posing/FullBody/BodyChain.h"
#include "App/Posing/FullBody/FullBodyEffector.h"
#include "App/Posing/FullBody/LimbBendConstraint.h"
#include "App/Posing/FullBody/LimbMapping.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/PosingKit.h"
#include "App/Posing/Solvers/AimSolver.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Debug.h"

namespace Posing
{
namespace
{
template <class T> T& Checked(const managed::Ref<T>& ref)
{
    if (!ref)
        managed::RaiseNullReferenceException();
    return *ref;
}

void LogLine(const char* text)
{
    VeltoEngine::Debug::Log(managed::String::Create(text).Get());
}
} // namespace

void LimbSettings::Describe(managed::ClassBuilder<LimbSettings>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "LimbSettings", kAppAssembly).Flags(kTypeSealed).Serializable();
    d.Field("startRotationWeight", &LimbSettings::startRotationWeight, kFieldPublic);
    d.Field("endRelativeWeight", &LimbSettings::endRelativeWeight, kFieldPublic);
    d.Field("mappingWeight", &LimbSettings::mappingWeight, kFieldPublic);
    d.Method<&LimbSettings::Apply>("Apply").Params({"limb", "solver"});
}
MANAGED_CLASS_DEFINE(LimbSettings)

void LimbSettings::Apply(int32_t limb, FullBodySolver* solver)
{
    // A limb outside 0 to 3 raises the same failure as a missing solver.
    if (solver == nullptr || limb < 0 || limb > 3)
        managed::RaiseNullReferenceException();
    // The effector kind is one above the limb index, so limb 0 uses kind 1 and limb 3 kind 4,
    // while the two calls below take the index itself. The writes go one by one: if the mapping is
    // missing, the first two weights are already set when it raises.
    Checked(solver->GetEffector(static_cast<EffectorKind>(limb + 1))).rotationWeight = startRotationWeight;
    Checked(solver->GetLimbEndEffector(limb)).planeFollowWeight = endRelativeWeight;
    Checked(solver->GetLimbMapping(limb)).weight = mappingWeight;
}

void FullBodySettings::Describe(managed::ClassBuilder<FullBodySettings>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "FullBodySettings", kAppAssembly).Flags(kTypeSealed);
    d.Field("fullBodyIk", &FullBodySettings::fullBodyIk, kFieldPublic);
    d.Field("disableAfterStart", &FullBodySettings::disableAfterStart, kFieldPublic);
    d.Field("limb1Settings", &FullBodySettings::limb1Settings, kFieldPublic);
    d.Field("limb2Settings", &FullBodySettings::limb2Settings, kFieldPublic);
    d.Field("limb3Settings", &FullBodySettings::limb3Settings, kFieldPublic);
    d.Field("limb4Settings", &FullBodySettings::limb4Settings, kFieldPublic);
    d.Field("bodyChainWeight", &FullBodySettings::bodyChainWeight, kFieldPublic);
    d.Field("carriesChildNodes", &FullBodySettings::carriesChildNodes, kFieldPublic);
    d.Method<&FullBodySettings::ApplySettings>("ApplySettings");
    d.Method<&FullBodySettings::SetUpEntry>("SetUpEntry");
    d.Method<&FullBodySettings::FrameEntry>("FrameEntry");
    d.Method<&FullBodySettings::Start>("Start", kMethodPrivate);
    d.Method<&FullBodySettings::Update>("Update", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(FullBodySettings)

FullBodySettings::FullBodySettings()
    : limb1Settings(managed::New<LimbSettings>()), limb2Settings(managed::New<LimbSettings>()), limb3Settings(managed::New<LimbSettings>()),
      limb4Settings(managed::New<LimbSettings>())
{
}

void FullBodySettings::ApplySettings()
{
    // Without an IK component the settings are skipped quietly; a missing piece further in raises.
    if (!IsPresent(fullBodyIk.Get()))
        return;
    FullBodySolver& solver = Checked(fullBodyIk->solver);
    Checked(limb1Settings).Apply(0, &solver);
    Checked(limb2Settings).Apply(1, &solver);
    Checked(limb3Settings).Apply(2, &solver);
    Checked(limb4Settings).Apply(3, &solver);
    // The body weight goes to chain 0, so at least one chain is needed; a missing list counts as
    // an empty one.
    if (!solver.chains || solver.chains->GetLength() == 0)
        managed::RaiseIndexOutOfRangeException();
    Checked((*solver.chains)[0]).pinWeight = bodyChainWeight;
    Checked(solver.GetEffector(EffectorKind::Body)).moveChildNodes = carriesChildNodes;
}

void FullBodySettings::SetUpEntry()
{
    LogLine(KitTexts::kFullBodySettingsAbout);
    ApplySettings();
    // Comes last because the written values stay in the solver once the component is off. After
    // that, edits of the fields reach the solver only through another ApplySettings call.
    if (disableAfterStart)
        set_enabled(false);
}

// Repeating the writes lets edits take effect while running, but also overwrites what other code
// puts into the same solver fields.
void FullBodySettings::FrameEntry()
{
    ApplySettings();
}

void LimbBendGoal::Describe(managed::ClassBuilder<LimbBendGoal>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "LimbBendGoal", kAppAssembly).Flags(kTypeSealed);
    d.Field("fullBodyIk", &LimbBendGoal::fullBodyIk, kFieldPublic);
    d.Field("limb", &LimbBendGoal::limb, kFieldPublic);
    d.Field("weight", &LimbBendGoal::weight, kFieldPublic);
    d.Method<&LimbBendGoal::FrameEntry>("FrameEntry");
    d.Method<&LimbBendGoal::LogAbout>("LogAbout");
    d.Method<&LimbBendGoal::Update>("Update", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(LimbBendGoal)

void LimbBendGoal::FrameEntry()
{
    if (!IsPresent(fullBodyIk.Get()))
        return;
    LimbBendConstraint& bend = Checked(Checked(Checked(fullBodyIk->solver).GetChainOfLimb(limb)).bendConstraint);
    // The component's own object is the goal, so moving it steers the bend. Goal and weight keep
    // their last values in the constraint when the frames stop.
    bend.bendGoal = TransformOf(this);
    bend.weight = weight;
}

void LimbBendGoal::LogAbout()
{
    LogLine(KitTexts::kLimbBendGoalAbout);
}

void AnimatorCurveEffector::Describe(managed::ClassBuilder<AnimatorCurveEffector>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "AnimatorCurveEffector", kAppAssembly).Flags(kTypeSealed);
    d.Field("target", &AnimatorCurveEffector::target, kFieldPublic);
    d.Field("lookTarget", &AnimatorCurveEffector::lookTarget, kFieldPublic);
    d.Field("fullBodyIk", &AnimatorCurveEffector::fullBodyIk, kFieldPublic);
    d.Field("aimIk", &AnimatorCurveEffector::aimIk, kFieldPublic);
    d.Field("weight", &AnimatorCurveEffector::weight, kFieldPublic);
    d.Field("effectorKind", &AnimatorCurveEffector::effectorKind, kFieldPublic);
    d.Field("weightCurve", &AnimatorCurveEffector::weightCurve, kFieldPublic);
    d.Field("aimWeightCurve", &AnimatorCurveEffector::aimWeightCurve, kFieldPublic);
    d.Field("animator", &AnimatorCurveEffector::animator, kFieldPrivate | kFieldNotSerialized);
    d.Field("stateIsNamed", &AnimatorCurveEffector::stateIsNamed, kFieldPrivate | kFieldNotSerialized);
    d.Field("stateNormalizedTime", &AnimatorCurveEffector::stateNormalizedTime, kFieldPrivate | kFieldNotSerialized);
    d.Method<&AnimatorCurveEffector::GetCurveWeight>("GetCurveWeight", kMethodPrivate);
    d.Method<&AnimatorCurveEffector::SetUpEntry>("SetUpEntry");
    d.Method<&AnimatorCurveEffector::LateEntry>("LateEntry");
    d.Method<&AnimatorCurveEffector::Start>("Start", kMethodPrivate);
    d.Method<&AnimatorCurveEffector::LateUpdate>("LateUpdate", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(AnimatorCurveEffector)

float AnimatorCurveEffector::GetCurveWeight()
{
    const managed::Ref<managed::String> state = managed::String::Create(KitTexts::kAnimatorCurveEffectorState);
    const FigureAnimation::StateInfo info =
        IsPresent(animator.Get()) ? GetFigureAnimation().GetCurrentState(animator.Get(), 0, state.Get()) : FigureAnimation::StateInfo{};
    // Stored before the check below, so the two fields describe the latest reading even when the
    // weight comes out as 0.
    stateIsNamed = info.isNamedState;
    stateNormalizedTime = info.normalizedTime;
    // Outside the named state weightCurve is not touched, so a missing curve raises only once that
    // state plays.
    if (!stateIsNamed)
        return 0.0f;
    return Checked(weightCurve).Evaluate(stateNormalizedTime);
}

void AnimatorCurveEffector::SetUpEntry()
{
    animator = GetFigureAnimation().FindAnimator(this, false);
    if (!IsPresent(fullBodyIk.Get()))
        managed::RaiseNullReferenceException();
    // Leaves the solving to LateEntry, which runs the solvers by hand. The full-body component is
    // required, the aim component optional.
    fullBodyIk->Disable();
    if (IsPresent(aimIk.Get()))
        aimIk->Disable();
}

void AnimatorCurveEffector::LateEntry()
{
    const float w = GetCurveWeight();
    if (!IsPresent(fullBodyIk.Get()) || !IsPresent(target.Get()))
        managed::RaiseNullReferenceException();
    FullBodySolver& solver = Checked(fullBodyIk->solver);
    FullBodyEffector& effector = Checked(solver.GetEffector(static_cast<EffectorKind>(effectorKind)));
    effector.position = target->get_position();
    // The curve's weight is scaled by the component's: 0.5 from the curve with weight 0.8 gives
    // 0.4.
    effector.positionWeight = w * weight;
    if (IsPresent(aimIk.Get()))
    {
        AimSolver& aim = Checked(aimIk->solver);
        if (!IsPresent(aim.aimTransform.Get()) || !IsPresent(lookTarget.Get()))
            managed::RaiseNullReferenceException();
        aim.aimTransform->LookAtUp(lookTarget->get_position());
        aim.set_TargetPosition(target->get_position());
        // This curve is read at w, not at the state's time, so it maps one weight to another: if
        // it holds 0.3 at w 0.5, weight 0.8 gives 0.24. At w 0 the aim weight follows the curve's
        // value there, which need not be 0.
        aim.set_TargetWeight(Checked(aimWeightCurve).Evaluate(w) * weight);
        aim.Update();
    }
    // Runs after the aim solver, so that the body solve starts from the pose the aim step left. It
    // runs even when w is 0.
    solver.Update();
}

void IkUpdateSequence::Describe(managed::ClassBuilder<IkUpdateSequence>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "IkUpdateSequence", kAppAssembly).Flags(kTypeSealed);
    d.Field("components", &IkUpdateSequence::components, kFieldPublic);
    d.Method<&IkUpdateSequence::SetUpEntry>("SetUpEntry");
    d.Method<&IkUpdateSequence::LateEntry>("LateEntry");
    d.Method<&IkUpdateSequence::Start>("Start", kMethodPrivate);
    d.Method<&IkUpdateSequence::LateUpdate>("LateUpdate", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(IkUpdateSequence)

void IkUpdateSequence::SetUpEntry()
{
    // An empty list is fine, a missing one raises. Entries are taken in turn, so those before a
    // missing entry are already disabled when it raises.
    IkSolverComponentArray& list = Checked(components);
    for (int32_t i = 0; i < list.GetLength(); ++i)
    {
        if (!IsPresent(list[i].Get()))
            managed::RaiseNullReferenceException();
        list[i]->Disable();
    }
}

// The list order is the solving order, so a later solver works on the pose the earlier ones left,
// and changing the order can change the result. A component listed twice is solved twice a frame.
void IkUpdateSequence::LateEntry()
{
    IkSolverComponentArray& list = Checked(components);
    for (int32_t i = 0; i < list.GetLength(); ++i)
    {
        if (!IsPresent(list[i].Get()))
            managed::RaiseNullReferenceException();
        Checked(list[i]->GetSolver()).Update();
    }
}
} // namespace Posing
