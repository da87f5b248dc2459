#pragma once

#include <cstdint>

#include "App/Manipulation/Controllers/PartDragController.h"
#include "App/Posing/Components/BipedIkComponent.h"
#include "Host/ManagedRuntime/ClassLibrary/Stack.h"

// The position drags: the finger's world motion at the dragged object's depth
// moves an IK goal of the figure (PartDragController11), the body as a whole
// through the pose-offset record (PartDragController10) or the controller's
// own object (PartDragController51). The first two record their moves in the
// frame they belong to, like the rotators, on the second frame editor.
namespace Manipulation
{
class FrameEditingPositionDrag : public PartDragController
{
    MANAGED_CLASS(FrameEditingPositionDrag, PartDragController)

public:
    static constexpr float kFeedbackGain = 10.0f;
    static constexpr char16_t kFeedbackCode = u'T';

    void OnPress();
    void OnDrag();
    // The guided sequences' press and move at a screen point in pixels.
    void BeginDragAt(float x, float y);
    void DragTo(float x, float y);
    void OnRelease();
    void EndDrag();
    void OnFrameChanged() override;
    virtual void UndoPosition() = 0;

    // Earlier positions of `target`, newest on top.
    managed::Ref<PositionStack> positionHistory;
    VeltoEngine::Vector3 startPosition{0.0f, 0.0f, 0.0f};
    // The dragged object (scene configuration).
    managed::Ref<VeltoEngine::GameObject> target;
    // The figure's biped IK component.
    managed::Ref<Posing::BipedIkComponent> ikComponent;
    // OnFrameChanged is on the second editor's event.
    bool frameChangedSubscribed = false;

protected:
    FrameEditingPositionDrag();

    // Start of both members, up to the ring.
    void StartPositionDrag();
    static bool ShowsSelection();
    // Press steps 2 to 9 at the screen point.
    void Press(float x, float y, bool scripted);
    // Move steps 2 to 8 to the screen point.
    void Move(float x, float y, bool scripted);
    // The move of the member (step 6), by the finger's world motion.
    virtual void MoveTarget(VeltoEngine::Vector3 motion) = 0;
    // Members that subscribe at the press (the other from Start on).
    virtual bool SubscribesAtPress() const = 0;
    bool RecordIfMoved();
    void SubscribeOnce();
    void UnsubscribeFrameChanged();
    VeltoEngine::Vector3 TargetPosition();
};

// Drags an IK goal object of the figure; the scripted drag disables the IK
// component and solves it after each step.
class PartDragController11 final : public FrameEditingPositionDrag
{
    MANAGED_CLASS(PartDragController11, FrameEditingPositionDrag)

public:
    PartDragController11() = default;

    void UndoPosition() override;

private:
    void Start();
    void OnDisable();
    void MoveTarget(VeltoEngine::Vector3 motion) override;
    bool SubscribesAtPress() const override { return true; }
};

// Drags the body as a whole: the target position of the IK component's
// pose-offset record follows the drag reference moved by the finger, the
// follower object moves along, `target` (the dragged marker) sits on the
// record's target position and the two markers keep in front of their
// anchors.
class PartDragController10 final : public FrameEditingPositionDrag
{
    MANAGED_CLASS(PartDragController10, FrameEditingPositionDrag)

public:
    // How far in front of its anchor (along z) each marker stands.
    static constexpr float kMarkerLead = 0.25f;

    PartDragController10() = default;

    void OnFrameChanged() override;
    void UndoPosition() override;
    // Shows or hides every object with the handle tag.
    void ShowHandles(bool visible);

    managed::Ref<GameObjectArray> handles;
    managed::Ref<VeltoEngine::GameObject> dragReference;
    // The last move applied to the record's target position.
    VeltoEngine::Vector3 offsetDelta{0.0f, 0.0f, 0.0f};
    managed::Ref<VeltoEngine::GameObject> anchorA;
    managed::Ref<VeltoEngine::GameObject> markerA;
    managed::Ref<VeltoEngine::GameObject> anchorB;
    managed::Ref<VeltoEngine::GameObject> markerB;

private:
    void Start();
    void Update();
    void OnDisable();
    void MoveTarget(VeltoEngine::Vector3 motion) override;
    bool SubscribesAtPress() const override { return false; }
    Posing::PoseOffsetBone& PoseRecord();
    // The follower, found by its name, moved by offsetDelta; the target on
    // the record's target position.
    void CarryAlong();
};

// Drags its own object after the finger, even off its collider, and records
// each move for undo without an edited mark.
class PartDragController51 final : public PartDragController
{
    MANAGED_CLASS(PartDragController51, PartDragController)

public:
    PartDragController51();

    void OnPress();
    void OnRelease();
    void UndoPosition();

    managed::Ref<PositionStack> positionHistory;
    VeltoEngine::Vector3 startPosition{0.0f, 0.0f, 0.0f};
    managed::Ref<VeltoEngine::GameObject> target;

private:
    void Start();
    void Update();
};
} // namespace Manipulation
