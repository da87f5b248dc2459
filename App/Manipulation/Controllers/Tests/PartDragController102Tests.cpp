/*
 * Drives one drag controller with simulated touches and checks that the dragged joint, the three
 * carried groups and the rig's curve move together, and that an undo puts them back. The shared
 * set-up builds the scene, runs a frame so that the controller prepares itself, and then empties
 * the recorders, so a test sees only what its own gestures cause. A gesture sets the touches and
 * then sends a pointer message, in the order press, moves, release. Results are read from object
 * positions, from the recorded service calls and from the colours given to the feedback graphic.
 */
#include <string>
#include <vector>

#include "App/Frames/FramesTexts.h"
#include "App/Manipulation/Controllers/PartDragController102.h"
#include "App/Manipulation/Controllers/Tests/PartDragTestSupport.h"
#include "App/Manipulation/Rig/FigureRig.h"
#include "App/Screens/ControlPointCurve.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/TagManager.h"

namespace partdragtest
{
namespace
{
using managed::Ref;
using Manipulation::PartDragController102;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;
using Calls = std::vector<std::string>;

// SetUp ties this number to the rig's tag name and then puts it on the rig object. The controller
// is not handed the rig, yet has to hold it in rigObject after its set-up.
constexpr int kRigTagNumber = 20005;

void ExpectAt(Vector3 actual, Vector3 expected)
{
    ExpectPointNear(actual, expected.x, expected.y, expected.z);
}

// The drags run in the x-y plane, so z is carried over from the start and a drift in depth fails
// the comparison.
Vector3 Plus(Vector3 a, float x, float y)
{
    return Vector3(a.x + x, a.y + y, a.z);
}

// The figure rig on its tagged object with joints A to the last one up the
// y axis and its curve; the dragged joint is joint C on a parent at
// (0, 2, 1), the three carried groups of 5, 4 and 4 objects spread on x, the
// controller at the origin (8 from the view camera).
class PartDragController102Test : public PartDragTest
{
protected:
    void SetUp() override
    {
        PartDragTest::SetUp();
        GetTagManager()->SetTag(kRigTagNumber, ContentNames::kFigureRigTag);
        MakeMemberScene();
        m_JointParent = &MakeGameObject("Spine Root", nullptr, Vector3f(0, 2, 1));
        const char* names[] = {ContentNames::kRigJointAName, ContentNames::kRigJointBName, ContentNames::kRigJointDName,
                               ContentNames::kRigJointLastName};
        // Height 2 is left to joint C, which hangs on the parent at y 2.
        const float heights[] = {0.0f, 1.0f, 3.0f, 4.0f};
        for (int i = 0; i < 4; ++i)
            MakeGameObject(names[i], nullptr, Vector3f(0.0f, heights[i], 1.0f));
        m_Joint = &MakeGameObject(ContentNames::kRigJointCName, m_JointParent);
        GameObject& rigObject = MakeGameObject("Figure Rig");
        rigObject.SetTag(kRigTagNumber);
        m_Curve = AddScriptOf<Screens::ControlPointCurve>(rigObject);
        // One point for each joint in the order A, B, C, D, last. Joint C therefore owns index 2,
        // the index the tests read.
        m_Curve->points = managed::NewArray<Vector3>(5);
        Ref<Manipulation::FigureRig> rig = AddScriptOf<Manipulation::FigureRig>(rigObject);
        rig->drivenObjects = managed::NewArray<Ref<Transform>>(5);
        rig->curveParameters = managed::NewArray<float>(5);
        for (int i = 0; i < 5; ++i)
        {
            rig->drivenObjects->Data()[i] = TransformShell(MakeGameObject("Segment"));
            // The five segments sit at 0, 0.25, 0.5, 0.75 and 1 along the curve.
            rig->curveParameters->Data()[i] = 0.25f * static_cast<float>(i);
        }

        const int sizes[] = {5, 4, 4};
        for (int g = 0; g < 3; ++g)
        {
            m_Lists[g] = managed::New<Manipulation::ComponentList>();
            for (int i = 0; i < sizes[g]; ++i)
            {
                // The group number goes on x and the index on y: object 2 of group 1 starts at (1,
                // 2, 0), and the first object of group 0 at the world origin.
                GameObject& carried = MakeGameObject("Carried", nullptr, Vector3f(static_cast<float>(g), static_cast<float>(i), 0.0f));
                // The controller moves the objects through the managed list and the tests read
                // them through these pointers, so both have to hold the same objects in the same
                // order.
                m_Groups[g].push_back(&carried);
                m_Lists[g]->Add(TransformShell(carried));
            }
        }
        m_Own = &MakeGameObject("Joint Handle");
        m_Controller = AddScriptOf<PartDragController102>(*m_Own);
        m_Controller->draggedObject = GameObjectShell(*m_Joint);
        m_Controller->carryList1 = m_Lists[0];
        m_Controller->carryList2 = m_Lists[1];
        m_Controller->carryList3 = m_Lists[2];
        m_Controller->dragBehaviourHolder = GameObjectShell(*m_DragHolder);
        m_Controller->highlightObject = GameObjectShell(MakeGameObject("Joint Mesh"));
        // The controller's set-up runs in this frame and sizes its start arrays from the lists, so
        // the lists and references have to be assigned before it. The next two lines throw away
        // what the set-up recorded.
        Frame();
        m_Services.Take();
        m_Graphic->colors.clear();
    }

    void Press(int touches = 1)
    {
        SetTouches(touches, 64.0f, 64.0f);
        SendPointerMessage(*m_Own, "OnCursorPress");
    }
    // The finger's world motion from the press point.
    void MoveBy(float x, float y, int touches = 1)
    {
        // The offset counts from the press point, not from the previous move, and 64 pixels make
        // one world unit. MoveBy(0.5, 0) followed by MoveBy(0.5, 0.5) puts the finger at (96, 64)
        // and then (96, 96), so the second step is half a unit straight up.
        SetTouches(touches, 64.0f + x * 64.0f, 64.0f + y * 64.0f);
        SendPointerMessage(*m_Own, "OnCursorDrag");
    }
    void Release() { SendPointerMessage(*m_Own, "OnCursorRelease"); }
    Vector3 Position(GameObject& object) { return TransformShell(object)->get_position(); }
    std::vector<Vector3> GroupPositions(int g)
    {
        std::vector<Vector3> positions;
        for (GameObject* object : m_Groups[g])
            positions.push_back(Position(*object));
        return positions;
    }
    void ExpectGroupMoved(int g, const std::vector<Vector3>& before, float x, float y)
    {
        SCOPED_TRACE(g);
        const std::vector<Vector3> now = GroupPositions(g);
        for (size_t i = 0; i < now.size(); ++i)
            ExpectAt(now[i], Plus(before[i], x, y));
    }
    // Reading empties the list, so a later call returns only the colours given since this one.
    std::vector<float> Alphas()
    {
        std::vector<float> alphas;
        for (const VeltoEngine::Color& color : m_Graphic->colors)
            alphas.push_back(color.a);
        m_Graphic->colors.clear();
        return alphas;
    }
    // The selection display is called with the id of the controller's own transform, not with that
    // of the dragged joint.
    std::string Id() { return std::to_string(TransformShell(*m_Own)->GetInstanceID()); }

    Ref<PartDragController102> m_Controller;
    Ref<Screens::ControlPointCurve> m_Curve;
    Ref<Manipulation::ComponentList> m_Lists[3];
    std::vector<GameObject*> m_Groups[3];
    GameObject* m_JointParent = nullptr;
    GameObject* m_Joint = nullptr;
    GameObject* m_Own = nullptr;
};

TEST_F(PartDragController102Test, SetUpMakesTheStartArraysAndTheRing)
{
    ASSERT_TRUE(m_Controller->rigObject);
    EXPECT_EQ(m_Controller->startPositions1->GetLength(), 5);
    EXPECT_EQ(m_Controller->startPositions2->GetLength(), 4);
    EXPECT_EQ(m_Controller->startPositions3->GetLength(), 4);
    // With gain 10 and 20 entries, a step of half a unit adds 5 to one entry and so raises the
    // average, which becomes the graphic's alpha, by 5 / 20 = 0.25.
    EXPECT_EQ(m_Controller->ringGain, 10.0f);
    EXPECT_EQ(m_Controller->ringLength, 20);
    ASSERT_TRUE(m_Controller->feedbackGraphic);
    EXPECT_EQ(m_Controller->viewCamera.Get(), m_ViewCamera.Get());
}

// The three groups' shares of one step of the joint, high and low.
TEST_F(PartDragController102Test, TheGroupsFollowTheJointAtTheirShares)
{
    struct Case
    {
        const char* name;
        // The joint's local height on its parent.
        float localY;
        float x, y;
        Vector3 second, third;
    };
    // The first group copies the joint's step whole. The second takes all of x, but y only while
    // the joint is high. The third takes 0.3 of x, here 0.5 x 0.3 = 0.15, and no y.
    const Case cases[] = {
        {"straight down while low", -1.0f, 0.0f, -0.5f, Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 0.0f)},
        {"down and right while low", -1.0f, 0.5f, -0.5f, Vector3(0.5f, 0.0f, 0.0f), Vector3(0.15f, 0.0f, 0.0f)},
        {"straight up while high", 0.0f, 0.0f, 0.5f, Vector3(0.0f, 0.5f, 0.0f), Vector3(0.0f, 0.0f, 0.0f)},
        {"up and left while high", 0.0f, -0.5f, 0.5f, Vector3(-0.5f, 0.5f, 0.0f), Vector3(-0.15f, 0.0f, 0.0f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The parent is shifted against the local height, so the joint starts each case at world y
        // 2: for a local height of -1 the parent goes to 3, and 3 - 1 = 2. Low and high thus
        // differ in the local height alone.
        TransformShell(*m_JointParent)->set_position(Vector3(0.0f, 2.0f - c.localY, 1.0f));
        TransformShell(*m_Joint)->set_localPosition(Vector3(0.0f, c.localY, 0.0f));
        const Vector3 joint = Position(*m_Joint);
        // Read anew in each pass, because the groups keep the offsets of the earlier cases.
        std::vector<Vector3> before[3] = {GroupPositions(0), GroupPositions(1), GroupPositions(2)};
        Press();
        MoveBy(c.x, c.y);
        ExpectAt(Position(*m_Joint), Plus(joint, c.x, c.y));
        ExpectGroupMoved(0, before[0], c.x, c.y);
        ExpectGroupMoved(1, before[1], c.second.x, c.second.y);
        ExpectGroupMoved(2, before[2], c.third.x, c.third.y);
        // The rig put the curve's middle point on the joint.
        ExpectAt(m_Curve->points->Data()[2], Position(*m_Joint));
        Release();
    }
}

// The release records the joint and every group in one undo step; the undo
// puts them all back at once and the rig catches up a moment later.
TEST_F(PartDragController102Test, OneUndoRestoresTheJointAndAllThreeGroups)
{
    const Vector3 joint = Position(*m_Joint);
    std::vector<Vector3> before[3] = {GroupPositions(0), GroupPositions(1), GroupPositions(2)};
    Press();
    EXPECT_EQ(m_Services.Take(), (Calls{"B.subscribe", "B.current frame edited", "hud pressed " + Id()}));
    EXPECT_TRUE(m_Indicator->get_enabled());
    MoveBy(0.5f, 0.0f);
    EXPECT_EQ(m_Services.Take(), (Calls{"hud moving " + Id(), "B.part moved"}));
    MoveBy(0.5f, 0.5f);
    m_Services.Take();
    Release();
    EXPECT_EQ(m_Services.Take(), (Calls{"link.edited", "B.unsubscribe"}));
    EXPECT_FALSE(m_Indicator->get_enabled());
    // Press, two steps of half a unit (5.15 each against nineteen and then
    // eighteen resets), release.
    const std::vector<float> alphas = Alphas();
    // The two middle values are averages over 20 entries: (5.15 + 19 x 0.15) / 20 = 0.4 and (2 x
    // 5.15 + 18 x 0.15) / 20 = 0.65.
    ASSERT_EQ(alphas.size(), 4u);
    EXPECT_FLOAT_EQ(alphas[0], 0.15f);
    EXPECT_FLOAT_EQ(alphas[1], 0.4f);
    EXPECT_NEAR(alphas[2], 0.65f, 1e-6f);
    EXPECT_FLOAT_EQ(alphas[3], 0.0784f);
    // One stored position per object, 1 + 5 + 4 + 4 in all, behind a single undo entry.
    EXPECT_EQ(m_Controller->undoDraggedPositions->GetCount(), 1);
    EXPECT_EQ(m_Controller->undoList1Positions->GetCount(), 5);
    EXPECT_EQ(m_Controller->undoList2Positions->GetCount(), 4);
    EXPECT_EQ(m_Controller->undoList3Positions->GetCount(), 4);
    EXPECT_EQ(m_Services.UndoCount(), 1);
    const Vector3 movedPoint = m_Curve->points->Data()[2];
    ExpectAt(movedPoint, Plus(joint, 0.5f, 0.5f));

    m_Services.RunNewestUndo();
    EXPECT_EQ(m_Services.Take(), (Calls{"B.current frame edited", "link.editing", "B.undo finished"}));
    ExpectAt(Position(*m_Joint), joint);
    for (int g = 0; g < 3; ++g)
        ExpectGroupMoved(g, before[g], 0.0f, 0.0f);
    EXPECT_EQ(m_Controller->undoList1Positions->GetCount(), 0);
    // The undo moves the objects but not the curve, whose point keeps its dragged place until
    // frames have run.
    ExpectAt(m_Curve->points->Data()[2], movedPoint);
    Frame();
    Frame();
    ExpectAt(m_Curve->points->Data()[2], joint);
}

TEST_F(PartDragController102Test, ADragBackToTheStartRecordsNothing)
{
    Press();
    MoveBy(0.5f, 0.0f);
    // The finger is back at the press point. What counts for the undo is where the joint ends, not
    // the way it went, while the release still takes the handler off and dims the graphic.
    MoveBy(0.0f, 0.0f);
    Release();
    EXPECT_EQ(m_Services.UndoCount(), 0);
    EXPECT_EQ(m_Controller->undoDraggedPositions->GetCount(), 0);
    EXPECT_EQ(Alphas().back(), 0.0784f);
    EXPECT_EQ(m_Services.HandlerCount(Manipulation::FrameEditorId::B), 0);
}

TEST_F(PartDragController102Test, AFrameChangeMidDragRecordsTheDragSoFar)
{
    // The scene name is set after the controller's set-up has run, and editor A's event still
    // records the drag, so the editor is not settled at set-up.
    SetSceneName(Frames::FramesTexts::kFirstEditorScenes[0]);
    const Vector3 joint = Position(*m_Joint);
    Press();
    MoveBy(0.5f, 0.0f);
    m_Services.RaiseFrameChanged(Manipulation::FrameEditorId::A);
    EXPECT_EQ(m_Services.UndoCount(), 1);
    // Recording moves the start positions up to the present ones. The first entry then covers the
    // joint's way from 0 to 0.5 and the release adds only 0.5 to 1; without this the second undo
    // entry would reach back to the press.
    ExpectAt(m_Controller->startDraggedPosition, Plus(joint, 0.5f, 0.0f));
    ExpectAt(m_Controller->startPositions1->Data()[0], Vector3(0.5f, 0.0f, 0.0f));
    MoveBy(1.0f, 0.0f);
    Release();
    EXPECT_EQ(m_Services.UndoCount(), 2);
    m_Services.RunNewestUndo();
    ExpectAt(Position(*m_Joint), Plus(joint, 0.5f, 0.0f));
    ExpectAt(Position(*m_Groups[0][0]), Vector3(0.5f, 0.0f, 0.0f));
    m_Services.RunNewestUndo();
    ExpectAt(Position(*m_Joint), joint);
    ExpectAt(Position(*m_Groups[0][0]), Vector3(0.0f, 0.0f, 0.0f));
    const Calls calls = m_Services.Take();
    EXPECT_EQ(calls.back(), "A.undo finished");
}

TEST_F(PartDragController102Test, GatesAndAListLongerThanItsStartArray)
{
    const Vector3 joint = Position(*m_Joint);
    // The touch count is checked twice: two fingers cannot begin a drag, and a second finger
    // during a drag holds the joint still.
    Press(2);
    EXPECT_FALSE(m_Controller->dragging);
    MoveBy(0.5f, 0.0f);
    ExpectAt(Position(*m_Joint), joint);
    Press();
    MoveBy(0.5f, 0.0f, 2);
    ExpectAt(Position(*m_Joint), joint);
    Release();

    m_Lists[1]->Add(TransformShell(MakeGameObject("Fifth")));
    // The last move left two touches down, which would keep the press from starting. With one
    // touch it goes on to copy five list entries into a start array of four, and index 4 is out of
    // range.
    SetTouches(1, 64.0f, 64.0f);
    EXPECT_EQ(RaisedClass([&] { m_Controller->PressBegan(); }), "System.IndexOutOfRangeException");
}
} // namespace
} // namespace partdragtest

namespace partdragtest
{
namespace
{
// The selection display up to mode 5, the highlight from mode 6, the rest
// materials back only above mode 7; switching the controller off mid-drag
// leaves no handler behind.
TEST_F(PartDragController102Test, TheAppModeChoosesSelectionOrHighlight)
{
    struct Case
    {
        int mode;
        bool selection;
        bool restored;
    };
    // Modes 5 and 6 lie on either side of the selection limit, and 8 lies above the limit for
    // giving the materials back.
    for (const Case& c : {Case{5, true, true}, Case{6, false, false}, Case{8, false, true}})
    {
        SCOPED_TRACE(c.mode);
        SetAppMode(c.mode);
        Ref<VeltoEngine::Material> rest = managed::New<VeltoEngine::Material>();
        m_Services.materials = managed::NewArray<Ref<VeltoEngine::Material>>(2);
        m_Services.materials->Data()[0] = rest;
        m_Services.materials->Data()[1] = rest;
        // Scene and controller share one array here, so the check after the release asks for the
        // same array object, not for equal contents. Mode 5 passes because nothing was replaced,
        // mode 8 because the array was put back; in mode 6 the highlight's own array stays.
        m_Controller->restMaterials = m_Services.materials;
        Press();
        const Calls pressed = m_Services.Take();
        EXPECT_EQ(pressed.back(), c.selection ? "hud pressed " + Id() : std::string("materials"));
        EXPECT_EQ(m_Services.materials->Data()[1].Get(), c.selection ? rest.Get() : m_Controller->highlightMaterial.Get());
        MoveBy(0.5f, 0.0f);
        const Calls moved = m_Services.Take();
        EXPECT_EQ(moved.front() == "hud moving " + Id(), c.selection);
        Release();
        EXPECT_EQ(m_Services.materials.Get() == m_Controller->restMaterials.Get(), c.restored);
        m_Services.Take();
    }
    Press();
    m_Controller->set_enabled(false);
    EXPECT_EQ(m_Services.Take().back(), "B.unsubscribe");
    EXPECT_EQ(m_Services.HandlerCount(Manipulation::FrameEditorId::B), 0);
}
} // namespace
} // namespace partdragtest
