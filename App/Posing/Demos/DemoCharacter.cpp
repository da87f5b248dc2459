/*
 * Moves a rigid-body character from user input, in a loop with its animation driver. Move stores
 * the input, turns the body, checks the ground, handles jump or extra gravity, resizes the capsule
 * and hands the resulting state to the driver. The driver's displacement comes back through
 * MoveByDelta, which updates the wall run and sets the body's velocity. CheckGround leaves the
 * ground normal, pull force and platform velocity for MoveByDelta, which in turn leaves the slope
 * factor for the next smoothed move. Start has to run first, since it finds the capsule and
 * records its standing size.
 */
#include "App/Posing/Demos/DemoCharacter.h"

#include <cmath>
#include <limits>

#include "App/Posing/Components/FigureAnimation.h"
#include "App/Posing/Demos/CharacterAnimation.h"
#include "App/Posing/Grounding/GrounderBase.h"
#include "App/Posing/Grounding/GroundingSolver.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/PosingKit.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Mathf.h"

void managed::ClassOf<Posing::MovementStyle>::Describe(ClassBuilder<Posing::MovementStyle>& d)
{
    d.Name(Posing::kPosingNamespace, "MovementStyle", Posing::kAppAssembly).Defines(0, 1);
}
MANAGED_ENUM_DEFINE(Posing::MovementStyle)

namespace Posing
{
using VeltoEngine::Mathf;
using VeltoEngine::Physics;
using VeltoEngine::Quaternion;
using VeltoEngine::RaycastHit;
using VeltoEngine::Time;
using VeltoEngine::Vector3;

namespace
{
constexpr float kRadiansToDegrees = 57.29578f;
constexpr float kDegreesToRadians = 0.017453292f;

Vector3 Add(Vector3 a, Vector3 b)
{
    return a + b;
}
Vector3 Sub(Vector3 a, Vector3 b)
{
    return a - b;
}
Vector3 Mul(Vector3 a, float d)
{
    return a * d;
}
Vector3 Rotate(Quaternion q, Vector3 v)
{
    return q * v;
}
// Drops the height without normalizing again, so a tilted vector gets shorter: (0.6, 0.8, 0) keeps
// a length of 0.6.
Vector3 Flat(Vector3 v)
{
    return Vector3(v.x, 0.0f, v.z);
}
// An exact comparison with no dead zone: the slightest input counts as movement.
bool IsZero(Vector3 v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}
} // namespace

void CharacterUserState::Describe(managed::ClassBuilder<CharacterUserState>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "CharacterUserState", kAppAssembly);
    d.Field("move", &CharacterUserState::move, kFieldPublic);
    d.Field("lookTarget", &CharacterUserState::lookTarget, kFieldPublic);
    d.Field("crouch", &CharacterUserState::crouch, kFieldPublic);
    d.Field("jump", &CharacterUserState::jump, kFieldPublic);
}
MANAGED_CLASS_DEFINE(CharacterUserState)

void CharacterAnimState::Describe(managed::ClassBuilder<CharacterAnimState>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "CharacterAnimState", kAppAssembly);
    d.Field("moveDirection", &CharacterAnimState::moveDirection, kFieldPublic);
    d.Field("jump", &CharacterAnimState::jump, kFieldPublic);
    d.Field("crouch", &CharacterAnimState::crouch, kFieldPublic);
    d.Field("onGround", &CharacterAnimState::onGround, kFieldPublic);
    d.Field("strafing", &CharacterAnimState::strafing, kFieldPublic);
    d.Field("verticalSpeed", &CharacterAnimState::verticalSpeed, kFieldPublic);
}
MANAGED_CLASS_DEFINE(CharacterAnimState)

void DemoCharacterTuning::Describe(managed::ClassBuilder<DemoCharacterTuning>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "DemoCharacterTuning", kAppAssembly).Flags(kTypeSealed).Serializable();
    d.Field("idleTurnFactor", &DemoCharacterTuning::idleTurnFactor, kFieldPublic);
    d.Field("turnSpeed", &DemoCharacterTuning::turnSpeed, kFieldPublic);
    d.Field("jumpCooldown", &DemoCharacterTuning::jumpCooldown, kFieldPublic);
    d.Field("groundPullStrength", &DemoCharacterTuning::groundPullStrength, kFieldPublic);
    d.Field("platformFollowRate", &DemoCharacterTuning::platformFollowRate, kFieldPublic);
    d.Field("groundedRiseLimit", &DemoCharacterTuning::groundedRiseLimit, kFieldPublic);
    d.Field("crouchHeightFactor", &DemoCharacterTuning::crouchHeightFactor, kFieldPublic);
    d.Field("groundAlignWeight", &DemoCharacterTuning::groundAlignWeight, kFieldPublic);
    d.Field("wallRunWindow", &DemoCharacterTuning::wallRunWindow, kFieldPublic);
    d.Field("wallRunMinSpeed", &DemoCharacterTuning::wallRunMinSpeed, kFieldPublic);
    d.Field("wallRunMinRiseSpeed", &DemoCharacterTuning::wallRunMinRiseSpeed, kFieldPublic);
    d.Field("wallTiltRate", &DemoCharacterTuning::wallTiltRate, kFieldPublic);
    d.Field("wallTiltMaxAngle", &DemoCharacterTuning::wallTiltMaxAngle, kFieldPublic);
    d.Field("wallRunBlendRate", &DemoCharacterTuning::wallRunBlendRate, kFieldPublic);
}
MANAGED_CLASS_DEFINE(DemoCharacterTuning)

void RigidbodyCharacterBase::Describe(managed::ClassBuilder<RigidbodyCharacterBase>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "RigidbodyCharacterBase", kAppAssembly).Flags(kTypeAbstract);
    d.Field("groundProbeHeight", &RigidbodyCharacterBase::groundProbeHeight, kFieldPublic);
    d.Field("slopeDampStartAngle", &RigidbodyCharacterBase::slopeDampStartAngle, kFieldPublic);
    d.Field("slopeDampEndAngle", &RigidbodyCharacterBase::slopeDampEndAngle, kFieldPublic);
    d.Field("groundProbeRadius", &RigidbodyCharacterBase::groundProbeRadius, kFieldPublic);
    d.Field("groundMask", &RigidbodyCharacterBase::groundMask, kFieldPublic);
    d.Field("slipperyMaterial", &RigidbodyCharacterBase::slipperyMaterial, kFieldPublic);
    d.Field("grippyMaterial", &RigidbodyCharacterBase::grippyMaterial, kFieldPublic);
    // The standing size and the capsule are taken from the collider by Start, so they are marked
    // as not serialized.
    d.Field("standingCapsuleHeight", &RigidbodyCharacterBase::standingCapsuleHeight, kFieldFamily | kFieldNotSerialized);
    d.Field("standingCapsuleCenter", &RigidbodyCharacterBase::standingCapsuleCenter, kFieldFamily | kFieldNotSerialized);
    d.Field("bodyCapsule", &RigidbodyCharacterBase::bodyCapsule, kFieldFamily | kFieldNotSerialized);
    d.Method<&RigidbodyCharacterBase::MoveByDelta>("MoveByDelta", kMethodPublic | kMethodVirtual | kMethodAbstract).Params({"deltaPosition"});
    d.Method<&RigidbodyCharacterBase::Start>("Start", kMethodFamily | kMethodVirtual);
    d.Method<&RigidbodyCharacterBase::ProbeGround>("ProbeGround", kMethodFamily | kMethodVirtual);
    d.Method<&RigidbodyCharacterBase::SignedYawTo>("SignedYawTo", kMethodFamily).Params({"direction"});
    d.Method<&RigidbodyCharacterBase::RotateBodyAround>("RotateBodyAround", kMethodFamily).Params({"point", "axis", "angle"});
    d.Method<&RigidbodyCharacterBase::ResizeCapsule>("ResizeCapsule", kMethodFamily).Params({"factor"});
    d.Method<&RigidbodyCharacterBase::UseGrippyMaterial>("UseGrippyMaterial", kMethodFamily);
    d.Method<&RigidbodyCharacterBase::UseSlipperyMaterial>("UseSlipperyMaterial", kMethodFamily);
    d.Method<&RigidbodyCharacterBase::SlopeSpeedFactor>("SlopeSpeedFactor", kMethodFamily).Params({"velocity", "normal"});
}
MANAGED_CLASS_DEFINE(RigidbodyCharacterBase)

VeltoEngine::Rigidbody& RigidbodyCharacterBase::Body()
{
    // Looked up again on each call, not cached, which is why the longer methods fetch it once and
    // keep the reference.
    managed::Ref<VeltoEngine::Rigidbody> body = GetComponent<VeltoEngine::Rigidbody>();
    if (!IsPresent(body.Get()))
        managed::RaiseNullReferenceException();
    return *body;
}

// Filled by Start; a call before that raises.
VeltoEngine::CapsuleCollider& RigidbodyCharacterBase::Capsule()
{
    if (!IsPresent(bodyCapsule.Get()))
        managed::RaiseNullReferenceException();
    return *bodyCapsule;
}

void RigidbodyCharacterBase::Start()
{
    managed::Ref<VeltoEngine::Collider> collider = GetComponent<VeltoEngine::Collider>();
    // The character needs a capsule as its collider. If the cast yields nothing, the Capsule()
    // call on the next line raises, so the fault shows at set-up and not in a later resize.
    bodyCapsule = managed::As<VeltoEngine::CapsuleCollider>(collider.Get());
    VeltoEngine::CapsuleCollider& capsule = Capsule();
    // Recorded before any resize. ResizeCapsule scales from these values, so crouching again and
    // again does not shrink the capsule further.
    standingCapsuleHeight = capsule.get_height();
    standingCapsuleCenter = capsule.get_center();
    // Keeps contacts from tipping the body over. Its rotation is set by this code alone, in
    // RotateBodyAround and the wall run.
    Body().set_constraints(VeltoEngine::RigidbodyConstraints::FreezeRotation);
}

RaycastHit RigidbodyCharacterBase::ProbeGround()
{
    RaycastHit hit;
    // The cast starts groundProbeHeight above the body's position and runs twice that far, so it
    // covers the same distance above and below. With 0.5 it starts 0.5 above and ends 0.5 below,
    // and ground slightly higher than the feet is still found.
    const Vector3 origin = Add(Body().get_position(), Mul(Vector3::get_up(), groundProbeHeight));
    if (!Physics::SphereCastMask(origin, groundProbeRadius, Vector3::get_down(), hit, groundProbeHeight * 2.0f, groundMask))
        return RaycastHit();
    return hit;
}

// Degrees, positive to the character's right. A zero direction gives 0, which GetFacingDirection
// relies on to mean no turn.
float RigidbodyCharacterBase::SignedYawTo(Vector3 direction)
{
    const Vector3 local = TransformOf(this)->InverseTransformDirection(direction);
    return std::atan2(local.x, local.z) * kRadiansToDegrees;
}

void RigidbodyCharacterBase::RotateBodyAround(Vector3 point, Vector3 axis, float angle)
{
    VeltoEngine::Rigidbody& body = Body();
    const Quaternion q = Quaternion::AngleAxis(angle, axis);
    // Carries the position around the point and turns the body by the same rotation. With the
    // point at the origin, a body at (1, 0, 0) turned by 90 degrees about up goes to (0, 0, -1); a
    // body standing on the point turns in place.
    body.MovePosition(Add(point, Rotate(q, Sub(body.get_position(), point))));
    // The turn is multiplied from the left because the axis is given in the world, not in the
    // body's frame.
    body.MoveRotation(q * body.get_rotation());
}

void RigidbodyCharacterBase::ResizeCapsule(float factor)
{
    VeltoEngine::CapsuleCollider& capsule = Capsule();
    const float height = standingCapsuleHeight * factor;
    // An exact comparison works because MoveTowards ends on the target itself and does not
    // overshoot.
    if (capsule.get_height() == height)
        return;
    const float dt = Time::get_deltaTime();
    // The height changes twice as fast as the centre, so a capsule whose centre is at half its
    // height keeps its bottom in place. From height 2 and centre 1 with factor 0.6, the height
    // loses 0.8 at 4 per second and the centre 0.4 at 2 per second, both in 0.2 s.
    capsule.set_height(Mathf::MoveTowards(capsule.get_height(), height, 4.0f * dt));
    capsule.set_center(Vector3::MoveTowards(capsule.get_center(), Mul(standingCapsuleCenter, factor), 2.0f * dt));
}

void RigidbodyCharacterBase::UseGrippyMaterial()
{
    Capsule().set_material(grippyMaterial.Get());
}

void RigidbodyCharacterBase::UseSlipperyMaterial()
{
    Capsule().set_material(slipperyMaterial.Get());
}

float RigidbodyCharacterBase::SlopeSpeedFactor(Vector3 velocity, Vector3 normal)
{
    // Without motion there is no slope to climb: full speed, so a character
    // at rest can start moving.
    if (velocity.SquaredLength() < 1e-10f)
        return 1.0f;
    // Expects the velocity reversed, as MoveByDelta passes it. For level motion straight into a
    // slope of 30 degrees, the reversed velocity and the normal are 60 degrees apart, and 90 - 60
    // gives the slope back. Going downhill the difference is negative.
    const float angle = Vector3::Angle(velocity, normal);
    // Full speed up to the start angle, none from the end angle on. With a start of 30 and an end
    // of 60, a climb of 45 degrees gives 0.5; downhill clamps to full speed. The two angles must
    // differ, as their difference is the divisor.
    return 1.0f - Mathf::Clamp01((90.0f - angle - slopeDampStartAngle) / (slopeDampEndAngle - slopeDampStartAngle));
}

void DemoCharacter::Describe(managed::ClassBuilder<DemoCharacter>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "DemoCharacter", kAppAssembly).Flags(kTypeSealed);
    d.Field("animationDriver", &DemoCharacter::animationDriver, kFieldPublic);
    d.Field("groundingComponent", &DemoCharacter::groundingComponent, kFieldPublic);
    d.Field("wallLayers", &DemoCharacter::wallLayers, kFieldPublic);
    d.Field("extraGravityFactor", &DemoCharacter::extraGravityFactor, kFieldPublic);
    d.Field("movementStyle", &DemoCharacter::movementStyle, kFieldPublic);
    d.Field("moveSmoothTime", &DemoCharacter::moveSmoothTime, kFieldPublic);
    d.Field("airborneSpeed", &DemoCharacter::airborneSpeed, kFieldPublic);
    d.Field("airborneSteer", &DemoCharacter::airborneSteer, kFieldPublic);
    d.Field("jumpSpeed", &DemoCharacter::jumpSpeed, kFieldPublic);
    d.Field("faceCameraWhenIdle", &DemoCharacter::faceCameraWhenIdle, kFieldPublic);
    d.Field("tuning", &DemoCharacter::tuning, kFieldPublic);
    // From here on the fields are running state, private and not serialized; those above are the
    // settings.
    d.Field("onGround", &DemoCharacter::onGround, kFieldPrivate | kFieldNotSerialized);
    d.Field("input", &DemoCharacter::input, kFieldPrivate | kFieldNotSerialized);
    d.Field("smoothedMove", &DemoCharacter::smoothedMove, kFieldPrivate | kFieldNotSerialized);
    d.Field("smoothedMoveVelocity", &DemoCharacter::smoothedMoveVelocity, kFieldPrivate | kFieldNotSerialized);
    d.Field("animator", &DemoCharacter::animator, kFieldPrivate | kFieldNotSerialized);
    d.Field("groundNormal", &DemoCharacter::groundNormal, kFieldPrivate | kFieldNotSerialized);
    d.Field("platformVelocity", &DemoCharacter::platformVelocity, kFieldPrivate | kFieldNotSerialized);
    d.Field("groundHit", &DemoCharacter::groundHit, kFieldPrivate | kFieldNotSerialized);
    d.Field("groundCheckResumeTime", &DemoCharacter::groundCheckResumeTime, kFieldPrivate | kFieldNotSerialized);
    d.Field("slopeSpeedFactor", &DemoCharacter::slopeSpeedFactor, kFieldPrivate | kFieldNotSerialized);
    d.Field("groundGap", &DemoCharacter::groundGap, kFieldPrivate | kFieldNotSerialized);
    d.Field("lastAirborneTime", &DemoCharacter::lastAirborneTime, kFieldPrivate | kFieldNotSerialized);
    d.Field("groundPullForce", &DemoCharacter::groundPullForce, kFieldPrivate | kFieldNotSerialized);
    d.Field("wallUp", &DemoCharacter::wallUp, kFieldPrivate | kFieldNotSerialized);
    d.Field("wallRunBlend", &DemoCharacter::wallRunBlend, kFieldPrivate | kFieldNotSerialized);
    d.Field("previousWallRunBlend", &DemoCharacter::previousWallRunBlend, kFieldPrivate | kFieldNotSerialized);
    d.Field("animState", &DemoCharacter::animState, kFieldPrivate | kFieldNotSerialized);
    d.Method<&DemoCharacter::MoveByDelta>("MoveByDelta", kMethodPublic | kMethodVirtual).Params({"deltaPosition"});
    d.Method<&DemoCharacter::Start>("Start", kMethodFamily | kMethodVirtual);
    d.Method<&DemoCharacter::Move>("Move", kMethodPublic).Params({"state"});
    d.Method<&DemoCharacter::get_IsReady>("get_IsReady", kMethodPublic);
    d.Method<&DemoCharacter::set_IsReady>("set_IsReady", kMethodPublic).Params({"value"});
    d.Method<&DemoCharacter::OnAnimatorMove>("OnAnimatorMove", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(DemoCharacter)

DemoCharacter::DemoCharacter() : tuning(managed::New<DemoCharacterTuning>()) {}

CharacterAnimationBase& DemoCharacter::Driver()
{
    if (!IsPresent(animationDriver.Get()))
        managed::RaiseNullReferenceException();
    return *animationDriver;
}

// The constructor creates the settings, but the field is public and can be cleared, so each access
// is checked.
DemoCharacterTuning& DemoCharacter::Tuning()
{
    if (!tuning)
        managed::RaiseNullReferenceException();
    return *tuning;
}

bool DemoCharacter::HasMoveInput() const
{
    return !IsZero(input.move);
}

void DemoCharacter::Start()
{
    RigidbodyCharacterBase::Start();
    // Read again in OnAnimatorMove alone; animation states and parameters are the driver's
    // business.
    animator = GetFigureAnimation().FindAnimator(this, false);
    // UpdateWallRun turns this vector gradually towards the wall's normal, so it needs an upright
    // direction to begin from.
    wallUp = Vector3::get_up();
}

// A second way into MoveByDelta, for root motion reported on the character's own object;
// AnimatorCharacterAnimation forwards the motion reported on the figure.
void DemoCharacter::OnAnimatorMove()
{
    MoveByDelta(GetFigureAnimation().GetDeltaPosition(animator.Get()));
}

void DemoCharacter::Move(CharacterUserState state)
{
    // Stored first, because turning, jumping, the smoothed move and the wall run all read the
    // input from this field.
    input = state;
    UpdateTurning();
    // Has to run before the code below, which reads the onGround and groundGap it sets.
    CheckGround();
    // Standing still close to the ground uses the grippy material to hold the body in place. With
    // input, or higher up, the slippery one keeps contacts from braking the velocity set in
    // MoveByDelta.
    if (!HasMoveInput() && groundGap < groundProbeHeight * 0.5f)
        UseGrippyMaterial();
    else
        UseSlipperyMaterial();

    VeltoEngine::Rigidbody& body = Body();
    if (onGround)
    {
        // Written only on the ground, so after a take-off it stays true until the next Move that
        // finds the character grounded.
        animState.jump = TryJump();
    }
    else
    {
        const Vector3 gravity = Physics::get_gravity();
        // The engine already applies gravity once, so only the excess is added: a factor of 1 adds
        // nothing, and a factor of 2 adds one more gravity vector. In this force mode the effect
        // is divided by the body's mass.
        body.AddForce(Sub(Mul(gravity, extraGravityFactor), gravity), VeltoEngine::ForceMode::Force);
    }

    // The condition covers both parts of the "or". The ceiling is tested only without crouch
    // input, and an obstacle overhead keeps the crouch height after the input is released.
    ResizeCapsule(input.crouch || CeilingKeepsCrouch() ? Tuning().crouchHeightFactor : 1.0f);

    animState.moveDirection = GetSmoothedMove();
    animState.crouch = input.crouch;
    animState.onGround = onGround;
    // Read after TryJump, so a jump started in this call already shows its upward speed.
    animState.verticalSpeed = body.get_velocity().y;
    animState.strafing = movementStyle == MovementStyle::Strafe;
    // Kept last, because the legacy driver calls MoveByDelta from inside UpdateState and needs
    // this frame's ground state to be complete.
    Driver().UpdateState(animState);
}

bool DemoCharacter::CeilingKeepsCrouch()
{
    VeltoEngine::CapsuleCollider& capsule = Capsule();
    // A capsule at full height needs no room to rise, so no cast is made. While it grows back the
    // test goes on at each Move without crouch input.
    if (capsule.get_height() >= standingCapsuleHeight)
        return false;
    // From the middle of the shrunk capsule up to the top of the standing
    // one: anything of the ground layers there keeps the character down.
    const Vector3 up = TransformOf(this)->get_up();
    const float middle = capsule.get_center().y;
    const float standingTop = standingCapsuleCenter.y + standingCapsuleHeight * 0.5f;
    RaycastHit hit;
    const Vector3 origin = Add(Body().get_position(), Mul(up, middle));
    // With a standing height of 2, a standing centre of 1 and a shrunk centre of 0.6, the cast
    // starts at 0.6 and runs 1.4 up to the standing top at 2. Casting from inside the shrunk
    // capsule also finds a ceiling just above it.
    return Physics::SphereCastMask(origin, groundProbeRadius, up, hit, standingTop - middle, groundMask);
}

void DemoCharacter::UpdateTurning()
{
    float angle = SignedYawTo(GetFacingDirection());
    // Without input the turn weakens as the angle grows: 90 degrees become 45.9 and 180 become
    // 1.8, both before idleTurnFactor. With the target almost straight behind, where the sign of
    // the angle can flip, the character hardly turns.
    if (!HasMoveInput())
        angle *= (1.01f - std::fabs(angle) / 180.0f) * Tuning().idleTurnFactor;
    const Vector3 pivot = Driver().GetPivotPoint();
    // Turns by a share of the remaining angle, so the turn slows as it closes in: 90 degrees at
    // turn speed 5 and 0.02 s give 9 degrees. The pivot is the driver's, so the body's position
    // can shift along with its rotation.
    RotateBodyAround(pivot, TransformOf(this)->get_up(), angle * Time::get_deltaTime() * Tuning().turnSpeed);
}

Vector3 DemoCharacter::GetFacingDirection()
{
    // For any other style the zero vector makes SignedYawTo return 0, and the character keeps its
    // heading.
    if (movementStyle != MovementStyle::Strafe && movementStyle != MovementStyle::FaceMoveDirection)
        return Vector3(0.0f, 0.0f, 0.0f);
    // lookTarget is a point in the world and has to be made relative to the body, while input.move
    // is already a direction.
    if (HasMoveInput())
        return movementStyle == MovementStyle::Strafe ? Sub(input.lookTarget, Body().get_position()) : input.move;
    if (faceCameraWhenIdle)
        return Sub(input.lookTarget, Body().get_position());
    // Its own forward gives a yaw of 0, so an idle character does not turn.
    return TransformOf(this)->get_forward();
}

Vector3 DemoCharacter::GetSmoothedMove()
{
    const float dt = Time::get_deltaTime();
    switch (movementStyle)
    {
    case MovementStyle::FaceMoveDirection:
        // The body turns towards the movement by itself, so only the strength of the input is
        // smoothed, as a forward amount. smoothedMoveVelocity is SmoothDamp's memory and must
        // persist between calls. The infinite limit leaves the rate of change uncapped.
        smoothedMove = Vector3::SmoothDamp(smoothedMove, Vector3(0.0f, 0.0f, input.move.get_magnitude()), smoothedMoveVelocity, moveSmoothTime,
                                           std::numeric_limits<float>::infinity(), dt);
        return Mul(smoothedMove, slopeSpeedFactor);
    case MovementStyle::Strafe:
        // Smoothed in the world frame and made local afterwards, so turning the body does not
        // disturb the smoothing. A character facing along world x and moving that way gets a local
        // z of 1.
        smoothedMove = Vector3::SmoothDamp(smoothedMove, input.move, smoothedMoveVelocity, moveSmoothTime, std::numeric_limits<float>::infinity(), dt);
        return TransformOf(this)->InverseTransformDirection(smoothedMove);
    }
    return Vector3(0.0f, 0.0f, 0.0f);
}

void DemoCharacter::CheckGround()
{
    VeltoEngine::Rigidbody& body = Body();
    Vector3 platformTarget(0.0f, 0.0f, 0.0f);
    groundHit = FindGroundHit();
    groundNormal = groundHit.get_normal();
    groundGap = body.get_position().y - groundHit.get_point().y;

    float pull = 0.0f;
    const float now = Time::get_time();
    const Vector3 velocity = body.get_velocity();
    // Skipped for 0.1 s after a take-off and while rising at half the jump speed or faster, since
    // the probe would still find the ground and end the jump at once. With a jump speed of 12 the
    // check resumes below 6. When it is skipped, onGround keeps its value and the pull is 0.
    if (now > groundCheckResumeTime && velocity.y < jumpSpeed * 0.5f)
    {
        const bool wasGrounded = onGround;
        onGround = false;
        // Two limits keep the state from flickering. With a probe height of 0.5, a grounded
        // character stays grounded until the gap reaches 0.5, while an airborne one lands only
        // below 0.25.
        const float limit = wasGrounded ? groundProbeHeight : groundProbeHeight * 0.5f;
        const float horizontalSpeed = Flat(velocity).get_magnitude();
        if (groundGap < limit)
        {
            managed::Ref<VeltoEngine::Rigidbody> platform = groundHit.get_rigidbody();
            // Ground without a rigid body leaves the target at zero.
            if (IsPresent(platform.Get()))
                platformTarget = platform->GetPointVelocity(groundHit.get_point());
            // Grows with horizontal speed, so a standing character is not pressed down and a fast
            // one is held to the ground over crests. MoveByDelta applies it.
            pull = limit * horizontalSpeed * Tuning().groundPullStrength;
            onGround = true;
        }
    }

    // Eased, so that stepping onto or off a moving platform changes the speed gradually. In the
    // air the target is zero and the carried speed fades out.
    platformVelocity = Vector3::Lerp(platformVelocity, platformTarget, Time::get_deltaTime() * Tuning().platformFollowRate);
    groundPullForce = pull;
    // Refreshed at each airborne check, so once landed it marks the end of the flight, from which
    // TryJump counts its cooldown.
    if (!onGround)
        lastAirborneTime = now;
}

RaycastHit DemoCharacter::FindGroundHit()
{
    if (IsPresent(groundingComponent.Get()) && groundingComponent->solver &&
        groundingComponent->solver->probeMode == GroundProbeMode::CapsuleAndRay)
    {
        // An active grounder has already probed, so its hit is reused. One that is disabled or has
        // no weight may hold an old hit, so a new cast is made.
        if (groundingComponent->get_enabled() && groundingComponent->weight > 0.0f)
            return groundingComponent->solver->get_LastHit();
        return groundingComponent->solver->CastGround(10.0f);
    }
    return ProbeGround();
}

bool DemoCharacter::TryJump()
{
    if (!input.jump || input.crouch)
        return false;
    // PassThroughCharacterAnimation does not set this flag, so its character does not jump unless
    // something else sets it.
    if (!Driver().get_groundedAnimation())
        return false;
    const float now = Time::get_time();
    // With a cooldown of 0.3 and the last airborne moment at 5.0, a jump is refused before 5.3.
    if (now < lastAirborneTime + Tuning().jumpCooldown)
        return false;
    onGround = false;
    // Suspends the ground check and also marks the take-off for CanWallRun, which subtracts the
    // same 0.1 to get the time back. Both numbers must change together.
    groundCheckResumeTime = now + 0.1f;
    VeltoEngine::Rigidbody& body = Body();
    // Replaces the whole velocity, so neither the running speed nor any fall is carried into the
    // jump. Upright, with a move of (0, 0, 1), airborne speed 6 and jump speed 12, the result is
    // (0, 12, 6).
    body.set_velocity(Mul(input.move, airborneSpeed));
    body.set_velocity(Add(body.get_velocity(), Mul(TransformOf(this)->get_up(), jumpSpeed)));
    return true;
}

void DemoCharacter::MoveByDelta(Vector3 deltaPosition)
{
    const float dt = Time::get_deltaTime();
    // Nothing moved in no time: dividing by it would hand the body an
    // infinite velocity.
    if (!(dt > 0.0f))
        return;
    // Comes before up and the body's velocity are read below, because the wall run may change
    // both.
    UpdateWallRun();

    VeltoEngine::Rigidbody& body = Body();
    const Vector3 up = TransformOf(this)->get_up();
    // A displacement of 0.03 in 0.02 s becomes a speed of 1.5. The platform's vertical speed is
    // left out, as the body's own is kept further down.
    Vector3 v = Add(Mul(deltaPosition, 1.0f / dt), Vector3(platformVelocity.x, 0.0f, platformVelocity.z));
    if (onGround)
    {
        const float alignWeight = Tuning().groundAlignWeight;
        // Tilts the velocity along the ground by the given share of the rotation. Only x and z are
        // used in the end, so the effect is a shorter horizontal step: a speed of 2 straight up a
        // slope of 30 degrees at full weight becomes about 1.73.
        if (alignWeight > 0.0f)
            v = Rotate(Quaternion::Lerp(Quaternion::get_identity(), Quaternion::FromToRotation(up, groundNormal), alignWeight), v);
    }
    else
    {
        // In the air the animation's displacement is dropped and the present velocity is steered
        // towards the input. Without input it drifts towards a horizontal stop.
        v = Vector3::Lerp(body.get_velocity(), Vector3(input.move.x * airborneSpeed, 0.0f, input.move.z * airborneSpeed), dt * airborneSteer);
    }

    const float now = Time::get_time();
    // The time condition keeps the pull off during the first moments after a take-off.
    if (onGround && now > groundCheckResumeTime)
        body.set_velocity(Sub(body.get_velocity(), Mul(up, groundPullForce * dt)));

    // Read after the pull, so that the pull is part of the vertical speed written back.
    float vy = body.get_velocity().y;
    // Limits upward speed alone, so ramps and bumps do not throw a grounded character into the
    // air; falling speed passes unchanged.
    if (onGround)
        vy = Mathf::Min(vy, Tuning().groundedRiseLimit);
    body.set_velocity(Vector3(v.x, vy, v.z));

    // The minus sign gives the reversed velocity SlopeSpeedFactor expects. In the air the factor
    // returns to full speed.
    const float factor = onGround ? SlopeSpeedFactor(Mul(deltaPosition, -1.0f / dt), groundNormal) : 1.0f;
    // Eased by about a tenth of the gap at 0.02 s, so uneven ground does not make the speed jump.
    // GetSmoothedMove applies it when the character faces its movement, which closes the loop from
    // slope back to animation.
    slopeSpeedFactor = Mathf::Lerp(slopeSpeedFactor, factor, dt * 5.0f);
}

void DemoCharacter::UpdateWallRun()
{
    DemoCharacterTuning& settings = Tuning();
    const float dt = Time::get_deltaTime();
    wallRunBlend = Mathf::MoveTowards(wallRunBlend, CanWallRun() ? 1.0f : 0.0f, dt * settings.wallRunBlendRate);

    VeltoEngine::Transform& transform = *TransformOf(this);
    const Vector3 up = Vector3::get_up();
    // True once, in the step where the blend has just reached 0. It sets the body upright in its
    // present heading and resets wallUp, so the next wall run does not start from an old tilt.
    if (wallRunBlend <= 0.0f && previousWallRunBlend > 0.0f)
    {
        transform.set_rotation(Quaternion::LookRotation(Flat(transform.get_forward()), up));
        wallUp = up;
    }
    // Updated after the test above, which needs the value of the last call, and before the early
    // return, so the end of a run is handled once.
    previousWallRunBlend = wallRunBlend;
    if (wallRunBlend <= 0.0f)
        return;

    VeltoEngine::Rigidbody& body = Body();
    // Removes the sinking speed while the character touches the ground during the run; upward
    // speed is kept.
    if (onGround && body.get_velocity().y < 0.0f)
        body.set_velocity(Flat(body.get_velocity()));

    const Vector3 origin = onGround ? transform.get_position() : Capsule().get_bounds().get_center();
    RaycastHit hit;
    // If the ray finds no wall within 3 units, the target stays world up and the tilt eases back
    // to upright.
    Vector3 normal = up;
    if (Physics::RaycastWithMask(origin, Flat(transform.get_forward()), hit, 3.0f, wallLayers))
        normal = hit.get_normal();

    wallUp = Vector3::Slerp(wallUp, normal, dt * settings.wallTiltRate);
    // Caps the tilt from world up: with a maximum of 60 degrees, a wallUp leaning by 90, as for a
    // vertical wall, comes back at 60, and a smaller lean is unchanged. The angle is converted
    // because RotateTowards takes radians.
    wallUp = Vector3::RotateTowards(up, wallUp, settings.wallTiltMaxAngle * kDegreesToRadians, 0.0f);

    Vector3 forward = transform.get_forward();
    // Taken before OrthoNormalize, which changes forward in place to be at right angles to
    // tiltedUp.
    const Vector3 flatForward = Flat(forward);
    Vector3 tiltedUp = wallUp;
    Vector3::OrthoNormalize(tiltedUp, forward);
    // The blend mixes the upright and the tilted rotation, so the lean fades in and out with the
    // run; at 0.5 it is halfway. The figure takes the tilt over when it follows the body.
    transform.set_rotation(
        Quaternion::Slerp(Quaternion::LookRotation(flatForward, up), Quaternion::LookRotation(forward, tiltedUp), wallRunBlend));
}

// Allowed only in a short window after a jump, while rising fast enough, with input and enough
// horizontal speed. No wall is looked for here, and a false result makes UpdateWallRun fade the
// run out, not stop it at once.
bool DemoCharacter::CanWallRun()
{
    const float now = Time::get_time();
    // This is the take-off time, as TryJump sets the resume time 0.1 s after it. A jump at 10.0
    // with a window of 0.5 allows the run from 10.0 to 10.5.
    const float windowStart = groundCheckResumeTime - 0.1f;
    if (now < windowStart || now > windowStart + Tuning().wallRunWindow)
        return false;
    const Vector3 velocity = Body().get_velocity();
    if (velocity.y < Tuning().wallRunMinRiseSpeed)
        return false;
    if (!HasMoveInput())
        return false;
    return Flat(velocity).get_magnitude() >= Tuning().wallRunMinSpeed;
}
} // namespace Posing
