/*
 * Answers questions about format values by testing number ranges or by indexing constant tables
 * with the value itself. The enum numbers are therefore part of the contract: renumbering a format
 * or inserting a table row shifts the answers of those after it. Lookups check the range before
 * indexing, so values outside a table get 0 or a pair of kFormatNone. The graphics format queries
 * run in two steps, first fetching the plain and sRGB pair, then choosing one of them. Nothing
 * here changes state, so calls need no order.
 */
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"

namespace
{
// clang-format off
// Bytes per pixel of texture formats 0 to 65; compressed formats are sized by
// blocks and answer 0.
constexpr uint8_t kTextureFormatBytesPerPixel[kTextureFormatTableSize] = {
    0, 1, 2, 3, 4, 4, 16, 2, 3, 2,       // 0-9
    0, 0, 0, 2, 4, 2, 4, 8, 4, 8,        // 10-19
    16, 2, 4, 12, 0, 0, 0, 0, 0, 0,      // 20-29
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,        // 30-39
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,        // 40-49
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,        // 50-59
    0, 0, 2, 1, 0, 0,                    // 60-65
};

// Render texture formats 0 to 28, then the depth buffer formats 0 to 2.
constexpr uint8_t kRenderTextureBytesPerPixel[kRenderTextureFormatCount + kDepthBufferFormatCount] = {
    4, 4, 8, 4, 2, 2, 2, 4, 4, 8,        // 0-9
    8, 16, 8, 4, 4, 2, 1, 16, 8, 4,      // 10-19
    4, 4, 4, 4, 8, 2, 8, 4, 2,           // 20-28
    0, 2, 4,                             // depth buffer formats
};

// Graphics formats (plain, sRGB) of texture formats 0 to 65.
constexpr int16_t kTextureFormatGraphicsFormats[kTextureFormatTableSize][2] = {
    {0, 0}, {54, 0}, {67, 0}, {7, 3}, {8, 4}, {88, 87}, {89, 0}, {69, 0}, {58, 56}, {21, 0},                 // 0-9
    {97, 96}, {99, 98}, {101, 100}, {66, 0}, {59, 57}, {45, 0}, {46, 0}, {48, 0}, {49, 0}, {50, 0},          // 10-19
    {52, 0}, {141, 0}, {73, 0}, {51, 0}, {106, 0}, {109, 108}, {102, 0}, {104, 0}, {97, 96}, {101, 100},      // 20-29
    {111, 110}, {115, 114}, {113, 112}, {117, 116}, {118, 119}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0},      // 30-39
    {0, 0}, {125, 0}, {126, 0}, {127, 0}, {128, 0}, {120, 119}, {122, 121}, {124, 123}, {130, 129}, {132, 131}, // 40-49
    {134, 133}, {136, 135}, {138, 137}, {140, 139}, {130, 129}, {132, 131}, {134, 133}, {136, 135}, {138, 137}, {140, 139}, // 50-59
    {118, 0}, {124, 0}, {6, 0}, {5, 0}, {118, 119}, {124, 123},                                              // 60-65
};

// Graphics formats (plain, sRGB) of render texture formats 0 to 28.
constexpr int16_t kRenderTextureFormatGraphicsFormats[kRenderTextureFormatCount][2] = {
    {8, 4}, {144, 0}, {48, 0}, {145, 0}, {69, 0}, {67, 0}, {71, 0}, {142, 0}, {75, 0}, {143, 0},   // 0-9
    {24, 0}, {52, 0}, {50, 0}, {46, 0}, {49, 0}, {45, 0}, {5, 0}, {44, 0}, {42, 0}, {41, 0},        // 10-19
    {59, 57}, {146, 0}, {74, 0}, {22, 0}, {32, 0}, {6, 0}, {86, 85}, {84, 83}, {21, 0},             // 20-28
};
// clang-format on

constexpr bool InRange(int32_t value, int32_t first, int32_t last)
{
    // Both ends count as inside. Negative values fail the first comparison, which is what keeps
    // them from being used as table indices.
    return value >= first && value <= last;
}

// Formats whose blocks are 4 texels on a side.
bool IsFourByFourBlockTextureFormat(int32_t value)
{
    // Compressed formats 30 to 33 and 48 to 59 are left out, so block size and minimum size treat
    // them differently from the 4x4 ones.
    return InRange(value, 10, 12) || InRange(value, 24, 29) || value == 34 || InRange(value, 41, 47) || value == 64 || value == 65;
}

// Taking the row as a reference to an array of exactly two entries makes the compiler refuse a row
// of another length.
GraphicsFormatPair GraphicsFormatPairOfRow(const int16_t (&row)[2])
{
    return GraphicsFormatPair{static_cast<GraphicsFormat>(row[0]), static_cast<GraphicsFormat>(row[1])};
}
} // namespace

bool IsValidTextureFormat(TextureFormat format)
{
    const int32_t value = format;
    // 0, 35 to 40, 60 and 61 are inside the tables but not valid. Being in range for a lookup is
    // thus a weaker condition than being valid.
    return InRange(value, 1, 34) || InRange(value, 41, 59) || InRange(value, 62, 65);
}

bool IsAnyCompressedTextureFormat(TextureFormat format)
{
    const int32_t value = format;
    // Differs from the valid ranges at the end: 62 and 63 are valid but uncompressed, so only 64
    // and 65 are named.
    return InRange(value, 10, 12) || InRange(value, 24, 34) || InRange(value, 41, 59) || value == 64 || value == 65;
}

int GetTextureFormatBytesPerPixel(TextureFormat format)
{
    // The internal formats have to be answered before the table lookup, because their values lie
    // beyond the last row and the range check would turn them into 0.
    switch (format)
    {
        case kTexFormatInternal32Bit: return 4;
        case kTexFormatInternal8Bit: return 1;
        case kTexFormatInternal16Bit: return 2;
        default: break;
    }
    const int32_t value = format;
    return InRange(value, 0, kTextureFormatTableSize - 1) ? kTextureFormatBytesPerPixel[value] : 0;
}

int GetUncompressedBytesPerPixel(TextureFormat format)
{
    // The table holds 0 for the compressed rows too; the check keeps the answer 0 without relying
    // on them. Internal formats pass through and keep their sizes.
    return IsAnyCompressedTextureFormat(format) ? 0 : GetTextureFormatBytesPerPixel(format);
}

size_t GetTextureRowBytes(int width, TextureFormat format)
{
    // Without this a negative width would turn into a huge unsigned number in the cast below.
    if (width <= 0)
        return 0;
    // Both factors are widened before multiplying, so a large row is not limited by int:
    // 200,000,000 pixels of 16 bytes are 3,200,000,000 bytes, which a 64-bit size_t holds.
    return static_cast<size_t>(width) * static_cast<size_t>(GetTextureFormatBytesPerPixel(format));
}

int GetTextureFormatBlockSize(TextureFormat format)
{
    return IsFourByFourBlockTextureFormat(format) ? 4 : 1;
}

int GetTextureFormatMinSize(TextureFormat format)
{
    const int32_t value = format;
    // The PVRTC formats are not in the 4x4 list, so without these two checks they would answer 1.
    if (value == kTexFormatPVRTC_RGB2 || value == kTexFormatPVRTC_RGBA2)
        return 16;
    if (value == kTexFormatPVRTC_RGB4 || value == kTexFormatPVRTC_RGBA4)
        return 8;
    return IsFourByFourBlockTextureFormat(value) ? 4 : 1;
}

bool IsReadPixelsTextureFormat(TextureFormat format, int renderer)
{
    // The renderer matters for RGB565 alone; the other listed formats are accepted whatever it is.
    switch (format)
    {
        case kTexFormatRGB24:
        case kTexFormatRGBA32:
        case kTexFormatARGB32:
        case kTexFormatARGBFloat:
        case kTexFormatR16:
        case kTexFormatRGBAHalf:
        case kTexFormatRGBAFloat:
        case kTexFormatRG16: return true;
        // The OpenGL ES 2, OpenGL ES 3 and Metal renderers.
        case kTexFormatRGB565: return renderer == 8 || renderer == 11 || renderer == 16;
        default: return false;
    }
}

bool IsHDRTextureFormat(TextureFormat format)
{
    const int32_t value = format;
    // 21 is the gap between the two ranges. 24 is included although it is block-compressed, so HDR
    // does not imply a pixel size.
    return value == 6 || InRange(value, 15, 20) || InRange(value, 22, 24);
}

bool IsHalfTextureFormat(TextureFormat format)
{
    return InRange(format, 15, 17);
}

bool IsFloatTextureFormat(TextureFormat format)
{
    const int32_t value = format;
    // 15 to 17 belong to IsHalfTextureFormat, so no value is both half and float.
    return value == 6 || InRange(value, 18, 20) || value == 23;
}

TextureFormat GetUncrunchedTextureFormat(TextureFormat format)
{
    switch (format)
    {
        case kTexFormatDXT1Crunched: return kTexFormatDXT1;
        case kTexFormatDXT5Crunched: return kTexFormatDXT5;
        case kTexFormatETC_RGB4Crunched: return kTexFormatETC_RGB4;
        case kTexFormatETC2_RGBA8Crunched: return kTexFormatETC2_RGBA8;
        default: return format;
    }
}

bool HasAlphaTextureFormat(TextureFormat format)
{
    // Neighbouring formats often differ only here: 28 and 64 have no alpha while 29 and 65 do. A
    // new format answers false until its number is added.
    switch (static_cast<int32_t>(format))
    {
        case 1: case 2: case 4: case 5: case 6: case 11: case 12: case 13: case 14: case 17: case 20: case 25: case 29:
        case 31: case 33: case 46: case 47: case 54: case 55: case 56: case 57: case 58: case 59: case 65:
            return true;
        default: return false;
    }
}

bool IsValidRenderTextureFormat(RenderTextureFormat format)
{
    // Also the bounds check for the render texture tables, so it must stay in step with their row
    // count.
    return InRange(format, 0, kRenderTextureFormatCount - 1);
}

bool IsDepthRenderTextureFormat(RenderTextureFormat format)
{
    return format == kRTFormatDepth || format == kRTFormatShadowMap;
}

bool IsHalfOrFloatRenderTextureFormat(RenderTextureFormat format)
{
    switch (format)
    {
        case kRTFormatARGBHalf:
        case kRTFormatARGBFloat:
        case kRTFormatRGFloat:
        case kRTFormatRGHalf:
        case kRTFormatRFloat:
        case kRTFormatRHalf:
        case kRTFormatRGB111110Float: return true;
        default: return false;
    }
}

int GetRenderTextureFormatBytesPerPixel(RenderTextureFormat format)
{
    return IsValidRenderTextureFormat(format) ? kRenderTextureBytesPerPixel[format] : 0;
}

int GetDepthBufferFormatBytesPerPixel(DepthBufferFormat format)
{
    // The depth sizes follow the 29 render texture entries in the same table. kDepthFormat16 has
    // value 1, so it reads index 29 + 1 = 30 and gets 2.
    return InRange(format, 0, kDepthBufferFormatCount - 1) ? kRenderTextureBytesPerPixel[kRenderTextureFormatCount + format] : 0;
}

GraphicsFormatPair TextureFormatToGraphicsFormat(TextureFormat format)
{
    // Checks the table bounds rather than validity, so rows 60 and 61 still give their graphics
    // formats.
    if (!InRange(format, 0, kTextureFormatTableSize - 1))
        return GraphicsFormatPair{kFormatNone, kFormatNone};
    return GraphicsFormatPairOfRow(kTextureFormatGraphicsFormats[format]);
}

GraphicsFormatPair RenderTextureFormatToGraphicsFormat(RenderTextureFormat format)
{
    if (!IsValidRenderTextureFormat(format))
        return GraphicsFormatPair{kFormatNone, kFormatNone};
    return GraphicsFormatPairOfRow(kRenderTextureFormatGraphicsFormats[format]);
}

static GraphicsFormat ChooseFromGraphicsFormatPair(GraphicsFormatPair pair, bool sRGB)
{
    // Format 4 has the pair 8 and 4, giving 4 with sRGB and 8 without. Format 17 has 48 and none,
    // giving 48 either way, so a caller that needs sRGB cannot assume it got it.
    return sRGB && pair.sRGB != kFormatNone ? pair.sRGB : pair.linear;
}

GraphicsFormat GetGraphicsFormat(TextureFormat format, bool sRGB)
{
    return ChooseFromGraphicsFormatPair(TextureFormatToGraphicsFormat(format), sRGB);
}

GraphicsFormat GetGraphicsFormat(RenderTextureFormat format, bool sRGB)
{
    return ChooseFromGraphicsFormatPair(RenderTextureFormatToGraphicsFormat(format), sRGB);
}
