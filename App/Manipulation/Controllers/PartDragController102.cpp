/*
 * Moves one joint by the finger's world step and passes the joint's own displacement on to three
 * lists of components, each with a different share. The press stores the start positions and the
 * reference points, each move advances them, and the rig is captured again once everything stands
 * in place. Release and frame change both go through RecordIfDragged, which puts the start values
 * on four stacks; Undo takes them off in reverse. The stacks stay in step only while each list is
 * as long as its start array.
 */
#include "App/Manipulation/Controllers/PartDragController102.h"

#include "App/Manipulation/Controllers/PartControllersKit.h"
#include "App/Manipulation/Controllers/Present.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Coroutine.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/ScriptBehaviours.h"

namespace Manipulation
{
using managed::Ref;
using VeltoEngine::GameObject;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

namespace
{
// Goes into each ChooseEditor call, so that press, move, release and undo pick their editor by the
// same rule.
constexpr EditorChoice kCarryEditor = EditorChoice::FirstSceneName;

Transform& CarriedTransform(ComponentList& list, int32_t index)
{
    Ref<VeltoEngine::Component> member = list.GetItem(index);
    return *Posing::TransformOf(&RequirePresent(member));
}

// Shifts world positions one by one, so a member parented to the joint, or to another member,
// would get the motion a second time from its parent.
void CarryBy(const Ref<ComponentList>& list, Vector3 delta)
{
    ComponentList& members = RequireValue(list);
    for (int32_t i = 0; i < members.GetCount(); ++i)
    {
        Transform& carried = CarriedTransform(members, i);
        carried.set_position(carried.get_position() + delta);
    }
}

// Pushes the whole array, while PopInto pops one value per list member. The two counts must match:
// with five values pushed and four popped, one would stay behind and the next undo would hand out
// values belonging to other members.
void PushStarts(const Ref<PositionArray>& starts, PositionStack& undo)
{
    PositionArray& entries = RequireValue(starts);
    for (int32_t i = 0; i < entries.GetLength(); ++i)
        undo.Push(entries.Data()[i]);
}

// From the list's last member to its first, each takes the newest value.
void PopInto(const Ref<ComponentList>& list, PositionStack& undo)
{
    // Starts pushed in the order 0 to 4 come off as 4 to 0, so walking the list backwards gives
    // each member its own value.
    ComponentList& members = RequireValue(list);
    for (int32_t i = members.GetCount() - 1; i >= 0; --i)
        CarriedTransform(members, i).set_position(undo.Pop());
}
} // namespace

void PartDragController102::Describe(managed::ClassBuilder<PartDragController102>& d)
{
    using namespace managed;
    d.Name(kManipulationNamespace, "PartDragController102", kAppAssembly).Flags(kTypeSealed);
    d.Field("undoDraggedPositions", &PartDragController102::undoDraggedPositions, kFieldPrivate | kFieldNotSerialized);
    d.Field("undoList1Positions", &PartDragController102::undoList1Positions, kFieldPrivate | kFieldNotSerialized);
    d.Field("undoList2Positions", &PartDragController102::undoList2Positions, kFieldPrivate | kFieldNotSerialized);
    d.Field("undoList3Positions", &PartDragController102::undoList3Positions, kFieldPrivate | kFieldNotSerialized);
    d.Field("lastDraggedPosition", &PartDragController102::lastDraggedPosition, kFieldPrivate | kFieldNotSerialized);
    d.Field("startDraggedPosition", &PartDragController102::startDraggedPosition, kFieldPrivate | kFieldNotSerialized);
    d.Field("startPositions1", &PartDragController102::startPositions1, kFieldPrivate | kFieldNotSerialized);
    d.Field("startPositions2", &PartDragController102::startPositions2, kFieldPrivate | kFieldNotSerialized);
    d.Field("startPositions3", &PartDragController102::startPositions3, kFieldPrivate | kFieldNotSerialized);
    d.Field("rigObject", &PartDragController102::rigObject, kFieldPrivate | kFieldNotSerialized);
    d.Field("carryList1", &PartDragController102::carryList1, kFieldPublic);
    d.Field("carryList2", &PartDragController102::carryList2, kFieldPublic);
    d.Field("carryList3", &PartDragController102::carryList3, kFieldPublic);
    d.Field("draggedObject", &PartDragController102::draggedObject, kFieldPublic);
    d.Field("delta1", &PartDragController102::delta1, kFieldPrivate | kFieldNotSerialized);
    d.Field("delta2", &PartDragController102::delta2, kFieldPrivate | kFieldNotSerialized);
    d.Method<&PartDragController102::PressBegan>("PressBegan");
    d.Method<&PartDragController102::PressMoved>("PressMoved");
    d.Method<&PartDragController102::PressEnded>("PressEnded");
    d.Method<&PartDragController102::OnFrameChanged>("OnFrameChanged", kMethodPublic | kMethodVirtual);
    d.Method<&PartDragController102::Undo>("Undo", kMethodPublic | kMethodVirtual);
    // The engine's pointer messages.
    d.Method<&PartDragController102::PressBegan>("OnCursorPress", kMethodPrivate);
    d.Method<&PartDragController102::PressMoved>("OnCursorDrag", kMethodPrivate);
    d.Method<&PartDragController102::PressEnded>("OnCursorRelease", kMethodPrivate);
    d.Method<&PartDragController102::Start>("Start", kMethodPrivate);
    d.Method<&PartDragController102::Update>("Update", kMethodPrivate);
    d.Method<&PartDragController102::OnDisable>("OnDisable", kMethodPrivate);
    // Undo starts this coroutine by its string name, so the entry and that call have to change
    // together.
    d.Method<&PartDragController102::RigRefreshDelay>("RigRefreshDelay", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(PartDragController102)

PartDragController102::PartDragController102()
    : undoDraggedPositions(managed::New<PositionStack>()), undoList1Positions(managed::New<PositionStack>()),
      undoList2Positions(managed::New<PositionStack>()), undoList3Positions(managed::New<PositionStack>())
{
}

void PartDragController102::Start()
{
    if (IsUpToFrameEditorMode())
        FindSelectionHud();
    FindEditorAndViewCamera();
    rigObject = GameObject::FindWithTag(managed::String::Create(ContentNames::kFigureRigTag).Get());
    // The sizes are fixed at 5, 4 and 4, and the lists filled in the scene have to match them.
    startPositions1 = managed::NewArray<Vector3>(kFirstGroupSize);
    startPositions2 = managed::NewArray<Vector3>(kOtherGroupSize);
    startPositions3 = managed::NewArray<Vector3>(kOtherGroupSize);
    TakeRestMaterials();
    LoadHighlightMaterial();
    FindFeedbackGraphic();
    SetUpRing(kRingGain);
}

void PartDragController102::Update() {}

// Covers a controller switched off in the middle of a drag, when no release arrives to unsubscribe
// it.
void PartDragController102::OnDisable()
{
    Unsubscribe(ChooseEditor(kCarryEditor));
}

void PartDragController102::CaptureRig()
{
    CaptureJointPointsOf(rigObject);
}

// Pairs each list with its array by index, so the order in both tables has to agree. It runs at
// the press and again after a frame change has recorded an edit.
void PartDragController102::TakeGroupStarts()
{
    const Ref<ComponentList>* lists[] = {&carryList1, &carryList2, &carryList3};
    const Ref<PositionArray>* starts[] = {&startPositions1, &startPositions2, &startPositions3};
    for (int g = 0; g < 3; ++g)
    {
        ComponentList& members = RequireValue(*lists[g]);
        for (int32_t i = 0; i < members.GetCount(); ++i)
            RequireElement(*starts[g], i) = CarriedTransform(members, i).get_position();
    }
}

void PartDragController102::PressBegan()
{
    if (MoreThanOneTouch())
        return;
    const FrameEditorId editor = ChooseEditor(kCarryEditor);
    dragging = true;
    Subscribe(editor);
    // Measured once per press, from this controller's transform and not from the joint's, and set
    // before the first TouchToWorld of the drag.
    depth = DistanceToViewCamera(Posing::TransformOf(this)->get_position());
    SetCurrentFrameEdited(editor);
    previousFingerPoint = TouchToWorld();
    Transform& dragged = RequireTransform(draggedObject);
    startDraggedPosition = dragged.get_position();
    // Two reference points with different lives: lastDraggedPosition moves on with each step,
    // while startDraggedPosition stays for the undo test.
    lastDraggedPosition = startDraggedPosition;
    delta1 = Vector3(0.0f, 0.0f, 0.0f);
    delta2 = Vector3(0.0f, 0.0f, 0.0f);
    TakeGroupStarts();
    CaptureRig();
    ShowOwnPress();
}

void PartDragController102::PressMoved()
{
    if (MoreThanOneTouch() || !dragging)
        return;
    fingerPoint = TouchToWorld();
    if (fingerPoint != previousFingerPoint && IsUpToFrameEditorMode())
        ShowSelection(true);
    GetFrameEditor(ChooseEditor(kCarryEditor)).SetPartMoved(editorObject.Get());
    Transform& dragged = RequireTransform(draggedObject);
    const Vector3 step = fingerPoint - previousFingerPoint;
    dragged.set_position(dragged.get_position() + step);
    // The ring takes the length of this step, so it has to be worked out before
    // previousFingerPoint is overwritten.
    SetOwnFeedback(StepRing(Vector3::Distance(fingerPoint, previousFingerPoint)));
    previousFingerPoint = fingerPoint;

    delta1 = dragged.get_position() - lastDraggedPosition;
    CarryBy(carryList1, delta1);
    // Read again because a member of the first list that has the joint beneath it would have moved
    // the joint just now.
    delta2 = dragged.get_position() - lastDraggedPosition;
    // Below the limit the vertical part is dropped whichever way the joint goes, up or down. A
    // step of (0.2, -0.1, 0.3) at local height -1.0 reaches the second group as (0.2, 0, 0.3); at
    // -0.5 it arrives whole.
    if (dragged.get_localPosition().y < kLowJointHeight)
        delta2.y = 0.0f;
    CarryBy(carryList2, delta2);
    // The third group never gets a vertical part. The same step becomes (0.06, 0, 0.09) for it.
    delta2.y = 0.0f;
    delta2 = delta2 * kThirdGroupShare;
    CarryBy(carryList3, delta2);
    // Taken after all three groups have moved, so that a shift they gave the joint is not counted
    // again in the next step.
    lastDraggedPosition = dragged.get_position();
    CaptureRig();
}

// A press without motion leaves the stacks alone. Otherwise all four are filled together with a
// single RecordUndoStep, which lets one Undo empty exactly one entry's worth from each.
bool PartDragController102::RecordIfDragged()
{
    Transform& dragged = RequireTransform(draggedObject);
    if (!(dragged.get_position() != startDraggedPosition))
        return false;
    undoDraggedPositions->Push(startDraggedPosition);
    PushStarts(startPositions1, *undoList1Positions);
    PushStarts(startPositions2, *undoList2Positions);
    PushStarts(startPositions3, *undoList3Positions);
    RecordUndoStep();
    return true;
}

void PartDragController102::PressEnded()
{
    // A release without an open drag must not reach the test below, which would compare the joint
    // with the start of an earlier press.
    if (!dragging)
        return;
    dragging = false;
    RecordIfDragged();
    Unsubscribe(ChooseEditor(kCarryEditor));
    if (IsBeyondMenuModes())
        RestoreMaterials();
    SetDragBehaviourEnabled(false);
    SetOwnFeedback(kReleaseAlpha);
}

// Splits a drag that runs across a frame change into two edits. If the joint goes from 0 to 1, the
// frame changes and it goes on to 3, this pushes 0 and the release pushes 1. lastDraggedPosition
// stays, since the finger's steps run on unbroken.
void PartDragController102::OnFrameChanged()
{
    if (!RecordIfDragged())
        return;
    startDraggedPosition = RequireTransform(draggedObject).get_position();
    TakeGroupStarts();
}

// Puts back stored world positions instead of subtracting deltas, so the shares used in the drag
// play no part here. It needs one recorded edit per call.
void PartDragController102::Undo()
{
    const FrameEditorId editor = ChooseEditor(kCarryEditor);
    SetCurrentFrameEdited(editor);
    RequireTransform(draggedObject).set_position(undoDraggedPositions->Pop());
    PopInto(carryList1, *undoList1Positions);
    PopInto(carryList2, *undoList2Positions);
    PopInto(carryList3, *undoList3Positions);
    StartCoroutineByName(managed::String::Create("RigRefreshDelay").Get());
    FinishUndo(editor);
}

// The drag captures the rig at once, but after an undo the capture waits, so it comes after
// FinishUndo has run.
Ref<managed::IEnumerator> PartDragController102::RigRefreshDelay()
{
    co_yield managed::New<VeltoEngine::WaitForSeconds>(kRigRefreshDelay);
    CaptureRig();
}
} // namespace Manipulation
