/*
 * Runs fixed joints through simulation steps and checks what they hold, when they break and which
 * actors they accept. A null actor stands for the world, and the pose next to it is then a world
 * frame. The tests set up bodies whose two joint frames already meet, step the scene, then read
 * back poses, constraint forces, flags and the break events gathered by the fixture.
 */
#include <cfloat>

#include "Host/PhysicsKit/Tests/KitTestSupport.h"

using namespace physkit;

namespace
{
using KitJoints = kittests::KitFixture;
} // namespace

TEST_F(KitJoints, AFixedJointHoldsItsBodyToTheWorldUnderGravity)
{
    RigidDynamic* body = AddDynamicBox(Vector3f(1, 5, 0), Vector3f(0.5f, 0.5f, 0.5f));
    // The world frame lies at the body's start position, so the joint starts without error and any
    // drift comes from gravity.
    Joint* joint = CreateFixedJoint(*physics, body, Pose(), nullptr, Pose(Vector3f(1, 5, 0)));
    ASSERT_NE(joint, nullptr);
    Step(100, 0.02f);
    const Pose pose = body->GetGlobalPose();
    EXPECT_NEAR(pose.p.x, 1.0f, 1e-3f);
    EXPECT_NEAR(pose.p.y, 5.0f, 1e-3f);
    EXPECT_NEAR(pose.p.z, 0.0f, 1e-3f);
    Vector3f force, torque;
    joint->GetConstraintForce(force, torque);
    // The joint carries the body's weight.
    EXPECT_NEAR(Magnitude(force), 9.81f, 0.5f);
    EXPECT_EQ(joint->GetConstraintFlags() & kConstraintBroken, 0u);
    EXPECT_TRUE(events.breaks.empty());
    joint->Release();
}

TEST_F(KitJoints, BreakLimitsBreakOnceAndReportAtTheFetch)
{
    struct Case
    {
        float force;
        float torque;
        bool breaks;
    };
    // The first case can never break; the other two each set one limit below the load, 5 against
    // 19.6 N and 1 against 19.6 N m.
    for (const Case c : {Case{FLT_MAX, FLT_MAX, false}, Case{5.0f, FLT_MAX, true}, Case{FLT_MAX, 1.0f, true}})
    {
        SCOPED_TRACE(c.force);
        events.Clear();
        // The event list outlives a pass, so breaks from the last case would otherwise be counted
        // again.
        events.breaks.clear();
        // Two kilograms held off-centre: 19.6 N and a torque of 19.6 N m.
        RigidDynamic* body = AddDynamicBox(Vector3f(0, 5, 0), Vector3f(0.5f, 0.5f, 0.5f), 2.0f);
        Joint* joint = CreateFixedJoint(*physics, body, Pose(Vector3f(-1, 0, 0)), nullptr, Pose(Vector3f(-1, 5, 0)));
        ASSERT_NE(joint, nullptr);
        int userData = 0;
        joint->userData = &userData;
        joint->SetBreakForce(c.force, c.torque);
        Step(5, 0.02f);
        // Five steps run, yet a break is reported once and not again on each later step.
        ASSERT_EQ(events.breaks.size(), c.breaks ? 1u : 0u);
        EXPECT_EQ((joint->GetConstraintFlags() & kConstraintBroken) != 0, c.breaks);
        if (c.breaks)
        {
            EXPECT_EQ(events.breaks[0].constraint, joint);
            EXPECT_EQ(events.breaks[0].externalReference, &userData);
            EXPECT_EQ(events.breaks[0].type, kConstraintTypeJoint);
            // A broken joint no longer holds: the body falls.
            Step(20, 0.02f);
            // Twenty steps are 0.4 s, in which a free body falls about 0.5 * 9.81 * 0.16 = 0.78 m
            // from a height of 5.
            EXPECT_LT(body->GetGlobalPose().p.y, 4.5f);
        }
        joint->Release();
        body->Release();
    }
}

TEST_F(KitJoints, TwoBodiesKeepTheirOffsetAndAReleasedActorBecomesTheWorld)
{
    RigidDynamic* top = AddDynamicBox(Vector3f(0, 5, 0), Vector3f(0.25f, 0.25f, 0.25f));
    RigidDynamic* bottom = AddDynamicBox(Vector3f(0, 4, 0), Vector3f(0.25f, 0.25f, 0.25f));
    Joint* hold = CreateFixedJoint(*physics, top, Pose(), nullptr, Pose(Vector3f(0, 5, 0)));
    // The frame sits one unit above the lower body's centre and meets the upper centre: 4 + 1 = 5.
    Joint* link = CreateFixedJoint(*physics, bottom, Pose(Vector3f(0, 1, 0)), top, Pose());
    ASSERT_NE(hold, nullptr);
    ASSERT_NE(link, nullptr);
    Step(60, 0.02f);
    EXPECT_NEAR(bottom->GetGlobalPose().p.y, 4.0f, 5e-3f);

    top->Release();
    Actor* actor0 = nullptr;
    // Preset to a non-null value, so the null checked below must have been written by the call.
    Actor* actor1 = top;
    link->GetActors(actor0, actor1);
    EXPECT_EQ(actor0, bottom);
    EXPECT_EQ(actor1, nullptr);
    // Frame 1 is now a world frame at the origin: the body is pulled there.
    Step(60, 0.02f);
    // The frame one unit above the body settles at height 0, which puts the centre at -1.
    EXPECT_NEAR(bottom->GetGlobalPose().p.y, -1.0f, 0.05f);
    // Both joints are still released by hand, although an actor they were made with is gone.
    link->Release();
    hold->Release();
}

TEST_F(KitJoints, CreationRefusesJointsWithoutADynamicActor)
{
    RigidStatic* wall = AddStaticBox(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    RigidDynamic* body = AddDynamicBox(Vector3f(0, 3, 0), Vector3f(0.5f, 0.5f, 0.5f));
    // Three refusals: no actor at all, a static actor against the world, and one body joined to
    // itself.
    EXPECT_EQ(CreateFixedJoint(*physics, nullptr, Pose(), nullptr, Pose()), nullptr);
    EXPECT_EQ(CreateFixedJoint(*physics, wall, Pose(), nullptr, Pose()), nullptr);
    EXPECT_EQ(CreateFixedJoint(*physics, body, Pose(), body, Pose()), nullptr);
    EXPECT_EQ(errors.Count(), 3u);
    // Left to the physics object's release.
    EXPECT_NE(CreateFixedJoint(*physics, body, Pose(), wall, Pose()), nullptr);
}
