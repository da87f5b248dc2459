#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/KeyCode.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"

namespace Screens
{
// A touch orbit camera with tunable speeds, damping, inversion, yaw and
// pitch limits around offsets, automatic rotation and a hold-to-spin mode.
// It turns its own transform each frame by velocities (degrees a frame) that
// one finger feeds and the damping factors decay, and while a finger or the
// primary button is down it sits at the offset from the target taken at the
// last press, turned by its own rotation. A two-finger pan of the
// pinch-and-pan camera on the same object holds it still. The settings are
// public fields, edited in the scene and by the options panel.
class ConfigurableOrbitCamera final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(ConfigurableOrbitCamera, VeltoEngine::MonoBehaviour)

public:
    ConfigurableOrbitCamera() = default;

    void Start();
    void Update();
    // Start offset = cameraPosition - target position (the pinch-and-pan
    // camera passes its own, this camera's, position after a pan). The
    // placement reads the press offset, so only a reader of the start
    // offset sees this.
    void CaptureOffset(VeltoEngine::Vector3 cameraPosition);
    // The four direction signs from the invert flags (-1 when set, else 1);
    // start-up and the options panel share it (internal to the assembly).
    void RefreshSigns();

    // Settings.
    managed::Ref<VeltoEngine::Transform> target;
    float distance = 10.0f;
    float maxDistance = 25.0f;
    float minDistance = 5.0f;
    bool spinPermitA = true;
    bool spinPermitC = false;
    float initialYaw = 0.0f;
    float initialPitch = 0.0f;
    bool invertX = false;
    bool invertY = false;
    bool invertZoom = false;
    float xSpeed = 1.0f;
    float ySpeed = 1.0f;
    float zoomSpeed = 5.0f;
    float xDamping = 0.9f;
    float yDamping = 0.9f;
    // Shown and edited by the options panel only.
    float panelValue = 0.1f;
    bool pitchLimitOn = true;
    float pitchMin = -60.0f;
    float pitchMax = 60.0f;
    float pitchOffset = 0.0f;
    bool yawLimitOn = false;
    float yawMin = -60.0f;
    float yawMax = 60.0f;
    float yawOffset = 0.0f;
    bool spinPermitB = true;
    // Shown and edited by the options panel only.
    bool panelToggleD = true;
    bool panelToggleE = false;
    bool autoRotate = false;
    bool invertAutoRotate = false;
    // Degrees of yaw velocity added a second.
    float autoRotateSpeed = 0.1f;
    bool holdToSpin = false;
    bool spinByAxis = false;
    VeltoEngine::KeyCode spinKey = VeltoEngine::KeyCode::LeftControl;
    managed::Ref<managed::String> spinAxis;
    float spinSpeedCap = 3.0f;
    bool collisionOn = false;
    float collisionRadius = 0.25f;

    // Run-time state.
    bool spinLatched = false;
    float spinVelocity = 0.0f;
    float yawVelocity = 0.0f;
    float pitchVelocity = 0.0f;
    float yaw = 0.0f;
    float pitch = 0.0f;
    VeltoEngine::Vector3 position{0.0f, 0.0f, 0.0f};
    int32_t xSign = 1;
    int32_t ySign = 1;
    int32_t zoomSign = 1;
    int32_t autoRotateSign = 1;
    VeltoEngine::Vector3 startOffset{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 pressOffset{0.0f, 0.0f, 0.0f};
    managed::Ref<VeltoEngine::Transform> ownTransform;
    // The pinch distance, kept within [minDistance, maxDistance]; the span
    // in pixels between the two touches of the last frame (0 when it had
    // not exactly two). Neither places the camera.
    float currentDistance = 0.0f;
    float lastPinchSpan = 0.0f;

private:
    bool PanInProgress();
    void UpdatePinchDistance();
    void UpdateCollisionDistance();
};
} // namespace Screens
