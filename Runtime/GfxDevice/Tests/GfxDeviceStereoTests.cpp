/*
 * Tests stereo through the device's public calls: eye range checks, the eye mask, per-eye matrices
 * and viewports, and the forwarding of the device view. Where backend traffic matters, a recording
 * implementation is attached with Initialize before the first stereo call, and the tests compare
 * the order and number of its entries. The remaining tests use a bare null device and look at
 * return values, matrices read back or logged errors.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
// Keeps viewports, matrix writes and block uploads in call order. Matrix writes are stored as
// block * 10000 + byte offset.
class TestStereoImplementation : public DefaultGfxDeviceImpl
{
public:
    void SetViewport(const RectInt& rect) override { viewports.push_back(rect); }
    void SetConstantMatrix(int block, uint32_t byteOffset, const Matrix4x4f&) override { matrixWrites.push_back(block * 10000 + int(byteOffset)); }
    void UploadConstantBlock(int block, const void*) override { uploads.push_back(block); }

    std::vector<RectInt> viewports;
    std::vector<int> matrixWrites;
    std::vector<int> uploads;
};
} // namespace

TEST(GfxDeviceStereo, EyesOutsideTheirRangeAreRefused)
{
    LogCapture capture;
    NullGfxDevice device;
    EXPECT_EQ(RectInt(0, 0, 0, 0), device.GetStereoEyeViewport(2));
    EXPECT_EQ(RectInt(0, 0, 0, 0), device.GetStereoEyeViewport(-1));
    EXPECT_FALSE(device.IsEyeRendered(2, 3, false));
    // Eye 3 is used here because the matrix setter also accepts kStereoEyeBoth in place of a
    // single eye.
    device.SetStereoMatrix(3, kStereoMatrixView, Matrix4x4f::identity);
    // Starting from zero shows that the refused read leaves the output alone; an identity result
    // would put 1 in element 0.
    Matrix4x4f out = Matrix4x4f::zero;
    device.GetStereoMatrix(-1, kStereoMatrixView, out);
    device.UpdateStereoMatrices(5);
    device.SetStereoViewport(2, RectInt(1, 1, 1, 1));
    // One error for each refused call above: two viewport reads, the render query, the matrix set
    // and get, the update and the viewport set.
    EXPECT_EQ(7u, capture.Count(kLogTypeError));
    EXPECT_TRUE(capture.Contains("Invalid stereo eye 3"));
    EXPECT_EQ(0.0f, out.m_Data[0]);
}

TEST(GfxDeviceStereo, IsEyeRenderedFollowsTheMaskInSinglePassMode)
{
    NullGfxDevice device;
    struct Case
    {
        int mode;
        int eye;
        int mask;
        bool swap;
        bool rendered;
    };
    // In modes 0 and 2 these rows report the eye as rendered whatever the mask says. In mode 1 the
    // eye's bit decides, and swap tests the other eye's bit: eye 0 with mask 2 is not rendered,
    // but with swap it looks at bit 1 and is.
    const Case cases[] = {
        {0, 0, 0, false, true},  {0, 1, 0, false, true},  {2, 1, 1, false, true},  {1, 0, 1, false, true},  {1, 1, 1, false, false},
        {1, 0, 2, false, false}, {1, 1, 2, false, true},  {1, 0, 2, true, true},   {1, 1, 2, true, false},  {1, 1, 3, false, true},
    };
    for (const Case& c : cases)
    {
        // The device is shared by the rows, so the mode is set again for each one.
        device.SetSinglePassStereo(c.mode);
        EXPECT_EQ(c.rendered, device.IsEyeRendered(c.eye, c.mask, c.swap)) << c.mode << " " << c.eye << " " << c.mask << " " << c.swap;
    }
}

TEST(GfxDeviceStereo, MatricesAreKeptPerEyeAndWrittenToTheBlocks)
{
    ScopedGfxDeviceEnvironment environment;
    LogCapture capture;
    GetGraphicsCaps().usesOpenGLConventions = true;
    NullGfxDevice device;
    TestStereoImplementation implementation;
    device.GetStereoState().Initialize(&implementation, &device);

    Matrix4x4f projection;
    projection.SetPerspective(90.0f, 1.0f, 1.0f, 10.0f);
    Matrix4x4f view;
    view.SetTranslate(Vector3f(0, 0, -3));
    device.SetStereoMatrix(1, kStereoMatrixProjection, projection);
    device.SetStereoMatrix(1, kStereoMatrixView, view);

    Matrix4x4f out;
    device.GetStereoMatrix(1, kStereoMatrixView, out);
    // A stored matrix must come back exactly, hence the zero tolerance. The view-projection is a
    // computed product and is allowed a small rounding difference.
    EXPECT_TRUE(Matrix4x4f::ApproximatelyEqual(view, out, 0.0f));
    device.GetStereoMatrix(1, kStereoMatrixViewProjection, out);
    EXPECT_TRUE(Matrix4x4f::ApproximatelyEqual(projection * view, out, 1e-6f));
    // Eye 1 lands in block 1 at its slot: projection 64, view 192, inverse 320,
    // view-projection 448.
    EXPECT_EQ((std::vector<int>{10064, 10192, 10320, 10448}), implementation.matrixWrites);

    // Cleared because out still holds the view-projection; the zero check below then shows that
    // the refused read wrote nothing.
    out = Matrix4x4f::zero;
    device.GetStereoMatrix(1, 2, out);
    EXPECT_TRUE(capture.Contains("Trying to get an unsupported stereo matrix."));
    EXPECT_EQ(0.0f, out.m_Data[0]);
    device.SetStereoMatrix(0, 3, view);
    EXPECT_TRUE(capture.Contains("Trying to set an unsupported stereo matrix."));

    device.SaveStereoMatrices();
    EXPECT_TRUE(device.GetStereoState().AreConstantsSaved());
    device.RestoreStereoMatrices();
    EXPECT_FALSE(device.GetStereoState().AreConstantsSaved());
    // Nothing changed between save and restore, yet the restore still uploads, and it uploads
    // block 1 alone.
    EXPECT_EQ((std::vector<int>{1}), implementation.uploads);
}

TEST(GfxDeviceStereo, ViewportsApplyInSinglePassModeForTheActiveEye)
{
    NullGfxDevice device;
    TestStereoImplementation implementation;
    device.GetStereoState().Initialize(&implementation, &device);
    device.SetStereoViewport(0, RectInt(0, 0, 50, 100));
    device.SetStereoViewport(1, RectInt(50, 0, 50, 100));
    // Outside single-pass mode a stereo viewport is just stored, ready to be read back or applied
    // later.
    EXPECT_TRUE(implementation.viewports.empty());
    EXPECT_EQ(RectInt(50, 0, 50, 100), device.GetStereoEyeViewport(1));

    device.SetSinglePassStereo(1);
    EXPECT_EQ(0, device.GetStereoState().GetActiveEye());
    // Entering mode 1 makes eye 0 active and applies the viewport stored for it earlier.
    ASSERT_EQ(1u, implementation.viewports.size());
    EXPECT_EQ(RectInt(0, 0, 50, 100), implementation.viewports[0]);
    device.SetStereoViewport(0, RectInt(0, 0, 40, 100));
    device.SetStereoViewport(1, RectInt(60, 0, 40, 100));
    // Two viewports were set but one was applied: eye 0 is active, so its rectangle goes through
    // at once while eye 1's is stored.
    ASSERT_EQ(2u, implementation.viewports.size());
    EXPECT_EQ(RectInt(0, 0, 40, 100), implementation.viewports[1]);

    // The same mode again changes nothing; leaving mode 1 restores the device viewport.
    device.SetSinglePassStereo(1);
    EXPECT_EQ(2u, implementation.viewports.size());
    device.SetSinglePassStereo(0);
    EXPECT_EQ(kStereoEyeBoth, device.GetStereoState().GetActiveEye());
    EXPECT_EQ(3u, implementation.viewports.size());
}

TEST(GfxDeviceStereo, ActiveStereoSendsTheDeviceViewToBothEyes)
{
    ScopedGfxDeviceEnvironment environment;
    NullGfxDevice device;
    Matrix4x4f view;
    view.SetTranslate(Vector3f(1, 2, 3));
    device.SetViewMatrix(view);
    Matrix4x4f out;
    device.GetStereoMatrix(1, kStereoMatrixView, out);
    // With stereo inactive the device view stays out of the eye matrices, which still hold their
    // initial identity.
    EXPECT_TRUE(Matrix4x4f::ApproximatelyEqual(Matrix4x4f::identity, out, 0.0f));

    device.SetStereoActive(true);
    // The view is sent again after activation, so the checks below cover forwarding by
    // SetViewMatrix and not anything activation might do by itself.
    device.SetViewMatrix(view);
    device.GetStereoMatrix(0, kStereoMatrixView, out);
    EXPECT_TRUE(Matrix4x4f::ApproximatelyEqual(view, out, 0.0f));
    device.GetStereoMatrix(1, kStereoMatrixView, out);
    EXPECT_TRUE(Matrix4x4f::ApproximatelyEqual(view, out, 0.0f));
}
