#pragma once

#include <cstdint>

#include "App/Posing/Demos/TwoHandPickUpDemo.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Enumerator.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/KeyCode.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Physics/PhysicsQueries.h"

// Small behaviours that show single features of the IK kit in a scene.
// Main thread only.
namespace Posing
{
class RotationLimitBase;
class AimIkComponent;
class FullBodyBipedIkComponent;

// Every frame the "Aim IK" solver's aim transform looks at the pointer and
// the solver's target is the behaviour's own position.
class AimPointer final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(AimPointer, VeltoEngine::MonoBehaviour)

public:
    AimPointer() = default;

    void Update();

    managed::Ref<AimIkComponent> aimIk;
    managed::Ref<VeltoEngine::Transform> pointer;

private:
    void OpenUserManual();
    void OpenScriptReference();
};

// An aim target that follows the ground ahead of the character (its own
// object): the "Aim IK" solver aims at a point at the offset, raised by the
// smoothed height of the ground below it within the height limits.
class GroundAimTarget final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(GroundAimTarget, VeltoEngine::MonoBehaviour)

public:
    GroundAimTarget() = default;

    void LateUpdate();
    // Zero when no ground is within twice the offset's height below the
    // point, else the ground's height over the character, limited.
    VeltoEngine::Vector3 GroundOffset(VeltoEngine::Vector3 point);

    managed::Ref<AimIkComponent> aimIk;
    VeltoEngine::Vector3 offset{0.0f, 2.0f, 1.5f};
    float minimumHeight = -2.0f;
    float maximumHeight = 2.0f;
    float smoothing = 10.0f;
    VeltoEngine::RaycastHit hit{};
    VeltoEngine::Vector3 heightOffset{0.0f, 0.0f, 0.0f};

private:
    void OpenUserManual();
    void OpenScriptReference();
};

// One bone of a LimitedLookAt and its rotation limit (taken on first use).
class LimitedLookAtBone final : public managed::Object
{
    MANAGED_CLASS(LimitedLookAtBone, managed::Object)

public:
    LimitedLookAtBone() = default;

    managed::Ref<VeltoEngine::Transform> bone;
    managed::Ref<RotationLimitBase> rotationLimit;
};

// Every frame each bone looks at the target (its own up as up) and is then
// kept within its rotation limit, which it switches to manual application
// once.
class LimitedLookAt final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(LimitedLookAt, VeltoEngine::MonoBehaviour)

public:
    LimitedLookAt();

    void LateUpdate();

    managed::Ref<VeltoEngine::Transform> target;
    managed::Ref<managed::Array<managed::Ref<LimitedLookAtBone>>> bones;

private:
    void OpenUserManual();
    void OpenScriptReference();
};

// Slows the engine's time while the left or right mouse button (when its
// flag is set) or any listed key is held.
class SlowMotionKey final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(SlowMotionKey, VeltoEngine::MonoBehaviour)

public:
    SlowMotionKey();

    void Update();

    managed::Ref<managed::Array<VeltoEngine::KeyCode>> keyCodes;
    bool leftMouseButton = false;
    bool rightMouseButton = false;
    float slowTimeScale = 0.3f;

private:
    bool SlowHeld();
    void OpenUserManual();
    void OpenScriptReference();
};

// A target on a rigid body that swings to and fro along its move offset and
// turns toward a new random rotation about its start rotation every half
// second or so.
class WanderingTarget final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(WanderingTarget, VeltoEngine::MonoBehaviour)

public:
    WanderingTarget() = default;

    void Start();
    void Update();
    // The endless loop that picks the target rotation and waits.
    managed::Ref<managed::IEnumerator> PickRotations();

    float maximumTurnAngle = 70.0f;
    float minimumInterval = 0.5f;
    float randomInterval = 0.5f;
    float turnSpeed = 50.0f;
    VeltoEngine::Vector3 moveOffset{0.0f, 0.0f, 0.0f};
    float maximumSpeed = 5.0f;
    VeltoEngine::Quaternion startRotation{0.0f, 0.0f, 0.0f, 1.0f};
    VeltoEngine::Quaternion targetRotation{0.0f, 0.0f, 0.0f, 1.0f};
    VeltoEngine::Vector3 targetPosition{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 velocity{0.0f, 0.0f, 0.0f};

private:
    void OpenUserManual();
    void OpenScriptReference();
};

// Puts a picked-up object back where it started, its delay after the reset
// is asked: detached from its holder and no longer kinematic. The reset is
// public and called by the scene.
class ResetToStartPose final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(ResetToStartPose, VeltoEngine::MonoBehaviour)

public:
    ResetToStartPose() = default;

    void Start();
    void ResetPose();
    // Waits a frame at a time until the time passes, then puts the object back.
    managed::Ref<managed::IEnumerator> ResetAfter(float time);

    float delay = 1.0f;
    VeltoEngine::Vector3 startPosition{0.0f, 0.0f, 0.0f};
    VeltoEngine::Quaternion startRotation{0.0f, 0.0f, 0.0f, 1.0f};

private:
    void OpenUserManual();
    void OpenScriptReference();
};
// A two-handed pick-up that grips the object on the face pointing away
// from the character, upright: the pivot turns to the object's axes nearest
// to the character's horizontal direction to it and to the character's up.
class PickUpPivotFacing final : public TwoHandPickUpDemo
{
    MANAGED_CLASS(PickUpPivotFacing, TwoHandPickUpDemo)

public:
    PickUpPivotFacing() = default;

protected:
    void PrepareHold() override;

private:
    void OpenUserManual();
    void OpenScriptReference();
};

// A two-handed pick-up whose pivot looks from the midpoint of the two hands
// at the object.
class PickUpPivotTwoHanded final : public TwoHandPickUpDemo
{
    MANAGED_CLASS(PickUpPivotTwoHanded, TwoHandPickUpDemo)

public:
    PickUpPivotTwoHanded() = default;

protected:
    void PrepareHold() override;

private:
    void OpenUserManual();
    void OpenScriptReference();
};

// Turns the clavicles of a "Full Body Biped IK" figure (its own object)
// after each solve when a hand's target lies beyond (1 - offset) of the
// arm's reach, so that the shoulder follows a stretching arm, and solves
// the figure once more with the turned shoulders.
class ShoulderRotator final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(ShoulderRotator, VeltoEngine::MonoBehaviour)

public:
    ShoulderRotator() = default;

    void Start();
    void OnDestroy();
    // The solver's after-update callback.
    void AfterSolve();
    // Turns the bone above the arm (limb 0 or 1) toward its hand's target by
    // how far the target lies beyond the arm's reach less the offset, times
    // the weight and the effector's position weight.
    void RotateShoulder(int32_t limb, float w, float o);

    float weight = 1.5f;
    float offset = 0.2f;
    managed::Ref<FullBodyBipedIkComponent> fullBodyIk;
    bool skip = false;

private:
    void OpenUserManual();
    void OpenScriptReference();
};
} // namespace Posing
