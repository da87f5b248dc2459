/*
 * Creates, updates and destroys the contact between two fixtures. A table indexed by both shape
 * types picks the contact class, and Create swaps the fixtures where needed, so each class can
 * cast fixture A and B to fixed shape types without checking. Update calls the class's Evaluate,
 * or a plain overlap test for sensors, then carries impulses over from the previous manifold, sets
 * the touching flag and informs the listener. Destroy finds the matching destructor through the
 * same table, so the fixtures must still exist at that point.
 */
#include "Modules/Physics2D/Solver/r2Contact.h"

#include <new>

#include "Modules/Physics2D/Solver/r2BlockAllocator.h"
#include "Modules/Physics2D/Solver/r2Body.h"

namespace
{
// A segment as a two-vertex polygon with the given radius.
r2PolygonShape SegmentPolygon(const r2Vec2& a, const r2Vec2& b, float radius)
{
    r2PolygonShape polygon;
    polygon.SetAsSegment(a, b);
    // Set after SetAsSegment, so the given radius is the one that stands.
    polygon.m_Radius = radius;
    return polygon;
}

// Chooses between the thin and the rounded routines. A radius equal to the offset still counts as
// thin, and one thicker shape is enough to make the pair rounded.
bool BothThin(const r2Shape* a, const r2Shape* b)
{
    const float offset = r2ContactOffset();
    return a->m_Radius <= offset && b->m_Radius <= offset;
}

// Builds the contact in place in a block of exactly sizeof(T). DestroyContact gives back the same
// size, so both functions must be registered with the same T, as r2ContactTable::Add does.
template <typename T> r2Contact* CreateContact(r2Fixture* fixtureA, int32_t indexA, r2Fixture* fixtureB, int32_t indexB, r2BlockAllocator* allocator)
{
    void* memory = allocator->Allocate(int32_t(sizeof(T)));
    return new (memory) T(fixtureA, indexA, fixtureB, indexB);
}

template <typename T> void DestroyContact(r2Contact* contact, r2BlockAllocator* allocator)
{
    // Placement new has no matching delete, so the destructor is called by hand before the block
    // is returned. The cast is valid only if T is the class the contact was created as.
    static_cast<T*>(contact)->~T();
    allocator->Free(contact, int32_t(sizeof(T)));
}

// The passed child indices are ignored and stored as 0, as in the other classes without a chain.
class r2CircleContact : public r2Contact
{
public:
    r2CircleContact(r2Fixture* a, int32_t, r2Fixture* b, int32_t) : r2Contact(a, 0, b, 0) {}
    void Evaluate(r2Manifold* manifold, const r2Transform& xfA, const r2Transform& xfB) override
    {
        r2CollideCircles(manifold, static_cast<const r2CircleShape*>(m_FixtureA->GetShape()), xfA,
                         static_cast<const r2CircleShape*>(m_FixtureB->GetShape()), xfB);
    }
};

// Relies on the polygon being fixture A: the casts are unchecked, and only the order arranged by
// Create makes them valid.
class r2PolygonAndCircleContact : public r2Contact
{
public:
    r2PolygonAndCircleContact(r2Fixture* a, int32_t, r2Fixture* b, int32_t) : r2Contact(a, 0, b, 0) {}
    void Evaluate(r2Manifold* manifold, const r2Transform& xfA, const r2Transform& xfB) override
    {
        r2CollidePolygonAndCircle(manifold, static_cast<const r2PolygonShape*>(m_FixtureA->GetShape()), xfA,
                                  static_cast<const r2CircleShape*>(m_FixtureB->GetShape()), xfB);
    }
};

class r2PolygonContact : public r2Contact
{
public:
    r2PolygonContact(r2Fixture* a, int32_t, r2Fixture* b, int32_t) : r2Contact(a, 0, b, 0) {}
    void Evaluate(r2Manifold* manifold, const r2Transform& xfA, const r2Transform& xfB) override
    {
        const r2PolygonShape* polygonA = static_cast<const r2PolygonShape*>(m_FixtureA->GetShape());
        const r2PolygonShape* polygonB = static_cast<const r2PolygonShape*>(m_FixtureB->GetShape());
        // Decided anew at each evaluation, so a changed radius takes effect at once. The thin
        // routine has no corner fallback; thicker shapes need it because their round corners can
        // touch where clipping finds nothing.
        if (BothThin(polygonA, polygonB))
            r2CollidePolygons(manifold, polygonA, xfA, polygonB, xfB);
        else
            r2CollideRoundedPolygons(manifold, polygonA, xfA, polygonB, xfB);
    }
};

class r2EdgeAndCircleContact : public r2Contact
{
public:
    r2EdgeAndCircleContact(r2Fixture* a, int32_t, r2Fixture* b, int32_t) : r2Contact(a, 0, b, 0) {}
    void Evaluate(r2Manifold* manifold, const r2Transform& xfA, const r2Transform& xfB) override
    {
        r2CollideEdgeAndCircle(manifold, static_cast<const r2EdgeShape*>(m_FixtureA->GetShape()), xfA,
                               static_cast<const r2CircleShape*>(m_FixtureB->GetShape()), xfB);
    }
};

class r2EdgeAndPolygonContact : public r2Contact
{
public:
    r2EdgeAndPolygonContact(r2Fixture* a, int32_t, r2Fixture* b, int32_t) : r2Contact(a, 0, b, 0) {}
    void Evaluate(r2Manifold* manifold, const r2Transform& xfA, const r2Transform& xfB) override
    {
        r2CollideEdgeAndPolygon(manifold, static_cast<const r2EdgeShape*>(m_FixtureA->GetShape()), xfA,
                                static_cast<const r2PolygonShape*>(m_FixtureB->GetShape()), xfB);
    }
};

// Treats each capsule as its centre segment with a radius. The segments keep the capsules' own
// coordinates, so the body transforms apply unchanged and the manifold's local points are valid in
// the capsules' frames.
class r2CapsuleContact : public r2Contact
{
public:
    r2CapsuleContact(r2Fixture* a, int32_t, r2Fixture* b, int32_t) : r2Contact(a, 0, b, 0) {}
    void Evaluate(r2Manifold* manifold, const r2Transform& xfA, const r2Transform& xfB) override
    {
        const r2CapsuleShape* capsuleA = static_cast<const r2CapsuleShape*>(m_FixtureA->GetShape());
        const r2CapsuleShape* capsuleB = static_cast<const r2CapsuleShape*>(m_FixtureB->GetShape());
        const r2PolygonShape polygonA = SegmentPolygon(capsuleA->m_Vertex1, capsuleA->m_Vertex2, capsuleA->m_Radius);
        const r2PolygonShape polygonB = SegmentPolygon(capsuleB->m_Vertex1, capsuleB->m_Vertex2, capsuleB->m_Radius);
        r2CollideRoundedPolygons(manifold, &polygonA, xfA, &polygonB, xfB);
    }
};

class r2CapsuleAndCircleContact : public r2Contact
{
public:
    r2CapsuleAndCircleContact(r2Fixture* a, int32_t, r2Fixture* b, int32_t) : r2Contact(a, 0, b, 0) {}
    void Evaluate(r2Manifold* manifold, const r2Transform& xfA, const r2Transform& xfB) override
    {
        const r2CapsuleShape* capsule = static_cast<const r2CapsuleShape*>(m_FixtureA->GetShape());
        r2EdgeShape edge;
        edge.Set(capsule->m_Vertex1, capsule->m_Vertex2);
        // The edge takes over the capsule's radius, so the edge routine sees the rounded outline
        // and not just the centre segment.
        edge.m_Radius = capsule->m_Radius;
        r2CollideEdgeAndCircle(manifold, &edge, xfA, static_cast<const r2CircleShape*>(m_FixtureB->GetShape()), xfB);
    }
};

class r2PolygonAndCapsuleContact : public r2Contact
{
public:
    r2PolygonAndCapsuleContact(r2Fixture* a, int32_t, r2Fixture* b, int32_t) : r2Contact(a, 0, b, 0) {}
    void Evaluate(r2Manifold* manifold, const r2Transform& xfA, const r2Transform& xfB) override
    {
        const r2CapsuleShape* capsule = static_cast<const r2CapsuleShape*>(m_FixtureB->GetShape());
        // The temporary polygon needs to live only for this call, since the manifold stores points
        // and indices and no pointer to a shape.
        const r2PolygonShape polygonB = SegmentPolygon(capsule->m_Vertex1, capsule->m_Vertex2, capsule->m_Radius);
        r2CollideRoundedPolygons(manifold, static_cast<const r2PolygonShape*>(m_FixtureA->GetShape()), xfA, &polygonB, xfB);
    }
};

// Both shapes become two-vertex polygons, so this pair goes through the rounded routine whatever
// the radii.
class r2EdgeAndCapsuleContact : public r2Contact
{
public:
    r2EdgeAndCapsuleContact(r2Fixture* a, int32_t, r2Fixture* b, int32_t) : r2Contact(a, 0, b, 0) {}
    void Evaluate(r2Manifold* manifold, const r2Transform& xfA, const r2Transform& xfB) override
    {
        const r2EdgeShape* edge = static_cast<const r2EdgeShape*>(m_FixtureA->GetShape());
        const r2CapsuleShape* capsule = static_cast<const r2CapsuleShape*>(m_FixtureB->GetShape());
        const r2PolygonShape polygonA = SegmentPolygon(edge->m_Vertex1, edge->m_Vertex2, edge->m_Radius);
        const r2PolygonShape polygonB = SegmentPolygon(capsule->m_Vertex1, capsule->m_Vertex2, capsule->m_Radius);
        r2CollideRoundedPolygons(manifold, &polygonA, xfA, &polygonB, xfB);
    }
};

// The chain's pair classes keep the child index of the chain's edge; the
// other fixture is never a chain, so its index is 0.
class r2ChainAndCircleContact : public r2Contact
{
public:
    r2ChainAndCircleContact(r2Fixture* a, int32_t indexA, r2Fixture* b, int32_t) : r2Contact(a, indexA, b, 0) {}
    void Evaluate(r2Manifold* manifold, const r2Transform& xfA, const r2Transform& xfB) override
    {
        const r2ChainShape* chain = static_cast<const r2ChainShape*>(m_FixtureA->GetShape());
        r2EdgeShape edge;
        // Builds the one edge this contact stands for; a chain touching the same circle with
        // several edges has a separate contact for each child index.
        chain->GetChildEdge(&edge, m_IndexA);
        r2CollideEdgeAndCircle(manifold, &edge, xfA, static_cast<const r2CircleShape*>(m_FixtureB->GetShape()), xfB);
    }
};

class r2ChainAndPolygonContact : public r2Contact
{
public:
    r2ChainAndPolygonContact(r2Fixture* a, int32_t indexA, r2Fixture* b, int32_t) : r2Contact(a, indexA, b, 0) {}
    void Evaluate(r2Manifold* manifold, const r2Transform& xfA, const r2Transform& xfB) override
    {
        const r2ChainShape* chain = static_cast<const r2ChainShape*>(m_FixtureA->GetShape());
        const r2PolygonShape* polygon = static_cast<const r2PolygonShape*>(m_FixtureB->GetShape());
        // Thin pairs use the edge that GetChildEdge fills in. Otherwise only the bare segment
        // between two neighbouring vertices is used, which requires m_IndexA + 1 to be a valid
        // vertex index.
        if (BothThin(chain, polygon))
        {
            r2EdgeShape edge;
            chain->GetChildEdge(&edge, m_IndexA);
            r2CollideEdgeAndPolygon(manifold, &edge, xfA, polygon, xfB);
            return;
        }
        const r2PolygonShape segment = SegmentPolygon(chain->m_Vertices[m_IndexA], chain->m_Vertices[m_IndexA + 1], chain->m_Radius);
        r2CollideRoundedPolygons(manifold, &segment, xfA, polygon, xfB);
    }
};

class r2ChainAndCapsuleContact : public r2Contact
{
public:
    r2ChainAndCapsuleContact(r2Fixture* a, int32_t indexA, r2Fixture* b, int32_t) : r2Contact(a, indexA, b, 0) {}
    void Evaluate(r2Manifold* manifold, const r2Transform& xfA, const r2Transform& xfB) override
    {
        const r2ChainShape* chain = static_cast<const r2ChainShape*>(m_FixtureA->GetShape());
        const r2CapsuleShape* capsule = static_cast<const r2CapsuleShape*>(m_FixtureB->GetShape());
        // Child i spans vertices i and i + 1, so the stored child index doubles as the index of
        // the segment's first vertex.
        const r2PolygonShape polygonA = SegmentPolygon(chain->m_Vertices[m_IndexA], chain->m_Vertices[m_IndexA + 1], chain->m_Radius);
        const r2PolygonShape polygonB = SegmentPolygon(capsule->m_Vertex1, capsule->m_Vertex2, capsule->m_Radius);
        r2CollideRoundedPolygons(manifold, &polygonA, xfA, &polygonB, xfB);
    }
};

// Maps each ordered pair of shape types to its create and destroy functions. Edge with edge, edge
// with chain and chain with chain are not registered, so Create returns null for them.
struct r2ContactTable
{
    r2ContactTable()
    {
        Add<r2CircleContact>(e_circle, e_circle);
        Add<r2PolygonAndCircleContact>(e_polygon, e_circle);
        Add<r2PolygonContact>(e_polygon, e_polygon);
        Add<r2EdgeAndCircleContact>(e_edge, e_circle);
        Add<r2EdgeAndPolygonContact>(e_edge, e_polygon);
        Add<r2CapsuleContact>(e_capsule, e_capsule);
        Add<r2CapsuleAndCircleContact>(e_capsule, e_circle);
        Add<r2PolygonAndCapsuleContact>(e_polygon, e_capsule);
        Add<r2EdgeAndCapsuleContact>(e_edge, e_capsule);
        Add<r2ChainAndCircleContact>(e_chain, e_circle);
        Add<r2ChainAndPolygonContact>(e_chain, e_polygon);
        Add<r2ChainAndCapsuleContact>(e_chain, e_capsule);
    }

    // The argument order must match the casts in T. Registering polygon with circle also fills the
    // circle-with-polygon cell, marked as not primary, which tells Create to swap the fixtures.
    template <typename T> void Add(r2ShapeType typeA, r2ShapeType typeB)
    {
        entries[typeA][typeB].createFcn = &CreateContact<T>;
        entries[typeA][typeB].destroyFcn = &DestroyContact<T>;
        entries[typeA][typeB].primary = true;
        // For equal types both cells are the same one, and writing the mirror would clear the
        // primary mark just set.
        if (typeA != typeB)
        {
            entries[typeB][typeA].createFcn = &CreateContact<T>;
            entries[typeB][typeA].destroyFcn = &DestroyContact<T>;
            entries[typeB][typeA].primary = false;
        }
    }

    r2ContactRegister entries[e_typeCount][e_typeCount];
};

// A function-local static is constructed on first use, and since C++11 simultaneous first calls
// wait for that construction to finish.
const r2ContactTable& GetContactTable()
{
    // Filled once, on the first contact of the process.
    static const r2ContactTable table;
    return table;
}
} // namespace

bool r2ContactFilter::ShouldCollide(r2Fixture* fixtureA, r2Fixture* fixtureB)
{
    const r2Filter& filterA = fixtureA->GetFilterData();
    const r2Filter& filterB = fixtureB->GetFilterData();
    // A shared non-zero group overrides the masks: two fixtures in group 2 collide, two in group
    // -2 do not.
    if (filterA.groupIndex == filterB.groupIndex && filterA.groupIndex != 0)
        return filterA.groupIndex > 0;
    // Both sides must accept. With category 1 and mask 2 against category 2 and mask 4, the first
    // accepts the second but not the reverse, so they do not collide.
    return (filterA.maskBits & filterB.categoryBits) != 0 && (filterA.categoryBits & filterB.maskBits) != 0;
}

// Starts enabled and not touching. Friction and restitution are mixed once here, and Update does
// not mix them again, whereas it does refresh the radii of non-sensor contacts.
r2Contact::r2Contact(r2Fixture* fixtureA, int32_t indexA, r2Fixture* fixtureB, int32_t indexB)
    : m_Flags(e_enabledFlag), m_FixtureA(fixtureA), m_FixtureB(fixtureB), m_IndexA(indexA), m_IndexB(indexB)
{
    m_Manifold.pointCount = 0;
    m_Friction = r2MixFriction(fixtureA->m_Friction, fixtureB->m_Friction);
    m_Restitution = r2MixRestitution(fixtureA->m_Restitution, fixtureB->m_Restitution);
    m_RadiusA = fixtureA->GetShape()->m_Radius;
    m_RadiusB = fixtureB->GetShape()->m_Radius;
}

// Does no range check of its own; Create tests both types before calling it, and Destroy passes
// types that Create has already accepted.
const r2ContactRegister& r2Contact::GetRegister(r2ShapeType typeA, r2ShapeType typeB)
{
    return GetContactTable().entries[typeA][typeB];
}

// Returns null for a type out of range or a pair without an entry, so callers must test the
// result. The contact's fixture A may be the caller's fixture B.
r2Contact* r2Contact::Create(r2Fixture* fixtureA, int32_t indexA, r2Fixture* fixtureB, int32_t indexB, r2BlockAllocator* allocator)
{
    const r2ShapeType typeA = fixtureA->GetType();
    const r2ShapeType typeB = fixtureB->GetType();
    if (typeA < 0 || typeA >= e_typeCount || typeB < 0 || typeB >= e_typeCount)
        return nullptr;
    const r2ContactRegister& entry = GetRegister(typeA, typeB);
    if (entry.createFcn == nullptr)
        return nullptr;
    if (entry.primary)
        return entry.createFcn(fixtureA, indexA, fixtureB, indexB, allocator);
    // The child indices move together with their fixtures, so a chain's index ends up as index A.
    return entry.createFcn(fixtureB, indexB, fixtureA, indexA, allocator);
}

void r2Contact::Destroy(r2Contact* contact, r2BlockAllocator* allocator)
{
    r2Fixture* fixtureA = contact->m_FixtureA;
    r2Fixture* fixtureB = contact->m_FixtureB;
    // Bodies that were pressing on each other must wake, or one could stay asleep where its
    // support has gone. Sensors exert no forces and wake nobody.
    if (contact->m_Manifold.pointCount > 0 && !fixtureA->IsSensor() && !fixtureB->IsSensor())
    {
        fixtureA->GetBody()->SetAwake(true);
        fixtureB->GetBody()->SetAwake(true);
    }
    // The lookup must come before destruction, while the fixtures can still be read from the
    // contact. Their stored order already leads to the primary entry.
    const r2ContactRegister& entry = GetRegister(fixtureA->GetType(), fixtureB->GetType());
    entry.destroyFcn(contact, allocator);
}

void r2Contact::GetWorldManifold(r2WorldManifold* worldManifold) const
{
    // Combines the last computed manifold with the bodies' present transforms. The cached radii
    // belong to that manifold; with no points the output stays untouched.
    worldManifold->Initialize(&m_Manifold, m_FixtureA->GetBody()->GetTransform(), m_RadiusA, m_FixtureB->GetBody()->GetTransform(),
                              m_RadiusB);
}

void r2Contact::Update(r2ContactListener* listener)
{
    // Saved before Evaluate overwrites the manifold: the impulse matching and PreSolve both need
    // the previous state.
    m_OldManifold.manifold = m_Manifold;
    m_OldManifold.radiusA = m_RadiusA;
    m_OldManifold.radiusB = m_RadiusB;

    // Disabling a contact thus lasts only until its next update, unless the kept-disabled flag is
    // set as well.
    if ((m_Flags & e_keptDisabledFlag) == 0)
        m_Flags |= e_enabledFlag;

    const bool wasTouching = (m_Flags & e_touchingFlag) != 0;
    const bool sensor = m_FixtureA->IsSensor() || m_FixtureB->IsSensor();

    r2Body* bodyA = m_FixtureA->GetBody();
    r2Body* bodyB = m_FixtureB->GetBody();
    const r2Transform& xfA = bodyA->GetTransform();
    const r2Transform& xfB = bodyB->GetTransform();

    bool touching;
    if (sensor)
    {
        touching = r2TestOverlap(m_FixtureA->GetShape(), m_IndexA, m_FixtureB->GetShape(), m_IndexB, xfA, xfB);
        // A sensor reports only whether it overlaps. With no points it carries no impulses, and
        // Destroy will not wake the bodies.
        m_Manifold.pointCount = 0;
    }
    else
    {
        // Refreshed before evaluating, so the radii used later by GetWorldManifold agree with the
        // manifold made here.
        m_RadiusA = m_FixtureA->GetShape()->m_Radius;
        m_RadiusB = m_FixtureB->GetShape()->m_Radius;
        Evaluate(&m_Manifold, xfA, xfB);
        touching = m_Manifold.pointCount > 0;

        const r2Manifold& oldManifold = m_OldManifold.manifold;
        for (int32_t i = 0; i < m_Manifold.pointCount; ++i)
        {
            r2ManifoldPoint* point = m_Manifold.points + i;
            // The slot may still hold the impulses of a different point from the previous update,
            // so they are cleared before a match is sought.
            point->normalImpulse = 0.0f;
            point->tangentImpulse = 0.0f;
            const uint32_t key = point->id.GetKey();
            for (int32_t j = 0; j < oldManifold.pointCount; ++j)
            {
                const r2ManifoldPoint* oldPoint = oldManifold.points + j;
                // Equal keys mean the same pair of features, so the old impulses are a good
                // starting guess. If the old keys 7 and 9 held impulses 5 and 6, new points with
                // keys 9 and 3 start with 6 and 0, whatever their order.
                if (oldPoint->id.GetKey() == key)
                {
                    point->normalImpulse = oldPoint->normalImpulse;
                    point->tangentImpulse = oldPoint->tangentImpulse;
                    break;
                }
            }
        }

        // Only a change of state wakes the bodies; waking them at each update would keep resting
        // bodies from ever falling asleep.
        if (touching != wasTouching)
        {
            bodyA->SetAwake(true);
            bodyB->SetAwake(true);
        }
    }

    // Updated before the callbacks, so a listener that queries the contact sees the new state, and
    // also when there is no listener.
    if (touching)
        m_Flags |= e_touchingFlag;
    else
        m_Flags &= ~uint32_t(e_touchingFlag);

    if (listener == nullptr)
        return;
    // Begin and end exclude each other within one update, and neither fires while the state stays
    // the same.
    if (!wasTouching && touching)
        listener->BeginContact(this);
    if (wasTouching && !touching)
        listener->EndContact(this);
    // Comes last, after the enabled flag was restored, so a listener that disables the contact
    // here is not overruled in the same update. Sensors are left out.
    if (!sensor && touching)
        listener->PreSolve(this, &m_OldManifold.manifold);
}
