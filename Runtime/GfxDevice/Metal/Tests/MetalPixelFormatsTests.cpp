/*
 * Pins the conversion tables between the engine's texture and render texture format numbers and
 * Metal's pixel formats, in both directions, along with per-format answers such as byte size, copy
 * block size and blendability. Expected values are written as raw numbers where the table itself
 * is under test, so a changed row or enumerator shows up. The last test compares the byte sizes
 * with the layouts the memory-backed device uses.
 */
#include <gtest/gtest.h>

#include "Host/Metal/MetalFormatInfo.h"
#include "Runtime/GfxDevice/Metal/MetalPixelFormats.h"

namespace
{
using mtl::PixelFormat;

// Gives the raw value, so results compare with plain numbers and failures print readably.
uint32_t V(PixelFormat format)
{
    return static_cast<uint32_t>(format);
}

TEST(MetalPixelFormatsTest, TextureFormatsMapWithTheirStoredFormats)
{
    // A row reads: texture format, sRGB wanted, Metal value, format the data is stored in. For
    // example {5, true, 71, 4} says format 5 with sRGB becomes 71, RGBA8Unorm_sRGB, and is stored
    // as format 4. The last two rows have no mapping: they give 0, Invalid, and keep their own
    // number as the stored format.
    struct Case
    {
        int textureFormat;
        bool sRGB;
        uint32_t pixelFormat;
        int stored;
    } cases[] = {
        {5, true, 71, 4}, {5, false, 70, 4}, {2, false, 42, 13}, {3, false, 70, 4}, {8, true, 71, 4},
        {4, true, 71, 4}, {14, true, 81, 14}, {33, true, 167, 33}, {45, false, 180, 45}, {63, true, 11, 63},
        {10, false, 0, 10}, {99, true, 0, 99},
    };
    for (const Case& c : cases)
    {
        const MetalTextureFormatMapping mapping = GetMetalPixelFormatOfTextureFormat(c.textureFormat, c.sRGB);
        EXPECT_EQ(V(mapping.pixelFormat), c.pixelFormat) << c.textureFormat << " " << c.sRGB;
        EXPECT_EQ(mapping.storedFormat, c.stored) << c.textureFormat;
    }
}

TEST(MetalPixelFormatsTest, AstcFormatsTakeTheSrgbOrLdrValues)
{
    // Metal's sRGB ASTC values lie in 186 to 200 and the LDR ones in 204 to 218, block size for
    // block size, so the distance is 18 throughout: 186 + 18 = 204.
    for (int format = 48; format <= 59; ++format)
    {
        const uint32_t srgb = V(GetMetalPixelFormatOfTextureFormat(format, true).pixelFormat);
        const uint32_t ldr = V(GetMetalPixelFormatOfTextureFormat(format, false).pixelFormat);
        EXPECT_GE(srgb, 186u);
        EXPECT_LE(srgb, 200u);
        EXPECT_GE(ldr, 204u);
        EXPECT_LE(ldr, 218u);
        EXPECT_EQ(ldr - srgb, 18u) << format;
    }
}

TEST(MetalPixelFormatsTest, RenderTextureFormatsDifferInSrgbOnlyInTheirListedRows)
{
    for (int format = 0; format < 29; ++format)
    {
        // A format missing from this list must ignore the sRGB flag. Format 1 passes as not
        // differing because it is Invalid both ways, as checked below.
        const bool differs = format == 0 || format == 7 || format == 16 || format == 20 || format == 25 ||
                             format == 26 || format == 27;
        EXPECT_EQ(GetMetalPixelFormatOfRenderTextureFormat(format, true) !=
                      GetMetalPixelFormatOfRenderTextureFormat(format, false),
                  differs)
            << format;
    }
    EXPECT_EQ(GetMetalPixelFormatOfRenderTextureFormat(1, false), PixelFormat::Invalid);
    EXPECT_EQ(GetMetalPixelFormatOfRenderTextureFormat(1, true), PixelFormat::Invalid);
    // 29 is one past the last format of the loop above, so this checks the table's upper bound.
    EXPECT_EQ(GetMetalPixelFormatOfRenderTextureFormat(29, false), PixelFormat::Invalid);
    // Back again: every mapped render texture format but the ones sharing a
    // value (0, 7 and 20 give 0, 9 gives 22) reads as itself.
    for (int format : {2, 4, 5, 6, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 22, 23, 24, 25, 26, 27})
        EXPECT_EQ(GetRenderTextureFormatOfMetalPixelFormat(GetMetalPixelFormatOfRenderTextureFormat(format, false)),
                  format);
    // Formats 0, 7 and 20 share this value, so the way back can name only one of them, and that is
    // 0.
    EXPECT_EQ(GetRenderTextureFormatOfMetalPixelFormat(PixelFormat::RGBA8Unorm), 0);
    EXPECT_EQ(GetRenderTextureFormatOfMetalPixelFormat(PixelFormat::BGRA8Unorm_sRGB), 0);
}

TEST(MetalPixelFormatsTest, PerFormatAnswersAndDefaults)
{
    // 999 is no listed format: the texture format falls back to 14 and the byte size to 0.
    EXPECT_EQ(GetTextureFormatOfMetalPixelFormat(static_cast<PixelFormat>(999)), 14);
    EXPECT_EQ(GetMetalPixelFormatBytesPerPixel(static_cast<PixelFormat>(999)), 0);
    EXPECT_EQ(GetTextureFormatOfMetalPixelFormat(PixelFormat::RGBA8Unorm_sRGB), 4);
    EXPECT_EQ(GetTextureFormatOfMetalPixelFormat(PixelFormat::RG16Unorm), 62);
    EXPECT_EQ(GetMetalCopyBlockSize(PixelFormat::PVRTC_RGB_2BPP), 16);
    EXPECT_EQ(GetMetalCopyBlockSize(PixelFormat::PVRTC_RGBA_4BPP_sRGB), 8);
    EXPECT_EQ(GetMetalCopyBlockSize(PixelFormat::ASTC_10x10_LDR), 10);
    // The non-square ASTC block answers 1, just as an uncompressed format does.
    EXPECT_EQ(GetMetalCopyBlockSize(PixelFormat::ASTC_5x4_LDR), 1);
    EXPECT_EQ(GetMetalCopyBlockSize(PixelFormat::RGBA8Unorm), 1);
    // Integer formats can be drawn into but not blended, so the two questions need separate
    // answers.
    EXPECT_TRUE(IsDrawCopyTargetFormat(PixelFormat::R32Uint));
    EXPECT_FALSE(IsBlendableFormat(PixelFormat::R32Uint));
    EXPECT_TRUE(IsBlendableFormat(PixelFormat::BGR10_XR_sRGB));
    EXPECT_FALSE(IsDrawCopyTargetFormat(PixelFormat::Depth32Float));
    EXPECT_EQ(GetMetalDepthFormat(true), PixelFormat::Depth32Float);
    // Kind 2 is depth with stencil and kind 1 depth alone, here and in the reverse lookup below.
    EXPECT_EQ(GetMetalStencilFormat(2), PixelFormat::Stencil8);
    EXPECT_EQ(GetMetalStencilFormat(1), PixelFormat::Invalid);
    EXPECT_EQ(GetDepthFormatKindOfMetalPixelFormat(PixelFormat::Depth32Float_Stencil8), 2);
    EXPECT_EQ(GetDepthFormatKindOfMetalPixelFormat(PixelFormat::Depth32Float), 1);
}

// The table's byte sizes agree with the memory-backed device's layouts for
// every plain format the table lists.
TEST(MetalPixelFormatsTest, BytesPerPixelAgreeWithTheDevicesLayouts)
{
    // The range runs past Metal's extended-range formats at 552 to 555.
    for (uint32_t value = 0; value < 600; ++value)
    {
        const PixelFormat format = static_cast<PixelFormat>(value);
        const int bytes = GetMetalPixelFormatBytesPerPixel(format);
        // Zero marks a value the table does not list, and there is nothing to compare for it.
        if (bytes)
        {
            EXPECT_EQ(static_cast<uint32_t>(bytes), mtl::LayoutOf(format).bytesPerBlock) << value;
        }
    }
}
} // namespace
