/*
 * Drives one drag controller through press, drag and release and checks the scene objects, the
 * calls it makes to its services and its undo stacks. The fixture builds a small arm: a handle, a
 * pivot, a moved object below the pivot and a reference that the moved object is placed on at each
 * press. Pointer messages go to the controller, and a recording set of services logs its calls as
 * strings, which Take hands over and clears. Most tests run a frame between press and drag,
 * because the pivot rotation to hold is taken at the frame after the press.
 */
#include <cmath>
#include <string>
#include <vector>

#include "App/Frames/FrameEditorB.h"
#include "App/Frames/FrameEditorLink.h"
#include "App/Frames/FrameSnapshot.h"
#include "App/Frames/FramesTexts.h"
#include "App/Manipulation/Controllers/PartDragController01.h"
#include "App/Manipulation/Controllers/Tests/PartDragTestSupport.h"
#include "App/Posing/Components/BipedFigureBuilder.h"
#include "App/Posing/Components/BipedIkComponent.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Statics.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/UI/Graphic.h"
#include "ScriptingApi/UI/Text.h"

namespace partdragtest
{
namespace
{
using managed::Ref;
using Manipulation::FrameEditorId;
using Manipulation::PartDragController01;
using VeltoEngine::Quaternion;
using VeltoEngine::Vector3;
using Calls = std::vector<std::string>;

// With this turn rate a handle travel of 0.25 turns by 90 degrees.
constexpr float kQuarterTurnRate = 90.0f / 0.25f;

// The geometry keeps results easy to work out by hand: the moved object hangs one unit below the
// pivot at (0, 2, 0), so a turn about the pivot's right axis swings it on a circle of radius 1.
class PartDragController01Test : public PartDragTest
{
protected:
    void SetUp() override
    {
        PartDragTest::SetUp();
        m_Camera = MakeCamera(Vector3f(0, 0, -8));
        m_Object = &MakeGameObject("Part Controller");
        m_Controller = AddScriptOf<PartDragController01>(*m_Object);
        GameObject& holder = MakeGameObject("Drag Marker");
        m_Indicator = AddScriptOf<DragIndicator>(holder);
        // Starts switched off so that a press can be seen to switch it on and a release to switch
        // it off.
        m_Indicator->set_enabled(false);
        m_Handle = &MakeGameObject("Handle", nullptr, Vector3f(0, 0, 0));
        m_Pivot = &MakeGameObject("Shoulder", nullptr, Vector3f(0, 2, 0));
        m_Moved = &MakeGameObject("Upper Arm", nullptr, Vector3f(0, 1, 0));
        // Stands exactly where the moved object does, so the placement at the press causes no jump
        // unless a test moves one of them.
        m_Reference = &MakeGameObject("Arm Rest", nullptr, Vector3f(0, 1, 0));
        GameObject& highlighted = MakeGameObject("Arm Mesh");
        m_Controller->viewCamera = m_Camera;
        m_Controller->editorObject = GameObjectShell(MakeGameObject("Frame Editor"));
        m_Controller->dragBehaviourHolder = GameObjectShell(holder);
        m_Controller->highlightObject = GameObjectShell(highlighted);
        m_Controller->handle = TransformShell(*m_Handle);
        m_Controller->pivotJoint = TransformShell(*m_Pivot);
        m_Controller->movedObject = TransformShell(*m_Moved);
        m_Controller->referenceObject = TransformShell(*m_Reference);
        m_Controller->highlightMaterial = managed::New<VeltoEngine::Material>();
        m_Rest = managed::New<VeltoEngine::Material>();
        m_Controller->restMaterials = managed::NewArray<Ref<VeltoEngine::Material>>(2);
        m_Controller->restMaterials->Data()[0] = m_Rest;
        m_Controller->restMaterials->Data()[1] = m_Rest;
        // The services and the controller share one array object. Tests compare the array's
        // identity to tell whether the rest materials are in place, so a copy would break them.
        m_Services.materials = m_Controller->restMaterials;
        m_Controller->turnRate = kQuarterTurnRate;
        // A vertical axis of 1 gives the turn a positive sign; at 0 a drag would move the handle
        // without turning anything.
        SetDragAxes(0.0f, 1.0f);
        Frame();
        // Drops whatever setup logged, so the first Take in a test holds only calls that the test
        // caused.
        m_Services.Take();
    }

    // A press at (64, 64): the finger at (1, 1) in the world, 8 in front of
    // the camera.
    void Press()
    {
        SetTouches(1, 64.0f, 64.0f);
        SendPointerMessage(*m_Object, "OnCursorPress");
    }
    // 16 pixels up from the press: the handle travels 0.25.
    void DragUp()
    {
        SetTouches(1, 64.0f, 80.0f);
        SendPointerMessage(*m_Object, "OnCursorDrag");
    }
    void Release() { SendPointerMessage(*m_Object, "OnCursorRelease"); }

    Vector3 MovedPosition() { return TransformShell(*m_Moved)->get_position(); }
    Quaternion MovedRotation() { return TransformShell(*m_Moved)->get_rotation(); }
    // The log names the controller by its transform's instance id, not by that of its game object
    // or script.
    std::string OwnId() { return std::to_string(TransformShell(*m_Object)->GetInstanceID()); }
    static void ExpectNear(Vector3 actual, float x, float y, float z)
    {
        EXPECT_NEAR(actual.x, x, 1e-5f);
        EXPECT_NEAR(actual.y, y, 1e-5f);
        EXPECT_NEAR(actual.z, z, 1e-5f);
    }
    static void ExpectSameRotation(Quaternion actual, Quaternion expected)
    {
        // A quaternion and its negation describe the same rotation, so the sign of the dot product
        // is ignored: (0, 0, 0, 1) and (0, 0, 0, -1) give -1, which still counts as equal.
        EXPECT_NEAR(std::fabs(Quaternion::Dot(actual, expected)), 1.0f, 1e-6f);
    }

    Ref<VeltoEngine::Camera> m_Camera;
    GameObject* m_Object = nullptr;
    GameObject* m_Handle = nullptr;
    GameObject* m_Pivot = nullptr;
    GameObject* m_Moved = nullptr;
    GameObject* m_Reference = nullptr;
    Ref<PartDragController01> m_Controller;
    Ref<DragIndicator> m_Indicator;
    Ref<VeltoEngine::Material> m_Rest;
};

TEST_F(PartDragController01Test, APressSubscribesMarksTheFrameAndResetsTheFeedback)
{
    // Half a unit above the moved object, so the start position (y 1) and the position taken from
    // the reference (y 1.5) can be told apart below.
    TransformShell(*m_Reference)->set_position(Vector3(0, 1.5f, 0));
    Press();
    // The log also fixes the order: the handler is subscribed before the frame is marked, and the
    // feedback comes last. Its value is the ring's average, 0.15 while all entries are 0.15.
    EXPECT_EQ(m_Services.Take(), (Calls{"B.subscribe", "B.current frame edited", "hud pressed " + OwnId(), "B.feedback T 0.15"}));
    EXPECT_TRUE(m_Controller->dragging);
    EXPECT_TRUE(m_Controller->captureRequested);
    EXPECT_EQ(m_Services.HandlerCount(FrameEditorId::B), 1);
    // The distance along the view from the camera at z -8 to the handle at z 0.
    EXPECT_EQ(m_Controller->depth, 8.0f);
    EXPECT_EQ(m_Controller->previousFingerPoint.x, 1.0f);
    EXPECT_EQ(m_Controller->previousFingerPoint.y, 1.0f);
    // The stored point keeps the depth of 8 in z, not the world z, which is 0 at the handle.
    EXPECT_EQ(m_Controller->previousFingerPoint.z, 8.0f);
    // The moved object's start is where it was; then it takes the
    // reference's place.
    EXPECT_EQ(m_Controller->startPartPosition.y, 1.0f);
    EXPECT_EQ(MovedPosition().y, 1.5f);
    EXPECT_TRUE(m_Indicator->get_enabled());
    // One before the first entry, so the first drag step advances to entry 0.
    EXPECT_EQ(m_Controller->ringIndex, -1);
    for (int i = 0; i < m_Controller->ring->GetLength(); ++i)
        EXPECT_EQ(m_Controller->ring->Data()[i], 0.15f);
}

TEST_F(PartDragController01Test, TwoFingersKeepPressesAndMovesOut)
{
    SetTouches(2, 64.0f, 64.0f);
    SendPointerMessage(*m_Object, "OnCursorPress");
    EXPECT_FALSE(m_Controller->dragging);
    EXPECT_TRUE(m_Services.Take().empty());

    Press();
    m_Services.Take();
    SetTouches(2, 64.0f, 80.0f);
    SendPointerMessage(*m_Object, "OnCursorDrag");
    EXPECT_TRUE(m_Services.Take().empty());
    // The message with two fingers must leave the stored finger point alone as well as the handle.
    // Had it stored y 1.25, the next drag to the same place would travel 0 instead of the 0.25
    // expected below.
    EXPECT_EQ(TransformShell(*m_Handle)->get_position().y, 0.0f);
    // One finger left: the drag goes on.
    DragUp();
    EXPECT_EQ(TransformShell(*m_Handle)->get_position().y, 0.25f);
}

TEST_F(PartDragController01Test, AMoveBeforeAnyPressDoesNothing)
{
    DragUp();
    // A release with no drag under way must not log an edit, feedback or an unsubscribe either.
    Release();
    EXPECT_TRUE(m_Services.Take().empty());
    EXPECT_EQ(TransformShell(*m_Handle)->get_position().y, 0.0f);
}

TEST_F(PartDragController01Test, TheHandleFollowsTheFingerAndTurnsTheObjectAboutThePivot)
{
    Press();
    // The press only requests the pivot's rotation; this frame takes it. Without the frame, the
    // drag would run before the rotation to hold had been captured.
    Frame();
    m_Services.Take();
    DragUp();
    // Entry 0 = travel 0.25 x gain 10 + 0.15; the other 19 still 0.15.
    EXPECT_EQ(m_Controller->ringIndex, 0);
    EXPECT_FLOAT_EQ(m_Controller->ring->Data()[0], 2.65f);
    // The feedback is the average of the whole ring: (2.65 + 19 x 0.15) / 20 = 5.5 / 20 = 0.275.
    EXPECT_EQ(m_Services.Take(), (Calls{"hud moving " + OwnId(), "B.feedback T 0.275"}));
    const Vector3 handle = TransformShell(*m_Handle)->get_position();
    EXPECT_EQ(handle.x, 0.0f);
    EXPECT_EQ(handle.y, 0.25f);
    EXPECT_EQ(handle.z, 0.0f);
    // A quarter turn about the pivot's right axis (world x): from below the
    // pivot to in front of it.
    ExpectNear(MovedPosition(), 0.0f, 2.0f, -1.0f);
    // The object turns along with its swing: the same 90 degrees, from travel 0.25 x rate 360, go
    // into its own rotation.
    ExpectSameRotation(MovedRotation(), Quaternion::AngleAxis(90.0f, Vector3(1, 0, 0)));
    // The finger point advances with each step, so the next drag message is measured from here and
    // not from the press.
    EXPECT_EQ(m_Controller->previousFingerPoint.y, 1.25f);
}

// The turn follows the handle's travel alone: the same drag turns the same
// at 30 frames a second and at 60 (a turn by travel times frame time turned
// half as far at 60).
TEST_F(PartDragController01Test, TheTurnIsTheSameAtEveryFrameRate)
{
    for (const float frameTime : {1.0f / 30.0f, 1.0f / 60.0f})
    {
        SCOPED_TRACE(frameTime);
        // No undo runs in this loop, so the second pass has to be given the starting pose again by
        // hand.
        TransformShell(*m_Moved)->set_position(Vector3(0, 1, 0));
        TransformShell(*m_Moved)->set_rotation(Quaternion::get_identity());
        TransformShell(*m_Handle)->set_position(Vector3(0, 0, 0));
        SetFrameTime(frameTime);
        Press();
        Frame();
        DragUp();
        ExpectNear(MovedPosition(), 0.0f, 2.0f, -1.0f);
        Release();
    }
}

// A part swung about its own joint keeps its place and only turns: the
// release still records the turn and the undo gives it back.
TEST_F(PartDragController01Test, APartTurnedInPlaceRecordsItsTurn)
{
    TransformShell(*m_Moved)->set_position(Vector3(0, 2, 0));
    // The reference has to move too. The press puts the moved object on it, and from (0, 1, 0) the
    // turn would swing the object away instead of leaving it on the pivot.
    TransformShell(*m_Reference)->set_position(Vector3(0, 2, 0));
    Press();
    Frame();
    DragUp();
    ExpectNear(MovedPosition(), 0.0f, 2.0f, 0.0f);
    ExpectSameRotation(MovedRotation(), Quaternion::AngleAxis(90.0f, Vector3(1, 0, 0)));
    Release();
    // The position is the same as at the press, so a check of position alone would have recorded
    // nothing here.
    EXPECT_EQ(m_Services.UndoCount(), 1);
    EXPECT_EQ(m_Controller->undoRotations->GetCount(), 1);
    m_Services.RunNewestUndo();
    ExpectSameRotation(MovedRotation(), Quaternion::get_identity());
}

TEST_F(PartDragController01Test, TheVerticalAxisGivesTheTurnItsSign)
{
    struct Case
    {
        float axis;
        Vector3 expected;
    };
    // The pivot turned by 30 degrees about world up since the press: the
    // turn is about its current right axis, then it gets its held rotation
    // back.
    const float half = 0.5f;
    const float root = std::sqrt(3.0f) / 2.0f;
    // At a yaw of 30 degrees the pivot's right axis is (root, 0, -half). A quarter turn about it
    // takes the offset (0, -1, 0) to (-half, 0, -root), hence the first case once the pivot's
    // height of 2 is added. The second case has an axis of -0.5 and still turns a full quarter the
    // other way: only the sign of the axis counts, not its size.
    const Case cases[] = {
        {1.0f, {-half, 2, -root}},
        {-0.5f, {half, 2, root}},
        // No axis, no turn; the pivot still gets its held rotation.
        {0.0f, {0, 1, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.axis);
        TransformShell(*m_Moved)->set_position(Vector3(0, 1, 0));
        TransformShell(*m_Moved)->set_rotation(Quaternion::get_identity());
        TransformShell(*m_Handle)->set_position(Vector3(0, 0, 0));
        TransformShell(*m_Pivot)->set_rotation(Quaternion::get_identity());
        Press();
        Frame();
        // Turned after the frame that captured the rotation, so the held value is still identity
        // and differs from the current one. The drag has to use the current one for its axis and
        // then restore the held one.
        TransformShell(*m_Pivot)->set_rotation(Quaternion::Euler(0, 30, 0));
        SetDragAxes(0.0f, c.axis);
        DragUp();
        ExpectNear(MovedPosition(), c.expected.x, c.expected.y, c.expected.z);
        ExpectSameRotation(TransformShell(*m_Pivot)->get_rotation(), Quaternion::get_identity());
        Release();
    }
}

TEST_F(PartDragController01Test, AReleaseRecordsAnEditAndUndoPutsEverythingBack)
{
    // A rotation other than identity at the press lets the undo's last step be told apart from a
    // plain reset.
    TransformShell(*m_Pivot)->set_rotation(Quaternion::Euler(0, 0, 10));
    Press();
    Frame();
    DragUp();
    // The pivot moved by something else during the drag is held in place.
    m_Services.Take();
    Release();
    // The edit is logged only because the pose changed. The closing feedback is the same 0.0784 as
    // for a release without a drag, and unsubscribing comes last.
    EXPECT_EQ(m_Services.Take(), (Calls{"link.edited", "B.feedback T 0.0784", "B.unsubscribe"}));
    EXPECT_FALSE(m_Controller->dragging);
    EXPECT_FALSE(m_Indicator->get_enabled());
    EXPECT_EQ(m_Services.HandlerCount(FrameEditorId::B), 0);
    EXPECT_EQ(m_Services.UndoCount(), 1);
    // On the view camera's undo history.
    EXPECT_EQ(m_Camera->get_gameObject()->GetComponent<Manipulation::UndoHistory>()->entries->GetCount(), 1);
    // The three stacks grow together, one entry each per recording, and must stay in step: one
    // undo step takes its position, rotation and pivot rotation from them.
    EXPECT_EQ(m_Controller->undoPositions->GetCount(), 1);
    EXPECT_EQ(m_Controller->undoRotations->GetCount(), 1);
    EXPECT_EQ(m_Controller->undoPivotRotations->GetCount(), 1);

    // The pivot turned afterwards; the undo gives everything back, the
    // pivot 0.05 s later.
    TransformShell(*m_Pivot)->set_rotation(Quaternion::Euler(0, 45, 0));
    // Raised by hand so that the delayed end of the undo can be seen to lower it.
    m_Services.undoInProgress[1] = true;
    m_Services.RunNewestUndo();
    ExpectNear(MovedPosition(), 0.0f, 1.0f, 0.0f);
    ExpectSameRotation(MovedRotation(), Quaternion::get_identity());
    // The edit is taken back in the frames at once, while the pivot still has its later rotation
    // and the undo is not yet reported as finished.
    EXPECT_EQ(m_Services.Take(), (Calls{"B.current frame edited", "link.editing"}));
    ExpectSameRotation(TransformShell(*m_Pivot)->get_rotation(), Quaternion::Euler(0, 45, 0));
    // Two frames fall short of the delay and two more get past it. The checks bracket the moment
    // instead of relying on one exact frame.
    Frame();
    Frame();
    EXPECT_TRUE(m_Services.Take().empty());
    EXPECT_TRUE(m_Services.undoInProgress[1]);
    Frame();
    Frame();
    ExpectSameRotation(TransformShell(*m_Pivot)->get_rotation(), Quaternion::Euler(0, 0, 10));
    EXPECT_EQ(m_Services.Take(), (Calls{"B.undo finished"}));
    EXPECT_FALSE(m_Services.undoInProgress[1]);
    EXPECT_EQ(m_Controller->undoPivotRotations->GetCount(), 0);
}

TEST_F(PartDragController01Test, InTheFirstEditorsScenesTheDragTalksToTheFirstEditor)
{
    // The undo's end goes to the first editor in its first scene only.
    const struct
    {
        const char* scene;
        const char* undoFinished;
    } cases[] = {
        {Frames::FramesTexts::kFirstEditorScenes[0], "A.undo finished"},
        {Frames::FramesTexts::kFirstEditorScenes[1], "B.undo finished"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.scene);
        // Set before the press, so that the subscription, the feedback and the later unsubscribe
        // all go to the same editor.
        SetSceneName(c.scene);
        TransformShell(*m_Moved)->set_position(Vector3(0, 1, 0));
        TransformShell(*m_Handle)->set_position(Vector3(0, 0, 0));
        Press();
        EXPECT_EQ(m_Services.Take(), (Calls{"A.subscribe", "A.current frame edited", "hud pressed " + OwnId(), "A.feedback T 0.15"}));
        EXPECT_EQ(m_Services.HandlerCount(FrameEditorId::A), 1);
        EXPECT_EQ(m_Services.HandlerCount(FrameEditorId::B), 0);
        Frame();
        DragUp();
        Release();
        EXPECT_EQ(m_Services.HandlerCount(FrameEditorId::A), 0);
        m_Services.Take();
        m_Services.RunNewestUndo();
        // Enough frames to outlast the pivot's delay; the finishing call is logged only after it.
        for (int i = 0; i < 4; ++i)
            Frame();
        EXPECT_EQ(m_Services.Take(), (Calls{"A.current frame edited", "link.editing", c.undoFinished}));
    }
}

TEST_F(PartDragController01Test, ADragThatEndsWhereItStartedRecordsNothing)
{
    Press();
    Frame();
    m_Services.Take();
    Release();
    // Compared with a release after a real drag, only the edit is missing. The feedback and the
    // unsubscribe must still happen, or the handler would stay behind.
    EXPECT_EQ(m_Services.Take(), (Calls{"B.feedback T 0.0784", "B.unsubscribe"}));
    EXPECT_EQ(m_Services.UndoCount(), 0);
    EXPECT_EQ(m_Services.HandlerCount(FrameEditorId::B), 0);
    EXPECT_EQ(m_Controller->undoPositions->GetCount(), 0);
}

TEST_F(PartDragController01Test, AFrameChangeMidDragRecordsAndKeepsThePressStart)
{
    Press();
    Frame();
    DragUp();
    m_Services.Take();
    // Both are changed before the frame change is raised, so values taken again differ from those
    // of the press.
    TransformShell(*m_Pivot)->set_rotation(Quaternion::Euler(0, 20, 0));
    TransformShell(*m_Reference)->set_position(Vector3(0, 3, 0));
    m_Services.RaiseFrameChanged(FrameEditorId::B);
    EXPECT_EQ(m_Services.Take(), (Calls{"link.edited"}));
    EXPECT_EQ(m_Services.UndoCount(), 1);
    // The pivot's and reference's starts are taken again, the moved
    // object's stay those of the press.
    ExpectSameRotation(m_Controller->startPivotRotation, Quaternion::Euler(0, 20, 0));
    EXPECT_EQ(m_Controller->referencePosition.y, 3.0f);
    EXPECT_EQ(m_Controller->startPartPosition.y, 1.0f);
    // The release records again against the press.
    Release();
    EXPECT_EQ(m_Services.UndoCount(), 2);
    EXPECT_EQ(m_Controller->undoPositions->GetCount(), 2);
    // The newest entries mix two moments: the position is that of the press (y 1), while the pivot
    // rotation is the 20 degrees taken at the frame change.
    EXPECT_EQ(m_Controller->undoPositions->Peek().y, 1.0f);
    ExpectSameRotation(m_Controller->undoPivotRotations->Peek(), Quaternion::Euler(0, 20, 0));
}

TEST_F(PartDragController01Test, TwoRecordingsUndoNewestFirst)
{
    Press();
    Frame();
    DragUp();
    Release();
    const Vector3 afterFirst = MovedPosition();
    const Quaternion turnedOnce = MovedRotation();
    // The second press starts at the pixel where the first drag ended. From there, 32 pixels up
    // are a travel of 0.5, and 0.5 x 360 is the half turn.
    SetTouches(1, 64.0f, 80.0f);
    SendPointerMessage(*m_Object, "OnCursorPress");
    Frame();
    // The press puts the object back on the reference; half a turn takes
    // it above the pivot.
    SetTouches(1, 64.0f, 112.0f);
    SendPointerMessage(*m_Object, "OnCursorDrag");
    ExpectNear(MovedPosition(), 0.0f, 3.0f, 0.0f);
    Release();
    ASSERT_EQ(m_Services.UndoCount(), 2);
    m_Services.RunNewestUndo();
    // The second drag's start is noted before the press moves the object onto the reference. The
    // newest undo therefore gives back the first drag's result, (0, 2, -1), and not the
    // reference's place, (0, 1, 0).
    ExpectNear(MovedPosition(), afterFirst.x, afterFirst.y, afterFirst.z);
    ExpectSameRotation(MovedRotation(), turnedOnce);
    m_Services.RunNewestUndo();
    ExpectNear(MovedPosition(), 0.0f, 1.0f, 0.0f);
    ExpectSameRotation(MovedRotation(), Quaternion::get_identity());
    EXPECT_EQ(m_Controller->undoPositions->GetCount(), 0);
}

TEST_F(PartDragController01Test, TheAppModeChoosesSelectionDisplayOrHighlight)
{
    struct Case
    {
        int mode;
        bool selection;
        bool restoredAtRelease;
    };
    // Modes 4, 6 and 7 show the selection and leave the materials alone. Modes 5 and 8 highlight,
    // but only 8 puts the rest materials back at the release.
    const Case cases[] = {
        {4, true, false}, {5, false, false}, {6, true, false}, {7, true, false}, {8, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        SetAppMode(c.mode);
        // Mode 5 leaves its highlighted array in place after the release, so each pass has to
        // start from the rest array again.
        m_Services.materials = m_Controller->restMaterials;
        Press();
        const Calls pressed = m_Services.Take();
        // Entry 2 follows the subscribe and the frame mark; it is where the two kinds of display
        // differ.
        EXPECT_EQ(pressed[2], c.selection ? "hud pressed " + OwnId() : "materials");
        const Ref<VeltoEngine::Material> first = m_Services.materials->Data()[0];
        const Ref<VeltoEngine::Material> second = m_Services.materials->Data()[1];
        EXPECT_EQ(first.Get(), c.selection ? m_Rest.Get() : m_Controller->highlightMaterial.Get());
        EXPECT_EQ(second.Get(), c.selection ? m_Rest.Get() : m_Controller->highlightMaterial.Get());
        Release();
        // Compares the arrays themselves, not their entries. Highlighting installs another array
        // and leaves the rest array untouched, so getting the same object back means that it was
        // restored or never replaced.
        EXPECT_EQ(m_Services.materials.Get() == m_Controller->restMaterials.Get(), c.selection || c.restoredAtRelease);
        m_Services.Take();
    }
}

TEST_F(PartDragController01Test, TheScriptedTwinsDriveWithoutTouchesAndReSolveTheFigure)
{
    GameObject& owner = MakeGameObject("Figure");
    Ref<Posing::BipedBoneSet> bones = Posing::BuildBipedFigure(TransformShell(owner).Get(), Posing::BipedFigureOptions());
    Ref<Posing::BipedIkComponent> ik = AddScriptOf<Posing::BipedIkComponent>(owner);
    ik->bones = bones;
    // Keeps the component from solving in its own frame update, so that the hand can only move
    // through the solve that the drag asks for.
    ik->Disable();
    ik->solvers->aim->targetWeight = 0.0f;
    const Vector3 goal = bones->leftHand->get_position() + Vector3(0.0f, 0.2f, 0.1f);
    ik->SetLimbTargetPosition(2, goal.x, goal.y, goal.z);
    ik->SetLimbPositionWeight(2, 1.0f);
    m_Controller->ikComponent = ik;

    // Three touches at an unrelated point would block a pointer message. The scripted calls take
    // their coordinates as arguments and must ignore both the count and the place.
    SetTouches(3, 0.0f, 0.0f);
    // The vertical axis would turn backwards; the scripted move always
    // turns forwards.
    SetDragAxes(0.0f, -1.0f);
    m_Controller->BeginDragAt(64.0f, 64.0f);
    EXPECT_TRUE(m_Controller->dragging);
    Frame();
    // Measured after a frame has run. It is still the full offset to the goal, sqrt(0.2 x 0.2 +
    // 0.1 x 0.1) = about 0.224, which shows that the frame did not solve the figure.
    const float before = Vector3::Distance(bones->leftHand->get_position(), goal);
    m_Controller->DragTo(64.0f, 80.0f);
    ExpectNear(MovedPosition(), 0.0f, 2.0f, -1.0f);
    // The figure followed at once: the hand went most of the way to its
    // goal.
    EXPECT_GT(before, 0.22f);
    EXPECT_LT(Vector3::Distance(bones->leftHand->get_position(), goal), 0.05f);
    m_Controller->EndDrag();
    EXPECT_EQ(m_Services.UndoCount(), 1);
}

TEST_F(PartDragController01Test, TheRingWrapsAfterTwentyStepsAndAveragesOverItsLength)
{
    Press();
    Frame();
    for (int i = 0; i < 21; ++i)
    {
        // Each message is 16 pixels above the last, from 80 up to 400, so each step travels 0.25
        // and writes 0.25 x 10 + 0.15 = 2.65.
        SetTouches(1, 64.0f, 64.0f + static_cast<float>(i + 1) * 16.0f);
        SendPointerMessage(*m_Object, "OnCursorDrag");
    }
    // The index starts at -1: step 1 writes entry 0, step 20 writes entry 19 and step 21 wraps
    // round to entry 0.
    EXPECT_EQ(m_Controller->ringIndex, 0);
    for (int i = 0; i < 20; ++i)
        EXPECT_FLOAT_EQ(m_Controller->ring->Data()[i], 2.65f);
}

TEST_F(PartDragController01Test, MarkDraggingTakesThePivotRotationAtTheNextFrame)
{
    TransformShell(*m_Pivot)->set_rotation(Quaternion::Euler(0, 0, 15));
    // Requests the capture without a press; the rotation is read in the frame that follows, which
    // also clears the request.
    m_Controller->MarkDragging();
    EXPECT_TRUE(m_Controller->captureRequested);
    Frame();
    EXPECT_FALSE(m_Controller->captureRequested);
    ExpectSameRotation(m_Controller->heldPivotRotation, Quaternion::Euler(0, 0, 15));
}
} // namespace
} // namespace partdragtest

namespace partdragtest
{
namespace
{
// With the default services, outside the first editor's scenes and in an
// app mode that highlights (no renderer classes yet, so nothing is tinted),
// a drag turns the part and leaves its undo step on the view camera's undo
// history; the second editor as it is built takes the pose-changed mark and
// the handler for the drag's length, and the controller's frame link marks
// its current frame.
TEST_F(PartDragController01Test, TheDefaultServicesLetADragReachTheSecondEditor)
{
    GameObject& editorObject = MakeGameObject("Second Editor");
    Ref<Frames::FrameEditorB> editor = AddScriptOf<Frames::FrameEditorB>(editorObject);
    // Three snapshots make index 2, the current frame, a valid entry whose edited mark can be
    // checked at the end.
    for (int i = 0; i < 3; ++i)
        editor->frames->Add(managed::New<Frames::FrameSnapshot>());
    editor->frameCount = 2;
    editor->currentFrame = 2;
    editor->poseDirty = false;
    // The feedback graphics the editor colours at the press and release.
    GameObject& feedbackT = MakeGameObject("FeedbackT");
    GameObject& feedbackR = MakeGameObject("FeedbackR");
    AddScriptOf<VeltoEngine::UI::Text>(feedbackT);
    AddScriptOf<VeltoEngine::UI::Text>(feedbackR);
    editor->feedbackGraphicT = GameObjectShell(feedbackT);
    editor->feedbackGraphicR = GameObjectShell(feedbackR);
    editorObject.SetTag(GetTagManager()->StringToTag(Frames::FramesTexts::kFrameEditorTag));
    m_Controller->editorObject = GameObjectShell(editorObject);
    Ref<Frames::FrameEditorLink> link = AddScriptOf<Frames::FrameEditorLink>(*m_Object);
    Frames::FrameEditorBStatics& statics = *managed::GetStatics<Frames::FrameEditorBStatics>();
    // The event is static and outlives a single test. It is emptied so that the one handler
    // counted after the press is this controller's.
    statics.frameChanged = nullptr;
    // Takes the recording services out so that calls reach the real editor and link. The empty
    // call log checked further down confirms that nothing went to the recorder, and the last line
    // puts the services back.
    m_Services.UninstallAll();
    SetAppMode(5);
    Press();
    EXPECT_TRUE(editor->poseDirty);
    ASSERT_TRUE(statics.frameChanged);
    EXPECT_EQ(statics.frameChanged->GetInvocationCount(), 1);
    Frame();
    DragUp();
    Release();
    // The press added the only handler, so removing it at the release leaves the event empty
    // again.
    EXPECT_FALSE(statics.frameChanged);
    ExpectNear(MovedPosition(), 0.0f, 2.0f, -1.0f);
    EXPECT_FALSE(m_Controller->dragging);
    EXPECT_EQ(m_Controller->undoPositions->GetCount(), 1);
    EXPECT_EQ(m_Camera->get_gameObject()->GetComponent<Manipulation::UndoHistory>()->entries->GetCount(), 1);
    EXPECT_TRUE(m_Services.calls.empty());
    EXPECT_TRUE(editor->frames->GetItem(2)->edited);
    EXPECT_EQ(link->editedHistory->GetCount(), 1);
    const VeltoEngine::Color feedback = editor->feedbackGraphicT->GetComponent<VeltoEngine::UI::Graphic>()->get_color();
    EXPECT_EQ(feedback.r, 1.0f);
    EXPECT_LT(feedback.a, 1.0f) << "the editor answers the controller's feedback";
    m_Services.InstallAll();
}
// A highlighted object that draws nothing: the press tints nothing.
TEST_F(PartDragController01Test, WithoutRendererMaterialsThePressTintsNothing)
{
    // A highlighting mode, so the missing materials are the reason that nothing is tinted. The log
    // has neither a materials entry nor a selection entry, and the drag starts all the same.
    SetAppMode(5);
    m_Services.materials = nullptr;
    Press();
    const Calls pressed = m_Services.Take();
    EXPECT_EQ(pressed, (Calls{"B.subscribe", "B.current frame edited", "B.feedback T 0.15"}));
    EXPECT_TRUE(m_Controller->dragging);
    EXPECT_FALSE(m_Controller->workMaterials);
}
} // namespace
} // namespace partdragtest
