/*
 * Builds the contact manifold of a circle against another circle, a polygon or an edge. Each
 * function zeroes pointCount first, so an early return means no contact, and otherwise it leaves
 * exactly one point. Shape A's data is stored in A's frame and the circle centre in B's frame. The
 * polygon and edge tests first take the centre into A's frame, then pick the nearest feature, a
 * face or a vertex.
 */
#include "Modules/Physics2D/Solver/r2Collision.h"

void r2CollideCircles(r2Manifold* manifold, const r2CircleShape* circleA, const r2Transform& xfA, const r2CircleShape* circleB,
                      const r2Transform& xfB)
{
    manifold->pointCount = 0;
    const r2Vec2 pA = r2Mul(xfA, circleA->m_P);
    const r2Vec2 pB = r2Mul(xfB, circleB->m_P);
    const float radius = circleA->m_Radius + circleB->m_Radius;
    // Squared lengths avoid a square root; circles that just touch still count as a contact.
    if (r2DistanceSquared(pA, pB) > radius * radius)
        return;

    manifold->type = r2Manifold::e_circles;
    manifold->localPoint = circleA->m_P;
    manifold->localNormal.SetZero();
    manifold->pointCount = 1;
    manifold->points[0].localPoint = circleB->m_P;
    manifold->points[0].id.SetKey(0);
}

void r2CollidePolygonAndCircle(r2Manifold* manifold, const r2PolygonShape* polygonA, const r2Transform& xfA, const r2CircleShape* circleB,
                               const r2Transform& xfB)
{
    manifold->pointCount = 0;
    // The circle centre in the polygon's frame.
    const r2Vec2 c = r2MulT(xfA, r2Mul(xfB, circleB->m_P));
    const float radius = polygonA->m_Radius + circleB->m_Radius;
    const int32_t count = polygonA->m_Count;
    const r2Vec2* vertices = polygonA->m_Vertices;
    const r2Vec2* normals = polygonA->m_Normals;

    int32_t normalIndex = 0;
    float separation = -3.402823466e+38f;
    for (int32_t i = 0; i < count; ++i)
    {
        const float s = r2Dot(normals[i], c - vertices[i]);
        // One face farther away than both radii separates the shapes, whatever the other faces
        // say.
        if (s > radius)
            return;
        if (s > separation)
        {
            separation = s;
            normalIndex = i;
        }
    }

    const r2Vec2 v1 = vertices[normalIndex];
    const r2Vec2 v2 = vertices[normalIndex + 1 < count ? normalIndex + 1 : 0];

    auto finish = [&](const r2Vec2& localNormal, const r2Vec2& localPoint)
    {
        manifold->pointCount = 1;
        manifold->type = r2Manifold::e_faceA;
        manifold->localNormal = localNormal;
        manifold->localPoint = localPoint;
        manifold->points[0].localPoint = circleB->m_P;
        manifold->points[0].id.SetKey(0);
    };

    // Past this test the centre is at least epsilon outside a face, so the vertex normals below
    // are never taken from a zero vector.
    if (separation < r2::epsilon)
    {
        // The centre is inside: the face of largest separation.
        finish(normals[normalIndex], 0.5f * (v1 + v2));
        return;
    }

    // The centre lies beyond the v1 end of the face. On a box with corners at ±1 and c at (1.3,
    // 1.4), the top face wins with 0.4, v1 is (1, 1) and the dot is -0.6, so the distance 0.5 to
    // the corner decides and the normal is (0.6, 0.8).
    if (r2Dot(c - v1, v2 - v1) <= 0.0f)
    {
        if (r2DistanceSquared(c, v1) > radius * radius)
            return;
        r2Vec2 normal = c - v1;
        normal.Normalize();
        finish(normal, v1);
        return;
    }
    if (r2Dot(c - v2, v1 - v2) <= 0.0f)
    {
        if (r2DistanceSquared(c, v2) > radius * radius)
            return;
        r2Vec2 normal = c - v2;
        normal.Normalize();
        finish(normal, v2);
        return;
    }
    const r2Vec2 faceCenter = 0.5f * (v1 + v2);
    if (r2Dot(c - faceCenter, normals[normalIndex]) > radius)
        return;
    finish(normals[normalIndex], faceCenter);
}

void r2CollideEdgeAndCircle(r2Manifold* manifold, const r2EdgeShape* edgeA, const r2Transform& xfA, const r2CircleShape* circleB,
                            const r2Transform& xfB)
{
    manifold->pointCount = 0;
    const r2Vec2 Q = r2MulT(xfA, r2Mul(xfB, circleB->m_P));
    const r2Vec2 A = edgeA->m_Vertex1;
    const r2Vec2 B = edgeA->m_Vertex2;
    const r2Vec2 e = B - A;
    // Unscaled weights of A and B for the point nearest to Q; they add up to the squared edge
    // length. For A (0, 0), B (4, 0) and Q (1, 0.5), u is 12 and v is 4, so P becomes (12A + 4B) /
    // 16 = (1, 0).
    const float u = r2Dot(e, B - Q);
    const float v = r2Dot(e, Q - A);
    const float radius = edgeA->m_Radius + circleB->m_Radius;

    r2ContactFeature cf;
    cf.indexB = 0;
    cf.typeB = r2ContactFeature::e_vertex;

    // Captures cf by reference, so each region must set indexA and typeA before calling it.
    auto finish = [&](r2Manifold::Type type, const r2Vec2& localNormal, const r2Vec2& localPoint)
    {
        manifold->pointCount = 1;
        manifold->type = type;
        manifold->localNormal = localNormal;
        manifold->localPoint = localPoint;
        manifold->points[0].id = cf;
        manifold->points[0].localPoint = circleB->m_P;
    };

    // Region A: the circle is past vertex 1.
    if (v <= 0.0f)
    {
        if (r2DistanceSquared(Q, A) > radius * radius)
            return;
        // With a neighbour before, the circle there belongs to that edge.
        if (edgeA->m_HasVertex0 && r2Dot(A - edgeA->m_Vertex0, A - Q) > 0.0f)
            return;
        cf.indexA = 0;
        cf.typeA = r2ContactFeature::e_vertex;
        finish(r2Manifold::e_circles, r2Vec2(0.0f, 0.0f), A);
        return;
    }

    // Region B: past vertex 2.
    if (u <= 0.0f)
    {
        if (r2DistanceSquared(Q, B) > radius * radius)
            return;
        // The same rule at the other end: the circle is left to the next edge when it lies on that
        // edge's side of the joint.
        if (edgeA->m_HasVertex3 && r2Dot(edgeA->m_Vertex3 - B, Q - B) > 0.0f)
            return;
        cf.indexA = 1;
        cf.typeA = r2ContactFeature::e_vertex;
        finish(r2Manifold::e_circles, r2Vec2(0.0f, 0.0f), B);
        return;
    }

    // Region AB: the face.
    const float den = r2Dot(e, e);
    // The division is by a positive number: an edge with equal ends gives v = 0 and has already
    // returned in region A.
    const r2Vec2 P = (1.0f / den) * (u * A + v * B);
    if (r2DistanceSquared(Q, P) > radius * radius)
        return;
    r2Vec2 n(-e.y, e.x);
    // The edge collides from both sides, so the normal is turned towards the circle; a centre
    // exactly on the line keeps the unturned one.
    if (r2Dot(n, Q - A) < 0.0f)
        n = -n;
    n.Normalize();
    cf.indexA = 0;
    cf.typeA = r2ContactFeature::e_face;
    finish(r2Manifold::e_faceA, n, A);
}
