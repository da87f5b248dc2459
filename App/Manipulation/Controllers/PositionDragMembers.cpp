/*
 * Moves parts under a finger in three variants: one stretches a drawn tether, one lifts a coupled
 * object and pulls a follower along, and one has a rig capture its joints after each step. A press
 * stores the starting state and the finger's world point, each drag step adds the finger's motion
 * since the step before, and the release puts the start on the undo stacks if the part has moved.
 * A frame change in mid-drag records the move so far and begins a new one. Undo pops the newest
 * entry and writes it back. Start does the set-up and has to run before the first press.
 */
#include "App/Manipulation/Controllers/PositionDragMembers.h"

#include <string>

#include "App/Manipulation/Controllers/PartControllersKit.h"
#include "App/Manipulation/Controllers/Present.h"
#include "App/Manipulation/Rig/SegmentFollower.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/String.h"
#include "Host/ManagedRuntime/Cast.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/Core/Material.h"
#include "ScriptingApi/Core/Renderer.h"

namespace Manipulation
{
using managed::Ref;
using VeltoEngine::GameObject;
using VeltoEngine::Quaternion;
using VeltoEngine::Transform;
using VeltoEngine::Vector2;
using VeltoEngine::Vector3;

namespace
{
// The tether drag's undo line, followed by the part.
constexpr const char* kTetherUndoLog = "PartDragController120: undoing the move of ";

// The tether through the object's managed line renderer; an object without
// one draws no tether.
class ManagedTetherLine final : public TetherLineDrawing
{
public:
    Ref<VeltoEngine::Component> FindLine(GameObject* lineObject) override
    {
        if (lineObject == nullptr)
            return Ref<VeltoEngine::Component>();
        // Handed out as a plain Component, the type the drawing interface uses; the setters below
        // cast it back to LineRenderer before they touch it.
        return Ref<VeltoEngine::Component>(lineObject->GetComponent<VeltoEngine::LineRenderer>().Get());
    }
    void SetWidths(VeltoEngine::Component* line, float startWidth, float endWidth) override
    {
        // A component that is not a LineRenderer fails the cast, and the call then does nothing.
        if (Ref<VeltoEngine::LineRenderer> renderer = managed::As<VeltoEngine::LineRenderer>(line))
        {
            renderer->set_startWidth(startWidth);
            renderer->set_endWidth(endWidth);
        }
    }
    void SetEnds(VeltoEngine::Component* line, Vector3 first, Vector3 second) override
    {
        if (Ref<VeltoEngine::LineRenderer> renderer = managed::As<VeltoEngine::LineRenderer>(line))
        {
            // Position 0 is the handle's end and position 1 the fixed end, in the order Update
            // passes them.
            renderer->SetPosition(0, first);
            renderer->SetPosition(1, second);
        }
    }
    void SetTextureScale(VeltoEngine::Component* line, Vector2 scale) override
    {
        Ref<VeltoEngine::LineRenderer> renderer = managed::As<VeltoEngine::LineRenderer>(line);
        if (!renderer)
            return;
        // A renderer without a material is passed over, so the stretch is still computed but shows
        // nowhere.
        if (Ref<VeltoEngine::Material> material = renderer->get_material())
            material->set_mainTextureScale(scale);
    }
};

// Holds no state of its own, so one object serves every tether, and the reference SeamDefault
// returns stays valid as long as the program runs.
ManagedTetherLine s_ManagedTetherLine;

Vector3 PartPositionOf(const Ref<GameObject>& object)
{
    return RequireTransform(object).get_position();
}

// The part moves by the finger's world motion since the previous step.
void MoveByFinger(const Ref<GameObject>& part, Vector3 finger, Vector3 previousFinger)
{
    Transform& moved = RequireTransform(part);
    // Equal to the part's position plus the finger's motion, so the part keeps its offset from the
    // finger instead of jumping under it. With the part at x = 3, the previous finger at 2 and the
    // finger now at 2.5, the result is 2.5 - (2 - 3) = 3.5.
    moved.set_position(finger - (previousFinger - moved.get_position()));
}

// Multiplies the scale the object has now, so a handle of any size or proportion swells and
// shrinks relative to itself.
void ScaleBy(Transform& transform, float factor)
{
    transform.set_localScale(transform.get_localScale() * factor);
}
} // namespace

// The unnamed pointer parameter carries no data: its type alone selects this overload among the
// seams' defaults.
TetherLineDrawing& SeamDefault(const TetherLineDrawing*)
{
    return s_ManagedTetherLine;
}

// ---------------------------------------------------------------------------
// The tether drag.

namespace
{
// The tether drag works with two editor choices: this one decides where the edited and moved flags
// go, while the frame-changed subscription and the feedback go to the fixed editor below. Swapping
// them would send flags or events to the wrong editor.
constexpr EditorChoice kTetherFlagEditor = EditorChoice::FirstSceneName;
constexpr FrameEditorId kTetherEventEditor = FrameEditorId::B;
} // namespace

// The strings are the names the methods are registered under, apart from the C++ names. The three
// press methods appear twice, once under their own names and once as cursor messages, so both
// routes run the same code.
void PartDragController120::Describe(managed::ClassBuilder<PartDragController120>& d)
{
    using namespace managed;
    d.Name(kManipulationNamespace, "PartDragController120", kAppAssembly).Flags(kTypeSealed);
    d.Field("undoPartPositions", &PartDragController120::undoPartPositions, kFieldPrivate | kFieldNotSerialized);
    d.Field("startPartPosition", &PartDragController120::startPartPosition, kFieldPrivate | kFieldNotSerialized);
    d.Field("part", &PartDragController120::part, kFieldPrivate | kFieldNotSerialized);
    d.Field("tetherLine", &PartDragController120::tetherLine, kFieldPrivate | kFieldNotSerialized);
    d.Field("restLength", &PartDragController120::restLength, kFieldPrivate | kFieldNotSerialized);
    d.Field("stretch", &PartDragController120::stretch, kFieldPrivate | kFieldNotSerialized);
    // The one field here that is registered public and without the not-serialized flag. The part
    // is not set from outside: Start takes it from the handle's parent.
    d.Field("tetherEnd", &PartDragController120::tetherEnd, kFieldPublic);
    d.Method<&PartDragController120::PressBegan>("PressBegan");
    d.Method<&PartDragController120::PressMoved>("PressMoved");
    d.Method<&PartDragController120::PressEnded>("PressEnded");
    d.Method<&PartDragController120::OnFrameChanged>("OnFrameChanged", kMethodPublic | kMethodVirtual);
    d.Method<&PartDragController120::Undo>("Undo", kMethodPublic | kMethodVirtual);
    // The engine's pointer messages.
    d.Method<&PartDragController120::PressBegan>("OnCursorPress", kMethodPrivate);
    d.Method<&PartDragController120::PressMoved>("OnCursorDrag", kMethodPrivate);
    d.Method<&PartDragController120::PressEnded>("OnCursorRelease", kMethodPrivate);
    d.Method<&PartDragController120::Start>("Start", kMethodPrivate);
    d.Method<&PartDragController120::Update>("Update", kMethodPrivate);
    d.Method<&PartDragController120::OnDisable>("OnDisable", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(PartDragController120)

PartDragController120::PartDragController120() : undoPartPositions(managed::New<PositionStack>()) {}

bool PartDragController120::ShowsSelection()
{
    // Modes up to 4, and 6 and 7, use the selection display; mode 5 and those from 8 up use the
    // highlight. The test is made afresh at each call.
    const int32_t mode = AppMode();
    return mode < 5 || mode == 6 || mode == 7;
}

void PartDragController120::Start()
{
    if (ShowsSelection())
        FindSelectionHud();
    FindEditorAndViewCamera();
    Ref<Transform> own = Posing::TransformOf(this);
    // The handle is a child of the part it drags, so moving the part carries the handle, and with
    // it the near end of the tether.
    part = RequirePresent(own->get_parent()).get_gameObject();
    TetherLineDrawing& drawing = GetTetherLineDrawing();
    tetherLine = drawing.FindLine(get_gameObject().Get());
    drawing.SetWidths(tetherLine.Get(), kLineWidth, kLineWidth);
    // Measured once, in world units, as the length at which stretch is 1. The handle and the
    // tether's end must therefore stand at their resting places when Start runs.
    restLength = Vector3::Distance(own->get_position(), PartPositionOf(tetherEnd));
    TakeRestMaterials();
    LoadHighlightMaterial();
    SetUpRing(kRingGain);
}

// Runs whether or not a drag is on, so the tether also follows when an undo or anything else moves
// the part or the fixed end.
void PartDragController120::Update()
{
    const Vector3 own = Posing::TransformOf(this)->get_position();
    const Vector3 end = PartPositionOf(tetherEnd);
    TetherLineDrawing& drawing = GetTetherLineDrawing();
    drawing.SetEnds(tetherLine.Get(), own, end);
    // A handle set up on the tether's end has no length to stretch from:
    // its texture keeps its own scale.
    stretch = restLength > 0.0f ? Vector3::Distance(own, end) / restLength : 1.0f;
    // Only the scale along x changes. With a rest length of 2 and a present length of 3 the
    // stretch is 1.5, and the texture repeats one and a half times as often along the line.
    drawing.SetTextureScale(tetherLine.Get(), Vector2(stretch, 1.0f));
}

void PartDragController120::OnDisable()
{
    // Covers a handle disabled in mid-drag, when no release has removed the subscription. After an
    // ordinary release it runs a second time.
    Unsubscribe(kTetherEventEditor);
}

void PartDragController120::PressBegan()
{
    // A press with a second finger down is refused before any state changes; dragging stays as it
    // was, and the tests in PressMoved and PressEnded rely on that.
    if (MoreThanOneTouch())
        return;
    dragging = true;
    Subscribe(kTetherEventEditor);
    // Keep the depth ahead of the first finger conversion below. All three drags set it from the
    // part's position at the press and leave it alone while the part moves.
    depth = DistanceToViewCamera(PartPositionOf(part));
    startPartPosition = PartPositionOf(part);
    previousFingerPoint = TouchToWorld();
    ScaleBy(*Posing::TransformOf(this), kHeldScale);
    SetCurrentFrameEdited(ChooseEditor(kTetherFlagEditor));
    SetDragBehaviourEnabled(true);
    SetEditorFeedback(kTetherEventEditor, kFeedbackCode, kPressAlpha);
    ResetRing();
    // In the display modes a press hides the display, and PressMoved shows it once the finger has
    // really moved, so a mere tap leaves it hidden. The other modes highlight at once.
    if (ShowsSelection())
        ShowSelection(false);
    else
        Highlight();
}

void PartDragController120::PressMoved()
{
    if (MoreThanOneTouch() || !dragging)
        return;
    fingerPoint = TouchToWorld();
    if (fingerPoint != previousFingerPoint && ShowsSelection())
        ShowSelection(true);
    // The distance needs the previous finger point, so this and the move below must come before
    // that point is overwritten at the end of the step.
    SetEditorFeedback(kTetherEventEditor, kFeedbackCode, StepRing(Vector3::Distance(fingerPoint, previousFingerPoint)));
    GetFrameEditor(ChooseEditor(kTetherFlagEditor)).SetPartMoved(editorObject.Get());
    MoveByFinger(part, fingerPoint, previousFingerPoint);
    previousFingerPoint = fingerPoint;
}

void PartDragController120::PressEnded()
{
    if (!dragging)
        return;
    // Without this a later release (after a press that was refused) would
    // shrink the handle again and record against a stale start.
    dragging = false;
    ScaleBy(*Posing::TransformOf(this), kReleasedScale);
    // The start goes in, not the present position: undo needs the place the part came from.
    RecordIfMoved(RequireTransform(part), startPartPosition, *undoPartPositions);
    Unsubscribe(kTetherEventEditor);
    SetDragBehaviourEnabled(false);
    SetEditorFeedback(kTetherEventEditor, kFeedbackCode, kReleaseAlpha);
    if (IsBeyondMenuModes())
        RestoreMaterials();
}

void PartDragController120::OnFrameChanged()
{
    // After a recording, the present position becomes the new start, so the release records only
    // the motion made since the frame change. If nothing was recorded, the start still holds.
    if (RecordIfMoved(RequireTransform(part), startPartPosition, *undoPartPositions))
        startPartPosition = PartPositionOf(part);
}

void PartDragController120::Undo()
{
    const FrameEditorId editor = ChooseEditor(kTetherFlagEditor);
    SetCurrentFrameEdited(editor);
    GameObject& moved = RequirePresent(part);
    const std::string line = std::string(kTetherUndoLog) + managed::String::ToUTF8(moved.ToString().Get()).c_str();
    VeltoEngine::Debug::Log(managed::String::Create(line.c_str()).Get());
    // The flag is set and the line logged before the pop. With an empty history the pop raises its
    // error here, so the part stays where it is and FinishUndo is not reached.
    RequireTransform(part).set_position(undoPartPositions->Pop());
    FinishUndo(editor);
}

// ---------------------------------------------------------------------------
// The coupled lift.

namespace
{
// Unlike the tether drag, this class uses a single choice for flags, subscription and release, and
// asks for it anew wherever it is needed instead of storing the answer.
constexpr EditorChoice kLiftEditor = EditorChoice::EitherSceneName;
} // namespace

// The part, the coupled object and the follower are registered public, since nothing in this class
// looks them up. The start positions and stacks are working state and are not serialized.
void PartDragController05::Describe(managed::ClassBuilder<PartDragController05>& d)
{
    using namespace managed;
    d.Name(kManipulationNamespace, "PartDragController05", kAppAssembly).Flags(kTypeSealed);
    d.Field("undoPartPositions", &PartDragController05::undoPartPositions, kFieldPrivate | kFieldNotSerialized);
    d.Field("undoCoupledPositions", &PartDragController05::undoCoupledPositions, kFieldPrivate | kFieldNotSerialized);
    d.Field("undoFollowerPositions", &PartDragController05::undoFollowerPositions, kFieldPrivate | kFieldNotSerialized);
    d.Field("lastPartPosition", &PartDragController05::lastPartPosition, kFieldPrivate | kFieldNotSerialized);
    d.Field("startPartPosition", &PartDragController05::startPartPosition, kFieldPrivate | kFieldNotSerialized);
    d.Field("startCoupledPosition", &PartDragController05::startCoupledPosition, kFieldPrivate | kFieldNotSerialized);
    d.Field("startFollowerPosition", &PartDragController05::startFollowerPosition, kFieldPrivate | kFieldNotSerialized);
    d.Field("part", &PartDragController05::part, kFieldPublic);
    d.Field("coupledObject", &PartDragController05::coupledObject, kFieldPublic);
    d.Field("followerObject", &PartDragController05::followerObject, kFieldPublic);
    d.Field("liftStep", &PartDragController05::liftStep, kFieldPrivate | kFieldNotSerialized);
    // Not serialized and not assigned by any method here, so each instance begins with the 1.0 of
    // its declaration.
    d.Field("couplingGain", &PartDragController05::couplingGain, kFieldPrivate | kFieldNotSerialized);
    d.Method<&PartDragController05::PressBegan>("PressBegan");
    d.Method<&PartDragController05::BeginDragAt>("BeginDragAt").Params({"x", "y"});
    d.Method<&PartDragController05::PressMoved>("PressMoved");
    d.Method<&PartDragController05::DragTo>("DragTo").Params({"x", "y"});
    d.Method<&PartDragController05::EndDrag>("EndDrag");
    d.Method<&PartDragController05::OnFrameChanged>("OnFrameChanged", kMethodPublic | kMethodVirtual);
    d.Method<&PartDragController05::Undo>("Undo", kMethodPublic | kMethodVirtual);
    // The engine's pointer messages.
    d.Method<&PartDragController05::PressBegan>("OnCursorPress", kMethodPrivate);
    d.Method<&PartDragController05::PressMoved>("OnCursorDrag", kMethodPrivate);
    d.Method<&PartDragController05::EndDrag>("OnCursorRelease", kMethodPrivate);
    d.Method<&PartDragController05::Start>("Start", kMethodPrivate);
    d.Method<&PartDragController05::OnDisable>("OnDisable", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(PartDragController05)

PartDragController05::PartDragController05()
    : undoPartPositions(managed::New<PositionStack>()), undoCoupledPositions(managed::New<PositionStack>()),
      undoFollowerPositions(managed::New<PositionStack>())
{
}

void PartDragController05::Start()
{
    SetUpMember(IsUpToFrameEditorMode(), true, kRingGain);
}

void PartDragController05::OnDisable()
{
    Unsubscribe(ChooseEditor(kLiftEditor));
}

void PartDragController05::PressBegan()
{
    if (MoreThanOneTouch())
        return;
    const Vector2 touch = FirstTouchPosition();
    BeginAt(touch.x, touch.y);
}

// The scripted way in. It takes screen coordinates like those of a touch but skips the finger
// count, so a sequence can begin a drag with no finger on the screen.
void PartDragController05::BeginDragAt(float x, float y)
{
    BeginAt(x, y);
}

// The three starts are always taken together, so that one recorded step describes a single moment
// for all three objects.
void PartDragController05::TakeStarts()
{
    startPartPosition = PartPositionOf(part);
    startCoupledPosition = PartPositionOf(coupledObject);
    startFollowerPosition = PartPositionOf(followerObject);
}

void PartDragController05::BeginAt(float x, float y)
{
    const FrameEditorId editor = ChooseEditor(kLiftEditor);
    dragging = true;
    Subscribe(editor);
    depth = DistanceToViewCamera(PartPositionOf(part));
    SetCurrentFrameEdited(editor);
    previousFingerPoint = ScreenToWorld(x, y);
    TakeStarts();
    // Begins at the press position, so the first step lifts the coupled object only by motion made
    // after the press, not by a difference left from an earlier drag.
    lastPartPosition = startPartPosition;
    liftStep = 0.0f;
    ShowOwnPress();
}

void PartDragController05::PressMoved()
{
    if (MoreThanOneTouch() || !dragging)
        return;
    const Vector2 touch = FirstTouchPosition();
    StepTo(touch.x, touch.y);
}

// Makes neither of the tests PressMoved makes. BeginDragAt has to come first, as it sets the
// previous finger point and the last part position that the step measures from.
void PartDragController05::DragTo(float x, float y)
{
    StepTo(x, y);
}

void PartDragController05::StepTo(float x, float y)
{
    fingerPoint = ScreenToWorld(x, y);
    GetFrameEditor(ChooseEditor(kLiftEditor)).SetPartMoved(editorObject.Get());
    if (fingerPoint != previousFingerPoint && IsUpToFrameEditorMode())
        ShowSelection(true);
    MoveByFinger(part, fingerPoint, previousFingerPoint);
    // The follower is updated after the part has moved, so it follows the new place and not that
    // of the step before.
    RequirePresent(RequirePresent(followerObject).GetComponent<SegmentFollower>()).Follow();
    SetOwnFeedback(StepRing(Vector3::Distance(fingerPoint, previousFingerPoint)));
    previousFingerPoint = fingerPoint;
    const Vector3 partPosition = PartPositionOf(part);
    // Only motion along x counts, and its sign is kept. With a gain of 1, a part going from x = 1
    // to 1.25 raises the coupled object by 0.25, and going back lowers it by the same amount.
    liftStep = (partPosition.x - lastPartPosition.x) * couplingGain;
    Transform& coupled = RequireTransform(coupledObject);
    Vector3 lifted = coupled.get_position();
    lifted.y += liftStep;
    coupled.set_position(lifted);
    // Moved on at each step, so the lifts add up to the part's whole motion along x times the
    // gain, with nothing counted twice.
    lastPartPosition = partPosition;
}

// The part alone decides whether there is a step to record. The three stacks get one entry each or
// none, which keeps them equally deep; Undo depends on that when it pops one from each.
bool PartDragController05::RecordIfMoved()
{
    if (!(startPartPosition != PartPositionOf(part)))
        return false;
    undoPartPositions->Push(startPartPosition);
    undoCoupledPositions->Push(startCoupledPosition);
    undoFollowerPositions->Push(startFollowerPosition);
    RecordUndoStep();
    return true;
}

// Ends both touch and scripted drags. A release without a drag, or a second one, returns at the
// test and records nothing.
void PartDragController05::EndDrag()
{
    if (!dragging)
        return;
    dragging = false;
    RecordIfMoved();
    EndOwnRelease(ChooseEditor(kLiftEditor));
}

// With the part dragged from x = 0 to 3, a frame change pushes 0 and makes 3 the new start; a
// release at 5 then pushes 3. Two undos go back to 3 and then to 0. The last part position needs
// no change, as each step already brings it up to date.
void PartDragController05::OnFrameChanged()
{
    // The follower's start is retaken with the others, so that the next
    // recording holds where it stood when this one ended.
    if (RecordIfMoved())
        TakeStarts();
}

void PartDragController05::Undo()
{
    const FrameEditorId editor = ChooseEditor(kLiftEditor);
    SetCurrentFrameEdited(editor);
    RequireTransform(part).set_position(undoPartPositions->Pop());
    // The coupled object and the follower get their world positions after the part's, so they end
    // at the recorded places even if moving the part carries them along.
    RequireTransform(coupledObject).set_position(undoCoupledPositions->Pop());
    RequireTransform(followerObject).set_position(undoFollowerPositions->Pop());
    FinishUndo(editor);
}

// ---------------------------------------------------------------------------
// The drag with the rig's capture.

namespace
{
constexpr EditorChoice kRigDragEditor = EditorChoice::EitherSceneName;
} // namespace

void PartDragController121::Describe(managed::ClassBuilder<PartDragController121>& d)
{
    using namespace managed;
    d.Name(kManipulationNamespace, "PartDragController121", kAppAssembly).Flags(kTypeSealed);
    d.Field("undoPartPositions", &PartDragController121::undoPartPositions, kFieldPrivate | kFieldNotSerialized);
    d.Field("undoJointARotations", &PartDragController121::undoJointARotations, kFieldPrivate | kFieldNotSerialized);
    d.Field("undoJointBRotations", &PartDragController121::undoJointBRotations, kFieldPrivate | kFieldNotSerialized);
    d.Field("startPartPosition", &PartDragController121::startPartPosition, kFieldPrivate | kFieldNotSerialized);
    d.Field("startJointARotation", &PartDragController121::startJointARotation, kFieldPrivate | kFieldNotSerialized);
    d.Field("startJointBRotation", &PartDragController121::startJointBRotation, kFieldPrivate | kFieldNotSerialized);
    d.Field("part", &PartDragController121::part, kFieldPublic);
    d.Field("trackedJointA", &PartDragController121::trackedJointA, kFieldPublic);
    d.Field("trackedJointB", &PartDragController121::trackedJointB, kFieldPublic);
    d.Field("rigObject", &PartDragController121::rigObject, kFieldPrivate | kFieldNotSerialized);
    d.Method<&PartDragController121::PressBegan>("PressBegan");
    d.Method<&PartDragController121::PressMoved>("PressMoved");
    d.Method<&PartDragController121::PressEnded>("PressEnded");
    d.Method<&PartDragController121::OnFrameChanged>("OnFrameChanged", kMethodPublic | kMethodVirtual);
    d.Method<&PartDragController121::Undo>("Undo", kMethodPublic | kMethodVirtual);
    // The engine's pointer messages.
    d.Method<&PartDragController121::PressBegan>("OnCursorPress", kMethodPrivate);
    d.Method<&PartDragController121::PressMoved>("OnCursorDrag", kMethodPrivate);
    d.Method<&PartDragController121::PressEnded>("OnCursorRelease", kMethodPrivate);
    d.Method<&PartDragController121::Start>("Start", kMethodPrivate);
    d.Method<&PartDragController121::OnDisable>("OnDisable", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(PartDragController121)

PartDragController121::PartDragController121()
    : undoPartPositions(managed::New<PositionStack>()), undoJointARotations(managed::New<RotationStack>()),
      undoJointBRotations(managed::New<RotationStack>())
{
}

void PartDragController121::Start()
{
    if (IsUpToFrameEditorMode())
        FindSelectionHud();
    FindEditorAndViewCamera();
    // The rig is found by its tag before the first capture below, which reads this reference.
    rigObject = GameObject::FindWithTag(managed::String::Create(ContentNames::kFigureRigTag).Get());
    CaptureRig();
    TakeRestMaterials();
    LoadHighlightMaterial();
    FindFeedbackGraphic();
    SetUpRing(kRingGain);
}

void PartDragController121::OnDisable()
{
    Unsubscribe(ChooseEditor(kRigDragEditor));
}

void PartDragController121::CaptureRig()
{
    CaptureJointPointsOf(rigObject);
}

// The joints are stored as local rotations, their turn relative to their parents, and Undo writes
// them back the same way. The part is stored as a world position.
void PartDragController121::TakeStarts()
{
    startPartPosition = PartPositionOf(part);
    startJointARotation = RequireTransform(trackedJointA).get_localRotation();
    startJointBRotation = RequireTransform(trackedJointB).get_localRotation();
}

void PartDragController121::PressBegan()
{
    if (MoreThanOneTouch())
        return;
    const FrameEditorId editor = ChooseEditor(kRigDragEditor);
    dragging = true;
    Subscribe(editor);
    depth = DistanceToViewCamera(PartPositionOf(part));
    SetCurrentFrameEdited(editor);
    previousFingerPoint = TouchToWorld();
    TakeStarts();
    // Comes after TakeStarts, so the starts hold the pose from before this capture.
    CaptureRig();
    ShowOwnPress();
}

void PartDragController121::PressMoved()
{
    if (MoreThanOneTouch() || !dragging)
        return;
    fingerPoint = TouchToWorld();
    if (fingerPoint != previousFingerPoint && IsUpToFrameEditorMode())
        ShowSelection(true);
    GetFrameEditor(ChooseEditor(kRigDragEditor)).SetPartMoved(editorObject.Get());
    MoveByFinger(part, fingerPoint, previousFingerPoint);
    SetOwnFeedback(StepRing(Vector3::Distance(fingerPoint, previousFingerPoint)));
    previousFingerPoint = fingerPoint;
    // Last in the step, so the rig captures with the part already at its new place.
    CaptureRig();
}

// Joints that turned while the part stayed put record nothing. When the part has moved, all three
// stacks grow by one, so that their newest entries belong to the same step.
bool PartDragController121::RecordIfMoved()
{
    if (!(startPartPosition != PartPositionOf(part)))
        return false;
    undoPartPositions->Push(startPartPosition);
    undoJointARotations->Push(startJointARotation);
    undoJointBRotations->Push(startJointBRotation);
    RecordUndoStep();
    return true;
}

void PartDragController121::PressEnded()
{
    if (!dragging)
        return;
    dragging = false;
    RecordIfMoved();
    // The recording comes before the closing work, while the start values are still those of this
    // drag.
    EndOwnRelease(ChooseEditor(kRigDragEditor));
}

void PartDragController121::OnFrameChanged()
{
    // Both joint rotations are retaken along with the part, so the next entry holds the pose at
    // the frame change and not the one at the press.
    if (RecordIfMoved())
        TakeStarts();
}

void PartDragController121::Undo()
{
    const FrameEditorId editor = ChooseEditor(kRigDragEditor);
    SetCurrentFrameEdited(editor);
    // Popped into locals because each pass of the loop below writes them again. With an empty
    // history the first pop raises its error before the part or a joint has moved.
    const Quaternion jointA = undoJointARotations->Pop();
    const Quaternion jointB = undoJointBRotations->Pop();
    RequireTransform(part).set_position(undoPartPositions->Pop());
    // The rig takes the restored part, then the joints turn back, twice
    // over, so that driven objects placed from the turned joints settle.
    for (int pass = 0; pass < 2; ++pass)
    {
        CaptureRig();
        CaptureRig();
        // Written after the captures in each pass, so the recorded turns have the last word: after
        // four captures in all, the joints end at exactly the popped rotations.
        RequireTransform(trackedJointA).set_localRotation(jointA);
        RequireTransform(trackedJointB).set_localRotation(jointB);
    }
    FinishUndo(editor);
}
} // namespace Manipulation
