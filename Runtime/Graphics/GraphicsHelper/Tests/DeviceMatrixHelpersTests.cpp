/*
 * Tests the pixel rounding, plane extraction, projection and matrix-saving helpers. The first
 * group is pure arithmetic, checked against hand-worked numbers, a reference formula or a round
 * trip. The second group runs on a recording device: it changes state inside a scope, clears the
 * log just before the scope ends, and so sees only what the saver's destructor sent. That order
 * matters, because a log cleared earlier would also hold the test's own calls.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/Graphics/GraphicsHelper/DeviceMatrixHelpers.h"

namespace
{
// Compares exactly, without a tolerance, because a restored matrix should hold the very values
// that were saved. A NaN element makes the matrices differ.
bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    for (int i = 0; i < 16; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}
} // namespace

TEST(DeviceMatrixHelpers, RoundRectToPixelsTable)
{
    // The edges are rounded, not the size, so a width depends on where the rectangle starts. In
    // the third case x runs from 2.4 to 6.6, which round to 2 and 7 and give width 5, while y runs
    // from 3.6 to 7.8, which round to 4 and 8 and give height 4. In the last case both x edges
    // clamp to INT32_MIN, leaving width 0, and the height clamps to INT32_MAX.
    const struct
    {
        Rectf in;
        RectInt out;
    } cases[] = {
        {{0.5f, 0.5f, 10.0f, 10.0f}, {1, 1, 10, 10}},
        {{-0.7f, 0.0f, 1.0f, 1.0f}, {-1, 0, 1, 1}},
        {{2.4f, 3.6f, 4.2f, 4.2f}, {2, 4, 5, 4}},
        {{0.0f, 0.0f, 0.0f, 0.0f}, {0, 0, 0, 0}},
        // Left of and below the origin: the size asked for, not widened to 0.
        {{-5.0f, -8.0f, 2.0f, 3.0f}, {-5, -8, 2, 3}},
        // A sum that is a negative whole number rounds to itself.
        {{-1.5f, -2.5f, 1.0f, 1.0f}, {-1, -2, 1, 1}},
        {{-3e9f, 0.0f, 1.0f, 1e10f}, {INT32_MIN, 0, 0, INT32_MAX}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RoundRectToPixels(c.in), c.out) << c.in.x << " " << c.in.y << " " << c.in.width << " " << c.in.height;
}

// Every edge rounds as floor(edge + 0.5) does, on both sides of zero, at the
// halves, and where floats stop having fractions.
TEST(DeviceMatrixHelpers, RoundRectToPixelsMatchesFloorOfTheShiftedEdge)
{
    // The reference adds in single precision, so the rounding of that sum is part of the expected
    // result.
    auto floorOf = [](float edge) { return static_cast<int32_t>(std::floor(edge + 0.5f)); };
    std::vector<float> edges;
    // Quarter steps from -1000 to 1000, nudged by up to 0.006 either way. Multiples of 7 get no
    // nudge, so exact halves stay in the set: i = 14 gives 3.5 and i = -14 gives -3.5.
    for (int i = -4000; i <= 4000; ++i)
        edges.push_back(static_cast<float>(i) * 0.25f + 0.001f * static_cast<float>(i % 7));
    // From 8388608 (2 to the 23rd) a float has no fraction bits left, and from 16777216 neighbours
    // are 2 apart. All three values still fit an int32_t.
    for (float whole : {8388608.0f, 16777216.0f, 1e9f})
    {
        // Starts one float below the boundary and walks upwards across it, so both spacings are
        // covered.
        float edge = std::nextafter(whole, 0.0f);
        for (int n = 0; n < 8; ++n, edge = std::nextafter(edge, 3e9f))
        {
            edges.push_back(edge);
            edges.push_back(-edge);
            edges.push_back(edge - 0.5f);
            edges.push_back(-edge - 0.5f);
        }
    }
    // Values next to the rounding limit. 0.49999997f is the largest float below 0.5, yet adding
    // 0.5f rounds to 1.0f, so the expected pixel is 1 and not 0.
    for (float edge : {-0.5f, 0.5f, -0.0f, 0.49999997f, -0.50000006f, 1e-30f, -1e-30f})
        edges.push_back(edge);
    // Only x is compared; a zero y and size keep the other edges out of the result.
    for (float edge : edges)
        EXPECT_EQ(floorOf(edge), RoundRectToPixels(Rectf(edge, 0.0f, 0.0f, 0.0f)).x) << edge;
}

TEST(DeviceMatrixHelpers, PlanesOfAnOrthographicMatrix)
{
    Matrix4x4f ortho;
    ortho.SetOrtho(-2.0f, 2.0f, -1.0f, 1.0f, 0.5f, 10.0f);
    FrustumPlane planes[kFrustumPlaneCount];
    ExtractProjectionPlanes(ortho, planes);
    // Inside every plane: a point between them; the planes sit where asked.
    const Vector3f inside(0.0f, 0.0f, -5.0f);
    // The planes face inwards with unit normals, so the dot product plus the distance is positive
    // for a point inside.
    for (const FrustumPlane& plane : planes)
    {
        EXPECT_NEAR(Magnitude(plane.normal), 1.0f, 1e-6f);
        EXPECT_GT(Dot(plane.normal, inside) + plane.distance, 0.0f);
    }
    // A point lying on a plane gives 0. The camera looks down negative z, so the near plane at 0.5
    // is tested at z = -0.5 and the far one at z = -10.
    EXPECT_NEAR(Dot(planes[kFrustumPlaneLeft].normal, Vector3f(-2.0f, 0.0f, -5.0f)) + planes[kFrustumPlaneLeft].distance, 0.0f, 1e-5f);
    EXPECT_NEAR(Dot(planes[kFrustumPlaneTop].normal, Vector3f(0.0f, 1.0f, -5.0f)) + planes[kFrustumPlaneTop].distance, 0.0f, 1e-5f);
    EXPECT_NEAR(Dot(planes[kFrustumPlaneNear].normal, Vector3f(0.0f, 0.0f, -0.5f)) + planes[kFrustumPlaneNear].distance, 0.0f, 1e-5f);
    EXPECT_NEAR(Dot(planes[kFrustumPlaneFar].normal, Vector3f(0.0f, 0.0f, -10.0f)) + planes[kFrustumPlaneFar].distance, 0.0f, 1e-5f);

    FrustumPlane robust[kFrustumPlaneCount];
    // For an ordinary matrix the robust version has to agree with the plain one.
    ExtractProjectionPlanesRobust(ortho, robust);
    for (int i = 0; i < kFrustumPlaneCount; ++i)
    {
        EXPECT_NEAR(robust[i].distance, planes[i].distance, 1e-5f) << i;
        EXPECT_NEAR(robust[i].normal.z, planes[i].normal.z, 1e-6f) << i;
    }
}

TEST(DeviceMatrixHelpers, ProjectPointInTheCameraPlaneFails)
{
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.0f, 0.3f, 100.0f);
    const Matrix4x4f cameraToWorld = Matrix4x4f::identity;
    Vector3f out(1.0f, 1.0f, 1.0f);
    // At z = 0 the perspective w is 0 and there is nothing to divide by. The call fails and
    // overwrites the output with zeros, which is why it starts at ones.
    EXPECT_FALSE(ProjectPoint(Vector3f(3.0f, 2.0f, 0.0f), cameraToWorld, projection, Rectf(0, 0, 640, 480), out));
    EXPECT_EQ(out, Vector3f(0.0f, 0.0f, 0.0f));

    // A point on the view axis lands in the middle of the rectangle: 10 + 640 / 2 = 330 and 20 +
    // 480 / 2 = 260. The z returned is the distance in front of the camera.
    ASSERT_TRUE(ProjectPoint(Vector3f(0.0f, 0.0f, -7.0f), cameraToWorld, projection, Rectf(10, 20, 640, 480), out));
    EXPECT_NEAR(out.x, 330.0f, 1e-3f);
    EXPECT_NEAR(out.y, 260.0f, 1e-3f);
    EXPECT_NEAR(out.z, 7.0f, 1e-5f);
}

TEST(DeviceMatrixHelpers, UnprojectOrthographicKeepsTheScreenPositionAtTheDistance)
{
    Matrix4x4f projection;
    projection.SetOrtho(-4.0f, 4.0f, -3.0f, 3.0f, 0.1f, 50.0f);
    Matrix4x4f clipToWorld;
    ASSERT_TRUE(Matrix4x4f::InvertFull(projection, clipToWorld));
    const RectInt viewport(0, 0, 800, 600);
    Vector3f out;
    // Pixel 600 of 800 is 0.5 in clip space, and 0.5 x 4 = 2. Pixel 150 of 600 is -0.5, and -0.5 x
    // 3 = -1.5. The distance 12 becomes z = -12.
    ASSERT_TRUE(UnprojectPoint(Vector3f(600.0f, 150.0f, 12.0f), Matrix4x4f::identity, clipToWorld, viewport, out));
    EXPECT_NEAR(out.x, 2.0f, 1e-4f);
    EXPECT_NEAR(out.y, -1.5f, 1e-4f);
    EXPECT_NEAR(out.z, -12.0f, 1e-4f);

    // Perspective: the point projects back to the same pixel at that depth.
    Matrix4x4f perspective;
    perspective.SetPerspective(60.0f, 800.0f / 600.0f, 0.3f, 100.0f);
    ASSERT_TRUE(Matrix4x4f::InvertFull(perspective, clipToWorld));
    ASSERT_TRUE(UnprojectPoint(Vector3f(600.0f, 150.0f, 12.0f), Matrix4x4f::identity, clipToWorld, viewport, out));
    Vector3f back;
    ASSERT_TRUE(ProjectPoint(out, Matrix4x4f::identity, perspective, Rectf(0, 0, 800, 600), back));
    EXPECT_NEAR(back.x, 600.0f, 1e-2f);
    EXPECT_NEAR(back.y, 150.0f, 1e-2f);
    EXPECT_NEAR(back.z, 12.0f, 1e-3f);

    // A clip-to-world matrix whose w is 0 and a point in the camera plane.
    Matrix4x4f zero = Matrix4x4f::identity;
    // The bottom row is now all zeros, so w is 0 for whatever point is transformed.
    zero.Get(3, 3) = 0.0f;
    out = Vector3f(1.0f, 1.0f, 1.0f);
    EXPECT_FALSE(UnprojectPoint(Vector3f(400.0f, 300.0f, 5.0f), Matrix4x4f::identity, zero, viewport, out));
    EXPECT_EQ(out, Vector3f(0.0f, 0.0f, 0.0f));
    Matrix4x4f camera;
    camera.SetTranslate(Vector3f(0.0f, 0.0f, 0.95f));
    EXPECT_FALSE(UnprojectPoint(Vector3f(400.0f, 300.0f, 5.0f), camera, Matrix4x4f::identity, viewport, out));
}

TEST(DeviceMatrixHelpers, UnprojectThroughAnEmptyViewportFails)
{
    // No screen position lies in an empty viewport: a turned camera and an
    // orthographic clip-to-world matrix fail with (0, 0, 0), whatever the
    // position's offset from the viewport.
    const float half = 0.70710678f;
    // A rotation of 45 degrees about the y axis; half is the sine and cosine of that angle.
    Matrix4x4f cameraToWorld = Matrix4x4f::identity;
    cameraToWorld.Get(0, 0) = half, cameraToWorld.Get(2, 0) = -half;
    cameraToWorld.Get(0, 2) = half, cameraToWorld.Get(2, 2) = half;
    // Zero width, zero height, and both at once with an origin away from 0. Mapping a pixel to
    // clip space divides by these sizes.
    const RectInt cases[] = {RectInt(0, 0, 0, 600), RectInt(0, 0, 800, 0), RectInt(10, 10, 0, 0)};
    for (const RectInt& viewport : cases)
    {
        Vector3f out(1.0f, 1.0f, 1.0f);
        EXPECT_FALSE(UnprojectPoint(Vector3f(20.0f, 20.0f, 5.0f), cameraToWorld, Matrix4x4f::identity, viewport, out)) << viewport.width;
        EXPECT_EQ(out, Vector3f(0.0f, 0.0f, 0.0f));
    }
}

class DeviceMatrixHelpersDeviceTest : public testing::Test
{
protected:
    // Declared before the device, so it is constructed first and destroyed last.
    ScopedGfxDeviceEnvironment m_Environment;
    RecordingGfxDevice m_Device;
};

TEST_F(DeviceMatrixHelpersDeviceTest, RestoreSetsProjectionViewWorldThenTheClipPlanes)
{
    Matrix4x4f projection;
    projection.SetPerspective(50.0f, 1.5f, 0.5f, 80.0f);
    Matrix4x4f view;
    view.SetTranslate(Vector3f(1.0f, -2.0f, -3.0f));
    m_Device.SetProjectionMatrix(projection);
    m_Device.SetViewMatrix(view);
    {
        // The saver captures projection and view as set above; its destructor runs at the closing
        // brace.
        DeviceMatrices saved(m_Device);
        LoadFullScreenOrtho(m_Device, -1.0f, 100.0f);
        // Moves the world matrix too, so that all three matrices need restoring.
        m_Device.SetWorldMatrix(view);
        m_Device.ClearLog();
        // Cleared last, so a dirty flag seen after the scope can only come from the restore.
        m_Device.GetBuiltinShaderValues().isDirty = false;
    }
    std::vector<GfxOperation> sets;
    for (const GfxRecordedCall& call : m_Device.GetLog())
        if (call.GetOperation() == kGfxOpSetProjectionMatrix || call.GetOperation() == kGfxOpSetViewMatrix ||
            call.GetOperation() == kGfxOpSetWorldMatrix)
            sets.push_back(call.GetOperation());
    EXPECT_EQ(sets, (std::vector<GfxOperation>{kGfxOpSetProjectionMatrix, kGfxOpSetViewMatrix, kGfxOpSetWorldMatrix}));
    EXPECT_TRUE(SameMatrix(m_Device.GetViewMatrix(), view));
    // No world matrix was set before the saver was built, so identity is what it found.
    EXPECT_TRUE(SameMatrix(m_Device.GetWorldMatrix(), Matrix4x4f::identity));

    FrustumPlane planes[kFrustumPlaneCount];
    // The clip planes are in world space, hence projection times view. The comparison below is
    // exact, with the normal in x, y, z and the distance in w.
    ExtractProjectionPlanes(m_Device.GetProjectionMatrix() * view, planes);
    const BuiltinShaderValues& builtins = m_Device.GetBuiltinShaderValues();
    EXPECT_TRUE(builtins.isDirty);
    for (int i = 0; i < kFrustumPlaneCount; ++i)
        EXPECT_EQ(builtins.vectors[kBuiltinVectorCameraWorldClipPlanes + i],
                  Vector4f(planes[i].normal.x, planes[i].normal.y, planes[i].normal.z, planes[i].distance))
            << i;
}

TEST_F(DeviceMatrixHelpersDeviceTest, ViewProjectionSaverRestoresOnlyViewAndProjection)
{
    Matrix4x4f projection;
    projection.SetPerspective(70.0f, 2.0f, 1.0f, 30.0f);
    m_Device.SetProjectionMatrix(projection);
    Matrix4x4f world;
    world.SetTranslate(Vector3f(4.0f, 5.0f, 6.0f));
    {
        DeviceViewProjection saved(m_Device);
        LoadPixelMatrix(Rectf(10, 20, 300, 200), m_Device, true);
        // Set inside the scope and deliberately not expected back: this saver leaves the world
        // matrix alone.
        m_Device.SetWorldMatrix(world);
        Matrix4x4f expected;
        // The rectangle's position and size become edges: 10 + 300 = 310 and 20 + 200 = 220.
        expected.SetOrtho(10, 310, 20, 220, -1, 100);
        EXPECT_TRUE(SameMatrix(m_Device.GetProjectionMatrix(), expected));
        // Drops the world matrix call made above, which would otherwise spoil the count of 0 after
        // the scope.
        m_Device.ClearLog();
    }
    EXPECT_EQ(m_Device.CountCalls(kGfxOpSetWorldMatrix), 0);
    EXPECT_TRUE(SameMatrix(m_Device.GetProjectionMatrix(), projection));
}

TEST_F(DeviceMatrixHelpersDeviceTest, StereoConstantsBackedUpOnlyInSinglePassStereo)
{
    {
        ScopedStereoConstantsBackup backup(m_Device);
        EXPECT_EQ(m_Device.CountCalls(kGfxOpSaveStereoMatrices), 0);
    }
    // With single-pass stereo off, neither the constructor nor the destructor touches the
    // constants. The log is not cleared afterwards, so the later counts of 1 also rely on this.
    EXPECT_EQ(m_Device.CountCalls(kGfxOpRestoreStereoMatrices), 0);
    m_Device.SetSinglePassStereo(1);
    {
        ScopedStereoConstantsBackup backup(m_Device);
        EXPECT_EQ(m_Device.CountCalls(kGfxOpSaveStereoMatrices), 1);
    }
    EXPECT_EQ(m_Device.CountCalls(kGfxOpRestoreStereoMatrices), 1);
    m_Device.SetSinglePassStereo(0);
}

TEST_F(DeviceMatrixHelpersDeviceTest, PixelViewportIsRounded)
{
    SetPixelViewport(m_Device, Rectf(0.5f, 1.4f, 99.7f, 50.2f));
    ASSERT_EQ(m_Device.CountCalls(kGfxOpSetViewport), 1);
    // The x edges 0.5 and 100.2 round to 1 and 100, giving width 99; the y edges 1.4 and 51.6
    // round to 1 and 52, giving height 51.
    EXPECT_EQ(m_Device.GetLog().back().Get<const RectInt&>(0), RectInt(1, 1, 99, 51));
}
