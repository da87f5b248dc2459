#pragma once

#include "App/Manipulation/Controllers/PartDragController.h"

// The two turn handles: small handles that turn an object above them while
// they are dragged, with the highlight and the drag behaviour of the part
// drag controllers but no start values, no undo step and no frame-changed
// handler. While a handle is dragged the first two children of the marker
// object hide.
namespace Manipulation
{
// What both handles share: the turned object, the marker, the press's
// highlight and hidden marker children, and the release that undoes them.
class TurnHandle : public PartDragController
{
    MANAGED_CLASS(TurnHandle, PartDragController)

public:
    managed::Ref<VeltoEngine::GameObject> turnedObject;
    managed::Ref<VeltoEngine::GameObject> markerObject;
    float yawAccumulator = 0.0f;
    float pitchAccumulator = 0.0f;

protected:
    TurnHandle() = default;

    // The turned object (up = 1 the parent, 2 the grandparent), the
    // materials and the marker, which carries the drag behaviour.
    void SetUpHandle(int up);
    // Press steps 4 to 7 around the member's own step 5: the drag
    // behaviour, the marker's children hidden, the highlight.
    void ShowPress();
    // The release of both handles (not gated on a press).
    void EndPress(bool logFirst);
    VeltoEngine::Transform& Turned();
};

// Turns the handle's grandparent freely about the camera's right and up
// axes (read in the turned object's own frame), keeping its pitch at 0.
class PartDragController160 final : public TurnHandle
{
    MANAGED_CLASS(PartDragController160, TurnHandle)

public:
    static constexpr float kAxisGain = 1.32f;

    void PressBegan();
    void PressMoved();
    void PressEnded();
    // a degrees about the camera's right axis, then b about its up axis.
    void TurnBy(float a, float b);

private:
    void Start();
    void Update();
};

// Turns the handle's parent by Euler steps in its own space while the yaw
// and pitch since the press stay inside their limits, keeping its local
// roll at 0.
class PartDragController165 final : public TurnHandle
{
    MANAGED_CLASS(PartDragController165, TurnHandle)

public:
    static constexpr float kAxisGain = 1.1f;
    // The yaw stays strictly inside +-60, the pitch strictly between -27 and
    // 40, looking ahead by twice the step.
    static constexpr float kYawLimit = 60.0f;
    static constexpr float kPitchLow = -27.0f;
    static constexpr float kPitchHigh = 40.0f;

    void PressBegan();
    void PressMoved();
    void PressEnded();
    void RotateEuler(float x, float y, float z);

private:
    void Start();
    void Update();
};
} // namespace Manipulation
