#include <cmath>
#include <string>
#include <vector>

#include "App/Manipulation/Controllers/FigurePlacement.h"
#include "App/Manipulation/Controllers/PartControllersTexts.h"
#include "App/Manipulation/Controllers/Present.h"
#include "App/Manipulation/Controllers/Tests/PartDragTestSupport.h"
#include "App/Posing/Components/BipedFigureBuilder.h"
#include "App/Posing/Components/BipedIkSolverSet.h"
#include "App/Posing/Components/PoseOffsetBone.h"
#include "App/Posing/Solvers/LimbSolver.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Dynamics/BoxCollider.h"

namespace partdragtest
{
namespace
{
using managed::Ref;
using namespace Manipulation;
using VeltoEngine::Vector3;
namespace PlacementNames = Manipulation::PlacementTexts;

constexpr int kStageTagNumber = 20030;
constexpr int kFigureTagNumber = 20031;
constexpr int kPartTagNumber = 20032;

float SignedDegrees(float degrees)
{
    return degrees > 180.0f ? degrees - 360.0f : degrees;
}

// The view camera, a stage at the origin whose renderer's bounds are 10
// wide (limits at x = -4 and 4) and the turntable on its own box. The
// pointer is touch 0: 64 pixels a world unit.
class TurntableTest : public PartDragTest
{
protected:
    void SetUp() override
    {
        PartDragTest::SetUp();
        GetTagManager()->SetTag(kStageTagNumber, PlacementNames::kStageTag);
        GetTagManager()->SetTag(kFigureTagNumber, PlacementNames::kTurnedFigureTag);
        GetTagManager()->SetTag(kPartTagNumber, PlacementNames::kFigurePartTag);
        MakeMemberScene();
        GameObject& stage = MakeGameObject("Stage", nullptr, Vector3f(0, 0, 0));
        stage.SetTag(kStageTagNumber);
        m_Services.hasBounds = true;
        m_Services.boundsSize = Vector3(10.0f, 2.0f, 2.0f);
        m_Band = &MakeGameObject("Turn Band");
        m_Box = CreateObjectFromCode<BoxCollider>();
        m_Band->AddComponentInternal(m_Box);
        SetTouches(1, 0.0f, 0.0f);
    }

    // A figure named `name` with its body child and one tagged part below
    // the body at the local point.
    GameObject& MakeFigure(const char* name, const Vector3f& partAt)
    {
        GameObject& figure = MakeGameObject(name);
        figure.SetTag(kFigureTagNumber);
        m_Body = &MakeGameObject(ContentNames::kFigureBodyChildName, &figure);
        MakeGameObject("Part", m_Body, partAt).SetTag(kPartTagNumber);
        return figure;
    }

    Ref<StageTurntable> MakeTurntable()
    {
        Ref<StageTurntable> turntable = AddScriptOf<StageTurntable>(*m_Band);
        Frame();
        return turntable;
    }

    void PressAt(float worldX)
    {
        SetTouches(1, worldX * 64.0f, 0.0f);
        SendPointerMessage(*m_Band, "OnCursorPress");
    }
    void DragTo(float worldX)
    {
        SetTouches(1, worldX * 64.0f, 0.0f);
        SendPointerMessage(*m_Band, "OnCursorDrag");
    }
    float BodyHeading() { return SignedDegrees(TransformShell(*m_Body)->get_localEulerAngles().y); }

    GameObject* m_Band = nullptr;
    GameObject* m_Body = nullptr;
    BoxCollider* m_Box = nullptr;
};

TEST_F(TurntableTest, TheBoxIsFittedToTheStageAndSlowDragsAccumulateBeyondATenth)
{
    MakeFigure("Figure", Vector3f(0, 0, 0));
    MakeTurntable();
    EXPECT_NEAR(m_Box->GetSize().x, 7.0f, 1e-5f);
    EXPECT_NEAR(m_Box->GetSize().y, 1.1f, 1e-5f);
    EXPECT_NEAR(m_Box->GetSize().z, 0.2f, 1e-5f);
    EXPECT_NEAR(m_Box->GetCenter().y, 0.7f, 1e-5f);
    EXPECT_NEAR(m_Box->GetCenter().z, -0.5f, 1e-5f);

    PressAt(1.0f);
    DragTo(1.05f);
    EXPECT_NEAR(BodyHeading(), 0.0f, 1e-4f);
    DragTo(1.11f);
    EXPECT_NEAR(BodyHeading(), -5.5f, 1e-2f) << "a drag to the right turns by 50 x 0.11 the other way";
    // Exactly on the stage's left bound nothing turns.
    DragTo(-5.0f);
    EXPECT_NEAR(BodyHeading(), -5.5f, 1e-2f);
    // A plain figure has no limits.
    DragTo(-4.0f);
    EXPECT_NEAR(BodyHeading(), -5.5f + 50.0f * 5.11f - 360.0f, 1e-1f);
}

TEST_F(TurntableTest, TwoFingersTurnNothing)
{
    MakeFigure("Figure", Vector3f(0, 0, 0));
    MakeTurntable();
    PressAt(1.0f);
    SetTouches(2, 2.0f * 64.0f, 0.0f);
    SendPointerMessage(*m_Band, "OnCursorDrag");
    EXPECT_NEAR(BodyHeading(), 0.0f, 1e-4f);
}

// The IK figure: the procedural biped with its component, named with the IK
// letter; its heading object carries the tagged part at (3, 0, 3), which
// passes the right limit (x = 4) once the heading has turned by about 27
// degrees to the left (positive angles).
class IkTurntableTest : public TurntableTest
{
protected:
    void SetUp() override
    {
        TurntableTest::SetUp();
        GameObject& figure = MakeFigure((std::string(PlacementNames::kIkLetter) + "Figure").c_str(), Vector3f(0, 0, 0));
        m_Bones = Posing::BuildBipedFigure(TransformShell(figure).Get(), Posing::BipedFigureOptions());
        m_Ik = AddScriptOf<Posing::BipedIkComponent>(figure);
        m_Ik->bones = m_Bones;
        m_Heading = &MakeGameObject("Heading", &figure);
        MakeGameObject("Far Part", m_Heading, Vector3f(3, 0, 3)).SetTag(kPartTagNumber);
        m_Turntable = AddScriptOf<StageTurntable>(*m_Band);
        m_Turntable->turnObject = GameObjectShell(*m_Heading);
        m_Turntable->pivot = GameObjectShell(MakeGameObject("Pivot"));
        for (int k = 0; k < 4; ++k)
            m_Turntable->limbGoals->Data()[k] = GameObjectShell(MakeGameObject("Goal", nullptr, Vector3f(1.0f, 0.5f * k, 0.0f)));
        m_Turntable->spineGoal = GameObjectShell(MakeGameObject("Spine Goal", nullptr, Vector3f(0, 1, 1)));
        Frame();
    }

    float Heading() { return SignedDegrees(TransformShell(*m_Heading)->get_eulerAngles().y); }

    Ref<Posing::BipedBoneSet> m_Bones;
    Ref<Posing::BipedIkComponent> m_Ik;
    GameObject* m_Heading = nullptr;
    Ref<StageTurntable> m_Turntable;
};

TEST_F(IkTurntableTest, ATurnSetsThePoseRecordAndTurnsTheGoalsAboutThePivot)
{
    PressAt(0.0f);
    DragTo(-0.2f);
    EXPECT_NEAR(Heading(), 10.0f, 1e-3f);
    ExpectPointNear(m_Ik->solvers->pelvis->targetRotation, 0.0f, 10.0f, 0.0f, 1e-3f);
    const float c = std::cos(10.0f * 3.14159265f / 180.0f);
    const float s = std::sin(10.0f * 3.14159265f / 180.0f);
    for (int k = 0; k < 4; ++k)
    {
        SCOPED_TRACE(k);
        const Vector3 goal = Manipulation::RequireTransform(m_Turntable->limbGoals->Data()[k]).get_position();
        // (1, y, 0) turned by +10 degrees about the world up through the origin.
        ExpectPointNear(goal, c, 0.5f * k, -s, 1e-4f);
        Posing::LimbSolver& limb = *m_Ik->solvers->GetLimbSolvers()->Data()[k];
        ExpectPointNear(limb.get_TargetPosition(), goal.x, goal.y, goal.z, 1e-5f);
        EXPECT_NEAR(SignedDegrees(limb.get_RotationTarget().get_eulerAngles().y), 10.0f, 1e-3f);
    }
    ExpectPointNear(m_Ik->solvers->spine->get_TargetPosition(), s, 1.0f, c, 1e-4f);
}

TEST_F(IkTurntableTest, AStepPastALimitIsTakenBackAtOnceAndALatchClearsWhenAllPartsAreInside)
{
    PressAt(0.0f);
    // 30 degrees to the left carries the part to x = 4.1: taken back at once.
    DragTo(-0.6f);
    EXPECT_TRUE(m_Turntable->rightLimitMovingLeft);
    EXPECT_NEAR(Heading(), 0.0f, 1e-3f);
    // 35 degrees further is past the limit again: taken back.
    DragTo(-0.7f);
    EXPECT_NEAR(Heading(), 0.0f, 1e-3f);
    EXPECT_TRUE(m_Turntable->rightLimitMovingLeft);
    // A step to the right stays, and with every part inside the latch clears.
    DragTo(0.4f);
    EXPECT_NEAR(Heading(), -20.0f, 1e-3f);
    EXPECT_FALSE(m_Turntable->rightLimitMovingLeft);

    // A first step to the right past the left limit (x = -4.24) sets its own
    // latch and is taken back too.
    DragTo(2.7f);
    EXPECT_TRUE(m_Turntable->leftLimitMovingRight);
    EXPECT_NEAR(Heading(), -20.0f, 1e-3f);
}

TEST_F(IkTurntableTest, WhileTheLeftLatchIsSetALeftwardStepIsTakenBackAndARightwardOneStays)
{
    // Heading -135: the part stands at x = -4.24, past the left limit.
    TransformShell(*m_Heading)->set_localEulerAngles(Vector3(0, -135, 0));
    m_Turntable->leftLimitMovingLeft = true;
    PressAt(0.0f);
    DragTo(-0.2f);
    EXPECT_NEAR(Heading(), -135.0f, 1e-3f);
    EXPECT_TRUE(m_Turntable->leftLimitMovingLeft);
    DragTo(0.2f);
    EXPECT_NEAR(Heading(), -145.0f, 1e-3f);
    EXPECT_TRUE(m_Turntable->leftLimitMovingLeft) << "still past the limit";
    // The first step after which the part is inside clears the latch.
    DragTo(2.2f);
    EXPECT_FALSE(m_Turntable->leftLimitMovingLeft);
    EXPECT_NEAR(SignedDegrees(std::fmod(Heading() + 720.0f, 360.0f)), 115.0f, 1e-2f);
}

// The move tools, on a figure root with the gizmo below it: the gizmo's
// renderer (the doubles' materials) has four slots, slot 2 the highlight.
class MoveToolTest : public PartDragTest
{
protected:
    void SetUp() override
    {
        PartDragTest::SetUp();
        MakeMemberScene();
        m_Root = &MakeGameObject("Figure Root", nullptr, Vector3f(1, 2, 3));
        m_Gizmo = &MakeGameObject("Gizmo", m_Root);
        m_Services.materials = managed::NewArray<Ref<VeltoEngine::Material>>(4);
        for (int i = 0; i < 4; ++i)
            m_Slots[i] = m_Services.materials->Data()[i] = managed::New<VeltoEngine::Material>();
        SetTouches(1, 0.0f, 0.0f);
    }

    Vector3 RootAt() { return TransformShell(*m_Root)->get_position(); }
    void Send(GameObject& on, const char* message, float x, float y)
    {
        SetTouches(1, x, y);
        SendPointerMessage(on, message);
    }

    GameObject* m_Root = nullptr;
    GameObject* m_Gizmo = nullptr;
    Ref<VeltoEngine::Material> m_Slots[4];
};

TEST_F(MoveToolTest, TheScreenDragKeepsTheRootsZ)
{
    GameObject& grip = MakeGameObject("Grip", m_Root);
    AddScriptOf<FigureScreenDrag>(grip);
    Frame();
    Send(grip, "OnCursorPress", 0.0f, 0.0f);
    Send(grip, "OnCursorDrag", 64.0f, 128.0f);
    ExpectPointNear(RootAt(), 2.0f, 4.0f, 3.0f);
    Send(grip, "OnCursorDrag", 0.0f, 0.0f);
    ExpectPointNear(RootAt(), 1.0f, 2.0f, 3.0f);
}

TEST_F(MoveToolTest, AnAxisHandleMovesAlongItsAxisAloneAndShowsTheHighlightSlotFromPressToRelease)
{
    GameObject& up = MakeGameObject(PlacementNames::kUpHandleName, m_Gizmo);
    Ref<FigureMoveHandle> handle = AddScriptOf<FigureMoveHandle>(up);
    Frame();
    EXPECT_EQ(handle->axisIndex, 1);
    Send(up, "OnCursorPress", 0.0f, 0.0f);
    EXPECT_EQ(m_Services.materials->Data()[1].Get(), m_Slots[2].Get());
    // A movement across the up axis moves nothing.
    Send(up, "OnCursorDrag", 128.0f, 0.0f);
    ExpectPointNear(RootAt(), 1.0f, 2.0f, 3.0f);
    Send(up, "OnCursorDrag", 128.0f, 64.0f);
    ExpectPointNear(RootAt(), 1.0f, 3.0f, 3.0f);
    Send(up, "OnCursorRelease", 128.0f, 64.0f);
    EXPECT_EQ(m_Services.materials->Data()[1].Get(), m_Slots[1].Get());

    GameObject& free = MakeGameObject("Free Handle", m_Gizmo);
    Ref<FigureMoveHandle> freeHandle = AddScriptOf<FigureMoveHandle>(free);
    Frame();
    EXPECT_EQ(freeHandle->axisIndex, FigureMoveHandle::kFreeHandle);
    Send(free, "OnCursorPress", 0.0f, 0.0f);
    Send(free, "OnCursorDrag", 64.0f, 64.0f);
    ExpectPointNear(RootAt(), 2.0f, 4.0f, 3.0f);
}
} // namespace
} // namespace partdragtest
