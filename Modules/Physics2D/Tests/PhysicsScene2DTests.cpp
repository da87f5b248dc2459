/*
 * Checks how a 2D physics scene and its manager behave while running: when the scene steps, how
 * joints break, how moved transforms reach bodies and colliders, and what starting and stopping
 * the manager leaves registered. Tests build objects through the fixture, drive them with
 * Simulate, SyncTransforms, CheckJointBreaks or the fixed update, and then read the step counter,
 * shape matrices or heard messages. TestJoint wraps a solver joint that the test creates. A test
 * that puts one into the scene's joint list must clear that list and destroy the solver joint
 * before it ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "Modules/Physics2D/Physics2DHooks.h"
#include "Modules/Physics2D/Solver/r2RevoluteJoint.h"
#include "Modules/Physics2D/Tests/Physics2DTestSupport.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Misc/FrameState.h"
#include "Runtime/Mono/ScriptComponent/ScriptComponentModules.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"

using namespace physics2dtests;

namespace
{
using Scene2DTest = Physics2DFixture;

// A joint component double over a solver joint of the test's making.
class TestJoint final : public IJoint2D
{
public:
    r2Joint* GetSolverJoint() const override { return joint; }
    Component* GetComponent() const override { return component; }
    GameObject* GetGameObject() const override { return gameObject; }
    bool GetEnabled() const override { return true; }
    float GetBreakForce() const override { return breakForce; }
    float GetBreakTorque() const override { return breakTorque; }
    // This and CreateSolverJoint just count their calls, so the solver joint outlives a recreate
    // and stays the test's to destroy.
    void DestroySolverJoint(bool) override { ++destroyed; }
    void CreateSolverJoint() override { ++created; }

    // None of these three pointers is owned. A null component means that a break has nothing to
    // destroy after its message.
    r2Joint* joint = nullptr;
    Component* component = nullptr;
    GameObject* gameObject = nullptr;
    // Both limits start as infinite, so a test sets the one it is about and the other cannot cause
    // the break.
    float breakForce = std::numeric_limits<float>::infinity();
    float breakTorque = std::numeric_limits<float>::infinity();
    int destroyed = 0;
    int created = 0;
};
} // namespace

TEST_F(Scene2DTest, AGroundOnlyWorldIsEmptyUntilAColliderJoins)
{
    PhysicsScene2D& scene = DefaultScene();
    ASSERT_NE(scene.GetWorld(), nullptr);
    // The one body counted here is the ground body, which does not stop the scene from being
    // empty.
    EXPECT_EQ(scene.GetWorld()->GetBodyCount(), 1);
    EXPECT_TRUE(scene.IsEmpty());
    const int32_t steps = scene.GetContacts()->GetStepCounter();
    {
        LogCapture log;
        EXPECT_TRUE(m_Manager->Simulate(&scene, 0.02f));
        // An empty scene accepts even a negative time, returning true without a warning or a step.
        // Once a collider has joined, the same call is refused.
        EXPECT_TRUE(m_Manager->Simulate(&scene, -1.0f));
        EXPECT_EQ(log.Count(), 0u);
    }
    EXPECT_EQ(scene.GetContacts()->GetStepCounter(), steps);

    BoxCollider2D& box = MakeBox("Box");
    EXPECT_EQ(box.GetFixtures().size(), 1u);
    EXPECT_FALSE(scene.IsEmpty());
}

TEST_F(Scene2DTest, AWorldMadeWithoutSettingsHasNoGravity)
{
    EXPECT_EQ(DefaultScene().GetWorld()->m_Gravity.y, -9.81f);
    // The settings are gone while the new scene is made, so its world finds no gravity to take. A
    // fresh object is put back straight afterwards, because TearDown deletes whatever m_Settings
    // names.
    Object::DeleteInstance(m_Settings);
    const int32_t handle = m_Manager->CreateScene();
    m_Settings = CreateObjectFromCode<Physics2DSettings>();
    PhysicsScene2D* scene = m_Manager->GetScene(handle);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->GetWorld()->m_Gravity.x, 0.0f);
    EXPECT_EQ(scene->GetWorld()->m_Gravity.y, 0.0f);
    EXPECT_NE(handle, m_Manager->GetDefaultScene());
    m_Manager->DestroyScene(handle);
    EXPECT_EQ(m_Manager->GetScene(handle), nullptr);
    // Handles are never reused.
    EXPECT_EQ(m_Manager->CreateScene(), handle + 1);
}

TEST_F(Scene2DTest, DeepBucketsLogOncePerAskAndFileSilently)
{
    PhysicsScene2D& scene = DefaultScene();
    {
        LogCapture log;
        // Depth 70 is limited to 63, the last bucket, so both calls return the same one. Depth 63
        // is in range, which is why the two calls log one error and not two.
        EXPECT_EQ(&scene.GetDepthBucket(70), &scene.GetDepthBucket(63));
        EXPECT_EQ(
            log.Count(kLogTypeError,
                      "Rigidbody2D hierarchy too deep to perform ordering.  Nested Rigidbody2D might not update in the correct order."),
            1u);
        // A negative depth is limited to 0 at the other end.
        EXPECT_EQ(&scene.GetDepthBucket(-3), &scene.GetDepthBucket(0));
    }
    GameObject* deepest = &MakeGameObject("Depth0");
    // The loop hangs 70 objects below the root, so the last one sits at depth 70, beyond the last
    // bucket. The fixture records just the root for cleaning up.
    for (int depth = 1; depth <= 70; ++depth)
        deepest = &MakeGameObject("Deeper", Vector3f::zero, deepest);
    LogCapture log;
    Rigidbody2D& rigidbody = Attach(*deepest);
    EXPECT_EQ(log.Count(), 0u);
    // The body went into the last bucket without the error that asking for depth 70 gives. Asking
    // for 63 here is in range.
    const dynamic_array<Rigidbody2D*>& bucket = scene.GetDepthBucket(63);
    EXPECT_NE(std::find(bucket.begin(), bucket.end(), &rigidbody), bucket.end());
}

TEST_F(Scene2DTest, AJointBreaksOnlyWhenItsSignedTorquePassesTheLimit)
{
    PhysicsScene2D& scene = DefaultScene();
    GameObject& wheel = MakeGameObject("Wheel");
    Rigidbody2D& rigidbody = Attach(wheel);
    r2RevoluteJointDef def;
    // One end is the ground body and the other the wheel, so the test needs a single rigid body.
    def.bodyA = scene.GetGroundBody();
    def.bodyB = rigidbody.GetBody();
    r2RevoluteJoint* joint = static_cast<r2RevoluteJoint*>(scene.GetWorld()->CreateJoint(&def));
    ASSERT_NE(joint, nullptr);
    TestJoint component;
    component.joint = joint;
    component.gameObject = &wheel;
    component.breakTorque = 5.0f;
    scene.GetJoints().push_back(&component);
    AddTestComponent<TestPlainComponent>(wheel);

    const float dt = 0.5f;
    // The solver stores an impulse, which is torque times step time, so -8 * 0.5 = -4 stands for a
    // torque of -8. Its size is above the limit of 5, but the comparison keeps the sign, so
    // nothing breaks.
    joint->m_Impulse.z = -8.0f * dt;
    scene.CheckJointBreaks(dt);
    EXPECT_TRUE(Heard().empty());
    // 5.5 * 0.5 = 2.75 is read back as a torque of 5.5, just above the limit of 5, so now the
    // message is sent.
    joint->m_Impulse.z = 5.5f * dt;
    scene.CheckJointBreaks(dt);
    ASSERT_EQ(Heard().size(), 1u);
    EXPECT_EQ(Heard()[0], "OnJointBreak2D Wheel");

    // No break on a step too short to measure.
    EXPECT_EQ(GetJointReactionForce2D(component, 0.00005f).x, 0.0f);
    EXPECT_EQ(GetJointReactionForce2D(component, 0.00005f).y, 0.0f);
    EXPECT_EQ(GetJointReactionTorque2D(component, 0.00005f), 0.0f);
    // Recreating goes through the component's own methods, once each, and the counters show it.
    RecreateJoint2D(component, true);
    EXPECT_EQ(component.destroyed, 1);
    EXPECT_EQ(component.created, 1);
    // The list holds the address of a local object, so it must be emptied before the test returns.
    // The solver joint goes while both of its bodies still exist, ahead of TearDown.
    scene.GetJoints().clear();
    scene.GetWorld()->DestroyJoint(joint);
}

TEST_F(Scene2DTest, ABrokenJointsComponentIsDestroyedRightAfterItsMessage)
{
    PhysicsScene2D& scene = DefaultScene();
    GameObject& wheel = MakeGameObject("Wheel");
    Rigidbody2D& rigidbody = Attach(wheel);
    r2RevoluteJointDef def;
    def.bodyA = scene.GetGroundBody();
    def.bodyB = rigidbody.GetBody();
    r2RevoluteJoint* joint = static_cast<r2RevoluteJoint*>(scene.GetWorld()->CreateJoint(&def));
    ASSERT_NE(joint, nullptr);
    AddTestComponent<TestPlainComponent>(wheel);
    TestJoint component;
    component.joint = joint;
    component.gameObject = &wheel;
    // This is the second plain component on the wheel and plays the joint's component. Both hear
    // the break, hence two messages below.
    component.component = &AddTestComponent<TestPlainComponent>(wheel);
    component.breakForce = 1.0f;
    // The id is taken now because the pointer is of no use once the component has been destroyed;
    // looking up the id then shows that it is gone.
    const InstanceID id = component.component->GetInstanceID();
    scene.GetJoints().push_back(&component);

    // A handler that destroys the component at once is refused while the
    // message runs; the check destroys it afterwards.
    bool refused = false;
    // The hook runs inside the delivery of each message, and the log capture keeps the refusal's
    // log output away from the test's own.
    OnHeard() = [&]
    {
        LogCapture log;
        refused = !DestroyObjectChecked(component.component);
    };
    const float dt = 0.5f;
    // 3 * 0.5 = 1.5 is read back as a force of 3, above the limit of 1. The torque limit is still
    // infinite, so the force alone breaks the joint.
    joint->m_Impulse.x = 3.0f * dt;
    scene.CheckJointBreaks(dt);
    // The hook refers to local variables by reference, so it is removed before they go out of
    // scope.
    OnHeard() = nullptr;
    EXPECT_TRUE(refused);
    // Both plain components heard it; the joint's is gone now.
    EXPECT_EQ(Heard(), (std::vector<std::string>{"OnJointBreak2D Wheel", "OnJointBreak2D Wheel"}));
    EXPECT_EQ(InstanceIDToObjectIfLoaded(id), nullptr);
    EXPECT_EQ(wheel.GetComponentCount(), 2u);

    scene.GetJoints().clear();
    scene.GetWorld()->DestroyJoint(joint);
}

TEST_F(Scene2DTest, SimulateRefusesNegativeTimeAndRunsAZeroStep)
{
    // Without a collider the scene would be empty, and the negative time below would be accepted
    // instead of refused.
    MakeBox("Box");
    PhysicsScene2D& scene = DefaultScene();
    const int32_t steps = scene.GetContacts()->GetStepCounter();
    {
        LogCapture log;
        EXPECT_FALSE(m_Manager->Simulate(&scene, -0.0001f));
        EXPECT_EQ(log.Count(kLogTypeWarning,
                            "2D Physics Simulate(...) was called with a negative time.  This is not supported therefore the "
                            "simulation was not run."),
                  1u);
    }
    EXPECT_EQ(scene.GetContacts()->GetStepCounter(), steps);
    // A step of zero length is still a step and moves the counter on by one.
    EXPECT_TRUE(m_Manager->Simulate(&scene, 0.0f));
    EXPECT_EQ(scene.GetContacts()->GetStepCounter(), steps + 1);
}

TEST_F(Scene2DTest, TheFixedUpdateStepsOnlyWithAutomaticSimulationWhilePlaying)
{
    MakeBox("Box");
    PhysicsScene2D& scene = DefaultScene();
    const int32_t steps = scene.GetContacts()->GetStepCounter();
    CacheWorldPlayingFlag(true);
    m_Settings->SetAutoSimulation(false);
    Physics2DFixedUpdateSystem();
    EXPECT_EQ(scene.GetContacts()->GetStepCounter(), steps);
    m_Settings->SetAutoSimulation(true);
    // The same call as before, but with automatic simulation on, advances the counter by exactly
    // one.
    Physics2DFixedUpdateSystem();
    EXPECT_EQ(scene.GetContacts()->GetStepCounter(), steps + 1);

    // Not playing: transforms are synchronised, nothing steps.
    CacheWorldPlayingFlag(false);
    BoxCollider2D& moved = MakeBox("Moved");
    moved.GetGameObject().GetTransform().SetLocalPosition(Vector3f(3.0f, 0.0f, 0.0f));
    Physics2DFixedUpdateSystem();
    EXPECT_EQ(scene.GetContacts()->GetStepCounter(), steps + 1);
    // The matrix holds the new x of 3 although no step ran, which shows that the update brought
    // the collider up to its transform.
    EXPECT_EQ(moved.GetShapeMatrix().Get(0, 3), 3.0f);
}

TEST_F(Scene2DTest, EventsOfAColliderGoToItsRigidBodysGameObject)
{
    GameObject& parent = MakeGameObject("Parent");
    GameObject& child = MakeGameObject("Child", Vector3f(1.0f, 0.0f, 0.0f), &parent);
    BoxCollider2D& box = AddTestComponent<BoxCollider2D>(child);
    // With no rigid body above it, the collider's own object receives its events.
    EXPECT_EQ(m_Manager->GetColliderEventTarget(box.GetInstanceID()), &child);
    // Attaching a body to the parent also moves the child's existing box onto that body, without
    // the box being added again.
    Rigidbody2D& rigidbody = Attach(parent);
    EXPECT_EQ(box.GetFixtureBody(), rigidbody.GetBody());
    EXPECT_EQ(m_Manager->GetColliderEventTarget(box.GetInstanceID()), &parent);
    // Placed relative to the body: one unit to its right.
    EXPECT_EQ(box.GetShapeMatrix().Get(0, 3), 1.0f);
    // This is the id of a game object and not of a collider, so there is no event target.
    EXPECT_EQ(m_Manager->GetColliderEventTarget(parent.GetInstanceID()), nullptr);
}

TEST_F(Scene2DTest, AColliderIsRebuiltOnlyWhenItsMatrixMovesBeyondTheTolerance)
{
    BoxCollider2D& box = MakeBox("Box");
    ASSERT_EQ(box.GetFixtures().size(), 1u);
    Transform& transform = box.GetGameObject().GetTransform();
    // Within 0.00001 in every element: the shapes stay as built.
    transform.SetLocalPosition(Vector3f(0.000005f, 0.0f, 0.0f));
    m_Manager->SyncTransforms();
    // The shift of 0.000005 is below the tolerance, so the matrix still has the 0 it was built
    // with and not the new position.
    EXPECT_EQ(box.GetShapeMatrix().Get(0, 3), 0.0f);

    // The comparison is with the matrix of the last build, and 0.00002 is beyond 0.00001 from it,
    // so this move rebuilds the collider.
    transform.SetLocalPosition(Vector3f(0.00002f, 0.0f, 0.0f));
    m_Manager->SyncTransforms();
    ASSERT_EQ(box.GetFixtures().size(), 1u);
    EXPECT_EQ(box.GetShapeMatrix().Get(0, 3), 0.00002f);
}

TEST_F(Scene2DTest, TheColliderInterestsFollowTheFirstRegistrationAndTheLastUnregistration)
{
    GameObject& gameObject = MakeGameObject("Two");
    BoxCollider2D& first = AddTestComponent<BoxCollider2D>(gameObject);
    const TransformAccess access = gameObject.GetTransform().GetTransformAccess();
    TransformChangeDispatch& changes = GetTransformChangeDispatch();
    TransformHierarchyChangeDispatch& hierarchy = GetTransformHierarchyChangeDispatch();
    EXPECT_TRUE(changes.IsSystemInterested(access, m_Manager->GetColliderTransformSystem()));
    EXPECT_TRUE(hierarchy.IsSystemInterested(access, m_Manager->GetColliderHierarchySystem()));
    BoxCollider2D& second = AddTestComponent<BoxCollider2D>(gameObject);
    // The interest belongs to the game object and not to each collider, so it stays while the
    // second collider is enabled and ends with that one.
    first.SetEnabled(false);
    EXPECT_TRUE(changes.IsSystemInterested(access, m_Manager->GetColliderTransformSystem()));
    second.SetEnabled(false);
    EXPECT_FALSE(changes.IsSystemInterested(access, m_Manager->GetColliderTransformSystem()));
    EXPECT_FALSE(hierarchy.IsSystemInterested(access, m_Manager->GetColliderHierarchySystem()));
}

TEST_F(Scene2DTest, ABodyAndAColliderObjectHearTheirTransformsThroughTheirListenersUntilTheyGo)
{
    GameObject& bodyObject = MakeGameObject("Body");
    Rigidbody2D& rigidbody = Attach(bodyObject, r2_kinematicBody);
    BoxCollider2D& wall = MakeBox("Wall");
    GameObject& wallObject = wall.GetGameObject();
    TransformChangeDispatch& changes = GetTransformChangeDispatch();
    // Looks up what a given change system has stored for an object's transform; null means that
    // the system does not listen there.
    auto listener = [&](GameObject& gameObject, int32_t system)
    { return changes.GetSystemListener(gameObject.GetTransform().GetTransformAccess(), system); };
    const int32_t bodySystem = m_Manager->GetRigidbodyPositionSystem();
    const int32_t colliderSystem = m_Manager->GetColliderTransformSystem();
    EXPECT_EQ(listener(bodyObject, bodySystem), static_cast<void*>(&rigidbody));
    EXPECT_EQ(listener(wallObject, colliderSystem), static_cast<void*>(&wallObject)) << "the object, which may hold several colliders";

    bodyObject.GetTransform().SetLocalPosition(Vector3f(2.0f, 1.0f, 0.0f));
    wallObject.GetTransform().SetLocalPosition(Vector3f(0.5f, 0.0f, 0.0f));
    // The moves reach the physics side here: the body takes the new position and the wall's shape
    // matrix is renewed, with no simulation step.
    m_Manager->SyncTransforms();
    EXPECT_EQ(rigidbody.GetBody()->GetPosition().x, 2.0f);
    EXPECT_EQ(rigidbody.GetBody()->GetPosition().y, 1.0f);
    EXPECT_EQ(wall.GetShapeMatrix().Get(0, 3), 0.5f);

    // Gone: the body detached, the wall's only collider disabled.
    DetachRigidbody2D(&rigidbody);
    // The body is detached already, so it is taken off the fixture's list to keep TearDown from
    // detaching it again.
    m_Rigidbodies.erase(std::find(m_Rigidbodies.begin(), m_Rigidbodies.end(), &rigidbody));
    wall.SetEnabled(false);
    EXPECT_EQ(listener(bodyObject, bodySystem), nullptr);
    EXPECT_EQ(listener(wallObject, colliderSystem), nullptr);
    bodyObject.GetTransform().SetLocalPosition(Vector3f(3.0f, 0.0f, 0.0f));
    wallObject.GetTransform().SetLocalPosition(Vector3f(4.0f, 0.0f, 0.0f));
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    dynamic_array<void*> listeners(kMemTempAlloc);
    // Each system is one bit in the mask, at the position of its index, so this asks for both
    // systems at once. The two moves just above must not turn up in the answer.
    changes.GetChangedListeners((uint64_t{1} << bodySystem) | (uint64_t{1} << colliderSystem), bodySystem, changed, listeners);
    EXPECT_TRUE(changed.empty()) << "nothing listens any more";
}

TEST_F(Scene2DTest, GravityChangesWakeOnlyWhenThereIsGravity)
{
    GameObject& body = MakeGameObject("Body");
    Rigidbody2D& rigidbody = Attach(body);
    // The body is put to sleep first, so that its waking can be traced to a gravity change.
    rigidbody.SetSleepState(true);
    // Zero gravity reaches the world but leaves the sleeping body alone, as there is nothing to
    // set it in motion. The next change brings gravity back and wakes it.
    m_Manager->SetGravity(Vector2f(0.0f, 0.0f));
    EXPECT_FALSE(rigidbody.GetBody()->IsAwake());
    EXPECT_EQ(DefaultScene().GetWorld()->m_Gravity.y, 0.0f);
    m_Manager->SetGravity(Vector2f(0.0f, -9.81f));
    EXPECT_TRUE(rigidbody.GetBody()->IsAwake());
}

TEST_F(Scene2DTest, ScriptsGetManagedCollisionsOnlyWhileTheManagerRuns)
{
    // This refers to the shared table and is not a copy, so the changes made by Cleanup and
    // Initialize below show through it.
    const ScriptComponentModules& modules = GetScriptComponentModules();
    EXPECT_NE(modules.collision2DToManaged, nullptr);
    // A message without its record has no collision object.
    EXPECT_EQ(modules.collision2DToManaged(nullptr), nullptr);
    m_Manager->Cleanup();
    EXPECT_EQ(modules.collision2DToManaged, nullptr);
    // Starts the manager again, so that TearDown meets a running one as it does after other tests.
    m_Manager->Initialize();
    EXPECT_NE(modules.collision2DToManaged, nullptr);
}

TEST_F(Scene2DTest, ARecordSeenFromTheSecondColliderIsTurnedAround)
{
    BoxCollider2D& a = MakeBox("A");
    BoxCollider2D& b = MakeBox("B", Vector3f(5.0f, 0.0f, 0.0f));
    // The record is filled by hand, so the boxes need not touch. Its normal and velocity are
    // stored as seen from the first collider.
    CollisionRecord2D record;
    record.firstCollider = &a;
    record.secondCollider = &b;
    record.entryCount = 1;
    record.entries[0].pointCount = 1;
    record.entries[0].normal = r2Vec2(0.0f, 1.0f);
    record.entries[0].relativeVelocities[0] = r2Vec2(2.0f, -3.0f);
    record.enabled = 1;
    dynamic_array<ContactPoint2D> points(kMemTempAlloc);
    Vector2f velocity;

    // Seen from the second collider, the two ids change places and both vectors change sign: the
    // velocity (2, -3) becomes (-2, 3). The -0 in the expected normal compares equal to 0.
    record.currentCollider = &b;
    PhysicsManager2D::FillContactPoints(record, points, velocity);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].collider, b.GetInstanceID());
    EXPECT_EQ(points[0].otherCollider, a.GetInstanceID());
    EXPECT_EQ(points[0].normal, Vector2f(-0.0f, -1.0f));
    EXPECT_EQ(points[0].relativeVelocity, Vector2f(-2.0f, 3.0f));
    EXPECT_EQ(velocity, Vector2f(-2.0f, 3.0f));

    // Seen from the first collider the stored values pass unchanged. Index 0 is read again, so the
    // second fill has to replace the earlier points, not add to them.
    record.currentCollider = &a;
    PhysicsManager2D::FillContactPoints(record, points, velocity);
    EXPECT_EQ(points[0].collider, a.GetInstanceID());
    EXPECT_EQ(points[0].normal, Vector2f(0.0f, 1.0f));
    EXPECT_EQ(velocity, Vector2f(2.0f, -3.0f));
}

namespace
{
TEST_F(Scene2DTest, ASecondInitializeKeepsTheChangeSystemsOfTheFirst)
{
    TransformChangeDispatch& changes = GetTransformChangeDispatch();
    const uint32_t kinds = kTransformChangePosition | kTransformChangeRotation | kTransformChangeScale | kTransformChangeByAnimation;
    // The mask has one bit for each system interested in at least one of these kinds, so comparing
    // masks shows whether systems were added or removed.
    const uint64_t interested = changes.GetInterestMask(kinds);
    const int32_t colliderSystem = m_Manager->GetColliderTransformSystem();
    const int32_t colliderHierarchySystem = m_Manager->GetColliderHierarchySystem();
    const int32_t defaultScene = m_Manager->GetDefaultScene();

    // The manager is already running, so this call must keep its handles and default scene.
    // Registering again would replace the handles and leave the first systems with nothing to
    // remove them.
    m_Manager->Initialize();
    EXPECT_EQ(changes.GetInterestMask(kinds), interested) << "no system registered a second time";
    EXPECT_EQ(m_Manager->GetColliderTransformSystem(), colliderSystem);
    EXPECT_EQ(m_Manager->GetColliderHierarchySystem(), colliderHierarchySystem);
    EXPECT_EQ(m_Manager->GetDefaultScene(), defaultScene);

    // The clean-up then leaves none of the manager's five systems behind.
    m_Manager->Cleanup();
    // Counting the bits before and after gives the number of systems that went, and the next check
    // makes sure that the collider system is among them.
    EXPECT_EQ(std::popcount(interested) - std::popcount(changes.GetInterestMask(kinds)), 5);
    EXPECT_EQ((changes.GetInterestMask(kinds) >> colliderSystem) & 1u, 0u);
    // The settings class starts the manager again, which leaves it running for TearDown. The mask
    // must match the first one bit for bit, so the new systems take the same slots as before.
    Physics2DSettings::InitializeClass();
    EXPECT_EQ(changes.GetInterestMask(kinds), interested) << "and a new run registers them again";
}
} // namespace
