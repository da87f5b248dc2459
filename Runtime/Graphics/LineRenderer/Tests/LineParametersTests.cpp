/*
 * Checks the defaults, the clamping and the copy-on-write of the parameter and point blocks. The
 * sharing tests play both holders themselves: AddRef stands for a second owner, Unshare gives up
 * one of the two references, and both blocks are released at the end. Each test has to balance its
 * own counts, since no fixture cleans up after it.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "Runtime/Graphics/LineRenderer/LineParameters.h"

namespace
{
TEST(LineParametersTest, NewBlockHoldsTheDefaults)
{
    LineParameters* block = LineParameters::Create(kMemLineRenderer);
    EXPECT_EQ(1, block->GetRefCount());
    EXPECT_EQ(kMemLineRenderer.identifier, block->GetMemoryLabel().identifier);
    EXPECT_EQ(1.0f, block->widthMultiplier);
    ASSERT_EQ(1, block->widthCurve.GetKeyCount());
    EXPECT_EQ(0.0f, block->widthCurve.GetKey(0).time);
    EXPECT_EQ(1.0f, block->widthCurve.GetKey(0).value);
    EXPECT_TRUE(block->colorGradient == Gradient());
    EXPECT_EQ(0, block->numCornerVertices);
    EXPECT_EQ(0, block->numCapVertices);
    EXPECT_EQ(0, block->alignment);
    EXPECT_EQ(0, block->textureMode);
    EXPECT_EQ(0.5f, block->shadowBias);
    EXPECT_FALSE(block->generateLightingData);
    block->Release();
}

TEST(LineParametersTest, CheckConsistencyClampsCountsAndDropsNonPositiveValues)
{
    // NaN has a row of its own because it compares false with everything; it must come out as
    // width 0, just as -1 does.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float width;
        int32_t corners, caps;
        float bias;
        float expectedWidth;
        int32_t expectedCorners, expectedCaps;
        float expectedBias;
    } cases[] = {
        {2.0f, 4, 5, 0.25f, 2.0f, 4, 5, 0.25f},
        {-1.0f, -5, 200, -0.5f, 0.0f, 0, 90, 0.0f},
        {nan, 200, -5, 0.0f, 0.0f, 90, 0, 0.0f},
        {0.0f, 90, 0, 1.0f, 0.0f, 90, 0, 1.0f},
    };
    for (const Case& c : cases)
    {
        LineParameters* block = LineParameters::Create(kMemLineRenderer);
        block->widthMultiplier = c.width;
        block->numCornerVertices = c.corners;
        block->numCapVertices = c.caps;
        block->shadowBias = c.bias;
        block->CheckConsistency();
        // The corner count differs in every row (4, -5, 200, 90), so printing it with a failure
        // tells which case broke.
        EXPECT_EQ(c.expectedWidth, block->widthMultiplier) << c.corners;
        EXPECT_EQ(c.expectedCorners, block->numCornerVertices) << c.corners;
        EXPECT_EQ(c.expectedCaps, block->numCapVertices) << c.corners;
        EXPECT_EQ(c.expectedBias, block->shadowBias) << c.corners;
        block->Release();
    }
}

TEST(LineParametersTest, UnshareOfASoleHolderWritesInPlace)
{
    LineParameters* block = LineParameters::Create(kMemLineRenderer);
    // With a count of 1 the same pointer comes back and no reference is dropped, so one Release is
    // still owed.
    EXPECT_EQ(block, LineParameters::Unshare(block));
    EXPECT_EQ(1, block->GetRefCount());
    block->Release();
}

TEST(LineParametersTest, UnshareOfABlockHeldTwiceCopiesEveryFieldAndLeavesTheOldOneToItsOtherHolder)
{
    LineParameters* shared = LineParameters::Create(kMemLineRenderer);
    // Every value set here differs from the one Reset gives, so a field that the copy left at its
    // default would be noticed.
    shared->widthMultiplier = 3.0f;
    const AnimationCurve::KeyframeType keys[] = {{0.0f, 0.5f}, {1.0f, 2.0f}};
    shared->widthCurve.SetKeys(keys, 2);
    const Gradient::ColorKey colours[] = {{ColorRGBAf(1, 0, 0, 1), 0.0f}, {ColorRGBAf(0, 0, 1, 1), 1.0f}};
    shared->colorGradient.SetColorKeys(colours, 2);
    shared->numCornerVertices = 2;
    shared->numCapVertices = 3;
    shared->alignment = 1;
    shared->textureMode = 2;
    shared->shadowBias = 0.75f;
    shared->generateLightingData = true;
    // Raises the count to 2, which sends Unshare down its copying path.
    shared->AddRef(); // a geometry job holds it too

    LineParameters* copy = LineParameters::Unshare(shared);
    ASSERT_NE(shared, copy);
    EXPECT_EQ(1, copy->GetRefCount());
    // Unshare dropped one of the two references; the one left belongs to the other holder.
    EXPECT_EQ(1, shared->GetRefCount());
    EXPECT_EQ(shared->GetMemoryLabel().identifier, copy->GetMemoryLabel().identifier);
    EXPECT_EQ(3.0f, copy->widthMultiplier);
    EXPECT_TRUE(AnimationCurve::Equals(&shared->widthCurve, &copy->widthCurve));
    // Equal keys at different addresses show that the copy has its own key array. With a shared
    // array, the write to key 1 below would reach the old block too.
    EXPECT_NE(&shared->widthCurve.GetKey(0), &copy->widthCurve.GetKey(0));
    EXPECT_TRUE(copy->colorGradient == shared->colorGradient);
    EXPECT_EQ(2, copy->numCornerVertices);
    EXPECT_EQ(3, copy->numCapVertices);
    EXPECT_EQ(1, copy->alignment);
    EXPECT_EQ(2, copy->textureMode);
    EXPECT_EQ(0.75f, copy->shadowBias);
    EXPECT_TRUE(copy->generateLightingData);

    // Writes to the copy leave the job's block as it was.
    copy->widthCurve.GetKey(1).value = 9.0f;
    // The key was changed through a reference, behind the curve's back, so anything the curve has
    // cached must be dropped by hand.
    copy->widthCurve.InvalidateCache();
    copy->widthMultiplier = 4.0f;
    EXPECT_EQ(2.0f, shared->widthCurve.GetKey(1).value);
    EXPECT_EQ(3.0f, shared->widthMultiplier);

    // Both blocks are down to one reference, so each needs exactly one Release.
    shared->Release();
    copy->Release();
}

TEST(LinePositionsTest, UnshareCopiesThePointsOnlyWhenHeldTwice)
{
    LinePositions* block = LinePositions::Create(kMemLineRenderer);
    block->points.push_back(Vector3f(1, 2, 3));
    block->points.push_back(Vector3f(4, 5, 6));
    // Tried first while the count is 1: no copy is made, and the block can go on to the shared
    // case below.
    EXPECT_EQ(block, LinePositions::Unshare(block));

    block->AddRef();
    LinePositions* copy = LinePositions::Unshare(block);
    ASSERT_NE(block, copy);
    EXPECT_EQ(1, copy->GetRefCount());
    EXPECT_EQ(1, block->GetRefCount());
    ASSERT_EQ(2u, copy->points.size());
    EXPECT_EQ(6.0f, copy->points[1].z);
    // Changing the copy's point must leave 6 in the old block, which shows that the points were
    // copied and not shared.
    copy->points[1].z = 7.0f;
    EXPECT_EQ(6.0f, block->points[1].z);
    block->Release();
    copy->Release();
}
} // namespace
