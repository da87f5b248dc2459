/*
 * Checks the byte counts of levels and mip chains, the mip skip and two block copying helpers
 * against values worked out by hand. The functions under test get all they need as arguments, so
 * the tests share no state and can run in any order. Sizes are compared as 64-bit numbers because
 * large images exceed 32 bits.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Runtime/Graphics/Image/ImageDataSize.h"

namespace
{
struct ImageDataSizeCase
{
    int width;
    int height;
    // A plain number, so that the table can also hold values for which the size is 0.
    int format;
    uint64_t bytes;
};

TEST(ImageDataSize, TableOfLevelSizes)
{
    // Block formats round up to whole blocks. A 17 x 9 image in format 30 counts 3 x 3 blocks of 8
    // x 4 pixels at 8 bytes, 72 in all, while 1 x 1 still takes the minimum of 2 x 2 blocks, 32
    // bytes.
    const ImageDataSizeCase cases[] = {
        {1, 1, 10, 8},          {5, 5, 12, 64},         {5, 5, 26, 32},         {4, 4, 24, 16},         {4, 4, 25, 16},
        {4, 4, 27, 16},         {4, 4, 11, 16},         {1, 1, 30, 32},         {1, 1, 31, 32},         {32, 32, 30, 256},
        {17, 9, 30, 24 * 3},    {1, 1, 32, 32},         {1, 1, 33, 32},         {16, 16, 32, 128},      {8, 8, 34, 32},
        {8, 8, 41, 32},         {8, 8, 42, 32},         {8, 8, 45, 32},         {8, 8, 46, 32},         {8, 8, 43, 64},
        {8, 8, 44, 64},         {8, 8, 47, 64},         {5, 5, 48, 64},         {5, 5, 54, 64},         {6, 6, 49, 64},
        {6, 6, 55, 64},         {7, 7, 50, 64},         {7, 7, 56, 64},         {9, 9, 51, 64},         {9, 9, 57, 64},
        {11, 11, 52, 64},       {11, 11, 58, 64},       {13, 1, 53, 32},        {13, 13, 59, 64},       {3, 2, 3, 18},
        {3, 2, 21, 12},         {3, 2, 20, 96},         {3, 2, 1001, 6},        {3, 2, 1000, 24},       {4, 4, 28, 0},
        {4, 4, 29, 0},          {4, 4, 64, 0},          {4, 4, 65, 0},          {4, 4, 40, 0},          {4, 4, 2000, 0},
        // 65536 x 32768 x 4 bytes is exactly 2^33: 32-bit products would wrap.
        {65536, 32768, 4, uint64_t{1} << 33},
        {65536, 65536, 12, uint64_t{1} << 32},
    };
    for (const ImageDataSizeCase& c : cases)
        EXPECT_EQ(CalculateImageDataSize(c.width, c.height, static_cast<TextureFormat>(c.format)), c.bytes)
            << c.width << " x " << c.height << " format " << c.format;
}

TEST(ImageDataSize, EmptyOrNegativeSizeIsZeroForEveryFormat)
{
    // Walks through all numbers up to 1002, whether or not they name a format, since the empty
    // size must win over the format.
    for (int format = 0; format <= 1002; ++format)
    {
        EXPECT_EQ(CalculateImageDataSize(0, 7, static_cast<TextureFormat>(format)), 0u) << format;
        EXPECT_EQ(CalculateImageDataSize(7, -1, static_cast<TextureFormat>(format)), 0u) << format;
    }
}

TEST(ImageDataSize, MipCountsAndChainSizes)
{
    // The longer side decides: 256 is 2^8, which gives the levels 0 to 8.
    EXPECT_EQ(CalculateMipMapCount(256, 64, 1), 9);
    EXPECT_EQ(CalculateMipMapCount(0, 0, 0), 0);
    EXPECT_EQ(CalculateMipMapCount(1, 1, 1), 1);
    // Read as unsigned, -1 has all 32 bits set, hence 32 levels.
    EXPECT_EQ(CalculateMipMapCount(-1, 1, 1), 32);
    // The levels are 8 x 4, 4 x 2, 2 x 1 and 1 x 1 at 4 bytes a pixel; a side stops shrinking at
    // 1.
    EXPECT_EQ(CalculateMipChainDataSize(8, 4, kTexFormatRGBA32, 4), 128u + 32u + 8u + 4u);
    EXPECT_EQ(CalculateMipChainDataSize(0, 4, kTexFormatRGBA32, 4), 0u);
    EXPECT_EQ(CalculateFullMipChainDataSize(1, 1, kTexFormatRGBA32), 4u);
    // One pixel still takes a whole 8-byte block.
    EXPECT_EQ(CalculateFullMipChainDataSize(1, 1, kTexFormatDXT1), 8u);
    EXPECT_EQ(CalculateFullMipChainDataSize(8, 4, kTexFormatRGBA32), 128u + 32u + 8u + 4u);
    EXPECT_EQ(CalculateMipLevelDataSize(8, 4, kTexFormatRGBA32, 2), 8u);
    // Level 33 is level 1 (the shift count is taken modulo 32).
    EXPECT_EQ(CalculateMipLevelDataSize(8, 4, kTexFormatRGBA32, 33), 32u);
}

TEST(ImageDataSize, CopyCompressedBlocksPaddedZeroesThePadding)
{
    // An 8 x 4 DXT1 image (2 blocks, 16 bytes) into a 12 x 8 one (3 x 2 blocks).
    std::vector<uint8_t> source(16);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<uint8_t>(i + 1);
    std::vector<uint8_t> destination(48, 0xAB);
    CopyCompressedBlocksPadded(kTexFormatDXT1, source.data(), 8, 4, destination.data(), 12, 8, true);
    for (size_t i = 0; i < 16; ++i)
        EXPECT_EQ(destination[i], source[i]);
    // Bytes 16 to 23 are the third block of the first row and 24 to 47 the whole second row, none
    // of which the source covers.
    for (size_t i = 16; i < 48; ++i)
        EXPECT_EQ(destination[i], 0) << i;

    std::vector<uint8_t> unpadded(48, 0xAB);
    CopyCompressedBlocksPadded(kTexFormatDXT1, source.data(), 8, 4, unpadded.data(), 12, 8, false);
    EXPECT_EQ(unpadded[16], 0xAB);
    EXPECT_EQ(unpadded[47], 0xAB);
}

TEST(ImageDataSize, ExpandDXT1ToDXT5WritesOpaqueAlphaBlocks)
{
    // 5 x 5 pixels: 2 x 2 blocks, into a destination 12 pixels (3 blocks) wide.
    std::vector<uint8_t> source(32);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<uint8_t>(i);
    std::vector<uint8_t> destination(96, 0x11);
    ExpandDXT1ToDXT5(source.data(), 5, 5, destination.data(), 12);
    for (int row = 0; row < 2; ++row)
    {
        for (int block = 0; block < 2; ++block)
        {
            // A destination row is 3 blocks of 16 bytes, a source row 2 blocks of 8. Each output
            // block is 8 bytes of 0xFF for alpha followed by the DXT1 block unchanged.
            const uint8_t* out = destination.data() + row * 48 + block * 16;
            for (int i = 0; i < 8; ++i)
            {
                EXPECT_EQ(out[i], 0xFF);
                EXPECT_EQ(out[8 + i], source[row * 16 + block * 8 + i]);
            }
        }
        EXPECT_EQ(destination[row * 48 + 32], 0x11); // the third block is not touched
    }
}
TEST(ImageDataSize, MipSkipForSizeCountsPowerOfTwoSteps)
{
    struct Case
    {
        // The skip is the larger difference between the exponents of the sides, each rounded up to
        // a power of two, and at least 0. For 1024 x 64 into 256 x 256 the differences are 10 - 8
        // = 2 and 6 - 8 = -2, so 2 levels are skipped.
        int width, height, targetWidth, targetHeight, skip;
    };
    const Case cases[] = {
        {300, 300, 256, 256, 1}, // 300 counts as 512
        {200, 100, 256, 128, 0},
        {256, 256, 256, 256, 0},
        {1024, 64, 256, 256, 2}, // the larger of the two differences
        {64, 1024, 256, 256, 2},
        {64, 64, 256, 256, 0},   // never negative
        {1, 1, 1, 1, 0},
        {0, 4, 4, 4, 0},         // 0 counts as -1
        {4, 4, 0, 1, 3},         // 2 - (-1)
        {-1, 1, 1, 1, 32},       // read as 2^32 - 1
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.skip, CalculateMipSkipForSize(c.width, c.height, c.targetWidth, c.targetHeight))
            << c.width << "x" << c.height << " into " << c.targetWidth << "x" << c.targetHeight;
}
} // namespace
