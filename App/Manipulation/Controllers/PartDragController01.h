#pragma once

#include "App/Manipulation/Controllers/PartDragController.h"
#include "App/Posing/Components/IkComponentRoot.h"
#include "Host/ManagedRuntime/ClassLibrary/Stack.h"
#include "ScriptingApi/Core/Quaternion.h"

namespace Manipulation
{
// Turns a moved object about a pivot joint while a handle follows the finger
// up and down: the handle's vertical travel, times the turn rate in degrees
// per unit, turns the object about the pivot's right axis, the vertical drag
// axis giving the sign. The pivot keeps the rotation it had when the drag
// began. Talks to the first frame editor in its two scenes (where the second
// one is not there to answer) and to the second elsewhere.
//
// The rate is per unit of travel alone: 256 degrees per unit and second of
// frame time made the same drag turn half as far at 60 frames a second as at
// 30. The default is that rate at 30 frames a second.
class PartDragController01 final : public PartDragController
{
    MANAGED_CLASS(PartDragController01, PartDragController)

public:
    static constexpr float kTurnRate = 256.0f / 30.0f;
    static constexpr float kAxisGain = 1.1f;
    static constexpr char16_t kFeedbackCode = u'T';
    // The undo's wait before the pivot gets its rotation back.
    static constexpr float kPivotRestoreDelay = 0.05f;

    PartDragController01();

    void PressBegan();
    void PressMoved();
    void DragStep();
    // The release, for the pointer and for the guided sequences.
    void EndDrag();
    // The scripted press and move at a screen point in pixels.
    void BeginDragAt(float x, float y);
    void DragTo(float x, float y);
    // The pivot's held rotation is taken again at the next frame.
    void MarkDragging();

    void OnFrameChanged() override;
    void Undo() override;

    managed::Ref<Posing::IkComponentRoot> ikComponent;
    bool restorePivotPending = false;
    managed::Ref<managed::Collections::Generic::Stack<VeltoEngine::Vector3>> undoPositions;
    managed::Ref<managed::Collections::Generic::Stack<VeltoEngine::Quaternion>> undoRotations;
    managed::Ref<managed::Collections::Generic::Stack<VeltoEngine::Quaternion>> undoPivotRotations;
    VeltoEngine::Vector3 startPartPosition{0.0f, 0.0f, 0.0f};
    VeltoEngine::Quaternion startRotation{0.0f, 0.0f, 0.0f, 1.0f};
    VeltoEngine::Quaternion startPivotRotation{0.0f, 0.0f, 0.0f, 1.0f};
    managed::Ref<VeltoEngine::Transform> handle;
    managed::Ref<VeltoEngine::Transform> movedObject;
    managed::Ref<VeltoEngine::Transform> referenceObject;
    managed::Ref<VeltoEngine::Transform> pivotJoint;
    VeltoEngine::Vector3 referencePosition{0.0f, 0.0f, 0.0f};
    bool captureRequested = false;
    VeltoEngine::Quaternion heldPivotRotation{0.0f, 0.0f, 0.0f, 1.0f};
    float turnRate = kTurnRate;

private:
    void Start();
    void Update();
    // Steps 2 to 14 of the press; the pointer press checks the touches
    // first, the scripted one passes its own point.
    void Press(VeltoEngine::Vector2 screenPoint);
    // One move to the screen point; `scripted` turns always forward and
    // re-solves the figure.
    void Drag(VeltoEngine::Vector2 screenPoint, bool scripted);
    // Records when the moved object left its start position or turned: a
    // part swung about its own joint keeps its position.
    bool RecordIfLeftStart();
    bool ShowsSelection() const;
    managed::Ref<managed::IEnumerator> RestorePivotLater();
};
} // namespace Manipulation
