/*
 * Pins down the conversion between 32-bit floats and 16-bit halves, first one value at a time and
 * then over arrays. The scalar tests fix exact bit patterns for rounding, overflow, denormals and
 * NaNs, and walk through every half. The array tests then run each available converter over the
 * same kinds of input and demand identical bits. Their expected floats come from an integer-only
 * reference and their expected halves from FloatToHalf, so a failing scalar test should be settled
 * first.
 */
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#if defined(__x86_64__)
#include <pmmintrin.h>
#endif

#include "Runtime/Math/Half.h"

namespace
{
float FromBits(uint32_t bits)
{
    return std::bit_cast<float>(bits);
}

// The earlier out-of-line conversion, kept as the reference the inline one and
// the array forms must match.
float ReferenceHalfToFloat(uint16_t half)
{
    const uint32_t sign = static_cast<uint32_t>(half & 0x8000u) << 16;
    const uint32_t exponent = (half >> 10) & 0x1Fu;
    uint32_t mantissa = half & 0x3FFu;
    // Infinity and NaN share the top exponent. The payload moves up 13 bits unchanged, so a NaN
    // whose quiet bit is clear keeps it clear.
    if (exponent == 0x1Fu)
        return FromBits(sign | 0x7F800000u | (mantissa << 13));
    // The exponent bias goes from 15 to 127, hence the 112. For 0x3C00 the exponent is 15, 15 +
    // 112 = 127, and the result is 1.0.
    if (exponent != 0)
        return FromBits(sign | ((exponent + 112u) << 23) | (mantissa << 13));
    if (mantissa == 0)
        return FromBits(sign);
    // A denormal half has no implicit leading one, so the mantissa is shifted until bit 10 is set
    // and the exponent drops by one each time. For 0x0001, ten shifts give 113 - 10 = 103, which
    // is 2^-24. Zero has to be returned before this point, or the loop would never end.
    uint32_t floatExponent = 113;
    while ((mantissa & 0x400u) == 0)
    {
        mantissa <<= 1;
        --floatExponent;
    }
    return FromBits(sign | (floatExponent << 23) | ((mantissa & 0x3FFu) << 13));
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
    // Each NaN result has bit 8 set. Without it 0x7F800001, whose payload lies wholly in the 13
    // dropped bits, would turn into 0x7C00, which is infinity.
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
    // The index is the float's biased exponent; an entry holds the shift in its upper 16 bits and
    // the base below. The base is twice the half's bits, which leaves one extra low bit for
    // rounding: 2^-15 is the half 0x0200 and its base is 0x0400, while 2^-25, half of the smallest
    // denormal, has base 1.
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
    // Consecutive bit patterns are consecutive values, even across the step from denormal to
    // normal. The loop stops short of 0x7BFF so that h + 1 is still finite; beyond it the midpoint
    // with infinity would mean nothing.
    for (uint32_t h = 0; h < 0x7BFF; ++h)
    {
        for (uint16_t sign : {uint16_t(0), uint16_t(0x8000)})
        {
            const float low = HalfToFloat(static_cast<uint16_t>(h | sign));
            const float high = HalfToFloat(static_cast<uint16_t>((h + 1) | sign));
            const float mid = (low + high) * 0.5f; // exact: halves carry 11 significant bits
            ASSERT_EQ(FloatToHalf(mid), static_cast<uint16_t>((h + 1) | sign)) << std::hex << h;
            // Stepping towards zero makes the magnitude smaller for either sign, so one call
            // serves both.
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
    // Compared as bits because -0.0f == 0.0f holds, and a lost sign would go unnoticed.
    EXPECT_EQ(std::bit_cast<uint32_t>(HalfToFloat(0x8000)), 0x80000000u);
    // A NaN never equals itself, so this one is compared as bits too. The payload 0x201 shifted up
    // by 13 is 0x402000, and with the exponent bits that makes 0x7FC02000.
    EXPECT_EQ(std::bit_cast<uint32_t>(HalfToFloat(0x7E01)), 0x7FC02000u);

    // The counter is wider than a half because a 16-bit one would wrap at 0xFFFF and loop for
    // ever.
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

namespace
{
// Float patterns where conversions go wrong: at every exponent and both signs,
// mantissas around each rounding point (ties, one either side, all ones, zero)
// and every NaN class; then a strided sweep of all patterns and random ones.
// The length leaves a tail that no group of eight covers.
std::vector<float> HalfConversionInputs()
{
    std::vector<uint32_t> patterns;
    // A normal result drops 13 mantissa bits, so 0x1000 is its tie. A denormal result drops more,
    // and the shifts move the same patterns up to meet its rounding point. This makes 2 * 256 * 17
    // * 12 = 104448 patterns, some of them repeated.
    for (uint32_t sign : {0u, 0x80000000u})
        for (uint32_t exponent = 0; exponent < 256; ++exponent)
            for (uint32_t low : {0x0u, 0x1u, 0xFFFu, 0x1000u, 0x1001u, 0x1FFFu, 0x2000u, 0x3000u, 0x7FFFFu, 0x80000u, 0x80001u, 0x400000u,
                                 0x400001u, 0x7FFFFFu, 0x7FE000u, 0x7FF000u, 0x7FEFFFu})
                for (uint32_t shift = 0; shift < 12; ++shift)
                    patterns.push_back(sign | (exponent << 23) | ((low << shift) & 0x7FFFFFu));
    // A 64-bit counter can pass 0xFFFFFFFF and end the loop; a 32-bit one would wrap round.
    for (uint64_t bits = 0; bits <= 0xFFFFFFFFull; bits += 0x3F1Bu)
        patterns.push_back(static_cast<uint32_t>(bits));
    // The fixed seed gives the same words in every run, so a failure can be reproduced.
    std::mt19937 random(5);
    for (int i = 0; i < 200000; ++i)
        patterns.push_back(static_cast<uint32_t>(random()));
    // Rounds the length down to a multiple of eight and adds five. When fewer than five patterns
    // were left over, resize fills up with zero patterns.
    patterns.resize(patterns.size() / 8 * 8 + 5);
    std::vector<float> inputs(patterns.size());
    for (size_t i = 0; i < patterns.size(); ++i)
        inputs[i] = FromBits(patterns[i]);
    return inputs;
}

std::vector<const HalfArrayConverters*> AllHalfArrayConverters()
{
    // The scalar form and the chosen one go in without a null check, while the other two getters
    // may return null and are then skipped. The chosen form can also turn up again among those,
    // which merely repeats its checks.
    std::vector<const HalfArrayConverters*> forms = {&GetScalarHalfArrayConverters(), &GetHalfArrayConverters()};
    for (const HalfArrayConverters* form : {GetSSE2HalfArrayConverters(), GetF16CHalfArrayConverters()})
        if (form != nullptr)
            forms.push_back(form);
    return forms;
}

void ExpectArraysMatchTheScalarConversion()
{
    // The index wraps in the cast, so the seven extra elements are the halves 0 to 6 again. They
    // give this direction a tail as well: 65543 leaves 7 when divided by eight.
    std::vector<uint16_t> halves(65536 + 7);
    for (size_t i = 0; i < halves.size(); ++i)
        halves[i] = static_cast<uint16_t>(i);
    const std::vector<float> inputs = HalfConversionInputs();
    for (const HalfArrayConverters* form : AllHalfArrayConverters())
    {
        std::vector<float> floats(halves.size());
        form->halvesToFloats(halves.data(), floats.data(), halves.size());
        // Bits are compared, not values, so that NaN payloads and the sign of zero count.
        for (size_t i = 0; i < halves.size(); ++i)
            ASSERT_EQ(std::bit_cast<uint32_t>(floats[i]), std::bit_cast<uint32_t>(ReferenceHalfToFloat(halves[i]))) << std::hex << halves[i];

        std::vector<uint16_t> converted(inputs.size());
        form->floatsToHalves(inputs.data(), converted.data(), inputs.size());
        for (size_t i = 0; i < inputs.size(); ++i)
            ASSERT_EQ(converted[i], FloatToHalf(inputs[i])) << std::hex << std::bit_cast<uint32_t>(inputs[i]);

        // A count of zero is a legal call with nothing to convert, so no result is compared after
        // it.
        form->floatsToHalves(inputs.data(), converted.data(), 0);
        form->halvesToFloats(halves.data(), floats.data(), 0);
    }
}
} // namespace

TEST(HalfToFloat, MatchesTheReferenceForEveryHalf)
{
    for (uint32_t h = 0; h <= 0xFFFF; ++h)
        ASSERT_EQ(std::bit_cast<uint32_t>(HalfToFloat(static_cast<uint16_t>(h))),
                  std::bit_cast<uint32_t>(ReferenceHalfToFloat(static_cast<uint16_t>(h))))
            << std::hex << h;
}

// Every array form, the one chosen for this processor and each one it can run,
// against the scalar conversions: every half, and the floats above.
TEST(HalfArrays, BitExactWithTheScalarConversion)
{
    ExpectArraysMatchTheScalarConversion();
}

#if defined(__x86_64__)
// Code that flushes denormals or rounds downwards must get the same bits.
TEST(HalfArrays, BitExactWithDenormalsFlushedAndRoundingDown)
{
    // Holds the changed floating-point mode for the length of the test. The control register
    // belongs to the thread, so without the restore in the destructor later tests would inherit
    // the mode.
    struct FloatModeScope
    {
        // A member initializer runs before the constructor body, so this reads the register while
        // it is still unchanged.
        unsigned saved = _mm_getcsr();
        // The rounding mode is a two-bit field and has to be cleared before the new value is ORed
        // in. The two denormal flags can simply be set.
        FloatModeScope() { _mm_setcsr((saved & ~_MM_ROUND_MASK) | _MM_ROUND_DOWN | _MM_FLUSH_ZERO_ON | _MM_DENORMALS_ZERO_ON); }
        ~FloatModeScope() { _mm_setcsr(saved); }
    } scope;
    ExpectArraysMatchTheScalarConversion();
}
#endif
