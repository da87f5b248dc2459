/*
 * Runs a first-person aiming rig late in the frame and a demo that drives its sights. UpdateRig
 * puts the camera back at its rest position, turns it, lets the body catch up, solves the aim IK,
 * and then places the gun and solves the full-body IK for the hands. The order matters, because
 * each stage reads transforms that the earlier ones have moved. Set-up must run first, since it
 * records the rest poses that every update starts from. The demo only writes sightWeight, which
 * the rig reads on its next update.
 */
#include "App/Posing/Demos/AimRig.h"

#include <cmath>

#include "App/Posing/Components/AimIkComponent.h"
#include "App/Posing/Components/FigureAnimation.h"
#include "App/Posing/Demos/DemoGUI.h"
#include "App/Posing/Demos/OrbitCamera.h"
#include "App/Posing/FullBody/FullBodyBipedIkComponent.h"
#include "App/Posing/FullBody/FullBodyEffector.h"
#include "App/Posing/FullBody/FullBodySolver.h"
#include "App/Posing/FullBody/LimbMapping.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/PosingKit.h"
#include "App/Posing/Solvers/AimSolver.h"
#include "Host/ManagedRuntime/Exception.h"
#include "ScriptingApi/Core/Input.h"
#include "ScriptingApi/Core/Mathf.h"
#include "ScriptingApi/Core/Screen.h"

namespace Posing
{
using VeltoEngine::Quaternion;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

void FirstPersonAimRig::Describe(managed::ClassBuilder<FirstPersonAimRig>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "FirstPersonAimRig", kAppAssembly).Flags(kTypeSealed);
    d.Field("aimWeight", &FirstPersonAimRig::aimWeight, kFieldPublic);
    d.Field("sightWeight", &FirstPersonAimRig::sightWeight, kFieldPublic);
    d.Field("bodyTurnLimit", &FirstPersonAimRig::bodyTurnLimit, kFieldPublic);
    d.Field("syncWithFixedStep", &FirstPersonAimRig::syncWithFixedStep, kFieldPublic);
    d.Field("gunHoldAnchor", &FirstPersonAimRig::gunHoldAnchor, kFieldPublic);
    d.Field("gun", &FirstPersonAimRig::gun, kFieldPublic);
    d.Field("fullBodyIk", &FirstPersonAimRig::fullBodyIk, kFieldPublic);
    d.Field("aimIk", &FirstPersonAimRig::aimIk, kFieldPublic);
    d.Field("lookRotator", &FirstPersonAimRig::lookRotator, kFieldPublic);
    // This and the other private fields are runtime state: the rest poses are taken at set-up and
    // the rest is rewritten while the rig runs, so none of it is serialized.
    d.Field("gunRestLocalPosition", &FirstPersonAimRig::gunRestLocalPosition, kFieldPrivate | kFieldNotSerialized);
    d.Field("gunRestLocalRotation", &FirstPersonAimRig::gunRestLocalRotation, kFieldPrivate | kFieldNotSerialized);
    d.Field("cameraRestLocalPosition", &FirstPersonAimRig::cameraRestLocalPosition, kFieldPrivate | kFieldNotSerialized);
    d.Field("cameraInGun", &FirstPersonAimRig::cameraInGun, kFieldPrivate | kFieldNotSerialized);
    d.Field("fixedStepSeen", &FirstPersonAimRig::fixedStepSeen, kFieldPrivate | kFieldNotSerialized);
    d.Method<&FirstPersonAimRig::SetUpEntry>("SetUpEntry");
    d.Method<&FirstPersonAimRig::MarkFixedStep>("MarkFixedStep");
    d.Method<&FirstPersonAimRig::UpdateRig>("UpdateRig");
    d.Method<&FirstPersonAimRig::TurnBody>("TurnBody", kMethodPrivate);
    d.Method<&FirstPersonAimRig::Aim>("Aim", kMethodPrivate);
    d.Method<&FirstPersonAimRig::HoldGun>("HoldGun", kMethodPrivate);
    d.Method<&FirstPersonAimRig::Start>("Start", kMethodPrivate);
    d.Method<&FirstPersonAimRig::FixedUpdate>("FixedUpdate", kMethodPrivate);
    d.Method<&FirstPersonAimRig::LateUpdate>("LateUpdate", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(FirstPersonAimRig)

FullBodyBipedIkComponent& FirstPersonAimRig::FullBody()
{
    // Checks the component and its solver together, so callers can dereference both without
    // another test.
    if (!IsPresent(fullBodyIk.Get()) || !fullBodyIk->solver)
        managed::RaiseNullReferenceException();
    return *fullBodyIk;
}

AimIkComponent& FirstPersonAimRig::AimComponent()
{
    if (!IsPresent(aimIk.Get()) || !aimIk->solver)
        managed::RaiseNullReferenceException();
    return *aimIk;
}

Transform& FirstPersonAimRig::Camera()
{
    // The camera has no field of its own: it is the transform that carries the look rotator.
    if (!IsPresent(lookRotator.Get()))
        managed::RaiseNullReferenceException();
    return *TransformOf(lookRotator.Get());
}

Transform& FirstPersonAimRig::Gun()
{
    if (!IsPresent(gun.Get()))
        managed::RaiseNullReferenceException();
    return *gun;
}

Transform& FirstPersonAimRig::Anchor()
{
    // Only HoldGun asks for the anchor, so an unset one raises when the sights first blend in, not
    // at set-up.
    if (!IsPresent(gunHoldAnchor.Get()))
        managed::RaiseNullReferenceException();
    return *gunHoldAnchor;
}

void FirstPersonAimRig::SetUpEntry()
{
    gunRestLocalPosition = Gun().get_localPosition();
    gunRestLocalRotation = Gun().get_localRotation();
    cameraRestLocalPosition = Camera().get_localPosition();
    // Camera() above has already raised if the rotator is missing. The rotator and both IK
    // components are switched off because UpdateRig calls them itself at fixed points of its
    // sequence.
    lookRotator->set_enabled(false);
    AimComponent().Disable();
    FullBody().Disable();
}

void FirstPersonAimRig::MarkFixedStep()
{
    fixedStepSeen = true;
}

void FirstPersonAimRig::UpdateRig()
{
    // With syncing on, frames that fall between two fixed steps are skipped whole. If two fixed
    // steps run before one frame, the flag is simply set twice and the rig still updates once.
    if (syncWithFixedStep && !fixedStepSeen)
        return;
    fixedStepSeen = false;

    Transform& camera = Camera();
    // HoldGun moved the camera during the previous update; without this reset those shifts would
    // pile up from frame to frame.
    camera.set_localPosition(cameraRestLocalPosition);
    // Measured with the camera at rest and before anything turns, so it describes the camera
    // relative to the gun in the incoming pose. HoldGun uses it at the end.
    cameraInGun = Gun().InverseTransformPoint(camera.get_position());
    lookRotator->UpdateRotation();
    TurnBody();

    FullBodySolver& solver = *FullBody().solver;
    // All or nothing: the gun itself blends by the product of the weights, and the hands have to
    // stay fully on it even at a small blend.
    const float handWeight = aimWeight > 0.0f && sightWeight > 0.0f ? 1.0f : 0.0f;
    managed::Ref<FullBodyEffector> limb1 = solver.GetEffector(EffectorKind::LeftHand);
    managed::Ref<FullBodyEffector> limb2 = solver.GetEffector(EffectorKind::RightHand);
    if (!limb1 || !limb2)
        managed::RaiseNullReferenceException();
    limb1->positionWeight = handWeight;
    limb2->positionWeight = handWeight;

    Aim();
    HoldGun();
}

void FirstPersonAimRig::TurnBody()
{
    // The angle computed below lies between -180 and 180 degrees, so a limit of 180 or more can
    // never be exceeded.
    if (bodyTurnLimit >= 180.0f)
        return;
    Transform& own = *TransformOf(this);
    Vector3 cameraForward = Camera().get_forward();
    if (bodyTurnLimit <= 0.0f)
    {
        // Dropping the height keeps the body upright while it follows the camera's heading
        // exactly.
        cameraForward.y = 0.0f;
        own.set_rotation(Quaternion::LookRotationUp(cameraForward));
        return;
    }
    const Vector3 local = own.InverseTransformDirection(cameraForward);
    // Heading of the camera in the body's own frame, in degrees: 0 is straight ahead and positive
    // is toward local +x. A local direction of (1, 0, 1) gives 45.
    const float angle = std::atan2(local.x, local.z) * 57.29578f;
    const float limit = std::fabs(bodyTurnLimit);
    if (std::fabs(angle) <= limit)
        return;
    // Turns by the excess only, which leaves the camera right at the limit. With a limit of 80, an
    // angle of 100 gives a turn of 20 and an angle of -100 gives -20. The limit is positive here,
    // since zero and below returned earlier.
    const float turn = angle > 0.0f ? angle - bodyTurnLimit : angle + bodyTurnLimit;
    own.set_rotation(Quaternion::AngleAxis(turn, own.get_up()) * own.get_rotation());
}

void FirstPersonAimRig::Aim()
{
    if (aimWeight <= 0.0f)
        return;
    Transform& camera = Camera();
    // The solver may turn bones that carry the camera, so the view rotation is saved here and put
    // back after the solve. The camera's position is left wherever the solve took it.
    const Quaternion rotation = camera.get_rotation();
    AimSolver& aimSolver = *AimComponent().solver;
    aimSolver.set_TargetPosition(camera.get_position() + camera.get_forward() * 10.0f);
    aimSolver.set_TargetWeight(aimWeight);
    aimSolver.Update();
    camera.set_rotation(rotation);
}

void FirstPersonAimRig::HoldGun()
{
    // The product means that either weight at zero switches the whole hold off; 0.5 and 0.5 give a
    // blend of 0.25.
    const float w = aimWeight * sightWeight;
    if (w <= 0.0f)
        return;
    Transform& gunTransform = Gun();
    Transform& anchor = Anchor();
    managed::Ref<Transform> parent = gunTransform.get_parent();
    // Turns the rest pose recorded at set-up into world space through the parent as it stands
    // after aiming. Without a parent, local and world values are the same.
    const Vector3 restPosition = parent ? parent->TransformPoint(gunRestLocalPosition) : gunRestLocalPosition;
    const Quaternion restRotation = parent ? parent->get_rotation() * gunRestLocalRotation : gunRestLocalRotation;
    // At a small blend the gun stays near the animated anchor; at 1 it sits in its rest pose,
    // which is the sighted position.
    gunTransform.set_position(Vector3::Lerp(anchor.get_position(), restPosition, w));
    gunTransform.set_rotation(Quaternion::Lerp(anchor.get_rotation(), restRotation, w));

    FullBodySolver& solver = *FullBody().solver;
    managed::Ref<FullBodyEffector> hands[2] = {solver.GetEffector(EffectorKind::LeftHand), solver.GetEffector(EffectorKind::RightHand)};
    Vector3 inAnchor[2];
    Quaternion relative[2];
    const Quaternion anchorInverse = Quaternion::Inverse(anchor.get_rotation());
    // Records where each hand sits relative to the anchor. This has to happen before the solve,
    // while the hands still have their animated grip.
    for (int i = 0; i < 2; ++i)
    {
        if (!hands[i] || !IsPresent(hands[i]->bone.Get()))
            managed::RaiseNullReferenceException();
        inAnchor[i] = anchor.InverseTransformPoint(hands[i]->bone->get_position());
        relative[i] = anchorInverse * hands[i]->bone->get_rotation();
    }
    // The same offsets are now applied from the gun, so each hand keeps its grip while the gun
    // moves away from the anchor.
    for (int i = 0; i < 2; ++i)
        hands[i]->position = gunTransform.TransformPoint(inAnchor[i]);
    managed::Ref<LimbMapping> firstLimb = solver.GetLimbMapping(0);
    if (!firstLimb)
        managed::RaiseNullReferenceException();
    firstLimb->weight = 1.0f;
    solver.Update();
    // The solve is given positions only here, so the hand rotations are written afterwards;
    // setting them earlier would let the solve disturb them.
    for (int i = 0; i < 2; ++i)
        hands[i]->bone->set_rotation(gunTransform.get_rotation() * relative[i]);

    Transform& camera = Camera();
    // Reads the anchor again after the solve, so any movement the solve gave it carries over to
    // the camera. As the blend grows, the camera moves to the spot that has the same place
    // relative to the anchor as it had relative to the gun.
    camera.set_position(Vector3::Lerp(camera.get_position(), anchor.TransformPoint(cameraInGun), w));
}

void AimRigDemo::Describe(managed::ClassBuilder<AimRigDemo>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "AimRigDemo", kAppAssembly).Flags(kTypeSealed);
    d.Field("aimClip", &AimRigDemo::aimClip, kFieldPublic);
    d.Field("mixingRoot", &AimRigDemo::mixingRoot, kFieldPublic);
    d.Field("aimRig", &AimRigDemo::aimRig, kFieldPublic);
    d.Field("sightVelocity", &AimRigDemo::sightVelocity, kFieldPrivate | kFieldNotSerialized);
    d.Method<&AimRigDemo::SetUpEntry>("SetUpEntry");
    d.Method<&AimRigDemo::FrameEntry>("FrameEntry");
    d.Method<&AimRigDemo::OnGui>("OnGui");
    d.Method<&AimRigDemo::Start>("Start", kMethodPrivate);
    d.Method<&AimRigDemo::Update>("Update", kMethodPrivate);
    d.Method<&AimRigDemo::OnGUI>("OnGUI", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(AimRigDemo)

void AimRigDemo::SetUpEntry()
{
    FigureAnimation& animation = GetFigureAnimation();
    managed::Ref<VeltoEngine::Behaviour> legacy = animation.FindLegacyAnimation(this, false);
    if (!IsPresent(legacy.Get()))
        managed::RaiseNullReferenceException();
    // The clip is limited to the mixing root before it starts playing, so it does not begin on the
    // whole figure.
    animation.AddMixingTransform(legacy.Get(), aimClip.Get(), mixingRoot.Get(), true);
    // Played at once on layer 1, above the figure's own clips.
    animation.CrossFadeLegacyState(legacy.Get(), aimClip.Get(), 0.0f, 1, false);
}

void AimRigDemo::FrameEntry()
{
    if (!IsPresent(aimRig.Get()))
        managed::RaiseNullReferenceException();
    const float target = VeltoEngine::Input::GetMouseButton(1) ? 1.0f : 0.0f;
    // sightVelocity carries the damping speed from one frame to the next, so nothing else should
    // write it.
    float weight = VeltoEngine::Mathf::SmoothDampWithFrameTime(aimRig->sightWeight, target, sightVelocity, 0.1f);
    // Damping approaches its target without quite arriving, so the ends are snapped: 0.0008
    // becomes 0 and 0.9995 becomes 1. An exact 0 is what lets the rig skip HoldGun's work.
    if (weight < 0.001f)
        weight = 0.0f;
    if (weight > 0.999f)
        weight = 1.0f;
    aimRig->sightWeight = weight;
}

void AimRigDemo::OnGui()
{
    const float width = static_cast<float>(VeltoEngine::Screen::get_width());
    // Placed from the right edge: on a screen 800 wide the label runs from 590 to 790, leaving a
    // margin of 10.
    GetDemoGUI().LabelInRect(width - 210.0f, 10.0f, 200.0f, 25.0f, KitTexts::kAimRigDemoInstruction);
}
} // namespace Posing
