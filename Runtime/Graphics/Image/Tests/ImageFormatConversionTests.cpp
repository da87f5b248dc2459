/*
 * Converts small rows of known pixels between numbered texture formats and compares the results
 * exactly with values worked out by hand. Most tests go through ConvertPixels, which sets up the
 * conversion table, asks for a path between two formats and runs one RowConversionJob along it, so
 * expected values stand in memory order. Others look at the table itself, at paths with a step in
 * between, and at the runner that shares a row between a vector and a per-pixel routine. The last
 * test compares those two kinds of routine on random rows, relying on the index order that the
 * first test verifies.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "Runtime/Graphics/Image/ImageFormatConversion.h"
#include "Runtime/Graphics/Image/PixelFormatDescription.h"
#include "Runtime/Math/Half.h"
#include "Runtime/Math/RGB9E5.h"

namespace
{
// The position in this list is the format's table index: 5 has index 0 and 22 has index 23. Tests
// turn loop counters into formats through it, so the order must match the table's.
const int kConvertible[24] = {5, 1001, 1, 7, 3, 1002, 2, 8, 1000, 13, 14, 4, 63, 62, 9, 18, 19, 23, 20, 6, 15, 16, 17, 22};

TextureFormat Fmt(int f)
{
    return static_cast<TextureFormat>(f);
}

int Bpp(int f)
{
    return GetPixelFormatDescription(Fmt(f)).bytesPerPixel;
}

// Converts `count` pixels through the path from s to d.
std::vector<uint8_t> ConvertPixels(int s, int d, const void* source, int count)
{
    // The table is set up before any lookup, and repeating the call here lets each test run alone
    // or in any order.
    EnsureFormatConversions();
    ConversionPath path = BuildConversionPath(Fmt(s), Fmt(d));
    EXPECT_TRUE(path.IsUsable()) << s << " -> " << d;
    // The 16 spare bytes give a routine room to store past the last pixel and are cut off before
    // the result is returned. The 0xCD fill makes a pixel that was left unwritten stand out.
    std::vector<uint8_t> out(static_cast<size_t>(count) * Bpp(d) + 16, 0xCD);
    RowConversionJob job;
    job.source = source;
    job.destination = out.data();
    job.sourceBytesPerPixel = static_cast<uint8_t>(Bpp(s));
    job.destinationBytesPerPixel = static_cast<uint8_t>(Bpp(d));
    job.count = static_cast<uint64_t>(count);
    // EXPECT_TRUE records a failure without returning, so an unusable path has to be skipped here;
    // the result is then all 0xCD.
    if (path.IsUsable())
        path.ConvertRow(job);
    out.resize(static_cast<size_t>(count) * Bpp(d));
    return out;
}

template <typename T>
std::vector<uint8_t> Bytes(std::initializer_list<T> values)
{
    std::vector<uint8_t> out(values.size() * sizeof(T));
    std::memcpy(out.data(), values.begin(), out.size());
    return out;
}

// Reads the bytes as values of T by copying, which avoids alignment and aliasing trouble. Bytes
// beyond the last whole T are dropped.
template <typename T>
std::vector<T> As(const std::vector<uint8_t>& bytes)
{
    std::vector<T> out(bytes.size() / sizeof(T));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(T));
    return out;
}

TEST(ImageFormatConversion, TableHasTheDirectPairsAndEveryPairAPath)
{
    EnsureFormatConversions();
    // There are 24 x 23 = 552 ordered pairs of different formats, so most of the paths checked
    // below cannot be direct.
    EXPECT_EQ(CountDirectFormatConversions(), 129);
    for (int i = 0; i < 24; ++i)
    {
        EXPECT_EQ(GetFormatConversionIndex(Fmt(kConvertible[i])), i);
        for (int j = 0; j < 24; ++j)
        {
            if (i == j)
                continue;
            EXPECT_TRUE(BuildConversionPath(Fmt(kConvertible[i]), Fmt(kConvertible[j])).IsUsable()) << kConvertible[i] << " -> " << kConvertible[j];
        }
    }
    // Formats outside the table give -1, including a negative value and 1003, which lies just past
    // the highest listed format.
    for (int f : {0, 10, 12, 21, 24, 61, 64, 66, 999, 1003, -1})
        EXPECT_EQ(GetFormatConversionIndex(Fmt(f)), -1) << f;
    EXPECT_FALSE(GetFormatConversion(kTexFormatYUY2, kTexFormatARGB32));
    EXPECT_FALSE(BuildConversionPath(kTexFormatYUY2, kTexFormatARGB32).IsUsable());
    EXPECT_FALSE(BuildConversionPath(kTexFormatDXT5, kTexFormatARGB32).IsUsable());
    EXPECT_FALSE(BuildConversionPath(kTexFormatARGB32, kTexFormatDXT1).IsUsable());
    // This pair has no single routine, which is why later tests use it to exercise the
    // intermediate row.
    EXPECT_TRUE(BuildConversionPath(kTexFormatARGB4444, kTexFormatRGBA32).IsTwoStep());
}

TEST(ImageFormatConversion, FloatImageFormats)
{
    for (int f = 0; f <= 1002; ++f)
    {
        // The loop also runs over the unused numbers between the low formats and 1000, which must
        // count as not float.
        const bool expected = f == 6 || (f >= 15 && f <= 20) || f == 22 || f == 23;
        EXPECT_EQ(IsFloatImageFormat(Fmt(f)), expected) << f;
    }
}

TEST(ImageFormatConversion, ChannelMappingAndMissingChannels)
{
    const std::vector<uint8_t> argb = {10, 20, 30, 40};
    // Format 5 stores A, R, G, B, so 10 is the alpha. It moves to the end for 4 and 14 and stays
    // first for 1000.
    EXPECT_EQ(ConvertPixels(5, 4, argb.data(), 1), (std::vector<uint8_t>{20, 30, 40, 10}));
    EXPECT_EQ(ConvertPixels(5, 14, argb.data(), 1), (std::vector<uint8_t>{40, 30, 20, 10}));
    EXPECT_EQ(ConvertPixels(5, 1000, argb.data(), 1), (std::vector<uint8_t>{10, 40, 30, 20}));
    const uint8_t seven = 7;
    // Channels the source lacks become 255, colour as well as alpha: only red receives the 7.
    EXPECT_EQ(ConvertPixels(63, 5, &seven, 1), (std::vector<uint8_t>{255, 7, 255, 255}));
    // Alpha8 is the exception: black with its alpha.
    EXPECT_EQ(ConvertPixels(1, 5, &seven, 1), (std::vector<uint8_t>{7, 0, 0, 0}));
    const uint8_t rg[2] = {9, 8};
    EXPECT_EQ(ConvertPixels(62, 5, rg, 1), (std::vector<uint8_t>{255, 9, 8, 255}));
    const float r = 0.25f;
    EXPECT_EQ(As<float>(ConvertPixels(18, 20, &r, 1)), (std::vector<float>{0.25f, 1.0f, 1.0f, 1.0f}));
    // As halves, 0x3400 is 0.25 and 0x3C00 is 1.0, so missing channels are filled with one here
    // too.
    EXPECT_EQ(As<uint16_t>(ConvertPixels(18, 17, &r, 1)), (std::vector<uint16_t>{0x3400, 0x3C00, 0x3C00, 0x3C00}));
}

TEST(ImageFormatConversion, WideningAndNarrowing)
{
    const uint16_t white565 = 0xFFFF;
    // Full-scale channels must reach 255. Shifting alone would turn the 5-bit 31 into 248.
    EXPECT_EQ(ConvertPixels(7, 5, &white565, 1), (std::vector<uint8_t>{255, 255, 255, 255}));
    EXPECT_EQ(ConvertPixels(7, 3, &white565, 1), (std::vector<uint8_t>{255, 255, 255}));
    // 5 bits 0b10000 -> 0b10000100, 6 bits 0b100000 -> 0b10000010.
    const uint16_t mid565 = (16 << 11) | (32 << 5) | 16;
    EXPECT_EQ(ConvertPixels(7, 5, &mid565, 1), (std::vector<uint8_t>{255, 132, 130, 132}));
    // 4 bits replicate into 5 and 6: A 15, R 9, G 5, B 3 -> R 0b10011, G 0b010101, B 0b00110.
    const uint16_t argb4444 = 0xF953;
    EXPECT_EQ(As<uint16_t>(ConvertPixels(2, 7, &argb4444, 1))[0], (0b10011 << 11) | (0b010101 << 5) | 0b00110);
    // Repeating a nibble multiplies it by 17: 15, 9, 5 and 3 give 255, 153, 85 and 51.
    EXPECT_EQ(ConvertPixels(2, 5, &argb4444, 1), (std::vector<uint8_t>{255, 153, 85, 51}));
    const uint16_t alphaSet = 0x8000 | (1 << 10);
    // The single alpha bit widens to 255. Red 0b00001 becomes 0b00001000 = 8, because the top bits
    // repeated below it are zero.
    EXPECT_EQ(ConvertPixels(1002, 5, &alphaSet, 1), (std::vector<uint8_t>{255, 8, 0, 0}));
    // Narrowing truncates.
    const std::vector<uint8_t> argb = {0x9F, 0xFF, 0x07, 0x80};
    // Red 0xFF >> 3 = 0x1F, green 0x07 >> 2 = 1 and blue 0x80 >> 3 = 0x10; the alpha has no place
    // to go.
    EXPECT_EQ(As<uint16_t>(ConvertPixels(5, 7, argb.data(), 1))[0], (0x1F << 11) | (0x01 << 5) | 0x10);
    EXPECT_EQ(As<uint16_t>(ConvertPixels(5, 2, argb.data(), 1))[0], 0x9F08);
    // Alpha 0x9F has its top bit set and so sets the one alpha bit. Green 0x07 loses all its set
    // bits in the shift by 3.
    EXPECT_EQ(As<uint16_t>(ConvertPixels(5, 1002, argb.data(), 1))[0], 0x8000 | (0x1F << 10) | (0 << 5) | 0x10);
    // Red 0xFF has to fill both bytes; a plain shift by 8 would give 0xFF00 and fall short of full
    // scale.
    EXPECT_EQ(As<uint16_t>(ConvertPixels(5, 9, argb.data(), 1))[0], 0xFFFF);
    const uint16_t r16 = 0x12FF;
    // Only the high byte is kept. Rounding 0x12FF would have given 0x13.
    EXPECT_EQ(ConvertPixels(9, 5, &r16, 1), (std::vector<uint8_t>{255, 0x12, 255, 255}));
}

TEST(ImageFormatConversion, Luminance)
{
    const std::vector<uint8_t> white = {255, 255, 255, 255};
    // Each product is truncated before the sum: 76 + 149 + 29 = 254, so white does not reach 255.
    EXPECT_EQ(ConvertPixels(5, 1001, white.data(), 1)[0], 254);
    const std::vector<uint8_t> colour = {0, 100, 200, 50};
    // trunc(100 x 0.299) + trunc(200 x 0.587) + trunc(50 x 0.114) = 29 + 117 + 5.
    EXPECT_EQ(ConvertPixels(5, 1001, colour.data(), 1)[0], 151);
    const uint8_t l = 0xB7;
    EXPECT_EQ(ConvertPixels(1001, 5, &l, 1), (std::vector<uint8_t>{255, 0xB7, 0xB7, 0xB7}));
    // 0xB7 is 183, which gives 22 in the 5-bit channels and 45 in the 6-bit one.
    EXPECT_EQ(As<uint16_t>(ConvertPixels(1001, 7, &l, 1))[0], ((0xB7 >> 3) << 11) | ((0xB7 >> 2) << 5) | (0xB7 >> 3));
    EXPECT_EQ(As<uint16_t>(ConvertPixels(1001, 2, &l, 1))[0], 0xFBBB);
    const uint16_t white565 = 0xFFFF;
    // The same 254 shows that the 565 channels are weighted as 255. Unreplicated values of 248
    // would give 74 + 145 + 28 = 247.
    EXPECT_EQ(ConvertPixels(7, 1001, &white565, 1)[0], 254);
}

TEST(ImageFormatConversion, FloatToBytesClampsRoundsAndDropsNaN)
{
    const float values[4] = {-0.5f, 0.5f, 2.0f, std::numeric_limits<float>::quiet_NaN()};
    // 0.5 x 255 = 127.5 rounds up to 128. NaN must end as 0, since converting it straight to an
    // integer is undefined in C++.
    EXPECT_EQ(ConvertPixels(18, 63, values, 4), (std::vector<uint8_t>{0, 128, 255, 0}));
    const float rgba[4] = {0.2f, 1.0f, -1.0f, 0.998f};
    // The alpha comes first in the output: 0.998 x 255 = 254.49 rounds to 254, and 0.2 x 255 gives
    // 51.
    EXPECT_EQ(ConvertPixels(20, 5, rgba, 1), (std::vector<uint8_t>{254, 51, 255, 0}));
    const uint8_t bytes[4] = {0, 1, 128, 255};
    const std::vector<float> asFloat = As<float>(ConvertPixels(5, 6, bytes, 1));
    EXPECT_EQ(asFloat[0], 0.0f);
    // The comparison is exact, so the expected value uses the same multiplication by a rounded
    // constant; dividing by 255 could differ in the last bit.
    EXPECT_EQ(asFloat[1], 1.0f * 0.003921569f);
    EXPECT_EQ(asFloat[2], 128.0f * 0.003921569f);
    EXPECT_EQ(asFloat[3], 255.0f * 0.003921569f);
}

TEST(ImageFormatConversion, HalfFloats)
{
    // Exact half to float: signed zero, a subnormal, infinity, a NaN payload.
    const uint16_t halves[4] = {0x8000, 0x0001, 0x7C00, 0x7E01};
    const std::vector<uint32_t> floats = As<uint32_t>(ConvertPixels(17, 20, halves, 1));
    EXPECT_EQ(floats[0], 0x80000000u);
    // 0x0001 is the smallest subnormal half, 2^-24, which is a normal number as a float.
    EXPECT_EQ(std::bit_cast<float>(floats[1]), std::ldexp(1.0f, -24));
    EXPECT_EQ(floats[2], 0x7F800000u);
    // The 10-bit payload 0x201 moves up by 13 bits to 0x402000 below the all-ones exponent.
    EXPECT_EQ(floats[3], 0x7FC02000u);
    // Float to half: ties away from zero, subnormals, overflow, tiny values, NaN payload.
    const float in[4] = {1.0f + std::ldexp(1.0f, -11), std::ldexp(1.0f, -24), 65520.0f, std::ldexp(1.0f, -26)};
    // 1 + 2^-11 lies halfway between 0x3C00 and 0x3C01 and goes up, where ties to even would give
    // 0x3C00. 65520 lies halfway between the largest half, 65504, and 65536, and becomes infinity.
    // 2^-26 is a quarter of the smallest subnormal and becomes zero.
    EXPECT_EQ(As<uint16_t>(ConvertPixels(20, 17, in, 1)), (std::vector<uint16_t>{0x3C01, 0x0001, 0x7C00, 0x0000}));
    const float nan = std::bit_cast<float>(0xFFC00001u);
    EXPECT_EQ(As<uint16_t>(ConvertPixels(18, 15, &nan, 1))[0], 0xFF00);
    // Starting two halves in makes the infinity 0x7C00 the source pixel; it clamps to 255.
    EXPECT_EQ(ConvertPixels(15, 63, halves + 2, 1)[0], 255);
}

TEST(ImageFormatConversion, SharedExponentAndOwnRules)
{
    const float rgba[4] = {1.0f, 0.5f, 0.25f, 0.75f};
    uint32_t expected;
    EncodeRGB9E5(1.0f, 0.5f, 0.25f, &expected);
    const uint32_t word = As<uint32_t>(ConvertPixels(20, 22, rgba, 1))[0];
    EXPECT_EQ(word, expected);
    // These powers of two survive the shared exponent exactly. The alpha 0.75 had no place in the
    // word and comes back as 1.
    EXPECT_EQ(As<float>(ConvertPixels(22, 20, &word, 1)), (std::vector<float>{1.0f, 0.5f, 0.25f, 1.0f}));
    // ARGB32 to 22 divides by 255.
    const uint8_t argb[4] = {0, 255, 51, 0};
    EncodeRGB9E5(1.0f, 51 / 255.0f, 0.0f, &expected);
    EXPECT_EQ(As<uint32_t>(ConvertPixels(5, 22, argb, 1))[0], expected);
    // 9 to 6: every float is v / 65535; 6 to 9 takes the alpha.
    const uint16_t r16 = 32768;
    const float v = 32768.0f / 65535.0f;
    EXPECT_EQ(As<float>(ConvertPixels(9, 6, &r16, 1)), (std::vector<float>{v, v, v, v}));
    const float argbFloat[4][4] = {{0.5f, 0, 0, 0}, {2.0f, 0, 0, 0}, {-1.0f, 0, 0, 0}, {std::numeric_limits<float>::quiet_NaN(), 0, 0, 0}};
    // Unlike the conversion to bytes, this one truncates: 0.5 x 65535 = 32767.5 becomes 32767.
    // Values out of range clamp, and NaN gives 0.
    EXPECT_EQ(As<uint16_t>(ConvertPixels(6, 9, argbFloat, 4)), (std::vector<uint16_t>{32767, 65535, 0, 0}));
}

TEST(ImageFormatConversion, RGB9E5EncodingRules)
{
    float out[4];
    uint32_t word;
    EncodeRGB9E5(-1.0f, std::numeric_limits<float>::quiet_NaN(), 1e9f, &word);
    DecodeRGB9E5(word, out);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], 0.0f);
    // The largest encodable value is 511 x 128 = 65408, so 1e9 is clamped to it; negative and NaN
    // inputs are stored as zero.
    EXPECT_EQ(out[2], 65408.0f);
    EXPECT_EQ(out[3], 1.0f);
    // 511.9 rounds to 512 at exponent 8: the scale doubles.
    EncodeRGB9E5(511.9f, 0.0f, 0.0f, &word);
    DecodeRGB9E5(word, out);
    // Nine mantissa bits stop at 511, so the value is held as 256 with a step of 2.
    EXPECT_EQ(out[0], 512.0f);
    EncodeRGB9E5(0.0f, 0.0f, 0.0f, &word);
    EXPECT_EQ(word, 0u);
}

TEST(ImageFormatConversion, TwoStepPathsEqualTheStepsByHand)
{
    std::vector<uint16_t> pixels = {0xF953, 0x1234, 0xABCD};
    const std::vector<uint8_t> viaPath = ConvertPixels(2, 4, pixels.data(), 3);
    const std::vector<uint8_t> argb = ConvertPixels(2, 5, pixels.data(), 3);
    EXPECT_EQ(viaPath, ConvertPixels(5, 4, argb.data(), 3));

    const uint16_t halves[4] = {0x3C00, 0x3800, 0x3400, 0x3C00};
    // Without a direct routine for this pair the path has to pass through another format; the
    // comparison below shows that going through format 20 gives the same words.
    EXPECT_FALSE(GetFormatConversion(kTexFormatRGBAHalf, kTexFormatRGB9E5Float));
    const std::vector<uint8_t> viaFloat = ConvertPixels(17, 20, halves, 1);
    EXPECT_EQ(ConvertPixels(17, 22, halves, 1), ConvertPixels(20, 22, viaFloat.data(), 1));
}

TEST(ImageFormatConversion, ReserveTempKeepsAZeroedSparePixel)
{
    EnsureFormatConversions();
    ConversionPath path = BuildConversionPath(kTexFormatARGB4444, kTexFormatRGBA32);
    std::vector<uint16_t> source(5, 0xFFFF);
    std::vector<uint8_t> destination(5 * 4);
    RowConversionJob job;
    job.source = source.data();
    job.destination = destination.data();
    job.sourceBytesPerPixel = 2;
    job.destinationBytesPerPixel = 4;
    job.count = 5;
    path.ConvertRow(job);
    job.count = 3;
    path.ConvertRow(job); // reuses the larger row
    // The second run rewrites the first 12 bytes; the last 8 must still hold what the first run
    // wrote.
    EXPECT_EQ(destination, std::vector<uint8_t>(20, 255));
}

// Counting routines: how the runner splits a row.
struct RunnerCounts
{
    uint64_t vectorPixels = 0;
    uint64_t perPixelPixels = 0;
    int perPixelCalls = 0;
};
// Conversion routines are plain functions without a user pointer, so they report through this
// global. It must be reset before each case.
RunnerCounts g_RunnerCounts;

void CountVector(const RowConversionJob& job)
{
    g_RunnerCounts.vectorPixels += job.count;
}

void CountPerPixel(const RowConversionJob& job)
{
    g_RunnerCounts.perPixelPixels += job.count;
    ++g_RunnerCounts.perPixelCalls;
}

TEST(ImageFormatConversion, RunnerSplitsRowsByGroupAndMargin)
{
    struct Case
    {
        int group, margin, sourceBpp, destinationBpp;
        uint64_t count, vector, perPixel;
    };
    // Seven pixels in groups of 4 all go per pixel although one group would fit, while 8 all go to
    // the vector routine: two whole groups are the minimum. The margin holds back pixels at the
    // end, measured in bytes: 4 bytes of 3-byte pixels cost 2 pixels, so 9 leaves 7, too few, and
    // 12 leaves 10, of which 8 are taken. In each case the two shares add up to the count.
    const Case cases[] = {
        {4, 0, 4, 4, 7, 0, 7},  {4, 0, 4, 4, 8, 8, 0},   {4, 0, 4, 4, 11, 8, 3},   {4, 4, 3, 4, 9, 0, 9},
        {4, 4, 3, 4, 12, 8, 4}, {4, 8, 16, 4, 10, 8, 2}, {16, 0, 4, 1, 33, 32, 1}, {16, 0, 4, 1, 31, 0, 31},
        {4, 4, 3, 4, 2, 0, 2},
    };
    for (const Case& c : cases)
    {
        FormatConversionEntry entry;
        entry.perPixel = &CountPerPixel;
        entry.vector = &CountVector;
        entry.groupSize = static_cast<uint8_t>(c.group);
        entry.margin = static_cast<uint8_t>(c.margin);
        RowConversionJob job;
        // The counting conversions touch no pixel, but the runner steps into
        // the rows, which must be somewhere.
        static uint8_t rows[2][1024];
        job.source = rows[0];
        job.destination = rows[1];
        job.sourceBytesPerPixel = static_cast<uint8_t>(c.sourceBpp);
        job.destinationBytesPerPixel = static_cast<uint8_t>(c.destinationBpp);
        job.count = c.count;
        // Keeps new cases within the static rows; the largest one here needs 10 x 16 = 160 bytes.
        ASSERT_LE(uint64_t(c.count) * std::max(c.sourceBpp, c.destinationBpp), sizeof(rows[0]));
        g_RunnerCounts = {};
        RunVectorizedRowConversion(job, entry);
        EXPECT_EQ(g_RunnerCounts.vectorPixels, c.vector) << c.count;
        EXPECT_EQ(g_RunnerCounts.perPixelPixels, c.perPixel) << c.count;
    }
}

TEST(ImageFormatConversion, EveryVectorRoutineEqualsItsPerPixelRoutine)
{
    EnsureFormatConversions();
    // The fixed seed makes a failure repeatable.
    std::mt19937 random(1234);
    int routines = 0;
    for (int s = 0; s < 24; ++s)
    {
        for (int d = 0; d < 24; ++d)
        {
            const FormatConversionEntry& entry = GetFormatConversionEntry(s, d);
            if (!entry.vector)
                continue;
            ++routines;
            const int sf = kConvertible[s];
            const int df = kConvertible[d];
            // Lengths up to 40 cover rows too short for the vector routine, exact multiples and
            // leftovers, also for groups of 16, which start at 32 pixels.
            for (int length = 1; length <= 40; ++length)
            {
                std::vector<uint8_t> source(static_cast<size_t>(length) * Bpp(sf) + 16);
                for (uint8_t& b : source)
                    b = static_cast<uint8_t>(random());
                if (IsFloatImageFormat(Fmt(sf)))
                {
                    // Values around 0..1 with some outside, NaN and infinity.
                    std::uniform_real_distribution<float> value(-0.25f, 1.25f);
                    float* f = reinterpret_cast<float*>(source.data());
                    for (size_t i = 0; i < source.size() / 4; ++i)
                        f[i] = value(random);
                    // In the first float, so that even a row of one pixel meets a NaN.
                    f[0] = std::numeric_limits<float>::quiet_NaN();
                    if (length > 1)
                        f[5] = std::numeric_limits<float>::infinity();
                }
                const size_t outBytes = static_cast<size_t>(length) * Bpp(df);
                // Both buffers start with the same fill, so a pixel that only one routine writes
                // shows up as a difference. The spare bytes are cut off before comparing.
                std::vector<uint8_t> expected(outBytes + 16, 0x5A);
                std::vector<uint8_t> actual(outBytes + 16, 0x5A);
                RowConversionJob job;
                job.source = source.data();
                job.sourceBytesPerPixel = static_cast<uint8_t>(Bpp(sf));
                job.destinationBytesPerPixel = static_cast<uint8_t>(Bpp(df));
                job.count = static_cast<uint64_t>(length);
                job.destination = expected.data();
                entry.perPixel(job);
                job.destination = actual.data();
                // Goes through the public lookup rather than entry.vector, so short rows and
                // leftover pixels are handled as they are for callers.
                GetFormatConversion(Fmt(sf), Fmt(df))(job);
                actual.resize(outBytes);
                expected.resize(outBytes);
                EXPECT_EQ(actual, expected) << sf << " -> " << df << " length " << length;
            }
        }
    }
    // Keeps the test from passing with nothing compared, should the table lose its vector
    // routines.
    EXPECT_GE(routines, 18);
}
} // namespace
