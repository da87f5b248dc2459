/*
 * Checks the intersection functions and the 2D path list. Box transforms and the sphere test
 * against a transformed box are compared with slow reference answers, from eight corners or a
 * dense grid, over random input from fixed seeds. The remaining functions run on small hand-worked
 * cases, many placed exactly on a boundary to pin down whether touching counts. Tables carry a
 * name per case, which the failure message prints.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Geometry/Polygon2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
// Four normally distributed values point in a uniformly random direction in 4D, so after
// normalising no rotation is favoured. Uniform values would crowd towards the corners of a cube.
Quaternionf RandomRotation(std::mt19937& engine)
{
    std::normal_distribution<float> value(0.0f, 1.0f);
    return Normalize(Quaternionf(value(engine), value(engine), value(engine), value(engine)));
}

// The components are drawn independently from the same range. The order in which the three
// arguments draw is left to the compiler, so one seed can give different vectors on different
// toolchains.
Vector3f RandomVector(std::mt19937& engine, float low, float high)
{
    std::uniform_real_distribution<float> value(low, high);
    return Vector3f(value(engine), value(engine), value(engine));
}

// The reference answer for the box transforms: it starts from an empty box and grows it by each
// transformed corner, with no shortcut through the matrix's absolute values.
MinMaxAABB CornerBounds(const AABB& box, const Matrix4x4f& matrix)
{
    Vector3f corners[8];
    GetAABBCorners(box, corners);
    MinMaxAABB bounds;
    for (const Vector3f& corner : corners)
        bounds.Encapsulate(matrix.MultiplyPoint3(corner));
    return bounds;
}

void ExpectBoxNear(const MinMaxAABB& expected, const AABB& actual, float tolerance)
{
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(expected.m_Min[i], actual.GetMin()[i], tolerance) << "axis " << i;
        EXPECT_NEAR(expected.m_Max[i], actual.GetMax()[i], tolerance) << "axis " << i;
    }
}
} // namespace

TEST(GeometryTest, CornersInBitOrder)
{
    Vector3f corners[8];
    // Centre and extents are equal, so the box runs from the origin to (2, 4, 6). Three different
    // sizes expose swapped axes: index 5 is binary 101, so x and z are at their maximum, giving
    // (2, 0, 6).
    GetAABBCorners(AABB(Vector3f(1, 2, 3), Vector3f(1, 2, 3)), corners);
    const Vector3f expected[8] = {Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(0, 4, 0), Vector3f(2, 4, 0),
                                  Vector3f(0, 0, 6), Vector3f(2, 0, 6), Vector3f(0, 4, 6), Vector3f(2, 4, 6)};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(expected[i], corners[i]) << i;
}

// Every box transform encloses exactly the eight transformed corners (for
// the rotation forms the box of the rotated box is that of its corners).
TEST(GeometryTest, BoxTransformsEncloseTheTransformedCorners)
{
    std::mt19937 engine(7);
    for (int round = 0; round < 50; ++round)
    {
        SCOPED_TRACE(round);
        // Extents are drawn from 0 upwards, because a negative one would swap the box's minimum
        // and maximum.
        const AABB box(RandomVector(engine, -5, 5), RandomVector(engine, 0, 3));
        const Vector3f position = RandomVector(engine, -10, 10);
        const Quaternionf rotation = RandomRotation(engine);
        Matrix4x4f rigid;
        rigid.SetTranslateRotate(position, rotation);
        Matrix4x4f general;
        general.SetTRS(position, rotation, RandomVector(engine, 0.2f, 3));
        // Adds 0.7 * y to x, so the box's axes are no longer perpendicular, which a translation,
        // rotation and scale alone cannot produce.
        general(0, 1) += 0.7f; // a shear
        general(3, 0) = 0.0f;

        // The centre and absolute-matrix form has to match the corners for any affine matrix,
        // since some corner makes every term of a row positive. A row (2, -1) with extents (1, 3)
        // gives 2 + 3 = 5, reached at the corner (+, -).
        ExpectBoxNear(CornerBounds(box, general), TransformAABB(box, general), 1e-4f);
        ExpectBoxNear(CornerBounds(box, general), TransformAABBCorners(box, general), 1e-4f);
        ExpectBoxNear(CornerBounds(box, rigid), TransformAABBByPositionRotation(box, position, rotation), 1e-4f);
        Matrix4x4f inverse;
        // Inverting the rigid matrix gives an independent reference for the inverse form, which
        // gets only the position and rotation.
        ASSERT_TRUE(Matrix4x4f::InvertAffine(rigid, inverse));
        ExpectBoxNear(CornerBounds(box, inverse), InverseTransformAABBByPositionRotation(box, position, rotation), 1e-4f);

        const MinMaxAABB minMax(box.GetMin(), box.GetMax());
        const MinMaxAABB expected = CornerBounds(box, general);
        const MinMaxAABB transformed = TransformMinMaxAABBCorners(minMax, general);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(expected.m_Min[i], transformed.m_Min[i], 1e-4f);
            EXPECT_NEAR(expected.m_Max[i], transformed.m_Max[i], 1e-4f);
        }
    }
    EXPECT_TRUE(TransformMinMaxAABBCorners(MinMaxAABB(), Matrix4x4f::identity).IsEmpty());
}

TEST(GeometryTest, BoxPredicates)
{
    const AABB unit(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    const AABB touching(Vector3f(2, 0, 0), Vector3f(1, 1, 1));
    // Spans 0 to 1 in x and shares three faces' planes with the unit box in the other axes and at
    // x = 1, so the inside test has to accept equality.
    const AABB inner(Vector3f(0.5f, 0, 0), Vector3f(0.5f, 1, 1));
    struct Case
    {
        const char* name;
        bool actual;
        bool expected;
    };
    // The calls run while the table is being built; the loop below only compares stored results.
    // For the touching boxes the centres are 2 apart and the extents add up to 2, which separates
    // < from <=. For the capsule the limit is sqrt(1^2 + 1^2), about 1.414: the distance of an end
    // from the centre and the capsule radius, taken at right angles. The last two spheres sit 1
    // away from the box's face, so 1.01 reaches it and 1 does not.
    const Case cases[] = {
        {"touching boxes do not intersect", IntersectAABBAABB(unit, touching), false},
        {"touching boxes intersect inclusively", IntersectAABBAABBInclusive(unit, touching), true},
        {"apart boxes fail the inclusive test", IntersectAABBAABBInclusive(unit, AABB(Vector3f(2.01f, 0, 0), Vector3f(1, 1, 1))), false},
        {"a box on the boundary is inside", AABBInsideAABB(inner, unit), true},
        {"a box past it is not", AABBInsideAABB(touching, unit), false},
        {"the corner point is contained", AABBContainsPoint(unit, Vector3f(1, -1, 1)), true},
        {"a point just out is not", AABBContainsPoint(unit, Vector3f(1.0001f, 0, 0)), false},
        {"min/max boxes touching intersect", IntersectMinMaxAABB(MinMaxAABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)),
                                                                 MinMaxAABB(Vector3f(1, 0, 0), Vector3f(2, 1, 1))),
         true},
        {"min/max boxes apart in z", IntersectMinMaxAABB(MinMaxAABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)),
                                                         MinMaxAABB(Vector3f(0, 0, 1.5f), Vector3f(1, 1, 2))),
         false},
        {"a sphere just holds both capsule ends", SphereEnclosesCapsuleEnds(Vector3f(-1, 0, 0), Vector3f(1, 0, 0), 1, Vector3f(0, 0, 0), 1.5f),
         true},
        {"exactly on the capsule end is not enclosed",
         SphereEnclosesCapsuleEnds(Vector3f(-1, 0, 0), Vector3f(1, 0, 0), 1, Vector3f(0, 0, 0), std::sqrt(2.0f)), false},
        {"sphere reaching the box", IntersectSphereAABB(Vector3f(2, 0, 0), 1.01f, unit), true},
        {"sphere touching the box does not", IntersectSphereAABB(Vector3f(2, 0, 0), 1.0f, unit), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, c.actual) << c.name;
    EXPECT_EQ(2.0f, TriangleArea(Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(0, 2, 0)));
    // Base 2 and height 1, without a right angle at the first corner.
    EXPECT_EQ(1.0f, TriangleArea(Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(1, 1, 0)));
}

TEST(GeometryTest, PlaneTests)
{
    const Plane facingX{Vector3f(1, 0, 0), -5};      // x >= 5 in front
    const Plane behindRay{Vector3f(-1, 0, 0), 2};    // normal along the ray
    const Plane nearer{Vector3f(1, 0, 0), -3};       // hit at x = 3
    const Plane sideways{Vector3f(0, 1, 0), 0};      // parallel to the ray
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    // Order matters here: the masks and the expected hit index below refer to positions in this
    // array.
    const Plane planes[4] = {facingX, behindRay, nearer, sideways};
    const Ray ray(Vector3f(10, 0, 0), Vector3f(-1, 0, 0));
    const Plane two[2] = {facingX, nearer};

    EXPECT_TRUE(IntersectAABBPlanes(box, planes, 0)) << "no planes";
    EXPECT_TRUE(IntersectAABBPlaneMask(box, planes, 0)) << "mask 0";
    // For plane 0 the sum is 0 - 5 + 1 = -4, so the box is wholly behind it.
    EXPECT_FALSE(IntersectAABBPlaneMask(box, planes, 1)) << "the box lies behind plane 0";
    // Plane 1 gives 2 + 1 = 3 and plane 3 gives 0 + 1 = 1. Plane 0, which would reject the box, is
    // left out by the mask.
    EXPECT_TRUE(IntersectAABBPlaneMask(box, planes, 2 | 8)) << "planes 1 and 3 only";
    // Only the last plane rejects the box, so the answer is false only if all six are looked at.
    const Plane frustum[6] = {sideways, behindRay, behindRay, behindRay, behindRay, facingX};
    EXPECT_FALSE(IntersectAABBFrustum(box, frustum));

    // Two planes are padded to one group of four, which takes four vectors. The d vector becomes
    // (-5, -3, -3, -3), as the second plane fills the spare places and cannot change the result.
    Vector4f grouped[4];
    const int padded = PrepareOptimizedPlanes(two, 2, grouped);
    // The centre's distance to plane 0 is 4.5 - 5 = -0.5: not below -0.6, so the sphere reaches
    // it, but below -0.4 in the next check.
    EXPECT_TRUE(IntersectSphereOptimizedPlanes(Vector3f(4.5f, 0, 0), 0.6f, grouped, padded));
    EXPECT_FALSE(IntersectSphereOptimizedPlanes(Vector3f(4.5f, 0, 0), 0.4f, grouped, padded)) << "half a unit behind plane 0";

    int index = 7;
    // Along the ray plane 0 is met at t = 5 and plane 2 at t = 7. Plane 1 is skipped for its
    // direction and plane 3 for being parallel.
    EXPECT_EQ(5.0f, FindNearestPlaneHit(ray, planes, 4, index)) << "the plane at x = 5 facing the ray is hit first";
    EXPECT_EQ(0, index);
    const Plane away[2] = {behindRay, sideways};
    EXPECT_EQ(-1.0f, FindNearestPlaneHit(ray, away, 2, index)) << "a normal along the ray is ignored";
    EXPECT_EQ(-1, index);

    float t = 0;
    EXPECT_TRUE(IntersectRayPlane(ray, behindRay, t)) << "either side";
    // Plane 1 lies at x = 2, and 10 - 2 = 8. The nearest-hit search ignores this same plane,
    // whereas this test accepts both sides.
    EXPECT_EQ(8.0f, t);
    EXPECT_FALSE(IntersectRayPlane(ray, sideways, t));
    EXPECT_FALSE(IntersectRayPlane(Ray(Vector3f(0, 0, 0), Vector3f(-1, 0, 0)), facingX, t)) << "behind the origin";

    Vector3f point;
    EXPECT_TRUE(IntersectSegmentPlane(Vector3f(0, 0, 0), Vector3f(10, 0, 0), facingX, point));
    EXPECT_EQ(Vector3f(5, 0, 0), point);
    // The crossing would be at t = 5 / 4 = 1.25; in the longer segment above it is at 0.5.
    EXPECT_FALSE(IntersectSegmentPlane(Vector3f(0, 0, 0), Vector3f(4, 0, 0), facingX, point)) << "t beyond 1";

    // The count is 1 on purpose: the point is 4 behind plane 1, which would otherwise decide the
    // result.
    EXPECT_EQ(0.0f, ClosestPlaneBehind(Vector3f(6, 1, 0), planes, 1)) << "in front of every plane";
    EXPECT_EQ(1.0f, ClosestPlaneBehind(Vector3f(4, 0, 0), two, 2)) << "one unit behind x = 5, in front of x = 3";
    // The distances are -4 and -2. The one closest to zero wins, so the answer is 2 and not the
    // deepest penetration.
    EXPECT_EQ(2.0f, ClosestPlaneBehind(Vector3f(1, 0, 0), two, 2)) << "the smaller of 4 and 2";
}

TEST(GeometryTest, RayTriangleCases)
{
    const Vector3f a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    struct Case
    {
        const char* name;
        Ray ray;
        bool hit;
        float t;
    };
    // The triangle is the half of the unit square where x + y <= 1, so (0.6, 0.6) misses with a
    // sum of 1.2. Directions have length 1, which makes t the plain distance. The last ray would
    // meet the plane at t = -2.
    const Case cases[] = {
        {"straight down on the inside", Ray(Vector3f(0.25f, 0.25f, 2), Vector3f(0, 0, -1)), true, 2},
        {"from behind", Ray(Vector3f(0.25f, 0.25f, -3), Vector3f(0, 0, 1)), true, 3},
        {"outside the hypotenuse", Ray(Vector3f(0.6f, 0.6f, 2), Vector3f(0, 0, -1)), false, 0},
        {"parallel", Ray(Vector3f(0.25f, 0.25f, 2), Vector3f(1, 0, 0)), false, 0},
        {"triangle behind the origin", Ray(Vector3f(0.25f, 0.25f, 2), Vector3f(0, 0, 1)), false, 0},
    };
    for (const Case& test : cases)
    {
        float t = -1;
        EXPECT_EQ(test.hit, IntersectRayTriangle(test.ray, a, b, c, t)) << test.name;
        // On a miss t has no promised value, so it is compared only for hits.
        if (test.hit)
        {
            EXPECT_FLOAT_EQ(test.t, t) << test.name;
        }
    }
}

// Only the parameter on a-b is tested: a crossing beyond the end of c-d
// counts, one beyond b does not.
TEST(GeometryTest, LineSegments2DTestOnlyTheFirstSegment)
{
    struct Case
    {
        const char* name;
        Vector2f c, d;
        bool hit;
        Vector2f point;
    };
    const Vector2f a(0, 0), b(4, 0);
    // With a-b 4 long, x = 5 gives the parameter 1.25 and misses, while 4.00002 gives 1.000005,
    // inside the upper limit of 1.00001. That hit is reported where the lines cross, slightly
    // beyond b, not pulled back to it.
    const Case cases[] = {
        {"crossing both", Vector2f(1, -1), Vector2f(1, 1), true, Vector2f(1, 0)},
        {"crossing a-b beyond the end of c-d", Vector2f(2, 5), Vector2f(2, 6), true, Vector2f(2, 0)},
        {"c-d crossed beyond b", Vector2f(5, -1), Vector2f(5, 1), false, Vector2f()},
        {"at b, within the tolerance", Vector2f(4.00002f, -1), Vector2f(4.00002f, 1), true, Vector2f(4.00002f, 0)},
        {"parallel", Vector2f(0, 1), Vector2f(4, 1), false, Vector2f()},
    };
    for (const Case& c : cases)
    {
        Vector2f point(-9, -9);
        EXPECT_EQ(c.hit, IntersectLineSegments2D(a, b, c.c, c.d, point)) << c.name;
        if (c.hit)
        {
            EXPECT_FLOAT_EQ(c.point.x, point.x) << c.name;
            EXPECT_FLOAT_EQ(c.point.y, point.y) << c.name;
        }
    }
}

namespace
{
// The distance from a point to the box under the matrix, sampled over a grid
// of the box; the grid step bounds its error.
float BruteForceDistance(const AABB& box, const Matrix4x4f& matrix, const Vector3f& point, float& error)
{
    // 24 steps mean 25 samples per axis and 15625 per call, so raising this costs time with the
    // cube of the value.
    constexpr int kSteps = 24;
    float best = INFINITY;
    Vector3f step;
    for (int i = 0; i < 3; ++i)
        step[i] = 2.0f * box.m_Extent[i] / kSteps;
    for (int x = 0; x <= kSteps; ++x)
        for (int y = 0; y <= kSteps; ++y)
            for (int z = 0; z <= kSteps; ++z)
            {
                const Vector3f local = box.GetMin() + Vector3f(x * step.x, y * step.y, z * step.z);
                // Every sample lies in the box, so the minimum can only be too large, never
                // smaller than the true distance beyond rounding.
                best = std::min(best, Magnitude(matrix.MultiplyPoint3(local) - point));
            }
    // Adds the lengths of two transformed cell diagonals. While the box's axes stay perpendicular
    // all cell diagonals are equally long, and the nearest sample is at most half of one away, so
    // the sum is a generous bound.
    error = Magnitude(matrix.MultiplyVector3(step)) + Magnitude(matrix.MultiplyVector3(Vector3f(step.x, -step.y, step.z)));
    return best;
}
} // namespace

TEST(GeometryTest, SphereAgainstTransformedBoxMatchesTheBruteForceDistance)
{
    std::mt19937 engine(21);
    const AABB box(Vector3f(0.5f, -0.25f, 0.1f), Vector3f(1, 0.5f, 2));
    struct Kind
    {
        const char* name;
        uint32_t flags;
        bool exact;
    };
    // exact says whether a reported miss is checked as well. The skewed matrix shares flag 2 with
    // the non-uniform scale, but there only hits are held against the reference.
    const Kind kinds[] = {{"rotation", 0, true}, {"uniform scale", 1, true}, {"non-uniform scale", 2, true}, {"skew", 2, false}};
    for (const Kind& kind : kinds)
    {
        SCOPED_TRACE(kind.name);
        int decided = 0;
        for (int round = 0; round < 60; ++round)
        {
            Matrix4x4f matrix;
            const Vector3f scale = kind.flags == 0 ? Vector3f(1, 1, 1)
                                   : kind.flags == 1 ? Vector3f(1.7f, 1.7f, 1.7f)
                                                     : Vector3f(0.5f, 2.0f, 1.3f);
            matrix.SetTRS(RandomVector(engine, -3, 3), RandomRotation(engine), scale);
            if (!kind.exact)
            {
                // Adds 0.6 of the first column to the second, which leans the box's y axis towards
                // its x axis. The translation column and the bottom row stay as they were.
                for (int row = 0; row < 3; ++row)
                    matrix(row, 1) += 0.6f * matrix(row, 0);
            }
            // Offsets of up to 4 per axis against radii from 0.1 to 4 give a mix of clear hits and
            // clear misses.
            const Vector3f center = matrix.MultiplyPoint3(box.m_Center) + RandomVector(engine, -4, 4);
            const float radius = std::uniform_real_distribution<float>(0.1f, 4.0f)(engine);
            float error = 0;
            const float distance = BruteForceDistance(box, matrix, center, error);
            const bool result = IntersectSphereTransformedAABB(box, matrix, kind.flags, center, radius);
            // Rounds whose distance falls within the error of the radius are not judged, as the
            // grid cannot tell which answer is right. With a radius of 2 and an error of 0.3,
            // distances from 1.7 to 2.3 are passed over.
            if (distance < radius - error)
            {
                EXPECT_TRUE(result) << "round " << round << ": distance " << distance << ", radius " << radius;
                ++decided;
            }
            else if (kind.exact && distance - error > radius)
            {
                EXPECT_FALSE(result) << "round " << round << ": distance " << distance << ", radius " << radius;
                ++decided;
            }
        }
        // Keeps the test from passing on undecided rounds alone. The skewed kind needs fewer
        // because its misses are not counted.
        EXPECT_GT(decided, kind.exact ? 30 : 10);
    }
}

TEST(Polygon2DTest, SetPathCases)
{
    const Polygon2D::Path points = [] {
        Polygon2D::Path path(kMemDefault);
        path.push_back(Vector2f(1, 2));
        path.push_back(Vector2f(3, 4));
        return path;
    }();
    struct Case
    {
        const char* name;
        size_t startPaths;
        int index;
        bool error;
        size_t paths;
    };
    // A rejected index must leave the path count as it was, so the third row stays at 2. Only
    // index 0 may create a path, which is why the last row fails on an empty list and still has
    // none.
    const Case cases[] = {
        {"index 0 on an empty list makes the path", 0, 0, false, 1},
        {"index 1 on one path is out of bounds", 1, 1, true, 1},
        {"a negative index is out of bounds", 2, -1, true, 2},
        {"index 1 of two paths", 2, 1, false, 2},
        {"index 1 on an empty list", 0, 1, true, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        Polygon2D polygon(kMemSprites);
        polygon.SetPathCount(c.startPaths);
        polygon.SetPath(c.index, points);
        EXPECT_EQ(c.paths, polygon.GetPathCount());
        EXPECT_EQ(c.error ? 1u : 0u, log.Count(kLogTypeError, "Failed setting path. Index is out of bounds."));
        // The other paths are empty, so the total is exactly the two points that were set.
        EXPECT_EQ(c.error ? 0u : 2u, polygon.GetTotalPointCount());
        if (!c.error)
        {
            EXPECT_EQ(Vector2f(3, 4), polygon.GetPath(c.index)[1]);
            EXPECT_EQ(kMemSprites.identifier, polygon.GetPath(c.index).get_memory_label().identifier) << "the list's label";
        }
    }

    Polygon2D polygon(kMemSprites);
    polygon.SetPath(0, points);
    // The argument refers to the path being replaced, so clearing it before copying would leave no
    // points.
    polygon.SetPath(0, polygon.GetPath(0));
    EXPECT_EQ(2u, polygon.GetPath(0).size()) << "setting a path to itself keeps it";
    polygon.SetPathCount(3);
    EXPECT_EQ(0u, polygon.GetPath(2).size());
    EXPECT_EQ(kMemSprites.identifier, polygon.GetPath(2).get_memory_label().identifier);

    // Three paths shrink to one, whose two points stay in front; the square then takes indices 2
    // to 5, making 6 points. The list without paths below gets the square alone, so its index 2 is
    // (1, 1).
    polygon.SetDefault();
    ASSERT_EQ(1u, polygon.GetPathCount());
    ASSERT_EQ(6u, polygon.GetPath(0).size()) << "the first path stays, the square appended";
    EXPECT_EQ(Vector2f(-1, -1), polygon.GetPath(0)[2]);
    EXPECT_EQ(Vector2f(-1, 1), polygon.GetPath(0)[5]);
    Polygon2D empty;
    empty.SetDefault();
    ASSERT_EQ(4u, empty.GetPath(0).size());
    EXPECT_EQ(Vector2f(1, 1), empty.GetPath(0)[2]);
}
