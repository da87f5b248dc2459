#pragma once

#include <cstdint>

#include "Runtime/Graphics/TextureFormat/FormatTypes.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Utilities/Seam.h"

// Reading and writing rectangles of one image level as colours, and bilinear
// samples of it. The level is given as its pixels, width, height and format
// (rows packed, GetTextureRowBytes apart). The per-format codecs that do the
// work are the image kit's texture pixel access (TexturePixelAccess.h), which
// the initialise pass installs in ImagePixelBlockServices; before that the
// services are null and each operation fails with an error. Tests install
// their own and restore the table afterwards.
struct ImagePixelBlockServices
{
    // Writes blockWidth x blockHeight colours (colorCount supplied) at (x, y);
    // false when the colours, the rectangle or the format are refused.
    bool (*setPixelBlock)(uint8_t* data, int width, int height, TextureFormat format, int x, int y, int blockWidth, int blockHeight,
                          int colorCount, const ColorRGBAf* colors) = nullptr;
    // Reads blockWidth x blockHeight colours at (x, y), row after row.
    bool (*getPixelBlock)(const uint8_t* data, int width, int height, TextureFormat format, int x, int y, int blockWidth, int blockHeight,
                          ColorRGBAf* colors) = nullptr;
    bool (*getPixelBlock32)(const uint8_t* data, int width, int height, TextureFormat format, int x, int y, int blockWidth, int blockHeight,
                            ColorRGBA32* colors) = nullptr;
    // The bilinear sample at (u, v), 0..1 across the level, with the wrap
    // modes of both directions (0 repeat, 1 clamp).
    ColorRGBAf (*getPixelBilinear)(const uint8_t* data, int width, int height, TextureFormat format, int wrapU, int wrapV, float u,
                                   float v) = nullptr;
};

VELTO_SEAM(ImagePixelBlockServices, GetImagePixelBlockServices, "")

bool SetImagePixelBlock(uint8_t* data, int width, int height, TextureFormat format, int x, int y, int blockWidth, int blockHeight,
                        int colorCount, const ColorRGBAf* colors);
bool GetImagePixelBlock(const uint8_t* data, int width, int height, TextureFormat format, int x, int y, int blockWidth, int blockHeight,
                        ColorRGBAf* colors);
bool GetImagePixelBlock32(const uint8_t* data, int width, int height, TextureFormat format, int x, int y, int blockWidth, int blockHeight,
                          ColorRGBA32* colors);
// Opaque white when no sampler is installed.
ColorRGBAf GetImagePixelBilinear(const uint8_t* data, int width, int height, TextureFormat format, int wrapU, int wrapV, float u, float v);
