#include <cmath>
#include <string>
#include <vector>

#include "App/Frames/FramesTexts.h"
#include "App/Manipulation/Controllers/PartDragController01.h"
#include "App/Manipulation/Controllers/PartDragController03.h"
#include "App/Manipulation/Controllers/Tests/PartDragTestSupport.h"
#include "App/Manipulation/Rig/SegmentFollower.h"
#include "App/Posing/Components/BipedFigureBuilder.h"
#include "App/Posing/Components/BipedIkComponent.h"
#include "App/Posing/Components/BipedIkSolverSet.h"
#include "App/Posing/Components/PoseOffsetBone.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "ScriptingApi/Core/Quaternion.h"

namespace partdragtest
{
namespace
{
using managed::Ref;
using Manipulation::FrameEditorId;
using Manipulation::PartDragController01;
using Manipulation::PartDragController03;
using VeltoEngine::Quaternion;
using VeltoEngine::Vector3;
using Calls = std::vector<std::string>;

constexpr int kDrag03FigureTagNumber = 20003;
constexpr int kGroupTagNumber = 20004;
// The figure's pelvis, where the pivot and its reference stand.
const Vector3f kPelvis(0.0f, 0.95f, 0.0f);

// Turned points come out of sines and cosines.
void ExpectPoint(Vector3 actual, float x, float y, float z)
{
    ExpectPointNear(actual, x, y, z, 1e-4f);
}

// The procedural biped with its IK component (the pelvis record pulling and
// turning the pelvis fully), the pivot and its reference at the pelvis, the
// handle on a base, eight carried objects one unit around the pivot, the
// first and last carried objects, five optional ones, a segment follower
// between the first two carried objects and the two leg controllers.
class PartDragController03Test : public PartDragTest
{
protected:
    void SetUp() override
    {
        PartDragTest::SetUp();
        GetTagManager()->SetTag(kDrag03FigureTagNumber, ContentNames::kPosedFigureTag);
        GetTagManager()->SetTag(kGroupTagNumber, ContentNames::kFigureHandleGroupTag);
        MakeMemberScene();
        GameObject& figure = MakeGameObject("Figure");
        figure.SetTag(kDrag03FigureTagNumber);
        m_Bones = Posing::BuildBipedFigure(TransformShell(figure).Get(), Posing::BipedFigureOptions());
        m_Ik = AddScriptOf<Posing::BipedIkComponent>(figure);
        m_Ik->bones = m_Bones;
        m_Reference = &MakeGameObject(ContentNames::kPivotReferenceName, nullptr, kPelvis);
        m_Pivot = &MakeGameObject("Figure Pivot", nullptr, kPelvis);
        m_Base = &MakeGameObject("Handle Base", nullptr, Vector3f(0, 0, 1));
        m_Handle = &MakeGameObject(ContentNames::kTurnHandleName, m_Base);
        m_Handle->SetTag(kGroupTagNumber);
        for (int i = 0; i < 8; ++i)
        {
            const float angle = static_cast<float>(i) * 3.14159265f / 4.0f;
            m_Carried.push_back(&MakeGameObject("Carried", nullptr, kPelvis + Vector3f(std::cos(angle), 0.0f, std::sin(angle))));
        }
        m_First = &MakeGameObject("Carried First", nullptr, kPelvis + Vector3f(0, 0, 2));
        m_Last = &MakeGameObject("Carried Last", nullptr, kPelvis + Vector3f(2, 0, 0));
        for (int i = 0; i < 5; ++i)
            m_Optional.push_back(&MakeGameObject("Optional", nullptr, kPelvis + Vector3f(0, 0, -1.0f - static_cast<float>(i))));
        m_Follower = &MakeGameObject("Follower", nullptr, kPelvis + Vector3f(0.5f, 0.0f, 0.5f));
        m_FollowerScript = AddScriptOf<Manipulation::SegmentFollower>(*m_Follower);
        m_FollowerScript->segmentStart = TransformShell(*m_Carried[0]);
        m_FollowerScript->segmentEnd = TransformShell(*m_Carried[2]);
        for (const char* name : {ContentNames::kLegControllerAName, ContentNames::kLegControllerBName})
        {
            GameObject& leg = MakeGameObject(name);
            Ref<PartDragController01> controller = AddScriptOf<PartDragController01>(leg);
            controller->pivotJoint = TransformShell(MakeGameObject("Leg Pivot"));
            m_Legs.push_back(controller);
        }

        m_Controller = AddScriptOf<PartDragController03>(*m_Handle);
        m_Controller->turnHandle = GameObjectShell(*m_Handle);
        m_Controller->figurePivot = GameObjectShell(*m_Pivot);
        m_Controller->carriedObjects = Objects(m_Carried);
        m_Controller->carriedFirst = GameObjectShell(*m_First);
        m_Controller->carriedLast = GameObjectShell(*m_Last);
        m_Controller->optionalGroup = Objects(m_Optional);
        m_Controller->segmentFollowerObjects = Objects({m_Follower});
        m_Controller->dragBehaviourHolder = GameObjectShell(*m_DragHolder);
        m_Controller->highlightObject = GameObjectShell(MakeGameObject("Handle Mesh"));
        Frame();
        // The follower's calibration keeps the sample after the nearest one:
        // from its own placement it follows a moved segment exactly.
        m_FollowerScript->Follow();
        m_Ik->solvers->aim->targetWeight = 0.0f;
        Posing::PoseOffsetBone& pelvis = Pelvis();
        pelvis.positionWeight = 1.0f;
        pelvis.rotationWeight = 1.0f;
        for (const Ref<PartDragController01>& leg : m_Legs)
            leg->captureRequested = false;
        m_Services.Take();
    }

    Ref<Manipulation::GameObjectArray> Objects(const std::vector<GameObject*>& objects)
    {
        Ref<Manipulation::GameObjectArray> array = managed::NewArray<Ref<VeltoEngine::GameObject>>(static_cast<int32_t>(objects.size()));
        for (size_t i = 0; i < objects.size(); ++i)
            array->Data()[i] = objects[i] ? GameObjectShell(*objects[i]) : nullptr;
        return array;
    }
    Posing::PoseOffsetBone& Pelvis() { return *m_Ik->solvers->pelvis; }
    Vector3 Position(GameObject& object) { return TransformShell(object)->get_position(); }
    float Yaw(GameObject& object) { return TransformShell(object)->get_eulerAngles().y; }
    std::string Id() { return std::to_string(TransformShell(*m_Handle)->GetInstanceID()); }
    void Press(float x = 64.0f, float y = 64.0f, int touches = 1)
    {
        SetTouches(touches, x, y);
        SendPointerMessage(*m_Handle, "OnCursorPress");
    }
    void Move(float h, float x = 64.0f, float y = 64.0f, int touches = 1)
    {
        SetTouches(touches, x, y);
        SetDragAxes(h, 0.0f);
        SendPointerMessage(*m_Handle, "OnCursorDrag");
    }
    void Release() { SendPointerMessage(*m_Handle, "OnCursorRelease"); }
    bool LegsMarked()
    {
        const bool marked = m_Legs[0]->captureRequested && m_Legs[1]->captureRequested;
        EXPECT_EQ(m_Legs[0]->captureRequested, m_Legs[1]->captureRequested);
        for (const Ref<PartDragController01>& leg : m_Legs)
            leg->captureRequested = false;
        return marked;
    }
    // Every carried object's position, in a fixed order.
    std::vector<Vector3> CarriedPositions()
    {
        std::vector<Vector3> positions;
        for (GameObject* object : m_Carried)
            positions.push_back(Position(*object));
        for (GameObject* object : m_Optional)
            positions.push_back(Position(*object));
        for (GameObject* object : {m_First, m_Last, m_Follower, m_Base})
            positions.push_back(Position(*object));
        return positions;
    }
    void ExpectPositions(const std::vector<Vector3>& actual, const std::vector<Vector3>& expected)
    {
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t i = 0; i < actual.size(); ++i)
        {
            SCOPED_TRACE(i);
            ExpectPoint(actual[i], expected[i].x, expected[i].y, expected[i].z);
        }
    }

    Ref<Posing::BipedBoneSet> m_Bones;
    Ref<Posing::BipedIkComponent> m_Ik;
    Ref<PartDragController03> m_Controller;
    Ref<Manipulation::SegmentFollower> m_FollowerScript;
    std::vector<Ref<PartDragController01>> m_Legs;
    GameObject* m_Reference = nullptr;
    GameObject* m_Pivot = nullptr;
    GameObject* m_Base = nullptr;
    GameObject* m_Handle = nullptr;
    GameObject* m_First = nullptr;
    GameObject* m_Last = nullptr;
    GameObject* m_Follower = nullptr;
    std::vector<GameObject*> m_Carried;
    std::vector<GameObject*> m_Optional;
};

TEST_F(PartDragController03Test, SetUpFindsTheFigureTheHandlesAndTheLegControllers)
{
    EXPECT_EQ(m_Controller->bodyIkComponent.Get(), m_Ik.Get());
    ASSERT_TRUE(m_Controller->group);
    ASSERT_EQ(m_Controller->group->GetLength(), 1);
    EXPECT_EQ(m_Controller->group->Data()[0].Get(), GameObjectShell(*m_Handle).Get());
    EXPECT_EQ(m_Controller->pivotReference.Get(), GameObjectShell(*m_Reference).Get());
    EXPECT_EQ(m_Controller->legControllerA.Get(), m_Legs[0]->get_gameObject().Get());
    EXPECT_EQ(m_Controller->legControllerB.Get(), m_Legs[1]->get_gameObject().Get());
    EXPECT_EQ(m_Controller->editorObject.Get(), GameObjectShell(*m_EditorObject).Get());
    EXPECT_EQ(m_Controller->viewCamera.Get(), m_ViewCamera.Get());
    EXPECT_EQ(m_Controller->ringLength, 20);
    EXPECT_EQ(m_Controller->ringIndex, 0);
    EXPECT_EQ(m_Controller->moveGain, 10.0f);
    EXPECT_EQ(m_Controller->turnGain, 1.0f);

    m_Controller->RestoreStoredPosition();
    const Vector3 stored = Position(*m_Handle);
    EXPECT_FLOAT_EQ(stored.x, -112213.38f);
    EXPECT_FLOAT_EQ(stored.y, -113.93485f);
    EXPECT_FLOAT_EQ(stored.z, -1.01f);
    m_Controller->SetGroupActive(false);
    EXPECT_FALSE(m_Handle->IsSelfActive());
    m_Controller->SetGroupActive(true);
    EXPECT_TRUE(m_Handle->IsSelfActive());
}

// Outside the first editor's scenes the turn goes into the pelvis record:
// the figure turns at its IK component's next update, everything carried
// turns about the pivot, and the undo turns all of it back.
TEST_F(PartDragController03Test, ATurnOutsideTheFirstEditorsScenesTurnsThePelvisRecordAndIsUndoneByAngle)
{
    const std::vector<Vector3> before = CarriedPositions();
    Press();
    EXPECT_EQ(m_Services.Take(), (Calls{"B.subscribe", "B.current frame edited", "B.feedback B 0.15", "hud pressed " + Id()}));
    EXPECT_TRUE(m_Indicator->get_enabled());

    // a = 10 x -0.9 = -9 degrees: (1, 0, 0) from the pivot goes to
    // (cos 9, 0, sin 9).
    Move(10.0f);
    EXPECT_EQ(m_Services.Take(), (Calls{"hud moving " + Id(), "B.feedback R 0.65"}));
    EXPECT_NEAR(Yaw(*m_Handle), 351.0f, 1e-3f);
    ExpectPoint(Pelvis().targetRotation, 0.0f, 351.0f, 0.0f);
    const float c = std::cos(9.0f * 3.14159265f / 180.0f);
    const float s = std::sin(9.0f * 3.14159265f / 180.0f);
    ExpectPoint(Position(*m_Carried[0]), c, 0.95f, s);
    ExpectPoint(Position(*m_First), -2.0f * s, 0.95f, 2.0f * c);
    ExpectPoint(Position(*m_Last), 2.0f * c, 0.95f, 2.0f * s);
    ExpectPoint(Position(*m_Optional[0]), s, 0.95f, -c);
    std::vector<Vector3> turned = before;
    for (Vector3& position : turned)
    {
        const float x = position.x;
        const float z = position.z;
        position = Vector3(x * c - z * s, position.y, x * s + z * c);
    }
    // The handle's base does not turn.
    turned.back() = before.back();
    ExpectPositions(CarriedPositions(), turned);
    Frame();
    EXPECT_NEAR(std::fabs(Quaternion::Dot(m_Bones->pelvis->get_rotation(), Quaternion::Euler(0.0f, 351.0f, 0.0f))), 1.0f, 1e-5f);

    Release();
    EXPECT_EQ(m_Services.Take(), (Calls{"link.edited", "B.feedback B 0.0784", "B.unsubscribe"}));
    EXPECT_FALSE(m_Indicator->get_enabled());
    EXPECT_TRUE(LegsMarked());
    EXPECT_EQ(m_Controller->undoAngles->GetCount(), 1);
    EXPECT_EQ(m_Controller->undoPivotPositions->GetCount(), 0);
    EXPECT_EQ(m_Services.UndoCount(), 1);

    m_Services.RunNewestUndo();
    EXPECT_EQ(m_Services.Take(), (Calls{"B.current frame edited", "link.editing", "B.undo finished"}));
    EXPECT_NEAR(std::fmod(Yaw(*m_Handle) + 360.0f, 360.0f), 0.0f, 1e-3f);
    ExpectPoint(Pelvis().targetRotation, 0.0f, 0.0f, 0.0f);
    ExpectPositions(CarriedPositions(), before);
    EXPECT_TRUE(LegsMarked());
    EXPECT_EQ(m_Controller->undoAngles->GetCount(), 0);
}

// In the first editor's scenes the figure's place is the pivot and its
// reference; the move carries everything by the finger's motion in the
// carried order, the followers re-place themselves, and the undo moves all
// of it back by position.
TEST_F(PartDragController03Test, AMoveInTheFirstEditorsSceneMovesThePivotAndIsUndoneByPosition)
{
    SetSceneName(Frames::FramesTexts::kFirstEditorScenes[0]);
    m_Handle->SetName(ContentNames::kMoveHandleName);
    const std::vector<Vector3> before = CarriedPositions();
    const Vector3 pelvisTarget = Pelvis().targetPosition;
    Press(64.0f, 64.0f);
    m_Services.Take();
    // Half a unit to the right: ring entry 0.5 x 10 + 0.15.
    Move(0.0f, 96.0f, 64.0f);
    EXPECT_EQ(m_Services.Take(), (Calls{"hud moving " + Id(), "A.part moved", "A.feedback T 0.4"}));
    ExpectPoint(m_Controller->moveDelta, 0.5f, 0.0f, 0.0f);
    ExpectPoint(Position(*m_Reference), 0.5f, 0.95f, 0.0f);
    ExpectPoint(Position(*m_Pivot), 0.5f, 0.95f, 0.0f);
    std::vector<Vector3> moved = before;
    for (Vector3& position : moved)
        position.x += 0.5f;
    ExpectPositions(CarriedPositions(), moved);
    // The figure's record stays: these scenes keep the place elsewhere.
    ExpectPoint(Pelvis().targetPosition, pelvisTarget.x, pelvisTarget.y, pelvisTarget.z);

    Release();
    EXPECT_EQ(m_Services.Take(), (Calls{"link.edited", "A.feedback B 0.0784", "A.unsubscribe"}));
    EXPECT_FALSE(LegsMarked());
    EXPECT_EQ(m_Controller->undoPivotPositions->GetCount(), 1);

    m_Services.RunNewestUndo();
    EXPECT_EQ(m_Services.Take(), (Calls{"A.current frame edited", "link.editing", "A.undo finished"}));
    ExpectPoint(Position(*m_Reference), 0.0f, 0.95f, 0.0f);
    ExpectPoint(Position(*m_Pivot), 0.0f, 0.95f, 0.0f);
    ExpectPositions(CarriedPositions(), before);
}

// Outside those scenes the move goes into the pelvis record, starting from
// the pivot reference's position; the figure follows at its next update.
TEST_F(PartDragController03Test, AMoveOutsideTheFirstEditorsScenesMovesThePelvisRecord)
{
    m_Handle->SetName(ContentNames::kMoveHandleName);
    Pelvis().targetPosition = Vector3(0.0f, 1.0f, 0.0f);
    Press(64.0f, 64.0f);
    Move(0.0f, 64.0f, 80.0f);
    ExpectPoint(Pelvis().targetPosition, 0.0f, 1.2f, 0.0f);
    ExpectPoint(m_Controller->moveDelta, 0.0f, 0.2f, 0.0f);
    ExpectPoint(Position(*m_Pivot), 0.0f, 1.2f, 0.0f);
    ExpectPoint(Position(*m_Reference), 0.0f, 0.95f, 0.0f);
    ExpectPoint(Position(*m_First), 0.0f, 1.15f, 2.0f);
    Frame();
    ExpectPoint(m_Bones->pelvis->get_position(), 0.0f, 1.2f, 0.0f);
    Release();
    m_Services.RunNewestUndo();
    ExpectPoint(Pelvis().targetPosition, 0.0f, 1.0f, 0.0f);
    ExpectPoint(Position(*m_Pivot), 0.0f, 1.0f, 0.0f);
    ExpectPoint(Position(*m_First), 0.0f, 0.95f, 2.0f);
}

// In the first editor's scenes the pivot faces a quarter turn from the
// handle; only the second of those scenes marks the leg controllers.
TEST_F(PartDragController03Test, ATurnInTheFirstEditorsScenesTurnsThePivotAQuarterFromTheHandle)
{
    struct Case
    {
        const char* scene;
        bool legsMarked;
    };
    for (const Case& c : {Case{Frames::FramesTexts::kFirstEditorScenes[0], false}, Case{Frames::FramesTexts::kFirstEditorScenes[1], true}})
    {
        SCOPED_TRACE(c.scene);
        SetSceneName(c.scene);
        TransformShell(*m_Pivot)->set_eulerAngles(Vector3(0.0f, 90.0f, 0.0f));
        const std::vector<Vector3> before = CarriedPositions();
        Press();
        Move(10.0f);
        EXPECT_NEAR(Yaw(*m_Pivot), 81.0f, 1e-3f);
        ExpectPoint(Pelvis().targetRotation, 0.0f, 0.0f, 0.0f);
        Release();
        EXPECT_EQ(LegsMarked(), c.legsMarked);
        m_Services.Take();
        m_Services.RunNewestUndo();
        EXPECT_EQ(m_Services.Take(), (Calls{"A.current frame edited", "link.editing", "A.undo finished"}));
        EXPECT_NEAR(Yaw(*m_Pivot), 90.0f, 1e-3f);
        EXPECT_NEAR(std::fmod(Yaw(*m_Handle) + 360.0f, 360.0f), 0.0f, 1e-3f);
        ExpectPositions(CarriedPositions(), before);
        EXPECT_EQ(LegsMarked(), c.legsMarked);
    }
}

// A turn step of 0 still feeds the ring and recalibrates the followers; a
// drag that ends at its start angle records nothing, but the legs are
// marked all the same.
TEST_F(PartDragController03Test, ATurnBackToTheStartAngleRecordsNothing)
{
    Press();
    m_Services.Take();
    Move(0.0f);
    EXPECT_EQ(m_Services.Take(), (Calls{"hud moving " + Id(), "B.feedback R 0.15"}));
    Move(10.0f);
    Move(-10.0f);
    m_Services.Take();
    Release();
    EXPECT_EQ(m_Services.Take(), (Calls{"B.feedback B 0.0784", "B.unsubscribe"}));
    EXPECT_EQ(m_Services.UndoCount(), 0);
    EXPECT_EQ(m_Controller->undoAngles->GetCount(), 0);
    EXPECT_TRUE(LegsMarked());
}

// A frame change in the middle of a move records the move so far; the
// release records the rest, and two undos come back newest first.
TEST_F(PartDragController03Test, AFrameChangeMidMoveRecordsTheMoveSoFar)
{
    SetSceneName(Frames::FramesTexts::kFirstEditorScenes[0]);
    m_Handle->SetName(ContentNames::kMoveHandleName);
    Press(64.0f, 64.0f);
    Move(0.0f, 96.0f, 64.0f);
    m_Services.RaiseFrameChanged(FrameEditorId::A);
    EXPECT_EQ(m_Services.UndoCount(), 1);
    ExpectPoint(m_Controller->startPivotPosition, 0.5f, 0.95f, 0.0f);
    Move(0.0f, 128.0f, 64.0f);
    Release();
    EXPECT_EQ(m_Services.UndoCount(), 2);
    m_Services.RunNewestUndo();
    ExpectPoint(Position(*m_Pivot), 0.5f, 0.95f, 0.0f);
    ExpectPoint(Position(*m_First), 0.5f, 0.95f, 2.0f);
    m_Services.RunNewestUndo();
    ExpectPoint(Position(*m_Pivot), 0.0f, 0.95f, 0.0f);
    ExpectPoint(Position(*m_First), 0.0f, 0.95f, 2.0f);
}

TEST_F(PartDragController03Test, WithoutTheOptionalGroupsFirstEntryTheGroupStays)
{
    SetSceneName(Frames::FramesTexts::kFirstEditorScenes[0]);
    m_Handle->SetName(ContentNames::kMoveHandleName);
    m_Controller->optionalGroup->Data()[0] = nullptr;
    Press(64.0f, 64.0f);
    Move(0.0f, 96.0f, 64.0f);
    ExpectPoint(Position(*m_Optional[1]), 0.0f, 0.95f, -2.0f);
    ExpectPoint(Position(*m_Carried[0]), 1.5f, 0.95f, 0.0f);
}

TEST_F(PartDragController03Test, TheTouchGatesHoldUnlessTheSceneOverridesThem)
{
    SetSceneName(Frames::FramesTexts::kFirstEditorScenes[0]);
    m_Handle->SetName(ContentNames::kMoveHandleName);
    Move(0.0f, 96.0f, 64.0f);
    Press(64.0f, 64.0f, 2);
    EXPECT_FALSE(m_Controller->dragging);
    EXPECT_TRUE(m_Services.Take().empty());
    Press(64.0f, 64.0f);
    Move(0.0f, 96.0f, 64.0f, 2);
    ExpectPoint(Position(*m_Pivot), 0.0f, 0.95f, 0.0f);
    Release();
    EXPECT_FALSE(m_Controller->dragging);

    // With the override, a move runs without a press, from the last
    // press's finger point.
    m_Controller->overrideTouchGate = true;
    m_Services.Take();
    Move(0.0f, 96.0f, 64.0f, 2);
    ExpectPoint(Position(*m_Pivot), 0.5f, 0.95f, 0.0f);
    Press(64.0f, 64.0f, 2);
    EXPECT_TRUE(m_Controller->dragging);
}
} // namespace
} // namespace partdragtest

namespace partdragtest
{
namespace
{
// Above mode 7 the press highlights the handle and the release puts its
// materials back; switching the controller off mid-drag leaves no handler.
TEST_F(PartDragController03Test, AboveModeSevenTheHandleIsHighlighted)
{
    SetAppMode(8);
    Ref<VeltoEngine::Material> rest = managed::New<VeltoEngine::Material>();
    m_Services.materials = managed::NewArray<Ref<VeltoEngine::Material>>(1);
    m_Services.materials->Data()[0] = rest;
    m_Controller->restMaterials = m_Services.materials;
    m_Controller->highlightMaterial = managed::New<VeltoEngine::Material>();
    Press();
    EXPECT_EQ(m_Services.Take(), (Calls{"B.subscribe", "B.current frame edited", "B.feedback B 0.15", "materials"}));
    EXPECT_EQ(m_Services.materials->Data()[0].Get(), m_Controller->highlightMaterial.Get());
    Move(10.0f);
    EXPECT_EQ(m_Services.Take(), (Calls{"B.feedback R 0.65"}));
    Release();
    EXPECT_EQ(m_Services.materials.Get(), m_Controller->restMaterials.Get());
    m_Services.Take();
    Press();
    m_Controller->set_enabled(false);
    EXPECT_EQ(m_Services.Take().back(), "B.unsubscribe");
    EXPECT_EQ(m_Services.HandlerCount(FrameEditorId::B), 0);
}
} // namespace
} // namespace partdragtest
