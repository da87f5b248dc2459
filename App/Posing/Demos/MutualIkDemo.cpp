/*
 * Each figure is solved by hand: its effector targets are computed from live transforms, its
 * solver is updated, and then the spine and head are adjusted on top of the result. The demo first
 * disables both components, then alternates the two figures for several passes in each late frame.
 * Because targets are read again in each pass, a figure whose targets hang on the other one reacts
 * to the pose the other has just been given. The order inside a solve matters: targets and the
 * saved spine rotation come before the solver update, corrections after it.
 */
#include "App/Posing/Demos/MutualIkDemo.h"

#include "App/Posing/FullBody/FullBodyEffector.h"
#include "App/Posing/FullBody/FullBodySolver.h"
#include "App/Posing/FullBody/SpineMapping.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/PosingKit.h"
#include "App/Posing/Solvers/IkSolverBase.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/New.h"

namespace Posing
{
using VeltoEngine::Quaternion;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

namespace
{
// Kinds are plain numbers so that Solve can loop over them; a kind the solver has no effector for
// is the null-reference failure.
FullBodyEffector& MutualEffector(FullBodySolver& solver, int32_t kind)
{
    managed::Ref<FullBodyEffector> effector = solver.GetEffector(static_cast<EffectorKind>(kind));
    if (!effector)
        managed::RaiseNullReferenceException();
    return *effector;
}

Transform& MutualPresent(Transform* transform)
{
    if (!IsPresent(transform))
        managed::RaiseNullReferenceException();
    return *transform;
}

// A figure is a plain managed object, not an engine object, so a null test is enough here.
MutualIkFigure& MutualFigure(MutualIkFigure* figure)
{
    if (figure == nullptr)
        managed::RaiseNullReferenceException();
    return *figure;
}
} // namespace

void MutualIkFigure::Describe(managed::ClassBuilder<MutualIkFigure>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "MutualIkFigure", kAppAssembly).Flags(kTypeSealed).Serializable();
    d.Field("fullBodyIk", &MutualIkFigure::fullBodyIk, kFieldPublic);
    d.Field("anchorReference", &MutualIkFigure::anchorReference, kFieldPublic);
    d.Field("anchorTarget", &MutualIkFigure::anchorTarget, kFieldPublic);
    d.Field("handTarget1", &MutualIkFigure::handTarget1, kFieldPublic);
    d.Field("handTarget2", &MutualIkFigure::handTarget2, kFieldPublic);
    d.Field("horizontalBodyWeight", &MutualIkFigure::horizontalBodyWeight, kFieldPublic);
    d.Field("verticalBodyWeight", &MutualIkFigure::verticalBodyWeight, kFieldPublic);
    d.Field("spineKeepWeight", &MutualIkFigure::spineKeepWeight, kFieldPublic);
    d.Field("boneTwistAngle", &MutualIkFigure::boneTwistAngle, kFieldPublic);
    d.Field("boneTwistAxis", &MutualIkFigure::boneTwistAxis, kFieldPublic);
    // Scratch value that Solve overwrites before use, so it is not serialized.
    d.Field("savedSpineRotation", &MutualIkFigure::savedSpineRotation, kFieldPrivate | kFieldNotSerialized);
    d.Method<&MutualIkFigure::DisableIk>("DisableIk");
    d.Method<&MutualIkFigure::Solve>("Solve").Params({"w"});
    d.Method<&MutualIkFigure::FollowTarget>("FollowTarget").Params({"kind", "reference", "target", "w"});
    d.Method<&MutualIkFigure::GetLastSpineBone>("GetLastSpineBone");
}
MANAGED_CLASS_DEFINE(MutualIkFigure)

FullBodySolver& MutualIkFigure::Solver()
{
    if (!IsPresent(fullBodyIk.Get()) || !fullBodyIk->solver)
        managed::RaiseNullReferenceException();
    return *fullBodyIk->solver;
}

void MutualIkFigure::DisableIk()
{
    if (!IsPresent(fullBodyIk.Get()))
        managed::RaiseNullReferenceException();
    // Solve calls the solver directly, so the component must not also solve on its own schedule.
    fullBodyIk->Disable();
}

void MutualIkFigure::FollowTarget(int32_t kind, Transform* reference, Vector3 target, float w)
{
    FullBodyEffector& effector = MutualEffector(Solver(), kind);
    const Vector3 bone = MutualPresent(effector.bone.Get()).get_position();
    const Vector3 offset = bone - MutualPresent(reference).get_position();
    // On one axis, with the bone at 3, the reference at 2, the target at 5 and w 0.5, the offset
    // is 1, the goal 6 and the effector lands at 4.5.
    effector.position = Vector3::Lerp(bone, target + offset, w);
}

managed::Ref<Transform> MutualIkFigure::GetLastSpineBone()
{
    FullBodySolver& solver = Solver();
    // An empty spine array fails like a missing one, which keeps the index below from becoming -1.
    if (!solver.spineMapping || !solver.spineMapping->spineBones || solver.spineMapping->spineBones->GetLength() == 0)
        managed::RaiseNullReferenceException();
    return (*solver.spineMapping->spineBones)[solver.spineMapping->spineBones->GetLength() - 1];
}

void MutualIkFigure::Solve(float w)
{
    FullBodySolver& solver = Solver();
    // Only the effector weights use the clamped value; the blends further down take w as given.
    const float clamped = IkSolverBase::ClampWeight(w);
    for (int32_t kind : {1, 2, 5, 6, 0})
        MutualEffector(solver, kind).positionWeight = clamped;
    for (int32_t kind : {5, 6})
        MutualEffector(solver, kind).rotationWeight = clamped;

    const Vector3 anchor = MutualPresent(anchorTarget.Get()).get_position();
    for (int32_t kind : {1, 2, 0})
        FollowTarget(kind, anchorReference.Get(), anchor, w);

    FullBodyEffector& body = MutualEffector(solver, 0);
    const Vector3 bodyBone = MutualPresent(body.bone.Get()).get_position();
    body.position = Vector3::Lerp(Vector3(body.position.x, bodyBone.y, body.position.z), body.position, verticalBodyWeight * w);
    body.position = Vector3::Lerp(Vector3(bodyBone.x, body.position.y, bodyBone.z), body.position, horizontalBodyWeight * w);

    FullBodyEffector& hand1 = MutualEffector(solver, 5);
    // Hand targets are taken over whole, without a blend by w; the effector weights set above do
    // the fading.
    hand1.position = MutualPresent(handTarget1.Get()).get_position();
    hand1.rotation = handTarget1->get_rotation();
    FullBodyEffector& hand2 = MutualEffector(solver, 6);
    hand2.position = MutualPresent(handTarget2.Get()).get_position();
    hand2.rotation = handTarget2->get_rotation();

    managed::Ref<Transform> lastSpine = GetLastSpineBone();
    Transform& spine = MutualPresent(lastSpine.Get());
    // Must be read before the update, which may turn this bone. In later passes of a frame it is
    // the rotation left by the pass before, not the animated one.
    savedSpineRotation = spine.get_rotation();
    solver.Update();
    // At the default 0.3 and w 1, the bone goes 30 percent of the way back to its saved rotation.
    // Bones parented under it turn along with it, after the solver has placed them.
    spine.set_rotation(Quaternion::Slerp(spine.get_rotation(), savedSpineRotation, spineKeepWeight * w));

    if (!fullBodyIk->references)
        managed::RaiseNullReferenceException();
    Transform& head = MutualPresent(fullBodyIk->references->head.Get());
    // Multiplying from the left puts the twist axis in the parent's axes. The twist goes onto the
    // head's current rotation, so each Solve call applies it anew.
    head.set_localRotation(Quaternion::AngleAxis(boneTwistAngle * w, boneTwistAxis) * head.get_localRotation());
}

void MutualIkDemo::Describe(managed::ClassBuilder<MutualIkDemo>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "MutualIkDemo", kAppAssembly).Flags(kTypeSealed);
    d.Field("figureA", &MutualIkDemo::figureA, kFieldPublic);
    d.Field("figureB", &MutualIkDemo::figureB, kFieldPublic);
    d.Field("weight", &MutualIkDemo::weight, kFieldPublic);
    d.Field("iterations", &MutualIkDemo::iterations, kFieldPublic);
    d.Method<&MutualIkDemo::StartEntry>("StartEntry");
    d.Method<&MutualIkDemo::LateFrameEntry>("LateFrameEntry");
    d.Method<&MutualIkDemo::Start>("Start", kMethodPrivate);
    d.Method<&MutualIkDemo::LateUpdate>("LateUpdate", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(MutualIkDemo)

MutualIkDemo::MutualIkDemo() : figureA(managed::New<MutualIkFigure>()), figureB(managed::New<MutualIkFigure>()) {}

void MutualIkDemo::StartEntry()
{
    MutualFigure(figureA.Get()).DisableIk();
    MutualFigure(figureB.Get()).DisableIk();
}

void MutualIkDemo::LateFrameEntry()
{
    // With iterations at zero or below nothing is solved, and the disabled components do not step
    // in, so both figures keep the pose they came with.
    for (int32_t i = 0; i < iterations; ++i)
    {
        MutualFigure(figureA.Get()).Solve(weight);
        MutualFigure(figureB.Get()).Solve(weight);
    }
}
} // namespace Posing
