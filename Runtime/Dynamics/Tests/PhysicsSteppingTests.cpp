/*
 * Steps small scenes built from real game objects and checks which messages scripts receive, where
 * transforms and kit actors end up, and which calls are refused. SteppingFixture registers one
 * recording callback for the physics messages on TestPlainComponent. That callback appends to
 * process-wide lists, which tests read through CountOf or by index after calling Step. Some tests
 * bypass the simulation by planting contact records or broken joints in the scene data and calling
 * DeliverReports directly. Since the lists and the pending handler action outlive a single test,
 * the fixture resets them around each one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ExecutionRestrictions.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsJointServices.h"
#include "Runtime/Dynamics/PhysicsMessages.h"
#include "Runtime/Dynamics/PhysicsScene.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/JobRanges.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Misc/FrameState.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Dynamics/Tests/PhysicsTestSupport.h"

using namespace physicstests;

namespace
{
// What a handler saw: receiver, message, and the other collider's game object
// (trigger) or the record's side (collision).
struct ReceivedMessage
{
    std::string receiver;
    std::string message;
    std::string argument;
};

// Entries stand in delivery order, which the enter-before-exit test relies on. The list is static
// because the message callback is a plain function without access to the fixture.
std::vector<ReceivedMessage>& Received()
{
    static std::vector<ReceivedMessage> received;
    return received;
}

// Runs inside the next handler call, once.
std::function<void(Object& receiver, MessageData& data)>& NextHandlerAction()
{
    static std::function<void(Object&, MessageData&)> action;
    return action;
}

// Gets one entry per recorded message, in step with Received(), so each delivery's restrictions
// can be checked after the step has ended.
std::vector<uint32_t>& GuardFlagsSeen()
{
    static std::vector<uint32_t> flags;
    return flags;
}

void RecordPhysicsMessage(void*, Object& receiver, int32_t messageID, MessageData& data)
{
    // The downcast holds because the callback is registered for TestPlainComponent, which is a
    // component.
    Component& component = static_cast<Component&>(receiver);
    const char* name = GetMessageHandler().GetMessageRegistry().GetMessage(messageID).name;
    std::string argument;
    if (data.type == TypeOf<Collider>())
        argument = data.GetPointer<Collider>()->GetGameObject().GetName();
    else if (data.type == TypeOf<Collision>())
    {
        // A message typed as Collision carries a pointer to the scene's PhysicsCollisionRecord, so
        // it is read as that record.
        const PhysicsCollisionRecord& record = *data.GetPointer<PhysicsCollisionRecord>();
        // One record serves both receivers, and flipped tells which side is being told. With
        // colliders {Ball, Floor}, Ball gets the record unflipped and reads index 1, Floor; Floor
        // gets it flipped and reads index 0, Ball.
        const Collider* other = record.colliders[record.flipped ? 0 : 1];
        argument = other != nullptr ? other->GetGameObject().GetName() : "";
    }
    else if (data.type == TypeOf<float>())
        argument = std::to_string(static_cast<int>(data.floatValue));
    // Recorded before the pending action runs, so the entry exists even if that action steps the
    // scene or deactivates objects.
    Received().push_back({component.GetGameObject().GetName(), name, argument});
    GuardFlagsSeen().push_back(GetMessageGuardFlags());
    if (NextHandlerAction())
    {
        // The action is taken out and the slot emptied before the call, so a message delivered
        // while it runs cannot start it again. The explicit nullptr is needed because a moved-from
        // std::function has an unspecified state.
        auto action = std::move(NextHandlerAction());
        NextHandlerAction() = nullptr;
        action(receiver, data);
    }
}

// The single stored Rigidbody field the interpolation tests need. Wrapped in StoredObject and read
// with SafeReadInto, it sets the mode through loading; the mode is 1 unless a test changes it.
struct InterpolatedField
{
    static constexpr const char* kTypeName = "Rigidbody";
    uint8_t interpolate = 1;
    template <class T> void Transfer(T& transfer)
    {
        transfer.Transfer(interpolate, "m_Interpolate");
        transfer.Align();
    }
};

// Matches by object name, so objects sharing a name are counted together.
size_t CountOf(const std::string& receiver, const std::string& message)
{
    size_t count = 0;
    for (const ReceivedMessage& m : Received())
        count += m.receiver == receiver && m.message == message ? 1 : 0;
    return count;
}

// Adds rigidbodies, message recording and a playing world to ColliderFixture. Tests create objects
// through the Make and Add helpers and advance time only by asking for it.
class SteppingFixture : public ColliderFixture
{
protected:
    void SetUp() override
    {
        ColliderFixture::SetUp();
        Rigidbody::InitializeClass();
        // The message handler is global, so the callbacks are registered once per process, by the
        // first test that sets up this fixture.
        static const bool handlers = []
        {
            for (const MessageIdentifier* message : {&kOnCollisionEnter, &kOnCollisionStay, &kOnCollisionExit, &kOnTriggerEnter,
                                                     &kOnTriggerStay, &kOnTriggerExit, &kOnJointBreak})
                GetMessageHandler().RegisterMessageCallback(TypeOf<TestPlainComponent>(), *message, &RecordPhysicsMessage,
                                                            message->GetParameterType());
            // The base SetUp has already made sure a support table exists, built without these
            // callbacks, so it is built again to take them in.
            GetMessageHandler().BuildSupportTable();
            return true;
        }();
        (void)handlers;
        Received().clear();
        GuardFlagsSeen().clear();
        NextHandlerAction() = nullptr;
        // The fixed update steps only while the world counts as playing; the auto-simulation test
        // switches this off itself.
        CacheWorldPlayingFlag(true);
    }

    void TearDown() override
    {
        CacheWorldPlayingFlag(false);
        // An unused action may hold references to locals of the finished test, so it is dropped
        // before the base class destroys the game objects.
        NextHandlerAction() = nullptr;
        ColliderFixture::TearDown();
    }

    // A script on the game object answering the messages' mask bits.
    TestPlainComponent& AddScript(GameObject& gameObject, std::initializer_list<const MessageIdentifier*> handlers)
    {
        TestPlainComponent& script = AddTestComponent<TestPlainComponent>(gameObject);
        SetHandlers(script, handlers);
        return script;
    }

    // Replaces the whole mask instead of adding to it. The mask expresses interest, such as asking
    // for stay reports, and does not filter what the recorder gets: scripts with an empty list
    // still record OnTriggerEnter.
    void SetHandlers(TestPlainComponent& script, std::initializer_list<const MessageIdentifier*> handlers)
    {
        script.supportedMessages = 0;
        for (const MessageIdentifier* message : handlers)
            script.supportedMessages |= MessageMaskOf(*message);
        // The mask was written straight into the component's field, so the game object has to be
        // told to work out its combined set again.
        script.GetGameObject().UpdateSupportedMessages();
    }

    PhysicsSceneData& DefaultScene() { return *GetPhysicsSceneData(m_Manager->GetDefaultPhysicsScene()); }
    // Calls Simulate directly, so it steps whether or not auto simulation is on. Fifty default
    // steps make one second.
    void Step(float seconds = 0.02f) { m_Manager->Simulate(m_Manager->GetDefaultPhysicsScene(), seconds); }

    // A collider without a body, centred on the origin. With a height of 1 its top face lies at y
    // = 0.5.
    BoxCollider& MakeFloor()
    {
        BoxCollider& floor = MakeCollider<BoxCollider>("Floor");
        floor.SetSize(Vector3f(20.0f, 1.0f, 20.0f));
        return floor;
    }

    // The sphere has a radius of 0.5, so a ball lying on MakeFloor's surface has its centre at y =
    // 0.5 + 0.5 = 1.0. Gravity is left at the body's default, and the falling tests depend on
    // that.
    GameObject& MakeBall(const Vector3f& position)
    {
        GameObject& ball = MakeGameObject("Ball", position);
        AddCollider<SphereCollider>(ball);
        AddBody(ball);
        return ball;
    }

    Rigidbody& AddBody(GameObject& gameObject) { return AddTestComponent<Rigidbody>(gameObject); }
};
} // namespace

// A step of exactly zero is refused with the same text as a negative one. The last case has a
// valid length, so only its handle can cause the refusal.
TEST_F(SteppingFixture, RefusedStepsWarnAndChangeNothing)
{
    GameObject& ball = MakeBall(Vector3f(0.0f, 5.0f, 0.0f));
    struct Case
    {
        PhysicsSceneHandle handle;
        float step;
        const char* text;
    };
    const Case cases[] = {
        {0, 0.0f, "Physics.Simulate(...) was called with a negative time. This is not supported therefore the simulation was not run."},
        {0, -1.0f, "Physics.Simulate(...) was called with a negative time. This is not supported therefore the simulation was not run."},
        {77, 0.02f, "Physics.Simulate(...) was called with an invalid scene handle therefore the simulation was not run."},
    };
    for (const Case& c : cases)
    {
        // A new capture for each case makes the expected count of one apply to that call alone.
        LogCapture capture;
        m_Manager->Simulate(c.handle, c.step);
        ASSERT_EQ(capture.Messages().size(), 1u) << c.text;
        EXPECT_EQ(capture.Messages()[0], c.text);
        ExpectVectorNear(ball.GetTransform().GetPosition(), Vector3f(0.0f, 5.0f, 0.0f));
    }
}

TEST_F(SteppingFixture, AnEmptySceneIsNotSteppedAndReportsNothing)
{
    PhysicsSceneData& scene = DefaultScene();
    // A record planted by hand works as a tracer: delivery would empty the list, so finding it
    // still there shows that the step ended earlier.
    PhysicsCollisionRecord& record = scene.m_CollisionRecords.emplace_back();
    record.events = physkit::kEventTouchFound;
    LogCapture capture;
    Step();
    EXPECT_TRUE(capture.Messages().empty());
    EXPECT_EQ(scene.m_CollisionRecords.size(), 1u) << "the empty scene stops before delivery";
    EXPECT_EQ(scene.m_StepLength, 0.0f);
    // The planted record had only its events filled in, so it is removed before anything could try
    // to deliver it.
    scene.m_CollisionRecords.clear();
}

TEST_F(SteppingFixture, ABallFallsOnAFloorAndTellsBothSides)
{
    BoxCollider& floor = MakeFloor();
    AddScript(floor.GetGameObject(), {&kOnCollisionEnter, &kOnCollisionExit});
    GameObject& ball = MakeBall(Vector3f(0.0f, 3.0f, 0.0f));
    TestPlainComponent& script = AddScript(ball, {&kOnCollisionEnter, &kOnCollisionExit});

    // The ball starts 2 units above its resting height and these ten steps cover just 0.2 s, so it
    // is still in free fall and y must drop on every step.
    float previous = 3.0f;
    for (int i = 0; i < 10; ++i)
    {
        Step();
        const float y = ball.GetTransform().GetPosition().y;
        EXPECT_LT(y, previous) << "the transform follows the falling actor";
        previous = y;
    }
    // Another 3 s gives the ball time to land and settle.
    for (int i = 0; i < 150; ++i)
        Step();
    EXPECT_NEAR(ball.GetTransform().GetPosition().y, 1.0f, 0.05f) << "resting on the floor";
    EXPECT_EQ(CountOf("Ball", "OnCollisionEnter"), 1u);
    EXPECT_EQ(CountOf("Floor", "OnCollisionEnter"), 1u);
    EXPECT_EQ(CountOf("Ball", "OnCollisionStay"), 0u) << "no stay handler, no stay reports";
    for (const ReceivedMessage& m : Received())
        EXPECT_EQ(m.argument, m.receiver == "Ball" ? "Floor" : "Ball") << "the other collider by side";

    // The contact already exists when the stay handler is added, so the change of mask has to
    // affect a running pair. A ball at rest may have fallen asleep, and waking it brings the
    // contact back into the simulation.
    SetHandlers(script, {&kOnCollisionEnter, &kOnCollisionExit, &kOnCollisionStay});
    ball.QueryComponent<Rigidbody>()->WakeUp();
    Step();
    Step();
    EXPECT_GE(CountOf("Ball", "OnCollisionStay"), 1u) << "a stay handler asks for persisting contacts";

    // Lifting the ball 5 units clear ends the contact, and the next step must report that once to
    // each side.
    ball.GetTransform().SetPosition(Vector3f(0.0f, 6.0f, 0.0f));
    Step();
    EXPECT_EQ(CountOf("Ball", "OnCollisionExit"), 1u);
    EXPECT_EQ(CountOf("Floor", "OnCollisionExit"), 1u);
    for (uint32_t flags : GuardFlagsSeen())
        EXPECT_NE(flags & kDisallowImmediateDestruction, 0u) << "handlers run under the physics-callback restriction";
    // Outside a handler the bit must be clear again, otherwise later immediate destruction would
    // stay restricted.
    EXPECT_EQ(GetMessageGuardFlags() & kDisallowImmediateDestruction, 0u) << "restored afterwards";
}

// The ball starts 0.2 above its resting height, so it lands within the 30 steps allowed. Its first
// enter handler then calls Simulate while the outer step is still delivering messages.
TEST_F(SteppingFixture, ASimulateFromACollisionHandlerIsRefused)
{
    MakeFloor();
    GameObject& ball = MakeBall(Vector3f(0.0f, 1.2f, 0.0f));
    AddScript(ball, {&kOnCollisionEnter});
    LogCapture capture;
    NextHandlerAction() = [this](Object&, MessageData&) { Step(); };
    // Stops at the first enter, so the counts below describe one landing and one nested call.
    for (int i = 0; i < 30 && CountOf("Ball", "OnCollisionEnter") == 0; ++i)
        Step();
    ASSERT_EQ(CountOf("Ball", "OnCollisionEnter"), 1u);
    // The capture covers the ordinary steps too, so a single message also means that they logged
    // nothing.
    ASSERT_EQ(capture.Messages().size(), 1u);
    EXPECT_EQ(capture.Messages()[0], "Physics.Simulate(...) was called from a physics callback. This is not supported as it can cause many "
                                     "side effects therefore the simulation was not run.");
    // The refused inner call must not leave the scene marked as stepping, or later steps would be
    // affected.
    EXPECT_FALSE(DefaultScene().m_InStep);
}

// The two boxes are 3 units apart and never touch. The report is passed to the scene's callback
// receiver by hand, which allows found and lost to be set in a single pair.
TEST_F(SteppingFixture, FoundAndLostInOneRecordSendEnterBeforeExitToBothSides)
{
    MakeFloor();
    BoxCollider& a = MakeCollider<BoxCollider>("A", Vector3f(0.0f, 5.0f, 0.0f));
    BoxCollider& b = MakeCollider<BoxCollider>("B", Vector3f(0.0f, 8.0f, 0.0f));
    AddScript(a.GetGameObject(), {&kOnCollisionEnter});
    AddScript(b.GetGameObject(), {&kOnCollisionEnter});
    physkit::ContactPairHeader header;
    header.actors[0] = a.GetShape()->GetActor();
    header.actors[1] = b.GetShape()->GetActor();
    physkit::ContactPair pair;
    pair.shapes[0] = a.GetShape();
    pair.shapes[1] = b.GetShape();
    pair.events = physkit::kEventTouchFound | physkit::kEventTouchLost;
    DefaultScene().m_CallbackReceiver->OnContact(header, &pair, 1);
    // No step runs, so the four messages can come only from the hand-made record. Both sides hear
    // enter before either hears exit, and exit arrives although the scripts listed only enter.
    DefaultScene().DeliverReports();
    ASSERT_EQ(Received().size(), 4u);
    EXPECT_EQ(Received()[0].receiver + Received()[0].message, "AOnCollisionEnter");
    EXPECT_EQ(Received()[1].receiver + Received()[1].message, "BOnCollisionEnter");
    EXPECT_EQ(Received()[2].receiver + Received()[2].message, "AOnCollisionExit");
    EXPECT_EQ(Received()[3].receiver + Received()[3].message, "BOnCollisionExit");
    EXPECT_TRUE(DefaultScene().m_CollisionRecords.empty());
}

TEST_F(SteppingFixture, OverlappingTriggersEnterStayWhenAskedAndForgetDisabledColliders)
{
    BoxCollider& a = MakeCollider<BoxCollider>("A");
    a.SetIsTrigger(true);
    GameObject& holder = MakeGameObject("B", Vector3f(0.5f, 0.0f, 0.0f));
    AddCollider<BoxCollider>(holder);
    Rigidbody& body = AddBody(holder);
    // Without gravity the body stays inside the trigger for all the steps below.
    body.SetUseGravity(false);
    TestPlainComponent& script = AddScript(holder, {});
    AddScript(a.GetGameObject(), {});

    Step();
    EXPECT_EQ(CountOf("A", "OnTriggerEnter"), 1u);
    EXPECT_EQ(CountOf("B", "OnTriggerEnter"), 1u);
    for (const ReceivedMessage& m : Received())
        EXPECT_EQ(m.argument, m.receiver == "A" ? "B" : "A");
    Step();
    EXPECT_EQ(CountOf("A", "OnTriggerStay"), 0u) << "nobody asked for stay messages";

    // The pair entered before this handler existed, yet each of the next two steps must give one
    // stay message, making the total of 2.
    SetHandlers(script, {&kOnTriggerStay});
    Step();
    Step();
    EXPECT_EQ(CountOf("B", "OnTriggerStay"), 2u) << "a stay handler added later starts stay messages";

    a.SetEnabled(false);
    Step();
    Step();
    EXPECT_EQ(CountOf("A", "OnTriggerExit"), 0u);
    EXPECT_EQ(CountOf("B", "OnTriggerExit"), 0u) << "a disabled collider's pairs are forgotten without exit";
    // The total is still 2, so the two steps after disabling the trigger sent no further stay
    // messages.
    EXPECT_EQ(CountOf("B", "OnTriggerStay"), 2u);
    EXPECT_TRUE(DefaultScene().m_TriggerStayPairs.pairs.empty());
}

// All four boxes lie within the trigger, giving four stay pairs. The handler for the first one
// deactivates every box, which removes pairs from the set while it is being walked.
TEST_F(SteppingFixture, AStayHandlerDeactivatingTheOtherObjectDoesNotDisturbTheWalk)
{
    BoxCollider& trigger = MakeCollider<BoxCollider>("Trigger");
    trigger.SetIsTrigger(true);
    AddScript(trigger.GetGameObject(), {&kOnTriggerStay});
    std::vector<GameObject*> others;
    for (int i = 0; i < 4; ++i)
    {
        GameObject& other = MakeGameObject("Other", Vector3f(0.2f * float(i), 0.0f, 0.0f));
        AddCollider<BoxCollider>(other);
        AddBody(other).SetUseGravity(false);
        others.push_back(&other);
    }
    Step();
    ASSERT_EQ(DefaultScene().m_TriggerStayPairs.pairs.size(), 4u);
    // Drops the messages of the first step, so the count below covers only the step in which the
    // action runs.
    Received().clear();
    NextHandlerAction() = [&others](Object&, MessageData&)
    {
        for (GameObject* other : others)
            other->Deactivate();
    };
    Step();
    // One message out of four pairs: the walk has to notice that the other three were forgotten
    // and skip them.
    EXPECT_EQ(CountOf("Trigger", "OnTriggerStay"), 1u) << "the forgotten pairs get no more stay messages";
    EXPECT_TRUE(DefaultScene().m_TriggerStayPairs.pairs.empty());
    EXPECT_TRUE(DefaultScene().m_DeferredStayInserts.empty());
    for (GameObject* other : others)
        other->Activate();
}

TEST_F(SteppingFixture, ATriggerTouchingAChildColliderReachesTheBodyAndOnlyATriggerChild)
{
    BoxCollider& trigger = MakeCollider<BoxCollider>("Trigger");
    trigger.SetIsTrigger(true);
    AddScript(trigger.GetGameObject(), {});
    GameObject& root = MakeGameObject("Body", Vector3f(0.0f, 0.0f, 3.0f));
    AddBody(root).SetUseGravity(false);
    // A child's position is local, so z = 3 - 3 = 0 puts the solid box on the trigger at the
    // origin while its body's own object stays 3 units away.
    GameObject& solid = MakeGameObject("Solid", Vector3f(0.0f, 0.0f, -3.0f), &root);
    AddCollider<BoxCollider>(solid);
    AddScript(root, {});
    AddScript(solid, {});
    Step();
    EXPECT_EQ(CountOf("Trigger", "OnTriggerEnter"), 1u);
    EXPECT_EQ(CountOf("Body", "OnTriggerEnter"), 1u);
    EXPECT_EQ(CountOf("Solid", "OnTriggerEnter"), 0u) << "a solid child is reached through its body only";

    // A trigger child of a body touching a solid collider: the child, its body
    // and the solid one hear it.
    Received().clear();
    // Placed at x = 20 so that the second group cannot touch the first, whose trigger and body are
    // still in the scene.
    BoxCollider& target = MakeCollider<BoxCollider>("Target", Vector3f(20.0f, 0.0f, 0.0f));
    AddScript(target.GetGameObject(), {});
    GameObject& root2 = MakeGameObject("Body2", Vector3f(20.0f, 0.0f, 3.0f));
    AddBody(root2).SetUseGravity(false);
    GameObject& child = MakeGameObject("TriggerChild", Vector3f(0.0f, 0.0f, -3.0f), &root2);
    AddCollider<SphereCollider>(child).SetIsTrigger(true);
    AddScript(root2, {});
    AddScript(child, {});
    Step();
    EXPECT_EQ(CountOf("Target", "OnTriggerEnter"), 1u);
    EXPECT_EQ(CountOf("Body2", "OnTriggerEnter"), 1u);
    EXPECT_EQ(CountOf("TriggerChild", "OnTriggerEnter"), 1u);
}

namespace
{
// Stands in for the joint services with one known joint. Once destroyed, the joint no longer
// resolves and has no game object, so a message can reach its object only if it is sent before the
// destruction.
class TestJointSeam : public PhysicsJointServices
{
public:
    bool Resolves(InstanceID joint) override { return joint == kJoint && !destroyed; }
    GameObject* GetGameObject(InstanceID joint) override { return Resolves(joint) ? gameObject : nullptr; }
    // The same force for any joint; it reaches the handler as the float parameter and is recorded
    // as "250".
    float GetLastConstraintForceMagnitude(InstanceID) override { return 250.0f; }
    void DestroyImmediate(InstanceID) override { destroyed = true; }

    static constexpr InstanceID kJoint = 4242;
    GameObject* gameObject = nullptr;
    bool destroyed = false;
};
} // namespace

// The broken joint is queued by hand and delivered without a step, first on an active object and
// then on an inactive one. Destruction must happen both times; only the message depends on the
// active state.
TEST_F(SteppingFixture, ABrokenJointTellsItsActiveGameObjectAndIsDestroyed)
{
    Seam<PhysicsJointServices>::ScopedOverride physicsJointServices;
    TestJointSeam seam;
    physicsJointServices.Install(&seam);
    for (const bool active : {true, false})
    {
        Received().clear();
        GameObject& gameObject = MakeGameObject("Jointed");
        AddScript(gameObject, {});
        if (!active)
            gameObject.Deactivate();
        seam.gameObject = &gameObject;
        // The previous pass destroyed the joint, so it has to resolve again before it is queued.
        seam.destroyed = false;
        DefaultScene().m_BrokenJoints.push_back(TestJointSeam::kJoint);
        DefaultScene().DeliverReports();
        if (active)
        {
            ASSERT_EQ(Received().size(), 1u);
            EXPECT_EQ(Received()[0].message, "OnJointBreak");
            EXPECT_EQ(Received()[0].argument, "250");
        }
        else
        {
            EXPECT_TRUE(Received().empty()) << "an inactive joint gets nothing";
        }
        EXPECT_TRUE(seam.destroyed) << "destroyed in the same step";
        EXPECT_TRUE(DefaultScene().m_BrokenJoints.empty());
    }
    // Locals are destroyed in reverse order, so the seam would go before the override that points
    // to it; it is therefore uninstalled while still alive.
    physicsJointServices.Install(nullptr);
}

// Covers two ways in which the fixed update does not step: auto simulation off, and a world that
// is not playing. In the second case moved transforms must still reach the kit so that queries see
// them.
TEST_F(SteppingFixture, AutoSimulationAndPlayingDecideWhatTheFixedUpdateDoes)
{
    GameObject& ball = MakeBall(Vector3f(0.0f, 5.0f, 0.0f));
    BoxCollider& box = MakeCollider<BoxCollider>("Box", Vector3f(10.0f, 0.0f, 0.0f));

    m_Manager->SetAutoSimulation(false);
    PhysicsFixedUpdateSystem();
    ExpectVectorNear(ball.GetTransform().GetPosition(), Vector3f(0.0f, 5.0f, 0.0f));
    Step();
    EXPECT_LT(ball.GetTransform().GetPosition().y, 5.0f) << "explicit steps still move it";

    CacheWorldPlayingFlag(false);
    m_Manager->SetAutoSimulation(true);
    // Read after the explicit step and compared exactly, since without a step nothing may write
    // the ball's transform.
    const float y = ball.GetTransform().GetPosition().y;
    box.GetGameObject().GetTransform().SetPosition(Vector3f(10.0f, 2.0f, 0.0f));
    PhysicsFixedUpdateSystem();
    EXPECT_EQ(ball.GetTransform().GetPosition().y, y) << "not playing: no step";
    EXPECT_EQ(RaycastCollider(Vector3f(10.0f, 10.0f, 0.0f), Vector3f(10.0f, -10.0f, 0.0f)), &box);
    // The ray above runs down the whole column at x = 10 and would meet the box at its old height
    // as well, so the actor's pose is what proves the move from y = 0 to y = 2.
    ExpectVectorNear(box.GetShape()->GetActor()->GetGlobalPose().p, Vector3f(10.0f, 2.0f, 0.0f));
}

// A frame with a fixed step resets interpolated bodies first: a collider a
// script moved since the last step (no interpolated body in the scene) is
// where the kit finds it afterwards, and stays found after the step.
TEST_F(SteppingFixture, TheInterpolationResetKeepsAScriptsColliderMove)
{
    BoxCollider& box = MakeCollider<BoxCollider>("Box", Vector3f(2.0f, 0.0f, 0.0f));
    // Flushes the changes from creating the box, leaving the move to x = -4 as the only one
    // pending when the reset runs.
    m_Manager->SyncTransforms();
    box.GetGameObject().GetTransform().SetPosition(Vector3f(-4.0f, 0.0f, 0.0f));
    m_Manager->ResetInterpolatedTransformPositions();
    ExpectVectorNear(box.GetShape()->GetActor()->GetGlobalPose().p, Vector3f(-4.0f, 0.0f, 0.0f));
    Step();
    EXPECT_EQ(RaycastCollider(Vector3f(-4.0f, 10.0f, 0.0f), Vector3f(-4.0f, -10.0f, 0.0f)), &box);
    // The old place must be empty as well, which shows that the scene's query data moved along
    // with the actor's pose.
    EXPECT_EQ(RaycastCollider(Vector3f(2.0f, 10.0f, 0.0f), Vector3f(2.0f, -10.0f, 0.0f)), nullptr);
}

TEST_F(SteppingFixture, SynchronisationPushesMovedTransformsOnly)
{
    BoxCollider& box = MakeCollider<BoxCollider>("Box");
    box.GetGameObject().GetTransform().SetPosition(Vector3f(0.0f, 4.0f, 0.0f));
    m_Manager->SyncTransforms();
    ExpectVectorNear(box.GetShape()->GetActor()->GetGlobalPose().p, Vector3f(0.0f, 4.0f, 0.0f));

    GameObject& ball = MakeBall(Vector3f(0.0f, 10.0f, 0.0f));
    Rigidbody& body = *ball.QueryComponent<Rigidbody>();
    for (const bool autoSync : {false, true})
    {
        m_Manager->SetAutoSyncTransforms(autoSync);
        // Each pass uses its own x. The first ends with a sync that puts the body at 2, so reading
        // 3 in the second can only come from auto sync picking up the new move.
        const Vector3f moved(autoSync ? 3.0f : 2.0f, 10.0f, 0.0f);
        ball.GetTransform().SetPosition(moved);
        if (autoSync)
            ExpectVectorNear(body.GetPosition(), moved);
        else
            EXPECT_NE(body.GetPosition().x, moved.x) << "without auto sync the body has not seen the move";
        m_Manager->SyncTransforms();
    }

    // The step moves the falling ball and writes its transform. If that write counted as a change
    // for the bodyT system, the next sync would push physics' own result back into the body.
    Step();
    EXPECT_FALSE(GetTransformChangeDispatch().HasChanges(uint64_t(1) << GetPhysicsTransformSystems().bodyT))
        << "poses written by physics are not pushed back";
}

TEST_F(SteppingFixture, ReparentingAColliderUnderABodyReattachesIt)
{
    GameObject& root = MakeGameObject("Body", Vector3f(0.0f, 5.0f, 0.0f));
    Rigidbody& body = AddBody(root);
    BoxCollider& box = MakeCollider<BoxCollider>("Box", Vector3f(0.0f, 5.0f, 1.0f));
    EXPECT_NE(box.GetShape()->GetActor(), static_cast<physkit::Actor*>(body.GetActor()));
    // No step or sync follows, so the shape must move to the body's actor during the parent change
    // itself.
    box.GetGameObject().GetTransform().SetParent(&root.GetTransform(), kWorldPositionStays);
    EXPECT_EQ(box.GetShape()->GetActor(), static_cast<physkit::Actor*>(body.GetActor()));
    // systemChanged holds one bit per change system for each transform. The colliderTR bit must be
    // clear, so no collider move is left pending from the reparenting.
    EXPECT_FALSE(box.GetGameObject().GetTransform().GetTransformAccess().hierarchy->systemChanged
                     [box.GetGameObject().GetTransform().GetTransformAccess().index] &
                 (uint64_t(1) << GetPhysicsTransformSystems().colliderTR));
}

// The parent falls while the child's actor, without gravity, does not fall with it. Writing the
// parent's transform drags the child's along, so the child must be written afterwards: in the
// other order a child written at y = 7 would end up lower by the parent's last move.
TEST_F(SteppingFixture, WriteBackGoesParentFirst)
{
    GameObject& parent = MakeGameObject("Parent", Vector3f(0.0f, 10.0f, 0.0f));
    AddCollider<BoxCollider>(parent);
    Rigidbody& parentBody = AddBody(parent);
    GameObject& child = MakeGameObject("Child", Vector3f(0.0f, -3.0f, 0.0f), &parent);
    AddCollider<SphereCollider>(child);
    Rigidbody& childBody = AddBody(child);
    childBody.SetUseGravity(false);
    EXPECT_EQ(childBody.GetParentBody(), &parentBody);
    for (int i = 0; i < 5; ++i)
        Step();
    // Written after its parent moved it along, the child stays where its actor is.
    ExpectVectorNear(child.GetTransform().GetPosition(), childBody.GetActor()->GetGlobalPose().p);
    EXPECT_LT(parent.GetTransform().GetPosition().y, 10.0f);
}

TEST_F(SteppingFixture, ASleepingChildUnderAnAwakeParentBodyIsStillWritten)
{
    GameObject& parent = MakeGameObject("Parent", Vector3f(0.0f, 10.0f, 0.0f));
    AddCollider<BoxCollider>(parent);
    Rigidbody& parentBody = AddBody(parent);
    GameObject& child = MakeGameObject("Child", Vector3f(0.0f, -3.0f, 0.0f), &parent);
    // The body before the collider, so that the sphere is made on the
    // child's own actor.
    Rigidbody& childBody = AddBody(child);
    AddCollider<SphereCollider>(child);
    Step();
    childBody.GetActor()->PutToSleep();
    // Taken after the first step, in which the child could still move; from here on its actor
    // should not.
    const Vector3f asleepAt = childBody.GetActor()->GetGlobalPose().p;
    for (int i = 0; i < 3; ++i)
        Step();
    ASSERT_TRUE(childBody.GetActor()->IsSleeping());
    ASSERT_FALSE(parentBody.GetActor()->IsSleeping());
    // The parent's write-back carried the child's transform down with it; the
    // child's own write-back put it back where its sleeping actor is.
    EXPECT_LT(parent.GetTransform().GetPosition().y, 9.99f);
    ExpectVectorNear(child.GetTransform().GetPosition(), asleepAt);

    // Both asleep: the child is left alone, wherever its transform is.
    parentBody.GetActor()->PutToSleep();
    // The parent has fallen since the start, so the local offset of -3 now gives a world position
    // different from the sleeping actor's. A write-back would therefore show as a change.
    child.GetTransform().SetLocalPosition(Vector3f(0.0f, -3.0f, 0.0f));
    const Vector3f moved = child.GetTransform().GetPosition();
    m_Manager->SetAutoSyncTransforms(false);
    // Dropping the pending change keeps the step from pushing the new transform into the actor, so
    // only the write-back is being tested.
    ClearPhysicsTransformChanges();
    Step();
    ExpectVectorNear(child.GetTransform().GetPosition(), moved);
}

TEST_F(SteppingFixture, PreviousPosesOfAThousandBodiesCompleteWithoutWorkers)
{
    MakeFloor();
    std::vector<Rigidbody*> bodies;
    StoredObject<InterpolatedField> stored;
    stored.version = 2;
    for (int i = 0; i < 1000; ++i)
    {
        // Rows of 30 bodies, 2 units apart. Body 999 has column 9 and row 33, so it starts at x =
        // 9 * 2 - 30 = -12 and y = 3 + 33 * 2 = 69.
        GameObject& gameObject = MakeGameObject("Body", Vector3f(float(i % 30) * 2.0f - 30.0f, 3.0f + float(i / 30) * 2.0f, 0.0f));
        Rigidbody& body = AddBody(gameObject);
        SafeReadInto(stored, body);
        // Loading changes the setting on a body that is already active; the off and on cycle
        // enters it again, and the scene then lists it as interpolated.
        gameObject.Deactivate();
        gameObject.Activate();
        bodies.push_back(&body);
    }
    ASSERT_EQ(DefaultScene().m_InterpolatedBodies.size_slow(), 1000u);
    JobRange ranges[kMaxJobRanges];
    const int jobs = SplitIntoJobRanges(ranges, 1000, 256);
    // Each range holds at least 256 bodies, except that the last may take a smaller remainder.
    for (int i = 0; i < jobs; ++i)
        EXPECT_TRUE(ranges[i].count >= 256 || i == jobs - 1);
    const physkit::Pose before = bodies[999]->GetActor()->GetGlobalPose();
    Step();
    // The previous pose must be the one from before the step, so it has to be stored before the
    // simulation moves the falling body.
    ExpectVectorNear(bodies[999]->GetInterpolationInfo()->previousPosition, before.p);
    EXPECT_FALSE(bodies[999]->GetInterpolationInfo()->skip);
}

// The source of a move decides how a kinematic body follows it. An animated move becomes a target
// for the kit and leaves the actor where it is, while a script's move places the actor there at
// once.
TEST_F(SteppingFixture, AKinematicBodyFollowsAnimationByTargetAndScriptsByTeleport)
{
    GameObject& gameObject = MakeGameObject("Kinematic", Vector3f(0.0f, 2.0f, 0.0f));
    AddCollider<BoxCollider>(gameObject);
    Rigidbody& body = AddBody(gameObject);
    body.SetIsKinematic(true);
    m_Manager->SyncTransforms();
    Transform& transform = gameObject.GetTransform();

    // Animation in step with physics marks its moves with change kind 64.
    transform.SetPosition(Vector3f(1.0f, 2.0f, 0.0f));
    const TransformAccess access = transform.GetTransformAccess();
    // Assigned and not or-ed, so the bits SetPosition set for other systems disappear and the move
    // looks purely animated. The hierarchy is then queued so that the dispatch visits it.
    access.hierarchy->systemChanged[access.index] = uint64_t(1) << GetPhysicsTransformSystems().bodyAnimation;
    GetTransformChangeDispatch().QueueHierarchy(transform);
    m_Manager->SyncTransforms();
    // No step has run, so the actor is still at x = 0 and only its target is at x = 1.
    ExpectVectorNear(body.GetActor()->GetGlobalPose().p, Vector3f(0.0f, 2.0f, 0.0f));
    physkit::Pose target;
    ASSERT_TRUE(body.GetActor()->GetKinematicTarget(target));
    ExpectVectorNear(target.p, Vector3f(1.0f, 2.0f, 0.0f));

    transform.SetPosition(Vector3f(3.0f, 2.0f, 0.0f));
    m_Manager->SyncTransforms();
    ExpectVectorNear(body.GetActor()->GetGlobalPose().p, Vector3f(3.0f, 2.0f, 0.0f));
}

namespace
{
// The time manager takes a plain function as its clock, so the value lives outside the test. It
// stays at 10.0, and the tests shift m_StepTime instead of letting time pass.
double s_SteppingClock = 0.0;
double SteppingClock()
{
    return s_SteppingClock;
}
} // namespace

// Mode 1 blends between the poses before and after the last step, and mode 2 carries on from the
// latest pose by velocity. Both run on the same body, which is put back at the origin after each
// pass.
TEST_F(SteppingFixture, InterpolationClampsExtrapolatesAndSkipsTeleportedBodies)
{
    TimeManager* time = Make<TimeManager>();
    time->Reset();
    s_SteppingClock = 10.0;
    time->SetRealtimeClock(&SteppingClock);
    time->ResetTime();
    StoredObject<InterpolatedField> stored;
    stored.version = 2;

    GameObject& gameObject = MakeGameObject("Moving");
    AddCollider<SphereCollider>(gameObject);
    Rigidbody& body = AddBody(gameObject);
    body.SetUseGravity(false);
    for (const uint8_t mode : {uint8_t(1), uint8_t(2)})
    {
        stored.fields.interpolate = mode;
        SafeReadInto(stored, body);
        gameObject.Deactivate();
        gameObject.Activate();
        ASSERT_NE(body.GetInterpolationInfo(), nullptr);
        body.SetVelocity(Vector3f(1.0f, 0.0f, 0.0f));
        const physkit::Pose before = body.GetActor()->GetGlobalPose();
        Step();
        const physkit::Pose after = body.GetActor()->GetGlobalPose();
        ASSERT_GT(after.p.x, before.p.x);
        PhysicsSceneData& scene = DefaultScene();
        Transform& transform = gameObject.GetTransform();

        // A step time 5 s ahead of the current time makes the blend factor negative.
        scene.m_StepTime = time->GetCurTime() + 5.0;
        m_Manager->InterpolateTransforms();
        if (mode == 1)
            ExpectVectorNear(transform.GetPosition(), before.p); // t below 0 is held at 0
        scene.m_StepTime = time->GetCurTime() - 5.0;
        m_Manager->InterpolateTransforms();
        if (mode == 1)
        {
            ExpectVectorNear(transform.GetPosition(), after.p); // t above 1 is held at 1
        }
        else
        {
            // The velocity is 1 unit per second along x and the step lies 5 s back, so the
            // extrapolated position is 5 units beyond the pose after the step.
            ExpectVectorNear(transform.GetPosition(), after.p + Vector3f(5.0f, 0.0f, 0.0f), 1e-3f);
            const Quaternionf rotation = transform.GetRotation();
            // A quaternion and its negative describe the same rotation, so the absolute value of
            // the dot product is compared with 1.
            EXPECT_NEAR(std::abs(Dot(rotation, after.q)), 1.0f, 1e-5f) << "no angular velocity keeps the rotation";
        }

        const Vector3f held = transform.GetPosition();
        // Moves the body directly, so blending from the stored poses would no longer make sense.
        // The transform must keep its last shown position and not jump towards x = -20.
        body.SetPosition(Vector3f(-20.0f, 0.0f, 0.0f));
        m_Manager->InterpolateTransforms();
        // A teleported body waits for the next step.
        ExpectVectorNear(transform.GetPosition(), held);
        m_Manager->ResetInterpolatedTransformPositions();
        body.SetPosition(Vector3f::zero);
        m_Manager->SyncTransforms();
    }
}
