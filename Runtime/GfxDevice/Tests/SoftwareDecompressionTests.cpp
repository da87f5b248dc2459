#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/SoftwareDecompression.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"

namespace
{
TEST(SoftwareDecompression, OnlyCompressedFormatsTheDeviceLacksAreDecoded)
{
    ScopedGfxDeviceEnvironment environment;
    GraphicsCaps& caps = GetGraphicsCaps();
    for (uint32_t& format : caps.formatCaps)
        format = 0;
    // A device that samples nothing: every format of the compressed set
    // needs decoding; 60, 61 and the uncompressed formats never do.
    for (int format = 0; format < 70; ++format)
    {
        const bool compressed = (format >= 10 && format <= 12) || (format >= 24 && format <= 34) || (format >= 41 && format <= 59) ||
                                format == 64 || format == 65;
        EXPECT_EQ(compressed, NeedsSoftwareDecompression(static_cast<TextureFormat>(format), 0)) << format;
        EXPECT_EQ(compressed, NeedsSoftwareDecompression(static_cast<TextureFormat>(format), 1)) << format;
    }
    // Supported compressed formats are uploaded as they are; the colour space
    // picks the sRGB form where there is one.
    caps.formatCaps[kFormatRGB_ETC2_UNorm] |= 1u << kUsageSample;
    EXPECT_FALSE(NeedsSoftwareDecompression(kTexFormatETC2_RGB, 0));
    EXPECT_TRUE(NeedsSoftwareDecompression(kTexFormatETC2_RGB, 1));
    caps.formatCaps[kFormatRGB_ETC2_SRGB] |= 1u << kUsageSample;
    EXPECT_FALSE(NeedsSoftwareDecompression(kTexFormatETC2_RGB, 1));
    // EAC has no sRGB form: an sRGB texture is tested with the linear one.
    caps.formatCaps[kFormatR_EAC_UNorm] |= 1u << kUsageSample;
    EXPECT_FALSE(NeedsSoftwareDecompression(kTexFormatEAC_R, 1));
    // Usage other than sampling does not count.
    caps.formatCaps[kFormatRGBA_ETC2_UNorm] = 1u << kUsageRender;
    EXPECT_TRUE(NeedsSoftwareDecompression(kTexFormatETC2_RGBA8, 0));
}
} // namespace
