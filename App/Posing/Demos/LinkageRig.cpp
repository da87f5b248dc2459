/*
 * Set-up joins one part to the handle's rigid body, stores the rig's starting pose as a relative
 * rotation and offset, and gives the left hand full effector weight. The late-frame step rebuilds
 * the rig's own pose from those stored values, then writes the handle's pose into the hand
 * effector, and last turns three limb bones along lines between link points. StartEntry must have
 * run first, because it fills the component reference and the relative pose that LateFrameEntry
 * reads. Effector targets are only written here; neither entry runs the solver itself. A missing
 * transform, component or effector raises the null-reference failure where it is met.
 */
#include "App/Posing/Demos/LinkageRig.h"

#include "App/Posing/Components/BipedBoneSet.h"
#include "App/Posing/FullBody/FullBodyBipedIkComponent.h"
#include "App/Posing/FullBody/FullBodyEffector.h"
#include "App/Posing/FullBody/FullBodySolver.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/PosingKit.h"
#include "Host/ManagedRuntime/Exception.h"

namespace Posing
{
using VeltoEngine::Quaternion;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

namespace
{
Transform& LinkagePresent(Transform* transform)
{
    if (!IsPresent(transform))
        managed::RaiseNullReferenceException();
    return *transform;
}

// World rotation = the turn from axis onto the line x the current one.
void TurnAlong(Transform* bone, Vector3 axis, Transform* from, Transform* to)
{
    Transform& turned = LinkagePresent(bone);
    const Vector3 line = LinkagePresent(from).get_position() - LinkagePresent(to).get_position();
    turned.set_rotation(Quaternion::FromToRotation(axis, line) * turned.get_rotation());
}
} // namespace

void LinkageRigDemo::Describe(managed::ClassBuilder<LinkageRigDemo>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "LinkageRigDemo", kAppAssembly).Flags(kTypeSealed);
    d.Field("jointPart", &LinkageRigDemo::jointPart, kFieldPublic);
    d.Field("handle", &LinkageRigDemo::handle, kFieldPublic);
    d.Field("linkPointA", &LinkageRigDemo::linkPointA, kFieldPublic);
    d.Field("linkPointB", &LinkageRigDemo::linkPointB, kFieldPublic);
    d.Field("linkPointC", &LinkageRigDemo::linkPointC, kFieldPublic);
    d.Field("anchor", &LinkageRigDemo::anchor, kFieldPublic);
    d.Field("linkPointD", &LinkageRigDemo::linkPointD, kFieldPublic);
    d.Field("linkPointE", &LinkageRigDemo::linkPointE, kFieldPublic);
    d.Field("turnAxis", &LinkageRigDemo::turnAxis, kFieldPublic);
    d.Field("offsetScale", &LinkageRigDemo::offsetScale, kFieldPublic);
    // These three are not serialized because StartEntry works them out again from the scene.
    d.Field("fullBodyIk", &LinkageRigDemo::fullBodyIk, kFieldPrivate | kFieldNotSerialized);
    d.Field("relativeRotation", &LinkageRigDemo::relativeRotation, kFieldPrivate | kFieldNotSerialized);
    d.Field("relativeOffset", &LinkageRigDemo::relativeOffset, kFieldPrivate | kFieldNotSerialized);
    d.Method<&LinkageRigDemo::StartEntry>("StartEntry");
    d.Method<&LinkageRigDemo::LateFrameEntry>("LateFrameEntry");
    // The engine finds its messages by these names, so they must stay "Start" and "LateUpdate".
    d.Method<&LinkageRigDemo::Start>("Start", kMethodPrivate);
    d.Method<&LinkageRigDemo::LateUpdate>("LateUpdate", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(LinkageRigDemo)

FullBodyBipedIkComponent& LinkageRigDemo::FullBody()
{
    // Tested on each call, so a component that goes away after set-up raises here instead of being
    // dereferenced.
    if (!IsPresent(fullBodyIk.Get()) || !fullBodyIk->solver || !fullBodyIk->references)
        managed::RaiseNullReferenceException();
    return *fullBodyIk;
}

void LinkageRigDemo::StartEntry()
{
    fullBodyIk = GetComponent<FullBodyBipedIkComponent>();
    FullBodyBipedIkComponent& ik = FullBody();

    Transform& part = LinkagePresent(jointPart.Get());
    Transform& handleTransform = LinkagePresent(handle.Get());
    managed::Ref<VeltoEngine::Rigidbody> body = handleTransform.GetComponent<VeltoEngine::Rigidbody>();
    if (!IsPresent(body.Get()))
        managed::RaiseNullReferenceException();
    // The joint is made while the two parts are aligned.
    const Quaternion saved = part.get_rotation();
    part.set_rotation(handleTransform.get_rotation());
    const bool joined = GetLinkageJoints().AddConnectedFixedJoint(part.get_gameObject().Get(), body.Get());
    // Put back before the result is tested, so the part keeps its own rotation even when no joint
    // was made.
    part.set_rotation(saved);
    if (!joined)
        managed::RaiseNullReferenceException();

    Transform& own = *TransformOf(this);
    // Anchor rotation times this value gives the rig's rotation back, which is how LateFrameEntry
    // uses it.
    relativeRotation = Quaternion::Inverse(LinkagePresent(anchor.Get()).get_rotation()) * own.get_rotation();
    Transform& pelvis = LinkagePresent(ik.references->pelvis.Get());
    // The offset is measured in the pelvis' axes; LateFrameEntry applies it in the anchor's axes.
    relativeOffset = Quaternion::Inverse(pelvis.get_rotation()) * (own.get_position() - pelvis.get_position());
    managed::Ref<FullBodyEffector> hand = ik.solver->GetEffector(EffectorKind::LeftHand);
    if (!hand)
        managed::RaiseNullReferenceException();
    hand->positionWeight = 1.0f;
    hand->rotationWeight = 1.0f;
}

void LinkageRigDemo::LateFrameEntry()
{
    FullBodyBipedIkComponent& ik = FullBody();
    Transform& own = *TransformOf(this);
    Transform& anchorTransform = LinkagePresent(anchor.Get());
    const Quaternion anchorRotation = anchorTransform.get_rotation();
    own.set_rotation(anchorRotation * relativeRotation);
    // With an unrotated anchor at (0,2,0), an offset of (0,-1,0) and a scale of 1.3, the rig lands
    // at (0,0.7,0).
    own.set_position(anchorTransform.get_position() + anchorRotation * relativeOffset * offsetScale);

    Transform& handleTransform = LinkagePresent(handle.Get());
    managed::Ref<FullBodyEffector> hand = ik.solver->GetEffector(EffectorKind::LeftHand);
    if (!hand)
        managed::RaiseNullReferenceException();
    hand->position = handleTransform.get_position();
    hand->rotation = handleTransform.get_rotation();

    BipedBoneSet& bones = *ik.references;
    // Read after the rig has moved, and once, so the three turns share one world-space axis.
    const Vector3 axis = LinkagePresent(bones.pelvis.Get()).get_rotation() * turnAxis;
    TurnAlong(bones.rightUpperArm.Get(), axis, linkPointA.Get(), linkPointE.Get());
    TurnAlong(bones.leftUpperLeg.Get(), axis, linkPointB.Get(), linkPointD.Get());
    TurnAlong(bones.rightUpperLeg.Get(), axis, linkPointC.Get(), linkPointD.Get());
}
} // namespace Posing
