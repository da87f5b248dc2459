#include "Runtime/Math/Half.h"

#include <bit>

static constexpr FloatToHalfTable kFloatToHalfTable;

const FloatToHalfTable& GetFloatToHalfTable()
{
    return kFloatToHalfTable;
}

uint16_t FloatToHalf(float value)
{
    return kFloatToHalfTable.Convert(value);
}

float HalfToFloat(uint16_t half)
{
    const uint32_t sign = static_cast<uint32_t>(half & 0x8000u) << 16;
    const uint32_t exponent = (half >> 10) & 0x1Fu;
    uint32_t mantissa = half & 0x3FFu;
    uint32_t bits;
    if (exponent == 0x1Fu)
    {
        bits = sign | 0x7F800000u | (mantissa << 13);
    }
    else if (exponent != 0)
    {
        bits = sign | ((exponent + 112u) << 23) | (mantissa << 13);
    }
    else if (mantissa == 0)
    {
        bits = sign;
    }
    else
    {
        // Subnormal: shift the leading bit up to the implicit position.
        uint32_t floatExponent = 113;
        while ((mantissa & 0x400u) == 0)
        {
            mantissa <<= 1;
            --floatExponent;
        }
        bits = sign | (floatExponent << 23) | ((mantissa & 0x3FFu) << 13);
    }
    return std::bit_cast<float>(bits);
}
