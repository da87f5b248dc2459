#include <cmath>
#include <vector>

#include "App/Posing/Components/CcdIkComponent.h"
#include "App/Posing/Demos/Walker.h"
#include "App/Posing/Tests/GrounderTestSupport.h"
#include "App/Posing/Tests/InteractionTestSupport.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Quaternion.h"

namespace posingtest
{
namespace walker_tests
{
using managed::Ref;
using Posing::WalkerBody;
using Posing::WalkerLeg;
using VeltoEngine::Quaternion;
using VeltoEngine::Vector3;

void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The particle system module's place: what the walker asked of it.
class RecordingParticles final : public Posing::WalkerParticles
{
public:
    void Emit(VeltoEngine::Component* system, int32_t count) override { emitted.push_back({system, count}); }
    void SetEmissionRate(VeltoEngine::Component*, float value) override { rate = value; }
    void SetStartColor(VeltoEngine::Component*, VeltoEngine::Color value) override { color = value; }

    std::vector<std::pair<VeltoEngine::Component*, int32_t>> emitted;
    float rate = -1.0f;
    VeltoEngine::Color color{0.0f, 0.0f, 0.0f, 0.0f};
};

// A floor whose top is at y 0 (20 x 20), the walker's body at (0, 3.5, 0)
// with a bob part, and two partner legs whose feet stand at x -1 and 1;
// frames of 0.02 s.
class WalkerTest : public GrounderTest
{
protected:
    void SetUp() override
    {
        GrounderTest::SetUp();
        m_Time->SetCaptureFrameRate(50);
        SetFrameTime(0.02f);
        MakeFloor(0.0f);
        m_BodyObject = &MakeGameObject("Walker", nullptr, Vector3f(0.0f, 3.5f, 0.0f));
        m_Body = AddKitComponent<WalkerBody>(*m_BodyObject);
        m_Body->groundLayers = kGroundLayer;
        m_Body->bobPart = TransformShell(MakeGameObject("Bob", m_BodyObject, Vector3f(0.0f, 3.5f, 0.0f)));
        m_Body->legs = managed::NewArray<Ref<WalkerLeg>>(2);
        for (int i = 0; i < 2; ++i)
        {
            GameObject& legObject = MakeGameObject(i == 0 ? "Leg A" : "Leg B");
            Ref<Posing::CcdIkComponent> ik = AddKitComponent<Posing::CcdIkComponent>(legObject);
            ik->set_enabled(false);
            ik->solver->set_TargetPosition(Vector3(i == 0 ? -1.0f : 1.0f, 0.15f, 0.0f));
            Ref<WalkerLeg> leg = AddKitComponent<WalkerLeg>(legObject);
            leg->body = m_Body;
            leg->liftCurve = MakeCurve({{0.0f, 0.0f}, {0.5f, 0.3f}, {1.0f, 0.0f}});
            (*m_Body->legs)[i] = leg;
            m_Legs[i] = leg;
        }
        m_Legs[0]->partnerLeg = m_Legs[1];
        m_Legs[1]->partnerLeg = m_Legs[0];
        for (Ref<WalkerLeg>& leg : m_Legs)
            leg->StartEntry();
        // Well past the first step interval.
        Frames(20);
    }

    VeltoEngine::Transform& Body() { return *TransformShell(*m_BodyObject); }
    void MoveBodyTo(float x) { Body().set_position(Vector3(x, 3.5f, 0.0f)); }

    GameObject* m_BodyObject = nullptr;
    Ref<WalkerBody> m_Body;
    Ref<WalkerLeg> m_Legs[2];
};

// A leg steps only when its partner stands, its last step is 0.2 s past,
// ground lies ahead and its target is at least 0.9 to 1.2 step distances
// away (nearer than 0.9 never, 1.2 or more always).
TEST_F(WalkerTest, LegStepsOnlyWhenTheRulesAllow)
{
    struct Case
    {
        const char* name;
        float bodyX;
        bool partnerStepping;
        float sinceLastStep;
        bool steps;
    };
    const Case cases[] = {
        {"near", 0.85f, false, 1.0f, false},
        {"far", 1.25f, false, 1.0f, true},
        {"partner stepping", 1.25f, true, 1.0f, false},
        {"too soon", 1.25f, false, 0.1f, false},
        {"no ground", 50.0f, false, 1.0f, false},
    };
    WalkerLeg& leg = *m_Legs[0];
    for (const Case& c : cases)
    {
        leg.stepProgress = 1.0f;
        leg.set_FootPosition(Vector3(-1.0f, 0.15f, 0.0f));
        leg.groundHit.set_point(leg.get_FootPosition());
        m_Legs[1]->stepProgress = c.partnerStepping ? 0.5f : 1.0f;
        leg.lastStepTime = VeltoEngine::Time::get_time() - c.sinceLastStep;
        MoveBodyTo(c.bodyX);
        leg.FrameEntry();
        EXPECT_EQ(leg.get_IsStepping(), c.steps) << c.name;
    }
}

// A step lifts the foot along the curve and lands on the target raised by
// the foot height; the optional landing effect emits 20 particles there.
TEST_F(WalkerTest, StepFollowsTheLiftedPathAndLands)
{
    RecordingParticles particles;
    Seam<Posing::WalkerParticles>::ScopedOverride scoped(&particles);
    GameObject& dust = MakeGameObject("Dust");
    m_Legs[0]->landingEffect = TransformShell(dust);
    MoveBodyTo(1.5f);
    m_Legs[0]->FrameEntry();
    ASSERT_TRUE(m_Legs[0]->get_IsStepping());
    float highest = 0.0f;
    for (int i = 0; i < 12 && m_Legs[0]->get_IsStepping(); ++i)
    {
        Frame();
        highest = std::fmax(highest, m_Legs[0]->get_FootPosition().y);
    }
    EXPECT_FALSE(m_Legs[0]->get_IsStepping());
    EXPECT_TRUE(particles.emitted.empty()) << "it lands at the start of the next frame";
    Frame();
    EXPECT_GT(highest, 0.15f + 0.2f);
    ExpectNear(m_Legs[0]->get_FootPosition(), Vector3(0.5f, 0.15f, 0.0f), 2e-2f);
    ASSERT_EQ(particles.emitted.size(), 1u);
    EXPECT_EQ(particles.emitted[0].second, 20);
    ExpectNear(TransformShell(dust)->get_position(), m_Legs[0]->get_FootPosition() - Body().get_up() * 0.15f, 1e-5f);
    EXPECT_NEAR(m_Legs[0]->lastStepTime, VeltoEngine::Time::get_time(), 1e-6f);
}

// The rest point turns with the body: a body turned at set-up finds its
// target where the foot stands.
TEST_F(WalkerTest, RestPointIsKeptInTheBodysFrame)
{
    Body().set_rotation(Quaternion::Euler(0.0f, 90.0f, 0.0f));
    m_Legs[0]->StartEntry();
    bool found = false;
    const Vector3 target = m_Legs[0]->GetStepTarget(found, 0.0f, 5.0f);
    EXPECT_TRUE(found);
    ExpectNear(target, Vector3(-1.0f, 0.15f, 0.0f), 1e-3f);
}

// The ground check lifts a body less than 2 units above the ground toward
// 2, and leaves one higher up where it is; the feet are where the body's
// height wants them, so only the ground check acts.
TEST_F(WalkerTest, GroundCheckLiftsLowBodiesOnly)
{
    m_Body->legTiltWeight = 0.0f;
    struct Case
    {
        float height;
        float expected;
    };
    // 1 + (2 - 1) x 0.02 x 5 = 1.1.
    const Case cases[] = {{1.0f, 1.1f}, {3.0f, 3.0f}};
    for (const Case& c : cases)
    {
        Body().set_position(Vector3(0.0f, c.height, 0.0f));
        for (Ref<WalkerLeg>& leg : m_Legs)
            leg->set_FootPosition(Vector3(leg->get_FootPosition().x, c.height - m_Body->bodyHeight, 0.0f));
        m_Body->FrameEntry();
        EXPECT_NEAR(Body().get_position().y, c.expected, 1e-4f) << c.height;
    }
}

// The bob phase wraps below one full turn every frame, and the bob part
// rides on the body's up.
TEST_F(WalkerTest, BobPhaseStaysBelowAFullTurn)
{
    m_Body->bobSpeed = 100.0f;
    for (int i = 0; i < 40; ++i)
    {
        m_Body->FrameEntry();
        EXPECT_LT(m_Body->bobPhase, 6.2831855f);
        EXPECT_GE(m_Body->bobPhase, 0.0f);
    }
    const Vector3 expected = Body().get_position() + Body().get_up() * (std::sin(m_Body->bobPhase) * m_Body->bobAmplitude);
    ExpectNear(Posing::TransformOf(m_Body->bobPart.Get())->get_position(), expected, 1e-5f);
}

// The thruster emits 30 to 50 per second and its alpha runs from 0.4 to 1
// with the input's magnitude.
TEST_F(WalkerTest, ThrusterFollowsTheInputMagnitude)
{
    RecordingParticles particles;
    Seam<Posing::WalkerParticles>::ScopedOverride scoped(&particles);
    Ref<Posing::WalkerController> controller = AddKitComponent<Posing::WalkerController>(*m_BodyObject);
    Ref<Posing::WalkerThrusterEffect> thruster = AddKitComponent<Posing::WalkerThrusterEffect>(*m_BodyObject);
    thruster->controller = controller;
    struct Case
    {
        float horizontal, vertical;
        float rate, alpha;
    };
    const Case cases[] = {{0.0f, 0.0f, 30.0f, 0.4f}, {0.0f, 0.7f, 35.0f, 0.7f}, {0.0f, 1.0f, 50.0f, 1.0f}, {1.0f, 1.0f, 50.0f, 1.0f}};
    for (const Case& c : cases)
    {
        SetAxis(ContentNames::kHorizontalMoveAxis, c.horizontal);
        SetAxis(ContentNames::kVerticalMoveAxis, c.vertical);
        thruster->FrameEntry();
        EXPECT_NEAR(particles.rate, c.rate, 1e-4f);
        EXPECT_NEAR(particles.color.a, c.alpha, 1e-6f);
    }
}

// The controller moves the body along the camera's view flattened to the
// body's up and turns it toward that view.
TEST_F(WalkerTest, ControllerMovesAlongTheCameraView)
{
    GameObject& cameraObject = MakeGameObject("Camera");
    TransformShell(cameraObject)->set_rotation(Quaternion::Euler(30.0f, 90.0f, 0.0f));
    Ref<Posing::WalkerController> controller = AddKitComponent<Posing::WalkerController>(*m_BodyObject);
    controller->cameraTransform = TransformShell(cameraObject);
    SetAxis(ContentNames::kVerticalMoveAxis, 1.0f);
    Body().set_rotation(Quaternion::get_identity());
    const Vector3 before = Body().get_position();
    controller->FrameEntry();
    ExpectNear(Body().get_position(), before + Vector3(6.0f * 0.02f, 0.0f, 0.0f), 1e-4f);
    EXPECT_NEAR(Quaternion::Angle(Body().get_rotation(), Quaternion::get_identity()), 0.6f, 1e-2f);
}
} // namespace walker_tests
} // namespace posingtest
