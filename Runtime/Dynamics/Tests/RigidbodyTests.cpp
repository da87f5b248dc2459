#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/Tests/PhysicsTestSupport.h"

using namespace physicstests;

namespace
{
class RigidbodyFixture : public ColliderFixture
{
protected:
    Rigidbody& AddBody(GameObject& gameObject) { return AddTestComponent<Rigidbody>(gameObject); }

    void Step(float seconds = 0.02f)
    {
        DefaultKitScene().Simulate(seconds);
        DefaultKitScene().FetchResults(true);
    }

    physkit::RigidDynamic* ActorOf(const Collider& collider)
    {
        return collider.GetShape() != nullptr ? collider.GetShape()->GetActor()->IsRigidDynamic() : nullptr;
    }
};

struct VersionOneBody
{
    static constexpr const char* kTypeName = "Rigidbody";
    bool freezeRotation = true;
    template <class T> void Transfer(T& transfer)
    {
        transfer.Transfer(freezeRotation, "m_FreezeRotation");
        transfer.Align();
    }
};
} // namespace

TEST_F(RigidbodyFixture, DefaultsRoundTripAndVersionOneFreezeRotation)
{
    Rigidbody* body = Make<Rigidbody>();
    EXPECT_EQ(body->GetMass(), 1.0f);
    EXPECT_EQ(body->GetDrag(), 0.0f);
    EXPECT_EQ(body->GetAngularDrag(), 0.05f);
    EXPECT_TRUE(body->GetUseGravity());
    EXPECT_FALSE(body->GetIsKinematic());
    EXPECT_EQ(body->GetConstraints(), 0);
    EXPECT_EQ(body->GetCollisionDetectionMode(), 0);
    EXPECT_TRUE(body->GetDetectCollisions());
    EXPECT_EQ(body->GetInterpolation(), 0);
    EXPECT_EQ(body->GetActor(), nullptr);

    body->SetMass(3.0f);
    body->SetDrag(0.5f);
    body->SetIsKinematic(true);
    Rigidbody* copy = Make<Rigidbody>();
    BinaryCopy(*body, *copy);
    EXPECT_EQ(copy->GetMass(), 3.0f);
    EXPECT_EQ(copy->GetDrag(), 0.5f);
    EXPECT_TRUE(copy->GetIsKinematic());

    StoredObject<VersionOneBody> stored;
    stored.version = 1;
    Rigidbody* old = Make<Rigidbody>();
    SafeReadInto(stored, *old);
    EXPECT_EQ(old->GetConstraints(), kRigidbodyFreezeRotation);
    stored.fields.freezeRotation = false;
    SafeReadInto(stored, *old);
    EXPECT_EQ(old->GetConstraints(), 0);
}

TEST_F(RigidbodyFixture, MassIsClampedAndANaNMassIsRefused)
{
    struct Case
    {
        float value;
        float stored;
    };
    const Case cases[] = {{1e-9f, 1e-7f}, {0.0f, 1e-7f}, {-4.0f, 1e-7f}, {1e12f, 1e9f}, {2.5f, 2.5f}};
    GameObject& gameObject = MakeGameObject("Body");
    Rigidbody& body = AddBody(gameObject);
    ASSERT_NE(body.GetActor(), nullptr);
    for (const Case& c : cases)
    {
        body.SetMass(c.value);
        EXPECT_EQ(body.GetMass(), c.stored) << c.value;
        EXPECT_EQ(body.GetActor()->GetMass(), c.stored) << c.value;
    }
    LogCapture capture;
    body.SetMass(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(body.GetMass(), 2.5f);
    EXPECT_EQ(body.GetActor()->GetMass(), 2.5f);
    ASSERT_EQ(capture.Messages().size(), 1u);
    EXPECT_NE(capture.Messages()[0].find("NaN mass"), std::string::npos);
    EXPECT_NE(capture.Messages()[0].find("Body"), std::string::npos) << "the message names the body";
}

TEST_F(RigidbodyFixture, ABodyOwnsADynamicActorInTheDefaultSceneAtItsTransform)
{
    GameObject& gameObject = MakeGameObject("Body", Vector3f(0.0f, 5.0f, 0.0f));
    Rigidbody& body = AddBody(gameObject);
    physkit::RigidDynamic* actor = body.GetActor();
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(actor->userData, &body);
    EXPECT_EQ(actor->GetScene(), &DefaultKitScene());
    EXPECT_TRUE(body.IsInScene());
    EXPECT_EQ(body.GetPhysicsScene(), GetPhysicsSceneData(m_Manager->GetDefaultPhysicsScene()));
    ExpectVectorNear(actor->GetGlobalPose().p, Vector3f(0.0f, 5.0f, 0.0f));
    EXPECT_EQ(actor->GetMass(), 1.0f);
    ExpectVectorNear(actor->GetMassSpaceInertiaTensor(), Vector3f::one);
    EXPECT_EQ(DefaultKitScene().GetNbActors(physkit::kActorTypeRigidDynamic), 1u);

    Step();
    EXPECT_LT(body.GetVelocity().y, 0.0f) << "gravity pulls a dynamic body";
}

TEST_F(RigidbodyFixture, ColliderOnTheBodyOrAChildAttachesWithAPoseRelativeToTheBody)
{
    GameObject& root = MakeGameObject("Body", Vector3f(0.0f, 10.0f, 0.0f));
    Rigidbody& body = AddBody(root);
    BoxCollider& own = AddCollider<BoxCollider>(root);
    GameObject& child = MakeGameObject("Child", Vector3f(2.0f, 0.0f, 0.0f), &root);
    SphereCollider& sphere = AddCollider<SphereCollider>(child);

    EXPECT_EQ(own.GetAttachedRigidbody(), &body);
    EXPECT_EQ(sphere.GetAttachedRigidbody(), &body);
    EXPECT_EQ(ActorOf(sphere), body.GetActor());
    EXPECT_EQ(body.GetActor()->GetNbShapes(), 2u);
    ExpectVectorNear(sphere.GetShape()->GetLocalPose().p, Vector3f(2.0f, 0.0f, 0.0f));
    EXPECT_EQ(DefaultKitScene().GetNbActors(physkit::kActorTypeRigidStatic), 0u);
    EXPECT_EQ(sphere.GetShape()->GetSimulationFilterData().word2 & kPhysicsFilterDynamicActor, uint32_t(kPhysicsFilterDynamicActor));

    for (int i = 0; i < 10; ++i)
        Step();
    const float y = body.GetActor()->GetGlobalPose().p.y;
    EXPECT_LT(y, 10.0f);
    EXPECT_NEAR(sphere.GetWorldBounds().GetCenter().y, y, 1e-3f) << "the child's bounds follow the body";
    EXPECT_NEAR(sphere.GetWorldBounds().GetCenter().x, 2.0f, 1e-3f);
}

TEST_F(RigidbodyFixture, AddingAndDestroyingABodyMovesTheChildShape)
{
    GameObject& root = MakeGameObject("Root", Vector3f(0.0f, 1.0f, 0.0f));
    GameObject& child = MakeGameObject("Child", Vector3f(0.0f, 0.0f, 1.0f), &root);
    CapsuleCollider& capsule = AddCollider<CapsuleCollider>(child);
    ASSERT_NE(capsule.GetShape(), nullptr);
    EXPECT_EQ(capsule.GetShape()->GetActor()->GetConcreteType(), physkit::kConcreteRigidStatic);

    Rigidbody& body = AddBody(root);
    ASSERT_NE(capsule.GetShape(), nullptr);
    EXPECT_EQ(capsule.GetAttachedRigidbody(), &body);
    EXPECT_EQ(DefaultKitScene().GetNbActors(physkit::kActorTypeRigidStatic), 0u);
    ExpectVectorNear(body.GetActor()->GetCMassLocalPose().p, Vector3f(0.0f, 0.0f, 1.0f), 1e-3f);

    capsule.SetCenter(Vector3f(0.0f, 0.0f, 1.0f));
    ExpectVectorNear(body.GetActor()->GetCMassLocalPose().p, Vector3f(0.0f, 0.0f, 2.0f), 1e-3f);

    DestroyObjectImmediate(&body);
    ASSERT_NE(capsule.GetShape(), nullptr);
    EXPECT_EQ(capsule.GetAttachedRigidbody(), nullptr);
    EXPECT_EQ(capsule.GetShape()->GetActor()->GetConcreteType(), physkit::kConcreteRigidStatic);
    EXPECT_EQ(DefaultKitScene().GetNbActors(physkit::kActorTypeRigidDynamic), 0u);
    EXPECT_EQ(DefaultKitScene().GetNbActors(physkit::kActorTypeRigidStatic), 1u);
}

TEST_F(RigidbodyFixture, DeactivationTakesTheActorOutAndReactivationRestoresItsVelocity)
{
    GameObject& gameObject = MakeGameObject("Body");
    Rigidbody& body = AddBody(gameObject);
    SphereCollider& sphere = AddCollider<SphereCollider>(gameObject);
    body.SetUseGravity(false);
    body.GetActor()->SetLinearVelocity(Vector3f(3.0f, 0.0f, 0.0f));

    gameObject.Deactivate();
    ASSERT_NE(body.GetActor(), nullptr);
    EXPECT_FALSE(body.IsInScene());
    EXPECT_EQ(body.GetActor()->GetScene(), nullptr);
    EXPECT_EQ(DefaultKitScene().GetNbActors(physkit::kActorTypeRigidDynamic), 0u);
    EXPECT_EQ(sphere.GetShape(), nullptr);

    gameObject.Activate();
    EXPECT_TRUE(body.IsInScene());
    EXPECT_EQ(body.GetActor()->GetScene(), &DefaultKitScene());
    ExpectVectorNear(body.GetVelocity(), Vector3f(3.0f, 0.0f, 0.0f));
    EXPECT_EQ(sphere.GetAttachedRigidbody(), &body);
    EXPECT_FALSE(body.GetUseGravity());
}

TEST_F(RigidbodyFixture, AllTriggerCollidersGiveUnitInertiaAtTheOrigin)
{
    GameObject& gameObject = MakeGameObject("Body");
    Rigidbody& body = AddBody(gameObject);
    GameObject& child = MakeGameObject("Child", Vector3f(3.0f, 0.0f, 0.0f), &gameObject);
    BoxCollider& box = AddCollider<BoxCollider>(child);
    body.SetMass(4.0f);
    EXPECT_NEAR(body.GetActor()->GetCMassLocalPose().p.x, 3.0f, 1e-3f);

    box.SetIsTrigger(true);
    EXPECT_EQ(body.GetActor()->GetMass(), 4.0f);
    ExpectVectorNear(body.GetActor()->GetMassSpaceInertiaTensor(), Vector3f::one);
    ExpectVectorNear(body.GetActor()->GetCMassLocalPose().p, Vector3f::zero);
}

TEST_F(RigidbodyFixture, CollisionDetectionModeAndDetectCollisionsReachEveryShape)
{
    GameObject& gameObject = MakeGameObject("Body");
    Rigidbody& body = AddBody(gameObject);
    BoxCollider& box = AddCollider<BoxCollider>(gameObject);
    auto word2 = [&box] { return box.GetShape()->GetSimulationFilterData().word2; };

    body.SetCollisionDetectionMode(2);
    EXPECT_EQ(word2() & 0xC, 0xCu);
    EXPECT_NE(body.GetActor()->GetRigidBodyFlags() & physkit::kRigidBodyEnableCcd, 0u);
    body.SetDetectCollisions(false);
    EXPECT_EQ(word2() & 0x10, 0x10u);
    body.SetDetectCollisions(true);
    EXPECT_EQ(word2() & 0x10, 0u);

    LogCapture capture;
    body.SetIsKinematic(true);
    EXPECT_EQ(capture.Messages().size(), 1u);
    EXPECT_EQ(body.GetCollisionDetectionMode(), 2);
    EXPECT_NE(body.GetActor()->GetRigidBodyFlags() & physkit::kRigidBodyEnableSpeculativeCcd, 0u);
    body.SetCollisionDetectionMode(1);
    EXPECT_EQ(body.GetCollisionDetectionMode(), 3);
    body.SetCollisionDetectionMode(0);
    EXPECT_EQ(word2() & 0xC, 0u);
}

TEST_F(RigidbodyFixture, ForcesConvertTheirModeAndSkipKinematicZeroAndSceneLessBodies)
{
    GameObject& gameObject = MakeGameObject("Body");
    Rigidbody& body = AddBody(gameObject);
    AddCollider<SphereCollider>(gameObject);
    body.SetUseGravity(false);
    body.SetMass(2.0f);

    struct Case
    {
        int32_t mode;
        Vector3f expected;
    };
    // One step of 0.02 s: a force of (1, 0, 0) on mass 2 gives 0.01.
    const Case cases[] = {{2, {1.0f, 0.0f, 0.0f}}, {1, {0.5f, 0.0f, 0.0f}}, {5, {0.02f, 0.0f, 0.0f}}, {0, {0.01f, 0.0f, 0.0f}}, {4, {0.01f, 0.0f, 0.0f}}};
    for (const Case& c : cases)
    {
        body.SetVelocity(Vector3f::zero);
        body.AddForce(Vector3f(1.0f, 0.0f, 0.0f), c.mode);
        Step();
        ExpectVectorNear(body.GetVelocity(), c.expected);
    }

    body.SetVelocity(Vector3f::zero);
    body.AddForce(Vector3f::zero, 2);
    Step();
    ExpectVectorNear(body.GetVelocity(), Vector3f::zero);

    body.SetIsKinematic(true);
    body.AddForce(Vector3f(1.0f, 0.0f, 0.0f), 2);
    body.SetIsKinematic(false);
    Step();
    ExpectVectorNear(body.GetVelocity(), Vector3f::zero);

    gameObject.Deactivate();
    LogCapture capture;
    body.AddForce(Vector3f(1.0f, 0.0f, 0.0f), 2);
    EXPECT_TRUE(capture.Messages().empty()) << "a body out of its scene does nothing";
    gameObject.Activate();
    ExpectVectorNear(body.GetVelocity(), Vector3f::zero);
}

TEST_F(RigidbodyFixture, NonFiniteVelocitiesAndForcesLeaveTheBodyAsItWasAndFrozenAxesAreZeroed)
{
    GameObject& gameObject = MakeGameObject("Body");
    Rigidbody& body = AddBody(gameObject);
    AddCollider<BoxCollider>(gameObject);
    body.SetUseGravity(false);
    body.SetVelocity(Vector3f(1.0f, 2.0f, 3.0f));
    body.SetAngularVelocity(Vector3f(0.5f, 0.25f, 0.125f));
    ExpectVectorNear(body.GetVelocity(), Vector3f(1.0f, 2.0f, 3.0f));
    ExpectVectorNear(body.GetAngularVelocity(), Vector3f(0.5f, 0.25f, 0.125f));

    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    LogCapture capture;
    body.SetVelocity(Vector3f(nan, 0.0f, 0.0f));
    body.SetAngularVelocity(Vector3f(0.0f, inf, 0.0f));
    body.AddForce(Vector3f(0.0f, 0.0f, inf), 0);
    EXPECT_EQ(CountKitReports(capture), 3u);
    Step();
    ExpectVectorNear(body.GetVelocity(), Vector3f(1.0f, 2.0f, 3.0f), 1e-3f);
    EXPECT_TRUE(std::isfinite(body.GetWorldCenterOfMass().x));

    StoredObject<VersionOneBody> frozen;
    SafeReadInto(frozen, body);
    ASSERT_EQ(body.GetConstraints(), kRigidbodyFreezeRotation);
    body.SetAngularVelocity(Vector3f(1.0f, 1.0f, 1.0f));
    ExpectVectorNear(body.GetAngularVelocity(), Vector3f::zero);
}

TEST_F(RigidbodyFixture, TheBodysMessagesGiveAllItsShapesTheirReportBits)
{
    for (const MessageIdentifier* handler : {&kOnCollisionStay, &kOnCollisionEnter})
    {
        const uint32_t expected = handler == &kOnCollisionStay ? 0x21C00u : 0x21400u;
        GameObject& root = MakeGameObject("Body");
        root.SetLayer(3);
        TestPlainComponent& script = AddTestComponent<TestPlainComponent>(root);
        Rigidbody& body = AddBody(root);
        BoxCollider& own = AddCollider<BoxCollider>(root);
        GameObject& child = MakeGameObject("Child", Vector3f(1.0f, 0.0f, 0.0f), &root);
        SphereCollider& sphere = AddCollider<SphereCollider>(child);
        ASSERT_EQ(sphere.GetAttachedRigidbody(), &body);

        script.supportedMessages = MessageMaskOf(*handler);
        root.UpdateSupportedMessages();
        EXPECT_EQ(own.GetShape()->GetSimulationFilterData().word0, 3u | expected) << handler->GetName();
        EXPECT_EQ(sphere.GetShape()->GetSimulationFilterData().word0 & ~0xFFu, expected) << "the child takes the body's mask";
    }
}

TEST_F(RigidbodyFixture, InertiaCentreOfMassAndIterationSettings)
{
    GameObject& gameObject = MakeGameObject("Body");
    Rigidbody& body = AddBody(gameObject);
    AddCollider<BoxCollider>(gameObject);
    const Vector3f automatic = body.GetActor()->GetMassSpaceInertiaTensor();

    for (const Vector3f& bad : {Vector3f(0.0f, 1.0f, 1.0f), Vector3f(1.0f, -1.0f, 1.0f), Vector3f(1.0f, 1.0f, std::nanf(""))})
    {
        LogCapture capture;
        body.SetInertiaTensor(bad);
        ASSERT_EQ(capture.Messages().size(), 1u);
        EXPECT_NE(capture.Messages()[0].find("Inertia tensor must be larger then zero in all coordinates."), std::string::npos);
        ExpectVectorNear(body.GetActor()->GetMassSpaceInertiaTensor(), automatic);
    }
    body.SetMass(5.0f);
    ExpectVectorNear(body.GetActor()->GetMassSpaceInertiaTensor(), automatic); // automatic inertia is off
    body.SetInertiaTensor(Vector3f(2.0f, 3.0f, 4.0f));
    ExpectVectorNear(body.GetActor()->GetMassSpaceInertiaTensor(), Vector3f(2.0f, 3.0f, 4.0f));

    body.SetCenterOfMass(Vector3f(0.0f, 0.5f, 0.0f));
    ExpectVectorNear(body.GetActor()->GetCMassLocalPose().p, Vector3f(0.0f, 0.5f, 0.0f));
    ExpectVectorNear(body.GetActor()->GetMassSpaceInertiaTensor(), Vector3f(2.0f, 3.0f, 4.0f));
    ExpectVectorNear(body.GetWorldCenterOfMass(), Vector3f(0.0f, 0.5f, 0.0f));

    body.SetSolverIterations(0);
    body.SetSolverVelocityIterations(1000);
    uint32_t position = 0, velocity = 0;
    body.GetActor()->GetSolverIterationCounts(position, velocity);
    EXPECT_EQ(position, 1u);
    EXPECT_EQ(velocity, 255u);
}
