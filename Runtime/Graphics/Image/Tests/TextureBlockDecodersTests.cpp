#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "Runtime/Graphics/Image/TextureBlockDecoders.h"
#include "Runtime/Graphics/Image/TextureDecompression.h"

// Blocks are built field by field at the bit positions the ETC2/EAC and PVRTC
// formats define; the expected pixels are worked out here from the formats'
// rules.
namespace
{
struct BlockBits
{
    uint64_t value = 0;
    BlockBits& Set(int low, int count, uint64_t field)
    {
        const uint64_t mask = ((uint64_t{1} << count) - 1) << low;
        value = (value & ~mask) | ((field << low) & mask);
        return *this;
    }
    // Pixel (x, y)'s 2-bit ETC index: msb at 16 + 4x + y, lsb at 4x + y.
    BlockBits& Index(int x, int y, int index)
    {
        Set(16 + 4 * x + y, 1, static_cast<uint64_t>(index >> 1));
        return Set(4 * x + y, 1, static_cast<uint64_t>(index & 1));
    }
    // Pixel (x, y)'s 3-bit EAC index.
    BlockBits& EACIndex(int x, int y, int index) { return Set(45 - 3 * (y + 4 * x), 3, static_cast<uint64_t>(index)); }
    void Store(uint8_t* bytes) const
    {
        for (int i = 0; i < 8; ++i)
            bytes[i] = static_cast<uint8_t>(value >> (56 - 8 * i));
    }
};

using Rgba = std::array<int, 4>;

int ClampByte(int v)
{
    return std::min(255, std::max(0, v));
}

Rgba Pixel(const uint8_t pixels[64], int x, int y)
{
    const uint8_t* p = pixels + (y * 4 + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// A plain ETC1 decoding (individual and differential modes only) to compare
// the ETC2 decoder against.
Rgba DecodeETC1Pixel(uint64_t block, int x, int y)
{
    static const int table[8][2] = {{2, 8}, {5, 17}, {9, 29}, {13, 42}, {18, 60}, {24, 80}, {33, 106}, {47, 183}};
    auto field = [block](int low, int count) { return static_cast<int>((block >> low) & ((uint64_t{1} << count) - 1)); };
    const bool diff = field(33, 1) != 0;
    const bool flip = field(32, 1) != 0;
    const int sub = flip ? (y >= 2) : (x >= 2);
    int base[3];
    for (int c = 0; c < 3; ++c)
    {
        if (!diff)
        {
            const int v = field(60 - 8 * c - 4 * sub, 4);
            base[c] = v * 17;
        }
        else
        {
            int v = field(59 - 8 * c, 5);
            if (sub == 1)
            {
                int d = field(56 - 8 * c, 3);
                if (d >= 4)
                    d -= 8;
                v += d;
            }
            base[c] = (v << 3) | (v >> 2);
        }
    }
    const int codeword = field(sub ? 34 : 37, 3);
    const int index = (field(16 + 4 * x + y, 1) << 1) | field(4 * x + y, 1);
    const int magnitude = table[codeword][index & 1];
    const int modifier = (index & 2) ? -magnitude : magnitude;
    return {ClampByte(base[0] + modifier), ClampByte(base[1] + modifier), ClampByte(base[2] + modifier), 255};
}

TEST(TextureBlockDecoders, AllZeroETC1BlockIsIndividualModeCodewordZeroIndexZero)
{
    uint8_t pixels[64];
    DecodeETC2ColorBlock(0, pixels);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ((Rgba{2, 2, 2, 255}), Pixel(pixels, x, y)) << x << "," << y;
    uint16_t words[16];
    std::fill(std::begin(words), std::end(words), 0xBEEF);
    DecodeETC2RGBToRGB565(0, reinterpret_cast<uint8_t*>(words), 8, 4, 4, 4, 4, 2);
    for (uint16_t word : words)
        EXPECT_EQ(0x0000, word);
}

TEST(TextureBlockDecoders, ETC1BlocksDecodeAlikeThroughTheETC2Decoder)
{
    // Individual and differential blocks (no channel leaves 0..31), both flip
    // settings, all codewords and indices.
    uint64_t seed = 0x9E3779B97F4A7C15ull;
    int tested = 0;
    while (tested < 200)
    {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        const uint64_t block = seed;
        if (block & (uint64_t{1} << 33))
        {
            bool overflow = false;
            for (int c = 0; c < 3; ++c)
            {
                const int v = static_cast<int>((block >> (59 - 8 * c)) & 31);
                int d = static_cast<int>((block >> (56 - 8 * c)) & 7);
                if (d >= 4)
                    d -= 8;
                overflow = overflow || v + d < 0 || v + d > 31;
            }
            if (overflow)
                continue;
        }
        ++tested;
        uint8_t pixels[64];
        DecodeETC2ColorBlock(block, pixels);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                ASSERT_EQ(DecodeETC1Pixel(block, x, y), Pixel(pixels, x, y)) << std::hex << block << " " << x << "," << y;
    }
}

// The colours of the four paint indices, checked at pixels (0..3, 0).
void ExpectPaintRow(uint64_t block, const Rgba paint[4])
{
    uint8_t pixels[64];
    DecodeETC2ColorBlock(block, pixels);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(paint[i], Pixel(pixels, i, 0)) << "index " << i;
}

TEST(TextureBlockDecoders, RedOverflowSelectsTMode)
{
    // Red base 31 (bits 63..59) plus delta +1 (bits 58..56) is 32. The T
    // colour 1 red is bits 60..59 then 57..56: 0b1101 = 13.
    const int g1 = 5, b1 = 9, r2 = 2, g2 = 12, b2 = 7;
    BlockBits bits;
    bits.Set(59, 5, 31).Set(56, 3, 1).Set(52, 4, g1).Set(48, 4, b1).Set(44, 4, r2).Set(40, 4, g2).Set(36, 4, b2);
    bits.Set(34, 2, 1).Set(33, 1, 1).Set(32, 1, 1); // distance index 0b011 = 3 -> 16
    for (int i = 0; i < 4; ++i)
        bits.Index(i, 0, i);
    const int d = 16;
    const Rgba c1 = {13 * 17, g1 * 17, b1 * 17, 255};
    const Rgba c2 = {r2 * 17, g2 * 17, b2 * 17, 255};
    const Rgba paint[4] = {c1,
                           {ClampByte(c2[0] + d), ClampByte(c2[1] + d), ClampByte(c2[2] + d), 255},
                           c2,
                           {ClampByte(c2[0] - d), ClampByte(c2[1] - d), ClampByte(c2[2] - d), 255}};
    ExpectPaintRow(bits.value, paint);
}

TEST(TextureBlockDecoders, GreenOverflowAloneSelectsHMode)
{
    // Red 4 (bits 63..59) + 2 (bits 58..56) stays in range; green base 31
    // (bits 55..51) + delta +1 (bits 50..48) is 32.
    BlockBits bits;
    bits.Set(63, 1, 0).Set(59, 4, 4);            // R1 = 4
    bits.Set(56, 3, 2).Set(53, 3, 7).Set(52, 1, 1); // G1 = (2 << 1) | 1 = 5
    bits.Set(51, 1, 1).Set(50, 1, 0).Set(47, 3, 3); // B1 = (1 << 3) | 3 = 11
    bits.Set(43, 4, 10).Set(39, 4, 3).Set(35, 4, 14).Set(34, 1, 1).Set(33, 1, 1).Set(32, 1, 0);
    for (int i = 0; i < 4; ++i)
        bits.Index(i, 0, i);
    const Rgba c1 = {4 * 17, 5 * 17, 11 * 17, 255};
    const Rgba c2 = {10 * 17, 3 * 17, 14 * 17, 255};
    // Colour 1 as (R << 16) + (G << 8) + B is smaller than colour 2: the
    // distance index's lowest bit is 0, so 0b100 = 4 -> 23.
    const int d = 23;
    auto shift = [](const Rgba& c, int by) { return Rgba{ClampByte(c[0] + by), ClampByte(c[1] + by), ClampByte(c[2] + by), 255}; };
    const Rgba paint[4] = {shift(c1, d), shift(c1, -d), shift(c2, d), shift(c2, -d)};
    ExpectPaintRow(bits.value, paint);
}

TEST(TextureBlockDecoders, BlueOverflowAloneSelectsPlanarMode)
{
    const int ro = 32, go = 4, bo = (1 << 5) | (3 << 3) | 2, rh = 40, gh = 100, bh = 10, rv = 63, gv = 0, bv = 30;
    BlockBits bits;
    bits.Set(63, 1, 0).Set(57, 6, ro).Set(56, 1, go >> 6).Set(55, 1, 0).Set(49, 6, go & 63);
    bits.Set(48, 1, bo >> 5).Set(45, 3, 7).Set(43, 2, (bo >> 3) & 3).Set(42, 1, 0).Set(39, 3, bo & 7);
    bits.Set(34, 5, rh >> 1).Set(33, 1, 1).Set(32, 1, rh & 1).Set(25, 7, gh).Set(19, 6, bh).Set(13, 6, rv).Set(6, 7, gv).Set(0, 6, bv);
    // Red 8 + 0 and green 1 + 1 stay in range; blue 31 + 1 is 32.
    auto e6 = [](int c) { return (c << 2) | (c >> 4); };
    auto e7 = [](int c) { return (c << 1) | (c >> 6); };
    const int o[3] = {e6(ro), e7(go), e6(bo)};
    const int h[3] = {e6(rh), e7(gh), e6(bh)};
    const int v[3] = {e6(rv), e7(gv), e6(bv)};
    uint8_t pixels[64];
    DecodeETC2ColorBlock(bits.value, pixels);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            Rgba expected{0, 0, 0, 255};
            for (int c = 0; c < 3; ++c)
                expected[c] = ClampByte((4 * o[c] + x * (h[c] - o[c]) + y * (v[c] - o[c]) + 2) >> 2);
            EXPECT_EQ(expected, Pixel(pixels, x, y)) << x << "," << y;
        }
}

TEST(TextureBlockDecoders, PunchThroughIndexTwoIsTransparentWithoutTheOpaqueFlag)
{
    // Differential: base red 10, green 20, blue 5, no deltas, codewords 0
    // (+2/+8); pixel (0, 0) index 2, pixel (1, 0) index 0, pixel (2, 0)
    // index 1.
    BlockBits bits;
    bits.Set(59, 5, 10).Set(51, 5, 20).Set(43, 5, 5);
    bits.Index(0, 0, 2).Index(1, 0, 0).Index(2, 0, 1).Index(3, 0, 3);
    const int base[3] = {(10 << 3) | (10 >> 2), (20 << 3) | (20 >> 2), (5 << 3) | (5 >> 2)};
    struct Case
    {
        bool opaque;
        Rgba index2;
        Rgba index0;
        Rgba index1;
    };
    const Case cases[] = {
        {false, {0, 0, 0, 0}, {base[0], base[1], base[2], 255}, {base[0] + 8, base[1] + 8, base[2] + 8, 255}},
        {true, {base[0] - 2, base[1] - 2, base[2] - 2, 255}, {base[0] + 2, base[1] + 2, base[2] + 2, 255},
         {base[0] + 8, base[1] + 8, base[2] + 8, 255}},
    };
    for (const Case& c : cases)
    {
        bits.Set(33, 1, c.opaque ? 1 : 0);
        uint8_t rgba[64];
        DecodeETC2PunchThroughToRGBA(bits.value, rgba, 16, 4, 4, 4, 4, 4);
        EXPECT_EQ(c.index2, Pixel(rgba, 0, 0)) << c.opaque;
        EXPECT_EQ(c.index0, Pixel(rgba, 1, 0)) << c.opaque;
        EXPECT_EQ(c.index1, Pixel(rgba, 2, 0)) << c.opaque;
        uint16_t words[16];
        DecodeETC2PunchThroughToRGBA4444(bits.value, reinterpret_cast<uint8_t*>(words), 8, 4, 4, 4, 4, 2);
        if (c.opaque)
            EXPECT_EQ(15, words[0] & 15);
        else
            EXPECT_EQ(0x0000, words[0]);
        EXPECT_EQ(15, words[1] & 15);
    }
}

TEST(TextureBlockDecoders, EACValuesAreBasePlusModifierTimesMultiplier)
{
    BlockBits zero;
    zero.Set(56, 8, 77).Set(52, 4, 0).Set(48, 4, 3);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            zero.EACIndex(x, y, (x + 3 * y) & 7);
    uint8_t values[16];
    DecodeEACBlock(zero.value, values);
    for (uint8_t v : values)
        EXPECT_EQ(77, v);

    // Table 0 is -3, -6, -9, -15, 2, 5, 8, 14; base 250 and multiplier 2
    // clamp the largest at 255, base 10 clamps the smallest at 0.
    const int table0[8] = {-3, -6, -9, -15, 2, 5, 8, 14};
    for (int base : {250, 10, 128})
    {
        BlockBits bits;
        bits.Set(56, 8, static_cast<uint64_t>(base)).Set(52, 4, 2).Set(48, 4, 0);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                bits.EACIndex(x, y, (x * 4 + y) & 7);
        DecodeEACBlock(bits.value, values);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(ClampByte(base + table0[(x * 4 + y) & 7] * 2), values[y * 4 + x]) << base << " " << x << "," << y;
    }
}

TEST(TextureBlockDecoders, EACChannelsIntoTheirLayouts)
{
    BlockBits red;
    red.Set(56, 8, 200);
    BlockBits green;
    green.Set(56, 8, 60);
    uint8_t blocks[16];
    red.Store(blocks);
    green.Store(blocks + 8);

    uint8_t rgba[4 * 4 * 4];
    std::fill(std::begin(rgba), std::end(rgba), 0xAB);
    ASSERT_TRUE(DecodeCompressedImage(kTexFormatEAC_R, kTexFormatRGBA32, 4, 4, blocks, 4, 4, rgba));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ((Rgba{200, 0, 0, 255}), (Rgba{rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2], rgba[4 * i + 3]}));

    ASSERT_TRUE(DecodeCompressedImage(kTexFormatEAC_RG, kTexFormatRGBA32, 4, 4, blocks, 4, 4, rgba));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ((Rgba{200, 60, 0, 255}), (Rgba{rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2], rgba[4 * i + 3]}));

    uint8_t rg[4 * 4 * 2];
    ASSERT_TRUE(DecodeCompressedImage(kTexFormatEAC_RG, kTexFormatRG16, 4, 4, blocks, 4, 4, rg));
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(200, rg[2 * i]);
        EXPECT_EQ(60, rg[2 * i + 1]);
    }
}

TEST(TextureBlockDecoders, PartialBlockWritesItsOwnRowsOnly)
{
    // Every pixel of the EAC block has its own value: base 100, multiplier 1,
    // table 0, index (x * 4 + y) & 7.
    BlockBits bits;
    bits.Set(56, 8, 100).Set(52, 4, 1).Set(48, 4, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            bits.EACIndex(x, y, (x * 4 + y) & 7);
    const int table0[8] = {-3, -6, -9, -15, 2, 5, 8, 14};
    // Destination rows of 5 pixels: 2 columns x 3 rows written, the rest
    // keeps its fill.
    uint8_t destination[5 * 4 * 4];
    std::fill(std::begin(destination), std::end(destination), 0xCD);
    DecodeEACRToRGBA(bits.value, destination, 5 * 4, 4, 4, 2, 3, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
        {
            const uint8_t* p = destination + (y * 5 + x) * 4;
            if (x < 2 && y < 3)
                EXPECT_EQ((Rgba{100 + table0[(x * 4 + y) & 7], 0, 0, 255}), (Rgba{p[0], p[1], p[2], p[3]})) << x << "," << y;
            else
                EXPECT_EQ((Rgba{0xCD, 0xCD, 0xCD, 0xCD}), (Rgba{p[0], p[1], p[2], p[3]})) << x << "," << y;
        }
}

// PVRTC ---------------------------------------------------------------------

// A block with opaque colours A (red ra, 5 bits) and B (red rb), modulation
// all index `modulation`, and the mode flag.
void StorePVRTCBlock(uint8_t* block, int ra, int rb, uint32_t modulation, bool mode)
{
    const uint32_t colorA = 0x4000u | (static_cast<uint32_t>(ra) << 9);
    const uint32_t colorB = 0x8000u | (static_cast<uint32_t>(rb) << 10);
    const uint32_t word = (colorB << 16) | (colorA << 1) | (mode ? 1u : 0u);
    for (int i = 0; i < 4; ++i)
    {
        block[i] = static_cast<uint8_t>(modulation >> (8 * i));
        block[4 + i] = static_cast<uint8_t>(word >> (8 * i));
    }
}

int Widen5(int v)
{
    return (v << 3) | (v >> 2);
}

TEST(TextureBlockDecoders, PVRTCBlockMortonOrder)
{
    // by bit k at 2k, bx bit k at 2k + 1; the larger dimension's high bits
    // above.
    EXPECT_EQ(0u, GetPVRTCBlockIndex(0, 0, 2, 2));
    EXPECT_EQ(1u, GetPVRTCBlockIndex(0, 1, 2, 2));
    EXPECT_EQ(2u, GetPVRTCBlockIndex(1, 0, 2, 2));
    EXPECT_EQ(3u, GetPVRTCBlockIndex(1, 1, 2, 2));
    EXPECT_EQ(4u + 2u, GetPVRTCBlockIndex(3, 0, 4, 2));
    EXPECT_EQ(4u + 1u, GetPVRTCBlockIndex(0, 3, 2, 8));
}

struct PVRTCWindowCase
{
    int width;
    int height;
    bool twoBits;
};

TEST(TextureBlockDecoders, PVRTCWindowsWrapOntoTheFourBlocks)
{
    // Blocks (0,0), (0,1), (1,0), (1,1) (Morton 0, 1, 2, 3) with colour A
    // reds 4, 8, 16, 31 and modulation 0: a pixel is the bilinear mix of
    // colour A over its window.
    const int reds[2][2] = {{4, 16}, {8, 31}}; // [by][bx]
    const PVRTCWindowCase cases[] = {{8, 8, false}, {16, 8, true}, {8, 4, true}};
    for (const PVRTCWindowCase& c : cases)
    {
        uint8_t source[32];
        for (int by = 0; by < 2; ++by)
            for (int bx = 0; bx < 2; ++bx)
                StorePVRTCBlock(source + GetPVRTCBlockIndex(bx, by, 2, 2) * 8, reds[by][bx], 0, 0, false);
        std::vector<uint8_t> destination(static_cast<size_t>(c.width * c.height * 4) + 64, 0xEE);
        ASSERT_TRUE(DecodeCompressedImage(c.twoBits ? kTexFormatPVRTC_RGB2 : kTexFormatPVRTC_RGB4, kTexFormatRGBA32, c.width, c.height, source,
                                          c.width, c.height, destination.data()));
        const int blockWidth = c.twoBits ? 8 : 4;
        const int gridWidth = 2 * blockWidth;
        const int gridHeight = 8;
        const int scale = blockWidth * 4;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
            {
                const int u = (x - blockWidth / 2 + gridWidth) % gridWidth;
                const int v = (y - 2 + gridHeight) % gridHeight;
                const int wx = u / blockWidth, fx = u % blockWidth, wy = v / 4, fy = v % 4;
                const int tl = reds[wy][wx], tr = reds[wy][(wx + 1) % 2], bl = reds[(wy + 1) % 2][wx], br = reds[(wy + 1) % 2][(wx + 1) % 2];
                const int mixed = (tl * (blockWidth - fx) + tr * fx) * (4 - fy) + (bl * (blockWidth - fx) + br * fx) * fy;
                const int red = mixed * 8 / scale + mixed / (4 * scale);
                const uint8_t* p = destination.data() + (y * c.width + x) * 4;
                ASSERT_EQ((Rgba{red, 0, 0, 255}), (Rgba{p[0], p[1], p[2], p[3]})) << c.width << "x" << c.height << " " << x << "," << y;
            }
        // At the window's origin a pixel is exactly its block's colour.
        const uint8_t* atBlock11 = destination.data() + ((2 + 4) * c.width + blockWidth / 2 + blockWidth) * 4;
        if (c.height == 8)
        {
            EXPECT_EQ(Widen5(31), atBlock11[0]);
        }
        for (size_t i = static_cast<size_t>(c.width * c.height * 4); i < destination.size(); ++i)
            ASSERT_EQ(0xEE, destination[i]);
    }
}

TEST(TextureBlockDecoders, PVRTCPunchThroughIndexTwoIsHalfwayAndTransparent)
{
    // Every block: colour A red 6, colour B red 30, mode flag set, every
    // pixel index 2 (0b10 repeated).
    uint8_t source[32];
    for (int i = 0; i < 4; ++i)
        StorePVRTCBlock(source + i * 8, 6, 30, 0xAAAAAAAAu, true);
    uint8_t destination[8 * 8 * 4];
    ASSERT_TRUE(DecodeCompressedImage(kTexFormatPVRTC_RGBA4, kTexFormatRGBA32, 8, 8, source, 8, 8, destination));
    const int a = Widen5(6), b = Widen5(30);
    for (int i = 0; i < 64; ++i)
    {
        EXPECT_EQ((a + b) / 2, destination[4 * i]);
        EXPECT_EQ(0, destination[4 * i + 3]);
    }
}

TEST(TextureBlockDecoders, PVRTCTwoBitsInterpolatedModeFillsTheCheckerboard)
{
    // 2 bpp with the mode flag set and bit 0 clear: the stored values are
    // read as 2-bit weights of the pixels whose x + y is even, the others
    // the rounded mean of their four neighbours. Bit 0 clear picks the
    // four-neighbour mean and bit 1 is moved to bit 0, so every stored value
    // is 3 (weight 8) and every pixel, stored or not, takes colour B.
    uint8_t source[32];
    for (int i = 0; i < 4; ++i)
        StorePVRTCBlock(source + i * 8, 0, 31, 0xFFFFFFFEu, true);
    uint8_t destination[16 * 8 * 4];
    ASSERT_TRUE(DecodeCompressedImage(kTexFormatPVRTC_RGB2, kTexFormatRGBA32, 16, 8, source, 16, 8, destination));
    for (int i = 0; i < 16 * 8; ++i)
        ASSERT_EQ(Widen5(31), destination[4 * i]) << i;
}
} // namespace
