#pragma once

#include <cstdint>

#include "App/Manipulation/Controllers/ManipulationServices.h"
#include "App/Manipulation/Controllers/SceneChoice.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"
#include "Host/ManagedRuntime/ClassLibrary/Stack.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Camera.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/Core/Material.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"
#include "ScriptingApi/UI/Graphic.h"

namespace Manipulation
{
using PositionStack = managed::Collections::Generic::Stack<VeltoEngine::Vector3>;
using RotationStack = managed::Collections::Generic::Stack<VeltoEngine::Quaternion>;
using MaterialArray = managed::Array<managed::Ref<VeltoEngine::Material>>;
using GameObjectArray = managed::Array<managed::Ref<VeltoEngine::GameObject>>;

// What every part drag controller shares: the drag state, the ring of recent
// drag amounts whose average is the feedback alpha, the highlight, the drag
// behaviour, the selection display and the recording of an edit (the frame
// link's edited mark and one undo action on the undo history). The members
// put these steps together in their own order.
//
// The engine's pointer messages reach a member through the names the engine
// sends ("OnCursorPress", "OnCursorDrag", "OnCursorRelease"), which each
// member describes as aliases of its press, move and release handlers.
class PartDragController : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(PartDragController, VeltoEngine::MonoBehaviour)

public:
    // The feedback alpha at a press (and every ring entry after it) and at a
    // release.
    static constexpr float kPressAlpha = 0.15f;
    static constexpr float kReleaseAlpha = 0.0784f;
    static constexpr int32_t kRingLength = 20;
    // Two drag axes drive together only while their sizes differ by this
    // much or less.
    static constexpr float kDominantAxisMargin = 0.01f;

    // The handler added to the frame editor's frame-changed event during a
    // drag: records the edit so far against the frame being left.
    virtual void OnFrameChanged();
    // The action left on the undo history by a recording.
    virtual void Undo();

    bool dragging = false;
    float depth = 0.0f;
    VeltoEngine::Vector3 fingerPoint{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 previousFingerPoint{0.0f, 0.0f, 0.0f};
    managed::Ref<managed::Array<float>> ring;
    int32_t ringIndex = 0;
    int32_t ringLength = 0;
    float ringGain = 0.0f;
    managed::Ref<VeltoEngine::GameObject> editorObject;
    managed::Ref<VeltoEngine::Camera> viewCamera;
    managed::Ref<VeltoEngine::GameObject> dragBehaviourHolder;
    managed::Ref<VeltoEngine::GameObject> highlightObject;
    managed::Ref<VeltoEngine::Material> highlightMaterial;
    managed::Ref<MaterialArray> restMaterials;
    managed::Ref<MaterialArray> workMaterials;
    managed::Ref<VeltoEngine::Behaviour> selectionHud;
    managed::Ref<managed::Action<>> lastUndoAction;
    // Members with a feedback graphic of their own: white, the alpha
    // carrying the feedback.
    managed::Ref<VeltoEngine::UI::Graphic> feedbackGraphic;
    VeltoEngine::Color feedbackColor{0.0f, 0.0f, 0.0f, 0.0f};

    // The scaled drag axes with the smaller one zeroed when their sizes
    // differ by more than the margin (h and v are the raw axis values).
    static void KeepDominantAxis(float h, float v, float& scaledH, float& scaledV);

    // One move's drag axes: the raw values and the scaled ones after
    // KeepDominantAxis.
    struct ScaledAxes
    {
        float scaledH;
        float scaledV;
    };
    struct DragAxes
    {
        float h;
        float v;
        float scaledH;
        float scaledV;
    };

protected:
    PartDragController() = default;

    // More than one finger is down: presses and moves are ignored.
    static bool MoreThanOneTouch();
    // Touch 0's screen position in pixels.
    static VeltoEngine::Vector2 FirstTouchPosition();
    static float HorizontalDragAxis();
    static float VerticalDragAxis();
    static ScaledAxes ScaleDragAxes(float h, float v, float gain);
    // Reads the horizontal, then the vertical drag axis and scales both.
    static DragAxes ReadDragAxes(float gain);
    // The ring amount of both drag axes together.
    static float BothAxesAmount(float h, float v);

    // The view camera's screen-to-world of (x, y) at `depth`.
    VeltoEngine::Vector3 ScreenToWorld(float x, float y);
    VeltoEngine::Vector3 TouchToWorld();
    // The distance from the point to the view camera's position.
    float DistanceToViewCamera(VeltoEngine::Vector3 point);

    // Length 20, every entry 1.0, index 0 (the members that set up the ring
    // themselves).
    void SetUpRing(float gain);
    // Every entry the press value, index -1 so that the next step writes
    // entry 0.
    void ResetRing();
    // Writes amount x gain + 0.15 into the next entry and answers the average
    // over the array's whole length.
    float StepRing(float amount);
    // The same with the gain of the step's kind (members with one gain per
    // kind of step).
    float StepRing(float amount, float gain);

    void Subscribe(FrameEditorId editor);
    void Unsubscribe(FrameEditorId editor);
    void SetEditorFeedback(FrameEditorId editor, char16_t code, float alpha);
    void SetCurrentFrameEdited(FrameEditorId editor);
    void ClearUndoInProgress(FrameEditorId editor);
    // The end of an undo: the frame link told of the part being edited, then
    // the editor's undo-in-progress mark cleared.
    void FinishUndo(FrameEditorId editor);

    // The component named by the drag type name on the holder, switched.
    void SetDragBehaviourEnabled(bool enabled);
    // The set-up of the members that have one, in its order: the selection
    // display (when asked), the editor and the view camera, the materials,
    // the feedback graphic (members with their own), the ring.
    void SetUpMember(bool findSelectionHud, bool ownFeedback, float gain);
    // Set-up: the frame editor's object by its tag and the view camera by
    // the camera tag.
    void FindEditorAndViewCamera();
    // Set-up: the highlighted renderer's own materials, and the highlight
    // material from the resources (a resource of another type raises the
    // invalid-cast failure).
    void TakeRestMaterials();
    void LoadHighlightMaterial();
    // Set-up: the feedback graphic by its object name, white.
    void FindFeedbackGraphic();
    void SetOwnFeedback(float alpha);
    // Finds the selection display by its object name.
    void FindSelectionHud();
    // The selection display for the controller's own transform.
    void ShowSelection(bool moving);
    // The highlight material in element 0 (and 1, when there is one) of the
    // highlighted renderer's materials.
    void Highlight();
    // The highlight material in every element.
    void HighlightEverySlot();
    void RestoreMaterials();

    // The frame link's edited mark and one new undo action on the view
    // camera's undo history; the caller has pushed the start values.
    void RecordUndoStep();
    // The same with the member's own undo action (members with one per kind
    // of edit).
    void RecordUndoStep(const managed::Ref<managed::Action<>>& undo);
    // The action kept as the last one and pushed onto the view camera's undo
    // history, without telling the frame link (members that keep no edited
    // marks).
    void PushUndoAction(const managed::Ref<managed::Action<>>& undo);
    // Activates or deactivates every object of the array, in order.
    static void SetObjectsActive(const managed::Ref<GameObjectArray>& objects, bool active);
    // The figure rig on the object takes its joint points (members that
    // carry the rig with a drag).
    static void CaptureJointPointsOf(const managed::Ref<VeltoEngine::GameObject>& rigObject);
    // The edit test and recording of the members with one start value: when
    // the current value differs, the start goes on the stack and the step is
    // recorded.
    bool RecordIfTurned(VeltoEngine::Transform& turned, VeltoEngine::Quaternion start, RotationStack& undo);
    bool RecordIfMoved(VeltoEngine::Transform& moved, VeltoEngine::Vector3 start, PositionStack& undo);
    // The press's tail of the members with their own feedback graphic: the
    // drag behaviour on, the press alpha, the ring reset, then the selection
    // display below app mode 6 or else the highlight.
    void ShowOwnPress();
    // The release's tail after the recording: unsubscribed from the editor,
    // the drag behaviour off, the release alpha, and from app mode 8 the
    // rest materials back.
    void EndOwnRelease(FrameEditorId editor);
};
} // namespace Manipulation
