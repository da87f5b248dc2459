/*
 * Packs three float channels into one 32-bit word with a shared exponent and unpacks them again.
 * Encoding 1.0 gives exponent 0, scale 2^-8, mantissa 256 and stored exponent 16; decoding
 * computes 256 * 2^(16 - 24) = 1.0.
 */
#include "Runtime/Math/RGB9E5.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kRGB9E5MaxValue = 65408.0f; // 511 x 2^7

float ClampRGB9E5Channel(float value)
{
    // Written so that NaN fails the test and becomes 0.
    if (!(value > 0.0f))
        return 0.0f;
    return std::min(value, kRGB9E5MaxValue);
}
} // namespace

void DecodeRGB9E5(uint32_t word, float out[4])
{
    const int exponent = static_cast<int>(word >> 27) - 24;
    const float scale = std::ldexp(1.0f, exponent);
    out[0] = static_cast<float>(word & 0x1FFu) * scale;
    out[1] = static_cast<float>((word >> 9) & 0x1FFu) * scale;
    out[2] = static_cast<float>((word >> 18) & 0x1FFu) * scale;
    out[3] = 1.0f;
}

void EncodeRGB9E5(float red, float green, float blue, uint32_t* destination)
{
    const float r = ClampRGB9E5Channel(red);
    const float g = ClampRGB9E5Channel(green);
    const float b = ClampRGB9E5Channel(blue);
    const float largest = std::max(r, std::max(g, b));

    // The lowest exponent, stored as 0; black keeps it, so its word is 0.
    int exponent = -16;
    if (largest > 0.0f)
    {
        int frexpExponent = 0;
        std::frexp(largest, &frexpExponent);
        exponent = std::max(frexpExponent - 1, -16);
    }
    float scale = std::ldexp(1.0f, exponent - 8);
    // Rounding can carry the largest mantissa to 512, which needs a tenth bit. For 1.999, 511.74
    // rounds to 512, so the scale doubles and the mantissa becomes 256.
    if (std::floor(largest / scale + 0.5f) >= 512.0f)
    {
        scale *= 2.0f;
        ++exponent;
    }
    const uint32_t mr = static_cast<uint32_t>(std::floor(r / scale + 0.5f));
    const uint32_t mg = static_cast<uint32_t>(std::floor(g / scale + 0.5f));
    const uint32_t mb = static_cast<uint32_t>(std::floor(b / scale + 0.5f));
    *destination = mr | (mg << 9) | (mb << 18) | (static_cast<uint32_t>(exponent + 16) << 27);
}
