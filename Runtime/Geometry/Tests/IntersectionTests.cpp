/*
 * Checks the plane, box, sphere and ray tests on shapes simple enough to work out by hand, with
 * many cases placed on a boundary or a hair to either side of it. The plane tests send the same
 * box through the plain plane list and through the grouped form, and both must agree. For the
 * grouped form, PrepareOptimizedPlanes runs first, and the padded count it returns is what
 * IntersectAABBOptimizedPlanes takes. Each test builds its own data, so the order in which they
 * run does not matter.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "Runtime/Geometry/Intersection.h"

namespace
{
TEST(IntersectionTest, PrepareOptimizedPlanesPadsWithTheLastPlane)
{
    // Each component carries the plane number in its own range of ten, so a swapped component or
    // lane shows up as a wrong value: plane 4 is (4, 14, 24) with distance 34.
    Plane planes[6];
    for (int i = 0; i < 6; ++i)
        planes[i] = Plane{Vector3f(float(i), float(10 + i), float(20 + i)), float(30 + i)};
    // Six planes round up to two groups of four, and a group takes four vectors.
    Vector4f grouped[8];
    ASSERT_EQ(8, PrepareOptimizedPlanes(planes, 6, grouped));
    // First group: planes 0-3; second: 4, 5, 5, 5.
    const int expected[8] = {0, 1, 2, 3, 4, 5, 5, 5};
    for (int slot = 0; slot < 8; ++slot)
    {
        // A group stores the x of its four planes in one vector, then the y, the z and the
        // distances. Slot 6 is group 1, lane 2 and plane 5, so grouped[4][2] must be 5 and
        // grouped[7][2] must be 35.
        const int group = slot / 4, lane = slot % 4, plane = expected[slot];
        EXPECT_EQ(float(plane), grouped[group * 4 + 0][lane]) << slot;
        EXPECT_EQ(float(10 + plane), grouped[group * 4 + 1][lane]) << slot;
        EXPECT_EQ(float(20 + plane), grouped[group * 4 + 2][lane]) << slot;
        EXPECT_EQ(float(30 + plane), grouped[group * 4 + 3][lane]) << slot;
    }
    EXPECT_EQ(0, PrepareOptimizedPlanes(planes, 0, grouped));
}

TEST(IntersectionTest, BoxAgainstPlanesAtInsideAndJustOutsideTheBoundary)
{
    // Each plane keeps the half space on the side of its normal, 5 units from
    // the origin; the box of extent 1 touches it, lies inside or just behind.
    const Vector3f normals[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vector3f& n : normals)
    {
        const Plane plane{n, -5.0f};
        const Vector3f extent(1, 1, 1);
        struct Case
        {
            float along;
            bool kept;
        };
        // The centre lies (along - 5) from the plane and the box reaches 1 further along the
        // normal, so it is kept from along - 5 + 1 >= 0, that is from 4 on. At 3.99 the nearest
        // corner is 0.01 behind.
        const Case cases[] = {{4.0f, true}, {4.5f, true}, {10.0f, true}, {3.99f, false}, {-20.0f, false}};
        for (const Case& c : cases)
        {
            const AABB box(n * c.along, extent);
            Vector4f grouped[4];
            // A single plane is padded to a full group, which just fills the four vectors.
            const int padded = PrepareOptimizedPlanes(&plane, 1, grouped);
            EXPECT_EQ(c.kept, IntersectAABBPlanes(box, &plane, 1)) << n.x << n.y << n.z << " at " << c.along;
            EXPECT_EQ(c.kept, IntersectAABBOptimizedPlanes(box, grouped, padded)) << n.x << n.y << n.z << " at " << c.along;
        }
    }
    // No planes keep everything.
    EXPECT_TRUE(IntersectAABBPlanes(AABB(Vector3f(1e9f, 0, 0), Vector3f(0, 0, 0)), nullptr, 0));
    // With a count of 0 the plane pointer may be null.
    EXPECT_TRUE(IntersectAABBOptimizedPlanes(AABB(Vector3f(1e9f, 0, 0), Vector3f(0, 0, 0)), nullptr, 0));
}

TEST(IntersectionTest, OptimizedPlanesReadEveryGroup)
{
    // Ten planes that keep everything but the last, which keeps x <= 0.
    Plane planes[10];
    for (int i = 0; i < 9; ++i)
        planes[i] = Plane{Vector3f(0, 1, 0), 100.0f};
    // Slot 9 puts this plane in the third group, and the padding repeats it in slots 10 and 11. A
    // loop that stopped after an earlier group would keep both boxes below.
    planes[9] = Plane{Vector3f(-1, 0, 0), 0.0f};
    Vector4f grouped[12];
    const int padded = PrepareOptimizedPlanes(planes, 10, grouped);
    ASSERT_EQ(12, padded);
    EXPECT_TRUE(IntersectAABBOptimizedPlanes(AABB(Vector3f(-2, 0, 0), Vector3f(1, 1, 1)), grouped, padded));
    EXPECT_FALSE(IntersectAABBOptimizedPlanes(AABB(Vector3f(2, 0, 0), Vector3f(1, 1, 1)), grouped, padded));
}

TEST(IntersectionTest, TransformAABBAndSphereTests)
{
    // A quarter turn about z with a translation and a scale of 2 on x.
    const Matrix4x4f m(0, -1, 0, 10, 2, 0, 0, 20, 0, 0, 1, 30, 0, 0, 0, 1);
    // The matrix is given row by row, so x becomes 10 - y and y becomes 20 + 2x. The extent goes
    // through the absolute values of the same entries: x gets 2 * 1 and y gets 1 * 2, where a
    // signed product would make x negative.
    const AABB box = TransformAABB(AABB(Vector3f(1, 0, 0), Vector3f(1, 2, 3)), m);
    EXPECT_EQ(Vector3f(10, 22, 30), box.m_Center);
    EXPECT_EQ(Vector3f(2, 2, 3), box.m_Extent);

    const AABB unit(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    EXPECT_FLOAT_EQ(0.0f, SqrDistancePointAABB(Vector3f(0.5f, -1, 1), unit));
    // The point is 2 beyond the box on x, 3 on y and within it on z, so z adds nothing.
    EXPECT_FLOAT_EQ(4.0f + 9.0f, SqrDistancePointAABB(Vector3f(3, -4, 0), unit));
    // Strict: a sphere that only touches misses.
    EXPECT_FALSE(IntersectSphereAABB(Vector3f(3, 0, 0), 2.0f, unit));
    EXPECT_TRUE(IntersectSphereAABB(Vector3f(3, 0, 0), 2.01f, unit));
}

TEST(IntersectionTest, BoxAgainstBoxTouchingIsNoIntersection)
{
    const AABB a(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    EXPECT_TRUE(IntersectAABBAABB(a, AABB(Vector3f(1.9f, 0, 0), Vector3f(1, 1, 1))));
    EXPECT_FALSE(IntersectAABBAABB(a, AABB(Vector3f(2, 0, 0), Vector3f(1, 1, 1))));
    // A gap on one axis is enough to separate the boxes, and here it lies on the negative side.
    EXPECT_FALSE(IntersectAABBAABB(a, AABB(Vector3f(0, 0, -2.5f), Vector3f(1, 1, 1))));

    MinMaxAABB overlap;
    // The overlap takes the larger minimum and the smaller maximum on each axis. On z that is 2
    // and 2, which still counts as an overlap, unlike touching in IntersectAABBAABB.
    ASSERT_TRUE(IntersectionMinMaxAABB(MinMaxAABB(Vector3f(0, 0, 0), Vector3f(2, 2, 2)), MinMaxAABB(Vector3f(1, -1, 2), Vector3f(5, 1, 3)),
                                       overlap));
    EXPECT_EQ(overlap.m_Min, Vector3f(1, 0, 2));
    EXPECT_EQ(overlap.m_Max, Vector3f(2, 1, 2)) << "touching faces give a flat box";
    EXPECT_FALSE(IntersectionMinMaxAABB(MinMaxAABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), MinMaxAABB(Vector3f(1.5f, 0, 0), Vector3f(2, 1, 1)),
                                        overlap));
}

TEST(IntersectionTest, SphereAgainstTransformedBoxByMatrixKind)
{
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    // Turned a quarter about z, moved to (10, 0, 0), scaled by 2: the box
    // spans x 8..12.
    Matrix4x4f uniform = Matrix4x4f::identity;
    uniform.Get(0, 0) = 0.0f;
    uniform.Get(1, 0) = 2.0f;
    uniform.Get(0, 1) = -2.0f;
    uniform.Get(1, 1) = 0.0f;
    uniform.Get(2, 2) = 2.0f;
    uniform.SetPosition(Vector3f(10, 0, 0));
    // The sphere's centre is 1.5 from the face at x = 12, between the two radii tried. The third
    // argument goes with the matrix: 0 for the identity, 1 for uniform scale, 2 for the rest.
    EXPECT_TRUE(IntersectSphereTransformedAABB(box, uniform, 1, Vector3f(13.5f, 0, 0), 1.6f));
    EXPECT_FALSE(IntersectSphereTransformedAABB(box, uniform, 1, Vector3f(13.5f, 0, 0), 1.4f));
    EXPECT_FALSE(IntersectSphereTransformedAABB(box, Matrix4x4f::identity, 0, Vector3f(2.5f, 0, 0), 1.4f));
    EXPECT_TRUE(IntersectSphereTransformedAABB(box, Matrix4x4f::identity, 0, Vector3f(2.5f, 0, 0), 1.6f));

    // Non-uniform scale: x 3 wide.
    Matrix4x4f stretched = Matrix4x4f::identity;
    stretched.Get(0, 0) = 3.0f;
    // The stretched face is at x = 3, so the centre is 0.9 away; against the unscaled box it would
    // be 2.9 and miss.
    EXPECT_TRUE(IntersectSphereTransformedAABB(box, stretched, 2, Vector3f(3.9f, 0, 0), 1.0f));
    // The scale must not leak into y, where the face stays at 1 and the centre is 1.1 away.
    EXPECT_FALSE(IntersectSphereTransformedAABB(box, stretched, 2, Vector3f(0, 2.1f, 0), 1.0f));
    EXPECT_TRUE(IntersectSphereTransformedAABB(box, stretched, 2, Vector3f(0, 0, 0), 0.1f)) << "centre inside";

    // Sheared: y leans along x; tested against the face normals.
    Matrix4x4f sheared = Matrix4x4f::identity;
    sheared.Get(0, 1) = 1.0f;
    // The leaning face is x - y = 1. The centre gives 1.5, so it is 0.5 / sqrt(2), about 0.35,
    // outside and within the radius.
    EXPECT_TRUE(IntersectSphereTransformedAABB(box, sheared, 2, Vector3f(2.5f, 1, 0), 0.5f));
    EXPECT_FALSE(IntersectSphereTransformedAABB(box, sheared, 2, Vector3f(0, 0, 3), 1.5f));
    EXPECT_FALSE(IntersectSphereTransformedAABB(box, sheared, 2, Vector3f(-3, 1, 0), 0.5f));
}
TEST(IntersectionTest, RayTriangleHitsInsideAndOnEdgesFromEitherSide)
{
    // The triangle lies in the plane z = 5 and its long edge is x + y = 2, so (1, 1) is on the
    // edge and (1.1, 1) is past it.
    const Vector3f a(0, 0, 5), b(0, 2, 5), c(2, 0, 5);
    struct Case
    {
        Vector3f origin;
        Vector3f direction;
        bool hit;
    };
    const Case cases[] = {
        {{0.5f, 0.5f, 0}, {0, 0, 1}, true},   // inside, from the front
        {{0.5f, 0.5f, 9}, {0, 0, -1}, true},  // from behind the winding
        {{1, 1, 0}, {0, 0, 1}, true},         // on the long edge
        {{1.1f, 1, 0}, {0, 0, 1}, false},     // just past it
        {{-0.1f, 0.5f, 0}, {0, 0, 1}, false}, // left of the short edge
        {{0.5f, 0.5f, 9}, {0, 0, 1}, false},  // pointing away
        {{0.5f, 0.5f, 5}, {1, 0, 0}, false},  // in the plane
    };
    for (const Case& k : cases)
    {
        float t = -1;
        EXPECT_EQ(k.hit, IntersectRayTriangle(Ray(k.origin, k.direction), a, b, c, t)) << k.origin.x << " " << k.origin.z;
        if (k.hit)
        {
            // The directions have unit length, so t is the distance along z: 5 from z = 0 and 4
            // from z = 9.
            EXPECT_FLOAT_EQ(std::fabs(k.origin.z - 5), t);
        }
    }
    float t = -1;
    // Two equal corners leave no area, so even a ray straight through the shared corner must miss.
    EXPECT_FALSE(IntersectRayTriangle(Ray({0, 0, 0}, {0, 0, 1}), a, a, c, t));
}

} // namespace
