/*
 * Decides in which engine callback a component's bones are restored and its solver is run. Start
 * finds the figure's animation once; after that Update or FixedUpdate restores the bones before
 * the animation writes them, and LateUpdate solves on top of the result. FixedUpdate also leaves a
 * pending flag that LateUpdate consumes, so that a figure animated by physics is not solved in
 * frames without a physics step. Subclasses supply the actual work through the three hooks.
 */
#include "App/Posing/Components/IkComponentRoot.h"

#include "App/Posing/Components/FigureAnimation.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/PosingKit.h"
#include "Host/ManagedRuntime/Exception.h"
#include "ScriptingApi/Core/Application.h"

namespace Posing
{
using managed::Ref;
using VeltoEngine::Transform;

void IkComponentRoot::Describe(managed::ClassBuilder<IkComponentRoot>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "IkComponentRoot", kAppAssembly).Flags(kTypeAbstract);
    d.Field("updateInterval", &IkComponentRoot::updateInterval, kFieldPublic);
    d.Field("restoreBonesEachFrame", &IkComponentRoot::restoreBonesEachFrame, kFieldPublic);
    // The run-time fields from here on are not serialized, so a loaded component starts as not set
    // up and searches its own hierarchy for an animation.
    d.Field("lastSolveTime", &IkComponentRoot::lastSolveTime, kFieldPrivate | kFieldNotSerialized);
    d.Field("animator", &IkComponentRoot::animator, kFieldFamily | kFieldNotSerialized);
    d.Field("legacyAnimation", &IkComponentRoot::legacyAnimation, kFieldFamily | kFieldNotSerialized);
    d.Field("physicsStepPending", &IkComponentRoot::physicsStepPending, kFieldPrivate | kFieldNotSerialized);
    d.Field("isSetUp", &IkComponentRoot::isSetUp, kFieldPrivate | kFieldNotSerialized);
    d.Method<&IkComponentRoot::OnSetUpSolver>("OnSetUpSolver", kMethodFamily | kMethodVirtual);
    d.Method<&IkComponentRoot::OnSolve>("OnSolve", kMethodFamily | kMethodVirtual);
    d.Method<&IkComponentRoot::OnRestoreBones>("OnRestoreBones", kMethodFamily | kMethodVirtual);
    d.Method<&IkComponentRoot::InitializeSolver>("InitializeSolver");
    d.Method<&IkComponentRoot::UpdateSolver>("UpdateSolver");
    d.Method<&IkComponentRoot::FixTransforms>("FixTransforms");
    d.Method<&IkComponentRoot::Disable>("Disable");
    d.Method<&IkComponentRoot::SetUp>("SetUp", kMethodPrivate);
    d.Method<&IkComponentRoot::FindAnimatorUpwards>("FindAnimatorUpwards", kMethodPrivate).Params({"start", "searchChildren"});
    d.Method<&IkComponentRoot::HasAnimator>("HasAnimator", kMethodPrivate);
    d.Property<&IkComponentRoot::get_AnimatesOnPhysics>("AnimatesOnPhysics", kMethodPrivate);
    d.Method<&IkComponentRoot::StartEntry>("StartEntry", kMethodFamily);
    d.Method<&IkComponentRoot::FrameEntry>("FrameEntry", kMethodFamily);
    d.Method<&IkComponentRoot::PhysicsStepEntry>("PhysicsStepEntry", kMethodFamily);
    d.Method<&IkComponentRoot::LateFrameEntry>("LateFrameEntry", kMethodFamily);
    d.Method<&IkComponentRoot::Start>("Start", kMethodPrivate);
    d.Method<&IkComponentRoot::Update>("Update", kMethodPrivate);
    d.Method<&IkComponentRoot::FixedUpdate>("FixedUpdate", kMethodPrivate);
    d.Method<&IkComponentRoot::LateUpdate>("LateUpdate", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(IkComponentRoot)

void IkComponentRoot::Disable()
{
    // Set-up comes first because a component disabled before its first frame gets no Start, and
    // would be left without its animation search and its solver's set-up.
    SetUp();
    set_enabled(false);
}

void IkComponentRoot::SetUp()
{
    if (isSetUp)
        return;
    FindAnimatorUpwards(TransformOf(this).Get(), true);
    OnSetUpSolver();
    // The flag says that the hook has run, not that a solver accepted its bones. Being set last,
    // it stays false when a step above raises a failure, and the next SetUp repeats both steps.
    isSetUp = true;
}

void IkComponentRoot::FindAnimatorUpwards(Transform* start, bool searchChildren)
{
    if (start == nullptr)
        managed::RaiseNullReferenceException();
    FigureAnimation& animation = GetFigureAnimation();
    Ref<Transform> current = start;
    // The test at the top means an animation that is already assigned is kept and no search takes
    // place.
    while (!HasAnimator())
    {
        animator = animation.FindAnimator(current.Get(), false);
        legacyAnimation = animation.FindLegacyAnimation(current.Get(), false);
        if (HasAnimator())
            return;
        if (searchChildren)
        {
            if (!IsPresent(animator.Get()))
                animator = animation.FindAnimator(current.Get(), true);
            if (!IsPresent(legacyAnimation.Get()))
                legacyAnimation = animation.FindLegacyAnimation(current.Get(), true);
            if (HasAnimator())
                return;
        }
        // At the top of the hierarchy the search ends with both references empty, which
        // get_AnimatesOnPhysics reports as false, so the component then works by frame.
        Ref<Transform> parent = current->get_parent();
        if (!IsPresent(parent.Get()))
            return;
        current = std::move(parent);
        // Children are searched below the start transform only. Doing so at each parent would take
        // in sibling branches, and one figure could pick up the animation of another under the
        // same parent.
        searchChildren = false;
    }
}

bool IkComponentRoot::HasAnimator()
{
    return IsPresent(animator.Get()) || IsPresent(legacyAnimation.Get());
}

bool IkComponentRoot::get_AnimatesOnPhysics()
{
    // The mode is read afresh at each call, so a change of update mode at run time moves the
    // restore to the other callback without a new set-up.
    FigureAnimation& animation = GetFigureAnimation();
    if (IsPresent(animator.Get()))
        return animation.GetUpdateMode(animator.Get()) == FigureAnimation::kUpdateModePhysics;
    if (IsPresent(legacyAnimation.Get()))
        return animation.AnimatesPhysics(legacyAnimation.Get());
    return false;
}

void IkComponentRoot::StartEntry()
{
    SetUp();
}

void IkComponentRoot::FrameEntry()
{
    // This condition and the one in PhysicsStepEntry are opposites, so in a given mode only one of
    // the two callbacks restores the bones.
    if (!get_AnimatesOnPhysics() && restoreBonesEachFrame)
        OnRestoreBones();
}

void IkComponentRoot::PhysicsStepEntry()
{
    // Set in either mode, so the flag is already right if the figure switches to physics
    // animation. Three steps within one frame still leave a single flag and lead to one solve.
    physicsStepPending = true;
    if (get_AnimatesOnPhysics() && restoreBonesEachFrame)
        OnRestoreBones();
}

void IkComponentRoot::LateFrameEntry()
{
    // With no physics step since the last late frame, the animation has not written the bones
    // again, and a solve would start from the already solved pose.
    if (get_AnimatesOnPhysics() && !physicsStepPending)
        return;
    // Cleared ahead of the interval test, so a physics step counts as used even when the interval
    // has not yet run out.
    physicsStepPending = false;
    if (updateInterval == 0.0f)
    {
        OnSolve();
        return;
    }
    if (VeltoEngine::Time::get_time() >= lastSolveTime + updateInterval)
    {
        OnSolve();
        // The next interval counts from the actual time of this solve, and a delay is not made up:
        // with an interval of 0.1 and a last solve at 2.00, a frame at 2.05 is skipped, one at
        // 2.13 solves, and the next is due at 2.23.
        lastSolveTime = VeltoEngine::Time::get_time();
    }
}
} // namespace Posing
