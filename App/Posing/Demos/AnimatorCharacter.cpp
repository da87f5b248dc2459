/*
 * Moves an animated character from player input and, in the IK variant, fits its hands and aim to
 * a held object. ThirdPersonInput updates the camera, turns its view into a heading and a look
 * point, and calls Move on the character it found. Move turns the body and feeds the animator,
 * while OnAnimatorMove later uses the stored input to shift the position. The IK variant overrides
 * Move: it runs the base movement first, then two full-body solves with the aim solve between
 * them, and finally adjusts an optional bone and the head camera.
 */
#include "App/Posing/Demos/AnimatorCharacter.h"

#include <cmath>

#include "App/Posing/Components/AimIkComponent.h"
#include "App/Posing/Components/FigureAnimation.h"
#include "App/Posing/Demos/DemoGUI.h"
#include "App/Posing/Demos/OrbitCamera.h"
#include "App/Posing/FullBody/FullBodyBipedIkComponent.h"
#include "App/Posing/FullBody/FullBodyEffector.h"
#include "App/Posing/FullBody/FullBodySolver.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/PosingKit.h"
#include "App/Posing/Solvers/AimSolver.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Input.h"
#include "ScriptingApi/Core/Mathf.h"

namespace Posing
{
using VeltoEngine::Input;
using VeltoEngine::Mathf;
using VeltoEngine::Quaternion;
using VeltoEngine::Time;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

namespace
{
// Makes a managed string on each call, because the animator and input functions take their names
// in that form.
managed::Ref<managed::String> AnimatorParameterName(const char* text)
{
    return managed::String::Create(text);
}

// An exact comparison with zero and no dead zone, so the slightest axis value counts as input.
bool IsNoInput(Vector3 v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}
} // namespace

void AnimatorCharacter::Describe(managed::ClassBuilder<AnimatorCharacter>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "AnimatorCharacter", kAppAssembly);
    d.Field("turnSpeed", &AnimatorCharacter::turnSpeed, kFieldPublic);
    d.Field("moveSmoothing", &AnimatorCharacter::moveSmoothing, kFieldPublic);
    d.Field("maxTurnLag", &AnimatorCharacter::maxTurnLag, kFieldPublic);
    d.Field("moveSpeed", &AnimatorCharacter::moveSpeed, kFieldPublic);
    d.Field("animatorDeltaWeight", &AnimatorCharacter::animatorDeltaWeight, kFieldPublic);
    // Looked up again in Start, so it is not stored with the component.
    d.Field("animator", &AnimatorCharacter::animator, kFieldFamily | kFieldNotSerialized);
    d.Field("smoothedInput", &AnimatorCharacter::smoothedInput, kFieldPrivate | kFieldNotSerialized);
    d.Field("moveInput", &AnimatorCharacter::moveInput, kFieldPrivate | kFieldNotSerialized);
    d.Field("velocity", &AnimatorCharacter::velocity, kFieldPrivate | kFieldNotSerialized);
    d.Method<&AnimatorCharacter::Start>("Start", kMethodFamily | kMethodVirtual);
    d.Method<&AnimatorCharacter::Move>("Move", kMethodPublic | kMethodVirtual).Params({"moving", "input", "faceDirection", "lookPosition"});
    d.Method<&AnimatorCharacter::OnAnimatorMove>("OnAnimatorMove", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(AnimatorCharacter)

VeltoEngine::Behaviour* AnimatorCharacter::Animator()
{
    // Start may have found no animator; the failure then shows up here, at first use.
    if (!IsPresent(animator.Get()))
        managed::RaiseNullReferenceException();
    return animator.Get();
}

void AnimatorCharacter::Start()
{
    animator = GetFigureAnimation().FindAnimator(this, false);
}

// The look position is unnamed because the base movement ignores it; the IK override aims with it.
void AnimatorCharacter::Move(bool moving, Vector3 input, Vector3 faceDirection, Vector3)
{
    // Kept unsmoothed for OnAnimatorMove, which does its own smoothing on the velocity.
    moveInput = input;
    Transform& own = *TransformOf(this);
    const float dt = Time::get_deltaTime();
    const Vector3 local = own.InverseTransformDirection(faceDirection);
    // Degrees from the body's forward to the wanted direction, about its own up axis: 0 is ahead
    // and positive is toward local +x.
    const float angle = std::atan2(local.x, local.z) * 57.29578f;
    float turn = angle * dt * turnSpeed;
    // Makes the turn large enough that the body never lags by more than maxTurnLag. With an angle
    // of 100, a speed of 5, a frame of 0.02 s and a lag of 60, the smooth turn is 10, but 100 - 60
    // = 40 wins and leaves 60. Negative angles mirror this with Min.
    if (angle > maxTurnLag)
        turn = Mathf::Max(turn, angle - maxTurnLag);
    else if (angle < -maxTurnLag)
        turn = Mathf::Min(turn, angle + maxTurnLag);
    own.set_rotation(own.get_rotation() * Quaternion::AngleAxis(turn, Vector3::get_up()));

    // The share taken each frame grows with the frame time, so the animator's values ease toward
    // the input. The moving flag below is passed on without smoothing.
    smoothedInput = Vector3::Lerp(smoothedInput, input, dt * moveSmoothing);
    FigureAnimation& animation = GetFigureAnimation();
    VeltoEngine::Behaviour* figureAnimator = Animator();
    animation.SetFloat(figureAnimator, AnimatorParameterName(KitTexts::kAnimatorCharacterRightParameter).Get(), smoothedInput.x);
    animation.SetFloat(figureAnimator, AnimatorParameterName(KitTexts::kAnimatorCharacterForwardParameter).Get(), smoothedInput.z);
    animation.SetBool(figureAnimator, AnimatorParameterName(KitTexts::kAnimatorCharacterMovingParameter).Get(), moving);
}

void AnimatorCharacter::OnAnimatorMove()
{
    Transform& own = *TransformOf(this);
    const float dt = Time::get_deltaTime();
    // Clamping stops diagonal input from being faster: (1, 0, 1) has a length of about 1.41 and is
    // cut to 1, while a half-pressed stick keeps its smaller length. The body's rotation makes the
    // input relative to its heading.
    const Vector3 target = own.get_rotation() * Vector3::ClampMagnitude(moveInput, 1.0f) * moveSpeed;
    velocity = Vector3::Lerp(velocity, target, dt * moveSmoothing);
    const Vector3 rootMotion = GetFigureAnimation().GetDeltaPosition(Animator());
    // At animatorDeltaWeight 0 the step comes from the smoothed velocity alone, at 1 from the
    // animation's own displacement. The velocity is multiplied by the frame time, while the
    // animator's delta is already a distance.
    const Vector3 step = Vector3::Lerp(velocity * dt, rootMotion, animatorDeltaWeight);
    own.set_position(own.get_position() + step);
}

void AnimatorCharacterWithIk::Describe(managed::ClassBuilder<AnimatorCharacterWithIk>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "AnimatorCharacterWithIk", kAppAssembly).Flags(kTypeSealed);
    d.Field("ikActive", &AnimatorCharacterWithIk::ikActive, kFieldPublic);
    d.Field("primaryGripTarget", &AnimatorCharacterWithIk::primaryGripTarget, kFieldPublic);
    d.Field("secondaryGripTarget", &AnimatorCharacterWithIk::secondaryGripTarget, kFieldPublic);
    d.Field("aimedBone", &AnimatorCharacterWithIk::aimedBone, kFieldPublic);
    d.Field("aimedBoneAxis", &AnimatorCharacterWithIk::aimedBoneAxis, kFieldPublic);
    d.Field("aimedBoneWeight", &AnimatorCharacterWithIk::aimedBoneWeight, kFieldPublic);
    d.Field("headCamera", &AnimatorCharacterWithIk::headCamera, kFieldPublic);
    d.Field("aimIk", &AnimatorCharacterWithIk::aimIk, kFieldPrivate | kFieldNotSerialized);
    d.Field("fullBodyIk", &AnimatorCharacterWithIk::fullBodyIk, kFieldPrivate | kFieldNotSerialized);
    d.Field("heldRotation", &AnimatorCharacterWithIk::heldRotation, kFieldPrivate | kFieldNotSerialized);
    d.Field("headCameraRestRotation", &AnimatorCharacterWithIk::headCameraRestRotation, kFieldPrivate | kFieldNotSerialized);
    d.Method<&AnimatorCharacterWithIk::Start>("Start", kMethodFamily | kMethodVirtual);
    d.Method<&AnimatorCharacterWithIk::Move>("Move", kMethodPublic | kMethodVirtual)
        .Params({"moving", "input", "faceDirection", "lookPosition"});
    d.Method<&AnimatorCharacterWithIk::OnGui>("OnGui");
    d.Method<&AnimatorCharacterWithIk::GetLimb1Hand>("GetLimb1Hand", kMethodPublic);
    d.Method<&AnimatorCharacterWithIk::GetLimb2Hand>("GetLimb2Hand", kMethodPublic);
    d.Method<&AnimatorCharacterWithIk::OnGUI>("OnGUI", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(AnimatorCharacterWithIk)

FullBodyBipedIkComponent& AnimatorCharacterWithIk::FullBody()
{
    // Covers both a component that was not found and one without a solver, so callers can use the
    // solver directly.
    if (!IsPresent(fullBodyIk.Get()) || !fullBodyIk->solver)
        managed::RaiseNullReferenceException();
    return *fullBodyIk;
}

AimIkComponent& AnimatorCharacterWithIk::Aim()
{
    if (!IsPresent(aimIk.Get()) || !aimIk->solver)
        managed::RaiseNullReferenceException();
    return *aimIk;
}

VeltoEngine::Behaviour& AnimatorCharacterWithIk::HeadCamera()
{
    if (!IsPresent(headCamera.Get()))
        managed::RaiseNullReferenceException();
    return *headCamera;
}

managed::Ref<FullBodyEffector> AnimatorCharacterWithIk::GetLimb1Hand()
{
    return FullBody().solver->GetEffector(EffectorKind::LeftHand);
}

managed::Ref<FullBodyEffector> AnimatorCharacterWithIk::GetLimb2Hand()
{
    return FullBody().solver->GetEffector(EffectorKind::RightHand);
}

void AnimatorCharacterWithIk::Start()
{
    // The base looks up the animator that Move needs, so an override of Start has to call it.
    AnimatorCharacter::Start();
    aimIk = GetComponent<AimIkComponent>();
    fullBodyIk = GetComponent<FullBodyBipedIkComponent>();
    // Both accessors raise if GetComponent found nothing. The components are disabled because Move
    // calls their solvers itself, in an order that matters.
    Aim().Disable();
    FullBody().Disable();
    // Taken before any levelling; LevelHeadCamera starts from this rotation each time.
    headCameraRestRotation = TransformOf(&HeadCamera())->get_localRotation();
}

void AnimatorCharacterWithIk::Move(bool moving, Vector3 input, Vector3 faceDirection, Vector3 lookPosition)
{
    // The body turns first, so the solves below work on its new heading.
    AnimatorCharacter::Move(moving, input, faceDirection, lookPosition);
    if (Input::GetKeyDown(VeltoEngine::KeyCode::C))
        HeadCamera().set_enabled(!HeadCamera().get_enabled());
    if (Input::GetKeyDown(VeltoEngine::KeyCode::F))
        ikActive = !ikActive;
    // The keys above are still read while IK is off, so it can be switched on again. Returning
    // here also skips the bone correction and the head camera levelling.
    if (!ikActive)
        return;

    AimSolver& aimSolver = *Aim().solver;
    aimSolver.set_TargetPosition(lookPosition);
    FullBodySolver& solver = *FullBody().solver;
    managed::Ref<FullBodyEffector> limb1 = GetLimb1Hand();
    managed::Ref<FullBodyEffector> limb2 = GetLimb2Hand();
    // Everything the solves need is tested before an effector is changed, though the base movement
    // has already taken place.
    if (!limb1 || !limb2 || !IsPresent(limb1->bone.Get()) || !IsPresent(limb2->bone.Get()) || !IsPresent(primaryGripTarget.Get()) ||
        !IsPresent(secondaryGripTarget.Get()))
        managed::RaiseNullReferenceException();

    // The primary hand onto its grip, the other hand free.
    const Quaternion primaryRotation = primaryGripTarget->get_rotation();
    // The grip's position and rotation are both read before the solve, since the solve could move
    // a grip that is attached to the figure.
    limb2->position = primaryGripTarget->get_position();
    limb2->positionWeight = 1.0f;
    limb1->positionWeight = 0.0f;
    solver.Update();
    // Written after the solve, because only a position was handed to the effector.
    limb2->bone->set_rotation(primaryRotation);

    // Runs between the two solves so that it aims with the primary hand already on its grip, and
    // the second hand then reaches for the grip where the aim has put it.
    aimSolver.Update();

    // The primary hand kept where the aim left it, the other onto its grip.
    limb2->position = limb2->bone->get_position();
    // The second solve can turn this hand, so its aimed rotation is saved here and restored right
    // after.
    heldRotation = limb2->bone->get_rotation();
    limb1->position = secondaryGripTarget->get_position();
    limb1->positionWeight = 1.0f;
    solver.Update();
    limb2->bone->set_rotation(heldRotation);
    // Comes after the primary hand is restored: if the secondary grip hangs from that hand, its
    // rotation is right only from then on.
    limb1->bone->set_rotation(secondaryGripTarget->get_rotation());

    // Optional, unlike the grips: without an aimed bone the correction is skipped.
    if (IsPresent(aimedBone.Get()))
    {
        const Vector3 axis = aimedBone->get_rotation() * aimedBoneAxis;
        // The shortest world-space turn that points the bone's chosen axis at the look position.
        // Blending from identity applies part of it: for an axis 40 degrees off, a weight of 0.5
        // turns it by 20. It is multiplied on the left because the turn is in world space.
        Quaternion q = Quaternion::FromToRotation(axis, lookPosition - aimedBone->get_position());
        q = Quaternion::Lerp(Quaternion::get_identity(), q, aimedBoneWeight);
        aimedBone->set_rotation(q * aimedBone->get_rotation());
    }

    if (HeadCamera().get_enabled())
        LevelHeadCamera();
}

void AnimatorCharacterWithIk::LevelHeadCamera()
{
    Transform& camera = *TransformOf(&HeadCamera());
    // Starting from the rest rotation keeps last frame's correction from being added to again.
    camera.set_localRotation(headCameraRestRotation);
    Vector3 forward = camera.get_forward();
    Vector3 up = camera.get_up();
    // Changes both vectors in place: forward is normalized and up is made perpendicular to it.
    Vector3::OrthoNormalize(forward, up);
    Vector3 worldForward = camera.get_forward();
    Vector3 worldUp = Vector3::get_up();
    // World up becomes its part perpendicular to the view direction, which is the up vector of a
    // camera that looks the same way without roll.
    Vector3::OrthoNormalize(worldForward, worldUp);
    // Both up vectors are perpendicular to the view direction, so this turn rolls the camera and
    // does not change where it looks.
    const Quaternion q = Quaternion::FromToRotation(up, worldUp);
    // Lerp clamps the weight: a camera facing away is not corrected.
    const float weight = Vector3::Dot(TransformOf(this)->get_forward(), camera.get_forward());
    // The dot product fades the correction as the view leaves the body's forward: 1 when they
    // agree, 0.5 at 60 degrees apart and 0 at a right angle.
    camera.set_rotation(Quaternion::Lerp(Quaternion::get_identity(), q, weight) * camera.get_rotation());
}

void AnimatorCharacterWithIk::OnGui()
{
    DemoGUI& gui = GetDemoGUI();
    gui.Label(KitTexts::kAnimatorCharacterIkInstruction);
    gui.Label(KitTexts::kAnimatorCharacterCameraInstruction);
}

void ThirdPersonInput::Describe(managed::ClassBuilder<ThirdPersonInput>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "ThirdPersonInput", kAppAssembly).Flags(kTypeSealed);
    d.Field("cameraController", &ThirdPersonInput::cameraController, kFieldPublic);
    d.Field("character", &ThirdPersonInput::character, kFieldPrivate | kFieldNotSerialized);
    d.Method<&ThirdPersonInput::SetUpEntry>("SetUpEntry");
    d.Method<&ThirdPersonInput::FrameEntry>("FrameEntry");
    d.Property<&ThirdPersonInput::get_InputVector>("InputVector");
    d.Property<&ThirdPersonInput::get_RawInputVector>("RawInputVector");
    d.Method<&ThirdPersonInput::Start>("Start", kMethodPrivate);
    d.Method<&ThirdPersonInput::Update>("Update", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(ThirdPersonInput)

Vector3 ThirdPersonInput::get_InputVector()
{
    // Sideways input goes to x and forward input to z; y stays 0, so the vector lies in the
    // character's ground plane.
    return Vector3(Input::GetAxis(AnimatorParameterName(ContentNames::kHorizontalMoveAxis).Get()), 0.0f,
                   Input::GetAxis(AnimatorParameterName(ContentNames::kVerticalMoveAxis).Get()));
}

Vector3 ThirdPersonInput::get_RawInputVector()
{
    return Vector3(Input::GetAxisRaw(AnimatorParameterName(ContentNames::kHorizontalMoveAxis).Get()), 0.0f,
                   Input::GetAxisRaw(AnimatorParameterName(ContentNames::kVerticalMoveAxis).Get()));
}

void ThirdPersonInput::SetUpEntry()
{
    // A missing character does not raise here but in FrameEntry, on the first frame.
    character = GetComponent<AnimatorCharacter>();
    if (!IsPresent(cameraController.Get()))
        managed::RaiseNullReferenceException();
    // FrameEntry calls the controller itself, so that the camera is up to date before the
    // character reads it.
    cameraController->set_enabled(false);
}

void ThirdPersonInput::FrameEntry()
{
    if (!IsPresent(cameraController.Get()) || !IsPresent(character.Get()))
        managed::RaiseNullReferenceException();
    // Input first, then the transform, and both before the camera is read below; otherwise the
    // character would follow the previous frame's view.
    cameraController->UpdateInput();
    cameraController->UpdateTransform();
    const Vector3 input = get_InputVector();
    // Either reading is enough: an axis value still easing out at 0.2 counts as moving although
    // the raw value is already 0, and a raw press counts before the eased value has grown.
    const bool moving = !IsNoInput(input) || !IsNoInput(get_RawInputVector());
    Transform& camera = *TransformOf(cameraController.Get());
    const Vector3 forward = camera.get_forward();
    // A point 10 units ahead of the camera, so what the character aims at lies on the camera's
    // line of sight.
    const Vector3 lookPosition = camera.get_position() + forward * 10.0f;
    // Move is virtual, so the same call drives a plain character or the IK variant. The camera's
    // forward is passed with its pitch; the base turns by heading only.
    character->Move(moving, input, forward, lookPosition);
}
} // namespace Posing
