/*
 * Checks how many mip levels a texture gets, given its format, dimension, requested count and
 * size.
 */
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/Metal/MetalTextures.h"

namespace
{
// Halving 256 down to 8 passes 256, 128, 64, 32, 16 and 8, which is 6 levels; stopping at 16 gives
// 5, and going on to 1 gives 9. An 8 by 8 texture already at the smallest size keeps its single
// level.
TEST(MetalTexturesTest, LevelsBelowTheFormatsSmallestSizeAreDropped)
{
    struct Case
    {
        TextureFormat format;
        int dimension, requested, width, height, depth, levels;
    } cases[] = {
        {kTexFormatPVRTC_RGBA4, 2, 9, 256, 256, 1, 6},  // 256 down to 8
        {kTexFormatPVRTC_RGBA4, 4, 9, 256, 256, 1, 5},  // cubes stop at 16
        {kTexFormatPVRTC_RGB2, 2, 9, 256, 256, 1, 5},   // 16 smallest
        {static_cast<TextureFormat>(4), 2, 9, 256, 256, 1, 9},
        {static_cast<TextureFormat>(4), 2, 12, 256, 256, 1, 9}, // never past the full chain
        {kTexFormatPVRTC_RGBA4, 2, 2, 8, 8, 1, 1},      // at least one
    };
    for (const Case& c : cases)
        EXPECT_EQ(MetalTextureLevelCount(c.format, c.dimension, c.requested, c.width, c.height, c.depth), c.levels)
            << static_cast<int>(c.format) << " dimension " << c.dimension;
}
} // namespace
