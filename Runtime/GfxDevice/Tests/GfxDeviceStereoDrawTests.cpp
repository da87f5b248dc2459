/*
 * Drives the stereo state of a null device and checks what reaches the implementation behind it.
 * The fixture gives the state a recording implementation, so calls on the device or the state end
 * up as vector entries or copied blocks that the tests compare. Recordings pile up from Initialize
 * onwards, which is why several tests clear a vector just before the step they measure. A full
 * draw runs BeforeDraw, Draw, then AfterDraw.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
// Records backend calls instead of carrying them out. The block contents are copied during the
// call, so later changes to the caller's memory cannot alter what a test compares.
class DrawCountingStereo : public DefaultGfxDeviceImpl
{
public:
    void CreateConstantBlock(int block, const char* name, uint32_t size, const void* data, float scale, float offset) override
    {
        names.push_back(name);
        sizes.push_back(size);
        scales.push_back(scale);
        offsets.push_back(offset);
        // The copy length is the array's size, not the size argument, so data must hold at least
        // kStereoConstantBlockSize bytes. The mask keeps the index at 0 or 1.
        std::memcpy(created[block & 1], data, sizeof(created[0]));
    }
    // Packs block and offset into one number: block 1 at byte 448 becomes 10448. This stays
    // unambiguous because offsets lie inside a 1088-byte block, well under 10000.
    void SetConstantMatrix(int block, uint32_t byteOffset, const Matrix4x4f&) override { matrixWrites.push_back(block * 10000 + int(byteOffset)); }
    void UploadConstantBlock(int block, const void* data) override
    {
        uploads.push_back(block);
        std::memcpy(uploaded, data, sizeof(uploaded));
    }
    void SetActiveEye(int eye, bool) override { activeEyes.push_back(eye); }
    void Draw(const StereoDrawArguments&, bool singleEye) override { draws.push_back(singleEye); }

    std::vector<std::string> names;
    std::vector<uint32_t> sizes;
    std::vector<float> scales, offsets;
    uint8_t created[2][kStereoConstantBlockSize] = {};
    // Holds just the latest upload, so a test has to check the uploads list as well to know which
    // block it came from.
    uint8_t uploaded[kStereoConstantBlockSize] = {};
    std::vector<int> matrixWrites, uploads, activeEyes;
    std::vector<bool> draws;
};

class StereoStateTest : public ::testing::Test
{
protected:
    StereoStateTest() { device.GetStereoState().Initialize(&implementation, &device); }
    DeviceStereoState& State() { return device.GetStereoState(); }

    // Declared ahead of the device, so it is set up before the device is built and torn down after
    // the device is gone.
    ScopedGfxDeviceEnvironment environment;
    NullGfxDevice device;
    DrawCountingStereo implementation;
};

TEST_F(StereoStateTest, InitializeMakesBothBlocksWithTheirEyeScalesAndOffsets)
{
    EXPECT_EQ(implementation.names, (std::vector<std::string>{"VeltoStereoGlobals", "VeltoStereoGlobals_LeftRight"}));
    EXPECT_EQ(implementation.sizes, (std::vector<uint32_t>{1088, 1088}));
    EXPECT_EQ(implementation.scales, (std::vector<float>{1.0f, 0.5f}));
    EXPECT_EQ(implementation.offsets, (std::vector<float>{0.0f, 0.5f}));
    float eyeVectors[2][8];
    // The two four-float eye vectors fill the end of the block: 1056 + 32 bytes = 1088.
    std::memcpy(eyeVectors[0], implementation.created[0] + 1056, sizeof(eyeVectors[0]));
    std::memcpy(eyeVectors[1], implementation.created[1] + 1056, sizeof(eyeVectors[1]));
    EXPECT_EQ(std::vector<float>(eyeVectors[0], eyeVectors[0] + 8), (std::vector<float>{1, 1, 0, 0, 1, 1, 0, 0}));
    // Scale is in x and y, offset in z and w. Block 1 halves x for both eyes and shifts the second
    // by 0.5, so x = 1 maps to 0.5 for eye 0 and to 1.0 for eye 1.
    EXPECT_EQ(std::vector<float>(eyeVectors[1], eyeVectors[1] + 8), (std::vector<float>{0.5f, 1, 0, 0, 0.5f, 1, 0.5f, 0}));
    EXPECT_EQ(device.GetSinglePassStereo(), 0);
    EXPECT_EQ(device.GetStereoEyeMask(), 3);
    EXPECT_EQ(State().GetActiveEye(), kStereoEyeBoth);
}

TEST_F(StereoStateTest, KindThreeCannotBeSetButReadsBack)
{
    LogCapture capture;
    Matrix4x4f view;
    view.SetTranslate(Vector3f(1, 2, 3));
    device.SetStereoMatrix(0, kStereoMatrixView, view);
    // The refused matrix is all zero. Had it been stored, the read below would give 0 instead of
    // the translation's 1.
    device.SetStereoMatrix(0, kStereoMatrixViewProjection, Matrix4x4f::zero);
    EXPECT_TRUE(capture.Contains("Trying to set an unsupported stereo matrix."));
    EXPECT_TRUE(capture.Contains("Invalid param to SetStereoMatrix()"));
    Matrix4x4f out = Matrix4x4f::zero;
    device.GetStereoMatrix(0, kStereoMatrixViewProjection, out);
    EXPECT_EQ(out.m_Data[12], 1.0f); // identity projection x the translation
    // Has to come before the read of kind 2, since the capture keeps earlier messages and that
    // read logs this very text.
    EXPECT_FALSE(capture.Contains("Trying to get an unsupported stereo matrix."));
    device.GetStereoMatrix(0, 2, out);
    EXPECT_TRUE(capture.Contains("Trying to get an unsupported stereo matrix."));
}

TEST_F(StereoStateTest, AProjectionForBothEyesIsEyeZerosAndGoesToBlockZeroAtOffsetZero)
{
    GetGraphicsCaps().usesOpenGLConventions = true;
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.5f, 0.5f, 50.0f);
    // Drops earlier writes so that entry 0 below belongs to this call. Its expected value 0 means
    // block 0, byte 0.
    implementation.matrixWrites.clear();
    device.SetStereoMatrix(kStereoEyeBoth, kStereoMatrixProjection, projection);
    Matrix4x4f out;
    device.GetStereoMatrix(0, kStereoMatrixProjection, out);
    EXPECT_EQ(std::memcmp(out.m_Data, projection.m_Data, sizeof(out.m_Data)), 0);
    ASSERT_FALSE(implementation.matrixWrites.empty());
    EXPECT_EQ(implementation.matrixWrites[0], 0);
    EXPECT_EQ(std::memcmp(State().GetConstantBlock(0), projection.m_Data, sizeof(projection.m_Data)), 0);
}

TEST_F(StereoStateTest, WithASharedViewEyeTwoReplacesBothEyesViews)
{
    Matrix4x4f left, right, shared;
    left.SetTranslate(Vector3f(-1, 0, 0));
    right.SetTranslate(Vector3f(1, 0, 0));
    shared.SetTranslate(Vector3f(0, 5, 0));
    device.SetStereoMatrix(0, kStereoMatrixView, left);
    device.SetStereoMatrix(1, kStereoMatrixView, right);
    State().SetSharedViewFlag(true);
    // Neither eye's own view has a y translation, so finding 5 in element 13 of both shows that
    // the shared matrix replaced them.
    device.SetStereoMatrix(kStereoEyeBoth, kStereoMatrixKind4, shared);
    for (int eye = 0; eye < 2; ++eye)
    {
        Matrix4x4f view;
        device.GetStereoMatrix(eye, kStereoMatrixView, view);
        EXPECT_EQ(view.m_Data[13], 5.0f) << eye;
    }
}

TEST_F(StereoStateTest, ModeOneWithBothEyesDrawsTwiceAndLeavesTheOtherEyeActive)
{
    device.SetSinglePassStereo(1);
    EXPECT_EQ(State().GetActiveEye(), 0);
    StereoDrawArguments arguments;
    State().BeforeDraw();
    State().Draw(arguments);
    State().AfterDraw();
    EXPECT_EQ(implementation.draws.size(), 2u);
    // The eye mask is still 3 here, so Draw went through eye 0 and then eye 1, and nothing
    // switches back afterwards. Code that runs after a draw cannot assume that eye 0 is active.
    EXPECT_EQ(State().GetActiveEye(), 1);
    // The mask has one bit per eye, so 2 selects eye 1 alone and the same call now draws once.
    device.SetStereoEyeMask(2);
    implementation.draws.clear();
    State().Draw(arguments);
    EXPECT_EQ(implementation.draws.size(), 1u);
}

TEST_F(StereoStateTest, BothEyeModesDrawOnceAndCollapseTheUntargetedEye)
{
    device.SetSinglePassStereo(2);
    device.SetStereoEyeMask(1);
    implementation.matrixWrites.clear();
    StereoDrawArguments arguments;
    State().BeforeDraw();
    // Mask 1 leaves eye 1 out. Its projection (64) and view-projection (448) slots in block 1 are
    // overwritten before the draw.
    EXPECT_EQ(implementation.matrixWrites, (std::vector<int>{10064, 10448}));
    State().Draw(arguments);
    ASSERT_EQ(implementation.draws.size(), 1u);
    EXPECT_FALSE(implementation.draws[0]); // mask 1: the single-eye flag is clear
    implementation.matrixWrites.clear();
    State().AfterDraw();
    // AfterDraw writes the same two slots again, so the change made for the draw spans exactly the
    // Before/After pair.
    EXPECT_EQ(implementation.matrixWrites, (std::vector<int>{10064, 10448}));
    EXPECT_TRUE(State().IsSingleEye());
}

TEST_F(StereoStateTest, SaveChangeRestoreUploadsTheSavedBlockUnchanged)
{
    Matrix4x4f view;
    view.SetTranslate(Vector3f(2, 0, 0));
    device.SetStereoMatrix(1, kStereoMatrixView, view);
    uint8_t saved[kStereoConstantBlockSize];
    // A separate copy is needed because the state's own block changes with the next
    // SetStereoMatrix.
    std::memcpy(saved, State().GetConstantBlock(1), sizeof(saved));
    State().SaveConstants();
    view.SetTranslate(Vector3f(9, 9, 9));
    device.SetStereoMatrix(1, kStereoMatrixView, view);
    // Proves that the second view really reached the block. Without this, the final comparison
    // would also pass if nothing had changed.
    EXPECT_NE(std::memcmp(saved, State().GetConstantBlock(1), sizeof(saved)), 0);
    State().RestoreConstants();
    EXPECT_EQ(implementation.uploads, (std::vector<int>{1}));
    EXPECT_EQ(std::memcmp(saved, implementation.uploaded, sizeof(saved)), 0);
    EXPECT_FALSE(State().AreConstantsSaved());
}
} // namespace
