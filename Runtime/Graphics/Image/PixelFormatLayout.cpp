/*
 * Keeps packed layout records for uncompressed formats and converts colours to and from the
 * shared-exponent word. MakeLayout folds the readable columns of the table into the two words that
 * the accessors of PixelFormatLayout take apart again, so the shifts on both sides must agree.
 * Lookups return a reference into the constant table, which stays valid.
 */
#include "Runtime/Graphics/Image/PixelFormatLayout.h"

#include "Runtime/Math/RGB9E5.h"

namespace
{
struct PixelFormatLayoutRow
{
    int format;
    PixelFormatLayout layout;
};

// The table's columns, packed into the record's words.
constexpr PixelFormatLayout MakeLayout(uint32_t type, uint32_t bytes, uint32_t alphaBits, uint32_t redBits, uint32_t greenBits,
                                       uint32_t blueBits, uint32_t alphaShift, uint32_t redShift, uint32_t greenShift, uint32_t blueShift,
                                       uint32_t alphaMask, uint32_t redMask, uint32_t greenMask, uint32_t blueMask)
{
    // Nothing is masked here, so a type above 7 or a count above 31 would spill into the next
    // field. Format 7 gives word0 = 1 | 2 << 3 | 5 << 18 | 6 << 23 = 0x3140011 and word1 = 5 | 11
    // << 15 | 5 << 20 = 0x558005. The fifth channel stays 0.
    return PixelFormatLayout{type | (bytes << 3) | (alphaBits << 13) | (redBits << 18) | (greenBits << 23),
                             blueBits | (alphaShift << 10) | (redShift << 15) | (greenShift << 20) | (blueShift << 25),
                             0,
                             alphaMask,
                             redMask,
                             greenMask,
                             blueMask};
}

// Each mask is a run of the channel's bit count moved up by its shift: 6 green bits at shift 5 in
// format 7 give 63 << 5 = 0x7E0. Format 1 must stay first, as the lookup falls back to entry 0.
constexpr PixelFormatLayoutRow kPixelFormatLayoutRows[] = {
    {1, MakeLayout(1, 1, 8, 0, 0, 0, 0, 0, 0, 0, 0xffu, 0, 0, 0)},
    {2, MakeLayout(1, 2, 4, 4, 4, 4, 12, 8, 4, 0, 0xf000u, 0xf00u, 0xf0u, 0xfu)},
    {3, MakeLayout(1, 3, 0, 8, 8, 8, 0, 0, 8, 16, 0, 0xffu, 0xff00u, 0xff0000u)},
    {4, MakeLayout(1, 4, 8, 8, 8, 8, 24, 0, 8, 16, 0xff000000u, 0xffu, 0xff00u, 0xff0000u)},
    {5, MakeLayout(1, 4, 8, 8, 8, 8, 0, 8, 16, 24, 0xffu, 0xff00u, 0xff0000u, 0xff000000u)},
    {6, MakeLayout(2, 16, 1, 1, 1, 1, 0, 1, 2, 3, 1, 2, 4, 8)},
    {7, MakeLayout(1, 2, 0, 5, 6, 5, 0, 11, 5, 0, 0, 0xf800u, 0x7e0u, 0x1fu)},
    {8, MakeLayout(1, 3, 0, 8, 8, 8, 0, 16, 8, 0, 0, 0xff0000u, 0xff00u, 0xffu)},
    {9, MakeLayout(1, 2, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0xffffu, 0, 0)},
    {13, MakeLayout(1, 2, 4, 4, 4, 4, 0, 12, 8, 4, 0xfu, 0xf000u, 0xf00u, 0xf0u)},
    {14, MakeLayout(1, 4, 8, 8, 8, 8, 24, 16, 8, 0, 0xff000000u, 0xff0000u, 0xff00u, 0xffu)},
    {15, MakeLayout(4, 2, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0)},
    {16, MakeLayout(4, 4, 0, 1, 1, 0, 0, 0, 1, 0, 0, 1, 2, 0)},
    {17, MakeLayout(4, 8, 1, 1, 1, 1, 3, 0, 1, 2, 8, 1, 2, 4)},
    {18, MakeLayout(2, 4, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0)},
    {19, MakeLayout(2, 8, 0, 1, 1, 0, 0, 0, 1, 0, 0, 1, 2, 0)},
    {20, MakeLayout(2, 16, 1, 1, 1, 1, 3, 0, 1, 2, 8, 1, 2, 4)},
    {21, MakeLayout(0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)},
    {22, MakeLayout(0, 4, 0, 9, 9, 9, 0, 0, 9, 18, 0, 0x1ffu, 0x3fe00u, 0x7fc0000u)},
    {23, MakeLayout(2, 12, 0, 1, 1, 1, 0, 0, 1, 2, 0, 1, 2, 4)},
    {62, MakeLayout(1, 2, 0, 8, 8, 0, 0, 0, 8, 0, 0, 0xffu, 0xff00u, 0)},
    {63, MakeLayout(1, 1, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0xffu, 0, 0)},
    {1000, MakeLayout(1, 4, 8, 8, 8, 8, 0, 24, 16, 8, 0xffu, 0xff000000u, 0xff0000u, 0xff00u)},
    {1002, MakeLayout(1, 2, 1, 5, 5, 5, 15, 10, 5, 0, 0x8000u, 0x7c00u, 0x3e0u, 0x1fu)},
};
} // namespace

const PixelFormatLayout& GetPixelFormatLayout(int format)
{
    for (const PixelFormatLayoutRow& row : kPixelFormatLayoutRows)
    {
        if (row.format == format)
            return row.layout;
    }
    return kPixelFormatLayoutRows[0].layout;
}

uint32_t PackRGB9E5(float red, float green, float blue)
{
    uint32_t word = 0;
    // In this encoding 1.0 in all three channels is mantissa 256 with exponent 16, giving
    // 0x84020100.
    EncodeRGB9E5(red, green, blue, &word);
    return word;
}

// out needs room for four floats.
void UnpackRGB9E5(uint32_t word, float out[4])
{
    DecodeRGB9E5(word, out);
}
