/*
 * Checks the narrow phase: manifolds from the collide functions, closest points from r2Distance
 * and impact times from r2TimeOfImpact. Small builders make poses, shapes and sweeps; results are
 * compared with hand-worked numbers or, for random shapes, with a slower brute-force distance.
 * Shapes have a core and a radius around it, and most expected values turn on whether that radius
 * is counted: contacts and r2TestOverlap count it, while plain distance queries do not. Manifolds
 * are in local coordinates, so tests pass them through r2WorldManifold with the same poses and
 * radii before checking world points and separations.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "Modules/Physics2D/Solver/r2Collision.h"

namespace
{
// The angle is in radians, and the position is that of the shape's local origin.
r2Transform At(float x, float y, float angle = 0.0f)
{
    r2Transform xf;
    xf.Set(r2Vec2(x, y), angle);
    return xf;
}

// Takes half extents, so Box(0.5, 0.5) is a unit square. The radius lies outside those extents:
// two default boxes still touch with a gap of 0.02 between their cores. It is assigned after Set,
// so the value passed in is the one that counts.
r2PolygonShape Box(float hx, float hy, float radius = 0.01f)
{
    const r2Vec2 corners[4] = {r2Vec2(-hx, -hy), r2Vec2(hx, -hy), r2Vec2(hx, hy), r2Vec2(-hx, hy)};
    r2PolygonShape polygon;
    polygon.Set(corners, 4);
    polygon.m_Radius = radius;
    return polygon;
}

// The centre is local to the body, so the world centre is the pose applied to it.
r2CircleShape Circle(float radius, r2Vec2 center = r2Vec2(0, 0))
{
    r2CircleShape circle;
    circle.m_Radius = radius;
    circle.m_P = center;
    return circle;
}

TEST(r2CollideTest, CirclesTouchAtTheirSummedRadiiAndNotBeyond)
{
    const r2CircleShape a = Circle(0.5f);
    const r2CircleShape b = Circle(0.5f, r2Vec2(0.25f, 0));
    r2Manifold manifold;
    // The second centre lies at 0.75 + 0.25 = 1, exactly the sum of the radii. These values are
    // exact in binary, so the equality case can be tested without a tolerance.
    r2CollideCircles(&manifold, &a, At(0, 0), &b, At(0.75f, 0));
    ASSERT_EQ(manifold.pointCount, 1);
    EXPECT_EQ(manifold.type, r2Manifold::e_circles);
    EXPECT_EQ(manifold.localPoint, r2Vec2(0, 0));
    EXPECT_EQ(manifold.points[0].localPoint, r2Vec2(0.25f, 0));
    EXPECT_EQ(manifold.points[0].id.GetKey(), 0u);

    r2WorldManifold world;
    // The world point is halfway between the two surfaces, which meet at x = 0.5; the separation
    // is 1 - 0.5 - 0.5 = 0.
    world.Initialize(&manifold, At(0, 0), 0.5f, At(0.75f, 0), 0.5f);
    EXPECT_EQ(world.normal, r2Vec2(1, 0));
    EXPECT_FLOAT_EQ(world.points[0].x, 0.5f);
    EXPECT_FLOAT_EQ(world.separations[0], 0.0f);

    r2CollideCircles(&manifold, &a, At(0, 0), &b, At(0.750001f, 0));
    EXPECT_EQ(manifold.pointCount, 0);
}

TEST(r2CollideTest, ACircleCentreInsideAPolygonTakesTheFaceOfLargestSeparation)
{
    const r2PolygonShape box = Box(2.0f, 1.0f);
    const r2CircleShape circle = Circle(0.25f);
    r2Manifold manifold;
    // Nearer the right face (0.3 inside) than the top one (0.6 inside).
    r2CollidePolygonAndCircle(&manifold, &box, At(0, 0), &circle, At(1.7f, 0.4f));
    ASSERT_EQ(manifold.pointCount, 1);
    EXPECT_EQ(manifold.type, r2Manifold::e_faceA);
    EXPECT_EQ(manifold.localNormal, r2Vec2(1, 0));
    // For a face manifold the local point is the middle of the reference face, here the right face
    // at x = 2, not the spot nearest the circle.
    EXPECT_EQ(manifold.localPoint, r2Vec2(2, 0));

    // Outside beside a corner: the vertex normal.
    r2CollidePolygonAndCircle(&manifold, &box, At(0, 0), &circle, At(2.1f, 1.1f));
    // The centre is 0.1 past the corner on both axes, a distance of about 0.141, within the summed
    // radii of 0.26. At 0.2 past on both axes it is about 0.283 and the contact is gone.
    ASSERT_EQ(manifold.pointCount, 1);
    EXPECT_NEAR(manifold.localNormal.x, std::sqrt(0.5f), 1e-6f);
    EXPECT_EQ(manifold.localPoint, r2Vec2(2, 1));
    r2CollidePolygonAndCircle(&manifold, &box, At(0, 0), &circle, At(2.2f, 1.2f));
    EXPECT_EQ(manifold.pointCount, 0);
}

TEST(r2CollideTest, EdgeAndCircleRegions)
{
    r2EdgeShape edge;
    edge.Set(r2Vec2(0, 0), r2Vec2(2, 0));
    // With no edge radius the circle's 0.5 alone decides the reach.
    edge.m_Radius = 0.0f;
    const r2CircleShape circle = Circle(0.5f);
    r2Manifold manifold;

    // The centre projects inside the segment and lies 0.4 below it. The normal takes the side the
    // circle is on, hence (0, -1).
    r2CollideEdgeAndCircle(&manifold, &edge, At(0, 0), &circle, At(1, -0.4f));
    ASSERT_EQ(manifold.pointCount, 1);
    EXPECT_EQ(manifold.type, r2Manifold::e_faceA);
    EXPECT_EQ(manifold.localNormal, r2Vec2(0, -1));
    EXPECT_EQ(manifold.points[0].id.typeA, r2ContactFeature::e_face);

    // Past the end vertex by 0.3 on both axes, about 0.424 away, so the vertex itself is the
    // contact feature and index 1 names the second end.
    r2CollideEdgeAndCircle(&manifold, &edge, At(0, 0), &circle, At(2.3f, 0.3f));
    ASSERT_EQ(manifold.pointCount, 1);
    EXPECT_EQ(manifold.type, r2Manifold::e_circles);
    EXPECT_EQ(manifold.localPoint, r2Vec2(2, 0));
    EXPECT_EQ(manifold.points[0].id.indexA, 1);

    // With a following edge the circle past vertex 2 belongs to it.
    edge.m_Vertex3 = r2Vec2(4, 0);
    edge.m_HasVertex3 = true;
    // The circle now projects 0.3 along the following edge, so this one reports nothing and the
    // shared vertex does not yield two contacts.
    r2CollideEdgeAndCircle(&manifold, &edge, At(0, 0), &circle, At(2.3f, 0.3f));
    EXPECT_EQ(manifold.pointCount, 0);
}

TEST(r2CollideTest, TwoEqualStackedBoxesUseFaceA)
{
    const r2PolygonShape a = Box(0.5f, 0.5f);
    const r2PolygonShape b = Box(0.5f, 0.5f);
    r2Manifold manifold;
    // The cores just meet at y = 0.5, and both boxes offer a face of equal separation. The tie
    // must always fall to A, or the reference face and with it the contact ids could flip between
    // steps.
    r2CollidePolygons(&manifold, &a, At(0, 0), &b, At(0, 1.0f));
    ASSERT_EQ(manifold.pointCount, 2);
    EXPECT_EQ(manifold.type, r2Manifold::e_faceA);
    EXPECT_EQ(manifold.localNormal, r2Vec2(0, 1));
    EXPECT_EQ(manifold.localPoint, r2Vec2(0, 0.5f));

    r2WorldManifold world;
    world.Initialize(&manifold, At(0, 0), 0.01f, At(0, 1.0f), 0.01f);
    EXPECT_EQ(world.normal, r2Vec2(0, 1));
    for (int i = 0; i < 2; ++i)
    {
        // Core separation 0 less the two radii of 0.01 gives -0.02.
        EXPECT_NEAR(world.separations[i], -0.02f, 1e-6f);
        EXPECT_NEAR(std::fabs(world.points[i].x), 0.5f, 1e-6f);
        EXPECT_NEAR(world.points[i].y, 0.5f, 1e-6f);
    }
    // The two points need different keys so that each can be matched with its own predecessor.
    EXPECT_NE(manifold.points[0].id.GetKey(), manifold.points[1].id.GetKey());

    // B clearly deeper on its own face: B is the reference and the world
    // normal still points from A to B.
    const r2PolygonShape wide = Box(2.0f, 0.5f);
    // The tilted box's lowest corner is about 0.18 below the wide box's top face. Measured from
    // the tilted box's own faces the overlap is at least 0.66, so the wide box, passed second, has
    // the larger separation and supplies the reference face.
    r2CollidePolygons(&manifold, &b, At(0, 0.95f, 0.3f), &wide, At(0, 0));
    ASSERT_GT(manifold.pointCount, 0);
    EXPECT_EQ(manifold.type, r2Manifold::e_faceB);
    world.Initialize(&manifold, At(0, 0.95f, 0.3f), 0.01f, At(0, 0), 0.01f);
    EXPECT_NEAR(world.normal.y, -1.0f, 1e-5f);

    // A gap of 0.03 exceeds the summed radii of 0.02.
    r2CollidePolygons(&manifold, &a, At(0, 0), &b, At(0, 1.03f));
    EXPECT_EQ(manifold.pointCount, 0);
}

TEST(r2CollideTest, RoundedCornersMeetingDiagonallyGiveOneCirclesPoint)
{
    const r2PolygonShape a = Box(1.0f, 1.0f, 0.11f);
    const r2PolygonShape b = Box(1.0f, 1.0f, 0.11f);
    r2Manifold manifold;
    // The nearest corners are (1, 1) and (1.1, 1.1), about 0.141 apart. No faces lie opposite each
    // other, so the contact is between two vertices, with each local point a corner of its own
    // box.
    r2CollideRoundedPolygons(&manifold, &a, At(0, 0), &b, At(2.1f, 2.1f));
    ASSERT_EQ(manifold.pointCount, 1);
    EXPECT_EQ(manifold.type, r2Manifold::e_circles);
    EXPECT_EQ(manifold.localPoint, r2Vec2(1, 1));
    EXPECT_EQ(manifold.points[0].localPoint, r2Vec2(-1, -1));

    r2WorldManifold world;
    world.Initialize(&manifold, At(0, 0), 0.11f, At(2.1f, 2.1f), 0.11f);
    EXPECT_NEAR(world.points[0].x, 1.05f, 1e-5f);
    EXPECT_NEAR(world.points[0].y, 1.05f, 1e-5f);
    EXPECT_NEAR(world.normal.x, std::sqrt(0.5f), 1e-5f);
    // Corner distance less both radii: 0.141 - 0.22, about -0.079.
    EXPECT_NEAR(world.separations[0], std::sqrt(0.02f) - 0.22f, 1e-5f);

    // Corners 0.3 apart on both axes are about 0.424 from each other, beyond the reach of 0.22.
    r2CollideRoundedPolygons(&manifold, &a, At(0, 0), &b, At(2.3f, 2.3f));
    EXPECT_EQ(manifold.pointCount, 0);

    // Faces side by side clip to two points.
    r2CollideRoundedPolygons(&manifold, &a, At(0, 0), &b, At(2.1f, 0.5f));
    // The gap along x is 0.1, within the 0.22 reach, and the sides share the stretch from y = -0.5
    // to 1, which gives two clipped points.
    EXPECT_EQ(manifold.pointCount, 2);
    EXPECT_EQ(manifold.type, r2Manifold::e_faceA);
}

TEST(r2CollideTest, ABoxSlidingOverTheSeamOfTwoCollinearEdgesKeepsTheEdgeNormal)
{
    r2EdgeShape left;
    left.Set(r2Vec2(-2, 0), r2Vec2(0, 0));
    // Each edge is told of the other's far vertex. That is how it knows that its end at the origin
    // is a flat seam and not a free tip.
    left.m_Vertex3 = r2Vec2(2, 0);
    left.m_HasVertex3 = true;
    r2EdgeShape right;
    right.Set(r2Vec2(0, 0), r2Vec2(2, 0));
    right.m_Vertex0 = r2Vec2(-2, 0);
    right.m_HasVertex0 = true;
    const r2PolygonShape box = Box(0.5f, 0.5f);

    // Sunk by 0.01, in steps fine enough to catch the box's side face just
    // past the seam, where without the neighbours that face would win.
    int manifolds = 0;
    for (int step = -500; step <= 500; ++step)
    {
        const float x = 0.002f * float(step);
        // At x = 0.496, for example, the box's left side overlaps the left edge by only 0.004,
        // less than the 0.01 it has sunk, so by depth alone a sideways normal would be chosen and
        // the sliding box would catch on the seam.
        const r2Transform xf = At(x, 0.49f);
        for (const r2EdgeShape* edge : {&left, &right})
        {
            r2Manifold manifold;
            r2CollideEdgeAndPolygon(&manifold, edge, At(0, 0), &box, xf);
            if (manifold.pointCount == 0)
                continue;
            ++manifolds;
            EXPECT_EQ(manifold.type, r2Manifold::e_faceA) << x;
            EXPECT_NEAR(manifold.localNormal.x, 0.0f, 1e-6f) << x;
            EXPECT_NEAR(manifold.localNormal.y, 1.0f, 1e-6f) << x;
        }
    }
    // Positions without a contact are skipped above, so this bound keeps the normal checks from
    // passing unused.
    EXPECT_GT(manifolds, 1000);

    // From below the one-sided edge pair collides on the back.
    r2Manifold manifold;
    r2CollideEdgeAndPolygon(&manifold, &right, At(0, 0), &box, At(1, -0.5f));
    ASSERT_GT(manifold.pointCount, 0);
    EXPECT_NEAR(manifold.localNormal.y, -1.0f, 1e-6f);
}

TEST(r2CollideTest, AnEdgePokingIntoABoxFaceUsesThePolygonFace)
{
    r2EdgeShape edge;
    edge.Set(r2Vec2(0, 0), r2Vec2(0, 1));
    const r2PolygonShape box = Box(0.5f, 0.5f);
    // Set does not start from the first corner given: the bottom face, first in Box's list, ends
    // up as face 3. The index checks below depend on that order.
    ASSERT_EQ(box.m_Normals[3], r2Vec2(0, -1));
    r2Manifold manifold;
    // The box's bottom is at y = 0.99, so the edge's tip is only 0.01 inside it, while along the
    // edge's own sideways normal the overlap is 0.5. The box's face therefore wins.
    r2CollideEdgeAndPolygon(&manifold, &edge, At(0, 0), &box, At(0, 1.49f));
    // The edge's lower end is 0.99 outside the reference face, so only the tip survives.
    ASSERT_EQ(manifold.pointCount, 1);
    EXPECT_EQ(manifold.type, r2Manifold::e_faceB);
    EXPECT_EQ(manifold.localNormal, r2Vec2(0, -1));
    EXPECT_EQ(manifold.localPoint, r2Vec2(-0.5f, -0.5f));
    EXPECT_EQ(manifold.points[0].localPoint, r2Vec2(0, 1));
    // The reference feature sits in the A slot of the id even though the box is shape B, so index
    // 3 is the box's face and not a feature of the edge.
    EXPECT_EQ(manifold.points[0].id.indexA, 3);
    EXPECT_EQ(manifold.points[0].id.typeA, r2ContactFeature::e_face);
    EXPECT_EQ(manifold.points[0].id.typeB, r2ContactFeature::e_vertex);

    r2WorldManifold world;
    world.Initialize(&manifold, At(0, 0), edge.m_Radius, At(0, 1.49f), box.m_Radius);
    // The local normal points out of the box, but the world normal runs from A to B and so is
    // turned round to point up.
    EXPECT_NEAR(world.normal.y, 1.0f, 1e-6f);
    EXPECT_NEAR(world.separations[0], -0.01f - 0.02f, 1e-5f);
}

TEST(r2CollideTest, AContactFeatureIsOneKey)
{
    r2ContactFeature cf;
    cf.indexA = 3;
    cf.indexB = 1;
    cf.typeA = r2ContactFeature::e_face;
    cf.typeB = r2ContactFeature::e_vertex;
    r2ContactFeature copy;
    // Going through the key must keep all four fields, since ids are compared by this single
    // value.
    copy.SetKey(cf.GetKey());
    EXPECT_EQ(copy.indexA, 3);
    EXPECT_EQ(copy.indexB, 1);
    EXPECT_EQ(copy.typeA, r2ContactFeature::e_face);
    EXPECT_EQ(copy.typeB, r2ContactFeature::e_vertex);
    cf.indexB = 2;
    EXPECT_NE(copy.GetKey(), cf.GetKey());
}

TEST(r2CollideTest, ClipSegmentToLineKeepsTheBackAndAddsTheCrossing)
{
    r2ClipVertex in[2];
    in[0].v = r2Vec2(-1, 0);
    in[0].id.indexB = 3;
    in[1].v = r2Vec2(1, 0);
    in[1].id.indexB = 4;
    r2ClipVertex out[2];
    // Points at or behind the line x = 0.5 are kept. The inputs lie at distances -1.5 and 0.5 from
    // it, so the crossing is 1.5 / 2 = 0.75 of the way along, at -1 + 0.75 * 2 = 0.5.
    ASSERT_EQ(r2ClipSegmentToLine(out, in, r2Vec2(1, 0), 0.5f, 7), 2);
    EXPECT_EQ(out[0].v, r2Vec2(-1, 0));
    EXPECT_EQ(out[1].v, r2Vec2(0.5f, 0));
    // The new point is named after the clipping vertex given as the last argument and keeps the
    // other index of the first input point.
    EXPECT_EQ(out[1].id.indexA, 7);
    EXPECT_EQ(out[1].id.indexB, 3);
    EXPECT_EQ(out[1].id.typeA, r2ContactFeature::e_vertex);
    EXPECT_EQ(out[1].id.typeB, r2ContactFeature::e_face);
    // With the line at x = -2 both inputs are in front of it and nothing is left to clip.
    EXPECT_EQ(r2ClipSegmentToLine(out, in, r2Vec2(1, 0), -2.0f, 7), 0);
}

TEST(r2DistanceTest, OverlappingPolygonsAreAtDistanceZeroWithAThreeVertexCache)
{
    const r2PolygonShape a = Box(1.0f, 1.0f);
    const r2PolygonShape b = Box(1.0f, 1.0f);
    r2DistanceInput input;
    input.proxyA.Set(&a, 0);
    input.proxyB.Set(&b, 0);
    input.transformA = At(0, 0);
    input.transformB = At(0.5f, 0.3f, 0.2f);
    input.useRadii = false;
    r2SimplexCache cache;
    r2DistanceOutput output;
    r2Distance(&output, &cache, &input);
    // With overlapping cores the simplex ends as a triangle around the origin, which is why the
    // cache holds three vertices.
    EXPECT_EQ(output.distance, 0.0f);
    EXPECT_EQ(cache.count, 3);
    // Unlike the query above, the overlap test counts the radii: at 2.03 the 0.03 gap between the
    // cores is more than the 0.02 they add up to.
    EXPECT_TRUE(r2TestOverlap(&a, 0, &b, 0, At(0, 0), At(2.0f, 0.0f)));
    EXPECT_FALSE(r2TestOverlap(&a, 0, &b, 0, At(0, 0), At(2.03f, 0.0f)));
}

TEST(r2DistanceTest, ClosestPointsWithAndWithoutRadii)
{
    // A chain's last child closes on its first vertex.
    r2Vec2 loop[3] = {r2Vec2(0, 0), r2Vec2(4, 0), r2Vec2(0, 4)};
    r2ChainShape chain;
    chain.m_Vertices = loop;
    chain.m_Count = 3;
    chain.m_Radius = 0.02f;
    r2DistanceProxy child;
    // Child 2 would run from vertex 2 to vertex 3, which wraps round to vertex 0 in a chain of
    // three.
    child.Set(&chain, 2);
    ASSERT_EQ(child.GetVertexCount(), 2);
    EXPECT_EQ(child.GetVertex(0), r2Vec2(0, 4));
    EXPECT_EQ(child.GetVertex(1), r2Vec2(0, 0));
    const r2DistanceProxy copy = child;
    EXPECT_EQ(copy.GetVertex(1), r2Vec2(0, 0));
    // A copied proxy must refer to its own points, or it would go on reading from a source that
    // may already have changed or gone.
    EXPECT_NE(&copy.GetVertex(0), &child.GetVertex(0));

    const r2PolygonShape box = Box(0.5f, 0.5f);
    const r2CircleShape circle = Circle(0.25f);
    r2DistanceInput input;
    input.proxyA.Set(&box, 0);
    input.proxyB.Set(&circle, 0);
    input.transformA = At(0, 0);
    input.transformB = At(2.0f, 0.2f);
    r2SimplexCache cache;
    r2DistanceOutput output;
    r2Distance(&output, &cache, &input);
    EXPECT_FLOAT_EQ(output.distance, 1.5f);
    EXPECT_FLOAT_EQ(output.pointA.x, 0.5f);
    EXPECT_FLOAT_EQ(output.pointA.y, 0.2f);

    input.useRadii = true;
    // An empty cache makes the query start from scratch instead of from the simplex of the call
    // before.
    cache.count = 0;
    r2Distance(&output, &cache, &input);
    // The radii sum to 0.26. Each point moves from its core towards the other shape by its own
    // radius: 0.5 + 0.01 and 2 - 0.25.
    EXPECT_NEAR(output.distance, 1.5f - 0.26f, 1e-6f);
    EXPECT_NEAR(output.pointA.x, 0.51f, 1e-6f);
    EXPECT_NEAR(output.pointB.x, 1.75f, 1e-6f);

    // Within the radii: both points at their midpoint and distance 0.
    input.transformB = At(0.7f, 0.0f);
    // The centre is now 0.2 from the box's core, less than the 0.26 of the radii, so the shapes
    // overlap although the cores do not.
    cache.count = 0;
    r2Distance(&output, &cache, &input);
    EXPECT_EQ(output.distance, 0.0f);
    EXPECT_EQ(output.pointA, output.pointB);
}

TEST(r2DistanceTest, ACacheWhoseMetricChangedTooMuchIsDiscarded)
{
    // A circle beside a unit box's right face: the final simplex is that face
    // against the centre, of metric 1.
    const r2PolygonShape a = Box(0.5f, 0.5f);
    const r2CircleShape b = Circle(0.25f);
    r2DistanceInput input;
    input.proxyA.Set(&a, 0);
    input.proxyB.Set(&b, 0);
    input.transformA = At(0, 0);
    input.transformB = At(2.0f, 0.1f);

    r2SimplexCache fresh;
    r2DistanceOutput output;
    r2Distance(&output, &fresh, &input);
    const int32_t freshIterations = output.iterations;
    ASSERT_EQ(fresh.count, 2);
    // For two vertices the metric is the length between them: the face is 1 long and the circle
    // adds a single point.
    ASSERT_FLOAT_EQ(fresh.metric, 1.0f);
    EXPECT_FLOAT_EQ(output.distance, 1.5f);

    // The query writes its final simplex back into the cache, so each case works on a copy and
    // leaves the reference untouched.
    r2SimplexCache warm = fresh;
    r2Distance(&output, &warm, &input);
    EXPECT_LT(output.iterations, freshIterations);
    EXPECT_FLOAT_EQ(output.distance, 1.5f);

    // Stored 0.4, rebuilt 1.0 (more than twice): dropped, the query starts
    // afresh. Stored 0.6: kept.
    r2SimplexCache stale = fresh;
    stale.metric = 0.4f;
    r2Distance(&output, &stale, &input);
    EXPECT_EQ(output.iterations, freshIterations);
    EXPECT_FLOAT_EQ(output.distance, 1.5f);

    r2SimplexCache kept = fresh;
    // 1.0 is less than twice 0.6, so the stored simplex still serves and saves iterations.
    kept.metric = 0.6f;
    r2Distance(&output, &kept, &input);
    EXPECT_LT(output.iterations, freshIterations);
}

// The exact distance of two convex polygons in world coordinates: 0 when no
// face normal of either separates them, else the least vertex-to-edge distance.
float BruteForceDistance(const r2PolygonShape& a, const r2Transform& xfA, const r2PolygonShape& b, const r2Transform& xfB)
{
    // The buffers hold eight vertices, so neither polygon may have more. Radii are ignored: the
    // result is the distance between the cores.
    r2Vec2 va[8], vb[8];
    for (int i = 0; i < a.m_Count; ++i)
        va[i] = r2Mul(xfA, a.m_Vertices[i]);
    for (int i = 0; i < b.m_Count; ++i)
        vb[i] = r2Mul(xfB, b.m_Vertices[i]);
    // True when some face of the first polygon has the whole second polygon strictly in front of
    // it. Polygons that merely touch do not count as separated and so get distance 0.
    auto separates = [](const r2Vec2* p, int pc, const r2Vec2* n, const r2Vec2* q, int qc)
    {
        for (int i = 0; i < pc; ++i)
        {
            bool allOutside = true;
            for (int j = 0; j < qc && allOutside; ++j)
                allOutside = r2Dot(n[i], q[j] - p[i]) > 0.0f;
            if (allOutside)
                return true;
        }
        return false;
    };
    r2Vec2 na[8], nb[8];
    for (int i = 0; i < a.m_Count; ++i)
        na[i] = r2Mul(xfA.q, a.m_Normals[i]);
    for (int i = 0; i < b.m_Count; ++i)
        nb[i] = r2Mul(xfB.q, b.m_Normals[i]);
    // Both directions are needed, because the separating face may belong to either polygon.
    if (!separates(va, a.m_Count, na, vb, b.m_Count) && !separates(vb, b.m_Count, nb, va, a.m_Count))
        return 0.0f;
    float best = 1e30f;
    auto vertexToEdges = [&](const r2Vec2* p, int pc, const r2Vec2* q, int qc)
    {
        for (int i = 0; i < pc; ++i)
            for (int j = 0; j < qc; ++j)
            {
                // The modulo closes the outline, joining the last vertex to the first.
                const r2Vec2 c = r2ClosestPointOnSegment(q[j], q[(j + 1) % qc], p[i]);
                best = std::fmin(best, (c - p[i]).Length());
            }
    };
    // Between two disjoint convex polygons the least distance is always reached at a vertex of one
    // of them, so testing vertices against edges both ways finds it.
    vertexToEdges(va, a.m_Count, vb, b.m_Count);
    vertexToEdges(vb, b.m_Count, va, a.m_Count);
    return best;
}

TEST(r2DistanceTest, RandomPolygonPairsAgreeWithTheExactDistance)
{
    std::mt19937 random(77);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    int separated = 0, overlapping = 0;
    for (int trial = 0; trial < 300; ++trial)
    {
        r2PolygonShape shapes[2];
        for (r2PolygonShape& shape : shapes)
        {
            r2Vec2 points[8];
            for (r2Vec2& p : points)
                p = r2Vec2(unit(random), unit(random));
            // Set turns eight random points into a convex outline, so m_Count may be below eight.
            shape.Set(points, 8);
        }
        const r2Transform xfA = At(0, 0, 3.0f * unit(random));
        const r2Transform xfB = At(2.5f * unit(random), 2.5f * unit(random), 3.0f * unit(random));
        r2DistanceInput input;
        input.proxyA.Set(&shapes[0], 0);
        input.proxyB.Set(&shapes[1], 0);
        input.transformA = xfA;
        input.transformB = xfB;
        r2SimplexCache cache;
        r2DistanceOutput output;
        r2Distance(&output, &cache, &input);
        const float expected = BruteForceDistance(shapes[0], xfA, shapes[1], xfB);
        EXPECT_NEAR(output.distance, expected, 1e-4f) << trial;
        // The witness points are as far apart as the distance says.
        EXPECT_NEAR((output.pointB - output.pointA).Length(), output.distance, 1e-5f) << trial;
        (expected > 0.0f ? separated : overlapping)++;
    }
    // Both outcomes must come up often enough; if nearly every pair overlapped, the distances
    // would hardly be tested.
    EXPECT_GT(separated, 50);
    EXPECT_GT(overlapping, 50);
}

// Random convex pairs near each other, thin and rounded: a manifold exactly
// when the shapes lie within their summed radii, each point's separation at
// most 0 and no deeper than the shapes allow.
TEST(r2CollideTest, RandomPolygonPairsCollideExactlyWithinTheirRadii)
{
    // One run per collide function with a radius for both shapes: thin pairs reach 0.02 from core
    // to core, rounded ones 0.42.
    struct Case
    {
        const char* what;
        void (*collide)(r2Manifold*, const r2PolygonShape*, const r2Transform&, const r2PolygonShape*, const r2Transform&);
        float radius;
    };
    const Case cases[] = {{"thin", r2CollidePolygons, 0.01f}, {"rounded", r2CollideRoundedPolygons, 0.21f}};
    for (const Case& c : cases)
    {
        // Seeding inside the loop gives both cases the same draws, so they differ only in function
        // and radius.
        std::mt19937 random(99);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        int touching = 0, apart = 0;
        for (int trial = 0; trial < 400; ++trial)
        {
            r2PolygonShape shapes[2];
            for (r2PolygonShape& shape : shapes)
            {
                r2Vec2 points[6];
                for (r2Vec2& p : points)
                    p = r2Vec2(unit(random), unit(random));
                shape.Set(points, 6);
                shape.m_Radius = c.radius;
            }
            const r2Transform xfA = At(0, 0, 3.0f * unit(random));
            const r2Transform xfB = At(2.4f * unit(random), 2.4f * unit(random), 3.0f * unit(random));
            const float distance = BruteForceDistance(shapes[0], xfA, shapes[1], xfB);
            const float reach = 2.0f * c.radius;
            r2Manifold manifold;
            c.collide(&manifold, &shapes[0], xfA, &shapes[1], xfB);
            // Distances within 1e-4 of the reach are judged by neither branch, since rounding may
            // decide them either way.
            if (distance > reach + 1e-4f)
            {
                EXPECT_EQ(manifold.pointCount, 0) << c.what << " " << trial;
                ++apart;
                continue;
            }
            if (distance < reach - 1e-4f)
            {
                ASSERT_GT(manifold.pointCount, 0) << c.what << " " << trial;
                ++touching;
                r2WorldManifold world;
                world.Initialize(&manifold, xfA, c.radius, xfB, c.radius);
                for (int i = 0; i < manifold.pointCount; ++i)
                {
                    EXPECT_LE(world.separations[i], 1e-4f) << c.what << " " << trial;
                    // A loose floor against runaway values: the points lie in a square of side 2,
                    // so a hull is at most about 2.83 across.
                    EXPECT_GT(world.separations[i], -4.0f) << c.what << " " << trial;
                }
            }
        }
        EXPECT_GT(touching, 50) << c.what;
        EXPECT_GT(apart, 50) << c.what;
    }
}

TEST(r2CollideTest, RandomEdgesAndPolygonsCollideExactlyWithinTheirRadii)
{
    std::mt19937 random(31);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    int touching = 0, apart = 0;
    for (int trial = 0; trial < 400; ++trial)
    {
        r2EdgeShape edge;
        edge.Set(r2Vec2(2.0f * unit(random), 2.0f * unit(random)), r2Vec2(2.0f * unit(random), 2.0f * unit(random)));
        r2PolygonShape segment;
        // The same edge as a polygon, so that BruteForceDistance can measure it. The edge is given
        // no neighbours, so plain distance alone decides whether it collides.
        segment.SetAsSegment(edge.m_Vertex1, edge.m_Vertex2);
        r2PolygonShape polygon;
        r2Vec2 points[6];
        for (r2Vec2& p : points)
            p = r2Vec2(unit(random), unit(random));
        polygon.Set(points, 6);
        const r2Transform xfA = At(0, 0, 3.0f * unit(random));
        const r2Transform xfB = At(2.0f * unit(random), 2.0f * unit(random), 3.0f * unit(random));
        const float distance = BruteForceDistance(segment, xfA, polygon, xfB);
        r2Manifold manifold;
        r2CollideEdgeAndPolygon(&manifold, &edge, xfA, &polygon, xfB);
        // The edge's radius and the polygon's are 0.01 each, which makes the reach 0.02.
        if (distance > 0.02f + 1e-4f)
        {
            EXPECT_EQ(manifold.pointCount, 0) << trial;
            ++apart;
        }
        else if (distance < 0.02f - 1e-4f)
        {
            EXPECT_GT(manifold.pointCount, 0) << trial;
            ++touching;
        }
    }
    EXPECT_GT(touching, 50);
    EXPECT_GT(apart, 50);
}

// Motion in a straight line from time 0 to time 1 without turning. The local centre is zero, so
// the body's origin follows the path itself; callers that want spin set the angles afterwards.
r2Sweep Linear(r2Vec2 from, r2Vec2 to)
{
    r2Sweep sweep;
    sweep.localCenter.SetZero();
    sweep.c0 = from;
    sweep.c = to;
    sweep.a0 = 0.0f;
    sweep.a = 0.0f;
    sweep.alpha0 = 0.0f;
    return sweep;
}

TEST(r2TimeOfImpactTest, OverlappedAndSeparatedStates)
{
    const r2PolygonShape a = Box(0.5f, 0.5f);
    const r2PolygonShape b = Box(0.5f, 0.5f);
    r2TOIInput input;
    input.proxyA.Set(&a, 0);
    input.proxyB.Set(&b, 0);
    // The boxes overlap at the start and then move apart. The starting overlap must be reported at
    // time 0 even so.
    input.sweepA = Linear(r2Vec2(0, 0), r2Vec2(-3, 0));
    input.sweepB = Linear(r2Vec2(0.5f, 0), r2Vec2(3, 0));
    input.tMax = 1.0f;
    r2TOIOutput output;
    r2TimeOfImpact(&output, &input);
    EXPECT_EQ(output.state, e_toiOverlapped);
    EXPECT_EQ(output.t, 0.0f);

    input.sweepB = Linear(r2Vec2(3, 5), r2Vec2(6, 4));
    input.tMax = 0.8f;
    r2TimeOfImpact(&output, &input);
    EXPECT_EQ(output.state, e_toiSeparated);
    // Without a contact the time is the end of the interval asked for, not 1.
    EXPECT_EQ(output.t, 0.8f);
}

TEST(r2TimeOfImpactTest, AFastSmallCircleStopsWithinTheTargetSeparationOfAnEdge)
{
    r2EdgeShape edge;
    edge.Set(r2Vec2(-10, 0), r2Vec2(10, 0));
    const r2CircleShape circle = Circle(0.1f);
    r2TOIInput input;
    input.proxyA.Set(&edge, 0);
    input.proxyB.Set(&circle, 0);
    input.sweepA = Linear(r2Vec2(0, 0), r2Vec2(0, 0));
    // The circle falls 100 in one unit of time and its centre meets the edge line at 0.5. The
    // contact lies less than 0.11 earlier on the path, about 0.001 in time, hence the narrow
    // window below 0.5.
    input.sweepB = Linear(r2Vec2(0.3f, 50.0f), r2Vec2(0.3f, -50.0f));
    input.tMax = 1.0f;
    r2TOIOutput output;
    r2TimeOfImpact(&output, &input);
    ASSERT_EQ(output.state, e_toiTouching);
    EXPECT_GT(output.t, 0.49f);
    EXPECT_LT(output.t, 0.5f);

    // At that time the centre lies at the target separation from the edge.
    const float target = 0.1f + edge.m_Radius - 3.0f * r2::linearSlop;
    r2Transform xfB;
    input.sweepB.GetTransform(&xfB, output.t);
    EXPECT_NEAR(xfB.p.y, target, 0.25f * r2::linearSlop);

    // Spinning box into a wall: still touching within the tolerance.
    const r2PolygonShape box = Box(0.5f, 0.1f);
    input.proxyB.Set(&box, 0);
    input.sweepB = Linear(r2Vec2(0.0f, 5.0f), r2Vec2(0.0f, -5.0f));
    // Set after Linear, which zeroes it: the box turns by 3 radians while falling 10.
    input.sweepB.a = 3.0f;
    r2TimeOfImpact(&output, &input);
    ASSERT_EQ(output.state, e_toiTouching);
    input.sweepB.GetTransform(&xfB, output.t);
    r2DistanceInput distanceInput;
    distanceInput.proxyA = input.proxyA;
    distanceInput.proxyB = input.proxyB;
    distanceInput.transformA = At(0, 0);
    distanceInput.transformB = xfB;
    r2SimplexCache cache;
    r2DistanceOutput distance;
    r2Distance(&distance, &cache, &distanceInput);
    // The distance excludes the radii, so it is compared with the target directly. The target
    // never drops below one slop, even for shapes with very small radii.
    const float boxTarget = std::fmax(r2::linearSlop, 0.02f - 3.0f * r2::linearSlop);
    EXPECT_NEAR(distance.distance, boxTarget, 0.25f * r2::linearSlop + 1e-6f);
}

// Core distance with both bodies placed at time t of their sweeps. It starts from an empty simplex
// each time, so samples do not influence one another.
float DistanceAt(const r2TOIInput& input, float t)
{
    r2DistanceInput distanceInput;
    distanceInput.proxyA = input.proxyA;
    distanceInput.proxyB = input.proxyB;
    input.sweepA.GetTransform(&distanceInput.transformA, t);
    input.sweepB.GetTransform(&distanceInput.transformB, t);
    r2SimplexCache cache;
    r2DistanceOutput output;
    r2Distance(&output, &cache, &distanceInput);
    return output.distance;
}

// Bodies crossing at speed while turning by up to half a radian: a touching
// answer lies at the target separation with no contact before it, and a
// separated answer has no contact at all. (Much faster spins can graze past
// each other unseen: the separating axis is judged at the interval's end.)
TEST(r2TimeOfImpactTest, RandomSpinningSweepsStopAtTheTargetAndNotBefore)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    const r2PolygonShape box = Box(0.5f, 0.25f);
    const r2PolygonShape bar = Box(1.0f, 0.1f);
    // The same target rule as for the falling box, here with the radii of these two shapes.
    const float target = std::fmax(r2::linearSlop, box.m_Radius + bar.m_Radius - 3.0f * r2::linearSlop);
    const float tolerance = 0.25f * r2::linearSlop;
    int touching = 0;
    for (int trial = 0; trial < 100; ++trial)
    {
        r2TOIInput input;
        input.proxyA.Set(&box, 0);
        input.proxyB.Set(&bar, 0);
        // The bodies start 8 apart and swap sides, so they pass around the middle of the interval.
        // The random heights decide whether they meet.
        input.sweepA = Linear(r2Vec2(-4, 2.0f * unit(random)), r2Vec2(4, 2.0f * unit(random)));
        input.sweepA.a = 0.5f * unit(random);
        input.sweepB = Linear(r2Vec2(4, 2.0f * unit(random)), r2Vec2(-4, 2.0f * unit(random)));
        input.sweepB.a0 = unit(random);
        input.sweepB.a = input.sweepB.a0 + 0.5f * unit(random);
        input.tMax = 1.0f;
        r2TOIOutput output;
        r2TimeOfImpact(&output, &input);
        // They start too far apart to overlap, so touching and separated are the only answers that
        // fit.
        ASSERT_TRUE(output.state == e_toiTouching || output.state == e_toiSeparated) << trial << " state " << output.state;
        if (output.state == e_toiSeparated)
        {
            // Samples 51 moments including both ends; a contact found at any of them would
            // contradict the separated answer.
            for (int k = 0; k <= 50; ++k)
                EXPECT_GT(DistanceAt(input, float(k) / 50.0f), target - tolerance) << trial;
            continue;
        }
        ++touching;
        EXPECT_NEAR(DistanceAt(input, output.t), target, tolerance + 1e-5f) << trial;
        // Stops one sample short of the impact time, which was compared with the target just
        // above.
        for (int k = 0; k < 50; ++k)
            EXPECT_GT(DistanceAt(input, output.t * float(k) / 50.0f), target - tolerance) << trial;
    }
    // Enough sweeps must really hit, or the checks on the impact time would prove little.
    EXPECT_GT(touching, 30);
}
} // namespace
