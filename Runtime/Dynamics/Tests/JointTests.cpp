/*
 * Puts a FixedJoint on a body and checks the kit joint behind it: its local frames and actors, its
 * lifetime across deactivation, and how it breaks. The fixture advances the default physics scene
 * on request, so loads and falls appear only after a step. Break messages arrive in a plain
 * callback and collect in one list shared by the callback and the tests. Log output is caught by a
 * LogCapture that must be constructed before the calls it watches. One test redirects the lookup
 * from scene to physics scene to place a body elsewhere.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"
#include "Runtime/Dynamics/Joint.h"
#include "Runtime/Dynamics/PhysicsMessages.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/Tests/PhysicsTestSupport.h"
#include "Runtime/Transform/Transform.h"

using namespace physicstests;

namespace
{
// One received break message. The receiver is kept by name, so a record stays readable after the
// component or its game object is gone.
struct BreakRecord
{
    std::string receiver;
    float force;
};

// The list outlives a single test, so it has to be emptied before its size is compared.
std::vector<BreakRecord>& Breaks()
{
    static std::vector<BreakRecord> breaks;
    return breaks;
}

// The downcast relies on the registration in SetUp, which names TestBehaviour as the receiving
// type. The force is the float payload of the message.
void RecordJointBreak(void*, Object& receiver, int32_t, MessageData& data)
{
    Breaks().push_back({static_cast<Component&>(receiver).GetGameObject().GetName(), data.floatValue});
}

class JointFixture : public ColliderFixture
{
protected:
    void SetUp() override
    {
        ColliderFixture::SetUp();
        Rigidbody::InitializeClass();
        Joint::InitializeClass();
        // A function static, so the callback is registered once per process and not again for the
        // next test. The support table is built after the registration, so that it takes the new
        // callback into account.
        static const bool handlers = []
        {
            GetMessageHandler().RegisterMessageCallback(TypeOf<TestBehaviour>(), kOnJointBreak, &RecordJointBreak,
                                                        kOnJointBreak.GetParameterType());
            GetMessageHandler().BuildSupportTable();
            return true;
        }();
        (void)handlers;
        Breaks().clear();
    }

    // The base teardown comes first, so the class state of Joint is still there for anything the
    // base destroys.
    void TearDown() override
    {
        ColliderFixture::TearDown();
        Joint::CleanupClass();
    }

    // A step is 0.02 s of simulated time: Step(30) covers 0.6 s and Step(100) covers 2 s.
    void Step(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            m_Manager->Simulate(m_Manager->GetDefaultPhysicsScene(), 0.02f);
    }

    // Gravity stays on for these bodies. The tests use it as the load a joint has to carry.
    GameObject& MakeBody(const char* name, const Vector3f& position)
    {
        GameObject& gameObject = MakeGameObject(name, position);
        AddCollider<SphereCollider>(gameObject);
        AddTestComponent<Rigidbody>(gameObject);
        return gameObject;
    }

    FixedJoint& AddJoint(GameObject& gameObject) { return AddTestComponent<FixedJoint>(gameObject); }
};
} // namespace

TEST_F(JointFixture, AJointWithoutConnectedBodyHoldsItsBodyWhereItWas)
{
    GameObject& body = MakeBody("Held", Vector3f(2, 5, 0));
    FixedJoint& joint = AddJoint(body);
    ASSERT_NE(joint.GetKitJoint(), nullptr);
    EXPECT_EQ(joint.GetKitJoint()->userData, &joint);
    Vector3f anchor, axis, normal;
    // With nothing set, the anchor is the body's origin, so its world point is the body's
    // position, and the axis and normal are world x and y.
    joint.CalculateGlobalHingeSpace(anchor, axis, normal);
    ExpectVectorNear(anchor, Vector3f(2, 5, 0));
    ExpectVectorNear(axis, Vector3f(1, 0, 0));
    ExpectVectorNear(normal, Vector3f(0, 1, 0));
    // Frame 0 is relative to the joint's own body, hence the identity pose while frame 1 holds the
    // position.
    const physkit::Pose frame0 = joint.GetKitJoint()->GetLocalPose(0);
    EXPECT_NEAR(frame0.q.w, 1.0f, 1e-6f);
    ExpectVectorNear(frame0.p, Vector3f::zero);
    // Frame 1 is a world frame at the anchor's world point.
    ExpectVectorNear(joint.GetKitJoint()->GetLocalPose(1).p, Vector3f(2, 5, 0));

    // In two seconds a free body would fall by many metres, so staying within a millimetre shows
    // that the joint carries it.
    Step(100);
    ExpectVectorNear(body.GetTransform().GetPosition(), Vector3f(2, 5, 0), 1e-3f);
}

TEST_F(JointFixture, AShortAxisIsTheXAxis)
{
    FixedJoint& joint = AddJoint(MakeBody("Body", Vector3f::zero));
    // About 0.0022 long, which counts as no direction. Normalizing it would give roughly (0.45,
    // 0.89, 0), so a result of x can't be mistaken for that.
    joint.SetAxis(Vector3f(0.001f, 0.002f, 0.0f));
    Vector3f anchor, axis, normal;
    joint.CalculateGlobalHingeSpace(anchor, axis, normal);
    ExpectVectorNear(axis, Vector3f(1, 0, 0));
    // A usable axis is normalized: length 3 along z comes out as length 1.
    joint.SetAxis(Vector3f(0, 0, 3));
    joint.CalculateGlobalHingeSpace(anchor, axis, normal);
    ExpectVectorNear(axis, Vector3f(0, 0, 1));
}

TEST_F(JointFixture, ConnectingRefusesTheOwnBodyAndKeepsTheOldConnection)
{
    GameObject& a = MakeBody("A", Vector3f(0, 5, 0));
    GameObject& b = MakeBody("B", Vector3f(0, 3, 0));
    FixedJoint& joint = AddJoint(a);
    Rigidbody& bodyB = *b.QueryComponent<Rigidbody>();
    LogCapture capture;
    joint.SetConnectedBody(bodyB.GetInstanceID());
    EXPECT_EQ(joint.GetConnectedBodyID(), bodyB.GetInstanceID());
    physkit::Actor* actors[2] = {};
    // Actor 0 is the joint's own body and actor 1 the connected one. The anchor's world point (0,
    // 5, 0) seen from B at (0, 3, 0) is (0, 2, 0).
    joint.GetKitJoint()->GetActors(actors[0], actors[1]);
    EXPECT_EQ(actors[0], a.QueryComponent<Rigidbody>()->GetActor());
    EXPECT_EQ(actors[1], bodyB.GetActor());
    // The connected anchor follows the anchor into B's space.
    ExpectVectorNear(joint.GetConnectedAnchor(), Vector3f(0, 2, 0));

    // Repeating the current connection is accepted silently, so the capture is still empty for the
    // refusal below.
    joint.SetConnectedBody(bodyB.GetInstanceID());
    EXPECT_EQ(capture.Count(), 0u);

    joint.SetConnectedBody(a.QueryComponent<Rigidbody>()->GetInstanceID());
    ASSERT_EQ(capture.Messages().size(), 1u);
    EXPECT_EQ(capture.Messages()[0], "A joint can't connect the body to itself.");
    EXPECT_EQ(joint.GetConnectedBodyID(), bodyB.GetInstanceID());

    // The pair keeps its distance as both fall.
    Step(30);
    // Proves that the pair really moves. Two bodies at rest would pass the distance check as well.
    EXPECT_LT(a.GetTransform().GetPosition().y, 4.9f);
    EXPECT_NEAR(a.GetTransform().GetPosition().y - b.GetTransform().GetPosition().y, 2.0f, 5e-3f);
}

TEST_F(JointFixture, DeactivationReleasesTheKitJointAndActivationMakesANewOne)
{
    GameObject& body = MakeBody("Body", Vector3f(0, 5, 0));
    FixedJoint& joint = AddJoint(body);
    ASSERT_NE(joint.GetKitJoint(), nullptr);
    Rigidbody& rigidbody = *body.QueryComponent<Rigidbody>();
    // Put to sleep beforehand, so that the IsSleeping check after activation can fail.
    rigidbody.GetActor()->PutToSleep();
    body.Deactivate();
    EXPECT_EQ(joint.GetKitJoint(), nullptr);
    EXPECT_TRUE(joint.AreFramesPending());
    // Setters on an inactive game object only store.
    joint.SetAnchor(Vector3f(0, 1, 0));
    EXPECT_EQ(joint.GetKitJoint(), nullptr);
    body.Activate();
    ASSERT_NE(joint.GetKitJoint(), nullptr);
    EXPECT_FALSE(joint.AreFramesPending());
    EXPECT_FALSE(rigidbody.IsSleeping());
    // Frame 0 takes the anchor stored while inactive, and frame 1 its world point: body height 5
    // plus anchor 1 gives 6.
    ExpectVectorNear(joint.GetKitJoint()->GetLocalPose(0).p, Vector3f(0, 1, 0));
    ExpectVectorNear(joint.GetKitJoint()->GetLocalPose(1).p, Vector3f(0, 6, 0));
}

TEST_F(JointFixture, AJointOnAnInactiveGameObjectHasNoKitJoint)
{
    GameObject& body = MakeBody("Body", Vector3f(0, 5, 0));
    body.Deactivate();
    FixedJoint& joint = AddJoint(body);
    // Both ways of making a kit joint are tried on the inactive object: the awake call here and a
    // setter below.
    joint.AwakeAfterLoad(kAwakeCreated);
    EXPECT_EQ(joint.GetKitJoint(), nullptr);
    joint.SetConnectedBody(kInstanceIDNone);
    EXPECT_EQ(joint.GetKitJoint(), nullptr);
}

TEST_F(JointFixture, AJointWithoutARigidbodyMakesNoKitJointAndSaysNothing)
{
    // Capturing starts before the joint is added, so a message from adding it would count too.
    LogCapture capture;
    GameObject& gameObject = MakeGameObject("Plain", Vector3f::zero);
    FixedJoint& joint = AddJoint(gameObject);
    joint.AwakeAfterLoad(kAwakeCreated);
    EXPECT_EQ(joint.GetKitJoint(), nullptr);
    EXPECT_EQ(capture.Count(), 0u);
}

TEST_F(JointFixture, FiniteLimitsBreakAndTheComponentIsGoneAfterTheReports)
{
    struct Case
    {
        float force;
        bool breaks;
    };
    for (const Case c : {Case{INFINITY, false}, Case{3.0f, true}})
    {
        SCOPED_TRACE(c.force);
        Breaks().clear();
        GameObject& body = MakeBody("Loaded", Vector3f(0, 5, 0));
        AddTestComponent<TestBehaviour>(body);
        // Under ordinary gravity a mass of 2 loads the joint with about 2 * 9.81 = 19.6, well
        // above the limit of 3 and never above infinity.
        body.QueryComponent<Rigidbody>()->SetMass(2.0f);
        FixedJoint& joint = AddJoint(body);
        joint.SetBreakForce(c.force);
        // Taken before stepping, because a break destroys the component and leaves the reference
        // dangling. From then on the lookup by ID tells whether it still exists.
        const InstanceID id = joint.GetInstanceID();
        Step(5);
        if (c.breaks)
        {
            ASSERT_EQ(Breaks().size(), 1u);
            EXPECT_EQ(Breaks()[0].receiver, "Loaded");
            EXPECT_GT(Breaks()[0].force, 3.0f);
            EXPECT_EQ(InstanceIDToObjectIfLoaded(id), nullptr);
        }
        else
        {
            EXPECT_TRUE(Breaks().empty());
            ASSERT_EQ(InstanceIDToObjectIfLoaded(id), &joint);
            ExpectVectorNear(body.GetTransform().GetPosition(), Vector3f(0, 5, 0), 1e-3f);
        }
    }
}

TEST_F(JointFixture, ConsistencyClampsTheMassScales)
{
    FixedJoint& joint = AddJoint(MakeBody("Body", Vector3f::zero));
    struct Case
    {
        float stored;
        float read;
    };
    // NaN and negative scales become 0, infinity becomes the largest finite float, and 2.5 passes
    // unchanged. The results are exact values, so they are compared without a tolerance.
    for (const Case c : {Case{NAN, 0.0f}, Case{-1.0f, 0.0f}, Case{INFINITY, FLT_MAX}, Case{2.5f, 2.5f}})
    {
        joint.SetMassScale(c.stored);
        joint.SetConnectedMassScale(c.stored);
        joint.CheckConsistency();
        EXPECT_EQ(joint.GetMassScale(), c.read);
        EXPECT_EQ(joint.GetConnectedMassScale(), c.read);
    }
}

namespace
{
// Game objects whose root stands in this scene record use the second physics
// scene. The record is never read: only its address is compared.
alignas(16) unsigned char s_OtherSceneRecord[16];
PhysicsSceneHandle s_OtherPhysicsScene = kInvalidPhysicsSceneHandle;

PhysicsSceneHandle HandleOfScene(const Scene& scene)
{
    return reinterpret_cast<const unsigned char*>(&scene) == s_OtherSceneRecord ? s_OtherPhysicsScene : kInvalidPhysicsSceneHandle;
}
} // namespace

TEST_F(JointFixture, ABodyInAnotherPhysicsSceneIsRefusedWithAWarning)
{
    // Has to be in place before the bodies are made, and ends with the test's scope.
    Seam<ScenePhysicsHandleServices>::ScopedOverride scenePhysicsHandleServices;
    scenePhysicsHandleServices->query = &HandleOfScene;
    s_OtherPhysicsScene = m_Manager->CreatePhysicsScene();
    GameObject& own = MakeBody("Own", Vector3f(0, 5, 0));
    FixedJoint& joint = AddJoint(own);
    GameObject& other = MakeGameObject("Elsewhere", Vector3f(0, 3, 0));
    // The root's scene is set before the collider and the body are added, so that both are created
    // with the second physics scene as the answer.
    other.GetTransform().SetSceneOfRoot(reinterpret_cast<Scene*>(s_OtherSceneRecord));
    AddCollider<SphereCollider>(other);
    Rigidbody& otherBody = AddTestComponent<Rigidbody>(other);
    {
        LogCapture capture;
        joint.SetConnectedBody(otherBody.GetInstanceID());
        const std::vector<LogCapture::Entry> records = capture.Records();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].message, "Cannot set the connected rigidbody for the 'FixedJoint' type because it connects to a rigidbody "
                                      "in a different physics scene.\n");
        EXPECT_EQ(records[0].type, kLogTypeWarning);
        EXPECT_EQ(records[0].instanceID, joint.GetInstanceID());
    }
    EXPECT_EQ(joint.GetConnectedBodyID(), kInstanceIDNone);
    // The body leaves before its physics scene is released.
    DestroyObjectImmediate(&other);
    m_Manager->ReleasePhysicsScene(s_OtherPhysicsScene);
}
