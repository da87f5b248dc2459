#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"
#include "ScriptingApi/Physics/PhysicsComponents.h"
#include "ScriptingApi/Physics/PhysicsQueries.h"

namespace Posing
{
class CharacterAnimationBase;
class GrounderBase;

// What the player asks of the demo character this frame: a world-space move
// of length at most 1, the world point to look at, crouch and jump.
struct CharacterUserState
{
    MANAGED_STRUCT(CharacterUserState)

    VeltoEngine::Vector3 move{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 lookTarget{0.0f, 0.0f, 0.0f};
    bool crouch = false;
    bool jump = false;
};

// What the character hands its animation driver each frame.
struct CharacterAnimState
{
    MANAGED_STRUCT(CharacterAnimState)

    VeltoEngine::Vector3 moveDirection{0.0f, 0.0f, 0.0f};
    bool jump = false;
    bool crouch = false;
    bool onGround = false;
    bool strafing = false;
    float verticalSpeed = 0.0f;
};

// How the body turns: toward the move direction (and moves forward), or
// facing the look target (and moves in any direction). Any other value
// neither turns nor moves the body by input.
enum class MovementStyle : int32_t
{
    FaceMoveDirection = 0,
    Strafe = 1,
};
} // namespace Posing

MANAGED_ENUM(Posing::MovementStyle)

namespace Posing
{
// The demo character's tuning, owned by the character.
class DemoCharacterTuning final : public managed::Object
{
    MANAGED_CLASS(DemoCharacterTuning, managed::Object)

public:
    DemoCharacterTuning() = default;

    float idleTurnFactor = 1.0f;
    float turnSpeed = 5.0f;
    float jumpCooldown = 0.25f;
    float groundPullStrength = 5.0f;
    float platformFollowRate = 7.0f;
    float groundedRiseLimit = 3.0f;
    float crouchHeightFactor = 0.6f;
    float groundAlignWeight = 1.0f;
    float wallRunWindow = 1.0f;
    float wallRunMinSpeed = 3.0f;
    float wallRunMinRiseSpeed = -1.0f;
    float wallTiltRate = 1.5f;
    // Degrees.
    float wallTiltMaxAngle = 70.0f;
    float wallRunBlendRate = 5.0f;
};

// A character standing on a rigid body with a capsule collider (both on its
// own game object): the ground probe, the capsule's crouch resize, the
// friction choice and the body's turn about a pivot. Main thread only.
class RigidbodyCharacterBase : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(RigidbodyCharacterBase, VeltoEngine::MonoBehaviour)

public:
    // The frame's displacement of the animated figure, turned into the
    // body's velocity.
    virtual void MoveByDelta(VeltoEngine::Vector3 deltaPosition) = 0;
    // Takes the capsule's standing height and centre and freezes the body's
    // rotation; a missing capsule or rigid body raises the null reference.
    virtual void Start();
    // A sphere cast straight down from groundProbeHeight above the body,
    // twice that long; an all-zero record when nothing is hit.
    virtual VeltoEngine::RaycastHit ProbeGround();

    // Degrees about the transform's up from its forward to the direction.
    float SignedYawTo(VeltoEngine::Vector3 direction);
    void RotateBodyAround(VeltoEngine::Vector3 point, VeltoEngine::Vector3 axis, float angle);
    // Moves the capsule's height and centre toward the standing ones times
    // the factor, by 4 and 2 units per second.
    void ResizeCapsule(float factor);
    void UseGrippyMaterial();
    void UseSlipperyMaterial();
    // 1 on flat ground and downhill, falling to 0 between the two slope
    // angles uphill.
    float SlopeSpeedFactor(VeltoEngine::Vector3 velocity, VeltoEngine::Vector3 normal);

    float groundProbeHeight = 0.6f;
    float slopeDampStartAngle = 50.0f;
    float slopeDampEndAngle = 85.0f;
    float groundProbeRadius = 0.1f;
    int32_t groundMask = 0;
    managed::Ref<VeltoEngine::PhysicMaterial> slipperyMaterial;
    managed::Ref<VeltoEngine::PhysicMaterial> grippyMaterial;
    float standingCapsuleHeight = 0.0f;
    VeltoEngine::Vector3 standingCapsuleCenter{0.0f, 0.0f, 0.0f};
    managed::Ref<VeltoEngine::CapsuleCollider> bodyCapsule;

protected:
    RigidbodyCharacterBase() = default;

    // The rigid body and the capsule, or the null-reference failure.
    VeltoEngine::Rigidbody& Body();
    VeltoEngine::CapsuleCollider& Capsule();
};

// The physics figure of the demo scenes: each frame Move turns it, checks
// the ground, picks the friction, jumps or falls with extra gravity, crouches
// and hands the animation state to its driver; the driver's displacement
// comes back through MoveByDelta as velocity, with the wall run after a
// jump and the ride on moving platforms. Set-up on "Start"; Move comes from
// the user control's "Update", before the driver's "LateUpdate" and the
// root-motion message "OnAnimatorMove". Main thread only.
class DemoCharacter final : public RigidbodyCharacterBase
{
    MANAGED_CLASS(DemoCharacter, RigidbodyCharacterBase)

public:
    DemoCharacter();

    void MoveByDelta(VeltoEngine::Vector3 deltaPosition) override;
    void Start() override;
    void Move(CharacterUserState state);
    bool get_IsReady() const { return onGround; }
    void set_IsReady(bool value) { onGround = value; }
    // The root-motion entry: the animator's delta position to MoveByDelta.
    void OnAnimatorMove();

    managed::Ref<CharacterAnimationBase> animationDriver;
    managed::Ref<GrounderBase> groundingComponent;
    int32_t wallLayers = 0;
    float extraGravityFactor = 2.0f;
    MovementStyle movementStyle = MovementStyle::FaceMoveDirection;
    float moveSmoothTime = 0.2f;
    float airborneSpeed = 6.0f;
    float airborneSteer = 2.0f;
    float jumpSpeed = 12.0f;
    bool faceCameraWhenIdle = false;
    managed::Ref<DemoCharacterTuning> tuning;

    bool onGround = false;
    CharacterUserState input;
    VeltoEngine::Vector3 smoothedMove{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 smoothedMoveVelocity{0.0f, 0.0f, 0.0f};
    managed::Ref<VeltoEngine::Behaviour> animator;
    VeltoEngine::Vector3 groundNormal{0.0f, 1.0f, 0.0f};
    VeltoEngine::Vector3 platformVelocity{0.0f, 0.0f, 0.0f};
    VeltoEngine::RaycastHit groundHit;
    float groundCheckResumeTime = 0.0f;
    float slopeSpeedFactor = 0.0f;
    float groundGap = 0.0f;
    float lastAirborneTime = 0.0f;
    float groundPullForce = 0.0f;
    VeltoEngine::Vector3 wallUp{0.0f, 1.0f, 0.0f};
    float wallRunBlend = 0.0f;
    float previousWallRunBlend = 0.0f;
    CharacterAnimState animState;

private:
    void UpdateTurning();
    VeltoEngine::Vector3 GetFacingDirection();
    VeltoEngine::Vector3 GetSmoothedMove();
    void CheckGround();
    VeltoEngine::RaycastHit FindGroundHit();
    bool TryJump();
    void UpdateWallRun();
    // While the capsule is shrunk, whether a ceiling (ground layers) lies
    // within the standing capsule's reach above the body.
    bool CeilingKeepsCrouch();
    bool CanWallRun();
    bool HasMoveInput() const;
    CharacterAnimationBase& Driver();
    DemoCharacterTuning& Tuning();
};
} // namespace Posing
