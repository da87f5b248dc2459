/*
 * Exercises reading and writing of texture pixels, from single pixels in memory up to rectangles,
 * wrapped pixels and bilinear samples. The single-pixel readers and writers are pinned first
 * against hand-worked bytes and floats, then serve as the reference for the rectangle functions.
 * Errors are checked through the captured log as well as the results, because a failed call gives
 * white or leaves its output alone. Block-compressed formats run against a fake decoder that
 * records the blocks asked for and returns pixels that tell where they came from. Its record is
 * global and is reset before each test of the fixture.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Graphics/Image/ImageDataSize.h"
#include "Runtime/Graphics/Image/ImagePixelBlocks.h"
#include "Runtime/Graphics/Image/ImageView.h"
#include "Runtime/Graphics/Image/TexturePixelAccess.h"
#include "Runtime/Graphics/TextureFormat/GraphicsFormatConversion.h"
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Math/Half.h"
#include "Runtime/Math/RGB9E5.h"

namespace
{
// These strings are compared with the whole logged message, so a change of wording has to be made
// on both sides.
const char kReadFormatError[] = "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, R8, Alpha8, RGBAFloat, RGBAHalf "
                                "or one of supported compressed formats.";
const char kWriteFormatError[] = "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, R8, Alpha8 or one of float formats";
const char kDecompressError[] =
    "Cannot access pixel data of compressed texture formats which cannot be partially decompressed (such as Crunch).";
// Factor for turning a byte into a float when writing, whereas the readers divide by 255. The two
// can differ in the last bit, as they do for 3.
constexpr float kByte = 0.003921569f;

// Low byte first: 0x4321 becomes {0x21, 0x43}. Shifting keeps the expected bytes the same whatever
// the byte order of the host.
std::vector<uint8_t> PixelU16(uint16_t v)
{
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
}

std::vector<uint8_t> PixelU32(uint32_t v)
{
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
}

// Each half goes in low byte first, in the order given: 0.5 is 0x3800 and becomes {0x00, 0x38}.
std::vector<uint8_t> PixelHalves(std::initializer_list<float> values)
{
    std::vector<uint8_t> bytes;
    for (float v : values)
    {
        const std::vector<uint8_t> h = PixelU16(FloatToHalf(v));
        bytes.insert(bytes.end(), h.begin(), h.end());
    }
    return bytes;
}

// Copies the floats as they lie in memory, so their bytes come in host order, unlike those of the
// shifting helpers above.
std::vector<uint8_t> PixelFloats(std::initializer_list<float> values)
{
    std::vector<uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
}

// Packs three 9-bit mantissas and a 5-bit exponent without masking, so the arguments must already
// fit. A channel is worth mantissa x 2^(exponent - 24): with exponent 16, mantissas 256, 128 and
// 64 give 1, 0.5 and 0.25.
uint32_t PixelRGB9E5Word(uint32_t r, uint32_t g, uint32_t b, uint32_t exponentField)
{
    return r | g << 9 | b << 18 | exponentField << 27;
}

// Floats are compared exactly, so an expected value has to come from an expression that rounds
// like the tested code, such as 3 / 255.0f, and not from a shortened decimal.
void ExpectPixelColor(const ColorRGBAf& expected, const ColorRGBAf& actual)
{
    EXPECT_EQ(expected.r, actual.r);
    EXPECT_EQ(expected.g, actual.g);
    EXPECT_EQ(expected.b, actual.b);
    EXPECT_EQ(expected.a, actual.a);
}

void ExpectPixelColor32(const ColorRGBA32& expected, const ColorRGBA32& actual)
{
    EXPECT_EQ(expected.r, actual.r);
    EXPECT_EQ(expected.g, actual.g);
    EXPECT_EQ(expected.b, actual.b);
    EXPECT_EQ(expected.a, actual.a);
}

// Keeps errors only, so messages of other types do not disturb the counts. Comparing the whole
// list checks number, wording and order together.
std::vector<std::string> PixelErrors(const LogCapture& log)
{
    return log.Messages(kLogTypeError);
}

TEST(TexturePixelAccess, PixelsReadAsBytesAndFloatsPerFormat)
{
    // Each row holds a raw pixel and what the byte reader and the float reader must make of it.
    // Channels a format lacks read as 255 or 1, except that format 1001 spreads its one byte over
    // red, green and blue.
    struct Case
    {
        int format;
        std::vector<uint8_t> pixel;
        ColorRGBA32 bytes;
        ColorRGBAf floats;
    };
    // Floats nearest to 1/15, 1/31 and 1/63, the steps of 4, 5 and 6-bit channels. Products such
    // as 3 * k4 must match the reader to the last bit.
    const float k4 = 0.06666667f, k5 = 0.032258064f, k6 = 0.015873017f;
    // Format 2 has alpha in the top nibble, so 0x4321 is a 4, r 3, g 2, b 1, and nibble 3 becomes
    // byte 3 x 17 = 51. Floats are clamped and rounded to bytes: 0.1 x 255 = 25.5 gives 26, 2.0
    // gives 255 and -1.0 gives 0, while the float reader keeps 2.0 and -1.0. As a byte, format 9
    // gives the high half of 0x1234, which is 0x12. In format 1002 the top bit is alpha, the only
    // difference between 0xC101 and 0x4101.
    const Case cases[] = {
        {1, {3}, {255, 255, 255, 3}, {1, 1, 1, 3 / 255.0f}},
        {2, PixelU16(0x4321), {51, 34, 17, 68}, {3 * k4, 2 * k4, 1 * k4, 4 * k4}},
        {3, {3, 6, 7}, {3, 6, 7, 255}, {3 / 255.0f, 6 / 255.0f, 7 / 255.0f, 1}},
        {4, {3, 6, 7, 12}, {3, 6, 7, 12}, {3 / 255.0f, 6 / 255.0f, 7 / 255.0f, 12 / 255.0f}},
        {5, {3, 6, 7, 12}, {6, 7, 12, 3}, {6 / 255.0f, 7 / 255.0f, 12 / 255.0f, 3 / 255.0f}},
        {6, PixelFloats({0.4f, 0.1f, 0.2f, 0.3f}), {26, 51, 77, 102}, {0.1f, 0.2f, 0.3f, 0.4f}},
        {7, PixelU16(0x8410), {132, 130, 132, 255}, {16 * k5, 32 * k6, 16 * k5, 1}},
        {7, PixelU16(0xFFFF), {255, 255, 255, 255}, {31 * k5, 63 * k6, 31 * k5, 1}},
        {8, {3, 6, 7}, {7, 6, 3, 255}, {7 / 255.0f, 6 / 255.0f, 3 / 255.0f, 1}},
        {9, PixelU16(0x1234), {0x12, 255, 255, 255}, {0x1234 / 65535.0f, 1, 1, 1}},
        {13, PixelU16(0x4321), {68, 51, 34, 17}, {4 * k4, 3 * k4, 2 * k4, 1 * k4}},
        {14, {3, 6, 7, 12}, {7, 6, 3, 12}, {7 / 255.0f, 6 / 255.0f, 3 / 255.0f, 12 / 255.0f}},
        {15, PixelHalves({0.5f}), {128, 255, 255, 255}, {0.5f, 1, 1, 1}},
        {16, PixelHalves({0.5f, 0.25f}), {128, 64, 255, 255}, {0.5f, 0.25f, 1, 1}},
        {17, PixelHalves({0.5f, 0.25f, 2.0f, -1.0f}), {128, 64, 255, 0}, {0.5f, 0.25f, 2.0f, -1.0f}},
        {18, PixelFloats({0.75f}), {191, 255, 255, 255}, {0.75f, 1, 1, 1}},
        {19, PixelFloats({0.75f, 0.2f}), {191, 51, 255, 255}, {0.75f, 0.2f, 1, 1}},
        {20, PixelFloats({0.5f, -1.0f, 2.0f, 0.2f}), {128, 0, 255, 51}, {0.5f, -1.0f, 2.0f, 0.2f}},
        {22, PixelU32(PixelRGB9E5Word(256, 128, 64, 16)), {255, 128, 64, 255}, {1.0f, 0.5f, 0.25f, 1}},
        {23, PixelFloats({0.5f, 0.25f, 0.75f}), {128, 64, 191, 255}, {0.5f, 0.25f, 0.75f, 1}},
        {62, {3, 6}, {3, 6, 255, 255}, {3 / 255.0f, 6 / 255.0f, 1, 1}},
        {63, {3}, {3, 255, 255, 255}, {3 / 255.0f, 1, 1, 1}},
        {1000, {3, 6, 7, 12}, {12, 7, 6, 3}, {12 / 255.0f, 7 / 255.0f, 6 / 255.0f, 3 / 255.0f}},
        {1001, {3}, {3, 3, 3, 255}, {3 / 255.0f, 3 / 255.0f, 3 / 255.0f, 1}},
        {1002, PixelU16(0xC101), {132, 66, 8, 255}, {16 * k5, 8 * k5, 1 * k5, 1}},
        {1002, PixelU16(0x4101), {132, 66, 8, 0}, {16 * k5, 8 * k5, 1 * k5, 0}},
    };
    LogCapture log;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        const TextureFormat format = static_cast<TextureFormat>(c.format);
        // Both outputs start with values that no row expects, so a reader that leaves a channel
        // alone is noticed.
        ColorRGBA32 bytes(1, 2, 3, 4);
        ReadPixelColor32(c.pixel.data(), format, bytes);
        ExpectPixelColor32(c.bytes, bytes);
        ColorRGBAf floats(9, 9, 9, 9);
        ReadPixelColor(c.pixel.data(), format, floats);
        ExpectPixelColor(c.floats, floats);
        // The same pixel through a one-pixel view.
        std::vector<uint8_t> storage = c.pixel;
        // The view below claims 16 bytes per row, so the storage grows to match. Formats for which
        // 1 x 1 is not a valid image size skip this check.
        storage.resize(16);
        if (IsValidImageSize(1, 1, format))
            ExpectPixelColor(c.floats, ImageView::GetPixel(ImageView(1, 1, 16, format, storage.data()), 0, 0));
    }
    EXPECT_TRUE(PixelErrors(log).empty());
    ExpectPixelColor(ColorRGBAf(0.5f, 1, 1, 1), ReadRHalfPixel(PixelHalves({0.5f}).data()));
}

TEST(TexturePixelAccess, UnreadableFormatsLogAndLeaveTheOutput)
{
    const uint8_t pixel[16] = {0x11, 0x22, 0x33, 0x44};
    for (int format : {0, 10, 21, 34, 60})
    {
        SCOPED_TRACE(format);
        // A log per format keeps the count exact: one error from each of the two readers.
        LogCapture log;
        ColorRGBA32 bytes(1, 2, 3, 4);
        ReadPixelColor32(pixel, static_cast<TextureFormat>(format), bytes);
        ColorRGBAf floats(5, 6, 7, 8);
        ReadPixelColor(pixel, static_cast<TextureFormat>(format), floats);
        ExpectPixelColor32(ColorRGBA32(1, 2, 3, 4), bytes);
        ExpectPixelColor(ColorRGBAf(5, 6, 7, 8), floats);
        EXPECT_EQ(std::vector<std::string>(2, kReadFormatError), PixelErrors(log));
    }
    // YUY2 is a valid image format the codec does not read.
    uint8_t yuy2[8] = {};
    LogCapture log;
    // Pixel (1, 1) lies inside this view, so the white result comes with an error, unlike the
    // silent white for coordinates outside a view.
    ExpectPixelColor(ColorRGBAf(1, 1, 1, 1), ImageView::GetPixel(ImageView(2, 2, 4, kTexFormatYUY2, yuy2), 1, 1));
    EXPECT_EQ(std::vector<std::string>{kReadFormatError}, PixelErrors(log));
}

TEST(TexturePixelAccess, ImageViewPixelsOutsideTheViewAreWhiteAndUnread)
{
    uint8_t pixels[4] = {1, 2, 3, 4};
    // Rows are 2 bytes apart, so pixel (1, 1) is byte 1 x 2 + 1 = 3, which holds 4.
    const ImageView view(2, 2, 2, kTexFormatR8, pixels);
    LogCapture log;
    ExpectPixelColor(ColorRGBAf(4 / 255.0f, 1, 1, 1), ImageView::GetPixel(view, 1, 1));
    // -1 and 2 are the nearest coordinates outside on either side, tried on one axis at a time so
    // that each bound is tested alone.
    for (const int xy : {-1, 2})
    {
        ExpectPixelColor(ColorRGBAf(1, 1, 1, 1), ImageView::GetPixel(view, xy, 0));
        ExpectPixelColor(ColorRGBAf(1, 1, 1, 1), ImageView::GetPixel(view, 0, xy));
    }
    // A default view has no pixels, so even (0, 0) counts as outside and must return before any
    // memory is read.
    ExpectPixelColor(ColorRGBAf(1, 1, 1, 1), ImageView::GetPixel(ImageView(), 0, 0));
    EXPECT_TRUE(PixelErrors(log).empty());
}

TEST(TexturePixelAccess, PixelsWrittenFromBytesPerFormat)
{
    // r 3 shows the multiplication by the constant nearest 1/255: 3 / 255
    // is a different float.
    const ColorRGBA32 color(3, 0x80, 0xFF, 0x40);
    // The float formats must hold exactly these products, and the half formats the same values
    // after FloatToHalf.
    const float r = 3 * kByte, g = 0x80 * kByte, b = 1.0f * 0xFF * kByte, a = 0x40 * kByte;
    uint32_t shared;
    EncodeRGB9E5(r, g, b, &shared);
    struct Case
    {
        int format;
        std::vector<uint8_t> bytes;
    };
    // Narrow formats keep the top bits of each byte without rounding. In format 7, red 3 >> 3 is
    // 0, green 0x80 >> 2 is 32 and blue 0xFF >> 3 is 31, giving 32 x 32 + 31 = 0x041F. Format 1002
    // takes the top bit of alpha, which 0x40 leaves clear. Format 9 puts the byte in the high
    // half, so 3 becomes 0x0300.
    const Case cases[] = {
        {1, {0x40}},
        {2, PixelU16(0x408F)},
        {3, {3, 0x80, 0xFF}},
        {4, {3, 0x80, 0xFF, 0x40}},
        {5, {0x40, 3, 0x80, 0xFF}},
        {7, PixelU16(0x041F)},
        {8, {0xFF, 0x80, 3}},
        {9, PixelU16(0x0300)},
        {13, PixelU16(0x08F4)},
        {14, {0xFF, 0x80, 3, 0x40}},
        {15, PixelHalves({r})},
        {16, PixelHalves({r, g})},
        {17, PixelHalves({r, g, b, a})},
        {18, PixelFloats({r})},
        {19, PixelFloats({r, g})},
        {20, PixelFloats({r, g, b, a})},
        {22, PixelU32(shared)},
        {23, PixelFloats({r, g, b})},
        {62, {3, 0x80}},
        {63, {3}},
        {1000, {0x40, 0xFF, 0x80, 3}},
        {1001, {105}}, // 3 x 0.299 + 128 x 0.587 + 255 x 0.114 = 105.1, truncated
        {1002, PixelU16(0x021F)},
    };
    LogCapture log;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        // The one filler byte after the pixel shows a write longer than the format's pixel size.
        std::vector<uint8_t> pixel(c.bytes.size() + 1, 0xEE);
        WritePixelColor32(pixel.data(), color, static_cast<TextureFormat>(c.format));
        EXPECT_EQ(c.bytes, std::vector<uint8_t>(pixel.begin(), pixel.end() - 1));
        EXPECT_EQ(0xEE, pixel.back());
    }
    // Shows that the rows above can tell the two conversions apart. If these floats were equal, a
    // writer that divided by 255 would pass unseen.
    EXPECT_NE(3 / 255.0f, r);
    EXPECT_TRUE(PixelErrors(log).empty());
}

TEST(TexturePixelAccess, PixelsWrittenFromFloatsPerFormat)
{
    const ColorRGBAf color(0.5f, 0.25f, 1.0f, 0.75f);
    uint32_t shared;
    // Format 22 is checked twice for the same colour, once against this encoder and once against a
    // word put together by hand, so the encoder cannot be wrong unnoticed.
    EncodeRGB9E5(0.5f, 0.25f, 1.0f, &shared);
    struct Case
    {
        int format;
        ColorRGBAf color;
        std::vector<uint8_t> bytes;
    };
    // Floats are scaled and rounded, not truncated. For format 2, alpha 0.75 x 15 = 11.25 gives
    // 11, red 7.5 gives 8, green 3.75 gives 4 and blue 15, hence 0xB84F. Integer channels clamp:
    // -0.5 gives 0, 2.0 gives 255, and NaN gives 0. The float formats store -3.5 and 7 unchanged.
    // The one-bit alpha of format 1002 is rounded as well, so 0.75 sets it and 0.49 does not.
    const Case cases[] = {
        {1, color, {191}},
        {2, color, PixelU16(0xB84F)},
        {3, color, {128, 64, 255}},
        {4, color, {128, 64, 255, 191}},
        {4, ColorRGBAf(-0.5f, 2.0f, std::numeric_limits<float>::quiet_NaN(), 0.5f), {0, 255, 0, 128}},
        {5, color, {191, 128, 64, 255}},
        {6, ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f), PixelFloats({0.4f, 0.1f, 0.2f, 0.3f})},
        {7, color, PixelU16(0x821F)},
        {7, ColorRGBAf(0.5f, 0.5f, 0.5f, 1), PixelU16(0x8410)},
        {8, color, {255, 64, 128}},
        {9, color, PixelU16(0x8000)},
        {9, ColorRGBAf(1.5f, 0, 0, 0), PixelU16(0xFFFF)},
        {13, color, PixelU16(0x84FB)},
        {14, color, {255, 64, 128, 191}},
        {15, color, PixelU16(0x3800)},
        // Halves round the magnitude, ties away from zero, and are not clamped.
        {15, ColorRGBAf(1.0f + 1.0f / 2048, 0, 0, 0), PixelU16(0x3C01)},
        {15, ColorRGBAf(-2.0f, 0, 0, 0), PixelU16(0xC000)},
        {16, color, PixelHalves({0.5f, 0.25f})},
        {17, color, PixelHalves({0.5f, 0.25f, 1.0f, 0.75f})},
        {18, ColorRGBAf(-3.5f, 0, 0, 0), PixelFloats({-3.5f})},
        {19, color, PixelFloats({0.5f, 0.25f})},
        {20, ColorRGBAf(2, -1, 0.5f, 7), PixelFloats({2, -1, 0.5f, 7})},
        {22, color, PixelU32(shared)},
        {22, color, PixelU32(PixelRGB9E5Word(128, 64, 256, 16))},
        {23, color, PixelFloats({0.5f, 0.25f, 1.0f})},
        {62, color, {128, 64}},
        {63, color, {128}},
        {1000, color, {191, 255, 64, 128}},
        {1001, color, {105}},
        {1002, color, PixelU16(0xC11F)},
        {1002, ColorRGBAf(0, 0, 0, 0.49f), PixelU16(0x0000)},
    };
    LogCapture log;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        std::vector<uint8_t> pixel(c.bytes.size() + 1, 0xEE);
        WritePixelColor(pixel.data(), c.color, static_cast<TextureFormat>(c.format));
        EXPECT_EQ(c.bytes, std::vector<uint8_t>(pixel.begin(), pixel.end() - 1));
        EXPECT_EQ(0xEE, pixel.back());
    }
    EXPECT_TRUE(PixelErrors(log).empty());
}

TEST(TexturePixelAccess, LuminanceIsTruncatedFromBytesAndRoundedFromFloats)
{
    uint8_t fromBytes = 0, fromFloats = 0;
    // The weighted sum is 18 x 0.299 + 128 x 0.587 + 255 x 0.114. Its fraction is above one half,
    // so truncating and rounding give different bytes and the two writers can be told apart.
    WritePixelColor32(&fromBytes, ColorRGBA32(18, 128, 255, 255), kTexFormatInternal8Bit);
    WritePixelColor(&fromFloats, ColorRGBAf(18 / 255.0f, 128 / 255.0f, 1.0f, 1.0f), kTexFormatInternal8Bit);
    EXPECT_EQ(109, fromBytes); // 109.588
    EXPECT_EQ(110, fromFloats);
}

TEST(TexturePixelAccess, UnwritableFormatsLogAndLeaveThePixel)
{
    struct Case
    {
        int format;
        bool fromBytes;
    };
    // Format 6 is listed only for the byte writer, because the float writer supports it, as the
    // table of float writes shows. The other formats are refused by both.
    const Case cases[] = {{6, true}, {10, true}, {21, true}, {0, true}, {10, false}, {21, false}, {34, false}, {0, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        // 16 bytes is the size of four floats, the largest pixel written in these tests, so a
        // stray write of a whole pixel is seen.
        uint8_t pixel[16];
        std::memset(pixel, 0xEE, sizeof(pixel));
        LogCapture log;
        if (c.fromBytes)
            WritePixelColor32(pixel, ColorRGBA32(1, 2, 3, 4), static_cast<TextureFormat>(c.format));
        else
            WritePixelColor(pixel, ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f), static_cast<TextureFormat>(c.format));
        EXPECT_EQ(std::vector<std::string>{kWriteFormatError}, PixelErrors(log));
        for (uint8_t byte : pixel)
            EXPECT_EQ(0xEE, byte);
    }
}

// A 3 x 3 level whose bytes are all different.
std::vector<uint8_t> NumberedPixelLevel(TextureFormat format, int width = 3, int height = 3)
{
    // 37 is odd, so the byte values repeat only after 256 steps. The largest level made here, 3 x
    // 3 pixels of 16 bytes, has 144.
    std::vector<uint8_t> level(CalculateImageDataSize(width, height, format));
    for (size_t i = 0; i < level.size(); ++i)
        level[i] = static_cast<uint8_t>(i * 37 + 11);
    return level;
}

TEST(TexturePixelAccess, RectangleReadsGiveThePixelCodecValuesRowByRow)
{
    for (int f : {1, 3, 4, 5, 7, 9, 14, 15, 17, 20, 22, 63})
    {
        SCOPED_TRACE(f);
        const TextureFormat format = static_cast<TextureFormat>(f);
        // Halves and floats from numbered bytes may be NaN; keep them finite.
        std::vector<uint8_t> level = NumberedPixelLevel(format);
        // Odd offsets hold the high byte of each half. The mask clears the sign and limits the
        // exponent field to 14, below the 31 that marks infinity and NaN. A NaN would fail the
        // comparisons because it does not equal itself.
        if (f == 15 || f == 17)
            for (size_t i = 1; i < level.size(); i += 2)
                level[i] &= 0x3B;
        // The same for floats: every fourth byte holds the sign and the upper exponent bits.
        // Clearing its top two bits keeps the exponent field at 127 or less, away from the 255 of
        // NaN.
        if (f == 20)
            for (size_t i = 3; i < level.size(); i += 4)
                level[i] &= 0x3F;
        // The level has no padding between rows, so dividing its size by nine pixels gives the
        // bytes per pixel.
        const int bytes = static_cast<int>(level.size() / 9);
        ColorRGBAf colors[5];
        ColorRGBA32 colors32[5];
        // The fifth entry lies past the four pixels requested and must keep its 9s.
        colors[4] = ColorRGBAf(9, 9, 9, 9);
        colors32[4] = ColorRGBA32(9, 9, 9, 9);
        LogCapture log;
        ASSERT_TRUE(GetTexturePixels(level.data(), 3, 3, format, 1, 1, 2, 2, colors));
        ASSERT_TRUE(GetTexturePixels32(level.data(), 3, 3, format, 1, 1, 2, 2, colors32));
        EXPECT_TRUE(PixelErrors(log).empty());
        // Pixel numbers are y * 3 + x, so the 2 x 2 rectangle at (1, 1) covers 4 and 5, then 7 and
        // 8. The output must follow the same order, row by row.
        const int pixels[4] = {4, 5, 7, 8};
        for (int i = 0; i < 4; ++i)
        {
            ColorRGBAf expected;
            ReadPixelColor(level.data() + pixels[i] * bytes, format, expected);
            ExpectPixelColor(expected, colors[i]);
            ColorRGBA32 expected32;
            ReadPixelColor32(level.data() + pixels[i] * bytes, format, expected32);
            ExpectPixelColor32(expected32, colors32[i]);
        }
        ExpectPixelColor(ColorRGBAf(9, 9, 9, 9), colors[4]);
        ExpectPixelColor32(ColorRGBA32(9, 9, 9, 9), colors32[4]);
    }
}

TEST(TexturePixelAccess, RectangleReadsDivideBytesAndReadBGRA32Bytes)
{
    // The first byte is 3, a value for which dividing by 255 and multiplying by kByte give
    // different floats, so the exact comparison shows which one is used.
    const uint8_t level[8] = {3, 6, 7, 12, 13, 14, 15, 24};
    ColorRGBAf colors[2];
    ASSERT_TRUE(GetTexturePixels(level, 2, 1, kTexFormatRGBA32, 0, 0, 2, 1, colors));
    ExpectPixelColor(ColorRGBAf(3 / 255.0f, 6 / 255.0f, 7 / 255.0f, 12 / 255.0f), colors[0]);
    ExpectPixelColor(ColorRGBAf(13 / 255.0f, 14 / 255.0f, 15 / 255.0f, 24 / 255.0f), colors[1]);
    ColorRGBA32 colors32[2];
    // BGRA32 stores blue first, so the bytes 3, 6, 7, 12 come out as red 7, green 6, blue 3 and
    // alpha 12.
    ASSERT_TRUE(GetTexturePixels32(level, 2, 1, kTexFormatBGRA32, 0, 0, 2, 1, colors32));
    ExpectPixelColor32(ColorRGBA32(7, 6, 3, 12), colors32[0]);
    ExpectPixelColor32(ColorRGBA32(15, 14, 13, 24), colors32[1]);
}

TEST(TexturePixelAccess, RectangleReadChecksComeInOrder)
{
    struct Case
    {
        int format;
        int x, y, w, h;
        std::string message;
    };
    // Several rows are wrong in more than one way and fix which message wins. Size comes first: x
    // = -9 with zero width reports the size. Bounds come next, with y reported ahead of x: (-1,
    // -2) reports -2, and (-1, 5) reports 5 + 2 > 4. Format comes last, so format 12 at x = 5
    // reports the bounds. Formats 2, 13 and 16 are refused here although the single-pixel readers
    // accept them.
    const Case cases[] = {
        {4, 0, 0, 0, 1, "Width and height must be positive"},
        {4, 0, 0, 1, -2, "Width and height must be positive"},
        {12, -9, 0, 0, 0, "Width and height must be positive"},
        {4, -1, 0, 2, 2, "Texture rectangle is out of bounds (-1 < 0)"},
        {4, 0, -2, 1, 1, "Texture rectangle is out of bounds (-2 < 0)"},
        {4, -1, -2, 1, 1, "Texture rectangle is out of bounds (-2 < 0)"},
        {4, 3, 0, 2, 1, "Texture rectangle is out of bounds (3 + 2 > 4)"},
        {4, -1, 5, 2, 2, "Texture rectangle is out of bounds (5 + 2 > 4)"},
        {4, 0, 0, 2147483647, 1, "Texture rectangle is out of bounds (0 + 2147483647 > 4)"},
        {12, 5, 0, 1, 1, "Texture rectangle is out of bounds (5 + 1 > 4)"},
        {2, 0, 0, 1, 1, kReadFormatError},
        {13, 0, 0, 1, 1, kReadFormatError},
        {16, 0, 0, 1, 1, kReadFormatError},
        {21, 0, 0, 1, 1, kReadFormatError},
        {12, 0, 0, 4, 4, kDecompressError},
        {10, 0, 0, 1, 1, kDecompressError},
        {29, 0, 0, 1, 1, kDecompressError},
        {32, 0, 0, 2, 2, kDecompressError},
    };
    std::vector<uint8_t> level(256, 0x5A);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message + " format " + std::to_string(c.format));
        ColorRGBAf colors[16];
        ColorRGBA32 colors32[16];
        colors[0] = ColorRGBAf(9, 9, 9, 9);
        colors32[0] = ColorRGBA32(9, 9, 9, 9);
        LogCapture log;
        const TextureFormat format = static_cast<TextureFormat>(c.format);
        EXPECT_FALSE(GetTexturePixels(level.data(), 4, 4, format, c.x, c.y, c.w, c.h, colors));
        EXPECT_FALSE(GetTexturePixels32(level.data(), 4, 4, format, c.x, c.y, c.w, c.h, colors32));
        // One error from the float version and one from the byte version, with the same text, so
        // the two must make their checks in the same order.
        EXPECT_EQ(std::vector<std::string>(2, c.message), PixelErrors(log));
        ExpectPixelColor(ColorRGBAf(9, 9, 9, 9), colors[0]);
        ExpectPixelColor32(ColorRGBA32(9, 9, 9, 9), colors32[0]);
    }
}

TEST(TexturePixelAccess, RectangleWritesGoThroughThePixelCodec)
{
    // The third colour lies outside 0 to 1, so clamping in the integer formats and unclamped
    // storage in the float formats are covered as well.
    const ColorRGBAf colors[4] = {{0.5f, 0.25f, 1.0f, 0.75f}, {0.1f, 0.2f, 0.3f, 0.4f}, {-1, 2, 0, 1}, {0.9f, 0.8f, 0.7f, 0.6f}};
    for (int f : {1, 3, 4, 5, 7, 9, 15, 16, 17, 18, 19, 20, 22, 62, 63})
    {
        SCOPED_TRACE(f);
        const TextureFormat format = static_cast<TextureFormat>(f);
        const int bytes = GetTextureFormatBytesPerPixel(format);
        // The untouched copy is the base of the expected level. Only the four target pixels are
        // written into it, so comparing whole levels also shows that the first row and column did
        // not change.
        const std::vector<uint8_t> before = NumberedPixelLevel(format);
        std::vector<uint8_t> level = before;
        LogCapture log;
        ASSERT_TRUE(SetTexturePixels(level.data(), 3, 3, format, 1, 1, 2, 2, 4, colors));
        EXPECT_TRUE(PixelErrors(log).empty());
        std::vector<uint8_t> expected = before;
        const int pixels[4] = {4, 5, 7, 8};
        for (int i = 0; i < 4; ++i)
            WritePixelColor(expected.data() + pixels[i] * bytes, colors[i], format);
        EXPECT_EQ(expected, level);
    }
}

TEST(TexturePixelAccess, RectangleWriteChecksComeInOrder)
{
    struct Case
    {
        int format;
        int x, y, w, h, count;
        std::string message;
    };
    // Unlike in the rectangle reads, an unsupported format wins over all else: the first row also
    // has a bad position, size and count. A short array wins over the bounds, as the 65536 x 65536
    // row shows; that product is 2^32, which would wrap to 0 in 32 bits and let a count of 4 pass.
    // Formats 6, 13 and 14 are refused here although WritePixelColor accepts them.
    const Case cases[] = {
        {12, -1, -1, 0, 0, 0, kWriteFormatError},
        {34, 0, 0, 1, 1, 1, kWriteFormatError},
        {4, 0, 0, 0, 2, 4, "Width and height must be positive"},
        {4, 0, 0, 2, -1, 4, "Width and height must be positive"},
        {4, 0, 0, 2, 2, 3, "Array size must be at least width*height"},
        {4, 0, 0, 65536, 65536, 4, "Array size must be at least width*height"},
        {4, -1, 0, 2, 2, 4, "Texture rectangle is out of bounds"},
        {4, 0, 3, 2, 2, 4, "Texture rectangle is out of bounds"},
        {4, 3, 0, 2, 1, 4, "Texture rectangle is out of bounds"},
        {14, 0, 0, 1, 1, 1, kWriteFormatError},
        {13, 0, 0, 1, 1, 1, kWriteFormatError},
        {6, 0, 0, 1, 1, 1, kWriteFormatError},
        {21, 0, 0, 1, 1, 1, kWriteFormatError},
    };
    const ColorRGBAf colors[4] = {};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message + " format " + std::to_string(c.format));
        std::vector<uint8_t> level(256, 0x5A);
        LogCapture log;
        EXPECT_FALSE(SetTexturePixels(level.data(), 4, 4, static_cast<TextureFormat>(c.format), c.x, c.y, c.w, c.h, c.count, colors));
        EXPECT_EQ(std::vector<std::string>{c.message}, PixelErrors(log));
        EXPECT_EQ(std::vector<uint8_t>(256, 0x5A), level);
    }
    uint8_t level[16] = {};
    LogCapture log;
    // A null colour pointer counts as a missing array and gives the same message, even though the
    // count of 1 would cover the rectangle.
    EXPECT_FALSE(SetTexturePixels(level, 2, 2, kTexFormatRGBA32, 0, 0, 1, 1, 1, nullptr));
    EXPECT_EQ(std::vector<std::string>{"Array size must be at least width*height"}, PixelErrors(log));
}

TEST(TexturePixelAccess, SinglePixelsClampOrRepeatOutsideTheImage)
{
    // Row y, column x holds red 10 y + x.
    std::vector<uint8_t> level(4 * 3);
    for (size_t i = 0; i < level.size(); ++i)
        level[i] = static_cast<uint8_t>(10 * (i / 4) + i % 4);
    struct Case
    {
        bool clamp;
        int x, y;
        int red;
    };
    // Repeating needs a remainder that is not negative: -5 % 4 is -1 in C++ and has to become
    // column 3, so (-5, 2) reads 23. Row 7 repeats to 7 - 6 = 1, while clamping stops it at row 2.
    const Case cases[] = {
        {false, -1, 0, 3}, {true, -1, 0, 0},   {false, 5, 1, 11}, {true, 5, 1, 13},  {false, -5, 2, 23},
        {false, -4, 0, 0}, {false, 2, -1, 22}, {true, 2, -1, 2},  {false, 1, 7, 11}, {true, 1, 7, 21},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + (c.clamp ? " clamp" : " repeat"));
        const ColorRGBAf pixel = GetTexturePixel(level.data(), 4, 3, kTexFormatR8, c.clamp, c.clamp, c.x, c.y);
        ExpectPixelColor(ColorRGBAf(c.red / 255.0f, 1, 1, 1), pixel);
    }
    LogCapture log;
    // An empty image has no pixel to clamp or repeat to, and repeating would divide by a size of
    // 0. The call must return white before that, without an error.
    ExpectPixelColor(ColorRGBAf(1, 1, 1, 1), GetTexturePixel(level.data(), 0, 0, kTexFormatR8, false, true, -3, 2));
    EXPECT_TRUE(PixelErrors(log).empty());
    // Format 10 gives the unsupported format message here, while the rectangle reads answer it
    // with the decompression message.
    for (int format : {10, 24, 30, 33, 60})
    {
        SCOPED_TRACE(format);
        LogCapture failures;
        ExpectPixelColor(ColorRGBAf(1, 1, 1, 1),
                         GetTexturePixel(level.data(), 4, 3, static_cast<TextureFormat>(format), false, false, 0, 0));
        EXPECT_EQ(std::vector<std::string>{kReadFormatError}, PixelErrors(failures));
    }
}

TEST(TexturePixelAccess, BilinearSamplesBlendFourNeighboursWithTheWrapModes)
{
    // RGBAFloat, 2 x 2: red is the column, green the row.
    const std::vector<uint8_t> level = PixelFloats({0, 0, 0, 1, 4, 0, 0, 1, 0, 8, 0, 1, 4, 8, 0, 1});
    struct Case
    {
        float u, v;
        bool clampU, clampV;
        float red, green;
    };
    // The position is u x width with no half-pixel shift. For u = 0.25 it is 0.5, so x0 = 0, tx =
    // 0.5 and red is 0 x 0.5 + 4 x 0.5 = 2. For u = -0.25 it is -0.5, which must round down to
    // column -1; rounding toward zero would pick the wrong pair. At -3.0e9 it is -6.0e9, past the
    // range of a 32-bit integer, so it cannot be converted to one directly.
    const Case cases[] = {
        {0.25f, 0.25f, false, false, 2, 4},                                   // between the two columns and rows
        {0.0f, 0.0f, false, false, 0, 0},                                     // sample 0 sits at position 0
        {0.5f, 0.0f, false, false, 4, 0},                                     // x0 = 1, tx = 0: the second sample has no weight
        {0.75f, 0.0f, false, false, 2, 0},                                    // right edge repeats into column 0
        {0.75f, 0.0f, true, false, 4, 0},                                     // ... or clamps to column 1
        {-0.25f, 0.0f, false, false, 2, 0},                                   // left of the image: columns 1 and 0
        {-0.25f, 0.0f, true, false, 0, 0},                                    // clamped: column 0 twice
        {0.75f, 0.75f, false, false, 2, 4},                                   // corner, both repeat
        {0.75f, 0.75f, true, true, 4, 8},                                     // corner, both clamp
        {0.75f, 0.75f, true, false, 4, 4},                                    // clamp across, repeat down
        {1.25f, 1.25f, false, false, 2, 4},                                   // a whole image away repeats
        {std::numeric_limits<float>::quiet_NaN(), 0.25f, false, false, 0, 4}, // NaN samples at 0 with weight 0
        {-3.0e9f, 0.0f, false, false, 0, 0},                                  // far outside: no overflow, repeats to column 0
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.u) + "," + std::to_string(c.v));
        const ColorRGBAf sample = GetTexturePixelBilinear(level.data(), 2, 2, kTexFormatRGBAFloat, c.clampU, c.clampV, c.u, c.v);
        ExpectPixelColor(ColorRGBAf(c.red, c.green, 0, 1), sample);
    }
    LogCapture log;
    // Three samples give three messages: an unreadable format is reported once per sample, not
    // once for each of its four neighbours.
    for (int format : {10, 30, 60})
        ExpectPixelColor(ColorRGBAf(1, 1, 1, 1),
                         GetTexturePixelBilinear(level.data(), 2, 2, static_cast<TextureFormat>(format), false, false, 0.25f, 0.25f));
    EXPECT_EQ(std::vector<std::string>(3, kReadFormatError), PixelErrors(log));
}

TEST(TexturePixelAccess, InstalledServicesCarryTheOperationsAndTheWrapModes)
{
    Seam<ImagePixelBlockServices>::ScopedOverride imagePixelBlockServicesSeam;
    // A default table goes in first, so the calls below rely on what InstallTexturePixelAccess
    // puts there and not on an earlier installation.
    imagePixelBlockServicesSeam.Install(ImagePixelBlockServices());
    InstallTexturePixelAccess();
    const std::vector<uint8_t> floats = PixelFloats({0, 0, 0, 1, 4, 0, 0, 1, 0, 8, 0, 1, 4, 8, 0, 1});
    // Wrap mode 1 clamps; repeat (0), mirror (2) and mirror once (3) repeat.
    const float reds[4] = {2, 4, 2, 2};
    // On two columns, u = 0.75 is position 1.5, halfway between column 1 and the one after it.
    // Repeating blends red 4 with red 0 and gives 2; clamping blends 4 with itself.
    for (int wrap = 0; wrap < 4; ++wrap)
        EXPECT_EQ(reds[wrap], GetImagePixelBilinear(floats.data(), 2, 2, kTexFormatRGBAFloat, wrap, 0, 0.75f, 0.0f).r);
    uint8_t level[4] = {};
    const ColorRGBAf colors[2] = {{1, 0.5f, 0, 0.2f}, {0, 0, 0, 1}};
    EXPECT_TRUE(SetImagePixelBlock(level, 2, 1, kTexFormatR8, 0, 0, 2, 1, 2, colors));
    EXPECT_EQ(255, level[0]);
    EXPECT_EQ(0, level[1]);
    ColorRGBAf read;
    EXPECT_TRUE(GetImagePixelBlock(level, 2, 1, kTexFormatR8, 0, 0, 1, 1, &read));
    ExpectPixelColor(ColorRGBAf(1, 1, 1, 1), read);
    ColorRGBA32 read32;
    EXPECT_TRUE(GetImagePixelBlock32(level, 2, 1, kTexFormatR8, 1, 0, 1, 1, &read32));
    ExpectPixelColor32(ColorRGBA32(0, 255, 255, 255), read32);
}

// Records the block decodes asked for; each decoded pixel carries the first
// byte of its block as red and its column and row in the call as green and
// blue.
struct PixelDecodeCall
{
    TextureFormat source;
    TextureFormat destination;
    int width;
    int height;
    ptrdiff_t offset;
};

// State shared between a test and the fake decoder. base and edge must describe the level before
// anything is decoded, because offsets and block numbers are worked out from them. refuse makes
// the decoder fail after it has noted the call.
struct PixelDecodeRecord
{
    const uint8_t* base = nullptr;
    int edge = 4;
    bool refuse = false;
    std::vector<PixelDecodeCall> calls;
};
// A global, because the service entry is a plain function pointer with no argument through which a
// test could pass its own record.
PixelDecodeRecord g_PixelDecodes;

// Writes packed rows of 4-byte pixels whatever destination format is named; ExpectCall checks
// separately that RGBA32 was asked for.
bool PixelAccessRecordDecode(TextureFormat source, TextureFormat destination, int width, int height, const void* blocks, void* pixels)
{
    PixelDecodeRecord& record = g_PixelDecodes;
    const uint8_t* from = static_cast<const uint8_t*>(blocks);
    // Noted before the refusal below, so refused requests are recorded too.
    record.calls.push_back({source, destination, width, height, from - record.base});
    if (record.refuse)
        return false;
    // 8-byte blocks but for ASTC and the two-half ETC2 and EAC formats.
    const size_t blockBytes = static_cast<size_t>(source == kTexFormatPVRTC_RGB4 ? 8 : CalculateImageDataSize(1, 1, source));
    // Rounded up, so a partly used block at the right edge still counts.
    const int blocksPerRow = (width + record.edge - 1) / record.edge;
    uint8_t* out = static_cast<uint8_t*>(pixels);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, out += 4)
        {
            // Blocks are numbered left to right, then down, starting at the pointer passed in and
            // not at the start of the level. In an 8 x 8 call with edge 4, pixel (6, 5) lies in
            // block 1 x 2 + 1 = 3.
            const int block = (y / record.edge) * blocksPerRow + x / record.edge;
            out[0] = from[block * blockBytes];
            out[1] = static_cast<uint8_t>(x);
            out[2] = static_cast<uint8_t>(y);
            out[3] = 255;
        }
    return true;
}

class TexturePixelAccessDecodeTest : public ::testing::Test
{
    // A member, so the override is in place before SetUp writes to it and lasts until the fixture
    // is destroyed.
    Seam<GraphicsFormatImageServices>::ScopedOverride m_GraphicsFormatImageServicesSeam;

protected:
    void SetUp() override
    {
        m_GraphicsFormatImageServicesSeam->decompressImages = &PixelAccessRecordDecode;
        // The record outlives each test, so calls and a refusal left by an earlier one have to be
        // cleared.
        g_PixelDecodes = PixelDecodeRecord();
    }

    // Blocks numbered by their first byte.
    std::vector<uint8_t>& MakeLevel(int width, int height, TextureFormat format, int edge)
    {
        // Resizing can move the bytes, which is why base is set only after the level has been
        // filled. Byte i holds i, so while a level is under 256 bytes the first byte of a block
        // equals its offset.
        m_Level.assign(CalculateImageDataSize(width, height, format), 0);
        for (size_t i = 0; i < m_Level.size(); ++i)
            m_Level[i] = static_cast<uint8_t>(i);
        g_PixelDecodes.base = m_Level.data();
        g_PixelDecodes.edge = edge;
        // The reference is to the fixture's own vector. A second call in the same test replaces
        // the contents seen through the first reference as well.
        return m_Level;
    }

    static void ExpectCall(const PixelDecodeCall& call, TextureFormat source, int width, int height, ptrdiff_t offset)
    {
        EXPECT_EQ(source, call.source);
        EXPECT_EQ(kTexFormatRGBA32, call.destination);
        EXPECT_EQ(width, call.width);
        EXPECT_EQ(height, call.height);
        EXPECT_EQ(offset, call.offset);
    }

    std::vector<uint8_t> m_Level;
};

TEST_F(TexturePixelAccessDecodeTest, OnePixelDecodesOnlyTheBlockItLiesIn)
{
    const std::vector<uint8_t>& level = MakeLevel(8, 8, kTexFormatETC_RGB4, 4);
    const ColorRGBAf pixel = GetTexturePixel(level.data(), 8, 8, kTexFormatETC_RGB4, false, false, 5, 5);
    ASSERT_EQ(1u, g_PixelDecodes.calls.size());
    // Block (1, 1): one block row of two 8-byte blocks above, one to the left.
    ExpectCall(g_PixelDecodes.calls[0], kTexFormatETC_RGB4, 4, 4, 24);
    // Red is the first byte of the block, 24. Green and blue are the pixel's place inside the
    // decoded block, 5 - 4 = 1 on both axes.
    ExpectPixelColor(ColorRGBAf(24 / 255.0f, 1 / 255.0f, 1 / 255.0f, 1), pixel);

    // Repeated from -3: column 5 again.
    g_PixelDecodes.calls.clear();
    // The second axis clamps, so row 9 becomes 7. That is still in the lower block row, and the
    // request is for the same block as before.
    GetTexturePixel(level.data(), 8, 8, kTexFormatETC_RGB4, false, true, -3, 9);
    ASSERT_EQ(1u, g_PixelDecodes.calls.size());
    ExpectCall(g_PixelDecodes.calls[0], kTexFormatETC_RGB4, 4, 4, 24);
}

TEST_F(TexturePixelAccessDecodeTest, RectanglesDecodeTheBlockRowsAndColumnsTheyTouch)
{
    const std::vector<uint8_t>& level = MakeLevel(12, 8, kTexFormatETC_RGB4, 4);
    ColorRGBA32 colors[9];
    // Columns 3 to 5 and rows 2 to 4 touch the first two blocks of both block rows. The third
    // block of each row must not be asked for.
    ASSERT_TRUE(GetTexturePixels32(level.data(), 12, 8, kTexFormatETC_RGB4, 3, 2, 3, 3, colors));
    // Columns 0-7 of both block rows; a block row is three 8-byte blocks.
    ASSERT_EQ(2u, g_PixelDecodes.calls.size());
    ExpectCall(g_PixelDecodes.calls[0], kTexFormatETC_RGB4, 8, 4, 0);
    ExpectCall(g_PixelDecodes.calls[1], kTexFormatETC_RGB4, 8, 4, 24);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
        {
            const int x = 3 + i, y = 2 + j;
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            // One call spans two blocks, so green keeps counting across them, while blue starts
            // again at 0 because the second block row is a call of its own. Pixel (5, 4) has red
            // level[24 + 8] = 32, green 5 and blue 0.
            const uint8_t red = level[(y / 4) * 24 + (x / 4) * 8];
            ExpectPixelColor32(ColorRGBA32(red, static_cast<uint8_t>(x), static_cast<uint8_t>(y % 4), 255), colors[j * 3 + i]);
        }

    // ASTC 5x5 on a 10 x 10 level: the block at (5, 5) only, 16 bytes each.
    g_PixelDecodes.calls.clear();
    const std::vector<uint8_t>& astc = MakeLevel(10, 10, kTexFormatASTC_RGB_5x5, 5);
    ColorRGBAf color;
    ASSERT_TRUE(GetTexturePixels(astc.data(), 10, 10, kTexFormatASTC_RGB_5x5, 7, 6, 1, 1, &color));
    ASSERT_EQ(1u, g_PixelDecodes.calls.size());
    // A 10 x 10 level has 2 x 2 blocks, so the last one is block 3 and starts at 3 x 16 = 48.
    // Pixel (7, 6) is at (2, 1) within it, which gives the green and blue checked next.
    ExpectCall(g_PixelDecodes.calls[0], kTexFormatASTC_RGB_5x5, 5, 5, 48);
    ExpectPixelColor(ColorRGBAf(48 / 255.0f, 2 / 255.0f, 1 / 255.0f, 1), color);
}

TEST_F(TexturePixelAccessDecodeTest, WholeImageFormatsDecodeOnlyWholeImages)
{
    const std::vector<uint8_t>& level = MakeLevel(8, 8, kTexFormatPVRTC_RGB4, 4);
    std::vector<ColorRGBA32> colors(64);
    // A PVRTC pixel blends data from neighbouring blocks, so blocks cannot be decoded one by one.
    // The whole 8 x 8 image has to go out in a single call.
    ASSERT_TRUE(GetTexturePixels32(level.data(), 8, 8, kTexFormatPVRTC_RGB4, 0, 0, 8, 8, colors.data()));
    ASSERT_EQ(1u, g_PixelDecodes.calls.size());
    ExpectCall(g_PixelDecodes.calls[0], kTexFormatPVRTC_RGB4, 8, 8, 0);
    // Pixel (6, 5) lies in block 3, whose first byte is 24. With one call for the whole level,
    // green and blue are the coordinates in the level itself.
    ExpectPixelColor32(ColorRGBA32(level[8 * 3], 6, 5, 255), colors[5 * 8 + 6]);

    g_PixelDecodes.calls.clear();
    LogCapture log;
    // Part of a PVRTC image is refused with the decompression message, while a single pixel gives
    // the unsupported format message and white. DXT5 is refused even as a whole image, before the
    // null output is used.
    EXPECT_FALSE(GetTexturePixels32(level.data(), 8, 8, kTexFormatPVRTC_RGB4, 0, 0, 4, 4, colors.data()));
    ExpectPixelColor(ColorRGBAf(1, 1, 1, 1), GetTexturePixel(level.data(), 8, 8, kTexFormatPVRTC_RGB4, false, false, 0, 0));
    EXPECT_FALSE(GetTexturePixels(level.data(), 8, 8, kTexFormatDXT5, 0, 0, 8, 8, nullptr));
    EXPECT_EQ((std::vector<std::string>{kDecompressError, kReadFormatError, kDecompressError}), PixelErrors(log));
    // All three refusals are decided from the format and the rectangle, before the decoder is
    // called.
    EXPECT_TRUE(g_PixelDecodes.calls.empty());
}

TEST_F(TexturePixelAccessDecodeTest, ARefusedDecodeFailsWithoutReadingTheBuffer)
{
    Seam<GraphicsFormatImageServices>::ScopedOverride graphicsFormatImageServicesSeam;
    // One level serves the several formats below, because none of its blocks is decoded and so its
    // contents do not matter.
    const std::vector<uint8_t>& level = MakeLevel(8, 8, kTexFormatETC2_RGBA8Crunched, 4);
    for (const bool installed : {true, false})
    {
        SCOPED_TRACE(installed ? "refusing decoder" : "no decoder");
        // With refusal set, the decoder returns false without writing, so a caller that ignored
        // the result would go on to read a buffer nobody filled.
        g_PixelDecodes.refuse = true;
        if (!installed)
            graphicsFormatImageServicesSeam->decompressImages = nullptr;
        ColorRGBAf colors[4];
        colors[0] = ColorRGBAf(9, 9, 9, 9);
        ColorRGBA32 colors32(9, 9, 9, 9);
        LogCapture log;
        // These formats can normally be decoded in part, so they pass the format checks and fail
        // only at the decoder. Each of the four calls must log one decompression error. The
        // rectangle reads leave their output alone; the single pixel and the bilinear sample
        // return white.
        EXPECT_FALSE(GetTexturePixels(level.data(), 8, 8, kTexFormatETC2_RGB, 1, 1, 2, 2, colors));
        EXPECT_FALSE(GetTexturePixels32(level.data(), 8, 8, kTexFormatETC2_RGBA8Crunched, 0, 0, 1, 1, &colors32));
        ExpectPixelColor(ColorRGBAf(1, 1, 1, 1), GetTexturePixel(level.data(), 8, 8, kTexFormatEAC_R, false, false, 3, 3));
        ExpectPixelColor(ColorRGBAf(1, 1, 1, 1), GetTexturePixelBilinear(level.data(), 8, 8, kTexFormatEAC_RG, false, false, 0.25f, 0.25f));
        EXPECT_EQ(std::vector<std::string>(4, kDecompressError), PixelErrors(log));
        ExpectPixelColor(ColorRGBAf(9, 9, 9, 9), colors[0]);
        ExpectPixelColor32(ColorRGBA32(9, 9, 9, 9), colors32);
    }
}

TEST_F(TexturePixelAccessDecodeTest, BilinearSamplesOfBlockFormatsReadOneSquareInsideAndSinglePixelsAtEdges)
{
    const std::vector<uint8_t>& level = MakeLevel(8, 8, kTexFormatETC_RGB4, 4);
    // x0 = y0 = 1, halfway: one 2 x 2 read from the first block.
    const ColorRGBAf inside = GetTexturePixelBilinear(level.data(), 8, 8, kTexFormatETC_RGB4, false, false, 0.1875f, 0.1875f);
    ASSERT_EQ(1u, g_PixelDecodes.calls.size());
    ExpectCall(g_PixelDecodes.calls[0], kTexFormatETC_RGB4, 4, 4, 0);
    // (s00 (1 - tx) + s10 tx) (1 - ty) + (s01 (1 - tx) + s11 tx) ty, tx = ty = 0.5.
    const auto blend = [](float s00, float s10, float s01, float s11)
    { return (s00 * 0.5f + s10 * 0.5f) * 0.5f + (s01 * 0.5f + s11 * 0.5f) * 0.5f; };
    // Red is 0 because block 0 begins with byte 0. Green carries the column and blue the row, so
    // each blends 1 / 255 and 2 / 255 half and half.
    ExpectPixelColor(
        ColorRGBAf(0, blend(1 / 255.0f, 2 / 255.0f, 1 / 255.0f, 2 / 255.0f), blend(1 / 255.0f, 1 / 255.0f, 2 / 255.0f, 2 / 255.0f), 1),
        inside);

    // x0 = 7: the right neighbour repeats to column 0, four single reads.
    g_PixelDecodes.calls.clear();
    // 0.9375 x 8 = 7.5 gives columns 7 and 8, and 8 repeats to 0. At v = 0 the lower row has no
    // weight but is read all the same, which makes four calls.
    const ColorRGBAf edge = GetTexturePixelBilinear(level.data(), 8, 8, kTexFormatETC_RGB4, false, false, 0.9375f, 0.0f);
    ASSERT_EQ(4u, g_PixelDecodes.calls.size());
    // The reads go along the upper row and then the lower: (7, 0), (0, 0), (7, 1), (0, 1). Column
    // 7 lies in the block at offset 8 and column 0 in the one at offset 0.
    const ptrdiff_t offsets[4] = {8, 0, 8, 0};
    for (int i = 0; i < 4; ++i)
        ExpectCall(g_PixelDecodes.calls[i], kTexFormatETC_RGB4, 4, 4, offsets[i]);
    // Red: blocks 1 (first byte 8) and 0 (0), halfway.
    EXPECT_EQ(4 / 255.0f, edge.r);
}
} // namespace
