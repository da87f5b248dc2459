/*
 * Checks the collision shapes on their own, with no world or bodies: hull building, point tests,
 * ray casts, bounding boxes, mass, cloning and the child edges of chains. Expected values are
 * worked out by hand from small shapes placed through a transform. A polygon's or an edge's
 * m_Radius includes the contact offset, so 0.11 stands for a rounding of 0.1, while circles and
 * capsules are cast with m_Radius whole. The random test at the end takes TestPoint as its judge
 * of RayCast, so read its failures only once the point tests before it pass.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "Modules/Physics2D/Solver/r2BlockAllocator.h"
#include "Modules/Physics2D/Solver/r2Shapes.h"

namespace
{
r2Transform Placed(float x, float y, float angle)
{
    r2Transform xf;
    xf.Set(r2Vec2(x, y), angle);
    return xf;
}

r2Transform Identity()
{
    r2Transform xf;
    xf.SetIdentity();
    return xf;
}

// The radius is the total one, contact offset included: Square(1, 0.11) has sides at 1 and a
// rounding of 0.1 around them. The corners run counter-clockwise, but Set picks its own starting
// corner, so vertex indices need not match this array.
r2PolygonShape Square(float half, float radius)
{
    const r2Vec2 corners[4] = {r2Vec2(-half, -half), r2Vec2(half, -half), r2Vec2(half, half), r2Vec2(-half, half)};
    r2PolygonShape polygon;
    polygon.Set(corners, 4);
    polygon.m_Radius = radius;
    return polygon;
}

// Compares exactly, since the fallback box is written from constants and not computed from the
// input. A failed ASSERT leaves only this helper; the calling test goes on with its next line.
void ExpectDefaultBox(const r2PolygonShape& polygon)
{
    ASSERT_EQ(polygon.m_Count, 4);
    EXPECT_EQ(polygon.m_Vertices[0], r2Vec2(-1, -1));
    EXPECT_EQ(polygon.m_Vertices[1], r2Vec2(1, -1));
    EXPECT_EQ(polygon.m_Vertices[2], r2Vec2(1, 1));
    EXPECT_EQ(polygon.m_Vertices[3], r2Vec2(-1, 1));
    EXPECT_EQ(polygon.m_Normals[0], r2Vec2(0, -1));
    EXPECT_EQ(polygon.m_Normals[1], r2Vec2(1, 0));
    EXPECT_EQ(polygon.m_Centroid, r2Vec2(0, 0));
}

TEST(r2PolygonShapeTest, DegenerateInputGivesTheBoxOfHalfSizeOne)
{
    // Two points cannot span an area, so Set discards them: neither (3, 3) nor (5, 4) shows up in
    // the resulting box around the origin.
    const r2Vec2 two[2] = {r2Vec2(3, 3), r2Vec2(5, 4)};
    r2PolygonShape fromTwo;
    fromTwo.Set(two, 2);
    ExpectDefaultBox(fromTwo);

    // Four distinct points, but only 0.001 apart, so Set merges them and is left with fewer than
    // the three it needs. The count passed in is therefore not enough to tell whether a real hull
    // comes out.
    const r2Vec2 welded[4] = {r2Vec2(2, 2), r2Vec2(2.001f, 2), r2Vec2(2, 2.001f), r2Vec2(2.001f, 2.001f)};
    r2PolygonShape fromWelded;
    // Assigned before Set to show that even the fallback leaves the radius as it was.
    fromWelded.m_Radius = 0.3f;
    fromWelded.Set(welded, 4);
    ExpectDefaultBox(fromWelded);
    EXPECT_EQ(fromWelded.m_Radius, 0.3f);
}

TEST(r2PolygonShapeTest, OnlyTheFirstEightPointsTakePart)
{
    r2Vec2 points[10];
    for (int i = 0; i < 8; ++i)
    {
        const float angle = 2.0f * r2::pi * float(i) / 8.0f;
        points[i] = r2Vec2(std::cos(angle), std::sin(angle));
    }
    // Both extra points lie about 14.1 from the origin. Had either taken part, it would be a hull
    // corner far outside the unit circle and would swallow some of the eight points on it.
    points[8] = r2Vec2(10, 10);
    points[9] = r2Vec2(-10, -10);
    r2PolygonShape polygon;
    polygon.Set(points, 10);
    ASSERT_EQ(polygon.m_Count, 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_LT(polygon.m_Vertices[i].Length(), 1.001f);
}

TEST(r2PolygonShapeTest, ClockwiseInputComesOutCounterClockwiseFromTheRightmostLowestCorner)
{
    // The hull starts at the largest x and, among equals, the lowest y: of (2, 0) and (2, 2) it
    // takes (2, 0), then runs counter-clockwise. The inner point is dropped, so m_Count can be
    // less than the number of points given.
    const r2Vec2 clockwise[5] = {r2Vec2(0, 0), r2Vec2(0, 2), r2Vec2(2, 2), r2Vec2(1, 1) /* inside */, r2Vec2(2, 0)};
    r2PolygonShape polygon;
    polygon.Set(clockwise, 5);
    ASSERT_EQ(polygon.m_Count, 4);
    EXPECT_EQ(polygon.m_Vertices[0], r2Vec2(2, 0));
    EXPECT_EQ(polygon.m_Vertices[1], r2Vec2(2, 2));
    EXPECT_EQ(polygon.m_Vertices[2], r2Vec2(0, 2));
    EXPECT_EQ(polygon.m_Vertices[3], r2Vec2(0, 0));
    EXPECT_EQ(polygon.m_Normals[0], r2Vec2(1, 0));
    // Normal i belongs to the edge from vertex i to vertex i + 1, wrapping at the end: normal 3 is
    // that of (0, 0) → (2, 0) and points down, out of the box.
    EXPECT_EQ(polygon.m_Normals[3], r2Vec2(0, -1));
    EXPECT_FLOAT_EQ(polygon.m_Centroid.x, 1.0f);
    EXPECT_FLOAT_EQ(polygon.m_Centroid.y, 1.0f);

    // Of collinear points on a side, the farther one is the hull's.
    const r2Vec2 withMidpoint[5] = {r2Vec2(0, 0), r2Vec2(1, 0), r2Vec2(2, 0), r2Vec2(2, 2), r2Vec2(0, 2)};
    polygon.Set(withMidpoint, 5);
    EXPECT_EQ(polygon.m_Count, 4);
}

TEST(r2PolygonShapeTest, CollinearPointsGiveASegmentWithoutMass)
{
    // The middle point falls away and the two ends remain, so a polygon may have only two
    // vertices. Its centroid is then the midpoint, (1, 1), as there is no area to weigh by.
    const r2Vec2 collinear[3] = {r2Vec2(0, 0), r2Vec2(1, 1), r2Vec2(2, 2)};
    r2PolygonShape polygon;
    polygon.Set(collinear, 3);
    ASSERT_EQ(polygon.m_Count, 2);
    EXPECT_FLOAT_EQ(polygon.m_Centroid.x, 1.0f);
    EXPECT_FLOAT_EQ(polygon.m_Centroid.y, 1.0f);
    r2MassData mass;
    polygon.ComputeMass(&mass, 2.0f);
    EXPECT_EQ(mass.mass, 0.0f);
    EXPECT_EQ(mass.I, 0.0f);
    // With zero area, a centre found by dividing by the area would be NaN, and that would spread
    // into the body's mass centre.
    EXPECT_TRUE(std::isfinite(mass.center.x));

    // A polygon that was never given points has no vertices to read, and must still answer with
    // zero mass and a centre at the origin.
    r2PolygonShape unset;
    unset.ComputeMass(&mass, 1.0f);
    EXPECT_EQ(mass.mass, 0.0f);
    EXPECT_EQ(mass.center, r2Vec2(0, 0));

    // A segment has two edges, there and back. The normal lies to the right of the direction of
    // travel: (0, −1) going from (0, 0) to (2, 0), and its opposite on the way back.
    polygon.SetAsSegment(r2Vec2(0, 0), r2Vec2(2, 0));
    EXPECT_EQ(polygon.m_Normals[0], r2Vec2(0, -1));
    EXPECT_EQ(polygon.m_Normals[1], r2Vec2(0, 1));
    EXPECT_EQ(polygon.m_Centroid, r2Vec2(1, 0));
}

TEST(r2PolygonShapeTest, ThinAndRoundedBoxesByTheirRadius)
{
    const float contactOffset = r2GetSolverSettings().contactOffset;
    // A radius equal to the contact offset means no rounding. GetExtraRadius then still gives 0.01
    // rather than 0, yet point tests use the bare sides: 1.001 is already outside.
    const r2PolygonShape thin = Square(1.0f, contactOffset);
    EXPECT_FLOAT_EQ(thin.GetExtraRadius(), 0.01f);
    EXPECT_TRUE(thin.TestPoint(Identity(), r2Vec2(1.0f, 0.5f)));
    EXPECT_FALSE(thin.TestPoint(Identity(), r2Vec2(1.001f, 0.5f)));

    // Here the offset comes off the radius: 0.11 − 0.01 = 0.1, which puts the rounded side at 1.1.
    // The points at 1.099 and 1.101 bracket it.
    const r2PolygonShape rounded = Square(1.0f, 0.11f);
    EXPECT_FLOAT_EQ(rounded.GetExtraRadius(), 0.1f);
    EXPECT_TRUE(rounded.TestPoint(Identity(), r2Vec2(1.099f, 0.5f)));
    EXPECT_TRUE(rounded.TestPoint(Identity(), r2Vec2(0.3f, -1.099f)));
    EXPECT_FALSE(rounded.TestPoint(Identity(), r2Vec2(1.101f, 0.5f)));
    // Past a corner the rounding is a quarter circle.
    EXPECT_TRUE(rounded.TestPoint(Identity(), r2Vec2(1.07f, 1.07f)));
    // The distance from the corner (1, 1) decides: 0.07·√2 ≈ 0.099 is within 0.1, while 0.09·√2 ≈
    // 0.127 is not. Both points lie inside the box enlarged to 1.1, so a test that only moved the
    // sides outward would accept the second one too.
    EXPECT_FALSE(rounded.TestPoint(Identity(), r2Vec2(1.09f, 1.09f)));

    r2AABB box;
    // The last argument chooses whether the box takes in the extra radius: 1 + 0.1 with it, the
    // bare corners at 1 without.
    rounded.ComputeAABB(&box, Identity(), 0, true);
    EXPECT_FLOAT_EQ(box.upperBound.x, 1.1f);
    rounded.ComputeAABB(&box, Identity(), 0, false);
    EXPECT_FLOAT_EQ(box.upperBound.x, 1.0f);
}

TEST(r2PolygonShapeTest, ARoundedPolygonTestsPointsAgainstItsNearestEdge)
{
    // Edge 2 runs (−2, 0) → (0, 0), edge 3 turns gently up to (2, 0.5). The
    // point lies 0.09 off edge 3, within the rounding of 0.1, yet also outside
    // edge 2, whose nearest point (the corner) is 0.22 away.
    const r2Vec2 points[4] = {r2Vec2(-2, 0), r2Vec2(0, 0), r2Vec2(2, 0.5f), r2Vec2(0, 3)};
    r2PolygonShape polygon;
    polygon.Set(points, 4);
    polygon.m_Radius = 0.11f;
    // The hull starts at (2, 0.5), the rightmost point, so the input's first two points end up as
    // vertices 2 and 3. The checks below depend on these indices, hence the ASSERTs.
    ASSERT_EQ(polygon.m_Vertices[2], r2Vec2(-2, 0));
    ASSERT_EQ(polygon.m_Vertices[3], r2Vec2(0, 0));
    r2Vec2 along(2.0f, 0.5f);
    along.Normalize();
    const r2Vec2 offEdge3 = 0.2f * along + 0.09f * polygon.m_Normals[3];
    // Confirms that the point, about (0.216, −0.039), really is outside edge 2 as well. Without
    // that the case would not tell a test against the nearest edge from one that stops at the
    // first edge the point is outside of.
    ASSERT_GT(r2Dot(polygon.m_Normals[2], offEdge3 - polygon.m_Vertices[2]), 0.0f);
    EXPECT_TRUE(polygon.TestPoint(Identity(), offEdge3));
    // The same place along edge 3 but 0.11 out, just past the rounding of 0.1.
    EXPECT_FALSE(polygon.TestPoint(Identity(), 0.2f * along + 0.11f * polygon.m_Normals[3]));
}

TEST(r2PolygonShapeTest, RayCastsOfThinAndRoundedBoxes)
{
    r2Transform xf;
    // The box centre is at x = 5, so its left side is at x = 4 and the ten-unit ray meets it at 4
    // / 10 = 0.4.
    xf.Set(r2Vec2(5, 0), 0.0f);
    r2RayCastInput input;
    input.p1 = r2Vec2(0, 0.5f);
    input.p2 = r2Vec2(10, 0.5f);
    input.maxFraction = 1.0f;
    r2RayCastOutput output;

    const r2PolygonShape thin = Square(1.0f, 0.01f);
    ASSERT_TRUE(thin.RayCast(&output, input, xf, 0));
    EXPECT_FLOAT_EQ(output.fraction, 0.4f);
    EXPECT_EQ(output.normal, r2Vec2(-1, 0));
    // The ray now ends at x = 3, one unit short of the side. maxFraction limits the cast although
    // p2 still lies beyond the box.
    input.maxFraction = 0.3f;
    EXPECT_FALSE(thin.RayCast(&output, input, xf, 0));
    input.maxFraction = 1.0f;

    // The rounding is 0.51 − 0.01 = 0.5, so the side moves out to x = 3.5 and the fraction drops
    // to 0.35.
    const r2PolygonShape rounded = Square(1.0f, 0.51f);
    ASSERT_TRUE(rounded.RayCast(&output, input, xf, 0));
    EXPECT_NEAR(output.fraction, 0.35f, 1e-6f);
    EXPECT_NEAR(output.normal.x, -1.0f, 1e-6f);
}

TEST(r2CapsuleShapeTest, RayCasts)
{
    r2CapsuleShape capsule;
    capsule.m_Vertex1 = r2Vec2(-1, 0);
    capsule.m_Vertex2 = r2Vec2(1, 0);
    capsule.m_Radius = 0.5f;
    const r2Transform xf = Identity();
    r2RayCastOutput output;

    struct Case
    {
        const char* what;
        r2Vec2 p1, p2;
        bool hit;
        float fraction;
        r2Vec2 normal;
    };
    // The flat sides are at y = ±0.5 and the caps end at x = ±1.5. Coming down from y = 3 the ray
    // travels 2.5 of its 6 units, and along the axis from x = 5 it travels 3.5 of 10. A ray that
    // starts inside reports no hit, although it leaves through the boundary.
    const Case cases[] = {
        {"from inside", r2Vec2(0, 0), r2Vec2(0, 5), false, 0, r2Vec2(0, 0)},
        {"down onto the flat side", r2Vec2(0.3f, 3), r2Vec2(0.3f, -3), true, 2.5f / 6.0f, r2Vec2(0, 1)},
        {"up onto the flat side", r2Vec2(-0.3f, -3), r2Vec2(-0.3f, 1), true, 2.5f / 4.0f, r2Vec2(0, -1)},
        {"along the axis onto the nearer cap", r2Vec2(5, 0), r2Vec2(-5, 0), true, 3.5f / 10.0f, r2Vec2(1, 0)},
        {"from the far side onto the nearer cap", r2Vec2(-5, 0), r2Vec2(5, 0), true, 3.5f / 10.0f, r2Vec2(-1, 0)},
        {"past the end", r2Vec2(3, 3), r2Vec2(3, -3), false, 0, r2Vec2(0, 0)},
        {"short of it", r2Vec2(0.3f, 3), r2Vec2(0.3f, 2), false, 0, r2Vec2(0, 0)},
    };
    for (const Case& c : cases)
    {
        r2RayCastInput input;
        input.p1 = c.p1;
        input.p2 = c.p2;
        input.maxFraction = 1.0f;
        ASSERT_EQ(capsule.RayCast(&output, input, xf, 0), c.hit) << c.what;
        // A miss says nothing about the output, so the fraction and normal in those rows are not
        // compared.
        if (!c.hit)
            continue;
        EXPECT_NEAR(output.fraction, c.fraction, 1e-6f) << c.what;
        EXPECT_NEAR(output.normal.x, c.normal.x, 1e-6f) << c.what;
        EXPECT_NEAR(output.normal.y, c.normal.y, 1e-6f) << c.what;
    }

    // Beside the flat side but ending over the cap: the side segment misses
    // and the cap the ray meets is hit.
    r2RayCastInput diagonal;
    diagonal.p1 = r2Vec2(2.0f, 2.0f);
    diagonal.p2 = r2Vec2(1.0f, 0.0f);
    diagonal.maxFraction = 1.0f;
    ASSERT_TRUE(capsule.RayCast(&output, diagonal, xf, 0));
    // The ray aims at the centre of the cap, so it stops 0.5 before its end: 1 − 0.5/√5 ≈ 0.776.
    // It crosses y = 0.5 at x = 1.25, beyond the flat side that ends at x = 1.
    const r2Vec2 point = diagonal.p1 + output.fraction * (diagonal.p2 - diagonal.p1);
    EXPECT_NEAR((point - capsule.m_Vertex2).Length(), 0.5f, 1e-5f);
}

TEST(r2ShapeTest, ARayShorterThanEpsilonHitsNoCircleAndNoCap)
{
    r2CircleShape circle;
    circle.m_Radius = 1.0f;
    r2CapsuleShape capsule;
    // Equal vertices reduce the capsule to a circle, so it should answer this ray just as the
    // circle does.
    capsule.m_Vertex1 = r2Vec2(0, 0);
    capsule.m_Vertex2 = r2Vec2(0, 0);
    capsule.m_Radius = 1.0f;
    r2RayCastInput input;
    input.p1 = r2Vec2(1.0f, 0.0f);
    // The ray is 1e-4 long, well above float's epsilon of about 1.2e-7, but its squared length,
    // about 1e-8, is below it.
    input.p2 = r2Vec2(1.0f + 1e-4f, 0.0f);
    input.maxFraction = 1.0f;
    r2RayCastOutput output;
    EXPECT_FALSE(circle.RayCast(&output, input, Identity(), 0));
    EXPECT_FALSE(capsule.RayCast(&output, input, Identity(), 0));
    // The same start, on the boundary, with a ray long enough to count: it hits at once, so the
    // fraction is exactly 0. The misses above are thus due to the length and not to the starting
    // point.
    input.p2 = r2Vec2(0.5f, 0.0f);
    EXPECT_TRUE(circle.RayCast(&output, input, Identity(), 0));
    EXPECT_EQ(output.fraction, 0.0f);
}

TEST(r2EdgeShapeTest, AThinRotatedEdgeReportsItsWorldNormalFacingTheRayStart)
{
    r2EdgeShape edge;
    edge.Set(r2Vec2(-1, 0), r2Vec2(1, 0));
    r2Transform xf;
    // A quarter turn stands the edge upright at x = 3, from y = −1 to y = 1. Its local normal is
    // vertical, so a normal not rotated into the world would fail the checks below.
    xf.Set(r2Vec2(3, 0), 0.5f * r2::pi);
    r2RayCastOutput output;
    r2RayCastInput input;
    input.p1 = r2Vec2(0, 0.5f);
    input.p2 = r2Vec2(6, 0.5f);
    input.maxFraction = 1.0f;
    ASSERT_TRUE(edge.RayCast(&output, input, xf, 0));
    EXPECT_NEAR(output.fraction, 0.5f, 1e-6f);
    EXPECT_NEAR(output.normal.x, -1.0f, 1e-6f);
    EXPECT_NEAR(output.normal.y, 0.0f, 1e-6f);

    // From the other side the normal flips: an edge is hit from both sides and has no inner one.
    std::swap(input.p1, input.p2);
    ASSERT_TRUE(edge.RayCast(&output, input, xf, 0));
    EXPECT_NEAR(output.normal.x, 1.0f, 1e-6f);

    // Passes half a unit above the upright edge's end at y = 1.
    input.p1 = r2Vec2(0, 1.5f);
    input.p2 = r2Vec2(6, 1.5f);
    EXPECT_FALSE(edge.RayCast(&output, input, xf, 0));

    // A rounded edge is cast as a capsule of its rounding radius.
    edge.m_Radius = 0.51f;
    // The rounding is 0.51 − 0.01 = 0.5, so the ray stops at x = 2.5 instead of 3.
    input.p1 = r2Vec2(0, 0.5f);
    input.p2 = r2Vec2(6, 0.5f);
    ASSERT_TRUE(edge.RayCast(&output, input, xf, 0));
    EXPECT_NEAR(output.fraction, 2.5f / 6.0f, 1e-6f);
}

TEST(r2ShapeTest, MassProperties)
{
    r2CapsuleShape capsule;
    capsule.m_Vertex1 = r2Vec2(-1, 0);
    capsule.m_Vertex2 = r2Vec2(1, 0);
    capsule.m_Radius = 1.0f;
    r2MassData mass;
    capsule.ComputeMass(&mass, 1.0f);
    // The 2×2 middle gives 4 and the two half discs together one disc of radius 1, π.
    EXPECT_FLOAT_EQ(mass.mass, 4.0f + r2::pi);
    EXPECT_FLOAT_EQ(mass.I, 4.0f * (4.0f + 1.0f) / 12.0f + r2::pi * (1.0f + 0.5f));
    EXPECT_FLOAT_EQ(mass.area, 4.0f + r2::pi);
    EXPECT_EQ(mass.center, r2Vec2(0, 0));

    r2EdgeShape edge;
    edge.Set(r2Vec2(0, 0), r2Vec2(2, 4));
    // An edge has no area, so even a high density gives no mass. The centre is still set, to the
    // midpoint.
    edge.ComputeMass(&mass, 50.0f);
    EXPECT_EQ(mass.mass, 0.0f);
    EXPECT_EQ(mass.I, 0.0f);
    EXPECT_EQ(mass.center, r2Vec2(1, 2));

    r2CircleShape circle;
    circle.m_P = r2Vec2(1, 0);
    circle.m_Radius = 2.0f;
    circle.ComputeMass(&mass, 0.5f);
    EXPECT_FLOAT_EQ(mass.mass, 0.5f * r2::pi * 4.0f);
    // Inertia is taken about the body origin, not the shape's centre: the disc's r²/2 = 2 plus
    // |m_P|² = 1, times the mass of 2π, makes 6π.
    EXPECT_FLOAT_EQ(mass.I, mass.mass * (0.5f * 4.0f + 1.0f));

    // A 2×4 box offset to (3, 1): I about the origin = m·(w² + h²)/12 + m·|c|².
    const r2Vec2 corners[4] = {r2Vec2(2, -1), r2Vec2(4, -1), r2Vec2(4, 3), r2Vec2(2, 3)};
    r2PolygonShape box;
    box.Set(corners, 4);
    box.ComputeMass(&mass, 2.0f);
    EXPECT_FLOAT_EQ(mass.area, 8.0f);
    EXPECT_FLOAT_EQ(mass.mass, 16.0f);
    EXPECT_FLOAT_EQ(mass.center.x, 3.0f);
    EXPECT_FLOAT_EQ(mass.center.y, 1.0f);
    // 16·20/12 ≈ 26.7 about the box's own centre plus 16·10 = 160 for its offset, about 186.7. The
    // tolerance allows for float rounding at that size.
    EXPECT_NEAR(mass.I, 16.0f * (4.0f + 16.0f) / 12.0f + 16.0f * 10.0f, 1e-3f);
}

TEST(r2ShapeTest, PointTestsBoxesAndClones)
{
    r2CircleShape circle;
    circle.m_P = r2Vec2(1, 0);
    circle.m_Radius = 1.0f;
    r2Transform xf;
    // The turn takes the local centre (1, 0) to (0, 1) and the shift then to (0, 3), so the circle
    // spans y from 2 to 4. Shifting before turning would put it elsewhere.
    xf.Set(r2Vec2(0, 2), 0.5f * r2::pi);
    EXPECT_TRUE(circle.TestPoint(xf, r2Vec2(0, 3.9f)));
    EXPECT_FALSE(circle.TestPoint(xf, r2Vec2(0, 4.1f)));
    r2AABB box;
    circle.ComputeAABB(&box, xf, 0, false);
    EXPECT_NEAR(box.lowerBound.x, -1.0f, 1e-6f);
    EXPECT_NEAR(box.upperBound.y, 4.0f, 1e-6f);

    r2EdgeShape edge;
    edge.Set(r2Vec2(0, 0), r2Vec2(2, 0));
    edge.m_Radius = 0.3f;
    EXPECT_TRUE(edge.TestPoint(Identity(), r2Vec2(1, 0.29f)));
    EXPECT_FALSE(edge.TestPoint(Identity(), r2Vec2(2.31f, 0)));
    edge.ComputeAABB(&box, Identity(), 0, true);
    // The box grows by the radius less the contact offset, 0.3 − 0.01 = 0.29.
    EXPECT_FLOAT_EQ(box.upperBound.y, 0.29f);
    edge.ComputeAABB(&box, Identity(), 0, false);
    EXPECT_FLOAT_EQ(box.upperBound.y, 0.0f);

    r2BlockAllocator allocator;
    r2Shape* clone = edge.Clone(&allocator);
    ASSERT_EQ(clone->GetType(), e_edge);
    EXPECT_EQ(clone->m_Radius, 0.3f);
    EXPECT_EQ(static_cast<r2EdgeShape*>(clone)->m_Vertex2, r2Vec2(2, 0));
    EXPECT_EQ(clone->GetChildCount(), 1);
    // The clone lives in a block of the allocator, so delete must not be used on it: the
    // destructor is run by hand and the block handed back. The size has to be that of the concrete
    // type the block was made for, not of r2Shape.
    clone->~r2Shape();
    allocator.Free(clone, int32_t(sizeof(r2EdgeShape)));

    r2CapsuleShape fresh;
    EXPECT_EQ(fresh.m_Radius, r2GetSolverSettings().contactOffset);
}

TEST(r2ChainShapeTest, ChildEdgesTakeTheirNeighbours)
{
    r2Vec2 vertices[4] = {r2Vec2(0, 0), r2Vec2(1, 0), r2Vec2(2, 0), r2Vec2(3, 1)};
    r2ChainShape chain;
    // The chain points at the local array, which is declared first and so outlives it.
    chain.m_Vertices = vertices;
    chain.m_Count = 4;
    chain.m_Radius = 0.02f;
    chain.m_PrevVertex = r2Vec2(-1, 1);
    chain.m_HasPrevVertex = true;
    chain.m_HasNextVertex = false;

    r2EdgeShape edge;
    // The first child takes its outer neighbour from m_PrevVertex and the one after it, (2, 0),
    // from the chain's own vertices.
    chain.GetChildEdge(&edge, 0);
    EXPECT_EQ(edge.m_Radius, 0.02f);
    EXPECT_EQ(edge.m_Vertex0, r2Vec2(-1, 1));
    EXPECT_TRUE(edge.m_HasVertex0);
    EXPECT_EQ(edge.m_Vertex3, r2Vec2(2, 0));
    EXPECT_TRUE(edge.m_HasVertex3);

    // The last child mirrors this: its neighbour before, (1, 0), is a chain vertex, while the one
    // after exists only if m_HasNextVertex is set.
    chain.GetChildEdge(&edge, 2);
    EXPECT_EQ(edge.m_Vertex1, r2Vec2(2, 0));
    EXPECT_EQ(edge.m_Vertex2, r2Vec2(3, 1));
    EXPECT_EQ(edge.m_Vertex0, r2Vec2(1, 0));
    EXPECT_FALSE(edge.m_HasVertex3);
}

// A chain answers per child edge: its box, its rays; it has no inside and
// no mass, and a chain of one vertex has no child at all.
TEST(r2ChainShapeTest, ChildrenAreItsEdges)
{
    r2Vec2 vertices[3] = {r2Vec2(0, 0), r2Vec2(2, 0), r2Vec2(2, 2)};
    r2ChainShape chain;
    chain.m_Vertices = vertices;
    chain.m_Count = 3;
    chain.m_Radius = 0.01f;
    EXPECT_EQ(2, chain.GetChildCount());

    const r2Transform xf(r2Vec2(1, 0), r2Rot(0.0f));
    r2AABB box;
    // Child 1 is the upright edge, moved by the transform to x = 3 with y from 0 to 2; the box
    // adds 0.01 on each side.
    chain.ComputeAABB(&box, xf, 1, true);
    EXPECT_FLOAT_EQ(box.lowerBound.x, 2.99f);
    EXPECT_FLOAT_EQ(box.lowerBound.y, -0.01f);
    EXPECT_FLOAT_EQ(box.upperBound.x, 3.01f);
    EXPECT_FLOAT_EQ(box.upperBound.y, 2.01f);

    r2RayCastInput input;
    input.p1 = r2Vec2(5, 1);
    input.p2 = r2Vec2(0, 1);
    input.maxFraction = 1.0f;
    r2RayCastOutput output;
    // Child 0 lies flat on y = 0, parallel to the ray at y = 1. Child 1 is met at x = 3, (5 − 3) /
    // 5 = 0.4. Index 2 is past the last child and must be a miss, not a read beyond the vertices.
    EXPECT_FALSE(chain.RayCast(&output, input, xf, 0));
    ASSERT_TRUE(chain.RayCast(&output, input, xf, 1));
    EXPECT_NEAR(output.fraction, 0.4f, 1e-5f);
    EXPECT_FALSE(chain.RayCast(&output, input, xf, 2));

    // The point lies right on child 0 and still does not count as inside.
    EXPECT_FALSE(chain.TestPoint(xf, r2Vec2(2, 0)));
    r2MassData mass;
    chain.ComputeMass(&mass, 5.0f);
    EXPECT_EQ(mass.mass, 0.0f);
    EXPECT_EQ(mass.I, 0.0f);

    chain.m_Count = 1;
    EXPECT_EQ(0, chain.GetChildCount());
}

// Random rays from outside against each shape: a hit lies on the boundary
// (just inside along the reported normal's opposite) with nothing of the
// shape on the ray before it; a miss meets nothing of the shape within the
// ray. Point tests are the oracle.
TEST(r2ShapeTest, RandomRaysAgreeWithPointTests)
{
    r2CircleShape circle;
    circle.m_P = r2Vec2(0.2f, -0.1f);
    circle.m_Radius = 0.8f;
    r2CapsuleShape capsule;
    capsule.m_Vertex1 = r2Vec2(-0.7f, 0.2f);
    capsule.m_Vertex2 = r2Vec2(0.6f, -0.3f);
    capsule.m_Radius = 0.35f;
    const r2Vec2 corners[5] = {r2Vec2(-0.8f, -0.5f), r2Vec2(0.7f, -0.6f), r2Vec2(0.9f, 0.4f), r2Vec2(0.0f, 0.9f), r2Vec2(-0.9f, 0.3f)};
    r2PolygonShape thin;
    thin.Set(corners, 5);
    r2PolygonShape rounded = thin;
    rounded.m_Radius = 0.31f;

    struct Case
    {
        const char* what;
        const r2Shape* shape;
    };
    const Case cases[] = {{"circle", &circle}, {"capsule", &capsule}, {"thin polygon", &thin}, {"rounded polygon", &rounded}};
    for (const Case& c : cases)
    {
        // Seeded anew for each shape, and each trial makes its eight draws before it can be
        // skipped, so a trial number names the same ray for each shape. The order in which
        // arguments are evaluated is unspecified, so other builds may get other rays.
        std::mt19937 random(8);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        int hits = 0, misses = 0;
        for (int trial = 0; trial < 300; ++trial)
        {
            const r2Transform xf = Placed(unit(random), unit(random), 3.0f * unit(random));
            r2RayCastInput input;
            input.p1 = r2Vec2(3.0f * unit(random), 3.0f * unit(random));
            input.p2 = r2Vec2(3.0f * unit(random), 3.0f * unit(random));
            input.maxFraction = 0.5f + 0.5f * std::fabs(unit(random));
            // A ray that starts inside reports no hit, which the sampling below would take for a
            // wrong miss.
            if (c.shape->TestPoint(xf, input.p1))
                continue;
            const r2Vec2 d = input.p2 - input.p1;
            r2RayCastOutput output;
            const bool hit = c.shape->RayCast(&output, input, xf, 0);
            const float end = hit ? output.fraction : input.maxFraction;
            const float length = d.Length();
            for (int k = 0; k <= 200; ++k)
            {
                // Samples the ray up to the hit, or to its end on a miss, each pulled back by
                // 0.002 in world units; dividing by the length turns that into a fraction. Without
                // the margin the last sample would lie on the boundary itself, where rounding
                // decides the answer.
                const float t = end * float(k) / 200.0f - 2e-3f / length;
                if (t < 0.0f)
                    continue;
                ASSERT_FALSE(c.shape->TestPoint(xf, input.p1 + t * d)) << c.what << " " << trial << " at " << t;
            }
            if (!hit)
            {
                ++misses;
                continue;
            }
            ++hits;
            EXPECT_LE(output.fraction, input.maxFraction) << c.what << " " << trial;
            EXPECT_NEAR(output.normal.Length(), 1.0f, 1e-5f) << c.what << " " << trial;
            const r2Vec2 point = input.p1 + output.fraction * d;
            // Stepping 0.002 to either side must cross the boundary. This checks the normal too:
            // one pointing inward would fail both tests.
            EXPECT_TRUE(c.shape->TestPoint(xf, point - 2e-3f * output.normal)) << c.what << " " << trial;
            EXPECT_FALSE(c.shape->TestPoint(xf, point + 2e-3f * output.normal)) << c.what << " " << trial;
        }
        // Guards against a run that proves little, such as one in which nearly all rays miss or
        // start inside.
        EXPECT_GT(hits, 30) << c.what;
        EXPECT_GT(misses, 30) << c.what;
    }
}
} // namespace
