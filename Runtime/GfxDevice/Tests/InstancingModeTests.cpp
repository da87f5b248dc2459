/*
 * Feeds hand-built GraphicsCaps and a renderer id to ComputeInstancingMode and compares the three
 * fields of the answer with a table. A second test hands SetInstancingKeywords a set with both
 * instancing keywords already on and looks at what is left. No device is created, so both run on
 * plain values.
 */
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/InstancingMode.h"
#include "Runtime/GfxDevice/ShaderKeywords.h"

namespace
{
TEST(InstancingModeTest, TheDecisionFollowsCapsAndRenderer)
{
    struct Case
    {
        uint32_t shaderCaps;
        int32_t constantBufferSize;
        int32_t renderer;
        int32_t arrayLimit;
        uint32_t mode;
        uint32_t bufferSize;
        uint32_t arrayElements;
    };
    // Without bit 11 the 65536-byte buffer counts for nothing and the size comes back 0. A size of
    // 1 << 20 is cut to 65536, while 16384 passes unchanged. Array limits -1 and 0 both come back
    // as 0xFFFFFFFF, and 128 is kept.
    const Case cases[] = {
        {0, 65536, kGfxRendererOpenGLES3x, -1, 0, 0, 0xFFFFFFFFu},           // no bit 11
        {1u << 11, 0, kGfxRendererOpenGLES3x, -1, 1, 0, 0xFFFFFFFFu},        // no constant buffers
        {1u << 11, 16384, kGfxRendererOpenGLES20, -1, 1, 16384, 0xFFFFFFFFu}, // ES 2.0: bit 0 only
        {1u << 11, 1 << 20, kGfxRendererOpenGLES3x, -1, 0x7, 65536, 0xFFFFFFFFu},
        {1u << 11, 16384, kGfxRendererOpenGLCore, 128, 0x7, 16384, 128},
        {1u << 11, 65536, kGfxRendererMetal, 0, 0xB, 65536, 0xFFFFFFFFu},
    };
    for (const Case& c : cases)
    {
        GraphicsCaps caps;
        caps.shaderCaps = c.shaderCaps;
        caps.maxConstantBufferSize = c.constantBufferSize;
        caps.gles.adrenoInstancingLimit = c.arrayLimit;
        const InstancingModeInfo info = ComputeInstancingMode(caps, c.renderer);
        SCOPED_TRACE(c.renderer);
        EXPECT_EQ(c.mode, info.mode);
        EXPECT_EQ(c.bufferSize, info.maxInstancingBufferSize);
        EXPECT_EQ(c.arrayElements, info.maxInstanceArrayElements);
    }
}

TEST(InstancingModeTest, KeywordsFollowTheInstancingType)
{
    for (int32_t type = 0; type < 4; ++type)
    {
        ShaderKeywordSet keywords;
        // Both keywords start enabled so that types 0 and 3 show they are cleared, not merely left
        // unset. Keyword 3 must survive each call.
        keywords.Enable(kInstancingOnKeyword);
        keywords.Enable(kProceduralInstancingOnKeyword);
        keywords.Enable(3);
        SetInstancingKeywords(keywords, type);
        EXPECT_EQ(type == 1, keywords.IsEnabled(kInstancingOnKeyword)) << type;
        EXPECT_EQ(type == 2, keywords.IsEnabled(kProceduralInstancingOnKeyword)) << type;
        EXPECT_TRUE(keywords.IsEnabled(3));
    }
}
} // namespace
