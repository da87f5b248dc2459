/*
 * Answers how a pixel of a given texture format is laid out from a constant table searched by
 * format number. The references it returns point into constant data, so they stay valid and can be
 * kept. Float and half formats have zero masks, since their channels are whole components rather
 * than bit fields.
 */
#include "Runtime/Graphics/Image/PixelFormatDescription.h"

namespace
{
struct PixelFormatDescriptionRow
{
    int format;
    // Written in the order kind, bytes per pixel, luminance bits, then the four masks. In format 5
    // alpha has 0xFF, so it is the first byte in memory, and red with 0xFF00 is the second.
    PixelFormatDescription description;
};

constexpr PixelFormatKind kUNorm = kPixelFormatKindUNorm;
constexpr PixelFormatDescription kAlphaByteDescription{kUNorm, 1, 0, 0xFFu, 0, 0, 0};

// Masks in the order A, R, G, B.
constexpr PixelFormatDescriptionRow kPixelFormatDescriptionRows[] = {
    {1, kAlphaByteDescription},
    {2, {kUNorm, 2, 0, 0xF000u, 0x0F00u, 0x00F0u, 0x000Fu}},
    {3, {kUNorm, 3, 0, 0, 0xFFu, 0xFF00u, 0xFF0000u}},
    {4, {kUNorm, 4, 0, 0xFF000000u, 0xFFu, 0xFF00u, 0xFF0000u}},
    {5, {kUNorm, 4, 0, 0xFFu, 0xFF00u, 0xFF0000u, 0xFF000000u}},
    {6, {kPixelFormatKindFloat, 16, 0, 0, 0, 0, 0}},
    {7, {kUNorm, 2, 0, 0, 0xF800u, 0x07E0u, 0x001Fu}},
    {8, {kUNorm, 3, 0, 0, 0xFF0000u, 0xFF00u, 0xFFu}},
    {9, {kUNorm, 2, 0, 0, 0xFFFFu, 0, 0}},
    {13, {kUNorm, 2, 0, 0x000Fu, 0xF000u, 0x0F00u, 0x00F0u}},
    {14, {kUNorm, 4, 0, 0xFF000000u, 0xFF0000u, 0xFF00u, 0xFFu}},
    {15, {kPixelFormatKindHalf, 2, 0, 0, 0, 0, 0}},
    {16, {kPixelFormatKindHalf, 4, 0, 0, 0, 0, 0}},
    {17, {kPixelFormatKindHalf, 8, 0, 0, 0, 0, 0}},
    {18, {kPixelFormatKindFloat, 4, 0, 0, 0, 0, 0}},
    {19, {kPixelFormatKindFloat, 8, 0, 0, 0, 0, 0}},
    {20, {kPixelFormatKindFloat, 16, 0, 0, 0, 0, 0}},
    {21, {kPixelFormatKindOther, 2, 0, 0, 0, 0, 0}},
    {22, {kPixelFormatKindOther, 4, 0, 0, 0x1FFu, 0x3FE00u, 0x7FC0000u}},
    {23, {kPixelFormatKindFloat, 12, 0, 0, 0, 0, 0}},
    {62, {kUNorm, 2, 0, 0, 0xFFu, 0xFF00u, 0}},
    {63, {kUNorm, 1, 0, 0, 0xFFu, 0, 0}},
    {1000, {kUNorm, 4, 0, 0xFFu, 0xFF000000u, 0xFF0000u, 0xFF00u}},
    {1002, {kUNorm, 2, 0, 0x8000u, 0x7C00u, 0x03E0u, 0x001Fu}},
};
} // namespace

const PixelFormatDescription& GetPixelFormatDescription(TextureFormat format)
{
    // The first match wins, so a format number must appear once.
    for (const PixelFormatDescriptionRow& row : kPixelFormatDescriptionRows)
    {
        if (row.format == static_cast<int>(format))
            return row.description;
    }
    return kAlphaByteDescription;
}
