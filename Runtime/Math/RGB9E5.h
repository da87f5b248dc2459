#pragma once

#include <cstdint>

// Shared-exponent colour (three 9-bit mantissas R bits 0-8, G 9-17, B 18-26
// and a 5-bit exponent in bits 27-31, biased by 24 for the mantissa).

// R, G and B of the word into out[0..2]; out[3] is 1.0.
void DecodeRGB9E5(uint32_t word, float out[4]);
// Each channel is clamped to [0, 65408] (negative values and NaN give 0) and
// rounded to the nearest step of the shared exponent taken from the largest.
void EncodeRGB9E5(float red, float green, float blue, uint32_t* destination);
