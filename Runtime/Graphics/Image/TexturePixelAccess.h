#pragma once

#include <cstdint>

#include "Runtime/Graphics/TextureFormat/FormatTypes.h"
#include "Runtime/Math/Color.h"

// Script access to the pixels of one texture level: a pixel by integer
// coordinates, a bilinear sample by normalised ones, rectangles read as float
// or 8-bit colours and rectangles written from float colours. The level is
// its bytes, width, height and format, rows packed GetTextureRowBytes apart
// from row 0; the texture classes check the texture, level and readability
// before they call. Failures log one error: the rectangle operations return
// false with nothing written, the single-pixel reads answer opaque white.
//
// Block-compressed levels are read through the block decompressor of the
// pixel-format conversions (GraphicsFormatImageServices::decompressImages):
// the ETC, EAC, ETC2 and ASTC families (and the crunched ETC forms) decode
// only the blocks a request touches, PVRTC only whole images; DXT and BC
// formats are not read here. Without a decompressor, or when it refuses the
// format, every compressed read fails with the error of formats that cannot
// be decompressed.

ColorRGBAf GetTexturePixel(const uint8_t* data, int width, int height, TextureFormat format, bool clampU, bool clampV, int x, int y);
// u and v run 0..1 across the image; sample k sits at position k (no half
// texel offset).
ColorRGBAf GetTexturePixelBilinear(const uint8_t* data, int width, int height, TextureFormat format, bool clampU, bool clampV, float u,
                                   float v);
bool GetTexturePixels(const uint8_t* data, int width, int height, TextureFormat format, int x, int y, int blockWidth, int blockHeight,
                      ColorRGBAf* colors);
bool GetTexturePixels32(const uint8_t* data, int width, int height, TextureFormat format, int x, int y, int blockWidth, int blockHeight,
                        ColorRGBA32* colors);
// colorCount is the number of colours supplied.
bool SetTexturePixels(uint8_t* data, int width, int height, TextureFormat format, int x, int y, int blockWidth, int blockHeight,
                      int colorCount, const ColorRGBAf* colors);

// One pixel's bytes of any uncompressed format. A format the codec does not
// handle logs an error and leaves the output (or the pixel) unchanged.
void ReadPixelColor32(const uint8_t* pixel, TextureFormat format, ColorRGBA32& color);
void ReadPixelColor(const uint8_t* pixel, TextureFormat format, ColorRGBAf& color);
void WritePixelColor32(uint8_t* pixel, const ColorRGBA32& color, TextureFormat format);
void WritePixelColor(uint8_t* pixel, const ColorRGBAf& color, TextureFormat format);
// (half R, 1, 1, 1).
ColorRGBAf ReadRHalfPixel(const uint8_t* pixel);

// The blocks covering a rectangle of a compressed level, decoded into
// temporary memory ("TempAlloc", the caller frees pixels). The rectangle
// starts at column x mod blockEdge and row y mod blockEdge of the decoded
// image, whose rows are decodedWidth pixels of RGBA32 (RGBAFloat when
// isFloat). pixels is null when nothing could be decoded.
struct DecompressedTextureRegion
{
    uint8_t* pixels = nullptr;
    int blockEdge = 0;
    int decodedWidth = 0;
    bool isFloat = false;
};
DecompressedTextureRegion DecompressTextureRegion(const uint8_t* data, int width, int height, TextureFormat format, int x, int y,
                                                  int blockWidth, int blockHeight);
void CopyRGBA32RegionToColor(const uint8_t* decoded, ColorRGBAf* colors, int x, int y, int blockEdge, int decodedWidth, int blockWidth,
                             int blockHeight);
void CopyRGBA32RegionToColor32(const uint8_t* decoded, ColorRGBA32* colors, int x, int y, int blockEdge, int decodedWidth, int blockWidth,
                               int blockHeight);
void CopyRGBAFloatRegionToColor(const uint8_t* decoded, ColorRGBAf* colors, int x, int y, int blockEdge, int decodedWidth, int blockWidth,
                                int blockHeight);
void CopyRGBAFloatRegionToColor32(const uint8_t* decoded, ColorRGBA32* colors, int x, int y, int blockEdge, int decodedWidth,
                                  int blockWidth, int blockHeight);

// Puts these operations behind ImagePixelBlockServices (done by the
// initialise pass); wrap modes other than clamp (1) repeat.
void InstallTexturePixelAccess();
