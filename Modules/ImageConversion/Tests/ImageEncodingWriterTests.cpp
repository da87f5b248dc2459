/*
 * Checks three things the image conversion code promises: which texture format values count as
 * compressed, the name given for an encode format, and how the encoded output array grows as bytes
 * are appended. The cases share no state, and the first two also feed in integers that match no
 * named value.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Modules/ImageConversion/ImageConversion.h"
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"

namespace
{
TEST(ImageConversionFormats, CompressedTextureFormatsAreTheBlockFormats)
{
    std::vector<int> compressed;
    // The scan starts at -1 and passes the largest expected value, 65, so a wrongly accepted
    // neighbour at either end shows up as an extra entry.
    for (int value = -1; value <= 70; ++value)
        if (IsCompressedTextureFormat(static_cast<TextureFormat>(value)))
            compressed.push_back(value);
    std::vector<int> expected = {10, 11, 12};
    for (int value = 24; value <= 34; ++value)
        expected.push_back(value);
    for (int value = 41; value <= 59; ++value)
        expected.push_back(value);
    expected.push_back(64);
    expected.push_back(65);
    EXPECT_EQ(compressed, expected);
}

TEST(ImageConversionFormats, EncodeFormatNames)
{
    EXPECT_STREQ(GetTextureEncodeFormatName(kTextureEncodePNG), "PNG");
    EXPECT_STREQ(GetTextureEncodeFormatName(kTextureEncodeJPG), "JPG");
    EXPECT_STREQ(GetTextureEncodeFormatName(kTextureEncodeEXR), "EXR");
    EXPECT_STREQ(GetTextureEncodeFormatName(kTextureEncodeTGA), "TGA");
    EXPECT_STREQ(GetTextureEncodeFormatName(static_cast<TextureEncodeFormat>(4)), "<Unknown 'TextureEncodeFormat' value>");
    EXPECT_STREQ(GetTextureEncodeFormatName(static_cast<TextureEncodeFormat>(-1)), "<Unknown 'TextureEncodeFormat' value>");
}

TEST(ImageConversionOutput, FirstGrowthTakesTheNeededSizeThenOneAndAHalfTimesTheCapacity)
{
    dynamic_array<uint8_t> output;
    const uint8_t bytes[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    ImageConversion::AppendEncodedBytes(output, bytes, 10);
    EXPECT_EQ(output.capacity(), 10u);
    ImageConversion::AppendEncodedBytes(output, bytes, 1);
    // 11 bytes are needed, but one and a half times 10 is 15, and the larger wins.
    EXPECT_EQ(output.capacity(), 15u);
    ImageConversion::AppendEncodedBytes(output, bytes, 4);
    // 11 + 4 fills the 15 exactly, which must not grow the array.
    EXPECT_EQ(output.capacity(), 15u);
    ImageConversion::AppendEncodedBytes(output, bytes, 10);
    EXPECT_EQ(output.capacity(), 25u); // needed 25 beats 22
    ASSERT_EQ(output.size(), 25u);
    // Index 10 holds the lone byte of the second append and index 24 the last byte of the fourth,
    // so the contents survived each growth.
    EXPECT_EQ(output[10], 1);
    EXPECT_EQ(output[24], 10);
}
} // namespace
