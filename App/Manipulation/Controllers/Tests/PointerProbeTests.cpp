#include <algorithm>
#include <string>
#include <vector>

#include "App/Manipulation/Controllers/Tests/PartDragTestSupport.h"
#include "App/Manipulation/PointerProbes.h"
#include "App/Manipulation/SceneScriptTexts.h"
#include "App/Posing/Components/AimIkComponent.h"
#include "App/Posing/Solvers/AimSolver.h"
#include "App/Posing/Tools/DemoToolBehaviours.h"
#include "App/Shared/ContentNames.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Camera.h"
#include "ScriptingApi/Core/ScriptBehaviours.h"

namespace partdragtest
{
namespace
{
using managed::Ref;
using namespace Manipulation;
using VeltoEngine::Vector3;
using Strings = std::vector<std::string>;
namespace Probes = Manipulation::ProbeTexts;

constexpr int kProbeRigTagNumber = 20050;
constexpr int kResetTagNumber = 20051;
constexpr int kOtherTagNumber = 20052;

// Real box colliders in the physics scene, and the view camera at (0, 0, -8)
// looking along +z.
class ProbeTest : public PartDragTest
{
protected:
    void SetUp() override
    {
        PartDragTest::SetUp();
        PhysicMaterial::InitializeClass();
        PhysicsManager::InitializeClass();
        m_Physics = CreateObjectFromCode<PhysicsManager>();
        Collider::InitializeClass();
        Rigidbody::InitializeClass();
        if (!GetMessageHandler().IsSupportTableBuilt())
            GetMessageHandler().BuildSupportTable();
        GetTagManager()->SetTag(kProbeRigTagNumber, ContentNames::kFigureRigTag);
        GetTagManager()->SetTag(kResetTagNumber, Probes::kSecondProbeTag);
        GetTagManager()->SetTag(kOtherTagNumber, "Unrelated");
        MakeMemberScene();
        SetTouches(1, 0.0f, 0.0f);
    }
    void TearDown() override
    {
        PartDragTest::TearDown();
        Object::DeleteInstance(m_Physics);
        PhysicsManager::CleanupClass();
    }

    // A box of the size at the point.
    GameObject& MakeBox(const char* name, const Vector3f& at, float size = 1.0f)
    {
        GameObject& object = MakeGameObject(name, nullptr, at);
        BoxCollider* box = CreateObjectFromCode<BoxCollider>();
        box->SetSize(Vector3f(size, size, size));
        object.AddComponentInternal(box);
        return object;
    }
    static std::string NameOf(const Ref<VeltoEngine::GameObject>& object)
    {
        return object ? managed::String::ToUTF8(object->get_name().Get()).c_str() : "none";
    }

    PhysicsManager* m_Physics = nullptr;
};

// The repeating call runs first at start and stays scheduled, the loop the
// engine starts with the component logs each frame's wait, and a press logs
// the labelled interval since the last one. (The test clock steps no fixed
// time, so the repeat's later calls are made here.)
TEST_F(ProbeTest, FrameTimingProbeLogsItsThreeIntervalsAndTheLoopCannotBeReset)
{
    GameObject& own = MakeGameObject("Timing Probe");
    Ref<FrameTimingProbe> probe = AddScriptOf<FrameTimingProbe>(own);
    Strings lines;
    {
        LogCapture log;
        for (int i = 0; i < 3; ++i)
            Frame();
        lines = log.Messages();
    }
    const float now = VeltoEngine::Time::get_time();
    const std::string frameLoop = std::string(Probes::kLoopIntervalLog) + std::to_string(1.0f / 60.0f);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], std::to_string(0.0f)) << "the first repeating call, at start";
    EXPECT_EQ(std::count(lines.begin(), lines.end(), frameLoop), 2) << "the loop, in the two frames after start";
    EXPECT_FLOAT_EQ(probe->stampB, now);
    EXPECT_TRUE(probe->IsInvoking(managed::String::Create(Probes::kRepeatingMethodName).Get()));
    {
        const float startedAt = probe->stampA;
        LogCapture log;
        probe->LogInterval();
        EXPECT_EQ(log.Messages(), Strings{std::to_string(now - startedAt)});
        EXPECT_FLOAT_EQ(probe->stampA, now);
    }

    const float pressedAt = probe->stampC;
    Frame();
    LogCapture log;
    SendPointerMessage(own, "OnCursorPress");
    const float later = VeltoEngine::Time::get_time();
    const std::string expected = std::string(Probes::kLabelledIntervalLog) + std::to_string(later - pressedAt);
    const Strings pressLines = log.Messages();
    EXPECT_NE(std::find(pressLines.begin(), pressLines.end(), expected), pressLines.end());
    EXPECT_FLOAT_EQ(probe->stampC, later);

    Ref<managed::IEnumerator> loopAlone = probe->TimingLoop();
    ASSERT_TRUE(loopAlone->MoveNext());
    EXPECT_TRUE(managed::As<VeltoEngine::WaitForSeconds>(loopAlone->GetCurrent().Get()));
    EXPECT_EQ(RaisedClass([&] { loopAlone->Reset(); }), "System.NotSupportedException");
}

TEST_F(ProbeTest, SideRayProbeReportsTheHitWithinAHundredUnitsToItsLeft)
{
    GameObject& probeObject = MakeGameObject("Side Probe", nullptr, Vector3f(0, 0, 30));
    Ref<SideRayProbe> probe = AddScriptOf<SideRayProbe>(probeObject);
    Frame();
    GameObject& far = MakeBox("Far Box", Vector3f(-100.5f, 0, 30), 0.2f);
    {
        LogCapture log;
        probe->Probe();
        EXPECT_EQ(log.Messages(), (Strings{Probes::kSideCastLog, Probes::kSideMissLog}));
    }
    far.Deactivate();
    MakeBox("Near Box", Vector3f(-50.0f, 0, 30), 0.2f);
    LogCapture log;
    probe->Probe();
    const Strings lines = log.Messages();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].rfind("Near Box 49.9", 0), 0u) << lines[1];
}

TEST_F(ProbeTest, APickSelectsTheObjectOfTheCollidersNameAndTheSwitchNameSetsTheFlag)
{
    GameObject& switchObject = MakeGameObject(Probes::kSwitchObjectName);
    Ref<PickSwitchTarget> target = AddScriptOf<PickSwitchTarget>(switchObject);
    MakeGameObject(Probes::kNoHitName);
    Ref<PickByColliderName> picker = AddScriptOf<PickByColliderName>(MakeGameObject("Picker"));
    Frame();
    const VeltoEngine::Ray down(Vector3(0.0f, 0.0f, -8.0f), Vector3(0.0f, 0.0f, 1.0f));
    LogCapture quiet;
    picker->PickAlong(down);
    EXPECT_EQ(NameOf(picker->selected), Probes::kNoHitName) << "a miss";

    GameObject& third = MakeBox(Probes::kPickNames[2], Vector3f(0, 0, 0));
    picker->PickAlong(down);
    EXPECT_EQ(NameOf(picker->selected), Probes::kPickNames[2]);
    EXPECT_FALSE(target->switched);
    third.Deactivate();

    MakeBox(Probes::kPickNames[4], Vector3f(0, 0, 0));
    picker->PickAlong(down);
    EXPECT_EQ(NameOf(picker->selected), Probes::kPickNames[4]);
    EXPECT_TRUE(target->switched);
}

TEST_F(ProbeTest, TheTapProbeSetsStateFourOnTheFigureAndKeepsItForAnUnrelatedTag)
{
    Ref<TapTagProbe> probe = AddScriptOf<TapTagProbe>(MakeGameObject("Tap Probe"));
    // The touch at the camera's centre casts along its forward axis.
    const VeltoEngine::Ray ray = m_ViewCamera->ScreenPointToRay(Vector3(0.0f, 0.0f, 0.0f));
    const Vector3 at = ray.GetPoint(8.0f);
    GameObject& figure = MakeBox("Figure", Vector3f(at.x, at.y, at.z));
    figure.SetTag(kProbeRigTagNumber);
    LogCapture quiet;
    Frame();
    EXPECT_EQ(probe->state, 0) << "no press";
    SetKey(TapTagProbe::kPrimaryMouseKey, true, true);
    Frame();
    EXPECT_EQ(probe->state, 4);
    figure.SetTag(kOtherTagNumber);
    Frame();
    EXPECT_EQ(probe->state, 4);
    figure.SetTag(kResetTagNumber);
    Frame();
    EXPECT_EQ(probe->state, 0);
}
// The ground aim target over real ground boxes: the character at the
// origin, one frame of 0.1 s with smoothing 10 takes the height at once.
// With a zero move offset the target keeps its place; each frame turns it by
// at most the turn speed times the frame time.
TEST_F(ProbeTest, WanderingTargetWithAZeroMoveOffsetStaysInPlaceAndOnlyTurns)
{
    GameObject& object = MakeBox("Wanderer", Vector3f(1, 2, 3));
    Rigidbody* body = CreateObjectFromCode<Rigidbody>();
    object.AddComponentInternal(body);
    body->SetIsKinematic(true);
    Ref<Posing::WanderingTarget> target = AddScriptOf<Posing::WanderingTarget>(object);
    Ref<VeltoEngine::Rigidbody> rigid = managed::Cast<VeltoEngine::Rigidbody>(target->get_transform()->GetComponent<VeltoEngine::Rigidbody>().Get());
    SetFrameTime(1.0f / 60.0f);
    Frame();
    // The first pick is random and may lie too near the start to measure a
    // turn; a target 30 degrees away, which the next pick (half a second on
    // at the soonest) does not replace within the 20 frames, makes each
    // frame's turn the full step. The angle between two rotations read back
    // as floats, taken through an arc cosine near 1, is known to about a
    // hundredth of a degree at this step.
    target->targetRotation = VeltoEngine::Quaternion::AngleAxis(30.0f, Vector3(0, 1, 0)) * target->startRotation;
    const float step = target->turnSpeed / 60.0f;
    float turned = 0.0f;
    for (int i = 0; i < 20; ++i)
    {
        const VeltoEngine::Quaternion before = rigid->get_rotation();
        Frame();
        m_Physics->Simulate(m_Physics->GetDefaultPhysicsScene(), 1.0f / 60.0f);
        const VeltoEngine::Quaternion after = rigid->get_rotation();
        const float angle = VeltoEngine::Quaternion::Angle(before, after);
        EXPECT_NEAR(angle, step, 0.03f) << i;
        turned += angle;
        const Vector3 at = rigid->get_position();
        EXPECT_NEAR(at.x, 1.0f, 1e-4f);
        EXPECT_NEAR(at.y, 2.0f, 1e-4f);
        EXPECT_NEAR(at.z, 3.0f, 1e-4f);
    }
    EXPECT_NEAR(turned, 20.0f * step, 0.5f);
    EXPECT_FLOAT_EQ(VeltoEngine::Quaternion::Angle(target->startRotation, VeltoEngine::Quaternion::get_identity()), 0.0f);
}

// The reset waits its delay from the moment it is asked, then puts the
// object back at its start, detached and no longer kinematic.
TEST_F(ProbeTest, ResetToStartPosePutsAPickedUpObjectBackAfterItsDelay)
{
    GameObject& hand = MakeGameObject("Hand", nullptr, Vector3f(5, 0, 0));
    GameObject& object = MakeBox("Cup", Vector3f(1, 2, 3));
    Rigidbody* body = CreateObjectFromCode<Rigidbody>();
    object.AddComponentInternal(body);
    Ref<Posing::ResetToStartPose> reset = AddScriptOf<Posing::ResetToStartPose>(object);
    reset->delay = 0.1f;
    SetFrameTime(1.0f / 60.0f);
    Frame();
    Ref<VeltoEngine::Transform> cup = TransformShell(object);
    cup->SetParent(TransformShell(hand).Get(), true);
    cup->set_position(Vector3(6.0f, 1.0f, 0.0f));
    body->SetIsKinematic(true);

    reset->ResetPose();
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_TRUE(cup->get_parent()) << "still held within the delay";
    EXPECT_TRUE(body->GetIsKinematic());
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_FALSE(cup->get_parent());
    const Vector3 at = cup->get_position();
    EXPECT_NEAR(at.x, 1.0f, 1e-4f);
    EXPECT_NEAR(at.y, 2.0f, 1e-4f);
    EXPECT_NEAR(at.z, 3.0f, 1e-4f);
    EXPECT_FALSE(body->GetIsKinematic());
}

TEST_F(ProbeTest, GroundAimTargetKeepsZeroOverADeepCliffAndLimitsAHighStep)
{
    struct Case
    {
        const char* name;
        float offsetHeight;
        float groundTop;
        float expectedHeight;
    };
    const Case cases[] = {{"cliff", 2.0f, -5.0f, 0.0f}, {"step", 4.0f, 3.0f, 2.0f}, {"low step", 2.0f, 0.5f, 0.5f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject& ground = MakeBox("Ground", Vector3f(0, c.groundTop - 0.5f, 1.5f));
        GameObject& character = MakeGameObject("Character");
        Ref<Posing::AimIkComponent> aim = AddScriptOf<Posing::AimIkComponent>(character);
        aim->set_enabled(false);
        aim->solver->aimTransform = TransformShell(MakeGameObject("Aim", &character));
        Ref<Posing::GroundAimTarget> target = AddScriptOf<Posing::GroundAimTarget>(character);
        target->aimIk = aim;
        target->offset = Vector3(0.0f, c.offsetHeight, 1.5f);
        SetFrameTime(0.1f);
        Frame();
        ExpectPointNear(target->heightOffset, 0.0f, c.expectedHeight, 0.0f, 1e-4f);
        ExpectPointNear(aim->solver->targetPosition, 0.0f, c.expectedHeight, 1.5f, 1e-4f);
        ExpectPointNear(aim->solver->aimTransform->get_forward(), 0.0f, 0.0f, 1.0f, 1e-4f);
        target->set_enabled(false);
        ground.Deactivate();
    }
}
} // namespace
} // namespace partdragtest
