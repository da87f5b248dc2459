#pragma once

#include <cstdint>
#include <cstring>

#include "Runtime/Graphics/Image/ImageFormatConversion.h"

// The per-pixel codecs shared by the conversion table and the vector
// routines that must give exactly their pixels. Private to the image module.

// The luminance of an 8-bit colour: the sum of the three table entries.
struct LuminanceTables
{
    uint8_t red[256];
    uint8_t green[256];
    uint8_t blue[256];
};
extern LuminanceTables g_ImageLuminanceTables;

// 8 bits to float: a multiplication by the single-precision constant nearest
// 1/255.
constexpr float kByteToFloat = 0.003921569f;

// Float to 8 bits: negative values and NaN give 0, larger ones are clamped to
// 1 and rounded.
inline uint8_t ImageFloatToByte(float value)
{
    if (!(value > 0.0f))
        return 0;
    const float clamped = value < 1.0f ? value : 1.0f;
    return static_cast<uint8_t>(clamped * 255.0f + 0.5f);
}

// IsFloatImageFormat for templates over format numbers.
constexpr bool IsFloatImageFormatNumber(int format)
{
    return format == 6 || (format >= 15 && format <= 20) || format == 22 || format == 23;
}

// Narrow fields widened to 8 bits by replicating their top bits.
inline uint8_t WidenImageBits4(uint32_t v)
{
    return static_cast<uint8_t>(v * 17);
}
inline uint8_t WidenImageBits5(uint32_t v)
{
    return static_cast<uint8_t>((v << 3) | (v >> 2));
}
inline uint8_t WidenImageBits6(uint32_t v)
{
    return static_cast<uint8_t>((v << 2) | (v >> 4));
}

inline uint16_t LoadImageU16(const uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

inline void StoreImageU16(uint8_t* p, uint16_t v)
{
    std::memcpy(p, &v, 2);
}

inline uint32_t LoadImageU32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline void StoreImageU32(uint8_t* p, uint32_t v)
{
    std::memcpy(p, &v, 4);
}

inline float LoadImageFloat(const uint8_t* p)
{
    float v;
    std::memcpy(&v, p, 4);
    return v;
}

inline void StoreImageFloat(uint8_t* p, float v)
{
    std::memcpy(p, &v, 4);
}

// Vector routines (SSE2), each giving exactly the pixels of its pair's
// per-pixel routine.
void ConvertARGB32ToRGBA32Vector(const RowConversionJob& job);
void ConvertARGB32ToBGRA32Vector(const RowConversionJob& job);
void ConvertARGB32ToABGR32Vector(const RowConversionJob& job);
void ConvertRGBA32ToARGB32Vector(const RowConversionJob& job);
void ConvertRGBA32ToABGR32Vector(const RowConversionJob& job);
void ConvertBGRA32ToARGB32Vector(const RowConversionJob& job);
void ConvertBGRA32ToRGBA32Vector(const RowConversionJob& job);
void ConvertBGRA32ToABGR32Vector(const RowConversionJob& job);
void ConvertABGR32ToARGB32Vector(const RowConversionJob& job);
void ConvertRGB24ToARGB32Vector(const RowConversionJob& job);
void ConvertBGR24ToARGB32Vector(const RowConversionJob& job);
void ConvertARGB32ToAlpha8Vector(const RowConversionJob& job);
void ConvertARGB32ToR8Vector(const RowConversionJob& job);
void ConvertR8ToARGB32Vector(const RowConversionJob& job);
void ConvertL8ToARGB32Vector(const RowConversionJob& job);
void ConvertARGB32ToRGBAFloatVector(const RowConversionJob& job);
void ConvertARGB32ToARGBFloatVector(const RowConversionJob& job);
void ConvertRGBAFloatToARGB32Vector(const RowConversionJob& job);
