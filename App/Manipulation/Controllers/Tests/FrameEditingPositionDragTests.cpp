/*
 * Drives position drags by finger and by script and checks what they move, what they report and
 * what their undos put back. Make attaches a member to the handle, fills its fields, runs one
 * frame for its start and empties the call log; the tests then press, move and release. The
 * services log their calls as text, and Take returns and clears that log, so an expected list
 * covers what happened since the previous Take.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "App/Manipulation/Controllers/FrameEditingPositionDrags.h"
#include "App/Manipulation/Controllers/Present.h"
#include "App/Manipulation/Controllers/Tests/PartDragTestSupport.h"
#include "App/Posing/Components/BipedFigureBuilder.h"
#include "App/Posing/Components/BipedIkComponent.h"
#include "App/Posing/Components/BipedIkSolverSet.h"
#include "App/Posing/Components/PoseOffsetBone.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/TagManager.h"

namespace partdragtest
{
namespace
{
using managed::Ref;
using Manipulation::FrameEditorId;
using Manipulation::PartDragController10;
using Manipulation::PartDragController11;
using Manipulation::PartDragController51;
using VeltoEngine::Vector3;
using Calls = std::vector<std::string>;

// SetUp binds these numbers to their tag names before an object takes one, since an object is
// tagged by number.
constexpr int kBodyDragFigureTagNumber = 20020;
constexpr int kBodyDragHandleTagNumber = 20021;

// The member scene, the highlight material under its resource path, a
// renderer with two materials and the procedural biped with its "Biped IK"
// component on the posed-figure object. Fingers press at (64, 64) on the
// handle `m_Own` and move by world units of 64 pixels.
class PositionDragTest : public PointerDragTest
{
protected:
    void SetUp() override
    {
        PartDragTest::SetUp();
        GetTagManager()->SetTag(kBodyDragFigureTagNumber, ContentNames::kPosedFigureTag);
        GetTagManager()->SetTag(kBodyDragHandleTagNumber, ContentNames::kFigureHandleGroupTag);
        MakeMemberScene();
        m_Highlight = managed::New<VeltoEngine::Material>();
        SetHighlightResource(m_Highlight);
        m_Rest = managed::New<VeltoEngine::Material>();
        m_Services.materials = managed::NewArray<Ref<VeltoEngine::Material>>(2);
        m_Services.materials->Data()[0] = m_Rest;
        m_Services.materials->Data()[1] = m_Rest;
        GameObject& figure = MakeGameObject("Figure");
        figure.SetTag(kBodyDragFigureTagNumber);
        m_Bones = Posing::BuildBipedFigure(TransformShell(figure).Get(), Posing::BipedFigureOptions());
        m_Ik = AddScriptOf<Posing::BipedIkComponent>(figure);
        m_Ik->bones = m_Bones;
        m_Own = &MakeGameObject("Drag Handle");
    }

    // The member on the handle, dragging `target` (11 and 10), set up by its
    // start message.
    template <class T> Ref<T> Make(GameObject* target)
    {
        // The member goes on the current `m_Own`, so a test that wants another handle replaces
        // that pointer first. The fields below are filled before the frame that delivers the start
        // message. Controller 51 reads no target from here, so the argument may be null for it.
        Ref<T> member = AddScriptOf<T>(*m_Own);
        member->highlightObject = GameObjectShell(MakeGameObject("Drag Mesh"));
        if constexpr (!std::is_same_v<T, PartDragController51>)
        {
            member->dragBehaviourHolder = GameObjectShell(*m_DragHolder);
            member->target = GameObjectShell(*target);
        }
        if constexpr (std::is_same_v<T, PartDragController10>)
        {
            member->anchorA = GameObjectShell(MakeGameObject("Anchor A", nullptr, Vector3f(1, 0, 0)));
            member->markerA = GameObjectShell(MakeGameObject("Marker A"));
            member->anchorB = GameObjectShell(MakeGameObject("Anchor B", nullptr, Vector3f(-1, 0, 0)));
            member->markerB = GameObjectShell(MakeGameObject("Marker B"));
        }
        Frame();
        // An aim weight of 0 keeps the figure's aim out of the checks, and Take drops the calls
        // made while starting.
        m_Ik->solvers->aim->targetWeight = 0.0f;
        m_Services.Take();
        return member;
    }

    Vector3 Position(GameObject& object) { return TransformShell(object)->get_position(); }
    Vector3 Position(const Ref<VeltoEngine::GameObject>& object) { return Manipulation::RequireTransform(object).get_position(); }
    // The pelvis solver holds the pose target that the body drag moves. The bone itself comes
    // after it when the component solves with a position weight.
    Posing::PoseOffsetBone& Record() { return *m_Ik->solvers->pelvis; }
    // Compares the identity of the first material alone; the second slot is not looked at.
    bool Tinted() { return m_Services.materials->Data()[0].Get() == m_Highlight.Get(); }
    // For checks that care about one call and not about its place or its neighbours in the log.
    static bool Holds(const Calls& calls, const std::string& call) { return std::find(calls.begin(), calls.end(), call) != calls.end(); }

    Ref<VeltoEngine::Material> m_Highlight;
    Ref<VeltoEngine::Material> m_Rest;
    Ref<Posing::BipedBoneSet> m_Bones;
    Ref<Posing::BipedIkComponent> m_Ik;
};

TEST_F(PositionDragTest, TheFirstMoveOfLengthDGivesTheSecondEditorTheAlphaPointFifteenPlusHalfD)
{
    GameObject& goal = MakeGameObject("Hand Goal");
    Ref<PartDragController11> goalDrag = Make<PartDragController11>(&goal);
    Press();
    EXPECT_EQ(m_Services.Take(), (Calls{"B.subscribe", "B.current frame edited", "hud pressed " + std::to_string(TransformShell(*m_Own)->GetInstanceID()),
                                        "B.feedback T 0.15"}));
    // The move is 0.5 long, so the alpha becomes 0.15 + 0.5 / 2 = 0.4.
    MoveBy(0.3f, 0.4f);
    EXPECT_EQ(m_Services.Take(), (Calls{"hud moving " + std::to_string(TransformShell(*m_Own)->GetInstanceID()), "B.feedback T 0.4", "B.part moved"}));
    ExpectPointNear(Position(goal), 0.3f, 0.4f, 0.0f);
    Release();
    // Switched off so that the goal drag cannot answer the moves meant for the body drag.
    goalDrag->set_enabled(false);

    m_Own = &MakeGameObject("Body Handle");
    // No field of the body drag is set to this object; its name is the one link between them.
    MakeGameObject(ContentNames::kBodyDragFollowerName);
    GameObject& marker = MakeGameObject("Body Marker");
    Ref<PartDragController10> bodyDrag = Make<PartDragController10>(&marker);
    m_Services.Take();
    Press();
    // This move is 1 long, which gives 0.15 + 1 / 2 = 0.65. The ring's average is the same number:
    // (10.15 + 19 x 0.15) / 20.
    MoveBy(0.6f, 0.8f);
    const Calls moved = m_Services.Take();
    EXPECT_TRUE(Holds(moved, "B.feedback T 0.65"));
    // 1 x 10 + 0.15 in one entry and 0.15 in the other nineteen.
    EXPECT_FLOAT_EQ(bodyDrag->ring->Data()[0], 10.15f);
}

TEST_F(PositionDragTest, TheModesChooseTheSelectionDisplayOrTheHighlightAndItsRestore)
{
    struct Case
    {
        int mode;
        bool selection;
        bool tintedAfter;
    };
    // Modes 3 and 7 show the selection and leave the material alone. Modes 5 and 8 tint instead; 8
    // restores the material when the drag ends and 5 keeps the tint.
    const Case cases[] = {{3, true, false}, {5, false, true}, {7, true, false}, {8, false, false}};
    GameObject& goal = MakeGameObject("Hand Goal");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        SetAppMode(c.mode);
        // A new handle for each case gives the expected calls an instance id of their own.
        m_Own = &MakeGameObject("Drag Handle");
        const std::string pressed = "hud pressed " + std::to_string(TransformShell(*m_Own)->GetInstanceID());
        const std::string moving = "hud moving " + std::to_string(TransformShell(*m_Own)->GetInstanceID());
        Ref<PartDragController11> member = Make<PartDragController11>(&goal);
        // Mode 5 leaves the highlight in the slot, so the rest material goes back before the next
        // press.
        m_Services.materials->Data()[0] = m_Rest;
        Press();
        const Calls atPress = m_Services.Take();
        EXPECT_EQ(Holds(atPress, pressed), c.selection);
        EXPECT_EQ(Tinted(), !c.selection);
        // Only a real move shows the part moving.
        MoveBy(0.0f, 0.0f);
        EXPECT_FALSE(Holds(m_Services.Take(), moving));
        MoveBy(0.5f, 0.0f);
        EXPECT_EQ(Holds(m_Services.Take(), moving), c.selection);
        member->EndDrag();
        EXPECT_EQ(Tinted(), c.tintedAfter);
        member->set_enabled(false);
    }
}

TEST_F(PositionDragTest, TwoFingersKeepPressesAndMovesOut)
{
    GameObject& goal = MakeGameObject("Hand Goal");
    Ref<PartDragController11> member = Make<PartDragController11>(&goal);
    // A press with two touches must neither open a drag nor log a call. The next press opens one,
    // but the move with two touches leaves the goal in place, so the release has no change to
    // record.
    Press(2);
    EXPECT_FALSE(member->dragging);
    EXPECT_EQ(m_Services.Take(), Calls{});
    Press();
    MoveBy(1.0f, 0.0f, 2);
    ExpectPointNear(Position(goal), 0.0f, 0.0f, 0.0f);
    Release();
    EXPECT_EQ(m_Services.UndoCount(), 0);
    // With no handler left, the release has closed the drag although nothing was recorded.
    EXPECT_EQ(m_Services.HandlerCount(FrameEditorId::B), 0);
}

// The scripted drag stops the component's own solving: the press solves
// once, each step again, and the release leaves it off.
TEST_F(PositionDragTest, TheScriptedGoalDragSolvesTheFigureAtOnceAndLeavesItsComponentDisabled)
{
    GameObject& goal = MakeGameObject("Hand Goal");
    Ref<PartDragController11> member = Make<PartDragController11>(&goal);
    Posing::LimbSolver& hand = *m_Ik->solvers->leftHand;
    const Vector3 rest = m_Bones->leftHand->get_position();
    // The goal is put away from the hand's rest position, so the solve at the press has a distance
    // to cover.
    TransformShell(goal)->set_position(rest + Vector3(0.1f, -0.15f, 0.2f));
    hand.targetTransform = TransformShell(goal);
    // Limb 2 is the left hand. Its weight must be above 0, or the solver would not pull the hand
    // to the goal.
    m_Ik->SetLimbPositionWeight(2, 1.0f);

    member->BeginDragAt(64.0f, 64.0f);
    EXPECT_FALSE(m_Ik->get_enabled());
    // No frame has run since the press, so the hand got here through the press's own solve.
    EXPECT_LT(Vector3::Distance(m_Bones->leftHand->get_position(), Position(goal)), 1e-3f);
    // In world units the finger goes -3.2 / 64 = -0.05 along x and 6.4 / 64 = 0.1 along y.
    member->DragTo(64.0f - 3.2f, 64.0f + 6.4f);
    ExpectPointNear(Position(goal), rest.x + 0.1f - 0.05f, rest.y - 0.15f + 0.1f, rest.z + 0.2f);
    EXPECT_LT(Vector3::Distance(m_Bones->leftHand->get_position(), Position(goal)), 1e-3f);
    member->EndDrag();
    EXPECT_FALSE(m_Ik->get_enabled());
    EXPECT_EQ(m_Services.UndoCount(), 1);
}

TEST_F(PositionDragTest, TheBodyDragMovesThePoseTargetTheMarkerAndTheFollowerAndUndoesAllThree)
{
    // The follower starts at x = 2, away from the marker, so the checks can tell a shift by the
    // drag's amount from a copy of the marker's position.
    GameObject& follower = MakeGameObject(ContentNames::kBodyDragFollowerName, nullptr, Vector3f(2, 0, 0));
    const Vector3 pelvis = m_Bones->pelvis->get_position();
    GameObject& marker = MakeGameObject("Body Marker", nullptr, Vector3f(pelvis.x, pelvis.y, pelvis.z));
    Ref<PartDragController10> member = Make<PartDragController10>(&marker);
    // The goal drag subscribes at its press; this one holds its handler from the start until it is
    // disabled. A press that subscribed again would show as a count of 2.
    EXPECT_EQ(m_Services.HandlerCount(FrameEditorId::B), 1) << "subscribed from Start";
    ASSERT_TRUE(member->dragReference);
    EXPECT_EQ(member->dragReference.Get(), m_Bones->pelvis->get_gameObject().Get());
    // The drag reference sits on the pose target.
    ExpectPointNear(Record().targetPosition, pelvis.x, pelvis.y, pelvis.z);
    // The markers stand in front of their anchors.
    ExpectPointNear(Position(member->markerA), 1.0f, 0.0f, 0.25f);
    ExpectPointNear(Position(member->markerB), -1.0f, 0.0f, 0.25f);

    Press();
    MoveBy(1.0f, 0.0f);
    ExpectPointNear(Record().targetPosition, pelvis.x + 1.0f, pelvis.y, pelvis.z);
    ExpectPointNear(Position(marker), pelvis.x + 1.0f, pelvis.y, pelvis.z);
    ExpectPointNear(Position(follower), 3.0f, 0.0f, 0.0f);
    ExpectPointNear(member->offsetDelta, 1.0f, 0.0f, 0.0f);
    Release();
    EXPECT_EQ(m_Services.HandlerCount(FrameEditorId::B), 1) << "still subscribed after the release";
    EXPECT_EQ(m_Services.UndoCount(), 1);
    // A frame change outside a drag records nothing.
    m_Services.RaiseFrameChanged(FrameEditorId::B);
    EXPECT_EQ(m_Services.UndoCount(), 1);
    m_Services.Take();

    // The undo leaves the markers exactly on their anchors, without the 0.25 along z. The frame
    // run after it puts them in front again.
    m_Services.RunNewestUndo();
    ExpectPointNear(Record().targetPosition, pelvis.x, pelvis.y, pelvis.z);
    ExpectPointNear(Position(marker), pelvis.x, pelvis.y, pelvis.z);
    ExpectPointNear(Position(follower), 2.0f, 0.0f, 0.0f);
    ExpectPointNear(Position(member->markerA), 1.0f, 0.0f, 0.0f);
    ExpectPointNear(Position(member->markerB), -1.0f, 0.0f, 0.0f);
    EXPECT_EQ(m_Services.Take(), (Calls{"B.current frame edited", "link.editing", "B.undo finished"}));
    Frame();
    ExpectPointNear(Position(member->markerA), 1.0f, 0.0f, 0.25f);

    member->set_enabled(false);
    EXPECT_EQ(m_Services.HandlerCount(FrameEditorId::B), 0);
}

// The frame change splits the drag into two records. Undoing the newer one returns to +0.5, where
// the target stood at the change, and undoing the older one returns to the start.
TEST_F(PositionDragTest, ABodyDragFrameChangeRecordsOnlyDuringTheDrag)
{
    MakeGameObject(ContentNames::kBodyDragFollowerName);
    const Vector3 pelvis = m_Bones->pelvis->get_position();
    GameObject& marker = MakeGameObject("Body Marker", nullptr, Vector3f(pelvis.x, pelvis.y, pelvis.z));
    Make<PartDragController10>(&marker);
    // The component pulls the body onto the pose target at each frame.
    Record().positionWeight = 1.0f;
    Press();
    MoveBy(0.5f, 0.0f);
    m_Services.RaiseFrameChanged(FrameEditorId::B);
    EXPECT_EQ(m_Services.UndoCount(), 1);
    Frame();
    ExpectPointNear(m_Bones->pelvis->get_position(), pelvis.x + 0.5f, pelvis.y, pelvis.z, 1e-4f);
    MoveBy(1.0f, 0.0f);
    Release();
    EXPECT_EQ(m_Services.UndoCount(), 2);
    // A wrong count ends the test here, before an undo is run that was never recorded.
    ASSERT_EQ(m_Services.UndoCount(), 2);
    m_Services.RunNewestUndo();
    ExpectPointNear(Record().targetPosition, pelvis.x + 0.5f, pelvis.y, pelvis.z, 1e-4f);
    m_Services.RunNewestUndo();
    ExpectPointNear(Record().targetPosition, pelvis.x, pelvis.y, pelvis.z);
}

TEST_F(PositionDragTest, ShowHandlesSwitchesEveryTaggedHandle)
{
    GameObject& first = MakeGameObject("Handle One");
    GameObject& second = MakeGameObject("Handle Two");
    // Both are tagged before Make, whose frame starts the member; after that its handle array
    // holds the two.
    first.SetTag(kBodyDragHandleTagNumber);
    second.SetTag(kBodyDragHandleTagNumber);
    MakeGameObject(ContentNames::kBodyDragFollowerName);
    Ref<PartDragController10> member = Make<PartDragController10>(&MakeGameObject("Body Marker"));
    ASSERT_EQ(member->handles->GetLength(), 2);
    member->ShowHandles(false);
    EXPECT_FALSE(first.IsActive());
    EXPECT_FALSE(second.IsActive());
    // Handles that are already inactive must still be reached, or they could not be shown again.
    member->ShowHandles(true);
    EXPECT_TRUE(first.IsActive());
    EXPECT_TRUE(second.IsActive());
}

// The own-object drag follows touch 0 in its update, wherever the finger
// is, while at most one finger is down; its undo keeps no edited mark.
TEST_F(PositionDragTest, TheOwnObjectFollowsTheFingerInItsUpdateAndUndoesNewestFirst)
{
    SetAppMode(3);
    // Controller 51 drags the object it sits on, so there is no target to pass.
    Ref<PartDragController51> member = Make<PartDragController51>(nullptr);
    EXPECT_EQ(member->target.Get(), GameObjectShell(*m_Own).Get());
    Press();
    EXPECT_TRUE(Tinted()) << "tinted in every mode";
    // With 64 pixels to the unit, the finger is now 1 to the right of the press and 0.5 above it.
    SetTouches(1, 64.0f + 64.0f, 64.0f + 32.0f);
    Frame();
    ExpectPointNear(Position(*m_Own), 1.0f, 0.5f, 0.0f);
    // Far off the object, the finger still drags it.
    SetTouches(1, 64.0f + 640.0f, 64.0f);
    Frame();
    ExpectPointNear(Position(*m_Own), 10.0f, 0.0f, 0.0f);
    // Touch 0 is back at the press point, yet the object stays at x = 10 because a second touch is
    // down.
    SetTouches(2, 64.0f, 64.0f);
    Frame();
    ExpectPointNear(Position(*m_Own), 10.0f, 0.0f, 0.0f);
    Release();
    EXPECT_FALSE(Tinted());
    EXPECT_EQ(m_Services.UndoCount(), 1);

    // The press is at (64, 64) while the object stands at x = 10. The drag adds the finger's shift
    // to that place and does not jump to the finger, so 64 pixels up give (10, 1, 0).
    Press();
    SetTouches(1, 64.0f, 64.0f + 64.0f);
    Frame();
    Release();
    EXPECT_EQ(m_Services.UndoCount(), 2);
    ExpectPointNear(Position(*m_Own), 10.0f, 1.0f, 0.0f);
    m_Services.Take();

    m_Services.RunNewestUndo();
    ExpectPointNear(Position(*m_Own), 10.0f, 0.0f, 0.0f);
    m_Services.RunNewestUndo();
    ExpectPointNear(Position(*m_Own), 0.0f, 0.0f, 0.0f);
    // Two undos log two pairs of calls. No frame link is told, unlike in the undo of the body
    // drag.
    EXPECT_EQ(m_Services.Take(), (Calls{"B.current frame edited", "B.undo finished", "B.current frame edited", "B.undo finished"}));

    // A press and release in place records nothing.
    Press();
    Release();
    EXPECT_EQ(m_Services.UndoCount(), 0);
}
} // namespace
} // namespace partdragtest
