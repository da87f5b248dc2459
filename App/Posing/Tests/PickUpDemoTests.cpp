/*
 * Tests a demo in which a procedural biped figure picks up, carries and drops a crate, along with
 * the component that puts a held object back. The fixture builds the figure with its solver and
 * interaction system, and MakeDemo then adds the crate, the hold point and the demo under test.
 * Tests drive the system by hand: starting, pausing and resuming an interaction raises the events
 * the demo listens to, and a frame lets its start and per-frame work run. They therefore let a
 * frame pass between MakeDemo and the first interaction. Drawing goes through a replaceable GUI,
 * so a recorder can take its place and press buttons.
 */
#include "App/Posing/Components/BipedFigureBuilder.h"
#include "App/Posing/Demos/DemoGUI.h"
#include "App/Posing/FullBody/FullBodyBipedIkComponent.h"
#include "App/Posing/Interaction/InteractionObjectComponent.h"
#include "App/Posing/Interaction/InteractionSystemComponent.h"
#include "App/Posing/Interaction/InteractionTargetComponent.h"
#include "App/Posing/Tests/ComponentTestSupport.h"
#include "App/Posing/Tests/InteractionTestSupport.h"
#include "App/Posing/Tools/DemoToolBehaviours.h"
#include "Host/ManagedRuntime/Enumerator.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"
#include "Runtime/Transform/Transform.h"
#include "ScriptingApi/Core/Mathf.h"
#include "ScriptingApi/Core/Quaternion.h"

#include <limits>
#include <string>
#include <vector>

namespace posingtest
{
namespace pick_up_demo_tests
{
using managed::Ref;
using VeltoEngine::Quaternion;
using VeltoEngine::Vector3;

// Effector numbers shared by the grips and the system: a grip whose effectorKind is 5 is meant for
// the hand started with StartInteraction(5, ...), so both sides must use the same constant.
constexpr int32_t kLeftHand = 5;
constexpr int32_t kRightHand = 6;

// Each axis is checked by itself, so an error of 1e-4 on all three still passes although the
// distance is then about 1.7e-4.
void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The interaction system beside "Full Body Biped IK" on the procedural
// figure, and a crate with a pivot that carries a grip for each hand.
class PickUpDemoTest : public ComponentTest
{
protected:
    // The order matters: the base fixture comes first, and the figure's bones must be built before
    // the solver is given them as references.
    void SetUp() override
    {
        ComponentTest::SetUp();
        EnsureInteractionTestAssembly();
        m_Figure = &MakeGameObject("Figure");
        Posing::BipedFigureOptions options;
        options.eyes = false;
        m_Set = Posing::BuildBipedFigure(TransformShell(*m_Figure).Get(), options);
        m_Ik = AddKitComponent<Posing::FullBodyBipedIkComponent>(*m_Figure);
        m_Ik->SetReferences(m_Set.Get(), nullptr);
        // The native behaviour is kept beside the managed instance because one test destroys the
        // behaviour and afterwards still reads the event fields through m_System.
        m_SystemBehaviour = &AddScript(*m_Figure, managed::ClassOf<Posing::InteractionSystemComponent>::Get());
        m_System = managed::Cast<Posing::InteractionSystemComponent>(m_SystemBehaviour->GetInstance().Get());
        // Four frames make one second. The blend test repeats 0.25 as a literal in its own
        // SmoothDamp call, so the two values must change together.
        SetFrameTime(0.25f);
    }

    // Makes a new crate, pivot, grips, hold point and demo, and points the fixture's fields at
    // them. A second call does not remove the earlier objects; it only moves the fields on, so a
    // test that calls this in a loop has to destroy the previous demo itself.
    template <class Demo> Ref<Demo> MakeDemo(const Vector3f& cratePosition)
    {
        m_Crate = &MakeGameObject("Crate", nullptr, cratePosition);
        m_Pivot = &MakeGameObject("Pivot", m_Crate, cratePosition);
        for (int32_t kind : {kLeftHand, kRightHand})
        {
            // The grips hang under the pivot and not directly under the crate, so turning the
            // pivot turns both of them while the crate keeps its own rotation.
            GameObject& grip = MakeGameObject(kind == kLeftHand ? "Left Grip" : "Right Grip", m_Pivot, cratePosition);
            AddKitComponent<Posing::InteractionTargetComponent>(grip)->effectorKind = kind;
        }
        m_Object = AddKitComponent<Posing::InteractionObjectComponent>(*m_Crate);
        m_HoldPoint = &MakeGameObject("Hold Point", m_Figure, Vector3f(0.0f, 1.0f, 0.5f));
        m_DemoObject = &MakeGameObject("Demo");
        m_DemoBehaviour = &AddScript(*m_DemoObject, managed::ClassOf<Demo>::Get());
        Ref<Demo> demo = managed::Cast<Demo>(m_DemoBehaviour->GetInstance().Get());
        // The references are filled in only after the component has been added. The frame that the
        // caller runs next is where the demo's start can find the system and add its handlers.
        demo->interactionSystem = m_System;
        demo->interactionObject = m_Object;
        demo->pivot = TransformShell(*m_Pivot);
        demo->holdPoint = TransformShell(*m_HoldPoint);
        return demo;
    }

    GameObject* m_Figure = nullptr;
    Ref<Posing::BipedBoneSet> m_Set;
    Ref<Posing::FullBodyBipedIkComponent> m_Ik;
    MonoBehaviour* m_SystemBehaviour = nullptr;
    Ref<Posing::InteractionSystemComponent> m_System;
    // From here down the fields are set by MakeDemo and stay null in a test that does not call it,
    // such as the one that resets a cup.
    GameObject* m_Crate = nullptr;
    GameObject* m_Pivot = nullptr;
    GameObject* m_HoldPoint = nullptr;
    GameObject* m_DemoObject = nullptr;
    MonoBehaviour* m_DemoBehaviour = nullptr;
    Ref<Posing::InteractionObjectComponent> m_Object;
};

// An event without listeners may be a null handler, which counts as 0. This lets the tests compare
// counts without first asking whether anyone has subscribed.
int32_t HandlerCount(const Ref<Posing::InteractionEventHandler>& handler)
{
    return handler ? handler->GetInvocationCount() : 0;
}

// Handlers are counted as differences from a baseline, so listeners that do not belong to the demo
// do not disturb the result. The stopped event is expected to stay at 0, since the demo takes only
// started, paused and resumed.
TEST_F(PickUpDemoTest, TheDemoAddsItsThreeHandlersAtStartAndRemovesThemWhenDestroyed)
{
    Frame();
    const int32_t started = HandlerCount(m_System->interactionStarted);
    const int32_t paused = HandlerCount(m_System->interactionPaused);
    const int32_t resumed = HandlerCount(m_System->interactionResumed);
    Ref<Posing::PickUpPivotFacing> demo = MakeDemo<Posing::PickUpPivotFacing>(Vector3f(0.0f, 1.0f, 0.6f));
    EXPECT_FLOAT_EQ(demo->holdSmoothTime, 0.3f);
    // The handlers are expected after this frame, not straight after MakeDemo, because the demo
    // adds them in its start.
    Frame();
    EXPECT_EQ(HandlerCount(m_System->interactionStarted), started + 1);
    EXPECT_EQ(HandlerCount(m_System->interactionPaused), paused + 1);
    EXPECT_EQ(HandlerCount(m_System->interactionResumed), resumed + 1);
    EXPECT_EQ(HandlerCount(m_System->interactionStopped), 0);
    // The immediate destroy runs the demo's clean-up before it returns, so the counts can be read
    // without another frame.
    DestroyObjectImmediate(m_DemoBehaviour);
    EXPECT_EQ(HandlerCount(m_System->interactionStarted), started);
    EXPECT_EQ(HandlerCount(m_System->interactionPaused), paused);
    EXPECT_EQ(HandlerCount(m_System->interactionResumed), resumed);
}

// Covers the reverse order of destruction, in which the demo's clean-up finds its system already
// gone. The managed object behind m_System outlives its behaviour, so its events can still be
// counted.
TEST_F(PickUpDemoTest, ADemoDestroyedAfterItsInteractionSystemChangesNothing)
{
    Ref<Posing::PickUpPivotFacing> demo = MakeDemo<Posing::PickUpPivotFacing>(Vector3f(0.0f, 1.0f, 0.6f));
    Frame();
    DestroyObjectImmediate(m_SystemBehaviour);
    const int32_t started = HandlerCount(m_System->interactionStarted);
    // Without this check a count of 0 before and 0 after would pass and prove nothing. The count
    // includes the demo's own handler, which must still be there at the end.
    ASSERT_GT(started, 0);
    DestroyObjectImmediate(m_DemoBehaviour);
    EXPECT_EQ(HandlerCount(m_System->interactionStarted), started) << "the gone system's events are left as they were";
}

// The hands reach for the crate: at the start the pivot turns and the hold
// point takes the crate's rotation; at the pause the figure carries the
// crate, kinematic; at the resume it is let loose. The right hand's events
// and the left hand's events for another object change nothing.
TEST_F(PickUpDemoTest, TheLeftHandsEventsOnItsOwnObjectPrepareCarryAndReleaseIt)
{
    Ref<Posing::PickUpPivotFacing> demo = MakeDemo<Posing::PickUpPivotFacing>(Vector3f(0.0f, 1.0f, 0.6f));
    Rigidbody* body = CreateObjectFromCode<Rigidbody>();
    m_Crate->AddComponentInternal(body);
    const Quaternion crateRotation = Quaternion::AngleAxis(30.0f, Vector3(0.0f, 1.0f, 0.0f));
    // A rotation of 30 degrees makes the crate differ from the unrotated hold point, so the copy
    // made at the start can be seen.
    TransformShell(*m_Crate)->set_rotation(crateRotation);
    GameObject& other = MakeGameObject("Other Crate", nullptr, Vector3f(1.0f, 1.0f, 0.6f));
    AddKitComponent<Posing::InteractionTargetComponent>(MakeGameObject("Other Grip", &other))->effectorKind = kLeftHand;
    Ref<Posing::InteractionObjectComponent> otherObject = AddKitComponent<Posing::InteractionObjectComponent>(other);
    Frame();
    const Ref<VeltoEngine::Transform> crate = TransformShell(*m_Crate);

    // The other object, and the right hand on the demo's own object.
    ASSERT_TRUE(m_System->StartInteraction(kLeftHand, otherObject.Get(), false));
    // The right hand does use the demo's crate, so only the hand number tells these events from
    // the ones that the demo acts on.
    ASSERT_TRUE(m_System->StartInteraction(kRightHand, m_Object.Get(), false));
    m_System->PauseInteraction(kLeftHand);
    m_System->PauseInteraction(kRightHand);
    // A w of 1 is the identity rotation that the hold point was made with. Had the demo reacted,
    // it would have taken the crate's 30 degrees.
    EXPECT_EQ(TransformShell(*m_HoldPoint)->get_rotation().w, 1.0f) << "the hold point was not turned";
    EXPECT_FALSE(crate->get_parent());
    EXPECT_FALSE(body->GetIsKinematic());
    m_System->StopAll();
    m_System->StopInteraction(kLeftHand);
    m_System->StopInteraction(kRightHand);
    // Eight frames of 0.25 seconds put two seconds between the ignored interactions and the one
    // that counts.
    Frames(8);

    ASSERT_TRUE(m_System->StartInteraction(kLeftHand, m_Object.Get(), true));
    EXPECT_LT(Quaternion::Angle(TransformShell(*m_HoldPoint)->get_rotation(), crateRotation), 0.01f);
    // The crate is moved between start and pause, so the checks can tell when the pick-up pose is
    // taken: (0.1, 1.1, 0.7) means at the pause, while (0, 1, 0.6) would mean at the start.
    crate->set_position(Vector3(0.1f, 1.1f, 0.7f));
    m_System->PauseInteraction(kLeftHand);
    // Parenting to the figure must keep the world position, otherwise the crate would jump at the
    // moment it is taken.
    EXPECT_EQ(crate->get_parent().Get(), TransformShell(*m_Figure).Get());
    ExpectNear(crate->get_position(), Vector3(0.1f, 1.1f, 0.7f));
    EXPECT_TRUE(body->GetIsKinematic());
    ExpectNear(demo->pickUpPosition, Vector3(0.1f, 1.1f, 0.7f));
    EXPECT_LT(Quaternion::Angle(demo->pickUpRotation, crateRotation), 0.01f);
    // No frame has run since the pause, so the blend towards the hold point has not begun.
    EXPECT_EQ(demo->holdBlend, 0.0f);

    m_System->ResumeInteraction(kLeftHand);
    EXPECT_FALSE(crate->get_parent());
    ExpectNear(crate->get_position(), Vector3(0.1f, 1.1f, 0.7f));
    EXPECT_FALSE(body->GetIsKinematic());
}

// The pivot's local rotation looks along the crate's axis nearest to the
// horizontal direction from the character, with the axis nearest to the
// character's up as up.
TEST_F(PickUpDemoTest, PickUpPivotFacingTurnsThePivotToTheCratesAxesNearestTheCharactersDirectionAndUp)
{
    // The expected forward and up are in the crate's axes, because the pivot is the crate's child
    // and the test reads its local rotation.
    struct Case
    {
        const char* name;
        Vector3f crate;
        Quaternion crateRotation;
        Vector3 forward;
        Vector3 up;
    };
    const Vector3 yAxis(0, 1, 0);
    const Quaternion level = Quaternion::get_identity();
    // The figure stands at the origin, so a crate's position is also the direction to it. For
    // "ahead", (0.3, 0.5, 2) without its height is (0.3, 0, 2), which lies closest to the crate's
    // z axis and gives the forward (0, 0, 1).
    const Case cases[] = {
        {"ahead", Vector3f(0.3f, 0.5f, 2.0f), level, Vector3(0, 0, 1), Vector3(0, 1, 0)},
        {"to the right", Vector3f(2.0f, 0.8f, 0.4f), level, Vector3(1, 0, 0), Vector3(0, 1, 0)},
        // In the crate's own axes: turned a quarter, its forward faces right.
        {"to the right, crate turned a quarter", Vector3f(2.0f, 0.8f, 0.4f), Quaternion::AngleAxis(90.0f, yAxis), Vector3(0, 0, 1),
         Vector3(0, 1, 0)},
        {"behind", Vector3f(0.2f, 0.0f, -2.0f), level, Vector3(0, 0, -1), Vector3(0, 1, 0)},
        // Rolled a quarter about its forward: its right axis points up.
        {"ahead, crate on its side", Vector3f(0.3f, 0.5f, 2.0f), Quaternion::AngleAxis(90.0f, Vector3(0, 0, 1)), Vector3(0, 0, 1),
         Vector3(1, 0, 0)},
        // Straight below the character: no horizontal direction, the right axis.
        {"straight below", Vector3f(0.0f, -3.0f, 0.0f), level, Vector3(1, 0, 0), Vector3(0, 1, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<Posing::PickUpPivotFacing> demo = MakeDemo<Posing::PickUpPivotFacing>(c.crate);
        TransformShell(*m_Crate)->set_rotation(c.crateRotation);
        Frame();
        ASSERT_TRUE(m_System->StartInteraction(kLeftHand, m_Object.Get(), true));
        const Quaternion local = TransformShell(*m_Pivot)->get_localRotation();
        // Turning the unit axes by the rotation compares directions, which avoids the two signs
        // that one rotation can have as a quaternion.
        ExpectNear(local * Vector3(0, 0, 1), c.forward);
        ExpectNear(local * Vector3(0, 1, 0), c.up);
        m_System->StopAll();
        m_System->StopInteraction(kLeftHand);
        // Takes this case's handlers off the shared system; otherwise the demos of earlier cases
        // would still be listening when the next case starts its interaction.
        DestroyObjectImmediate(m_DemoBehaviour);
        Frames(8);
    }
}

TEST_F(PickUpDemoTest, PickUpPivotTwoHandedLooksFromBetweenTheHandsAtTheCrate)
{
    Ref<Posing::PickUpPivotTwoHanded> demo = MakeDemo<Posing::PickUpPivotTwoHanded>(Vector3f(0.4f, 0.6f, 0.8f));
    Frame();
    // Measured before the interaction starts, from the hands' pose after the frame, because that
    // is the pose the demo sees when the start event arrives.
    const Vector3 between = Vector3::Lerp(m_Set->leftHand->get_position(), m_Set->rightHand->get_position(), 0.5f);
    ASSERT_TRUE(m_System->StartInteraction(kLeftHand, m_Object.Get(), false));
    const Vector3 expected = Vector3::Normalize(Vector3(0.4f, 0.6f, 0.8f) - between);
    ExpectNear(TransformShell(*m_Pivot)->get_forward(), expected);
    // A right axis without height means that the pivot is not rolled, whatever the slope of its
    // forward.
    EXPECT_NEAR(TransformShell(*m_Pivot)->get_right().y, 0.0f, 1e-5f) << "level: world up";
}

// Records what the demo draws and clicks the button whose label it is told.
class RecordingDemoGUI final : public Posing::DemoGUI
{
public:
    bool Button(const char* text) override
    {
        calls.push_back(std::string("button:") + text);
        // The press is not used up: the button with this label reports a click in every pass until
        // press is changed. The pick-up test relies on it when it calls OnGui again without
        // setting press anew.
        return press == text;
    }
    bool Toggle(bool value, const char* text) override
    {
        calls.push_back(std::string("toggle:") + text);
        return value;
    }
    // The width is cut to a whole number, so an indent of 40.0 is recorded as "space:40" and not
    // with decimals.
    void Space(float pixels) override { calls.push_back("space:" + std::to_string(static_cast<int>(pixels))); }
    void BeginHorizontal() override { calls.push_back("begin"); }
    void EndHorizontal() override { calls.push_back("end"); }

    std::string press;
    std::vector<std::string> calls;
};

// The button picks the crate up with both hands without interrupting what a
// hand already does; while the left hand holds, it drops it.
TEST_F(PickUpDemoTest, TheButtonPicksUpWithBothHandsWithoutInterruptingAndDropsWhileHolding)
{
    Ref<Posing::PickUpPivotFacing> demo = MakeDemo<Posing::PickUpPivotFacing>(Vector3f(0.0f, 1.0f, 0.6f));
    demo->guiIndent = 40.0f;
    GameObject& other = MakeGameObject("Other Crate", nullptr, Vector3f(1.0f, 1.0f, 0.6f));
    AddKitComponent<Posing::InteractionTargetComponent>(MakeGameObject("Other Grip", &other))->effectorKind = kLeftHand;
    Ref<Posing::InteractionObjectComponent> otherObject = AddKitComponent<Posing::InteractionObjectComponent>(other);
    Frame();

    RecordingDemoGUI gui;
    // Declared after gui, so the override is taken out before the recorder it points to is
    // destroyed.
    Seam<Posing::DemoGUI>::ScopedOverride installed(&gui);
    demo->OnGui();
    EXPECT_EQ(gui.calls, (std::vector<std::string>{"begin", "space:40", "button:Pick Up Crate", "end"}));
    EXPECT_FALSE(m_System->IsInteracting()) << "nothing pressed";

    // The left hand is given other work first, so one press shows both results: the busy hand
    // keeps its object and the free right hand takes the crate.
    ASSERT_TRUE(m_System->StartInteraction(kLeftHand, otherObject.Get(), false));
    gui.press = "Pick Up Crate";
    demo->OnGui();
    EXPECT_EQ(m_System->GetInteractionObject(kLeftHand).Get(), otherObject.Get()) << "not interrupted";
    EXPECT_EQ(m_System->GetInteractionObject(kRightHand).Get(), m_Object.Get());
    m_System->StopAll();
    m_System->StopInteraction(kLeftHand);
    m_System->StopInteraction(kRightHand);
    Frames(8);

    demo->OnGui();
    EXPECT_EQ(m_System->GetInteractionObject(kLeftHand).Get(), m_Object.Get());
    // Starting an interaction is not yet holding. The pause of the left hand is what makes
    // IsHolding true and changes the button's label to "Drop Crate".
    m_System->PauseInteraction(kLeftHand);
    m_System->PauseInteraction(kRightHand);
    ASSERT_TRUE(demo->IsHolding());
    gui.calls.clear();
    gui.press = "Drop Crate";
    demo->OnGui();
    EXPECT_EQ(gui.calls, (std::vector<std::string>{"begin", "space:40", "button:Drop Crate", "end"}));
    EXPECT_FALSE(demo->IsHolding()) << "resumed";
    EXPECT_FALSE(TransformShell(*m_Crate)->get_parent()) << "let loose";
}

// The demo's controls are the immediate-mode GUI's: called outside a GUI
// pass (and here without the GUI module), they raise before any button can
// start a pick-up.
TEST_F(PickUpDemoTest, OutsideAGUIPassTheDemosControlsRaiseAndPickNothingUp)
{
    Ref<Posing::PickUpPivotFacing> demo = MakeDemo<Posing::PickUpPivotFacing>(Vector3f(0.0f, 1.0f, 0.6f));
    Frame();
    EXPECT_ANY_THROW(demo->OnGui());
    EXPECT_FALSE(m_System->IsInteracting());
}

// Held, the crate blends by the smoothed holdBlend from where the hands took
// it to the hold point, position and rotation; not held, it stays put.
TEST_F(PickUpDemoTest, WhileHoldingTheCrateBlendsFromItsPickUpPoseToTheHoldPoint)
{
    Ref<Posing::PickUpPivotFacing> demo = MakeDemo<Posing::PickUpPivotFacing>(Vector3f(0.0f, 1.0f, 0.6f));
    Frame();
    const Ref<VeltoEngine::Transform> crate = TransformShell(*m_Crate);
    const Ref<VeltoEngine::Transform> hold = TransformShell(*m_HoldPoint);
    // Moved away from both its first place and the hold point, so a demo that moved the crate
    // without holding it would be noticed within the two frames.
    crate->set_position(Vector3(0.3f, 0.8f, 0.9f));
    Frames(2);
    ExpectNear(crate->get_position(), Vector3(0.3f, 0.8f, 0.9f));
    EXPECT_EQ(demo->holdBlend, 0.0f) << "not holding";

    ASSERT_TRUE(m_System->StartInteraction(kLeftHand, m_Object.Get(), true));
    m_System->PauseInteraction(kLeftHand);
    // This must follow the start, which gives the hold point the crate's rotation and would
    // overwrite the 60 degrees. Without the turn, both ends of the rotation blend would be equal
    // and the check would say nothing.
    hold->set_rotation(Quaternion::AngleAxis(60.0f, Vector3(0.0f, 1.0f, 0.0f)));
    // The test runs its own copy of the smoothing beside the demo. Value and velocity live outside
    // the loop because each SmoothDamp step continues from the one before.
    float expectedBlend = 0.0f;
    float velocity = 0.0f;
    float previous = 0.0f;
    for (int frame = 0; frame < 6; ++frame)
    {
        SCOPED_TRACE(frame);
        Frame();
        expectedBlend = VeltoEngine::Mathf::SmoothDamp(expectedBlend, 1.0f, velocity, demo->holdSmoothTime, std::numeric_limits<float>::infinity(), 0.25f);
        EXPECT_NEAR(demo->holdBlend, expectedBlend, 1e-5f);
        EXPECT_GT(demo->holdBlend, previous);
        previous = demo->holdBlend;
        // Uses the demo's own blend, so a small error in the smoothing is not reported again as a
        // wrong position. At a blend of 0.5 the crate would be halfway from (0.3, 0.8, 0.9) to (0,
        // 1, 0.5), at (0.15, 0.9, 0.7).
        ExpectNear(crate->get_position(), Vector3::Lerp(demo->pickUpPosition, hold->get_position(), demo->holdBlend));
        const Quaternion blended = Quaternion::Lerp(demo->pickUpRotation, hold->get_rotation(), demo->holdBlend);
        EXPECT_LT(Quaternion::Angle(crate->get_rotation(), blended), 0.05f);
    }
    // Six frames are 1.5 seconds, five times the default smoothing time of 0.3, so the blend must
    // be nearly complete.
    EXPECT_GT(demo->holdBlend, 0.9f);
}

// A hand that held the crate through a pose follower lets go of the grip's
// pose when the crate is put back.
TEST_F(PickUpDemoTest, ResetToStartPoseClearsTheHoldingHandsPoseFollower)
{
    GameObject& crate = MakeGameObject("Cup", nullptr, Vector3f(1.0f, 2.0f, 3.0f));
    Ref<Posing::ResetToStartPose> reset = AddKitComponent<Posing::ResetToStartPose>(crate);
    // The bone set holds managed transforms. The cached pointer leads to the native one, whose
    // game object can be given a component.
    GameObject& hand = static_cast<::Transform*>(ReadCachedPtr(m_Set->leftHand.Get()))->GetGameObject();
    Ref<MappingCountFollower> follower = AddKitComponent<MappingCountFollower>(hand);
    follower->sourceRoot = TransformShell(crate);
    follower->weight = 0.8f;
    // The frame runs while the cup is still without a parent at (1, 2, 3), the pose it is expected
    // to return to.
    Frame();
    const Ref<VeltoEngine::Transform> cup = TransformShell(crate);
    cup->SetParent(m_Set->leftHand.Get(), true);
    // The waiting coroutine run by hand (its delay is the part controllers'
    // test's): a time already passed puts the crate back at the first step.
    const Ref<managed::IEnumerator> putBack = reset->ResetAfter(-1.0f);
    // False means that the coroutine has ended, so the whole reset took place in this single step.
    EXPECT_FALSE(putBack->MoveNext());
    EXPECT_FALSE(cup->get_parent());
    EXPECT_FALSE(follower->sourceRoot);
    EXPECT_EQ(follower->weight, 0.0f);
    ExpectNear(cup->get_position(), Vector3(1.0f, 2.0f, 3.0f));
}
} // namespace pick_up_demo_tests
} // namespace posingtest
