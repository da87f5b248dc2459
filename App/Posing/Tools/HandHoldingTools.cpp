#include "App/Posing/Tools/HandHoldingTools.h"

#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/PosingKit.h"
#include "App/Posing/Solvers/IkSolverBase.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Mathf.h"

namespace Posing
{
using VeltoEngine::Quaternion;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

namespace
{
FullBodySolver& HandSolverOf(FullBodyBipedIkComponent* component)
{
    if (!IsPresent(component) || !component->solver)
        managed::RaiseNullReferenceException();
    return *component->solver;
}

FullBodyEffector& HandEffectorOf(FullBodyBipedIkComponent* component, EffectorKind kind)
{
    managed::Ref<FullBodyEffector> effector = HandSolverOf(component).GetEffector(kind);
    if (!effector)
        managed::RaiseNullReferenceException();
    return *effector;
}

Transform& HandBoneOf(FullBodyEffector& effector)
{
    if (!IsPresent(effector.bone.Get()))
        managed::RaiseNullReferenceException();
    return *effector.bone;
}

Transform& HandPresent(Transform* transform)
{
    if (!IsPresent(transform))
        managed::RaiseNullReferenceException();
    return *transform;
}

void HandPinTo(FullBodyEffector& effector, Transform& target)
{
    effector.position = target.get_position();
    effector.rotation = target.get_rotation();
}
} // namespace

void HandTargetsFollower::Describe(managed::ClassBuilder<HandTargetsFollower>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "HandTargetsFollower", kAppAssembly).Flags(kTypeSealed);
    d.Field("fullBodyIk", &HandTargetsFollower::fullBodyIk, kFieldPublic);
    d.Field("limb1Target", &HandTargetsFollower::limb1Target, kFieldPublic);
    d.Field("limb2Target", &HandTargetsFollower::limb2Target, kFieldPublic);
    d.Method<&HandTargetsFollower::FrameEntry>("FrameEntry");
    d.Method<&HandTargetsFollower::Update>("Update", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(HandTargetsFollower)

void HandTargetsFollower::FrameEntry()
{
    HandPinTo(HandEffectorOf(fullBodyIk.Get(), EffectorKind::LeftHand), HandPresent(limb1Target.Get()));
    HandPinTo(HandEffectorOf(fullBodyIk.Get(), EffectorKind::RightHand), HandPresent(limb2Target.Get()));
}

void TwoHandGrip::Describe(managed::ClassBuilder<TwoHandGrip>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "TwoHandGrip", kAppAssembly).Flags(kTypeSealed);
    d.Field("fullBodyIk", &TwoHandGrip::fullBodyIk, kFieldPublic);
    d.Field("limb1IsPrimary", &TwoHandGrip::limb1IsPrimary, kFieldPublic);
    d.Field("hookedSolver", &TwoHandGrip::hookedSolver, kFieldPrivate | kFieldNotSerialized);
    d.Method<&TwoHandGrip::SetUpEntry>("SetUpEntry");
    d.Method<&TwoHandGrip::TearDownEntry>("TearDownEntry");
    d.Method<&TwoHandGrip::OnBeforeSolve>("OnBeforeSolve", kMethodPrivate);
    d.Method<&TwoHandGrip::Hold>("Hold", kMethodStatic).Params({"primary", "secondary"});
    d.Method<&TwoHandGrip::OnEnable>("OnEnable", kMethodPrivate);
    d.Method<&TwoHandGrip::OnDisable>("OnDisable", kMethodPrivate);
    d.Method<&TwoHandGrip::OnDestroy>("OnDestroy", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(TwoHandGrip)

void TwoHandGrip::SetUpEntry()
{
    FullBodySolver& solver = HandSolverOf(fullBodyIk.Get());
    // Enabled again without a disable in between adds nothing twice.
    if (hookedSolver.Get() == &solver)
        return;
    TearDownEntry();
    hookedSolver = &solver;
    solver.beforeRead =
        SolverUpdateHandler::Combine(solver.beforeRead.Get(), SolverUpdateHandler::Create(this, &TwoHandGrip::OnBeforeSolve).Get());
}

void TwoHandGrip::TearDownEntry()
{
    if (!hookedSolver)
        return;
    hookedSolver->beforeRead =
        SolverUpdateHandler::Remove(hookedSolver->beforeRead.Get(), SolverUpdateHandler::Create(this, &TwoHandGrip::OnBeforeSolve).Get());
    hookedSolver = nullptr;
}

void TwoHandGrip::OnBeforeSolve()
{
    FullBodyEffector& limb1 = HandEffectorOf(fullBodyIk.Get(), EffectorKind::LeftHand);
    FullBodyEffector& limb2 = HandEffectorOf(fullBodyIk.Get(), EffectorKind::RightHand);
    if (limb1IsPrimary)
        Hold(&limb1, &limb2);
    else
        Hold(&limb2, &limb1);
}

void TwoHandGrip::Hold(FullBodyEffector* primary, FullBodyEffector* secondary)
{
    if (primary == nullptr || secondary == nullptr)
        managed::RaiseNullReferenceException();
    Transform& primaryBone = HandBoneOf(*primary);
    Transform& secondaryBone = HandBoneOf(*secondary);
    const Vector3 p = primaryBone.get_position();
    const Vector3 s = secondaryBone.get_position();
    const Quaternion rp = primaryBone.get_rotation();
    const Quaternion rs = secondaryBone.get_rotation();
    const Quaternion inverseRp = Quaternion::Inverse(rp);

    const Vector3 a = s - p;
    const Vector3 e = inverseRp * a;
    const Vector3 halfA = a * 0.5f;
    const Vector3 h = p + halfA;
    const Quaternion u = inverseRp * rs;

    const Vector3 movedP = p + primary->positionOffset;
    const Vector3 movedS = s + secondary->positionOffset;
    const Vector3 bigE = movedS - movedP;
    const Vector3 j = movedP + halfA;

    // The pair's midpoint moves with the primary offset (j - h is that
    // offset), and the primary hand moves with it once.
    primary->position = p + (j - h);
    primary->positionWeight = 1.0f;
    primary->rotation = Quaternion::FromToRotation(a, bigE) * rp;
    primary->rotationWeight = 1.0f;
    secondary->position = primary->position + primary->rotation * e;
    secondary->positionWeight = 1.0f;
    secondary->rotation = primary->rotation * u;
    secondary->rotationWeight = 1.0f;
}

void SharedCarriedObject::Describe(managed::ClassBuilder<SharedCarriedObject>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "SharedCarriedObject", kAppAssembly).Flags(kTypeSealed);
    d.Field("firstCarrierIk", &SharedCarriedObject::firstCarrierIk, kFieldPublic);
    d.Field("secondCarrierIk", &SharedCarriedObject::secondCarrierIk, kFieldPublic);
    d.Field("firstHandle", &SharedCarriedObject::firstHandle, kFieldPublic);
    d.Field("secondHandle", &SharedCarriedObject::secondHandle, kFieldPublic);
    d.Field("balance", &SharedCarriedObject::balance, kFieldPublic);
    d.Field("followSpeed", &SharedCarriedObject::followSpeed, kFieldPublic);
    d.Field("firstRelativeRotation", &SharedCarriedObject::firstRelativeRotation, kFieldPrivate | kFieldNotSerialized);
    d.Field("secondRelativeRotation", &SharedCarriedObject::secondRelativeRotation, kFieldPrivate | kFieldNotSerialized);
    d.Method<&SharedCarriedObject::SetUpEntry>("SetUpEntry");
    d.Method<&SharedCarriedObject::LateEntry>("LateEntry");
    d.Method<&SharedCarriedObject::Start>("Start", kMethodPrivate);
    d.Method<&SharedCarriedObject::LateUpdate>("LateUpdate", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(SharedCarriedObject)

void SharedCarriedObject::SetUpEntry()
{
    const Quaternion rotation = TransformOf(this)->get_rotation();
    Transform& firstHand = HandBoneOf(HandEffectorOf(firstCarrierIk.Get(), EffectorKind::RightHand));
    Transform& secondHand = HandBoneOf(HandEffectorOf(secondCarrierIk.Get(), EffectorKind::LeftHand));
    firstRelativeRotation = Quaternion::Inverse(firstHand.get_rotation()) * rotation;
    secondRelativeRotation = Quaternion::Inverse(secondHand.get_rotation()) * rotation;
}

void SharedCarriedObject::LateEntry()
{
    FullBodyEffector& firstHandEffector = HandEffectorOf(firstCarrierIk.Get(), EffectorKind::RightHand);
    FullBodyEffector& secondHandEffector = HandEffectorOf(secondCarrierIk.Get(), EffectorKind::LeftHand);
    Transform& firstHand = HandBoneOf(firstHandEffector);
    Transform& secondHand = HandBoneOf(secondHandEffector);
    managed::Ref<Transform> self = TransformOf(this);
    const Vector3 centre = Vector3::Lerp(firstHand.get_position(), secondHand.get_position(), balance);
    self->set_position(Vector3::Lerp(self->get_position(), centre, VeltoEngine::Time::get_deltaTime() * followSpeed));
    self->set_rotation(
        Quaternion::Slerp(firstHand.get_rotation() * firstRelativeRotation, secondHand.get_rotation() * secondRelativeRotation, balance));
    HandPinTo(firstHandEffector, HandPresent(firstHandle.Get()));
    HandPinTo(secondHandEffector, HandPresent(secondHandle.Get()));
}

void HandPoseAttacher::Describe(managed::ClassBuilder<HandPoseAttacher>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "HandPoseAttacher", kAppAssembly).Flags(kTypeSealed);
    d.Field("fullBodyIk", &HandPoseAttacher::fullBodyIk, kFieldPublic);
    d.Field("firstPoseSource", &HandPoseAttacher::firstPoseSource, kFieldPublic);
    d.Field("secondPoseSource", &HandPoseAttacher::secondPoseSource, kFieldPublic);
    d.Field("followers", &HandPoseAttacher::followers, kFieldPrivate | kFieldNotSerialized);
    d.Method<&HandPoseAttacher::SetUpEntry>("SetUpEntry");
    d.Method<&HandPoseAttacher::FrameEntry>("FrameEntry");
    d.Method<&HandPoseAttacher::Start>("Start", kMethodPrivate);
    d.Method<&HandPoseAttacher::Update>("Update", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(HandPoseAttacher)

void HandPoseAttacher::SetUpEntry()
{
    if (!IsPresent(firstPoseSource.Get()))
        return;
    managed::Ref<FollowerArray> added = managed::NewArray<managed::Ref<NamedPoseFollower>>(2);
    const EffectorKind hands[2] = {EffectorKind::LeftHand, EffectorKind::RightHand};
    Transform* sources[2] = {firstPoseSource.Get(), secondPoseSource.Get()};
    for (int32_t i = 0; i < 2; ++i)
    {
        Transform& hand = HandBoneOf(HandEffectorOf(fullBodyIk.Get(), hands[i]));
        managed::Ref<NamedPoseFollower> follower = hand.get_gameObject()->AddComponent<NamedPoseFollower>();
        if (!follower)
            managed::RaiseNullReferenceException();
        // The named follower maps only when asked.
        follower->sourceRoot = sources[i];
        follower->BuildMapping();
        (*added)[i] = follower;
    }
    followers = added;
}

void HandPoseAttacher::FrameEntry()
{
    if (!followers)
        return;
    const float targetWeight = HandSolverOf(fullBodyIk.Get()).get_TargetWeight();
    for (int32_t i = 0; i < followers->GetLength(); ++i)
    {
        NamedPoseFollower* follower = (*followers)[i].Get();
        if (!IsPresent(follower))
            managed::RaiseNullReferenceException();
        follower->rotationWeight = targetWeight;
    }
}
} // namespace Posing
