/*
 * Owns the bodies and joints of a simulation and answers box and ray queries about them. Bodies
 * and joints sit in doubly linked lists, and each body is also filed in an array of moving or
 * static bodies at the slot kept in m_ArrayIndex. Creating and destroying do nothing while the
 * world is locked, so callers must be ready for a null result. Queries go to the contact manager's
 * broad phase, and small wrappers turn its proxy ids back into fixtures for the user's callback.
 */
#include "Modules/Physics2D/Solver/r2World.h"

#include <new>

r2World::r2World(const r2Vec2& gravity)
    : m_BlockAllocator(kMemPhysics2D), m_StackAllocator(kMemPhysics2D), m_ContactManager(&m_BlockAllocator), m_MovingBodies(kMemPhysics2D),
      m_StaticBodies(kMemPhysics2D), m_Gravity(gravity)
{
    // Reserving changes just the capacity: both arrays start empty, so the first body filed in
    // either gets index 0.
    m_MovingBodies.reserve(1024);
    m_StaticBodies.reserve(16);
}

r2World::~r2World()
{
    // Every block goes back with the block allocator itself; only the shapes'
    // and proxies' destructors are run here.
    for (r2Body* b = m_BodyList; b != nullptr; b = b->m_Next)
    {
        r2Fixture* f = b->m_FixtureList;
        while (f != nullptr)
        {
            r2Fixture* next = f->m_Next;
            // Unlike DestroyBody, this does not take the proxies out of the broad phase one by
            // one; the count is cleared so that the fixture lists none when Destroy runs.
            f->m_ProxyCount = 0;
            f->Destroy(&m_BlockAllocator);
            f = next;
        }
    }
}

r2Body* r2World::CreateBody(const r2BodyDef* def)
{
    if (IsLocked() || def == nullptr)
        return nullptr;

    // The body is built in place in block memory, so DestroyBody has to call the destructor itself
    // and free the block with the same size.
    void* memory = m_BlockAllocator.Allocate(int32_t(sizeof(r2Body)));
    r2Body* body = new (memory) r2Body(def, this);

    body->m_Prev = nullptr;
    body->m_Next = m_BodyList;
    if (m_BodyList != nullptr)
        m_BodyList->m_Prev = body;
    m_BodyList = body;
    ++m_BodyCount;

    dynamic_array<r2Body*>& bodies = def->type == r2_staticBody ? m_StaticBodies : m_MovingBodies;
    // The index is taken before push_back, when the size still equals the slot the body is about
    // to get.
    body->m_ArrayIndex = int32_t(bodies.size());
    bodies.push_back(body);
    return body;
}

void r2World::DestroyBody(r2Body* body)
{
    if (IsLocked() || body == nullptr || body->m_World != this)
        return;

    // Joints go first: DestroyJoint may walk the contacts and fixtures of either body, so those
    // lists must still be intact. The next edge is read beforehand because the edges are part of
    // the joint being destroyed.
    r2JointEdge* je = body->m_JointList;
    while (je != nullptr)
    {
        r2JointEdge* next = je->next;
        if (m_DestructionListener != nullptr)
            m_DestructionListener->SayGoodbye(je->joint);
        DestroyJoint(je->joint);
        je = next;
    }
    body->m_JointList = nullptr;

    r2ContactEdge* ce = body->m_ContactList;
    while (ce != nullptr)
    {
        r2ContactEdge* next = ce->next;
        m_ContactManager.Destroy(ce->contact);
        ce = next;
    }
    body->m_ContactList = nullptr;

    r2Fixture* f = body->m_FixtureList;
    while (f != nullptr)
    {
        r2Fixture* next = f->m_Next;
        if (m_DestructionListener != nullptr)
            m_DestructionListener->SayGoodbye(f);
        // The proxies leave the broad phase while the fixture still holds their ids; only then are
        // its contents and its own memory released.
        f->DestroyProxies(&m_ContactManager.m_BroadPhase);
        f->Destroy(&m_BlockAllocator);
        f->~r2Fixture();
        m_BlockAllocator.Free(f, int32_t(sizeof(r2Fixture)));
        f = next;
    }
    body->m_FixtureList = nullptr;
    body->m_FixtureCount = 0;

    if (body->m_Prev != nullptr)
        body->m_Prev->m_Next = body->m_Next;
    if (body->m_Next != nullptr)
        body->m_Next->m_Prev = body->m_Prev;
    if (body == m_BodyList)
        m_BodyList = body->m_Next;

    // The last body fills the gap, which avoids shifting the array but changes its order. Removing
    // b from [a, b, c, d] gives [a, d, c], and d's index goes from 3 to 1. If the body is itself
    // the last, it is written onto itself and popped. This relies on the body being filed in the
    // array that matches its current m_Type.
    dynamic_array<r2Body*>& bodies = body->m_Type == r2_staticBody ? m_StaticBodies : m_MovingBodies;
    const size_t index = size_t(body->m_ArrayIndex);
    r2Body* last = bodies.back();
    bodies[index] = last;
    last->m_ArrayIndex = int32_t(index);
    bodies.pop_back();

    --m_BodyCount;
    body->~r2Body();
    m_BlockAllocator.Free(body, int32_t(sizeof(r2Body)));
}

namespace
{
// Flags body B's contacts with body A for the filters at the next collide stage.
void FlagContactsBetween(r2Body* bodyA, r2Body* bodyB)
{
    // Walking one body's list is enough, since a contact between the two is linked into both
    // lists.
    for (r2ContactEdge* edge = bodyB->GetContactList(); edge != nullptr; edge = edge->next)
    {
        if (edge->other == bodyA)
            edge->contact->FlagForFiltering();
    }
}
} // namespace

r2Joint* r2World::CreateJoint(const r2JointDef* def)
{
    if (IsLocked() || def == nullptr || def->bodyA == nullptr || def->bodyB == nullptr)
        return nullptr;

    r2Joint* joint = r2Joint::Create(def, &m_BlockAllocator);
    if (joint == nullptr)
        return nullptr;

    joint->m_Prev = nullptr;
    joint->m_Next = m_JointList;
    if (m_JointList != nullptr)
        m_JointList->m_Prev = joint;
    m_JointList = joint;
    ++m_JointCount;

    r2Body* bodyA = joint->m_BodyA;
    r2Body* bodyB = joint->m_BodyB;
    // The joint carries one edge for each body's list. Each edge names the opposite body in other,
    // so a walk from one body leads straight to its neighbor.
    joint->m_EdgeA.joint = joint;
    joint->m_EdgeA.other = bodyB;
    joint->m_EdgeA.prev = nullptr;
    joint->m_EdgeA.next = bodyA->m_JointList;
    if (bodyA->m_JointList != nullptr)
        bodyA->m_JointList->prev = &joint->m_EdgeA;
    bodyA->m_JointList = &joint->m_EdgeA;

    joint->m_EdgeB.joint = joint;
    joint->m_EdgeB.other = bodyA;
    joint->m_EdgeB.prev = nullptr;
    joint->m_EdgeB.next = bodyB->m_JointList;
    if (bodyB->m_JointList != nullptr)
        bodyB->m_JointList->prev = &joint->m_EdgeB;
    bodyB->m_JointList = &joint->m_EdgeB;

    if (!def->collideConnected)
        FlagContactsBetween(bodyA, bodyB);
    return joint;
}

void r2World::DestroyJoint(r2Joint* joint)
{
    if (IsLocked() || joint == nullptr)
        return;

    // Read up front because the joint no longer exists when the flag is needed further down.
    const bool collideConnected = joint->m_CollideConnected;

    if (joint->m_Prev != nullptr)
        joint->m_Prev->m_Next = joint->m_Next;
    if (joint->m_Next != nullptr)
        joint->m_Next->m_Prev = joint->m_Prev;
    if (joint == m_JointList)
        m_JointList = joint->m_Next;

    r2Body* bodyA = joint->m_BodyA;
    r2Body* bodyB = joint->m_BodyB;
    // Both bodies are woken because they may have come to rest only with the joint's support.
    bodyA->SetAwake(true);
    bodyB->SetAwake(true);

    if (joint->m_EdgeA.prev != nullptr)
        joint->m_EdgeA.prev->next = joint->m_EdgeA.next;
    if (joint->m_EdgeA.next != nullptr)
        joint->m_EdgeA.next->prev = joint->m_EdgeA.prev;
    if (&joint->m_EdgeA == bodyA->m_JointList)
        bodyA->m_JointList = joint->m_EdgeA.next;
    joint->m_EdgeA.prev = nullptr;
    joint->m_EdgeA.next = nullptr;

    if (joint->m_EdgeB.prev != nullptr)
        joint->m_EdgeB.prev->next = joint->m_EdgeB.next;
    if (joint->m_EdgeB.next != nullptr)
        joint->m_EdgeB.next->prev = joint->m_EdgeB.prev;
    if (&joint->m_EdgeB == bodyB->m_JointList)
        bodyB->m_JointList = joint->m_EdgeB.next;
    joint->m_EdgeB.prev = nullptr;
    joint->m_EdgeB.next = nullptr;

    r2Joint::Destroy(joint, &m_BlockAllocator);
    --m_JointCount;

    if (!collideConnected)
    {
        FlagContactsBetween(bodyA, bodyB);
        // The joint kept the two bodies from having a contact at all, and
        // the broad phase pairs only proxies that move: body B's proxies are
        // touched so that bodies resting on each other collide from the
        // next step on.
        for (r2Fixture* fixture = bodyB->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
            for (int32_t i = 0; i < fixture->m_ProxyCount; ++i)
                m_ContactManager.m_BroadPhase.TouchProxy(fixture->m_Proxies[i].proxyId);
    }
}

namespace
{
// Reports once for each proxy found, so a fixture with several child proxies can reach the
// callback more than once. WorldQueryProxyWrapper passes the proxy itself, which tells the
// children apart.
struct WorldQueryWrapper
{
    bool QueryCallback(int32_t proxyId)
    {
        r2FixtureProxy* proxy = static_cast<r2FixtureProxy*>(broadPhase->GetUserData(proxyId));
        return callback->ReportFixture(proxy->fixture);
    }
    const r2BroadPhase* broadPhase;
    r2QueryCallback* callback;
};

struct WorldQueryProxyWrapper
{
    bool QueryCallback(int32_t proxyId)
    {
        r2FixtureProxy* proxy = static_cast<r2FixtureProxy*>(broadPhase->GetUserData(proxyId));
        return callback->ReportProxy(proxy);
    }
    const r2BroadPhase* broadPhase;
    r2QueryProxyCallback* callback;
};

struct WorldRayCastWrapper
{
    float RayCastCallback(const r2RayCastInput& input, int32_t proxyId)
    {
        r2FixtureProxy* proxy = static_cast<r2FixtureProxy*>(broadPhase->GetUserData(proxyId));
        r2Fixture* fixture = proxy->fixture;
        r2RayCastOutput output;
        // The broad phase only finds candidate boxes, so the shape itself is tested here. On a
        // miss the unchanged maxFraction is returned, which lets the cast go on at its present
        // length.
        if (!fixture->GetShape()->RayCast(&output, input, fixture->GetBody()->GetTransform(), proxy->childIndex))
            return input.maxFraction;
        const float fraction = output.fraction;
        // The fraction is measured from p1 to p2: from (0, 0) to (10, 0), a fraction of 0.25 is
        // the point (2.5, 0).
        const r2Vec2 point = (1.0f - fraction) * input.p1 + fraction * input.p2;
        // The callback's return value goes back to the broad phase, so the user decides how the
        // cast continues after a hit.
        return callback->ReportFixture(fixture, point, output.normal, fraction);
    }
    const r2BroadPhase* broadPhase;
    r2RayCastCallback* callback;
};
} // namespace

void r2World::QueryAABB(r2QueryCallback* callback, const r2AABB& aabb) const
{
    WorldQueryWrapper wrapper{&m_ContactManager.m_BroadPhase, callback};
    m_ContactManager.m_BroadPhase.Query(&wrapper, aabb);
}

void r2World::QueryProxyAABB(r2QueryProxyCallback* callback, const r2AABB& aabb) const
{
    WorldQueryProxyWrapper wrapper{&m_ContactManager.m_BroadPhase, callback};
    m_ContactManager.m_BroadPhase.Query(&wrapper, aabb);
}

void r2World::RayCast(r2RayCastCallback* callback, const r2Vec2& point1, const r2Vec2& point2) const
{
    WorldRayCastWrapper wrapper{&m_ContactManager.m_BroadPhase, callback};
    r2RayCastInput input;
    input.p1 = point1;
    input.p2 = point2;
    // A fraction of 1 ends the ray at point2, so nothing beyond it is hit.
    input.maxFraction = 1.0f;
    m_ContactManager.m_BroadPhase.RayCast(&wrapper, input);
}
