/*
 * Turns an object about a pivot's right axis as a finger moves up or down, and keeps what is
 * needed to undo the turn. A press stores the start values and snaps the object to the reference
 * position; each move then shifts the handle, turns the object and writes the held pivot rotation
 * back; the release records the change. The held rotation is not read in the press itself:
 * captureRequested asks Update for it. Pointer input and scripted calls share Press and Drag and
 * differ in the touch checks, the sign of the turn and the solver update. Undo works in two
 * stages, the object at once and the pivot after a short wait.
 */
#include "App/Manipulation/Controllers/PartDragController01.h"

#include "App/Manipulation/Controllers/PartControllersKit.h"
#include "App/Manipulation/Controllers/Present.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "Host/ManagedRuntime/Coroutine.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/ScriptBehaviours.h"

namespace Manipulation
{
using managed::Ref;
using VeltoEngine::Quaternion;
using VeltoEngine::Transform;
using VeltoEngine::Vector2;
using VeltoEngine::Vector3;

namespace
{
// The editor the drag talks to: the first one in its two scenes, where the
// second is not there to answer, else the second.
FrameEditorId DragEditor()
{
    return ChooseEditor(EditorChoice::EitherSceneName);
}
} // namespace

// The pointer handlers are registered twice, under their own names and under the engine's message
// names, so a direct call and a pointer message run the same method.
void PartDragController01::Describe(managed::ClassBuilder<PartDragController01>& d)
{
    using namespace managed;
    d.Name(kManipulationNamespace, "PartDragController01", kAppAssembly).Flags(kTypeSealed);
    d.Field("ikComponent", &PartDragController01::ikComponent, kFieldPublic);
    d.Field("restorePivotPending", &PartDragController01::restorePivotPending, kFieldPrivate | kFieldNotSerialized);
    d.Field("undoPositions", &PartDragController01::undoPositions, kFieldPrivate | kFieldNotSerialized);
    d.Field("undoRotations", &PartDragController01::undoRotations, kFieldPrivate | kFieldNotSerialized);
    d.Field("undoPivotRotations", &PartDragController01::undoPivotRotations, kFieldPrivate | kFieldNotSerialized);
    d.Field("startPartPosition", &PartDragController01::startPartPosition, kFieldPrivate | kFieldNotSerialized);
    d.Field("startRotation", &PartDragController01::startRotation, kFieldPrivate | kFieldNotSerialized);
    d.Field("startPivotRotation", &PartDragController01::startPivotRotation, kFieldPrivate | kFieldNotSerialized);
    d.Field("handle", &PartDragController01::handle, kFieldPublic);
    d.Field("movedObject", &PartDragController01::movedObject, kFieldPublic);
    d.Field("referenceObject", &PartDragController01::referenceObject, kFieldPublic);
    d.Field("pivotJoint", &PartDragController01::pivotJoint, kFieldPublic);
    d.Field("referencePosition", &PartDragController01::referencePosition, kFieldPrivate | kFieldNotSerialized);
    d.Field("captureRequested", &PartDragController01::captureRequested, kFieldPrivate | kFieldNotSerialized);
    d.Field("heldPivotRotation", &PartDragController01::heldPivotRotation, kFieldPrivate | kFieldNotSerialized);
    d.Field("turnRate", &PartDragController01::turnRate, kFieldPublic);
    d.Method<&PartDragController01::PressBegan>("PressBegan");
    d.Method<&PartDragController01::PressMoved>("PressMoved");
    d.Method<&PartDragController01::DragStep>("DragStep");
    d.Method<&PartDragController01::EndDrag>("EndDrag");
    d.Method<&PartDragController01::BeginDragAt>("BeginDragAt").Params({"x", "y"});
    d.Method<&PartDragController01::DragTo>("DragTo").Params({"x", "y"});
    d.Method<&PartDragController01::MarkDragging>("MarkDragging");
    d.Method<&PartDragController01::OnFrameChanged>("OnFrameChanged", kMethodPublic | kMethodVirtual);
    d.Method<&PartDragController01::Undo>("Undo", kMethodPublic | kMethodVirtual);
    // The engine's pointer messages.
    d.Method<&PartDragController01::PressBegan>("OnCursorPress", kMethodPrivate);
    d.Method<&PartDragController01::PressMoved>("OnCursorDrag", kMethodPrivate);
    d.Method<&PartDragController01::EndDrag>("OnCursorRelease", kMethodPrivate);
    d.Method<&PartDragController01::Start>("Start", kMethodPrivate);
    d.Method<&PartDragController01::Update>("Update", kMethodPrivate);
    d.Method<&PartDragController01::RestorePivotLater>("RestorePivotLater", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(PartDragController01)

PartDragController01::PartDragController01()
    : undoPositions(managed::New<managed::Collections::Generic::Stack<Vector3>>()),
      undoRotations(managed::New<managed::Collections::Generic::Stack<Quaternion>>()),
      undoPivotRotations(managed::New<managed::Collections::Generic::Stack<Quaternion>>())
{
    // The scene's serialized ring: twenty entries, the finger-travel gain of
    // the family.
    SetUpRing(10.0f);
}

void PartDragController01::Start() {}

// True for modes 0 to 4, 6 and 7; mode 5 and those from 8 up give false. Press then highlights
// instead of handling the selection display, and Drag leaves that display alone.
bool PartDragController01::ShowsSelection() const
{
    const int32_t mode = AppMode();
    return mode < 5 || mode == 6 || mode == 7;
}

void PartDragController01::PressBegan()
{
    if (MoreThanOneTouch())
        return;
    Press(FirstTouchPosition());
}

void PartDragController01::BeginDragAt(float x, float y)
{
    Press(Vector2(x, y));
}

void PartDragController01::Press(Vector2 screenPoint)
{
    Subscribe(DragEditor());
    // Served by the next Update, which copies the pivot's rotation into heldPivotRotation.
    captureRequested = true;
    SetCurrentFrameEdited(DragEditor());
    startPivotRotation = RequirePresent(pivotJoint).get_rotation();
    referencePosition = RequirePresent(referenceObject).get_position();
    depth = DistanceToViewCamera(RequirePresent(handle).get_position());
    if (ShowsSelection())
        ShowSelection(false);
    else
        Highlight();
    dragging = true;
    Transform& moved = RequirePresent(movedObject);
    // Both start values are read before the object is snapped to the reference, so an undo returns
    // it to where it stood before the press, not to the reference position.
    startPartPosition = moved.get_position();
    startRotation = moved.get_rotation();
    moved.set_position(referencePosition);
    // The first move measures its travel from this point, so it must be set after every press.
    previousFingerPoint = ScreenToWorld(screenPoint.x, screenPoint.y);
    SetDragBehaviourEnabled(true);
    SetEditorFeedback(DragEditor(), kFeedbackCode, kPressAlpha);
    ResetRing();
}

void PartDragController01::PressMoved()
{
    if (MoreThanOneTouch() || !dragging)
        return;
    DragStep();
}

// Skips the touch and dragging checks of PressMoved. The caller must have pressed first, since the
// step builds on the finger point and held rotation the press arranged.
void PartDragController01::DragStep()
{
    Drag(FirstTouchPosition(), false);
}

void PartDragController01::DragTo(float x, float y)
{
    Drag(Vector2(x, y), true);
}

void PartDragController01::Drag(Vector2 screenPoint, bool scripted)
{
    fingerPoint = ScreenToWorld(screenPoint.x, screenPoint.y);
    if (fingerPoint != previousFingerPoint && ShowsSelection())
        ShowSelection(true);
    const float alpha = StepRing(Vector3::Distance(fingerPoint, previousFingerPoint));
    SetEditorFeedback(DragEditor(), kFeedbackCode, alpha);

    Transform& handleTransform = RequirePresent(handle);
    const Vector3 before = handleTransform.get_position();
    // Only the height follows the finger: from y 2.0 to 2.3 the handle rises by 0.3 and keeps its
    // x and z.
    const Vector3 after(before.x, before.y + (fingerPoint.y - previousFingerPoint.y), before.z);
    handleTransform.set_position(after);
    // A distance has no sign, so moving down gives a positive travel too; the direction has to
    // come from the branches below.
    const float travel = Vector3::Distance(before, handleTransform.get_position());

    float angle = 0.0f;
    bool turns = true;
    if (scripted)
    {
        // At the default rate a travel of 0.3 gives 0.3 * 256 / 30 = 2.56 degrees.
        angle = travel * turnRate;
    }
    else
    {
        // Only the sign of s matters, as the size of the turn comes from the travel. At exactly
        // zero the object is not turned, though the handle has already moved.
        const float s = VerticalDragAxis() * kAxisGain;
        if (s > 0.0f)
            angle = travel * turnRate;
        else if (s < 0.0f)
            angle = travel * -turnRate;
        else
            turns = false;
    }
    Transform& pivot = RequirePresent(pivotJoint);
    if (turns)
        RequirePresent(movedObject).RotateAround(pivot.get_position(), pivot.get_right(), angle);
    // Advances even when nothing turned, so travel made on a zero axis is not added to a later
    // step.
    previousFingerPoint = fingerPoint;
    // Comes after the turn, which reads the pivot's position and right axis first. It runs on
    // every step, with or without a turn.
    pivot.set_rotation(heldPivotRotation);
    if (scripted)
    {
        RequirePresent(ikComponent).UpdateSolver();
    }
}

// Compares with the values of the press and leaves them as they are. Returns true only if a step
// was pushed, which lets OnFrameChanged decide whether to renew its own values.
bool PartDragController01::RecordIfLeftStart()
{
    Transform& moved = RequirePresent(movedObject);
    if (!(moved.get_position() != startPartPosition) && !(moved.get_rotation() != startRotation))
        return false;
    // Each recorded step puts one entry on all three stacks. Undo pops the first two and Update
    // the third, so a push to one alone would pair values from different steps.
    undoPositions->Push(startPartPosition);
    undoRotations->Push(startRotation);
    undoPivotRotations->Push(startPivotRotation);
    RecordUndoStep();
    return true;
}

void PartDragController01::EndDrag()
{
    // A release without a press, or a second one, ends here and so records nothing twice.
    if (!dragging)
        return;
    dragging = false;
    if (IsBeyondMenuModes())
        RestoreMaterials();
    RecordIfLeftStart();
    SetDragBehaviourEnabled(false);
    SetEditorFeedback(DragEditor(), kFeedbackCode, kReleaseAlpha);
    Unsubscribe(DragEditor());
}

void PartDragController01::OnFrameChanged()
{
    // The moved object's start values stay those of the press, so a later
    // release records against the press as well.
    if (!RecordIfLeftStart())
        return;
    // The next step recorded in this drag carries the pivot rotation of this frame change, not
    // that of the press.
    startPivotRotation = RequirePresent(pivotJoint).get_rotation();
    referencePosition = RequirePresent(referenceObject).get_position();
}

// Needs a recorded step, since it pops both stacks without asking whether they are empty. The
// pivot's own entry stays on its stack until Update takes it.
void PartDragController01::Undo()
{
    Transform& moved = RequirePresent(movedObject);
    moved.set_rotation(undoRotations->Pop());
    moved.set_position(undoPositions->Pop());
    SetCurrentFrameEdited(DragEditor());
    GetFrameEditorLink().NotifyPartEditing(this);
    StartCoroutine(RestorePivotLater().Get());
}

Ref<managed::IEnumerator> PartDragController01::RestorePivotLater()
{
    // The code after the yield runs once the wait is over. It only raises a flag; the pivot itself
    // is written in Update.
    co_yield managed::New<VeltoEngine::WaitForSeconds>(kPivotRestoreDelay);
    restorePivotPending = true;
}

void PartDragController01::Update()
{
    // The restore comes before the capture, so when both are pending in one frame the held
    // rotation is the restored one.
    if (restorePivotPending)
    {
        restorePivotPending = false;
        RequirePresent(pivotJoint).set_rotation(undoPivotRotations->Pop());
        ClearUndoInProgress(ChooseEditor(EditorChoice::FirstSceneName));
    }
    if (captureRequested)
    {
        captureRequested = false;
        heldPivotRotation = RequirePresent(pivotJoint).get_rotation();
    }
}

// Leaves the dragging flag alone. PartDragController03 calls this on its leg controllers after
// turning the whole figure, when a rotation held from before the turn no longer fits.
void PartDragController01::MarkDragging()
{
    captureRequested = true;
}
} // namespace Manipulation
