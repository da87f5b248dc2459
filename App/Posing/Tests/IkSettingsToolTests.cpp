#include <string>

#include "App/Posing/Components/BipedFigureBuilder.h"
#include "App/Posing/FullBody/BodyChain.h"
#include "App/Posing/FullBody/FullBodyBipedIkComponent.h"
#include "App/Posing/FullBody/FullBodyEffector.h"
#include "App/Posing/FullBody/FullBodySolver.h"
#include "App/Posing/FullBody/LimbBendConstraint.h"
#include "App/Posing/FullBody/LimbMapping.h"
#include "App/Posing/Tests/GrounderTestSupport.h"
#include "App/Posing/Tools/IkSettingsTools.h"
#include "Host/ManagedRuntime/New.h"

namespace posingtest
{
namespace ik_settings_tool_tests
{
using managed::Ref;
using Posing::EffectorKind;

std::string s_SolveOrder;

class IkSettingsToolTest : public GrounderTest
{
protected:
    void SetUp() override
    {
        GrounderTest::SetUp();
        MakeFullBodyFigure();
        s_SolveOrder.clear();
    }
    Posing::FullBodySolver& Solver() { return *m_FullBody->solver; }
};

// At the start the settings are written once and, with disableAfterStart,
// never again; without it they are written every frame.
TEST_F(IkSettingsToolTest, FullBodySettingsWithDisableAfterStartApplyOnce)
{
    Frame();
    for (bool disableAfterStart : {true, false})
    {
        SCOPED_TRACE(disableAfterStart);
        GameObject& holder = MakeGameObject("Settings");
        Ref<Posing::FullBodySettings> settings = AddKitComponent<Posing::FullBodySettings>(holder);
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
        EXPECT_EQ(Solver().GetEffector(EffectorKind::RightUpperArm)->rotationWeight, 0.4f);
        EXPECT_EQ(Solver().GetLimbEndEffector(1)->planeFollowWeight, 0.7f);
        EXPECT_EQ(Solver().GetLimbMapping(3)->weight, 0.2f);
        EXPECT_EQ((*Solver().chains)[0]->pinWeight, 0.3f);
        EXPECT_FALSE(Solver().GetEffector(EffectorKind::Body)->moveChildNodes);
        EXPECT_EQ(settings->get_enabled(), !disableAfterStart);

        Solver().GetEffector(EffectorKind::RightUpperArm)->rotationWeight = 0.9f;
        Frame();
        EXPECT_EQ(Solver().GetEffector(EffectorKind::RightUpperArm)->rotationWeight, disableAfterStart ? 0.9f : 0.4f);
        DestroyObjectImmediate(&holder);
    }
}

TEST_F(IkSettingsToolTest, ALimbBendGoalBendsItsLimbsChainTowardItsObject)
{
    GameObject& holder = MakeGameObject("Knee Goal", nullptr, Vector3f(0.3f, 0.5f, 1.0f));
    Ref<Posing::LimbBendGoal> goal = AddKitComponent<Posing::LimbBendGoal>(holder);
    Frame();
    goal->fullBodyIk = m_FullBody;
    goal->limb = 2;
    goal->weight = 0.6f;
    Frame();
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
    Frame();
    EXPECT_FALSE(a->get_enabled());
    EXPECT_FALSE(b->get_enabled());
    a->solver->beforeUpdate = Posing::SolverUpdateHandler::Combine(a->solver->beforeUpdate.Get(),
                                                                  Posing::SolverUpdateHandler::Create([] { s_SolveOrder += "A"; }).Get());
    b->solver->beforeUpdate = Posing::SolverUpdateHandler::Combine(b->solver->beforeUpdate.Get(),
                                                                  Posing::SolverUpdateHandler::Create([] { s_SolveOrder += "B"; }).Get());
    Frames(3);
    EXPECT_EQ(s_SolveOrder, "ABABAB");

    (*sequence->components)[1] = nullptr;
    EXPECT_EQ(RaisedClass([&] { sequence->LateEntry(); }), "System.NullReferenceException");
}
} // namespace ik_settings_tool_tests
} // namespace posingtest
