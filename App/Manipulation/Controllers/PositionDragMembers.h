#pragma once

#include <cstdint>

#include "App/Manipulation/Controllers/PartDragController.h"
#include "Host/ManagedRuntime/ClassLibrary/Stack.h"
#include "Runtime/Utilities/Seam.h"

namespace Manipulation
{
// The tether's line as the tether drag draws it. The default draws through
// the object's managed LineRenderer; an object without one draws no tether,
// and the drag, its undo and the stretch work without it.
class TetherLineDrawing
{
public:
    virtual ~TetherLineDrawing() = default;
    // The line renderer on the object; null when there is none.
    virtual managed::Ref<VeltoEngine::Component> FindLine(VeltoEngine::GameObject* lineObject) = 0;
    virtual void SetWidths(VeltoEngine::Component* line, float startWidth, float endWidth) = 0;
    // The line from the first point to the second.
    virtual void SetEnds(VeltoEngine::Component* line, VeltoEngine::Vector3 first, VeltoEngine::Vector3 second) = 0;
    // The main texture scale of the line's material.
    virtual void SetTextureScale(VeltoEngine::Component* line, VeltoEngine::Vector2 scale) = 0;
};
// A test's double, or null for the default; the caller keeps it alive.
VELTO_SEAM_DEFAULT(TetherLineDrawing, GetTetherLineDrawing, "(tests)")

// Drags the parent of its own object (the handle) and draws an elastic
// tether from the handle to a fixed end; the line's texture repeats as it
// stretches and the handle swells while it is held. Subscribes and gives
// feedback through the second editor, sets the flags on the first only in
// its first scene.
class PartDragController120 final : public PartDragController
{
    MANAGED_CLASS(PartDragController120, PartDragController)

public:
    static constexpr float kRingGain = 10.0f;
    static constexpr float kLineWidth = 0.02f;
    // The held handle's swell, and the shrink at release (not the inverse:
    // a press and release leave the handle 1.002 times its size).
    static constexpr float kHeldScale = 1.2f;
    static constexpr float kReleasedScale = 0.835f;
    static constexpr char16_t kFeedbackCode = u'T';

    PartDragController120();

    void PressBegan();
    void PressMoved();
    void PressEnded();
    void OnFrameChanged() override;
    void Undo() override;

    managed::Ref<PositionStack> undoPartPositions;
    VeltoEngine::Vector3 startPartPosition{0.0f, 0.0f, 0.0f};
    managed::Ref<VeltoEngine::GameObject> part;
    managed::Ref<VeltoEngine::Component> tetherLine;
    float restLength = 0.0f;
    float stretch = 1.0f;
    managed::Ref<VeltoEngine::GameObject> tetherEnd;

private:
    void Start();
    void Update();
    void OnDisable();
    // The modes that show the selection display instead of the highlight.
    static bool ShowsSelection();
};

// Drags a part, carries a segment follower along and lifts a coupled object
// by the part's motion along x. Driven by the guided sequences through its
// scripted twins.
class PartDragController05 final : public PartDragController
{
    MANAGED_CLASS(PartDragController05, PartDragController)

public:
    static constexpr float kRingGain = 10.0f;

    PartDragController05();

    void PressBegan();
    void BeginDragAt(float x, float y);
    void PressMoved();
    void DragTo(float x, float y);
    void EndDrag();
    void OnFrameChanged() override;
    void Undo() override;

    managed::Ref<PositionStack> undoPartPositions;
    managed::Ref<PositionStack> undoCoupledPositions;
    managed::Ref<PositionStack> undoFollowerPositions;
    VeltoEngine::Vector3 lastPartPosition{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 startPartPosition{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 startCoupledPosition{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 startFollowerPosition{0.0f, 0.0f, 0.0f};
    managed::Ref<VeltoEngine::GameObject> part;
    managed::Ref<VeltoEngine::GameObject> coupledObject;
    managed::Ref<VeltoEngine::GameObject> followerObject;
    float liftStep = 0.0f;
    float couplingGain = 1.0f;

private:
    void Start();
    void OnDisable();
    void BeginAt(float x, float y);
    void StepTo(float x, float y);
    void TakeStarts();
    bool RecordIfMoved();
};

// Drags a part and has the figure rig take the joints after every step;
// the undo also puts two joints' turns back.
class PartDragController121 final : public PartDragController
{
    MANAGED_CLASS(PartDragController121, PartDragController)

public:
    static constexpr float kRingGain = 10.0f;

    PartDragController121();

    void PressBegan();
    void PressMoved();
    void PressEnded();
    void OnFrameChanged() override;
    void Undo() override;

    managed::Ref<PositionStack> undoPartPositions;
    managed::Ref<RotationStack> undoJointARotations;
    managed::Ref<RotationStack> undoJointBRotations;
    VeltoEngine::Vector3 startPartPosition{0.0f, 0.0f, 0.0f};
    VeltoEngine::Quaternion startJointARotation{0.0f, 0.0f, 0.0f, 1.0f};
    VeltoEngine::Quaternion startJointBRotation{0.0f, 0.0f, 0.0f, 1.0f};
    managed::Ref<VeltoEngine::GameObject> part;
    managed::Ref<VeltoEngine::GameObject> trackedJointA;
    managed::Ref<VeltoEngine::GameObject> trackedJointB;
    managed::Ref<VeltoEngine::GameObject> rigObject;

private:
    void Start();
    void OnDisable();
    void CaptureRig();
    void TakeStarts();
    bool RecordIfMoved();
};
} // namespace Manipulation
