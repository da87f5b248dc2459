/*
 * Checks the contact solver in isolation: each test builds a small world, runs one collide stage,
 * and then drives the solver by hand instead of stepping the world. SolverScene adds bodies, turns
 * the touching contacts into island arrays and hands out a definition pointing at them. The solver
 * reads and writes those shared arrays and the contacts' manifolds, so the tests look for results
 * there. The order matters: bodies and their velocities first, then Prepare, then Def, then the
 * solver.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Modules/Physics2D/Solver/r2ContactSolver.h"
#include "Modules/Physics2D/Solver/r2World.h"

namespace
{
// Bodies and touching contacts of one world laid out as an island would be:
// body i in slot i, each contact with its bodies' slots.
struct SolverScene
{
    // Gravity is zero, so the test that needs a falling load adds it to the velocity array itself.
    SolverScene() : world(r2Vec2(0.0f, 0.0f)) {}

    r2Body* Add(r2BodyType type, r2Vec2 position, const r2Shape& shape, float restitution = 0.0f, float friction = 0.0f)
    {
        r2BodyDef def;
        def.type = type;
        def.position = position;
        r2Body* body = world.CreateBody(&def);
        r2FixtureDef fixture;
        fixture.shape = &shape;
        fixture.density = 1.0f;
        fixture.restitution = restitution;
        fixture.friction = friction;
        body->CreateFixture(&fixture);
        // The index is taken before the push, so it equals the body's slot: the first body added
        // gets 0, the second 1. The tests rely on this when they read slot 0 as the ground and
        // slot 1 as the moving body.
        body->m_IslandIndex = int32_t(bodies.size());
        bodies.push_back(body);
        return body;
    }

    // Collides once and fills the island arrays from the bodies.
    void Prepare()
    {
        r2ContactManager& manager = world.GetContactManager();
        manager.FindNewContacts();
        // Colliding the discrete array is enough, because Add never creates a bullet.
        manager.Collide(manager.m_DiscreteContacts);
        contacts.clear();
        for (r2Contact* c = world.GetContactList(); c != nullptr; c = c->GetNext())
        {
            // A contact can exist merely because the fat boxes overlap. Without touching shapes
            // there is nothing to solve, so it gets no slot.
            if (!c->IsTouching())
                continue;
            c->m_IslandIndexA = c->GetFixtureA()->GetBody()->m_IslandIndex;
            c->m_IslandIndexB = c->GetFixtureB()->GetBody()->m_IslandIndex;
            contacts.push_back(c);
        }
        // Positions and velocities are copies. A velocity set on a body after this point does not
        // reach the solver, and solver results do not flow back to the body.
        positions.resize(bodies.size());
        velocities.resize(bodies.size());
        for (size_t i = 0; i < bodies.size(); ++i)
        {
            positions[i].c = bodies[i]->m_Sweep.c;
            positions[i].a = bodies[i]->m_Sweep.a;
            velocities[i].v = bodies[i]->GetLinearVelocity();
            velocities[i].w = bodies[i]->GetAngularVelocity();
        }
    }

    // Call this after Prepare, since the definition points into the scene's vectors. Another
    // Prepare may move their storage, so take a new definition after it.
    r2ContactSolverDef Def(bool warmStarting = true)
    {
        r2ContactSolverDef def;
        def.step.dt = 1.0f / 60.0f;
        def.step.inv_dt = 60.0f;
        def.step.dtRatio = 1.0f;
        def.step.velocityIterations = 8;
        def.step.positionIterations = 3;
        def.step.warmStarting = warmStarting;
        def.contacts = contacts.data();
        def.count = int32_t(contacts.size());
        def.positions = positions.data();
        def.velocities = velocities.data();
        def.allocator = &world.m_StackAllocator;
        return def;
    }

    r2World world;
    std::vector<r2Body*> bodies;
    std::vector<r2Contact*> contacts;
    std::vector<r2Position> positions;
    std::vector<r2Velocity> velocities;
};

r2PolygonShape SolverBox(float hx, float hy)
{
    const r2Vec2 points[4] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
    r2PolygonShape box;
    box.Set(points, 4);
    return box;
}

r2CircleShape SolverCircle(float radius)
{
    r2CircleShape circle;
    circle.m_Radius = radius;
    return circle;
}

// The ground's top face is y = 0 (its skin lies above it).
const r2Vec2 kGroundCenter(0.0f, -5.0f);
} // namespace

TEST(r2ContactSolver, RestitutionAppliesAboveTheVelocityThreshold)
{
    struct Case
    {
        float approach;
        float restitution;
        float bias;
        float leaving;
    };
    // The bias is the restitution times the approach speed: 0.5 · 4 = 2, and 0.5 · 2 = 1. At 0.9
    // the approach is too slow to bounce, so the bias is 0 and the ball just stops.
    const Case cases[] = {
        {-4.0f, 0.5f, 2.0f, 2.0f},
        {-2.0f, 0.5f, 1.0f, 1.0f},
        {-0.9f, 0.5f, 0.0f, 0.0f}, // below the threshold of 1.0
    };
    for (const Case& c : cases)
    {
        SolverScene scene;
        const r2PolygonShape ground = SolverBox(5.0f, 5.0f);
        const r2CircleShape ball = SolverCircle(0.5f);
        scene.Add(r2_staticBody, kGroundCenter, ground, c.restitution);
        // Just touching the ground's skin.
        r2Body* body = scene.Add(r2_dynamicBody, r2Vec2(0.0f, 0.5f + ground.m_Radius - 1e-4f), ball, c.restitution);
        // Set before Prepare, which copies the velocity into slot 1.
        body->SetLinearVelocity(r2Vec2(0.0f, c.approach));
        scene.Prepare();
        ASSERT_EQ(1u, scene.contacts.size());

        r2ContactSolverDef def = scene.Def();
        r2ContactSolver solver(&def);
        solver.InitializeVelocityConstraints();
        EXPECT_NEAR(c.bias, solver.m_VelocityConstraints[0].points[0].velocityBias, 1e-6f) << c.approach;
        solver.WarmStart();
        for (int i = 0; i < 8; ++i)
            solver.SolveVelocityConstraints();
        EXPECT_NEAR(c.leaving, scene.velocities[1].v.y, 1e-5f) << c.approach;
    }
}

// Stored impulses are scaled by the step ratio with warm starting on and ignored with it off. A
// normal impulse on one point and a tangent impulse on the other cover both kinds.
TEST(r2ContactSolver, WarmStartingOffStartsFromZeroImpulses)
{
    SolverScene scene;
    const r2PolygonShape ground = SolverBox(5.0f, 5.0f);
    const r2PolygonShape box = SolverBox(0.5f, 0.5f);
    scene.Add(r2_staticBody, kGroundCenter, ground);
    scene.Add(r2_dynamicBody, r2Vec2(0.0f, 0.5f), box);
    scene.Prepare();
    ASSERT_EQ(1u, scene.contacts.size());
    r2Manifold* manifold = scene.contacts[0]->GetManifold();
    ASSERT_EQ(2, manifold->pointCount);
    manifold->points[0].normalImpulse = 1.0f;
    manifold->points[1].tangentImpulse = 1.0f;

    for (bool warm : {false, true})
    {
        r2ContactSolverDef def = scene.Def(warm);
        // With a ratio of 0.5, a stored impulse of 1.0 must start as 0.5. Both passes see the same
        // stored values, because neither calls StoreImpulses.
        def.step.dtRatio = 0.5f;
        r2ContactSolver solver(&def);
        EXPECT_EQ(warm ? 0.5f : 0.0f, solver.m_VelocityConstraints[0].points[0].normalImpulse);
        EXPECT_EQ(warm ? 0.5f : 0.0f, solver.m_VelocityConstraints[0].points[1].tangentImpulse);
    }
}

// Two points almost on top of each other make the two-point system nearly singular, so the solver
// must carry on with one point rather than invert it.
TEST(r2ContactSolver, NearlyCoincidentPointsFallBackToOne)
{
    SolverScene scene;
    const r2PolygonShape ground = SolverBox(5.0f, 5.0f);
    const r2PolygonShape box = SolverBox(0.5f, 0.5f);
    scene.Add(r2_staticBody, kGroundCenter, ground);
    scene.Add(r2_dynamicBody, r2Vec2(0.0f, 0.5f), box);
    scene.Prepare();
    r2Manifold* manifold = scene.contacts[0]->GetManifold();
    ASSERT_EQ(2, manifold->pointCount);

    r2ContactSolverDef def = scene.Def();
    {
        r2ContactSolver solver(&def);
        solver.InitializeVelocityConstraints();
        EXPECT_EQ(2, solver.m_VelocityConstraints[0].pointCount);
    }
    // The definition refers to the contact by pointer, so a solver built from the same definition
    // picks up this edited manifold.
    manifold->points[1].localPoint = manifold->points[0].localPoint + r2Vec2(1e-5f, 0.0f);
    r2ContactSolver solver(&def);
    solver.InitializeVelocityConstraints();
    EXPECT_EQ(1, solver.m_VelocityConstraints[0].pointCount);
}

// Accumulated normal impulses must stay at or above zero after each iteration, not only at the end
// of a step; a negative one would glue the box to the ground.
TEST(r2ContactSolver, ARestingTwoPointContactNeverPulls)
{
    SolverScene scene;
    const r2PolygonShape ground = SolverBox(5.0f, 5.0f);
    const r2PolygonShape box = SolverBox(0.5f, 0.5f);
    scene.Add(r2_staticBody, kGroundCenter, ground, 0.0f, 0.6f);
    r2Body* body = scene.Add(r2_dynamicBody, r2Vec2(0.0f, 0.5f), box, 0.0f, 0.6f);
    // The spin loads the two corners unequally: at half-width 0.5 it moves the left corner down
    // and the right corner up at 0.15. This is set before Prepare so that it reaches the velocity
    // array.
    body->SetAngularVelocity(0.3f);
    scene.Prepare();
    const float dt = 1.0f / 60.0f;
    for (int step = 0; step < 30; ++step)
    {
        // Each round adds about 0.167 of downward speed. Positions are never integrated, so the
        // contact geometry stays the same while velocities carry over.
        scene.velocities[1].v += dt * r2Vec2(0.0f, -10.0f);
        r2ContactSolverDef def = scene.Def();
        r2ContactSolver solver(&def);
        solver.InitializeVelocityConstraints();
        solver.WarmStart();
        for (int i = 0; i < 8; ++i)
        {
            solver.SolveVelocityConstraints();
            const r2ContactVelocityConstraint& vc = solver.m_VelocityConstraints[0];
            for (int32_t j = 0; j < vc.pointCount; ++j)
                ASSERT_GE(vc.points[j].normalImpulse, 0.0f) << step << " " << i;
        }
        // Writes the impulses back to the manifold, from which the next round's solver warm
        // starts.
        solver.StoreImpulses();
    }
}

TEST(r2ContactSolver, PositionCorrectionIsSlopFreeAndClamped)
{
    struct Case
    {
        float penetration;
        float correction;
    };
    // C = clamp(0.2·(s + 0.005), −0.2, 0); a circle on static ground moves by −C.
    const Case cases[] = {
        {0.004f, 0.0f},
        {0.03f, 0.2f * (0.03f - 0.005f)},
        {2.0f, 0.2f},
    };
    for (const Case& c : cases)
    {
        SolverScene scene;
        const r2PolygonShape ground = SolverBox(5.0f, 5.0f);
        const r2CircleShape ball = SolverCircle(0.5f);
        scene.Add(r2_staticBody, kGroundCenter, ground);
        const float y = 0.5f + ground.m_Radius - c.penetration;
        scene.Add(r2_dynamicBody, r2Vec2(0.0f, y), ball);
        scene.Prepare();
        ASSERT_EQ(1u, scene.contacts.size()) << c.penetration;
        r2ContactSolverDef def = scene.Def();
        r2ContactSolver solver(&def);
        solver.InitializeVelocityConstraints();
        const bool solved = solver.SolvePositionConstraints();
        EXPECT_NEAR(c.correction, scene.positions[1].c.y - y, 1e-5f) << c.penetration;
        // The pass reports success up to a penetration of 0.015, three times the slop of 0.005. So
        // 0.004 counts as solved although nothing moved, while 0.03 does not.
        EXPECT_EQ(c.penetration <= 0.015f, solved) << c.penetration;
        EXPECT_EQ(kGroundCenter.y, scene.positions[0].c.y);
    }
}

// Both balls sink into the ground equally and are 4 apart, so they touch only the ground. Any
// difference in how they move comes from the indices passed to the solver.
TEST(r2ContactSolver, TheTimeOfImpactPassMovesOnlyTheEventBodies)
{
    SolverScene scene;
    const r2PolygonShape ground = SolverBox(5.0f, 5.0f);
    const r2CircleShape ball = SolverCircle(0.5f);
    scene.Add(r2_staticBody, kGroundCenter, ground);
    scene.Add(r2_dynamicBody, r2Vec2(-2.0f, 0.45f), ball);
    scene.Add(r2_dynamicBody, r2Vec2(2.0f, 0.45f), ball);
    scene.Prepare();
    ASSERT_EQ(2u, scene.contacts.size());

    r2ContactSolverDef def = scene.Def();
    r2ContactSolver solver(&def);
    // The arguments are island slots: the ground and the left ball.
    solver.SolveTOIPositionConstraints(0, 1);
    EXPECT_GT(scene.positions[1].c.y, 0.45f);
    // Compared exactly, because the right ball must not be moved at all, even though its own
    // contact is just as deep.
    EXPECT_EQ(0.45f, scene.positions[2].c.y);
    EXPECT_EQ(2.0f, scene.positions[2].c.x);
    EXPECT_EQ(kGroundCenter.y, scene.positions[0].c.y);
}
