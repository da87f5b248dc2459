/*
 * Checks the capability record of a graphics device and the functions that make decisions from it.
 * A format's support is one 32-bit word with a bit for each usage, and the tests set or clear such
 * words before asking about support, fallbacks and render paths. Other tables cover GPU version
 * requirements, shader channel bindings, multisample entries and texture size support. Most tests
 * build their own record; the last one changes the global record and must put it back.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ParserBindChannels.h"
#include "Runtime/Graphics/TextureFormat/GraphicsFormat.h"
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"

namespace
{
// Turns a plain number into a format. Nothing is range checked, so the tests can also build values
// outside the table, such as -1 or 500.
GraphicsFormat F(int value)
{
    return static_cast<GraphicsFormat>(value);
}

TEST(GraphicsCapsTest, ConstructorDefaults)
{
    const GraphicsCaps caps;
    // A new record gives each format the word 0x112, apart from 142 and 143, which have all bits
    // set.
    for (int format = 0; format < kGraphicsFormatCount; ++format)
        EXPECT_EQ(caps.formatCaps[format], format == 142 || format == 143 ? 0xFFFFFFFFu : 0x112u) << format;
    const int defaults[6] = {4, 8, 48, 92, 90, 141};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(caps.defaultFormats[i], defaults[i]) << i;
    EXPECT_EQ(caps.activeTier, 2);
    EXPECT_EQ(caps.videoMemoryMB, 16.0f);
    EXPECT_EQ(caps.maxTextureSize, 256);
    EXPECT_EQ(caps.maxCubeMapSize, 64);
    EXPECT_EQ(caps.maxRenderTextureSize, 128);
    EXPECT_EQ(caps.maxTexUnits, 8);
    // Unlike the sizes above, this default is -1, not a usable format number.
    EXPECT_EQ(caps.attenuationTextureFormat, -1);
    EXPECT_TRUE(caps.has32BitIndexBuffer);
    EXPECT_TRUE(caps.hasPartialViewportClear);
    EXPECT_TRUE(caps.reservedFlag3);
    EXPECT_EQ(caps.skyboxEpsilonScale, 1.0f);
    EXPECT_EQ(caps.gles.contextLevel, 0);
    EXPECT_FALSE(caps.metal.hasGPUFamily2);
    EXPECT_TRUE(caps.rendererString.empty());
}

TEST(GraphicsCapsTest, FormatSupportByMode)
{
    GraphicsCaps caps;
    // Format 0 is cleared and must then be refused in all three modes, so no fallback may be found
    // for it.
    caps.formatCaps[0] = 0;
    for (int mode : {0, 1, 2})
        EXPECT_FALSE(caps.IsFormatSupported(F(0), kUsageLinear, mode)) << mode;

    // A format without the bit whose fallback in the description table has it.
    int withFallback = 0;
    // Takes the first format whose fallback exists and differs from itself. Searching the table
    // avoids fixing a format number that a change to the descriptions would make wrong.
    for (int format = 1; format < kGraphicsFormatCount && withFallback == 0; ++format)
    {
        const GraphicsFormat fallback = GetGraphicsFormatFallback(F(format));
        if (fallback != kFormatNone && fallback != F(format))
            withFallback = format;
    }
    ASSERT_NE(withFallback, 0);
    // Clears this one word and leaves the fallback's word at its default. Mode 1 therefore says
    // yes through the fallback, while modes 0 and 2 say no.
    caps.formatCaps[withFallback] = 0;
    EXPECT_FALSE(caps.IsFormatSupported(F(withFallback), kUsageLinear, 0));
    EXPECT_TRUE(caps.IsFormatSupported(F(withFallback), kUsageLinear, 1));
    EXPECT_FALSE(caps.IsFormatSupported(F(withFallback), kUsageLinear, 2));
    EXPECT_EQ(caps.FindCompatibleFormat(F(withFallback), kUsageLinear), GetGraphicsFormatFallback(F(withFallback)));

    // Values outside the table answer no.
    EXPECT_FALSE(caps.IsFormatSupported(F(147), kUsageLinear, 1));
    EXPECT_FALSE(caps.IsFormatSupported(F(-1), kUsageLinear));
    EXPECT_EQ(caps.FindCompatibleFormat(F(500), kUsageLinear), kFormatNone);
}

// A test table: 1 -> 2 -> 3 -> 2 (inner cycle), 4 -> 5 -> 4 (back to start),
// 6 -> 6 (itself), 7 -> 8 -> 9 (9 renders).
GraphicsFormat TestFallback(GraphicsFormat format)
{
    // Formats that are not listed, among them 0, 9 and 10, have no fallback and end the chain.
    switch (static_cast<int>(format))
    {
    case 1: return F(2);
    case 2: return F(3);
    case 3: return F(2);
    case 4: return F(5);
    case 5: return F(4);
    case 6: return F(6);
    case 7: return F(8);
    case 8: return F(9);
    default: return kFormatNone;
    }
}

TEST(GraphicsCapsTest, FallbackSearchEndsOnEveryChain)
{
    uint32_t formatCaps[kGraphicsFormatCount] = {};
    // Just 9 and 10 can render, so a search succeeds if it starts at one of them or reaches one
    // along its chain.
    formatCaps[9] = 1u << kUsageRender;
    formatCaps[10] = 1u << kUsageRender;
    struct Case
    {
        int start;
        int expected;
    };
    // Starting at 7 the search passes 8 and returns 9. Starting at 1 it runs 2, 3, 2, 3 and never
    // sees 1 again, so a search that stopped only on meeting its start would not end.
    const Case cases[] = {
        {7, 9}, // found along the chain
        {10, 10}, // the format itself
        {4, 0}, // back to the start
        {6, 0}, // names itself
        {1, 0}, // a cycle that misses the start
        {0, 0}, // no format
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindCompatibleFormatOnChain(formatCaps, F(c.start), kUsageRender, &TestFallback), F(c.expected)) << c.start;
}

// Marking one texture format or render texture format has to set the bit for both graphics formats
// of its pair, the linear one and the sRGB one.
TEST(GraphicsCapsTest, InitFormatCapsFillsPairsAndSRGBPartners)
{
    GraphicsCaps caps;
    uint8_t textureBits[66] = {};
    bool renderFormats[kRenderTextureFormatCount] = {};
    // Texture format 4 pairs graphics formats 8 and 4.
    textureBits[4] = 0x1;
    // Render texture format 0 pairs 8 with its sRGB partner 4; 2 maps to 48.
    renderFormats[0] = true;
    // The base bits 0x200 are joined with the default 0x112, which gives the 0x312 expected in the
    // checks below.
    caps.InitFormatCaps(0x200, textureBits, renderFormats);
    const GraphicsFormatPair texturePair = TextureFormatToGraphicsFormat(static_cast<TextureFormat>(4));
    const GraphicsFormatPair renderPair = RenderTextureFormatToGraphicsFormat(static_cast<RenderTextureFormat>(0));
    // Without an sRGB partner the checks below would test the word of kFormatNone instead, so the
    // test stops here.
    ASSERT_NE(texturePair.sRGB, kFormatNone);
    ASSERT_NE(renderPair.sRGB, kFormatNone);
    EXPECT_EQ(caps.formatCaps[texturePair.linear] & 0x1u, 0x1u);
    EXPECT_EQ(caps.formatCaps[texturePair.sRGB] & 0x1u, 0x1u);
    EXPECT_TRUE(caps.IsFormatSupported(renderPair.linear, kUsageRender));
    EXPECT_TRUE(caps.IsFormatSupported(renderPair.sRGB, kUsageRender));
    // Render texture format 2 was left false, so format 48 must not have gained the render bit.
    EXPECT_FALSE(caps.IsFormatSupported(F(48), kUsageRender));
    // Every word starts from the base bits, the default bits included;
    // 142 and 143 lose their all-ones.
    EXPECT_EQ(caps.formatCaps[142], 0x312u);
    // Compared under a mask, so bits beyond the base ones do not matter for this format.
    EXPECT_EQ(caps.formatCaps[100] & 0x312u, 0x312u);
}

TEST(GraphicsCapsTest, ResetStringsEmptiesTheFive)
{
    GraphicsCaps caps;
    caps.rendererString = "a";
    caps.vendorString = "b";
    caps.versionString = "c";
    caps.fixedVersionString = "d";
    caps.driverVersionString = "e";
    // A value that is not a string, set to show that the reset leaves other fields alone.
    caps.maxMRTs = 4;
    caps.ResetStrings();
    EXPECT_TRUE(caps.rendererString.empty() && caps.vendorString.empty() && caps.versionString.empty() &&
                caps.fixedVersionString.empty() && caps.driverVersionString.empty());
    EXPECT_EQ(caps.maxMRTs, 4);
}

TEST(GraphicsCapsTest, GPURequirementsTable)
{
    struct Case
    {
        int renderer;
        int level;
        int major;
        int minor;
        bool sRGB;
        int colorSpace;
        const char* expected;
    };
    // An empty text means the requirements are met. A linear colour space, 1, without sRGB support
    // fails for renderer 11 but not for renderer 4. For renderers 8 and 11 the level picks the
    // least version: 1 needs 2.0, 2 needs 3.0, and 3 or 4 need 3.1, while level 5 accepts even
    // 1.0. A major version of 0 gives the message without version numbers. Renderer 17 needs 3.2.
    const Case cases[] = {
        {11, 2, 3, 0, false, 1, "Your GPU (GPU-X) or driver doesn't support linear rendering"},
        {4, 0, 0, 0, false, 1, ""},
        {11, 2, 3, 0, false, 0, ""},
        {11, 2, 0, 0, true, 0, "Your GPU (GPU-X) or driver doesn't support OpenGL ES 3"},
        {11, 2, 2, 9, true, 0, "OpenGL ES 3.0 is required. Your GPU (GPU-X) or OpenGL ES drivers only supports OpenGL 2.9"},
        {11, 2, 3, 0, true, 0, ""},
        {8, 1, 1, 9, true, 0, "OpenGL ES 2.0 is required. Your GPU (GPU-X) or OpenGL ES drivers only supports OpenGL 1.9"},
        {8, 1, 2, 0, true, 0, ""},
        {11, 3, 3, 0, true, 0, "OpenGL ES 3.1 is required. Your GPU (GPU-X) or OpenGL ES drivers only supports OpenGL 3.0"},
        {11, 3, 3, 1, true, 0, ""},
        {8, 4, 3, 0, true, 0, "OpenGL ES 3.1 is required. Your GPU (GPU-X) or OpenGL ES drivers only supports OpenGL 3.0"},
        {8, 4, 3, 1, true, 0, ""},
        {11, 5, 1, 0, true, 0, ""},
        {17, 0, 3, 1, true, 0, "OpenGL 3.2 is required. Your GPU (GPU-X) or OpenGL drivers only supports OpenGL 3.1"},
        {17, 0, 3, 2, true, 0, ""},
        {16, 0, 0, 0, true, 1, ""},
    };
    for (const Case& c : cases)
    {
        GraphicsCaps caps;
        // This name has to turn up in the brackets of each expected message.
        caps.rendererString = "GPU-X";
        caps.hasSRGBReadWrite = c.sRGB;
        caps.gles.contextLevel = c.level;
        caps.gles.glMajorVersion = c.major;
        caps.gles.glMinorVersion = c.minor;
        EXPECT_EQ(std::string(CheckGPURequirements(caps, c.renderer, c.colorSpace).c_str()), c.expected)
            << c.renderer << " level " << c.level << " " << c.major << "." << c.minor;
    }
}

// Counts notifications that the capabilities are ready. The test sets it to zero before its first
// update.
int s_CapsReadyCalls = 0;
void CountCapsReady()
{
    ++s_CapsReadyCalls;
}

TEST(GraphicsCapsTest, RenderPathSupport)
{
    struct Case
    {
        int renderer;
        int memory;
        int maxMRTs;
        bool family2;
        bool depthRenders;
        bool prePass;
        bool deferred;
    };
    // With 450 of memory both paths are on and with 449 both are off, yet 0 does not count as too
    // little. Deferred also needs at least four render targets, and on renderer 16 the GPU family
    // flag as well. If the depth format cannot render, neither path is available.
    const Case cases[] = {
        {11, 0, 4, false, true, true, true},
        {11, 450, 4, false, true, true, true},
        {11, 449, 4, false, true, false, false},
        {11, 1024, 3, false, true, true, false},
        {16, 1024, 8, false, true, true, false},
        {16, 1024, 8, true, true, true, true},
        {11, 1024, 4, false, false, false, false},
    };
    GetGlobalCallbacks().graphicsCapsReady.Register(&CountCapsReady);
    s_CapsReadyCalls = 0;
    for (const Case& c : cases)
    {
        GraphicsCaps caps;
        // This shader capability bit is needed for either path, so it is set here to let the other
        // conditions decide.
        caps.shaderCaps = 1u << 7;
        caps.maxMRTs = c.maxMRTs;
        caps.metal.hasGPUFamily2 = c.family2;
        caps.formatCaps[144] = c.depthRenders ? 1u << kUsageRender : 0u;
        caps.UpdateRenderPathSupport(c.renderer, c.memory);
        EXPECT_EQ(caps.hasPrePassRenderLoop, c.prePass) << c.renderer << " " << c.memory << " " << c.maxMRTs;
        EXPECT_EQ(caps.hasDeferredRenderLoop, c.deferred) << c.renderer << " " << c.memory << " " << c.maxMRTs;
    }
    // Meets the depth format condition but leaves the shader capability bit unset, so the pre-pass
    // path must be refused.
    GraphicsCaps withoutBit;
    withoutBit.formatCaps[144] = 1u << kUsageRender;
    withoutBit.UpdateRenderPathSupport(11, 0);
    EXPECT_FALSE(withoutBit.hasPrePassRenderLoop);
    // The callback list is global, so the function has to be removed again or later updates in
    // other tests would still call it.
    GetGlobalCallbacks().graphicsCapsReady.Unregister(&CountCapsReady);
    // One notification for each update, whether or not a path was supported: seven cases and the
    // extra record make 8.
    EXPECT_EQ(s_CapsReadyCalls, static_cast<int>(std::size(cases)) + 1);
}

TEST(GraphicsCapsTest, ChannelBindingTable)
{
    struct Case
    {
        int source;
        int target;
        bool valid;
    };
    // Accepted pairs include target -1 and matching numbers such as 2 to 2. Source 4 also reaches
    // 13, but 12 to 4 is refused although 11 to 12 is accepted, so the rule is not symmetric.
    const Case cases[] = {
        {0, 0, true}, {5, -1, true}, {30, 13, true}, {30, 28, true}, {1, 1, true}, {2, 2, true}, {3, 3, true},
        {4, 4, true}, {11, 12, true}, {0, 1, false}, {1, 2, false}, {4, 13 - 0, true}, {12, 4, false}, {3, 4, false},
        {4, 29, false}, {0, 12, false},
    };
    for (const Case& c : cases)
    {
        ShaderParserErrorList errors;
        EXPECT_EQ(ValidateChannelBinding(c.source, c.target, &errors), c.valid) << c.source << " to " << c.target;
        if (c.valid)
        {
            EXPECT_EQ(errors.size(), 0u);
            continue;
        }
        // Exactly one error is expected, and the check must stop the case before errors[0] is read
        // from an empty list. Source 0 with target 1 reads "Invalid channel binding (0 to 1)".
        ASSERT_EQ(errors.size(), 1u) << c.source << " to " << c.target;
        EXPECT_EQ(std::string(errors[0].c_str()), "Invalid channel binding (" + std::to_string(c.source) + " to " + std::to_string(c.target) + ")");
    }
}

TEST(GraphicsCapsTest, CheckedBindingsAndSourceMap)
{
    ParserBindChannels channels;
    ShaderParserErrorList errors;
    // A target of -1 stores no channel but still marks source 5 in m_SourceMap. GetSourceMap goes
    // by the stored channels and so returns 0.
    channels.Bind(5, -1, true, &errors);
    EXPECT_EQ(channels.m_Channels.size(), 0u);
    EXPECT_EQ(channels.m_SourceMap, 1 << 5);
    EXPECT_EQ(channels.GetSourceMap(), 0u);

    channels.Bind(4, 6, true, &errors);
    // Binding target 6 again replaces its source 4 by 7 and adds no second channel. GetSourceMap
    // then shows just bit 7, while m_SourceMap keeps the bits of all sources accepted so far: 4, 5
    // and 7.
    channels.Bind(7, 6, true, &errors);
    ASSERT_EQ(channels.m_Channels.size(), 1u);
    EXPECT_EQ(channels.m_Channels[0].source, 7);
    EXPECT_EQ(channels.GetSourceMap(), 1u << 7);
    EXPECT_EQ(channels.m_SourceMap, (1 << 5) | (1 << 4) | (1 << 7));

    // A refused pair adds an error and changes neither the channels nor the source bits.
    channels.Bind(0, 1, true, &errors);
    EXPECT_EQ(channels.m_Channels.size(), 1u);
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(channels.m_SourceMap & 1, 0);
    // With false as the third argument the pair is not checked, so the binding refused just above
    // is now stored.
    channels.Bind(0, 1, false, &errors);
    EXPECT_EQ(channels.m_Channels.size(), 2u);
}
// Index and sample count convert both ways: index 2 gives 4 samples and 4 samples give index 2.
TEST(GraphicsCapsTest, MultisampleUsageTable)
{
    const int usages[kMultisampleUsageCount] = {3, 9, 10, 11};
    const int counts[kMultisampleUsageCount] = {1, 2, 4, 8};
    for (int index = 0; index < kMultisampleUsageCount; ++index)
    {
        EXPECT_EQ(usages[index], static_cast<int>(GetMultisampleUsageEntry(index).usage)) << index;
        EXPECT_EQ(counts[index], GetMultisampleUsageEntry(index).sampleCount) << index;
        EXPECT_EQ(index, GetMultisampleSampleCountIndex(counts[index]));
    }
    // Counts that are not in the table fall back to index 0, the entry with one sample.
    for (int count : {0, 3, 16, -1})
        EXPECT_EQ(0, GetMultisampleSampleCountIndex(count)) << count;
    // An index below or above the table gives one sample too, so a bad index cannot read outside
    // it.
    EXPECT_EQ(1, GetMultisampleUsageEntry(-1).sampleCount);
    EXPECT_EQ(1, GetMultisampleUsageEntry(4).sampleCount);
}

TEST(GraphicsCapsTest, NPOTSupportLevels)
{
    // HasNPOTSupport takes no record and reads the global one, so the test has to change that one.
    // The checks are EXPECTs, so the old level is put back even if one fails.
    GraphicsCaps& caps = GetGraphicsCaps();
    const int saved = caps.npotSupport;
    // Level 1 is the partial case: it answers yes when asked for any support and no when asked for
    // full support.
    const struct
    {
        int level;
        bool full, any;
    } cases[] = {{0, false, false}, {1, false, true}, {2, true, true}};
    for (const auto& c : cases)
    {
        caps.npotSupport = c.level;
        EXPECT_EQ(c.full, HasNPOTSupport(true)) << c.level;
        EXPECT_EQ(c.any, HasNPOTSupport(false)) << c.level;
    }
    caps.npotSupport = saved;
}

} // namespace
