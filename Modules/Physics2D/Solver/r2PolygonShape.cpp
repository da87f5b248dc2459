/*
 * Builds convex polygons and answers point, ray, bounds and mass queries about them. Set welds
 * close points, wraps them into a counter-clockwise hull and derives outward unit normals and the
 * centroid; the queries depend on that winding and on normal i belonging to the edge from vertex i
 * to the next. Input that cannot form a hull becomes a default box, while SetAsSegment stores a
 * two-vertex shape without area. The radius chooses between a sharp polygon and a rounded one in
 * the point and ray tests.
 */
#include <cmath>

#include "Modules/Physics2D/Solver/r2BlockAllocator.h"
#include "Modules/Physics2D/Solver/r2Shapes.h"

namespace
{
constexpr float kWeldDistanceSquared = 6.25e-6f; // 0.0025²

// The fallback for unusable input: a 2 by 2 box around the origin, wound counter-clockwise like
// the hulls from Set. The radius is left as it was.
void SetAsDefaultBox(r2PolygonShape* polygon)
{
    polygon->m_Count = 4;
    polygon->m_Vertices[0] = r2Vec2(-1.0f, -1.0f);
    polygon->m_Vertices[1] = r2Vec2(1.0f, -1.0f);
    polygon->m_Vertices[2] = r2Vec2(1.0f, 1.0f);
    polygon->m_Vertices[3] = r2Vec2(-1.0f, 1.0f);
    polygon->m_Normals[0] = r2Vec2(0.0f, -1.0f);
    polygon->m_Normals[1] = r2Vec2(1.0f, 0.0f);
    polygon->m_Normals[2] = r2Vec2(0.0f, 1.0f);
    polygon->m_Normals[3] = r2Vec2(-1.0f, 0.0f);
    polygon->m_Centroid = r2Vec2(0.0f, 0.0f);
}

// The area centroid by a fan about the vertices' average; a hull without area
// (a segment) answers that average (docs/decisions/modules-physics2d-solver.md#a-polygon-without-area-has-its).
r2Vec2 ComputeCentroid(const r2Vec2* vertices, int32_t count)
{
    r2Vec2 s(0.0f, 0.0f);
    for (int32_t i = 0; i < count; ++i)
        s += vertices[i];
    s *= 1.0f / float(count);

    r2Vec2 sum(0.0f, 0.0f);
    float area = 0.0f;
    constexpr float kInv3 = 1.0f / 3.0f;
    for (int32_t i = 0; i < count; ++i)
    {
        const r2Vec2 p2 = vertices[i];
        const r2Vec2 p3 = vertices[i + 1 < count ? i + 1 : 0];
        // Triangle areas are signed, so counter-clockwise hulls add positive parts. For (0,0),
        // (3,0), (0,3) the average is (1,1), each of the three triangles has area 1.5, and the
        // weighted sum divided by 4.5 gives (1,1) again.
        const float triangleArea = 0.5f * r2Cross(p2 - s, p3 - s);
        area += triangleArea;
        sum += (triangleArea * kInv3) * (s + p2 + p3);
    }
    area = std::fabs(area);
    // Dividing by a vanishing area would blow up, so a flat hull returns the plain average.
    if (area < r2::epsilon)
        return s;
    return (1.0f / area) * sum;
}

} // namespace

void r2PolygonShape::Set(const r2Vec2* points, int32_t count)
{
    if (count < 3)
    {
        SetAsDefaultBox(this);
        return;
    }

    // Points past the capacity are ignored, which also bounds the two local arrays.
    const int32_t n = count < r2::maxPolygonVertices ? count : r2::maxPolygonVertices;
    r2Vec2 candidates[r2::maxPolygonVertices];
    int32_t candidateCount = 0;
    for (int32_t i = 0; i < n; ++i)
    {
        bool unique = true;
        for (int32_t j = 0; j < candidateCount; ++j)
        {
            // The first of two close points is kept. Points 0.002 apart weld (4e-6 is below the
            // threshold); points 0.003 apart (9e-6) both stay. Without this, near-zero edges would
            // yield unreliable normals.
            if (r2DistanceSquared(points[i], candidates[j]) < kWeldDistanceSquared)
            {
                unique = false;
                break;
            }
        }
        if (unique)
            candidates[candidateCount++] = points[i];
    }
    if (candidateCount < 3)
    {
        SetAsDefaultBox(this);
        return;
    }

    // Gift wrapping from the rightmost point (the lowest of equals).
    int32_t start = 0;
    // An extreme point is certain to be a hull corner, so the wrapping can end when it comes back
    // to it.
    for (int32_t i = 1; i < candidateCount; ++i)
    {
        const float x = candidates[i].x;
        if (x > candidates[start].x || (x == candidates[start].x && candidates[i].y < candidates[start].y))
            start = i;
    }

    int32_t hull[r2::maxPolygonVertices];
    int32_t hullCount = 0;
    int32_t hullPoint = start;
    for (;;)
    {
        if (hullCount == candidateCount)
        {
            // Wrapping that does not close within the candidates (rounding on
            // near-collinear input) falls back to the defined box.
            SetAsDefaultBox(this);
            return;
        }
        hull[hullCount] = hullPoint;

        int32_t next = 0;
        for (int32_t j = 1; j < candidateCount; ++j)
        {
            // The current corner cannot be its own successor; its zero-length edge would make
            // every cross product 0.
            if (next == hullPoint)
            {
                next = j;
                continue;
            }
            const r2Vec2 r = candidates[next] - candidates[hull[hullCount]];
            const r2Vec2 v = candidates[j] - candidates[hull[hullCount]];
            const float c = r2Cross(r, v);
            // A negative cross product puts j to the right of the best edge so far. Taking it
            // leaves the other candidates on the left, which gives the counter-clockwise order.
            if (c < 0.0f)
                next = j;
            // On a straight line the farther point wins, so middle points drop out: from (0,0),
            // the point (2,0) replaces (1,0).
            if (c == 0.0f && v.LengthSquared() > r.LengthSquared())
                next = j;
        }
        ++hullCount;
        hullPoint = next;
        if (next == start)
            break;
    }

    m_Count = hullCount;
    for (int32_t i = 0; i < hullCount; ++i)
        m_Vertices[i] = candidates[hull[i]];
    for (int32_t i = 0; i < hullCount; ++i)
    {
        const r2Vec2 edge = m_Vertices[i + 1 < hullCount ? i + 1 : 0] - m_Vertices[i];
        // Turning a counter-clockwise edge clockwise points it outward: the bottom edge (2,0)
        // becomes (0,-2), then (0,-1) after normalizing.
        m_Normals[i] = r2Cross(edge, 1.0f);
        m_Normals[i].Normalize();
    }
    m_Centroid = ComputeCentroid(m_Vertices, hullCount);
}

void r2PolygonShape::SetAsSegment(const r2Vec2& a, const r2Vec2& b)
{
    // The two vertices form a closed loop of two edges with opposite normals, so loops over edges
    // work on a segment too. For a = (0,0) and b = (2,0) the normals are (0,-1) and (0,1).
    m_Count = 2;
    m_Vertices[0] = a;
    m_Vertices[1] = b;
    m_Centroid = 0.5f * (a + b);
    m_Normals[0] = r2Vec2(b.y - a.y, -(b.x - a.x));
    m_Normals[0].Normalize();
    m_Normals[1] = -m_Normals[0];
}

r2Shape* r2PolygonShape::Clone(r2BlockAllocator* allocator) const
{
    // The storage comes from the allocator, so the clone must go back there and not through
    // delete. Placement new constructs the object before the assignment copies vertices, normals
    // and radius.
    void* memory = allocator->Allocate(int32_t(sizeof(r2PolygonShape)));
    r2PolygonShape* clone = new (memory) r2PolygonShape;
    *clone = *this;
    return clone;
}

bool r2PolygonShape::TestPoint(const r2Transform& xf, const r2Vec2& p) const
{
    const r2Vec2 local = r2MulT(xf, p);
    const float contactOffset = r2ContactOffset();
    if (m_Radius <= contactOffset)
    {
        for (int32_t i = 0; i < m_Count; ++i)
        {
            // Being in front of one edge is enough to be outside; a point exactly on an edge
            // counts as inside.
            if (r2Dot(m_Normals[i], local - m_Vertices[i]) > 0.0f)
                return false;
        }
        return true;
    }

    // Outside the core, the point is inside when its nearest edge is within
    // the rounding. Near an obtuse corner the first edge it lies outside of
    // need not be the nearest one (docs/decisions/modules-physics2d-solver.md#a-rounded-polygon-tests-points-against).
    bool outside = false;
    for (int32_t i = 0; i < m_Count && !outside; ++i)
        outside = r2Dot(m_Normals[i], local - m_Vertices[i]) > 0.0f;
    if (!outside)
        return true;
    const float rounding = m_Radius - contactOffset;
    for (int32_t i = 0; i < m_Count; ++i)
    {
        const r2Vec2 closest = r2ClosestPointOnSegment(m_Vertices[i], m_Vertices[i + 1 < m_Count ? i + 1 : 0], local);
        if (r2DistanceSquared(closest, local) <= rounding * rounding)
            return true;
    }
    return false;
}

bool r2PolygonShape::RayCast(r2RayCastOutput* output, const r2RayCastInput& input, const r2Transform& xf, int32_t) const
{
    const float contactOffset = r2ContactOffset();
    if (m_Radius > contactOffset)
    {
        const float rounding = m_Radius - contactOffset;
        float best = input.maxFraction;
        bool hit = false;
        for (int32_t i = 0; i < m_Count; ++i)
        {
            r2RayCastInput edgeInput = input;
            // Each edge is cast as a capsule in world space, and the ray is shortened to the
            // nearest hit so far, so a later edge replaces the result only when it is closer.
            edgeInput.maxFraction = best;
            r2RayCastOutput edgeOutput;
            const r2Vec2 w1 = r2Mul(xf, m_Vertices[i]);
            const r2Vec2 w2 = r2Mul(xf, m_Vertices[i + 1 < m_Count ? i + 1 : 0]);
            if (r2RayCastCapsule(&edgeOutput, edgeInput, w1, w2, rounding) && edgeOutput.fraction < best)
            {
                best = edgeOutput.fraction;
                *output = edgeOutput;
                hit = true;
            }
        }
        return hit;
    }

    // Moving the ray into the polygon's frame lets the stored vertices and normals be used
    // unchanged. The ray is then clipped against each edge's half-plane, narrowing the interval
    // from lower to upper.
    const r2Vec2 p1 = r2MulT(xf.q, input.p1 - xf.p);
    const r2Vec2 p2 = r2MulT(xf.q, input.p2 - xf.p);
    const r2Vec2 d = p2 - p1;
    float lower = 0.0f;
    float upper = input.maxFraction;
    int32_t index = -1;
    for (int32_t i = 0; i < m_Count; ++i)
    {
        // p = p1 + a·d; dot(normal, p − v) = 0
        const float numerator = r2Dot(m_Normals[i], m_Vertices[i] - p1);
        const float denominator = r2Dot(m_Normals[i], d);
        if (denominator == 0.0f)
        {
            // A ray parallel to an edge and in front of it can never enter.
            if (numerator < 0.0f)
                return false;
        }
        else if (denominator < 0.0f && numerator < lower * denominator)
        {
            // The ray enters through this edge. Comparing products avoids dividing first; the
            // denominator is negative, which flips the comparison. On the default box, a ray from
            // (-3,0) to (3,0) gives -2 / -6, so it enters at 1/3 and leaves at 2/3.
            lower = numerator / denominator;
            index = i;
        }
        else if (denominator > 0.0f && numerator < upper * denominator)
        {
            upper = numerator / denominator;
        }
        if (upper < lower)
            return false;
    }
    // No entering edge was found, as when the ray starts inside, so there is no hit and the output
    // stays untouched.
    if (index < 0)
        return false;
    output->fraction = lower;
    output->normal = r2Mul(xf.q, m_Normals[index]);
    return true;
}

void r2PolygonShape::ComputeAABB(r2AABB* aabb, const r2Transform& xf, int32_t, bool includeRadius) const
{
    // The box grows from the first vertex, so the polygon must already have one.
    r2Vec2 lower = r2Mul(xf, m_Vertices[0]);
    r2Vec2 upper = lower;
    for (int32_t i = 1; i < m_Count; ++i)
    {
        const r2Vec2 v = r2Mul(xf, m_Vertices[i]);
        lower = r2Min(lower, v);
        upper = r2Max(upper, v);
    }
    if (includeRadius)
    {
        const float extra = GetExtraRadius();
        const r2Vec2 r(extra, extra);
        lower -= r;
        upper += r;
    }
    aabb->lowerBound = lower;
    aabb->upperBound = upper;
}

void r2PolygonShape::ComputeMass(r2MassData* massData, float density) const
{
    if (m_Count < 1)
    {
        // A polygon never set has no vertices and no mass.
        *massData = r2MassData();
        return;
    }
    r2Vec2 s(0.0f, 0.0f);
    for (int32_t i = 0; i < m_Count; ++i)
        s += m_Vertices[i];
    s *= 1.0f / float(m_Count);

    r2Vec2 center(0.0f, 0.0f);
    float area = 0.0f;
    float I = 0.0f;
    constexpr float kInv3 = 1.0f / 3.0f;
    for (int32_t i = 0; i < m_Count; ++i)
    {
        // Working relative to the vertices' average keeps the numbers small for polygons far from
        // their origin.
        const r2Vec2 e1 = m_Vertices[i] - s;
        const r2Vec2 e2 = m_Vertices[i + 1 < m_Count ? i + 1 : 0] - s;
        const float D = r2Cross(e1, e2);
        const float triangleArea = 0.5f * D;
        area += triangleArea;
        center += (triangleArea * kInv3) * (e1 + e2);
        const float intx2 = e1.x * e1.x + e2.x * e1.x + e2.x * e2.x;
        const float inty2 = e1.y * e1.y + e2.y * e1.y + e2.y * e2.y;
        // Adds the triangle's second moment about s. The default box sums to an area of 4 and a
        // moment of 8/3.
        I += (0.083333336f * D) * (intx2 + inty2);
    }

    area = std::fabs(area);
    if (area < r2::epsilon)
    {
        // A segment or collinear hull: no mass (docs/decisions/modules-physics2d-solver.md#a-polygon-without-area-has-its).
        massData->mass = 0.0f;
        massData->center = s;
        massData->I = 0.0f;
        massData->area = 0.0f;
        return;
    }
    massData->mass = density * area;
    const r2Vec2 offset = (1.0f / area) * center;
    massData->center = s + offset;
    massData->I = density * I + massData->mass * (r2Dot(massData->center, massData->center) - r2Dot(offset, offset));
    massData->area = area;
}

float r2PolygonShape::GetExtraRadius() const
{
    // A radius up to the contact offset counts whole; a larger one counts only for the part beyond
    // it, the same rounding the point and ray tests use.
    return m_Radius <= r2ContactOffset() ? m_Radius : m_Radius - r2ContactOffset();
}
