/*
 * Reads and writes single pixels of the convertible formats. Integer formats pass through
 * ConversionColor8 and floating-point ones through four floats, so a decoder for one format can be
 * joined to an encoder for another of the same kind. The format number is a template argument,
 * which settles the branch at compile time, and a static_assert in the last branch of each codec
 * rejects numbers it does not handle. Encoding to luminance also reads g_ImageLuminanceTables,
 * which must be filled beforehand.
 */
#pragma once

#include <cstdint>
#include <cstring>

#include "Runtime/Graphics/Image/ImageFormatConversion.h"
#include "Runtime/Math/Half.h"
#include "Runtime/Math/RGB9E5.h"

// The per-pixel codecs shared by the conversion table and the vector
// routines that must give exactly their pixels. Private to the image module.

// The luminance of an 8-bit colour: the sum of the three table entries.
struct LuminanceTables
{
    // Indexed by the channel's 8-bit value; each entry is that channel's weighted share, already
    // truncated.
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
    // The negated test sends NaN to 0 as well, keeping it away from the integer cast.
    if (!(value > 0.0f))
        return 0;
    const float clamped = value < 1.0f ? value : 1.0f;
    // Adding 0.5 turns the cast into rounding: 0.5 gives 127.5 + 0.5 = 128, and 1 gives 255.5,
    // which is cut to 255.
    return static_cast<uint8_t>(clamped * 255.0f + 0.5f);
}

// IsFloatImageFormat for templates over format numbers.
constexpr bool IsFloatImageFormatNumber(int format)
{
    // Must stay in step with the float codecs below, since the converter uses it to choose between
    // the two kinds.
    return format == 6 || (format >= 15 && format <= 20) || format == 22 || format == 23;
}

// Narrow fields widened to 8 bits by replicating their top bits.
inline uint8_t WidenImageBits4(uint32_t v)
{
    // Multiplying by 17 repeats the four bits: 0xA becomes 0xAA, and 0xF becomes 0xFF.
    return static_cast<uint8_t>(v * 17);
}
inline uint8_t WidenImageBits5(uint32_t v)
{
    // The top three bits fill the gap, so 31 reaches 255 and 16 becomes 128 | 4 = 132. The value
    // must not exceed 31.
    return static_cast<uint8_t>((v << 3) | (v >> 2));
}
inline uint8_t WidenImageBits6(uint32_t v)
{
    // As above with two bits: 63 becomes 255 and 32 becomes 128 | 2 = 130.
    return static_cast<uint8_t>((v << 2) | (v >> 4));
}

// The loads and stores use memcpy because a pixel pointer need not be aligned for the wider type.
// Values are in the machine's byte order.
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
// The two 3-byte routines are registered with a margin, so they should be reached through
// RunVectorizedRowConversion, which keeps them clear of the row's end and passes whole groups.
void ConvertRGB24ToARGB32Vector(const RowConversionJob& job);
void ConvertBGR24ToARGB32Vector(const RowConversionJob& job);
void ConvertARGB32ToAlpha8Vector(const RowConversionJob& job);
void ConvertARGB32ToR8Vector(const RowConversionJob& job);
void ConvertR8ToARGB32Vector(const RowConversionJob& job);
void ConvertL8ToARGB32Vector(const RowConversionJob& job);
void ConvertARGB32ToRGBAFloatVector(const RowConversionJob& job);
void ConvertARGB32ToARGBFloatVector(const RowConversionJob& job);
void ConvertRGBAFloatToARGB32Vector(const RowConversionJob& job);

// The per-pixel codecs of the 24 formats, by format number: 8-bit colours
// for the integer formats, four floats for the floating-point ones.
// An 8-bit colour in channel order A, R, G, B.
struct ConversionColor8
{
    // The order matters: the decoders fill this with brace lists by position, alpha first.
    uint8_t a, r, g, b;
};

// Channels the format lacks become 255, except in format 1, whose colour is 0.
template <int F> ConversionColor8 DecodeColor8(const uint8_t* p)
{
    if constexpr (F == 5)
        return {p[0], p[1], p[2], p[3]};
    else if constexpr (F == 1001)
        return {255, p[0], p[0], p[0]};
    else if constexpr (F == 1)
        return {p[0], 0, 0, 0};
    else if constexpr (F == 7)
    {
        const uint32_t v = LoadImageU16(p);
        // v holds only 16 bits, so the top field needs no mask. 0xF800 gives red 255, green 0 and
        // blue 0.
        return {255, WidenImageBits5(v >> 11), WidenImageBits6((v >> 5) & 0x3F), WidenImageBits5(v & 0x1F)};
    }
    else if constexpr (F == 3)
        return {255, p[0], p[1], p[2]};
    else if constexpr (F == 1002)
    {
        const uint32_t v = LoadImageU16(p);
        // The single alpha bit becomes 0 or 255, so 0x8000 is opaque black.
        return {static_cast<uint8_t>((v & 0x8000) ? 255 : 0), WidenImageBits5((v >> 10) & 0x1F), WidenImageBits5((v >> 5) & 0x1F),
                WidenImageBits5(v & 0x1F)};
    }
    else if constexpr (F == 2)
    {
        const uint32_t v = LoadImageU16(p);
        // Alpha is in the top four bits: 0xF80A gives alpha 255, red 136, green 0 and blue 170.
        return {WidenImageBits4(v >> 12), WidenImageBits4((v >> 8) & 0xF), WidenImageBits4((v >> 4) & 0xF), WidenImageBits4(v & 0xF)};
    }
    else if constexpr (F == 8)
        return {255, p[2], p[1], p[0]};
    else if constexpr (F == 1000)
        return {p[0], p[3], p[2], p[1]};
    else if constexpr (F == 13)
    {
        const uint32_t v = LoadImageU16(p);
        // Here alpha is in the lowest four bits, so the same 0xF80A gives red 255, green 136, blue
        // 0 and alpha 170.
        return {WidenImageBits4(v & 0xF), WidenImageBits4(v >> 12), WidenImageBits4((v >> 8) & 0xF), WidenImageBits4((v >> 4) & 0xF)};
    }
    else if constexpr (F == 14)
        return {p[3], p[2], p[1], p[0]};
    else if constexpr (F == 4)
        return {p[3], p[0], p[1], p[2]};
    else if constexpr (F == 63)
        return {255, p[0], 255, 255};
    else if constexpr (F == 62)
        return {255, p[0], p[1], 255};
    else
    {
        static_assert(F == 9);
        // Only the top byte survives: 0x12FF becomes 0x12.
        return {255, static_cast<uint8_t>(LoadImageU16(p) >> 8), 255, 255};
    }
}

// Narrow fields keep the top bits, which exactly undoes the widening: the 5-bit value 19 widens to
// 156, and 156 >> 3 is 19 again. Channels without a place in the format are dropped.
template <int F> void EncodeColor8(const ConversionColor8& c, uint8_t* p)
{
    if constexpr (F == 5)
    {
        p[0] = c.a;
        p[1] = c.r;
        p[2] = c.g;
        p[3] = c.b;
    }
    else if constexpr (F == 1001)
        p[0] = static_cast<uint8_t>(g_ImageLuminanceTables.red[c.r] + g_ImageLuminanceTables.green[c.g] + g_ImageLuminanceTables.blue[c.b]);
    else if constexpr (F == 1)
        p[0] = c.a;
    else if constexpr (F == 7)
        StoreImageU16(p, static_cast<uint16_t>(((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3)));
    else if constexpr (F == 3)
    {
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
    }
    else if constexpr (F == 1002)
        StoreImageU16(p, static_cast<uint16_t>(((c.a >> 7) << 15) | ((c.r >> 3) << 10) | ((c.g >> 3) << 5) | (c.b >> 3)));
    else if constexpr (F == 2)
        StoreImageU16(p, static_cast<uint16_t>(((c.a >> 4) << 12) | ((c.r >> 4) << 8) | ((c.g >> 4) << 4) | (c.b >> 4)));
    else if constexpr (F == 8)
    {
        p[0] = c.b;
        p[1] = c.g;
        p[2] = c.r;
    }
    else if constexpr (F == 1000)
    {
        // Alpha stays first and the colours are reversed, unlike format 14, which reverses all
        // four bytes of format 5.
        p[0] = c.a;
        p[1] = c.b;
        p[2] = c.g;
        p[3] = c.r;
    }
    else if constexpr (F == 13)
        StoreImageU16(p, static_cast<uint16_t>(((c.r >> 4) << 12) | ((c.g >> 4) << 8) | ((c.b >> 4) << 4) | (c.a >> 4)));
    else if constexpr (F == 14)
    {
        p[0] = c.b;
        p[1] = c.g;
        p[2] = c.r;
        p[3] = c.a;
    }
    else if constexpr (F == 4)
    {
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
        p[3] = c.a;
    }
    else if constexpr (F == 63)
        p[0] = c.r;
    else if constexpr (F == 62)
    {
        p[0] = c.r;
        p[1] = c.g;
    }
    else
    {
        static_assert(F == 9);
        // Multiplying by 257 repeats the byte, 0xAB becoming 0xABAB, so 255 reaches 65535 and
        // decoding returns the same byte.
        StoreImageU16(p, static_cast<uint16_t>(c.r * 257));
    }
}

// Floats in channel order R, G, B, A; channels the format lacks are 1.0.
template <int F> void DecodeColorFloat(const uint8_t* p, float* rgba)
{
    // Set before decoding, because the loops below write only the channels present: a format 18
    // pixel of 0.25 reads as 0.25, 1, 1, 1.
    rgba[0] = rgba[1] = rgba[2] = rgba[3] = 1.0f;
    if constexpr (F == 18 || F == 19 || F == 23 || F == 20)
    {
        constexpr int kChannels = F == 18 ? 1 : F == 19 ? 2 : F == 23 ? 3 : 4;
        for (int i = 0; i < kChannels; ++i)
            rgba[i] = LoadImageFloat(p + 4 * i);
    }
    else if constexpr (F == 6)
    {
        // Alpha comes first in memory but last in the array.
        rgba[3] = LoadImageFloat(p);
        rgba[0] = LoadImageFloat(p + 4);
        rgba[1] = LoadImageFloat(p + 8);
        rgba[2] = LoadImageFloat(p + 12);
    }
    else if constexpr (F == 15 || F == 16 || F == 17)
    {
        constexpr int kChannels = F == 15 ? 1 : F == 16 ? 2 : 4;
        // Half floats are two bytes apart, and each is widened separately.
        for (int i = 0; i < kChannels; ++i)
            rgba[i] = HalfToFloat(LoadImageU16(p + 2 * i));
    }
    else
    {
        static_assert(F == 22);
        DecodeRGB9E5(LoadImageU32(p), rgba);
    }
}

// Takes the same R, G, B, A order and stores only as many channels as the format has; no clamping
// is done here.
template <int F> void EncodeColorFloat(const float* rgba, uint8_t* p)
{
    if constexpr (F == 18 || F == 19 || F == 23 || F == 20)
    {
        constexpr int kChannels = F == 18 ? 1 : F == 19 ? 2 : F == 23 ? 3 : 4;
        for (int i = 0; i < kChannels; ++i)
            StoreImageFloat(p + 4 * i, rgba[i]);
    }
    else if constexpr (F == 6)
    {
        StoreImageFloat(p, rgba[3]);
        StoreImageFloat(p + 4, rgba[0]);
        StoreImageFloat(p + 8, rgba[1]);
        StoreImageFloat(p + 12, rgba[2]);
    }
    else if constexpr (F == 15 || F == 16 || F == 17)
    {
        constexpr int kChannels = F == 15 ? 1 : F == 16 ? 2 : 4;
        for (int i = 0; i < kChannels; ++i)
            StoreImageU16(p + 2 * i, FloatToHalf(rgba[i]));
    }
    else
    {
        static_assert(F == 22);
        // The packed word is built in a local and then copied out, so p needs no alignment. Alpha
        // is not passed on.
        uint32_t word;
        EncodeRGB9E5(rgba[0], rgba[1], rgba[2], &word);
        StoreImageU32(p, word);
    }
}
