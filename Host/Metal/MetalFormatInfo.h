#pragma once

#include <cstddef>
#include <cstdint>

#include "Host/Metal/MetalTypes.h"

namespace mtl
{
// How the memory-backed device lays out a pixel format: a block of
// blockWidth x blockHeight pixels takes bytesPerBlock bytes (1 x 1 for plain
// formats); compressed formats with a minimum block count (PVRTC: 2 x 2)
// round up to it. A format the device does not know has bytesPerBlock 0.
struct FormatLayout
{
    uint32_t blockWidth = 1;
    uint32_t blockHeight = 1;
    uint32_t bytesPerBlock = 0;
    uint32_t minimumBlocks = 1;
    bool depth = false;
    bool stencil = false;
    bool compressed = false;
};

FormatLayout LayoutOf(PixelFormat format);
// Bytes of one row of blocks and of one width x height image at the format.
size_t BytesPerRow(PixelFormat format, uint32_t width);
size_t BytesPerImage(PixelFormat format, uint32_t width, uint32_t height);
// A clear colour packed the way the format stores one pixel (the plain
// colour formats; false for others). `out` holds at least 16 bytes.
bool PackClearColor(PixelFormat format, const ClearColor& color, uint8_t* out);
} // namespace mtl
