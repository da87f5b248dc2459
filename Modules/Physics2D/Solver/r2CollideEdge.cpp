/*
 * Finds the manifold of an edge and a convex polygon with separating axes and clipping. Collide
 * settles the collision normal and its limits, compares the separation along that normal with the
 * one along the polygon's face normals, and takes the reference face from the preferred axis. The
 * other shape's segment is then clipped to the sides of that face, and the points within the radii
 * are kept. Both separation methods read members that Collide fills, so they can run only after
 * the normal, limits, polygon copy and radius are set.
 */
#include "Modules/Physics2D/Solver/r2Collision.h"

// The edge-polygon collider: the polygon is taken into the edge's frame, the
// edge's neighbours fix which side of the edge collides and which normals are
// admissible, so that a shape sliding over joined edges keeps the edge
// normal at the seams.
namespace
{
// A candidate axis. For e_edgeA the index is 0 in front and 1 behind, for e_edgeB it is the
// polygon face, and e_unknown means that no polygon normal was admissible.
struct r2EPAxis
{
    enum Type
    {
        e_unknown,
        e_edgeA,
        e_edgeB
    };

    Type type = e_unknown;
    int32_t index = 0;
    float separation = 0.0f;
};

// The polygon in the edge's frame, with vertices and normals in their original order, so an index
// found here also fits the source shape.
struct r2TempPolygon
{
    r2Vec2 vertices[r2::maxPolygonVertices];
    r2Vec2 normals[r2::maxPolygonVertices];
    int32_t count = 0;
};

// The face that the other shape is clipped against. The normal lies to the right of the direction
// v1 to v2, and the side normals point outwards along the face at its two ends.
struct r2ReferenceFace
{
    int32_t i1 = 0;
    int32_t i2 = 0;
    r2Vec2 v1;
    r2Vec2 v2;
    r2Vec2 normal;
    r2Vec2 sideNormal1;
    float sideOffset1 = 0.0f;
    r2Vec2 sideNormal2;
    float sideOffset2 = 0.0f;
};

class r2EdgePolygonCollider
{
public:
    void Collide(r2Manifold* manifold, const r2EdgeShape* edgeA, const r2Transform& xfA, const r2PolygonShape* polygonB,
                 const r2Transform& xfB);

private:
    r2EPAxis ComputeEdgeSeparation() const;
    // False when a polygon axis separates by more than the radius.
    bool ComputePolygonSeparation(r2EPAxis* axis) const;

    r2TempPolygon m_PolygonB;
    // Takes polygon coordinates to the edge's frame; its inverse takes contact points back.
    r2Transform m_Xf;
    r2Vec2 m_CentroidB;
    r2Vec2 m_V0, m_V1, m_V2, m_V3;
    r2Vec2 m_Normal0, m_Normal1, m_Normal2;
    r2Vec2 m_Normal;
    // How far a polygon normal may lean from m_Normal to either side. A limit equal to -m_Normal
    // leaves its side open, since no unit normal can fail the test against it.
    r2Vec2 m_LowerLimit, m_UpperLimit;
    float m_Radius = 0.0f;
    bool m_Front = false;
};

void r2EdgePolygonCollider::Collide(r2Manifold* manifold, const r2EdgeShape* edgeA, const r2Transform& xfA, const r2PolygonShape* polygonB,
                                    const r2Transform& xfB)
{
    m_Xf = r2MulT(xfA, xfB);
    m_CentroidB = r2Mul(m_Xf, polygonB->m_Centroid);

    m_V0 = edgeA->m_Vertex0;
    m_V1 = edgeA->m_Vertex1;
    m_V2 = edgeA->m_Vertex2;
    m_V3 = edgeA->m_Vertex3;
    const bool hasVertex0 = edgeA->m_HasVertex0;
    const bool hasVertex3 = edgeA->m_HasVertex3;

    r2Vec2 edge1 = m_V2 - m_V1;
    edge1.Normalize();
    // The front is to the right of vertex 1 to vertex 2. An edge from (0, 0) to (4, 0) has the
    // normal (0, -1), so a centroid at (2, -1) gives offset1 = 1 and is in front.
    m_Normal1 = r2Vec2(edge1.y, -edge1.x);
    const float offset1 = r2Dot(m_Normal1, m_CentroidB - m_V1);
    // Without a neighbour its offset stays zero and its normal unset, but the cases below read
    // them only where that neighbour exists.
    float offset0 = 0.0f;
    float offset2 = 0.0f;
    bool convex1 = false;
    bool convex2 = false;

    if (hasVertex0)
    {
        r2Vec2 edge0 = m_V1 - m_V0;
        edge0.Normalize();
        m_Normal0 = r2Vec2(edge0.y, -edge0.x);
        // A left turn at vertex 1 makes the joint bulge towards the front. A straight joint counts
        // as convex here, while the strict test at vertex 2 counts it as not convex.
        convex1 = r2Cross(edge0, edge1) >= 0.0f;
        offset0 = r2Dot(m_Normal0, m_CentroidB - m_V0);
    }
    if (hasVertex3)
    {
        r2Vec2 edge2 = m_V3 - m_V2;
        edge2.Normalize();
        m_Normal2 = r2Vec2(edge2.y, -edge2.x);
        convex2 = r2Cross(edge1, edge2) > 0.0f;
        offset2 = r2Dot(m_Normal2, m_CentroidB - m_V2);
    }

    const bool o0 = offset0 >= 0.0f;
    const bool o1 = offset1 >= 0.0f;
    const bool o2 = offset2 >= 0.0f;
    const r2Vec2 n0 = m_Normal0, n1 = m_Normal1, n2 = m_Normal2;

    // Front side, then normal and limits for each case of neighbours.
    auto choose = [&](bool front, const r2Vec2& frontLower, const r2Vec2& frontUpper, const r2Vec2& backLower, const r2Vec2& backUpper)
    {
        m_Front = front;
        if (front)
        {
            m_Normal = n1;
            m_LowerLimit = frontLower;
            m_UpperLimit = frontUpper;
        }
        else
        {
            m_Normal = -n1;
            m_LowerLimit = backLower;
            m_UpperLimit = backUpper;
        }
    };
    if (hasVertex0 && hasVertex3)
    {
        // At convex joints, being in front of one of the edges is enough, and the front range
        // opens out to the neighbours' normals. At a joint that is not convex, the centroid must
        // also be in front of that neighbour, and the front range stops at n1. Behind the edge the
        // roles reverse: convex joints close the range at -n1 and the others open it to the
        // neighbour.
        if (convex1 && convex2)
            choose(o0 || o1 || o2, n0, n2, -n1, -n1);
        else if (convex1)
            choose(o0 || (o1 && o2), n0, n1, -n2, -n1);
        else if (convex2)
            choose(o2 || (o0 && o1), n1, n2, -n1, -n0);
        else
            choose(o0 && o1 && o2, n1, n1, -n2, -n0);
    }
    else if (hasVertex0)
    {
        // Only the vertex 1 end is limited; the end without a neighbour gets the normal opposite
        // to the chosen one and stays open.
        if (convex1)
            choose(o0 || o1, n0, -n1, n1, -n1);
        else
            choose(o0 && o1, n1, -n1, n1, -n0);
    }
    else if (hasVertex3)
    {
        if (convex2)
            choose(o1 || o2, -n1, n2, -n1, n1);
        else
            choose(o1 && o2, -n1, n1, -n2, n1);
    }
    else
    {
        choose(o1, -n1, -n1, n1, n1);
    }

    m_PolygonB.count = polygonB->m_Count;
    for (int32_t i = 0; i < polygonB->m_Count; ++i)
    {
        m_PolygonB.vertices[i] = r2Mul(m_Xf, polygonB->m_Vertices[i]);
        m_PolygonB.normals[i] = r2Mul(m_Xf.q, polygonB->m_Normals[i]);
    }
    m_Radius = polygonB->m_Radius + edgeA->m_Radius;

    manifold->pointCount = 0;

    const r2EPAxis edgeAxis = ComputeEdgeSeparation();
    if (edgeAxis.separation > m_Radius)
        return;

    r2EPAxis polygonAxis;
    if (!ComputePolygonSeparation(&polygonAxis))
        return;

    constexpr float kRelativeTolerance = 0.98f;
    constexpr float kAbsoluteTolerance = 0.001f;
    // The polygon axis must win by a margin, so that nearly equal separations don't flip the
    // manifold type between steps. With an edge separation of -0.010 the threshold is -0.0088: a
    // polygon separation of -0.009 loses and -0.008 wins.
    const r2EPAxis& primaryAxis =
        polygonAxis.type != r2EPAxis::e_unknown && polygonAxis.separation > kRelativeTolerance * edgeAxis.separation + kAbsoluteTolerance
            ? polygonAxis
            : edgeAxis;

    r2ClipVertex ie[2];
    r2ReferenceFace rf;
    if (primaryAxis.type == r2EPAxis::e_edgeA)
    {
        manifold->type = r2Manifold::e_faceA;

        // The polygon edge most anti-parallel to the collision normal.
        int32_t bestIndex = 0;
        float bestValue = r2Dot(m_Normal, m_PolygonB.normals[0]);
        for (int32_t i = 1; i < m_PolygonB.count; ++i)
        {
            const float value = r2Dot(m_Normal, m_PolygonB.normals[i]);
            if (value < bestValue)
            {
                bestValue = value;
                bestIndex = i;
            }
        }
        const int32_t i1 = bestIndex;
        const int32_t i2 = i1 + 1 < m_PolygonB.count ? i1 + 1 : 0;

        ie[0].v = m_PolygonB.vertices[i1];
        ie[0].id.indexA = 0;
        ie[0].id.indexB = uint8_t(i1);
        ie[0].id.typeA = r2ContactFeature::e_face;
        ie[0].id.typeB = r2ContactFeature::e_vertex;

        ie[1].v = m_PolygonB.vertices[i2];
        ie[1].id.indexA = 0;
        ie[1].id.indexB = uint8_t(i2);
        ie[1].id.typeA = r2ContactFeature::e_face;
        ie[1].id.typeB = r2ContactFeature::e_vertex;

        if (m_Front)
        {
            rf.i1 = 0;
            rf.i2 = 1;
            rf.v1 = m_V1;
            rf.v2 = m_V2;
            rf.normal = m_Normal1;
        }
        else
        {
            // Behind the edge the ends are swapped along with the normal, which keeps the normal
            // to the right of v1 to v2, as the side normals below require.
            rf.i1 = 1;
            rf.i2 = 0;
            rf.v1 = m_V2;
            rf.v2 = m_V1;
            rf.normal = -m_Normal1;
        }
    }
    else
    {
        manifold->type = r2Manifold::e_faceB;

        // The roles are exchanged: the edge itself is the segment to be clipped against a polygon
        // face.
        ie[0].v = m_V1;
        ie[0].id.indexA = 0;
        ie[0].id.indexB = uint8_t(primaryAxis.index);
        ie[0].id.typeA = r2ContactFeature::e_vertex;
        ie[0].id.typeB = r2ContactFeature::e_face;

        ie[1].v = m_V2;
        ie[1].id.indexA = 0;
        ie[1].id.indexB = uint8_t(primaryAxis.index);
        ie[1].id.typeA = r2ContactFeature::e_vertex;
        ie[1].id.typeB = r2ContactFeature::e_face;

        rf.i1 = primaryAxis.index;
        rf.i2 = rf.i1 + 1 < m_PolygonB.count ? rf.i1 + 1 : 0;
        rf.v1 = m_PolygonB.vertices[rf.i1];
        rf.v2 = m_PolygonB.vertices[rf.i2];
        rf.normal = m_PolygonB.normals[rf.i1];
    }

    // For a front face from (0, 0) to (4, 0) the side normals are (-1, 0) with offset 0 and (1, 0)
    // with offset 4, so clipping keeps x between 0 and 4.
    rf.sideNormal1 = r2Vec2(rf.normal.y, -rf.normal.x);
    rf.sideNormal2 = -rf.sideNormal1;
    rf.sideOffset1 = r2Dot(rf.sideNormal1, rf.v1);
    rf.sideOffset2 = r2Dot(rf.sideNormal2, rf.v2);

    r2ClipVertex clipPoints1[2];
    r2ClipVertex clipPoints2[2];
    if (r2ClipSegmentToLine(clipPoints1, ie, rf.sideNormal1, rf.sideOffset1, rf.i1) < r2::maxManifoldPoints)
        return;
    if (r2ClipSegmentToLine(clipPoints2, clipPoints1, rf.sideNormal2, rf.sideOffset2, rf.i2) < r2::maxManifoldPoints)
        return;

    if (primaryAxis.type == r2EPAxis::e_edgeA)
    {
        manifold->localNormal = rf.normal;
        manifold->localPoint = rf.v1;
    }
    else
    {
        // Taken from the source shape, because a face of B is stored in the polygon's own frame.
        manifold->localNormal = polygonB->m_Normals[rf.i1];
        manifold->localPoint = polygonB->m_Vertices[rf.i1];
    }

    int32_t pointCount = 0;
    for (int32_t i = 0; i < r2::maxManifoldPoints; ++i)
    {
        const float separation = r2Dot(rf.normal, clipPoints2[i].v - rf.v1);
        // Clipped points can still lie too far from the face. The kept ones are packed from index
        // 0, so one or both may be dropped without leaving a gap.
        if (separation > m_Radius)
            continue;
        r2ManifoldPoint* cp = manifold->points + pointCount;
        if (primaryAxis.type == r2EPAxis::e_edgeA)
        {
            // The point lies on the polygon, so it goes back to the polygon's frame; in the other
            // case it lies on the edge and is already in the right frame.
            cp->localPoint = r2MulT(m_Xf, clipPoints2[i].v);
            cp->id = clipPoints2[i].id;
        }
        else
        {
            cp->localPoint = clipPoints2[i].v;
            cp->id.typeA = clipPoints2[i].id.typeB;
            cp->id.typeB = clipPoints2[i].id.typeA;
            cp->id.indexA = clipPoints2[i].id.indexB;
            cp->id.indexB = clipPoints2[i].id.indexA;
        }
        ++pointCount;
    }
    manifold->pointCount = pointCount;
}

r2EPAxis r2EdgePolygonCollider::ComputeEdgeSeparation() const
{
    r2EPAxis axis;
    axis.type = r2EPAxis::e_edgeA;
    axis.index = m_Front ? 0 : 1;
    // The smallest vertex distance along m_Normal is the separation, negative when the polygon
    // reaches through the edge line. Without vertices this start value remains, and Collide
    // returns before it reads a normal.
    axis.separation = 3.402823466e+38f;
    for (int32_t i = 0; i < m_PolygonB.count; ++i)
    {
        const float s = r2Dot(m_Normal, m_PolygonB.vertices[i] - m_V1);
        if (s < axis.separation)
            axis.separation = s;
    }
    return axis;
}

bool r2EdgePolygonCollider::ComputePolygonSeparation(r2EPAxis* axis) const
{
    axis->type = r2EPAxis::e_unknown;
    axis->index = -1;
    axis->separation = -3.402823466e+38f;

    const r2Vec2 perp(-m_Normal.y, m_Normal.x);
    for (int32_t i = 0; i < m_PolygonB.count; ++i)
    {
        // Negated to point from the edge towards the polygon, like m_Normal. Each value is an edge
        // end's height above the face, and the lower end counts: for a face at y = 1 facing up and
        // ends at 1.3 and 0.8, s is the smaller of 0.3 and -0.2.
        const r2Vec2 n = -m_PolygonB.normals[i];
        const float s1 = r2Dot(n, m_PolygonB.vertices[i] - m_V1);
        const float s2 = r2Dot(n, m_PolygonB.vertices[i] - m_V2);
        const float s = s1 < s2 ? s1 : s2;
        // Tested before the limits, since even a normal that may not be used for the contact can
        // prove that the shapes are apart.
        if (s > m_Radius)
        {
            // A separating axis: no contact.
            axis->type = r2EPAxis::e_edgeB;
            axis->index = i;
            axis->separation = s;
            return false;
        }

        // Normals outside the admissible range, beyond the angular slop, are skipped.
        if (r2Dot(n, perp) >= 0.0f)
        {
            // perp points to vertex 2 in front and to vertex 1 behind, so the upper limit belongs
            // to that end. With m_Normal and the limit both (0, -1), a normal of (0.707, -0.707)
            // gives 0.707 - 1 = -0.293 and is skipped.
            if (r2Dot(n - m_UpperLimit, m_Normal) < -r2::angularSlop)
                continue;
        }
        else
        {
            if (r2Dot(n - m_LowerLimit, m_Normal) < -r2::angularSlop)
                continue;
        }

        if (s > axis->separation)
        {
            axis->type = r2EPAxis::e_edgeB;
            axis->index = i;
            axis->separation = s;
        }
    }
    return true;
}
} // namespace

void r2CollideEdgeAndPolygon(r2Manifold* manifold, const r2EdgeShape* edgeA, const r2Transform& xfA, const r2PolygonShape* polygonB,
                             const r2Transform& xfB)
{
    // A new collider for each call, so no normal or limit carries over from another pair.
    r2EdgePolygonCollider collider;
    collider.Collide(manifold, edgeA, xfA, polygonB, xfB);
}
