#include "App/Posing/Components/BipedFigureBuilder.h"
#include "App/Posing/FullBody/BodyChain.h"
#include "App/Posing/FullBody/FullBodyBipedIkComponent.h"
#include "App/Posing/FullBody/FullBodyEffector.h"
#include "App/Posing/FullBody/FullBodySolver.h"
#include "App/Posing/FullBody/LimbMapping.h"
#include "App/Posing/Tests/ComponentTestSupport.h"
#include "App/Posing/Tools/DemoToolBehaviours.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "ScriptingApi/Core/Quaternion.h"

namespace posingtest
{
namespace shoulder_rotator_tests
{
using managed::Ref;
using Posing::EffectorKind;
using VeltoEngine::Quaternion;
using VeltoEngine::Vector3;

int s_AfterSolves = 0;

// "Full Body Biped IK" and the shoulder rotator on the procedural figure.
class ShoulderRotatorTest : public ComponentTest
{
protected:
    void SetUp() override
    {
        ComponentTest::SetUp();
        m_Figure = &MakeGameObject("Figure");
        Posing::BipedFigureOptions options;
        options.eyes = false;
        m_Set = Posing::BuildBipedFigure(TransformShell(*m_Figure).Get(), options);
        m_Ik = AddKitComponent<Posing::FullBodyBipedIkComponent>(*m_Figure);
        m_Ik->SetReferences(m_Set.Get(), nullptr);
        m_RotatorBehaviour = &AddScript(*m_Figure, managed::ClassOf<Posing::ShoulderRotator>::Get());
        m_Rotator = managed::Cast<Posing::ShoulderRotator>(m_RotatorBehaviour->GetInstance().Get());
        SetFrameTime(0.25f);
        s_AfterSolves = 0;
    }

    Posing::FullBodySolver& Solver() { return *m_Ik->solver; }
    // The two bones of the first arm's chain, added.
    float ArmLength()
    {
        const Ref<Posing::BodyChain> chain = Solver().GetChainOfLimb(0);
        return (*chain->nodes)[0]->length + (*chain->nodes)[1]->length;
    }

    GameObject* m_Figure = nullptr;
    Ref<Posing::BipedBoneSet> m_Set;
    Ref<Posing::FullBodyBipedIkComponent> m_Ik;
    MonoBehaviour* m_RotatorBehaviour = nullptr;
    Ref<Posing::ShoulderRotator> m_Rotator;
};

// The left hand's target straight out from the upper arm, at a share of
// the arm's length: within 80 % (offset 0.2) the clavicle keeps its
// rotation; beyond it the clavicle turns by s = (d / L - 1 + 0.2) x 1.5 of
// the way toward the target, scaled by the position weight.
TEST_F(ShoulderRotatorTest, RotateShoulderLeavesTheClavicleAloneWithinEightyPercentOfTheArmAndTurnsItBeyond)
{
    struct Case
    {
        float share;
        float positionWeight;
        // s times the position weight.
        float turnShare;
    };
    const Case cases[] = {{0.5f, 1.0f, 0.0f}, {0.79f, 1.0f, 0.0f}, {1.1f, 1.0f, 0.45f}, {1.3f, 0.5f, 0.375f}, {2.0f, 1.0f, 1.0f}};
    Frame();
    ASSERT_TRUE(Solver().get_IsInitialized());
    const Ref<Posing::LimbMapping> arm = Solver().GetLimbMapping(0);
    const Ref<Posing::BoneMap> parentMap = arm->GetBoneMap(0);
    const float length = ArmLength();
    ASSERT_GT(length, 0.0f);
    const Quaternion rest = arm->parentBone->get_rotation();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.share);
        arm->parentBone->set_rotation(rest);
        const Vector3 shoulder = arm->bone1->get_position();
        // Out, down and forward of the shoulder, well off the swing direction.
        const Vector3 out = Vector3::Normalize(Vector3(0.4f, -0.6f, 0.7f));
        Posing::FullBodyEffector& hand = *Solver().GetEffector(EffectorKind::LeftHand);
        hand.position = shoulder + out * (c.share * length);
        hand.positionWeight = c.positionWeight;
        const float fullTurn = Vector3::Angle(parentMap->GetSwingDirection(), hand.position - parentMap->transform->get_position());
        ASSERT_GT(fullTurn, 5.0f);
        m_Rotator->RotateShoulder(0, 1.5f, 0.2f);
        const float turned = Quaternion::Angle(rest, arm->parentBone->get_rotation());
        if (c.turnShare == 0.0f)
            EXPECT_EQ(turned, 0.0f);
        else
            EXPECT_NEAR(turned, c.turnShare * fullTurn, 0.05f);
    }
}

// After each solve the rotator turns both clavicles and solves once more;
// the callback of that second solve only clears the skip flag.
TEST_F(ShoulderRotatorTest, EachFrameSolvesTwiceWithoutRecursing)
{
    Frame();
    Solver().afterUpdate = Posing::SolverUpdateHandler::Combine(Solver().afterUpdate.Get(),
                                                                Posing::SolverUpdateHandler::Create(+[] { ++s_AfterSolves; }).Get());
    Posing::FullBodyEffector& hand = *Solver().GetEffector(EffectorKind::RightHand);
    hand.position = m_Set->rightUpperArm->get_position() + Vector3(-3.0f * ArmLength(), 0.0f, 0.0f);
    hand.positionWeight = 1.0f;
    Frame();
    EXPECT_EQ(s_AfterSolves, 2);
    EXPECT_FALSE(m_Rotator->skip);
    Frames(2);
    EXPECT_EQ(s_AfterSolves, 6);

    // Destroyed, it leaves the solver's callback with the counter alone.
    DestroyObjectImmediate(m_RotatorBehaviour);
    ASSERT_TRUE(Solver().afterUpdate);
    EXPECT_EQ(Solver().afterUpdate->GetInvocationCount(), 1);
    Frame();
    EXPECT_EQ(s_AfterSolves, 7);
}

TEST_F(ShoulderRotatorTest, WithoutTheFullBodyComponentNothingHappens)
{
    GameObject& alone = MakeGameObject("Alone");
    Ref<Posing::ShoulderRotator> rotator = AddKitComponent<Posing::ShoulderRotator>(alone);
    Frame();
    EXPECT_FALSE(rotator->fullBodyIk);
    rotator->AfterSolve();
    EXPECT_FALSE(rotator->skip);
}
} // namespace shoulder_rotator_tests
} // namespace posingtest
