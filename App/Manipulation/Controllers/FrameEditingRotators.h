#pragma once

#include <cstdint>

#include "App/Manipulation/Controllers/PartDragController.h"
#include "App/Posing/Components/BipedIkComponent.h"
#include "Host/ManagedRuntime/ClassLibrary/Stack.h"
#include "ScriptingApi/Core/Quaternion.h"

// The frame-editing rotators: a finger on a body part turns it, the speed of
// the finger shows in a feedback alpha, the part is marked on the selection
// display or tinted, and a drag that really changed the part's rotation is
// recorded in the frame it belongs to (also when the editor steps on during
// the drag) with one undo step. The four members share the steps below and
// differ in the part that turns, the editor, the modes, the feedback and the
// drive.
namespace Manipulation
{
class FrameEditingRotator : public PartDragController
{
    MANAGED_CLASS(FrameEditingRotator, PartDragController)

public:
    // The drag axes' scale of the members that turn by degrees per axis unit.
    static constexpr float kAxisScale = 1.74f;
    static constexpr char16_t kEditorFeedbackCode = u'R';

    // The engine's pointer messages (also sent as "OnCursorPress",
    // "OnCursorDrag" and "OnCursorRelease").
    void OnPress();
    void OnDrag();
    virtual void OnRelease();
    void OnFrameChanged() override;
    // The action left on the undo history by a recording.
    void UndoRotation();
    // Euler angles in degrees in the part's own space.
    void RotateBy(float x, float y, float z);

    // World rotations the part had before each recorded change, newest on top.
    managed::Ref<RotationStack> rotationHistory;
    VeltoEngine::Quaternion startRotation{0.0f, 0.0f, 0.0f, 1.0f};
    // The object that turns.
    managed::Ref<VeltoEngine::GameObject> partObject;
    // OnFrameChanged is on the editor's event: a press while it is does not
    // add it again, so a drag left open by an ignored release cannot leave a
    // second handler behind.
    bool frameChangedSubscribed = false;

protected:
    FrameEditingRotator();

    // The editor whose event, flags and captureOnLeave the drag uses.
    virtual FrameEditorId DragEditor() const = 0;
    // The editor whose isBusy an undo clears.
    virtual FrameEditorId UndoBusyEditor() const = 0;
    // The app modes that show the selection display (the others tint).
    virtual bool ShowsSelection() const = 0;
    // The app mode from which a release puts the saved materials back.
    virtual int32_t RestoreFromMode() const = 0;
    // Members with a feedback graphic of their own; the others use the
    // second editor's with code 'R'.
    virtual bool HasOwnFeedback() const { return false; }
    // A release is ignored while more than one touch is down.
    virtual bool ReleaseWaitsForOneTouch() const { return false; }
    // Subscribes first of all, right after the touch test.
    virtual bool SubscribesFirst() const { return false; }
    // The member's turn by the scaled drag amounts, after the dominant rule.
    virtual void Turn(float dx, float dy) = 0;
    virtual float AxisScaleH() const { return kAxisScale; }
    virtual float AxisScaleV() const { return kAxisScale; }
    virtual void Tint();
    virtual void Untint();
    // After the release has switched the drag behaviour off, and after an
    // undo has told the frame link.
    virtual void AfterRelease() {}
    virtual void AfterUndoRestore() {}

    // Start steps 1-7 (the own feedback graphic only when the member has one).
    void StartRotator(float gain);
    VeltoEngine::Transform& Part();
    // The press's steps after the touch test.
    void Press();
    // One drag step by the raw amounts (h, v): scaled, the smaller dropped
    // unless the two are within the margin, the selection display, the
    // feedback ring (when asked) and the member's turn.
    void DragStep(float h, float v, bool stepsFeedback);
    // Steps 2 on of the release.
    void EndDragSteps();
    void SetFeedback(float alpha);
    // The roll of the part's local rotation set to 0.
    void RemoveRoll();
    // The change since startRotation recorded: the start on the history,
    // the frame link told, an undo action on the history.
    bool RecordIfChanged();
    void SubscribeOnce(FrameEditorId editor);
    void UnsubscribeFrameChanged(FrameEditorId editor);
};

// A part that turns about its own y axis with the horizontal drag and its own
// x axis with the vertical one, its roll kept at 0, on the active scene's
// frame editor, with a feedback graphic of its own. Its release is ignored
// while two fingers are down.
class PartDragController08 final : public FrameEditingRotator
{
    MANAGED_CLASS(PartDragController08, FrameEditingRotator)

public:
    static constexpr float kFeedbackGain = 2.0f;

    PartDragController08() = default;

    // The guided sequences' twins of a finger's press, move and release.
    void BeginDrag();
    void DragBy(float dx, float dy);
    void EndDrag();

private:
    void Start();
    void OnDisable();
    FrameEditorId DragEditor() const override;
    FrameEditorId UndoBusyEditor() const override;
    bool ShowsSelection() const override;
    int32_t RestoreFromMode() const override { return 8; }
    bool HasOwnFeedback() const override { return true; }
    bool ReleaseWaitsForOneTouch() const override { return true; }
    void Turn(float dx, float dy) override;
};

// A part that turns about the view camera's up and right vectors (taken in
// the part's own space), on the second editor, re-solving the figure after
// each scripted step.
class PartDragController09 final : public FrameEditingRotator
{
    MANAGED_CLASS(PartDragController09, FrameEditingRotator)

public:
    static constexpr float kFeedbackGain = 1.0f;

    PartDragController09() = default;

    void BeginDrag();
    // Also steps the feedback with the step's amounts and re-solves the
    // figure through its IK component.
    void DragBy(float dx, float dy);
    void EndDrag();

    managed::Ref<Posing::BipedIkComponent> ikComponent;

private:
    void Start();
    void OnDisable();
    FrameEditorId DragEditor() const override { return FrameEditorId::B; }
    FrameEditorId UndoBusyEditor() const override;
    bool ShowsSelection() const override;
    int32_t RestoreFromMode() const override { return 8; }
    void Turn(float dx, float dy) override;
};

// Like PartDragController08 on the second editor, the vertical drag turning
// the other way; no scripted twins.
class PartDragController40 final : public FrameEditingRotator
{
    MANAGED_CLASS(PartDragController40, FrameEditingRotator)

public:
    static constexpr float kFeedbackGain = 1.0f;

    PartDragController40() = default;

private:
    void Start();
    void OnDisable();
    FrameEditorId DragEditor() const override { return FrameEditorId::B; }
    FrameEditorId UndoBusyEditor() const override;
    bool ShowsSelection() const override;
    int32_t RestoreFromMode() const override { return 4; }
    void Turn(float dx, float dy) override;
};

// Turns the parent of its object in world space about the controller's own
// right vector and (for a part whose name holds the yaw fragment) its own up
// vector, on the second editor. Its name picks the object whose world
// rotation becomes the held rotation of a leg controller at each release and
// undo.
class PartDragController43 final : public FrameEditingRotator
{
    MANAGED_CLASS(PartDragController43, FrameEditingRotator)

public:
    static constexpr float kFeedbackGain = 1.0f;
    static constexpr float kYawScale = 2.3f;
    static constexpr float kPitchScale = 2.32f;

    PartDragController43();

    bool yawEnabled = false;
    bool skipHeldSync = true;
    managed::Ref<VeltoEngine::GameObject> heldRotationOwner;
    managed::Ref<VeltoEngine::GameObject> drivenObject;
    // The renderer's first material at start.
    managed::Ref<VeltoEngine::Material> savedMaterial;

private:
    void Start();
    void OnDisable();
    FrameEditorId DragEditor() const override { return FrameEditorId::B; }
    FrameEditorId UndoBusyEditor() const override;
    bool ShowsSelection() const override;
    int32_t RestoreFromMode() const override { return 8; }
    bool SubscribesFirst() const override { return true; }
    float AxisScaleH() const override { return kYawScale; }
    float AxisScaleV() const override { return kPitchScale; }
    void Turn(float dx, float dy) override;
    void Tint() override;
    void Untint() override;
    void AfterRelease() override;
    void AfterUndoRestore() override;
    // The name rules of the end of Start.
    void ApplyNameRules();
    void SyncHeldRotation();
};
} // namespace Manipulation
