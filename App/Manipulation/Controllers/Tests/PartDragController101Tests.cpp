/*
 * Drives PartDragController101 with simulated touches and checks how one handle moves different IK
 * goals. The name of the marker object picks what a drag does: move a limb, the spine or the body,
 * reset the limbs on release, or, for an unknown name, just track the finger. Press() and Move()
 * set the touches and send pointer messages to the handle; goals change within that step, while
 * the bones follow at the next Frame(). Motion is measured from the controller's startPoint, which
 * moves on to the finger only with an accepted step.
 */
#include <cmath>
#include <string>
#include <vector>

#include "App/Manipulation/Controllers/PartDragController101.h"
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
using Manipulation::PartDragController101;
using VeltoEngine::Vector3;
using Calls = std::vector<std::string>;

// Two separate tags let the controller tell the box camera from the view camera and find the
// reference body, neither of which the fixture assigns to it.
constexpr int kBoxCameraTagNumber = 20001;
constexpr int kReferenceBodyTagNumber = 20002;

// A biped figure with its IK component running, a goal marker under the
// controller, the reference body at (0, 1, 0) whose renderer's bounds are
// 2 wide and 4 high, the box camera and the body's anchor. Finger points lie
// at 1/64 of the touch's pixels: the press area is x from -0.75 to 0.7 and y
// from 0.6 to 2.52, the body's box x from -0.46 to 0.54 and y from 0.996 to
// 1.92.
class PartDragController101Test : public PartDragTest
{
protected:
    void SetUp() override
    {
        PartDragTest::SetUp();
        GetTagManager()->SetTag(kBoxCameraTagNumber, ContentNames::kGoalBoxCameraTag);
        GetTagManager()->SetTag(kReferenceBodyTagNumber, ContentNames::kGoalReferenceBodyTag);
        MakeCamera(Vector3f(0, 0, -8), kBoxCameraTagNumber);
        MakeMemberScene();
        GameObject& body = MakeGameObject("Reference Body", nullptr, Vector3f(0, 1, 0));
        body.SetTag(kReferenceBodyTagNumber);
        // m_Services answers for the body's renderer. The limits given above the class go with
        // these sizes, and the pixel values in the tests are chosen to fall on or near those
        // limits.
        m_Services.hasBounds = true;
        m_Services.boundsSize = Vector3(2.0f, 4.0f, 1.0f);
        m_Services.materials = managed::NewArray<Ref<VeltoEngine::Material>>(2);
        m_Rest = managed::New<VeltoEngine::Material>();
        m_Services.materials->Data()[0] = m_Rest;
        m_Services.materials->Data()[1] = m_Rest;

        GameObject& owner = MakeGameObject("Figure");
        m_Bones = Posing::BuildBipedFigure(TransformShell(owner).Get(), Posing::BipedFigureOptions());
        m_Ik = AddScriptOf<Posing::BipedIkComponent>(owner);
        m_Ik->bones = m_Bones;

        m_Handle = &MakeGameObject("Goal Handle");
        // The marker starts out as the left hand's goal, so a test that does not rename it drags
        // the left hand. Its depth of 0.3 is the z that a limb or spine goal is then expected to
        // take.
        m_Marker = &MakeGameObject(ContentNames::kLeftHandGoalName, nullptr, Vector3f(0, 0, 0.3f));
        m_Anchor = &MakeGameObject("Body Anchor", nullptr, Vector3f(0, 1.2f, 0.5f));
        m_SpineObject = &MakeGameObject(ContentNames::kSpineGoalName, nullptr, Vector3f(0, 1.5f, 0));
        // The ring is made before the arrow, and the turn handle's case relies on that: it expects
        // only the second child to be hidden.
        m_FirstChild = &MakeGameObject("Marker Ring", m_DragHolder);
        m_SecondChild = &MakeGameObject("Marker Arrow", m_DragHolder);
        m_Controller = AddScriptOf<PartDragController101>(*m_Handle);
        m_Controller->dragTarget = GameObjectShell(*m_Marker);
        m_Controller->ikComponent = m_Ik;
        m_Controller->bodyAnchor = GameObjectShell(*m_Anchor);
        m_Controller->dragBehaviourHolder = GameObjectShell(*m_DragHolder);
        m_Controller->highlightObject = GameObjectShell(MakeGameObject("Marker Mesh"));
        m_Controller->highlightMaterial = managed::New<VeltoEngine::Material>();
        Frame();
        m_Ik->solvers->aim->targetWeight = 0.0f;
        m_Services.Take();
    }

    // Coordinates are pixels, 64 to the unit, so Press(0, 64) puts the finger at (0, 1). The
    // touches are set before the message goes out, because the controller reads them while
    // handling it.
    void Press(float x, float y, int touches = 1)
    {
        SetTouches(touches, x, y);
        SendPointerMessage(*m_Handle, "OnCursorPress");
    }
    void Move(float x, float y, int touches = 1)
    {
        SetTouches(touches, x, y);
        SendPointerMessage(*m_Handle, "OnCursorDrag");
    }
    // Sets no touches of its own, so the release finds the finger where the last press or move
    // left it.
    void Release() { SendPointerMessage(*m_Handle, "OnCursorRelease"); }
    Vector3 Position(GameObject& object) { return TransformShell(object)->get_position(); }
    Posing::BipedIkSolverSet& Solvers() { return *m_Ik->solvers; }

    Ref<Posing::BipedBoneSet> m_Bones;
    Ref<Posing::BipedIkComponent> m_Ik;
    Ref<PartDragController101> m_Controller;
    Ref<VeltoEngine::Material> m_Rest;
    GameObject* m_Handle = nullptr;
    GameObject* m_Marker = nullptr;
    GameObject* m_Anchor = nullptr;
    GameObject* m_SpineObject = nullptr;
    GameObject* m_FirstChild = nullptr;
    GameObject* m_SecondChild = nullptr;
};

TEST_F(PartDragController101Test, SetUpFindsTheBoxCameraAndTheReferenceBody)
{
    ASSERT_TRUE(m_Controller->boxCamera);
    // The scene has two cameras, so finding one is not enough: it has to be another than the view
    // camera.
    EXPECT_NE(m_Controller->boxCamera.Get(), m_ViewCamera.Get());
    ASSERT_TRUE(m_Controller->referenceBody);
    EXPECT_EQ(m_Controller->verticalAccumulator, 0.0f);
    ASSERT_TRUE(m_Controller->restMaterials);
    EXPECT_EQ(m_Controller->restMaterials->Data()[1].Get(), m_Rest.Get());
}

// Each limb goal moves by the finger's motion in x and y and takes its
// marker's depth; the marker lands on it. The figure follows at the
// component's own next update, not at the step.
TEST_F(PartDragController101Test, ALimbGoalFollowsTheFingerAndTheFigureAtItsNextUpdate)
{
    // The member pointers let one loop body serve all four limbs: goal picks the solver, bone the
    // joint that should reach it, and index is the limb's number in SetLimbPositionWeight().
    struct Case
    {
        const char* name;
        Ref<Posing::LimbSolver> Posing::BipedIkSolverSet::*goal;
        Ref<VeltoEngine::Transform> Posing::BipedBoneSet::*bone;
        int index;
    };
    const Case cases[] = {
        {ContentNames::kLeftFootGoalName, &Posing::BipedIkSolverSet::leftFoot, &Posing::BipedBoneSet::leftFoot, 0},
        {ContentNames::kRightFootGoalName, &Posing::BipedIkSolverSet::rightFoot, &Posing::BipedBoneSet::rightFoot, 1},
        {ContentNames::kLeftHandGoalName, &Posing::BipedIkSolverSet::leftHand, &Posing::BipedBoneSet::leftHand, 2},
        {ContentNames::kRightHandGoalName, &Posing::BipedIkSolverSet::rightHand, &Posing::BipedBoneSet::rightHand, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Posing::LimbSolver& goal = *(Solvers().*c.goal);
        VeltoEngine::Transform& end = *((*m_Bones).*c.bone);
        const Vector3 rest = end.get_position();
        m_Marker->SetName(c.name);
        // The marker lies 0.05 off the bone in depth and the goal starts at depth 7, so a goal
        // ending at rest.z + 0.05 must have its depth from the marker. For a limb at rest.x = -0.5
        // the goal would start at -0.5 + 0.05 - 0.125 = -0.575, and the step of 0.125 would take
        // it to -0.45.
        TransformShell(*m_Marker)->set_position(Vector3(0.0f, 0.0f, rest.z + 0.05f));
        // The step ends a little inward of the rest pose and 0.1 higher.
        goal.targetPosition = Vector3(rest.x + (rest.x < 0 ? 0.05f : -0.05f) - 0.125f, rest.y + 0.2f, 7.0f);
        // The weight is on for one limb at a time and goes back to zero at the end of the case,
        // followed by a frame, so the next limb's rest pose is not read from a figure still pulled
        // by this one.
        m_Ik->SetLimbPositionWeight(c.index, 1.0f);
        const Vector3 start = goal.targetPosition;

        Press(0.0f, 64.0f);
        EXPECT_TRUE(m_Controller->dragging);
        // This is 8 / 64 = 0.125 to the right and 6.4 / 64 = 0.1 down.
        Move(8.0f, 57.6f);
        ExpectPointNear(goal.targetPosition, start.x + 0.125f, start.y - 0.1f, rest.z + 0.05f);
        ExpectPointNear(Position(*m_Marker), start.x + 0.125f, start.y - 0.1f, rest.z + 0.05f);
        ExpectPointNear(m_Controller->startPoint, 0.125f, 0.9f, 25.0f);
        // Nothing re-solves the figure inside the step.
        ExpectPointNear(end.get_position(), rest.x, rest.y, rest.z);
        Frame();
        // The bone is the outcome of solving, so it only has to come within 0.01 of the goal.
        EXPECT_LT(Vector3::Distance(end.get_position(), goal.targetPosition), 0.01f);
        Release();
        EXPECT_FALSE(m_Controller->dragging);
        ExpectPointNear(goal.targetPosition, start.x + 0.125f, start.y - 0.1f, rest.z + 0.05f);
        m_Ik->SetLimbPositionWeight(c.index, 0.0f);
        Frame();
    }
}

// The second half shows that an unknown name still runs a drag: startPoint moves on to the finger,
// while the spine goal, the left hand's goal and the marker stay where they were.
TEST_F(PartDragController101Test, TheSpineGoalFollowsTheFingerAndAnOtherNameOnlyTakesTheFinger)
{
    m_Marker->SetName(ContentNames::kSpineGoalName);
    Solvers().spine->targetPosition = Vector3(0.0f, 1.4f, 0.0f);
    Press(0.0f, 64.0f);
    Move(6.4f, 70.4f);
    ExpectPointNear(Solvers().spine->targetPosition, 0.1f, 1.5f, 0.3f);
    Release();

    m_Marker->SetName("Elsewhere Marker");
    const Vector3 hand = Solvers().leftHand->targetPosition;
    Press(0.0f, 64.0f);
    Move(6.4f, 70.4f);
    ExpectPointNear(m_Controller->startPoint, 0.1f, 1.1f, 25.0f);
    ExpectPointNear(Solvers().spine->targetPosition, 0.1f, 1.5f, 0.3f);
    ExpectPointNear(Solvers().leftHand->targetPosition, hand.x, hand.y, hand.z);
    ExpectPointNear(Position(*m_Marker), 0.1f, 1.5f, 0.3f);
}

// Outside the press area nothing changes, not even the point the next step
// measures from; back inside, the goal moves by the whole way from there.
TEST_F(PartDragController101Test, AFingerOutsideThePressAreaFreezesTheGoal)
{
    Solvers().leftHand->targetPosition = Vector3(-0.5f, 1.4f, 0.0f);
    Press(0.0f, 64.0f);
    struct Step
    {
        float x, y;
    };
    // Past each edge of the press area: right (0.7), left (-0.75), above
    // (2.52), below (0.6).
    for (Step outside : {Step{44.8f, 64.0f}, Step{-48.0f, 64.0f}, Step{0.0f, 161.28f}, Step{0.0f, 38.4f}})
    {
        // The sum is only a label, and it differs for the four steps. Each point lies right on its
        // limit, for instance 44.8 / 64 = 0.7, so the edges of the press area count as outside,
        // unlike those of the body's box.
        SCOPED_TRACE(outside.x + outside.y);
        Move(outside.x, outside.y);
        ExpectPointNear(Solvers().leftHand->targetPosition, -0.5f, 1.4f, 0.0f);
        ExpectPointNear(m_Controller->startPoint, 0.0f, 1.0f, 25.0f);
        ExpectPointNear(Position(*m_Marker), 0.0f, 0.0f, 0.3f);
    }
    Move(32.0f, 64.0f);
    // The finger is 32 / 64 = 0.5 to the right of the press, and -0.5 + 0.5 = 0. Measured from the
    // last point outside, (0, 0.6), the height would have come out as 1.8 instead of 1.4.
    ExpectPointNear(Solvers().leftHand->targetPosition, 0.0f, 1.4f, 0.3f);
}

// The body step puts the pelvis record at the anchor plus the finger's
// motion (at the anchor's depth) and carries the spine goal and its scene
// object by as much; a step that takes the marker out of the body's box is
// replaced by the step from the previous finger point.
TEST_F(PartDragController101Test, TheBodyMovesWithTheSpineGoalInsideTheBodyBox)
{
    m_Marker->SetName(ContentNames::kBodyGoalName);
    Posing::PoseOffsetBone& pelvis = *Solvers().pelvis;
    // The pelvis starts 0.2 below the anchor, and the spine goal 0.1 below its scene object. A
    // step that copied one position to another, instead of adding the same delta to both spine
    // positions, would show.
    pelvis.targetPosition = Vector3(0.0f, 1.0f, 0.5f);
    Solvers().spine->targetPosition = Vector3(0.0f, 1.4f, 0.0f);
    Press(0.0f, 64.0f);

    Move(6.4f, 70.4f);
    // The anchor's (0, 1.2, 0.5) plus the finger's (0.1, 0.1) gives (0.1, 1.3, 0.5). Against the
    // old pelvis position that is a delta of (0.1, 0.3, 0), which lifts the spine goal from 1.4 to
    // 1.7 and its object from 1.5 to 1.8.
    ExpectPointNear(pelvis.targetPosition, 0.1f, 1.3f, 0.5f);
    ExpectPointNear(m_Controller->moveDelta, 0.1f, 0.3f, 0.0f);
    ExpectPointNear(Position(*m_Marker), 0.1f, 1.3f, 0.5f);
    ExpectPointNear(Solvers().spine->targetPosition, 0.1f, 1.7f, 0.0f);
    ExpectPointNear(Position(*m_SpineObject), 0.1f, 1.8f, 0.0f);
    ExpectPointNear(m_Controller->previousFingerPoint, 0.1f, 1.1f, 25.0f);
    ExpectPointNear(m_Controller->startPoint, 0.1f, 1.1f, 25.0f);

    // 0.55 to the right of the anchor: past the box's 0.54.
    Move(41.6f, 70.4f);
    // The finger at 41.6 / 64 = 0.65 is 0.55 from startPoint, which would put the pelvis at (0.55,
    // 1.2). The previous finger point equals startPoint, so the replacement has no motion and
    // lands on the anchor. moveDelta is the way back from the rejected place, -0.55, not the net
    // -0.1. The spine goal takes both deltas: 0.1 + 0.45 - 0.55 = 0.
    ExpectPointNear(pelvis.targetPosition, 0.0f, 1.2f, 0.5f);
    ExpectPointNear(m_Controller->moveDelta, -0.55f, 0.0f, 0.0f);
    ExpectPointNear(Position(*m_Marker), 0.0f, 1.2f, 0.5f);
    ExpectPointNear(Solvers().spine->targetPosition, 0.0f, 1.6f, 0.0f);
    ExpectPointNear(Position(*m_SpineObject), 0.0f, 1.7f, 0.0f);
    ExpectPointNear(m_Controller->fingerPoint, 0.1f, 1.1f, 25.0f);
    ExpectPointNear(m_Controller->startPoint, 0.1f, 1.1f, 25.0f);

    // The box's edges count as inside: 0.54 to the right.
    Move(40.96f, 70.4f);
    // 40.96 / 64 = 0.64, less the 0.1 of startPoint, is the limit of 0.54. It also shows that the
    // drag goes on as usual after a replaced step.
    ExpectPointNear(pelvis.targetPosition, 0.54f, 1.2f, 0.5f);
}

TEST_F(PartDragController101Test, BodyStepsInTheUpperScreenBandSumTheVerticalAxis)
{
    m_Marker->SetName(ContentNames::kBodyGoalName);
    Press(0.0f, 64.0f);
    // The sum is fed by this axis value, not by the finger's path: the cases below all send the
    // same point, and the first two still add the full 0.5 each.
    SetDragAxes(0.0f, 0.5f);
    // The finger stays at 70.4 and the screen height moves the band around it. 100 / 1.8 = 55.56
    // and 126 / 1.8 = 70 leave it inside, while a height of 70 puts it above the top.
    struct Case
    {
        int height;
        float added;
    };
    // Touch 0 at 70.4 pixels: inside the band from height / 1.8 up to the
    // height, just below its lower edge (127 / 1.8 = 70.56), and above the
    // screen.
    const Case cases[] = {{100, 0.5f}, {126, 0.5f}, {127, 0.0f}, {70, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.height);
        SetScreenHeight(c.height);
        // The accumulator keeps its sum from case to case, 0.5 and then 1.0, so each case is
        // judged by the difference.
        const float before = m_Controller->verticalAccumulator;
        Move(6.4f, 70.4f);
        EXPECT_FLOAT_EQ(m_Controller->verticalAccumulator - before, c.added);
    }
}

TEST_F(PartDragController101Test, ReleasingTheResetMarkerPutsTheLimbGoalsOnTheirMarkers)
{
    // The array's order is left foot, right foot, left hand, right hand; a marker in another slot
    // would send the wrong limb to its place.
    m_Controller->limbMarkers = managed::NewArray<Ref<VeltoEngine::GameObject>>(4);
    const Vector3f places[] = {Vector3f(-0.1f, 0.1f, 0.0f), Vector3f(0.1f, 0.1f, 0.0f), Vector3f(-0.6f, 1.2f, 0.1f), Vector3f(0.6f, 1.2f, 0.1f)};
    for (int i = 0; i < 4; ++i)
        m_Controller->limbMarkers->Data()[i] = GameObjectShell(MakeGameObject("Limb Marker", nullptr, places[i]));
    // No marker stands at (5, 5, 5), so a goal still there has plainly not been placed.
    for (Ref<Posing::LimbSolver> goal : {Solvers().leftFoot, Solvers().rightFoot, Solvers().leftHand, Solvers().rightHand})
        goal->targetPosition = Vector3(5.0f, 5.0f, 5.0f);

    // Another marker's release leaves the goals.
    Press(0.0f, 64.0f);
    Release();
    ExpectPointNear(Solvers().leftFoot->targetPosition, 5.0f, 5.0f, 5.0f);

    m_Marker->SetName(ContentNames::kResetGoalsName);
    Press(0.0f, 64.0f);
    Move(6.4f, 70.4f);
    // Moving the reset marker leaves the goals alone; the release is what places them.
    ExpectPointNear(Solvers().rightHand->targetPosition, 5.0f, 5.0f, 5.0f);
    Release();
    ExpectPointNear(Solvers().leftFoot->targetPosition, -0.1f, 0.1f, 0.0f);
    ExpectPointNear(Solvers().rightFoot->targetPosition, 0.1f, 0.1f, 0.0f);
    ExpectPointNear(Solvers().leftHand->targetPosition, -0.6f, 1.2f, 0.1f);
    ExpectPointNear(Solvers().rightHand->targetPosition, 0.6f, 1.2f, 0.1f);
}

// The drag behaviour, the marker's children and the highlight around a drag;
// a holder whose children are all gone has no marker to hide, and the press
// and the release still run to their end.
TEST_F(PartDragController101Test, ADragHidesTheMarkerChildrenAndHighlightsTheMarker)
{
    // children is how many stay under the drag holder. hidden and shown list the renderer entries
    // expected at the press and at the release, without the material change that follows in both.
    struct Case
    {
        const char* ownName;
        int children;
        Calls hidden;
        Calls shown;
    };
    const Case cases[] = {
        {"Goal Handle", 2, {"renderer Marker Ring off", "renderer Marker Arrow off"}, {"renderer Marker Ring on", "renderer Marker Arrow on"}},
        {ContentNames::kTurnHandleName, 2, {"renderer Marker Arrow off"}, {"renderer Marker Arrow on"}},
        {"Goal Handle", 1, {"renderer Marker Ring off"}, {"renderer Marker Ring on"}},
        {"Goal Handle", 0, {}, {}},
    };
    // The rows have to stay in falling order of children, because a detached child is not put
    // back. The turn handle's row needs both children present, as its drag leaves the ring alone
    // and switches only the arrow.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.ownName) + " " + std::to_string(c.children) + " children");
        m_Handle->SetName(c.ownName);
        if (c.children < 2)
            TransformShell(*m_SecondChild)->set_parent(nullptr);
        if (c.children < 1)
            TransformShell(*m_FirstChild)->set_parent(nullptr);
        ASSERT_EQ(TransformShell(*m_DragHolder)->get_childCount(), c.children);
        Press(0.0f, 64.0f);
        Calls pressed = c.hidden;
        // The material change is logged after the renderers. With no children it is the only
        // entry, which shows that the press got past the empty holder.
        pressed.push_back("materials");
        EXPECT_EQ(m_Services.Take(), pressed);
        EXPECT_TRUE(m_Controller->dragging);
        EXPECT_TRUE(m_Indicator->get_enabled());
        EXPECT_EQ(m_Services.materials->Data()[0].Get(), m_Controller->highlightMaterial.Get());
        EXPECT_EQ(m_Services.materials->Data()[1].Get(), m_Controller->highlightMaterial.Get());
        Release();
        Calls released = c.shown;
        released.push_back("materials");
        EXPECT_EQ(m_Services.Take(), released);
        EXPECT_FALSE(m_Controller->dragging);
        EXPECT_FALSE(m_Indicator->get_enabled());
        // Compares the arrays themselves, not their entries: the release hands back the very array
        // kept in restMaterials.
        EXPECT_EQ(m_Services.materials.Get(), m_Controller->restMaterials.Get());
    }
}

TEST_F(PartDragController101Test, SeveralFingersAndMovesWithoutAPressAreIgnored)
{
    Solvers().leftHand->targetPosition = Vector3(-0.5f, 1.4f, 0.0f);
    // A move with no press before it and then a press with two fingers: neither may start a drag
    // or log a call.
    Move(6.4f, 70.4f);
    Press(0.0f, 64.0f, 2);
    EXPECT_FALSE(m_Controller->dragging);
    EXPECT_TRUE(m_Services.Take().empty());
    Press(0.0f, 64.0f);
    Move(6.4f, 70.4f, 2);
    ExpectPointNear(Solvers().leftHand->targetPosition, -0.5f, 1.4f, 0.0f);
    Move(6.4f, 70.4f);
    // The two-finger move left startPoint at the press, so this one brings the whole (0.1, 0.1):
    // from (-0.5, 1.4) to (-0.4, 1.5), at the marker's depth.
    ExpectPointNear(Solvers().leftHand->targetPosition, -0.4f, 1.5f, 0.3f);
}

TEST_F(PartDragController101Test, AReferenceBodyThatDrawsNothingStopsTheStep)
{
    // Switched off only after SetUp(), so start-up still had its bounds.
    m_Services.hasBounds = false;
    Solvers().leftHand->targetPosition = Vector3(-0.5f, 1.4f, 0.0f);
    Press(0.0f, 64.0f);
    SetTouches(1, 6.4f, 70.4f);
    // PressMoved() is called directly, inside RaisedClass(), which gives the class name of the
    // exception. The goal checked next is unchanged, so the step stops before writing to it.
    EXPECT_EQ(RaisedClass([&] { m_Controller->PressMoved(); }), "System.NullReferenceException");
    ExpectPointNear(Solvers().leftHand->targetPosition, -0.5f, 1.4f, 0.0f);
}

TEST_F(PartDragController101Test, SetGroupActiveSwitchesEveryObjectOfTheGroup)
{
    GameObject& first = MakeGameObject("Group One");
    GameObject& second = MakeGameObject("Group Two");
    m_Controller->group = managed::NewArray<Ref<VeltoEngine::GameObject>>(2);
    m_Controller->group->Data()[0] = GameObjectShell(first);
    m_Controller->group->Data()[1] = GameObjectShell(second);
    // Switched off first, so that switching on again has something to change. IsSelfActive() reads
    // each object's own flag, whatever its parents are set to.
    m_Controller->SetGroupActive(false);
    EXPECT_FALSE(first.IsSelfActive());
    EXPECT_FALSE(second.IsSelfActive());
    m_Controller->SetGroupActive(true);
    EXPECT_TRUE(first.IsSelfActive());
    EXPECT_TRUE(second.IsSelfActive());
}
} // namespace
} // namespace partdragtest
