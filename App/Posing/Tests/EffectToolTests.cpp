#include "App/Posing/Components/LimbIkComponent.h"
#include "App/Posing/FullBody/FullBodyBipedIkComponent.h"
#include "App/Posing/FullBody/FullBodyEffector.h"
#include "App/Posing/FullBody/FullBodySolver.h"
#include "App/Posing/Solvers/LimbSolver.h"
#include "App/Posing/Tests/GrounderTestSupport.h"
#include "App/Posing/Tests/InteractionTestSupport.h"
#include "App/Posing/Tools/EffectTools.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "ScriptingApi/Core/KeyCode.h"

namespace posingtest
{
namespace effect_tool_tests
{
using managed::Ref;
using Posing::EffectorKind;
using VeltoEngine::Vector3;

void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class EffectToolTest : public GrounderTest
{
protected:
    void SetUp() override
    {
        GrounderTest::SetUp();
        EnsureInteractionTestAssembly();
        MakeFullBodyFigure();
    }
};

// The key pins the four limb ends where their bones are at full curve
// weight; the blend then falls by recoverySpeed per second, and the pins
// and the blast object's scale follow their (eased) curves.
TEST_F(EffectToolTest, TheBlastPinsTheLimbEndsAtFullWeightAndFadesThemWithTheScale)
{
    GameObject& blast = MakeGameObject("Blast", nullptr, Vector3f(0.0f, 0.5f, -1.0f));
    TransformShell(blast)->set_localScale(Vector3(2.0f, 2.0f, 2.0f));
    GameObject& crate = MakeGameObject("Crate", nullptr, Vector3f(0.0f, 0.5f, 1.0f));
    crate.AddComponentInternal(CreateObjectFromCode<Rigidbody>());
    Ref<Posing::BlastEffect> effect = AddKitComponent<Posing::BlastEffect>(blast);
    EXPECT_EQ(effect->pushForce, 1.0f);
    EXPECT_EQ(effect->upLift, 1.0f);
    EXPECT_EQ(effect->recoverySpeed, 1.0f);
    effect->fullBodyIk = m_FullBody;
    effect->body = TransformShell(crate)->GetComponent<VeltoEngine::Rigidbody>();
    ASSERT_TRUE(effect->body);
    effect->pinWeightCurve = MakeCurve({{0.0f, 0.0f}, {1.0f, 1.0f}});
    effect->forceByDistanceCurve = MakeCurve({{0.0f, 1.0f}, {10.0f, 1.0f}});
    effect->scaleCurve = MakeCurve({{0.0f, 1.0f}, {1.0f, 3.0f}});
    Frame();
    EXPECT_EQ(effect->blend, 0.0f);
    ExpectNear(TransformShell(blast)->get_localScale(), Vector3(2.0f, 2.0f, 2.0f));

    const Vector3 hand = m_Bones->leftHand->get_position();
    SetKeyDown(static_cast<int32_t>(VeltoEngine::KeyCode::E));
    Frame();
    SetKeyDown(-1);
    EXPECT_EQ(effect->blend, 1.0f);
    ExpectNear(m_FullBody->solver->GetEffector(EffectorKind::LeftHand)->position, hand);
    EXPECT_EQ(m_FullBody->solver->get_TargetWeight(), 1.0f);
    for (int32_t kind = 5; kind <= 8; ++kind)
        EXPECT_FLOAT_EQ(m_FullBody->solver->GetEffector(static_cast<EffectorKind>(kind))->positionWeight, 1.0f);
    ExpectNear(TransformShell(blast)->get_localScale(), Vector3(6.0f, 6.0f, 6.0f));

    for (float expected : {0.75f, 0.5f, 0.25f, 0.0f, 0.0f})
    {
        SCOPED_TRACE(expected);
        Frame();
        EXPECT_NEAR(effect->blend, expected, 1e-5f);
        EXPECT_NEAR(m_FullBody->solver->GetEffector(EffectorKind::RightFoot)->positionWeight, effect->pinWeightCurve->Evaluate(expected),
                    1e-5f);
        EXPECT_NEAR(TransformShell(blast)->get_localScale().x, 2.0f * effect->scaleCurve->Evaluate(expected), 1e-4f);
    }
}

TEST_F(EffectToolTest, TheFeederTargetsTheSourceAndTheBendGoalSkipsWithoutALimb)
{
    GameObject& arm = MakeGameObject("Arm");
    Ref<Posing::LimbIkComponent> limb = AddKitComponent<Posing::LimbIkComponent>(arm);
    GameObject& source = MakeGameObject("Source", nullptr, Vector3f(0.4f, 1.3f, 0.2f));
    GameObject& holder = MakeGameObject("Tools");
    Ref<Posing::TargetPositionFeeder> feeder = AddKitComponent<Posing::TargetPositionFeeder>(holder);
    feeder->receiver = limb;
    feeder->source = TransformShell(source);
    Ref<Posing::ThreeBoneBendGoal> bend = AddKitComponent<Posing::ThreeBoneBendGoal>(holder);
    EXPECT_EQ(bend->weight, 1.0f);
    Frame();
    ExpectNear(limb->GetSolver()->get_TargetPosition(), Vector3(0.4f, 1.3f, 0.2f));
    EXPECT_EQ(RaisedClass([&] { bend->FrameEntry(); }), "");

    feeder->source = nullptr;
    EXPECT_EQ(RaisedClass([&] { feeder->FrameEntry(); }), "System.NullReferenceException");
    ExpectNear(Posing::TripleFloatSettings::Scale(Vector3(1.0f, 1.5f, 2.0f), Vector3(2.0f, 2.0f, 2.0f)), Vector3(2.0f, 3.0f, 4.0f));
}
} // namespace effect_tool_tests
} // namespace posingtest
