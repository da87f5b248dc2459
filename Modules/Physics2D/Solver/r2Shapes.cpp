/*
 * Answers geometric queries on circles, edges, capsules and chains: point containment, ray hits,
 * bounding boxes and mass. Shapes keep their points in the body's frame, so a query either moves
 * those points to world space or brings its own points into the body's frame. Edges, capsules and
 * chains share helpers that treat a segment with a radius as a capsule, and a chain casts rays
 * through a temporary edge built for the child. The contact offset that separates thin from
 * rounded edges is read from the solver settings at query time, so changing it affects existing
 * shapes too.
 */
#include "Modules/Physics2D/Solver/r2Shapes.h"

#include <cmath>
#include <new>

#include "Modules/Physics2D/Solver/r2BlockAllocator.h"

namespace
{

// The constructor first makes a valid object in the raw block, then assignment overwrites its
// fields, including the radius taken from the settings. This suits shapes made of plain values; a
// chain can own its vertex array, so it has its own Clone.
template <typename T> r2Shape* CloneInto(const T& shape, r2BlockAllocator* allocator)
{
    void* memory = allocator->Allocate(int32_t(sizeof(T)));
    T* clone = new (memory) T;
    *clone = shape;
    return clone;
}

// The radius above the contact offset by which a polygon or edge is rounded;
// 0 for a thin one.
float RoundingRadius(float radius)
{
    // With the default offset of 0.01, a radius of 0.26 rounds by 0.25 and a radius of 0.01 by
    // nothing.
    const float contactOffset = r2ContactOffset();
    return radius > contactOffset ? radius - contactOffset : 0.0f;
}

// A ray against the segment q1–q2 from the side its normal (r.y, −r.x) faces.
bool RayCastSegment(r2RayCastOutput* output, const r2RayCastInput& input, const r2Vec2& q1, const r2Vec2& q2)
{
    constexpr float kSlop = 1.1920929e-5f;
    const r2Vec2 d = input.p2 - input.p1;
    const r2Vec2 r = q2 - q1;
    const r2Vec2 n(r.y, -r.x);
    // Positive only when the ray runs against the normal, so rays from behind, parallel rays and
    // zero-length segments all miss.
    const float denominator = -r2Dot(d, n);
    if (!(denominator > kSlop))
        return false;
    const r2Vec2 diff = input.p1 - q1;
    // The start's distance along the unnormalised normal. For q1 (0, 0), q2 (0, 2) and a ray from
    // (3, 1) to (−1, 1), n is (2, 0), the denominator 8 and a 6, so the fraction is 0.75 and the
    // hit lies at (0, 1).
    const float a = r2Dot(diff, n);
    if (a < 0.0f || a > input.maxFraction * denominator)
        return false;
    // The hit's position along the segment, scaled by the denominator so that the range test needs
    // no division. In the example above it is 4 of 8, the middle. The slop lets a ray through an
    // end point still count.
    const float mu = d.y * diff.x - d.x * diff.y;
    if (mu < -kSlop * denominator || mu > (1.0f + kSlop) * denominator)
        return false;
    output->fraction = a / denominator;
    const float length = r.Length();
    output->normal = length < r2::epsilon ? n : (1.0f / length) * n;
    return true;
}

// A ray against a circle; answers a hit within the maximum fraction.
bool RayCastCircle(r2RayCastOutput* output, const r2RayCastInput& input, const r2Vec2& center, float radius)
{
    const r2Vec2 s = input.p1 - center;
    const float b = r2Dot(s, s) - radius * radius;
    const r2Vec2 d = input.p2 - input.p1;
    const float c = r2Dot(s, d);
    const float rr = r2Dot(d, d);
    // The discriminant of the quadratic for the fraction at which the ray's line is one radius
    // from the centre; negative means that the line passes the circle by.
    const float sigma = c * c - rr * b;
    if (sigma < 0.0f || rr < r2::epsilon)
        return false;
    // The smaller root is the entry point. A start inside the circle makes it negative, which the
    // next test rejects. For a unit circle at the origin and a ray from (−3, 0) to (1, 0), c is
    // −12, sigma 16 and rr 16, so a is 8 and the fraction 0.5.
    const float a = -(c + std::sqrt(sigma));
    if (!(0.0f <= a && a <= input.maxFraction * rr))
        return false;
    output->fraction = a / rr;
    output->normal = s + output->fraction * d;
    output->normal.Normalize();
    return true;
}

// Works on squared distances to avoid a square root; a point exactly on the boundary counts as
// inside.
bool TestPointCapsule(const r2Vec2& v1, const r2Vec2& v2, float radius, const r2Vec2& localPoint)
{
    return r2DistanceSquared(r2ClosestPointOnSegment(v1, v2, localPoint), localPoint) <= radius * radius;
}

void CapsuleAABB(r2AABB* aabb, const r2Vec2& w1, const r2Vec2& w2, float radius)
{
    const r2Vec2 r(radius, radius);
    aabb->lowerBound = r2Min(w1, w2) - r;
    aabb->upperBound = r2Max(w1, w2) + r;
}
} // namespace

// Projects p onto the segment's line and clamps the result to the ends. For a (0, 0), b (4, 0) and
// p (6, 3), t is 24 / 16 = 1.5, clamped to 1, which gives b. A segment too short to divide by its
// squared length answers a.
r2Vec2 r2ClosestPointOnSegment(const r2Vec2& a, const r2Vec2& b, const r2Vec2& p)
{
    const r2Vec2 d = b - a;
    const float lengthSquared = r2Dot(d, d);
    if (lengthSquared < r2::epsilonSquared)
        return a;
    float t = r2Dot(p - a, d) / lengthSquared;
    if (t > 1.0f)
        t = 1.0f;
    if (t <= 0.0f)
        t = 0.0f;
    return a + t * d;
}

bool r2RayCastCapsule(r2RayCastOutput* output, const r2RayCastInput& input, const r2Vec2& w1, const r2Vec2& w2, float radius)
{
    const r2Vec2 p1 = input.p1;
    if (TestPointCapsule(w1, w2, radius, p1))
        return false;

    // A start farther than the radius from the axis line meets the side that
    // faces it first.
    const r2Vec2 e = w2 - w1;
    const float cross = r2Cross(e, w1 - p1);
    const float lengthSquared = r2Dot(e, e);
    // Compares the squared distance to the axis line with the squared radius, without dividing.
    // Coincident cap centres give 0 > 0, which is false, so the division by the length below is
    // never reached with zero and only the caps are tried.
    if (cross * cross > lengthSquared * radius * radius)
    {
        const r2Vec2 offset = (radius / std::sqrt(lengthSquared)) * r2Vec2(e.y, -e.x);
        // The sign of the cross product tells on which side of the axis the ray starts. The ends
        // are swapped for the other side because RayCastSegment only accepts hits on the face its
        // normal points from, and that normal must point outward.
        const bool hit = cross >= 0.0f ? RayCastSegment(output, input, w1 + offset, w2 + offset)
                                       : RayCastSegment(output, input, w2 - offset, w1 - offset);
        if (hit)
            return true;
    }

    const r2Vec2 d = input.p2 - p1;
    if (r2Dot(d, d) < r2::epsilon)
        return false;
    // The first cap hit ends the search, so the cap whose centre is closer to the start is tried
    // first.
    const bool secondFirst = r2DistanceSquared(w2, p1) < r2DistanceSquared(w1, p1);
    const r2Vec2& nearCap = secondFirst ? w2 : w1;
    const r2Vec2& farCap = secondFirst ? w1 : w2;
    return RayCastCircle(output, input, nearCap, radius) || RayCastCircle(output, input, farCap, radius);
}

// Circle

r2Shape* r2CircleShape::Clone(r2BlockAllocator* allocator) const
{
    return CloneInto(*this, allocator);
}

bool r2CircleShape::TestPoint(const r2Transform& xf, const r2Vec2& p) const
{
    const r2Vec2 center = r2Mul(xf, m_P);
    const r2Vec2 d = p - center;
    return r2Dot(d, d) <= m_Radius * m_Radius;
}

bool r2CircleShape::RayCast(r2RayCastOutput* output, const r2RayCastInput& input, const r2Transform& xf, int32_t) const
{
    return RayCastCircle(output, input, r2Mul(xf, m_P), m_Radius);
}

// The radius is the circle's own geometry rather than a skin, so the box includes it whatever the
// last argument says.
void r2CircleShape::ComputeAABB(r2AABB* aabb, const r2Transform& xf, int32_t, bool) const
{
    const r2Vec2 p = r2Mul(xf, m_P);
    aabb->lowerBound = r2Vec2(p.x - m_Radius, p.y - m_Radius);
    aabb->upperBound = r2Vec2(p.x + m_Radius, p.y + m_Radius);
}

void r2CircleShape::ComputeMass(r2MassData* massData, float density) const
{
    const float area = r2::pi * m_Radius * m_Radius;
    massData->mass = density * area;
    massData->center = m_P;
    // The disc's inertia about its centre plus the parallel-axis term that moves it to the shape's
    // origin. With mass m, radius 1 and centre (2, 0) this is m × (0.5 + 4) = 4.5m.
    massData->I = massData->mass * (0.5f * m_Radius * m_Radius + r2Dot(m_P, m_P));
    massData->area = area;
}

// Edge

void r2EdgeShape::Set(const r2Vec2& a, const r2Vec2& b)
{
    m_Vertex1 = a;
    m_Vertex2 = b;
    // Only the flags are cleared; the neighbour vertices keep their old values, so they mean
    // something only while their flag is set.
    m_HasVertex0 = false;
    m_HasVertex3 = false;
}

r2Shape* r2EdgeShape::Clone(r2BlockAllocator* allocator) const
{
    return CloneInto(*this, allocator);
}

bool r2EdgeShape::TestPoint(const r2Transform& xf, const r2Vec2& p) const
{
    return TestPointCapsule(m_Vertex1, m_Vertex2, m_Radius, r2MulT(xf, p));
}

bool r2EdgeShape::RayCast(r2RayCastOutput* output, const r2RayCastInput& input, const r2Transform& xf, int32_t) const
{
    // A rounded edge is cast as a capsule in world space; a thin one is treated below as a bare
    // line that can be hit from both sides.
    if (m_Radius > r2ContactOffset())
        return r2RayCastCapsule(output, input, r2Mul(xf, m_Vertex1), r2Mul(xf, m_Vertex2), RoundingRadius(m_Radius));

    const r2Vec2 p1 = r2MulT(xf, input.p1);
    const r2Vec2 p2 = r2MulT(xf, input.p2);
    const r2Vec2 d = p2 - p1;
    const r2Vec2 a = m_Vertex1;
    const r2Vec2 b = m_Vertex2;
    const r2Vec2 e = b - a;

    // The edge's ends lie on both sides of the ray's line (or on it).
    if (r2Cross(p1 - b, p2 - b) * r2Cross(p1 - a, p2 - a) > 0.0f)
        return false;
    const float denominator = r2Cross(d, e);
    if (denominator == 0.0f)
        return false;
    // For an edge from (0, −1) to (0, 1) and a ray from (−2, 0) to (2, 0), the cross product is 4
    // and the denominator 8, so the hit is halfway, at t = 0.5.
    const float t = r2Cross(a - p1, e) / denominator;
    if (!(t > 0.0f && t < 1.0f))
        return false;

    r2Vec2 normal(e.y, -e.x);
    normal.Normalize();
    // Turns the normal towards the ray's start, since either side may be hit; in the example (1,
    // 0) becomes (−1, 0).
    if (r2Dot(normal, a - p1) > 0.0f)
        normal = -normal;
    output->fraction = t;
    output->normal = r2Mul(xf.q, normal);
    return true;
}

void r2EdgeShape::ComputeAABB(r2AABB* aabb, const r2Transform& xf, int32_t, bool includeRadius) const
{
    CapsuleAABB(aabb, r2Mul(xf, m_Vertex1), r2Mul(xf, m_Vertex2), includeRadius ? GetExtraRadius() : 0.0f);
}

void r2EdgeShape::ComputeMass(r2MassData* massData, float) const
{
    // A segment has no area, so the density is ignored and the edge adds neither mass nor inertia;
    // the centre is still its midpoint.
    massData->mass = 0.0f;
    massData->center = 0.5f * (m_Vertex1 + m_Vertex2);
    massData->I = 0.0f;
    massData->area = 0.0f;
}

// Unlike RoundingRadius, a thin edge reports its whole radius here, not 0, so its bounding box
// still covers the skin when the radius is asked for.
float r2EdgeShape::GetExtraRadius() const
{
    return m_Radius <= r2ContactOffset() ? m_Radius : m_Radius - r2ContactOffset();
}

// Capsule

r2Shape* r2CapsuleShape::Clone(r2BlockAllocator* allocator) const
{
    return CloneInto(*this, allocator);
}

bool r2CapsuleShape::TestPoint(const r2Transform& xf, const r2Vec2& p) const
{
    return TestPointCapsule(m_Vertex1, m_Vertex2, m_Radius, r2MulT(xf, p));
}

bool r2CapsuleShape::RayCast(r2RayCastOutput* output, const r2RayCastInput& input, const r2Transform& xf, int32_t) const
{
    // The full radius is passed, without subtracting the contact offset, because it is the
    // capsule's real outline.
    return r2RayCastCapsule(output, input, r2Mul(xf, m_Vertex1), r2Mul(xf, m_Vertex2), m_Radius);
}

void r2CapsuleShape::ComputeAABB(r2AABB* aabb, const r2Transform& xf, int32_t, bool) const
{
    CapsuleAABB(aabb, r2Mul(xf, m_Vertex1), r2Mul(xf, m_Vertex2), m_Radius);
}

void r2CapsuleShape::ComputeMass(r2MassData* massData, float density) const
{
    const float radius = m_Radius;
    const float length = (m_Vertex2 - m_Vertex1).Length();
    // The two half-disc caps together make one full disc. A radius of 0.5 and a length of 2 give a
    // box of 2 and a disc of about 0.785, an area of about 2.785.
    const float boxArea = 2.0f * radius * length;
    const float discArea = r2::pi * radius * radius;
    massData->mass = density * (boxArea + discArea);
    massData->center = 0.5f * (m_Vertex1 + m_Vertex2);
    massData->I = density * boxArea * (length * length + radius * radius) / 12.0f +
                  density * discArea * (0.25f * length * length + 0.5f * radius * radius) +
                  massData->mass * r2Dot(massData->center, massData->center);
    massData->area = boxArea + discArea;
}

// Chain

void r2ChainShape::GetChildEdge(r2EdgeShape* edge, int32_t index) const
{
    // The index must lie from 0 to m_Count − 2; it is not checked here, so callers test it first.
    // In a chain of four vertices, child 1 takes its neighbours from vertices 0 and 3, while child
    // 0 and child 2 each take one from the chain's own previous or next vertex.
    edge->m_Type = e_edge;
    edge->m_Radius = m_Radius;
    edge->m_Vertex1 = m_Vertices[index];
    edge->m_Vertex2 = m_Vertices[index + 1];
    if (index > 0)
    {
        edge->m_Vertex0 = m_Vertices[index - 1];
        edge->m_HasVertex0 = true;
    }
    else
    {
        edge->m_Vertex0 = m_PrevVertex;
        edge->m_HasVertex0 = m_HasPrevVertex;
    }
    if (index < m_Count - 2)
    {
        edge->m_Vertex3 = m_Vertices[index + 2];
        edge->m_HasVertex3 = true;
    }
    else
    {
        edge->m_Vertex3 = m_NextVertex;
        edge->m_HasVertex3 = m_HasNextVertex;
    }
}

r2ChainShape::~r2ChainShape()
{
    // A chain that points at its caller's array must leave it alone; only a clone sets this flag.
    if (m_OwnsVertices)
        r2Free(m_Vertices, kMemPhysics2D);
}

r2Shape* r2ChainShape::Clone(r2BlockAllocator* allocator) const
{
    void* memory = allocator->Allocate(int32_t(sizeof(r2ChainShape)));
    r2ChainShape* clone = new (memory) r2ChainShape;
    clone->m_Radius = m_Radius;
    clone->m_Count = m_Count;
    if (m_Count > 0 && m_Vertices != nullptr)
    {
        // The vertices live outside the allocator's block, so the clone's destructor must run
        // before its block is given back, or they leak.
        clone->m_Vertices = static_cast<r2Vec2*>(r2Alloc(size_t(m_Count) * sizeof(r2Vec2), kMemPhysics2D));
        for (int32_t i = 0; i < m_Count; ++i)
            clone->m_Vertices[i] = m_Vertices[i];
        clone->m_OwnsVertices = true;
    }
    else
    {
        // With no vertices to copy the count is forced to 0, so GetChildCount reports no children
        // and the null array is never indexed.
        clone->m_Count = 0;
    }
    clone->m_PrevVertex = m_PrevVertex;
    clone->m_NextVertex = m_NextVertex;
    clone->m_HasPrevVertex = m_HasPrevVertex;
    clone->m_HasNextVertex = m_HasNextVertex;
    return clone;
}

bool r2ChainShape::TestPoint(const r2Transform&, const r2Vec2&) const
{
    return false;
}

bool r2ChainShape::RayCast(r2RayCastOutput* output, const r2RayCastInput& input, const r2Transform& xf, int32_t childIndex) const
{
    if (childIndex < 0 || childIndex >= GetChildCount())
        return false;
    r2EdgeShape edge;
    GetChildEdge(&edge, childIndex);
    return edge.RayCast(output, input, xf, 0);
}

void r2ChainShape::ComputeAABB(r2AABB* aabb, const r2Transform& xf, int32_t childIndex, bool includeRadius) const
{
    if (childIndex < 0 || childIndex >= GetChildCount())
    {
        // A child out of range still gets a defined box: a single point at the body's origin.
        CapsuleAABB(aabb, xf.p, xf.p, 0.0f);
        return;
    }
    CapsuleAABB(aabb, r2Mul(xf, m_Vertices[childIndex]), r2Mul(xf, m_Vertices[childIndex + 1]), includeRadius ? GetExtraRadius() : 0.0f);
}

void r2ChainShape::ComputeMass(r2MassData* massData, float) const
{
    massData->mass = 0.0f;
    massData->center.SetZero();
    massData->I = 0.0f;
    massData->area = 0.0f;
}

float r2ChainShape::GetExtraRadius() const
{
    return m_Radius <= r2ContactOffset() ? m_Radius : m_Radius - r2ContactOffset();
}
