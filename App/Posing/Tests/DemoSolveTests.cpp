#include <cmath>
#include <string>

#include "App/Posing/Components/BipedFigureBuilder.h"
#include "App/Posing/Components/FigureAnimation.h"
#include "App/Posing/Demos/EffectorFadeDemos.h"
#include "App/Posing/Demos/MutualIkDemo.h"
#include "App/Posing/FullBody/FullBodyBipedIkComponent.h"
#include "App/Posing/FullBody/FullBodyEffector.h"
#include "App/Posing/FullBody/FullBodySolver.h"
#include "App/Posing/Tests/GrounderTestSupport.h"
#include "App/Posing/Tests/InteractionTestSupport.h"
#include "App/Posing/Tools/EffectTools.h"
#include "App/Posing/Tools/HitReaction.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "ScriptingApi/Core/Mathf.h"
#include "ScriptingApi/Core/Quaternion.h"

namespace posingtest
{
namespace demo_solve_tests
{
using managed::Ref;
using Posing::EffectorKind;
using Posing::FullBodyEffector;
using VeltoEngine::Quaternion;
using VeltoEngine::Vector3;

std::string s_Solves;

void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The procedural figure (A) and a second one (B) facing it, each under
// "Full Body Biped IK", on the quarter-second clock.
class DemoSolveTest : public GrounderTest
{
protected:
    void SetUp() override
    {
        GrounderTest::SetUp();
        EnsureInteractionTestAssembly();
        MakeFullBodyFigure();
        s_Solves.clear();
    }
    Ref<Posing::FullBodyBipedIkComponent> MakeSecondFigure()
    {
        GameObject& figure = MakeGameObject("Figure B", nullptr, Vector3f(0.0f, 0.0f, 1.0f));
        TransformShell(figure)->set_rotation(Quaternion::AngleAxis(180.0f, Vector3(0.0f, 1.0f, 0.0f)));
        Posing::BipedFigureOptions options;
        options.eyes = false;
        m_SecondBones = Posing::BuildBipedFigure(TransformShell(figure).Get(), options);
        Ref<Posing::FullBodyBipedIkComponent> ik = AddKitComponent<Posing::FullBodyBipedIkComponent>(figure);
        ik->SetReferences(m_SecondBones.Get(), nullptr);
        return ik;
    }
    // Each solve of the two solvers appends its figure's letter.
    static void RecordSolves(Posing::FullBodySolver& solver, char letter)
    {
        managed::Ref<Posing::SolverUpdateHandler> record = letter == 'A' ? Posing::SolverUpdateHandler::Create([] { s_Solves += "A"; })
                                                                         : Posing::SolverUpdateHandler::Create([] { s_Solves += "B"; });
        solver.beforeUpdate = Posing::SolverUpdateHandler::Combine(solver.beforeUpdate.Get(), record.Get());
    }
    Ref<Posing::MutualIkFigure> SetUpFigure(Posing::MutualIkFigure& figure, Posing::FullBodyBipedIkComponent* ik, const char* name)
    {
        figure.fullBodyIk = ik;
        figure.anchorReference =
            TransformShell(MakeGameObject((std::string(name) + " Reference").c_str(), nullptr, Vector3f(0.0f, 1.2f, 0.5f)));
        figure.anchorTarget = TransformShell(MakeGameObject((std::string(name) + " Anchor").c_str(), nullptr, Vector3f(0.0f, 1.3f, 0.5f)));
        figure.handTarget1 = TransformShell(MakeGameObject((std::string(name) + " Hand 1").c_str(), nullptr, Vector3f(0.2f, 1.2f, 0.5f)));
        figure.handTarget2 = TransformShell(MakeGameObject((std::string(name) + " Hand 2").c_str(), nullptr, Vector3f(-0.2f, 1.2f, 0.5f)));
        figure.boneTwistAxis = Vector3(0.0f, 1.0f, 0.0f);
        return &figure;
    }
    Ref<Posing::BipedBoneSet> m_SecondBones;
};

// The demo takes both components over at its start and then solves A, B,
// A, B, ... iterations times a frame; with iterations 0 nothing is solved
// and the figures keep their pose.
TEST_F(DemoSolveTest, TheMutualDemoSolvesTheFiguresAlternatelyAndNothingWithNoIterations)
{
    Ref<Posing::FullBodyBipedIkComponent> second = MakeSecondFigure();
    GameObject& holder = MakeGameObject("Mutual");
    Ref<Posing::MutualIkDemo> demo = AddKitComponent<Posing::MutualIkDemo>(holder);
    EXPECT_EQ(demo->iterations, 3);
    ASSERT_TRUE(demo->figureA);
    EXPECT_EQ(demo->figureA->horizontalBodyWeight, 0.4f);
    EXPECT_EQ(demo->figureB->boneTwistAngle, 10.0f);
    SetUpFigure(*demo->figureA, m_FullBody.Get(), "A");
    SetUpFigure(*demo->figureB, second.Get(), "B");
    demo->weight = 1.0f;
    demo->iterations = 0;
    Frame();
    EXPECT_FALSE(m_FullBody->get_enabled());
    EXPECT_FALSE(second->get_enabled());
    RecordSolves(*m_FullBody->solver, 'A');
    RecordSolves(*second->solver, 'B');
    const Vector3 hand = m_Bones->leftHand->get_position();
    Frames(2);
    EXPECT_EQ(s_Solves, "");
    ExpectNear(m_Bones->leftHand->get_position(), hand);

    demo->iterations = 2;
    Frame();
    EXPECT_EQ(s_Solves, "ABAB");
    ExpectNear(m_FullBody->solver->GetEffector(EffectorKind::LeftHand)->position, Vector3(0.2f, 1.2f, 0.5f));
}

// With w = 0 the listed weights are 0, the last spine bone keeps its solved
// rotation and the head's twist is the identity: the figure keeps its pose.
// FollowTarget keeps the bone's offset from the reference around the
// target, by w.
TEST_F(DemoSolveTest, AMutualSolveWithWeightZeroLeavesTheTwistTheIdentity)
{
    Frame();
    Ref<Posing::MutualIkFigure> figure = managed::New<Posing::MutualIkFigure>();
    SetUpFigure(*figure, m_FullBody.Get(), "A");
    m_FullBody->Disable();
    Posing::FullBodySolver& solver = *m_FullBody->solver;
    for (int32_t kind : {0, 1, 2, 5, 6})
        solver.GetEffector(static_cast<EffectorKind>(kind))->positionWeight = 0.7f;
    const Quaternion head = m_Bones->head->get_localRotation();
    figure->Solve(0.0f);
    for (int32_t kind : {0, 1, 2, 5, 6})
        EXPECT_EQ(solver.GetEffector(static_cast<EffectorKind>(kind))->positionWeight, 0.0f) << "kind " << kind;
    EXPECT_EQ(solver.GetEffector(EffectorKind::RightHand)->rotationWeight, 0.0f);
    EXPECT_GT(Quaternion::Dot(m_Bones->head->get_localRotation(), head), 0.999999f);

    FullBodyEffector& arm = *solver.GetEffector(EffectorKind::LeftUpperArm);
    const Vector3 bone = arm.bone->get_position();
    figure->FollowTarget(1, figure->anchorReference.Get(), Vector3(0.0f, 1.4f, 0.5f), 0.5f);
    ExpectNear(arm.position, bone + Vector3(0.0f, 0.1f, 0.0f));
    EXPECT_EQ(figure->GetLastSpineBone().Get(), (*m_Bones->spine)[m_Bones->spine->GetLength() - 1].Get());
}

// A fade pins its effectors where their bones are and writes the curve at
// the falling fade value times the weights; a Begin while it runs does
// nothing, one after it ends pins again. At 30 frames a second with speed
// 1 it runs about 30 frames.
TEST_F(DemoSolveTest, AFadeIgnoresBeginWhileRunningAndRepinsAfterItEnded)
{
    m_Time->SetCaptureFrameRate(30);
    SetFrameTime(1.0f / 30.0f);
    Frame();
    GameObject& holder = MakeGameObject("Fade");
    Ref<Posing::EffectorPoseFade> fade = AddKitComponent<Posing::EffectorPoseFade>(holder);
    EXPECT_EQ(fade->fadeSpeed, 1.0f);
    fade->fullBodyIk = m_FullBody;
    Ref<Posing::FadeItem> item = managed::New<Posing::FadeItem>();
    EXPECT_EQ(item->weight, 1.0f);
    item->effectorKind = 5;
    item->weight = 0.5f;
    fade->fadeItems = ItemsOf<Posing::FadeItem>({item});
    fade->fadeCurve = MakeCurve({{0.0f, 0.0f}, {1.0f, 1.0f}});
    fade->weight = 0.8f;
    FullBodyEffector& hand = *m_FullBody->solver->GetEffector(EffectorKind::LeftHand);

    fade->Begin();
    EXPECT_EQ(fade->fadeValue, 1.0f - 1.0f / 30.0f) << "the first step runs at once";
    ExpectNear(hand.position, m_Bones->leftHand->get_position());
    EXPECT_FLOAT_EQ(hand.positionWeight, fade->fadeCurve->Evaluate(fade->fadeValue) * 0.8f * 0.5f);
    EXPECT_EQ(hand.rotationWeight, hand.positionWeight);
    Frames(5);
    const float running = fade->fadeValue;
    hand.position = Vector3(9.0f, 9.0f, 9.0f);
    fade->Begin();
    EXPECT_EQ(fade->fadeValue, running);
    ExpectNear(hand.position, Vector3(9.0f, 9.0f, 9.0f));

    int32_t frames = 6;
    while (fade->fadeValue > 0.0f && frames < 100)
    {
        Frame();
        ++frames;
    }
    EXPECT_GE(frames, 30);
    EXPECT_LE(frames, 31);
    EXPECT_FLOAT_EQ(hand.positionWeight, fade->fadeCurve->Evaluate(fade->fadeValue) * 0.8f * 0.5f);
    Frames(2);
    hand.position = Vector3(9.0f, 9.0f, 9.0f);
    fade->Begin();
    EXPECT_GT(fade->fadeValue, 0.9f);
    ExpectNear(hand.position, m_Bones->leftHand->get_position());
}

// The animator in the state it is told.
class LoopingState final : public Posing::FigureAnimation
{
public:
    managed::Ref<VeltoEngine::Behaviour> FindAnimator(VeltoEngine::Component*, bool) override { return nullptr; }
    managed::Ref<VeltoEngine::Behaviour> FindLegacyAnimation(VeltoEngine::Component*, bool) override { return nullptr; }
    int32_t GetUpdateMode(VeltoEngine::Behaviour*) override { return kUpdateModeNormal; }
    bool IsHuman(VeltoEngine::Behaviour*) override { return false; }
    managed::Ref<VeltoEngine::Transform> GetBoneTransform(VeltoEngine::Behaviour*, int32_t) override { return nullptr; }
    bool AnimatesPhysics(VeltoEngine::Behaviour*) override { return false; }
    StateInfo GetCurrentState(VeltoEngine::Behaviour*, int32_t layer, managed::String*) override
    {
        EXPECT_EQ(layer, 0);
        return state;
    }
    StateInfo state;
};

// On the third loop of a state at normalized time 2.25 the weight is the
// curve at 0.25, written into the target's public float weight (here one
// its base class declares); a target without one is the null-reference
// failure.
TEST_F(DemoSolveTest, TheAnimatedWeightAtNormalizedTimeTwoAndAQuarterReadsTheCurveAtAQuarter)
{
    GameObject& holder = MakeGameObject("Weights");
    Ref<Posing::AnimatedWeightDemo> demo = AddKitComponent<Posing::AnimatedWeightDemo>(holder);
    EXPECT_EQ(demo->resetRadius, 0.1f);
    demo->animator = AddKitComponent<MessageReceiver>(holder);
    Ref<Posing::HitReaction> reaction = AddKitComponent<Posing::HitReaction>(holder);
    demo->weightTarget = reaction;
    demo->weightCurve = MakeCurve({{0.0f, 0.0f}, {1.0f, 1.0f}});
    LoopingState animation;
    animation.state.normalizedTime = 2.25f;
    Seam<Posing::FigureAnimation>::ScopedOverride figureAnimationSeam(&animation);
    demo->FrameEntry();
    EXPECT_EQ(demo->stateNormalizedTime, 2.25f);
    EXPECT_EQ(reaction->weight, demo->weightCurve->Evaluate(0.25f));
    EXPECT_NE(reaction->weight, demo->weightCurve->Evaluate(2.25f));

    demo->weightTarget = AddKitComponent<Posing::TargetPositionFeeder>(holder);
    EXPECT_EQ(RaisedClass([&] { demo->FrameEntry(); }), "System.NullReferenceException");
}
} // namespace demo_solve_tests
} // namespace posingtest
