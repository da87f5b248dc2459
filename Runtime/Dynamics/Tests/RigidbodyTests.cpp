/*
 * Checks how a Rigidbody drives the dynamic kit actor it owns: mass, forces, constraints, poses,
 * root motion, and its links to colliders and parent bodies. Most tests add a body to a game
 * object, change it through its setters, advance the kit scene with Step() and compare the body
 * with its actor. Step() runs the kit scene alone, so tests call ApplyConstraints() or
 * TransformChanged() themselves where they need that work. Bad input is checked through captured
 * log messages, and activation changes show what carries over when a body leaves its scene and
 * returns.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/RootMotionData.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/Dynamics/PhysicsScene.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Dynamics/Tests/PhysicsTestSupport.h"

using namespace physicstests;

namespace
{
class RigidbodyFixture : public ColliderFixture
{
protected:
    // The base fixture is set up first, and class initialisation follows before a test adds its
    // first body.
    void SetUp() override
    {
        ColliderFixture::SetUp();
        Rigidbody::InitializeClass();
    }

    Rigidbody& AddBody(GameObject& gameObject) { return AddTestComponent<Rigidbody>(gameObject); }

    // FetchResults(true) waits for the simulation to end; until then the new poses and velocities
    // are not there to read. At the default 0.02 s, a velocity of 1 moves a body by 0.02.
    void Step(float seconds = 0.02f)
    {
        DefaultKitScene().Simulate(seconds);
        DefaultKitScene().FetchResults(true);
    }

    // Gives null both for a collider without a shape and for one whose shape sits on a static
    // actor, so comparing the result with a body's actor covers the two at once.
    physkit::RigidDynamic* ActorOf(const Collider& collider)
    {
        return collider.GetShape() != nullptr ? collider.GetShape()->GetActor()->IsRigidDynamic() : nullptr;
    }
};

// Stores the interpolation field alone, since no setter for it is used here. The test gives it
// version 2, so that the read is not taken for an old body with a freeze flag.
struct InterpolatedBody
{
    static constexpr const char* kTypeName = "Rigidbody";
    uint8_t interpolate = 1;
    template <class T> void Transfer(T& transfer)
    {
        transfer.Transfer(interpolate, "m_Interpolate");
        transfer.Align();
    }
};

// Version 1 knew a single freeze flag where later data holds a constraint mask. Reading it must
// set all the rotation bits for true and none for false.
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

// A body made without a game object has no actor, yet its setters still store their values, and
// those are what the binary copy carries.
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
    // The same body is read again with false, which shows that the old flag replaces the
    // constraints and is not merely added to them.
    stored.fields.freezeRotation = false;
    SafeReadInto(stored, *old);
    EXPECT_EQ(old->GetConstraints(), 0);
}

// Mass is held between 1e-7 and 1e9, so zero and negative values become 1e-7. NaN fits no range:
// it is refused with one message and the previous mass stays, in the body and in the actor alike.
TEST_F(RigidbodyFixture, MassIsClampedAndANaNMassIsRefused)
{
    struct Case
    {
        float value;
        float stored;
    };
    // The row with 2.5 has to stay last, because the NaN check after the loop expects that mass to
    // be still in place.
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

// The actor's userData leads back from the kit to the body. With no collider to measure, the actor
// starts with mass 1 and a unit inertia tensor.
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

// Colliders on the body's object and on its children become shapes of the one dynamic actor, so
// two shapes and no static actor are expected. A child's position is relative to its parent, which
// makes the sphere's local pose (2, 0, 0) although the body stands at y = 10.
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
    // No transform is written back in this loop, so the bounds have to come from the moving shape;
    // taken from the child's transform they would still be at y = 10.
    EXPECT_NEAR(sphere.GetWorldBounds().GetCenter().y, y, 1e-3f) << "the child's bounds follow the body";
    EXPECT_NEAR(sphere.GetWorldBounds().GetCenter().x, 2.0f, 1e-3f);
}

// A collider's shape changes actors when a body appears above it or goes away. The shape is asked
// for again after each change and never kept in a variable, because the collider may have made a
// new one.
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
    // Moving the collider's centre has to refresh the mass properties: the child's offset 1 plus
    // the centre's 1 puts the centre of mass at z = 2.
    ExpectVectorNear(body.GetActor()->GetCMassLocalPose().p, Vector3f(0.0f, 0.0f, 2.0f), 1e-3f);

    DestroyObjectImmediate(&body);
    ASSERT_NE(capsule.GetShape(), nullptr);
    EXPECT_EQ(capsule.GetAttachedRigidbody(), nullptr);
    EXPECT_EQ(capsule.GetShape()->GetActor()->GetConcreteType(), physkit::kConcreteRigidStatic);
    EXPECT_EQ(DefaultKitScene().GetNbActors(physkit::kActorTypeRigidDynamic), 0u);
    // One static actor shows that the shape found a home again after the body was destroyed.
    EXPECT_EQ(DefaultKitScene().GetNbActors(physkit::kActorTypeRigidStatic), 1u);
}

TEST_F(RigidbodyFixture, DeactivationTakesTheActorOutAndReactivationRestoresItsVelocity)
{
    GameObject& gameObject = MakeGameObject("Body");
    Rigidbody& body = AddBody(gameObject);
    SphereCollider& sphere = AddCollider<SphereCollider>(gameObject);
    body.SetUseGravity(false);
    // Written straight to the actor, so the body can restore this velocity only by reading it back
    // from the actor before that goes.
    body.GetActor()->SetLinearVelocity(Vector3f(3.0f, 0.0f, 0.0f));

    gameObject.Deactivate();
    // An inactive body still has an actor, though one outside the scene, whereas its collider
    // gives up its shape altogether. Code that needs a simulated body must therefore ask
    // IsInScene(), not just test the actor for null.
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

// Triggers add nothing to the mass distribution. Once the only collider is a trigger, the centre
// of mass falls back from x = 3 to the origin and the inertia to one, while the mass of 4 set by
// the caller stays.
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
    // Reads the filter word through the collider on every call, so that the checks see the shape
    // it holds at that moment.
    auto word2 = [&box] { return box.GetShape()->GetSimulationFilterData().word2; };

    body.SetCollisionDetectionMode(2);
    EXPECT_EQ(word2() & 0xC, 0xCu);
    EXPECT_NE(body.GetActor()->GetRigidBodyFlags() & physkit::kRigidBodyEnableCcd, 0u);
    body.SetDetectCollisions(false);
    // The bit has the opposite sense of the property: it is set when collisions are not to be
    // detected.
    EXPECT_EQ(word2() & 0x10, 0x10u);
    body.SetDetectCollisions(true);
    EXPECT_EQ(word2() & 0x10, 0u);

    LogCapture capture;
    // A kinematic body cannot use the sweeping mode 2. The property still reports 2, but one
    // message is logged and the actor uses the speculative flag.
    body.SetIsKinematic(true);
    EXPECT_EQ(capture.Messages().size(), 1u);
    EXPECT_EQ(body.GetCollisionDetectionMode(), 2);
    EXPECT_NE(body.GetActor()->GetRigidBodyFlags() & physkit::kRigidBodyEnableSpeculativeCcd, 0u);
    body.SetCollisionDetectionMode(1);
    // Mode 1 comes back as 3 on a kinematic body, so a caller cannot count on reading the value it
    // has just set.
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

    // With mass 2 and a step of 0.02 s, a value of 1 gives 1 in mode 2, which changes velocity
    // directly; 1 / 2 = 0.5 in mode 1, an impulse; and 1 * 0.02 = 0.02 in mode 5, an acceleration
    // that ignores mass.
    struct Case
    {
        int32_t mode;
        Vector3f expected;
    };
    // One step of 0.02 s: a force of (1, 0, 0) on mass 2 gives 0.01.
    const Case cases[] = {{2, {1.0f, 0.0f, 0.0f}}, {1, {0.5f, 0.0f, 0.0f}}, {5, {0.02f, 0.0f, 0.0f}}, {0, {0.01f, 0.0f, 0.0f}}, {4, {0.01f, 0.0f, 0.0f}}};
    for (const Case& c : cases)
    {
        // Cleared for each row, or the velocities would add up from one mode to the next.
        body.SetVelocity(Vector3f::zero);
        body.AddForce(Vector3f(1.0f, 0.0f, 0.0f), c.mode);
        Step();
        ExpectVectorNear(body.GetVelocity(), c.expected);
    }

    body.SetVelocity(Vector3f::zero);
    body.AddForce(Vector3f::zero, 2);
    Step();
    ExpectVectorNear(body.GetVelocity(), Vector3f::zero);

    // The force is dropped, not kept for later: the body is dynamic again before the step and must
    // still not move.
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

// The kit turns down non-finite values with one report per call, and the body keeps its earlier
// velocities. This matters because a single NaN in an actor's state would spread to its pose at
// the next step.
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
    // The wider tolerance allows for the step that was run in between.
    ExpectVectorNear(body.GetVelocity(), Vector3f(1.0f, 2.0f, 3.0f), 1e-3f);
    EXPECT_TRUE(std::isfinite(body.GetWorldCenterOfMass().x));

    StoredObject<VersionOneBody> frozen;
    // The version is left at what StoredObject starts with; the assertion that follows makes sure
    // the flag was converted before the frozen axes are tested.
    SafeReadInto(frozen, body);
    ASSERT_EQ(body.GetConstraints(), kRigidbodyFreezeRotation);
    body.SetAngularVelocity(Vector3f(1.0f, 1.0f, 1.0f));
    ExpectVectorNear(body.GetAngularVelocity(), Vector3f::zero);
}

// Message handlers found on the body's object decide the report bits of its shapes, including
// those on children. The two handlers differ in one bit: 0x21C00 against 0x21400 is 0x800, present
// for kOnCollisionStay alone.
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
        // Changing the script's mask does nothing by itself; this call makes the object gather its
        // messages again and pass them on to the shapes.
        root.UpdateSupportedMessages();
        // The low byte of word0 holds the layer, here 3. The child was not put on that layer, so
        // its byte is masked off before the comparison.
        EXPECT_EQ(own.GetShape()->GetSimulationFilterData().word0, 3u | expected) << handler->GetName();
        EXPECT_EQ(sphere.GetShape()->GetSimulationFilterData().word0 & ~0xFFu, expected) << "the child takes the body's mask";
    }
}

// A tensor must be finite and above zero on all three axes; a bad one is refused with a message
// and the actor keeps what it had. Solver iteration counts are clamped instead, so 0 becomes 1 and
// 1000 becomes 255.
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

    // Setting the centre of mass must not disturb a tensor that was set by hand. The object stands
    // at the origin unrotated, so the local and world centres are the same here.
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

namespace
{
// Ninety degrees about y in x, y, z, w order: the sine and cosine of 45 degrees are both
// 0.70710678.
const Quaternionf kQuarterTurnY(0.0f, 0.70710678f, 0.0f, 0.70710678f);

// Compares the squared distance with 1e-8, so points up to 1e-4 apart pass. Returning a result
// instead of failing inside lets callers stream their own explanation onto EXPECT_TRUE.
testing::AssertionResult VectorsNear(const Vector3f& actual, const Vector3f& expected)
{
    if (SqrMagnitude(actual - expected) <= 1e-8f)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not (" << expected.x << ", "
                                       << expected.y << ", " << expected.z << ")";
}

// The positions are zeroed so that only the rotation decides. Where the strict pose test fails, an
// absolute dot product within 1e-5 of 1 is enough; the absolute value is needed because q and -q
// are the same rotation.
void ExpectRotationNear(const Quaternionf& actual, const Quaternionf& expected)
{
    EXPECT_TRUE(Rigidbody::PosesAreEqual(physkit::Pose(actual, Vector3f::zero), physkit::Pose(expected, Vector3f::zero)) ||
                std::fabs(std::fabs(Dot(actual, expected)) - 1.0f) < 1e-5f)
        << actual.x << " " << actual.y << " " << actual.z << " " << actual.w;
}
} // namespace

// The constraint holds the centre of mass, not the object's origin: object height 3 plus collider
// centre 0.5 gives 3.5. The upward velocity is set first, to show that adding the constraint
// removes it.
TEST_F(RigidbodyFixture, FreezingPositionYHoldsTheCentreOfMassAtTheTransformsHeight)
{
    GameObject& gameObject = MakeGameObject("Body", Vector3f(0.0f, 3.0f, 0.0f));
    Rigidbody& body = AddBody(gameObject);
    AddCollider<SphereCollider>(gameObject).SetCenter(Vector3f(0.0f, 0.5f, 0.0f));
    body.SetVelocity(Vector3f(1.0f, 5.0f, 0.0f));

    body.SetConstraints(kRigidbodyFreezePositionY);
    EXPECT_EQ(body.GetVelocity().y, 0.0f) << "the mass update applies the constraints";
    // The write-back after each step applies them the same way.
    for (int i = 0; i < 10; ++i)
    {
        Step();
        // Gravity acts during the step, so the frozen axis has to be corrected after each one;
        // otherwise the height and velocity would drift by a little more every time.
        body.ApplyConstraints();
        EXPECT_NEAR(body.GetWorldCenterOfMass().y, 3.5f, 1e-4f);
        EXPECT_EQ(body.GetVelocity().y, 0.0f);
    }
    // Ten steps of 0.02 s at speed 1.
    EXPECT_NEAR(body.GetWorldCenterOfMass().x, 0.2f, 1e-3f) << "free axes keep moving";
}

// Position bits remove linear components and rotation bits angular ones, axis by axis. For
// example, freezing position y and rotation x turns (1, 2, 3) into linear (1, 0, 3) and angular
// (0, 2, 3).
TEST_F(RigidbodyFixture, VelocitiesSetUnderConstraintsLoseTheirFrozenAxes)
{
    struct Case
    {
        int32_t constraints;
        Vector3f linear;
        Vector3f angular;
    };
    const Case cases[] = {
        {0, Vector3f(1.0f, 2.0f, 3.0f), Vector3f(1.0f, 2.0f, 3.0f)},
        {kRigidbodyFreezePositionX | kRigidbodyFreezePositionZ, Vector3f(0.0f, 2.0f, 0.0f), Vector3f(1.0f, 2.0f, 3.0f)},
        {kRigidbodyFreezePositionY | kRigidbodyFreezeRotationX, Vector3f(1.0f, 0.0f, 3.0f), Vector3f(0.0f, 2.0f, 3.0f)},
        {kRigidbodyFreezeRotationY | kRigidbodyFreezeRotationZ, Vector3f(1.0f, 2.0f, 3.0f), Vector3f(1.0f, 0.0f, 0.0f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.constraints);
        GameObject& gameObject = MakeGameObject("Body");
        Rigidbody& body = AddBody(gameObject);
        AddCollider<BoxCollider>(gameObject);
        body.SetUseGravity(false);
        // Set before the velocities, so it is the velocity setters that have to drop the frozen
        // axes.
        body.SetConstraints(c.constraints);
        body.SetVelocity(Vector3f(1.0f, 2.0f, 3.0f));
        body.SetAngularVelocity(Vector3f(1.0f, 2.0f, 3.0f));
        ExpectVectorNear(body.GetVelocity(), c.linear);
        ExpectVectorNear(body.GetAngularVelocity(), c.angular);
    }
}

// A zero inertia component tells the kit that torque cannot turn the body about that axis.
// SetFreezeRotation() adds the three rotation bits and must leave the position bit alone.
TEST_F(RigidbodyFixture, FrozenRotationsHaveZeroInertiaAndClearingABitWakesTheBody)
{
    GameObject& gameObject = MakeGameObject("Body");
    Rigidbody& body = AddBody(gameObject);
    AddCollider<BoxCollider>(gameObject);
    body.SetUseGravity(false);
    body.SetConstraints(kRigidbodyFreezePositionX);
    body.SetAngularVelocity(Vector3f(1.0f, 2.0f, 3.0f));

    body.SetFreezeRotation(true);
    EXPECT_EQ(body.GetConstraints(), kRigidbodyFreezePositionX | kRigidbodyFreezeRotation);
    ExpectVectorNear(body.GetActor()->GetMassSpaceInertiaTensor(), Vector3f::zero);
    ExpectVectorNear(body.GetAngularVelocity(), Vector3f::zero);
    // The impulse acts away from the centre and would normally spin the body. With mass 1 it gives
    // y velocity 10 and no rotation.
    body.AddForceAtPosition(Vector3f(0.0f, 10.0f, 0.0f), Vector3f(0.5f, 0.0f, 0.5f), 1);
    Step();
    ExpectVectorNear(body.GetAngularVelocity(), Vector3f::zero);
    EXPECT_NEAR(body.GetVelocity().y, 10.0f, 1e-3f);

    body.GetActor()->PutToSleep();
    // Passing the same mask is a way to catch a setter that wakes the body without need, since a
    // wake-up costs simulation time.
    body.SetConstraints(body.GetConstraints());
    EXPECT_TRUE(body.IsSleeping()) << "an unchanged value does nothing";
    // This drops the x rotation bit alone, and a body that has just been freed must wake to be
    // able to react.
    body.SetConstraints(kRigidbodyFreezePositionX | kRigidbodyFreezeRotationY | kRigidbodyFreezeRotationZ);
    EXPECT_FALSE(body.IsSleeping());
    const Vector3f inertia = body.GetActor()->GetMassSpaceInertiaTensor();
    EXPECT_GT(inertia.x, 0.0f) << "the freed axis has its inertia back";
    EXPECT_EQ(inertia.y, 0.0f);
    EXPECT_EQ(inertia.z, 0.0f);
}

TEST_F(RigidbodyFixture, SetPositionAndRotationTeleportAndSkipInterpolation)
{
    GameObject& gameObject = MakeGameObject("Body");
    Rigidbody& body = AddBody(gameObject);
    StoredObject<InterpolatedBody> interpolated;
    interpolated.version = 2;
    SafeReadInto(interpolated, body);
    // The body is live when the setting is read in, so it is taken out of its scene and put back
    // before its interpolation data is expected to exist.
    gameObject.Deactivate();
    gameObject.Activate();
    ASSERT_NE(body.GetInterpolationInfo(), nullptr);
    // A reference into the interpolation data, good only while that data lives, so nothing below
    // may deactivate the body. It is reset to false before a checked call so that a true can be
    // credited to that call.
    bool& skip = body.GetInterpolationInfo()->skip;

    skip = false;
    body.SetPosition(Vector3f(4.0f, 5.0f, 6.0f));
    ExpectVectorNear(body.GetPosition(), Vector3f(4.0f, 5.0f, 6.0f));
    EXPECT_TRUE(skip);
    skip = false;
    body.SetRotation(kQuarterTurnY);
    ExpectRotationNear(body.GetRotation(), kQuarterTurnY);
    ExpectVectorNear(body.GetPose().p, Vector3f(4.0f, 5.0f, 6.0f));
    EXPECT_TRUE(skip);

    skip = false;
    gameObject.GetTransform().SetPosition(Vector3f(1.0f, 0.0f, 0.0f));
    // The argument decides whether the transform's pose is copied to the actor. With false the
    // body stays at (4, 5, 6), yet interpolation is skipped all the same.
    body.TransformChanged(false);
    EXPECT_TRUE(skip);
    EXPECT_TRUE(VectorsNear(body.GetPosition(), Vector3f(4.0f, 5.0f, 6.0f))) << "the pose stays without set-pose";
    body.TransformChanged(true);
    ExpectVectorNear(body.GetPosition(), Vector3f(1.0f, 0.0f, 0.0f));
    body.MovePosition(Vector3f(2.0f, 0.0f, 0.0f));
    EXPECT_TRUE(VectorsNear(body.GetPosition(), Vector3f(2.0f, 0.0f, 0.0f))) << "a dynamic body moves at once";
}

// On a kinematic body MovePosition() and MoveRotation() set a target that the next step reaches,
// while SetPosition() teleports at once. The pending flag marks a target that is to come from the
// transform, and an explicit move or teleport clears it.
TEST_F(RigidbodyFixture, KinematicMovesTakeEffectInTheNextStep)
{
    GameObject& gameObject = MakeGameObject("Body", Vector3f(0.0f, 1.0f, 0.0f));
    Rigidbody& body = AddBody(gameObject);
    AddCollider<BoxCollider>(gameObject);
    body.SetIsKinematic(true);
    EXPECT_TRUE(body.IsKinematicTargetPending());

    body.MovePosition(Vector3f(2.0f, 1.0f, 0.0f));
    EXPECT_FALSE(body.IsKinematicTargetPending());
    EXPECT_TRUE(VectorsNear(body.GetPosition(), Vector3f(0.0f, 1.0f, 0.0f))) << "not before the step";
    Step();
    ExpectVectorNear(body.GetPosition(), Vector3f(2.0f, 1.0f, 0.0f));
    body.MoveRotation(kQuarterTurnY);
    ExpectRotationNear(body.GetRotation(), Quaternionf::identity());
    Step();
    ExpectRotationNear(body.GetRotation(), kQuarterTurnY);
    // The rotation target must hold on to the position reached before, or turning the body would
    // send it elsewhere.
    ExpectVectorNear(body.GetPosition(), Vector3f(2.0f, 1.0f, 0.0f));

    gameObject.GetTransform().SetPosition(Vector3f(0.0f, 3.0f, 0.0f));
    body.TransformChanged(false);
    EXPECT_TRUE(body.IsKinematicTargetPending()) << "the body follows its transform";
    Step();
    ExpectVectorNear(body.GetPosition(), Vector3f(0.0f, 3.0f, 0.0f));

    body.SetPosition(Vector3f(5.0f, 0.0f, 0.0f));
    EXPECT_FALSE(body.IsKinematicTargetPending());
    EXPECT_TRUE(VectorsNear(body.GetPosition(), Vector3f(5.0f, 0.0f, 0.0f))) << "a teleport moves at once";
    // One more step makes sure that no earlier target pulls the body back from where it was
    // teleported.
    Step();
    ExpectVectorNear(body.GetPosition(), Vector3f(5.0f, 0.0f, 0.0f));
}

// Negating all four quaternion components leaves the rotation unchanged, so that pair has to count
// as equal. The rows place the position tolerance above 0.000005 and below 0.001.
TEST_F(RigidbodyFixture, PosesAreEqualWithinTheToleranceAndForOppositeQuaternions)
{
    const physkit::Pose base(kQuarterTurnY, Vector3f(1.0f, 2.0f, 3.0f));
    struct Case
    {
        physkit::Pose other;
        bool equal;
    };
    const Case cases[] = {
        {base, true},
        {physkit::Pose(-kQuarterTurnY, base.p), true},
        {physkit::Pose(kQuarterTurnY, Vector3f(1.0f, 2.0f, 3.000005f)), true},
        {physkit::Pose(kQuarterTurnY, Vector3f(1.0f, 2.0f, 3.001f)), false},
        {physkit::Pose(Quaternionf::identity(), base.p), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Rigidbody::PosesAreEqual(base, c.other), c.equal) << c.other.p.z << " " << c.other.q.w;
}

// Each row applies one bad value and must leave pose and velocity untouched; the two finite masses
// are clamped silently and the rest log exactly one message. Rotations are turned away by their
// length, which is 2 or 0 in the finite rows.
TEST_F(RigidbodyFixture, BadInputIsRefusedOrClampedAndNothingBreaks)
{
    GameObject& gameObject = MakeGameObject("Body", Vector3f(0.0f, 1.0f, 0.0f));
    Rigidbody& body = AddBody(gameObject);
    AddCollider<BoxCollider>(gameObject);
    body.SetUseGravity(false);
    body.SetMass(2.0f);
    body.SetRotation(kQuarterTurnY);
    body.SetVelocity(Vector3f(1.0f, 0.0f, 0.0f));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    constexpr const char* kKit = "[Physics.PhysX]";
    constexpr const char* kRotation = "Rotation quaternions must be unit length.";

    struct Case
    {
        const char* name;
        std::function<void(Rigidbody&)> apply;
        const char* message; // the start of the one message logged, or none
        float mass;
    };
    const Case cases[] = {
        {"NaN mass", [nan](Rigidbody& b) { b.SetMass(nan); }, "A NaN mass was refused", 2.0f},
        {"zero mass", [](Rigidbody& b) { b.SetMass(0.0f); }, nullptr, 1e-7f},
        {"negative mass", [](Rigidbody& b) { b.SetMass(-3.0f); }, nullptr, 1e-7f},
        {"NaN inertia", [nan](Rigidbody& b) { b.SetInertiaTensor(Vector3f(1.0f, nan, 1.0f)); }, "Inertia tensor must be larger", 2.0f},
        {"NaN rotation", [nan](Rigidbody& b) { b.SetRotation(Quaternionf(nan, 0.0f, 0.0f, 1.0f)); }, kRotation, 2.0f},
        {"infinite rotation", [inf](Rigidbody& b) { b.MoveRotation(Quaternionf(0.0f, inf, 0.0f, 1.0f)); }, kRotation, 2.0f},
        {"long rotation", [](Rigidbody& b) { b.MoveRotation(Quaternionf(0.0f, 0.0f, 0.0f, 2.0f)); }, kRotation, 2.0f},
        {"zero rotation", [](Rigidbody& b) { b.SetRotation(Quaternionf(0.0f, 0.0f, 0.0f, 0.0f)); }, kRotation, 2.0f},
        {"NaN position", [nan](Rigidbody& b) { b.SetPosition(Vector3f(nan, 0.0f, 0.0f)); }, kKit, 2.0f},
        {"infinite move", [inf](Rigidbody& b) { b.MovePosition(Vector3f(0.0f, inf, 0.0f)); }, kKit, 2.0f},
        {"NaN velocity", [nan](Rigidbody& b) { b.SetVelocity(Vector3f(0.0f, 0.0f, nan)); }, kKit, 2.0f},
        {"infinite spin", [inf](Rigidbody& b) { b.SetAngularVelocity(Vector3f(inf, 0.0f, 0.0f)); }, kKit, 2.0f},
        {"infinite force", [inf](Rigidbody& b) { b.AddForce(Vector3f(0.0f, -inf, 0.0f), 0); }, kKit, 2.0f},
    };
    for (const Case& c : cases)
    {
        // The rows with zero and negative mass leave 1e-7 behind, so the mass is put back before
        // the next one, and before the capture starts.
        body.SetMass(2.0f);
        const physkit::Pose before = body.GetPose();
        LogCapture capture;
        c.apply(body);
        if (c.message == nullptr)
            EXPECT_TRUE(capture.Messages().empty()) << c.name;
        else
        {
            ASSERT_EQ(capture.Messages().size(), 1u) << c.name;
            // rfind() with position 0 looks at the start of the string alone, so this tests for a
            // prefix.
            EXPECT_EQ(capture.Messages()[0].rfind(c.message, 0), 0u) << c.name << ": " << capture.Messages()[0];
        }
        EXPECT_EQ(body.GetMass(), c.mass) << c.name;
        EXPECT_TRUE(Rigidbody::PosesAreEqual(body.GetPose(), before)) << c.name;
        ExpectVectorNear(body.GetVelocity(), Vector3f(1.0f, 0.0f, 0.0f));
    }
    // A bad value that had slipped into the actor without changing what it reports could still
    // surface when it is simulated.
    Step();
    EXPECT_TRUE(IsFinite(body.GetPosition()));
    ExpectRotationNear(body.GetRotation(), kQuarterTurnY);

    LogCapture capture;
    body.MoveRotation(Quaternionf(0.0f, 0.0f, 0.0f, 1.005f));
    EXPECT_TRUE(capture.Messages().empty()) << "within 0.01 of unit length";
    ExpectRotationNear(body.GetRotation(), Quaternionf::identity());
}

// Root motion arrives as a message that carries a pointer to the data. The body adds the delta to
// its pose, (1, 0, 0) + (0, 0, 2), and sets handled so that another receiver does not apply it
// again. Unlike MovePosition(), this moves a kinematic body without waiting for a step.
TEST_F(RigidbodyFixture, RootMotionMovesAKinematicBodyByTheDelta)
{
    GameObject& gameObject = MakeGameObject("Body", Vector3f(1.0f, 0.0f, 0.0f));
    Rigidbody& body = AddBody(gameObject);
    body.SetIsKinematic(true);

    RootMotionData motion;
    motion.deltaPosition = Vector3f(0.0f, 0.0f, 2.0f);
    motion.deltaRotation = kQuarterTurnY;
    MessageData data = MessageData::Pointer(TypeOf<RootMotionData>(), &motion);
    gameObject.SendMessage(kOnAnimatorMoveBuiltin, data);
    EXPECT_TRUE(motion.handled);
    ExpectVectorNear(body.GetPosition(), Vector3f(1.0f, 0.0f, 2.0f));
    ExpectRotationNear(body.GetRotation(), kQuarterTurnY);
    EXPECT_FALSE(body.IsKinematicTargetPending());

    // The data object is reused with its handled flag still true, which is why this new delta must
    // be ignored.
    motion.deltaPosition = Vector3f(5.0f, 0.0f, 0.0f);
    gameObject.SendMessage(kOnAnimatorMoveBuiltin, data);
    EXPECT_TRUE(VectorsNear(body.GetPosition(), Vector3f(1.0f, 0.0f, 2.0f))) << "an already handled motion changes nothing";

    // The rotation is a delta: a second quarter turn makes a half turn.
    RootMotionData turn;
    turn.deltaRotation = kQuarterTurnY;
    body.ApplyRootMotion(turn);
    EXPECT_TRUE(turn.handled);
    ExpectRotationNear(body.GetRotation(), kQuarterTurnY * kQuarterTurnY);
    ExpectVectorNear(body.GetPosition(), Vector3f(1.0f, 0.0f, 2.0f));

    RootMotionData unused;
    Make<Rigidbody>()->ApplyRootMotion(unused);
    EXPECT_FALSE(unused.handled) << "a body without an actor leaves the motion";
}

TEST_F(RigidbodyFixture, RootMotionGivesADynamicBodyTheVelocityOfTheDelta)
{
    // Root motion is divided by the frame's delta time to get a velocity, so the clock is fixed
    // first: 50 frames a second make it 0.02 s.
    TimeManager* time = Make<TimeManager>();
    time->Reset();
    time->SetCaptureFrameRate(50);
    time->Update();
    ASSERT_NEAR(time->GetDeltaTime(), 0.02f, 1e-6f);

    GameObject& gameObject = MakeGameObject("Body");
    Rigidbody& body = AddBody(gameObject);
    AddCollider<SphereCollider>(gameObject);
    // The body starts turned by 90 degrees, so a delta wrongly taken as relative to the body would
    // show up along z and not along x.
    body.SetRotation(kQuarterTurnY);
    body.SetVelocity(Vector3f(0.0f, -3.0f, 0.0f));

    // Half the gravity weight: half the body's own vertical velocity, half the
    // animation's, and half of gravity taken away by a counter force.
    RootMotionData motion;
    motion.deltaPosition = Vector3f(0.02f, 0.04f, 0.0f);
    motion.deltaRotation = kQuarterTurnY;
    motion.gravityWeight = 0.5f;
    body.ApplyRootMotion(motion);
    EXPECT_TRUE(motion.handled);
    // The delta over 0.02 s is (1, 2, 0). The x velocity comes from the animation alone; y is half
    // of -3 plus half of 2, which is -0.5.
    ExpectVectorNear(body.GetVelocity(), Vector3f(1.0f, -0.5f, 0.0f));

    const float gravity = DefaultKitScene().GetGravity().y;
    const float counter = -0.5f * m_Manager->GetGravity().y;
    Step();
    // The counter force acts in the step together with gravity, so the velocity changes by their
    // sum times 0.02.
    EXPECT_NEAR(body.GetVelocity().y, -0.5f + (gravity + counter) * 0.02f, 1e-3f);
    // The body turned on by the delta.
    ExpectRotationNear(body.GetRotation(), kQuarterTurnY * kQuarterTurnY);
}

TEST_F(RigidbodyFixture, TheBodyWatchesItsTransformWhileActive)
{
    GameObject& gameObject = MakeGameObject("Body");
    const PhysicsTransformSystems& systems = GetPhysicsTransformSystems();
    // Four separate registrations have to go on and off together. The helper fails on a count
    // between 0 and 4, which would mean that one was forgotten or left behind.
    auto watched = [&]
    {
        const TransformAccess access = gameObject.GetTransform().GetTransformAccess();
        const TransformChangeDispatch& changes = GetTransformChangeDispatch();
        const int count = int(changes.IsSystemInterested(access, systems.bodyT)) + int(changes.IsSystemInterested(access, systems.bodyR)) +
                          int(changes.IsSystemInterested(access, systems.bodyAnimation)) +
                          int(GetTransformHierarchyChangeDispatch().IsSystemInterested(access, systems.rigidbodyHierarchy));
        EXPECT_TRUE(count == 0 || count == 4) << count;
        return count == 4;
    };
    EXPECT_FALSE(watched());
    Rigidbody& body = AddBody(gameObject);
    EXPECT_TRUE(watched());
    gameObject.Deactivate();
    EXPECT_FALSE(watched());
    gameObject.Activate();
    EXPECT_TRUE(watched());
    DestroyObjectImmediate(&body);
    // A registration that stayed behind would report later changes of this transform to a body
    // that no longer exists.
    EXPECT_FALSE(watched());
}

// The parent body is the nearest one above in the hierarchy, with objects that have none passed
// over. It has to be found again when a body is added, destroyed or deactivated in between, or a
// child would keep a pointer to a body that is gone.
TEST_F(RigidbodyFixture, ChildBodiesFindTheirParentBodyAgain)
{
    GameObject& root = MakeGameObject("Root");
    Rigidbody& rootBody = AddBody(root);
    GameObject& middle = MakeGameObject("Middle", Vector3f::zero, &root);
    GameObject& leaf = MakeGameObject("Leaf", Vector3f::zero, &middle);
    Rigidbody& leafBody = AddBody(leaf);
    GameObject& deep = MakeGameObject("Deep", Vector3f::zero, &leaf);
    Rigidbody& deepBody = AddBody(deep);
    EXPECT_EQ(rootBody.GetParentBody(), nullptr);
    EXPECT_EQ(leafBody.GetParentBody(), &rootBody);
    EXPECT_EQ(deepBody.GetParentBody(), &leafBody);

    Rigidbody& middleBody = AddBody(middle);
    middleBody.AwakeAfterLoad(kAwakeCreatedFromCode);
    EXPECT_EQ(leafBody.GetParentBody(), &middleBody);
    // The new body in the middle must not touch this link, since leaf is still nearer to deep.
    EXPECT_EQ(deepBody.GetParentBody(), &leafBody);

    DestroyObjectImmediate(&middleBody);
    EXPECT_EQ(leafBody.GetParentBody(), &rootBody);
    // Deactivating leaf takes deep along with it, so both lose their parent links.
    leaf.Deactivate();
    EXPECT_EQ(leafBody.GetParentBody(), nullptr);
    EXPECT_EQ(deepBody.GetParentBody(), nullptr);
    leaf.Activate();
    EXPECT_EQ(leafBody.GetParentBody(), &rootBody);
}

// A physics scene record may exist while its kit scene does not. The body then still creates its
// actor, but belongs to no scene and reports a null one; it is not picked up until it is activated
// after the kit scene has been created.
TEST_F(RigidbodyFixture, ASceneRecordWithoutAKitSceneLeavesTheBodyInNoScene)
{
    PhysicsSceneData* scene = GetPhysicsSceneData(m_Manager->GetDefaultPhysicsScene());
    scene->ReleaseKitScene();
    GameObject& gameObject = MakeGameObject("Body");
    Rigidbody& body = AddBody(gameObject);
    EXPECT_NE(body.GetActor(), nullptr);
    EXPECT_FALSE(body.IsInScene());
    EXPECT_EQ(body.GetPhysicsScene(), nullptr);
    gameObject.Deactivate();
    scene->CreateKitScene();
    gameObject.Activate();
    EXPECT_TRUE(body.IsInScene());
    EXPECT_EQ(body.GetPhysicsScene(), scene);
}

// Reactivation replaces the actor, so values set directly on the old one would be lost unless the
// body copied them. Pointers from GetActor() must not be kept across a deactivation.
TEST_F(RigidbodyFixture, KitTuningDefaultsAreCarriedOverToANewActor)
{
    GameObject& gameObject = MakeGameObject("Body");
    Rigidbody& body = AddBody(gameObject);
    EXPECT_EQ(body.GetActor()->GetMaxAngularVelocity(), 7.0f);
    EXPECT_EQ(body.GetActor()->GetMaxDepenetrationVelocity(), 1e32f);
    body.GetActor()->SetMaxAngularVelocity(20.0f);
    body.GetActor()->SetMaxDepenetrationVelocity(3.0f);
    // Kept for the comparison of addresses only and never dereferenced after the body has been
    // deactivated.
    const physkit::RigidDynamic* first = body.GetActor();
    gameObject.Deactivate();
    gameObject.Activate();
    EXPECT_NE(body.GetActor(), first);
    EXPECT_EQ(body.GetActor()->GetMaxAngularVelocity(), 20.0f);
    EXPECT_EQ(body.GetActor()->GetMaxDepenetrationVelocity(), 3.0f);
}
