/*
 * Grounds a figure posed by one full-body solver, doing all its work just before that solver runs.
 * Update arms groundThisFrame and, when the weight is above zero and the solver is ready, calls
 * Initialize to hook GroundBeforeSolve. That handler uses up the flag, updates the grounding,
 * moves the pelvis, and turns the leg results into effector offsets and foot rotations for the
 * solver to work with. The smoothed spine bend goes to the effectors listed in spineEffectors,
 * each with its own weights, and not to the spine bones directly.
 */
#include "App/Posing/Grounding/FullBodyBipedGrounder.h"

#include "App/Posing/FullBody/LimbMapping.h"
#include "App/Posing/Grounding/GrounderMath.h"
#include "App/Posing/PosingKit.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/ScriptAttributes.h"

namespace Posing
{
using namespace grounder_math;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

void SpineEffectorWeight::Describe(managed::ClassBuilder<SpineEffectorWeight>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "SpineEffectorWeight", kAppAssembly).NestedIn<FullBodyBipedGrounder>().Flags(kTypeSealed).Serializable();
    // Held as a plain integer and cast to EffectorKind when GroundBeforeSolve looks up the
    // effector.
    d.Field("effectorKind", &SpineEffectorWeight::effectorKind, kFieldPublic);
    d.Field("horizontalWeight", &SpineEffectorWeight::horizontalWeight, kFieldPublic);
    d.Field("verticalWeight", &SpineEffectorWeight::verticalWeight, kFieldPublic);
}
MANAGED_CLASS_DEFINE(SpineEffectorWeight)

void FullBodyBipedGrounder::Describe(managed::ClassBuilder<FullBodyBipedGrounder>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "FullBodyBipedGrounder", kAppAssembly)
        .Flags(kTypeSealed)
        .Attribute<VeltoEngine::AddComponentMenu>("Grounder Full Body Biped");
    d.Field("fullBodyIk", &FullBodyBipedGrounder::fullBodyIk, kFieldPublic);
    d.Field("spineBendAmount", &FullBodyBipedGrounder::spineBendAmount, kFieldPublic);
    d.Field("spineBendSpeed", &FullBodyBipedGrounder::spineBendSpeed, kFieldPublic);
    d.Field("spineEffectors", &FullBodyBipedGrounder::spineEffectors, kFieldPublic);
    d.Field("feet", &FullBodyBipedGrounder::feet, kFieldPrivate | kFieldNotSerialized);
    d.Field("spineBendOffset", &FullBodyBipedGrounder::spineBendOffset, kFieldPrivate | kFieldNotSerialized);
    d.Field("groundThisFrame", &FullBodyBipedGrounder::groundThisFrame, kFieldPrivate | kFieldNotSerialized);
    d.Method<&FullBodyBipedGrounder::CanInitialize>("CanInitialize", kMethodPublic | kMethodVirtual);
    d.Method<&FullBodyBipedGrounder::Initialize>("Initialize", kMethodPublic | kMethodVirtual);
    d.Method<&FullBodyBipedGrounder::GroundBeforeSolve>("GroundBeforeSolve", kMethodPublic | kMethodVirtual);
    d.Method<&FullBodyBipedGrounder::ApplyLegToEffector>("ApplyLegToEffector").Params({"effector", "leg"});
    d.Method<&FullBodyBipedGrounder::Update>("Update", kMethodPrivate);
    d.Method<&FullBodyBipedGrounder::OnDestroy>("OnDestroy", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(FullBodyBipedGrounder)

FullBodyBipedGrounder::FullBodyBipedGrounder()
    : spineEffectors(managed::NewArray<managed::Ref<SpineEffectorWeight>>(0)), feet(managed::NewArray<managed::Ref<Transform>>(2))
{
}

FullBodySolver& FullBodyBipedGrounder::Solver()
{
    return Existing(Existing(fullBodyIk).solver);
}

void FullBodyBipedGrounder::Update()
{
    // Set ahead of the early returns, so each Update allows one grounded solve whether or not
    // set-up is done.
    groundThisFrame = true;
    weight = IkSolverBase::ClampWeight(weight);
    if (weight <= 0.0f || isInitialized)
        return;
    if (CanInitialize())
        Initialize();
}

bool FullBodyBipedGrounder::CanInitialize()
{
    if (!IsPresent(fullBodyIk.Get()) || !fullBodyIk->solver)
        return false;
    return fullBodyIk->solver->get_IsInitialized();
}

void FullBodyBipedGrounder::Initialize()
{
    FullBodySolver& fullBody = Solver();
    // The leg mappings keep the feet as the grounder tilts them.
    Existing(fullBody.GetLimbMapping(2)).maintainRotationWeight = 1.0f;
    Existing(fullBody.GetLimbMapping(3)).maintainRotationWeight = 1.0f;
    // Index 0 is the left foot and 1 the right; GroundBeforeSolve pairs Leg(0) and Leg(1) with the
    // effectors in the same order.
    feet = managed::NewArray<managed::Ref<Transform>>(2);
    (*feet)[0] = Existing(fullBody.GetEffector(EffectorKind::LeftFoot)).bone;
    (*feet)[1] = Existing(fullBody.GetEffector(EffectorKind::RightFoot)).bone;
    // No handler is needed after the solve, because ApplyLegToEffector tilts the feet before it.
    HookSolver(&fullBody, true, false);
    Existing(solver).Initialize(Existing(Existing(fullBodyIk).references).root.Get(), feet.Get());
    isInitialized = true;
}

void FullBodyBipedGrounder::GroundBeforeSolve()
{
    if (!groundThisFrame)
        return;
    // Cleared before the remaining tests, so the first solve uses up the flag even if it is not
    // grounded. The pelvis move and the foot tilt both start from the current pose, so a second
    // pass in the same frame would add them again.
    groundThisFrame = false;
    if (!get_enabled() || weight <= 0.0f)
        return;
    // Outside play, or after a failed set-up, the legs carry no targets.
    if (!SolverIsSetUp())
        return;

    Raise(beforeGrounding);

    FullBodyBipedIkComponent& component = Existing(fullBodyIk);
    BipedBoneSet& bones = Existing(component.references);
    FullBodySolver& fullBody = Solver();
    GroundingSolver& grounding = *solver;
    grounding.Update();

    Transform& pelvis = Existing(bones.pelvis);
    pelvis.set_position(Plus(pelvis.get_position(), Times(Existing(grounding.pelvis).offset, weight)));

    // The legs come after the pelvis move because the offset is measured from where the foot bone
    // is now. With weight 1, a foot at height 0, a target at 0.2 and a pelvis lowered by 0.1, a
    // foot that hangs from the pelvis is at -0.1 and gets an offset of 0.3.
    ApplyLegToEffector(fullBody.GetEffector(EffectorKind::LeftFoot).Get(), &Leg(0));
    ApplyLegToEffector(fullBody.GetEffector(EffectorKind::RightFoot).Get(), &Leg(1));

    if (spineBendAmount != 0.0f)
    {
        // The previous offset is passed back in, so the bend eases from frame to frame;
        // spineBendSpeed goes by reference and is raised to zero if negative.
        spineBendOffset = SmoothSpineBend(spineBendOffset, spineBendAmount, spineBendSpeed);
        // A length is never negative, so the lift points along the root's up whichever way the
        // spine bends.
        const Vector3 lift = Times(Existing(bones.root).get_up(), Vector3::Magnitude(spineBendOffset));
        const int32_t count = spineEffectors ? spineEffectors->GetLength() : 0;
        for (int32_t i = 0; i < count; ++i)
        {
            SpineEffectorWeight& entry = Existing((*spineEffectors)[i]);
            FullBodyEffector& effector = Existing(fullBody.GetEffector(static_cast<EffectorKind>(entry.effectorKind)));
            // Added to the offset already there, so other contributions are kept. A bend of (0.2,
            // 0, 0) with up along y, horizontal weight 1 and vertical weight 0.5 adds (0.2, 0.1,
            // 0).
            effector.positionOffset =
                Plus(effector.positionOffset, Plus(Times(spineBendOffset, entry.horizontalWeight), Times(lift, entry.verticalWeight)));
        }
    }

    Raise(afterGrounding);
}

void FullBodyBipedGrounder::ApplyLegToEffector(FullBodyEffector* effector, GroundingLeg* leg)
{
    if (effector == nullptr || leg == nullptr)
        managed::RaiseNullReferenceException();
    Transform& bone = Existing(effector->bone);
    // Only the weighted part of the gap is added: at weight 0.5 a foot 0.2 below its target gets
    // 0.1.
    effector->positionOffset = Plus(effector->positionOffset, Times(Minus(leg->footTarget, bone.get_position()), weight));
    bone.set_rotation(TiltedRotation(leg, bone.get_rotation()));
}

void FullBodyBipedGrounder::OnDestroy()
{
    // Set-up may never have happened, and the component or its solver may be gone first; in those
    // cases there is no hook to take off.
    if (!isInitialized || !IsPresent(fullBodyIk.Get()) || !fullBodyIk->solver)
        return;
    UnhookSolver(fullBodyIk->solver.Get(), true, false);
}
} // namespace Posing
