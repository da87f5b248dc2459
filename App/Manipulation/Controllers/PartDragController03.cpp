/*
 * Moves or turns a whole figure with one handle, whose object name decides which of the two a drag
 * does. The figure's place lives in scene transforms when IsEditorAScene holds and in the pelvis
 * record of the IK component otherwise, so reads and writes branch on that test. Each step changes
 * this place first and then takes the carried objects, the optional group and the segment
 * followers along by the same delta or angle. Changes go onto one of two stacks, each with its own
 * undo method, which replays the difference through the same carrying code. Start must run first,
 * as it finds the objects the steps rely on.
 */
#include "App/Manipulation/Controllers/PartDragController03.h"

#include <cmath>

#include "App/Manipulation/Controllers/PartControllersKit.h"
#include "App/Manipulation/Controllers/PartDragController01.h"
#include "App/Manipulation/Controllers/Present.h"
#include "App/Manipulation/Rig/SegmentFollower.h"
#include "App/Posing/Components/BipedIkSolverSet.h"
#include "App/Posing/Components/PoseOffsetBone.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/String.h"

namespace Manipulation
{
using managed::Ref;
using VeltoEngine::GameObject;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

namespace
{
void MoveBy(const Ref<GameObject>& object, Vector3 delta)
{
    Transform& transform = RequireTransform(object);
    transform.set_position(transform.get_position() + delta);
}

// The pelvis record that holds the figure's place outside the first
// editor's scenes.
Posing::PoseOffsetBone& PelvisOf(const Ref<Posing::BipedIkComponent>& component)
{
    Posing::BipedIkComponent& ik = RequirePresent(component);
    // Both links are checked, so a figure without solvers or without a pelvis raises a managed
    // exception here instead of being read through a null reference.
    if (!ik.solvers || !ik.solvers->pelvis)
        managed::RaiseNullReferenceException();
    return *ik.solvers->pelvis;
}

Ref<GameObject> FindNamed(const char* name)
{
    return GameObject::Find(managed::String::Create(name).Get());
}
} // namespace

void PartDragController03::Describe(managed::ClassBuilder<PartDragController03>& d)
{
    using namespace managed;
    d.Name(kManipulationNamespace, "PartDragController03", kAppAssembly).Flags(kTypeSealed);
    d.Field("undoPivotPositions", &PartDragController03::undoPivotPositions, kFieldPrivate | kFieldNotSerialized);
    d.Field("undoAngles", &PartDragController03::undoAngles, kFieldPrivate | kFieldNotSerialized);
    d.Field("startPivotPosition", &PartDragController03::startPivotPosition, kFieldPrivate | kFieldNotSerialized);
    d.Field("startAngles", &PartDragController03::startAngles, kFieldPrivate | kFieldNotSerialized);
    d.Field("turnHandle", &PartDragController03::turnHandle, kFieldPublic);
    d.Field("bodyIkComponent", &PartDragController03::bodyIkComponent, kFieldPrivate | kFieldNotSerialized);
    d.Field("group", &PartDragController03::group, kFieldPrivate | kFieldNotSerialized);
    d.Field("legControllerA", &PartDragController03::legControllerA, kFieldPrivate | kFieldNotSerialized);
    d.Field("legControllerB", &PartDragController03::legControllerB, kFieldPrivate | kFieldNotSerialized);
    d.Field("carriedObjects", &PartDragController03::carriedObjects, kFieldPublic);
    d.Field("figurePivot", &PartDragController03::figurePivot, kFieldPublic);
    d.Field("carriedFirst", &PartDragController03::carriedFirst, kFieldPublic);
    d.Field("carriedLast", &PartDragController03::carriedLast, kFieldPublic);
    d.Field("optionalGroup", &PartDragController03::optionalGroup, kFieldPublic);
    d.Field("segmentFollowerObjects", &PartDragController03::segmentFollowerObjects, kFieldPublic);
    d.Field("moveDelta", &PartDragController03::moveDelta, kFieldPrivate | kFieldNotSerialized);
    d.Field("pivotReference", &PartDragController03::pivotReference, kFieldPrivate | kFieldNotSerialized);
    d.Field("storedHandlePosition", &PartDragController03::storedHandlePosition, kFieldPrivate | kFieldNotSerialized);
    d.Field("overrideTouchGate", &PartDragController03::overrideTouchGate, kFieldPublic);
    d.Field("moveGain", &PartDragController03::moveGain, kFieldPrivate | kFieldNotSerialized);
    d.Field("turnGain", &PartDragController03::turnGain, kFieldPrivate | kFieldNotSerialized);
    d.Method<&PartDragController03::PressBegan>("PressBegan");
    d.Method<&PartDragController03::PressMoved>("PressMoved");
    d.Method<&PartDragController03::PressEnded>("PressEnded");
    d.Method<&PartDragController03::OnFrameChanged>("OnFrameChanged", kMethodPublic | kMethodVirtual);
    d.Method<&PartDragController03::UndoMove>("UndoMove");
    d.Method<&PartDragController03::UndoRotate>("UndoRotate");
    d.Method<&PartDragController03::SetGroupActive>("SetGroupActive").Params({"active"});
    d.Method<&PartDragController03::RestoreStoredPosition>("RestoreStoredPosition");
    // The engine's pointer messages.
    d.Method<&PartDragController03::PressBegan>("OnCursorPress", kMethodPrivate);
    d.Method<&PartDragController03::PressMoved>("OnCursorDrag", kMethodPrivate);
    d.Method<&PartDragController03::PressEnded>("OnCursorRelease", kMethodPrivate);
    d.Method<&PartDragController03::Start>("Start", kMethodPrivate);
    d.Method<&PartDragController03::Update>("Update", kMethodPrivate);
    d.Method<&PartDragController03::OnDisable>("OnDisable", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(PartDragController03)

PartDragController03::PartDragController03() : undoPivotPositions(managed::New<PositionStack>()), undoAngles(managed::New<PositionStack>()) {}

void PartDragController03::Start()
{
    if (IsMenuMode())
        FindSelectionHud();
    group = GameObject::FindGameObjectsWithTag(managed::String::Create(ContentNames::kFigureHandleGroupTag).Get());
    Ref<GameObject> figure = GameObject::FindWithTag(managed::String::Create(ContentNames::kPosedFigureTag).Get());
    bodyIkComponent = RequirePresent(figure).GetComponent<Posing::BipedIkComponent>();
    TakeRestMaterials();
    LoadHighlightMaterial();
    FindEditorAndViewCamera();
    // MoveStep needs this object in every scene, while FigurePosition reads it only where
    // IsEditorAScene holds.
    pivotReference = FindNamed(ContentNames::kPivotReferenceName);
    // A fixed place that no drag updates; RestoreStoredPosition puts the handle there.
    storedHandlePosition = Vector3(-112213.38f, -113.93485f, -1.01f);
    legControllerA = FindNamed(ContentNames::kLegControllerAName);
    legControllerB = FindNamed(ContentNames::kLegControllerBName);
    SetUpRing(kMoveGain);
    // The steps read the gains from these fields, not from the constants, and a value set before
    // Start is overwritten here.
    moveGain = kMoveGain;
    turnGain = kTurnGain;
}

void PartDragController03::Update() {}

// Drops the subscription made by PressBegan when the controller is disabled before a release could
// do so.
void PartDragController03::OnDisable()
{
    Unsubscribe(ChooseEditor(EditorChoice::EitherSceneName));
}

void PartDragController03::SetGroupActive(bool active)
{
    SetObjectsActive(group, active);
}

void PartDragController03::RestoreStoredPosition()
{
    RequireTransform(turnHandle).set_position(storedHandlePosition);
}

// The role hangs on the name of the scene object, so renaming it changes what a drag does. With
// neither of the two names a drag changes nothing, and RecordIfChanged treats the handle as a move
// handle.
bool PartDragController03::IsTurnHandle()
{
    return HasName(RequirePresent(turnHandle), ContentNames::kTurnHandleName);
}

bool PartDragController03::IsMoveHandle()
{
    return HasName(RequirePresent(turnHandle), ContentNames::kMoveHandleName);
}

// The position as the undo stack stores it. MoveStep and UndoMove write to the same two places, so
// all three must keep the same branch.
Vector3 PartDragController03::FigurePosition()
{
    if (IsEditorAScene())
        return RequireTransform(pivotReference).get_position();
    return PelvisOf(bodyIkComponent).targetPosition;
}

// The two sources differ by a constant: TurnStep adds kPivotYawOffset to the yaw it gives the
// figure pivot but not to the one it gives the pelvis. Stored angles are therefore comparable only
// with angles from the same source.
Vector3 PartDragController03::FigureAngles()
{
    if (IsEditorAScene())
        return RequireTransform(figurePivot).get_eulerAngles();
    return PelvisOf(bodyIkComponent).targetRotation;
}

void PartDragController03::PressBegan()
{
    // With overrideTouchGate set, a press counts even while several touches are down.
    if (MoreThanOneTouch() && !overrideTouchGate)
        return;
    const FrameEditorId editor = ChooseEditor(EditorChoice::EitherSceneName);
    Subscribe(editor);
    depth = DistanceToViewCamera(RequireTransform(turnHandle).get_position());
    dragging = true;
    SetCurrentFrameEdited(editor);
    SetDragBehaviourEnabled(true);
    SetEditorFeedback(editor, kPressCode, kPressAlpha);
    ResetRing();
    previousFingerPoint = TouchToWorld();
    if (IsMenuMode())
        ShowSelection(false);
    else
        Highlight();
    // The baseline for RecordIfChanged. Both values are taken whatever the handle's role, and
    // before any step has changed the figure.
    startPivotPosition = FigurePosition();
    startAngles = FigureAngles();
}

void PartDragController03::PressMoved()
{
    // The override lifts both conditions, so with it set a move is handled even when no press has
    // set dragging.
    if ((MoreThanOneTouch() || !dragging) && !overrideTouchGate)
        return;
    if (IsTurnHandle())
        TurnStep();
    else if (IsMoveHandle())
        MoveStep();
    else
        previousFingerPoint = fingerPoint;
}

void PartDragController03::TurnStep()
{
    const FrameEditorId editor = ChooseEditor(EditorChoice::EitherSceneName);
    const float h = HorizontalDragAxis();
    if (IsMenuMode())
        ShowSelection(true);
    // The ring gets the size of the movement without its sign, so turning left and turning right
    // feed it alike.
    SetEditorFeedback(editor, kTurnCode, StepRing(std::fabs(h), turnGain));
    const float a = h * kTurnRate;
    Transform& handle = RequireTransform(turnHandle);
    handle.Rotate(0.0f, a, 0.0f, VeltoEngine::Space::World);
    // Read back after the handle has turned, so the figure takes the handle's absolute yaw while
    // the carried objects turn by the step a. With the handle at 30 and a = 5, the pelvis gets (0,
    // 35, 0) and the carried objects turn by 5 degrees. Any tilt in x or z is set to zero.
    const float yaw = handle.get_eulerAngles().y;
    if (IsEditorAScene())
        RequireTransform(figurePivot).set_eulerAngles(Vector3(0.0f, yaw + kPivotYawOffset, 0.0f));
    else
        PelvisOf(bodyIkComponent).targetRotation = Vector3(0.0f, yaw, 0.0f);
    TurnCarried(a);
}

void PartDragController03::TurnCarried(float angle)
{
    // Read once, before anything turns, so all the objects swing about the same point even if one
    // of the turns should shift the pivot.
    const Vector3 pivot = RequireTransform(figurePivot).get_position();
    const Vector3 up = Vector3::get_up();
    auto turn = [&](const Ref<GameObject>& object) { RequireTransform(object).RotateAround(pivot, up, angle); };
    for (int32_t i = 0; i < kCarriedCount; ++i)
        turn(RequireElement(carriedObjects, i));
    turn(carriedFirst);
    // The first entry speaks for the whole optional group: if it is absent the group is skipped,
    // and if it is present every entry up to kOptionalCount is needed.
    if (Posing::IsPresent(RequireElement(optionalGroup, 0).Get()))
        for (int32_t i = 0; i < kOptionalCount; ++i)
            turn(RequireElement(optionalGroup, i));
    GameObjectArray& followers = RequireValue(segmentFollowerObjects);
    for (int32_t i = 0; i < followers.GetLength(); ++i)
    {
        // Turned first and calibrated afterwards, so that Calibrate runs with the follower already
        // in its new place. Each entry needs a SegmentFollower; an empty array is fine.
        turn(followers.Data()[i]);
        RequirePresent(RequirePresent(followers.Data()[i]).GetComponent<SegmentFollower>()).Calibrate();
    }
    turn(carriedLast);
}

void PartDragController03::MoveStep()
{
    const FrameEditorId editor = ChooseEditor(EditorChoice::EitherSceneName);
    fingerPoint = TouchToWorld();
    if (fingerPoint != previousFingerPoint && IsMenuMode())
        ShowSelection(true);
    GetFrameEditor(editor).SetPartMoved(editorObject.Get());
    Transform& reference = RequireTransform(pivotReference);
    // The target is the reference position plus the finger's movement since the last step: a
    // reference at (1, 0, 0) and a finger moved by (0.2, 0, 0) give (1.2, 0, 0).
    const Vector3 p = reference.get_position() + (fingerPoint - previousFingerPoint);
    SetEditorFeedback(editor, kMoveCode, StepRing(Vector3::Distance(fingerPoint, previousFingerPoint), moveGain));
    if (IsEditorAScene())
    {
        // Must be taken before the reference moves; afterwards the difference would be zero and
        // the carried objects would stay behind.
        moveDelta = p - reference.get_position();
        reference.set_position(p);
    }
    else
    {
        Posing::PoseOffsetBone& pelvis = PelvisOf(bodyIkComponent);
        // Measured from the pelvis rather than from the reference, so the carried objects take the
        // step the figure really makes. With the target at x 1.2 and the pelvis at 1.1, they move
        // by 0.1.
        moveDelta = p - pelvis.targetPosition;
        pelvis.targetPosition = p;
    }
    RequireTransform(figurePivot).set_position(p);
    MoveCarried();
    GameObjectArray& followers = RequireValue(segmentFollowerObjects);
    // The followers are not shifted by moveDelta here, as they are in UndoMove; Follow is called
    // once the pivot and the carried objects have moved.
    for (int32_t i = 0; i < followers.GetLength(); ++i)
        RequirePresent(RequirePresent(followers.Data()[i]).GetComponent<SegmentFollower>()).Follow();
    MoveBy(carriedLast, moveDelta);
    previousFingerPoint = fingerPoint;
}

// Works from the moveDelta field, which the caller must set first. MoveStep and UndoMove share it,
// and both move carriedLast themselves after the followers.
void PartDragController03::MoveCarried()
{
    MoveBy(carriedFirst, moveDelta);
    Ref<Transform> handleParent = RequireTransform(turnHandle).get_parent();
    Transform& parent = RequirePresent(handleParent);
    // Moving the parent takes the handle along as its child, so the handle needs no move of its
    // own but must have a parent.
    parent.set_position(parent.get_position() + moveDelta);
    // The carried objects' own order: the lower ones first.
    for (int32_t index : {4, 5, 6, 7, 2, 3, 0, 1})
        MoveBy(RequireElement(carriedObjects, index), moveDelta);
    // As in TurnCarried, the first entry decides for the group; when it is present, entries 0 to 4
    // must all exist.
    if (Posing::IsPresent(RequireElement(optionalGroup, 0).Get()))
        for (int32_t index : {0, 2, 3, 4, 1})
            MoveBy(RequireElement(optionalGroup, index), moveDelta);
}

// A turn of the figure outdates the pivot rotation each leg controller holds, and this has both
// take it again at their next Update. Both objects must have been found in Start and carry a
// PartDragController01.
void PartDragController03::MarkLegControllers()
{
    for (const Ref<GameObject>& leg : {legControllerA, legControllerB})
        RequirePresent(RequirePresent(leg).GetComponent<PartDragController01>()).MarkDragging();
}

// Checks only the value that the handle's role can change, and moves the baseline on after each
// record. A drag from yaw 0 with a frame change at 20 and a release at 35 stores 0 and then 20, so
// each undo takes back one stretch.
bool PartDragController03::RecordIfChanged()
{
    if (IsTurnHandle())
    {
        const Vector3 angles = FigureAngles();
        if (!(startAngles != angles))
            return false;
        // The stack entry and the callback belong together: UndoRotate takes its angles from
        // undoAngles, so each recorded step needs exactly one push there. Moves pair
        // undoPivotPositions with UndoMove in the same way.
        undoAngles->Push(startAngles);
        RecordUndoStep(managed::Action<>::Create(this, &PartDragController03::UndoRotate));
        startAngles = angles;
        return true;
    }
    const Vector3 position = FigurePosition();
    if (!(startPivotPosition != position))
        return false;
    undoPivotPositions->Push(startPivotPosition);
    RecordUndoStep(managed::Action<>::Create(this, &PartDragController03::UndoMove));
    startPivotPosition = position;
    return true;
}

void PartDragController03::PressEnded()
{
    if (!dragging)
        return;
    // The figure's place is read first: a missing pivot or record stops the
    // release while the drag still holds.
    FigurePosition();
    FigureAngles();
    dragging = false;
    if (IsTurnHandle() && !IsFirstEditorAScene())
        MarkLegControllers();
    // A release that left the figure unchanged records nothing, but the clean-up below still runs.
    RecordIfChanged();
    const FrameEditorId editor = ChooseEditor(EditorChoice::EitherSceneName);
    SetDragBehaviourEnabled(false);
    SetEditorFeedback(editor, kPressCode, kReleaseAlpha);
    if (IsBeyondMenuModes())
        RestoreMaterials();
    Unsubscribe(editor);
}

// Stores the stretch dragged so far and leaves the drag running, so the next stretch counts from
// here.
void PartDragController03::OnFrameChanged()
{
    RecordIfChanged();
}

void PartDragController03::UndoMove()
{
    const FrameEditorId editor = ChooseEditor(EditorChoice::EitherSceneName);
    SetCurrentFrameEdited(editor);
    // Peeks, because the entry is popped only below, and reads the figure before it moves. With
    // (1, 0, 0) stored and the figure at (1.5, 0, 0), the delta is (-0.5, 0, 0).
    moveDelta = undoPivotPositions->Peek() - FigurePosition();
    Transform& pivot = RequireTransform(figurePivot);
    pivot.set_position(undoPivotPositions->Pop());
    if (IsEditorAScene())
        RequireTransform(pivotReference).set_position(pivot.get_position());
    else
        PelvisOf(bodyIkComponent).targetPosition = pivot.get_position();
    MoveCarried();
    GameObjectArray& followers = RequireValue(segmentFollowerObjects);
    // The followers take the plain delta here, without a call to Follow or Calibrate.
    for (int32_t i = 0; i < followers.GetLength(); ++i)
        MoveBy(followers.Data()[i], moveDelta);
    MoveBy(carriedLast, moveDelta);
    FinishUndo(editor);
}

void PartDragController03::UndoRotate()
{
    float yaw = 0.0f;
    // The yaw is copied out before the pop below removes the entry.
    const float stored = undoAngles->Peek().y;
    if (IsEditorAScene())
    {
        SetCurrentFrameEdited(FrameEditorId::A);
        Transform& pivot = RequireTransform(figurePivot);
        // The current yaw must be read before the stored angles overwrite it, as the turn back is
        // worked out from the two.
        yaw = pivot.get_eulerAngles().y;
        pivot.set_eulerAngles(undoAngles->Pop());
    }
    else
    {
        SetCurrentFrameEdited(FrameEditorId::B);
        Posing::PoseOffsetBone& pelvis = PelvisOf(bodyIkComponent);
        yaw = pelvis.targetRotation.y;
        pelvis.targetRotation = undoAngles->Pop();
    }
    // Equals stored minus current: from yaw 50 back to 30 gives -20. Crossing zero does no harm,
    // since going from 350 to 10 gives -340, which ends in the same place as +20. A constant yaw
    // offset is in both values and cancels out.
    const float b = -(yaw - stored);
    RequireTransform(turnHandle).Rotate(0.0f, b, 0.0f, VeltoEngine::Space::World);
    TurnCarried(b);
    if (!IsFirstEditorAScene())
        MarkLegControllers();
    GetFrameEditorLink().NotifyPartEditing(this);
    ClearUndoInProgress(ChooseEditor(EditorChoice::EitherSceneName));
}
} // namespace Manipulation
