/*
 * Tests the life of contacts through the world and its contact manager: which fixture pairs get
 * one, which array it lands in, when it begins and ends, and what it wakes. Small helpers create
 * bodies and fixtures, and a listener logs the events. Many tests place shapes at chosen distances
 * and run only the pair search and collide stages, while the chain tests take full world steps.
 * New pairs come from the search for moved proxies, so a test that changes a filter or recreates a
 * pair in place must touch the proxy first.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Modules/Physics2D/Solver/r2World.h"

namespace
{
// Keeps raw contact pointers in the order the events arrive. A contact may be destroyed after its
// end event, so entries in ends are good for counting but must not be dereferenced.
struct EventLog : r2ContactListener
{
    void BeginContact(r2Contact* contact) override { begins.push_back(contact); }
    void EndContact(r2Contact* contact) override { ends.push_back(contact); }
    void PreSolve(r2Contact* contact, const r2Manifold*) override { preSolves.push_back(contact); }
    std::vector<r2Contact*> begins;
    std::vector<r2Contact*> ends;
    std::vector<r2Contact*> preSolves;
};

r2Body* MakeBody(r2World& world, r2BodyType type, r2Vec2 position, bool bullet = false)
{
    r2BodyDef def;
    def.type = type;
    def.position = position;
    def.bullet = bullet;
    return world.CreateBody(&def);
}

// The shape is a local that dies on return, so this relies on CreateFixture taking its own copy.
r2Fixture* AddBox(r2Body* body, float halfExtent = 0.5f, bool sensor = false, r2Filter filter = r2Filter())
{
    const r2Vec2 points[4] = {{-halfExtent, -halfExtent}, {halfExtent, -halfExtent}, {halfExtent, halfExtent}, {-halfExtent, halfExtent}};
    r2PolygonShape box;
    box.Set(points, 4);
    r2FixtureDef def;
    def.shape = &box;
    def.density = 1.0f;
    def.isSensor = sensor;
    def.filter = filter;
    return body->CreateFixture(&def);
}

r2Fixture* AddCircle(r2Body* body, float radius = 0.5f, bool sensor = false)
{
    r2CircleShape circle;
    circle.m_Radius = radius;
    r2FixtureDef def;
    def.shape = &circle;
    def.density = 1.0f;
    def.isSensor = sensor;
    return body->CreateFixture(&def);
}

// One collide stage over both arrays, as a step runs it.
void CollideAll(r2World& world)
{
    // The search runs first so that pairs found now are also collided in this call; begin events
    // can therefore arrive from a single CollideAll.
    r2ContactManager& manager = world.GetContactManager();
    manager.FindNewContacts();
    manager.Collide(manager.m_DiscreteContacts);
    manager.Collide(manager.m_ContinuousContacts);
}

const r2Vec2 kNoGravity(0.0f, 0.0f);
} // namespace

// The circle is created first and the box second, so creation order alone would make the circle
// fixture A. The table holds the same create function for both orders, and the primary flag tells
// which order needs the fixtures swapped.
TEST(r2Contact, CircleWithPolygonTakesThePolygonAsA)
{
    r2World world(kNoGravity);
    r2Fixture* circle = AddCircle(MakeBody(world, r2_dynamicBody, r2Vec2(0.0f, 0.9f)));
    r2Fixture* box = AddBox(MakeBody(world, r2_staticBody, r2Vec2(0.0f, 0.0f)));
    world.GetContactManager().FindNewContacts();

    ASSERT_EQ(1, world.GetContactCount());
    r2Contact* contact = world.GetContactList();
    EXPECT_EQ(box, contact->GetFixtureA());
    EXPECT_EQ(circle, contact->GetFixtureB());
    EXPECT_FALSE(r2Contact::GetRegister(e_circle, e_polygon).primary);
    EXPECT_TRUE(r2Contact::GetRegister(e_polygon, e_circle).primary);
    EXPECT_EQ(r2Contact::GetRegister(e_circle, e_polygon).createFcn, r2Contact::GetRegister(e_polygon, e_circle).createFcn);
}

TEST(r2Contact, EdgesPairWithNeitherEdgesNorChains)
{
    // The loops cover all four ordered combinations of edge and chain.
    const r2ShapeType lines[2] = {e_edge, e_chain};
    for (r2ShapeType a : lines)
        for (r2ShapeType b : lines)
            EXPECT_EQ(nullptr, r2Contact::GetRegister(a, b).createFcn) << a << " " << b;

    r2World world(kNoGravity);
    r2EdgeShape edge;
    edge.Set(r2Vec2(-1.0f, 0.0f), r2Vec2(1.0f, 0.0f));
    r2FixtureDef def;
    def.shape = &edge;
    // Both bodies sit at the same place, so their boxes surely overlap. A count of 0 therefore
    // comes from the missing create function and not from the pair search.
    MakeBody(world, r2_dynamicBody, r2Vec2(0.0f, 0.0f))->CreateFixture(&def);
    MakeBody(world, r2_dynamicBody, r2Vec2(0.0f, 0.0f))->CreateFixture(&def);
    world.GetContactManager().FindNewContacts();
    EXPECT_EQ(0, world.GetContactCount());

    // An edge lying over a chain fixture gets no contact either.
    r2Vec2 vertices[3] = {{-1.0f, 0.0f}, {0.0f, 0.0f}, {1.0f, 0.0f}};
    // The shape only points at the caller's array, which must stay alive until the fixture has
    // been created.
    r2ChainShape chain;
    chain.m_Vertices = vertices;
    chain.m_Count = 3;
    r2FixtureDef chainDef;
    chainDef.shape = &chain;
    r2Body* ground = MakeBody(world, r2_staticBody, r2Vec2(0.0f, 0.0f));
    ASSERT_NE(nullptr, ground->CreateFixture(&chainDef));
    world.GetContactManager().FindNewContacts();
    EXPECT_EQ(0, world.GetContactCount());

    // A chain without an edge is refused.
    chain.m_Count = 1;
    EXPECT_EQ(nullptr, ground->CreateFixture(&chainDef));
}

// A circle, a box and a capsule dropped onto the middle edge of a static
// chain come to rest on it: the contact takes the chain as fixture A with the
// child index of that edge, begins once, and ends once when the body leaves.
TEST(r2Contact, ShapesRestOnAChain)
{
    struct Case
    {
        const char* name;
        r2ShapeType type;
        float restHeight; // body origin above the chain, from the skins
    };
    const float offset = r2ContactOffset();
    // A circle or capsule rests at its radius plus the chain's skin. A polygon has a skin of its
    // own on top of its half-height, hence two offsets.
    const Case cases[] = {
        {"circle", e_circle, 0.5f + offset},
        {"polygon", e_polygon, 0.5f + 2.0f * offset},
        {"capsule", e_capsule, 0.25f + offset},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EventLog log;
        r2World world(r2Vec2(0.0f, -10.0f));
        world.SetContactListener(&log);

        // Four vertices make three edges: −6 to −2, −2 to 2 and 2 to 6. A body at x = 0 meets the
        // middle one, which is child 1, and stays clear of the joints at ±2.
        r2Vec2 vertices[4] = {{-6.0f, 0.0f}, {-2.0f, 0.0f}, {2.0f, 0.0f}, {6.0f, 0.0f}};
        r2ChainShape chain;
        chain.m_Vertices = vertices;
        chain.m_Count = 4;
        r2FixtureDef chainDef;
        chainDef.shape = &chain;
        r2Body* ground = MakeBody(world, r2_staticBody, r2Vec2(0.0f, 0.0f));
        r2Fixture* chainFixture = ground->CreateFixture(&chainDef);
        // The fixture holds its own copy of the vertices.
        vertices[1] = r2Vec2(-2.0f, 5.0f);
        ASSERT_EQ(3, chainFixture->GetShape()->GetChildCount());

        // Starts 0.2 above its rest height, so the contact has to begin during the run. The fall
        // takes about 0.2 seconds of the 2 seconds simulated, leaving time to settle and fall
        // asleep.
        r2Body* body = MakeBody(world, r2_dynamicBody, r2Vec2(0.0f, c.restHeight + 0.2f));
        r2CircleShape circle;
        circle.m_Radius = 0.5f;
        r2CapsuleShape capsule;
        capsule.m_Vertex1 = r2Vec2(-0.5f, 0.0f);
        capsule.m_Vertex2 = r2Vec2(0.5f, 0.0f);
        capsule.m_Radius = 0.25f;
        r2Fixture* fixture = nullptr;
        if (c.type == e_polygon)
        {
            fixture = AddBox(body);
        }
        else
        {
            r2FixtureDef def;
            // The casts give both branches a common type; two unrelated derived pointers could not
            // be mixed in one conditional expression.
            def.shape = c.type == e_circle ? static_cast<r2Shape*>(&circle) : static_cast<r2Shape*>(&capsule);
            def.density = 1.0f;
            def.friction = 0.6f;
            fixture = body->CreateFixture(&def);
        }

        for (int i = 0; i < 120; ++i)
            world.Step(8, 3, 1.0f / 60.0f);

        // Exactly one begin and no end means the contact persisted all the way through settling,
        // with no flicker between touching and apart.
        ASSERT_EQ(1u, log.begins.size());
        EXPECT_TRUE(log.ends.empty());
        const r2Contact* contact = log.begins[0];
        EXPECT_EQ(chainFixture, contact->GetFixtureA());
        EXPECT_EQ(fixture, contact->GetFixtureB());
        EXPECT_EQ(1, contact->GetChildIndexA());
        EXPECT_EQ(0, contact->GetChildIndexB());
        EXPECT_TRUE(contact->IsTouching());
        EXPECT_NEAR(c.restHeight, body->GetPosition().y, 0.01f);
        EXPECT_NEAR(0.0f, body->GetPosition().x, 0.001f);
        EXPECT_NEAR(0.0f, body->GetLinearVelocity().y, 0.01f);

        // By now the body sleeps; a sleeping pair keeps its contact until woken.
        EXPECT_FALSE(body->IsAwake());
        // Moving the body far away parts the fat boxes. It is woken explicitly, since a sleeping
        // pair would keep its contact. Two steps of falling from y = 10 cover less than 0.01, so
        // no second begin can occur.
        body->SetTransform(r2Vec2(0.0f, 10.0f), 0.0f);
        body->SetAwake(true);
        world.Step(8, 3, 1.0f / 60.0f);
        world.Step(8, 3, 1.0f / 60.0f);
        EXPECT_EQ(1u, log.begins.size());
        EXPECT_EQ(1u, log.ends.size());
    }
}

// A rounded chain carries a box on its rounding; a bullet circle fired down
// at a chain stops on it instead of passing through between two steps.
TEST(r2Contact, RoundedChainsAndBulletsOnChains)
{
    r2Vec2 vertices[3] = {{-4.0f, 0.0f}, {0.0f, 0.0f}, {4.0f, 0.0f}};
    r2ChainShape chain;
    chain.m_Vertices = vertices;
    chain.m_Count = 3;
    r2FixtureDef chainDef;
    chainDef.shape = &chain;
    const float offset = r2ContactOffset();

    {
        r2World world(r2Vec2(0.0f, -10.0f));
        // The radius is set before the fixture is created, because the fixture keeps its own copy
        // of the shape.
        chain.m_Radius = offset + 0.1f;
        MakeBody(world, r2_staticBody, r2Vec2(0.0f, 0.0f))->CreateFixture(&chainDef);
        r2Body* box = MakeBody(world, r2_dynamicBody, r2Vec2(1.0f, 1.0f));
        AddBox(box);
        for (int i = 0; i < 120; ++i)
            world.Step(8, 3, 1.0f / 60.0f);
        // Half-height, the box's skin, then the chain's whole radius, which is itself the skin
        // plus 0.1 of rounding.
        EXPECT_NEAR(0.5f + offset + chain.m_Radius, box->GetPosition().y, 0.01f);
    }
    {
        r2World world(kNoGravity);
        chain.m_Radius = offset;
        MakeBody(world, r2_staticBody, r2Vec2(0.0f, 0.0f))->CreateFixture(&chainDef);
        r2Body* bullet = MakeBody(world, r2_dynamicBody, r2Vec2(1.0f, 3.0f), true);
        r2CircleShape circle;
        circle.m_Radius = 0.1f;
        r2FixtureDef def;
        def.shape = &circle;
        def.density = 1.0f;
        bullet->CreateFixture(&def);
        // At this speed 1/60 second covers 5 units, from y = 3 to y = −2, while the circle is only
        // 0.2 across. Checking positions only at the ends of steps would miss the chain.
        bullet->SetLinearVelocity(r2Vec2(0.0f, -300.0f));
        for (int i = 0; i < 3; ++i)
            world.Step(8, 3, 1.0f / 60.0f);
        EXPECT_GT(bullet->GetPosition().y, 0.0f);
    }
}

TEST(r2ContactFilter, GroupsDecideBeforeMasks)
{
    struct Case
    {
        int16_t groupA, groupB;
        uint16_t maskA, maskB;
        bool collide;
    };
    // Both masks have to accept the other fixture, so one refusal is enough. The mask 0x0002
    // refuses here because the fixtures keep their default category, which lacks that bit.
    const Case cases[] = {
        {-3, -3, 0xFFFF, 0xFFFF, false}, // a negative shared group never collides
        {2, 2, 0x0000, 0x0000, true},    // a positive shared group always collides
        {0, 0, 0xFFFF, 0xFFFF, true},    // group 0: the masks decide
        {0, 0, 0x0002, 0xFFFF, false},
        {0, 0, 0xFFFF, 0x0002, false},
        {-3, 2, 0xFFFF, 0xFFFF, true}, // different groups: the masks decide
    };
    r2World world(kNoGravity);
    r2Body* bodyA = MakeBody(world, r2_dynamicBody, r2Vec2(0.0f, 0.0f));
    r2Body* bodyB = MakeBody(world, r2_dynamicBody, r2Vec2(0.0f, 0.0f));
    r2Fixture* a = AddBox(bodyA);
    r2Fixture* b = AddBox(bodyB);
    r2ContactFilter filter;
    for (const Case& c : cases)
    {
        r2Filter fa;
        fa.groupIndex = c.groupA;
        fa.maskBits = c.maskA;
        r2Filter fb;
        fb.groupIndex = c.groupB;
        fb.maskBits = c.maskB;
        // Writing the filter directly does not start a new pair search; the Refilter call below
        // does that.
        a->m_Filter = fa;
        b->m_Filter = fb;
        EXPECT_EQ(c.collide, filter.ShouldCollide(a, b)) << c.groupA << " " << c.groupB << " " << c.maskA << " " << c.maskB;

        // The manager applies the same rule to new pairs.
        world.GetContactManager().DestroyAllContacts();
        // Neither body moves between cases, so without this the search would have no proxy to look
        // at and a colliding case would find no contact. Touching one fixture of the pair is
        // enough.
        a->Refilter();
        world.GetContactManager().FindNewContacts();
        EXPECT_EQ(c.collide ? 1 : 0, world.GetContactCount());
    }
}

// Update rebuilds the manifold and carries impulses over by feature id, not by position in the
// array. Distinct values on each point show that nothing gets mixed up.
TEST(r2Contact, KeptFeatureIdsKeepTheirImpulses)
{
    r2World world(kNoGravity);
    AddBox(MakeBody(world, r2_staticBody, r2Vec2(0.0f, 0.0f)));
    AddBox(MakeBody(world, r2_dynamicBody, r2Vec2(0.0f, 0.99f)));
    CollideAll(world);
    r2Contact* contact = world.GetContactList();
    ASSERT_NE(nullptr, contact);
    r2Manifold* manifold = contact->GetManifold();
    ASSERT_EQ(2, manifold->pointCount);
    manifold->points[0].normalImpulse = 3.0f;
    manifold->points[0].tangentImpulse = 0.5f;
    manifold->points[1].normalImpulse = 4.0f;
    manifold->points[1].tangentImpulse = -0.5f;
    // Point 1's old id no longer matches any new point.
    r2ContactFeature stale = manifold->points[1].id;
    // A box has only four corners and four faces, so index 7 cannot match a feature of either box.
    stale.indexA = 7;
    stale.indexB = 7;
    manifold->points[1].id = stale;

    // Called directly and without a listener, so nothing but the update itself touches the
    // manifold.
    contact->Update(nullptr);
    ASSERT_EQ(2, manifold->pointCount);
    EXPECT_EQ(3.0f, manifold->points[0].normalImpulse);
    EXPECT_EQ(0.5f, manifold->points[0].tangentImpulse);
    // The unmatched point starts from zero; inheriting the old impulse would warm start it with a
    // load that belonged to another feature.
    EXPECT_EQ(0.0f, manifold->points[1].normalImpulse);
    EXPECT_EQ(0.0f, manifold->points[1].tangentImpulse);
}

// Each begin must be answered by exactly one end, whether the shapes part or the contact is
// destroyed while touching. The steps below go through both ways, and through a destroy that must
// stay silent.
TEST(r2Contact, EndEventsPairWithBeginEvents)
{
    r2World world(kNoGravity);
    EventLog log;
    world.SetContactListener(&log);
    AddBox(MakeBody(world, r2_staticBody, r2Vec2(0.0f, 0.0f)));
    r2Body* mover = MakeBody(world, r2_dynamicBody, r2Vec2(0.0f, 0.99f));
    r2Fixture* moverFixture = AddBox(mover);
    CollideAll(world);
    ASSERT_EQ(1u, log.begins.size());
    EXPECT_EQ(1u, log.preSolves.size());

    // Apart, but the fat boxes still overlap: the contact lives on, not touching.
    mover->SetTransform(r2Vec2(0.0f, 1.05f), 0.0f);
    // The boxes now have a gap of 0.05. Colliding twice shows that the end event is raised on the
    // change from touching to apart and is not repeated while they stay apart.
    CollideAll(world);
    CollideAll(world);
    ASSERT_EQ(1, world.GetContactCount());
    EXPECT_EQ(1u, log.ends.size());

    // Destroying a contact that does not touch raises nothing.
    world.GetContactManager().Destroy(world.GetContactList());
    EXPECT_EQ(1u, log.ends.size());

    // Destroying a touching one does (the fat box did not move: the pair is
    // looked for again by touching the proxy).
    mover->SetTransform(r2Vec2(0.0f, 0.99f), 0.0f);
    moverFixture->Refilter();
    CollideAll(world);
    ASSERT_EQ(2u, log.begins.size());
    // This contact is touching, so its destruction has to raise the second end event itself; no
    // later collide could do it.
    world.GetContactManager().Destroy(world.GetContactList());
    EXPECT_EQ(2u, log.ends.size());
}

// A sensor contact is judged by overlap alone. Its manifold stays empty while it touches, so code
// that wants to know whether a pair touches must ask IsTouching and not count points.
TEST(r2Contact, SensorsRaiseBeginAndEndWithoutPoints)
{
    r2World world(kNoGravity);
    EventLog log;
    world.SetContactListener(&log);
    AddBox(MakeBody(world, r2_staticBody, r2Vec2(0.0f, 0.0f)), 0.5f, true);
    r2Body* mover = MakeBody(world, r2_dynamicBody, r2Vec2(0.0f, 0.9f));
    AddCircle(mover);
    CollideAll(world);
    ASSERT_EQ(1u, log.begins.size());
    EXPECT_EQ(0, world.GetContactList()->GetManifold()->pointCount);
    EXPECT_TRUE(world.GetContactList()->IsTouching());

    // From an overlap of 0.1 to a gap of 0.05, which ends the touch. PreSolve is never raised for
    // the pair, since a sensor has nothing to solve.
    mover->SetTransform(r2Vec2(0.0f, 1.05f), 0.0f);
    CollideAll(world);
    EXPECT_EQ(1u, log.ends.size());
    EXPECT_TRUE(log.preSolves.empty());
}

// Both circles are bullets overlapping the static box and differ only in the sensor flag. They sit
// 1.8 apart with radius 0.5, so they make no contact with each other.
TEST(r2ContactManager, BulletContactsAreContinuousUnlessASensorTakesPart)
{
    r2World world(kNoGravity);
    AddBox(MakeBody(world, r2_staticBody, r2Vec2(0.0f, 0.0f)));
    AddCircle(MakeBody(world, r2_dynamicBody, r2Vec2(0.0f, 0.9f), true));
    AddCircle(MakeBody(world, r2_dynamicBody, r2Vec2(0.0f, -0.9f), true), 0.5f, true);
    world.GetContactManager().FindNewContacts();

    r2ContactManager& manager = world.GetContactManager();
    ASSERT_EQ(1u, manager.m_ContinuousContacts.size());
    ASSERT_EQ(1u, manager.m_DiscreteContacts.size());
    // The circles are fixture B in both contacts, because a polygon paired with a circle becomes
    // A.
    EXPECT_FALSE(manager.m_ContinuousContacts[0]->GetFixtureB()->IsSensor());
    // The flag on the contact must agree with the array that holds it.
    EXPECT_NE(0u, manager.m_ContinuousContacts[0]->m_Flags & r2Contact::e_continuousFlag);
    EXPECT_TRUE(manager.m_DiscreteContacts[0]->GetFixtureB()->IsSensor());
    EXPECT_EQ(0u, manager.m_DiscreteContacts[0]->m_Flags & r2Contact::e_continuousFlag);
}

// The contact is created in both passes; only the waking differs. A solid circle wakes the
// sleeper, a sensor leaves it asleep.
TEST(r2ContactManager, ASensorOnAMovingBodyWakesNothing)
{
    for (bool sensor : {true, false})
    {
        r2World world(kNoGravity);
        r2Body* sleeper = MakeBody(world, r2_dynamicBody, r2Vec2(0.0f, 0.0f));
        AddBox(sleeper);
        // Put to sleep after its creation, unlike the body in the next test, which is created
        // asleep.
        sleeper->SetAwake(false);
        AddCircle(MakeBody(world, r2_dynamicBody, r2Vec2(0.0f, 0.9f)), 0.5f, sensor);
        world.GetContactManager().FindNewContacts();
        ASSERT_EQ(1, world.GetContactCount());
        EXPECT_EQ(!sensor, sleeper->IsAwake()) << sensor;
    }
}

// The circle is solid, and in the test above such a circle wakes a body put to sleep later. A body
// created asleep must stay so when its first contact appears, so a change to the waking rule has
// to keep both results.
TEST(r2ContactManager, ABodyCreatedAsleepIsNotWokenByANewContact)
{
    r2World world(kNoGravity);
    r2BodyDef def;
    def.type = r2_dynamicBody;
    def.awake = false;
    r2Body* sleeper = world.CreateBody(&def);
    AddBox(sleeper);
    AddCircle(MakeBody(world, r2_dynamicBody, r2Vec2(0.0f, 0.9f)));
    world.GetContactManager().FindNewContacts();
    ASSERT_EQ(1, world.GetContactCount());
    EXPECT_FALSE(sleeper->IsAwake());
}

// Removal fills the gap with the last contact instead of shifting the rest, so array order is not
// stable. Code that destroys while walking the array has to look at the same slot again.
TEST(r2ContactManager, DestroyingAContactMovesTheLastIntoItsSlot)
{
    r2World world(kNoGravity);
    // The box spans −20 to 20 and the circles sit at −14, −11 and so on up to 13. They are 3 apart
    // with radius 0.5, so they touch only the box and give exactly ten contacts.
    AddBox(MakeBody(world, r2_staticBody, r2Vec2(0.0f, 0.0f)), 20.0f);
    for (int i = 0; i < 10; ++i)
        AddCircle(MakeBody(world, r2_dynamicBody, r2Vec2(float(i) * 3.0f - 14.0f, 0.0f)));
    r2ContactManager& manager = world.GetContactManager();
    manager.FindNewContacts();
    ASSERT_EQ(10u, manager.m_DiscreteContacts.size());

    r2Contact* last = manager.m_DiscreteContacts[9];
    manager.Destroy(manager.m_DiscreteContacts[3]);
    ASSERT_EQ(9u, manager.m_DiscreteContacts.size());
    EXPECT_EQ(last, manager.m_DiscreteContacts[3]);
    // The moved contact's stored index must follow it from 9 to 3; with the old index, a later
    // removal would hit the wrong slot.
    EXPECT_EQ(3, last->GetArrayIndex());
    for (size_t i = 0; i < manager.m_DiscreteContacts.size(); ++i)
        EXPECT_EQ(int32_t(i), manager.m_DiscreteContacts[i]->GetArrayIndex());

    // The world's linked list is kept apart from the array, so it is counted separately: one
    // contact must be gone and none lost in the swap.
    int listed = 0;
    for (r2Contact* c = world.GetContactList(); c != nullptr; c = c->GetNext())
        ++listed;
    EXPECT_EQ(9, listed);
}

TEST(r2ContactManager, ContactsEndWhenTheFatBoxesPart)
{
    r2World world(kNoGravity);
    EventLog log;
    world.SetContactListener(&log);
    AddBox(MakeBody(world, r2_staticBody, r2Vec2(0.0f, 0.0f)));
    r2Body* mover = MakeBody(world, r2_dynamicBody, r2Vec2(0.0f, 0.99f));
    AddBox(mover);
    CollideAll(world);
    ASSERT_EQ(1, world.GetContactCount());
    // Far enough that the fat boxes part too, so the contact is destroyed and not merely marked as
    // apart.
    mover->SetTransform(r2Vec2(0.0f, 10.0f), 0.0f);
    CollideAll(world);
    EXPECT_EQ(0, world.GetContactCount());
    // The contact was still touching when it was removed, so the end event comes along with its
    // destruction.
    EXPECT_EQ(1u, log.ends.size());
    // The body's own contact list must be emptied as well, or it would keep a link to a destroyed
    // contact.
    EXPECT_EQ(nullptr, mover->GetContactList());
}
