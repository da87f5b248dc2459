/*
 * Tests the interaction system against a small effector-table solver, with the clock, the trigger
 * refresh and the effector update called by hand. An object's targets, curves and timed events are
 * filled in first, and Initiate then works out its length. A start binds the object to an
 * effector, and the updates move the timer, fire events and write positions and weights into the
 * solver's tables. Work such as parenting a picked-up object or turning the bone waits for the
 * solver's own update, which tests call separately. Raised events are recorded as strings, so
 * their order can be compared as a whole.
 */
#include <cmath>
#include <string>
#include <vector>

#include "App/Posing/Components/LookAtIkComponent.h"
#include "App/Posing/Interaction/InteractionSystemComponent.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/Kit/IkLogTesting.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/Tests/BodyChainTestSupport.h"
#include "App/Posing/Tests/GroundingTestSupport.h"
#include "App/Posing/Tests/InteractionTestSupport.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Class.h"
#include "Host/ManagedRuntime/Invoke.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Misc/Scripting/Application.bindings.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/ScriptAttributes.h"
#include "ScriptingApi/Physics/PhysicsComponents.h"

namespace posingtest
{
namespace interaction_system_tests
{
using managed::Ref;
using Posing::InteractionCurveKind;
using Posing::InteractionObjectComponent;
using Posing::InteractionSystemComponent;
using VeltoEngine::Quaternion;
using VeltoEngine::Vector3;

// Tolerance for values that come out of several float steps; values that should arrive exactly are
// compared with plain equality.
constexpr float kTolerance = 1e-5f;
// An effector's kind is also its index in the solver's effector table.
constexpr int32_t kLeftHand = 5;
constexpr int32_t kRightHand = 6;

std::vector<std::string>& OpenedPages()
{
    // The hook for opening pages is a plain function pointer and cannot capture anything, so the
    // list has to be static. It outlives a test, which is why its user clears it first.
    static std::vector<std::string> pages;
    return pages;
}

void RecordOpenedPage(const char* url)
{
    OpenedPages().push_back(url);
}

Ref<managed::Array<int32_t>> Kinds(std::initializer_list<int32_t> kinds)
{
    // The array is sized from the list, so an empty list gives an array of length 0 and not null.
    Ref<managed::Array<int32_t>> array = managed::NewArray<int32_t>(static_cast<int32_t>(kinds.size()));
    int32_t i = 0;
    for (int32_t kind : kinds)
        (*array)[i++] = kind;
    return array;
}

Ref<Posing::InteractionWeightCurve> Flat(InteractionCurveKind kind, float value)
{
    Ref<Posing::InteractionWeightCurve> curve = managed::New<Posing::InteractionWeightCurve>();
    curve->kind = kind;
    // One key at time 0 holds the value for the whole interaction and does not lengthen the
    // object.
    curve->curve = MakeCurve({{0.0f, value}});
    return curve;
}

Ref<Posing::InteractionTimedEvent> At(float time, bool picksUp = false, bool pauses = false)
{
    // The flags follow the time in the order pick-up, pause: At(0.5f, true) picks up, while
    // At(0.25f, false, true) pauses.
    Ref<Posing::InteractionTimedEvent> event = managed::New<Posing::InteractionTimedEvent>();
    event->time = time;
    event->picksUp = picksUp;
    event->pauses = pauses;
    return event;
}

// A figure with an effector-table IK component and the interaction system
// on it, the left and right hands as the effectors' bones, on the
// quarter-second clock; the events the system raises are written down.
class InteractionSystemTest : public GroundingTest
{
protected:
    void SetUp() override
    {
        GroundingTest::SetUp();
        EnsureInteractionTestAssembly();
        m_Figure = &MakeGameObject("Figure");
        m_Ik = AddKitComponent<EffectorTableComponent>(*m_Figure);
        m_Solver = m_Ik->solver;
        // The solver is initialized directly, because this fixture runs no engine frames that
        // would start the component.
        m_Solver->Initialize(TransformShell(*m_Figure).Get());
        m_LeftHand = MakeBone("LeftHand", kLeftHand, Vector3f(0.0f, 1.0f, 0.0f));
        m_RightHand = MakeBone("RightHand", kRightHand, Vector3f(0.5f, 1.0f, 0.0f));
        // The system is added but not set up here, so that a test can check its behaviour before
        // set-up or add bones and components first.
        m_System = AddKitComponent<InteractionSystemComponent>(*m_Figure);
        m_Time->ResetTime();
        AdvanceClock();
    }

    Ref<VeltoEngine::Transform> MakeBone(const char* name, int32_t kind, const Vector3f& position)
    {
        GameObject& bone = MakeGameObject(name, m_Figure, position);
        // The kind indexes this array of nine and the solver's table without a check, so it must
        // lie between 0 and 8. The object is kept so that tests can put components on the bone.
        m_BoneObjects[kind] = &bone;
        Posing::FullBodyEffector& effector = Effector(kind);
        effector.bone = TransformShell(bone);
        effector.isEndEffector = true;
        return effector.bone;
    }

    void SetUpSystem()
    {
        m_System->SetUp();
        // A failed assertion leaves only this helper; the test body would still run on.
        ASSERT_TRUE(m_System->isSetUp);
        // Listening comes after the set-up, so that the recorder joins the listener the system has
        // by then added for its gaze.
        Listen();
    }

    void Listen()
    {
        // The handlers hold a bare pointer to the fixture's list, so they must not be raised after
        // the fixture is gone.
        std::vector<std::string>* events = &m_Events;
        auto record = [events](const char* what)
        {
            return Posing::InteractionEventHandler::Create(
                [events, what](int32_t kind, InteractionObjectComponent*) { events->push_back(std::string(what) + " " + std::to_string(kind)); });
        };
        // The start event is combined and not assigned, because assigning would drop the system's
        // own listener, which passes starts on to the gaze. The events below are simply replaced.
        m_System->interactionStarted = Posing::InteractionEventHandler::Combine(m_System->interactionStarted.Get(), record("start").Get());
        m_System->interactionPaused = record("pause");
        m_System->interactionPickedUp = record("pick up");
        m_System->interactionResumed = record("resume");
        m_System->interactionStopped = record("stop");
        // The time is written in whole hundredths, so an event at 0.25 reads "at 25". Further
        // digits are cut off.
        m_System->timedEventFired = Posing::InteractionTimedEventHandler::Create(
            [events](int32_t kind, InteractionObjectComponent*, Posing::InteractionTimedEvent* event)
            { events->push_back("event " + std::to_string(kind) + " at " + std::to_string(static_cast<int>(event->time * 100.0f))); });
    }

    // An object at the position with a target of the kind at the target
    // position (none when the kind is -1), started.
    Ref<InteractionObjectComponent> MakeObject(const char* name, const Vector3f& position, int32_t kind, const Vector3f& targetPosition)
    {
        GameObject& object = MakeGameObject(name, nullptr, position);
        // Kept for tests that need the native object, for example to add a rigid body; the next
        // call overwrites it.
        m_LastObject = &object;
        Ref<InteractionObjectComponent> component = AddKitComponent<InteractionObjectComponent>(object);
        // The target is a child of the object, so it moves along when a test moves the object.
        // Both positions are given in world space.
        if (kind >= 0)
        {
            GameObject& targetObject = MakeGameObject("Target", &object, targetPosition);
            AddKitComponent<Posing::InteractionTargetComponent>(targetObject)->effectorKind = kind;
        }
        // Initiate is left to the caller, because the curves and events that decide the length are
        // not set yet.
        return component;
    }

    // One frame: the clock, the triggers, the effector states.
    void Frame()
    {
        // The clock goes first so that the update sees this frame's time step. The solver is not
        // run here: a test that needs the work done after a solve calls its Update itself.
        AdvanceClock();
        m_System->RefreshTriggers();
        m_System->UpdateEffectors();
    }

    // Gives direct access to the table entry, so tests can both read what the system wrote and
    // plant values of their own.
    Posing::FullBodyEffector& Effector(int32_t kind) { return *(*m_Solver->effectors)[kind]; }
    // In these tests chain 1 belongs to the left hand and chain 2 to the right hand.
    Posing::BodyChain& Chain(int32_t index) { return *(*m_Solver->chains)[index]; }

    GameObject* m_Figure = nullptr;
    GameObject* m_BoneObjects[9] = {};
    GameObject* m_LastObject = nullptr;
    Ref<EffectorTableComponent> m_Ik;
    Ref<EffectorTableSolver> m_Solver;
    Ref<VeltoEngine::Transform> m_LeftHand;
    Ref<VeltoEngine::Transform> m_RightHand;
    Ref<InteractionSystemComponent> m_System;
    std::vector<std::string> m_Events;
};

TEST_F(InteractionSystemTest, BeforeSetUpEveryOperationWarnsOnceAndDoesNothing)
{
    Ref<InteractionObjectComponent> object = MakeObject("Cup", Vector3f(1.0f, 1.0f, 1.0f), kLeftHand, Vector3f(1.0f, 1.0f, 1.0f));
    object->Initiate();
    // The component is looked up without a full set-up, so the refusals below come from the
    // missing set-up and not from a missing component.
    m_System->FindIkComponent();
    ASSERT_TRUE(m_System->get_IkComponent().Get() == m_Ik.Get());
    LogCapture log;
    m_System->StopAll();
    // StopAll is the exception: before set-up it returns without a warning.
    EXPECT_TRUE(log.records.empty());
    EXPECT_FALSE(m_System->StartInteraction(kLeftHand, object.Get(), false));
    EXPECT_FALSE(m_System->IsInteracting());
    EXPECT_FALSE(m_System->ArePausesInStep());
    EXPECT_EQ(m_System->GetProgress(kLeftHand), 0.0f);
    EXPECT_EQ(m_System->GetMinProgress(), 0.0f);
    EXPECT_EQ(m_System->GetClosestTriggerIndex(), -1);
    EXPECT_TRUE(m_System->GetTriggerRange(0).Get() == nullptr);
    EXPECT_TRUE(m_System->GetInteractionObject(kLeftHand).Get() == nullptr);
    EXPECT_FALSE(m_System->TriggerInteraction(0, false));
    // Nine refused calls leave one record, because the warning is held back after it has been
    // shown once.
    ASSERT_EQ(log.records.size(), 1u);
    EXPECT_EQ(log.records[0].message, Posing::KitTexts::kSystemNotSetUp);
    Frame();
    // The bone is at (0, 1, 0), so an effector still at the origin shows that the update did not
    // touch it.
    EXPECT_VECTOR_NEAR(Effector(kLeftHand).position, Vector3(0.0f, 0.0f, 0.0f));
}

TEST_F(InteractionSystemTest, WithoutAFullBodyComponentSetUpWarnsAndTheSystemStaysNotSetUp)
{
    GameObject& lonely = MakeGameObject("Lonely");
    // This component does solve, but its solver offers no effectors, so it must not be accepted as
    // the full-body one.
    AddKitComponent<Posing::LookAtIkComponent>(lonely);
    Ref<InteractionSystemComponent> system = AddKitComponent<InteractionSystemComponent>(lonely);
    LogCapture log;
    system->SetUp();
    EXPECT_FALSE(system->isSetUp);
    EXPECT_TRUE(system->get_IkComponent().Get() == nullptr);
    ASSERT_EQ(log.records.size(), 1u);
    EXPECT_EQ(log.records[0].message, Posing::KitTexts::kSystemNoFullBodyIk);
    EXPECT_EQ(log.records[0].type, kLogTypeWarning);
}

TEST_F(InteractionSystemTest, TheFullBodyComponentIsTheOneWhoseSolverOffersEffectors)
{
    GameObject& figure = MakeGameObject("Other");
    // Added before the effector table on purpose: taking the first solving component found would
    // pick the wrong one.
    AddKitComponent<Posing::LookAtIkComponent>(figure);
    Ref<EffectorTableComponent> full = AddKitComponent<EffectorTableComponent>(figure);
    Ref<InteractionSystemComponent> system = AddKitComponent<InteractionSystemComponent>(figure);
    system->FindIkComponent();
    EXPECT_TRUE(system->get_IkComponent().Get() == full.Get());
}

TEST_F(InteractionSystemTest, AnInteractionReachesPicksUpHoldsAndEasesBackOnTheClock)
{
    SetUpSystem();
    Ref<InteractionObjectComponent> object = MakeObject("Cup", Vector3f(1.0f, 1.0f, 2.0f), kLeftHand, Vector3f(1.0f, 1.0f, 1.0f));
    object->weightCurves = ItemsOf<Posing::InteractionWeightCurve>(
        {Flat(InteractionCurveKind::PositionWeight, 1.0f), Flat(InteractionCurveKind::ChainWeight4, 0.6f)});
    object->timedEvents = ItemsOf<Posing::InteractionTimedEvent>({At(0.5f, true), At(1.0f)});
    object->Initiate();
    // The last event, at 1.0, decides the length, so timer and progress are the same number in
    // this test.
    ASSERT_EQ(object->get_length(), 1.0f);
    m_System->fadeInSeconds = 0.5f;
    // Both values are written after the set-up and so differ from the saved defaults. The idle
    // right hand has to give them up.
    Effector(kRightHand).positionWeight = 0.7f;
    Chain(2).reachStrength = 0.4f;

    ASSERT_TRUE(m_System->StartInteraction(kLeftHand, object.Get(), false));
    EXPECT_TRUE(m_System->IsEffectorInteracting(kLeftHand));
    EXPECT_TRUE(m_System->GetInteractionObject(kLeftHand).Get() == object.Get());
    // The start places the effector on its bone at once, so the fade begins from the current pose.
    EXPECT_VECTOR_NEAR(Effector(kLeftHand).position, Vector3(0.0f, 1.0f, 0.0f));

    struct Expected
    {
        Vector3 position;
        float positionWeight;
        float reach;
        float progress;
    };
    // Fade 2 per second: half way after a frame, there after two. The
    // pick-up at 0.5 is due once the timer has passed it, and pulls the
    // timer back to it; the interaction stops when the timer reaches 1.
    const Expected frames[] = {
        {Vector3(0.5f, 1.0f, 0.5f), 0.5f, 0.35f, 0.25f},
        {Vector3(1.0f, 1.0f, 1.0f), 1.0f, 0.6f, 0.5f},
        {Vector3(1.0f, 1.0f, 1.0f), 1.0f, 0.6f, 0.5f},
        {Vector3(1.0f, 1.0f, 1.0f), 1.0f, 0.6f, 0.75f},
    };
    // Frame 1: the fade is 0.5, half way from (0, 1, 0) to (1, 1, 1), and the reach is half way
    // from 0.1 to 0.6, so 0.35. Frame 2: the timer is exactly 0.5, which has not yet passed the
    // event. Frame 3: it gets to 0.75, the pick-up fires and sets it back to 0.5. Frame 4: it gets
    // to 0.75 again.
    for (const Expected& e : frames)
    {
        Frame();
        EXPECT_VECTOR_NEAR(Effector(kLeftHand).position, e.position);
        EXPECT_NEAR(Effector(kLeftHand).positionWeight, e.positionWeight, kTolerance);
        EXPECT_NEAR(Chain(1).reachStrength, e.reach, kTolerance);
        EXPECT_NEAR(m_System->GetProgress(kLeftHand), e.progress, kTolerance);
        // Comparing addresses works only because the loop takes the entries by reference.
        if (&e == &frames[2])
        {
            // Picked up in this update, parented after the next solve.
            EXPECT_TRUE(Posing::TransformOf(object.Get())->get_parent().Get() == nullptr);
            // Running the solver calls the system's hook after the solve, and that is where the
            // parenting happens.
            m_Solver->Update();
            EXPECT_TRUE(Posing::TransformOf(object.Get())->get_parent().Get() == m_LeftHand.Get());
            // The object keeps its offset from the target it was grabbed by: (1, 1, 2) - (1, 1, 1)
            // = (0, 0, 1).
            EXPECT_VECTOR_NEAR(Posing::TransformOf(object.Get())->get_localPosition(), Vector3(0.0f, 0.0f, 1.0f));
        }
    }
    // The idle right hand took its one recovery step in the first frame.
    EXPECT_EQ(Effector(kRightHand).positionWeight, 0.0f);
    // The reach is back at the default of 0.1, although 0.4 was written just before the start.
    EXPECT_NEAR(Chain(2).reachStrength, 0.1f, kTolerance);

    // Stop, then the weights return to the saved defaults over a second.
    const float positionWeights[] = {0.75f, 0.375f, 0.09375f, 0.0f};
    const float reaches[] = {0.475f, 0.2875f, 0.146875f, 0.1f};
    for (int i = 0; i < 4; ++i)
    {
        Frame();
        // The first of these frames both stops the interaction and takes the first step back.
        EXPECT_FALSE(m_System->IsEffectorInteracting(kLeftHand));
        EXPECT_NEAR(Effector(kLeftHand).positionWeight, positionWeights[i], kTolerance);
        EXPECT_NEAR(Chain(1).reachStrength, reaches[i], kTolerance);
    }
    // A timed event is raised before the pick-up it causes, and the last event before the stop.
    const std::vector<std::string> events = {"start 5", "event 5 at 50", "pick up 5", "event 5 at 100", "stop 5"};
    EXPECT_EQ(m_Events, events);
    // With nothing running, the smallest progress is reported as 1.
    EXPECT_EQ(m_System->GetMinProgress(), 1.0f);
}

TEST_F(InteractionSystemTest, PausedEffectorsHoldTheirPlaceOnTheTargetAndResumeOnTheirTimer)
{
    SetUpSystem();
    Ref<InteractionObjectComponent> object = MakeObject("Door", Vector3f(0.0f, 0.0f, 0.0f), kLeftHand, Vector3f(1.0f, 1.0f, 1.0f));
    // The second event only sets the length to 2 seconds, so that the interaction goes on after
    // the pause.
    object->timedEvents = ItemsOf<Posing::InteractionTimedEvent>({At(0.25f, false, true), At(2.0f)});
    object->Initiate();
    Ref<InteractionObjectComponent> other = MakeObject("Knob", Vector3f(0.0f, 0.0f, 0.0f), kRightHand, Vector3f(0.5f, 1.0f, 1.0f));
    other->timedEvents = ItemsOf<Posing::InteractionTimedEvent>({At(2.0f)});
    other->Initiate();
    m_System->fadeInSeconds = 0.0f;
    ASSERT_TRUE(m_System->StartInteraction(kLeftHand, object.Get(), false));
    ASSERT_TRUE(m_System->StartInteraction(kRightHand, other.Get(), false));
    Frame();
    // Full weight at once with no fade-in time.
    EXPECT_VECTOR_NEAR(Effector(kLeftHand).position, Vector3(1.0f, 1.0f, 1.0f));
    // Two running effectors count as being in step, just as two paused ones do below; only a
    // mixture does not.
    EXPECT_TRUE(m_System->ArePausesInStep());
    Frame();
    // The pause at 0.25 fired and pulled the timer back to it.
    EXPECT_TRUE(m_System->IsEffectorPaused(kLeftHand));
    EXPECT_FALSE(m_System->IsEffectorInteracting(kLeftHand));
    EXPECT_TRUE(m_System->IsAnyPaused());
    EXPECT_FALSE(m_System->ArePausesInStep());
    // The timer had reached 0.5 and was set back to 0.25, which is 0.125 of the length of 2.
    EXPECT_NEAR(m_System->GetProgress(kLeftHand), 0.125f, kTolerance);

    // The target moves: the paused effector goes with it, the timer stands.
    Posing::TransformOf(object.Get())->set_position(Vector3(0.0f, 0.0f, 1.0f));
    Frame();
    // The object moved by 1 along z, and the held place moved with it from z = 1 to z = 2.
    EXPECT_VECTOR_NEAR(Effector(kLeftHand).position, Vector3(1.0f, 1.0f, 2.0f));
    EXPECT_NEAR(m_System->GetProgress(kLeftHand), 0.125f, kTolerance);

    m_System->PauseAll();
    EXPECT_TRUE(m_System->ArePausesInStep());
    m_System->ResumeAll();
    EXPECT_FALSE(m_System->IsAnyPaused());
    Frame();
    // The timer goes on from 0.25 to 0.5, a quarter of the length. The pause at 0.25 has been used
    // up and does not fire a second time.
    EXPECT_NEAR(m_System->GetProgress(kLeftHand), 0.25f, kTolerance);
    // Pausing a paused effector pauses it again (its place on the target
    // is taken anew).
    const std::vector<std::string> events = {"start 5",  "start 6",  "event 5 at 25", "pause 5",
                                             "pause 5", "pause 6", "resume 5",      "resume 6"};
    EXPECT_EQ(m_Events, events);
}

TEST_F(InteractionSystemTest, StartingRunsOnlyOnFreeEffectorsUnlessInterrupting)
{
    SetUpSystem();
    Ref<InteractionObjectComponent> first = MakeObject("First", Vector3f(0.0f, 0.0f, 0.0f), kLeftHand, Vector3f(1.0f, 1.0f, 1.0f));
    first->timedEvents = ItemsOf<Posing::InteractionTimedEvent>({At(2.0f)});
    first->Initiate();
    Ref<InteractionObjectComponent> second = MakeObject("Second", Vector3f(0.0f, 0.0f, 0.0f), kLeftHand, Vector3f(-1.0f, 1.0f, 1.0f));
    second->timedEvents = ItemsOf<Posing::InteractionTimedEvent>({At(2.0f)});
    second->Initiate();

    // A null object and a kind past the end of the table are both refused before any start event
    // is raised.
    EXPECT_FALSE(m_System->StartInteraction(kLeftHand, nullptr, false));
    EXPECT_FALSE(m_System->StartInteraction(9, first.Get(), false));
    EXPECT_TRUE(m_Events.empty());
    ASSERT_TRUE(m_System->StartInteraction(kLeftHand, first.Get(), false));
    // A fade of 0.25 s is complete after one frame, so the two frames bring the effector fully
    // onto the first target.
    m_System->fadeInSeconds = 0.25f;
    Frame();
    Frame();
    // A refused start leaves the running interaction as it was.
    EXPECT_FALSE(m_System->StartInteraction(kLeftHand, second.Get(), false));
    EXPECT_TRUE(m_System->GetInteractionObject(kLeftHand).Get() == first.Get());
    // Interrupting keeps the effector where it got to; the new fade starts
    // from the bone.
    ASSERT_TRUE(m_System->StartInteraction(kLeftHand, second.Get(), true));
    EXPECT_TRUE(m_System->GetInteractionObject(kLeftHand).Get() == second.Get());
    EXPECT_VECTOR_NEAR(Effector(kLeftHand).position, Vector3(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(m_System->GetProgress(kLeftHand), 0.0f);

    // One at 0 does not lower the smallest progress; one at 0.25 does.
    Ref<InteractionObjectComponent> third = MakeObject("Third", Vector3f(0.0f, 0.0f, 0.0f), kRightHand, Vector3f(1.0f, 1.0f, 1.0f));
    third->timedEvents = ItemsOf<Posing::InteractionTimedEvent>({At(1.0f)});
    third->Initiate();
    ASSERT_TRUE(m_System->StartInteraction(kRightHand, third.Get(), false));
    EXPECT_EQ(m_System->GetMinProgress(), 1.0f);
    Frame();
    // The left hand has done 0.25 of 2 seconds, so 0.125, and the right hand 0.25 of 1 second, so
    // 0.25. The smaller one counts.
    EXPECT_NEAR(m_System->GetMinProgress(), 0.125f, kTolerance);
    m_System->StopInteraction(kLeftHand);
    // A stopped effector drops out of the comparison, which leaves the right hand's 0.25.
    EXPECT_NEAR(m_System->GetMinProgress(), 0.25f, kTolerance);
}

TEST_F(InteractionSystemTest, StoppingFiresTheRemainingEventsInOrderAndAZeroLengthStopsAtOnce)
{
    SetUpSystem();
    Ref<InteractionObjectComponent> object = MakeObject("Box", Vector3f(0.0f, 0.0f, 0.0f), kLeftHand, Vector3f(1.0f, 1.0f, 1.0f));
    object->timedEvents = ItemsOf<Posing::InteractionTimedEvent>({At(0.5f), At(0.75f), At(1.0f)});
    object->Initiate();
    ASSERT_TRUE(m_System->StartInteraction(kLeftHand, object.Get(), false));
    // No frame has run since the start, so the stop still has all three events to fire.
    m_System->StopInteraction(kLeftHand);
    const std::vector<std::string> stopped = {"start 5", "event 5 at 50", "event 5 at 75", "event 5 at 100", "stop 5"};
    EXPECT_EQ(m_Events, stopped);

    m_Events.clear();
    Ref<InteractionObjectComponent> empty = MakeObject("Empty", Vector3f(0.0f, 0.0f, 0.0f), kLeftHand, Vector3f(1.0f, 1.0f, 1.0f));
    empty->Initiate();
    // With neither curves nor events the length is 0, and the first update ends the interaction
    // without any timed event.
    ASSERT_EQ(empty->get_length(), 0.0f);
    ASSERT_TRUE(m_System->StartInteraction(kLeftHand, empty.Get(), false));
    Frame();
    EXPECT_EQ(m_Events, std::vector<std::string>({"start 5", "stop 5"}));
}

TEST_F(InteractionSystemTest, APoseFollowerFollowsTheTargetOnlyWhenItHasATargetComponent)
{
    // Put on the left hand's bone itself, where it shares its object with the effector's
    // transform.
    Ref<MappingCountFollower> follower = AddKitComponent<MappingCountFollower>(*m_BoneObjects[kLeftHand]);
    SetUpSystem();
    Ref<InteractionObjectComponent> bare = MakeObject("Bare", Vector3f(2.0f, 0.0f, 0.0f), -1, Vector3f::zero);
    bare->timedEvents = ItemsOf<Posing::InteractionTimedEvent>({At(1.0f)});
    bare->Initiate();
    follower->weight = 0.5f;
    follower->sourceRoot = m_RightHand;
    ASSERT_TRUE(m_System->StartInteraction(kLeftHand, bare.Get(), false));
    // The object has no target to take a pose from, so the old source is cleared and mapped once,
    // while the weight keeps its value until the stop.
    EXPECT_TRUE(follower->sourceRoot.Get() == nullptr);
    EXPECT_EQ(follower->mappings, 1);
    EXPECT_EQ(follower->weight, 0.5f);
    m_System->StopInteraction(kLeftHand);
    EXPECT_EQ(follower->weight, 0.0f);

    Ref<InteractionObjectComponent> held = MakeObject("Held", Vector3f(0.0f, 0.0f, 0.0f), kLeftHand, Vector3f(1.0f, 1.0f, 1.0f));
    held->weightCurves = ItemsOf<Posing::InteractionWeightCurve>({Flat(InteractionCurveKind::PoseFollowWeight, 0.8f)});
    held->timedEvents = ItemsOf<Posing::InteractionTimedEvent>({At(1.0f)});
    held->Initiate();
    // A leftover weight with no source behind it: the start has to drop it, or the hand would jump
    // towards the new pose.
    follower->weight = 0.5f;
    m_System->fadeInSeconds = 0.5f;
    ASSERT_TRUE(m_System->StartInteraction(kLeftHand, held.Get(), false));
    // The source was empty: the weight starts from 0.
    EXPECT_EQ(follower->weight, 0.0f);
    EXPECT_TRUE(follower->sourceRoot.Get() == Posing::TransformOf((*held->get_targets())[0].Get()).Get());
    Frame();
    // One frame makes half of the 0.5 s fade, so the weight is half of the curve's 0.8.
    EXPECT_NEAR(follower->weight, 0.4f, kTolerance);
}
// Triggers on real box colliders around the figure at the origin facing +z.
class InteractionSystemTriggerTest : public InteractionSystemTest
{
protected:
    // A trigger at the position offering the interactions, with one disc
    // range around itself of the radius, its face target ahead of the figure.
    Ref<Posing::InteractionTriggerComponent> MakeTrigger(const char* name, const Vector3f& position, float radius,
                                                         std::initializer_list<Ref<Posing::TriggerRangeInteraction>> interactions)
    {
        GameObject& object = MakeGameObject(name, nullptr, position);
        // The colliders are stored in the order the triggers are made, and tests address them by
        // that index.
        m_Colliders.push_back(AddBox(object));
        Ref<Posing::InteractionTriggerComponent> trigger = AddKitComponent<Posing::InteractionTriggerComponent>(object);
        // Without a face target a trigger cannot start its interactions, so the helper sets one
        // and a test clears it to get the refusal.
        trigger->faceTarget = MakePoint("FaceTarget", Vector3f(0.0f, 1.0f, 5.0f));
        Ref<Posing::TriggerRange> range = managed::New<Posing::TriggerRange>();
        range->radius = radius;
        range->interactions = ItemsOf<Posing::TriggerRangeInteraction>(interactions);
        trigger->ranges = ItemsOf<Posing::TriggerRange>({range});
        return trigger;
    }

    Ref<VeltoEngine::Collider> AddBox(GameObject& object)
    {
        BoxCollider* collider = CreateObjectFromCode<BoxCollider>();
        // The native collider joins its object first. The system takes managed colliders, so the
        // wrapper is then created and cast.
        object.AddComponentInternal(collider);
        collider->SetSize(Vector3f(0.5f, 0.5f, 0.5f));
        return managed::Cast<VeltoEngine::Collider>(GetOrCreateScriptingWrapper(collider).Get());
    }

    static Ref<Posing::TriggerRangeInteraction> Offer(InteractionObjectComponent* object, std::initializer_list<int32_t> kinds)
    {
        Ref<Posing::TriggerRangeInteraction> interaction = managed::New<Posing::TriggerRangeInteraction>();
        // The object may be null, which gives an offer that cannot start and so a trigger call
        // that reports failure.
        interaction->interactionObject = object;
        interaction->effectorKinds = Kinds(kinds);
        return interaction;
    }

    Ref<InteractionObjectComponent> Lasting(const char* name)
    {
        Ref<InteractionObjectComponent> object = MakeObject(name, Vector3f(0.0f, 1.0f, 1.0f), -1, Vector3f::zero);
        // Four seconds is longer than the frames a test runs, so these interactions end only when
        // stopped. They have no target component, since the kind is -1.
        object->timedEvents = ItemsOf<Posing::InteractionTimedEvent>({At(4.0f)});
        object->Initiate();
        return object;
    }

    std::vector<Ref<VeltoEngine::Collider>> m_Colliders;
};

TEST_F(InteractionSystemTriggerTest, ContactsInRangeBecomeTriggersWhoseRangesStartTheirInteractions)
{
    // Effector 0 needs a bone because one of the triggers below offers an interaction on it.
    MakeBone("Pelvis", 0, Vector3f(0.0f, 1.0f, 0.0f));
    SetUpSystem();
    Ref<InteractionObjectComponent> cup = Lasting("Cup");
    Ref<InteractionObjectComponent> lid = Lasting("Lid");
    // The first offer has no object. It stands in front of the usable one to show that a failure
    // does not end the loop over the offers.
    Ref<Posing::InteractionTriggerComponent> near = MakeTrigger("Near", Vector3f(0.0f, 0.0f, 1.0f), 2.0f,
                                                                {Offer(nullptr, {kRightHand}), Offer(cup.Get(), {kLeftHand, kRightHand})});
    Ref<Posing::InteractionTriggerComponent> far = MakeTrigger("Far", Vector3f(0.0f, 0.0f, 1.5f), 2.0f, {Offer(lid.Get(), {0})});
    // It is in contact but 9 units away with a radius of 0.5, so it must not count as in range.
    Ref<Posing::InteractionTriggerComponent> away = MakeTrigger("Away", Vector3f(9.0f, 0.0f, 0.0f), 0.5f, {});
    GameObject& plain = MakeGameObject("Plain", nullptr, Vector3f(0.0f, 0.0f, -1.0f));
    Ref<VeltoEngine::Collider> plainCollider = AddBox(plain);

    // The contacts come in the order Far, Near, Away and plain, which differs from the order of
    // creation, so the list shows whose order it keeps. The plain collider comes twice to test the
    // handling of duplicates.
    for (const Ref<VeltoEngine::Collider>& collider : {m_Colliders[1], m_Colliders[0], m_Colliders[2], plainCollider, plainCollider})
        m_System->OnContactEnter(collider.Get());
    // The collider without a trigger stands once, as a null entry.
    ASSERT_EQ(m_System->contactTriggers->GetCount(), 4);
    EXPECT_TRUE(m_System->contactTriggers->GetItem(3).Get() == nullptr);
    // Entering again with a known trigger adds nothing either.
    m_System->OnContactEnter(m_Colliders[0].Get());
    EXPECT_EQ(m_System->contactTriggers->GetCount(), 4);

    Frame();
    // Of the four contacts, Away is out of range and the null entry is skipped. The other two keep
    // their contact order.
    ASSERT_EQ(m_System->get_TriggersInRange()->GetCount(), 2);
    EXPECT_TRUE(m_System->get_TriggersInRange()->GetItem(0).Get() == far.Get());
    EXPECT_TRUE(m_System->get_TriggersInRange()->GetItem(1).Get() == near.Get());
    // Near is 1 unit from the figure and Far is 1.5, so the second entry is the closest.
    EXPECT_EQ(m_System->GetClosestTriggerIndex(), 1);
    EXPECT_TRUE(m_System->GetTriggerRange(1).Get() == (*near->ranges)[0].Get());
    EXPECT_TRUE(m_System->TriggerEffectorsReady(1));

    // The range's first interaction has no object and fails; the cup's two
    // starts are still made.
    EXPECT_FALSE(m_System->TriggerInteraction(1, false));
    EXPECT_TRUE(m_System->GetInteractionObject(kLeftHand).Get() == cup.Get());
    EXPECT_TRUE(m_System->GetInteractionObject(kRightHand).Get() == cup.Get());
    // Both hands are now running the cup, so the trigger's effectors are no longer free.
    EXPECT_FALSE(m_System->TriggerEffectorsReady(1));
    // Far has a single offer with a valid object and a free effector, so the call succeeds as a
    // whole.
    EXPECT_TRUE(m_System->TriggerInteraction(0, false));
    EXPECT_TRUE(m_System->GetInteractionObject(0).Get() == lid.Get());

    // One of the pair paused while the other runs: not ready; both paused:
    // ready again.
    m_System->PauseInteraction(kLeftHand);
    EXPECT_FALSE(m_System->TriggerEffectorsReady(1));
    m_System->PauseInteraction(kRightHand);
    EXPECT_TRUE(m_System->TriggerEffectorsReady(1));

    // Leaving works for a collider with a trigger and also for the plain one, which was listed
    // only as null.
    m_System->OnContactExit(m_Colliders[1].Get());
    m_System->OnContactExit(plainCollider.Get());
    Frame();
    // Away is still in contact but out of range, so only Near is left, and it moves up to index 0.
    ASSERT_EQ(m_System->get_TriggersInRange()->GetCount(), 1);
    EXPECT_EQ(m_System->GetClosestTriggerIndex(), 0);
    EXPECT_TRUE(away.Get() != nullptr);
}

TEST_F(InteractionSystemTriggerTest, BadTriggerIndicesWarnAndChangeNothing)
{
    SetUpSystem();
    Ref<Posing::InteractionTriggerComponent> blind = MakeTrigger("Blind", Vector3f(0.0f, 0.0f, 1.0f), 2.0f, {});
    struct Case
    {
        const char* name;
        int32_t index;
        const char* warning;
    };
    const Case cases[] = {
        {"negative", -1, Posing::KitTexts::kSystemTriggerIndexOutOfRange},
        {"too large", 1, Posing::KitTexts::kSystemTriggerIndexOutOfRange},
        {"no face target", 0, Posing::KitTexts::kSystemTriggerNoTarget},
    };
    m_System->OnContactEnter(m_Colliders[0].Get());
    Frame();
    ASSERT_EQ(m_System->get_TriggersInRange()->GetCount(), 1);
    // Cleared only after the refresh, so the trigger is still in the list when it is asked to
    // start.
    blind->faceTarget = nullptr;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The warning is shown only once until it is reset, so without this the later cases would
        // log nothing.
        Posing::testing::ResetWarningShown();
        LogCapture log;
        EXPECT_FALSE(m_System->TriggerInteraction(c.index, false));
        ASSERT_EQ(log.records.size(), 1u);
        EXPECT_EQ(log.records[0].message, c.warning);
    }
    // A single entry is the closest whatever it holds.
    Ref<Posing::InteractionTriggerList> single = managed::New<Posing::InteractionTriggerList>();
    single->Add(nullptr);
    // Replaces the list directly, because a refresh would not put null entries into it.
    m_System->set_TriggersInRange(single.Get());
    EXPECT_EQ(m_System->GetClosestTriggerIndex(), 0);
    single->Add(nullptr);
    // With two entries the distances have to be compared. Neither entry has a trigger to measure,
    // so none is chosen.
    EXPECT_EQ(m_System->GetClosestTriggerIndex(), -1);
    Posing::testing::ResetWarningShown();
    LogCapture log;
    // Index 0 is within the list, but its entry is null, which has a warning of its own.
    EXPECT_FALSE(m_System->TriggerInteraction(0, false));
    ASSERT_EQ(log.records.size(), 1u);
    EXPECT_EQ(log.records[0].message, Posing::KitTexts::kSystemTriggerMissing);
}

TEST_F(InteractionSystemTest, TheSolverHooksRunOnlyWhileEnabledAndGoAwayAtTearDown)
{
    GameObject& head = MakeGameObject("Head", m_Figure, Vector3f(0.0f, 1.7f, 0.0f));
    Ref<Posing::LookAtIkComponent> look = AddKitComponent<Posing::LookAtIkComponent>(*m_Figure);
    look->solver->head->transform = TransformShell(head);
    // The gaze needs its component before the start, because it ignores a look while it has none.
    m_System->gaze->lookAtComponent = look;
    SetUpSystem();
    Ref<InteractionObjectComponent> object = MakeObject("Ball", Vector3f(1.0f, 1.0f, 2.0f), kLeftHand, Vector3f(1.0f, 1.0f, 1.0f));
    // The pick-up at time 0 is due in the first update, and the event at 2 sets the length.
    object->timedEvents = ItemsOf<Posing::InteractionTimedEvent>({At(0.0f, true), At(2.0f)});
    object->Initiate();
    const float now = VeltoEngine::Time::get_time();
    ASSERT_TRUE(m_System->StartInteraction(kLeftHand, object.Get(), false));
    // The start looks at the object for half its length.
    EXPECT_TRUE(m_System->gaze->lookTarget.Get() == Posing::TransformOf(object.Get()).Get());
    // Half of the length of 2 seconds, counted from the moment of the start.
    EXPECT_EQ(m_System->gaze->stopTime, now + 1.0f);

    Frame();
    ASSERT_TRUE(m_Events.size() >= 3u);
    // The records so far are the start, the timed event at 0 and then the pick-up.
    EXPECT_EQ(m_Events[2], "pick up 5");
    EXPECT_TRUE(m_System->gaze->activeThisFrame);
    m_System->set_enabled(false);
    m_Solver->Update();
    // The pick-up is still waiting: while the system is disabled, the hook after the solve returns
    // without parenting the object.
    EXPECT_TRUE(Posing::TransformOf(object.Get())->get_parent().Get() == nullptr);
    // Solving the head would have cleared this flag, so it shows that the gaze part was skipped as
    // well.
    EXPECT_TRUE(m_System->gaze->activeThisFrame);

    // Enabled again first, so that what follows is due to the tear-down and not to the disabled
    // state.
    m_System->set_enabled(true);
    m_System->TearDown();
    m_Solver->Update();
    EXPECT_TRUE(Posing::TransformOf(object.Get())->get_parent().Get() == nullptr);
    // The solver's hooks are empty again, so later solves no longer call into the system.
    EXPECT_FALSE(m_Solver->beforeUpdate);
    EXPECT_FALSE(m_Solver->afterUpdate);
    // The listeners added by others stay; the gaze no longer follows starts.
    m_Events.clear();
    // The stop fires only the event that is left, at 2 seconds. The one at 0 was fired in the
    // frame above.
    m_System->StopInteraction(kLeftHand);
    ASSERT_TRUE(m_System->StartInteraction(kLeftHand, object.Get(), false));
    EXPECT_EQ(m_Events, std::vector<std::string>({"event 5 at 200", "stop 5", "start 5"}));
    // The clock is one frame further on, so a start that reached the gaze would have moved the
    // stop time by 0.25.
    EXPECT_EQ(m_System->gaze->stopTime, now + 1.0f);
}
TEST_F(InteractionSystemTest, AfterTheSolveTheBoneTurnsTowardTheGoalByTheSquaredBoneWeight)
{
    SetUpSystem();
    struct Case
    {
        float boneWeight;
        float expectedDegrees;
    };
    // The turn is the weight squared times 90 degrees: 0.5 * 0.5 * 90 = 22.5.
    const Case cases[] = {{1.0f, 90.0f}, {0.5f, 22.5f}, {0.0f, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.boneWeight);
        // The bone keeps the turn from the case before, so each case has to begin from no
        // rotation.
        m_LeftHand->set_rotation(Quaternion::get_identity());
        Ref<InteractionObjectComponent> object = MakeObject("Handle", Vector3f(1.0f, 1.0f, 1.0f), kLeftHand, Vector3f(1.0f, 1.0f, 1.0f));
        // This first call fills the list of targets that the next line reads. The second one,
        // below, takes in the curves and the events.
        object->Initiate();
        Posing::TransformOf((*object->get_targets())[0].Get())->set_rotation(Quaternion::Euler(0.0f, 90.0f, 0.0f));
        object->weightCurves = ItemsOf<Posing::InteractionWeightCurve>({Flat(InteractionCurveKind::BoneRotationWeight, c.boneWeight)});
        object->timedEvents = ItemsOf<Posing::InteractionTimedEvent>({At(2.0f)});
        object->Initiate();
        m_System->fadeInSeconds = 0.0f;
        // Interrupting is needed because the case before is still running on the same hand.
        ASSERT_TRUE(m_System->StartInteraction(kLeftHand, object.Get(), true));
        Frame();
        // The frame writes the weights, but the bone is turned only in the hook after the solve.
        m_Solver->Update();
        // The angle alone would also accept a turn the other way or about another axis, so the
        // next line compares with the full rotation.
        EXPECT_NEAR(Quaternion::Angle(m_LeftHand->get_rotation(), Quaternion::get_identity()), c.expectedDegrees, 1e-3f);
        EXPECT_NEAR(Quaternion::Angle(m_LeftHand->get_rotation(), Quaternion::Euler(0.0f, c.expectedDegrees, 0.0f)), 0.0f, 1e-3f);
    }
}

TEST_F(InteractionSystemTest, PickingUpMakesTheHeldBodyKinematicAndIgnoresItsSolidChildColliders)
{
    SetUpSystem();
    Ref<InteractionObjectComponent> object = MakeObject("Crate", Vector3f(1.0f, 1.0f, 1.0f), kLeftHand, Vector3f(1.0f, 1.0f, 1.0f));
    // Taken right after MakeObject, which gives back only the managed component.
    GameObject* crateObject = m_LastObject;
    Rigidbody* body = CreateObjectFromCode<Rigidbody>();
    crateObject->AddComponentInternal(body);
    // The crate's own collider is the one whose ignore list is read at the end.
    BoxCollider* own = CreateObjectFromCode<BoxCollider>();
    crateObject->AddComponentInternal(own);
    // One child has a solid collider and the other a trigger. Only the solid one could push
    // against the held crate.
    GameObject& lid = MakeGameObject("Lid", crateObject, Vector3f(1.0f, 1.5f, 1.0f));
    BoxCollider* solid = CreateObjectFromCode<BoxCollider>();
    lid.AddComponentInternal(solid);
    GameObject& sensor = MakeGameObject("Sensor", crateObject, Vector3f(1.0f, 2.0f, 1.0f));
    BoxCollider* trigger = CreateObjectFromCode<BoxCollider>();
    sensor.AddComponentInternal(trigger);
    trigger->SetIsTrigger(true);
    // Due in the first update, while the second event keeps the crate held afterwards.
    object->timedEvents = ItemsOf<Posing::InteractionTimedEvent>({At(0.0f, true), At(2.0f)});
    object->Initiate();
    ASSERT_FALSE(body->GetIsKinematic());
    ASSERT_TRUE(m_System->StartInteraction(kLeftHand, object.Get(), false));
    Frame();
    // The body changes in the update itself, without waiting for a solve as the parenting does.
    EXPECT_TRUE(body->GetIsKinematic());
    const dynamic_array<Collider*>& ignored = own->GetIgnoreList();
    // Exactly one entry: the solid child is ignored and the trigger child is left alone.
    ASSERT_EQ(ignored.size(), 1u);
    EXPECT_EQ(ignored[0], solid);
}

TEST_F(InteractionSystemTest, TheInteractionComponentsCarryTheirMenuLabelsAndOpenTheirPages)
{
    std::vector<std::string>& opened = OpenedPages();
    // The list is static and may still hold pages from an earlier run.
    opened.clear();
    // The override lasts until the end of this scope, so it covers the calls below and then gives
    // the original services back.
    Seam<ApplicationPlatformServices>::ScopedOverride applicationPlatformServicesSeam;
    applicationPlatformServicesSeam->openURL = &RecordOpenedPage;
    struct Case
    {
        const managed::Class* klass;
        const char* label;
        const char* reference;
        managed::Object* instance;
    };
    // A plain object is enough to carry three of the components; the system is the one the fixture
    // made.
    GameObject& holder = MakeGameObject("Holder");
    const Case cases[] = {
        {Posing::InteractionTargetComponent::StaticClass(), "Interaction Target", Posing::KitTexts::kInteractionTargetReferenceUrl,
         AddKitComponent<Posing::InteractionTargetComponent>(holder).Get()},
        {Posing::InteractionObjectComponent::StaticClass(), "Interaction Object", Posing::KitTexts::kInteractionObjectReferenceUrl,
         AddKitComponent<Posing::InteractionObjectComponent>(holder).Get()},
        {Posing::InteractionTriggerComponent::StaticClass(), "Interaction Trigger", Posing::KitTexts::kInteractionTriggerReferenceUrl,
         AddKitComponent<Posing::InteractionTriggerComponent>(holder).Get()},
        {InteractionSystemComponent::StaticClass(), "Interaction System", Posing::KitTexts::kInteractionSystemReferenceUrl, m_System.Get()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // The label is read from the class's attribute, so no instance is needed for this part.
        const managed::CustomAttribute* menu = c.klass->FindAttribute(VeltoEngine::AddComponentMenu::StaticClass());
        ASSERT_NE(menu, nullptr);
        EXPECT_STREQ(menu->text, c.label);
        opened.clear();
        for (const char* command : {"OpenUserManual", "OpenScriptReference"})
        {
            // The commands are found by name at run time, so renaming a method breaks this test
            // and not the build.
            const managed::Method* method = c.klass->FindMethod(command);
            ASSERT_NE(method, nullptr) << command;
            EXPECT_NE(method->FindAttribute(VeltoEngine::ContextMenu::StaticClass()), nullptr) << command;
            managed::Ref<managed::Exception> exception;
            // An exception in the command comes back through the last argument, so it has to be
            // checked after the call.
            managed::Invoke(method, c.instance, nullptr, &exception);
            EXPECT_FALSE(exception) << command;
        }
        // The manual page is shared by the four components and the reference page is their own.
        // The order follows that of the two commands.
        EXPECT_EQ(opened, std::vector<std::string>({Posing::KitTexts::kInteractionManualUrl, c.reference}));
    }
}
} // namespace interaction_system_tests
} // namespace posingtest
