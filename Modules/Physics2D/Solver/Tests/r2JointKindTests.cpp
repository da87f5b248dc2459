#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "Modules/Physics2D/Solver/r2DistanceJoints.h"
#include "Modules/Physics2D/Solver/r2FrictionJoint.h"
#include "Modules/Physics2D/Solver/r2MotorJoint.h"
#include "Modules/Physics2D/Solver/r2MouseJoint.h"
#include "Modules/Physics2D/Solver/r2PrismaticJoint.h"
#include "Modules/Physics2D/Solver/r2RevoluteJoint.h"
#include "Modules/Physics2D/Solver/r2WeldJoint.h"
#include "Modules/Physics2D/Solver/r2WheelJoint.h"
#include "Modules/Physics2D/Solver/r2Settings.h"
#include "Modules/Physics2D/Solver/r2World.h"

namespace
{
const float kKindDt = 1.0f / 60.0f;

r2Body* KindBody(r2World& world, r2BodyType type, r2Vec2 position, bool fixedRotation = false)
{
    r2BodyDef def;
    def.type = type;
    def.position = position;
    def.fixedRotation = fixedRotation;
    r2Body* body = world.CreateBody(&def);
    const r2Vec2 points[4] = {{-0.25f, -0.25f}, {0.25f, -0.25f}, {0.25f, 0.25f}, {-0.25f, 0.25f}};
    r2PolygonShape box;
    box.Set(points, 4);
    r2FixtureDef fixture;
    fixture.shape = &box;
    fixture.density = 1.0f;
    body->CreateFixture(&fixture);
    return body;
}

// The two solver entries a joint works on, as an island hands them over: the
// joint's bodies at indices 0 and 1.
struct JointBench
{
    explicit JointBench(r2Joint* jointIn) : joint(jointIn)
    {
        joint->m_IndexA = 0;
        joint->m_IndexB = 1;
        const r2Body* bodies[2] = {joint->GetBodyA(), joint->GetBodyB()};
        for (int i = 0; i < 2; ++i)
        {
            positions[i].c = bodies[i]->GetWorldCenter();
            positions[i].a = bodies[i]->GetAngle();
        }
        data.step.dt = kKindDt;
        data.step.inv_dt = 1.0f / kKindDt;
        data.step.dtRatio = 1.0f;
        data.step.velocityIterations = 8;
        data.step.positionIterations = 3;
        data.positions = positions;
        data.velocities = velocities;
    }
    float RelativeAngle() const { return positions[1].a - positions[0].a; }

    r2Joint* joint;
    r2Position positions[2];
    r2Velocity velocities[2];
    r2SolverData data;
};

r2RevoluteJoint* Revolute(r2World& world, r2Body* a, r2Body* b, r2Vec2 anchor, r2RevoluteJointDef def = r2RevoluteJointDef())
{
    def.bodyA = a;
    def.bodyB = b;
    def.localAnchorA = r2MulT(a->GetTransform(), anchor);
    def.localAnchorB = r2MulT(b->GetTransform(), anchor);
    return static_cast<r2RevoluteJoint*>(world.CreateJoint(&def));
}
} // namespace

TEST(r2JointKinds, EveryBuiltKindIsMadeAndReturnedByItsType)
{
    r2World world(r2Vec2(0.0f, -10.0f));
    r2Body* a = KindBody(world, r2_dynamicBody, r2Vec2(0.0f, 0.0f));
    r2Body* b = KindBody(world, r2_dynamicBody, r2Vec2(1.0f, 0.0f));
    const int32_t chunks = world.GetBlockAllocator().GetChunkCount();
    r2RevoluteJoint* revolute = Revolute(world, a, b, r2Vec2(0.5f, 0.0f));
    ASSERT_NE(nullptr, revolute);
    EXPECT_EQ(e_revoluteJoint, revolute->GetType());
    EXPECT_EQ(e_inactiveLimit, revolute->m_LimitState);
    EXPECT_EQ(0.0f, revolute->m_MotorImpulse);
    EXPECT_NEAR(0.5f, revolute->GetAnchorA().x, 1e-6f);
    EXPECT_NEAR(0.5f, revolute->GetAnchorB().x, 1e-6f);
    world.DestroyJoint(revolute);
    EXPECT_EQ(0, world.GetJointCount());
    EXPECT_LE(chunks, world.GetBlockAllocator().GetChunkCount());

    // An origin shift leaves the point joints as they are.
    revolute = Revolute(world, a, b, r2Vec2(0.5f, 0.0f));
    const r2Vec2 before = revolute->m_LocalAnchorA;
    revolute->ShiftOrigin(r2Vec2(10.0f, 10.0f));
    EXPECT_EQ(before, revolute->m_LocalAnchorA);
}

// Equal limits: the motor is skipped and the position step pulls the angle to
// the lower value, at most the maximum angular correction per iteration.
TEST(r2JointKinds, RevoluteEqualLimitsPullToTheLowerAngle)
{
    r2World world(r2Vec2(0.0f, 0.0f));
    r2Body* a = KindBody(world, r2_staticBody, r2Vec2(0.0f, 0.0f));
    r2Body* b = KindBody(world, r2_dynamicBody, r2Vec2(0.0f, 0.0f));
    r2RevoluteJointDef def;
    def.enableLimit = true;
    def.lowerAngle = 1.0f;
    def.upperAngle = 1.0f + 0.06f; // under 4 degrees apart
    def.enableMotor = true;
    def.motorSpeed = 5.0f;
    def.maxMotorTorque = 1000.0f;
    r2RevoluteJoint* joint = Revolute(world, a, b, r2Vec2(0.0f, 0.0f), def);
    JointBench bench(joint);
    joint->InitVelocityConstraints(bench.data);
    EXPECT_EQ(e_equalLimits, joint->m_LimitState);
    joint->SolveVelocityConstraints(bench.data);
    EXPECT_EQ(0.0f, joint->m_MotorImpulse);

    const float maxCorrection = r2GetSolverSettings().maxAngularCorrection;
    float previous = bench.RelativeAngle();
    for (int i = 0; i < 20; ++i)
    {
        joint->SolvePositionConstraints(bench.data);
        const float angle = bench.RelativeAngle();
        EXPECT_LE(angle - previous, maxCorrection + 1e-6f) << i;
        EXPECT_LE(angle, 1.0f + 1e-5f) << i;
        previous = angle;
    }
    EXPECT_NEAR(1.0f, bench.RelativeAngle(), 1e-5f);
}

// The limit impulse across limit changes, from one init to the next.
TEST(r2JointKinds, RevoluteLimitImpulseFollowsTheLimitState)
{
    r2World world(r2Vec2(0.0f, 0.0f));
    r2Body* a = KindBody(world, r2_staticBody, r2Vec2(0.0f, 0.0f));
    r2Body* b = KindBody(world, r2_dynamicBody, r2Vec2(0.0f, 0.0f));
    r2RevoluteJointDef def;
    def.enableLimit = true;
    def.lowerAngle = -0.5f;
    def.upperAngle = 0.5f;
    r2RevoluteJoint* joint = Revolute(world, a, b, r2Vec2(0.0f, 0.0f), def);
    JointBench bench(joint);

    struct Case
    {
        float angle;
        r2LimitState state;
        bool keepsImpulse;
    };
    const Case cases[] = {
        {-0.6f, e_atLowerLimit, false}, // entering the lower limit starts from 0
        {-0.7f, e_atLowerLimit, true},  // staying at it keeps the impulse
        {0.0f, e_inactiveLimit, false}, // leaving it resets the impulse
        {-0.5f, e_atLowerLimit, false}, // on the bound counts as at the limit
        {0.6f, e_atUpperLimit, false},  // switching limits resets it
        {0.5f, e_atUpperLimit, true},   // re-entering the same limit keeps it
    };
    for (const Case& c : cases)
    {
        bench.positions[1].a = c.angle;
        bench.velocities[0] = r2Velocity();
        bench.velocities[1] = r2Velocity();
        joint->m_Impulse.z = 3.0f;
        joint->InitVelocityConstraints(bench.data);
        EXPECT_EQ(c.state, joint->m_LimitState) << c.angle;
        EXPECT_EQ(c.keepsImpulse ? 3.0f : 0.0f, joint->m_Impulse.z) << c.angle;
    }

    // With warm starting off every impulse starts the step at 0.
    bench.data.step.warmStarting = false;
    joint->m_Impulse = r2Vec3(1.0f, 2.0f, 3.0f);
    joint->InitVelocityConstraints(bench.data);
    EXPECT_EQ(0.0f, joint->m_Impulse.x);
    EXPECT_EQ(0.0f, joint->m_Impulse.y);
    EXPECT_EQ(0.0f, joint->m_Impulse.z);
    EXPECT_EQ(0.0f, joint->GetReactionTorque(60.0f));
}

// Between two fixed-rotation bodies only the point constraint acts.
TEST(r2JointKinds, RevoluteBetweenFixedRotationBodiesHoldsOnlyThePoint)
{
    r2World world(r2Vec2(0.0f, 0.0f));
    r2Body* a = KindBody(world, r2_dynamicBody, r2Vec2(0.0f, 0.0f), true);
    r2Body* b = KindBody(world, r2_dynamicBody, r2Vec2(1.0f, 0.0f), true);
    r2RevoluteJointDef def;
    def.enableLimit = true;
    def.lowerAngle = 0.2f;
    def.upperAngle = 0.4f;
    def.enableMotor = true;
    def.motorSpeed = 3.0f;
    def.maxMotorTorque = 100.0f;
    r2RevoluteJoint* joint = Revolute(world, a, b, r2Vec2(0.5f, 0.0f), def);
    JointBench bench(joint);
    bench.velocities[1].v = r2Vec2(0.0f, 2.0f);
    joint->m_MotorImpulse = 4.0f;
    joint->InitVelocityConstraints(bench.data);
    EXPECT_EQ(e_inactiveLimit, joint->m_LimitState);
    EXPECT_EQ(0.0f, joint->m_MotorMass);
    EXPECT_EQ(0.0f, joint->m_MotorImpulse);
    for (int i = 0; i < 8; ++i)
        joint->SolveVelocityConstraints(bench.data);
    EXPECT_EQ(0.0f, joint->m_MotorImpulse);
    EXPECT_EQ(0.0f, joint->m_Impulse.z);
    EXPECT_EQ(0.0f, bench.velocities[0].w);
    EXPECT_EQ(0.0f, bench.velocities[1].w);
    // The point constraint shares the relative velocity between equal masses.
    EXPECT_NEAR(1.0f, bench.velocities[0].v.y, 1e-5f);
    EXPECT_NEAR(1.0f, bench.velocities[1].v.y, 1e-5f);
    EXPECT_TRUE(std::isfinite(joint->GetReactionForce(60.0f).y));
}

// A pendulum on a hinge keeps its length through the world step.
TEST(r2JointKinds, ARevolutePendulumKeepsItsLength)
{
    r2World world(r2Vec2(0.0f, -10.0f));
    r2Body* ground = KindBody(world, r2_staticBody, r2Vec2(0.0f, 10.0f));
    r2Body* bob = KindBody(world, r2_dynamicBody, r2Vec2(2.0f, 10.0f));
    Revolute(world, ground, bob, r2Vec2(0.0f, 10.0f));
    float worst = 0.0f;
    for (int i = 0; i < 600; ++i)
    {
        world.Step(8, 3, kKindDt);
        worst = std::max(worst, std::fabs((bob->GetPosition() - r2Vec2(0.0f, 10.0f)).Length() - 2.0f));
    }
    EXPECT_LT(worst, 0.01f);
    // It swung: the bob passed below the pivot.
    EXPECT_LT(bob->GetPosition().y, 10.0f);
}

namespace
{
template <class Def>
Def PointDef(r2Body* a, r2Body* b, r2Vec2 anchor)
{
    Def def;
    def.bodyA = a;
    def.bodyB = b;
    def.localAnchorA = r2MulT(a->GetTransform(), anchor);
    def.localAnchorB = r2MulT(b->GetTransform(), anchor);
    return def;
}
} // namespace

// A weld spring between bodies that cannot rotate has no angular mass and
// holds the point only.
TEST(r2JointKinds, AWeldSpringWithoutInertiaActsAsAPointConstraint)
{
    r2World world(r2Vec2(0.0f, 0.0f));
    r2Body* a = KindBody(world, r2_dynamicBody, r2Vec2(0.0f, 0.0f), true);
    r2Body* b = KindBody(world, r2_dynamicBody, r2Vec2(1.0f, 0.0f), true);
    r2WeldJointDef def = PointDef<r2WeldJointDef>(a, b, r2Vec2(0.5f, 0.0f));
    def.frequencyHz = 4.0f;
    def.dampingRatio = 0.5f;
    r2WeldJoint* joint = static_cast<r2WeldJoint*>(world.CreateJoint(&def));
    ASSERT_NE(nullptr, joint);
    JointBench bench(joint);
    bench.positions[1].a = 0.3f; // an angle error the spring cannot act on
    bench.velocities[1].v = r2Vec2(0.0f, 2.0f);
    joint->InitVelocityConstraints(bench.data);
    EXPECT_EQ(0.0f, joint->m_Mass.ez.z);
    EXPECT_TRUE(std::isfinite(joint->m_Bias));
    for (int i = 0; i < 8; ++i)
        joint->SolveVelocityConstraints(bench.data);
    EXPECT_EQ(0.0f, joint->m_Impulse.z);
    EXPECT_EQ(0.0f, bench.velocities[1].w);
    EXPECT_NEAR(1.0f, bench.velocities[0].v.y, 1e-5f);
    EXPECT_NEAR(1.0f, bench.velocities[1].v.y, 1e-5f);

    joint->ShiftOrigin(r2Vec2(5.0f, 5.0f));
    EXPECT_NEAR(0.5f, joint->GetAnchorA().x, 1e-6f);
}

// With no force allowed the linear impulse is clamped to 0 every iteration.
TEST(r2JointKinds, FrictionAndMotorWithoutForceApplyNoLinearImpulse)
{
    r2World world(r2Vec2(0.0f, 0.0f));
    r2Body* a = KindBody(world, r2_staticBody, r2Vec2(0.0f, 0.0f));
    r2Body* b = KindBody(world, r2_dynamicBody, r2Vec2(1.0f, 0.0f));

    r2FrictionJointDef friction = PointDef<r2FrictionJointDef>(a, b, r2Vec2(1.0f, 0.0f));
    friction.maxForce = 0.0f;
    friction.maxTorque = 10.0f;
    r2MotorJointDef motor;
    motor.bodyA = a;
    motor.bodyB = b;
    motor.linearOffset = r2Vec2(3.0f, 0.0f);
    motor.maxForce = 0.0f;
    motor.maxTorque = 10.0f;
    motor.correctionFactor = 0.3f;
    const r2JointDef* defs[] = {&friction, &motor};
    for (const r2JointDef* def : defs)
    {
        r2Joint* joint = world.CreateJoint(def);
        ASSERT_NE(nullptr, joint);
        JointBench bench(joint);
        bench.velocities[1].v = r2Vec2(2.0f, -1.0f);
        joint->InitVelocityConstraints(bench.data);
        for (int i = 0; i < 8; ++i)
        {
            joint->SolveVelocityConstraints(bench.data);
            EXPECT_EQ(r2Vec2(0.0f, 0.0f), joint->GetReactionForce(60.0f)) << def->type << " " << i;
        }
        EXPECT_EQ(r2Vec2(2.0f, -1.0f), bench.velocities[1].v) << def->type;
        EXPECT_TRUE(joint->SolvePositionConstraints(bench.data));
        world.DestroyJoint(joint);
    }
}

// Frequency 0 is the slowest spring, and a body B without mass keeps every
// term finite through the epsilon stiffness.
TEST(r2JointKinds, AMouseJointAtFrequencyZeroStaysFinite)
{
    r2World world(r2Vec2(0.0f, 0.0f));
    r2Body* ground = KindBody(world, r2_staticBody, r2Vec2(0.0f, 0.0f));
    struct Case
    {
        r2BodyType type;
        const char* name;
    };
    for (const Case& c : {Case{r2_dynamicBody, "dynamic"}, Case{r2_kinematicBody, "massless"}})
    {
        r2Body* body = KindBody(world, c.type, r2Vec2(1.0f, 1.0f));
        r2MouseJointDef def;
        def.bodyA = ground;
        def.bodyB = body;
        def.target = r2Vec2(2.0f, 1.0f);
        def.localAnchorB = r2Vec2(0.0f, 0.0f);
        def.maxForce = 1000.0f;
        def.frequencyHz = 0.0f;
        def.dampingRatio = 0.7f;
        r2MouseJoint* joint = static_cast<r2MouseJoint*>(world.CreateJoint(&def));
        ASSERT_NE(nullptr, joint);
        JointBench bench(joint);
        bench.velocities[1].w = 1.0f;
        joint->InitVelocityConstraints(bench.data);
        EXPECT_NEAR(0.98f, bench.velocities[1].w, 1e-6f) << c.name;
        EXPECT_TRUE(std::isfinite(joint->m_Gamma) && joint->m_Gamma > 0.0f) << c.name;
        EXPECT_TRUE(std::isfinite(joint->m_Beta)) << c.name;
        for (int i = 0; i < 8; ++i)
            joint->SolveVelocityConstraints(bench.data);
        EXPECT_TRUE(std::isfinite(joint->m_Impulse.x) && std::isfinite(joint->m_Impulse.y)) << c.name;
        EXPECT_TRUE(std::isfinite(bench.velocities[1].v.x)) << c.name;
        EXPECT_EQ(0.0f, bench.velocities[0].v.x) << c.name;

        joint->ShiftOrigin(r2Vec2(0.5f, -1.0f));
        EXPECT_EQ(r2Vec2(1.5f, 2.0f), joint->GetAnchorA()) << c.name;
        EXPECT_EQ(0.0f, joint->GetReactionTorque(60.0f));
        world.DestroyJoint(joint);
    }
}

// Each point and angle kind holds what it constrains through the world step.
TEST(r2JointKinds, PointAndAngleJointsHoldTheirConstraintsInTheStep)
{
    {
        // A box welded beside a static one stays where it was put under gravity.
        r2World world(r2Vec2(0.0f, -10.0f));
        r2Body* wall = KindBody(world, r2_staticBody, r2Vec2(0.0f, 0.0f));
        r2Body* arm = KindBody(world, r2_dynamicBody, r2Vec2(0.5f, 0.0f));
        r2WeldJointDef def = PointDef<r2WeldJointDef>(wall, arm, r2Vec2(0.25f, 0.0f));
        world.CreateJoint(&def);
        for (int i = 0; i < 600; ++i)
            world.Step(8, 3, kKindDt);
        EXPECT_NEAR(0.5f, arm->GetPosition().x, 0.01f);
        EXPECT_NEAR(0.0f, arm->GetPosition().y, 0.01f);
        EXPECT_NEAR(0.0f, arm->GetAngle(), 0.01f);
    }
    {
        // Top-down: friction brings a sliding, spinning body to rest.
        r2World world(r2Vec2(0.0f, 0.0f));
        r2Body* floor = KindBody(world, r2_staticBody, r2Vec2(0.0f, 0.0f));
        r2Body* puck = KindBody(world, r2_dynamicBody, r2Vec2(0.0f, 0.0f));
        puck->SetLinearVelocity(r2Vec2(3.0f, 0.0f));
        puck->SetAngularVelocity(2.0f);
        r2FrictionJointDef def = PointDef<r2FrictionJointDef>(floor, puck, r2Vec2(0.0f, 0.0f));
        def.maxForce = 2.0f;
        def.maxTorque = 1.0f;
        world.CreateJoint(&def);
        for (int i = 0; i < 600; ++i)
            world.Step(8, 3, kKindDt);
        EXPECT_NEAR(0.0f, puck->GetLinearVelocity().Length(), 1e-4f);
        EXPECT_NEAR(0.0f, puck->GetAngularVelocity(), 1e-4f);
    }
    {
        // A motor joint carries body B to its offset pose.
        r2World world(r2Vec2(0.0f, 0.0f));
        r2Body* base = KindBody(world, r2_staticBody, r2Vec2(0.0f, 0.0f));
        r2Body* body = KindBody(world, r2_dynamicBody, r2Vec2(0.0f, 0.0f));
        r2MotorJointDef def;
        def.bodyA = base;
        def.bodyB = body;
        def.linearOffset = r2Vec2(2.0f, 1.0f);
        def.angularOffset = 0.5f;
        def.maxForce = 100.0f;
        def.maxTorque = 100.0f;
        def.correctionFactor = 0.3f;
        world.CreateJoint(&def);
        for (int i = 0; i < 600; ++i)
            world.Step(8, 3, kKindDt);
        EXPECT_NEAR(2.0f, body->GetPosition().x, 0.01f);
        EXPECT_NEAR(1.0f, body->GetPosition().y, 0.01f);
        EXPECT_NEAR(0.5f, body->GetAngle(), 0.01f);
    }
    {
        // A mouse joint drags a body under gravity to its target.
        r2World world(r2Vec2(0.0f, -10.0f));
        r2Body* ground = KindBody(world, r2_staticBody, r2Vec2(0.0f, -20.0f));
        r2Body* body = KindBody(world, r2_dynamicBody, r2Vec2(0.0f, 0.0f));
        r2MouseJointDef def;
        def.bodyA = ground;
        def.bodyB = body;
        def.target = r2Vec2(3.0f, 2.0f);
        def.maxForce = 1000.0f * body->GetMass();
        def.frequencyHz = 5.0f;
        def.dampingRatio = 0.7f;
        world.CreateJoint(&def);
        for (int i = 0; i < 600; ++i)
            world.Step(8, 3, kKindDt);
        // The spring sags by gravity over its stiffness, m·g / (m·ω²).
        const float sag = 10.0f / ((6.2831855f * 5.0f) * (6.2831855f * 5.0f));
        EXPECT_NEAR(3.0f, body->GetPosition().x, 0.01f);
        EXPECT_NEAR(2.0f - sag, body->GetPosition().y, 0.01f);
    }
}

// Equal translation limits skip the motor and clamp the translation itself to
// the maximum linear correction per position iteration.
TEST(r2JointKinds, PrismaticEqualLimitsClampTheTranslation)
{
    r2World world(r2Vec2(0.0f, 0.0f));
    r2Body* a = KindBody(world, r2_staticBody, r2Vec2(0.0f, 0.0f));
    r2Body* b = KindBody(world, r2_dynamicBody, r2Vec2(1.0f, 0.0f));
    r2PrismaticJointDef def;
    def.bodyA = a;
    def.bodyB = b;
    def.localAxisA = r2Vec2(2.0f, 0.0f); // normalised on construction
    def.enableLimit = true;
    def.lowerTranslation = 0.0f;
    def.upperTranslation = 0.005f;
    def.enableMotor = true;
    def.motorSpeed = 4.0f;
    def.maxMotorForce = 1000.0f;
    r2PrismaticJoint* joint = static_cast<r2PrismaticJoint*>(world.CreateJoint(&def));
    ASSERT_NE(nullptr, joint);
    EXPECT_EQ(r2Vec2(1.0f, 0.0f), joint->m_LocalXAxisA);
    EXPECT_EQ(r2Vec2(0.0f, 1.0f), joint->m_LocalYAxisA);
    JointBench bench(joint);
    joint->InitVelocityConstraints(bench.data);
    EXPECT_EQ(e_equalLimits, joint->m_LimitState);
    joint->SolveVelocityConstraints(bench.data);
    EXPECT_EQ(0.0f, joint->m_MotorImpulse);

    const float maxCorrection = r2GetSolverSettings().maxLinearCorrection;
    EXPECT_FALSE(joint->SolvePositionConstraints(bench.data));
    EXPECT_NEAR(1.0f - maxCorrection, bench.positions[1].c.x, 1e-5f);
    for (int i = 0; i < 10; ++i)
        joint->SolvePositionConstraints(bench.data);
    EXPECT_NEAR(0.0f, bench.positions[1].c.x, 1e-5f);
}

// Equal limits away from 0 hold the slider at the limit: the position step
// pulls the translation to the lower limit, never to translation 0.
TEST(r2JointKinds, PrismaticEqualLimitsAwayFromZeroHoldTheLimit)
{
    struct Case
    {
        float start;
        float limit;
    };
    for (const Case c : {Case{1.0f, 2.0f}, Case{3.0f, 2.0f}, Case{0.0f, -1.5f}})
    {
        r2World world(r2Vec2(0.0f, 0.0f));
        r2Body* a = KindBody(world, r2_staticBody, r2Vec2(0.0f, 0.0f));
        r2Body* b = KindBody(world, r2_dynamicBody, r2Vec2(c.start, 0.0f));
        r2PrismaticJointDef def;
        def.bodyA = a;
        def.bodyB = b;
        def.localAxisA = r2Vec2(1.0f, 0.0f);
        def.enableLimit = true;
        def.lowerTranslation = c.limit;
        def.upperTranslation = c.limit + 0.005f;
        r2PrismaticJoint* joint = static_cast<r2PrismaticJoint*>(world.CreateJoint(&def));
        JointBench bench(joint);
        joint->InitVelocityConstraints(bench.data);
        ASSERT_EQ(e_equalLimits, joint->m_LimitState);

        const float maxCorrection = r2GetSolverSettings().maxLinearCorrection;
        const float firstStep = std::clamp(c.limit - c.start, -maxCorrection, maxCorrection);
        EXPECT_FALSE(joint->SolvePositionConstraints(bench.data));
        EXPECT_NEAR(c.start + firstStep, bench.positions[1].c.x, 1e-5f);
        for (int i = 0; i < 20; ++i)
            joint->SolvePositionConstraints(bench.data);
        EXPECT_NEAR(c.limit, bench.positions[1].c.x, 1e-5f);
        EXPECT_TRUE(joint->SolvePositionConstraints(bench.data));

        // Stepped, the slider stays at the limit.
        b->SetLinearVelocity(r2Vec2(1.0f, 0.0f));
        for (int i = 0; i < 120; ++i)
            world.Step(8, 3, kKindDt);
        EXPECT_NEAR(c.limit, b->GetPosition().x, 0.01f) << c.start << " to " << c.limit;
    }
}

// Without rotational inertia the angular row of K is 1, so it stays solvable.
TEST(r2JointKinds, PrismaticWithoutRotationalInertiaKeepsItsAngularRow)
{
    r2World world(r2Vec2(0.0f, 0.0f));
    r2Body* a = KindBody(world, r2_dynamicBody, r2Vec2(0.0f, 0.0f), true);
    r2Body* b = KindBody(world, r2_dynamicBody, r2Vec2(1.0f, 0.0f), true);
    r2PrismaticJointDef def;
    def.bodyA = a;
    def.bodyB = b;
    def.localAxisA = r2Vec2(1.0f, 0.0f);
    r2PrismaticJoint* joint = static_cast<r2PrismaticJoint*>(world.CreateJoint(&def));
    JointBench bench(joint);
    bench.velocities[1].v = r2Vec2(1.0f, 2.0f);
    joint->InitVelocityConstraints(bench.data);
    EXPECT_EQ(1.0f, joint->m_K.ey.y);
    joint->SolveVelocityConstraints(bench.data);
    // Motion along the axis is free; across it the bodies move together.
    EXPECT_NEAR(1.0f, bench.velocities[1].v.x, 1e-5f);
    EXPECT_NEAR(1.0f, bench.velocities[1].v.y, 1e-5f);
    EXPECT_NEAR(1.0f, bench.velocities[0].v.y, 1e-5f);
    EXPECT_TRUE(std::isfinite(joint->GetReactionForce(60.0f).y));
}

// A wheel with neither spring nor motor starts every step from no impulse,
// warm starting or not.
TEST(r2JointKinds, AWheelWithoutSpringOrMotorIsNeverWarmStarted)
{
    r2World world(r2Vec2(0.0f, 0.0f));
    r2Body* a = KindBody(world, r2_staticBody, r2Vec2(0.0f, 0.0f));
    r2Body* b = KindBody(world, r2_dynamicBody, r2Vec2(0.0f, 1.0f));
    r2WheelJointDef def;
    def.Initialize(a, b, r2Vec2(0.0f, 1.0f), r2Vec2(0.0f, 1.0f));
    r2WheelJoint* joint = static_cast<r2WheelJoint*>(world.CreateJoint(&def));
    ASSERT_NE(nullptr, joint);
    JointBench bench(joint);
    ASSERT_TRUE(bench.data.step.warmStarting);
    joint->m_Impulse = 2.0f;
    joint->m_SpringImpulse = 3.0f;
    joint->m_MotorImpulse = 4.0f;
    bench.velocities[1].v = r2Vec2(1.0f, 0.0f);
    joint->InitVelocityConstraints(bench.data);
    EXPECT_EQ(0.0f, joint->m_Impulse);
    EXPECT_EQ(0.0f, joint->m_SpringImpulse);
    EXPECT_EQ(0.0f, joint->m_MotorImpulse);
    EXPECT_EQ(r2Vec2(1.0f, 0.0f), bench.velocities[1].v);
    joint->SolveVelocityConstraints(bench.data);
    // Across the line (here x) the motion is stopped.
    EXPECT_NEAR(0.0f, bench.velocities[1].v.x, 1e-5f);
    // The reaction is this step's impulse along the line normal, (-1, 0) here.
    EXPECT_NEAR(-60.0f * joint->m_Impulse, joint->GetReactionForce(60.0f).x, 1e-4f);
}

// Axis joints hold their line through the world step.
TEST(r2JointKinds, AxisJointsHoldTheirLineInTheStep)
{
    {
        // A slider on a tilted axis under gravity stays on the axis.
        r2World world(r2Vec2(0.0f, -10.0f));
        r2Body* ground = KindBody(world, r2_staticBody, r2Vec2(0.0f, 0.0f));
        r2Body* slider = KindBody(world, r2_dynamicBody, r2Vec2(0.0f, 0.0f));
        r2PrismaticJointDef def;
        def.bodyA = ground;
        def.bodyB = slider;
        def.localAxisA = r2Vec2(1.0f, 0.5f);
        def.enableLimit = true;
        def.lowerTranslation = -5.0f;
        def.upperTranslation = 5.0f;
        world.CreateJoint(&def);
        r2Vec2 axis(1.0f, 0.5f);
        axis.Normalize();
        float worst = 0.0f;
        for (int i = 0; i < 600; ++i)
        {
            world.Step(8, 3, kKindDt);
            worst = std::max(worst, std::fabs(r2Cross(axis, slider->GetPosition())));
        }
        EXPECT_LT(worst, 0.005f);
        EXPECT_NEAR(0.0f, slider->GetAngle(), 0.005f);
        // It slid down to its lower limit.
        EXPECT_NEAR(-5.0f, r2Dot(axis, slider->GetPosition()), 0.02f);
    }
    {
        // A sprung wheel under a static chassis keeps its point on the line.
        r2World world(r2Vec2(0.0f, -10.0f));
        r2Body* chassis = KindBody(world, r2_staticBody, r2Vec2(0.0f, 2.0f));
        r2Body* wheel = KindBody(world, r2_dynamicBody, r2Vec2(0.0f, 1.0f));
        r2WheelJointDef def;
        def.Initialize(chassis, wheel, r2Vec2(0.0f, 1.0f), r2Vec2(0.0f, 1.0f));
        def.frequencyHz = 4.0f;
        def.dampingRatio = 0.7f;
        def.enableMotor = true;
        def.motorSpeed = 2.0f;
        def.maxMotorTorque = 10.0f;
        world.CreateJoint(&def);
        float worst = 0.0f;
        for (int i = 0; i < 600; ++i)
        {
            world.Step(8, 3, kKindDt);
            worst = std::max(worst, std::fabs(wheel->GetPosition().x));
        }
        EXPECT_LT(worst, 0.005f);
        // The spring sags by g / ω² and the motor turns the wheel.
        const float omega = 6.2831855f * 4.0f;
        EXPECT_NEAR(1.0f - 10.0f / (omega * omega), wheel->GetPosition().y, 0.01f);
        EXPECT_NEAR(2.0f, wheel->GetAngularVelocity(), 0.01f);
    }
}

// Coincident anchors give the distance joint no direction and so no impulse.
TEST(r2JointKinds, ADistanceJointWithCoincidentAnchorsAppliesNothing)
{
    r2World world(r2Vec2(0.0f, 0.0f));
    r2Body* a = KindBody(world, r2_dynamicBody, r2Vec2(0.0f, 0.0f));
    r2Body* b = KindBody(world, r2_dynamicBody, r2Vec2(0.003f, 0.0f));
    r2DistanceJointDef def = PointDef<r2DistanceJointDef>(a, b, r2Vec2(0.0f, 0.0f));
    def.localAnchorB = r2Vec2(0.0f, 0.0f);
    def.length = 1.0f;
    r2DistanceJoint* joint = static_cast<r2DistanceJoint*>(world.CreateJoint(&def));
    ASSERT_NE(nullptr, joint);
    JointBench bench(joint);
    bench.velocities[1].v = r2Vec2(1.0f, 0.5f);
    joint->InitVelocityConstraints(bench.data);
    EXPECT_EQ(r2Vec2(0.0f, 0.0f), joint->m_u);
    for (int i = 0; i < 8; ++i)
        joint->SolveVelocityConstraints(bench.data);
    EXPECT_EQ(r2Vec2(1.0f, 0.5f), bench.velocities[1].v);
    EXPECT_EQ(r2Vec2(0.0f, 0.0f), bench.velocities[0].v);
    EXPECT_EQ(r2Vec2(0.0f, 0.0f), joint->GetReactionForce(60.0f));
}

// A slack rope lets its anchors move apart by up to the slack within a step
// and pulls only: its accumulated impulse never turns positive.
TEST(r2JointKinds, ASlackRopeLetsTheAnchorsSeparateAndNeverPushes)
{
    r2World world(r2Vec2(0.0f, 0.0f));
    r2Body* a = KindBody(world, r2_staticBody, r2Vec2(0.0f, 0.0f));
    r2Body* b = KindBody(world, r2_dynamicBody, r2Vec2(1.0f, 0.0f));
    r2RopeJointDef def;
    def.bodyA = a;
    def.bodyB = b;
    def.maxLength = 1.5f;
    r2RopeJoint* joint = static_cast<r2RopeJoint*>(world.CreateJoint(&def));
    ASSERT_NE(nullptr, joint);
    struct Case
    {
        float speed; // along the rope, away from A
        float expected;
    };
    const float slackSpeed = 0.5f / kKindDt;
    const Case cases[] = {
        {10.0f, 10.0f},              // within the slack: untouched
        {slackSpeed + 10.0f, slackSpeed}, // beyond it: pulled back to the slack speed
        {-20.0f, -20.0f},            // closing in: the rope never pushes
    };
    for (const Case& c : cases)
    {
        JointBench bench(joint);
        bench.velocities[1].v = r2Vec2(c.speed, 0.0f);
        joint->m_Impulse = 0.0f;
        joint->InitVelocityConstraints(bench.data);
        EXPECT_EQ(e_inactiveLimit, joint->m_State);
        for (int i = 0; i < 8; ++i)
        {
            joint->SolveVelocityConstraints(bench.data);
            EXPECT_LE(joint->m_Impulse, 0.0f) << c.speed;
        }
        EXPECT_NEAR(c.expected, bench.velocities[1].v.x, 1e-3f) << c.speed;
    }

    // Coincident anchors: init leaves the velocities alone.
    b->SetTransform(r2Vec2(0.0f, 0.0f), 0.0f);
    JointBench bench(joint);
    bench.velocities[1].v = r2Vec2(3.0f, 0.0f);
    joint->m_Impulse = -2.0f;
    joint->InitVelocityConstraints(bench.data);
    EXPECT_EQ(0.0f, joint->m_Impulse);
    EXPECT_EQ(r2Vec2(3.0f, 0.0f), bench.velocities[1].v);
}

// A pulley side shorter than 0.05 has no direction; the shift moves both
// ground anchors.
TEST(r2JointKinds, APulleySideTooShortFeelsNoImpulse)
{
    r2World world(r2Vec2(0.0f, 0.0f));
    r2Body* a = KindBody(world, r2_dynamicBody, r2Vec2(-2.0f, 0.0f));
    r2Body* b = KindBody(world, r2_dynamicBody, r2Vec2(2.0f, 0.03f));
    r2PulleyJointDef def;
    def.bodyA = a;
    def.bodyB = b;
    def.groundAnchorA = r2Vec2(-2.0f, 3.0f);
    def.groundAnchorB = r2Vec2(2.0f, 0.0f); // B hangs 0.03 from its anchor
    def.lengthA = 3.0f;
    def.lengthB = 0.03f;
    def.ratio = 1.0f;
    r2PulleyJoint* joint = static_cast<r2PulleyJoint*>(world.CreateJoint(&def));
    ASSERT_NE(nullptr, joint);
    EXPECT_FLOAT_EQ(3.03f, joint->m_Constant);
    JointBench bench(joint);
    bench.velocities[0].v = r2Vec2(0.0f, -1.0f);
    bench.velocities[1].v = r2Vec2(0.0f, 1.0f);
    joint->InitVelocityConstraints(bench.data);
    EXPECT_EQ(r2Vec2(0.0f, 0.0f), joint->m_uB);
    // A's rope is held: B adds no mass, so the first iteration already
    // removes all of A's motion along its rope.
    joint->SolveVelocityConstraints(bench.data);
    EXPECT_NEAR(0.0f, bench.velocities[0].v.y, 1e-6f);
    for (int i = 1; i < 8; ++i)
        joint->SolveVelocityConstraints(bench.data);
    EXPECT_EQ(r2Vec2(0.0f, 1.0f), bench.velocities[1].v);
    EXPECT_NEAR(0.0f, bench.velocities[0].v.y, 0.01f);

    joint->ShiftOrigin(r2Vec2(1.0f, 1.0f));
    EXPECT_EQ(r2Vec2(-3.0f, 2.0f), joint->m_GroundAnchorA);
    EXPECT_EQ(r2Vec2(1.0f, -1.0f), joint->m_GroundAnchorB);
}

// Distance, rope and pulley joints hold their lengths through the step.
TEST(r2JointKinds, DistanceJointsHoldTheirLengthsInTheStep)
{
    r2World world(r2Vec2(0.0f, -10.0f));
    r2Body* ground = KindBody(world, r2_staticBody, r2Vec2(0.0f, 10.0f));
    r2Body* swing = KindBody(world, r2_dynamicBody, r2Vec2(2.0f, 10.0f));
    r2Body* hang = KindBody(world, r2_dynamicBody, r2Vec2(-5.0f, 9.0f));
    r2Body* left = KindBody(world, r2_dynamicBody, r2Vec2(-10.0f, 5.0f));
    r2Body* right = KindBody(world, r2_dynamicBody, r2Vec2(10.0f, 6.0f));
    right->SetLinearVelocity(r2Vec2(0.0f, 0.0f));

    r2DistanceJointDef distance = PointDef<r2DistanceJointDef>(ground, swing, r2Vec2(0.0f, 10.0f));
    distance.localAnchorB = r2Vec2(0.0f, 0.0f);
    distance.length = 2.0f;
    world.CreateJoint(&distance);
    r2RopeJointDef rope;
    rope.bodyA = ground;
    rope.bodyB = hang;
    rope.localAnchorA = r2Vec2(-5.0f, 0.0f);
    rope.maxLength = 3.0f;
    world.CreateJoint(&rope);
    r2PulleyJointDef pulley;
    pulley.bodyA = left;
    pulley.bodyB = right;
    pulley.groundAnchorA = r2Vec2(-10.0f, 10.0f);
    pulley.groundAnchorB = r2Vec2(10.0f, 10.0f);
    pulley.lengthA = 5.0f;
    pulley.lengthB = 4.0f;
    pulley.ratio = 2.0f;
    // With ratio 2 the equal boxes are out of balance: B sinks and pulls A up.
    world.CreateJoint(&pulley);

    float distanceWorst = 0.0f, ropeOver = 0.0f, pulleyWorst = 0.0f;
    for (int i = 0; i < 600; ++i)
    {
        world.Step(8, 3, kKindDt);
        distanceWorst = std::max(distanceWorst, std::fabs((swing->GetPosition() - r2Vec2(0.0f, 10.0f)).Length() - 2.0f));
        ropeOver = std::max(ropeOver, (hang->GetPosition() - r2Vec2(-5.0f, 10.0f)).Length() - 3.0f);
        const float lengthA = (left->GetPosition() - pulley.groundAnchorA).Length();
        const float lengthB = (right->GetPosition() - pulley.groundAnchorB).Length();
        if (i < 120) // before A reaches its ground anchor
            pulleyWorst = std::max(pulleyWorst, std::fabs(lengthA + 2.0f * lengthB - 13.0f));
    }
    EXPECT_LT(distanceWorst, 0.01f);
    EXPECT_LT(ropeOver, 0.01f);
    EXPECT_LT(pulleyWorst, 0.02f);
    // The rope went taut: the hanging box fell its slack and hangs at full length.
    EXPECT_NEAR(3.0f, (hang->GetPosition() - r2Vec2(-5.0f, 10.0f)).Length(), 0.01f);
}

namespace
{
uint32_t FloatBits(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Both bodies' centres and angles after a run, bit for bit: A's x, y, angle,
// then B's.
struct PoseBits
{
    uint32_t values[6];
    bool operator==(const PoseBits& other) const { return std::memcmp(values, other.values, sizeof(values)) == 0; }
};

struct JointPair
{
    r2Body* a;
    r2Body* b;
};

struct RecordedJointRun
{
    const char* name;
    // Builds the scene in the world and returns the joint's two bodies.
    JointPair (*build)(r2World& world);
    PoseBits expected;
};

JointPair FrictionBetweenTwoSlidingPucks(r2World& world)
{
    // Both slide and spin against a force and torque small enough to clamp.
    r2Body* a = KindBody(world, r2_dynamicBody, r2Vec2(0.0f, 0.0f));
    r2Body* b = KindBody(world, r2_dynamicBody, r2Vec2(0.3f, -0.2f));
    a->SetLinearVelocity(r2Vec2(-1.0f, 0.5f));
    a->SetAngularVelocity(-1.5f);
    b->SetLinearVelocity(r2Vec2(3.0f, 1.5f));
    b->SetAngularVelocity(4.0f);
    r2FrictionJointDef def = PointDef<r2FrictionJointDef>(a, b, r2Vec2(0.4f, -0.1f));
    def.maxForce = 0.4f;
    def.maxTorque = 0.05f;
    world.CreateJoint(&def);
    return {a, b};
}

JointPair MotorTowardAnOffsetPose(r2World& world)
{
    // The capped motor pulls B to its offset from a turned, spinning A.
    r2Body* a = KindBody(world, r2_dynamicBody, r2Vec2(0.5f, 0.25f));
    a->SetTransform(r2Vec2(0.5f, 0.25f), 0.7f);
    a->SetAngularVelocity(1.0f);
    r2Body* b = KindBody(world, r2_dynamicBody, r2Vec2(-1.0f, 0.5f));
    b->SetLinearVelocity(r2Vec2(0.5f, 2.0f));
    r2MotorJointDef def;
    def.bodyA = a;
    def.bodyB = b;
    def.linearOffset = r2Vec2(2.0f, 1.0f);
    def.angularOffset = 0.5f;
    def.maxForce = 3.0f;
    def.maxTorque = 0.2f;
    def.correctionFactor = 0.3f;
    world.CreateJoint(&def);
    return {a, b};
}

JointPair RevoluteWithMotorAndLimits(r2World& world)
{
    // A hinged pair, both moving: a weak motor drives the hinge into its upper
    // limit and the swing carries it to the lower one.
    r2Body* a = KindBody(world, r2_dynamicBody, r2Vec2(0.0f, 10.0f));
    r2Body* b = KindBody(world, r2_dynamicBody, r2Vec2(1.5f, 10.3f));
    a->SetLinearVelocity(r2Vec2(0.0f, 1.0f));
    b->SetAngularVelocity(-3.0f);
    r2RevoluteJointDef def;
    def.enableLimit = true;
    def.lowerAngle = -0.6f;
    def.upperAngle = 0.4f;
    def.enableMotor = true;
    def.motorSpeed = 2.0f;
    def.maxMotorTorque = 0.5f;
    Revolute(world, a, b, r2Vec2(0.1f, 10.0f), def);
    return {a, b};
}

JointPair WeldSpringOnAFallingPair(r2World& world)
{
    r2Body* a = KindBody(world, r2_dynamicBody, r2Vec2(0.0f, 0.0f));
    r2Body* b = KindBody(world, r2_dynamicBody, r2Vec2(0.6f, 0.1f));
    a->SetAngularVelocity(1.0f);
    r2WeldJointDef def = PointDef<r2WeldJointDef>(a, b, r2Vec2(0.3f, 0.05f));
    def.referenceAngle = 0.2f;
    def.frequencyHz = 4.0f;
    def.dampingRatio = 0.5f;
    world.CreateJoint(&def);
    return {a, b};
}

JointPair RigidWeldOnATumblingPair(r2World& world)
{
    r2Body* a = KindBody(world, r2_dynamicBody, r2Vec2(0.0f, 0.0f));
    r2Body* b = KindBody(world, r2_dynamicBody, r2Vec2(0.55f, 0.05f));
    a->SetAngularVelocity(-2.0f);
    b->SetLinearVelocity(r2Vec2(0.0f, 2.0f));
    r2WeldJointDef def = PointDef<r2WeldJointDef>(a, b, r2Vec2(0.25f, 0.0f));
    def.referenceAngle = 0.1f;
    world.CreateJoint(&def);
    return {a, b};
}
} // namespace

// The friction, motor, revolute and weld joints' arithmetic, pinned: each scene
// ends at the bits this solver has always given (the solver is deterministic,
// so any change of operation or order shows here).
TEST(r2JointKinds, PointAndAngleJointsEndAtTheirRecordedBits)
{
    const RecordedJointRun runs[] = {
        {"friction", &FrictionBetweenTwoSlidingPucks, {{0x3e4dec4cu, 0xc12601e4u, 0x3fd1b184u, 0x40465471u, 0xc1193158u, 0x405d0cf9u}}},
        {"motor", &MotorTowardAnOffsetPose, {{0xbdf84e8cu, 0xc127f6dau, 0x3f5999a2u, 0x3ebe139du, 0xc1080927u, 0x3faccccfu}}},
        {"revolute", &RevoluteWithMotorAndLimits, {{0x3e80fb21u, 0x3dc31006u, 0xbfb794a7u, 0x3f9fc137u, 0xbf85cb11u, 0xbf834613u}}},
        {"weld spring", &WeldSpringOnAFallingPair, {{0x3cadbb70u, 0xc137154eu, 0x3e098fcdu, 0x3f142bbcu, 0xc133511cu, 0x3eab2b65u}}},
        {"rigid weld", &RigidWeldOnATumblingPair, {{0x3f0c3ba2u, 0xc11e1cdfu, 0x4038423bu, 0x3b1129fdu, 0xc11d1655u, 0x403ea8a1u}}},
    };
    for (const RecordedJointRun& run : runs)
    {
        r2World world(r2Vec2(0.0f, -10.0f));
        const JointPair pair = run.build(world);
        for (int i = 0; i < 90; ++i)
            world.Step(8, 3, kKindDt);
        PoseBits got{};
        const r2Body* bodies[2] = {pair.a, pair.b};
        for (int i = 0; i < 2; ++i)
        {
            got.values[3 * i] = FloatBits(bodies[i]->GetPosition().x);
            got.values[3 * i + 1] = FloatBits(bodies[i]->GetPosition().y);
            got.values[3 * i + 2] = FloatBits(bodies[i]->GetAngle());
        }
        EXPECT_TRUE(got == run.expected) << run.name << ": A at " << pair.a->GetPosition().x << ", " << pair.a->GetPosition().y << " angle "
                                         << pair.a->GetAngle() << "; B at " << pair.b->GetPosition().x << ", " << pair.b->GetPosition().y << " angle "
                                         << pair.b->GetAngle();
    }
}
