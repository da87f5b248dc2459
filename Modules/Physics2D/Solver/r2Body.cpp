/*
 * Implements bodies and their fixtures: shape storage, broad-phase proxies, mass, placement and
 * sleep. A new fixture takes memory from the world's block allocator, clones its shape, registers
 * proxies if the body is active and then updates the mass; removal drops contacts, proxies, shape
 * and memory in that order. m_Xf places the body's origin while m_Sweep follows its centre of
 * mass, so code that moves the body or its local centre must keep the two in step. Adding or
 * removing fixtures and SetTransform do nothing while the world is locked.
 */
#include "Modules/Physics2D/Solver/r2Body.h"

#include <algorithm>
#include <new>

#include "Modules/Physics2D/Solver/r2BlockAllocator.h"
#include "Modules/Physics2D/Solver/r2BroadPhase.h"
#include "Modules/Physics2D/Solver/r2Contact.h"
#include "Modules/Physics2D/Solver/r2World.h"

namespace
{
// The allocator needs the concrete size to find a block's class. An unlisted type gives 0, for
// which Free does nothing, so a new shape type needs a case here that matches what its Clone
// allocates.
int32_t ShapeBlockSize(r2ShapeType type)
{
    switch (type)
    {
    case e_circle:
        return int32_t(sizeof(r2CircleShape));
    case e_edge:
        return int32_t(sizeof(r2EdgeShape));
    case e_polygon:
        return int32_t(sizeof(r2PolygonShape));
    case e_chain:
        return int32_t(sizeof(r2ChainShape));
    case e_capsule:
        return int32_t(sizeof(r2CapsuleShape));
    default:
        return 0;
    }
}
} // namespace

void r2Fixture::Create(r2BlockAllocator* allocator, r2Body* body, const r2FixtureDef* def)
{
    m_UserData = def->userData;
    m_Friction = def->friction;
    m_Restitution = def->restitution;
    m_Body = body;
    m_Next = nullptr;
    m_Filter = def->filter;
    m_IsSensor = def->isSensor;
    m_Shape = def->shape->Clone(allocator);

    const int32_t childCount = m_Shape->GetChildCount();
    // Room for one proxy per child is reserved now, but m_ProxyCount stays 0 until CreateProxies
    // registers them. An inactive body's fixture thus has storage and no live proxies.
    m_Proxies = static_cast<r2FixtureProxy*>(allocator->Allocate(childCount * int32_t(sizeof(r2FixtureProxy))));
    for (int32_t i = 0; i < childCount; ++i)
    {
        new (m_Proxies + i) r2FixtureProxy;
        m_Proxies[i].fixture = nullptr;
        m_Proxies[i].proxyId = -1;
    }
    m_ProxyCount = 0;
    m_Density = def->density;
    m_MassData = r2MassData();
}

void r2Fixture::Destroy(r2BlockAllocator* allocator)
{
    // The size comes from the shape, since m_ProxyCount is 0 once the proxies are unregistered.
    // The shape must therefore still be alive here.
    const int32_t childCount = m_Shape->GetChildCount();
    allocator->Free(m_Proxies, childCount * int32_t(sizeof(r2FixtureProxy)));
    m_Proxies = nullptr;

    // The type has to be read before the destructor ends the shape's life.
    const int32_t shapeSize = ShapeBlockSize(m_Shape->GetType());
    m_Shape->~r2Shape();
    allocator->Free(m_Shape, shapeSize);
    m_Shape = nullptr;
}

// Calling this twice without DestroyProxies between would overwrite the ids of proxies that are
// still registered.
void r2Fixture::CreateProxies(r2BroadPhase* broadPhase, const r2Transform& xf)
{
    m_ProxyCount = m_Shape->GetChildCount();
    for (int32_t i = 0; i < m_ProxyCount; ++i)
    {
        r2FixtureProxy* proxy = m_Proxies + i;
        m_Shape->ComputeAABB(&proxy->aabb, xf, i, true);
        proxy->fixture = this;
        proxy->childIndex = i;
        // The broad phase is handed the entry's address, and queries report it back, so m_Proxies
        // must not move while registered.
        proxy->proxyId = broadPhase->CreateProxy(proxy->aabb, proxy);
    }
}

void r2Fixture::DestroyProxies(r2BroadPhase* broadPhase)
{
    for (int32_t i = 0; i < m_ProxyCount; ++i)
    {
        r2FixtureProxy* proxy = m_Proxies + i;
        broadPhase->DestroyProxy(proxy->proxyId);
        proxy->proxyId = -1;
    }
    m_ProxyCount = 0;
}

// The box joins the shape's boxes at both transforms, so a fast body still meets what lies
// between. Equal transforms give just the box at that place and a zero displacement.
void r2Fixture::Synchronize(r2BroadPhase* broadPhase, const r2Transform& xf1, const r2Transform& xf2)
{
    for (int32_t i = 0; i < m_ProxyCount; ++i)
    {
        r2FixtureProxy* proxy = m_Proxies + i;
        r2AABB aabb1;
        r2AABB aabb2;
        m_Shape->ComputeAABB(&aabb1, xf1, proxy->childIndex, true);
        m_Shape->ComputeAABB(&aabb2, xf2, proxy->childIndex, true);
        proxy->aabb.Combine(aabb1, aabb2);
        broadPhase->MoveProxy(proxy->proxyId, proxy->aabb, xf2.p - xf1.p);
    }
}

void r2Fixture::Refilter()
{
    if (m_Body == nullptr)
        return;
    // The list holds the contacts of the whole body, so each one is checked for this fixture on
    // either side.
    for (r2ContactEdge* edge = m_Body->GetContactList(); edge != nullptr; edge = edge->next)
    {
        r2Contact* contact = edge->contact;
        if (contact->GetFixtureA() == this || contact->GetFixtureB() == this)
            contact->FlagForFiltering();
    }
    r2World* world = m_Body->GetWorld();
    if (world == nullptr)
        return;
    r2BroadPhase* broadPhase = &world->m_ContactManager.m_BroadPhase;
    // Flagging reaches existing contacts only; touching the proxies lets pairs that the old filter
    // refused be considered again.
    for (int32_t i = 0; i < m_ProxyCount; ++i)
        broadPhase->TouchProxy(m_Proxies[i].proxyId);
}

r2Body::r2Body(const r2BodyDef* def, r2World* world) : m_Type(def->type), m_World(world)
{
    if (def->bullet)
        m_Flags |= e_bulletFlag;
    if (def->fixedRotation)
        m_Flags |= e_fixedRotationFlag;
    if (def->allowSleep)
        m_Flags |= e_autoSleepFlag;
    if (def->awake)
        m_Flags |= e_awakeFlag;
    else
        m_Flags |= e_startAsleepFlag;
    if (def->active)
        m_Flags |= e_activeFlag;

    m_Xf.p = def->position;
    m_Xf.q.Set(def->angle);
    // Until fixtures set a mass, the centre of mass coincides with the origin. Start and end of
    // the sweep are equal, so there is no motion to cover.
    m_Sweep.localCenter.SetZero();
    m_Sweep.c0 = m_Xf.p;
    m_Sweep.c = m_Xf.p;
    m_Sweep.a0 = def->angle;
    m_Sweep.a = def->angle;
    m_Sweep.alpha0 = 0.0f;

    m_LinearVelocity = def->linearVelocity;
    m_AngularVelocity = def->angularVelocity;
    m_LinearDamping = def->linearDamping;
    m_AngularDamping = def->angularDamping;
    m_GravityScale = def->gravityScale;
    m_UserData = def->userData;

    // A dynamic body without fixtures must still respond to forces, so it starts with the same
    // mass that ResetMassData falls back to.
    if (m_Type == r2_dynamicBody)
    {
        m_Mass = 1.0f;
        m_InvMass = 1.0f;
    }
}

// Returns null when refused. Passing false for resetMass lets a caller add several fixtures and
// then call ResetMassData once.
r2Fixture* r2Body::CreateFixture(const r2FixtureDef* def, bool resetMass)
{
    // A shape without children (a chain of fewer than two vertices) could
    // never collide; it is refused like a missing shape.
    if (m_World->IsLocked() || def == nullptr || def->shape == nullptr || def->shape->GetChildCount() < 1)
        return nullptr;

    r2BlockAllocator* allocator = &m_World->m_BlockAllocator;
    void* memory = allocator->Allocate(int32_t(sizeof(r2Fixture)));
    r2Fixture* fixture = new (memory) r2Fixture;
    fixture->Create(allocator, this, def);

    // DestroyFixture tests the same state before removing proxies, so a change of the active flag
    // has to create or destroy them too.
    if (IsActive())
        fixture->CreateProxies(&m_World->m_ContactManager.m_BroadPhase, m_Xf);

    fixture->m_Next = m_FixtureList;
    m_FixtureList = fixture;
    ++m_FixtureCount;
    fixture->m_Body = this;

    // Zero density adds no mass, so the reset can be skipped.
    if (resetMass && fixture->m_Density > 0.0f)
        ResetMassData();

    m_World->m_Flags |= r2World::e_newFixture;
    return fixture;
}

void r2Body::DestroyFixture(r2Fixture* fixture, bool resetMass)
{
    if (fixture == nullptr || m_World->IsLocked() || fixture->m_Body != this)
        return;

    // Walking the links rather than the fixtures lets the head and the middle of the list be
    // unlinked in the same way.
    r2Fixture** node = &m_FixtureList;
    while (*node != nullptr && *node != fixture)
        node = &(*node)->m_Next;
    if (*node == nullptr)
        return;
    *node = fixture->m_Next;

    r2ContactEdge* edge = m_ContactList;
    while (edge != nullptr)
    {
        r2Contact* contact = edge->contact;
        // Step on first, because destroying the contact takes its edge with it.
        edge = edge->next;
        if (contact->GetFixtureA() == fixture || contact->GetFixtureB() == fixture)
            m_World->m_ContactManager.Destroy(contact);
    }

    r2BlockAllocator* allocator = &m_World->m_BlockAllocator;
    if (IsActive())
        fixture->DestroyProxies(&m_World->m_ContactManager.m_BroadPhase);

    fixture->m_Next = nullptr;
    fixture->m_Body = nullptr;
    // Destroy releases the shape and proxy storage, which the allocator manages by hand; the
    // fixture's own destructor and memory come after.
    fixture->Destroy(allocator);
    fixture->~r2Fixture();
    allocator->Free(fixture, int32_t(sizeof(r2Fixture)));
    --m_FixtureCount;

    if (resetMass)
        ResetMassData();
}

// Rebuilds mass, inertia and centre from the fixtures, lets the owner's settings override them,
// and then shifts the centre without changing how the body moves.
void r2Body::ResetMassData()
{
    m_Mass = 0.0f;
    m_InvMass = 0.0f;
    m_I = 0.0f;
    m_InvI = 0.0f;
    m_Sweep.localCenter.SetZero();

    // Zero inverses act as infinite mass, so the solver cannot push these bodies. Their centre
    // goes back to the origin.
    if (m_Type != r2_dynamicBody)
    {
        m_Sweep.c0 = m_Xf.p;
        m_Sweep.c = m_Xf.p;
        m_Sweep.a0 = m_Sweep.a;
        return;
    }

    r2Vec2 localCenter;
    float inertia = 0.0f;
    bool counted = false;
    for (r2Fixture* f = m_FixtureList; f != nullptr; f = f->m_Next)
    {
        if (f->m_Density == 0.0f || f->m_IsSensor)
            continue;
        r2MassData massData;
        f->m_Shape->ComputeMass(&massData, f->m_Density);
        f->m_MassData = massData;
        m_Mass += massData.mass;
        // Centres are weighted by mass and divided by the total below: mass 1 at x = 0 and mass 3
        // at x = 2 give 6 / 4 = 1.5.
        localCenter += massData.mass * massData.center;
        inertia += massData.I;
        counted = true;
    }

    if (counted && m_Mass > 0.0f)
    {
        m_InvMass = 1.0f / m_Mass;
        localCenter *= m_InvMass;
    }
    else
    {
        m_Mass = 1.0f;
        m_InvMass = 1.0f;
        if (!counted)
            localCenter.SetZero();
    }

    r2BodyMassSettings* owner = m_MassSettings;
    if (owner != nullptr && owner->useAutoMass)
    {
        // The clamped mass is written back, so the owner's mass read below is the same number and
        // the inertia ratio is 1.
        m_Mass = std::min(std::max(m_Mass, 0.0001f), 1000000.0f);
        owner->mass = m_Mass;
    }
    const float fixtureMass = m_Mass;
    const float ownerMass = owner != nullptr ? owner->mass : fixtureMass;

    // A zero inverse inertia makes torques and off-centre impulses unable to turn the body. An
    // inertia set by the owner is ignored here.
    if ((m_Flags & e_fixedRotationFlag) != 0)
    {
        m_Mass = ownerMass;
        m_InvMass = 1.0f / m_Mass;
        m_I = 0.0f;
        m_InvI = 0.0f;
    }
    else
    {
        if (inertia > 0.0f)
        {
            // The sum is about the body's origin; the parallel-axis term moves it to the centre of
            // mass. A unit square of mass 1 centred at (2, 0) has 1/6 + 4 there, and subtracting 1
            // · 4 leaves 1/6.
            inertia -= fixtureMass * r2Dot(localCenter, localCenter);
            // Rounding can take the difference to zero or below, which would spoil the inverse.
            inertia = std::max(inertia, r2::epsilon);
            m_Mass = ownerMass;
            if (owner != nullptr && owner->hasInertia)
                m_I = owner->inertia;
            else
                m_I = inertia * (ownerMass / fixtureMass);
        }
        else
        {
            // With no inertia from fixtures, 1 keeps the inverse finite.
            m_I = owner != nullptr && owner->hasInertia ? owner->inertia : 1.0f;
            m_Mass = ownerMass;
        }
        m_InvI = 1.0f / m_I;
        m_InvMass = 1.0f / m_Mass;
    }

    // This comes after the inertia is settled, so a centre chosen by the owner does not change
    // m_I.
    if (owner != nullptr && owner->hasCenterOfMass)
        localCenter = owner->centerOfMass;

    const r2Vec2 oldCenter = m_Sweep.c;
    m_Sweep.localCenter = localCenter;
    m_Sweep.c = r2Mul(m_Xf, m_Sweep.localCenter);
    m_Sweep.c0 = m_Sweep.c;
    // The stored velocity is that of the centre, so moving the centre must add the spin's share.
    // With a spin of 2 and a shift of (1, 0) it gains (0, 2), and each point of the body keeps its
    // velocity.
    m_LinearVelocity += r2Cross(m_AngularVelocity, m_Sweep.c - oldCenter);

    // Called last, so the callback sees the final mass, inertia and centre.
    if (owner != nullptr && owner->reapplyConstraints != nullptr)
        owner->reapplyConstraints(owner->owner);
}

void r2Body::SetTransform(const r2Vec2& position, float angle)
{
    if (m_World->IsLocked())
        return;

    m_Xf.q.Set(angle);
    m_Xf.p = position;
    // Needs the new rotation and position, both set above, because the local centre is turned and
    // then moved.
    m_Sweep.c = r2Mul(m_Xf, m_Sweep.localCenter);
    m_Sweep.a = angle;
    m_Sweep.c0 = m_Sweep.c;
    m_Sweep.a0 = angle;

    r2BroadPhase* broadPhase = &m_World->m_ContactManager.m_BroadPhase;
    // The same transform twice means a teleport, with no sweep from the old place. Fixtures of an
    // inactive body have no proxies and are passed over.
    for (r2Fixture* f = m_FixtureList; f != nullptr; f = f->m_Next)
        f->Synchronize(broadPhase, m_Xf, m_Xf);
}

void r2Body::SynchronizeFixtures()
{
    r2Transform xf1;
    xf1.q.Set(m_Sweep.a0);
    // Recovers the origin at the start of the sweep from the centre. With c0 = (3, 0), a local
    // centre of (1, 0) and a quarter turn, it is (3, 0) - (0, 1) = (3, -1).
    xf1.p = m_Sweep.c0 - r2Mul(xf1.q, m_Sweep.localCenter);

    r2BroadPhase* broadPhase = &m_World->m_ContactManager.m_BroadPhase;
    for (r2Fixture* f = m_FixtureList; f != nullptr; f = f->m_Next)
        f->Synchronize(broadPhase, xf1, m_Xf);
}

void r2Body::SetAwake(bool flag)
{
    if (flag)
    {
        m_SleepTime = 0.0f;
        // Waking restarts the sleep timer and keeps velocity and forces. A static body instead
        // falls through, loses the flag and is cleared as if put to sleep.
        if (m_Type != r2_staticBody)
        {
            m_Flags |= e_awakeFlag;
            return;
        }
        m_Flags &= uint16_t(~e_awakeFlag);
    }
    else
    {
        m_Flags &= uint16_t(~e_awakeFlag);
        m_SleepTime = 0.0f;
    }
    m_LinearVelocity.SetZero();
    m_AngularVelocity = 0.0f;
    m_Force.SetZero();
    m_Torque = 0.0f;
}

void r2Body::SetFixedRotation(bool flag)
{
    if (flag == IsFixedRotation())
        return;
    if (flag)
        m_Flags |= e_fixedRotationFlag;
    else
        m_Flags &= uint16_t(~e_fixedRotationFlag);
    // Clearing the spin before the reset keeps a shift of the centre from adding linear velocity.
    m_AngularVelocity = 0.0f;
    ResetMassData();
}

bool r2Body::ShouldCollide(const r2Body* other) const
{
    if (m_Type == r2_staticBody && other->m_Type == r2_staticBody)
        return false;
    // One joint that forbids collision is enough, even if other joints between the two bodies
    // allow it.
    for (const r2JointEdge* edge = m_JointList; edge != nullptr; edge = edge->next)
    {
        if (edge->other == other && !edge->joint->GetCollideConnected())
            return false;
    }
    return true;
}
