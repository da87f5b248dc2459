/*
 * Grounds a figure whose biped solvers run one after another, by working at two points of their
 * sequence. Update clamps the weight and, once both foot solvers are ready, runs Initialize, which
 * hooks GroundBeforeSolve ahead of the spine solver and RotateFeetAfterSolve behind the right foot
 * solver. The first moves the pelvis, hands the foot targets to the limb solvers and bends the
 * spine; the second tilts the feet and notes where the pelvis ended up. They share
 * animatedFootRotations and the two stored pelvis positions, so each relies on what the other
 * wrote last.
 */
#include "App/Posing/Grounding/BipedGrounder.h"

#include "App/Posing/Grounding/GrounderMath.h"
#include "App/Posing/PosingKit.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Mathf.h"
#include "ScriptingApi/Core/ScriptAttributes.h"

namespace Posing
{
using namespace grounder_math;
using VeltoEngine::Quaternion;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

void BipedGrounder::Describe(managed::ClassBuilder<BipedGrounder>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "BipedGrounder", kAppAssembly).Flags(kTypeSealed).Attribute<VeltoEngine::AddComponentMenu>("Grounder Biped");
    d.Field("bipedIk", &BipedGrounder::bipedIk, kFieldPublic);
    d.Field("spineBendAmount", &BipedGrounder::spineBendAmount, kFieldPublic);
    d.Field("spineBendSpeed", &BipedGrounder::spineBendSpeed, kFieldPublic);
    // From here on the fields are working state, filled in while running and so kept out of
    // serialization.
    d.Field("feet", &BipedGrounder::feet, kFieldPrivate | kFieldNotSerialized);
    d.Field("animatedFootRotations", &BipedGrounder::animatedFootRotations, kFieldPrivate | kFieldNotSerialized);
    d.Field("animatedPelvisPosition", &BipedGrounder::animatedPelvisPosition, kFieldPrivate | kFieldNotSerialized);
    d.Field("solvedPelvisPosition", &BipedGrounder::solvedPelvisPosition, kFieldPrivate | kFieldNotSerialized);
    d.Field("spineBendOffset", &BipedGrounder::spineBendOffset, kFieldPrivate | kFieldNotSerialized);
    d.Field("lastWeight", &BipedGrounder::lastWeight, kFieldPrivate | kFieldNotSerialized);
    d.Field("spineBendTime", &BipedGrounder::spineBendTime, kFieldPrivate | kFieldNotSerialized);
    d.Method<&BipedGrounder::CanInitialize>("CanInitialize", kMethodPublic | kMethodVirtual);
    d.Method<&BipedGrounder::Initialize>("Initialize", kMethodPublic | kMethodVirtual);
    d.Method<&BipedGrounder::GroundBeforeSolve>("GroundBeforeSolve", kMethodPublic | kMethodVirtual);
    d.Method<&BipedGrounder::RotateFeetAfterSolve>("RotateFeetAfterSolve", kMethodPublic | kMethodVirtual);
    d.Method<&BipedGrounder::ReleaseFeet>("ReleaseFeet", kMethodPublic | kMethodVirtual);
    d.Method<&BipedGrounder::ApplyFootTarget>("ApplyFootTarget").Params({"limbSolver", "index"});
    d.Method<&BipedGrounder::Update>("Update", kMethodPrivate);
    d.Method<&BipedGrounder::OnDisable>("OnDisable", kMethodPrivate);
    d.Method<&BipedGrounder::OnDestroy>("OnDestroy", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(BipedGrounder)

BipedGrounder::BipedGrounder()
    : feet(managed::NewArray<managed::Ref<Transform>>(2)), animatedFootRotations(managed::NewArray<Quaternion>(2))
{
}

BipedBoneSet& BipedGrounder::Bones()
{
    return Existing(Existing(bipedIk).bones);
}

BipedIkSolverSet& BipedGrounder::Solvers()
{
    return Existing(Existing(bipedIk).solvers);
}

void BipedGrounder::Update()
{
    // Clamped even after set-up, since the weight is a public field that can change at any time.
    weight = IkSolverBase::ClampWeight(weight);
    if (weight <= 0.0f || isInitialized)
        return;
    if (CanInitialize())
        Initialize();
}

bool BipedGrounder::CanInitialize()
{
    if (!IsPresent(bipedIk.Get()))
        return false;
    BipedIkSolverSet& set = Solvers();
    if (!Existing(set.leftFoot).get_IsInitialized())
        return false;
    return Existing(set.rightFoot).get_IsInitialized();
}

void BipedGrounder::Initialize()
{
    BipedBoneSet& bones = Bones();
    BipedIkSolverSet& set = Solvers();
    feet = managed::NewArray<managed::Ref<Transform>>(2);
    (*feet)[0] = bones.leftFoot;
    (*feet)[1] = bones.rightFoot;
    animatedFootRotations = managed::NewArray<Quaternion>(2);
    (*animatedFootRotations)[0] = Quaternion::get_identity();
    (*animatedFootRotations)[1] = Quaternion::get_identity();

    // Each call adds one more handler, so this must run once per set-up; isInitialized sees to
    // that in Update, and OnDestroy passes the same flags to undo it.
    HookSolver(set.spine.Get(), true, false);
    HookSolver(set.rightFoot.Get(), false, true);

    // Taken now so that HandOverPosition has a real pose to put back if the pelvis matches
    // solvedPelvisPosition, still zero, on the first pass.
    animatedPelvisPosition = Existing(bones.pelvis).get_localPosition();
    Existing(solver).Initialize(bones.root.Get(), feet.Get());
    isInitialized = true;
}

void BipedGrounder::GroundBeforeSolve()
{
    // When the weight has just reached zero, one more pass is let through: it leaves the pelvis at
    // its animated position and the foot target weights at zero.
    if (!WeightAllowsGrounding(lastWeight))
        return;
    // Outside play, or after a failed set-up, the legs carry no targets.
    if (!SolverIsSetUp())
        return;

    Raise(beforeGrounding);

    BipedBoneSet& bones = Bones();
    BipedIkSolverSet& set = Solvers();
    Transform& pelvis = Existing(bones.pelvis);
    // The pelvis must be at its animated position before the offset is added, or a pelvis that no
    // animation writes would drift further with each solve.
    HandOverPosition(pelvis, solvedPelvisPosition, animatedPelvisPosition);

    GroundingSolver& grounding = *solver;
    grounding.Update();
    pelvis.set_position(Plus(pelvis.get_position(), Times(Existing(grounding.pelvis).offset, weight)));

    ApplyFootTarget(set.leftFoot.Get(), 0);
    ApplyFootTarget(set.rightFoot.Get(), 1);

    const float now = VeltoEngine::Time::get_time();
    // The length is tested because the first spine bone is read below.
    if (spineBendAmount != 0.0f && bones.spine && bones.spine->GetLength() > 0 && now != spineBendTime)
    {
        spineBendTime = now;
        spineBendOffset = SmoothSpineBend(spineBendOffset, spineBendAmount, spineBendSpeed);
        Transform& leftArm = Existing(bones.leftUpperArm);
        Transform& rightArm = Existing(bones.rightUpperArm);
        const Quaternion leftArmRotation = leftArm.get_rotation();
        const Quaternion rightArmRotation = rightArm.get_rotation();
        const Vector3 up = grounding.get_Up();
        Transform& firstSpine = Existing((*bones.spine)[0]);
        // With an up of length 1 and an offset of 0.1 across it, the bone turns by atan(0.1),
        // about 5.7 degrees.
        firstSpine.set_rotation(Times(Quaternion::FromToRotation(up, Plus(up, spineBendOffset)), firstSpine.get_rotation()));
        // The arms keep their world orientation under the bent spine.
        leftArm.set_rotation(leftArmRotation);
        rightArm.set_rotation(rightArmRotation);
    }

    Raise(afterGrounding);
}

// Has to run before the limb solves: the rotation kept here is the one the foot had before its
// solver turned it, and RotateFeetAfterSolve builds on it.
void BipedGrounder::ApplyFootTarget(LimbSolver* limbSolver, int32_t index)
{
    if (limbSolver == nullptr || !feet || !animatedFootRotations)
        managed::RaiseNullReferenceException();
    (*animatedFootRotations)[index] = Existing((*feet)[index]).get_rotation();
    limbSolver->set_TargetPosition(Leg(index).footTarget);
    limbSolver->set_TargetWeight(weight);
}

void BipedGrounder::RotateFeetAfterSolve()
{
    // The hook stays attached while the component is disabled, so the handler tests the enabled
    // state itself.
    if (weight <= 0.0f || !get_enabled() || !SolverIsSetUp())
        return;
    for (int32_t i = 0; i < 2; ++i)
    {
        Transform& foot = Existing((*feet)[i]);
        // Replaces whatever rotation the limb solver left on the foot; the tilt is laid over the
        // one kept by ApplyFootTarget.
        foot.set_rotation(TiltedRotation(&Leg(i), (*animatedFootRotations)[i]));
    }
    // Kept in local space for the next HandOverPosition, where an equal value means that nothing
    // has written the pelvis since.
    solvedPelvisPosition = Existing(Bones().pelvis).get_localPosition();
}

void BipedGrounder::ReleaseFeet()
{
    // OnDisable also leads here, possibly before set-up or after the biped component is gone.
    if (!isInitialized || !IsPresent(bipedIk.Get()))
        return;
    BipedIkSolverSet& set = Solvers();
    Existing(set.leftFoot).set_TargetWeight(0.0f);
    Existing(set.rightFoot).set_TargetWeight(0.0f);
}

void BipedGrounder::OnDisable()
{
    LetGoOfFeet(lastWeight);
}

void BipedGrounder::OnDestroy()
{
    // The links are tested one by one instead of through Solvers(), as the component or its solver
    // set may already be gone; UnhookSolver lets a null solver pass.
    if (!isInitialized || !IsPresent(bipedIk.Get()) || !bipedIk->solvers)
        return;
    UnhookSolver(bipedIk->solvers->spine.Get(), true, false);
    UnhookSolver(bipedIk->solvers->rightFoot.Get(), false, true);
}
} // namespace Posing
