#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Graphics/TextureFormat/FormatTypes.h"

// Queries of TextureFormat and RenderTextureFormat values, and the tables that
// give each of them its graphics formats.

// TextureFormat. Values outside the enumeration answer false or 0.
bool IsValidTextureFormat(TextureFormat format); // 1-34, 41-59, 62-65
// 10-12, 24-34, 41-59, 64 and 65: block-compressed (crunched ones included).
bool IsAnyCompressedTextureFormat(TextureFormat format);
// The name the encoders, readback and pixel access use for the same set.
inline bool IsCompressedTextureFormat(TextureFormat format)
{
    return IsAnyCompressedTextureFormat(format);
}
// Bytes per pixel of uncompressed formats; 0 for compressed and invalid ones.
int GetTextureFormatBytesPerPixel(TextureFormat format);
// Bytes of one pixel of the format, 0 for the block-compressed and crunched
// formats (whose pixels have no size of their own) and invalid ones.
int GetUncompressedBytesPerPixel(TextureFormat format);
// width x bytes per pixel (0 for a width of 0 or less).
size_t GetTextureRowBytes(int width, TextureFormat format);
// Texels per block side: 4 for the 4x4 block formats, else 1.
int GetTextureFormatBlockSize(TextureFormat format);
// The smallest width and height of an image of the format.
int GetTextureFormatMinSize(TextureFormat format);
// Formats pixels can be read back into; format 7 only on the renderers 8, 11
// and 16 (the OpenGL ES and Metal devices).
bool IsReadPixelsTextureFormat(TextureFormat format, int renderer);
bool IsHDRTextureFormat(TextureFormat format);
bool IsHalfTextureFormat(TextureFormat format);
bool IsFloatTextureFormat(TextureFormat format);
// The block format a crunched format unpacks to; other formats unchanged.
TextureFormat GetUncrunchedTextureFormat(TextureFormat format);
bool HasAlphaTextureFormat(TextureFormat format);

// RenderTextureFormat.
bool IsValidRenderTextureFormat(RenderTextureFormat format); // 0 to 28
bool IsDepthRenderTextureFormat(RenderTextureFormat format);
bool IsHalfOrFloatRenderTextureFormat(RenderTextureFormat format);
// 0 for values outside 0..28.
int GetRenderTextureFormatBytesPerPixel(RenderTextureFormat format);
// 0, 2 and 4 for the depth buffer formats none, 16-bit and 24-bit with
// stencil; 0 for other values.
int GetDepthBufferFormatBytesPerPixel(DepthBufferFormat format);

// The graphics formats of a texture or render texture format: the plain one
// and the sRGB one (kFormatNone when the format has no sRGB variant). Values
// outside the tables give two kFormatNone.
struct GraphicsFormatPair
{
    GraphicsFormat linear;
    GraphicsFormat sRGB;
};
GraphicsFormatPair TextureFormatToGraphicsFormat(TextureFormat format);
GraphicsFormatPair RenderTextureFormatToGraphicsFormat(RenderTextureFormat format);

// The sRGB graphics format when asked for and the format has one, else the
// plain one.
GraphicsFormat GetGraphicsFormat(TextureFormat format, bool sRGB);
GraphicsFormat GetGraphicsFormat(RenderTextureFormat format, bool sRGB);
