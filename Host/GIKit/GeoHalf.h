#pragma once

#include <bit>
#include <cstdint>

namespace Geo
{
// The kit's half floats (IEEE 754 binary16), as its albedo and emissive
// buffers hold them. Float to half rounds the magnitude to nearest with ties
// away from zero; magnitudes from 65520 up become infinity, below 2^-25
// signed zero; a NaN keeps the top ten bits of its payload with bit 8 (0x100)
// set, so it stays a NaN. The engine's own half floats give the same bits.
inline uint16_t GeoFloatToHalf(float value)
{
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    const uint32_t sign = (bits >> 16) & 0x8000u;
    const uint32_t magnitude = bits & 0x7FFFFFFFu;
    if (magnitude > 0x7F800000u)
        return static_cast<uint16_t>(sign | 0x7D00u | ((magnitude & 0x7FFFFFu) >> 13));
    if (magnitude >= 0x477FF000u)
        return static_cast<uint16_t>(sign | 0x7C00u);
    // Normal halves: the exponent rebiased by 112 and the mantissa's top ten
    // bits, rounded by the first dropped one (a carry moves the exponent).
    if (magnitude >= 0x38800000u)
        return static_cast<uint16_t>(sign | ((magnitude - 0x38000000u + 0x1000u) >> 13));
    if (magnitude < 0x33000000u)
        return static_cast<uint16_t>(sign);
    // Subnormal halves: the whole mantissa (its leading bit too) shifted down
    // to units of 2^-24, rounded the same way.
    const uint32_t shift = 126u - (magnitude >> 23);
    const uint32_t mantissa = (magnitude & 0x7FFFFFu) | 0x800000u;
    return static_cast<uint16_t>(sign | ((mantissa + (1u << (shift - 1u))) >> shift));
}

// Exact: zeros keep their sign, subnormals are normalised, infinities and
// NaNs keep their class and payload.
inline float GeoHalfToFloat(uint16_t half)
{
    const uint32_t sign = static_cast<uint32_t>(half & 0x8000u) << 16;
    const uint32_t exponent = (half >> 10) & 0x1Fu;
    const uint32_t mantissa = half & 0x3FFu;
    if (exponent == 0)
        return std::bit_cast<float>(sign | std::bit_cast<uint32_t>(static_cast<float>(mantissa) * 0x1p-24f));
    if (exponent == 31)
        return std::bit_cast<float>(sign | 0x7F800000u | (mantissa << 13));
    return std::bit_cast<float>(sign | ((exponent + 112u) << 23) | (mantissa << 13));
}
} // namespace Geo
