#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Camera.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Vector.h"

namespace Manipulation
{
// The camera rig the guided sequences move while they show the camera
// controls: the rig's object orbits the target at a fixed distance and looks
// at it, a pan moves the target, a zoom changes the field of view of the
// view camera and its child camera. Each call is one step and places the rig
// at once; there is no per-frame update. Main thread only.
class OrbitCameraRig final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(OrbitCameraRig, VeltoEngine::MonoBehaviour)

public:
    static constexpr float kDegreesToRadians = 0.017453292f;
    static constexpr float kHalfPi = 1.5707964f;
    static constexpr float kPitchLimit = 1.45f;
    static constexpr float kMaxFieldOfView = 74.9f;

    OrbitCameraRig() = default;

    void Start();
    // One orbit step from a pointer movement in pixels.
    void OrbitBy(float dx, float dy);
    void PanBy(float dx, float dy);
    void ZoomBy(float amount);
    // Resets the view, then applies preset 1 to 4.
    void ApplyPreset(int32_t preset);
    // The minimum field of view of an app mode.
    static float MinimumFieldOfView(int32_t appMode);

    managed::Ref<VeltoEngine::Transform> target;
    VeltoEngine::Vector3 orbitStep{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 offsetFromTarget{0.0f, 0.0f, 0.0f};
    float zoomSpeed = 0.0f;
    float distance = 0.0f;
    float yaw = 0.0f;
    float pitch = 0.0f;
    VeltoEngine::Vector2 panStep{0.0f, 0.0f};
    float panGain = 0.0f;
    VeltoEngine::Vector3 initialTargetPosition{0.0f, 0.0f, 0.0f};
    float initialFieldOfView = 0.0f;
    managed::Ref<VeltoEngine::Camera> viewCamera;
    managed::Ref<VeltoEngine::GameObject> companionObject;
    managed::Ref<VeltoEngine::Camera> childCamera;
    float minFieldOfView = 0.0f;

private:
    void PitchRule(float stepY);
    void Place();
    void SetBothFieldsOfView(float degrees);
};
} // namespace Manipulation
