/*
 * Drives three drag controllers through a small scene and compares what moved with the editor,
 * link and HUD calls that were recorded. Each fixture builds its objects, fills in the
 * controller's fields, runs one frame so that the controller's set-up sees them, and empties the
 * record. The tests then go through Press, MoveBy and Release; Take returns the calls so far and
 * clears them, so a comparison covers just the stretch since the last Take. RunNewestUndo plays
 * back what a release or a frame change has recorded.
 */
#include <string>
#include <vector>

#include "App/Frames/FramesTexts.h"
#include "App/Manipulation/Controllers/PositionDragMembers.h"
#include "App/Manipulation/Controllers/Tests/PartDragTestSupport.h"
#include "App/Manipulation/Rig/FigureRig.h"
#include "App/Manipulation/Rig/SegmentFollower.h"
#include "App/Posing/Components/BipedBoneSet.h"
#include "App/Posing/Components/BipedFigureBuilder.h"
#include "App/Screens/ControlPointCurve.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Graphics/LineRenderer/Component/LineRenderer.h"
#include "ScriptingApi/Core/Quaternion.h"

namespace partdragtest
{
namespace
{
using managed::Ref;
using Manipulation::PartDragController05;
using Manipulation::PartDragController120;
using Manipulation::PartDragController121;
using VeltoEngine::Quaternion;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;
using Calls = std::vector<std::string>;

// The tag manager and MakeFigureRig must be given the same number, or the rig would not carry the
// figure rig tag.
constexpr int kPositionRigTagNumber = 20005;

Vector3 Moved(Vector3 a, float x, float y, float z = 0.0f)
{
    return Vector3(a.x + x, a.y + y, a.z + z);
}

// Returns the alphas in the order the graphic received its colours and clears them, so a later
// call sees only what came after this one.
std::vector<float> TakeAlphas(RecordingGraphic& graphic)
{
    std::vector<float> alphas;
    for (const VeltoEngine::Color& color : graphic.colors)
        alphas.push_back(color.a);
    graphic.colors.clear();
    return alphas;
}

// The tether's drawing as a list of what was asked.
class RecordingTether final : public Manipulation::TetherLineDrawing
{
public:
    // The object's transform serves as the line. Any component would do, because this double draws
    // nothing and only checks that the later calls pass the same one back.
    Ref<VeltoEngine::Component> FindLine(VeltoEngine::GameObject* lineObject) override
    {
        line = lineObject->get_transform();
        return line;
    }
    // Each call replaces the stored values, so a test reads the last widths asked for, not a
    // history.
    void SetWidths(VeltoEngine::Component* drawn, float startWidth, float endWidth) override
    {
        EXPECT_EQ(drawn, line.Get());
        widths = {startWidth, endWidth};
    }
    void SetEnds(VeltoEngine::Component* drawn, Vector3 first, Vector3 second) override
    {
        EXPECT_EQ(drawn, line.Get());
        ends = {first, second};
    }
    void SetTextureScale(VeltoEngine::Component* drawn, VeltoEngine::Vector2 scale) override
    {
        EXPECT_EQ(drawn, line.Get());
        textureScale = scale;
    }

    Ref<VeltoEngine::Component> line;
    std::vector<float> widths;
    std::vector<Vector3> ends;
    // Starts at zero, so a scale of 1 in a test proves that the controller has set it.
    VeltoEngine::Vector2 textureScale{0.0f, 0.0f};
};

// The handle at (1, 1, 0) on the dragged part at (0, 1, 0), the tether's end
// at (3, 1, 0): two units of rest length.
class PartDragController120Test : public PointerDragTest
{
protected:
    Seam<Manipulation::TetherLineDrawing>::ScopedOverride m_TetherLineDrawingSeam;
    void SetUp() override
    {
        PartDragTest::SetUp();
        // Installed before the controller is added, so that its set-up in the first frame finds
        // the recording tether and not the default drawing.
        m_TetherLineDrawingSeam.Install(&m_Tether);
        MakeMemberScene();
        m_Part = &MakeGameObject("Forearm", nullptr, Vector3f(0, 1, 0));
        // The point is in world space although the object has a parent: the tests find the handle
        // at (1, 1, 0), where a local offset from the part at (0, 1, 0) would give y = 2.
        m_Own = &MakeGameObject("Forearm Handle", m_Part, Vector3f(1, 1, 0));
        m_End = &MakeGameObject("Tether End", nullptr, Vector3f(3, 1, 0));
        m_Controller = AddScriptOf<PartDragController120>(*m_Own);
        // Must be set before the first frame, which measures the rest length from the handle to
        // this object: 3 - 1 = 2.
        m_Controller->tetherEnd = GameObjectShell(*m_End);
        m_Controller->dragBehaviourHolder = GameObjectShell(*m_DragHolder);
        m_Controller->highlightObject = GameObjectShell(MakeGameObject("Forearm Mesh"));
        Frame();
        // Drops the calls made during set-up, so that a test's first Take starts with its own
        // press.
        m_Services.Take();
    }
    void TearDown() override
    {
        PartDragTest::TearDown();
    }

    Vector3 PartPosition() { return TransformShell(*m_Part)->get_position(); }
    Vector3 HandleScale() { return TransformShell(*m_Own)->get_localScale(); }
    // The HUD calls name the handle by the instance ID of its transform, so the expected strings
    // are built from that and not from the part.
    std::string Id() { return std::to_string(TransformShell(*m_Own)->GetInstanceID()); }

    RecordingTether m_Tether;
    Ref<PartDragController120> m_Controller;
    GameObject* m_Part = nullptr;
    GameObject* m_End = nullptr;
};

TEST_F(PartDragController120Test, SetUpTakesTheParentAndTheTethersRestLength)
{
    // The fixture does not assign the part; the controller takes the parent of its own object.
    EXPECT_EQ(m_Controller->part.Get(), GameObjectShell(*m_Part).Get());
    EXPECT_FLOAT_EQ(m_Controller->restLength, 2.0f);
    EXPECT_EQ(m_Tether.widths, (std::vector<float>{0.02f, 0.02f}));
    EXPECT_EQ(m_Controller->tetherLine.Get(), m_Tether.line.Get());
    EXPECT_EQ(m_Controller->ring->GetLength(), 20);
    EXPECT_EQ(m_Controller->ringGain, 10.0f);
    // Every frame the line runs from the handle to the end.
    ASSERT_EQ(m_Tether.ends.size(), 2u);
    ExpectPointNear(m_Tether.ends[0], 1.0f, 1.0f, 0.0f);
    ExpectPointNear(m_Tether.ends[1], 3.0f, 1.0f, 0.0f);
    // At rest the length equals the rest length, 2 / 2 = 1, so the texture is not stretched.
    EXPECT_FLOAT_EQ(m_Tether.textureScale.x, 1.0f);
}

// Without a double the tether draws through the handle's line renderer.
class PartDragController120LineTest : public PointerDragTest
{
protected:
    void SetUp() override
    {
        PartDragTest::SetUp();
        MakeMemberScene();
        m_Part = &MakeGameObject("Forearm", nullptr, Vector3f(0, 1, 0));
        m_Own = &MakeGameObject("Forearm Handle", m_Part, Vector3f(1, 1, 0));
        m_End = &MakeGameObject("Tether End", nullptr, Vector3f(3, 1, 0));
        // The renderer has to be on the handle before the controller's first frame, as the default
        // drawing looks for it there during set-up.
        m_Line = static_cast<::LineRenderer*>(AddComponentInternal(*m_Own, TypeOf<::LineRenderer>(), nullptr));
        m_Line->SetMaterialCount(0);
        m_Controller = AddScriptOf<PartDragController120>(*m_Own);
        m_Controller->tetherEnd = GameObjectShell(*m_End);
        m_Controller->dragBehaviourHolder = GameObjectShell(*m_DragHolder);
        m_Controller->highlightObject = GameObjectShell(MakeGameObject("Forearm Mesh"));
        Frame();
        m_Services.Take();
    }

    Ref<PartDragController120> m_Controller;
    ::LineRenderer* m_Line = nullptr;
    GameObject* m_Part = nullptr;
    GameObject* m_End = nullptr;
};

TEST_F(PartDragController120LineTest, TheDefaultTetherRunsTheHandlesLineToTheEndAtTheTetherWidth)
{
    ASSERT_TRUE(m_Controller->tetherLine);
    // Read from the renderer itself and not from the controller, so the test covers the whole way
    // from the tether's ends to the drawn points.
    const dynamic_array<Vector3f>& points = m_Line->GetPositions().points;
    ASSERT_EQ(points.size(), 2u);
    EXPECT_FLOAT_EQ(points[0].x, 1.0f);
    EXPECT_FLOAT_EQ(points[1].x, 3.0f);
    EXPECT_FLOAT_EQ(points[1].y, 1.0f);
    // The start and end widths arrive as two keys of the renderer's width curve, so both keys are
    // checked for the tether's width of 0.02.
    const AnimationCurve& widths = m_Line->GetParameters().widthCurve;
    ASSERT_EQ(widths.GetKeyCount(), 2);
    EXPECT_FLOAT_EQ(widths.GetKey(0).value, 0.02f);
    EXPECT_FLOAT_EQ(widths.GetKey(1).value, 0.02f);
}

// Dragged one unit away from the end: the line three units long, its texture
// at (1.5, 1); the handle swells while held; one undo puts the part back.
TEST_F(PartDragController120Test, TheTetherStretchesAndTheUndoPutsThePartBack)
{
    Press();
    EXPECT_EQ(m_Services.Take(), (Calls{"B.subscribe", "B.current frame edited", "B.feedback T 0.15", "hud pressed " + Id()}));
    ExpectPointNear(HandleScale(), 1.2f, 1.2f, 1.2f);
    EXPECT_TRUE(m_Indicator->get_enabled());
    MoveBy(-1.0f, 0.0f);
    // The feedback grows by half the distance dragged: 0.15 from the press plus 0.5 * 1 gives
    // 0.65.
    EXPECT_EQ(m_Services.Take(), (Calls{"hud moving " + Id(), "B.feedback T 0.65", "B.part moved"}));
    ExpectPointNear(PartPosition(), -1.0f, 1.0f, 0.0f);
    // The tether is checked after a further frame. The handle is a child of the part and has gone
    // with it from x = 1 to x = 0, so the line is 3 - 0 = 3 long and the stretch is 3 / 2 = 1.5.
    Frame();
    ExpectPointNear(m_Tether.ends[0], 0.0f, 1.0f, 0.0f);
    EXPECT_FLOAT_EQ(m_Controller->stretch, 1.5f);
    EXPECT_FLOAT_EQ(m_Tether.textureScale.x, 1.5f);
    EXPECT_FLOAT_EQ(m_Tether.textureScale.y, 1.0f);
    Release();
    EXPECT_EQ(m_Services.Take(), (Calls{"link.edited", "B.unsubscribe", "B.feedback T 0.0784"}));
    EXPECT_FALSE(m_Indicator->get_enabled());
    // The whole drag makes one undo entry, made at the release.
    EXPECT_EQ(m_Services.UndoCount(), 1);

    m_Services.RunNewestUndo();
    EXPECT_EQ(m_Services.Take(), (Calls{"B.current frame edited", "link.editing", "B.undo finished"}));
    ExpectPointNear(PartPosition(), 0.0f, 1.0f, 0.0f);
    // The undo takes its entry off the controller's own stack of positions too, so the two stay in
    // step.
    EXPECT_EQ(m_Controller->undoPartPositions->GetCount(), 0);
}

// The flags go to the first editor in its first scene only; the event and
// the feedback always to the second.
TEST_F(PartDragController120Test, TheFlagsFollowTheSceneTheEventStaysOnTheSecondEditor)
{
    struct Case
    {
        const char* scene;
        const char* flags;
    };
    const Case cases[] = {
        {Frames::FramesTexts::kFirstEditorScenes[0], "A"},
        {Frames::FramesTexts::kFirstEditorScenes[1], "B"},
        {"Other", "B"},
    };
    // One controller goes through all the scenes. Its set-up ran before the first name was set, so
    // the expected letters come out only if the scene is looked up again after set-up.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.scene);
        SetSceneName(c.scene);
        const std::string flags = c.flags;
        Press();
        EXPECT_EQ(m_Services.Take(), (Calls{"B.subscribe", flags + ".current frame edited", "B.feedback T 0.15", "hud pressed " + Id()}));
        MoveBy(0.5f, 0.0f);
        // Only the last call is compared, because the HUD and feedback calls of the step come
        // before it.
        EXPECT_EQ(m_Services.Take().back(), flags + ".part moved");
        // Raised on the second editor in every case, even in the first scene, where the flags go
        // to the first editor. The controller answers by making the part's present place its new
        // start.
        m_Services.RaiseFrameChanged(Manipulation::FrameEditorId::B);
        // Compared with the part's own x, so the check does not depend on where the previous case
        // left the part.
        ExpectPointNear(m_Controller->startPartPosition, PartPosition().x, 1.0f, 0.0f);
        Release();
        m_Services.Take();
        m_Services.RunNewestUndo();
        EXPECT_EQ(m_Services.Take().back(), flags + ".undo finished");
    }
}

// A press and release without motion records nothing and leaves the handle
// 1.002 times its size; a refused two-finger press leaves its release
// without effect; a handle set up on the tether's end keeps its texture.
TEST_F(PartDragController120Test, NoMotionRefusedPressesAndAZeroRestLength)
{
    Press();
    Release();
    EXPECT_EQ(m_Services.UndoCount(), 0);
    // 1.002 is 0.835 times the held size of 1.2.
    ExpectPointNear(HandleScale(), 1.002f, 1.002f, 1.002f);
    EXPECT_FALSE(m_Controller->dragging);
    m_Services.Take();

    Press(2);
    Release();
    EXPECT_EQ(m_Services.Take(), Calls{});
    // The refused pair neither swells nor shrinks the handle, so the size is still the one left by
    // the first release.
    ExpectPointNear(HandleScale(), 1.002f, 1.002f, 1.002f);

    // Set directly, without moving the end, so the present length is still 2. Dividing it by 0
    // would give infinity; the stretch and the texture scale are expected to stay 1.
    m_Controller->restLength = 0.0f;
    Frame();
    EXPECT_FLOAT_EQ(m_Controller->stretch, 1.0f);
    EXPECT_FLOAT_EQ(m_Tether.textureScale.x, 1.0f);
}

// The biped's left hand as the part, a segment follower on a segment fixed
// to the hand, the coupled object at (2, 0, 0).
class PartDragController05Test : public PointerDragTest
{
protected:
    void SetUp() override
    {
        PartDragTest::SetUp();
        MakeMemberScene();
        GameObject& figure = MakeGameObject("Figure");
        m_Bones = Posing::BuildBipedFigure(TransformShell(figure).Get(), Posing::BipedFigureOptions());
        m_Coupled = &MakeGameObject("Heel Marker", nullptr, Vector3f(2, 0, 0));
        Ref<Transform> hand = m_Bones->leftHand;
        Ref<Transform> tip = TransformShell(MakeGameObject("Hand Tip"));
        tip->set_position(Moved(hand->get_position(), 0.0f, 0.0f, 1.0f));
        // Keeps its world position while becoming a child of the hand, so the whole segment
        // travels with the hand and the follower has something to follow.
        tip->SetParent(hand.Get(), true);
        m_Follower = &MakeGameObject("Wrist Follower");
        // Beside the middle of the segment: half a unit out in x and half way along its length of
        // one unit in z.
        TransformShell(*m_Follower)->set_position(Moved(hand->get_position(), 0.5f, 0.0f, 0.5f));
        m_FollowerScript = AddScriptOf<Manipulation::SegmentFollower>(*m_Follower);
        m_FollowerScript->segmentStart = hand;
        m_FollowerScript->segmentEnd = tip;
        m_Own = &MakeGameObject("Hand Handle");
        m_Controller = AddScriptOf<PartDragController05>(*m_Own);
        // Assigned by hand, because this handle has no parent to take the part from.
        m_Controller->part = hand->get_gameObject();
        m_Controller->coupledObject = GameObjectShell(*m_Coupled);
        m_Controller->followerObject = GameObjectShell(*m_Follower);
        m_Controller->dragBehaviourHolder = GameObjectShell(*m_DragHolder);
        m_Controller->highlightObject = GameObjectShell(MakeGameObject("Hand Mesh"));
        Frame();
        // Run once before a test reads any position, so that the follower's start is the place
        // Follow gives it.
        m_FollowerScript->Follow();
        m_Services.Take();
        // Leaves only the colours of the test's own drag, which lets the test count them exactly.
        m_Graphic->colors.clear();
    }

    Vector3 Hand() { return m_Bones->leftHand->get_position(); }
    Vector3 Position(GameObject& object) { return TransformShell(object)->get_position(); }
    std::string Id() { return std::to_string(TransformShell(*m_Own)->GetInstanceID()); }

    Ref<PartDragController05> m_Controller;
    Ref<Posing::BipedBoneSet> m_Bones;
    Ref<Manipulation::SegmentFollower> m_FollowerScript;
    GameObject* m_Coupled = nullptr;
    GameObject* m_Follower = nullptr;
};

// Per step: the part by the finger, the follower with it, the coupled object
// by the part's motion in x; the release records all three, the undo puts
// them back.
TEST_F(PartDragController05Test, TheCoupledObjectLiftsByThePartsSidewaysMotion)
{
    // Kept as copies from before the press; every later position is checked as an offset from
    // these.
    const Vector3 hand = Hand();
    const Vector3 follower = Position(*m_Follower);
    Press();
    EXPECT_EQ(m_Services.Take(), (Calls{"B.subscribe", "B.current frame edited", "hud pressed " + Id()}));
    struct Step
    {
        // The offset is measured from the press, not from the previous step. The coupled height is
        // therefore the total motion in x, while the lift step is the change since the last step:
        // from -1 to -0.5 gives 0.5.
        float x, y;
        float coupledY;
        float liftStep;
    };
    const Step steps[] = {
        {-1.0f, 0.0f, -1.0f, -1.0f}, // one unit towards -x: down by one
        {-1.0f, 1.0f, -1.0f, 0.0f},  // straight up: the coupled object stays
        {-0.5f, 1.0f, -0.5f, 0.5f},  // half a unit towards +x: up by a half
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.x + s.y);
        MoveBy(s.x, s.y);
        ExpectPointNear(Hand(), hand.x + s.x, hand.y + s.y, hand.z);
        ExpectPointNear(Position(*m_Follower), follower.x + s.x, follower.y + s.y, follower.z);
        ExpectPointNear(Position(*m_Coupled), 2.0f, s.coupledY, 0.0f);
        EXPECT_NEAR(m_Controller->liftStep, s.liftStep, 1e-6f);
    }
    // No HUD call for the motion comes first here, unlike with the other two controllers.
    EXPECT_EQ(m_Services.Take().front(), "B.part moved");
    Release();
    EXPECT_EQ(m_Services.Take(), (Calls{"link.edited", "B.unsubscribe"}));
    // Press, steps of 1, 1 and 0.5, release.
    const std::vector<float> alphas = TakeAlphas(*m_Graphic);
    // The size is asserted before the entries are read, since a shorter list would be indexed past
    // its end.
    ASSERT_EQ(alphas.size(), 5u);
    EXPECT_FLOAT_EQ(alphas[0], 0.15f);
    EXPECT_NEAR(alphas[1], 0.65f, 1e-6f);
    // The alpha adds up half the length of the path, not the distance from the start, and is not
    // held at 1: 0.65 + 0.5 = 1.15, then 1.15 + 0.25 = 1.4.
    EXPECT_NEAR(alphas[2], 1.15f, 1e-6f);
    EXPECT_NEAR(alphas[3], 1.4f, 1e-6f);
    EXPECT_FLOAT_EQ(alphas[4], 0.0784f);

    // One entry covers the hand, the follower and the coupled object, so a single undo has to
    // bring all three back.
    m_Services.RunNewestUndo();
    EXPECT_EQ(m_Services.Take(), (Calls{"B.current frame edited", "link.editing", "B.undo finished"}));
    ExpectPointNear(Hand(), hand.x, hand.y, hand.z);
    ExpectPointNear(Position(*m_Follower), follower.x, follower.y, follower.z);
    ExpectPointNear(Position(*m_Coupled), 2.0f, 0.0f, 0.0f);
}

// The pointer press wants one finger; the guided sequence's twins drive the
// part whatever the touches.
TEST_F(PartDragController05Test, TheScriptedTwinsIgnoreTheTouchCount)
{
    const Vector3 hand = Hand();
    Press(2);
    EXPECT_FALSE(m_Controller->dragging);
    EXPECT_EQ(m_Services.Take(), Calls{});
    // Three touches stay down for the rest of the test, so whatever moves the part from here does
    // so without the one-finger check.
    SetTouches(3, 0.0f, 0.0f);
    m_Controller->BeginDragAt(64.0f, 64.0f);
    EXPECT_TRUE(m_Controller->dragging);
    // 96 - 64 = 32 pixels to the right move the part by 0.5, that is 64 pixels to a unit; the
    // coupled object rises by the same 0.5.
    m_Controller->DragTo(96.0f, 64.0f);
    ExpectPointNear(Hand(), hand.x + 0.5f, hand.y, hand.z);
    ExpectPointNear(Position(*m_Coupled), 2.0f, 0.5f, 0.0f);
    // The pointer's own steps stay gated.
    SendPointerMessage(*m_Own, "OnCursorDrag");
    ExpectPointNear(Hand(), hand.x + 0.5f, hand.y, hand.z);
    m_Controller->EndDrag();
    EXPECT_EQ(m_Services.UndoCount(), 1);
    // The drag has already ended, so a second end must not add another entry.
    m_Controller->EndDrag();
    EXPECT_EQ(m_Services.UndoCount(), 1);
}

// A frame change records the drag so far, the release the rest; the second
// undo finds every start, the follower's too, where the first edit ended.
TEST_F(PartDragController05Test, AFrameChangeRecordsTheDragSoFar)
{
    // In this scene the controller listens to the first editor and sends it the flags, which is
    // why the frame change is raised on A and the last call comes from A.
    SetSceneName(Frames::FramesTexts::kFirstEditorScenes[1]);
    const Vector3 hand = Hand();
    const Vector3 follower = Position(*m_Follower);
    Press();
    MoveBy(0.5f, 0.0f);
    m_Services.RaiseFrameChanged(Manipulation::FrameEditorId::A);
    EXPECT_EQ(m_Services.UndoCount(), 1);
    // The start moves up to the present place, so the next entry holds only the motion after the
    // frame change.
    ExpectPointNear(m_Controller->startFollowerPosition, follower.x + 0.5f, follower.y, follower.z);
    // Still measured from the press: 0.5 in x is already recorded, so only the one unit up is new.
    MoveBy(0.5f, 1.0f);
    Release();
    EXPECT_EQ(m_Services.UndoCount(), 2);
    m_Services.RunNewestUndo();
    ExpectPointNear(Hand(), hand.x + 0.5f, hand.y, hand.z);
    ExpectPointNear(Position(*m_Follower), follower.x + 0.5f, follower.y, follower.z);
    // The second part of the drag had no motion in x, so undoing it leaves the coupled object at
    // 0.5.
    ExpectPointNear(Position(*m_Coupled), 2.0f, 0.5f, 0.0f);
    m_Services.RunNewestUndo();
    ExpectPointNear(Hand(), hand.x, hand.y, hand.z);
    ExpectPointNear(Position(*m_Follower), follower.x, follower.y, follower.z);
    ExpectPointNear(Position(*m_Coupled), 2.0f, 0.0f, 0.0f);
    EXPECT_EQ(m_Services.Take().back(), "A.undo finished");
}

// The figure rig's joints up the y axis with joint C as the part; the
// tracked joints are the biped's left upper arm and forearm.
class PartDragController121Test : public PointerDragTest
{
protected:
    void SetUp() override
    {
        PartDragTest::SetUp();
        // The controller is not handed the rig but finds it during set-up, so the tag, the joints
        // and the rig must all be in place before the first frame.
        GetTagManager()->SetTag(kPositionRigTagNumber, ContentNames::kFigureRigTag);
        MakeMemberScene();
        GameObject& figure = MakeGameObject("Figure");
        m_Bones = Posing::BuildBipedFigure(TransformShell(figure).Get(), Posing::BipedFigureOptions());
        const char* names[] = {ContentNames::kRigJointAName, ContentNames::kRigJointBName, ContentNames::kRigJointCName,
                               ContentNames::kRigJointDName, ContentNames::kRigJointLastName};
        for (int i = 0; i < 5; ++i)
        {
            // The joints stand at y = 0 to 4. Index 2, joint C, is at (0, 2, 1), and the tests
            // expect point 2 of the rig's curve at the same place.
            GameObject& joint = MakeGameObject(names[i], nullptr, Vector3f(0.0f, static_cast<float>(i), 1.0f));
            if (i == 2)
                m_Part = &joint;
        }
        m_Curve = MakeFigureRig(kPositionRigTagNumber);
        m_Own = &MakeGameObject("Spine Handle");
        m_Controller = AddScriptOf<PartDragController121>(*m_Own);
        m_Controller->part = GameObjectShell(*m_Part);
        m_Controller->trackedJointA = m_Bones->leftUpperArm->get_gameObject();
        m_Controller->trackedJointB = m_Bones->leftLowerArm->get_gameObject();
        m_Controller->dragBehaviourHolder = GameObjectShell(*m_DragHolder);
        m_Controller->highlightObject = GameObjectShell(MakeGameObject("Spine Mesh"));
        Frame();
        m_Services.Take();
    }

    Vector3 PartPosition() { return TransformShell(*m_Part)->get_position(); }
    // Compares component by component, so a quaternion and its negative would count as different
    // although they are the same turn. That suits an undo that puts back the stored value.
    void ExpectTurn(const Ref<Transform>& joint, Quaternion expected)
    {
        const Quaternion actual = joint->get_localRotation();
        EXPECT_NEAR(actual.x, expected.x, 1e-6f);
        EXPECT_NEAR(actual.y, expected.y, 1e-6f);
        EXPECT_NEAR(actual.z, expected.z, 1e-6f);
        EXPECT_NEAR(actual.w, expected.w, 1e-6f);
    }
    std::string Id() { return std::to_string(TransformShell(*m_Own)->GetInstanceID()); }

    Ref<PartDragController121> m_Controller;
    Ref<Posing::BipedBoneSet> m_Bones;
    Ref<Screens::ControlPointCurve> m_Curve;
    GameObject* m_Part = nullptr;
};

// The rig takes the part after every step; two edits with the arm turned
// between them, two undos: the part and both joints as before the first.
TEST_F(PartDragController121Test, TheRigFollowsAndTwoUndosRestorePartAndJoints)
{
    ASSERT_TRUE(m_Controller->rigObject);
    ExpectPointNear(m_Curve->points->Data()[2], 0.0f, 2.0f, 1.0f);
    const Quaternion upperBefore = m_Bones->leftUpperArm->get_localRotation();
    const Quaternion lowerBefore = m_Bones->leftLowerArm->get_localRotation();
    Press();
    EXPECT_EQ(m_Services.Take(), (Calls{"B.subscribe", "B.current frame edited", "hud pressed " + Id()}));
    const Vector3 steps[] = {Vector3(0.5f, 0.0f, 0.0f), Vector3(0.5f, -0.25f, 0.0f)};
    for (const Vector3& s : steps)
    {
        MoveBy(s.x, s.y);
        ExpectPointNear(PartPosition(), s.x, 2.0f + s.y, 1.0f);
        ExpectPointNear(m_Curve->points->Data()[2], s.x, 2.0f + s.y, 1.0f);
    }
    // Two calls for each step and no feedback calls, unlike the tethered controller.
    EXPECT_EQ(m_Services.Take(), (Calls{"hud moving " + Id(), "B.part moved", "hud moving " + Id(), "B.part moved"}));
    Release();
    EXPECT_EQ(m_Services.Take(), (Calls{"link.edited", "B.unsubscribe"}));
    const Quaternion turnedUpper = Quaternion::Euler(0.0f, 0.0f, 40.0f);
    const Quaternion turnedLower = Quaternion::Euler(0.0f, 25.0f, 0.0f);
    // Turned outside any drag, so the second entry is right only if the joints' rotations are
    // taken anew for the second edit.
    m_Bones->leftUpperArm->set_localRotation(turnedUpper);
    m_Bones->leftLowerArm->set_localRotation(turnedLower);
    Press();
    MoveBy(0.0f, 1.0f);
    Release();
    EXPECT_EQ(m_Services.UndoCount(), 2);
    // A turn made after the second edit. The undo has to replace it with the 40 and 25 degrees
    // that held when that edit began.
    m_Bones->leftUpperArm->set_localRotation(Quaternion::Euler(90.0f, 0.0f, 0.0f));
    m_Services.Take();

    m_Services.RunNewestUndo();
    EXPECT_EQ(m_Services.Take(), (Calls{"B.current frame edited", "link.editing", "B.undo finished"}));
    // The place after the first edit: 2 - 0.25 = 1.75 in y, with the second edit's one unit taken
    // off again.
    ExpectPointNear(PartPosition(), 0.5f, 1.75f, 1.0f);
    ExpectTurn(m_Bones->leftUpperArm, turnedUpper);
    ExpectTurn(m_Bones->leftLowerArm, turnedLower);
    // The undo has to update the rig as well as the part, or the curve would stay at the undone
    // place.
    ExpectPointNear(m_Curve->points->Data()[2], 0.5f, 1.75f, 1.0f);
    m_Services.RunNewestUndo();
    ExpectPointNear(PartPosition(), 0.0f, 2.0f, 1.0f);
    ExpectTurn(m_Bones->leftUpperArm, upperBefore);
    ExpectTurn(m_Bones->leftLowerArm, lowerBefore);
    ExpectPointNear(m_Curve->points->Data()[2], 0.0f, 2.0f, 1.0f);
    EXPECT_EQ(m_Controller->undoJointARotations->GetCount(), 0);
}

TEST_F(PartDragController121Test, NoMotionOrTwoFingersRecordNothing)
{
    Press(2);
    EXPECT_FALSE(m_Controller->dragging);
    MoveBy(0.5f, 0.0f);
    ExpectPointNear(PartPosition(), 0.0f, 2.0f, 1.0f);
    Press();
    MoveBy(0.5f, 0.0f);
    // Back to the press point. The part has moved on the way, but its end equals its start, so the
    // release finds nothing to record.
    MoveBy(0.0f, 0.0f);
    Release();
    EXPECT_EQ(m_Services.UndoCount(), 0);
    EXPECT_EQ(m_Controller->undoPartPositions->GetCount(), 0);
    // Neither the refused press nor the finished drag may leave a handler subscribed to the
    // editor.
    EXPECT_EQ(m_Services.HandlerCount(Manipulation::FrameEditorId::B), 0);
}
} // namespace
} // namespace partdragtest
