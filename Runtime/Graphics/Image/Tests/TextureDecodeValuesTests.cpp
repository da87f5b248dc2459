/*
 * Checks the four decode values for a texture's usage number and linear flag, first alone and then
 * combined with an intensity and a colour space. Both tests walk a table of cases, call one
 * function per row and compare x, y, z and w in turn. The usage number is streamed into each check
 * so that a failure names its row.
 */
#include <gtest/gtest.h>

#include "Runtime/Graphics/Image/TextureDecodeValues.h"
#include "Runtime/Math/ColorSpace.h"

namespace
{
struct DecodeCase
{
    int32_t usage;
    bool linear;
    Vector4f expected;
};

TEST(TextureDecodeValues, TableByUsageAndLinearity)
{
    // Usages 10 and -1 have no values of their own and must still give the neutral {1, 1, 0, 0},
    // as 0 and 3 do.
    const DecodeCase cases[] = {
        {9, true, {34.493244f, 2.2f, 0, 1}}, {9, false, {5, 1, 0, 1}},  {2, true, {34.493244f, 2.2f, 0, 1}},
        {1, false, {2, 1, 0, 0}},            {7, true, {4.5947938f, 1, 0, 0}}, {4, true, {2, 1, -1, 0}},
        {3, true, {1, 1, 0, 0}},             {0, false, {1, 1, 0, 0}},  {-1, false, {1, 1, 0, 0}},
        {10, true, {1, 1, 0, 0}},
    };
    for (const DecodeCase& c : cases)
    {
        const Vector4f value = GetTextureDecodeValues(c.usage, c.linear);
        EXPECT_EQ(value.x, c.expected.x) << c.usage;
        EXPECT_EQ(value.y, c.expected.y) << c.usage;
        EXPECT_EQ(value.z, c.expected.z) << c.usage;
        EXPECT_EQ(value.w, c.expected.w) << c.usage;
    }
}

struct IntensityCase
{
    int32_t usage;
    bool linear;
    int32_t colorSpace;
    float intensity;
    Vector4f expected;
};

TEST(TextureDecodeValues, WithIntensityByUsageBranch)
{
    // Computed with GammaToLinearSpace because the rows below compare floats exactly; a typed
    // decimal could differ in the last bit.
    const float linearHalf = GammaToLinearSpace(0.5f);
    const IntensityCase cases[] = {
        // Usage 0 follows the colour space, not the linear flag.
        {0, false, 1, 0.5f, {linearHalf, 1, 0, 0}},
        {0, true, 0, 0.5f, {0.5f, 1, 0, 0}},
        // Double LDR: 2 x 0.5 is exactly 1, which stays 1 when made linear.
        {1, true, 1, 0.5f, {1, 1, 0, 0}},
        {7, true, 1, 0.75f, {GammaToLinearSpace(1.5f), 1, 0, 0}},
        {1, false, 1, 0.75f, {1.5f, 1, 0, 0}},
        // RGBM: linear takes 5^2.2 and exponent 2.2; otherwise 5 x i, i linear
        // in linear space.
        {9, true, 1, 0.5f, {linearHalf * 34.493244f, 2.2f, 0, 1}},
        {2, false, 1, 0.5f, {5.0f * linearHalf, 1, 0, 1}},
        {5, false, 0, 0.5f, {2.5f, 1, 0, 1}},
        {4, true, 1, 3.0f, {2, 1, -1, 0}},
        {3, true, 1, 3.0f, {1, 1, 0, 0}},
        {-1, false, 0, 3.0f, {1, 1, 0, 0}},
    };
    // Pins the conversion to a number from outside, since the expected values above are built with
    // that same function.
    EXPECT_NEAR(linearHalf, 0.21404f, 1e-5f);
    for (const IntensityCase& c : cases)
    {
        const Vector4f value = GetTextureDecodeValuesWithIntensity(c.usage, c.linear, c.colorSpace, c.intensity);
        EXPECT_EQ(value.x, c.expected.x) << c.usage << " " << c.linear << " " << c.colorSpace;
        EXPECT_EQ(value.y, c.expected.y) << c.usage;
        EXPECT_EQ(value.z, c.expected.z) << c.usage;
        EXPECT_EQ(value.w, c.expected.w) << c.usage;
    }
}
} // namespace
