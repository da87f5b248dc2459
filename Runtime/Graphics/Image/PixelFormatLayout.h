#pragma once

#include <cstdint>

#include "Runtime/Graphics/TextureFormat/FormatTypes.h"

// The memory layout of one pixel of an uncompressed texture format, packed as
// two words and five masks. Word 0: bits 0-2 data type (1 unsigned
// normalised, 2 32-bit float, 4 16-bit float, 0 other), 3-7 bytes per pixel,
// 8-12 bits of a fifth channel, 13-17 alpha bits, 18-22 red bits, 23-27 green
// bits. Word 1: bits 0-4 blue bits, 5-9 fifth shift, 10-14 alpha shift, 15-19
// red shift, 20-24 green shift, 25-29 blue shift. Integer formats describe
// each channel's bits inside the little-endian pixel word; float formats give
// every present channel one bit, its component index as shift and a flag as
// mask.
struct PixelFormatLayout
{
    uint32_t word0;
    uint32_t word1;
    uint32_t fifthMask;
    uint32_t alphaMask;
    uint32_t redMask;
    uint32_t greenMask;
    uint32_t blueMask;

    uint32_t DataType() const { return word0 & 7u; }
    uint32_t BytesPerPixel() const { return (word0 >> 3) & 31u; }
    uint32_t AlphaBits() const { return (word0 >> 13) & 31u; }
    uint32_t RedBits() const { return (word0 >> 18) & 31u; }
    uint32_t GreenBits() const { return (word0 >> 23) & 31u; }
    uint32_t BlueBits() const { return word1 & 31u; }
    uint32_t AlphaShift() const { return (word1 >> 10) & 31u; }
    uint32_t RedShift() const { return (word1 >> 15) & 31u; }
    uint32_t GreenShift() const { return (word1 >> 20) & 31u; }
    uint32_t BlueShift() const { return (word1 >> 25) & 31u; }
};

// Every format without a record of its own (compressed, unknown) answers the
// record of format 1 (one byte of alpha).
const PixelFormatLayout& GetPixelFormatLayout(int format);

// The shared-exponent format: 9-bit mantissas of red, green and blue in bits
// 0-8, 9-17 and 18-26, a 5-bit exponent biased by 15 in bits 27-31. Inputs
// are clamped to [0, 65408] (NaN to 0); unpacking gives alpha 1.
uint32_t PackRGB9E5(float red, float green, float blue);
void UnpackRGB9E5(uint32_t word, float out[4]);
