/*
 * Checks the conversion between float and byte colours and the mapping from colour temperature to
 * RGB. Both are driven by tables whose rows sit on either side of a clamp or a change of formula,
 * and the failing input is printed with the message.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Math/Color.h"

TEST(ColorRGBA32, FromColorRGBAfClampsScalesAndTruncates)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float value;
        uint8_t expected;
    };
    // The results match value * 255 + 0.5 cut to an integer: 0.002 gives 1.01 and so 1, while
    // 0.498 gives 127.49 and so 127. NaN has to end up as 0, like the negatives.
    const Case cases[] = {
        {-1.0f, 0},  {-inf, 0},   {nan, 0},   {0.0f, 0}, {0.001f, 0}, {0.002f, 1}, {0.5f, 128}, {0.498f, 127}, {254.4f / 255.0f, 254},
        {1.0f, 255}, {1.5f, 255}, {inf, 255},
    };
    for (const Case& c : cases)
    {
        const ColorRGBA32 color(ColorRGBAf(c.value, 0.0f, 1.0f, c.value));
        EXPECT_EQ(c.expected, color.r) << c.value;
        EXPECT_EQ(c.expected, color.a) << c.value;
        EXPECT_EQ(0, color.g);
        EXPECT_EQ(255, color.b);
    }
}

TEST(ColorRGBA32, BytesInMemoryOrderAndBackToFloat)
{
    const ColorRGBA color = ColorRGBA::FromColorRGBAf(ColorRGBAf(1.0f, 0.5f, 0.0f, 0.2f));
    EXPECT_EQ(ColorRGBA32(255, 128, 0, 51), color);
    // Red is the lowest byte and alpha the highest: 51 is 0x33, 128 is 0x80.
    EXPECT_EQ(0x330080FFu, color.GetUInt32());
    EXPECT_EQ(color, ColorRGBA32::FromUInt32(0x330080FFu));
    const ColorRGBAf back = color.ToColorRGBAf();
    EXPECT_EQ(1.0f, back.r);
    EXPECT_EQ(0.2f, back.a);
}

TEST(ColorTemperatureToRGB, FollowsTheFitsAndClamps)
{
    struct Case
    {
        float kelvin;
        float r, g, b;
    };
    // Between 6570 and 6600 K red drops off its clamp at 1 and blue reaches 1, so these two rows
    // guard the switch.
    const Case cases[] = {
        {500.0f, 1.0f, 0.04161165f, 0.0033366979f},                                             // below 1000 K: t = 1
        {1000.0f, 1.0f, 0.04161165f, 0.0033366979f}, {1500.0f, 1.0f, 0.14693817f, 0.0f},        // negative blue clamped
        {6500.0f, 1.0f, 0.94336247f, 0.98279035f},   {6570.0f, 1.0f, 0.95172043f, 0.99831563f}, // red fit above 1, clamped; blue fit still
                                                                                                // used at 6.57
        {6600.0f, 0.99689402f, 0.94774331f, 1.0f},   {10000.0f, 0.60288879f, 0.71005645f, 1.0f}, {40000.0f, 0.32911314f, 0.50275202f, 1.0f},
        {90000.0f, 0.32911314f, 0.50275202f, 1.0f}, // capped at 40000 K
    };
    for (const Case& c : cases)
    {
        const ColorRGBAf color = ColorTemperatureToRGB(c.kelvin);
        EXPECT_NEAR(c.r, color.r, 2e-6f) << c.kelvin;
        EXPECT_NEAR(c.g, color.g, 2e-6f) << c.kelvin;
        EXPECT_NEAR(c.b, color.b, 2e-6f) << c.kelvin;
        EXPECT_EQ(1.0f, color.a);
    }
}
