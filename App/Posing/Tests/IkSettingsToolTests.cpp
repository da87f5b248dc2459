/*
 * Checks tools that write settings into a full body solver or take over when it is updated. Each
 * test adds one tool to a separate object, points it at the fixture's figure, runs frames and
 * reads the values back from the solver. Where order matters, handlers on each solver's
 * beforeUpdate append a letter to one shared string. They are attached after the frame in which
 * the tool takes over, so the string covers only the updates that the tool itself runs.
 */
#include <string>

#include "App/Posing/Components/BipedFigureBuilder.h"
#include "App/Posing/FullBody/BodyChain.h"
#include "App/Posing/FullBody/FullBodyBipedIkComponent.h"
#include "App/Posing/FullBody/FullBodyEffector.h"
#include "App/Posing/FullBody/FullBodySolver.h"
#include "App/Posing/FullBody/LimbBendConstraint.h"
#include "App/Posing/FullBody/LimbMapping.h"
#include "App/Posing/Solvers/AimSolver.h"
#include "App/Posing/Tests/GrounderTestSupport.h"
#include "App/Posing/Tests/InteractionTestSupport.h"
#include "App/Posing/Tools/IkSettingsTools.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"

namespace posingtest
{
namespace ik_settings_tool_tests
{
using managed::Ref;
using Posing::EffectorKind;

// Kept at namespace scope because the handler lambdas capture nothing. SetUp empties it, so
// letters from one test do not reach the next.
std::string s_SolveOrder;

// An animator for one component, in the state it is told.
class StateAnimation final : public Posing::FigureAnimation
{
public:
    // Answers only for the owner. Any other component that asks, such as the figure's own IK, gets
    // null and runs as if it had no animator.
    managed::Ref<VeltoEngine::Behaviour> FindAnimator(VeltoEngine::Component* where, bool) override
    {
        return where == owner ? animator : nullptr;
    }
    managed::Ref<VeltoEngine::Behaviour> FindLegacyAnimation(VeltoEngine::Component*, bool) override { return nullptr; }
    int32_t GetUpdateMode(VeltoEngine::Behaviour*) override { return kUpdateModeNormal; }
    bool IsHuman(VeltoEngine::Behaviour*) override { return false; }
    managed::Ref<VeltoEngine::Transform> GetBoneTransform(VeltoEngine::Behaviour*, int32_t) override { return nullptr; }
    bool AnimatesPhysics(VeltoEngine::Behaviour*) override { return false; }
    // Each query must name the found animator, layer 0 and "Reach". The test sets no state name on
    // the effector, so "Reach" is what it asks for by default.
    StateInfo GetCurrentState(VeltoEngine::Behaviour* asked, int32_t layer, managed::String* stateName) override
    {
        EXPECT_EQ(asked, animator.Get());
        EXPECT_EQ(layer, 0);
        EXPECT_EQ(Name(stateName), "Reach");
        return state;
    }

    VeltoEngine::Component* owner = nullptr;
    managed::Ref<VeltoEngine::Behaviour> animator;
    // Tests change this between frames. Left at its default it counts as outside the named state.
    StateInfo state;

private:
    static std::string Name(managed::String* text) { return managed::String::ToUTF8(text).c_str(); }
};

class IkSettingsToolTest : public GrounderTest
{
protected:
    void SetUp() override
    {
        GrounderTest::SetUp();
        MakeFullBodyFigure();
        s_SolveOrder.clear();
    }
    // Dereferences m_FullBody, so it can be used only after SetUp has made the figure.
    Posing::FullBodySolver& Solver() { return *m_FullBody->solver; }
};

// At the start the settings are written once and, with disableAfterStart,
// never again; without it they are written every frame.
TEST_F(IkSettingsToolTest, FullBodySettingsWithDisableAfterStartApplyOnce)
{
    // Lets the figure run a frame before any settings exist, so its own start falls outside the
    // log capture below.
    Frame();
    for (bool disableAfterStart : {true, false})
    {
        SCOPED_TRACE(disableAfterStart);
        GameObject& holder = MakeGameObject("Settings");
        Ref<Posing::FullBodySettings> settings = AddKitComponent<Posing::FullBodySettings>(holder);
        // The nested settings objects and their defaults exist as soon as the component is added,
        // before any frame has run.
        EXPECT_EQ(settings->limb3Settings->mappingWeight, 1.0f);
        settings->fullBodyIk = m_FullBody;
        settings->disableAfterStart = disableAfterStart;
        settings->limb2Settings->startRotationWeight = 0.4f;
        settings->limb2Settings->endRelativeWeight = 0.7f;
        settings->limb4Settings->mappingWeight = 0.2f;
        settings->bodyChainWeight = 0.3f;
        settings->carriesChildNodes = false;
        LogCapture capture;
        Frame();
        EXPECT_EQ(capture.records.size(), 1u) << "the line at the start";
        // The settings count limbs from 1 and the solver from 0: limb2Settings reaches limb end
        // effector 1, and limb4Settings reaches limb mapping 3.
        EXPECT_EQ(Solver().GetEffector(EffectorKind::RightUpperArm)->rotationWeight, 0.4f);
        EXPECT_EQ(Solver().GetLimbEndEffector(1)->planeFollowWeight, 0.7f);
        EXPECT_EQ(Solver().GetLimbMapping(3)->weight, 0.2f);
        EXPECT_EQ((*Solver().chains)[0]->pinWeight, 0.3f);
        EXPECT_FALSE(Solver().GetEffector(EffectorKind::Body)->moveChildNodes);
        EXPECT_EQ(settings->get_enabled(), !disableAfterStart);

        // A value the settings would not write, used to tell one write from repeated ones: 0.9
        // survives if the component has disabled itself, and 0.4 returns if it still runs.
        Solver().GetEffector(EffectorKind::RightUpperArm)->rotationWeight = 0.9f;
        Frame();
        EXPECT_EQ(Solver().GetEffector(EffectorKind::RightUpperArm)->rotationWeight, disableAfterStart ? 0.9f : 0.4f);
        // Without this the settings of the second pass would share the solver with those of the
        // first.
        DestroyObjectImmediate(&holder);
    }
}

TEST_F(IkSettingsToolTest, ALimbBendGoalBendsItsLimbsChainTowardItsObject)
{
    GameObject& holder = MakeGameObject("Knee Goal", nullptr, Vector3f(0.3f, 0.5f, 1.0f));
    Ref<Posing::LimbBendGoal> goal = AddKitComponent<Posing::LimbBendGoal>(holder);
    // The goal lives through this frame with no IK component assigned; the fields set below take
    // effect in the next one.
    Frame();
    goal->fullBodyIk = m_FullBody;
    goal->limb = 2;
    goal->weight = 0.6f;
    Frame();
    // The goal's limb number is used as it stands, so 2 means the solver's limb 2, unlike
    // limb2Settings, which lands on index 1.
    Ref<Posing::LimbBendConstraint> bend = Solver().GetChainOfLimb(2)->bendConstraint;
    EXPECT_EQ(bend->bendGoal.Get(), TransformShell(holder).Get());
    EXPECT_EQ(bend->weight, 0.6f);
}

// Listed first, solved first, every frame: the second figure was made after
// the first, but the list puts it ahead. The components are taken over.
TEST_F(IkSettingsToolTest, TheUpdateSequenceSolvesItsComponentsInListOrder)
{
    GameObject& second = MakeGameObject("Second Figure", nullptr, Vector3f(2.0f, 0.0f, 0.0f));
    Posing::BipedFigureOptions options;
    options.eyes = false;
    Ref<Posing::BipedBoneSet> bones = Posing::BuildBipedFigure(TransformShell(second).Get(), options);
    Ref<Posing::FullBodyBipedIkComponent> a = AddKitComponent<Posing::FullBodyBipedIkComponent>(second);
    a->SetReferences(bones.Get(), nullptr);
    Ref<Posing::FullBodyBipedIkComponent> b = m_FullBody;
    GameObject& holder = MakeGameObject("Sequence");
    Ref<Posing::IkUpdateSequence> sequence = AddKitComponent<Posing::IkUpdateSequence>(holder);
    sequence->components = managed::NewArray<Ref<Posing::IkSolverComponent>>(2);
    (*sequence->components)[0] = a;
    (*sequence->components)[1] = b;
    // In this frame the sequence disables both components, so from here on they solve only when
    // the sequence updates them.
    Frame();
    EXPECT_FALSE(a->get_enabled());
    EXPECT_FALSE(b->get_enabled());
    // Combine keeps the handlers already on beforeUpdate; assigning the new one alone would drop
    // them.
    a->solver->beforeUpdate = Posing::SolverUpdateHandler::Combine(a->solver->beforeUpdate.Get(),
                                                                  Posing::SolverUpdateHandler::Create([] { s_SolveOrder += "A"; }).Get());
    b->solver->beforeUpdate = Posing::SolverUpdateHandler::Combine(b->solver->beforeUpdate.Get(),
                                                                  Posing::SolverUpdateHandler::Create([] { s_SolveOrder += "B"; }).Get());
    Frames(3);
    // Three frames with one A and one B each. A component that also solved by itself would add
    // extra letters.
    EXPECT_EQ(s_SolveOrder, "ABABAB");

    (*sequence->components)[1] = nullptr;
    // LateEntry is called directly so that the exception for the null entry reaches RaisedClass
    // instead of arising inside a frame.
    EXPECT_EQ(RaisedClass([&] { sequence->LateEntry(); }), "System.NullReferenceException");
}
// Outside its state the effector's weight is 0, yet both solvers update;
// inside, the weight curve at the state's time sets both weights.
TEST_F(IkSettingsToolTest, TheAnimatorCurveEffectorWeighsByItsStateAndAlwaysUpdatesBothSolvers)
{
    Frame();
    GameObject& aimObject = MakeGameObject("Aim");
    Ref<Posing::AimIkComponent> aim = AddKitComponent<Posing::AimIkComponent>(aimObject);
    aim->solver->aimTransform = TransformShell(MakeGameObject("Pointer", &aimObject));
    GameObject& holder = MakeGameObject("Reacher");
    Ref<Posing::AnimatorCurveEffector> effector = AddKitComponent<Posing::AnimatorCurveEffector>(holder);
    effector->fullBodyIk = m_FullBody;
    effector->aimIk = aim;
    effector->target = TransformShell(MakeGameObject("Target", nullptr, Vector3f(0.3f, 1.2f, 0.5f)));
    effector->lookTarget = TransformShell(MakeGameObject("Look", nullptr, Vector3f(0.0f, 1.0f, 5.0f)));
    // Kind 6 is the right hand, which is why the result is read from EffectorKind::RightHand
    // below.
    effector->effectorKind = 6;
    effector->weight = 0.8f;
    // Both curves are flat, so the expected weights do not depend on the time at which they are
    // read: 0.5 * 0.8 = 0.4 for the hand and 0.25 * 0.8 = 0.2 for the aim.
    effector->weightCurve = MakeCurve({{0.0f, 0.5f}, {1.0f, 0.5f}});
    effector->aimWeightCurve = MakeCurve({{0.0f, 0.25f}, {1.0f, 0.25f}});
    StateAnimation animation;
    animation.owner = effector.Get();
    // The effector doubles as its own animator. Any behaviour would do, since StateAnimation only
    // hands the reference out and compares it.
    animation.animator = effector;
    // Must be in place before the frame in which the effector looks for its animator. Being
    // declared after animation, the override ends before the object it points to is destroyed.
    Seam<Posing::FigureAnimation>::ScopedOverride figureAnimationSeam(&animation);
    Frame();
    EXPECT_FALSE(m_FullBody->get_enabled());
    EXPECT_FALSE(aim->get_enabled());
    m_FullBody->solver->beforeUpdate = Posing::SolverUpdateHandler::Combine(
        m_FullBody->solver->beforeUpdate.Get(), Posing::SolverUpdateHandler::Create([] { s_SolveOrder += "F"; }).Get());
    aim->solver->beforeUpdate =
        Posing::SolverUpdateHandler::Combine(aim->solver->beforeUpdate.Get(), Posing::SolverUpdateHandler::Create([] { s_SolveOrder += "A"; }).Get());

    Frame();
    // One letter each per frame, with the aim solver ahead of the full body solver.
    EXPECT_EQ(s_SolveOrder, "AF");
    Ref<Posing::FullBodyEffector> hand = Solver().GetEffector(EffectorKind::RightHand);
    EXPECT_EQ(hand->positionWeight, 0.0f) << "outside the state";
    // Only the hand's weight drops to 0 outside the state; the aim weight keeps following its
    // curve.
    EXPECT_EQ(aim->solver->get_TargetWeight(), 0.2f) << "the aim curve at 0, times the weight";

    animation.state.isNamedState = true;
    animation.state.normalizedTime = 0.4f;
    Frame();
    EXPECT_EQ(s_SolveOrder, "AFAF");
    // This 0.4 is the curve's 0.5 times the weight 0.8. That it equals the state's time is a
    // coincidence.
    EXPECT_FLOAT_EQ(hand->positionWeight, 0.4f);
    EXPECT_FLOAT_EQ(effector->stateNormalizedTime, 0.4f);
    const VeltoEngine::Vector3 forward = aim->solver->aimTransform->get_forward();
    EXPECT_GT(forward.z, 0.9f) << "turned to the look target";
}
} // namespace ik_settings_tool_tests
} // namespace posingtest
