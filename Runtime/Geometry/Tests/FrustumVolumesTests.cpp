/*
 * Exercises the frustum helpers on shapes whose answers can be worked out by hand: corners,
 * slices, bounding spheres, screen bounds, polygon clipping and shadow caster volumes. A shared
 * helper builds a symmetric frustum in the corner order the functions use, near face first and
 * then the far face. Cases with several variants run from tables, and outputs are often filled
 * with odd values beforehand so that a result left unwritten shows up.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Geometry/FrustumVolumes.h"

namespace
{
// Compares each axis on its own, so a failure names the text in what and shows the component that
// is off.
void ExpectNear(const Vector3f& expected, const Vector3f& actual, float tolerance, const char* what)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance) << what;
    EXPECT_NEAR(expected.y, actual.y, tolerance) << what;
    EXPECT_NEAR(expected.z, actual.z, tolerance) << what;
}

// A perspective frustum looking down -z: near 1, far 10, 90 degrees.
void PerspectiveCorners(Vector3f corners[8], float nearPlane = 1.0f, float farPlane = 10.0f)
{
    // Each face goes round from (-, -) over (+, -) and (+, +) to (-, +); corner i + 4 is the far
    // end of the edge that starts at corner i. At 90 degrees the half width equals the distance,
    // so near 1 gives x and y of 1, and far 10 gives 10.
    for (int i = 0; i < 4; ++i)
    {
        const float sx = (i == 1 || i == 2) ? 1.0f : -1.0f;
        const float sy = (i >= 2) ? 1.0f : -1.0f;
        corners[i] = Vector3f(sx * nearPlane, sy * nearPlane, -nearPlane);
        corners[i + 4] = Vector3f(sx * farPlane, sy * farPlane, -farPlane);
    }
}
} // namespace

TEST(FrustumVolumesTest, CornersAndSlices)
{
    Vector3f corners[8];
    GetFrustumCorners(Matrix4x4f::identity, corners);
    const Vector3f expected[8] = {Vector3f(-1, -1, -1), Vector3f(1, -1, -1), Vector3f(1, 1, -1), Vector3f(-1, 1, -1),
                                  Vector3f(-1, -1, 1),  Vector3f(1, -1, 1),  Vector3f(1, 1, 1),  Vector3f(-1, 1, 1)};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(expected[i], corners[i]) << i;

    Matrix4x4f flat = Matrix4x4f::identity;
    flat(3, 3) = 0.0f; // w = 0 for every corner
    GetFrustumCorners(flat, corners);
    // With the last row all zero there is no w to divide by. The corner has to come back as the
    // origin instead of infinities or NaN.
    EXPECT_EQ(Vector3f(0, 0, 0), corners[6]) << "a corner at infinity";

    Vector3f perspective[8];
    PerspectiveCorners(perspective);
    Vector3f slice[8];
    GetFrustumSlice(perspective, slice, 0.0f, 1.0f);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(perspective[i], slice[i]) << "unchanged corner " << i;
    // The fractions run along each near-to-far edge: 1 + 9 * 0.5 = 5.5 for the new near face and 1
    // + 9 * 0.75 = 7.75 for the new far face.
    GetFrustumSlice(perspective, slice, 0.5f, 0.75f);
    ExpectNear(Vector3f(-5.5f, -5.5f, -5.5f), slice[0], 1e-5f, "half way");
    ExpectNear(Vector3f(7.75f, 7.75f, -7.75f), slice[6], 1e-5f, "three quarters");

    Vector3f points[5];
    Matrix4x4f camera;
    camera.SetTranslate(Vector3f(1, 2, 3));
    // The apex is the camera position. The base lies 4 further along z, at 3 + 4 = 7, and reaches
    // 2 to each side: x from -1 to 3, y from 0 to 4.
    GetViewPyramidPoints(camera, 4.0f, 2.0f, points);
    const Vector3f pyramid[5] = {Vector3f(1, 2, 3), Vector3f(-1, 0, 7), Vector3f(3, 0, 7), Vector3f(3, 4, 7), Vector3f(-1, 4, 7)};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(pyramid[i], points[i]) << i;
}

TEST(FrustumVolumesTest, SliceSpheres)
{
    // A deep, narrow slice: the far diagonal's sphere holds the near corners.
    Vector3f corners[8];
    PerspectiveCorners(corners, 1.0f, 10.0f);
    Vector3f center;
    float radius = 0;
    // Corners 5 and 7 are (10, -10, -10) and (-10, 10, -10), so half their distance is sqrt(800) /
    // 2 = sqrt(200), about 14.1. The near corners are only sqrt(83), about 9.1, from that centre
    // and need no larger sphere.
    CalculateSliceBoundingSphere(corners, center, radius);
    ExpectNear(Vector3f(0, 0, -10), center, 1e-5f, "far diagonal centre (corners 5 and 7)");
    EXPECT_NEAR(std::sqrt(200.0f), radius, 1e-4f);

    // A box-shaped slice 1 deep and 10 wide: neither diagonal holds the other
    // face, so the four-point sphere is solved.
    Vector3f box[8];
    for (int i = 0; i < 4; ++i)
    {
        const float sx = (i == 1 || i == 2) ? 5.0f : -5.0f;
        const float sy = (i >= 2) ? 5.0f : -5.0f;
        box[i] = Vector3f(sx, sy, 0);
        box[i + 4] = Vector3f(sx, sy, -1);
    }
    // A sphere on one face's diagonal has radius sqrt(50), but the other face's corners are
    // sqrt(51) from its centre. Half way between the faces the radius becomes sqrt(25 + 25 +
    // 0.25).
    CalculateSliceBoundingSphere(box, center, radius);
    ExpectNear(Vector3f(0, 0, -0.5f), center, 1e-4f, "four-point centre");
    EXPECT_NEAR(std::sqrt(50.25f), radius, 1e-4f);
    // These four corners do not share a plane, which is what makes the sphere through them unique.
    for (int i : {0, 3, 5, 7})
        EXPECT_NEAR(radius, Magnitude(box[i] - center), 1e-4f) << "through corner " << i;

    // Each point is 2 away from (1, 0, 0), and the four are not coplanar.
    const Vector3f four[4] = {Vector3f(3, 0, 0), Vector3f(1, 2, 0), Vector3f(1, 0, 2), Vector3f(-1, 0, 0)};
    CalculateSphereThroughFourPoints(four, center, radius);
    ExpectNear(Vector3f(1, 0, 0), center, 1e-5f, "sphere of radius 2 round (1, 0, 0)");
    EXPECT_NEAR(2.0f, radius, 1e-5f);
}

TEST(FrustumVolumesTest, ClippedScreenBounds)
{
    const uint8_t triangle[1] = {3};
    struct Case
    {
        const char* name;
        Vector3f points[3];
        bool empty;
        Vector3f min, max;
    };
    // Clip space is the identity with w = 1 unless a row is changed below.
    Matrix4x4f wFromZ = Matrix4x4f::identity;
    wFromZ(3, 3) = 0.0f;
    wFromZ(3, 2) = -1.0f; // w = -z: in front when z < 0
    wFromZ(2, 2) = 0.0f;  // z = 0
    // In the second row x / w is 2 or more at every point, past the right edge at 1. In the third,
    // x runs from -0.5 to 3 and is cut at 1, while z is 0 throughout because its row was cleared.
    const Case cases[] = {
        {"wholly behind the camera", {Vector3f(0, 0, 1), Vector3f(1, 0, 2), Vector3f(0, 1, 3)}, true, {}, {}},
        {"beyond the screen on one side", {Vector3f(2, 0, -1), Vector3f(3, 0, -1), Vector3f(2, 0.5f, -1)}, true, {}, {}},
        {"partly visible, clamped", {Vector3f(-0.5f, 0, -1), Vector3f(3, 0, -1), Vector3f(-0.5f, 0.5f, -1)}, false,
         Vector3f(-0.5f, 0, 0), Vector3f(1, 0.5f, 0)},
    };
    for (const Case& c : cases)
    {
        // A non-empty box to begin with, so the cases expecting an empty one fail if the call
        // leaves it alone.
        MinMaxAABB bounds(Vector3f(7, 7, 7), Vector3f(8, 8, 8));
        CalculateClippedPolygonsScreenBounds(c.points, triangle, 1, wFromZ, bounds);
        EXPECT_EQ(c.empty, bounds.IsEmpty()) << c.name;
        if (!c.empty)
        {
            ExpectNear(c.min, bounds.m_Min, 1e-5f, c.name);
            ExpectNear(c.max, bounds.m_Max, 1e-5f, c.name);
        }
    }

    // An edge crossing w = 0 is cut there: a triangle from in front (w = 1)
    // to behind (w = -1) keeps only its front half.
    const Vector3f crossing[3] = {Vector3f(0, 0, -1), Vector3f(0.5f, 0, 1), Vector3f(0, 0.5f, -1)};
    MinMaxAABB bounds;
    CalculateClippedPolygonsScreenBounds(crossing, triangle, 1, wFromZ, bounds);
    ASSERT_FALSE(bounds.IsEmpty());
    EXPECT_EQ(1.0f, bounds.m_Max.x) << "x / w grows without bound towards w = 0, clamped";
}

TEST(FrustumVolumesTest, ClipPolygonByPlaneEdgeCases)
{
    const Plane keepPositiveX{Vector3f(1, 0, 0), 0};
    struct Case
    {
        const char* name;
        uint8_t count;
        Vector3f points[4];
        uint8_t outCount;
        Vector3f out[5];
        uint8_t capCount;
    };
    // For each edge the output takes the crossing, if there is one, and then the end point if it
    // is kept. The list therefore starts at the second input point, and a fully kept triangle
    // comes back rotated by one. In the second row the edge (-1, 0, 0) to (1, 2, 0) crosses at (0,
    // 1, 0).
    const Case cases[] = {
        {"both kept: every next point", 3, {Vector3f(1, 0, 0), Vector3f(2, 0, 0), Vector3f(1, 1, 0)}, 3,
         {Vector3f(2, 0, 0), Vector3f(1, 1, 0), Vector3f(1, 0, 0)}, 0},
        {"kept to dropped, then dropped to kept", 3, {Vector3f(1, 0, 0), Vector3f(-1, 0, 0), Vector3f(1, 2, 0)}, 4,
         {Vector3f(0, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 2, 0), Vector3f(1, 0, 0)}, 2},
        {"both dropped: nothing", 3, {Vector3f(-1, 0, 0), Vector3f(-2, 0, 0), Vector3f(-1, 1, 0)}, 0, {}, 0},
        {"a square cut in half", 4, {Vector3f(-1, -1, 0), Vector3f(1, -1, 0), Vector3f(1, 1, 0), Vector3f(-1, 1, 0)}, 4,
         {Vector3f(0, -1, 0), Vector3f(1, -1, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0)}, 2},
        {"two points", 2, {Vector3f(1, 0, 0), Vector3f(2, 0, 0)}, 0, {}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Vector3f out[8];
        Vector3f cap[8];
        uint8_t outCount = 99;
        // The cap count continues from its incoming value, so crossings land from index 1 on; the
        // output count, in contrast, must be overwritten.
        uint8_t capCount = 1; // appended to
        EXPECT_EQ(c.outCount > 0, ClipPolygonByPlane(c.count, c.points, keepPositiveX, outCount, out, capCount, cap));
        ASSERT_EQ(c.outCount, outCount);
        for (int i = 0; i < c.outCount; ++i)
            ExpectNear(c.out[i], out[i], 1e-6f, "point");
        EXPECT_EQ(1 + c.capCount, capCount);
        for (int i = 1; i < capCount; ++i)
            EXPECT_NEAR(0.0f, cap[i].x, 1e-6f) << "crossings lie on the plane";
    }
}

TEST(FrustumVolumesTest, ShadowCasterVolumeStaysInTheSceneBox)
{
    Vector3f corners[8];
    // The far face reaches 30 in every direction, well outside the scene box, so the volume has to
    // be cut for the bounds below to hold.
    PerspectiveCorners(corners, 1.0f, 30.0f);
    const MinMaxAABB scene(Vector3f(-8, -2, -20), Vector3f(8, 3, 5));
    const Vector3f lights[3] = {Normalize(Vector3f(0.3f, -1, 0.2f)), Vector3f(0, 0, -1), Normalize(Vector3f(-1, -1, -1))};
    for (const Vector3f& light : lights)
    {
        dynamic_array<Vector3f> points(kMemTempAlloc);
        CalculateShadowCasterVolume(corners, light, scene, points);
        // Guards the loop that follows, which would pass without checking anything if no points
        // came back.
        ASSERT_GT(points.size(), 8u);
        for (const Vector3f& p : points)
        {
            for (int axis = 0; axis < 3; ++axis)
            {
                EXPECT_GE(p[axis], scene.m_Min[axis] - 1e-3f) << "axis " << axis;
                EXPECT_LE(p[axis], scene.m_Max[axis] + 1e-3f) << "axis " << axis;
            }
        }
    }

    dynamic_array<Vector3f> none(kMemTempAlloc);
    CalculateShadowCasterVolume(corners, lights[0], MinMaxAABB(Vector3f(100, 100, 100), Vector3f(110, 110, 110)), none);
    EXPECT_TRUE(none.empty()) << "a frustum wholly outside the scene box";
}
