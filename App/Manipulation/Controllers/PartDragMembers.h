#pragma once

#include <cstdint>

#include "App/Manipulation/Controllers/PartDragController.h"
#include "Host/ManagedRuntime/ClassLibrary/Stack.h"
#include "ScriptingApi/Core/Quaternion.h"

// The members of the part drag family whose drive is a single move or turn:
// each sets itself up in Start (references by tag and name, its materials,
// the ring), answers the pointer's press, move and release, records an edit
// with one undo step and undoes it. Their gains, gates, editor choice and
// feedback differ; the steps keep each member's own order.
namespace Manipulation
{
// Raises and lowers a moved object with the vertical drag axis, keeping the
// direction from the controller to it between 25 and 160 degrees from world
// up.
class PartDragController140 final : public PartDragController
{
    MANAGED_CLASS(PartDragController140, PartDragController)

public:
    static constexpr float kRingGain = 5.0f;
    static constexpr float kLowestAngle = 25.0f;
    static constexpr float kHighestAngle = 160.0f;

    PartDragController140();

    void PressBegan();
    void PressMoved();
    void PressEnded();
    void OnFrameChanged() override;
    void Undo() override;

    managed::Ref<PositionStack> undoPositions;
    VeltoEngine::Vector3 startPartPosition{0.0f, 0.0f, 0.0f};
    managed::Ref<VeltoEngine::Transform> movedObject;
    float moveGain = 1.1f;

private:
    void Start();
    void Update();
    void OnDisable();
};

// Turns its parent with the drag axes: yaw about the controller's own up
// axis (unless the scene locks it), pitch about its own right axis.
class PartDragController141 final : public PartDragController
{
    MANAGED_CLASS(PartDragController141, PartDragController)

public:
    static constexpr float kRingGain = 1.0f;
    static constexpr float kYawGain = -2.3f;
    static constexpr float kPitchGain = 2.32f;

    PartDragController141();

    void PressBegan();
    void PressMoved();
    void PressEnded();
    void OnFrameChanged() override;
    void Undo() override;

    managed::Ref<RotationStack> undoRotations;
    VeltoEngine::Quaternion startRotation{0.0f, 0.0f, 0.0f, 1.0f};
    // Set in the scene: the parent only pitches.
    bool yawLocked = false;

private:
    void Start();
    void Update();
    void OnDisable();
};

// Bends its parent about the parent's own x axis with the vertical drag
// axis, inside a range (a wider one for parents whose name holds the wide
// bend keyword), keeping the parent's local roll at 0. Talks to the second
// frame editor.
class PartDragController142 final : public PartDragController
{
    MANAGED_CLASS(PartDragController142, PartDragController)

public:
    static constexpr float kRingGain = 1.0f;
    static constexpr float kAxisGain = 1.32f;
    static constexpr char16_t kFeedbackCode = u'R';

    PartDragController142();

    void PressBegan();
    void PressMoved();
    void PressEnded();
    void OnFrameChanged() override;
    void Undo() override;

    // The parent's signed local x angle at the press, negated: an angle
    // above 180 counts as angle - 360; exactly 180 leaves the value as it
    // was.
    static float BendAtPress(float localEulerX, float previous);

    managed::Ref<RotationStack> undoRotations;
    VeltoEngine::Quaternion startRotation{0.0f, 0.0f, 0.0f, 1.0f};
    float bend = 0.0f;
    float bendLow = -14.0f;
    float bendHigh = 5.0f;

private:
    void Start();
    void Update();
    void OnDisable();
    bool ShowsSelection() const;
};

// Turns its own object about the view camera's right and forward axes (taken
// in the object's own space), keeping its local yaw at 0. Talks to the
// second frame editor.
class PartDragController162 final : public PartDragController
{
    MANAGED_CLASS(PartDragController162, PartDragController)

public:
    static constexpr float kRingGain = 1.0f;
    static constexpr float kAxisGain = 1.74f;
    static constexpr char16_t kFeedbackCode = u'R';

    PartDragController162();

    void PressBegan();
    void PressMoved();
    void PressEnded();
    void OnFrameChanged() override;
    void Undo() override;
    // a degrees about the camera's right axis, b about its forward axis.
    void RotateAboutCamera(float a, float b);

    managed::Ref<RotationStack> undoRotations;
    VeltoEngine::Quaternion startRotation{0.0f, 0.0f, 0.0f, 1.0f};
    // The camera's axes are logged at the first step of a press only.
    bool axesLogged = false;

private:
    void Start();
    void Update();
    void OnDisable();
};

// Turns an object above it (its own object in app mode 5, its parent in
// modes 3, 4, 6 and 7, its grandparent otherwise) about the controller's own
// right and up axes.
class PartDragController164 final : public PartDragController
{
    MANAGED_CLASS(PartDragController164, PartDragController)

public:
    static constexpr float kRingGain = 2.0f;
    static constexpr float kAxisGain = 1.32f;

    PartDragController164();

    void PressBegan();
    void PressMoved();
    void PressEnded();
    void OnFrameChanged() override;
    void Undo() override;
    // a degrees about the controller's right axis, b about its up axis.
    void RotateAboutOwnAxes(float a, float b);

    managed::Ref<RotationStack> undoRotations;
    VeltoEngine::Quaternion startRotation{0.0f, 0.0f, 0.0f, 1.0f};
    managed::Ref<VeltoEngine::Transform> turnedObject;

private:
    void Start();
    void Update();
    void OnDisable();
};
} // namespace Manipulation
