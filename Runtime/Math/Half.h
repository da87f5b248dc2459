#pragma once

#include <bit>
#include <cstdint>

// IEEE 754 half floats (binary16).
//
// Float to half goes through a 256-entry table indexed by the float's biased
// exponent. An entry's low 16 bits hold the half's exponent field shifted left
// by one (for results in the subnormal range: the leading mantissa bit, shifted
// left by one); bits 16-20 hold the right shift applied to the float's 23-bit
// mantissa. The extra low bit is the first dropped mantissa bit, so adding one
// before the final shift rounds the magnitude to nearest with ties away from
// zero. Magnitudes from 65520 up become infinity, below 2^-25 signed zero; a NaN
// keeps the top ten bits of its payload and gets mantissa bit 8 (0x100) set, so
// it stays a NaN.
class FloatToHalfTable
{
public:
    constexpr FloatToHalfTable() : m_Entries()
    {
        for (int e = 0; e < 256; ++e)
            m_Entries[e] = MakeEntry(e - 127);
    }

    uint32_t GetEntry(int biasedExponent) const { return m_Entries[biasedExponent]; }

    uint16_t Convert(float value) const
    {
        const uint32_t bits = std::bit_cast<uint32_t>(value);
        const uint32_t sign = (bits >> 16) & 0x8000u;
        const uint32_t exponent = (bits >> 23) & 0xFFu;
        const uint32_t mantissa = bits & 0x7FFFFFu;
        const uint32_t entry = m_Entries[exponent];
        const uint32_t v = (entry & 0xFFFFu) | (mantissa >> (entry >> 16));
        if (exponent == 0xFFu && mantissa != 0)
            return static_cast<uint16_t>(sign | ((v >> 1) & 0x7FFFu) | 0x100u);
        return static_cast<uint16_t>(sign | ((v + 1) >> 1));
    }

private:
    static constexpr uint32_t kShiftNormal = 12;
    static constexpr uint32_t kShiftDropAll = 24;

    static constexpr uint32_t MakeEntry(int exponent)
    {
        if (exponent < -25)
            return kShiftDropAll << 16;
        if (exponent <= -15)
            return (1u << (exponent + 25)) | (static_cast<uint32_t>(-exponent - 2) << 16);
        if (exponent <= 15)
            return (static_cast<uint32_t>(exponent + 15) << 11) | (kShiftNormal << 16);
        // Infinity and NaN keep the mantissa's top bits (used only by NaNs);
        // finite overflows drop the whole mantissa so that they round to infinity.
        if (exponent == 128)
            return 0xF800u | (kShiftNormal << 16);
        return 0xF800u | (kShiftDropAll << 16);
    }

    uint32_t m_Entries[256];
};

// The engine's one table, complete before any code runs.
const FloatToHalfTable& GetFloatToHalfTable();

uint16_t FloatToHalf(float value);
// Exact: zeros keep their sign, subnormals are normalised, infinities and NaNs
// keep their class and payload.
float HalfToFloat(uint16_t half);
