/*
 * Runs BuildMipChain on buffers that hold level 0 followed by room for the smaller levels, then
 * checks the bytes it leaves there. Buffer sizes come from the data-size functions or are written
 * out by hand, such as 16 + 4 + 1 for a 4 x 4 image. The cases cover flat images, sizes with
 * nothing to build, and volumes in 8-bit, float and half formats.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Graphics/Image/ImageDataSize.h"
#include "Runtime/Graphics/Image/MipChain.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Math/Half.h"

namespace
{
TEST(MipChain, LevelsOfA2DTexture)
{
    const uint64_t size = CalculateFullMipChainDataSize(256, 64, kTexFormatR8);
    // If one of the last three levels were left unwritten, its 0xEE (238) would fail the
    // comparison below.
    std::vector<uint8_t> pixels(size, 0xEE);
    for (size_t i = 0; i < 256 * 64; ++i)
        pixels[i] = static_cast<uint8_t>(i % 256 < 128 ? 40 : 80);
    BuildMipChain(pixels.data(), 256, 64, 1, kTexFormatR8);
    // Levels 6, 7, 8 are 4 x 1, 2 x 1 and 1 x 1, the last bytes of the block.
    const uint64_t level6 = CalculateMipChainDataSize(256, 64, kTexFormatR8, 6);
    EXPECT_EQ(level6 + 4 + 2 + 1, size);
    // The height is already 1 at level 6, so only the width still halves: 40, 40, 80, 80 gives 40,
    // 80 and then (40 + 80) / 2 = 60.
    EXPECT_EQ(std::vector<uint8_t>(pixels.begin() + level6, pixels.end()), (std::vector<uint8_t>{40, 40, 80, 80, 40, 80, 60}));
}

TEST(MipChain, EvenSizesGiveTheMeansOfTwoByTwoBlocks)
{
    std::vector<uint8_t> pixels(16 + 4 + 1, 0);
    const uint8_t top[16] = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150};
    std::memcpy(pixels.data(), top, 16);
    BuildMipChain(pixels.data(), 4, 4, 1, kTexFormatAlpha8);
    // The first block holds 0, 10, 40 and 50, so its mean is 100 / 4 = 25.
    EXPECT_EQ(std::vector<uint8_t>(pixels.begin() + 16, pixels.begin() + 20), (std::vector<uint8_t>{25, 45, 105, 125}));
    EXPECT_EQ(pixels[20], 75);
}

TEST(MipChain, NothingToWrite)
{
    std::vector<uint8_t> one = {7, 0xEE};
    // A 1 x 1 image has no smaller level, so the spare second byte must keep its 0xEE.
    BuildMipChain(one.data(), 1, 1, 1, kTexFormatR8);
    EXPECT_EQ(one, (std::vector<uint8_t>{7, 0xEE}));
    LogCapture log;
    BuildMipChain(one.data(), 0, 5, 1, kTexFormatR8);
    BuildMipChain(one.data(), 5, 0, 1, kTexFormatR8);
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Invalid width (0) or height (5) used for creating mipmaps.",
                                                        "Invalid width (5) or height (0) used for creating mipmaps."}));
    EXPECT_EQ(one, (std::vector<uint8_t>{7, 0xEE}));
}

TEST(MipChain, VolumeLevelsAverageSlicePairs)
{
    // 4 x 4 x 4 Alpha8: slices 10, 13, 20, 30 give level 1 slices 11 and 25.
    std::vector<uint8_t> bytes(64 + 8 + 1, 0xEE);
    const uint8_t slices[4] = {10, 13, 20, 30};
    for (int s = 0; s < 4; ++s)
        std::memset(bytes.data() + s * 16, slices[s], 16);
    // Temporary memory still held after the volume build would show as a changed count.
    const int64_t before = GetMemoryManager().GetAllocationCount(kMemTempAlloc);
    BuildMipChain(bytes.data(), 4, 4, 4, kTexFormatAlpha8);
    EXPECT_EQ(GetMemoryManager().GetAllocationCount(kMemTempAlloc), before);
    // 10 and 13 average 11.5, which must be truncated to 11.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 64, bytes.begin() + 72), (std::vector<uint8_t>{11, 11, 11, 11, 25, 25, 25, 25}));
    EXPECT_EQ(bytes[72], 18); // (11 + 25) >> 1

    // Depth 3: the last slice does not contribute.
    std::vector<uint8_t> odd(48 + 4 + 1, 0);
    std::memset(odd.data(), 10, 16);
    std::memset(odd.data() + 16, 13, 16);
    std::memset(odd.data() + 32, 200, 16);
    BuildMipChain(odd.data(), 4, 4, 3, kTexFormatAlpha8);
    EXPECT_EQ(odd[48], 11);

    // Floats average exactly, halves through float.
    std::vector<float> floats(2 * 2 * 2 * 4 + 4, 0.0f);
    for (int i = 0; i < 16; ++i)
        floats[i] = 1.0f;
    for (int i = 16; i < 32; ++i)
        floats[i] = 2.0f;
    BuildMipChain(floats.data(), 2, 2, 2, kTexFormatRGBAFloat);
    // Each slice takes 16 floats, so level 1 starts at index 32; 35 is the last channel of its
    // single texel.
    EXPECT_EQ(floats[32], 1.5f);
    EXPECT_EQ(floats[35], 1.5f);
    std::vector<uint16_t> halves(2 * 2 * 2 + 1, 0);
    for (int i = 0; i < 4; ++i)
        halves[i] = FloatToHalf(1.0f);
    for (int i = 4; i < 8; ++i)
        halves[i] = FloatToHalf(1.25f);
    BuildMipChain(halves.data(), 2, 2, 2, kTexFormatRHalf);
    EXPECT_EQ(halves[8], FloatToHalf(1.125f));
}

} // namespace
