/*
 * Pins down how ConvertVertexData turns vertex channels from one format and dimension into
 * another: rounding, clamping, default components, blend weight correction and the pairs it
 * refuses. Most tests go through Convert, which lays the source out as a single channel in stream
 * 0, runs the conversion into a zeroed target and returns the raw target bytes. As then
 * reinterprets those bytes as the type to compare. The tests of unsupported pairs open a
 * LogCapture before converting, because the logged message is the sign that a pair was rejected.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/Graphics/Mesh/VertexDataConversion.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Math/Half.h"

namespace
{
// One channel of `count` vertices, tightly packed in stream 0.
struct OneChannel
{
    // Value-initialised, so the channels other than the chosen one keep dimension 0 and the
    // streams other than 0 keep an empty mask.
    StreamInfo streams[kMaxVertexStreams]{};
    ChannelInfo channels[kVertexChannelCount]{};
    std::vector<uint8_t> bytes;

    OneChannel(int channel, int format, int dimension, uint32_t count)
    {
        channels[channel] = {0, 0, static_cast<uint8_t>(format), static_cast<uint8_t>(dimension)};
        // The stride is the size of the one channel, so it has to be computed after the channel
        // entry is filled in.
        const uint32_t stride = static_cast<uint32_t>(GetChannelSize(channels[channel]));
        streams[0] = {1u << channel, 0, stride};
        // Zero bytes matter on the target side: a component that the conversion leaves unwritten
        // reads as 0 in the checks.
        bytes.assign(size_t{stride} * count, 0);
    }
};

// The source pointer must supply count tightly packed vertices, since the copy length is the whole
// source buffer: sourceDimension components of sourceFormat per vertex. Both sides use the same
// channel index, because the conversion depends on the channel as well as on the formats, as the
// Position and BlendWeights tests show.
std::vector<uint8_t> Convert(int channel, int sourceFormat, int sourceDimension, const void* source, int targetFormat, int targetDimension,
                             uint32_t count = 1)
{
    OneChannel s(channel, sourceFormat, sourceDimension, count);
    std::memcpy(s.bytes.data(), source, s.bytes.size());
    OneChannel t(channel, targetFormat, targetDimension, count);
    ConvertVertexData(count, 1u << channel, s.streams, s.channels, s.bytes.data(), t.streams, t.channels, t.bytes.data());
    return t.bytes;
}

// Copying into a vector of T avoids reading the byte buffer through a pointer of another type.
// Trailing bytes that do not fill a whole T are dropped.
template <class T> std::vector<T> As(const std::vector<uint8_t>& bytes)
{
    std::vector<T> values(bytes.size() / sizeof(T));
    std::memcpy(values.data(), bytes.data(), values.size() * sizeof(T));
    return values;
}

// Normal is used because it gets neither the W default of Position nor the sum correction of
// BlendWeights, so the result shows the plain format conversion.
std::vector<uint8_t> FromFloat(int targetFormat, float value)
{
    return Convert(kVertexChannelNormal, kVertexFormatFloat, 1, &value, targetFormat, 1);
}
} // namespace

TEST(ConvertVertexData, FloatToBytes)
{
    struct Case
    {
        float value;
        int format;
        uint8_t expected;
    };
    // Values are clamped, scaled by 255 or 127 and rounded to nearest with halves going up: 0.5 *
    // 255 = 127.5 gives 128, while -0.5 * 127 = -63.5 gives -63, stored as 0xC1. The -63 / 127 row
    // must also give -63; adding 0.5 and truncating toward zero would turn it into -62. -1.5
    // clamps to -127 (0x81), not -128, and NaN becomes 0 for UNorm8.
    const Case cases[] = {
        {1.5f, kVertexFormatUNorm8, 255},
        {-0.2f, kVertexFormatUNorm8, 0},
        {0.5f, kVertexFormatUNorm8, 128},
        {0.5f, kVertexFormatColor, 128},
        {1.0f / 255, kVertexFormatColor, 1},
        {-0.5f, kVertexFormatSNorm8, 0xC1},
        {0.5f, kVertexFormatSNorm8, 64},
        {-1.5f, kVertexFormatSNorm8, 0x81},
        {2.0f, kVertexFormatSNorm8, 127},
        {-63.0f / 127, kVertexFormatSNorm8, 0xC1},
        {std::numeric_limits<float>::quiet_NaN(), kVertexFormatUNorm8, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FromFloat(c.format, c.value)[0], c.expected) << c.value << " to " << c.format;
}

TEST(ConvertVertexData, HalvesMatchTheEngineConversions)
{
    // The list covers the edges of the half range: 65504 is the largest finite half, 65520 lies
    // halfway to the next step above it, and 1e-7 and 6e-8 are in the subnormal range, whose
    // smallest value is about 5.96e-8.
    const float values[] = {0.0f,
                            -0.0f,
                            1.0f,
                            -2.5f,
                            65504.0f,
                            65520.0f,
                            1e-7f,
                            6e-8f,
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN()};
    for (float value : values)
    {
        const uint16_t half = As<uint16_t>(FromFloat(kVertexFormatFloat16, value))[0];
        EXPECT_EQ(half, FloatToHalf(value)) << value;
        const std::vector<uint8_t> back = Convert(kVertexChannelNormal, kVertexFormatFloat16, 1, &half, kVertexFormatFloat, 1);
        // Bit patterns are compared because NaN is unequal to itself and -0.0f compares equal to
        // 0.0f, so a float comparison would fail on the first and miss a lost sign on the second.
        EXPECT_EQ(std::bit_cast<uint32_t>(As<float>(back)[0]), std::bit_cast<uint32_t>(HalfToFloat(half))) << value;
    }
    const uint16_t nan = As<uint16_t>(FromFloat(kVertexFormatFloat16, std::numeric_limits<float>::quiet_NaN()))[0];
    // All exponent bits set and a nonzero mantissa mean NaN; without the second check an infinity
    // would pass.
    EXPECT_EQ(nan & 0x7C00, 0x7C00);
    EXPECT_NE(nan & 0x100, 0);
    EXPECT_EQ(As<uint16_t>(FromFloat(kVertexFormatFloat16, -0.0f))[0], 0x8000);

    // These halves are 0.5, -1 and the smallest subnormal, 2^-24. They give 127.5 rounded to 128,
    // -127 as 0x81, and 0.
    const uint16_t halves[] = {0x3800, 0xBC00, 0x0001};
    EXPECT_EQ(Convert(kVertexChannelNormal, kVertexFormatFloat16, 1, &halves[0], kVertexFormatUNorm8, 1)[0], 128);
    EXPECT_EQ(Convert(kVertexChannelNormal, kVertexFormatFloat16, 1, &halves[1], kVertexFormatSNorm8, 1)[0], 0x81);
    EXPECT_EQ(Convert(kVertexChannelNormal, kVertexFormatFloat16, 1, &halves[2], kVertexFormatColor, 1)[0], 0);
}

TEST(ConvertVertexData, BytesToFloatAndHalf)
{
    // The same four bytes are read as unsigned and signed: 51 / 255 is 0.2, 255 is 1.0 unsigned
    // but -1 / 127 signed, and 0x80 is -128 signed.
    const uint8_t bytes[4] = {0, 51, 255, 0x80};
    const std::vector<float> unorm = As<float>(Convert(kVertexChannelNormal, kVertexFormatUNorm8, 4, bytes, kVertexFormatFloat, 4));
    EXPECT_FLOAT_EQ(unorm[1], 0.2f);
    EXPECT_EQ(unorm[2], 1.0f);
    const std::vector<float> snorm = As<float>(Convert(kVertexChannelNormal, kVertexFormatSNorm8, 4, bytes, kVertexFormatFloat, 4));
    // The lowest signed byte is not clamped to -1 on the way out: -128 / 127 is about -1.00787.
    EXPECT_FLOAT_EQ(snorm[3], -128 * 0.007874016f);
    EXPECT_EQ(snorm[0], 0.0f);

    const std::vector<uint16_t> unormHalf =
        As<uint16_t>(Convert(kVertexChannelNormal, kVertexFormatColor, 4, bytes, kVertexFormatFloat16, 4));
    EXPECT_EQ(unormHalf[0], 0);
    EXPECT_EQ(unormHalf[2], 0x3C00);
    EXPECT_EQ(unormHalf[1], FloatToHalf(0.2f));
    const std::vector<uint16_t> snormHalf =
        As<uint16_t>(Convert(kVertexChannelNormal, kVertexFormatSNorm8, 4, bytes, kVertexFormatFloat16, 4));
    // The nearest half to -128 / 127 is -(1 + 8 / 1024), which is 0xBC08; a clamped result would
    // be 0xBC00.
    EXPECT_EQ(snormHalf[3], 0xBC08);
    EXPECT_EQ(snormHalf[2], FloatToHalf(-1.0f / 127));
}

TEST(ConvertVertexData, IntegerWideningAndNarrowing)
{
    // Integers convert by bit width and not by value range: narrowing keeps the low bits, so
    // 0x1234 becomes 0x34 without saturating, and widening extends by the signedness of the
    // source, so int8 -1 fills all 32 bits while uint8 255 stays 255.
    const uint16_t u16 = 0x1234;
    EXPECT_EQ(Convert(kVertexChannelBlendIndices, kVertexFormatUInt16, 1, &u16, kVertexFormatUInt8, 1)[0], 0x34);
    const int8_t minusOne = -1;
    EXPECT_EQ(As<uint32_t>(Convert(kVertexChannelBlendIndices, kVertexFormatSInt8, 1, &minusOne, kVertexFormatUInt32, 1))[0], 0xFFFFFFFFu);
    const uint8_t u8 = 255;
    EXPECT_EQ(As<int16_t>(Convert(kVertexChannelBlendIndices, kVertexFormatUInt8, 1, &u8, kVertexFormatSInt16, 1))[0], 255);
    const int32_t s32 = -70000;
    EXPECT_EQ(As<uint32_t>(Convert(kVertexChannelBlendIndices, kVertexFormatSInt32, 1, &s32, kVertexFormatUInt32, 1))[0],
              static_cast<uint32_t>(-70000));
    // The low 16 bits of -70000 are 0xEE90, which is -4464 as int16.
    EXPECT_EQ(As<int16_t>(Convert(kVertexChannelBlendIndices, kVertexFormatSInt32, 1, &s32, kVertexFormatSInt16, 1))[0],
              static_cast<int16_t>(-70000 & 0xFFFF));
    // Missing integer components are zero, even for Position.
    const uint8_t three[3] = {1, 2, 3};
    EXPECT_EQ(As<uint16_t>(Convert(kVertexChannelPosition, kVertexFormatUInt8, 3, three, kVertexFormatUInt16, 4)),
              (std::vector<uint16_t>{1, 2, 3, 0}));
}

TEST(ConvertVertexData, PositionWDefaultsToOneInEachTargetFormat)
{
    const float xyz[3] = {0.0f, 0.0f, 0.0f};
    const uint16_t hxyz[3] = {0, 0, 0};
    // Half to half is a same-format copy, so W stays at the zero of the target buffer; the next
    // line changes the format and gets 1.
    EXPECT_EQ(As<uint16_t>(Convert(kVertexChannelPosition, kVertexFormatFloat16, 3, hxyz, kVertexFormatFloat16, 4))[3], 0);
    EXPECT_EQ(As<float>(Convert(kVertexChannelPosition, kVertexFormatFloat16, 3, hxyz, kVertexFormatFloat, 4))[3], 1.0f);
    EXPECT_EQ(As<uint16_t>(Convert(kVertexChannelPosition, kVertexFormatFloat, 3, xyz, kVertexFormatFloat16, 4))[3], 0x3C00);
    // The default of one belongs to Position; the missing fourth component of a Normal is 0.
    EXPECT_EQ(As<uint16_t>(Convert(kVertexChannelNormal, kVertexFormatFloat, 3, xyz, kVertexFormatFloat16, 4))[3], 0);
    EXPECT_EQ(Convert(kVertexChannelPosition, kVertexFormatFloat, 3, xyz, kVertexFormatUNorm8, 4)[3], 255);
    EXPECT_EQ(Convert(kVertexChannelPosition, kVertexFormatFloat, 3, xyz, kVertexFormatColor, 4)[3], 255);
    EXPECT_EQ(Convert(kVertexChannelPosition, kVertexFormatFloat, 3, xyz, kVertexFormatSNorm8, 4)[3], 127);
    // The same-format copy writes no default.
    EXPECT_EQ(As<float>(Convert(kVertexChannelPosition, kVertexFormatFloat, 3, xyz, kVertexFormatFloat, 4))[3], 0.0f);
    // Dropped components: the first ones are kept.
    const float xyzw[4] = {1, 2, 3, 4};
    EXPECT_EQ(As<float>(Convert(kVertexChannelPosition, kVertexFormatFloat, 4, xyzw, kVertexFormatFloat, 2)), (std::vector<float>{1, 2}));
}

TEST(ConvertVertexData, BlendWeightFixUp)
{
    struct Case
    {
        uint8_t in[4];
        uint8_t out[4];
    };
    // The first row sums to 254 and the missing 1 goes to index 0; in the third row it goes to
    // index 1, so zero weights stay zero. An excess of 2 is taken as 1 from two nonzero weights:
    // {255, 2, 0, 0} becomes {254, 1, 0, 0}. The row summing to 250 is left alone, so a larger
    // shortfall is not treated as rounding error.
    const Case cases[] = {
        {{64, 64, 64, 62}, {65, 64, 64, 62}},   {{64, 64, 64, 65}, {64, 64, 63, 64}}, {{0, 127, 127, 0}, {0, 128, 127, 0}},
        {{100, 100, 50, 0}, {100, 100, 50, 0}}, {{255, 2, 0, 0}, {254, 1, 0, 0}},
    };
    for (const Case& c : cases)
    {
        // The same-format path and the converting path both fix up.
        EXPECT_EQ(Convert(kVertexChannelBlendWeights, kVertexFormatUNorm8, 4, c.in, kVertexFormatUNorm8, 4),
                  std::vector<uint8_t>(c.out, c.out + 4));
        float weights[4];
        for (int i = 0; i < 4; ++i)
            weights[i] = c.in[i] / 255.0f;
        EXPECT_EQ(Convert(kVertexChannelBlendWeights, kVertexFormatFloat, 4, weights, kVertexFormatUNorm8, 4),
                  std::vector<uint8_t>(c.out, c.out + 4));
    }
    // Weights into Color are not adjusted.
    const uint8_t low[4] = {64, 64, 64, 62};
    EXPECT_EQ(Convert(kVertexChannelBlendWeights, kVertexFormatColor, 4, low, kVertexFormatColor, 4), std::vector<uint8_t>(low, low + 4));
}

TEST(ConvertVertexData, UnsupportedPairLogsOncePerChannelAndSkipsIt)
{
    const uint32_t count = 3;
    // Two channels share stream 0: 4 bytes of UNorm16 x 2, then 4 bytes of UInt8 x 4. In the
    // target the first grows to 8 bytes of Float x 2, which moves the second to offset 8.
    StreamInfo sourceStreams[kMaxVertexStreams] = {{0b11, 0, 8}};
    ChannelInfo sourceChannels[kVertexChannelCount] = {{0, 0, kVertexFormatUNorm16, 2}, {0, 4, kVertexFormatUInt8, 4}};
    std::vector<uint8_t> source(count * 8, 0x11);
    StreamInfo targetStreams[kMaxVertexStreams] = {{0b11, 0, 12}};
    ChannelInfo targetChannels[kVertexChannelCount] = {{0, 0, kVertexFormatFloat, 2}, {0, 8, kVertexFormatUInt8, 4}};
    std::vector<uint8_t> target(count * 12, 0);

    LogCapture capture;
    ConvertVertexData(count, 0b11, sourceStreams, sourceChannels, source.data(), targetStreams, targetChannels, target.data());
    // Three vertices yield a single message, so the check is made per channel and not per vertex.
    EXPECT_EQ(capture.Messages(), (std::vector<std::string>{"Unsupported conversion of vertex data (format 5 to 0, dimensions 2 to 2)"}));
    for (uint32_t v = 0; v < count; ++v)
        for (int b = 0; b < 12; ++b)
            EXPECT_EQ(target[v * 12 + b], b < 8 ? 0 : 0x11) << v << "," << b;
}

TEST(ConvertVertexData, PairSupportTable)
{
    // Rows: source format; columns: target format; 1 = converts.
    const char* const kSupported[kVertexFormatCount] = {
        "1111100000000", // Float
        "1111100000000", // Float16
        "1110000000000", // Color
        "1101000000000", // UNorm8
        "1100100000000", // SNorm8
        "0000010000000", // UNorm16
        "0000001000000", // SNorm16
        "0000000111111", // UInt8
        "0000000111111", // SInt8
        "0000000111111", // UInt16
        "0000000111111", // SInt16
        "0000000111111", // UInt32
        "0000000111111", // SInt32
    };
    const uint8_t source[4] = {0, 0, 0, 0};
    for (int s = 0; s < kVertexFormatCount; ++s)
        for (int t = 0; t < kVertexFormatCount; ++t)
        {
            // A fresh capture for every pair keeps the message of one rejected pair from counting
            // against the next.
            LogCapture capture;
            Convert(kVertexChannelNormal, s, 1, source, t, 1);
            EXPECT_EQ(capture.Messages().empty(), kSupported[s][t] == '1') << s << " to " << t;
        }
}
