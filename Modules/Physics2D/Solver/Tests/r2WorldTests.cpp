/*
 * Builds small worlds by hand and checks what bodies, fixtures, contacts, proxies and queries do
 * without running a simulation step. Each test has its own world, and its shapes are centred
 * squares, so masses, centres and boxes can be worked out on paper. Tests that count contacts call
 * FindNewContacts first, since adding a fixture registers proxies and leaves the pairing to that
 * call. Several checks read or set solver fields such as m_Flags, m_Sweep and m_MovingBodies
 * directly, so they depend on the internal layout as well as on the public calls.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "Modules/Physics2D/Solver/r2World.h"

namespace
{
// Passes on the null that CreateBody gives when it refuses, which the lock test relies on.
r2Body* NewBody(r2World& world, r2BodyType type, r2Vec2 position = r2Vec2(0.0f, 0.0f))
{
    r2BodyDef def;
    def.type = type;
    def.position = position;
    return world.CreateBody(&def);
}

// The side is twice halfExtent, so 0.5 gives an area of 1 and a mass equal to the density. A
// refused fixture comes back as null.
r2Fixture* AddSquare(r2Body* body, float halfExtent, float density, bool sensor = false)
{
    // The corners are symmetric about the body's origin, so the centre of mass stays at the origin
    // and no parallel-axis term enters the expected inertias.
    const r2Vec2 points[4] = {{-halfExtent, -halfExtent}, {halfExtent, -halfExtent}, {halfExtent, halfExtent}, {-halfExtent, halfExtent}};
    r2PolygonShape box;
    box.Set(points, 4);
    r2FixtureDef def;
    // Pointing at a local shape works because the fixture clones it before CreateFixture returns.
    def.shape = &box;
    def.density = density;
    def.isSensor = sensor;
    return body->CreateFixture(&def);
}

const r2Vec2 kGravity(0.0f, -10.0f);
} // namespace

TEST(r2World, ALockedWorldRefusesChanges)
{
    r2World world(kGravity);
    r2Body* body = NewBody(world, r2_dynamicBody);
    body->SetLinearVelocity(r2Vec2(1.0f, 2.0f));
    // Setting the flag by hand gives the locked state without having to call in from the middle of
    // a step.
    world.m_Flags |= r2World::e_locked;

    EXPECT_EQ(nullptr, NewBody(world, r2_dynamicBody));
    EXPECT_EQ(nullptr, AddSquare(body, 0.5f, 1.0f));
    // SetTransform returns nothing, so its refusal shows in the position staying at 0 instead of
    // 5.
    body->SetTransform(r2Vec2(5.0f, 5.0f), 1.0f);
    EXPECT_EQ(0.0f, body->GetPosition().x);
    world.DestroyBody(body);
    EXPECT_EQ(1, world.GetBodyCount());

    // Repeating the same call once unlocked shows that the lock caused the earlier null, not the
    // arguments.
    world.m_Flags &= ~uint32_t(r2World::e_locked);
    EXPECT_NE(nullptr, AddSquare(body, 0.5f, 1.0f));
}

TEST(r2Body, MassComesFromCountingFixturesOnly)
{
    r2World world(kGravity);
    r2Body* body = NewBody(world, r2_dynamicBody);
    // Counted, this 4 by 4 square of density 3 would weigh 48. As a sensor it is skipped, and the
    // body falls back to mass 1 and inertia 1.
    AddSquare(body, 2.0f, 3.0f, true);
    body->ResetMassData();
    EXPECT_EQ(1.0f, body->GetMass());
    EXPECT_EQ(1.0f, body->GetInverseMass());
    EXPECT_EQ(1.0f, body->GetInertia());

    // A box of side 1 and density 2 weighs 2; its inertia about the centre is m·(1 + 1)/12.
    r2Body* box = NewBody(world, r2_dynamicBody);
    AddSquare(box, 0.5f, 2.0f);
    EXPECT_FLOAT_EQ(2.0f, box->GetMass());
    EXPECT_FLOAT_EQ(2.0f * 2.0f / 12.0f, box->GetInertia());
    EXPECT_FLOAT_EQ(0.5f, box->GetInverseMass());

    // Static and kinematic bodies have no mass.
    r2Body* ground = NewBody(world, r2_staticBody);
    AddSquare(ground, 0.5f, 2.0f);
    EXPECT_EQ(0.0f, ground->GetMass());
    EXPECT_EQ(0.0f, ground->GetInverseInertia());
}

TEST(r2Body, FixedRotationDropsTheInertiaAndSpin)
{
    r2World world(kGravity);
    r2Body* body = NewBody(world, r2_dynamicBody);
    AddSquare(body, 0.5f, 1.0f);
    body->SetAngularVelocity(3.0f);
    // Without a nonzero start, the later check for zero would prove nothing.
    ASSERT_GT(body->GetInverseInertia(), 0.0f);

    body->SetFixedRotation(true);
    EXPECT_EQ(0.0f, body->GetInverseInertia());
    EXPECT_EQ(0.0f, body->GetAngularVelocity());
    EXPECT_FLOAT_EQ(1.0f, body->GetMass());

    // A fresh spin makes an unwanted second reset visible, as it would turn the 2 into 0.
    body->SetAngularVelocity(2.0f);
    body->SetFixedRotation(true); // no change: nothing happens
    EXPECT_EQ(2.0f, body->GetAngularVelocity());
}

TEST(r2Body, AutomaticMassIsFlooredAndWrittenBackToTheOwner)
{
    r2World world(kGravity);
    r2Body* body = NewBody(world, r2_dynamicBody);
    // The body keeps the pointer, and ResetMassData reads and writes through it, so the settings
    // must outlive each mass reset.
    r2BodyMassSettings owner;
    owner.useAutoMass = true;
    owner.mass = 5.0f;
    body->SetMassSettings(&owner);
    // Area 1 times density 1e-9 is far below the floor, so the mass becomes 0.0001 and the owner's
    // 5 is overwritten.
    AddSquare(body, 0.5f, 1e-9f);
    EXPECT_FLOAT_EQ(0.0001f, body->GetMass());
    EXPECT_FLOAT_EQ(0.0001f, owner.mass);

    // Without automatic mass the owner's mass replaces the fixtures' and scales the inertia.
    r2Body* other = NewBody(world, r2_dynamicBody);
    r2BodyMassSettings fixed;
    fixed.mass = 4.0f;
    other->SetMassSettings(&fixed);
    AddSquare(other, 0.5f, 1.0f);
    EXPECT_FLOAT_EQ(4.0f, other->GetMass());
    // The square alone has mass 1 and inertia 1/6; the owner's mass of 4 scales that to 2/3.
    EXPECT_FLOAT_EQ(4.0f * 2.0f / 12.0f, other->GetInertia());
}

TEST(r2Body, SetTransformKeepsTheVelocityAndMovesTheProxies)
{
    r2World world(kGravity);
    r2Body* body = NewBody(world, r2_dynamicBody);
    r2Fixture* fixture = AddSquare(body, 0.5f, 1.0f);
    body->SetLinearVelocity(r2Vec2(1.0f, -2.0f));
    body->SetAngularVelocity(0.5f);

    body->SetTransform(r2Vec2(10.0f, 20.0f), 0.0f);
    EXPECT_EQ(1.0f, body->GetLinearVelocity().x);
    EXPECT_EQ(-2.0f, body->GetLinearVelocity().y);
    EXPECT_EQ(0.5f, body->GetAngularVelocity());
    EXPECT_EQ(10.0f, body->GetWorldCenter().x);
    // Equal start and end centres mean that no motion is left for a later sweep to cover.
    EXPECT_EQ(body->m_Sweep.c0.y, body->m_Sweep.c.y);

    // The proxy box is the new box only: no sweep from the old place.
    const r2AABB& aabb = fixture->GetAABB(0);
    // The square now spans about 9.5 to 10.5; a box swept from the origin would start near -0.5.
    EXPECT_GT(aabb.lowerBound.x, 9.0f);
    EXPECT_LT(aabb.upperBound.x, 11.0f);
    const r2AABB& fat = world.GetContactManager().m_BroadPhase.GetFatAABB(fixture->m_Proxies[0].proxyId);
    EXPECT_TRUE(fat.Contains(aabb));
}

TEST(r2World, DestroyingABodySwapsTheLastIntoItsSlot)
{
    r2World world(kGravity);
    std::vector<r2Body*> bodies;
    for (int i = 0; i < 5; ++i)
    {
        // Squares of side 1 placed 0.5 apart overlap their neighbours, so the body destroyed below
        // takes part in contacts.
        bodies.push_back(NewBody(world, r2_dynamicBody, r2Vec2(float(i) * 0.5f, 0.0f)));
        AddSquare(bodies.back(), 0.5f, 1.0f);
    }
    world.GetContactManager().FindNewContacts();
    // With no contacts at all, the loop over the contact list below would pass without checking
    // anything.
    ASSERT_GT(world.GetContactCount(), 0);

    world.DestroyBody(bodies[1]);
    ASSERT_EQ(4u, world.m_MovingBodies.size());
    // The last body, at index 4, fills slot 1, and its stored index has to follow it there.
    EXPECT_EQ(bodies[4], world.m_MovingBodies[1]);
    EXPECT_EQ(1, bodies[4]->GetArrayIndex());
    EXPECT_EQ(4, world.GetBodyCount());

    // Together with the size of 4 checked above, equal sets rule out both a lost body and a
    // duplicate.
    std::set<r2Body*> seen(world.m_MovingBodies.begin(), world.m_MovingBodies.end());
    EXPECT_EQ((std::set<r2Body*>{bodies[0], bodies[2], bodies[3], bodies[4]}), seen);
    for (r2Contact* c = world.GetContactList(); c != nullptr; c = c->GetNext())
    {
        EXPECT_NE(bodies[1], c->GetFixtureA()->GetBody());
        EXPECT_NE(bodies[1], c->GetFixtureB()->GetBody());
    }
    EXPECT_EQ(4, world.GetProxyCount());
}

TEST(r2World, KinematicBodiesGetContactsStaticOnesNever)
{
    struct Case
    {
        r2BodyType a, b;
        int contacts;
    };
    // The squares overlap by half in every row, so the pair of types alone decides. A static body
    // is refused just against another static one.
    const Case cases[] = {
        {r2_kinematicBody, r2_kinematicBody, 1},
        {r2_staticBody, r2_staticBody, 0},
        {r2_kinematicBody, r2_staticBody, 1},
        {r2_dynamicBody, r2_staticBody, 1},
    };
    for (const Case& c : cases)
    {
        // A new world for each row keeps contacts of earlier rows out of the count.
        r2World world(kGravity);
        AddSquare(NewBody(world, c.a), 0.5f, 1.0f);
        AddSquare(NewBody(world, c.b, r2Vec2(0.5f, 0.0f)), 0.5f, 1.0f);
        world.GetContactManager().FindNewContacts();
        EXPECT_EQ(c.contacts, world.GetContactCount()) << c.a << " " << c.b;
    }
}

TEST(r2World, DestroyingAFixtureTakesItsContactsAndProxies)
{
    r2World world(kGravity);
    r2Body* body = NewBody(world, r2_dynamicBody);
    r2Fixture* keep = AddSquare(body, 0.5f, 1.0f);
    r2Fixture* gone = AddSquare(body, 1.0f, 1.0f);
    // The top of this square lies at y = -0.4, above the lower edges of both fixtures at -0.5 and
    // -1, so each gets one contact.
    AddSquare(NewBody(world, r2_staticBody, r2Vec2(0.0f, -1.0f)), 0.6f, 0.0f);
    world.GetContactManager().FindNewContacts();
    ASSERT_EQ(2, world.GetContactCount());

    body->DestroyFixture(gone);
    EXPECT_EQ(1, world.GetContactCount());
    EXPECT_EQ(keep, body->GetFixtureList());
    EXPECT_EQ(nullptr, keep->GetNext());
    EXPECT_EQ(2, world.GetProxyCount());
    // Both squares together weigh 1 + 4 = 5; removing the larger must bring the mass back to 1.
    EXPECT_FLOAT_EQ(1.0f, body->GetMass());

    body->DestroyFixture(nullptr);
    body->DestroyFixture(gone == keep ? nullptr : keep);
    EXPECT_EQ(0, world.GetContactCount());
    // This 1 is the fallback for a dynamic body without counted fixtures, not the mass of the
    // removed square.
    EXPECT_EQ(1.0f, body->GetMass());
}

namespace
{
struct FixtureCollector : r2QueryCallback
{
    bool ReportFixture(r2Fixture* fixture) override
    {
        fixtures.push_back(fixture);
        // The fixture is stored before the comparison, so a limit of 1 keeps one fixture and then
        // answers false to stop.
        return fixtures.size() < limit;
    }
    std::vector<r2Fixture*> fixtures;
    size_t limit = 100;
};

struct ProxyCollector : r2QueryProxyCallback
{
    bool ReportProxy(r2FixtureProxy* proxy) override
    {
        proxies.push_back(proxy);
        return true;
    }
    std::vector<r2FixtureProxy*> proxies;
};

// Returning the hit's own fraction clips the ray there, so later reports can only be nearer and
// the last one stored is the closest.
struct ClosestHit : r2RayCastCallback
{
    float ReportFixture(r2Fixture* f, const r2Vec2& p, const r2Vec2& n, float fr) override
    {
        fixture = f;
        point = p;
        normal = n;
        fraction = fr;
        ++calls;
        return fr;
    }
    r2Fixture* fixture = nullptr;
    r2Vec2 point;
    r2Vec2 normal;
    float fraction = -1.0f;
    int calls = 0;
};
} // namespace

TEST(r2World, QueriesFindFixturesByTheirBoxes)
{
    r2World world(kGravity);
    r2Fixture* near = AddSquare(NewBody(world, r2_staticBody, r2Vec2(2.0f, 0.0f)), 0.5f, 0.0f);
    r2Fixture* far = AddSquare(NewBody(world, r2_staticBody, r2Vec2(6.0f, 0.0f)), 0.5f, 0.0f);

    r2AABB box;
    box.lowerBound = r2Vec2(1.0f, -1.0f);
    box.upperBound = r2Vec2(3.0f, 1.0f);
    FixtureCollector fixtures;
    world.QueryAABB(&fixtures, box);
    // The box covers x from 1 to 3: the near square spans 1.5 to 2.5, the far one starts at 5.5.
    ASSERT_EQ(1u, fixtures.fixtures.size());
    EXPECT_EQ(near, fixtures.fixtures[0]);

    box.upperBound = r2Vec2(10.0f, 1.0f);
    // The limit is compared with the total stored, so the earlier result must go before the next
    // query.
    fixtures.fixtures.clear();
    fixtures.limit = 1;
    world.QueryAABB(&fixtures, box);
    EXPECT_EQ(1u, fixtures.fixtures.size()); // a false answer ends the query

    ProxyCollector proxies;
    world.QueryProxyAABB(&proxies, box);
    ASSERT_EQ(2u, proxies.proxies.size());
    for (r2FixtureProxy* proxy : proxies.proxies)
        EXPECT_EQ(0, proxy->childIndex);

    // The ray meets the near box's face at x = 1.5; keeping only nearer hits
    // leaves the near box whatever the order of the leaves.
    ClosestHit hit;
    world.RayCast(&hit, r2Vec2(0.0f, 0.0f), r2Vec2(10.0f, 0.0f));
    EXPECT_EQ(near, hit.fixture);
    // The hit lies 1.5 along a ray of length 10, hence 0.15.
    EXPECT_NEAR(0.15f, hit.fraction, 1e-5f);
    EXPECT_NEAR(1.5f, hit.point.x, 1e-4f);
    // The normal points out of the face, back towards the start of the ray.
    EXPECT_EQ(-1.0f, hit.normal.x);
    (void)far;
}
