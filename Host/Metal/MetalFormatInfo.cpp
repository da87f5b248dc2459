#include "Host/Metal/MetalFormatInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace mtl
{
namespace
{
FormatLayout Plain(uint32_t bytes)
{
    FormatLayout layout;
    layout.bytesPerBlock = bytes;
    return layout;
}

FormatLayout Block(uint32_t width, uint32_t height, uint32_t bytes, uint32_t minimumBlocks = 1)
{
    FormatLayout layout;
    layout.blockWidth = width;
    layout.blockHeight = height;
    layout.bytesPerBlock = bytes;
    layout.minimumBlocks = minimumBlocks;
    layout.compressed = true;
    return layout;
}

FormatLayout DepthStencil(uint32_t bytes, bool depth, bool stencil)
{
    FormatLayout layout = Plain(bytes);
    layout.depth = depth;
    layout.stencil = stencil;
    return layout;
}

struct AstcBlock
{
    PixelFormat srgb, ldr;
    uint32_t width, height;
};

constexpr AstcBlock kAstc[] = {
    {PixelFormat::ASTC_4x4_sRGB, PixelFormat::ASTC_4x4_LDR, 4, 4},
    {PixelFormat::ASTC_5x4_sRGB, PixelFormat::ASTC_5x4_LDR, 5, 4},
    {PixelFormat::ASTC_5x5_sRGB, PixelFormat::ASTC_5x5_LDR, 5, 5},
    {PixelFormat::ASTC_6x5_sRGB, PixelFormat::ASTC_6x5_LDR, 6, 5},
    {PixelFormat::ASTC_6x6_sRGB, PixelFormat::ASTC_6x6_LDR, 6, 6},
    {PixelFormat::ASTC_8x5_sRGB, PixelFormat::ASTC_8x5_LDR, 8, 5},
    {PixelFormat::ASTC_8x6_sRGB, PixelFormat::ASTC_8x6_LDR, 8, 6},
    {PixelFormat::ASTC_8x8_sRGB, PixelFormat::ASTC_8x8_LDR, 8, 8},
    {PixelFormat::ASTC_10x5_sRGB, PixelFormat::ASTC_10x5_LDR, 10, 5},
    {PixelFormat::ASTC_10x6_sRGB, PixelFormat::ASTC_10x6_LDR, 10, 6},
    {PixelFormat::ASTC_10x8_sRGB, PixelFormat::ASTC_10x8_LDR, 10, 8},
    {PixelFormat::ASTC_10x10_sRGB, PixelFormat::ASTC_10x10_LDR, 10, 10},
    {PixelFormat::ASTC_12x10_sRGB, PixelFormat::ASTC_12x10_LDR, 12, 10},
    {PixelFormat::ASTC_12x12_sRGB, PixelFormat::ASTC_12x12_LDR, 12, 12},
};

uint8_t Unorm8(double value)
{
    return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255.0));
}

uint8_t Srgb8(double value)
{
    const double v = std::clamp(value, 0.0, 1.0);
    const double encoded = v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
    return Unorm8(encoded);
}

uint16_t Half(double value)
{
    const float f = static_cast<float>(value);
    uint32_t bits = 0;
    std::memcpy(&bits, &f, 4);
    const uint32_t sign = (bits >> 16) & 0x8000;
    const int32_t exponent = static_cast<int32_t>((bits >> 23) & 0xFF) - 127 + 15;
    const uint32_t mantissa = bits & 0x7FFFFF;
    if (exponent <= 0)
        return static_cast<uint16_t>(sign);
    if (exponent >= 31)
        return static_cast<uint16_t>(sign | 0x7C00);
    return static_cast<uint16_t>(sign | (static_cast<uint32_t>(exponent) << 10) | (mantissa >> 13));
}
} // namespace

FormatLayout LayoutOf(PixelFormat format)
{
    switch (format)
    {
    case PixelFormat::A8Unorm:
    case PixelFormat::R8Unorm: case PixelFormat::R8Unorm_sRGB: case PixelFormat::R8Snorm:
    case PixelFormat::R8Uint: case PixelFormat::R8Sint:
        return Plain(1);
    case PixelFormat::R16Unorm: case PixelFormat::R16Snorm: case PixelFormat::R16Uint: case PixelFormat::R16Sint:
    case PixelFormat::R16Float:
    case PixelFormat::RG8Unorm: case PixelFormat::RG8Unorm_sRGB: case PixelFormat::RG8Snorm:
    case PixelFormat::RG8Uint: case PixelFormat::RG8Sint:
    case PixelFormat::B5G6R5Unorm: case PixelFormat::A1BGR5Unorm: case PixelFormat::ABGR4Unorm:
    case PixelFormat::BGR5A1Unorm:
        return Plain(2);
    case PixelFormat::R32Uint: case PixelFormat::R32Sint: case PixelFormat::R32Float:
    case PixelFormat::RG16Unorm: case PixelFormat::RG16Snorm: case PixelFormat::RG16Uint:
    case PixelFormat::RG16Sint: case PixelFormat::RG16Float:
    case PixelFormat::RGBA8Unorm: case PixelFormat::RGBA8Unorm_sRGB: case PixelFormat::RGBA8Snorm:
    case PixelFormat::RGBA8Uint: case PixelFormat::RGBA8Sint:
    case PixelFormat::BGRA8Unorm: case PixelFormat::BGRA8Unorm_sRGB:
    case PixelFormat::RGB10A2Unorm: case PixelFormat::RGB10A2Uint: case PixelFormat::RG11B10Float:
    case PixelFormat::RGB9E5Float: case PixelFormat::BGR10A2Unorm:
    case PixelFormat::BGR10_XR: case PixelFormat::BGR10_XR_sRGB:
        return Plain(4);
    case PixelFormat::RG32Uint: case PixelFormat::RG32Sint: case PixelFormat::RG32Float:
    case PixelFormat::RGBA16Unorm: case PixelFormat::RGBA16Snorm: case PixelFormat::RGBA16Uint:
    case PixelFormat::RGBA16Sint: case PixelFormat::RGBA16Float:
    case PixelFormat::BGRA10_XR: case PixelFormat::BGRA10_XR_sRGB:
        return Plain(8);
    case PixelFormat::RGBA32Uint: case PixelFormat::RGBA32Sint: case PixelFormat::RGBA32Float:
        return Plain(16);
    case PixelFormat::BC1_RGBA: case PixelFormat::BC1_RGBA_sRGB:
    case PixelFormat::BC4_RUnorm: case PixelFormat::BC4_RSnorm:
    case PixelFormat::EAC_R11Unorm: case PixelFormat::EAC_R11Snorm:
    case PixelFormat::ETC2_RGB8: case PixelFormat::ETC2_RGB8_sRGB:
    case PixelFormat::ETC2_RGB8A1: case PixelFormat::ETC2_RGB8A1_sRGB:
        return Block(4, 4, 8);
    case PixelFormat::BC2_RGBA: case PixelFormat::BC2_RGBA_sRGB: case PixelFormat::BC3_RGBA:
    case PixelFormat::BC3_RGBA_sRGB: case PixelFormat::BC5_RGUnorm: case PixelFormat::BC5_RGSnorm:
    case PixelFormat::BC6H_RGBFloat: case PixelFormat::BC6H_RGBUfloat:
    case PixelFormat::BC7_RGBAUnorm: case PixelFormat::BC7_RGBAUnorm_sRGB:
    case PixelFormat::EAC_RG11Unorm: case PixelFormat::EAC_RG11Snorm:
    case PixelFormat::EAC_RGBA8: case PixelFormat::EAC_RGBA8_sRGB:
        return Block(4, 4, 16);
    case PixelFormat::PVRTC_RGB_2BPP: case PixelFormat::PVRTC_RGB_2BPP_sRGB:
    case PixelFormat::PVRTC_RGBA_2BPP: case PixelFormat::PVRTC_RGBA_2BPP_sRGB:
        return Block(8, 4, 8, 2);
    case PixelFormat::PVRTC_RGB_4BPP: case PixelFormat::PVRTC_RGB_4BPP_sRGB:
    case PixelFormat::PVRTC_RGBA_4BPP: case PixelFormat::PVRTC_RGBA_4BPP_sRGB:
        return Block(4, 4, 8, 2);
    case PixelFormat::GBGR422: case PixelFormat::BGRG422:
        return Block(2, 1, 4);
    case PixelFormat::Depth16Unorm:
        return DepthStencil(2, true, false);
    case PixelFormat::Depth32Float:
        return DepthStencil(4, true, false);
    case PixelFormat::Stencil8:
        return DepthStencil(1, false, true);
    case PixelFormat::Depth24Unorm_Stencil8: case PixelFormat::X24_Stencil8:
        return DepthStencil(4, true, true);
    case PixelFormat::Depth32Float_Stencil8: case PixelFormat::X32_Stencil8:
        return DepthStencil(8, true, true);
    default:
        break;
    }
    for (const AstcBlock& astc : kAstc)
        if (format == astc.srgb || format == astc.ldr)
            return Block(astc.width, astc.height, 16);
    return FormatLayout{1, 1, 0, 1, false, false, false};
}

size_t BytesPerRow(PixelFormat format, uint32_t width)
{
    const FormatLayout layout = LayoutOf(format);
    const size_t blocks = std::max<size_t>((width + layout.blockWidth - 1) / layout.blockWidth, layout.minimumBlocks);
    return blocks * layout.bytesPerBlock;
}

size_t BytesPerImage(PixelFormat format, uint32_t width, uint32_t height)
{
    const FormatLayout layout = LayoutOf(format);
    const size_t rows = std::max<size_t>((height + layout.blockHeight - 1) / layout.blockHeight, layout.minimumBlocks);
    return rows * BytesPerRow(format, width);
}

bool PackClearColor(PixelFormat format, const ClearColor& c, uint8_t* out)
{
    switch (format)
    {
    case PixelFormat::R8Unorm: out[0] = Unorm8(c.red); return true;
    case PixelFormat::A8Unorm: out[0] = Unorm8(c.alpha); return true;
    case PixelFormat::RG8Unorm: out[0] = Unorm8(c.red); out[1] = Unorm8(c.green); return true;
    case PixelFormat::RGBA8Unorm:
        out[0] = Unorm8(c.red); out[1] = Unorm8(c.green); out[2] = Unorm8(c.blue); out[3] = Unorm8(c.alpha);
        return true;
    case PixelFormat::RGBA8Unorm_sRGB:
        out[0] = Srgb8(c.red); out[1] = Srgb8(c.green); out[2] = Srgb8(c.blue); out[3] = Unorm8(c.alpha);
        return true;
    case PixelFormat::BGRA8Unorm:
        out[0] = Unorm8(c.blue); out[1] = Unorm8(c.green); out[2] = Unorm8(c.red); out[3] = Unorm8(c.alpha);
        return true;
    case PixelFormat::BGRA8Unorm_sRGB:
        out[0] = Srgb8(c.blue); out[1] = Srgb8(c.green); out[2] = Srgb8(c.red); out[3] = Unorm8(c.alpha);
        return true;
    case PixelFormat::R16Float:
    {
        const uint16_t h = Half(c.red);
        std::memcpy(out, &h, 2);
        return true;
    }
    case PixelFormat::RGBA16Float:
    {
        const uint16_t h[4] = {Half(c.red), Half(c.green), Half(c.blue), Half(c.alpha)};
        std::memcpy(out, h, 8);
        return true;
    }
    case PixelFormat::R32Float:
    {
        const float f = static_cast<float>(c.red);
        std::memcpy(out, &f, 4);
        return true;
    }
    case PixelFormat::RGBA32Float:
    {
        const float f[4] = {static_cast<float>(c.red), static_cast<float>(c.green), static_cast<float>(c.blue),
                            static_cast<float>(c.alpha)};
        std::memcpy(out, f, 16);
        return true;
    }
    default:
        return false;
    }
}
} // namespace mtl
