/*
 * Checks the table of pixel format records, the packing of three floats into 32 bits with a shared
 * exponent, and the table's agreement with the separate pixel descriptions. The last test compares
 * pixel sizes and channel masks, so a change to one table for a listed format has to be matched in
 * the other.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Graphics/Image/PixelFormatDescription.h"
#include "Runtime/Graphics/Image/PixelFormatLayout.h"

TEST(PixelFormatLayoutTest, RecordsUnpackIntoTheirColumnsAndUnlistedFormatsGetFormatOnes)
{
    const PixelFormatLayout& rgb565 = GetPixelFormatLayout(7);
    EXPECT_EQ(rgb565.DataType(), 1u);
    EXPECT_EQ(rgb565.BytesPerPixel(), 2u);
    EXPECT_EQ(rgb565.RedBits(), 5u);
    EXPECT_EQ(rgb565.GreenBits(), 6u);
    EXPECT_EQ(rgb565.BlueBits(), 5u);
    EXPECT_EQ(rgb565.RedShift(), 11u);
    EXPECT_EQ(rgb565.GreenShift(), 5u);
    // Six bits at shift 5: 0x3F << 5 = 0x7E0.
    EXPECT_EQ(rgb565.greenMask, 0x7e0u);

    const PixelFormatLayout& halfRGBA = GetPixelFormatLayout(17);
    EXPECT_EQ(halfRGBA.DataType(), 4u);
    EXPECT_EQ(halfRGBA.BytesPerPixel(), 8u);
    // Shifts in this record count channels, not bits: alpha is 3 and its mask is 1 << 3 = 8.
    EXPECT_EQ(halfRGBA.AlphaShift(), 3u);
    EXPECT_EQ(halfRGBA.alphaMask, 8u);
    EXPECT_EQ(halfRGBA.BlueShift(), 2u);

    const PixelFormatLayout& argb1555 = GetPixelFormatLayout(1002);
    EXPECT_EQ(argb1555.AlphaBits(), 1u);
    EXPECT_EQ(argb1555.AlphaShift(), 15u);
    EXPECT_EQ(argb1555.fifthMask, 0u);

    // Comparing addresses shows that these numbers, negative and large ones included, get the very
    // record of format 1.
    for (int format : {10, 28, 64, 1001, -3, 5000})
        EXPECT_EQ(&GetPixelFormatLayout(format), &GetPixelFormatLayout(1)) << format;
}

TEST(PixelFormatLayoutTest, SharedExponentPackingClampsRoundsAndUnpacksWithOpaqueAlpha)
{
    EXPECT_EQ(PackRGB9E5(0.0f, 0.0f, 0.0f), 0u);
    EXPECT_EQ(PackRGB9E5(-5.0f, std::numeric_limits<float>::quiet_NaN(), 0.0f), 0u);

    float out[4];
    // 65408 is 511 * 128, the largest nine-bit mantissa at the top exponent, so both larger inputs
    // clamp to it.
    UnpackRGB9E5(PackRGB9E5(1.0e9f, 70000.0f, 65408.0f), out);
    EXPECT_EQ(out[0], 65408.0f);
    EXPECT_EQ(out[1], 65408.0f);
    EXPECT_EQ(out[2], 65408.0f);
    EXPECT_EQ(out[3], 1.0f);

    // 511.75 has exponent 8; its 9-bit mantissa rounds to 512, so the value
    // moves to exponent 9 and comes back as 512.
    const uint32_t rounded = PackRGB9E5(511.75f, 0.0f, 0.0f);
    UnpackRGB9E5(rounded, out);
    EXPECT_EQ(out[0], 512.0f);
    EXPECT_EQ(rounded & 0x1FFu, 256u);
    // 511 still fits in nine bits, so it must not move up an exponent as 511.75 does.
    UnpackRGB9E5(PackRGB9E5(511.0f, 0.0f, 0.0f), out);
    EXPECT_EQ(out[0], 511.0f);

    // With a shared step of 1/256 the mantissas are 256, 128 and 64, so nothing is lost.
    UnpackRGB9E5(PackRGB9E5(1.0f, 0.5f, 0.25f), out);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], 0.5f);
    EXPECT_EQ(out[2], 0.25f);
    EXPECT_EQ(out[3], 1.0f);
}

TEST(PixelFormatLayoutTest, IntegerRowsAgreeWithThePixelDescriptionsTheBlitsRead)
{
    for (int format : {1, 2, 3, 4, 5, 7, 8, 9, 13, 14, 21, 22, 62, 63, 1000, 1002})
    {
        SCOPED_TRACE(format);
        const PixelFormatLayout& layout = GetPixelFormatLayout(format);
        const PixelFormatDescription& description = GetPixelFormatDescription(static_cast<TextureFormat>(format));
        EXPECT_EQ(layout.BytesPerPixel(), description.bytesPerPixel);
        EXPECT_EQ(layout.alphaMask, description.alphaMask);
        EXPECT_EQ(layout.redMask, description.redMask);
        EXPECT_EQ(layout.greenMask, description.greenMask);
        EXPECT_EQ(layout.blueMask, description.blueMask);
    }
}
