/*
 * Steps small worlds and checks what the bodies, contacts and callbacks look like afterwards:
 * islands and sleep, velocity limits, restitution, sensors, stacking, repeatability and the
 * continuous stage for bullets. Each test builds its own world with the helpers and lets Step run
 * contacts, solver and continuous collision together; the last one calls SolveTOI directly.
 * StepEvents and StepProbeJoint are called from inside a step and record what they see, to be read
 * once it returns. Several tests set or read world and body fields directly, so they depend on the
 * solver's internals and not only on its interface.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Modules/Physics2D/Solver/r2World.h"

namespace
{
const float kDt = 1.0f / 60.0f;

r2Body* StepBody(r2World& world, r2BodyType type, r2Vec2 position, bool bullet = false)
{
    r2BodyDef def;
    def.type = type;
    def.position = position;
    def.bullet = bullet;
    return world.CreateBody(&def);
}

// hx and hy are half sizes: with density 1, a box of 0.5 by 0.5 weighs 1. The shape and its
// definition are locals that end with this call.
r2Fixture* StepBox(r2Body* body, float hx, float hy, float friction = 0.6f, float restitution = 0.0f, bool sensor = false)
{
    const r2Vec2 points[4] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
    r2PolygonShape box;
    box.Set(points, 4);
    r2FixtureDef def;
    def.shape = &box;
    def.density = 1.0f;
    def.friction = friction;
    def.restitution = restitution;
    def.isSensor = sensor;
    return body->CreateFixture(&def);
}

r2Fixture* StepCircle(r2Body* body, float radius, float friction = 0.0f, float restitution = 0.0f)
{
    r2CircleShape circle;
    circle.m_Radius = radius;
    r2FixtureDef def;
    def.shape = &circle;
    def.density = 1.0f;
    def.friction = friction;
    def.restitution = restitution;
    return body->CreateFixture(&def);
}

// Ground whose top face is y = 0.
r2Body* Ground(r2World& world)
{
    // The box is 10 high, so a centre at −5 brings its top to y = 0. A unit box placed at y = 0.5
    // thus starts with its bottom on the ground.
    r2Body* ground = StepBody(world, r2_staticBody, r2Vec2(0.0f, -5.0f));
    StepBox(ground, 50.0f, 5.0f);
    return ground;
}

// Records what the step hands the joints of an island.
class StepProbeJoint : public r2Joint
{
public:
    explicit StepProbeJoint(const r2JointDef* def) : r2Joint(def) {}
    r2Vec2 GetAnchorA() const override { return m_BodyA->GetPosition(); }
    r2Vec2 GetAnchorB() const override { return m_BodyB->GetPosition(); }
    r2Vec2 GetReactionForce(float) const override { return r2Vec2(0.0f, 0.0f); }
    float GetReactionTorque(float) const override { return 0.0f; }
    void InitVelocityConstraints(const r2SolverData& data) override { steps.push_back(data.step); }
    void SolveVelocityConstraints(const r2SolverData&) override {}
    bool SolvePositionConstraints(const r2SolverData&) override { return true; }
    std::vector<r2TimeStep> steps;
};

r2Joint* CreateStepProbe(const r2JointDef* def, r2BlockAllocator* allocator)
{
    // The joint's memory must come from the world's allocator, because it is returned there. The
    // destroy function below has to free it with this same size.
    return new (allocator->Allocate(int32_t(sizeof(StepProbeJoint)))) StepProbeJoint(def);
}

void DestroyStepProbe(r2Joint* joint, r2BlockAllocator* allocator)
{
    static_cast<StepProbeJoint*>(joint)->~StepProbeJoint();
    allocator->Free(joint, int32_t(sizeof(StepProbeJoint)));
}

// Counts only, unless world is set; then each begin also tries to create a body in the middle of
// the step.
struct StepEvents : r2ContactListener
{
    void BeginContact(r2Contact* contact) override
    {
        ++begins;
        if (world != nullptr)
        {
            r2BodyDef def;
            createdInCallback = world->CreateBody(&def);
            triedToCreate = true;
        }
        (void)contact;
    }
    void EndContact(r2Contact*) override { ++ends; }
    r2World* world = nullptr;
    int begins = 0;
    int ends = 0;
    bool triedToCreate = false;
    // Starts as a non-null marker that is never dereferenced, so a null found later can only have
    // come from CreateBody.
    r2Body* createdInCallback = reinterpret_cast<r2Body*>(1);
};
} // namespace

TEST(r2WorldStep, AZeroStepUpdatesContactsAndClearsForcesButMovesNothing)
{
    r2World world(r2Vec2(0.0f, -10.0f));
    StepEvents events;
    world.SetContactListener(&events);
    Ground(world);
    r2Body* box = StepBody(world, r2_dynamicBody, r2Vec2(0.0f, 0.5f));
    StepBox(box, 0.5f, 0.5f);

    world.Step(8, 3, kDt);
    // Kept to show that a zero step leaves it alone. The next step's dt ratio is computed from it,
    // so an overwritten value would spoil warm starting.
    const float invDt = world.m_InvDt0;
    EXPECT_FLOAT_EQ(60.0f, invDt);
    const r2Vec2 position = box->GetPosition();
    // Written to the fields directly, so that there is something to clear. If the zero step
    // applied the force, the velocity check below would see more than 1.
    box->m_Force = r2Vec2(5.0f, 5.0f);
    box->m_Torque = 2.0f;
    box->SetLinearVelocity(r2Vec2(1.0f, 0.0f));

    world.Step(8, 3, 0.0f);
    EXPECT_EQ(position.x, box->GetPosition().x);
    EXPECT_EQ(position.y, box->GetPosition().y);
    EXPECT_EQ(1.0f, box->GetLinearVelocity().x);
    EXPECT_EQ(0.0f, box->m_Force.x);
    EXPECT_EQ(0.0f, box->m_Torque);
    EXPECT_EQ(invDt, world.m_InvDt0);
    // The contact began in the first step and persists, so updating contacts again must not report
    // a second begin.
    EXPECT_EQ(1, events.begins);
}

TEST(r2WorldStep, TheDtRatioComparesWithThePreviousStep)
{
    // Puts the probe in place of the weld joint until the scope ends. It is declared before the
    // world, so the world is destroyed first, while the replaced functions still stand.
    Seam<r2JointKinds>::ScopedOverride kinds;
    kinds->create[e_weldJoint] = &CreateStepProbe;
    kinds->destroy[e_weldJoint] = &DestroyStepProbe;
    r2World world(r2Vec2(0.0f, 0.0f));
    r2Body* a = StepBody(world, r2_dynamicBody, r2Vec2(0.0f, 0.0f));
    r2Body* b = StepBody(world, r2_dynamicBody, r2Vec2(5.0f, 0.0f));
    StepCircle(a, 0.5f);
    StepCircle(b, 0.5f);
    r2JointDef def;
    def.type = e_weldJoint;
    def.bodyA = a;
    def.bodyB = b;
    StepProbeJoint* probe = static_cast<StepProbeJoint*>(world.CreateJoint(&def));
    ASSERT_NE(nullptr, probe);
    a->SetLinearVelocity(r2Vec2(1.0f, 0.0f));

    // The ratio is this step's dt times the previous step's 1/dt: 1/60 · 30 = 0.5. The first step
    // has no predecessor and gets 0, which leaves no old impulses to scale.
    world.Step(8, 3, 2.0f * kDt);
    world.Step(8, 3, kDt);
    // One record per step, which also shows that the joint is initialised once in each.
    ASSERT_EQ(2u, probe->steps.size());
    EXPECT_EQ(0.0f, probe->steps[0].dtRatio);
    EXPECT_FLOAT_EQ(0.5f, probe->steps[1].dtRatio);
    EXPECT_FLOAT_EQ(60.0f, probe->steps[1].inv_dt);
    EXPECT_EQ(8, probe->steps[1].velocityIterations);
    EXPECT_TRUE(probe->steps[1].warmStarting);
    // The world returns joint blocks without running their destructors.
    world.DestroyJoint(probe);
}

TEST(r2WorldStep, ARestingBodySleepsAfterTheTimeToSleep)
{
    // Runs once with and once without position iterations. An island may sleep only after its
    // position stage has reported success, so with 0 iterations the box stays awake however still
    // it lies.
    for (int32_t positionIterations : {3, 0})
    {
        r2World world(r2Vec2(0.0f, -10.0f));
        Ground(world);
        r2Body* box = StepBody(world, r2_dynamicBody, r2Vec2(0.0f, 0.5f));
        StepBox(box, 0.5f, 0.5f);
        int stepsAwake = 0;
        for (int i = 0; i < 120 && box->IsAwake(); ++i)
        {
            world.Step(8, positionIterations, kDt);
            ++stepsAwake;
        }
        if (positionIterations == 0)
        {
            EXPECT_TRUE(box->IsAwake());
            continue;
        }
        EXPECT_FALSE(box->IsAwake());
        // Half a second of rest is 30 steps at 1/60. The upper bound leaves a few steps for the
        // box to settle.
        EXPECT_GE(stepsAwake, 30);
        EXPECT_LE(stepsAwake, 40);
        EXPECT_EQ(0.0f, box->GetLinearVelocity().y);
    }
}

TEST(r2WorldStep, OneMovingBodyKeepsItsIslandAwake)
{
    r2World world(r2Vec2(0.0f, -10.0f));
    Ground(world);
    r2Body* resting = StepBody(world, r2_dynamicBody, r2Vec2(0.0f, 0.5f));
    StepBox(resting, 0.5f, 0.5f);
    // Starts 0.51 above the resting box's top and falls that far in about 0.32 s, so it lands
    // before the box has rested for half a second and could sleep alone.
    r2Body* spinning = StepBody(world, r2_dynamicBody, r2Vec2(0.0f, 2.0f));
    StepCircle(spinning, 0.49f);
    // Has no fixture, so it makes no contact and cannot stop the falling circle.
    r2Body* kept = StepBody(world, r2_kinematicBody, r2Vec2(0.0f, 1.5f));
    (void)kept;
    for (int i = 0; i < 120; ++i)
    {
        // Set anew before each step, or the spin could die down and let both bodies sleep.
        spinning->SetAngularVelocity(5.0f);
        world.Step(8, 3, kDt);
    }
    EXPECT_TRUE(resting->IsAwake());
    EXPECT_TRUE(spinning->IsAwake());
}

TEST(r2WorldStep, KinematicPairsFormNoIslandAndStaticBodiesAreNotWrittenBack)
{
    r2World world(r2Vec2(0.0f, -10.0f));
    // The two unit boxes overlap by half, so they touch from the start. They also reach half a
    // unit into the ground, which adds the kinematic-on-static contacts handled below.
    r2Body* k1 = StepBody(world, r2_kinematicBody, r2Vec2(20.0f, 0.0f));
    r2Body* k2 = StepBody(world, r2_kinematicBody, r2Vec2(20.5f, 0.0f));
    StepBox(k1, 0.5f, 0.5f);
    StepBox(k2, 0.5f, 0.5f);
    r2Body* ground = Ground(world);
    r2Body* box = StepBody(world, r2_dynamicBody, r2Vec2(0.0f, 0.5f));
    StepBox(box, 0.5f, 0.5f);
    world.Step(8, 3, kDt);

    // A velocity on the static body is integrated in the island but never written back.
    ground->m_LinearVelocity = r2Vec2(0.0f, 3.0f);
    world.Step(8, 3, kDt);
    // Written back, the velocity of 3 would have lifted the ground by 3/60 = 0.05. Position and
    // sweep are stored apart, so both are checked.
    EXPECT_EQ(-5.0f, ground->GetPosition().y);
    EXPECT_EQ(-5.0f, ground->m_Sweep.c.y);

    int kinematicContacts = 0;
    for (r2Contact* c = world.GetContactList(); c != nullptr; c = c->GetNext())
    {
        const r2Body* a = c->GetFixtureA()->GetBody();
        const r2Body* b = c->GetFixtureB()->GetBody();
        if (a->GetType() == r2_kinematicBody && b->GetType() == r2_kinematicBody)
        {
            ++kinematicContacts;
            EXPECT_TRUE(c->IsTouching());
            // The flag is still readable after the step and tells which contacts were gathered
            // into an island. Touching is not enough: one of the two bodies must be dynamic.
            EXPECT_EQ(0u, c->m_Flags & r2Contact::e_islandFlag);
        }
        else if (a->GetType() == r2_dynamicBody || b->GetType() == r2_dynamicBody)
        {
            EXPECT_NE(0u, c->m_Flags & r2Contact::e_islandFlag);
        }
        else
        {
            EXPECT_EQ(0u, c->m_Flags & r2Contact::e_islandFlag); // kinematic on static
        }
    }
    EXPECT_EQ(1, kinematicContacts);
}

TEST(r2WorldStep, AStepMovesNoFurtherThanTheMaximumTranslation)
{
    r2World world(r2Vec2(0.0f, 0.0f));
    r2Body* body = StepBody(world, r2_dynamicBody, r2Vec2(0.0f, 0.0f));
    StepCircle(body, 0.5f);
    body->SetLinearVelocity(r2Vec2(60000.0f, 0.0f));
    // 60000 / 60 would be 1000 units in one step. The limit is 100, and the velocity itself is
    // scaled down to match, 100·60 = 6000, so the body does not keep the excess for the next step.
    world.Step(8, 3, kDt);
    EXPECT_NEAR(100.0f, body->GetPosition().x, 1e-3f);
    EXPECT_NEAR(6000.0f, body->GetLinearVelocity().x, 1e-1f);
}

TEST(r2WorldStep, RestitutionBouncesAboveTheThresholdOnly)
{
    struct Case
    {
        float approach;
        float leaving;
    };
    // Approaching at 4 with restitution 0.5 leaves at 2. At 0.9 the approach is below the
    // threshold and the ball just stops; without a threshold it would leave at 0.45.
    for (const Case& c : {Case{-4.0f, 2.0f}, Case{-0.9f, 0.0f}})
    {
        r2World world(r2Vec2(0.0f, 0.0f));
        r2Body* ground = StepBody(world, r2_staticBody, r2Vec2(0.0f, -5.0f));
        StepBox(ground, 50.0f, 5.0f, 0.0f, 0.5f);
        // The gap to the ground is 1e-4 less than the contact offset, so the contact already
        // exists when the first step solves velocities. Without gravity, the velocity afterwards
        // comes from the bounce alone.
        r2Body* ball = StepBody(world, r2_dynamicBody, r2Vec2(0.0f, 0.5f + r2ContactOffset() - 1e-4f));
        StepCircle(ball, 0.5f, 0.0f, 0.5f);
        ball->SetLinearVelocity(r2Vec2(0.0f, c.approach));
        world.Step(8, 3, kDt);
        EXPECT_NEAR(c.leaving, ball->GetLinearVelocity().y, 1e-5f) << c.approach;
    }
}

TEST(r2WorldStep, ListenersCannotCreateBodiesDuringAStep)
{
    r2World world(r2Vec2(0.0f, -10.0f));
    StepEvents events;
    events.world = &world;
    world.SetContactListener(&events);
    Ground(world);
    StepBox(StepBody(world, r2_dynamicBody, r2Vec2(0.0f, 0.5f)), 0.5f, 0.5f);
    world.Step(8, 3, kDt);
    // Checked first, since without a begin event the marker would still be in place and the next
    // check would fail for the wrong reason.
    ASSERT_TRUE(events.triedToCreate);
    EXPECT_EQ(nullptr, events.createdInCallback);
    // Only the ground and the box: the refused call must leave nothing behind in the world.
    EXPECT_EQ(2, world.GetBodyCount());
    EXPECT_FALSE(world.IsLocked());
}

TEST(r2WorldStep, ASensorReportsItsBeginInTheStepTheBodyEnters)
{
    r2World world(r2Vec2(0.0f, 0.0f));
    StepEvents events;
    world.SetContactListener(&events);
    r2Body* zone = StepBody(world, r2_staticBody, r2Vec2(0.0f, 0.0f));
    StepBox(zone, 0.5f, 0.5f, 0.0f, 0.0f, true);
    // The zone's left side is at x = −0.5 and the ball moves 6/60 = 0.1 a step. Its right side
    // reaches −0.55 and then −0.45, so the begin is due in the second step, which requires
    // contacts to be updated after the bodies have moved.
    r2Body* ball = StepBody(world, r2_dynamicBody, r2Vec2(-0.75f, 0.0f));
    StepCircle(ball, 0.1f);
    ball->SetLinearVelocity(r2Vec2(6.0f, 0.0f));
    world.Step(8, 3, kDt); // to x = −0.65: outside
    EXPECT_EQ(0, events.begins);
    world.Step(8, 3, kDt); // to x = −0.55: the circle overlaps the box
    EXPECT_EQ(1, events.begins);
}

TEST(r2WorldStep, ATenBoxColumnComesToRest)
{
    r2World world(r2Vec2(0.0f, -10.0f));
    Ground(world);
    const float skin = r2ContactOffset();
    std::vector<r2Body*> boxes;
    for (int i = 0; i < 10; ++i)
    {
        // Spaced so that the skins just touch, at separation 0: centres at 0.52, 1.54, 2.56 and so
        // on, if the offset is 0.01. The column thus starts without a fall or an overlap to
        // recover from.
        r2Body* box = StepBody(world, r2_dynamicBody, r2Vec2(0.0f, 0.5f + 2.0f * skin + float(i) * (1.0f + 2.0f * skin)));
        StepBox(box, 0.5f, 0.5f, 0.6f);
        boxes.push_back(box);
    }
    for (int i = 0; i < 300; ++i)
        world.Step(8, 3, kDt);

    // The position correction C = clamp(0.2·(s + 0.005), −0.2, 0) is 0 for
    // separations s in [−0.005, 0]: the skins (0.01 per polygon) of each
    // resting pair overlap by no more than the slop, so each box stands
    // 1 + 0.02 + s above the one under it (the ground's top is 0).
    float below = -0.5f;
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_FALSE(boxes[size_t(i)]->IsAwake()) << i;
        EXPECT_LT(std::fabs(boxes[size_t(i)]->GetPosition().x), 0.001f) << i;
        // Aims at the middle of the range of separations that stay uncorrected, s = −0.0025. The
        // start of −0.5 for the ground stands for a unit box whose top is at 0.
        const float expected = below + 1.0f + 2.0f * skin - 0.5f * r2::linearSlop;
        EXPECT_NEAR(expected, boxes[size_t(i)]->GetPosition().y, 0.005f) << i;
        // Measures the next box from where this one really stands, so the tolerance applies to
        // each gap and does not add up over the column.
        below = boxes[size_t(i)]->GetPosition().y;
    }
    for (r2Contact* c = world.GetContactList(); c != nullptr; c = c->GetNext())
    {
        r2WorldManifold wm;
        c->GetWorldManifold(&wm);
        for (int32_t j = 0; j < c->GetManifold()->pointCount; ++j)
        {
            // Allows more overlap than the slop of 0.005, as the solver moves towards that limit
            // gradually. Above 0 the pair would have come apart.
            EXPECT_GE(wm.separations[j], -0.015f);
            EXPECT_LE(wm.separations[j], 0.0f);
        }
    }
}

TEST(r2WorldStep, BulletsStopAtThinEdgesOthersTunnel)
{
    for (bool bullet : {false, true})
    {
        r2World world(r2Vec2(0.0f, 0.0f));
        r2Body* wall = StepBody(world, r2_staticBody, r2Vec2(0.0f, 0.0f));
        r2EdgeShape edge;
        edge.Set(r2Vec2(0.0f, -5.0f), r2Vec2(0.0f, 5.0f));
        r2FixtureDef def;
        def.shape = &edge;
        wall->CreateFixture(&def);
        r2Body* ball = StepBody(world, r2_dynamicBody, r2Vec2(-2.0f, 0.0f), bullet);
        StepCircle(ball, 0.1f);
        // 300 / 60 = 5 units a step, so the ball goes from −2 to 3 and never overlaps the wall at
        // the end of a step. Only the sweep made for bullets finds the crossing; being static does
        // not make the wall stop other bodies.
        ball->SetLinearVelocity(r2Vec2(300.0f, 0.0f));
        for (int i = 0; i < 3; ++i)
            world.Step(8, 3, kDt);
        if (bullet)
            EXPECT_LT(ball->GetPosition().x, 0.0f);
        else
            EXPECT_GT(ball->GetPosition().x, 0.0f);
    }
}

TEST(r2WorldStep, TheSameCallsGiveTheSameBits)
{
    // Each run has a world of its own, and the results are copied out before that world and its
    // bodies go.
    auto run = [](std::vector<float>& out) {
        r2World world(r2Vec2(0.0f, -10.0f));
        Ground(world);
        std::vector<r2Body*> boxes;
        for (int i = 0; i < 100; ++i)
        {
            r2Body* box = StepBody(world, r2_dynamicBody, r2Vec2(float(i % 10) * 1.1f - 5.0f, 1.0f + float(i / 10) * 1.2f));
            // Gives the boxes slightly different spins, so that they collide unevenly and a change
            // in the order of solving would show in the result.
            box->SetAngularVelocity(0.01f * float(i % 7));
            StepBox(box, 0.5f, 0.5f);
            boxes.push_back(box);
        }
        for (int i = 0; i < 600; ++i)
            world.Step(8, 3, kDt);
        for (r2Body* b : boxes)
        {
            out.push_back(b->GetPosition().x);
            out.push_back(b->GetPosition().y);
            out.push_back(b->GetAngle());
            out.push_back(b->GetLinearVelocity().x);
            out.push_back(b->GetLinearVelocity().y);
            out.push_back(b->GetAngularVelocity());
        }
    };
    std::vector<float> first;
    std::vector<float> second;
    run(first);
    run(second);
    ASSERT_EQ(first.size(), second.size());
    // Compares bits and not values: 0 and −0 count as different, and even the smallest drift
    // fails.
    EXPECT_EQ(0, std::memcmp(first.data(), second.data(), first.size() * sizeof(float)));
}

namespace
{
// A thin static wall along x = wallX and a bullet circle heading into it.
r2Body* BulletAtWall(r2World& world, float wallX, float y)
{
    r2Body* wall = StepBody(world, r2_staticBody, r2Vec2(wallX, y));
    r2EdgeShape edge;
    edge.Set(r2Vec2(0.0f, -1.0f), r2Vec2(0.0f, 1.0f));
    r2FixtureDef def;
    def.shape = &edge;
    wall->CreateFixture(&def);
    // Two units before the wall at five units a step, so without the continuous stage the ball
    // ends three units behind it.
    r2Body* ball = StepBody(world, r2_dynamicBody, r2Vec2(wallX - 2.0f, y), true);
    StepCircle(ball, 0.1f);
    ball->SetLinearVelocity(r2Vec2(300.0f, 0.0f));
    return ball;
}
} // namespace

TEST(r2WorldStep, SubSteppingResolvesOneEventPerStep)
{
    r2World world(r2Vec2(0.0f, 0.0f));
    world.m_SubStepping = true;
    r2Body* first = BulletAtWall(world, 0.0f, 0.0f);
    // Ten units above the first pair with walls two units high, so the two events are independent
    // and share no bodies.
    r2Body* second = BulletAtWall(world, 0.0f, 10.0f);
    world.Step(8, 3, kDt);
    // One impact was resolved and another is pending, so the step stays open and the next call
    // carries it on.
    EXPECT_FALSE(world.m_StepComplete);
    // One ball stands at its wall, the other has gone through for now.
    const bool firstStopped = first->GetPosition().x < 0.0f;
    const bool secondStopped = second->GetPosition().x < 0.0f;
    // Demands only that the two differ: which event comes first is not promised, as both happen at
    // the same time.
    EXPECT_NE(firstStopped, secondStopped);

    // The next step resumes the continuous stage without a discrete one.
    const r2Vec2 stopped = firstStopped ? first->GetPosition() : second->GetPosition();
    world.Step(8, 3, kDt);
    EXPECT_LT(first->GetPosition().x, 0.0f);
    EXPECT_LT(second->GetPosition().x, 0.0f);
    const r2Vec2 still = firstStopped ? first->GetPosition() : second->GetPosition();
    // Exactly equal, since a discrete stage would have integrated the stopped ball once more and
    // could have shifted it.
    EXPECT_EQ(stopped.x, still.x);
}

TEST(r2WorldStep, AContactPastItsEventLimitIsLeftAlone)
{
    // The two values on either side of the limit: with 8 events counted one more is still handled,
    // with 9 the contact is skipped.
    for (int32_t count : {8, 9})
    {
        r2World world(r2Vec2(0.0f, 0.0f));
        r2Body* ball = BulletAtWall(world, 0.0f, 0.0f);
        // Lets the ball pass the wall with its impact unresolved, so that the direct call further
        // down has exactly one event to find.
        world.m_ContinuousPhysics = false;
        world.Step(8, 3, kDt);
        ASSERT_GT(ball->GetPosition().x, 0.0f); // through the wall without the continuous stage
        ASSERT_EQ(1u, world.GetContactManager().m_ContinuousContacts.size());

        world.GetContactManager().m_ContinuousContacts[0]->m_ToiCount = count;
        world.m_StepComplete = false; // keep the counts of this step
        r2TimeStep step;
        step.dt = kDt;
        step.inv_dt = 60.0f;
        step.velocityIterations = 8;
        step.positionIterations = 3;
        // Called directly because Step would go through its other stages as well. The ball is
        // already at x = 3, so ending up left of the wall means that the stage took it back to the
        // impact within the last step's motion.
        world.SolveTOI(step);
        if (count == 9)
            EXPECT_GT(ball->GetPosition().x, 0.0f);
        else
            EXPECT_LT(ball->GetPosition().x, 0.0f);
    }
}
