/*
 * Blits between tiny images whose pixels are set by hand and compares the result with values
 * worked out from the scaling rules. Most tests build TestImages, blit between their views and
 * read the pixels back. They cover scaling, clipping, flipping, the choice of working format, the
 * logged refusals and how often source rows are converted. The last two tests go through the
 * graphics format services, which have to be installed first. One test replaces an entry of the
 * shared conversion table and has to put it back.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "Runtime/Graphics/Image/ImageBlit.h"
#include "Runtime/Graphics/Image/PixelFormatDescription.h"
#include "Runtime/Graphics/TextureFormat/GraphicsFormatConversion.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Math/Half.h"

namespace
{
// Pixels of one format in a vector, with a view over them.
struct TestImage
{
    // The view points into this buffer, so the contents may change but the storage must not move.
    // A copied TestImage would have a view on the original's pixels.
    std::vector<uint8_t> bytes;
    ImageView view;

    TestImage(int width, int height, TextureFormat format, uint8_t fill = 0)
    {
        const int bpp = GetPixelFormatDescription(format).bytesPerPixel;
        // Rows are packed without padding, which lets the tests index bytes directly by pixel
        // number.
        bytes.assign(static_cast<size_t>(width) * height * bpp, fill);
        view = ImageView(width, height, width * bpp, format, bytes.data());
    }
    template <typename T>
    T At(int x, int y, int channel = 0) const
    {
        T v;
        // Copied with memcpy because the bytes need not be aligned for T. The channel counts
        // values of type T in memory order, so channel 0 of an ARGB32 pixel is alpha.
        std::memcpy(&v, view.GetRow(y) + x * GetPixelFormatDescription(view.format).bytesPerPixel + channel * sizeof(T), sizeof(T));
        return v;
    }
};

// Positions are 16.16 fixed point, 0x10000 being one source pixel. A bilinear shrink steps by s /
// d and starts at half a step less half a pixel: 5 to 2 steps 2.5 and starts at 0.75, or 0xC000. A
// bilinear enlargement starts at 0 and steps by (s - 1) / (d - 1), so 2 to 5 steps 0.25. Point
// scaling steps by s / d and starts at half a step.
TEST(ImageBlit, ScaleAxes)
{
    struct Case
    {
        bool bilinear;
        int s, d;
        uint32_t start, step;
    };
    const Case cases[] = {
        {true, 4, 2, 0x8000, 0x20000}, {true, 2, 3, 0, 0x8000}, {true, 3, 3, 0, 0x10000}, {true, 1, 1, 0, 0},
        {true, 5, 2, 0x8000 + 0x4000, 0x28000}, {true, 2, 5, 0, 0x4000}, {false, 4, 2, 0x10000, 0x20000},
        {false, 2, 4, 0x4000, 0x8000},
    };
    for (const Case& c : cases)
    {
        const ImageScaleAxis a = c.bilinear ? CalculateBilinearScaleAxis(c.s, c.d) : CalculatePointScaleAxis(c.s, c.d);
        EXPECT_EQ(a.start, c.start) << c.s << " -> " << c.d;
        EXPECT_EQ(a.step, c.step) << c.s << " -> " << c.d;
    }
}

TEST(ImageBlit, BilinearShrinkAveragesBlocks)
{
    TestImage source(4, 4, kTexFormatARGB32);
    // The values wrap above 255, from i = 37 on, where 262 is stored as 6.
    for (size_t i = 0; i < source.bytes.size(); ++i)
        source.bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    TestImage destination(2, 2, kTexFormatARGB32);
    BlitImage(source.view, destination.view, kImageBlitBilinear);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            for (int ch = 0; ch < 4; ++ch)
            {
                const int a = source.At<uint8_t>(2 * x, 2 * y, ch), b = source.At<uint8_t>(2 * x + 1, 2 * y, ch);
                const int c = source.At<uint8_t>(2 * x, 2 * y + 1, ch), d = source.At<uint8_t>(2 * x + 1, 2 * y + 1, ch);
                // Columns are averaged first, then rows, and each halving drops its fraction.
                // Pixels 1, 2 over 0, 1 give 1 and 0, then 0, where dividing the sum by four would
                // give 1.
                EXPECT_EQ(destination.At<uint8_t>(x, y, ch), (((a + b) >> 1) + ((c + d) >> 1)) >> 1);
            }
}

// The samples lie at 0, 0.5 and 1. The last one falls exactly on the final column, which has no
// right-hand neighbour to mix with.
TEST(ImageBlit, BilinearEnlargeEndsOnTheLastColumn)
{
    TestImage source(2, 1, kTexFormatR8);
    source.bytes = {10, 20};
    TestImage destination(3, 1, kTexFormatR8);
    BlitImage(source.view, destination.view, kImageBlitBilinear);
    EXPECT_EQ(destination.bytes, (std::vector<uint8_t>{10, 15, 20}));
}

TEST(ImageBlit, PointScalingPicksColumns)
{
    TestImage four(4, 1, kTexFormatR8);
    four.bytes = {1, 2, 3, 4};
    TestImage two(2, 1, kTexFormatR8);
    BlitImage(four.view, two.view, kImageBlitPoint);
    // The samples lie at 1.0 and 3.0, which picks columns 1 and 3.
    EXPECT_EQ(two.bytes, (std::vector<uint8_t>{2, 4}));
    TestImage back(4, 1, kTexFormatR8);
    BlitImage(two.view, back.view, kImageBlitPoint);
    // The samples lie at 0.25, 0.75, 1.25 and 1.75; dropping the fraction gives columns 0, 0, 1
    // and 1.
    EXPECT_EQ(back.bytes, (std::vector<uint8_t>{2, 2, 4, 4}));
}

TEST(ImageBlit, ModeNoneCopiesOrConvertsTheCommonSize)
{
    TestImage source(4, 4, kTexFormatRGBA32);
    for (size_t i = 0; i < source.bytes.size(); ++i)
        source.bytes[i] = static_cast<uint8_t>(i);
    TestImage same(2, 3, kTexFormatRGBA32, 0xEE);
    BlitImage(source.view, same.view, kImageBlitNone);
    // Eight bytes are the two pixels of a destination row; the source's other two columns and its
    // last row are left out.
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(0, std::memcmp(same.view.GetRow(y), source.view.GetRow(y), 8));
    TestImage converted(2, 3, kTexFormatARGB32, 0xEE);
    BlitImage(source.view, converted.view, kImageBlitNone);
    // Alpha moves from byte 3 in RGBA32 to byte 0 in ARGB32, and red from byte 0 to byte 1.
    EXPECT_EQ(converted.At<uint8_t>(1, 2, 0), source.At<uint8_t>(1, 2, 3));
    EXPECT_EQ(converted.At<uint8_t>(1, 2, 1), source.At<uint8_t>(1, 2, 0));
}

TEST(ImageBlit, BlitAtClipsAtTheEdges)
{
    TestImage source(3, 3, kTexFormatR8);
    for (int i = 0; i < 9; ++i)
        source.bytes[i] = static_cast<uint8_t>(i + 1);
    TestImage destination(3, 3, kTexFormatR8);
    BlitImageAt(source.view, destination.view, -1, -1);
    // At offset -1, -1 the source pixel 1, 1, which holds 5, lands on 0, 0. The last row and
    // column get no source pixel and stay 0.
    EXPECT_EQ(destination.bytes, (std::vector<uint8_t>{5, 6, 0, 8, 9, 0, 0, 0, 0}));
    TestImage untouched(3, 3, kTexFormatR8);
    // Offsets of 3 and -3 move the 3 x 3 source just past an edge, so nothing overlaps and nothing
    // is written.
    BlitImageAt(source.view, untouched.view, 3, 0);
    BlitImageAt(source.view, untouched.view, 0, -3);
    EXPECT_EQ(untouched.bytes, std::vector<uint8_t>(9, 0));
    TestImage placed(3, 3, kTexFormatR8);
    BlitImageAtFlipped(source.view, placed.view, 1, 2);
    // The one row that fits shows 7 and 8 from the source's last row, so the flip takes place
    // before the clipping.
    EXPECT_EQ(placed.bytes, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 7, 8}));
}

TEST(ImageBlit, IntersectRectsDoesNotOverflow)
{
    // The second rectangle's right edge would be 5 + INT_MAX, which does not fit in an int.
    const ImageRect r = IntersectRects({0, 0, 10, 10}, {5, 5, INT_MAX, INT_MAX});
    EXPECT_EQ(r.x, 5);
    EXPECT_EQ(r.y, 5);
    EXPECT_EQ(r.width, 5);
    EXPECT_EQ(r.height, 5);
    const ImageRect none = IntersectRects({0, 0, 10, 10}, {12, 3, 4, 4});
    // Rectangles that miss each other in x get width 0 rather than a negative one, while the
    // height is still worked out from y: 3 to 7 gives 4.
    EXPECT_EQ(none.width, 0);
    EXPECT_EQ(none.height, 4);
    const ImageRect negative = IntersectRects({0, 0, 10, 10}, {-5, -2, 10, 4});
    EXPECT_EQ(negative.x, 0);
    // The span from -5 to 5 is cut to 0 to 5; in y, -2 to 2 is cut to a height of 2.
    EXPECT_EQ(negative.width, 5);
    EXPECT_EQ(negative.height, 2);
}

TEST(ImageBlit, FlippedBlitReversesRows)
{
    TestImage source(2, 3, kTexFormatRGB24);
    for (size_t i = 0; i < source.bytes.size(); ++i)
        source.bytes[i] = static_cast<uint8_t>(i);
    TestImage destination(2, 3, kTexFormatRGB24);
    BlitImageFlipped(source.view, destination.view, kImageBlitNone);
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(0, std::memcmp(destination.view.GetRow(y), source.view.GetRow(2 - y), 6));
}

TEST(ImageBlit, WorkingFormatsOfScaledBlits)
{
    // 4 to 7 works in RGBA32 and converts each output row through ARGB32.
    TestImage rgba(4, 4, kTexFormatRGBA32, 0xFF);
    TestImage rgb565(2, 2, kTexFormatRGB565);
    BlitImage(rgba.view, rgb565.view, kImageBlitBilinear);
    EXPECT_EQ(rgb565.At<uint16_t>(1, 1), 0xFFFF);
    // 1002 to 9 works in ARGB32; 1002 to 1002 too (no bilinear sampler); point
    // scaling of 1002 works in 1002 itself.
    TestImage argb1555(4, 2, kTexFormatInternal16Bit);
    // Even pixels are 0x8000 in little-endian order, opaque black, and odd ones 0xFFFF, opaque
    // white. Shrinking 4 columns to 2 therefore samples midway between black and white.
    for (int i = 0; i < 8; ++i)
        std::memcpy(&argb1555.bytes[i * 2], i % 2 ? "\xFF\xFF" : "\x00\x80", 2);
    TestImage r16(2, 1, kTexFormatR16);
    BlitImage(argb1555.view, r16.view, kImageBlitBilinear);
    // Red 0 and 255 mixed at the half: 127, widened to 16 bits.
    EXPECT_EQ(r16.At<uint16_t>(0, 0), 127 * 257);
    TestImage bilinear1555(2, 1, kTexFormatInternal16Bit);
    BlitImage(argb1555.view, bilinear1555.view, kImageBlitBilinear);
    // The mixed 127 keeps its top five bits, 127 >> 3 = 15, in each colour, and alpha stays set.
    EXPECT_EQ(bilinear1555.At<uint16_t>(0, 0), (1 << 15) | (15 << 10) | (15 << 5) | 15);
    TestImage point1555(2, 1, kTexFormatInternal16Bit);
    BlitImage(argb1555.view, point1555.view, kImageBlitPoint);
    // The point sample falls on column 1 of row 1, a white pixel, so nothing is mixed.
    EXPECT_EQ(point1555.At<uint16_t>(0, 0), 0xFFFF);
}

TEST(ImageBlit, FloatImagesAreFilteredBilinearly)
{
    TestImage half(2, 1, kTexFormatRGBAHalf);
    // Halves: 0x3C00 is 1.0, so the first pixel is black with alpha 1 and the second is all ones.
    const uint16_t pixels[8] = {0x0000, 0x0000, 0x0000, 0x3C00, 0x3C00, 0x3C00, 0x3C00, 0x3C00};
    std::memcpy(half.bytes.data(), pixels, sizeof(pixels));
    TestImage wider(3, 1, kTexFormatRGBAHalf);
    BlitImage(half.view, wider.view, kImageBlitPoint);
    EXPECT_EQ(wider.At<uint16_t>(1, 0, 0), 0x3800); // 0.5: a point sampler would copy
    EXPECT_EQ(wider.At<uint16_t>(2, 0, 3), 0x3C00);

    TestImage floats(2, 2, kTexFormatRGBAFloat);
    TestImage r(1, 1, kTexFormatRFloat, 0x7F);
    {
        LogCapture log;
        // Both formats are floating point but differ, and so do the sizes. That combination is
        // logged and leaves the 0x7F fill in place.
        BlitImage(floats.view, r.view, kImageBlitBilinear);
        EXPECT_EQ(log.Messages(), std::vector<std::string>{"Bilinear floating-point blitter is not supported for different pixel formats"});
    }
    EXPECT_EQ(r.bytes, std::vector<uint8_t>(4, 0x7F));
    TestImage sameSize(2, 2, kTexFormatRFloat);
    const float ones[16] = {0.5f, 1, 1, 1, 0.25f, 1, 1, 1, 0.125f, 1, 1, 1, 1, 1, 1, 1};
    std::memcpy(floats.bytes.data(), ones, sizeof(ones));
    BlitImage(floats.view, sameSize.view, kImageBlitBilinear);
    // With equal sizes nothing has to be filtered, so the bilinear mode still converts, and red of
    // the second pixel arrives.
    EXPECT_EQ(sameSize.At<float>(1, 0), 0.25f);

    // Only one side floating point: through a temporary.
    TestImage bytes(2, 1, kTexFormatARGB32);
    bytes.bytes = {255, 0, 0, 0, 255, 255, 255, 255};
    TestImage rgbaFloat(3, 1, kTexFormatRGBAFloat);
    BlitImage(bytes.view, rgbaFloat.view, kImageBlitBilinear);
    // Red is 0 and 255 in the two pixels. The result stands for 127.5, so the mixing is done on
    // floats; mixing bytes would have dropped the half.
    EXPECT_FLOAT_EQ(rgbaFloat.At<float>(1, 0, 0), 0.5f * 255 * 0.003921569f);
}

TEST(ImageBlit, FormatsWithoutAPathAreReported)
{
    TestImage yuy2(2, 2, kTexFormatYUY2);
    TestImage argb(2, 2, kTexFormatARGB32, 0x33);
    LogCapture log;
    BlitImage(yuy2.view, argb.view, kImageBlitNone);
    // The message gives the two formats by their enum values.
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"Remapping between formats 21 -> 5 is not supported"});
    EXPECT_EQ(argb.bytes, std::vector<uint8_t>(16, 0x33));
}

// Counts the rows the 1002 -> ARGB32 entry converts.
int g_ConvertedRows = 0;
// The table's own function, which the counting one forwards to. It is a global because a plain
// function pointer cannot carry state.
RowConversionFunction g_RealConversion = nullptr;
void CountingConversion(const RowConversionJob& job)
{
    ++g_ConvertedRows;
    g_RealConversion(job);
}

TEST(ImageBlit, ScaledBlitConvertsEachSourceRowOnce)
{
    // The table has to be built before one of its entries is taken by reference and changed.
    EnsureFormatConversions();
    FormatConversionEntry& entry =
        GetFormatConversionEntry(GetFormatConversionIndex(kTexFormatInternal16Bit), GetFormatConversionIndex(kTexFormatARGB32));
    const FormatConversionEntry saved = entry;
    g_RealConversion = saved.perPixel;
    entry.perPixel = &CountingConversion;
    // With the vector version cleared, conversions cannot bypass the counter.
    entry.vector = nullptr;
    TestImage source(8, 8, kTexFormatInternal16Bit);
    TestImage shrunk(4, 3, kTexFormatARGB32);
    TestImage enlarged(16, 20, kTexFormatARGB32);
    g_ConvertedRows = 0;
    BlitImage(source.view, shrunk.view, kImageBlitBilinear);
    const int shrinkRows = g_ConvertedRows;
    g_ConvertedRows = 0;
    BlitImage(source.view, enlarged.view, kImageBlitBilinear);
    const int enlargeRows = g_ConvertedRows;
    // Restored before the checks, because the table is shared with the rest of the program.
    entry = saved;
    EXPECT_LE(shrinkRows, 8);
    // Twenty output rows draw on eight source rows, so a converted row has to be kept and reused
    // for neighbouring output rows.
    EXPECT_EQ(enlargeRows, 8);
}

TEST(ImageBlit, GraphicsFormatServicesUseTheBlit)
{
    InstallImageGraphicsFormatServices();
    const uint8_t source[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint8_t destination[8] = {};
    EXPECT_TRUE(GetGraphicsFormatImageServices().blitImage(kTexFormatRGBA32, source, 4, kTexFormatARGB32, destination, 4, 1, 2));
    EXPECT_EQ(destination[0], 4);
    // Bytes 4 to 7 are the second row's pixel, stored as 8, 5, 6, 7, so red is at byte 5.
    EXPECT_EQ(destination[5], 5);
    LogCapture log;
    EXPECT_FALSE(GetGraphicsFormatImageServices().blitImage(kTexFormatYUY2, source, 4, kTexFormatARGB32, destination, 4, 1, 1));
}
TEST(ImageBlit, GraphicsFormatImagesRoundTripBetweenByteOrders)
{
    InstallImageGraphicsFormatServices();
    // Two 3 x 2 RGBA32 images, every byte distinct.
    std::vector<uint8_t> source(2 * 3 * 2 * 4);
    // Multiplying by the odd number 7 keeps the 48 values distinct even after they wrap at 256.
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<uint8_t>(7 * i + 1);
    std::vector<uint8_t> swapped(source.size(), 0), back(source.size(), 0);
    ASSERT_TRUE(ConvertGraphicsFormatImages(kFormatRGBA8_UNorm, source.data(), kFormatBGRA8_UNorm, swapped.data(), 3, 2, 2));
    for (size_t pixel = 0; pixel < source.size() / 4; ++pixel)
    {
        EXPECT_EQ(source[pixel * 4 + 0], swapped[pixel * 4 + 2]) << pixel;
        EXPECT_EQ(source[pixel * 4 + 2], swapped[pixel * 4 + 0]) << pixel;
        EXPECT_EQ(source[pixel * 4 + 3], swapped[pixel * 4 + 3]) << pixel;
    }
    ASSERT_TRUE(ConvertGraphicsFormatImages(kFormatBGRA8_UNorm, swapped.data(), kFormatRGBA8_UNorm, back.data(), 3, 2, 2));
    EXPECT_EQ(source, back);
}
} // namespace
