#pragma once

#include <cstdint>

#include "Runtime/Graphics/TextureFormat/FormatTypes.h"

// How the pixels of a texture format are laid out, for the CPU image code:
// the kind of its channels, its size and the bits of each channel inside one
// pixel read as a little-endian word.
enum PixelFormatKind : uint8_t
{
    kPixelFormatKindOther = 0,
    kPixelFormatKindUNorm = 1,
    kPixelFormatKindFloat = 2,
    kPixelFormatKindHalf = 4,
};

struct PixelFormatDescription
{
    PixelFormatKind kind;
    uint8_t bytesPerPixel;
    uint8_t luminanceBits; // 0 in every description
    uint32_t alphaMask;
    uint32_t redMask;
    uint32_t greenMask;
    uint32_t blueMask;
};

// Formats without a description of their own (1001, the compressed ones,
// unknown numbers) are described as one byte of alpha, like Alpha8.
const PixelFormatDescription& GetPixelFormatDescription(TextureFormat format);
