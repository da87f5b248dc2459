#pragma once

#include <bit>
#include <cstddef>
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
inline constexpr FloatToHalfTable kFloatToHalfTable;

inline const FloatToHalfTable& GetFloatToHalfTable()
{
    return kFloatToHalfTable;
}

inline uint16_t FloatToHalf(float value)
{
    return kFloatToHalfTable.Convert(value);
}

// Exact: zeros keep their sign, subnormals are normalised, infinities and NaNs
// keep their class and payload.
inline float HalfToFloat(uint16_t half)
{
    const uint32_t sign = static_cast<uint32_t>(half & 0x8000u) << 16;
    const uint32_t exponent = (half >> 10) & 0x1Fu;
    const uint32_t mantissa = half & 0x3FFu;
    // Rebiased by 112, and once more for infinities and NaNs (exponent 31) to
    // reach 255.
    const uint32_t normal = ((exponent + 112u + ((exponent + 1u) >> 5) * 112u) << 23) | (mantissa << 13);
    // Zero and subnormals are mantissa x 2^-24: both steps exact in any
    // rounding mode, and the result is a normal float even when denormals
    // flush. Both forms are computed and masked, so that mixed data costs no
    // mispredicted branches.
    const uint32_t small = std::bit_cast<uint32_t>(static_cast<float>(mantissa) * 0x1p-24f);
    const uint32_t isSmall = 0u - static_cast<uint32_t>(exponent == 0);
    return std::bit_cast<float>(sign | (small & isSmall) | (normal & ~isSmall));
}

// Conversions of whole arrays, bit for bit the scalar ones above for every
// input (NaN payloads included). Source and destination must not overlap.
struct HalfArrayConverters
{
    void (*floatsToHalves)(const float* source, uint16_t* destination, size_t count);
    void (*halvesToFloats)(const uint16_t* source, float* destination, size_t count);
};

// The fastest forms this processor runs: F16C when it has it, else SSE2 on
// x86-64, else the scalar loops. Chosen once, on first use.
const HalfArrayConverters& GetHalfArrayConverters();
// Each form on its own, for tests and benchmarks; null when this build or
// processor lacks it.
const HalfArrayConverters& GetScalarHalfArrayConverters();
const HalfArrayConverters* GetSSE2HalfArrayConverters();
const HalfArrayConverters* GetF16CHalfArrayConverters();

inline void FloatToHalfArray(const float* source, uint16_t* destination, size_t count)
{
    GetHalfArrayConverters().floatsToHalves(source, destination, count);
}

inline void HalfToFloatArray(const uint16_t* source, float* destination, size_t count)
{
    GetHalfArrayConverters().halvesToFloats(source, destination, count);
}
