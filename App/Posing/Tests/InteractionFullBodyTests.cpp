/*
 * Runs the interaction system and the full-body solver together on a built figure, driven by the
 * engine's own frame loop instead of direct update calls. The fixture builds the bones, hands them
 * to the solver component and only then adds the interaction system. The test prepares an object
 * with a target, lets one frame start both components, and then starts and stops an interaction.
 * It reads the outcome from the hand bone itself, so it covers the whole path from the target
 * through the effector to the solved pose.
 */
#include <string>

#include "App/Posing/Components/BipedFigureBuilder.h"
#include "App/Posing/FullBody/FullBodyBipedIkComponent.h"
#include "App/Posing/Interaction/InteractionSystemComponent.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/Tests/ComponentTestSupport.h"
#include "App/Posing/Tests/InteractionTestSupport.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/GameObject.h"

namespace posingtest
{
namespace interaction_full_body_tests
{
using managed::Ref;
using Posing::EffectorKind;
using Posing::InteractionCurveKind;
using VeltoEngine::Vector3;

// The interaction system beside "Full Body Biped IK" on the procedural
// figure, run by the engine's frames; the kit's frame time a quarter second.
class InteractionFullBodyTest : public ComponentTest
{
protected:
    void SetUp() override
    {
        ComponentTest::SetUp();
        EnsureInteractionTestAssembly();
        m_Owner = &MakeGameObject("Figure");
        Posing::BipedFigureOptions options;
        options.eyes = false;
        m_Set = Posing::BuildBipedFigure(TransformShell(*m_Owner).Get(), options);
        m_Ik = AddKitComponent<Posing::FullBodyBipedIkComponent>(*m_Owner);
        m_Ik->SetReferences(m_Set.Get(), nullptr);
        m_System = AddKitComponent<Posing::InteractionSystemComponent>(*m_Owner);
        // With no fade-in time the hand has its full weight at the first update after a start, so
        // two frames are enough to reach the goal.
        m_System->fadeInSeconds = 0.0f;
        SetFrameTime(0.25f);
    }

    GameObject* m_Owner = nullptr;
    Ref<Posing::BipedBoneSet> m_Set;
    Ref<Posing::FullBodyBipedIkComponent> m_Ik;
    Ref<Posing::InteractionSystemComponent> m_System;
};

TEST_F(InteractionFullBodyTest, TheLeftHandReachesTheObjectsTargetAndReturnsAfterTheStop)
{
    const Vector3 rest = m_Set->leftHand->get_position();
    const Vector3 goal = rest + Vector3(0.1f, -0.15f, 0.2f);
    GameObject& cup = MakeGameObject("Cup", nullptr, Vector3f(goal.x, goal.y, goal.z));
    GameObject& grip = MakeGameObject("Grip", &cup);
    // Set in world space, so the grip sits on the goal whatever offset it was given under the cup.
    TransformShell(grip)->set_position(goal);
    AddKitComponent<Posing::InteractionTargetComponent>(grip)->effectorKind = static_cast<int32_t>(EffectorKind::LeftHand);
    Ref<Posing::InteractionObjectComponent> object = AddKitComponent<Posing::InteractionObjectComponent>(cup);
    Ref<Posing::InteractionWeightCurve> weight = managed::New<Posing::InteractionWeightCurve>();
    weight->kind = InteractionCurveKind::PositionWeight;
    // A single key at time 0 holds the weight at 1 and adds nothing to the object's length.
    weight->curve = MakeCurve({{0.0f, 1.0f}});
    object->weightCurves = managed::NewArray<Ref<Posing::InteractionWeightCurve>>(1);
    (*object->weightCurves)[0] = weight;
    object->timedEvents = managed::NewArray<Ref<Posing::InteractionTimedEvent>>(1);
    (*object->timedEvents)[0] = managed::New<Posing::InteractionTimedEvent>();
    (*object->timedEvents)[0]->time = 10.0f;

    // The first frame starts both components: the system finds the
    // full-body component and hooks its solver.
    Frame();
    ASSERT_TRUE(m_System->isSetUp);
    EXPECT_TRUE(m_System->get_IkComponent().Get() == m_Ik.Get());
    ASSERT_EQ(object->get_length(), 10.0f);
    ASSERT_TRUE(m_System->StartInteraction(static_cast<int32_t>(EffectorKind::LeftHand), object.Get(), false));
    Frames(2);
    EXPECT_LT(Vector3::Distance(m_Set->leftHand->get_position(), goal), 1e-4f);
    // Two frames of 0.25 s out of a length of 10 s: 0.5 / 10 = 0.05.
    EXPECT_NEAR(m_System->GetProgress(static_cast<int32_t>(EffectorKind::LeftHand)), 0.05f, 1e-6f);

    // Stopped, the hand's weight eases back to 0 over a second.
    m_System->StopInteraction(static_cast<int32_t>(EffectorKind::LeftHand));
    // Five frames make 1.25 s, one frame more than the one-second return takes.
    Frames(5);
    EXPECT_EQ(m_Ik->solver->GetEffector(EffectorKind::LeftHand)->positionWeight, 0.0f);
    EXPECT_LT(Vector3::Distance(m_Set->leftHand->get_position(), rest), 1e-4f);
}
} // namespace interaction_full_body_tests
} // namespace posingtest
