#include <gtest/gtest.h>

#include <new>

#include "Modules/Physics2D/Solver/r2World.h"

namespace
{
// A joint kind for the framework alone: it holds an angular impulse that the
// solver operations accumulate, with the angular effective mass its bodies give.
class TestJoint : public r2Joint
{
public:
    explicit TestJoint(const r2JointDef* def) : r2Joint(def) {}

    r2Vec2 GetAnchorA() const override { return m_BodyA->GetPosition(); }
    r2Vec2 GetAnchorB() const override { return m_BodyB->GetPosition(); }
    // Force and torque both expose the one accumulated impulse, so a test can read solver state
    // through the public interface.
    r2Vec2 GetReactionForce(float inv_dt) const override { return r2Vec2(0.0f, inv_dt * m_Impulse); }
    float GetReactionTorque(float inv_dt) const override { return inv_dt * m_Impulse; }
    void InitVelocityConstraints(const r2SolverData& data) override
    {
        const float k = m_BodyA->GetInverseInertia() + m_BodyB->GetInverseInertia();
        // Two bodies that cannot rotate give k = 0; the mass then becomes 0 instead of infinity.
        m_AngularMass = k != 0.0f ? 1.0f / k : 0.0f;
        // Runs once before the velocity iterations of a step. A warm start keeps the earlier
        // impulse, scaled for a changed time step; otherwise accumulation restarts from zero, so
        // the reaction covers this step alone.
        if (data.step.warmStarting)
            m_Impulse *= data.step.dtRatio;
        else
            m_Impulse = 0.0f;
    }
    // Adding exactly 1 per call turns the impulse into a count of velocity iterations.
    void SolveVelocityConstraints(const r2SolverData&) override { m_Impulse += 1.0f; }
    bool SolvePositionConstraints(const r2SolverData&) override { return true; }

    float m_Impulse = 0.0f;
    // Starts at a value that non-negative inverse inertias cannot produce, so a later 0 shows that
    // InitVelocityConstraints ran.
    float m_AngularMass = -1.0f;
};

int s_Created = 0;
int s_Destroyed = 0;

r2Joint* CreateTestJoint(const r2JointDef* def, r2BlockAllocator* allocator)
{
    ++s_Created;
    return new (allocator->Allocate(int32_t(sizeof(TestJoint)))) TestJoint(def);
}

// Mirrors CreateTestJoint: placement new needs an explicit destructor call, and the block goes
// back with the same size it was requested with.
void DestroyTestJoint(r2Joint* joint, r2BlockAllocator* allocator)
{
    ++s_Destroyed;
    static_cast<TestJoint*>(joint)->~TestJoint();
    allocator->Free(joint, int32_t(sizeof(TestJoint)));
}

// The test kind stands in for every joint type, the refused ones included.
struct TestJointKinds
{
    TestJointKinds()
    {
        for (int32_t type = 0; type < e_jointTypeCount; ++type)
        {
            // Filling the slots of refused types as well means a null joint must come from the
            // world's own check, not from an empty slot.
            guard->create[type] = &CreateTestJoint;
            guard->destroy[type] = &DestroyTestJoint;
        }
        s_Created = 0;
        s_Destroyed = 0;
    }
    Seam<r2JointKinds>::ScopedOverride guard;
};

// Builds a 1 by 1 box of density 1 centred on the body. Bodies 3 apart leave a gap of 2, while
// bodies 0.5 apart overlap by half a box.
r2Body* JointBody(r2World& world, r2BodyType type, r2Vec2 position)
{
    r2BodyDef def;
    def.type = type;
    def.position = position;
    r2Body* body = world.CreateBody(&def);
    const r2Vec2 points[4] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    r2PolygonShape box;
    box.Set(points, 4);
    r2FixtureDef fixture;
    fixture.shape = &box;
    fixture.density = 1.0f;
    body->CreateFixture(&fixture);
    return body;
}

r2JointDef Def(r2JointType type, r2Body* a, r2Body* b, bool collideConnected = false)
{
    r2JointDef def;
    def.type = type;
    def.bodyA = a;
    def.bodyB = b;
    def.collideConnected = collideConnected;
    return def;
}
} // namespace

TEST(r2Joint, RefusedTypesReturnNullAndTakeNoMemory)
{
    TestJointKinds kinds;
    r2World world(r2Vec2(0.0f, -10.0f));
    r2Body* a = JointBody(world, r2_dynamicBody, r2Vec2(0.0f, 0.0f));
    r2Body* b = JointBody(world, r2_dynamicBody, r2Vec2(3.0f, 0.0f));
    // Counted after the bodies exist, so their own allocations do not disturb the comparison
    // below.
    const int32_t chunks = world.GetBlockAllocator().GetChunkCount();
    // -1 lies below the first table index, so the type has to be refused before it is used to look
    // up a create function.
    for (int32_t type : {6, 0, 12, -1})
    {
        const r2JointDef def = Def(r2JointType(type), a, b);
        EXPECT_EQ(nullptr, world.CreateJoint(&def)) << type;
    }
    EXPECT_EQ(0, s_Created);
    EXPECT_EQ(chunks, world.GetBlockAllocator().GetChunkCount());
    EXPECT_EQ(0, world.GetJointCount());
    EXPECT_EQ(nullptr, a->GetJointList());
    EXPECT_EQ(nullptr, b->GetJointList());

    // Without a kind for the type, it is refused too.
    kinds.guard->create[e_weldJoint] = nullptr;
    const r2JointDef weld = Def(e_weldJoint, a, b);
    EXPECT_EQ(nullptr, world.CreateJoint(&weld));
}

TEST(r2Joint, JointsLinkIntoTheWorldAndBothBodies)
{
    TestJointKinds kinds;
    r2World world(r2Vec2(0.0f, -10.0f));
    r2Body* a = JointBody(world, r2_dynamicBody, r2Vec2(0.0f, 0.0f));
    r2Body* b = JointBody(world, r2_dynamicBody, r2Vec2(3.0f, 0.0f));
    r2Body* c = JointBody(world, r2_dynamicBody, r2Vec2(6.0f, 0.0f));
    const r2JointDef defAB = Def(e_revoluteJoint, a, b);
    // This pair allows collision, as a contrast to a and b, whose joint forbids it by default.
    const r2JointDef defBC = Def(e_distanceJoint, b, c, true);
    r2Joint* ab = world.CreateJoint(&defAB);
    r2Joint* bc = world.CreateJoint(&defBC);
    ASSERT_NE(nullptr, ab);
    ASSERT_NE(nullptr, bc);
    EXPECT_EQ(2, world.GetJointCount());
    EXPECT_EQ(bc, world.GetJointList());
    EXPECT_EQ(ab, bc->GetNext());
    EXPECT_EQ(e_distanceJoint, bc->GetType());
    EXPECT_EQ(-1, ab->m_IndexA);

    // Newest first in each body's list, each edge naming the other body.
    ASSERT_NE(nullptr, b->GetJointList());
    EXPECT_EQ(bc, b->GetJointList()->joint);
    EXPECT_EQ(c, b->GetJointList()->other);
    EXPECT_EQ(ab, b->GetJointList()->next->joint);
    EXPECT_EQ(a, b->GetJointList()->next->other);
    EXPECT_EQ(b, a->GetJointList()->other);

    EXPECT_FALSE(a->ShouldCollide(b));
    EXPECT_FALSE(b->ShouldCollide(a));
    EXPECT_TRUE(b->ShouldCollide(c));

    // Both ends are put to sleep first, so being awake afterwards can only result from destroying
    // the joint.
    a->SetAwake(false);
    b->SetAwake(false);
    world.DestroyJoint(ab);
    EXPECT_TRUE(a->IsAwake());
    EXPECT_TRUE(b->IsAwake());
    EXPECT_EQ(1, world.GetJointCount());
    EXPECT_EQ(bc, world.GetJointList());
    EXPECT_EQ(nullptr, a->GetJointList());
    EXPECT_EQ(nullptr, b->GetJointList()->next);
    EXPECT_TRUE(a->ShouldCollide(b));
    EXPECT_EQ(1, s_Destroyed);

    // A body takes its joints with it.
    world.DestroyBody(c);
    EXPECT_EQ(0, world.GetJointCount());
    EXPECT_EQ(nullptr, b->GetJointList());
    // The second count shows that destroying the body sent its joint through the kind's destroy
    // function too, so bc no longer points to a live joint.
    EXPECT_EQ(2, s_Destroyed);
}

TEST(r2Joint, AJointThatForbidsCollisionRefiltersThePairsContacts)
{
    TestJointKinds kinds;
    r2World world(r2Vec2(0.0f, -10.0f));
    r2Body* a = JointBody(world, r2_dynamicBody, r2Vec2(0.0f, 0.0f));
    r2Body* b = JointBody(world, r2_dynamicBody, r2Vec2(0.5f, 0.0f));
    r2ContactManager& manager = world.GetContactManager();
    manager.FindNewContacts();
    ASSERT_EQ(1, world.GetContactCount());
    r2Contact* contact = world.GetContactList();

    // The joint flags the contact; destroying the joint before the next
    // collide stage flags it again, so the filters run once more and keep it.
    const r2JointDef def = Def(e_weldJoint, a, b);
    r2Joint* joint = world.CreateJoint(&def);
    EXPECT_NE(0u, contact->m_Flags & r2Contact::e_filterFlag);
    // Cleared by hand, so the next check sees only what DestroyJoint sets and not what CreateJoint
    // left behind.
    contact->m_Flags &= ~uint32_t(r2Contact::e_filterFlag);
    world.DestroyJoint(joint);
    EXPECT_NE(0u, contact->m_Flags & r2Contact::e_filterFlag);
    manager.Collide(manager.m_DiscreteContacts);
    ASSERT_EQ(1, world.GetContactCount());
    EXPECT_EQ(0u, contact->m_Flags & r2Contact::e_filterFlag);

    // A joint that lives through the collide stage removes the contact.
    joint = world.CreateJoint(&def);
    // The filters now find a joint that forbids the pair, so the contact is destroyed and the
    // contact pointer must not be used after this call.
    manager.Collide(manager.m_DiscreteContacts);
    EXPECT_EQ(0, world.GetContactCount());

    // Allowing collision flags nothing.
    world.DestroyJoint(joint);
    b->GetFixtureList()->Refilter();
    manager.FindNewContacts();
    ASSERT_EQ(1, world.GetContactCount());
    const r2JointDef allowed = Def(e_weldJoint, a, b, true);
    world.CreateJoint(&allowed);
    EXPECT_EQ(0u, world.GetContactList()->m_Flags & r2Contact::e_filterFlag);
}

// Two overlapping bodies joined before their first collide stage never had
// a contact; once the joint is gone they get one without either moving.
TEST(r2Joint, DestroyingAJointThatForbadeCollisionPairsRestingBodiesAgain)
{
    TestJointKinds kinds;
    r2World world(r2Vec2(0.0f, -10.0f));
    r2Body* a = JointBody(world, r2_dynamicBody, r2Vec2(0.0f, 0.0f));
    r2Body* b = JointBody(world, r2_dynamicBody, r2Vec2(0.5f, 0.0f));
    const r2JointDef def = Def(e_weldJoint, a, b);
    r2Joint* joint = world.CreateJoint(&def);
    r2ContactManager& manager = world.GetContactManager();
    manager.FindNewContacts();
    ASSERT_EQ(0, world.GetContactCount());
    // A second search finds nothing either, so the contact that appears later is owed to
    // DestroyJoint and not to a pair still waiting.
    manager.FindNewContacts();
    ASSERT_EQ(0, world.GetContactCount()) << "nothing moved";

    world.DestroyJoint(joint);
    manager.FindNewContacts();
    ASSERT_EQ(1, world.GetContactCount());
    const r2Contact* contact = world.GetContactList();
    // Either fixture may come first in a contact, so both orders are accepted.
    EXPECT_TRUE((contact->GetFixtureA()->GetBody() == a && contact->GetFixtureB()->GetBody() == b) ||
                (contact->GetFixtureA()->GetBody() == b && contact->GetFixtureB()->GetBody() == a));
}

TEST(r2Joint, TheBaseShiftsNothingAndAngularMassesStayFinite)
{
    TestJointKinds kinds;
    r2World world(r2Vec2(0.0f, -10.0f));
    r2Body* a = JointBody(world, r2_dynamicBody, r2Vec2(0.0f, 0.0f));
    r2Body* b = JointBody(world, r2_dynamicBody, r2Vec2(3.0f, 0.0f));
    // Fixed rotation makes both inverse inertias zero, which leads InitVelocityConstraints to its
    // k = 0 case.
    a->SetFixedRotation(true);
    b->SetFixedRotation(true);
    const r2JointDef def = Def(e_revoluteJoint, a, b);
    TestJoint* joint = static_cast<TestJoint*>(world.CreateJoint(&def));
    ASSERT_NE(nullptr, joint);

    // The qualified name calls the base version directly. The anchors are read from the body
    // positions, so they stay at x = 0 and x = 3.
    joint->r2Joint::ShiftOrigin(r2Vec2(10.0f, 10.0f));
    EXPECT_EQ(0.0f, joint->GetAnchorA().x);
    EXPECT_EQ(3.0f, joint->GetAnchorB().x);

    r2SolverData data;
    data.step.dt = 1.0f / 60.0f;
    data.step.inv_dt = 60.0f;
    data.step.dtRatio = 1.0f;
    data.step.warmStarting = false;
    // A non-zero start makes the reset visible; one solver call then leaves 1, and 1 times 60
    // gives the torque of 60.
    joint->m_Impulse = 5.0f;
    joint->InitVelocityConstraints(data);
    EXPECT_EQ(0.0f, joint->m_AngularMass);
    EXPECT_EQ(0.0f, joint->m_Impulse);
    joint->SolveVelocityConstraints(data);
    EXPECT_EQ(60.0f, joint->GetReactionTorque(data.step.inv_dt));
}

TEST(r2WheelJointDef, InitializeTakesTheAnchorsAndAxisIntoTheBodies)
{
    r2World world(r2Vec2(0.0f, -10.0f));
    r2BodyDef defA;
    defA.position = r2Vec2(1.0f, 2.0f);
    defA.angle = 0.5f * r2::pi;
    r2Body* a = world.CreateBody(&defA);
    r2BodyDef defB;
    defB.type = r2_dynamicBody;
    defB.position = r2Vec2(4.0f, 2.0f);
    r2Body* b = world.CreateBody(&defB);

    r2WheelJointDef def;
    def.motorSpeed = 7.0f;
    // For a, the anchor offset is (3,2) - (1,2) = (2,0), which a quarter turn back makes (0,-2).
    // The axis is a direction, so it is only rotated, from (1,0) to (0,-1). Body b is not rotated,
    // so its anchor is simply (3,2) - (4,2) = (-1,0).
    def.Initialize(a, b, r2Vec2(3.0f, 2.0f), r2Vec2(1.0f, 0.0f));
    EXPECT_EQ(a, def.bodyA);
    EXPECT_EQ(b, def.bodyB);
    // The rotation by half of pi is rounded in float, so values in a's frame need a tolerance.
    EXPECT_NEAR(0.0f, def.localAnchorA.x, 1e-6f);
    EXPECT_NEAR(-2.0f, def.localAnchorA.y, 1e-6f);
    EXPECT_EQ(-1.0f, def.localAnchorB.x);
    EXPECT_EQ(0.0f, def.localAnchorB.y);
    EXPECT_NEAR(0.0f, def.localAxisA.x, 1e-6f);
    EXPECT_NEAR(-1.0f, def.localAxisA.y, 1e-6f);
    // Initialize leaves settings made before the call alone.
    EXPECT_EQ(7.0f, def.motorSpeed);
    EXPECT_EQ(e_wheelJoint, def.type);
}

TEST(r2Joint, WithoutWarmStartingTheReactionIsThisStepsOnly)
{
    for (bool warm : {false, true})
    {
        TestJointKinds kinds;
        r2World world(r2Vec2(0.0f, 0.0f));
        world.m_WarmStarting = warm;
        // Nothing moves here, so sleeping is turned off to keep the joint being solved in both
        // steps.
        world.m_AllowSleep = false;
        r2Body* a = JointBody(world, r2_dynamicBody, r2Vec2(0.0f, 0.0f));
        r2Body* b = JointBody(world, r2_dynamicBody, r2Vec2(3.0f, 0.0f));
        const r2JointDef def = Def(e_revoluteJoint, a, b);
        r2Joint* joint = world.CreateJoint(&def);
        ASSERT_NE(nullptr, joint);
        const float invDt = 60.0f;
        for (int step = 1; step <= 2; ++step)
        {
            // Eight velocity iterations add 8 per step. Without warm starting the torque is 480
            // after both steps; with it, the equal time steps carry the impulse over whole, giving
            // 480 and then 960.
            world.Step(8, 3, 1.0f / invDt);
            // The test kind adds 1 per velocity iteration.
            const float impulse = warm ? 8.0f * float(step) : 8.0f;
            EXPECT_FLOAT_EQ(invDt * impulse, joint->GetReactionTorque(invDt)) << warm << " " << step;
        }
        world.DestroyJoint(joint);
    }
}
