/*
 * Runs the effect tools on figures built by the fixture and checks what they hand to the IK
 * solvers. The blast test drives whole frames with a simulated key, the feeder test mixes frames
 * with direct entry calls, and the comparison test calls the IK pass directly. For the last, a
 * recording FigureAnimation replaces the real one, so the animator's side of the comparison is
 * read from the recorded calls and the biped's side from its solvers. Missing references are
 * checked by the class name of the raised exception.
 */
#include "App/Posing/Components/FigureAnimation.h"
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
#include "ScriptingApi/Core/Quaternion.h"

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
    // GoogleTest calls just this override, so the base set-up has to be called here, and first,
    // before the fixture builds on it.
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
    // A starting scale other than 1 tells multiplying by the curve apart from writing the curve's
    // value: full blend must give 2 * 3 = 6, not 3.
    TransformShell(blast)->set_localScale(Vector3(2.0f, 2.0f, 2.0f));
    GameObject& crate = MakeGameObject("Crate", nullptr, Vector3f(0.0f, 0.5f, 1.0f));
    crate.AddComponentInternal(CreateObjectFromCode<Rigidbody>());
    Ref<Posing::BlastEffect> effect = AddKitComponent<Posing::BlastEffect>(blast);
    // The defaults are checked before use because the fade below relies on a recoverySpeed of 1.
    EXPECT_EQ(effect->pushForce, 1.0f);
    EXPECT_EQ(effect->upLift, 1.0f);
    EXPECT_EQ(effect->recoverySpeed, 1.0f);
    effect->fullBodyIk = m_FullBody;
    effect->body = TransformShell(crate)->GetComponent<VeltoEngine::Rigidbody>();
    ASSERT_TRUE(effect->body);
    effect->pinWeightCurve = MakeCurve({{0.0f, 0.0f}, {1.0f, 1.0f}});
    // The force curve is flat, so distance does not change its value between 0 and 10.
    effect->forceByDistanceCurve = MakeCurve({{0.0f, 1.0f}, {10.0f, 1.0f}});
    effect->scaleCurve = MakeCurve({{0.0f, 1.0f}, {1.0f, 3.0f}});
    // A frame without the key must leave the blend at 0, where the scale curve is 1 and the object
    // keeps its scale of 2.
    Frame();
    EXPECT_EQ(effect->blend, 0.0f);
    ExpectNear(TransformShell(blast)->get_localScale(), Vector3(2.0f, 2.0f, 2.0f));

    // Read before the key frame, because the pin is expected where the bone stood when the blast
    // began.
    const Vector3 hand = m_Bones->leftHand->get_position();
    SetKeyDown(static_cast<int32_t>(VeltoEngine::KeyCode::E));
    Frame();
    // The key is released at once; left down, it could start the blast again in the later frames
    // and hold the blend at 1.
    SetKeyDown(-1);
    EXPECT_EQ(effect->blend, 1.0f);
    ExpectNear(m_FullBody->solver->GetEffector(EffectorKind::LeftHand)->position, hand);
    EXPECT_EQ(m_FullBody->solver->get_TargetWeight(), 1.0f);
    for (int32_t kind = 5; kind <= 8; ++kind)
        EXPECT_FLOAT_EQ(m_FullBody->solver->GetEffector(static_cast<EffectorKind>(kind))->positionWeight, 1.0f);
    ExpectNear(TransformShell(blast)->get_localScale(), Vector3(6.0f, 6.0f, 6.0f));

    // A fall of 1 per second in steps of 0.25 means a quarter second a frame. The second 0 checks
    // that the blend stays there and does not go negative.
    for (float expected : {0.75f, 0.5f, 0.25f, 0.0f, 0.0f})
    {
        SCOPED_TRACE(expected);
        Frame();
        EXPECT_NEAR(effect->blend, expected, 1e-5f);
        // The expected weight is read from the curve and not taken as the blend itself, since the
        // curve may ease between its two keys.
        EXPECT_NEAR(m_FullBody->solver->GetEffector(EffectorKind::RightFoot)->positionWeight, effect->pinWeightCurve->Evaluate(expected),
                    1e-5f);
        // The factor applies to the starting scale of 2 in each frame; applied to the current
        // scale it would compound from one frame to the next.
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
    // This goal has no limb assigned, and its frame entry must return without raising; the empty
    // string stands for no exception.
    EXPECT_EQ(RaisedClass([&] { bend->FrameEntry(); }), "");

    feeder->source = nullptr;
    // Unlike the goal without a limb, a feeder without a source does not skip quietly: it raises.
    EXPECT_EQ(RaisedClass([&] { feeder->FrameEntry(); }), "System.NullReferenceException");
    // Scale multiplies component by component: (1 * 2, 1.5 * 2, 2 * 2).
    ExpectNear(Posing::TripleFloatSettings::Scale(Vector3(1.0f, 1.5f, 2.0f), Vector3(2.0f, 2.0f, 2.0f)), Vector3(2.0f, 3.0f, 4.0f));
}

// The animator's built-in IK as the comparison sets it in the IK pass.
class IkPassAnimation final : public Posing::FigureAnimation
{
public:
    // One recorded SetIkGoal call, kept with its arguments as they arrived, so weights show
    // whether they were clamped on the way.
    struct Goal
    {
        int32_t goal;
        Vector3 position;
        VeltoEngine::Quaternion rotation;
        float positionWeight;
        float rotationWeight;
    };
    managed::Ref<VeltoEngine::Behaviour> FindAnimator(VeltoEngine::Component*, bool) override { return nullptr; }
    managed::Ref<VeltoEngine::Behaviour> FindLegacyAnimation(VeltoEngine::Component*, bool) override { return nullptr; }
    int32_t GetUpdateMode(VeltoEngine::Behaviour*) override { return kUpdateModeNormal; }
    bool IsHuman(VeltoEngine::Behaviour*) override { return true; }
    managed::Ref<VeltoEngine::Transform> GetBoneTransform(VeltoEngine::Behaviour*, int32_t) override { return nullptr; }
    bool AnimatesPhysics(VeltoEngine::Behaviour*) override { return false; }
    void SetLookAt(VeltoEngine::Behaviour* animator, Vector3 position, float weight, float bodyWeight, float headWeight, float eyesWeight,
                   float clampWeight) override
    {
        // Each call replaces the last one, so the fields hold the latest look; goals are appended
        // instead, which keeps their number and order checkable.
        lookAnimator = animator;
        lookPosition = position;
        lookWeights = {weight, bodyWeight, headWeight, eyesWeight, clampWeight};
    }
    void SetIkGoal(VeltoEngine::Behaviour*, int32_t goal, Vector3 position, VeltoEngine::Quaternion rotation, float positionWeight,
                   float rotationWeight) override
    {
        goals.push_back({goal, position, rotation, positionWeight, rotationWeight});
    }

    // Kept for comparing identity, not owned; it stays null until a look has been set.
    VeltoEngine::Behaviour* lookAnimator = nullptr;
    Vector3 lookPosition{0.0f, 0.0f, 0.0f};
    std::vector<float> lookWeights;
    std::vector<Goal> goals;
};

// In the IK pass the animator figure turns as the biped figure; its look
// and goal targets are the biped's moved by the offset between the two
// figures; the biped IK takes the biped targets with all seven look
// weights, the animator's IK the moved ones with the first five; goal A is
// limb 0 and goal B limb 2 of both, with their weights (the biped's
// clamped).
TEST_F(EffectToolTest, TheComparisonFeedsBothIksTheSameTargetsMovedToTheAnimatorFigure)
{
    MakeFigure();
    const VeltoEngine::Quaternion turn = VeltoEngine::Quaternion::AngleAxis(30.0f, Vector3(0.0f, 1.0f, 0.0f));
    TransformShell(*m_Owner)->set_position(Vector3(2.0f, 0.0f, 0.0f));
    // The biped figure is turned as well as moved, which shows that the offset between the figures
    // is added as it is and not rotated by the turn.
    TransformShell(*m_Owner)->set_rotation(turn);
    GameObject& animated = MakeGameObject("Animated Figure", nullptr, Vector3f(-1.0f, 0.0f, 0.5f));
    Ref<Posing::AnimatorIkComparison> comparison = AddKitComponent<Posing::AnimatorIkComparison>(animated);
    EXPECT_EQ(comparison->lookClampWeight, 0.5f);
    // The recorder below takes the animation calls, so a plain behaviour can serve as the
    // animator; the test compares just its identity.
    comparison->animator = AddKitComponent<MessageReceiver>(animated);
    comparison->bipedIk = m_Component;
    comparison->bipedLookTarget = TransformShell(MakeGameObject("Biped Look", nullptr, Vector3f(2.0f, 1.5f, 3.0f)));
    comparison->animatorLookTarget = TransformShell(MakeGameObject("Animator Look"));
    comparison->bipedGoalA = TransformShell(MakeGameObject("Biped Foot", nullptr, Vector3f(2.1f, 0.2f, 0.3f)));
    comparison->bipedGoalA->set_rotation(turn);
    comparison->animatorGoalA = TransformShell(MakeGameObject("Animator Foot"));
    comparison->bipedGoalB = TransformShell(MakeGameObject("Biped Hand", nullptr, Vector3f(2.4f, 1.1f, 0.4f)));
    comparison->animatorGoalB = TransformShell(MakeGameObject("Animator Hand"));
    comparison->goalAPositionWeight = 0.75f;
    comparison->goalARotationWeight = 0.25f;
    // Above 1 on purpose: the animator's side must receive 1.5 unchanged while the biped reports
    // 1.
    comparison->goalBPositionWeight = 1.5f;
    comparison->lookWeight = 0.9f;
    // Differs from the other look weights so that it would stand out in the animator's list, where
    // it must not appear.
    comparison->lookClampEyesWeight = 0.1f;
    IkPassAnimation animation;
    // The recorder is declared before the override, so it is destroyed after it and outlives its
    // use.
    Seam<Posing::FigureAnimation>::ScopedOverride figureAnimationSeam(&animation);

    comparison->IkPassEntry(0);
    // The animator figure's position minus the biped's: (-1, 0, 0.5) - (2, 0, 0). The look target
    // (2, 1.5, 3) thus becomes (-1, 1.5, 3.5).
    const Vector3 shift(-3.0f, 0.0f, 0.5f);
    // A dot product near 1 means the two rotations agree, here to within about 0.2 degrees.
    EXPECT_GT(VeltoEngine::Quaternion::Dot(TransformShell(animated)->get_rotation(), turn), 0.999999f);
    ExpectNear(comparison->animatorLookTarget->get_position(), Vector3(-1.0f, 1.5f, 3.5f));
    ExpectNear(animation.lookPosition, Vector3(-1.0f, 1.5f, 3.5f));
    EXPECT_EQ(animation.lookAnimator, comparison->animator.Get());
    EXPECT_EQ(animation.lookWeights, (std::vector<float>{0.9f, 1.0f, 1.0f, 1.0f, 0.5f}));
    ExpectNear(m_Solvers->lookAt->get_TargetPosition(), Vector3(2.0f, 1.5f, 3.0f));
    EXPECT_FLOAT_EQ(m_Solvers->lookAt->get_TargetWeight(), 0.9f);

    // Stops the test here on a wrong count, because the lines below index the recorded goals.
    ASSERT_EQ(animation.goals.size(), 2u);
    EXPECT_EQ(animation.goals[0].goal, 0);
    ExpectNear(animation.goals[0].position, Vector3(2.1f, 0.2f, 0.3f) + shift);
    EXPECT_GT(VeltoEngine::Quaternion::Dot(animation.goals[0].rotation, turn), 0.999999f);
    EXPECT_EQ(animation.goals[0].positionWeight, 0.75f);
    EXPECT_EQ(animation.goals[0].rotationWeight, 0.25f);
    // The moved target is also written to the animator's goal object, not just passed to the
    // animator.
    ExpectNear(comparison->animatorGoalA->get_position(), animation.goals[0].position);
    ExpectNear(m_Component->GetLimbTargetPosition(0), Vector3(2.1f, 0.2f, 0.3f));
    EXPECT_EQ(m_Component->GetLimbPositionWeight(0), 0.75f);
    EXPECT_EQ(m_Component->GetLimbRotationWeight(0), 0.25f);
    EXPECT_EQ(animation.goals[1].goal, 2);
    ExpectNear(animation.goals[1].position, Vector3(2.4f, 1.1f, 0.4f) + shift);
    EXPECT_EQ(animation.goals[1].positionWeight, 1.5f);
    ExpectNear(m_Component->GetLimbTargetPosition(2), Vector3(2.4f, 1.1f, 0.4f));
    EXPECT_EQ(m_Component->GetLimbPositionWeight(2), 1.0f) << "clamped by the biped IK";

    // A missing goal is the null-reference failure.
    comparison->bipedGoalB = nullptr;
    EXPECT_EQ(RaisedClass([&] { comparison->IkPassEntry(0); }), "System.NullReferenceException");
}
} // namespace effect_tool_tests
} // namespace posingtest
