/*
 * Pins the branch points of the gamma and linear conversions, the active colour space setting and
 * the light falloff curve. The active space is state that outlives a test, so the test that
 * changes it puts gamma back.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Math/LightAttenuation.h"

namespace
{
TEST(ColorSpace, GammaToLinearBranches)
{
    // 0.04045 still belongs to the linear segment, and so do negatives, which stay negative here
    // although LinearToGammaSpace turns them into 0.
    EXPECT_FLOAT_EQ(GammaToLinearSpace(0.04045f), 0.04045f / 12.92f);
    EXPECT_FLOAT_EQ(GammaToLinearSpace(-1.0f), -1.0f / 12.92f);
    EXPECT_NEAR(GammaToLinearSpace(0.5f), 0.21404f, 1e-5f);
    EXPECT_EQ(GammaToLinearSpace(1.0f), 1.0f);
    EXPECT_FLOAT_EQ(GammaToLinearSpace(2.0f), powf(2.0f, 2.2f));
}

TEST(ColorSpace, LinearToGammaBranches)
{
    EXPECT_EQ(LinearToGammaSpace(-0.5f), 0.0f);
    EXPECT_FLOAT_EQ(LinearToGammaSpace(0.002f), 0.002f * 12.92f);
    EXPECT_NEAR(LinearToGammaSpace(GammaToLinearSpace(0.5f)), 0.5f, 1e-5f);
    EXPECT_EQ(LinearToGammaSpace(1.0f), 1.0f);
    EXPECT_NEAR(LinearToGammaSpace(powf(2.0f, 2.2f)), 2.0f, 1e-4f);
}

TEST(ColorSpace, ActiveSpaceIsGammaUntilSet)
{
    EXPECT_EQ(GetActiveColorSpace(), kGammaColorSpace);
    SetActiveColorSpace(kLinearColorSpace);
    EXPECT_EQ(GetActiveColorSpace(), kLinearColorSpace);
    SetActiveColorSpace(kGammaColorSpace);
}
} // namespace

TEST(LightAttenuation, FalloffCurveFadeAndEnd)
{
    struct Case
    {
        float x;
        float expected;
    };
    // Below the fade the curve is 1 / (1 + 25x), so 0.25 gives 1 / 7.25; negative x is not
    // clamped.
    const Case cases[] = {{0.0f, 1.0f}, {0.25f, 1.0f / 7.25f}, {0.5f, 1.0f / 13.5f}, {1.0f, 0.0f}, {1.5f, 0.0f}, {-0.5f, 1.0f / -11.5f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(LightAttenuationFalloff(c.x), c.expected) << c.x;
    // The fade starts just above 0.64 and halves the curve at 0.82.
    EXPECT_FLOAT_EQ(LightAttenuationFalloff(0.64f), 1.0f / 17.0f);
    EXPECT_NEAR(LightAttenuationFalloff(0.82f), 0.5f / 21.5f, 1e-7f);
}
