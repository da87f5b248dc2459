/*
 * Animates the figure of a physics character and turns the animation back into movement. The
 * character hands its state to UpdateState, and the concrete driver writes animator parameters,
 * cross-fades legacy clips or does nothing with it. Displacement returns through the character's
 * MoveByDelta, from the root-motion callback in the animator driver and straight from UpdateState
 * in the legacy one. LateUpdate brings the figure onto the body before the orbit camera moves, and
 * the animator driver runs its full-body solve between the two. The groundedAnimation flag kept
 * here decides whether DemoCharacter may jump.
 */
#include "App/Posing/Demos/CharacterAnimation.h"

#include <cmath>

#include "App/Posing/Components/FigureAnimation.h"
#include "App/Posing/FullBody/FullBodyBipedIkComponent.h"
#include "App/Posing/FullBody/FullBodyEffector.h"
#include "App/Posing/FullBody/FullBodySolver.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/PosingKit.h"
#include "Host/ManagedRuntime/Exception.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Mathf.h"

namespace Posing
{
using VeltoEngine::Mathf;
using VeltoEngine::Quaternion;
using VeltoEngine::Time;
using VeltoEngine::Vector3;

// The quoted names must stay in step with the members they are bound to. The references and follow
// settings are registered as public fields, while groundedAnimation is per-frame state and is
// marked as not serialized.
void CharacterAnimationBase::Describe(managed::ClassBuilder<CharacterAnimationBase>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "CharacterAnimationBase", kAppAssembly).Flags(kTypeAbstract);
    d.Field("character", &CharacterAnimationBase::character, kFieldPublic);
    d.Field("cameraController", &CharacterAnimationBase::cameraController, kFieldPublic);
    d.Field("smoothFollow", &CharacterAnimationBase::smoothFollow, kFieldPublic);
    d.Field("smoothFollowSpeed", &CharacterAnimationBase::smoothFollowSpeed, kFieldPublic);
    d.Field("groundedAnimation", &CharacterAnimationBase::groundedAnimation, kFieldPrivate | kFieldNotSerialized);
    d.Method<&CharacterAnimationBase::GetPivotPoint>("GetPivotPoint", kMethodPublic | kMethodVirtual | kMethodAbstract);
    d.Method<&CharacterAnimationBase::Start>("Start", kMethodFamily | kMethodVirtual);
    d.Method<&CharacterAnimationBase::LateUpdate>("LateUpdate", kMethodFamily | kMethodVirtual);
    d.Method<&CharacterAnimationBase::UpdateState>("UpdateState", kMethodPublic | kMethodVirtual | kMethodAbstract).Params({"state"});
    d.Method<&CharacterAnimationBase::get_groundedAnimation>("get_groundedAnimation", kMethodPublic);
    d.Method<&CharacterAnimationBase::set_groundedAnimation>("set_groundedAnimation", kMethodPublic).Params({"value"});
    d.Method<&CharacterAnimationBase::SignedYawTo>("SignedYawTo", kMethodPublic).Params({"direction"});
    d.Method<&CharacterAnimationBase::SmoothFollow>("SmoothFollow", kMethodFamily);
    d.Method<&CharacterAnimationBase::DriveCamera>("DriveCamera", kMethodFamily);
}
MANAGED_CLASS_DEFINE(CharacterAnimationBase)

RigidbodyCharacterBase& CharacterAnimationBase::Character()
{
    if (!IsPresent(character.Get()))
        managed::RaiseNullReferenceException();
    return *character;
}

void CharacterAnimationBase::Start()
{
    if (!IsPresent(cameraController.Get()))
        managed::RaiseNullReferenceException();
    cameraController->set_enabled(false);
}

void CharacterAnimationBase::LateUpdate()
{
    // The camera step comes second so that it works from this frame's figure position; in the
    // other order it would trail the figure by a frame.
    SmoothFollow();
    DriveCamera();
}

void CharacterAnimationBase::DriveCamera()
{
    if (!IsPresent(cameraController.Get()))
        managed::RaiseNullReferenceException();
    cameraController->UpdateInput();
    cameraController->UpdateTransform();
}

// Degrees from the figure's forward axis to the direction, positive to its right. A direction
// along its own right is (1, 0, 0) locally and gives 90, along its left -90, and a zero vector
// gives 0. The part along the figure's own up axis is ignored, and the length does not matter.
float CharacterAnimationBase::SignedYawTo(Vector3 direction)
{
    const Vector3 local = TransformOf(this)->InverseTransformDirection(direction);
    return std::atan2(local.x, local.z) * 57.29578f;
}

void CharacterAnimationBase::SmoothFollow()
{
    VeltoEngine::Transform& figure = *TransformOf(this);
    VeltoEngine::Transform& body = *TransformOf(&Character());
    if (smoothFollow)
    {
        // The share of the remaining gap closed this frame. At speed 30 and a frame of 1/60 s it
        // is 0.5, so half the distance is left; at 1/30 s it reaches 1 and the figure lands on the
        // body.
        const float t = Time::get_deltaTime() * smoothFollowSpeed;
        figure.set_position(Vector3::Lerp(figure.get_position(), body.get_position(), t));
        figure.set_rotation(Quaternion::Lerp(figure.get_rotation(), body.get_rotation(), t));
    }
    else
    {
        figure.set_position(body.get_position());
        figure.set_rotation(body.get_rotation());
    }
}

namespace
{
// Makes a new managed string on each call. Callers that pass Get() straight on rely on the
// temporary Ref living until the end of the full expression, so the raw pointer must not be kept
// beyond that statement.
managed::Ref<managed::String> DriverParameterName(const char* text)
{
    return managed::String::Create(text);
}
} // namespace

void AnimatorCharacterAnimation::Describe(managed::ClassBuilder<AnimatorCharacterAnimation>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "AnimatorCharacterAnimation", kAppAssembly).Flags(kTypeSealed);
    d.Field("fullBodyIk", &AnimatorCharacterAnimation::fullBodyIk, kFieldPublic);
    d.Field("turnInputGain", &AnimatorCharacterAnimation::turnInputGain, kFieldPublic);
    d.Field("turnSmoothing", &AnimatorCharacterAnimation::turnSmoothing, kFieldPublic);
    d.Field("legCycleOffset", &AnimatorCharacterAnimation::legCycleOffset, kFieldPublic);
    d.Field("groundedPlaybackSpeed", &AnimatorCharacterAnimation::groundedPlaybackSpeed, kFieldPublic);
    d.Field("animator", &AnimatorCharacterAnimation::animator, kFieldPrivate | kFieldNotSerialized);
    d.Field("lastForward", &AnimatorCharacterAnimation::lastForward, kFieldPrivate | kFieldNotSerialized);
    d.Method<&AnimatorCharacterAnimation::GetPivotPoint>("GetPivotPoint", kMethodPublic | kMethodVirtual);
    d.Method<&AnimatorCharacterAnimation::Start>("Start", kMethodFamily | kMethodVirtual);
    d.Method<&AnimatorCharacterAnimation::LateUpdate>("LateUpdate", kMethodFamily | kMethodVirtual);
    d.Method<&AnimatorCharacterAnimation::UpdateState>("UpdateState", kMethodPublic | kMethodVirtual).Params({"state"});
    d.Method<&AnimatorCharacterAnimation::FrameEntry>("FrameEntry");
    d.Method<&AnimatorCharacterAnimation::OnAnimatorMove>("OnAnimatorMove", kMethodPrivate);
    d.Method<&AnimatorCharacterAnimation::OnSolverUpdated>("OnSolverUpdated", kMethodPrivate);
    d.Method<&AnimatorCharacterAnimation::OffsetByRotation>("OffsetByRotation", kMethodPrivate).Params({"effector", "rotation", "weight"});
    d.Method<&AnimatorCharacterAnimation::Update>("Update", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(AnimatorCharacterAnimation)

VeltoEngine::Behaviour* AnimatorCharacterAnimation::Animator()
{
    if (!IsPresent(animator.Get()))
        managed::RaiseNullReferenceException();
    return animator.Get();
}

// Checks the solver as well as the component, so callers may dereference ik.solver without a test
// of their own.
FullBodyBipedIkComponent& AnimatorCharacterAnimation::FullBody()
{
    if (!IsPresent(fullBodyIk.Get()) || !fullBodyIk->solver)
        managed::RaiseNullReferenceException();
    return *fullBodyIk;
}

Vector3 AnimatorCharacterAnimation::GetPivotPoint()
{
    return GetFigureAnimation().GetPivotPosition(Animator());
}

void AnimatorCharacterAnimation::Start()
{
    CharacterAnimationBase::Start();
    animator = GetFigureAnimation().FindAnimator(this, false);
    // Seeds the turn measurement. With the default forward, the first UpdateState would report the
    // whole starting yaw as one frame's turn.
    lastForward = TransformOf(this)->get_forward();
    FullBodyBipedIkComponent& ik = FullBody();
    FullBodySolver& solver = *ik.solver;
    // Combined with the handlers already there, so other listeners of the solver stay subscribed.
    solver.afterUpdate = SolverUpdateHandler::Combine(
        solver.afterUpdate.Get(), SolverUpdateHandler::Create(this, &AnimatorCharacterAnimation::OnSolverUpdated).Get());
    // Solved from the late step below, after the offsets.
    ik.Disable();
}

// Runs on "Update", ahead of the solve in LateUpdate, so that the previous solve's result does not
// carry over into the next pose.
void AnimatorCharacterAnimation::FrameEntry()
{
    FullBody().FixTransforms();
}

void AnimatorCharacterAnimation::UpdateState(CharacterAnimState state)
{
    // With no time passed there is no turn rate, and the division by dt below would fail.
    // Returning here also leaves groundedAnimation and lastForward as they were, so a turn made
    // meanwhile is counted in the next frame that has time.
    const float dt = Time::get_deltaTime();
    if (dt == 0.0f)
        return;
    FigureAnimation& animation = GetFigureAnimation();
    VeltoEngine::Behaviour* figureAnimator = Animator();

    // Being in either grounded state counts. While the animator is in neither, TryJump refuses, so
    // a new jump has to wait until the animation has come back to the ground.
    groundedAnimation = animation.GetCurrentState(figureAnimator, 0, DriverParameterName(KitTexts::kGroundedStateName).Get()).isNamedState ||
                        animation.GetCurrentState(figureAnimator, 0, DriverParameterName(KitTexts::kGroundedStrafeStateName).Get()).isNamedState;
    // The leg to jump from would follow the leg cycle (the state's time plus
    // legCycleOffset); it is set to minus the forward amount whatever the
    // cycle.
    if (state.jump)
        animation.SetFloat(figureAnimator, DriverParameterName(KitTexts::kCharacterJumpLegParameter).Get(), -state.moveDirection.z);

    VeltoEngine::Transform& own = *TransformOf(this);
    // The yaw is that of the old forward seen from the new orientation, hence the minus sign:
    // after a turn of 3 degrees to the right the old forward lies at -3, and angle becomes 3.
    const float angle = -SignedYawTo(lastForward);
    // Stored after the measurement above; stored before it, the angle would come out as 0 every
    // time.
    lastForward = own.get_forward();
    // Turns the angle into a rate, so the result does not depend on the frame length. With a gain
    // of 0.2, 3 degrees in 1/60 s give 0.002 * 3 * 60 = 0.36, and the limit of 1 is reached at 500
    // degrees per second.
    const float turn = Mathf::Clamp(turnInputGain * 0.01f * angle / dt, -1.0f, 1.0f);
    managed::Ref<managed::String> turnName = DriverParameterName(KitTexts::kCharacterTurnParameter);
    // The animator's own parameter holds the smoothed value, so it is read back and moved part of
    // the way. At smoothing 5 and 1/60 s, about 8 percent of the gap closes per frame.
    animation.SetFloat(figureAnimator, turnName.Get(), Mathf::Lerp(animation.GetFloat(figureAnimator, turnName.Get()), turn, dt * turnSmoothing));

    // moveDirection is in the character's local frame, so z is the forward amount and x the
    // sideways one.
    animation.SetFloat(figureAnimator, DriverParameterName(KitTexts::kCharacterForwardParameter).Get(), state.moveDirection.z);
    animation.SetFloat(figureAnimator, DriverParameterName(KitTexts::kCharacterRightParameter).Get(), state.moveDirection.x);
    animation.SetBool(figureAnimator, DriverParameterName(KitTexts::kCharacterCrouchParameter).Get(), state.crouch);
    animation.SetBool(figureAnimator, DriverParameterName(KitTexts::kCharacterOnGroundParameter).Get(), state.onGround);
    animation.SetBool(figureAnimator, DriverParameterName(KitTexts::kCharacterStrafeParameter).Get(), state.strafing);

    if (state.onGround)
    {
        // The tunable speed applies to forward motion alone; standing, backing up and pure
        // sidestepping play at normal speed.
        animation.SetSpeed(figureAnimator, state.moveDirection.z > 0.0f ? groundedPlaybackSpeed : 1.0f);
    }
    else
    {
        // Written while airborne only, so on the ground the parameter keeps the value of the last
        // airborne update. The speed is set back to 1 because the grounded branch may have changed
        // it.
        animation.SetFloat(figureAnimator, DriverParameterName(KitTexts::kCharacterVerticalSpeedParameter).Get(), state.verticalSpeed);
        animation.SetSpeed(figureAnimator, 1.0f);
    }
}

// Replaces the base version without calling it. The base would drive the camera before the solve;
// here OnSolverUpdated does that once UpdateSolver has run.
void AnimatorCharacterAnimation::LateUpdate()
{
    SmoothFollow();
    FullBodyBipedIkComponent& ik = FullBody();
    VeltoEngine::Transform& own = *TransformOf(this);
    // The tilt reaches the figure through SmoothFollow, which takes over the body's rotation.
    // Below a hundredth of a degree the figure counts as upright and the effectors are left alone.
    if (Vector3::Angle(own.get_up(), Vector3::get_up()) > 0.01f)
    {
        // Turns the tilted up axis back to the world's. Each effector takes a small share of that
        // correction, the upper arms twice that of the body and hands, so the upper part leans
        // towards upright while the rest stays tilted.
        const Quaternion rotation = Quaternion::FromToRotation(own.get_up(), Vector3::get_up());
        FullBodySolver& solver = *ik.solver;
        OffsetByRotation(solver.GetEffector(EffectorKind::Body).Get(), rotation, 0.1f);
        OffsetByRotation(solver.GetEffector(EffectorKind::LeftUpperArm).Get(), rotation, 0.2f);
        OffsetByRotation(solver.GetEffector(EffectorKind::RightUpperArm).Get(), rotation, 0.2f);
        OffsetByRotation(solver.GetEffector(EffectorKind::LeftHand).Get(), rotation, 0.1f);
        OffsetByRotation(solver.GetEffector(EffectorKind::RightHand).Get(), rotation, 0.1f);
    }
    // Has to stay last: it solves with the offsets added above, and its after-update handler moves
    // the camera.
    ik.UpdateSolver();
}

void AnimatorCharacterAnimation::OffsetByRotation(FullBodyEffector* effector, Quaternion rotation, float weight)
{
    if (effector == nullptr || !IsPresent(effector->bone.Get()))
        managed::RaiseNullReferenceException();
    // The displacement is where the rotation would carry the bone, minus where it is now, so it
    // grows with the distance from the figure's origin. A bone 1.5 above the origin and a rotation
    // of 20 degrees about a horizontal axis give about 0.52, of which a weight of 0.2 adds 0.10.
    const Vector3 d = effector->bone->get_position() - TransformOf(this)->get_position();
    const Vector3 turned = rotation * d - d;
    // Added to the present offset, so what others have put on the same effector is kept.
    effector->positionOffset = effector->positionOffset + turned * weight;
}

void AnimatorCharacterAnimation::OnSolverUpdated()
{
    DriveCamera();
}

void AnimatorCharacterAnimation::OnAnimatorMove()
{
    // Passes on a displacement, not a speed; DemoCharacter's MoveByDelta divides it by the frame
    // time.
    Character().MoveByDelta(GetFigureAnimation().GetDeltaPosition(Animator()));
}

void LegacyCharacterAnimation::Describe(managed::ClassBuilder<LegacyCharacterAnimation>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "LegacyCharacterAnimation", kAppAssembly).Flags(kTypeSealed);
    d.Field("animationComponent", &LegacyCharacterAnimation::animationComponent, kFieldPublic);
    d.Field("pivotForwardOffset", &LegacyCharacterAnimation::pivotForwardOffset, kFieldPublic);
    d.Field("idleClip", &LegacyCharacterAnimation::idleClip, kFieldPublic);
    d.Field("moveClip", &LegacyCharacterAnimation::moveClip, kFieldPublic);
    d.Field("idlePlaybackSpeed", &LegacyCharacterAnimation::idlePlaybackSpeed, kFieldPublic);
    d.Field("movePlaybackSpeed", &LegacyCharacterAnimation::movePlaybackSpeed, kFieldPublic);
    d.Field("moveSpeedCurve", &LegacyCharacterAnimation::moveSpeedCurve, kFieldPublic);
    d.Method<&LegacyCharacterAnimation::GetPivotPoint>("GetPivotPoint", kMethodPublic | kMethodVirtual);
    d.Method<&LegacyCharacterAnimation::Start>("Start", kMethodFamily | kMethodVirtual);
    d.Method<&LegacyCharacterAnimation::UpdateState>("UpdateState", kMethodPublic | kMethodVirtual).Params({"state"});
}
MANAGED_CLASS_DEFINE(LegacyCharacterAnimation)

Vector3 LegacyCharacterAnimation::GetPivotPoint()
{
    // Measured from the figure, not from the physics body. With an offset of 0 the pivot is the
    // figure's own position.
    VeltoEngine::Transform& own = *TransformOf(this);
    return own.get_position() + own.get_forward() * pivotForwardOffset;
}

void LegacyCharacterAnimation::Start()
{
    CharacterAnimationBase::Start();
    if (!IsPresent(animationComponent.Get()))
        managed::RaiseNullReferenceException();
    FigureAnimation& animation = GetFigureAnimation();
    // Both speeds are applied once here, so a later change to either field has no effect through
    // this class.
    animation.SetLegacyStateSpeed(animationComponent.Get(), idleClip.Get(), idlePlaybackSpeed);
    animation.SetLegacyStateSpeed(animationComponent.Get(), moveClip.Get(), movePlaybackSpeed);
}

void LegacyCharacterAnimation::UpdateState(CharacterAnimState state)
{
    const float dt = Time::get_deltaTime();
    // A frame without time would move the character by nothing, so neither the clip nor the
    // position is touched.
    if (dt == 0.0f)
        return;
    // This figure has no animator states to ask, so it reports itself grounded at each update and
    // leaves the decision to jump to the character's other conditions.
    groundedAnimation = true;
    if (!IsPresent(animationComponent.Get()) || !moveSpeedCurve)
        managed::RaiseNullReferenceException();
    FigureAnimation& animation = GetFigureAnimation();
    // The amount is already smoothed by the character, and when it faces its movement also damped
    // by the slope, so a steep climb can bring the idle clip back with the input still held. The
    // moving clip fades in over 0.1 seconds.
    if (state.moveDirection.z > 0.4f)
        animation.CrossFadeOver(animationComponent.Get(), moveClip.Get(), 0.1f);
    else
        animation.CrossFade(animationComponent.Get(), idleClip.Get());
    RigidbodyCharacterBase& body = Character();
    // The curve maps the forward amount to a speed. A value of 1.5 over 0.02 s gives a
    // displacement of 0.03, which MoveByDelta divides by the same frame time to get 1.5 again.
    const float speed = moveSpeedCurve->Evaluate(state.moveDirection.z);
    body.MoveByDelta(TransformOf(&body)->get_forward() * (dt * speed));
}

void PassThroughCharacterAnimation::Describe(managed::ClassBuilder<PassThroughCharacterAnimation>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "PassThroughCharacterAnimation", kAppAssembly).Flags(kTypeSealed);
    d.Method<&PassThroughCharacterAnimation::GetPivotPoint>("GetPivotPoint", kMethodPublic | kMethodVirtual);
    d.Method<&PassThroughCharacterAnimation::UpdateState>("UpdateState", kMethodPublic | kMethodVirtual).Params({"state"});
}
MANAGED_CLASS_DEFINE(PassThroughCharacterAnimation)

Vector3 PassThroughCharacterAnimation::GetPivotPoint()
{
    // The figure's position rather than the body's: with smoothFollow set it can trail the body,
    // and the character then turns about that trailing point.
    return TransformOf(this)->get_position();
}
} // namespace Posing
