/*
 * Builds contact manifolds between two convex polygons and turns finished manifolds into
 * world-space points. Both collide routines begin with the same search: the face with the larger
 * separation becomes the reference face, and the other polygon's most opposed edge is clipped to
 * that face's sides. The thin routine stops there, while the rounded one falls back to a single
 * corner-to-corner point when clipping yields nothing. ReferenceFace carries the search result
 * into the clipping, and its flip flag decides how results are written back in terms of shapes A
 * and B.
 */
#include "Modules/Physics2D/Solver/r2Collision.h"

namespace
{
// Steps round a closed ring of vertices: index 3 of 4 gives 0. A two-vertex polygon therefore has
// two edges, 0 to 1 and 1 back to 0.
int32_t Next(int32_t i, int32_t count)
{
    return i + 1 < count ? i + 1 : 0;
}

void SwapFeature(r2ContactFeature* id)
{
    // The copy is needed because indexA and typeA are overwritten before their old values are
    // read.
    const r2ContactFeature cf = *id;
    id->indexA = cf.indexB;
    id->indexB = cf.indexA;
    id->typeA = cf.typeB;
    id->typeB = cf.typeA;
}

// The face of poly1 whose smallest separation from poly2's vertices is
// largest (the first on ties), with that separation; computed in poly1's frame.
float FindMaxSeparation(int32_t* edgeIndex, const r2PolygonShape* poly1, const r2Transform& xf1, const r2PolygonShape* poly2,
                        const r2Transform& xf2)
{
    // Maps poly2's frame straight into poly1's, so each vertex is transformed once and not again
    // for each face.
    const r2Transform xf = r2MulT(xf1, xf2);
    r2Vec2 v2[r2::maxPolygonVertices];
    for (int32_t j = 0; j < poly2->m_Count; ++j)
        v2[j] = r2Mul(xf, poly2->m_Vertices[j]);

    int32_t bestIndex = 0;
    // Starts below any real separation: overlapping polygons have only negative ones, so starting
    // from 0 would select no face.
    float maxSeparation = -3.402823466e+38f;
    for (int32_t i = 0; i < poly1->m_Count; ++i)
    {
        const r2Vec2 n = poly1->m_Normals[i];
        const r2Vec2 v1 = poly1->m_Vertices[i];
        float si = 3.402823466e+38f;
        for (int32_t j = 0; j < poly2->m_Count; ++j)
        {
            const float sij = r2Dot(n, v2[j] - v1);
            if (sij < si)
                si = sij;
        }
        // Two aligned unit squares centred 0.9 apart along x: the face looking at the other square
        // gives 0.4 - 0.5 = -0.1, the two side faces -1 and the far face -1.9, so -0.1 is the
        // result.
        if (si > maxSeparation)
        {
            maxSeparation = si;
            bestIndex = i;
        }
    }
    *edgeIndex = bestIndex;
    return maxSeparation;
}

// The edge of poly2 most anti-parallel to poly1's reference normal (the later
// on ties), as two world vertices.
void FindIncidentEdge(r2ClipVertex c[2], const r2PolygonShape* poly1, const r2Transform& xf1, int32_t edge1, const r2PolygonShape* poly2,
                      const r2Transform& xf2)
{
    // Brings the one reference normal into poly2's frame, which saves rotating each of poly2's
    // normals.
    const r2Vec2 normal1 = r2MulT(xf2.q, r2Mul(xf1.q, poly1->m_Normals[edge1]));
    int32_t index = 0;
    float minDot = 3.402823466e+38f;
    for (int32_t i = 0; i < poly2->m_Count; ++i)
    {
        const float dot = r2Dot(normal1, poly2->m_Normals[i]);
        if (dot <= minDot)
        {
            minDot = dot;
            index = i;
        }
    }
    const int32_t i1 = index;
    const int32_t i2 = Next(i1, poly2->m_Count);

    c[0].v = r2Mul(xf2, poly2->m_Vertices[i1]);
    // In these ids A stands for the reference polygon and B for the incident one, whichever shapes
    // they are; StoreClipPoints swaps them when flipped. The casts keep only the low 8 bits of an
    // index.
    c[0].id.indexA = uint8_t(edge1);
    c[0].id.indexB = uint8_t(i1);
    c[0].id.typeA = r2ContactFeature::e_face;
    c[0].id.typeB = r2ContactFeature::e_vertex;

    c[1].v = r2Mul(xf2, poly2->m_Vertices[i2]);
    c[1].id.indexA = uint8_t(edge1);
    c[1].id.indexB = uint8_t(i2);
    c[1].id.typeA = r2ContactFeature::e_face;
    c[1].id.typeB = r2ContactFeature::e_vertex;
}

// What both polygon routines share: the separating axes, the reference and
// incident polygons and the reference face.
struct ReferenceFace
{
    const r2PolygonShape* poly1;
    const r2PolygonShape* poly2;
    r2Transform xf1;
    r2Transform xf2;
    // True when poly1 is shape B, so ids and local points must be exchanged before they reach the
    // manifold.
    bool flip;
    // Ends of the reference edge as vertex indices of poly1; they also serve as index A of points
    // cut at that end.
    int32_t iv1;
    int32_t iv2;
    r2Vec2 v11;
    r2Vec2 v12;
    r2Vec2 tangent;
    r2Vec2 normal;
    r2Vec2 localNormal;
    r2Vec2 planePoint;
    // Position of the face's plane along the world normal: subtracting it from a point's dot
    // product with the normal gives the point's height above the face.
    float frontOffset;
    r2ClipVertex incidentEdge[2];
};

// False when a separating axis keeps the polygons farther apart than radius.
bool FindReferenceFace(ReferenceFace* face, r2Manifold* manifold, const r2PolygonShape* polyA, const r2Transform& xfA,
                       const r2PolygonShape* polyB, const r2Transform& xfB, float radius)
{
    int32_t edgeA = 0;
    const float separationA = FindMaxSeparation(&edgeA, polyA, xfA, polyB, xfB);
    // One axis with a gap wider than the summed radii already rules out contact, so the second
    // search is skipped.
    if (separationA > radius)
        return false;
    int32_t edgeB = 0;
    const float separationB = FindMaxSeparation(&edgeB, polyB, xfB, polyA, xfA);
    if (separationB > radius)
        return false;

    int32_t edge1;
    constexpr float kTolerance = 0.1f * r2::linearSlop;
    // B must win by more than the tolerance, so near-equal separations keep A as reference.
    // Without this margin rounding could switch the reference face from one update to the next,
    // changing the ids by which r2Contact::Update carries impulses over.
    if (separationB > separationA + kTolerance)
    {
        face->poly1 = polyB;
        face->poly2 = polyA;
        face->xf1 = xfB;
        face->xf2 = xfA;
        edge1 = edgeB;
        manifold->type = r2Manifold::e_faceB;
        face->flip = true;
    }
    else
    {
        face->poly1 = polyA;
        face->poly2 = polyB;
        face->xf1 = xfA;
        face->xf2 = xfB;
        edge1 = edgeA;
        manifold->type = r2Manifold::e_faceA;
        face->flip = false;
    }

    FindIncidentEdge(face->incidentEdge, face->poly1, face->xf1, edge1, face->poly2, face->xf2);

    const int32_t count1 = face->poly1->m_Count;
    face->iv1 = edge1;
    face->iv2 = Next(edge1, count1);
    r2Vec2 v11 = face->poly1->m_Vertices[face->iv1];
    r2Vec2 v12 = face->poly1->m_Vertices[face->iv2];

    r2Vec2 localTangent = v12 - v11;
    localTangent.Normalize();
    // The normal and the edge's midpoint stay in poly1's frame, so r2WorldManifold::Initialize can
    // rebuild the face plane from whatever transforms it is given.
    face->localNormal = r2Cross(localTangent, 1.0f);
    face->planePoint = 0.5f * (v11 + v12);
    face->tangent = r2Mul(face->xf1.q, localTangent);
    face->normal = r2Cross(face->tangent, 1.0f);
    face->v11 = r2Mul(face->xf1, v11);
    face->v12 = r2Mul(face->xf1, v12);
    face->frontOffset = r2Dot(face->normal, face->v11);
    return true;
}

// Stores the clip points within radius of the reference face; answers how many.
int32_t StoreClipPoints(r2Manifold* manifold, const ReferenceFace& face, const r2ClipVertex clipPoints[2], float radius)
{
    int32_t pointCount = 0;
    for (int32_t i = 0; i < r2::maxManifoldPoints; ++i)
    {
        // Measured between the bare polygons, without their radii, which is why it is compared
        // with the summed radius and may be positive for a kept point.
        const float separation = r2Dot(face.normal, clipPoints[i].v) - face.frontOffset;
        if (separation <= radius)
        {
            r2ManifoldPoint* cp = manifold->points + pointCount;
            // Kept points are packed from the front and stored in the incident polygon's frame.
            // Impulses are left alone here; r2Contact::Update sets them afterwards.
            cp->localPoint = r2MulT(face.xf2, clipPoints[i].v);
            cp->id = clipPoints[i].id;
            if (face.flip)
                SwapFeature(&cp->id);
            ++pointCount;
        }
    }
    manifold->pointCount = pointCount;
    return pointCount;
}
} // namespace

// The two arrays must be distinct: when vIn[0] is dropped, vIn[1] goes into vOut[0], and vIn[0] is
// still read for the crossing point. The result is 2 for a segment inside or crossing, 0 for one
// outside, and 1 when one end lies exactly on the line and the other outside.
int32_t r2ClipSegmentToLine(r2ClipVertex vOut[2], const r2ClipVertex vIn[2], const r2Vec2& normal, float offset, int32_t vertexIndexA)
{
    int32_t count = 0;
    const float distance0 = r2Dot(normal, vIn[0].v) - offset;
    const float distance1 = r2Dot(normal, vIn[1].v) - offset;
    if (distance0 <= 0.0f)
        vOut[count++] = vIn[0];
    if (distance1 <= 0.0f)
        vOut[count++] = vIn[1];
    // Opposite signs mean exactly one end was kept, so the crossing point makes two. Distances -1
    // and 3 give interp = -1 / (-1 - 3) = 0.25, a quarter of the way from vIn[0].
    if (distance0 * distance1 < 0.0f)
    {
        const float interp = distance0 / (distance0 - distance1);
        vOut[count].v = vIn[0].v + interp * (vIn[1].v - vIn[0].v);
        vOut[count].id.indexA = uint8_t(vertexIndexA);
        vOut[count].id.indexB = vIn[0].id.indexB;
        vOut[count].id.typeA = r2ContactFeature::e_vertex;
        vOut[count].id.typeB = r2ContactFeature::e_face;
        ++count;
    }
    return count;
}

void r2CollidePolygons(r2Manifold* manifold, const r2PolygonShape* polyA, const r2Transform& xfA, const r2PolygonShape* polyB,
                       const r2Transform& xfB)
{
    manifold->pointCount = 0;
    const float radius = polyA->m_Radius + polyB->m_Radius;
    ReferenceFace face;
    if (!FindReferenceFace(&face, manifold, polyA, xfA, polyB, xfB, radius))
        return;

    // Both side lines are pushed outwards by the radius: with ends at 0 and 1 along the tangent
    // and a radius of 0.02, the span from -0.02 to 1.02 survives.
    const float sideOffset1 = -r2Dot(face.tangent, face.v11) + radius;
    const float sideOffset2 = r2Dot(face.tangent, face.v12) + radius;

    r2ClipVertex clipPoints1[2];
    r2ClipVertex clipPoints2[2];
    // Returning here leaves the point count at 0, although the manifold's type has already been
    // set.
    if (r2ClipSegmentToLine(clipPoints1, face.incidentEdge, -face.tangent, sideOffset1, face.iv1) < 2)
        return;
    if (r2ClipSegmentToLine(clipPoints2, clipPoints1, face.tangent, sideOffset2, face.iv2) < 2)
        return;

    manifold->localNormal = face.localNormal;
    manifold->localPoint = face.planePoint;
    StoreClipPoints(manifold, face, clipPoints2, radius);
}

void r2CollideRoundedPolygons(r2Manifold* manifold, const r2PolygonShape* polyA, const r2Transform& xfA, const r2PolygonShape* polyB,
                              const r2Transform& xfB)
{
    manifold->pointCount = 0;
    const float radius = polyA->m_Radius + polyB->m_Radius;
    ReferenceFace face;
    if (!FindReferenceFace(&face, manifold, polyA, xfA, polyB, xfB, radius))
        return;

    // Only what lies between the lines through the reference face's ends.
    const float sideOffset1 = -r2Dot(face.tangent, face.v11);
    const float sideOffset2 = r2Dot(face.tangent, face.v12);

    r2ClipVertex clipPoints1[2];
    r2ClipVertex clipPoints2[2];
    // StoreClipPoints reads two points, so it may run only after both clips have returned 2.
    if (r2ClipSegmentToLine(clipPoints1, face.incidentEdge, -face.tangent, sideOffset1, face.iv1) == 2 &&
        r2ClipSegmentToLine(clipPoints2, clipPoints1, face.tangent, sideOffset2, face.iv2) == 2)
    {
        manifold->localNormal = face.localNormal;
        manifold->localPoint = face.planePoint;
        if (StoreClipPoints(manifold, face, clipPoints2, radius) > 0)
            return;
    }

    // The ends nearest each other decide: one point between two corners.
    manifold->pointCount = 0;
    // Reached when the incident edge misses the face's span or its clipped ends lie beyond the
    // radius. Squared distances suffice for the comparisons and avoid square roots.
    const r2Vec2 i1 = face.incidentEdge[0].v;
    const r2Vec2 i2 = face.incidentEdge[1].v;
    const float d11 = r2DistanceSquared(i1, face.v11);
    const float d21 = r2DistanceSquared(i2, face.v11);
    const float d12 = r2DistanceSquared(i1, face.v12);
    const float d22 = r2DistanceSquared(i2, face.v12);
    const float nearest1 = d11 < d21 ? d11 : d21;
    const float nearest2 = d12 < d22 ? d12 : d22;

    int32_t referenceIndex;
    r2Vec2 incidentVertex;
    float distanceSquared;
    if (nearest1 < nearest2)
    {
        referenceIndex = face.iv1;
        incidentVertex = d11 < d21 ? i1 : i2;
        distanceSquared = nearest1;
    }
    else
    {
        referenceIndex = face.iv2;
        incidentVertex = d12 < d22 ? i1 : i2;
        distanceSquared = nearest2;
    }
    // Corners offset by (0.3, 0.4) have a squared distance of 0.25: a summed radius of 0.6 (0.36)
    // keeps the contact, one of 0.4 (0.16) drops it.
    if (distanceSquared > radius * radius)
        return;

    const r2Vec2 referenceLocal = face.poly1->m_Vertices[referenceIndex];
    const r2Vec2 incidentLocal = r2MulT(face.xf2, incidentVertex);
    // Replaces the face type set by FindReferenceFace; Initialize then takes the normal from the
    // line between the two corners.
    manifold->type = r2Manifold::e_circles;
    manifold->localNormal.SetZero();
    manifold->pointCount = 1;
    // A constant key lets the single point match itself in the next update and keep its impulses.
    manifold->points[0].id.SetKey(0);
    // The manifold's local point always belongs to shape A.
    manifold->localPoint = face.flip ? incidentLocal : referenceLocal;
    manifold->points[0].localPoint = face.flip ? referenceLocal : incidentLocal;
}

void r2WorldManifold::Initialize(const r2Manifold* manifold, const r2Transform& xfA, float radiusA, const r2Transform& xfB, float radiusB)
{
    // Without points the members keep whatever they held before.
    if (manifold->pointCount == 0)
        return;

    switch (manifold->type)
    {
    case r2Manifold::e_circles:
    {
        // Fallback direction for centres that practically coincide, where no direction can be
        // derived from their difference.
        normal = r2Vec2(1.0f, 0.0f);
        const r2Vec2 pointA = r2Mul(xfA, manifold->localPoint);
        const r2Vec2 pointB = r2Mul(xfB, manifold->points[0].localPoint);
        if (r2DistanceSquared(pointA, pointB) > r2::epsilonSquared)
        {
            normal = pointB - pointA;
            normal.Normalize();
        }
        // Surface points facing each other. Centres at x = 0 and 3 with radii 1 and 1.5 give 1 and
        // 1.5, hence a contact point at 1.25 and a separation of 0.5.
        const r2Vec2 cA = pointA + radiusA * normal;
        const r2Vec2 cB = pointB - radiusB * normal;
        points[0] = 0.5f * (cA + cB);
        separations[0] = r2Dot(cB - cA, normal);
        break;
    }
    case r2Manifold::e_faceA:
    {
        normal = r2Mul(xfA.q, manifold->localNormal);
        const r2Vec2 planePoint = r2Mul(xfA, manifold->localPoint);
        for (int32_t i = 0; i < manifold->pointCount; ++i)
        {
            const r2Vec2 clipPoint = r2Mul(xfB, manifold->points[i].localPoint);
            // Moves the clip point along the normal onto A's rounded surface. At height 0.1 with
            // radii 0.2 and 0.3, cA lies at 0.2 and cB at -0.2, so the separation is -0.4.
            const r2Vec2 cA = clipPoint + (radiusA - r2Dot(clipPoint - planePoint, normal)) * normal;
            const r2Vec2 cB = clipPoint - radiusB * normal;
            points[i] = 0.5f * (cA + cB);
            separations[i] = r2Dot(cB - cA, normal);
        }
        break;
    }
    case r2Manifold::e_faceB:
    {
        normal = r2Mul(xfB.q, manifold->localNormal);
        const r2Vec2 planePoint = r2Mul(xfB, manifold->localPoint);
        for (int32_t i = 0; i < manifold->pointCount; ++i)
        {
            const r2Vec2 clipPoint = r2Mul(xfA, manifold->points[i].localPoint);
            const r2Vec2 cB = clipPoint + (radiusB - r2Dot(clipPoint - planePoint, normal)) * normal;
            const r2Vec2 cA = clipPoint - radiusA * normal;
            points[i] = 0.5f * (cA + cB);
            separations[i] = r2Dot(cA - cB, normal);
        }
        // Turned round only after the loop, because the loop needs the normal pointing out of B
        // while callers expect it from A to B.
        normal = -normal;
        break;
    }
    }
}
