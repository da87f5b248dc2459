#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Runtime/Utilities/Seam.h"
#include "ScriptingApi/Core/Camera.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"

// The posing screens' orbit cameras: one finger orbits the view round a
// pivot, two fingers moving together pan the pivot, two fingers moving apart
// or together zoom (CameraRig only). Angles snap to the axis views within 10
// degrees (not MouseOrbitCamera's). No camera moves while the PointerPicker
// on the main camera holds a hit, the active frame editor's strip is being
// swiped, or an immediate-mode GUI control is hot.
namespace Screens
{
// Whether the last press hit a collider; cleared on release.
class PointerPicker final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(PointerPicker, VeltoEngine::MonoBehaviour)

public:
    PointerPicker() = default;

    void Update();

    bool hit = false;
};

class TouchOrbitCamera;

class CameraRig final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(CameraRig, VeltoEngine::MonoBehaviour)

public:
    // The screen size is taken here: the active area never follows a later
    // change of the screen.
    CameraRig();

    void Start();
    void Update();
    float GetRadius() { return radius; }
    // The app mode's default angles, the stored pivot and field of view;
    // the companion takes the shown angles. The camera moves at the next
    // active update.
    void ApplyStoredView();

    managed::Ref<VeltoEngine::Transform> target;
    VeltoEngine::Vector3 orbitVelocity{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 offset{0.0f, 0.0f, 0.0f};
    float pinchSpeed = 0.072f;
    float radius = -18.0f;
    float shownYaw = 0.0f;
    float shownPitch = 0.0f;
    float panX = 0.0f;
    float panY = 0.0f;
    float panGain = 0.11f;
    VeltoEngine::Vector3 storedPivotPosition{0.0f, 0.0f, 0.0f};
    float storedFieldOfView = 0.0f;
    managed::Ref<VeltoEngine::Camera> mainCamera;
    managed::Ref<VeltoEngine::GameObject> companionObject;
    managed::Ref<VeltoEngine::GameObject> editorObject;
    managed::Ref<VeltoEngine::Camera> secondCamera;
    bool inActiveArea = false;
    bool inputEnabled = true;
    float screenWidth = 0.0f;
    float screenHeight = 0.0f;
    float bottomMargin = 0.0f;
    bool released = false;
    float minimumFieldOfView = 0.0f;
    managed::Ref<VeltoEngine::Component> modeSwitchRecord;
    float yawStep = 0.0f;
    float pitchStep = 0.0f;
    float yaw = 0.0f;
    float pitch = 0.0f;
    float snapDegrees = 10.0f;
    // The gesture whose line the log holds (see RigLog).
    int32_t loggedGesture = 0;
    // The desktop's wheel moves the camera along its radius, never nearer
    // the pivot than this distance (its size; the radius keeps its sign);
    // chosen by app mode at start-up as the wheel camera's
    // (MouseZoomOrbitCamera).
    float wheelRadiusLimit = 0.0f;

private:
    void Gesture();
};

class TouchOrbitCamera final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(TouchOrbitCamera, VeltoEngine::MonoBehaviour)

public:
    TouchOrbitCamera() = default;

    void Start();
    void Update();
    void ResetView();

    managed::Ref<VeltoEngine::Transform> target;
    VeltoEngine::Vector3 orbitVelocity{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 offset{0.0f, 0.0f, 0.0f};
    float radius = -4.0f;
    float shownYaw = 0.0f;
    float shownPitch = 0.0f;
    float panX = 0.0f;
    float panY = 0.0f;
    float panGain = 0.11f;
    VeltoEngine::Vector3 startPosition{0.0f, 0.0f, 0.0f};
    managed::Ref<VeltoEngine::Camera> mainCamera;
    managed::Ref<VeltoEngine::GameObject> editorObject;
    bool inputEnabled = true;
    float bottomMargin = 0.0f;
    bool released = false;
    float yawStep = 0.0f;
    float pitchStep = 0.0f;
    float yaw = 0.0f;
    float pitch = 0.0f;
    float snapDegrees = 10.0f;
    int32_t loggedGesture = 0;
};

class MouseOrbitCamera final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(MouseOrbitCamera, VeltoEngine::MonoBehaviour)

public:
    MouseOrbitCamera() = default;

    void Start();
    void Update();
    void ResetView();

    managed::Ref<VeltoEngine::Transform> target;
    VeltoEngine::Vector3 orbitVelocity{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 offset{0.0f, 0.0f, 0.0f};
    float radius = -4.0f;
    float yaw = 0.0f;
    float pitch = 0.0f;
    float panX = 0.0f;
    float panY = 0.0f;
    float panGain = 0.5f;
    VeltoEngine::Vector3 startPosition{0.0f, 0.0f, 0.0f};
    managed::Ref<VeltoEngine::Camera> mainCamera;
    managed::Ref<VeltoEngine::GameObject> editorObject;
    bool inputEnabled = true;
    float bottomMargin = 0.0f;
    bool released = false;
};

// What the cameras ask of parts that answer elsewhere, one small interface
// each; a test installs its doubles (null puts the default back).
//
// The frame editors' mode-switch record: whether a mode switch is pending or
// the record blocks the posing camera rig (its sketch flag). Default:
// neither; the app's registration installs the record's answers.
class ModeSwitchGate
{
public:
    virtual ~ModeSwitchGate() = default;
    virtual bool IsPending() = 0;
    virtual bool IsCameraBlocked() = 0;
};
VELTO_SEAM_DEFAULT(ModeSwitchGate, GetModeSwitchGate, "")
// Installs the gate that answers from the frame editors' mode-switch record
// (found by name); the app's registration does so.
void InstallRecordModeSwitchGate();

// The immediate-mode GUI's hot control (waits for the managed immediate-mode
// GUI's GUIUtility.hotControl). Default: 0, none.
class GuiHotControl
{
public:
    virtual ~GuiHotControl() = default;
    virtual int32_t HotControl() = 0;
};
VELTO_SEAM_DEFAULT(GuiHotControl, GetGuiHotControl, "")
} // namespace Screens
