#include "Modules/Physics2D/Solver/r2World.h"

#include <new>

r2World::r2World(const r2Vec2& gravity)
    : m_BlockAllocator(kMemPhysics2D), m_StackAllocator(kMemPhysics2D), m_ContactManager(&m_BlockAllocator), m_MovingBodies(kMemPhysics2D),
      m_StaticBodies(kMemPhysics2D), m_Gravity(gravity)
{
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

    void* memory = m_BlockAllocator.Allocate(int32_t(sizeof(r2Body)));
    r2Body* body = new (memory) r2Body(def, this);

    body->m_Prev = nullptr;
    body->m_Next = m_BodyList;
    if (m_BodyList != nullptr)
        m_BodyList->m_Prev = body;
    m_BodyList = body;
    ++m_BodyCount;

    dynamic_array<r2Body*>& bodies = def->type == r2_staticBody ? m_StaticBodies : m_MovingBodies;
    body->m_ArrayIndex = int32_t(bodies.size());
    bodies.push_back(body);
    return body;
}

void r2World::DestroyBody(r2Body* body)
{
    if (IsLocked() || body == nullptr || body->m_World != this)
        return;

    // Joints cannot be made yet: the body's joint list is empty.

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
        if (!fixture->GetShape()->RayCast(&output, input, fixture->GetBody()->GetTransform(), proxy->childIndex))
            return input.maxFraction;
        const float fraction = output.fraction;
        const r2Vec2 point = (1.0f - fraction) * input.p1 + fraction * input.p2;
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
    input.maxFraction = 1.0f;
    m_ContactManager.m_BroadPhase.RayCast(&wrapper, input);
}
