/*
 * Drives PartDragController06 through presses, moves, releases and undos, and checks where the
 * objects around the dragged part end up. SetUp() builds the scene and hands the controller its
 * references; the tests then act through the base fixture's pointer helpers or the controller's
 * own methods. Everything() takes a snapshot of fifteen positions in a fixed order,
 * ExpectEverything() compares against one, and the tables of expected steps address objects by
 * their place in it. m_Services logs calls, and Take() empties the log, so a test has to drain it
 * before a stretch whose calls it compares exactly.
 */
#include <string>
#include <vector>

#include "App/Frames/FramesTexts.h"
#include "App/Manipulation/Controllers/PartDragController06.h"
#include "App/Manipulation/Controllers/Tests/PartDragTestSupport.h"
#include "App/Manipulation/Rig/FigureRig.h"
#include "App/Manipulation/Rig/SegmentFollower.h"
#include "App/Posing/Components/BipedBoneSet.h"
#include "App/Posing/Components/BipedFigureBuilder.h"
#include "App/Screens/ControlPointCurve.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "ScriptingApi/Core/Quaternion.h"

namespace partdragtest
{
namespace
{
using managed::Ref;
using Manipulation::PartDragController06;
using VeltoEngine::Quaternion;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;
using Calls = std::vector<std::string>;

// The number only has to be the same in SetTag() and MakeFigureRig(), which ties the rig object to
// the figure rig's tag.
constexpr int kChainRigTagNumber = 20005;

Vector3 Shifted(Vector3 a, float x, float y, float z)
{
    return Vector3(a.x + x, a.y + y, a.z + z);
}

// Compares component by component, so a quaternion and its negative, which stand for the same
// rotation, would not match.
void ExpectRotation(Quaternion actual, Quaternion expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-6f);
    EXPECT_NEAR(actual.y, expected.y, 1e-6f);
    EXPECT_NEAR(actual.z, expected.z, 1e-6f);
    EXPECT_NEAR(actual.w, expected.w, 1e-6f);
}

// The procedural biped with its left hand as the part and its right hand as
// the partner; the chain is the figure rig's five joints at (3, k, 1), the
// height followers stand at x = -3, and of the four segment followers the
// first and third keep to a segment on the first chain object, the second
// and fourth to one on the part.
class PartDragController06Test : public PointerDragTest
{
protected:
    // The order matters: the tag is registered before the rig is made with its number, the bones,
    // links and followers exist before the controller is pointed at them, and the first frame runs
    // only when its references are in place.
    void SetUp() override
    {
        PartDragTest::SetUp();
        GetTagManager()->SetTag(kChainRigTagNumber, ContentNames::kFigureRigTag);
        MakeMemberScene();
        GameObject& figure = MakeGameObject("Figure");
        m_Bones = Posing::BuildBipedFigure(TransformShell(figure).Get(), Posing::BipedFigureOptions());

        // The links carry the rig's joint names in chain order, and the tests expect point k of
        // m_Curve to lie on link k.
        const char* names[] = {ContentNames::kRigJointAName, ContentNames::kRigJointBName, ContentNames::kRigJointCName,
                               ContentNames::kRigJointDName, ContentNames::kRigJointLastName};
        m_ChainList = managed::New<Manipulation::GameObjectList>();
        for (int k = 0; k < 5; ++k)
        {
            GameObject& link = MakeGameObject(names[k], nullptr, Vector3f(3.0f, static_cast<float>(k), 1.0f));
            m_Chain.push_back(&link);
            m_ChainList->Add(GameObjectShell(link));
        }
        m_Curve = MakeFigureRig(kChainRigTagNumber);

        for (int i = 0; i < 4; ++i)
            m_Followers.push_back(&MakeGameObject("Follower", nullptr, Vector3f(-3.0f, static_cast<float>(i), 0.0f)));

        Ref<Transform> chainTip = TransformShell(MakeGameObject("Chain Tip", m_Chain[0], Vector3f(3.0f, 0.0f, 2.0f)));
        Ref<Transform> handTip = TransformShell(MakeGameObject("Hand Tip"));
        // The tip is set 1 along z from the hand and then parented to it, so the segment keeps its
        // direction and length while the hand is dragged. A follower on it is therefore expected
        // to shift by exactly the hand's step.
        handTip->set_position(Shifted(m_Bones->leftHand->get_position(), 0.0f, 0.0f, 1.0f));
        handTip->SetParent(m_Bones->leftHand.Get(), true);
        for (int i = 0; i < 4; ++i)
        {
            // Even i gives segment followers 1 and 3 on the chain, odd i gives 2 and 4 on the
            // hand. Having two on the chain lets a test tell one that is updated before the chain
            // moves from one updated after it.
            const bool onChain = i % 2 == 0;
            GameObject& holder = MakeGameObject("Segment Follower");
            Ref<Transform> start = onChain ? TransformShell(*m_Chain[0]) : m_Bones->leftHand;
            TransformShell(holder)->set_position(Shifted(start->get_position(), 0.5f, 0.0f, 0.5f));
            Ref<Manipulation::SegmentFollower> follower = AddScriptOf<Manipulation::SegmentFollower>(holder);
            follower->segmentStart = start;
            follower->segmentEnd = onChain ? chainTip : handTip;
            m_SegmentFollowers.push_back(follower);
            m_SegmentHolders.push_back(&holder);
        }

        m_Own = &MakeGameObject("Chain Handle");
        m_Controller = AddScriptOf<PartDragController06>(*m_Own);
        m_Controller->part = m_Bones->leftHand->get_gameObject();
        m_Controller->partner = m_Bones->rightHand->get_gameObject();
        m_Controller->chain = m_ChainList;
        // Pointers to the controller's fields let one loop fill them. Entry i goes with
        // m_Followers[i] and m_SegmentHolders[i], which Everything() lists at 2 + i and 6 + i.
        Ref<VeltoEngine::GameObject>* followers[] = {&m_Controller->followerA, &m_Controller->followerB, &m_Controller->followerC,
                                                     &m_Controller->followerD};
        Ref<VeltoEngine::GameObject>* segments[] = {&m_Controller->segmentFollower1, &m_Controller->segmentFollower2,
                                                    &m_Controller->segmentFollower3, &m_Controller->segmentFollower4};
        for (int i = 0; i < 4; ++i)
        {
            *followers[i] = GameObjectShell(*m_Followers[i]);
            *segments[i] = GameObjectShell(*m_SegmentHolders[i]);
        }
        m_Controller->dragBehaviourHolder = GameObjectShell(*m_DragHolder);
        m_Controller->highlightObject = GameObjectShell(MakeGameObject("Hand Mesh"));
        Frame();
        // Each segment follower takes the place it keeps from now on.
        for (const Ref<Manipulation::SegmentFollower>& follower : m_SegmentFollowers)
            follower->Follow();
        // Drops whatever start-up logged or painted, so that a test's first Take() holds just its
        // own calls and the first recorded colour is that of the press.
        m_Services.Take();
        m_Graphic->colors.clear();
    }

    Vector3 Position(GameObject& object) { return TransformShell(object)->get_position(); }
    Vector3 PartPosition() { return m_Bones->leftHand->get_position(); }
    // Part, partner, followers A to D, segment followers 1 to 4, chain 0 to 4.
    std::vector<Vector3> Everything()
    {
        // The positions are copies, so a snapshot taken before an edit stays as it was while the
        // objects move. The tests hard-code this order: an object added anywhere but at the end
        // shifts the indices in their tables.
        std::vector<Vector3> positions = {PartPosition(), m_Bones->rightHand->get_position()};
        for (GameObject* object : m_Followers)
            positions.push_back(Position(*object));
        for (GameObject* object : m_SegmentHolders)
            positions.push_back(Position(*object));
        for (GameObject* object : m_Chain)
            positions.push_back(Position(*object));
        return positions;
    }
    void ExpectEverything(const std::vector<Vector3>& expected)
    {
        const std::vector<Vector3> now = Everything();
        // On a size mismatch the assertion leaves this helper alone, before the loop could read
        // past the end; the calling test carries on. The trace in the loop adds the index, which
        // tells which object is off.
        ASSERT_EQ(now.size(), expected.size());
        for (size_t i = 0; i < now.size(); ++i)
        {
            SCOPED_TRACE(i);
            ExpectPointNear(now[i], expected[i].x, expected[i].y, expected[i].z);
        }
    }
    // The log entries carry the id of the handle's Transform, not that of its GameObject or of the
    // dragged part.
    std::string Id() { return std::to_string(TransformShell(*m_Own)->GetInstanceID()); }

    Ref<PartDragController06> m_Controller;
    Ref<Posing::BipedBoneSet> m_Bones;
    Ref<Screens::ControlPointCurve> m_Curve;
    // The controller holds this same list, so removing an entry here shortens the chain it sees.
    // m_Chain keeps its pointers to all five links regardless.
    Ref<Manipulation::GameObjectList> m_ChainList;
    std::vector<GameObject*> m_Chain;
    std::vector<GameObject*> m_Followers;
    std::vector<GameObject*> m_SegmentHolders;
    std::vector<Ref<Manipulation::SegmentFollower>> m_SegmentFollowers;
};

// The fixture assigns none of the fields checked here, so their values show what the controller
// found or made itself.
TEST_F(PartDragController06Test, SetUpMakesTheChainSnapshotAndTheRing)
{
    ASSERT_TRUE(m_Controller->rigObject);
    EXPECT_EQ(m_Controller->startChainPositions->GetLength(), 5);
    EXPECT_EQ(m_Controller->ringGain, 10.0f);
    EXPECT_EQ(m_Controller->ringLength, 20);
    EXPECT_EQ(m_Controller->ring->GetLength(), 20);
    EXPECT_EQ(m_Controller->ring->Data()[19], 1.0f);
    ASSERT_TRUE(m_Controller->feedbackGraphic);
    EXPECT_EQ(m_Controller->viewCamera.Get(), m_ViewCamera.Get());
    // The rig took the chain's joints at start-up.
    ExpectPointNear(m_Curve->points->Data()[4], 3.0f, 4.0f, 1.0f);
}

// A step of (1, 0, 0) and then one of (0, 0.5, 0) while the partner has moved
// by (0, 0.5, 0.25): everything that follows, per step.
TEST_F(PartDragController06Test, TheChainAndTheFollowersMovePerStep)
{
    // The expected positions are carried forward from step to step instead of being read again, so
    // an error in the first step cannot hide in the second.
    std::vector<Vector3> expected = Everything();
    Press();
    EXPECT_EQ(m_Services.Take(), (Calls{"B.subscribe", "B.current frame edited", "hud pressed " + Id()}));
    EXPECT_TRUE(m_Indicator->get_enabled());

    MoveBy(1.0f, 0.0f);
    EXPECT_EQ(m_Services.Take(), (Calls{"B.part moved", "hud moving " + Id()}));
    struct Moved
    {
        size_t index;
        Vector3 by;
    };
    // The index is the place in Everything(). Places 1, 4 and 5 are left out because the partner
    // has not moved yet, so it and followers C and D must stay put. The chain's shares of a step
    // are 0.7, 0.5, 0.3, 0.1 and -0.1: the last link moves against the part.
    const Moved firstStep[] = {
        {0, Vector3(1.0f, 0.0f, 0.0f)},  // the part
        {2, Vector3(1.0f, -0.3f, 0.0f)}, // follower A sinks by 0.3 of the sideways motion
        {3, Vector3(1.0f, -0.3f, 0.0f)}, // follower B
        {6, Vector3(0.0f, 0.0f, 0.0f)},  // segment follower 1 follows before the chain moves
        {7, Vector3(1.0f, 0.0f, 0.0f)},  // segment follower 2, on the part
        {8, Vector3(0.7f, 0.0f, 0.0f)},  // segment follower 3 follows after the chain
        {9, Vector3(1.0f, 0.0f, 0.0f)},  // segment follower 4
        {10, Vector3(0.7f, 0.0f, 0.0f)}, // the chain at falling shares
        {11, Vector3(0.5f, 0.0f, 0.0f)}, {12, Vector3(0.3f, 0.0f, 0.0f)}, {13, Vector3(0.1f, 0.0f, 0.0f)}, {14, Vector3(-0.1f, 0.0f, 0.0f)},
    };
    for (const Moved& m : firstStep)
        expected[m.index] = expected[m.index] + m.by;
    ExpectEverything(expected);
    // The rig took the moved chain.
    for (int k = 0; k < 5; ++k)
        ExpectPointNear(m_Curve->points->Data()[k], expected[10 + k].x, expected[10 + k].y, expected[10 + k].z);

    m_Bones->rightHand->set_position(Shifted(m_Bones->rightHand->get_position(), 0.0f, 0.5f, 0.25f));
    // The offset counts from the press, so (1, 0.5) after (1, 0) makes a step of (0, 0.5).
    MoveBy(1.0f, 0.5f);
    // Segment follower 1 (place 6) now makes up the 0.7 that the chain moved in the first step,
    // one step late, while segment follower 3 (place 8) takes this step's 0.7 * 0.5 = 0.35 at
    // once. Followers C and D (4 and 5) copy the partner's motion. A and B do not sink this time,
    // as the step has no sideways part.
    const Moved secondStep[] = {
        {0, Vector3(0.0f, 0.5f, 0.0f)},   {1, Vector3(0.0f, 0.5f, 0.25f)},  {2, Vector3(0.0f, 0.5f, 0.0f)},
        {3, Vector3(0.0f, 0.5f, 0.0f)},   {4, Vector3(0.0f, 0.5f, 0.25f)},  {5, Vector3(0.0f, 0.5f, 0.25f)},
        {6, Vector3(0.7f, 0.0f, 0.0f)},   {7, Vector3(0.0f, 0.5f, 0.0f)},   {8, Vector3(0.0f, 0.35f, 0.0f)},
        {9, Vector3(0.0f, 0.5f, 0.0f)},   {10, Vector3(0.0f, 0.35f, 0.0f)}, {11, Vector3(0.0f, 0.25f, 0.0f)},
        {12, Vector3(0.0f, 0.15f, 0.0f)}, {13, Vector3(0.0f, 0.05f, 0.0f)}, {14, Vector3(0.0f, -0.05f, 0.0f)},
    };
    for (const Moved& m : secondStep)
        expected[m.index] = expected[m.index] + m.by;
    ExpectEverything(expected);
    // The direction has unit length: a step of 0.5 upwards gives (0, 1, 0).
    ExpectPointNear(m_Controller->stepDirection, 0.0f, 1.0f, 0.0f);
    // The partner's step was the last reference motion.
    EXPECT_FLOAT_EQ(m_Controller->stepZ, 0.25f);

    // Press, steps of 1 and 0.5 (10.15 and 5.15 against nineteen and then
    // eighteen resets of 0.15), release.
    m_Services.Take();
    Release();
    EXPECT_EQ(m_Services.Take(), (Calls{"link.edited", "B.unsubscribe"}));
    EXPECT_FALSE(m_Indicator->get_enabled());
    std::vector<float> alphas;
    for (const VeltoEngine::Color& color : m_Graphic->colors)
        alphas.push_back(color.a);
    ASSERT_EQ(alphas.size(), 4u);
    // Each of the first three alphas is the mean of the twenty ring entries. After the press they
    // all hold 0.15. The first step puts in 1 * 10 + 0.15 = 10.15, so the mean is (10.15 + 19 *
    // 0.15) / 20 = 0.65; the second adds 5.15, and (10.15 + 5.15 + 18 * 0.15) / 20 = 0.9.
    EXPECT_FLOAT_EQ(alphas[0], 0.15f);
    EXPECT_NEAR(alphas[1], 0.65f, 1e-6f);
    EXPECT_NEAR(alphas[2], 0.9f, 1e-6f);
    EXPECT_FLOAT_EQ(alphas[3], 0.0784f);
}

// Below its floor a reference passes no vertical motion on; a part named
// with the keyword stands on the higher floor. The step ends at y = -2.1.
TEST_F(PartDragController06Test, TheFloorDependsOnThePartsName)
{
    // followerY is the expected change in follower A's height. The sideways 0.5 lowers it by 0.3 *
    // 0.5 = 0.15 in both cases; only where the floor lets the vertical -0.1 through does that
    // become -0.25.
    struct Case
    {
        const char* name;
        bool foot;
        float followerY;
    };
    const Case cases[] = {
        {"a foot stops at -1.843", true, -0.15f},
        {"a hand goes down to -2.153", false, -0.25f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<Transform> moved = c.foot ? m_Bones->leftFoot : m_Bones->leftHand;
        m_Controller->part = moved->get_gameObject();
        // The way from -2.0 to -2.1 lies below the foot's floor and above the hand's, so one and
        // the same motion tells the two apart.
        moved->set_position(Vector3(0.5f, -2.0f, 0.0f));
        // Read anew in each case, because the drag before it leaves follower A moved.
        const Vector3 a = Position(*m_Followers[0]);
        Press();
        MoveBy(0.5f, -0.1f);
        // The floor holds back what is passed on to the followers, not the part itself, which
        // reaches -2.1 in both cases.
        ExpectPointNear(moved->get_position(), 1.0f, -2.1f, 0.0f);
        const Vector3 now = Position(*m_Followers[0]);
        ExpectPointNear(now, a.x + 0.5f, a.y + c.followerY, a.z);
        Release();
    }
}

// Two edits with the own and the partner's turn changed between them, two
// undos: every object back where it was before the first edit.
TEST_F(PartDragController06Test, TwoUndosRestoreEverythingBeforeTheFirstEdit)
{
    const std::vector<Vector3> before = Everything();
    const Quaternion ownBefore = TransformShell(*m_Own)->get_localRotation();
    const Quaternion partnerBefore = m_Bones->rightHand->get_localRotation();
    Press();
    MoveBy(1.0f, 0.0f);
    Release();
    const std::vector<Vector3> afterFirst = Everything();
    const Quaternion turned = Quaternion::Euler(0.0f, 30.0f, 0.0f);
    // Turning both objects between the edits forces each undo record to hold its own rotations:
    // the newer one the turned pose, the older one the pose before it.
    TransformShell(*m_Own)->set_localRotation(turned);
    m_Bones->rightHand->set_localRotation(turned);
    Press();
    MoveBy(0.0f, -0.5f);
    Release();
    EXPECT_EQ(m_Services.UndoCount(), 2);
    // An edit records all five links, hence 2 * 5 = 10 entries here, but a single entry for each
    // lone object.
    EXPECT_EQ(m_Controller->undoChainPositions->GetCount(), 10);
    EXPECT_EQ(m_Controller->undoSegment4Positions->GetCount(), 2);
    EXPECT_EQ(m_Controller->undoPartnerRotations->GetCount(), 2);
    // Turned away once more, or the rotation check after the first undo would pass without
    // anything being restored.
    TransformShell(*m_Own)->set_localRotation(Quaternion::Euler(0.0f, 0.0f, 45.0f));
    m_Services.Take();

    m_Services.RunNewestUndo();
    EXPECT_EQ(m_Services.Take(), (Calls{"B.current frame edited", "link.editing", "B.undo finished"}));
    {
        SCOPED_TRACE("first undo");
        ExpectEverything(afterFirst);
    }
    ExpectRotation(TransformShell(*m_Own)->get_localRotation(), turned);
    m_Services.RunNewestUndo();
    {
        SCOPED_TRACE("second undo");
        ExpectEverything(before);
    }
    ExpectRotation(TransformShell(*m_Own)->get_localRotation(), ownBefore);
    ExpectRotation(m_Bones->rightHand->get_localRotation(), partnerBefore);
    EXPECT_EQ(m_Controller->undoChainPositions->GetCount(), 0);
    // The rig took the restored chain.
    ExpectPointNear(m_Curve->points->Data()[0], 3.0f, 0.0f, 1.0f);
}

// The frame change closes the motion so far as one undo entry and makes the current positions the
// new start, without ending the drag. The release then records just the rest, so each of the two
// undos goes back half the way.
TEST_F(PartDragController06Test, AFrameChangeMidDragRecordsTheDragSoFar)
{
    // With this scene name the drag works with frame editor A, so the change has to be raised for
    // A as well.
    SetSceneName(Frames::FramesTexts::kFirstEditorScenes[0]);
    const Vector3 part = PartPosition();
    Press();
    MoveBy(0.5f, 0.0f);
    m_Services.RaiseFrameChanged(Manipulation::FrameEditorId::A);
    EXPECT_EQ(m_Services.UndoCount(), 1);
    ExpectPointNear(m_Controller->startPartPosition, part.x + 0.5f, part.y, part.z);
    // Link 0 takes its 0.7 share of the step: 3 + 0.7 * 0.5 = 3.35.
    ExpectPointNear(m_Controller->startChainPositions->Data()[0], 3.35f, 0.0f, 1.0f);
    // Still counted from the press, so this adds 0.5 to the 0.5 already recorded.
    MoveBy(1.0f, 0.0f);
    Release();
    EXPECT_EQ(m_Services.UndoCount(), 2);
    m_Services.RunNewestUndo();
    ExpectPointNear(PartPosition(), part.x + 0.5f, part.y, part.z);
    ExpectPointNear(Position(*m_Chain[0]), 3.35f, 0.0f, 1.0f);
    ExpectPointNear(Position(*m_Followers[0]), -2.5f, -0.15f, 0.0f);
    m_Services.RunNewestUndo();
    ExpectPointNear(PartPosition(), part.x, part.y, part.z);
    ExpectPointNear(Position(*m_Chain[0]), 3.0f, 0.0f, 1.0f);
    ExpectPointNear(Position(*m_Followers[0]), -3.0f, 0.0f, 0.0f);
    EXPECT_EQ(m_Services.Take().back(), "A.undo finished");
}

// Touch gates, the scripted twins, a drag back to its start, and a chain of
// the wrong length.
TEST_F(PartDragController06Test, GatesScriptedTwinsAndTheChainLength)
{
    const Vector3 part = PartPosition();
    Press(2);
    EXPECT_FALSE(m_Controller->dragging);
    EXPECT_EQ(m_Services.Take(), Calls{});

    SetTouches(2, 0.0f, 0.0f);
    // BeginDragAt() starts a drag even with two touches down, which a pointer press refuses, but
    // DragTo() moves nothing until a single touch is left. The finger's place comes from the
    // arguments, at 64 pixels to the unit: going from 64 to 128 is a motion of 1.
    m_Controller->BeginDragAt(64.0f, 64.0f);
    EXPECT_TRUE(m_Controller->dragging);
    m_Controller->DragTo(128.0f, 64.0f);
    ExpectPointNear(PartPosition(), part.x, part.y, part.z);
    SetTouches(1, 0.0f, 0.0f);
    m_Controller->DragTo(128.0f, 64.0f);
    ExpectPointNear(PartPosition(), part.x + 1.0f, part.y, part.z);
    // The last link has the share -0.1, so a motion of 1 takes it from 3 to 2.9.
    ExpectPointNear(Position(*m_Chain[4]), 2.9f, 4.0f, 1.0f);
    m_Controller->DragTo(64.0f, 64.0f);
    ExpectPointNear(PartPosition(), part.x, part.y, part.z);
    m_Services.Take();
    m_Controller->EndDrag();
    // Back at its start: nothing recorded, nothing on the undo history.
    EXPECT_EQ(m_Services.Take(), Calls{"B.unsubscribe"});
    EXPECT_EQ(m_Services.UndoCount(), 0);
    EXPECT_EQ(m_Controller->undoPartPositions->GetCount(), 0);
    // The drag is already over, so a second end must not unsubscribe again.
    m_Controller->EndDrag();
    EXPECT_EQ(m_Services.Take(), Calls{});

    // With four links instead of five the press must be refused before it subscribes, so that no
    // handler stays behind without a drag to end it.
    m_ChainList->RemoveAt(4);
    Press();
    EXPECT_FALSE(m_Controller->dragging);
    EXPECT_EQ(m_Services.Take(), Calls{});
    EXPECT_EQ(m_Services.HandlerCount(Manipulation::FrameEditorId::B), 0);
}
} // namespace
} // namespace partdragtest
