#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"

TEST(GfxDeviceFunctions, ShaderLevelFromTheCapsBits)
{
    struct Case
    {
        uint32_t shaderCaps;
        int level;
    };
    const Case cases[] = {
        // Complete groups.
        {0x0, 30}, {0x1, 20}, {0x21, 25}, {0xE3, 30}, {0xEEB, 35}, {0x1EEB, 40}, {0x10CEEB, 45}, {0x131EEB, 46}, {0x13DEEB, 50},
        {0x24000, 50},
        // Single bits raise the level.
        {1u << 3, 30}, {1u << 10, 35}, {1u << 11, 35}, {1u << 12, 40}, {1u << 14, 45}, {1u << 20, 45}, {1u << 17, 46},
        {1u << 18, 50}, {(1u << 0) | (1u << 3), 30}, {1u << 5, 30},
        // A group beats lower single bits; bit 18 tops everything below 7.
        {0xEEB | (1u << 3), 35}, {0x21 | (1u << 18), 50},
    };
    ScopedGfxDeviceEnvironment environment;
    for (const Case& c : cases)
    {
        GetGraphicsCaps().shaderCaps = c.shaderCaps;
        EXPECT_EQ(c.level, GetGraphicsShaderLevel()) << std::hex << c.shaderCaps;
    }
}

TEST(GfxDeviceFunctions, AspectFitRect)
{
    struct Case
    {
        int w, h, targetW, targetH;
        RectInt expected;
    };
    const Case cases[] = {
        {1920, 1080, 1000, 1000, RectInt(0, 219, 1000, 562)}, // wider source
        {1080, 1920, 1000, 1000, RectInt(219, 0, 562, 1000)}, // taller source
        {100, 100, 50, 50, RectInt(0, 0, 50, 50)},
        {0, 100, 50, 50, RectInt(0, 0, 0, 0)},
        {100, 0, 50, 50, RectInt(0, 0, 0, 0)},
        {-3, -1, 10, 10, RectInt(-10, 0, 30, 10)}, // divided by a height of -1
        {-1, -5, 10, 10, RectInt(0, -20, 10, 50)}, // divided by a width of -1
        // Products past 32 bits.
        {100000, 100000, 100000, 50000, RectInt(25000, 0, 50000, 50000)},
        {65536, 32768, 65536, 65536, RectInt(0, 16384, 65536, 32768)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, CalculateAspectFitRect(c.w, c.h, c.targetW, c.targetH)) << c.w << "x" << c.h;
}

TEST(GfxDeviceFunctions, DepthStencilFormatForEachSetting)
{
    struct Case
    {
        int setting;
        bool render90;
        bool render92;
        int expected;
    };
    const Case cases[] = {
        {0, true, true, 0},   {1, false, false, 94}, {1, true, false, 90}, {1, false, true, 92}, {1, true, true, 90},
        {2, false, false, 94}, {2, true, false, 94}, {2, false, true, 92}, {2, true, true, 92},
    };
    ScopedGfxDeviceEnvironment environment;
    GraphicsCaps& caps = GetGraphicsCaps();
    for (const Case& c : cases)
    {
        caps.formatCaps[90] = c.render90 ? 0x11A : 0x112;
        caps.formatCaps[92] = c.render92 ? 0x11A : 0x112;
        EXPECT_EQ(c.expected, static_cast<int>(GetDepthStencilFormat(c.setting))) << c.setting << c.render90 << c.render92;
    }
    LogCapture capture;
    EXPECT_EQ(0, static_cast<int>(GetDepthStencilFormat(3)));
    EXPECT_EQ(1u, capture.Count(kLogTypeError));
}

TEST(GfxDeviceFunctions, FormatSupportOutsideTheTableIsFalse)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    EXPECT_TRUE(caps.IsFormatSupported(static_cast<GraphicsFormat>(142), kUsageRender));
    EXPECT_FALSE(caps.IsFormatSupported(static_cast<GraphicsFormat>(147), kUsageRender));
    EXPECT_FALSE(caps.IsFormatSupported(static_cast<GraphicsFormat>(-1), kUsageLinear));
}
