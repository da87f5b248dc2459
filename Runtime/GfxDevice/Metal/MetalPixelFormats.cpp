/*
 * Translates between numeric texture or render texture formats and Metal pixel formats, and
 * answers size, copy and blend questions about the latter. The answers come from constant tables
 * or direct comparisons, so there is no changing state and no required order of calls. The reverse
 * lookups go through Find, whose fallback decides what an unlisted format yields. Forward and
 * reverse tables are separate, so a new format must be added to each one that applies.
 */
#include "Runtime/GfxDevice/Metal/MetalPixelFormats.h"

#include <iterator>

namespace
{
using mtl::PixelFormat;

// One row of the forward mapping. Where both columns repeat the same value, asking for sRGB
// quietly gives the plain format.
struct TextureRow
{
    int textureFormat;
    int storedFormat; // 0: the input
    PixelFormat linear;
    PixelFormat sRGB;
};

// Rows with a nonzero second number report another stored format: 3, 5 and 8 become 4, and 2
// becomes 13. Several inputs share one output, such as 48 and 54, or 34 and 45. Gaps such as 10 to
// 12 give Invalid.
constexpr TextureRow kTextureFormats[] = {
    {1, 0, PixelFormat::A8Unorm, PixelFormat::A8Unorm},
    {2, 13, PixelFormat::ABGR4Unorm, PixelFormat::ABGR4Unorm},
    {3, 4, PixelFormat::RGBA8Unorm, PixelFormat::RGBA8Unorm_sRGB},
    {4, 0, PixelFormat::RGBA8Unorm, PixelFormat::RGBA8Unorm_sRGB},
    {5, 4, PixelFormat::RGBA8Unorm, PixelFormat::RGBA8Unorm_sRGB},
    {6, 0, PixelFormat::RGBA32Float, PixelFormat::RGBA32Float},
    {7, 0, PixelFormat::B5G6R5Unorm, PixelFormat::B5G6R5Unorm},
    {8, 4, PixelFormat::RGBA8Unorm, PixelFormat::RGBA8Unorm_sRGB},
    {9, 0, PixelFormat::R16Unorm, PixelFormat::R16Unorm},
    {13, 0, PixelFormat::ABGR4Unorm, PixelFormat::ABGR4Unorm},
    {14, 0, PixelFormat::BGRA8Unorm, PixelFormat::BGRA8Unorm_sRGB},
    {15, 0, PixelFormat::R16Float, PixelFormat::R16Float},
    {16, 0, PixelFormat::RG16Float, PixelFormat::RG16Float},
    {17, 0, PixelFormat::RGBA16Float, PixelFormat::RGBA16Float},
    {18, 0, PixelFormat::R32Float, PixelFormat::R32Float},
    {19, 0, PixelFormat::RG32Float, PixelFormat::RG32Float},
    {20, 0, PixelFormat::RGBA32Float, PixelFormat::RGBA32Float},
    {21, 0, PixelFormat::GBGR422, PixelFormat::GBGR422},
    {22, 0, PixelFormat::RGB9E5Float, PixelFormat::RGB9E5Float},
    {30, 0, PixelFormat::PVRTC_RGB_2BPP, PixelFormat::PVRTC_RGB_2BPP_sRGB},
    {31, 0, PixelFormat::PVRTC_RGBA_2BPP, PixelFormat::PVRTC_RGBA_2BPP_sRGB},
    {32, 0, PixelFormat::PVRTC_RGB_4BPP, PixelFormat::PVRTC_RGB_4BPP_sRGB},
    {33, 0, PixelFormat::PVRTC_RGBA_4BPP, PixelFormat::PVRTC_RGBA_4BPP_sRGB},
    {34, 0, PixelFormat::ETC2_RGB8, PixelFormat::ETC2_RGB8_sRGB},
    {41, 0, PixelFormat::EAC_R11Unorm, PixelFormat::EAC_R11Unorm},
    {42, 0, PixelFormat::EAC_R11Snorm, PixelFormat::EAC_R11Snorm},
    {43, 0, PixelFormat::EAC_RG11Unorm, PixelFormat::EAC_RG11Unorm},
    {44, 0, PixelFormat::EAC_RG11Snorm, PixelFormat::EAC_RG11Snorm},
    {45, 0, PixelFormat::ETC2_RGB8, PixelFormat::ETC2_RGB8_sRGB},
    {46, 0, PixelFormat::ETC2_RGB8A1, PixelFormat::ETC2_RGB8A1_sRGB},
    {47, 0, PixelFormat::EAC_RGBA8, PixelFormat::EAC_RGBA8_sRGB},
    {48, 0, PixelFormat::ASTC_4x4_LDR, PixelFormat::ASTC_4x4_sRGB},
    {49, 0, PixelFormat::ASTC_5x5_LDR, PixelFormat::ASTC_5x5_sRGB},
    {50, 0, PixelFormat::ASTC_6x6_LDR, PixelFormat::ASTC_6x6_sRGB},
    {51, 0, PixelFormat::ASTC_8x8_LDR, PixelFormat::ASTC_8x8_sRGB},
    {52, 0, PixelFormat::ASTC_10x10_LDR, PixelFormat::ASTC_10x10_sRGB},
    {53, 0, PixelFormat::ASTC_12x12_LDR, PixelFormat::ASTC_12x12_sRGB},
    {54, 0, PixelFormat::ASTC_4x4_LDR, PixelFormat::ASTC_4x4_sRGB},
    {55, 0, PixelFormat::ASTC_5x5_LDR, PixelFormat::ASTC_5x5_sRGB},
    {56, 0, PixelFormat::ASTC_6x6_LDR, PixelFormat::ASTC_6x6_sRGB},
    {57, 0, PixelFormat::ASTC_8x8_LDR, PixelFormat::ASTC_8x8_sRGB},
    {58, 0, PixelFormat::ASTC_10x10_LDR, PixelFormat::ASTC_10x10_sRGB},
    {59, 0, PixelFormat::ASTC_12x12_LDR, PixelFormat::ASTC_12x12_sRGB},
    {62, 0, PixelFormat::RG8Unorm, PixelFormat::RG8Unorm_sRGB},
    {63, 0, PixelFormat::R8Unorm, PixelFormat::R8Unorm_sRGB},
};

// Render texture formats 0 to 28: linear, sRGB.
constexpr PixelFormat kRenderTextureFormats[29][2] = {
    {PixelFormat::BGRA8Unorm, PixelFormat::BGRA8Unorm_sRGB},   // 0
    {PixelFormat::Invalid, PixelFormat::Invalid},              // 1
    {PixelFormat::RGBA16Float, PixelFormat::RGBA16Float},      // 2
    {PixelFormat::Invalid, PixelFormat::Invalid},              // 3
    {PixelFormat::B5G6R5Unorm, PixelFormat::B5G6R5Unorm},      // 4
    {PixelFormat::ABGR4Unorm, PixelFormat::ABGR4Unorm},        // 5
    {PixelFormat::A1BGR5Unorm, PixelFormat::A1BGR5Unorm},      // 6
    {PixelFormat::RGBA8Unorm, PixelFormat::RGBA8Unorm_sRGB},   // 7
    {PixelFormat::RGB10A2Unorm, PixelFormat::RGB10A2Unorm},    // 8
    {PixelFormat::RG11B10Float, PixelFormat::RG11B10Float},    // 9
    {PixelFormat::RGBA16Unorm, PixelFormat::RGBA16Unorm},      // 10
    {PixelFormat::RGBA32Float, PixelFormat::RGBA32Float},      // 11
    {PixelFormat::RG32Float, PixelFormat::RG32Float},          // 12
    {PixelFormat::RG16Float, PixelFormat::RG16Float},          // 13
    {PixelFormat::R32Float, PixelFormat::R32Float},            // 14
    {PixelFormat::R16Float, PixelFormat::R16Float},            // 15
    {PixelFormat::R8Unorm, PixelFormat::R8Unorm_sRGB},         // 16
    {PixelFormat::RGBA32Uint, PixelFormat::RGBA32Uint},        // 17
    {PixelFormat::RG32Uint, PixelFormat::RG32Uint},            // 18
    {PixelFormat::R32Uint, PixelFormat::R32Uint},              // 19
    {PixelFormat::BGRA8Unorm, PixelFormat::BGRA8Unorm_sRGB},   // 20
    {PixelFormat::Invalid, PixelFormat::Invalid},              // 21
    {PixelFormat::RG11B10Float, PixelFormat::RG11B10Float},    // 22
    {PixelFormat::RG16Unorm, PixelFormat::RG16Unorm},          // 23
    {PixelFormat::RGBA16Uint, PixelFormat::RGBA16Uint},        // 24
    {PixelFormat::RG8Unorm, PixelFormat::RG8Unorm_sRGB},       // 25
    {PixelFormat::BGRA10_XR, PixelFormat::BGRA10_XR_sRGB},     // 26
    {PixelFormat::BGR10_XR, PixelFormat::BGR10_XR_sRGB},       // 27
    {PixelFormat::R16Unorm, PixelFormat::R16Unorm},            // 28
};

// Keys are raw values of mtl::PixelFormat, so they must stay equal to that enum's numbers.
struct Pair
{
    uint32_t pixelFormat;
    int value;
};

// Not a strict inverse of kRenderTextureFormats: rows 9 and 22 there share RG11B10Float, and a key
// here can return only one number. Different keys may share a value, as 10 and 11 both give 16.
constexpr Pair kRenderTextureOfPixelFormat[] = {
    {90, 8}, {92, 22}, {103, 18}, {105, 12}, {110, 10}, {113, 24}, {115, 2}, {123, 17}, {125, 11},
    {552, 26}, {553, 26}, {554, 27}, {555, 27}, {10, 16}, {11, 16}, {25, 15}, {30, 25}, {31, 25},
    {40, 4}, {41, 6}, {42, 5}, {53, 19}, {55, 14}, {60, 23}, {65, 13}, {71, 7},
};

// Far shorter than the forward table, so many formats reach the caller's fallback. Here too keys
// may share a value: 30 and 60 both give 62.
constexpr Pair kTextureOfPixelFormat[] = {
    {10, 63}, {20, 9}, {30, 62}, {60, 62}, {65, 16}, {70, 4}, {71, 4}, {115, 17}, {125, 20},
};

// Grouped by size, from 1 to 16 bytes. A format missing here reports 0 bytes, so a size multiplied
// from it would come out as nothing.
constexpr Pair kBytesPerPixel[] = {
    {10, 1}, {11, 1}, {253, 1},
    {20, 2}, {25, 2}, {30, 2}, {31, 2}, {40, 2}, {41, 2}, {42, 2},
    {53, 4}, {55, 4}, {60, 4}, {65, 4}, {70, 4}, {71, 4}, {80, 4}, {81, 4}, {90, 4}, {92, 4}, {93, 4},
    {252, 4}, {554, 4}, {555, 4},
    {103, 8}, {105, 8}, {110, 8}, {113, 8}, {115, 8}, {260, 8}, {552, 8}, {553, 8},
    {123, 16}, {125, 16},
};

// Values run from 4 to 16; formats outside the table count as blocks of 1, which leaves a size
// rounded to whole blocks unchanged.
constexpr Pair kCopyBlockSizes[] = {
    {160, 16}, {161, 16}, {164, 16}, {165, 16}, {162, 8}, {163, 8}, {166, 8}, {167, 8},
    {170, 4}, {172, 4}, {174, 4}, {176, 4}, {178, 4}, {179, 4}, {180, 4}, {181, 4}, {182, 4}, {183, 4},
    {186, 4}, {204, 4}, {188, 5}, {206, 5}, {190, 6}, {208, 6}, {194, 8}, {212, 8},
    {198, 10}, {216, 10}, {200, 12}, {218, 12},
};

// Having a size in kBytesPerPixel does not imply membership: 113, 252, 253 and 260 are sized there
// but absent here.
constexpr uint32_t kDrawCopyTargets[] = {10, 11, 20, 25, 30, 31, 40, 41, 42, 53, 55, 60, 65, 70, 71, 80, 81, 90,
                                         92, 93, 103, 105, 110, 115, 123, 125, 552, 553, 554, 555};

// The array is taken by reference so that N is deduced and the loop knows its end. The scan stops
// at the first match, so a repeated key would be shadowed.
template <size_t N>
int Find(const Pair (&table)[N], PixelFormat format, int fallback)
{
    for (const Pair& pair : table)
        if (pair.pixelFormat == static_cast<uint32_t>(format))
            return pair.value;
    return fallback;
}
} // namespace

MetalTextureFormatMapping GetMetalPixelFormatOfTextureFormat(int textureFormat, bool sRGB)
{
    // For example, input 5 with sRGB gives RGBA8Unorm_sRGB and stored format 4, while input 10 has
    // no row and comes back as Invalid with 10 unchanged.
    for (const TextureRow& row : kTextureFormats)
        if (row.textureFormat == textureFormat)
            return {sRGB ? row.sRGB : row.linear, row.storedFormat ? row.storedFormat : textureFormat};
    return {PixelFormat::Invalid, textureFormat};
}

PixelFormat GetMetalPixelFormatOfRenderTextureFormat(int renderTextureFormat, bool sRGB)
{
    // Checked before indexing, which covers negative input and 29 upwards. A number in range can
    // still give Invalid, as 1, 3 and 21 do.
    if (renderTextureFormat < 0 || renderTextureFormat >= static_cast<int>(std::size(kRenderTextureFormats)))
        return PixelFormat::Invalid;
    return kRenderTextureFormats[renderTextureFormat][sRGB ? 1 : 0];
}

int GetRenderTextureFormatOfMetalPixelFormat(PixelFormat format)
{
    // The fallback 0 is also a real format, the first BGRA8Unorm row, so a caller cannot tell an
    // unlisted format from that one.
    return Find(kRenderTextureOfPixelFormat, format, 0);
}

int GetTextureFormatOfMetalPixelFormat(PixelFormat format)
{
    // Unlisted formats answer 14, which kTextureFormats maps to BGRA8Unorm.
    return Find(kTextureOfPixelFormat, format, 14);
}

int GetMetalPixelFormatBytesPerPixel(PixelFormat format)
{
    return Find(kBytesPerPixel, format, 0);
}

int GetMetalCopyBlockSize(PixelFormat format)
{
    return Find(kCopyBlockSizes, format, 1);
}

bool IsDrawCopyTargetFormat(PixelFormat format)
{
    for (uint32_t value : kDrawCopyTargets)
        if (value == static_cast<uint32_t>(format))
            return true;
    return false;
}

bool IsBlendableFormat(PixelFormat format)
{
    // Takes four values out of the draw-copy list: 55 passes, 53 is in the list but refused, and
    // 113 fails because it is not in the list.
    const uint32_t value = static_cast<uint32_t>(format);
    return IsDrawCopyTargetFormat(format) && value != 53 && value != 103 && value != 123 && value != 125;
}

PixelFormat GetMetalDepthFormat(bool hasDepth)
{
    return hasDepth ? PixelFormat::Depth32Float : PixelFormat::Invalid;
}

PixelFormat GetMetalStencilFormat(int stencilMode)
{
    // Modes other than 2, including 0 and 1, get no stencil format.
    return stencilMode == 2 ? PixelFormat::Stencil8 : PixelFormat::Invalid;
}

int GetDepthFormatKindOfMetalPixelFormat(PixelFormat format)
{
    // Only the combined depth and stencil format gives 2; every other input, Invalid included,
    // gives 1.
    return format == PixelFormat::Depth32Float_Stencil8 ? 2 : 1;
}
