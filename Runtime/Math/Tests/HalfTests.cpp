#include <bit>
#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "Runtime/Math/Half.h"

namespace
{
float FromBits(uint32_t bits)
{
    return std::bit_cast<float>(bits);
}

struct HalfCase
{
    uint32_t floatBits;
    uint16_t half;
    const char* what;
};
} // namespace

TEST(FloatToHalf, RoundsTiesAwayFromZeroAndHandlesTheEdges)
{
    const HalfCase cases[] = {
        {0x3F800000u, 0x3C00, "1"},
        {0x3F801000u, 0x3C01, "1.00048828125 (a tie) rounds away from zero"},
        {0xBF801000u, 0xBC01, "-1.00048828125 rounds away from zero"},
        {0x3F803000u, 0x3C02, "1 + 3 * 2^-11 (a tie) rounds up, not to even"},
        {0x3F800FFFu, 0x3C00, "just below the tie rounds down"},
        {0x477FE000u, 0x7BFF, "65504, the largest half"},
        {0x477FEFFFu, 0x7BFF, "just below 65520"},
        {0x477FF000u, 0x7C00, "65520 overflows to infinity"},
        {0xC77FF000u, 0xFC00, "-65520"},
        {0x7F7FFFFFu, 0x7C00, "the largest float"},
        {0x7F800000u, 0x7C00, "+infinity"},
        {0xFF800000u, 0xFC00, "-infinity"},
        {0x7FC00000u, 0x7F00, "quiet NaN keeps its top payload bit"},
        {0xFFC00000u, 0xFF00, "negative NaN"},
        {0x7F800001u, 0x7D00, "NaN with only low payload bits stays a NaN"},
        {0x7F802000u, 0x7D01, "NaN payload bit 13 lands in half bit 0"},
        {0x00000000u, 0x0000, "zero"},
        {0x80000000u, 0x8000, "negative zero"},
        {0x00000001u, 0x0000, "a float denormal"},
        {0x33800000u, 0x0001, "2^-24, the smallest half denormal"},
        {0x33000000u, 0x0001, "2^-25 (a tie) rounds away from zero"},
        {0x32FFFFFFu, 0x0000, "just below 2^-25"},
        {0xB3000000u, 0x8001, "-2^-25"},
        {0x33C00000u, 0x0002, "1.5 * 2^-24 (a tie)"},
        {0x35800000u, 0x0010, "2^-20, a denormal"},
        {0x387FE000u, 0x0400, "2^-14 - 2^-25 rounds up into the normal range"},
        {0x38800000u, 0x0400, "2^-14, the smallest normal"},
    };
    for (const HalfCase& c : cases)
        EXPECT_EQ(FloatToHalf(FromBits(c.floatBits)), c.half) << c.what;
}

TEST(FloatToHalf, TableEntriesHoldBaseAndShift)
{
    const FloatToHalfTable& table = GetFloatToHalfTable();
    EXPECT_EQ(table.GetEntry(0), 24u << 16);                   // zero and float denormals
    EXPECT_EQ(table.GetEntry(101), 24u << 16);                 // 2^-26
    EXPECT_EQ(table.GetEntry(102), (23u << 16) | 0x0001u);     // 2^-25: leading bit below the half's last
    EXPECT_EQ(table.GetEntry(112), (13u << 16) | 0x0400u);     // 2^-15: largest denormal exponent
    EXPECT_EQ(table.GetEntry(113), (12u << 16) | (1u << 11));  // 2^-14: half exponent 1
    EXPECT_EQ(table.GetEntry(127), (12u << 16) | (15u << 11)); // 1
    EXPECT_EQ(table.GetEntry(142), (12u << 16) | (30u << 11)); // 2^15
    EXPECT_EQ(table.GetEntry(143), (24u << 16) | 0xF800u);     // overflow
    EXPECT_EQ(table.GetEntry(255), (12u << 16) | 0xF800u);     // infinity and NaN
}

// Every pair of neighbouring halves: the exact midpoint rounds to the larger
// magnitude, the float just below it to the smaller, for both signs.
TEST(FloatToHalf, EveryMidpointRoundsAwayFromZero)
{
    for (uint32_t h = 0; h < 0x7BFF; ++h)
    {
        for (uint16_t sign : {uint16_t(0), uint16_t(0x8000)})
        {
            const float low = HalfToFloat(static_cast<uint16_t>(h | sign));
            const float high = HalfToFloat(static_cast<uint16_t>((h + 1) | sign));
            const float mid = (low + high) * 0.5f; // exact: halves carry 11 significant bits
            ASSERT_EQ(FloatToHalf(mid), static_cast<uint16_t>((h + 1) | sign)) << std::hex << h;
            ASSERT_EQ(FloatToHalf(std::nextafter(mid, 0.0f)), static_cast<uint16_t>(h | sign)) << std::hex << h;
        }
    }
}

TEST(HalfToFloat, IsExactAndRoundTrips)
{
    EXPECT_EQ(HalfToFloat(0x0001), std::ldexp(1.0f, -24));
    EXPECT_EQ(HalfToFloat(0x03FF), std::ldexp(1023.0f, -24));
    EXPECT_EQ(HalfToFloat(0x0400), std::ldexp(1.0f, -14));
    EXPECT_EQ(HalfToFloat(0x3C00), 1.0f);
    EXPECT_EQ(HalfToFloat(0xC000), -2.0f);
    EXPECT_EQ(HalfToFloat(0x7BFF), 65504.0f);
    EXPECT_EQ(HalfToFloat(0x7C00), INFINITY);
    EXPECT_EQ(HalfToFloat(0xFC00), -INFINITY);
    EXPECT_EQ(std::bit_cast<uint32_t>(HalfToFloat(0x8000)), 0x80000000u);
    EXPECT_EQ(std::bit_cast<uint32_t>(HalfToFloat(0x7E01)), 0x7FC02000u);

    for (uint32_t h = 0; h <= 0xFFFF; ++h)
    {
        const uint16_t half = static_cast<uint16_t>(h);
        const bool isNaN = (half & 0x7C00) == 0x7C00 && (half & 0x03FF) != 0;
        // A NaN comes back with bit 8 set, its payload otherwise kept.
        const uint16_t expected = isNaN ? static_cast<uint16_t>(half | 0x100) : half;
        ASSERT_EQ(FloatToHalf(HalfToFloat(half)), expected) << std::hex << h;
        ASSERT_EQ(std::isnan(HalfToFloat(half)), isNaN) << std::hex << h;
    }
}
