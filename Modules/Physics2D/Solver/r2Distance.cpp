/*
 * Reduces each shape to a proxy, a short vertex list plus a radius, and measures the gap between
 * two proxies. r2Distance keeps a simplex of up to three vertex pairs. Each round shrinks it to
 * the part nearest the origin, then adds the pair lying furthest towards the origin, until the
 * origin is enclosed or no new pair turns up. The caller's cache is both input and output: its
 * indices seed the simplex and are overwritten at the end, so its count must be set, to 0 for a
 * first query. Radii come in only after the search, and r2TestOverlap is a single uncached query
 * with radii on.
 */
#include "Modules/Physics2D/Solver/r2Collision.h"

#include <cmath>

// Closest points by the simplex method on the Minkowski difference w = wB − wA
// of the two proxies, started from the last query's simplex.

void r2DistanceProxy::Set(const r2Shape* shape, int32_t index)
{
    // Circles and polygons are referenced in place, so the shape must outlive the proxy. Edges,
    // capsules and chain segments are copied into m_Buffer, and m_Vertices then points into the
    // proxy itself. The index matters only for chains.
    switch (shape->GetType())
    {
    case e_circle:
    {
        const r2CircleShape* circle = static_cast<const r2CircleShape*>(shape);
        m_Vertices = &circle->m_P;
        m_Count = 1;
        m_Radius = circle->m_Radius;
        break;
    }
    case e_edge:
    {
        const r2EdgeShape* edge = static_cast<const r2EdgeShape*>(shape);
        m_Buffer[0] = edge->m_Vertex1;
        m_Buffer[1] = edge->m_Vertex2;
        m_Vertices = m_Buffer;
        m_Count = 2;
        m_Radius = edge->m_Radius;
        break;
    }
    case e_capsule:
    {
        const r2CapsuleShape* capsule = static_cast<const r2CapsuleShape*>(shape);
        m_Buffer[0] = capsule->m_Vertex1;
        m_Buffer[1] = capsule->m_Vertex2;
        m_Vertices = m_Buffer;
        m_Count = 2;
        m_Radius = capsule->m_Radius;
        break;
    }
    case e_polygon:
    {
        const r2PolygonShape* polygon = static_cast<const r2PolygonShape*>(shape);
        m_Vertices = polygon->m_Vertices;
        m_Count = polygon->m_Count;
        m_Radius = polygon->m_Radius;
        break;
    }
    case e_chain:
        Set(static_cast<const r2ChainShape*>(shape), index);
        return;
    default:
        // Any other type becomes a single point at the local origin with the shape's radius, so
        // m_Count is still at least 1, as GetSupport needs.
        m_Vertices = m_Buffer;
        m_Buffer[0].SetZero();
        m_Count = 1;
        m_Radius = shape->m_Radius;
        break;
    }
}

void r2DistanceProxy::Set(const r2ChainShape* chain, int32_t index)
{
    m_Buffer[0] = chain->m_Vertices[index];
    // The segment after the last vertex closes the loop: with 4 vertices, index 3 gives the
    // segment from vertex 3 to vertex 0. The index must lie in [0, m_Count).
    m_Buffer[1] = index + 1 < chain->m_Count ? chain->m_Vertices[index + 1] : chain->m_Vertices[0];
    m_Vertices = m_Buffer;
    m_Count = 2;
    m_Radius = chain->m_Radius;
}

void r2DistanceProxy::Set(const r2Vec2* vertices, int32_t count, float radius)
{
    // The array is referenced and not copied, so it must stay alive and unmoved while the proxy is
    // used.
    m_Vertices = vertices;
    m_Count = count;
    m_Radius = radius;
}

// Linear scan for the vertex furthest along d, which must be in the proxy's local frame and need
// not be unit length. Vertex 0 is read unconditionally, so an empty proxy is not allowed. On a tie
// the lowest index wins, which keeps the answer repeatable for the duplicate test in r2Distance.
int32_t r2DistanceProxy::GetSupport(const r2Vec2& d) const
{
    int32_t bestIndex = 0;
    float bestValue = r2Dot(m_Vertices[0], d);
    for (int32_t i = 1; i < m_Count; ++i)
    {
        const float value = r2Dot(m_Vertices[i], d);
        if (value > bestValue)
        {
            bestIndex = i;
            bestValue = value;
        }
    }
    return bestIndex;
}

namespace
{
struct r2SimplexVertex
{
    r2Vec2 wA; // support point of proxy A
    r2Vec2 wB; // support point of proxy B
    r2Vec2 w;  // wB − wA
    float a;   // barycentric weight
    int32_t indexA;
    int32_t indexB;
};

struct r2Simplex
{
    void ReadCache(const r2SimplexCache* cache, const r2DistanceProxy* proxyA, const r2Transform& xfA, const r2DistanceProxy* proxyB,
                   const r2Transform& xfB)
    {
        // Only vertex indices are cached; the points are rebuilt under the current transforms. The
        // indices must therefore come from a query on proxies with the same vertices.
        m_Count = cache->count;
        r2SimplexVertex* vertices = &m_V1;
        for (int32_t i = 0; i < m_Count; ++i)
        {
            r2SimplexVertex* v = vertices + i;
            v->indexA = cache->indexA[i];
            v->indexB = cache->indexB[i];
            v->wA = r2Mul(xfA, proxyA->GetVertex(v->indexA));
            v->wB = r2Mul(xfB, proxyB->GetVertex(v->indexB));
            v->w = v->wB - v->wA;
            v->a = 0.0f;
        }

        // A simplex whose size changed much since it was cached is dropped.
        if (m_Count > 1)
        {
            // With a cached metric of 2, a new metric from 1 to 4 is kept. The epsilon test also
            // drops collapsed segments and triangles that are now flat or wound clockwise, whose
            // signed area is not positive.
            const float metric1 = cache->metric;
            const float metric2 = GetMetric();
            if (metric2 < 0.5f * metric1 || 2.0f * metric1 < metric2 || metric2 < r2::epsilon)
                m_Count = 0;
        }

        // Reached with an empty cache or a dropped simplex. Any vertex pair is a valid start, so
        // vertex 0 of each proxy is used.
        if (m_Count == 0)
        {
            r2SimplexVertex* v = vertices + 0;
            v->indexA = 0;
            v->indexB = 0;
            v->wA = r2Mul(xfA, proxyA->GetVertex(0));
            v->wB = r2Mul(xfB, proxyB->GetVertex(0));
            v->w = v->wB - v->wA;
            v->a = 1.0f;
            m_Count = 1;
        }
    }

    void WriteCache(r2SimplexCache* cache) const
    {
        cache->metric = GetMetric();
        cache->count = uint16_t(m_Count);
        const r2SimplexVertex* vertices = &m_V1;
        for (int32_t i = 0; i < m_Count; ++i)
        {
            // Indices are narrowed to 8 bits, so a proxy vertex index above 255 would not survive
            // the round trip.
            cache->indexA[i] = uint8_t(vertices[i].indexA);
            cache->indexB[i] = uint8_t(vertices[i].indexB);
        }
    }

    r2Vec2 GetSearchDirection() const
    {
        if (m_Count == 1)
            return -m_V1.w;
        const r2Vec2 e12 = m_V2.w - m_V1.w;
        // The result is perpendicular to the segment and not normalized. For w1 = (-1, 1) and e12
        // = (4, 0) the cross product is -4, so the direction is (0, -4), down towards the origin.
        const float sgn = r2Cross(e12, -m_V1.w);
        // The origin's side of the segment.
        return sgn > 0.0f ? r2Cross(1.0f, e12) : r2Cross(e12, 1.0f);
    }

    void GetWitnessPoints(r2Vec2* pA, r2Vec2* pB) const
    {
        // The weights that blend the w points to the one nearest the origin blend wA and wB to the
        // matching points on each proxy. A single vertex needs no weight, so the 0 that ReadCache
        // leaves there does no harm. For a triangle the blended w is the origin itself, so both
        // points coincide and the distance is exactly 0.
        switch (m_Count)
        {
        case 1:
            *pA = m_V1.wA;
            *pB = m_V1.wB;
            break;
        case 2:
            *pA = m_V1.a * m_V1.wA + m_V2.a * m_V2.wA;
            *pB = m_V1.a * m_V1.wB + m_V2.a * m_V2.wB;
            break;
        case 3:
            *pA = m_V1.a * m_V1.wA + m_V2.a * m_V2.wA + m_V3.a * m_V3.wA;
            *pB = *pA;
            break;
        default:
            pA->SetZero();
            pB->SetZero();
            break;
        }
    }

    float GetMetric() const
    {
        switch (m_Count)
        {
        case 2:
            return (m_V2.w - m_V1.w).Length();
        case 3:
            // Twice the signed area, positive for counter-clockwise order.
            return r2Cross(m_V2.w - m_V1.w, m_V3.w - m_V1.w);
        default:
            return 0.0f;
        }
    }

    // The closest point of the segment to the origin by its regions.
    void Solve2()
    {
        const r2Vec2 w1 = m_V1.w;
        const r2Vec2 w2 = m_V2.w;
        const r2Vec2 e12 = w2 - w1;

        // For w1 = (-1, 1) and w2 = (3, 1), d12_2 is 4 and d12_1 is 12, so the weights are 0.75
        // and 0.25 and the closest point is (0, 1). A value of 0 or less means the origin projects
        // beyond that end, and one vertex is enough.
        const float d12_2 = -r2Dot(w1, e12);
        if (d12_2 <= 0.0f)
        {
            m_V1.a = 1.0f;
            m_Count = 1;
            return;
        }
        const float d12_1 = r2Dot(w2, e12);
        if (d12_1 <= 0.0f)
        {
            m_V2.a = 1.0f;
            m_Count = 1;
            // The survivor must move to the first slot, because the vertices in use are always the
            // first m_Count.
            m_V1 = m_V2;
            return;
        }
        const float inverse = 1.0f / (d12_1 + d12_2);
        m_V1.a = d12_1 * inverse;
        m_V2.a = d12_2 * inverse;
        m_Count = 2;
    }

    // The closest point of the triangle to the origin by its regions.
    void Solve3()
    {
        const r2Vec2 w1 = m_V1.w;
        const r2Vec2 w2 = m_V2.w;
        const r2Vec2 w3 = m_V3.w;

        const r2Vec2 e12 = w2 - w1;
        const float d12_1 = r2Dot(w2, e12);
        const float d12_2 = -r2Dot(w1, e12);

        const r2Vec2 e13 = w3 - w1;
        const float d13_1 = r2Dot(w3, e13);
        const float d13_2 = -r2Dot(w1, e13);

        const r2Vec2 e23 = w3 - w2;
        const float d23_1 = r2Dot(w3, e23);
        const float d23_2 = -r2Dot(w2, e23);

        // Multiplying by n123 cancels the winding, so a d123 value of 0 or less means the origin
        // is on or beyond the edge opposite that vertex, whichever way the triangle is wound.
        const float n123 = r2Cross(e12, e13);
        const float d123_1 = n123 * r2Cross(w2, w3);
        const float d123_2 = n123 * r2Cross(w3, w1);
        const float d123_3 = n123 * r2Cross(w1, w2);

        if (d12_2 <= 0.0f && d13_2 <= 0.0f)
        {
            m_V1.a = 1.0f;
            m_Count = 1;
            return;
        }
        if (d12_1 > 0.0f && d12_2 > 0.0f && d123_3 <= 0.0f)
        {
            const float inverse = 1.0f / (d12_1 + d12_2);
            m_V1.a = d12_1 * inverse;
            m_V2.a = d12_2 * inverse;
            m_Count = 2;
            return;
        }
        if (d13_1 > 0.0f && d13_2 > 0.0f && d123_2 <= 0.0f)
        {
            const float inverse = 1.0f / (d13_1 + d13_2);
            m_V1.a = d13_1 * inverse;
            m_V3.a = d13_2 * inverse;
            m_Count = 2;
            m_V2 = m_V3;
            return;
        }
        if (d12_1 <= 0.0f && d23_2 <= 0.0f)
        {
            m_V2.a = 1.0f;
            m_Count = 1;
            m_V1 = m_V2;
            return;
        }
        if (d13_1 <= 0.0f && d23_1 <= 0.0f)
        {
            m_V3.a = 1.0f;
            m_Count = 1;
            m_V1 = m_V3;
            return;
        }
        if (d23_1 > 0.0f && d23_2 > 0.0f && d123_1 <= 0.0f)
        {
            const float inverse = 1.0f / (d23_1 + d23_2);
            m_V2.a = d23_1 * inverse;
            m_V3.a = d23_2 * inverse;
            m_Count = 2;
            m_V1 = m_V3;
            return;
        }
        // The three terms sum to n123 squared. For (-1, -1), (1, -1), (0, 1) they are 4, 4 and 8,
        // giving weights 0.25, 0.25 and 0.5, which blend to the origin.
        const float inverse = 1.0f / (d123_1 + d123_2 + d123_3);
        m_V1.a = d123_1 * inverse;
        m_V2.a = d123_2 * inverse;
        m_V3.a = d123_3 * inverse;
        m_Count = 3;
    }

    // These three must stay adjacent and in this order, since the cache methods and r2Distance
    // index them as an array from &m_V1.
    r2SimplexVertex m_V1, m_V2, m_V3;
    int32_t m_Count = 0;
};
} // namespace

void r2Distance(r2DistanceOutput* output, r2SimplexCache* cache, const r2DistanceInput* input)
{
    const r2DistanceProxy* proxyA = &input->proxyA;
    const r2DistanceProxy* proxyB = &input->proxyB;
    const r2Transform transformA = input->transformA;
    const r2Transform transformB = input->transformB;

    r2Simplex simplex;
    simplex.ReadCache(cache, proxyA, transformA, proxyB, transformB);

    r2SimplexVertex* vertices = &simplex.m_V1;
    constexpr int32_t kMaxIterations = 20;

    int32_t saveA[3], saveB[3];
    int32_t iteration = 0;
    while (iteration < kMaxIterations)
    {
        // Saved before the solve, which may discard vertices; comparing with the full earlier set
        // also catches a pair that was just dropped and would otherwise cycle back in.
        const int32_t saveCount = simplex.m_Count;
        for (int32_t i = 0; i < saveCount; ++i)
        {
            saveA[i] = vertices[i].indexA;
            saveB[i] = vertices[i].indexB;
        }

        switch (simplex.m_Count)
        {
        case 2:
            simplex.Solve2();
            break;
        case 3:
            simplex.Solve3();
            break;
        default:
            break;
        }

        // The origin lies in the triangle: overlap.
        if (simplex.m_Count == 3)
            break;

        const r2Vec2 d = simplex.GetSearchDirection();
        // A near-zero direction means the origin is practically on the single vertex, or the
        // segment has almost no length, so no useful support direction exists.
        if (d.LengthSquared() < r2::epsilonSquared)
            break;

        // At most two vertices remain here, so this slot is at most the third. It counts only once
        // m_Count is raised, so a duplicate is left out of the result.
        r2SimplexVertex* vertex = vertices + simplex.m_Count;
        // w = wB − wA reaches furthest along d when B's vertex is furthest along d and A's is
        // furthest along -d. The inverse rotations take the direction into each proxy's frame.
        vertex->indexA = proxyA->GetSupport(r2MulT(transformA.q, -d));
        vertex->wA = r2Mul(transformA, proxyA->GetVertex(vertex->indexA));
        vertex->indexB = proxyB->GetSupport(r2MulT(transformB.q, d));
        vertex->wB = r2Mul(transformB, proxyB->GetVertex(vertex->indexB));
        vertex->w = vertex->wB - vertex->wA;

        ++iteration;

        // A support point seen before: no further progress.
        bool duplicate = false;
        for (int32_t i = 0; i < saveCount; ++i)
        {
            if (vertex->indexA == saveA[i] && vertex->indexB == saveB[i])
            {
                duplicate = true;
                break;
            }
        }
        if (duplicate)
            break;
        ++simplex.m_Count;
    }

    simplex.GetWitnessPoints(&output->pointA, &output->pointB);
    output->distance = (output->pointB - output->pointA).Length();
    output->iterations = iteration;
    simplex.WriteCache(cache);

    if (input->useRadii)
    {
        const float rA = proxyA->m_Radius;
        const float rB = proxyB->m_Radius;
        // With cores 5 apart and radii 1 and 2, the distance becomes 2 and the points move 1 and 2
        // towards each other onto the rounded surfaces.
        if (output->distance > rA + rB && output->distance > r2::epsilon)
        {
            output->distance -= rA + rB;
            r2Vec2 normal = output->pointB - output->pointA;
            normal.Normalize();
            output->pointA += rA * normal;
            output->pointB -= rB * normal;
        }
        else
        {
            // The rounded shapes touch or overlap: the distance is reported as 0, never as a
            // negative depth, and both points become the midpoint.
            const r2Vec2 p = 0.5f * (output->pointA + output->pointB);
            output->pointA = p;
            output->pointB = p;
            output->distance = 0.0f;
        }
    }
}

bool r2TestOverlap(const r2Shape* shapeA, int32_t indexA, const r2Shape* shapeB, int32_t indexB, const r2Transform& xfA,
                   const r2Transform& xfB)
{
    r2DistanceInput input;
    input.proxyA.Set(shapeA, indexA);
    input.proxyB.Set(shapeB, indexB);
    input.transformA = xfA;
    input.transformB = xfB;
    input.useRadii = true;

    r2SimplexCache cache;
    // A zero count makes ReadCache ignore the other cache fields, which are not set here.
    cache.count = 0;
    r2DistanceOutput output;
    r2Distance(&output, &cache, &input);
    return output.distance < 10.0f * r2::epsilon;
}
