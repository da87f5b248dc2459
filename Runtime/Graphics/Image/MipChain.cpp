/*
 * Fills the lower levels of a packed mip chain in place, each made from the level just above it.
 * BuildMipChain walks the block level by level, halves slices with DownsampleSlice and, while
 * there is depth left, merges them two by two with AverageSlices. The offsets assume rows, slices
 * and levels without gaps, and level 0 must be in place before the call.
 */
#include "Runtime/Graphics/Image/MipChain.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Graphics/Image/ImageBlit.h"
#include "Runtime/Graphics/Image/ImageFormatConversionInternal.h"
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Half.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// Floor of the base-2 logarithm: 5 has 29 leading zeros, giving 31 - 29 = 2.
int HighestSetBit(int value)
{
    if (value == 0)
        return -1;
    return 31 - std::countl_zero(static_cast<uint32_t>(value));
}

// Halves the level at `level` into `next` (bilinear blit; views of an invalid
// size have no pixels and are skipped by the blit).
void DownsampleSlice(uint8_t* level, int width, int height, uint8_t* next, int nextWidth, int nextHeight, TextureFormat format, int bpp)
{
    const ImageView from(width, height, width * bpp, format, level);
    const ImageView to(nextWidth, nextHeight, nextWidth * bpp, format, next);
    if (from.pixels && to.pixels)
        BlitImage(from, to, kImageBlitBilinear);
}

// The destination slice becomes the mean of itself and the other slice.
void AverageSlices(uint8_t* destination, const uint8_t* other, size_t bytes, TextureFormat format)
{
    // Halves are decoded to float first, as averaging their raw bits would not average the values.
    if (IsHalfTextureFormat(format))
    {
        for (size_t i = 0; i + 2 <= bytes; i += 2)
        {
            const float sum = HalfToFloat(LoadImageU16(destination + i)) + HalfToFloat(LoadImageU16(other + i));
            StoreImageU16(destination + i, FloatToHalf(sum * 0.5f));
        }
    }
    else if (IsFloatTextureFormat(format))
    {
        for (size_t i = 0; i + 4 <= bytes; i += 4)
            StoreImageFloat(destination + i, (LoadImageFloat(destination + i) + LoadImageFloat(other + i)) * 0.5f);
    }
    else
    {
        // The sum is an int, so it does not overflow a byte; the shift rounds down, 255 and 254
        // giving 254.
        for (size_t i = 0; i < bytes; ++i)
            destination[i] = static_cast<uint8_t>((destination[i] + other[i]) >> 1);
    }
}
} // namespace

void BuildMipChain(void* pixels, int width, int height, int depth, TextureFormat format)
{
    if (width == 0 || height == 0)
    {
        WarningString(Format("Invalid width (%d) or height (%d) used for creating mipmaps.", width, height).c_str());
        return;
    }
    const int bpp = GetTextureFormatBytesPerPixel(format);
    // Counts the levels below level 0: 8 x 4 x 1 gives 3, namely 4 x 2, 2 x 1 and 1 x 1.
    const int levels = std::max({HighestSetBit(width), HighestSetBit(height), HighestSetBit(depth)});
    uint8_t* level = static_cast<uint8_t*>(pixels);
    uint8_t* temporary = nullptr;
    int w = width, h = height, d = depth;
    for (int i = 0; i < levels; ++i)
    {
        const size_t sliceBytes = static_cast<size_t>(w) * bpp * h;
        // A depth of 0 counts as one slice.
        uint8_t* next = level + sliceBytes * std::max(d, 1);
        const int nw = std::max(w / 2, 1), nh = std::max(h / 2, 1), nd = std::max(d / 2, 1);
        const size_t nextSliceBytes = static_cast<size_t>(nw) * bpp * nh;
        if (d < 2)
        {
            DownsampleSlice(level, w, h, next, nw, nh, format, bpp);
        }
        else
        {
            // Sized for the first lower level, which is enough for the rest because slices never
            // grow.
            if (!temporary)
                temporary = static_cast<uint8_t*>(VELTO_MALLOC(kMemTempAlloc, nextSliceBytes + bpp));
            // An odd last slice is not read: depth 5 gives 2 slices, made from slices 0 to 3.
            for (int j = 0; j < nd; ++j)
            {
                uint8_t* slice = next + nextSliceBytes * j;
                DownsampleSlice(level + sliceBytes * (2 * j), w, h, slice, nw, nh, format, bpp);
                DownsampleSlice(level + sliceBytes * (2 * j + 1), w, h, temporary, nw, nh, format, bpp);
                AverageSlices(slice, temporary, nextSliceBytes, format);
            }
        }
        level = next;
        w = nw;
        h = nh;
        d = nd;
    }
    if (temporary)
        VELTO_FREE(kMemTempAlloc, temporary);
}
