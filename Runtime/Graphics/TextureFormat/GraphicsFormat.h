#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Graphics/TextureFormat/FormatTypes.h"
#include "Runtime/Utilities/CoreString.h"

// The description of every GraphicsFormat: one constant record per value,
// answering all size, block, naming and equivalence questions about a format.

// Flags of a description record.
enum GraphicsFormatFlags : uint32_t
{
    kFormatFlagCompressed = 0x1, // block format
    kFormatFlagPacked = 0x2,     // the record's name text names the format
    kFormatFlagSRGB = 0x4,
    kFormatFlagNormalized = 0x8,
    kFormatFlagUnsigned = 0x10,
    kFormatFlagSigned = 0x20,
    kFormatFlagInteger = 0x40,
    kFormatFlagFloat = 0x80,
    kFormatFlagDepth = 0x100,
    kFormatFlagStencil = 0x200,
    kFormatFlagMobileBlock = 0x400, // ETC, EAC, PVRTC: no image is smaller than one block
    // Stored on the rows that carry it; nothing reads it yet.
    kFormatFlagTagged = 0x1000,
};

// Where a channel of the format comes from.
enum FormatSwizzle : uint32_t
{
    kFormatSwizzleR = 0,
    kFormatSwizzleG = 1,
    kFormatSwizzleB = 2,
    kFormatSwizzleA = 3,
    kFormatSwizzle0 = 4,
    kFormatSwizzle1 = 5,
};

struct GraphicsFormatDesc
{
    uint8_t blockBytes;  // bytes per block; bytes per pixel when uncompressed
    uint8_t blockWidth;  // texels per block (1 when uncompressed)
    uint8_t blockHeight;
    uint8_t blockDepth;
    FormatSwizzle swizzle[4]; // sources of R, G, B and A
    GraphicsFormat fallbackFormat; // used instead when this one cannot be (0 none)
    GraphicsFormat alphaFormat;    // the member of the family with alpha (itself when it has one; 0 none)
    TextureFormat textureFormat;   // 0 none
    RenderTextureFormat renderTextureFormat; // kRTFormatNone none
    uint8_t colorComponents; // depth counts as one, depth-stencil as two
    uint8_t alphaComponents;
    const char* name; // for packed, depth and compressed formats; empty for the others
    uint32_t flags;   // GraphicsFormatFlags
};

// The record of a format. A value outside 0..146 logs an error and answers
// the record of kFormatNone.
const GraphicsFormatDesc& GetGraphicsFormatDesc(GraphicsFormat format);

inline uint32_t GetGraphicsFormatFlags(GraphicsFormat format) { return GetGraphicsFormatDesc(format).flags; }
inline bool HasGraphicsFormatFlags(GraphicsFormat format, uint32_t flags) { return (GetGraphicsFormatFlags(format) & flags) == flags; }

// Field readers.
inline uint32_t GetGraphicsFormatBlockSize(GraphicsFormat format) { return GetGraphicsFormatDesc(format).blockBytes; }
inline uint32_t GetGraphicsFormatBlockWidth(GraphicsFormat format) { return GetGraphicsFormatDesc(format).blockWidth; }
inline uint32_t GetGraphicsFormatBlockHeight(GraphicsFormat format) { return GetGraphicsFormatDesc(format).blockHeight; }
inline uint32_t GetGraphicsFormatBlockDepth(GraphicsFormat format) { return GetGraphicsFormatDesc(format).blockDepth; }
inline FormatSwizzle GetGraphicsFormatSwizzle(GraphicsFormat format, int channel) { return GetGraphicsFormatDesc(format).swizzle[channel & 3]; }
inline GraphicsFormat GetGraphicsFormatFallback(GraphicsFormat format) { return GetGraphicsFormatDesc(format).fallbackFormat; }
inline GraphicsFormat GetGraphicsFormatAlphaFormat(GraphicsFormat format) { return GetGraphicsFormatDesc(format).alphaFormat; }
inline uint32_t GetGraphicsFormatColorComponents(GraphicsFormat format) { return GetGraphicsFormatDesc(format).colorComponents; }
inline uint32_t GetGraphicsFormatAlphaComponents(GraphicsFormat format) { return GetGraphicsFormatDesc(format).alphaComponents; }
inline uint32_t GetGraphicsFormatComponentCount(GraphicsFormat format)
{
    const GraphicsFormatDesc& desc = GetGraphicsFormatDesc(format);
    return desc.colorComponents + desc.alphaComponents;
}
inline TextureFormat GetTextureFormatOfGraphicsFormat(GraphicsFormat format) { return GetGraphicsFormatDesc(format).textureFormat; }
inline RenderTextureFormat GetRenderTextureFormatOfGraphicsFormat(GraphicsFormat format)
{
    return GetGraphicsFormatDesc(format).renderTextureFormat;
}

// Flag tests.
inline bool IsCompressedGraphicsFormat(GraphicsFormat format) { return HasGraphicsFormatFlags(format, kFormatFlagCompressed); }
inline bool IsPackedGraphicsFormat(GraphicsFormat format) { return HasGraphicsFormatFlags(format, kFormatFlagPacked); }
inline bool IsSRGBGraphicsFormat(GraphicsFormat format) { return HasGraphicsFormatFlags(format, kFormatFlagSRGB); }
inline bool IsNormalizedGraphicsFormat(GraphicsFormat format) { return HasGraphicsFormatFlags(format, kFormatFlagNormalized); }
inline bool IsUnsignedGraphicsFormat(GraphicsFormat format) { return HasGraphicsFormatFlags(format, kFormatFlagUnsigned); }
inline bool IsSignedGraphicsFormat(GraphicsFormat format) { return HasGraphicsFormatFlags(format, kFormatFlagSigned); }
inline bool IsIntegerGraphicsFormat(GraphicsFormat format) { return HasGraphicsFormatFlags(format, kFormatFlagInteger); }
inline bool IsFloatGraphicsFormat(GraphicsFormat format) { return HasGraphicsFormatFlags(format, kFormatFlagFloat); }
inline bool IsDepthGraphicsFormat(GraphicsFormat format) { return HasGraphicsFormatFlags(format, kFormatFlagDepth); }
inline bool IsStencilGraphicsFormat(GraphicsFormat format) { return HasGraphicsFormatFlags(format, kFormatFlagStencil); }
inline bool IsMobileBlockGraphicsFormat(GraphicsFormat format) { return HasGraphicsFormatFlags(format, kFormatFlagMobileBlock); }

// At least 3 colour components in 2 bytes, among the first 141 formats (the
// render-texture stand-ins 142 to 145 copy the 16-bit fields but are not).
bool Is16BitColorGraphicsFormat(GraphicsFormat format);
// Floating point with 32-bit, respectively 16-bit, components.
bool IsFloat32GraphicsFormat(GraphicsFormat format);
bool IsHalfGraphicsFormat(GraphicsFormat format);

// The smallest width and height an image of the format has: the largest block
// dimension for the mobile block formats, else 1.
int GetGraphicsFormatMinSize(GraphicsFormat format);

// Bytes of one image (one mip level) of width x height; 0 when either is 0 or
// less. 64-bit, since large images pass 2^32 bytes.
uint64_t ComputeGraphicsFormatDataSize(int width, int height, GraphicsFormat format);
// The same times depth (0 when depth is 0 or less).
uint64_t ComputeGraphicsFormatDataSize(int width, int height, int depth, GraphicsFormat format);

// The names the texture code sizes its levels and images by.
inline int GetGraphicsFormatMinimumSize(GraphicsFormat format) { return GetGraphicsFormatMinSize(format); }
inline uint64_t ComputeGraphicsFormatMipSize(int width, int height, GraphicsFormat format)
{
    return ComputeGraphicsFormatDataSize(width, height, format);
}
inline uint64_t ComputeGraphicsFormatTextureSize(int width, int height, int depth, GraphicsFormat format)
{
    return ComputeGraphicsFormatDataSize(width, height, depth, format);
}

// The display name: "None", "RGBA16 SFloat", "D24 UNorm S8 UInt",
// "RGB Compressed DXT1 sRGB", ...
core::string GetGraphicsFormatString(GraphicsFormat format);

// Prints "WARNING: <name> format is not supported, decompressing texture" to
// the console, for a texture that is decompressed because the device lacks
// its format.
void WarnFormatDecompressed(GraphicsFormat format);
