/*
 * Implements five drag controllers that share one press cycle. PressBegan stores a start pose and
 * subscribes to a frame editor, PressMoved applies one step per drag message, and PressEnded
 * passes the start pose to a record helper along with the undo stack. A frame change in between
 * records the edit so far and continues from the current pose, and Undo pops the latest entry back
 * onto the same transform. They differ in their target: 140 raises a separate object, 141 and 142
 * turn their parent, 162 turns itself, and 164 picks a level of the hierarchy by mode.
 */
#include "App/Manipulation/Controllers/PartDragMembers.h"

#include <cmath>
#include <cstdio>

#include "App/Manipulation/Controllers/PartControllersKit.h"
#include "App/Manipulation/Controllers/Present.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Debug.h"

namespace Manipulation
{
using managed::Ref;
using VeltoEngine::Quaternion;
using VeltoEngine::Space;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

namespace
{
// The controller's parent (up = 1) or grandparent (up = 2).
Ref<Transform> Above(VeltoEngine::Component* controller, int up)
{
    // With up = 0 the loop does not run and the controller's own transform comes back, which
    // PartDragController164 uses in mode 5. Each transform is checked before its parent is read,
    // but the final result is not, so callers check it themselves.
    Ref<Transform> transform = Posing::TransformOf(controller);
    for (int i = 0; i < up; ++i)
        transform = RequirePresent(transform).get_parent();
    return transform;
}

// Registers the entries the five controllers have in common. The helper stands outside the classes
// and can name only members accessible from there, so each Describe registers Start, Update and
// OnDisable itself. The word template after d. is required because the type of d depends on C.
template <class C> void DescribePointerEntries(managed::ClassBuilder<C>& d)
{
    using namespace managed;
    d.template Method<&C::PressBegan>("PressBegan");
    d.template Method<&C::PressMoved>("PressMoved");
    d.template Method<&C::PressEnded>("PressEnded");
    d.template Method<&C::OnFrameChanged>("OnFrameChanged", kMethodPublic | kMethodVirtual);
    d.template Method<&C::Undo>("Undo", kMethodPublic | kMethodVirtual);
    // The engine's pointer messages.
    d.template Method<&C::PressBegan>("OnCursorPress", kMethodPrivate);
    d.template Method<&C::PressMoved>("OnCursorDrag", kMethodPrivate);
    d.template Method<&C::PressEnded>("OnCursorRelease", kMethodPrivate);
}
} // namespace

// ---- PartDragController140 ----

void PartDragController140::Describe(managed::ClassBuilder<PartDragController140>& d)
{
    using namespace managed;
    d.Name(kManipulationNamespace, "PartDragController140", kAppAssembly).Flags(kTypeSealed);
    // The stack and the start position are run-time state and stay out of serialization;
    // movedObject and moveGain are public and carry no such flag.
    d.Field("undoPositions", &PartDragController140::undoPositions, kFieldPrivate | kFieldNotSerialized);
    d.Field("startPartPosition", &PartDragController140::startPartPosition, kFieldPrivate | kFieldNotSerialized);
    d.Field("movedObject", &PartDragController140::movedObject, kFieldPublic);
    d.Field("moveGain", &PartDragController140::moveGain, kFieldPublic);
    DescribePointerEntries(d);
    d.Method<&PartDragController140::Start>("Start", kMethodPrivate);
    d.Method<&PartDragController140::Update>("Update", kMethodPrivate);
    d.Method<&PartDragController140::OnDisable>("OnDisable", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(PartDragController140)

PartDragController140::PartDragController140() : undoPositions(managed::New<PositionStack>()) {}

void PartDragController140::Start()
{
    SetUpMember(IsUpToFrameEditorMode(), true, kRingGain);
    // Gives the start position a real value before any press, so that a comparison made early does
    // not measure from the field's initial value.
    startPartPosition = RequirePresent(movedObject).get_position();
}

void PartDragController140::Update() {}

void PartDragController140::OnDisable()
{
    // The editor is chosen again at each use instead of being stored, here and in the press
    // handlers.
    Unsubscribe(ChooseEditor(EditorChoice::EitherSceneName));
}

void PartDragController140::PressBegan()
{
    if (MoreThanOneTouch())
        return;
    const FrameEditorId editor = ChooseEditor(EditorChoice::EitherSceneName);
    dragging = true;
    Subscribe(editor);
    SetCurrentFrameEdited(editor);
    // Taken before any step, since PressEnded and OnFrameChanged measure the move from here.
    startPartPosition = RequirePresent(movedObject).get_position();
    ShowOwnPress();
}

void PartDragController140::PressMoved()
{
    // While a second touch is down the steps are skipped but dragging stays set, so the drag goes
    // on once a single touch is left.
    if (MoreThanOneTouch() || !dragging)
        return;
    const float v = VerticalDragAxis();
    if (IsUpToFrameEditorMode())
        ShowSelection(true);
    GetFrameEditor(ChooseEditor(EditorChoice::EitherSceneName)).SetPartMoved(editorObject.Get());
    SetOwnFeedback(StepRing(std::fabs(v)));

    Transform& moved = RequirePresent(movedObject);
    // With v = 0.4 and moveGain = 1 the step is 0.2 units along world y; x and z are not changed.
    const float step = v * moveGain * 0.5f;
    Vector3 position = moved.get_position();
    position.y += step;
    moved.set_position(position);
    const Vector3 own = Posing::TransformOf(this)->get_position();
    // The limit is on the angle between world up and the line from the controller to the object,
    // so it depends on their distance as well as on height. With the controller at the origin,
    // raising the object from (1, 1, 0) to (1, 1.2, 0) narrows the angle from 45 to about 39.8
    // degrees.
    const float angle = Vector3::Angle(Vector3::get_up(), moved.get_position() - own);
    // The step is applied first and taken back if it ends outside the limits, so the object stops
    // short of a limit instead of being clamped onto it. An angle equal to a limit is accepted.
    if (angle < kLowestAngle || angle > kHighestAngle)
    {
        position = moved.get_position();
        position.y -= step;
        moved.set_position(position);
    }
}

void PartDragController140::PressEnded()
{
    // A release whose press was refused for a second touch finds dragging unset and records
    // nothing.
    if (!dragging)
        return;
    dragging = false;
    RecordIfMoved(RequirePresent(movedObject), startPartPosition, *undoPositions);
    EndOwnRelease(ChooseEditor(EditorChoice::EitherSceneName));
}

void PartDragController140::OnFrameChanged()
{
    // The start moves up only when a record was made, so the next record covers just the movement
    // after this frame change.
    if (RecordIfMoved(RequirePresent(movedObject), startPartPosition, *undoPositions))
        startPartPosition = RequirePresent(movedObject).get_position();
}

void PartDragController140::Undo()
{
    const FrameEditorId editor = ChooseEditor(EditorChoice::EitherSceneName);
    SetCurrentFrameEdited(editor);
    // The popped entry is a world position, so it holds even if the object's parent has moved
    // since.
    RequirePresent(movedObject).set_position(undoPositions->Pop());
    FinishUndo(editor);
}

// ---- PartDragController141 ----

void PartDragController141::Describe(managed::ClassBuilder<PartDragController141>& d)
{
    using namespace managed;
    d.Name(kManipulationNamespace, "PartDragController141", kAppAssembly).Flags(kTypeSealed);
    d.Field("undoRotations", &PartDragController141::undoRotations, kFieldPrivate | kFieldNotSerialized);
    d.Field("startRotation", &PartDragController141::startRotation, kFieldPrivate | kFieldNotSerialized);
    // yawLocked has no not-serialized flag, unlike the two run-time fields above it, and it is
    // only read in PressMoved.
    d.Field("yawLocked", &PartDragController141::yawLocked, kFieldPublic);
    DescribePointerEntries(d);
    d.Method<&PartDragController141::Start>("Start", kMethodPrivate);
    d.Method<&PartDragController141::Update>("Update", kMethodPrivate);
    d.Method<&PartDragController141::OnDisable>("OnDisable", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(PartDragController141)

PartDragController141::PartDragController141() : undoRotations(managed::New<RotationStack>()) {}

void PartDragController141::Start()
{
    SetUpMember(IsUpToFrameEditorMode(), true, kRingGain);
}

void PartDragController141::Update() {}

void PartDragController141::OnDisable()
{
    Unsubscribe(ChooseEditor(EditorChoice::EitherSceneName));
}

void PartDragController141::PressBegan()
{
    if (MoreThanOneTouch())
        return;
    const FrameEditorId editor = ChooseEditor(EditorChoice::EitherSceneName);
    dragging = true;
    Subscribe(editor);
    SetCurrentFrameEdited(editor);
    // The parent is what turns, so its rotation is stored, not the controller's own.
    startRotation = RequirePresent(Above(this, 1)).get_rotation();
    ShowOwnPress();
}

void PartDragController141::PressMoved()
{
    if (MoreThanOneTouch() || !dragging)
        return;
    const float h = HorizontalDragAxis();
    const float v = VerticalDragAxis();
    if (IsUpToFrameEditorMode())
        ShowSelection(true);
    // The ring follows the vertical amount only; sideways drag turns the part without moving the
    // ring.
    SetOwnFeedback(StepRing(std::fabs(v)));

    Ref<Transform> own = Posing::TransformOf(this);
    Transform& parent = RequirePresent(Above(this, 1));
    // The yaw goes first, about the controller's current up axis. With yawLocked set, horizontal
    // drag has no effect on the parent.
    if (!yawLocked)
        parent.RotateAxis(own->get_up(), h * kYawGain, Space::World);
    // The controller hangs below the parent, so the right axis read here already includes the yaw
    // just applied. Reading both axes before turning would give a different result for a diagonal
    // drag.
    parent.RotateAxis(own->get_right(), -(v * kPitchGain), Space::World);
}

void PartDragController141::PressEnded()
{
    if (!dragging)
        return;
    dragging = false;
    // Compares the same parent whose rotation PressBegan stored; the two must name the same level
    // of the hierarchy.
    RecordIfTurned(RequirePresent(Above(this, 1)), startRotation, *undoRotations);
    EndOwnRelease(ChooseEditor(EditorChoice::EitherSceneName));
}

void PartDragController141::OnFrameChanged()
{
    // After a record the current rotation becomes the new start, or the release would record this
    // part of the turn a second time.
    if (RecordIfTurned(RequirePresent(Above(this, 1)), startRotation, *undoRotations))
        startRotation = RequirePresent(Above(this, 1)).get_rotation();
}

void PartDragController141::Undo()
{
    const FrameEditorId editor = ChooseEditor(EditorChoice::EitherSceneName);
    SetCurrentFrameEdited(editor);
    // Entries come off newest first, each one the parent's world rotation from before an edit.
    RequirePresent(Above(this, 1)).set_rotation(undoRotations->Pop());
    FinishUndo(editor);
}

// ---- PartDragController142 ----

void PartDragController142::Describe(managed::ClassBuilder<PartDragController142>& d)
{
    using namespace managed;
    d.Name(kManipulationNamespace, "PartDragController142", kAppAssembly).Flags(kTypeSealed);
    d.Field("undoRotations", &PartDragController142::undoRotations, kFieldPrivate | kFieldNotSerialized);
    d.Field("startRotation", &PartDragController142::startRotation, kFieldPrivate | kFieldNotSerialized);
    d.Field("bend", &PartDragController142::bend, kFieldPrivate | kFieldNotSerialized);
    d.Field("bendLow", &PartDragController142::bendLow, kFieldPrivate | kFieldNotSerialized);
    d.Field("bendHigh", &PartDragController142::bendHigh, kFieldPrivate | kFieldNotSerialized);
    DescribePointerEntries(d);
    // Static because it uses no controller state; PartDragController163 calls it as well to seed
    // its curl.
    d.Method<&PartDragController142::BendAtPress>("BendAtPress", kMethodStatic).Params({"localEulerX", "previous"});
    d.Method<&PartDragController142::Start>("Start", kMethodPrivate);
    d.Method<&PartDragController142::Update>("Update", kMethodPrivate);
    d.Method<&PartDragController142::OnDisable>("OnDisable", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(PartDragController142)

PartDragController142::PartDragController142() : undoRotations(managed::New<RotationStack>()) {}

bool PartDragController142::ShowsSelection() const
{
    // Same test as in PartDragController163: mode 5 and the modes from 8 up use highlighting
    // instead of the selection display.
    const int32_t mode = AppMode();
    return mode < 5 || mode == 6 || mode == 7;
}

// Folds a local Euler x angle from the 0 to 360 range into a signed bend with the opposite sign.
// An angle of 330 gives 30, and 30 gives -30. At exactly 180 either sign would fit, so the
// previous bend is kept.
float PartDragController142::BendAtPress(float localEulerX, float previous)
{
    if (localEulerX > 180.0f)
        return -(localEulerX - 360.0f);
    if (localEulerX < 180.0f)
        return -localEulerX;
    return previous;
}

void PartDragController142::Start()
{
    SetUpMember(ShowsSelection(), false, kRingGain);
    // The range depends on the parent's name, and only Start looks at it, so renaming the parent
    // later has no effect.
    const std::string name = managed::String::ToUTF8(RequirePresent(Above(this, 1)).get_name().Get()).c_str();
    if (name.find(ContentNames::kWideBendNameKeyword) != std::string::npos)
    {
        // A matching name sets the limits to -50 and 40; any other name keeps the values the
        // fields start with.
        bendLow = -50.0f;
        bendHigh = 40.0f;
    }
}

void PartDragController142::Update() {}

void PartDragController142::OnDisable()
{
    Unsubscribe(FrameEditorId::B);
}

void PartDragController142::PressBegan()
{
    if (MoreThanOneTouch())
        return;
    dragging = true;
    Subscribe(FrameEditorId::B);
    SetCurrentFrameEdited(FrameEditorId::B);
    Transform& parent = RequirePresent(Above(this, 1));
    startRotation = parent.get_rotation();
    // Read back from the parent at each press, so changes made between presses, such as an undo,
    // are taken into account.
    bend = BendAtPress(parent.get_localEulerAngles().x, bend);
    SetDragBehaviourEnabled(true);
    SetEditorFeedback(FrameEditorId::B, kFeedbackCode, kPressAlpha);
    ResetRing();
    if (ShowsSelection())
        ShowSelection(false);
    else
        HighlightEverySlot();
}

void PartDragController142::PressMoved()
{
    if (MoreThanOneTouch() || !dragging)
        return;
    const float g = VerticalDragAxis() * kAxisGain;
    if (ShowsSelection())
        ShowSelection(true);
    // The ring takes the scaled amount here, and it moves even when the range check refuses the
    // bend.
    SetEditorFeedback(FrameEditorId::B, kFeedbackCode, StepRing(std::fabs(g)));

    Transform& parent = RequirePresent(Above(this, 1));
    // Looks ahead by twice the step so that the bend stops before a limit. With limits of -50 and
    // 40 and g = 2, a bend of 35 reaches 39 and passes, while 37 reaches 41 and is refused.
    const float reached = bend + 2.0f * g;
    if (bendLow < reached && reached < bendHigh)
    {
        // The turn is -g because the bend is the negated x angle. From x = 330 the bend is 30;
        // with g = 2 it becomes 32 and x becomes 328, which BendAtPress would fold to 32 again.
        bend += g;
        parent.RotateEulerInSpace(Vector3(-g, 0.0f, 0.0f), Space::Self);
    }
    // Clears the parent's local z on every move, including those where the bend was refused, so no
    // roll builds up.
    const Vector3 angles = parent.get_localEulerAngles();
    parent.set_localEulerAngles(Vector3(angles.x, angles.y, 0.0f));
}

void PartDragController142::PressEnded()
{
    if (!dragging)
        return;
    dragging = false;
    if (IsBeyondMenuModes())
        RestoreMaterials();
    SetEditorFeedback(FrameEditorId::B, kFeedbackCode, kReleaseAlpha);
    // Runs after the last move has cleared z, so the comparison sees the pose the user ends with.
    RecordIfTurned(RequirePresent(Above(this, 1)), startRotation, *undoRotations);
    SetDragBehaviourEnabled(false);
    Unsubscribe(FrameEditorId::B);
}

void PartDragController142::OnFrameChanged()
{
    // Splits a drag that spans a frame change into two records. bend is left alone, since the
    // parent itself has not moved.
    if (RecordIfTurned(RequirePresent(Above(this, 1)), startRotation, *undoRotations))
        startRotation = RequirePresent(Above(this, 1)).get_rotation();
}

void PartDragController142::Undo()
{
    SetCurrentFrameEdited(FrameEditorId::B);
    // bend is not updated here; the next press derives it from the restored angle.
    RequirePresent(Above(this, 1)).set_rotation(undoRotations->Pop());
    GetFrameEditorLink().NotifyPartEditing(this);
    ClearUndoInProgress(ChooseEditor(EditorChoice::FirstSceneName));
}

// ---- PartDragController162 ----

void PartDragController162::Describe(managed::ClassBuilder<PartDragController162>& d)
{
    using namespace managed;
    d.Name(kManipulationNamespace, "PartDragController162", kAppAssembly).Flags(kTypeSealed);
    d.Field("undoRotations", &PartDragController162::undoRotations, kFieldPrivate | kFieldNotSerialized);
    d.Field("startRotation", &PartDragController162::startRotation, kFieldPrivate | kFieldNotSerialized);
    d.Field("axesLogged", &PartDragController162::axesLogged, kFieldPrivate | kFieldNotSerialized);
    DescribePointerEntries(d);
    d.Method<&PartDragController162::RotateAboutCamera>("RotateAboutCamera").Params({"a", "b"});
    d.Method<&PartDragController162::Start>("Start", kMethodPrivate);
    d.Method<&PartDragController162::Update>("Update", kMethodPrivate);
    d.Method<&PartDragController162::OnDisable>("OnDisable", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(PartDragController162)

PartDragController162::PartDragController162() : undoRotations(managed::New<RotationStack>()) {}

void PartDragController162::Start()
{
    // This is the one controller of the five that sets highlightObject itself, to its own object.
    highlightObject = get_gameObject();
    SetUpMember(IsEarlyPoseMode(), false, kRingGain);
}

void PartDragController162::Update() {}

void PartDragController162::OnDisable()
{
    Unsubscribe(FrameEditorId::B);
}

void PartDragController162::PressBegan()
{
    if (MoreThanOneTouch())
        return;
    dragging = true;
    // Allows one log line per press; RotateAboutCamera sets the flag at its first call.
    axesLogged = false;
    SetCurrentFrameEdited(FrameEditorId::B);
    Subscribe(FrameEditorId::B);
    // The controller's own transform is the part being turned, so no parent is looked up.
    startRotation = Posing::TransformOf(this)->get_rotation();
    SetDragBehaviourEnabled(true);
    if (IsEarlyPoseMode())
        ShowSelection(false);
    else
        Highlight();
    SetEditorFeedback(FrameEditorId::B, kFeedbackCode, kPressAlpha);
    ResetRing();
}

void PartDragController162::PressMoved()
{
    if (MoreThanOneTouch() || !dragging)
        return;
    // The raw amounts h and v feed the ring, and the scaled ones feed the turn, so changing
    // kAxisGain alters the turn without altering the amount passed to the ring.
    const auto [h, v, scaledH, scaledV] = ReadDragAxes(kAxisGain);
    if (IsEarlyPoseMode())
        ShowSelection(true);
    SetEditorFeedback(FrameEditorId::B, kFeedbackCode, StepRing(BothAxesAmount(h, v)));
    // Each call carries one angle and leaves the other at zero, so vertical drag is applied in
    // full before horizontal drag. Rotations do not commute, so swapping the calls changes the
    // outcome of a diagonal drag.
    RotateAboutCamera(-scaledV, 0.0f);
    RotateAboutCamera(0.0f, -scaledH);
    Ref<Transform> own = Posing::TransformOf(this);
    // Local y is reset to zero after every move, so whatever part of the two turns shows up as y
    // is dropped and only x and z build up.
    const Vector3 angles = own->get_localEulerAngles();
    own->set_localEulerAngles(Vector3(angles.x, 0.0f, angles.z));
}

// Turns by a first and by b second; an angle of zero makes its turn do nothing.
void PartDragController162::RotateAboutCamera(float a, float b)
{
    Ref<Transform> camera = Posing::TransformOf(viewCamera.Get());
    const Vector3 right = camera->get_right();
    const Vector3 forward = camera->get_forward();
    // Logging here and not in PressBegan reports the axes as they are at the first step.
    if (!axesLogged)
    {
        axesLogged = true;
        // Components of unit vectors print in at most five characters, so the line is about 59
        // characters long, and snprintf would cut off anything beyond the buffer.
        char line[160];
        std::snprintf(line, sizeof(line), "camera right (%.2f, %.2f, %.2f) up (%.2f, %.2f, %.2f)", right.x, right.y, right.z,
                      camera->get_up().x, camera->get_up().y, camera->get_up().z);
        VeltoEngine::Debug::Log(managed::String::Create(line).Get());
    }
    Ref<Transform> own = Posing::TransformOf(this);
    own->RotateAxis(right, a, Space::Self);
    own->RotateAxis(forward, b, Space::Self);
}

void PartDragController162::PressEnded()
{
    if (!dragging)
        return;
    dragging = false;
    SetDragBehaviourEnabled(false);
    // The comparison must use the same transform PressBegan read, the controller's own.
    RecordIfTurned(*Posing::TransformOf(this), startRotation, *undoRotations);
    Unsubscribe(FrameEditorId::B);
    if (!IsEarlyPoseMode())
        RestoreMaterials();
    SetEditorFeedback(FrameEditorId::B, kFeedbackCode, kReleaseAlpha);
}

void PartDragController162::OnFrameChanged()
{
    // Starts a new edit from the current rotation once the earlier part is recorded.
    if (RecordIfTurned(*Posing::TransformOf(this), startRotation, *undoRotations))
        startRotation = Posing::TransformOf(this)->get_rotation();
}

void PartDragController162::Undo()
{
    SetCurrentFrameEdited(FrameEditorId::B);
    // Restores a world rotation to the controller itself; the start rotation stays as it is until
    // the next press takes a new one.
    Posing::TransformOf(this)->set_rotation(undoRotations->Pop());
    GetFrameEditorLink().NotifyPartEditing(this);
    ClearUndoInProgress(ChooseEditor(EditorChoice::FirstSceneName));
}

// ---- PartDragController164 ----

void PartDragController164::Describe(managed::ClassBuilder<PartDragController164>& d)
{
    using namespace managed;
    d.Name(kManipulationNamespace, "PartDragController164", kAppAssembly).Flags(kTypeSealed);
    d.Field("undoRotations", &PartDragController164::undoRotations, kFieldPrivate | kFieldNotSerialized);
    d.Field("startRotation", &PartDragController164::startRotation, kFieldPrivate | kFieldNotSerialized);
    // turnedObject is chosen by Start from the mode and the hierarchy, so it is not serialized.
    d.Field("turnedObject", &PartDragController164::turnedObject, kFieldPrivate | kFieldNotSerialized);
    DescribePointerEntries(d);
    d.Method<&PartDragController164::RotateAboutOwnAxes>("RotateAboutOwnAxes").Params({"a", "b"});
    d.Method<&PartDragController164::Start>("Start", kMethodPrivate);
    d.Method<&PartDragController164::Update>("Update", kMethodPrivate);
    d.Method<&PartDragController164::OnDisable>("OnDisable", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(PartDragController164)

PartDragController164::PartDragController164() : undoRotations(managed::New<RotationStack>()) {}

void PartDragController164::Start()
{
    const int32_t mode = AppMode();
    SetUpMember(mode <= 7, true, kRingGain);
    // Mode 5 turns the controller itself, modes 3, 4, 6 and 7 its parent, and the rest, such as 0
    // to 2 or 8 and up, its grandparent. The choice is made once, so a later change of mode does
    // not move it to another level.
    if (mode == 5)
        turnedObject = Above(this, 0);
    else if (mode == 3 || mode == 4 || mode == 6 || mode == 7)
        turnedObject = Above(this, 1);
    else
        turnedObject = Above(this, 2);
}

void PartDragController164::Update() {}

void PartDragController164::OnDisable()
{
    Unsubscribe(ChooseEditor(EditorChoice::EitherSceneName));
}

void PartDragController164::PressBegan()
{
    if (MoreThanOneTouch())
        return;
    const FrameEditorId editor = ChooseEditor(EditorChoice::EitherSceneName);
    dragging = true;
    if (IsMenuMode())
        ShowSelection(false);
    else
        Highlight();
    Subscribe(editor);
    SetCurrentFrameEdited(editor);
    SetDragBehaviourEnabled(true);
    SetOwnFeedback(kPressAlpha);
    ResetRing();
    // Stored before the first step from whichever level Start chose; recording and undo use the
    // same transform.
    startRotation = RequirePresent(turnedObject).get_rotation();
}

void PartDragController164::PressMoved()
{
    if (MoreThanOneTouch() || !dragging)
        return;
    const auto [h, v, scaledH, scaledV] = ReadDragAxes(kAxisGain);
    if (IsMenuMode())
        ShowSelection(true);
    SetOwnFeedback(StepRing(BothAxesAmount(h, v)));
    // The horizontal turn is applied first. The controller is the turned object or sits below it,
    // so its right axis has already swung by the time the vertical turn reads it.
    RotateAboutOwnAxes(0.0f, -scaledH);
    RotateAboutOwnAxes(-scaledV, 0.0f);
}

void PartDragController164::RotateAboutOwnAxes(float a, float b)
{
    Ref<Transform> own = Posing::TransformOf(this);
    Transform& turned = RequirePresent(turnedObject);
    // The axes come from the controller but the turn goes to turnedObject, in world space. The up
    // axis is read after the first turn, so with both angles nonzero the second turn would follow
    // the tilted axis.
    turned.RotateAxis(own->get_right(), a, Space::World);
    turned.RotateAxis(own->get_up(), b, Space::World);
}

void PartDragController164::PressEnded()
{
    if (!dragging)
        return;
    // Recorded while the editor subscription is still in place; Unsubscribe follows further down.
    RecordIfTurned(RequirePresent(turnedObject), startRotation, *undoRotations);
    dragging = false;
    if (IsBeyondMenuModes())
        RestoreMaterials();
    Unsubscribe(ChooseEditor(EditorChoice::EitherSceneName));
    SetDragBehaviourEnabled(false);
    SetOwnFeedback(kReleaseAlpha);
}

void PartDragController164::OnFrameChanged()
{
    // Without the new start, the release after a frame change would record the whole drag again
    // instead of the remainder.
    if (RecordIfTurned(RequirePresent(turnedObject), startRotation, *undoRotations))
        startRotation = RequirePresent(turnedObject).get_rotation();
}

void PartDragController164::Undo()
{
    const FrameEditorId editor = ChooseEditor(EditorChoice::EitherSceneName);
    SetCurrentFrameEdited(editor);
    // Pops the newest world rotation back onto the level Start chose, so the stack belongs to that
    // one transform.
    RequirePresent(turnedObject).set_rotation(undoRotations->Pop());
    FinishUndo(editor);
}
} // namespace Manipulation
