#pragma once

#include <cstdint>

#include "Host/Metal/MetalTypes.h"

// The Metal device's format tables: engine texture and render-texture formats
// (their numbers) to Metal pixel formats and back, and per-format answers.
// Pure functions, callable from any thread; a value outside a table gives
// the table's default.

struct MetalTextureFormatMapping
{
    mtl::PixelFormat pixelFormat = mtl::PixelFormat::Invalid;
    // The texture format the data is stored in (the input but where the
    // table converts: 2 to 13, 3, 5 and 8 to 4).
    int storedFormat = 0;
};

MetalTextureFormatMapping GetMetalPixelFormatOfTextureFormat(int textureFormat, bool sRGB);
mtl::PixelFormat GetMetalPixelFormatOfRenderTextureFormat(int renderTextureFormat, bool sRGB);
// Default 0.
int GetRenderTextureFormatOfMetalPixelFormat(mtl::PixelFormat format);
// The texture format pixels are read back in; default 14.
int GetTextureFormatOfMetalPixelFormat(mtl::PixelFormat format);
// Default 0.
int GetMetalPixelFormatBytesPerPixel(mtl::PixelFormat format);
// The smallest width and height of a copied mip level; default 1.
int GetMetalCopyBlockSize(mtl::PixelFormat format);
// A copy between differing formats into one of these is done by drawing.
bool IsDrawCopyTargetFormat(mtl::PixelFormat format);
// Pipelines enable blending only for these.
bool IsBlendableFormat(mtl::PixelFormat format);
mtl::PixelFormat GetMetalDepthFormat(bool hasDepth);
mtl::PixelFormat GetMetalStencilFormat(int stencilMode);
// 2 for Depth32Float_Stencil8, else 1.
int GetDepthFormatKindOfMetalPixelFormat(mtl::PixelFormat format);
