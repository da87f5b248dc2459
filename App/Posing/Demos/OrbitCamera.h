#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"

namespace Posing
{
// In which frame phase the orbit camera moves itself: "Update",
// "FixedUpdate" or "LateUpdate".
enum class CameraUpdateMode : int32_t
{
    OnUpdate = 0,
    OnFixedUpdate = 1,
    OnLateUpdate = 2,
};
} // namespace Posing

MANAGED_ENUM(Posing::CameraUpdateMode)

namespace Posing
{
// A camera kept at a distance behind a target: the pointer orbits it (always
// or while a chosen button is held), the scroll wheel zooms in steps within
// [minDistance, maxDistance]. A driver disables the component and calls
// UpdateInput, then UpdateTransform, once per frame itself. Input axes
// "Mouse X", "Mouse Y", "Mouse ScrollWheel". Main thread only.
class TargetOrbitCamera final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(TargetOrbitCamera, VeltoEngine::MonoBehaviour)

public:
    TargetOrbitCamera() = default;

    // The set-up ("Awake") and the three per-frame entries ("Update",
    // "FixedUpdate", "LateUpdate").
    void SetUpEntry();
    void FrameEntry();
    void PhysicsStepEntry();
    void LateEntry();
    void UpdateInput();
    void UpdateTransform();
    // The angle brought once into [-360, 360], then clamped.
    static float ClampAngle(float angle, float min, float max);

    float get_yaw() const { return yaw; }
    void set_yaw(float value) { yaw = value; }
    float get_pitch() const { return pitch; }
    void set_pitch(float value) { pitch = value; }
    float get_targetDistance() const { return targetDistance; }
    void set_targetDistance(float value) { targetDistance = value; }

    managed::Ref<VeltoEngine::Transform> target;
    CameraUpdateMode updateMode = CameraUpdateMode::OnLateUpdate;
    bool lockCursor = true;
    bool followSmoothly = false;
    float followSpeed = 10.0f;
    float distance = 10.0f;
    float minDistance = 4.0f;
    float maxDistance = 10.0f;
    float zoomSpeed = 10.0f;
    float zoomStep = 1.0f;
    float rotationSensitivity = 3.5f;
    float pitchMin = -20.0f;
    float pitchMax = 80.0f;
    VeltoEngine::Vector3 offset{0.0f, 1.5f, 0.5f};
    bool rotateAlways = true;
    bool rotateOnLeftButton = false;
    bool rotateOnRightButton = false;
    bool rotateOnMiddleButton = false;

    float yaw = 0.0f;
    float pitch = 0.0f;
    float targetDistance = 0.0f;
    VeltoEngine::Vector3 cameraPosition{0.0f, 0.0f, 0.0f};
    VeltoEngine::Quaternion cameraRotation{0.0f, 0.0f, 0.0f, 1.0f};
    VeltoEngine::Vector3 followPosition{0.0f, 0.0f, 0.0f};

private:
    // Whether the target is there and the camera of this object enabled.
    bool CanMove();

    void Awake() { SetUpEntry(); }
    void Update() { FrameEntry(); }
    void FixedUpdate() { PhysicsStepEntry(); }
    void LateUpdate() { LateEntry(); }
};

// A first-person look: pointer motion turns the transform (yaw about world
// up, pitch about world right, pitch clamped). Set-up on "Awake", the step
// on "Update"; a driver that disabled it calls UpdateRotation itself. Main
// thread only.
class PointerLookRotator final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(PointerLookRotator, VeltoEngine::MonoBehaviour)

public:
    PointerLookRotator() = default;

    void SetUpEntry();
    void UpdateRotation();
    static float ClampAngle(float angle, float min, float max) { return TargetOrbitCamera::ClampAngle(angle, min, max); }

    float sensitivity = 3.0f;
    float pitchMin = -89.0f;
    float pitchMax = 89.0f;
    float yaw = 0.0f;
    float pitch = 0.0f;

private:
    void Awake() { SetUpEntry(); }
    void Update() { UpdateRotation(); }
};
} // namespace Posing
