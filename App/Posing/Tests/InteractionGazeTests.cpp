/*
 * Drives the gaze by hand, tick by tick, and checks what it writes into a look-at solver. A look
 * sets the target and the stop time, and a tick fades the weight, glides the aim point and marks
 * the frame as active. The spine half and the head half of the solve then follow as separate
 * calls, and the head half ends the active frame. The order look, clock, tick, spine, head
 * matters, because the halves do nothing in a frame without a tick.
 */
#include <cmath>

#include "App/Posing/Components/LookAtIkComponent.h"
#include "App/Posing/Interaction/InteractionGaze.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/Solvers/LookAtSolver.h"
#include "App/Posing/Tests/GroundingTestSupport.h"
#include "App/Posing/Tests/InteractionTestSupport.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Quaternion.h"

namespace posingtest
{
namespace interaction_gaze_tests
{
using managed::Ref;
using Posing::InteractionGaze;
using VeltoEngine::Quaternion;
using VeltoEngine::Vector3;

// A neck and a head under a figure facing +z, "Look At IK" on the figure
// and a gaze driving it on the quarter-second clock.
class InteractionGazeTest : public GroundingTest
{
protected:
    void SetUp() override
    {
        GroundingTest::SetUp();
        EnsureInteractionTestAssembly();
        m_Figure = &MakeGameObject("Figure");
        m_Neck = &MakeGameObject("Neck", m_Figure, Vector3f(0.0f, 1.6f, 0.0f));
        m_Head = &MakeGameObject("Head", m_Neck, Vector3f(0.0f, 1.8f, 0.0f));
        m_Target = MakePoint("Target", Vector3f(2.0f, 1.8f, 1.0f));
        m_Component = AddKitComponent<Posing::LookAtIkComponent>(*m_Figure);
        m_Solver = m_Component->solver;
        m_Solver->spine = managed::NewArray<Ref<Posing::LookAtSolverBone>>(1);
        (*m_Solver->spine)[0] = managed::New<Posing::LookAtSolverBone>(TransformShell(*m_Neck).Get());
        m_Solver->head->transform = TransformShell(*m_Head);
        // The spine and head test expects the solver's body, head and eyes weights to read 1 after
        // the partial solves.
        m_Solver->SetLookAtWeights(1.0f, 1.0f, 1.0f, 1.0f, 0.0f);
        m_Gaze = managed::New<InteractionGaze>();
        m_Gaze->lookAtComponent = m_Component;
        // At a quarter second per tick, 2 per second covers half of the remaining way each time.
        m_Gaze->glideSpeed = 2.0f;
        m_Time->ResetTime();
        AdvanceClock();
    }

    Quaternion NeckRotation() { return TransformShell(*m_Neck)->get_localRotation(); }
    Quaternion HeadRotation() { return TransformShell(*m_Head)->get_localRotation(); }

    GameObject* m_Figure = nullptr;
    GameObject* m_Neck = nullptr;
    GameObject* m_Head = nullptr;
    Ref<VeltoEngine::Transform> m_Target;
    Ref<Posing::LookAtIkComponent> m_Component;
    Ref<Posing::LookAtSolver> m_Solver;
    Ref<InteractionGaze> m_Gaze;
};

bool GazeSameBits(Quaternion a, Quaternion b)
{
    // Compares the components one by one with plain float equality, so the slightest turn counts
    // as a change. A NaN component makes the result false.
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

TEST_F(InteractionGazeTest, ALookStartsInFrontOfTheFigureOnlyWhenNotLookingYet)
{
    // The first tick switches the component off, so from here on only the gaze makes it solve.
    m_Gaze->Tick();
    ASSERT_FALSE(m_Component->get_enabled());
    // A target weight of 0 is what counts as not looking yet. The position (9, 9, 9) is a marker
    // that shows whether Look moved the aim point.
    m_Solver->set_TargetWeight(0.0f);
    m_Solver->targetPosition = Vector3(9.0f, 9.0f, 9.0f);
    m_Gaze->Look(m_Target.Get(), 100.0f);
    // Three units along +z from the figure's origin, at the height of its root and not of its
    // head.
    EXPECT_TRUE(m_Solver->targetPosition == Vector3(0.0f, 0.0f, 3.0f));
    EXPECT_TRUE(m_Gaze->lookTarget.Get() == m_Target.Get());
    EXPECT_EQ(m_Gaze->stopTime, 100.0f);

    // With some weight left the head is already turned, so a new look keeps the aim point and
    // glides on from there. Moving it would make the head jump.
    m_Solver->set_TargetWeight(0.5f);
    m_Solver->targetPosition = Vector3(9.0f, 9.0f, 9.0f);
    Ref<VeltoEngine::Transform> other = MakePoint("Other", Vector3f(-1.0f, 1.0f, 1.0f));
    m_Gaze->Look(other.Get(), 50.0f);
    EXPECT_TRUE(m_Solver->targetPosition == Vector3(9.0f, 9.0f, 9.0f));
    EXPECT_TRUE(m_Gaze->lookTarget.Get() == other.Get());
    EXPECT_EQ(m_Gaze->stopTime, 50.0f);
}

TEST_F(InteractionGazeTest, TheWeightFadesInUntilTheStopTimeThenOutAndTheTargetIsDropped)
{
    // First tick: the component is taken out of its own schedule.
    EXPECT_TRUE(m_Component->get_enabled());
    m_Gaze->Tick();
    EXPECT_FALSE(m_Component->get_enabled());
    EXPECT_FALSE(m_Gaze->activeThisFrame);

    m_Solver->set_TargetWeight(0.0f);
    const float now = VeltoEngine::Time::get_time();
    // The stop time lies between two ticks: the fourth tick, at 1.0 s, still fades in, and the
    // fifth, at 1.25 s, is the first to fade out.
    m_Gaze->Look(m_Target.Get(), now + 1.125f);
    // Weights eased by 6w^5 - 15w^4 + 10w^3 at w = 0.25, 0.5, 0.75, 1.
    const float fadeIn[] = {0.103515625f, 0.5f, 0.896484375f, 1.0f};
    for (float expected : fadeIn)
    {
        AdvanceClock();
        m_Gaze->Tick();
        EXPECT_NEAR(m_Solver->get_TargetWeight(), expected, 1e-6f);
        EXPECT_TRUE(m_Gaze->activeThisFrame);
        // Solving the head clears the active flag, so the next round shows that the tick sets it
        // again.
        m_Gaze->SolveHead();
    }
    // Each tick glides halfway (2 per second over a quarter second).
    const Vector3 glided = m_Solver->targetPosition;
    // The aim point started at (0, 0, 3). Four halvings leave 1/16 of the way: x is 2 - 0.125 =
    // 1.875 and z is 1 + 0.125 = 1.125.
    EXPECT_NEAR(glided.x, 2.0f - 2.0f / 16.0f, 1e-5f);
    EXPECT_NEAR(glided.z, 1.0f + 2.0f / 16.0f, 1e-5f);

    const float fadeOut[] = {0.896484375f, 0.5f, 0.103515625f, 0.0f};
    for (float expected : fadeOut)
    {
        AdvanceClock();
        m_Gaze->Tick();
        EXPECT_NEAR(m_Solver->get_TargetWeight(), expected, 1e-6f);
        m_Gaze->SolveHead();
    }
    // The target is let go once the weight has reached 0, and the next tick then leaves the frame
    // inactive.
    EXPECT_TRUE(m_Gaze->lookTarget.Get() == nullptr);
    AdvanceClock();
    m_Gaze->Tick();
    EXPECT_FALSE(m_Gaze->activeThisFrame);
    EXPECT_EQ(m_Solver->get_TargetWeight(), 0.0f);
}

TEST_F(InteractionGazeTest, TheSpineTurnsBeforeTheSolveAndTheHeadAfterItOnlyInATickedFrame)
{
    m_Gaze->Tick();
    m_Gaze->Look(m_Target.Get(), 100.0f);
    // Puts the aim point on the target, so the result does not depend on where Look left it.
    m_Solver->targetPosition = m_Target->get_position();
    const Quaternion neck = NeckRotation();
    const Quaternion head = HeadRotation();

    // Not ticked in this frame: neither half solves.
    m_Gaze->SolveSpine();
    m_Gaze->SolveHead();
    EXPECT_TRUE(GazeSameBits(NeckRotation(), neck));
    EXPECT_TRUE(GazeSameBits(HeadRotation(), head));

    // At 4 per second a quarter-second tick covers the whole way, so one tick brings full weight
    // and ends the glide.
    m_Gaze->glideSpeed = 4.0f;
    m_Gaze->fadeSpeed = 4.0f;
    AdvanceClock();
    m_Gaze->Tick();
    m_Gaze->SolveSpine();
    EXPECT_FALSE(NeckRotation() == neck);
    EXPECT_TRUE(HeadRotation() == head);
    // The spine half must leave the head and eyes weights as they were, because the head half
    // needs them later in the frame.
    EXPECT_EQ(m_Solver->headWeight, 1.0f);
    EXPECT_EQ(m_Solver->eyesWeight, 1.0f);
    const Quaternion turnedNeck = NeckRotation();

    m_Gaze->SolveHead();
    EXPECT_TRUE(GazeSameBits(NeckRotation(), turnedNeck));
    EXPECT_FALSE(HeadRotation() == head);
    // In the same way the head half leaves the body weight at 1 for the next frame's spine.
    EXPECT_EQ(m_Solver->bodyWeight, 1.0f);
    EXPECT_FALSE(m_Gaze->activeThisFrame);
}

TEST_F(InteractionGazeTest, WithoutALookAtComponentTheGazeDoesNothing)
{
    Ref<InteractionGaze> idle = managed::New<InteractionGaze>();
    // Without a component the look is not even stored, so a component assigned later does not pick
    // up this target.
    idle->Look(m_Target.Get(), 100.0f);
    idle->Tick();
    idle->SolveSpine();
    idle->SolveHead();
    EXPECT_TRUE(idle->lookTarget.Get() == nullptr);
    EXPECT_EQ(idle->weight, 0.0f);
    EXPECT_FALSE(idle->activeThisFrame);
    EXPECT_TRUE(m_Component->get_enabled());
}
} // namespace interaction_gaze_tests
} // namespace posingtest
