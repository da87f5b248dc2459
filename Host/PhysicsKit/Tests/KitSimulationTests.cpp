/*
 * Steps small scenes at a fixed time step and compares the resulting poses, velocities, inertias
 * and raycast hits with values worked out by hand. Every test runs in a fresh KitFixture, under
 * the name KitMotion. Bodies come either from the fixture's helpers, which also add them to the
 * scene, or straight from physics where a test needs its own shapes. Changes made to a body
 * between steps take part in the next Step, so the order of setting, stepping and checking is part
 * of each test.
 */
#include <cmath>

#include "Host/PhysicsKit/Tests/KitTestSupport.h"

namespace kittests
{
using namespace physkit;

using KitMotion = KitFixture;

namespace
{
// The height at which a ray from high above meets the scene at (x, z).
float SurfaceHeight(Scene& scene, float x, float z)
{
    HitBuffer<RaycastHit> hit;
    // The ray runs from y = 50 down to y = -50. A miss gives a height so far from every expected
    // surface that the caller's EXPECT_NEAR fails.
    if (!scene.Raycast(Vector3f(x, 50, z), Vector3f(0, -1, 0), 100, hit) || !hit.hasBlock)
        return -1000.0f;
    return hit.block.position.y;
}
} // namespace

TEST_F(KitMotion, FallingBoxFollowsHalfGTSquared)
{
    RigidDynamic* box = AddDynamicBox(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    Step(60);
    // 60 steps of 1/60 s make one second, so the fall is 9.81 / 2 = 4.905. The 3 % margin (about
    // 0.147) leaves room for stepwise integration: updating the velocity before the position gives
    // 4.905 * 61 / 60 = 4.987.
    const float expected = -0.5f * 9.81f;
    EXPECT_NEAR(box->GetGlobalPose().p.y, expected, std::fabs(expected) * 0.03f);
}

TEST_F(KitMotion, BoxRestingOnStaticBoxSleeps)
{
    AddStaticBox(Vector3f(0, -0.5f, 0), Vector3f(5, 0.5f, 5));
    // The ground's top is at y = 0 and the box's underside starts at 0.05, so it drops a little
    // before it settles at centre height 0.5.
    RigidDynamic* box = AddDynamicBox(Vector3f(0, 0.55f, 0), Vector3f(0.5f, 0.5f, 0.5f));
    Step(240);
    EXPECT_TRUE(box->IsSleeping());
    EXPECT_NEAR(box->GetGlobalPose().p.y, 0.5f, 0.05f);
    box->WakeUp();
    EXPECT_FALSE(box->IsSleeping());
}

TEST_F(KitMotion, KinematicTargetMovesItsBodyInOneStepAndPushes)
{
    AddStaticBox(Vector3f(0, -0.5f, 0), Vector3f(10, 0.5f, 10));
    RigidDynamic* pusher = AddDynamicBox(Vector3f(-1, 0.5f, 0), Vector3f(0.5f, 0.5f, 0.5f));
    pusher->SetRigidBodyFlag(kRigidBodyKinematic, true);
    // The pusher's face is at x = -0.5 and the box's at -0.3, so the ten settling steps pass
    // without the two touching. The first target moves that face to -0.25, just into the box.
    RigidDynamic* box = AddDynamicBox(Vector3f(0.2f, 0.5f, 0), Vector3f(0.5f, 0.5f, 0.5f));
    Step(10);
    const float boxStart = box->GetGlobalPose().p.x;
    pusher->SetKinematicTarget(Pose(Vector3f(-0.75f, 0.5f, 0)));
    Pose target;
    EXPECT_TRUE(pusher->GetKinematicTarget(target));
    Step(1);
    EXPECT_NEAR(pusher->GetGlobalPose().p.x, -0.75f, 1e-5f);
    // A target counts for one step: it can be read back before the step and is gone after it. That
    // is why the loop below sets a new one each time.
    EXPECT_FALSE(pusher->GetKinematicTarget(target));
    for (int i = 1; i <= 30; ++i)
    {
        pusher->SetKinematicTarget(Pose(Vector3f(-0.75f + 0.05f * float(i), 0.5f, 0)));
        Step(1);
    }
    EXPECT_NEAR(pusher->GetGlobalPose().p.x, 0.75f, 1e-4f);
    // The pusher ends with its face at 0.75 + 0.5 = 1.25, so a box that was pushed and not passed
    // through has its centre near 1.75, some 1.5 beyond its start.
    EXPECT_GT(box->GetGlobalPose().p.x, boxStart + 1.0f);
}

TEST_F(KitMotion, ZeroInertiaComponentStopsRotationAboutThatAxis)
{
    RigidDynamic* free = AddDynamicBox(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    RigidDynamic* locked = AddDynamicBox(Vector3f(5, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    for (RigidDynamic* body : {free, locked})
        body->SetActorFlag(kActorDisableGravity, true);
    // A zero component stands for infinite inertia about that axis, here y; x and z can still
    // turn.
    locked->SetMassSpaceInertiaTensor(Vector3f(1, 0, 1));
    RigidBodyExt::AddForceAtPos(*free, Vector3f(0, 0, 10), Vector3f(1, 0, 0), kForceModeImpulse);
    // Both impulses act one unit to the +x side of their body's centre (6 - 5 = 1), so the arms
    // are equal. The torque impulse is (1, 0, 0) x (0, 0, 10) = (0, -10, 0), which explains the
    // negative y spin expected of the free body.
    RigidBodyExt::AddForceAtPos(*locked, Vector3f(0, 0, 10), Vector3f(6, 0, 0), kForceModeImpulse);
    Step(5);
    EXPECT_LT(free->GetAngularVelocity().y, -1.0f);
    EXPECT_FLOAT_EQ(locked->GetAngularVelocity().y, 0.0f);
    EXPECT_NEAR(locked->GetLinearVelocity().z, 10.0f, 1e-3f);
}

TEST_F(KitMotion, DampingFollowsTheKitsLaw)
{
    RigidDynamic* body = AddDynamicBox(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    body->SetActorFlag(kActorDisableGravity, true);
    body->SetLinearDamping(5.0f);
    body->SetAngularDamping(5.0f);
    body->SetLinearVelocity(Vector3f(10, 0, 0));
    body->SetAngularVelocity(Vector3f(0, 2, 0));
    const float dt = 1.0f / 60.0f;
    Step(10, dt);
    // Each step divides the velocity by 1 + dt * damping. Ten steps at damping 5 give (1 /
    // 1.08333)^10 = 0.449, so 10 becomes about 4.49. Exponential decay would give about 4.35,
    // which the tolerance tells apart.
    const float factor = std::pow(1.0f / (1.0f + dt * 5.0f), 10.0f);
    EXPECT_NEAR(body->GetLinearVelocity().x, 10.0f * factor, 1e-3f);
    EXPECT_NEAR(body->GetAngularVelocity().y, 2.0f * factor, 1e-3f);
}

TEST_F(KitMotion, CompoundChildrenKeepTheirWorldPosesWhenTheCentreOfMassMoves)
{
    RigidDynamic* body = physics->CreateRigidDynamic(Pose(Vector3f(0, 2, 0)));
    for (float x : {-1.0f, 1.0f})
    {
        Shape* shape = body->CreateShape(Geometry::Box(Vector3f(0.25f, 0.25f, 0.25f)), &material, 1, kShapeSimulation | kShapeSceneQuery);
        // The tops lie at 2 + 0 + 0.25 = 2.25 on the left and 2 + 0.5 + 0.25 = 2.75 on the right.
        // The different heights also reveal swapped children.
        shape->SetLocalPose(Pose(Vector3f(x, x > 0 ? 0.5f : 0.0f, 0)));
    }
    body->SetActorFlag(kActorDisableGravity, true);
    scene->AddActor(*body);
    const float left = SurfaceHeight(*scene, -1, 0), right = SurfaceHeight(*scene, 1, 0);
    EXPECT_NEAR(left, 2.25f, 1e-4f);
    EXPECT_NEAR(right, 2.75f, 1e-4f);
    // The mass frame is shifted and turned by 45 degrees about y. Neither the actor's pose nor its
    // shapes may follow, both right away and after steps that write the body's pose back.
    body->SetCMassLocalPose(Pose(Quaternionf(0, 0.38268343f, 0, 0.92387953f), Vector3f(0.3f, -0.2f, 0.1f)));
    EXPECT_NEAR(body->GetGlobalPose().p.y, 2.0f, 1e-5f);
    EXPECT_NEAR(SurfaceHeight(*scene, -1, 0), left, 1e-4f);
    EXPECT_NEAR(SurfaceHeight(*scene, 1, 0), right, 1e-4f);
    Step(3);
    EXPECT_NEAR(SurfaceHeight(*scene, 1, 0), right, 1e-4f);
}

TEST_F(KitMotion, MassHelperSpreadsMassByVolume)
{
    RigidDynamic* one = physics->CreateRigidDynamic(Pose());
    one->CreateShape(Geometry::Box(Vector3f(0.5f, 1.0f, 1.5f)), &material, 1, kShapeSimulation);
    ASSERT_TRUE(RigidBodyExt::SetMassAndUpdateInertia(*one, 6.0f));
    const Vector3f inertia = one->GetMassSpaceInertiaTensor();
    // m / 12 (b^2 + c^2) with the full edge lengths 1, 2, 3.
    EXPECT_NEAR(inertia.x, 6.5f, 1e-3f);
    // For mass 6 the factor is 6 / 12 = 0.5: x gives 0.5 * (4 + 9) = 6.5, y 0.5 * (1 + 9) = 5 and
    // z 0.5 * (1 + 4) = 2.5.
    EXPECT_NEAR(inertia.y, 5.0f, 1e-3f);
    EXPECT_NEAR(inertia.z, 2.5f, 1e-3f);
    EXPECT_FLOAT_EQ(one->GetMass(), 6.0f);

    RigidDynamic* two = physics->CreateRigidDynamic(Pose());
    for (float x : {-1.0f, 1.0f})
        two->CreateShape(Geometry::Box(Vector3f(0.5f, 0.5f, 0.5f)), &material, 1, kShapeSimulation)->SetLocalPose(Pose(Vector3f(x, 0.3f, 0)));
    // The trigger must not count as mass. Its volume is about 524 against 2 for the boxes, so
    // counting it would pull the centre's y from 0.3 to nearly 0.
    two->CreateShape(Geometry::Sphere(5.0f), &material, 1, kShapeTrigger);
    ASSERT_TRUE(RigidBodyExt::SetMassAndUpdateInertia(*two, 2.0f));
    EXPECT_NEAR(two->GetCMassLocalPose().p.x, 0.0f, 1e-5f);
    EXPECT_NEAR(two->GetCMassLocalPose().p.y, 0.3f, 1e-5f);
    const Vector3f at(0.5f, 0.3f, 0);
    // A given point replaces the centre of mass worked out from the shapes.
    ASSERT_TRUE(RigidBodyExt::SetMassAndUpdateInertia(*two, 2.0f, &at));
    EXPECT_NEAR(two->GetCMassLocalPose().p.x, 0.5f, 1e-5f);
    // Neither body was added to the scene, so the test releases both itself.
    one->Release();
    two->Release();
}

TEST_F(KitMotion, VelocityAtAPointAddsTheSpin)
{
    RigidDynamic* body = AddDynamicBox(Vector3f(1, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    body->SetLinearVelocity(Vector3f(1, 0, 0));
    body->SetAngularVelocity(Vector3f(0, 0, 2));
    const Vector3f v = RigidBodyExt::GetVelocityAtPos(*body, Vector3f(1, 1, 0));
    // The point lies (0, 1, 0) from the centre, so the spin adds (0, 0, 2) x (0, 1, 0) = (-2, 0,
    // 0) to the linear (1, 0, 0).
    EXPECT_NEAR(v.x, -1.0f, 1e-5f);
    EXPECT_NEAR(v.y, 0.0f, 1e-5f);
}

TEST_F(KitMotion, MaxAngularVelocityIsClampedAfterEachStep)
{
    RigidDynamic* body = AddDynamicBox(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    body->SetActorFlag(kActorDisableGravity, true);
    body->SetMaxAngularVelocity(3.0f);
    body->SetAngularVelocity(Vector3f(0, 50, 0));
    Step(1);
    EXPECT_NEAR(Magnitude(body->GetAngularVelocity()), 3.0f, 1e-4f);
}
} // namespace kittests

namespace kittests
{
using namespace physkit;

TEST_F(KitMotion, HullRestsOnAHeightField)
{
    // A 3 x 4 grid of samples 2 apart, flat at height 4 * 0.25 = 1, lifted by the actor to y = -1.
    const int16_t heights[12] = {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4};
    HeightField* field = physics->CreateHeightField(3, 4, heights);
    // The grid spans 4 in x and 6 in z, so this offset centres it on the origin.
    RigidStatic* ground = physics->CreateRigidStatic(Pose(Vector3f(-2, -1, -3)));
    ground->CreateShape(Geometry::Heights(field, 0.25f, 2.0f, 2.0f), &material, 1, kShapeSimulation | kShapeSceneQuery);
    scene->AddActor(*ground);
    // The shape goes on using the field after the test lets go of it; the hull below is handled
    // the same way.
    field->Release();

    HitBuffer<RaycastHit> hit;
    ASSERT_TRUE(scene->Raycast(Vector3f(0.5f, 5, 0.2f), Vector3f(0, -1, 0), 10, hit));
    EXPECT_NEAR(hit.block.position.y, 0.0f, 1e-4f);
    // Two triangles per cell, split from (row + 1, column) to (row, column + 1).
    // Local (2.5, 3.2): row 1, column 1, before the diagonal.
    EXPECT_EQ(hit.block.faceIndex, 2u * (1 * 3 + 1));
    // Local (1.8, 5.8): row 0, column 2, past the diagonal.
    ASSERT_TRUE(scene->Raycast(Vector3f(-0.2f, 5, 2.8f), Vector3f(0, -1, 0), 10, hit));
    // Four columns make three cells per row, hence the 3. In cell units the point is (0.9, 2.9);
    // its fractions add up to 1.8, more than 1, so it lies past the diagonal and the index is 5.
    // The first hit has 0.25 + 0.6 = 0.85 and index 8.
    EXPECT_EQ(hit.block.faceIndex, 2u * (0 * 3 + 2) + 1);

    const Vector3f corners[] = {{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f}, {0.5f, 0.5f, -0.5f},
                                {-0.5f, -0.5f, 0.5f},  {0.5f, -0.5f, 0.5f},  {-0.5f, 0.5f, 0.5f},  {0.5f, 0.5f, 0.5f}};
    ConvexMesh* hull = physics->CreateConvexMesh(corners, 8);
    RigidDynamic* body = physics->CreateRigidDynamic(Pose(Vector3f(0, 1, 0)));
    body->CreateShape(Geometry::Convex(hull), &material, 1, kShapeSimulation | kShapeSceneQuery);
    hull->Release();
    RigidBodyExt::SetMassAndUpdateInertia(*body, 1.0f);
    // A unit cube of mass 1 has 1 / 12 * (1 + 1) = 1 / 6 about each axis.
    EXPECT_NEAR(body->GetMassSpaceInertiaTensor().x, 1.0f / 6.0f, 1e-3f);
    scene->AddActor(*body);
    Step(120);
    EXPECT_NEAR(body->GetGlobalPose().p.y, 0.5f, 0.03f);
    EXPECT_GE(events.CountEvents(FirstShape(body), kEventTouchFound), 1);
}
} // namespace kittests
