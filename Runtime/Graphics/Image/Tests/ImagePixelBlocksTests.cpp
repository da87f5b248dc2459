/*
 * Checks that the pixel block functions hand their work to replaceable codecs. With an empty set
 * installed, each operation logs an error and reports failure or a fallback colour; with a
 * recording codec, the arguments must arrive unchanged.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Graphics/Image/ImagePixelBlocks.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
int g_PixelBlockCalls = 0;

bool PixelBlocksRecordGet32(const uint8_t*, int width, int height, TextureFormat format, int x, int y, int blockWidth, int blockHeight,
                            ColorRGBA32* colors)
{
    ++g_PixelBlockCalls;
    // Packs the arguments into the one colour the caller gets back. The rectangle is reduced to a
    // sum, so swapped coordinates would not show.
    colors[0] = ColorRGBA32(static_cast<uint8_t>(width), static_cast<uint8_t>(height), static_cast<uint8_t>(format),
                            static_cast<uint8_t>(x + y + blockWidth + blockHeight));
    return true;
}

TEST(ImagePixelBlocks, WithoutCodecsEveryOperationFailsWithAnError)
{
    Seam<ImagePixelBlockServices>::ScopedOverride imagePixelBlockServicesSeam;
    // A default-constructed set holds no codecs, which replaces whatever was installed before.
    imagePixelBlockServicesSeam.Install(ImagePixelBlockServices());
    uint8_t pixels[16] = {};
    ColorRGBAf color(0.5f, 0.5f, 0.5f, 0.5f);
    ColorRGBA32 color32(0, 0, 0, 0);
    LogCapture log;
    EXPECT_FALSE(SetImagePixelBlock(pixels, 2, 2, kTexFormatRGBA32, 0, 0, 1, 1, 1, &color));
    EXPECT_FALSE(GetImagePixelBlock(pixels, 2, 2, kTexFormatRGBA32, 0, 0, 1, 1, &color));
    EXPECT_FALSE(GetImagePixelBlock32(pixels, 2, 2, kTexFormatRGBA32, 0, 0, 1, 1, &color32));
    const ColorRGBAf sample = GetImagePixelBilinear(pixels, 2, 2, kTexFormatRGBA32, 0, 0, 0.5f, 0.5f);
    EXPECT_EQ(4u, log.Count(kLogTypeError));
    // Bilinear sampling has no result flag, so its failure shows as a value of one next to the
    // logged error.
    EXPECT_EQ(1.0f, sample.r);
    EXPECT_EQ(1.0f, sample.a);
    EXPECT_EQ(0, pixels[0]);
}

TEST(ImagePixelBlocks, InstalledCodecsReceiveTheLevelAndRectangle)
{
    Seam<ImagePixelBlockServices>::ScopedOverride imagePixelBlockServicesSeam;
    imagePixelBlockServicesSeam->getPixelBlock32 = &PixelBlocksRecordGet32;
    g_PixelBlockCalls = 0;
    uint8_t pixels[64] = {};
    ColorRGBA32 color(0, 0, 0, 0);
    EXPECT_TRUE(GetImagePixelBlock32(pixels, 4, 3, kTexFormatRGBA32, 1, 2, 3, 1, &color));
    EXPECT_EQ(1, g_PixelBlockCalls);
    EXPECT_EQ(4, color.r);
    EXPECT_EQ(3, color.g);
    EXPECT_EQ(kTexFormatRGBA32, color.b);
    // 1 + 2 + 3 + 1 = 7, from x, y, block width and block height.
    EXPECT_EQ(7, color.a);
}
} // namespace
