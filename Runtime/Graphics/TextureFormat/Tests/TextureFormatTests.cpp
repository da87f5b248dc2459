/*
 * Pins the answers of the texture, render texture and depth buffer format queries to literal
 * numbers, so a changed table row or range shows up as a failed value. Small helpers turn plain
 * integers into enum values and build lists of expected members; the tests then either sweep a run
 * of values or walk a table of cases. Inside the loops the number under test is streamed into the
 * failure message, since the source position alone would not tell which one failed. The tests
 * share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Graphics/TextureFormat/GraphicsFormat.h"
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"

namespace
{
// Lets the tables and loops below use plain integers, including ones outside the format tables
// such as -1 and 66.
TextureFormat TexFormat(int value)
{
    return static_cast<TextureFormat>(value);
}

RenderTextureFormat RTFormat(int value)
{
    return static_cast<RenderTextureFormat>(value);
}

// Whether value is in the list.
bool Listed(const std::vector<int>& values, int value)
{
    for (int listed : values)
        if (listed == value)
            return true;
    return false;
}

// Both ends are included, so Range(10, 12) gives 10, 11 and 12. A last below first gives an empty
// list.
std::vector<int> Range(int first, int last)
{
    std::vector<int> values;
    for (int value = first; value <= last; ++value)
        values.push_back(value);
    return values;
}

// Appends the parts in order and keeps duplicates, which do no harm to a membership test. A braced
// part is a list of values, not a count: {64, 65} adds the two values 64 and 65, and {34} adds the
// single value 34.
std::vector<int> Join(std::initializer_list<std::vector<int>> parts)
{
    std::vector<int> values;
    for (const std::vector<int>& part : parts)
        values.insert(values.end(), part.begin(), part.end());
    return values;
}
} // namespace

// Each value-set query against its list, over every value of the tables and a
// few beyond them.
TEST(TextureFormat, SetQueriesMatchTheirLists)
{
    // Block-compressed formats with 4x4 blocks. This is narrower than the compressed list below:
    // 30 to 33 and 48 to 59 are compressed but expect a block size of 1.
    const std::vector<int> fourByFour = Join({Range(10, 12), Range(24, 29), {34}, Range(41, 47), {64, 65}});
    const std::vector<int> valid = Join({Range(1, 34), Range(41, 59), Range(62, 65)});
    const std::vector<int> compressed = Join({Range(10, 12), Range(24, 34), Range(41, 59), {64, 65}});
    // The union of the half and float lists below plus 22 and 24, which count as HDR without being
    // in either of them.
    const std::vector<int> hdr = {6, 15, 16, 17, 18, 19, 20, 22, 23, 24};
    const std::vector<int> half = {15, 16, 17};
    const std::vector<int> floats = {6, 18, 19, 20, 23};
    const std::vector<int> alpha = Join({{1, 2, 4, 5, 6, 11, 12, 13, 14, 17, 20, 25, 29, 31, 33, 46, 47}, Range(54, 59), {65}});
    // Starts below 0 and runs to 69, past the last table row 65, so the queries are also held to
    // answering false, or a block size of 1, outside the tables.
    for (int value = -2; value < 70; ++value)
    {
        const TextureFormat format = TexFormat(value);
        EXPECT_EQ(Listed(valid, value), IsValidTextureFormat(format)) << value;
        EXPECT_EQ(Listed(compressed, value), IsAnyCompressedTextureFormat(format)) << value;
        EXPECT_EQ(Listed(fourByFour, value) ? 4 : 1, GetTextureFormatBlockSize(format)) << value;
        EXPECT_EQ(Listed(hdr, value), IsHDRTextureFormat(format)) << value;
        EXPECT_EQ(Listed(half, value), IsHalfTextureFormat(format)) << value;
        EXPECT_EQ(Listed(floats, value), IsFloatTextureFormat(format)) << value;
        EXPECT_EQ(Listed(alpha, value), HasAlphaTextureFormat(format)) << value;
    }
    // 35 and 60 lie in the two gaps between the valid ranges, 35 to 40 and 60 to 61.
    EXPECT_FALSE(IsValidTextureFormat(TexFormat(35)));
    EXPECT_FALSE(IsValidTextureFormat(TexFormat(60)));
}

TEST(TextureFormat, BytesPerPixelAndRows)
{
    struct Case
    {
        int format;
        int bytes;
    };
    // Besides the table rows this covers both sides of the table, -1 and 66, and the internal
    // formats 1000 to 1002, which have sizes although they lie far outside it. Their neighbours
    // 999 and 1003 must answer 0.
    const Case cases[] = {
        {0, 0},  {1, 1},   {2, 2},  {3, 3},  {4, 4},   {5, 4},   {6, 16},   {7, 2},    {8, 3},    {9, 2},  {10, 0},
        {12, 0}, {13, 2},  {14, 4}, {15, 2}, {16, 4},  {17, 8},  {18, 4},   {19, 8},   {20, 16},  {21, 2}, {22, 4},
        {23, 12}, {24, 0}, {34, 0}, {47, 0}, {61, 0},  {62, 2},  {63, 1},   {64, 0},   {65, 0},   {66, 0}, {-1, 0},
        {999, 0}, {1000, 4}, {1001, 1}, {1002, 2}, {1003, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.bytes, GetTextureFormatBytesPerPixel(TexFormat(c.format))) << c.format;

    // 100 pixels of 4 bytes give 400. The compressed format gives 0 because its pixel size is 0,
    // and widths of 0 and -5 must give 0 rather than a wrapped unsigned size.
    EXPECT_EQ(400u, GetTextureRowBytes(100, kTexFormatRGBA32));
    EXPECT_EQ(300u, GetTextureRowBytes(100, kTexFormatRGB24));
    EXPECT_EQ(0u, GetTextureRowBytes(100, kTexFormatDXT1));
    EXPECT_EQ(0u, GetTextureRowBytes(0, kTexFormatRGBA32));
    EXPECT_EQ(0u, GetTextureRowBytes(-5, kTexFormatRGBA32));
}

TEST(TextureFormat, MinimumSizes)
{
    struct Case
    {
        int format;
        int size;
    };
    // 30 to 33 have minimums larger than 4 although their block size is reported as 1. The 4x4
    // block formats answer 4, and the rest, including compressed 48 and 59 and invalid 35, answer
    // 1.
    const Case cases[] = {{30, 16}, {31, 16}, {32, 8}, {33, 8}, {10, 4}, {29, 4}, {34, 4}, {47, 4},
                          {64, 4},  {65, 4},  {48, 1}, {59, 1}, {4, 1},  {0, 1},  {35, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(c.size, GetTextureFormatMinSize(TexFormat(c.format))) << c.format;
}

TEST(TextureFormat, ReadPixelsFormatsDependOnTheRenderer)
{
    // Renderer 17 is one that refuses format 7, so passing here shows that these formats do not
    // depend on the renderer.
    for (int value : {3, 4, 5, 6, 9, 17, 20, 62})
        EXPECT_TRUE(IsReadPixelsTextureFormat(TexFormat(value), 17)) << value;
    // Renderer 11 accepts format 7, so a refusal here comes from the format alone.
    for (int value : {1, 2, 8, 10, 14, 63})
        EXPECT_FALSE(IsReadPixelsTextureFormat(TexFormat(value), 11)) << value;
    for (int renderer : {8, 11, 16})
        EXPECT_TRUE(IsReadPixelsTextureFormat(kTexFormatRGB565, renderer)) << renderer;
    for (int renderer : {4, 17})
        EXPECT_FALSE(IsReadPixelsTextureFormat(kTexFormatRGB565, renderer)) << renderer;
}

TEST(TextureFormat, UncrunchedFormats)
{
    EXPECT_EQ(kTexFormatDXT1, GetUncrunchedTextureFormat(TexFormat(28)));
    EXPECT_EQ(kTexFormatDXT5, GetUncrunchedTextureFormat(TexFormat(29)));
    EXPECT_EQ(kTexFormatETC_RGB4, GetUncrunchedTextureFormat(TexFormat(64)));
    EXPECT_EQ(kTexFormatETC2_RGBA8, GetUncrunchedTextureFormat(TexFormat(65)));
    // A format that is not crunched comes back unchanged, even 60, which is not a valid format.
    EXPECT_EQ(kTexFormatDXT1, GetUncrunchedTextureFormat(kTexFormatDXT1));
    EXPECT_EQ(TexFormat(60), GetUncrunchedTextureFormat(TexFormat(60)));
}

TEST(RenderTextureFormat, QueriesAndBytesPerPixel)
{
    // Indexed by the format value, so it needs one entry for each value below
    // kRenderTextureFormatCount; a new format must be added here as well.
    const int bytes[29] = {4, 4, 8, 4, 2, 2, 2, 4, 4, 8, 8, 16, 8, 4, 4, 2, 1, 16, 8, 4, 4, 4, 4, 4, 8, 2, 8, 4, 2};
    const std::vector<int> halfOrFloat = {2, 11, 12, 13, 14, 15, 22};
    for (int value = 0; value < kRenderTextureFormatCount; ++value)
    {
        const RenderTextureFormat format = RTFormat(value);
        EXPECT_TRUE(IsValidRenderTextureFormat(format)) << value;
        EXPECT_EQ(bytes[value], GetRenderTextureFormatBytesPerPixel(format)) << value;
        EXPECT_EQ(value == 1 || value == 3, IsDepthRenderTextureFormat(format)) << value;
        EXPECT_EQ(Listed(halfOrFloat, value), IsHalfOrFloatRenderTextureFormat(format)) << value;
    }
    EXPECT_FALSE(IsValidRenderTextureFormat(kRTFormatNone));
    EXPECT_FALSE(IsValidRenderTextureFormat(RTFormat(-1)));
    EXPECT_EQ(0, GetRenderTextureFormatBytesPerPixel(kRTFormatNone));
    EXPECT_EQ(0, GetDepthBufferFormatBytesPerPixel(kDepthFormatNone));
    EXPECT_EQ(2, GetDepthBufferFormatBytesPerPixel(kDepthFormat16));
    EXPECT_EQ(4, GetDepthBufferFormatBytesPerPixel(kDepthFormat24Stencil8));
    // One past the last depth buffer format. The depth sizes sit at the end of a shared table, so
    // this checks the bound that stops a read beyond it.
    EXPECT_EQ(0, GetDepthBufferFormatBytesPerPixel(static_cast<DepthBufferFormat>(3)));
}

TEST(FormatPairs, GraphicsFormatsOfTextureFormats)
{
    struct Case
    {
        int format;
        int linear;
        int sRGB;
    };
    // Each row holds the format, its plain graphics format and its sRGB one, where 0 means none.
    // Format 60 is expected to give 118 although IsValidTextureFormat refuses it: the pair lookup
    // is bounded by the table, not by validity.
    const Case cases[] = {{0, 0, 0},     {1, 54, 0},    {4, 8, 4},     {5, 88, 87},   {10, 97, 96},  {14, 59, 57},
                          {21, 141, 0},  {34, 118, 119}, {35, 0, 0},   {40, 0, 0},    {45, 120, 119}, {53, 140, 139},
                          {59, 140, 139}, {60, 118, 0},  {63, 5, 0},   {65, 124, 123}, {66, 0, 0},    {-1, 0, 0}};
    for (const Case& c : cases)
    {
        const GraphicsFormatPair pair = TextureFormatToGraphicsFormat(TexFormat(c.format));
        EXPECT_EQ(c.linear, pair.linear) << c.format;
        EXPECT_EQ(c.sRGB, pair.sRGB) << c.format;
    }
    EXPECT_EQ(kFormatRGBA8_SRGB, GetGraphicsFormat(kTexFormatRGBA32, true));
    EXPECT_EQ(kFormatRGBA8_UNorm, GetGraphicsFormat(kTexFormatRGBA32, false));
    // No sRGB variant: the plain format.
    EXPECT_EQ(kFormatRGBA16_SFloat, GetGraphicsFormat(kTexFormatRGBAHalf, true));
}

TEST(FormatPairs, GraphicsFormatsOfRenderTextureFormats)
{
    const int linear[29] = {8, 144, 48, 145, 69, 67, 71, 142, 75, 143, 24, 52, 50, 46, 49,
                            45, 5, 44, 42, 41, 59, 146, 74, 22, 32, 6, 86, 84, 21};
    for (int value = 0; value < kRenderTextureFormatCount; ++value)
    {
        const GraphicsFormatPair pair = RenderTextureFormatToGraphicsFormat(RTFormat(value));
        EXPECT_EQ(linear[value], pair.linear) << value;
        // Only values 0, 20, 26 and 27 have an sRGB variant; the others must give 0.
        const int sRGB = value == 0 ? 4 : value == 20 ? 57 : value == 26 ? 85 : value == 27 ? 83 : 0;
        EXPECT_EQ(sRGB, pair.sRGB) << value;
    }
    EXPECT_EQ(kFormatNone, RenderTextureFormatToGraphicsFormat(kRTFormatNone).linear);
    EXPECT_EQ(kFormatBGRA8_SRGB, GetGraphicsFormat(kRTFormatBGRA32, true));
    // Depth has no sRGB variant, so asking for one falls back to the plain format.
    EXPECT_EQ(kFormatDeviceDepth, GetGraphicsFormat(kRTFormatDepth, true));
}

// The description's render-texture equivalents and the render-texture pair
// table agree where both name a format.
TEST(FormatPairs, RenderTextureEquivalentsRoundTrip)
{
    for (int value = 0; value < kRenderTextureFormatCount; ++value)
    {
        const GraphicsFormat linear = RenderTextureFormatToGraphicsFormat(RTFormat(value)).linear;
        const RenderTextureFormat back = GetRenderTextureFormatOfGraphicsFormat(linear);
        // Formats without an equivalent are skipped. Where one exists it must be the starting
        // value, so two render texture formats sharing a plain graphics format would fail here
        // unless the reverse lookup gave none for it.
        if (back != kRTFormatNone)
        {
            EXPECT_EQ(value, back) << "render texture format " << value << " via " << linear;
        }
    }
}

TEST(TextureFormat, UncompressedBytesPerPixel)
{
    struct Case
    {
        int format, bytes;
    };
    // Unlike the test of GetTextureFormatBytesPerPixel, this goes through the compressed check
    // first, so the zeros below come from that check as well as from the table.
    const Case cases[] = {
        {1, 1}, {3, 3}, {4, 4}, {5, 4}, {6, 16}, {7, 2}, {14, 4}, {20, 16}, {62, 2}, {63, 1},
        // Block-compressed and crunched formats have no bytes per pixel.
        {10, 0}, {12, 0}, {24, 0}, {28, 0}, {29, 0}, {34, 0}, {41, 0}, {59, 0}, {64, 0}, {65, 0},
        {0, 0}, {-1, 0}, {66, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.bytes, GetUncompressedBytesPerPixel(TexFormat(c.format))) << c.format;
}
