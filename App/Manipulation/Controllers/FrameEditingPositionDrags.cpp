/*
 * Drags parts of the posed figure by finger or by scripted coordinates and records each finished
 * move for undo. The shared base runs the course of a drag: press stores the finger point and the
 * target's position, move passes the finger's travel to MoveTarget, and the end of the drag
 * compares positions and records a step. PartDragController11 moves its target directly, while
 * PartDragController10 writes the pelvis record and lets other objects follow it.
 * PartDragController51 stands apart, with its own history and its movement done in Update.
 * Throughout, one pushed position belongs to one undo action.
 */
#include "App/Manipulation/Controllers/FrameEditingPositionDrags.h"

#include <string>

#include "App/Manipulation/Controllers/PartControllersKit.h"
#include "App/Manipulation/Controllers/PartControllersTexts.h"
#include "App/Manipulation/Controllers/Present.h"
#include "App/Manipulation/SelectionHud.h"
#include "App/Posing/Components/BipedIkSolverSet.h"
#include "App/Posing/Components/PoseOffsetBone.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Debug.h"

namespace Manipulation
{
using managed::Ref;
using VeltoEngine::GameObject;
using VeltoEngine::Transform;
using VeltoEngine::Vector2;
using VeltoEngine::Vector3;

namespace
{
// The base uses this one editor to subscribe, give feedback and mark a part as moved, so these
// calls can't drift apart. The undo methods choose the editor to finish with separately.
constexpr FrameEditorId kPositionDragEditor = FrameEditorId::B;

Ref<GameObject> FindPositionDragObject(const char* name)
{
    return GameObject::Find(managed::String::Create(name).Get());
}

// The figure must exist, but the component is passed on unchecked. Scripted drags and
// PartDragController10 are what need it.
Ref<Posing::BipedIkComponent> FindPositionDragFigureIk()
{
    Ref<GameObject> figure = GameObject::FindWithTag(managed::String::Create(ContentNames::kPosedFigureTag).Get());
    return RequirePresent(figure).GetComponent<Posing::BipedIkComponent>();
}

// Registers the shared entries on each concrete class, so that a name is bound to that class's own
// override. The word template before Method is needed because the type of d depends on C.
template <class C> void DescribePositionDragEntries(managed::ClassBuilder<C>& d)
{
    using namespace managed;
    d.template Method<&C::OnPress>("OnPress");
    d.template Method<&C::OnDrag>("OnDrag");
    d.template Method<&C::BeginDragAt>("BeginDragAt").Params({"x", "y"});
    d.template Method<&C::DragTo>("DragTo").Params({"x", "y"});
    d.template Method<&C::OnRelease>("OnRelease");
    d.template Method<&C::EndDrag>("EndDrag");
    d.template Method<&C::OnFrameChanged>("OnFrameChanged", kMethodPublic | kMethodVirtual);
    d.template Method<&C::UndoPosition>("UndoPosition", kMethodPublic | kMethodVirtual);
    // The engine's pointer messages.
    d.template Method<&C::OnPress>("OnCursorPress", kMethodPrivate);
    d.template Method<&C::OnDrag>("OnCursorDrag", kMethodPrivate);
    d.template Method<&C::OnRelease>("OnCursorRelease", kMethodPrivate);
}
} // namespace

// ---- FrameEditingPositionDrag ----

void FrameEditingPositionDrag::Describe(managed::ClassBuilder<FrameEditingPositionDrag>& d)
{
    using namespace managed;
    d.Name(kManipulationNamespace, "FrameEditingPositionDrag", kAppAssembly).Flags(kTypeAbstract);
    d.Field("positionHistory", &FrameEditingPositionDrag::positionHistory, kFieldPrivate | kFieldNotSerialized);
    d.Field("startPosition", &FrameEditingPositionDrag::startPosition, kFieldPrivate | kFieldNotSerialized);
    d.Field("target", &FrameEditingPositionDrag::target, kFieldPublic);
    d.Field("ikComponent", &FrameEditingPositionDrag::ikComponent, kFieldPrivate | kFieldNotSerialized);
    d.Field("frameChangedSubscribed", &FrameEditingPositionDrag::frameChangedSubscribed, kFieldPrivate | kFieldNotSerialized);
}
MANAGED_CLASS_DEFINE(FrameEditingPositionDrag)

FrameEditingPositionDrag::FrameEditingPositionDrag() : positionHistory(managed::New<PositionStack>()) {}

// Modes up to 4 and modes 6 and 7 use the selection display. Mode 5 and those from 8 on use the
// highlight material instead.
bool FrameEditingPositionDrag::ShowsSelection()
{
    const int32_t mode = AppMode();
    return mode < 5 || mode == 6 || mode == 7;
}

void FrameEditingPositionDrag::StartPositionDrag()
{
    // Only the modes that show the selection need the HUD, so the others skip the lookup.
    if (ShowsSelection())
        FindSelectionHud();
    ikComponent = FindPositionDragFigureIk();
    TakeRestMaterials();
    LoadHighlightMaterial();
    FindEditorAndViewCamera();
    SetUpRing(kFeedbackGain);
}

Vector3 FrameEditingPositionDrag::TargetPosition()
{
    return RequireTransform(target).get_position();
}

// The flag keeps a second press without a release between from subscribing the handler twice.
void FrameEditingPositionDrag::SubscribeOnce()
{
    if (frameChangedSubscribed)
        return;
    Subscribe(kPositionDragEditor);
    frameChangedSubscribed = true;
}

// Does not look at the flag, since OnDisable calls it whether or not a subscription is active.
void FrameEditingPositionDrag::UnsubscribeFrameChanged()
{
    Unsubscribe(kPositionDragEditor);
    frameChangedSubscribed = false;
}

void FrameEditingPositionDrag::OnPress()
{
    if (MoreThanOneTouch())
        return;
    const Vector2 touch = FirstTouchPosition();
    Press(touch.x, touch.y, false);
}

void FrameEditingPositionDrag::BeginDragAt(float x, float y)
{
    Press(x, y, true);
}

// Common start of finger and scripted drags. Everything that later steps compare against is stored
// here, before the target has moved.
void FrameEditingPositionDrag::Press(float x, float y, bool scripted)
{
    if (scripted)
    {
        Posing::BipedIkComponent& ik = RequirePresent(ikComponent);
        // A scripted drag solves by calling UpdateSolver itself, here and after each move, so the
        // component is switched off to leave the timing to those calls.
        ik.set_enabled(false);
        if (SubscribesAtPress())
            ik.UpdateSolver();
    }
    if (SubscribesAtPress())
        SubscribeOnce();
    dragging = true;
    // The distance is taken once per press, so the whole drag works at one depth even when the
    // target moves nearer or farther.
    depth = DistanceToViewCamera(TargetPosition());
    SetCurrentFrameEdited(kPositionDragEditor);
    SetDragBehaviourEnabled(true);
    if (ShowsSelection())
        ShowSelection(false);
    else
        Highlight();
    SetEditorFeedback(kPositionDragEditor, kFeedbackCode, kPressAlpha);
    ResetRing();
    previousFingerPoint = ScreenToWorld(x, y);
    // This is the position an undo returns to, so it is read after the solver call above has had
    // its effect.
    startPosition = TargetPosition();
}

// The dragging test drops moves that come without a press or after the drag has ended, when
// previousFingerPoint is out of date.
void FrameEditingPositionDrag::OnDrag()
{
    if (MoreThanOneTouch() || !dragging)
        return;
    const Vector2 touch = FirstTouchPosition();
    Move(touch.x, touch.y, false);
}

// Unlike OnDrag this tests neither touches nor dragging, so BeginDragAt must have been called
// first to set the starting point.
void FrameEditingPositionDrag::DragTo(float x, float y)
{
    Move(x, y, true);
}

void FrameEditingPositionDrag::Move(float x, float y, bool scripted)
{
    fingerPoint = ScreenToWorld(x, y);
    // The selection is shown as moving only once the finger has really travelled, so a press held
    // still keeps the state set by Press.
    if (fingerPoint != previousFingerPoint && ShowsSelection())
        ShowSelection(true);
    SetEditorFeedback(kPositionDragEditor, kFeedbackCode, StepRing(Vector3::Distance(fingerPoint, previousFingerPoint)));
    GetFrameEditor(kPositionDragEditor).SetPartMoved(editorObject.Get());
    // The concrete class decides what moves. It gets the travel since the last step, not since the
    // press, so it must add it up.
    MoveTarget(fingerPoint - previousFingerPoint);
    // Must follow the ring step and the move, as both use the distance from the old point.
    previousFingerPoint = fingerPoint;
    // Solving comes after the target has moved, so a script sees the finished pose when DragTo
    // returns.
    if (scripted)
        RequirePresent(ikComponent).UpdateSolver();
}

void FrameEditingPositionDrag::OnRelease()
{
    EndDrag();
}

void FrameEditingPositionDrag::EndDrag()
{
    // Makes a second end harmless: a release after a scripted EndDrag records nothing more.
    if (!dragging)
        return;
    dragging = false;
    RecordIfMoved();
    SetDragBehaviourEnabled(false);
    SetEditorFeedback(kPositionDragEditor, kFeedbackCode, kReleaseAlpha);
    if (IsBeyondMenuModes())
        RestoreMaterials();
    if (SubscribesAtPress())
        UnsubscribeFrameChanged();
}

// Stores the old position and registers the undo that will pop it. The two go together, or a later
// undo would take the wrong entry. An unmoved target records nothing and returns false.
bool FrameEditingPositionDrag::RecordIfMoved()
{
    if (!(TargetPosition() != startPosition))
        return false;
    positionHistory->Push(startPosition);
    RecordUndoStep(managed::Action<>::Create(this, &FrameEditingPositionDrag::UndoPosition));
    return true;
}

// Splits a drag at a frame change. Going from x 1 to 3 with the change at 2 pushes 1 here and 2 at
// release, so two undos lead back to 2 and then to 1.
void FrameEditingPositionDrag::OnFrameChanged()
{
    if (RecordIfMoved())
        startPosition = TargetPosition();
}

// ---- PartDragController11 ----

void PartDragController11::Describe(managed::ClassBuilder<PartDragController11>& d)
{
    using namespace managed;
    d.Name(kManipulationNamespace, "PartDragController11", kAppAssembly).Flags(kTypeSealed);
    DescribePositionDragEntries(d);
    d.Method<&PartDragController11::Start>("Start", kMethodPrivate);
    d.Method<&PartDragController11::OnDisable>("OnDisable", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(PartDragController11)

void PartDragController11::Start()
{
    StartPositionDrag();
}

void PartDragController11::OnDisable()
{
    UnsubscribeFrameChanged();
}

void PartDragController11::MoveTarget(Vector3 motion)
{
    Transform& moved = RequireTransform(target);
    moved.set_position(moved.get_position() + motion);
}

// Relies on RecordIfMoved having pushed a position for this action, as the stack is popped without
// a test for empty.
void PartDragController11::UndoPosition()
{
    SetCurrentFrameEdited(kPositionDragEditor);
    RequireTransform(target).set_position(positionHistory->Pop());
    FinishUndo(ChooseEditor(EditorChoice::FirstSceneName));
}

// ---- PartDragController10 ----

void PartDragController10::Describe(managed::ClassBuilder<PartDragController10>& d)
{
    using namespace managed;
    d.Name(kManipulationNamespace, "PartDragController10", kAppAssembly).Flags(kTypeSealed);
    d.Field("handles", &PartDragController10::handles, kFieldPrivate | kFieldNotSerialized);
    d.Field("dragReference", &PartDragController10::dragReference, kFieldPrivate | kFieldNotSerialized);
    d.Field("offsetDelta", &PartDragController10::offsetDelta, kFieldPrivate | kFieldNotSerialized);
    d.Field("anchorA", &PartDragController10::anchorA, kFieldPublic);
    d.Field("markerA", &PartDragController10::markerA, kFieldPublic);
    d.Field("anchorB", &PartDragController10::anchorB, kFieldPublic);
    d.Field("markerB", &PartDragController10::markerB, kFieldPublic);
    DescribePositionDragEntries(d);
    d.Method<&PartDragController10::ShowHandles>("ShowHandles").Params({"visible"});
    d.Method<&PartDragController10::Start>("Start", kMethodPrivate);
    d.Method<&PartDragController10::Update>("Update", kMethodPrivate);
    d.Method<&PartDragController10::OnDisable>("OnDisable", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(PartDragController10)

void PartDragController10::Start()
{
    StartPositionDrag();
    // The array is kept because ShowHandles switches these same objects off and on later.
    handles = GameObject::FindGameObjectsWithTag(managed::String::Create(ContentNames::kFigureHandleGroupTag).Get());
    dragReference = FindPositionDragObject(ContentNames::kFigureBodyChildName);
    // Subscribes for the time until OnDisable, not just for a drag, which is why OnFrameChanged
    // has to test dragging.
    SubscribeOnce();
}

void PartDragController10::OnDisable()
{
    UnsubscribeFrameChanged();
}

// Places the markers anew each frame, so they follow their anchors whatever moved them. The lead
// along z holds them a fixed distance off the anchors.
void PartDragController10::Update()
{
    const Vector3 lead(0.0f, 0.0f, kMarkerLead);
    RequireTransform(markerA).set_position(RequireTransform(anchorA).get_position() + lead);
    RequireTransform(markerB).set_position(RequireTransform(anchorB).get_position() + lead);
}

// Returns the solver set's own record, not a copy, so writing to its targetPosition changes the
// pose directly.
Posing::PoseOffsetBone& PartDragController10::PoseRecord()
{
    return RequireValue(RequireValue(RequirePresent(ikComponent).solvers).pelvis);
}

// Expects offsetDelta and the record to be up to date. The follower is shifted by the difference
// and keeps its own offset, while the target is set to the record's position. A second call with
// the same delta would shift the follower twice.
void PartDragController10::CarryAlong()
{
    Transform& follower = RequireTransform(FindPositionDragObject(ContentNames::kBodyDragFollowerName));
    follower.set_position(follower.get_position() + offsetDelta);
    RequireTransform(target).set_position(PoseRecord().targetPosition);
}

void PartDragController10::MoveTarget(Vector3 motion)
{
    const Vector3 moved = RequireTransform(dragReference).get_position() + motion;
    Posing::PoseOffsetBone& record = PoseRecord();
    // Must be worked out before the record is overwritten, or it would be zero. With the reference
    // at x 2, a motion of 0.5 and the record at 2.2, the new position is 2.5 and the follower
    // moves by 0.3.
    offsetDelta = moved - record.targetPosition;
    record.targetPosition = moved;
    CarryAlong();
}

void PartDragController10::OnFrameChanged()
{
    // Between drags startPosition is left over from the last one, so without this test a target
    // moved by other means would be recorded as a drag.
    if (!dragging)
        return;
    FrameEditingPositionDrag::OnFrameChanged();
}

void PartDragController10::UndoPosition()
{
    SetCurrentFrameEdited(kPositionDragEditor);
    Posing::PoseOffsetBone& record = PoseRecord();
    // Peek reads the old position for the difference while the record still holds the present one,
    // and Pop then removes it. With the record at x 5 and 3 on the stack, the delta is -2.
    offsetDelta = positionHistory->Peek() - record.targetPosition;
    record.targetPosition = positionHistory->Pop();
    GetFrameEditorLink().NotifyPartEditing(this);
    CarryAlong();
    // Puts the markers on the restored anchors at once, without the lead, which the next Update
    // adds again.
    RequireTransform(markerA).set_position(RequireTransform(anchorA).get_position());
    RequireTransform(markerB).set_position(RequireTransform(anchorB).get_position());
    ClearUndoInProgress(ChooseEditor(EditorChoice::FirstSceneName));
}

void PartDragController10::ShowHandles(bool visible)
{
    SetObjectsActive(handles, visible);
}

// ---- PartDragController51 ----

void PartDragController51::Describe(managed::ClassBuilder<PartDragController51>& d)
{
    using namespace managed;
    d.Name(kManipulationNamespace, "PartDragController51", kAppAssembly).Flags(kTypeSealed);
    d.Field("positionHistory", &PartDragController51::positionHistory, kFieldPrivate | kFieldNotSerialized);
    d.Field("startPosition", &PartDragController51::startPosition, kFieldPrivate | kFieldNotSerialized);
    d.Field("target", &PartDragController51::target, kFieldPrivate | kFieldNotSerialized);
    d.Method<&PartDragController51::OnPress>("OnPress");
    d.Method<&PartDragController51::OnRelease>("OnRelease");
    d.Method<&PartDragController51::UndoPosition>("UndoPosition");
    // The engine's pointer messages.
    d.Method<&PartDragController51::OnPress>("OnCursorPress", kMethodPrivate);
    d.Method<&PartDragController51::OnRelease>("OnCursorRelease", kMethodPrivate);
    d.Method<&PartDragController51::Start>("Start", kMethodPrivate);
    d.Method<&PartDragController51::Update>("Update", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(PartDragController51)

PartDragController51::PartDragController51() : positionHistory(managed::New<PositionStack>()) {}

// The object drags itself, so the target is its own game object and no figure or IK component is
// looked up.
void PartDragController51::Start()
{
    target = get_gameObject();
    TakeRestMaterials();
    LoadHighlightMaterial();
    FindEditorAndViewCamera();
}

void PartDragController51::OnPress()
{
    Transform& own = RequireTransform(target);
    // Taken before the finger is turned into a world point, so that the press and the following
    // updates share one depth.
    depth = DistanceToViewCamera(own.get_position());
    Ref<MaterialArray> materials = GetSelectionVisuals().GetMaterials(&RequirePresent(highlightObject));
    // Index 1 is read below, so the array must have at least two entries. A missing or shorter one
    // just skips the log.
    if (materials && materials->GetLength() >= 2)
        VeltoEngine::Debug::Log(materials->Data()[1].Get());
    Highlight();
    dragging = true;
    // Kept for OnRelease, which compares against it and pushes it if the object has moved.
    startPosition = own.get_position();
    if (!MoreThanOneTouch())
        previousFingerPoint = TouchToWorld();
}

// Runs each frame, with dragging as the switch that OnPress turns on and OnRelease turns off.
void PartDragController51::Update()
{
    if (MoreThanOneTouch() || !dragging)
        return;
    fingerPoint = TouchToWorld();
    Transform& own = RequireTransform(target);
    // Adds the finger's travel instead of jumping to the finger, so the spot that was grabbed
    // stays under it.
    own.set_position(own.get_position() + (fingerPoint - previousFingerPoint));
    previousFingerPoint = fingerPoint;
}

void PartDragController51::OnRelease()
{
    dragging = false;
    // Comes before the test for movement, so a plain tap loses its highlight too.
    RestoreMaterials();
    if (!(RequireTransform(target).get_position() != startPosition))
        return;
    // Pushed before the action is registered, so the undo finds its position on the stack.
    positionHistory->Push(startPosition);
    PushUndoAction(managed::Action<>::Create(this, &PartDragController51::UndoPosition));
}

void PartDragController51::UndoPosition()
{
    // Chosen once and used at both ends, so the editor that is made current is also the one whose
    // undo is finished.
    const FrameEditorId editor = ChooseEditor(EditorChoice::FirstSceneName);
    SetCurrentFrameEdited(editor);
    Transform& own = RequireTransform(target);
    const std::string line = std::string(PartControllersTexts::kOwnDragUndoLog) + managed::String::ToUTF8(get_gameObject()->get_name().Get()).c_str();
    VeltoEngine::Debug::Log(managed::String::Create(line.c_str()).Get());
    own.set_position(positionHistory->Pop());
    ClearUndoInProgress(editor);
}
} // namespace Manipulation
