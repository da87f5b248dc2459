/*
 * Checks the format support queries against a capability table that the tests write themselves.
 * The fixture clears the usage bits of every format, a test grants single bits and asks again, so
 * each answer can be traced to the bit that caused it. The table is shared state, which is why
 * several tests also clear it halfway. The last test checks that the same three query functions
 * are installed for scripting.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/Graphics/TextureFormat/GraphicsFormat.h"
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"
#include "Runtime/Misc/ScriptingApiServices.h"
#include "Runtime/Shaders/GraphicsFormatSupport.h"

namespace
{
// The caps as a double: every format starts with no usage at all.
class GraphicsFormatSupportTest : public testing::Test
{
    // Replaces the scripting query table for the length of one test, so that what
    // InstallGraphicsFormatSupportQueries writes does not reach the next one.
    Seam<ScriptingGraphicsCapsQueries>::ScopedOverride m_ScriptingGraphicsCapsQueriesSeam;

protected:
    // Runs after the members are constructed, so the zeros are written once the device environment
    // is in place.
    void SetUp() override
    {
        for (uint32_t& bits : GetGraphicsCaps().formatCaps)
            bits = 0;
    }
    void TearDown() override { m_ScriptingGraphicsCapsQueriesSeam.Install(nullptr); }
    // Adds to the bits a format already has; a test that needs a clean entry must assign it
    // instead.
    static void Grant(int format, uint32_t usageBits) { GetGraphicsCaps().formatCaps[format] |= usageBits; }

    ScopedGfxDeviceEnvironment m_Environment;
};

// Valid for usages 0 to 31, the bits of one table entry.
constexpr uint32_t Bit(int usage)
{
    return 1u << usage;
}

// Each row pairs a render texture format with the graphics format whose bit decides. The graphics
// formats are all different, so a grant made for one row cannot satisfy the first check of a later
// one.
TEST_F(GraphicsFormatSupportTest, RenderTextureFormatsAskTheirFirstColumnForRendering)
{
    const struct
    {
        int32_t renderTextureFormat;
        int graphicsFormat;
    } rows[] = {{0, 8}, {1, 144}, {2, 48}, {7, 142}, {16, 5}, {21, 146}, {25, 6}, {28, 21}};
    for (const auto& row : rows)
    {
        EXPECT_FALSE(HasRenderTextureFormatSupport(row.renderTextureFormat)) << row.renderTextureFormat;
        Grant(row.graphicsFormat, Bit(kUsageSample));
        EXPECT_FALSE(HasRenderTextureFormatSupport(row.renderTextureFormat)) << "sampling is not rendering";
        Grant(row.graphicsFormat, Bit(kUsageRender));
        EXPECT_TRUE(HasRenderTextureFormatSupport(row.renderTextureFormat)) << row.renderTextureFormat;
    }
}

// Three cases: formats that map to graphics format 0, a compressed format that must have its own
// bit, and an uncompressed one that may be supported through its fallback.
TEST_F(GraphicsFormatSupportTest, TextureFormatsSampleExactlyWhenCompressedOrFloat)
{
    // Texture formats 0 and 35 to 40 ask about graphics format 0's own bit.
    for (int32_t format : {0, 35, 40})
        EXPECT_FALSE(HasTextureFormatSampleSupport(format)) << format;
    Grant(0, Bit(kUsageSample));
    for (int32_t format : {0, 35, 40})
        EXPECT_TRUE(HasTextureFormatSampleSupport(format)) << format;

    GetGraphicsCaps().formatCaps[0] = 0;

    // A block format (DXT1, 10 -> 97) answers its own bit only.
    const GraphicsFormat dxt1 = static_cast<GraphicsFormat>(97);
    const GraphicsFormat dxt1Fallback = GetGraphicsFormatFallback(dxt1);
    // If there is a real fallback it gets the bit, so the refusal below shows that a compressed
    // format does not use it.
    if (dxt1Fallback != kFormatNone && dxt1Fallback != dxt1)
        Grant(dxt1Fallback, Bit(kUsageSample));
    EXPECT_FALSE(HasTextureFormatSampleSupport(10));
    Grant(97, Bit(kUsageSample));
    EXPECT_TRUE(HasTextureFormatSampleSupport(10));

    // An uncompressed format without the bit is supported through a format
    // on its compatibility chain.
    int32_t textureFormat = 0;
    GraphicsFormat fallback = kFormatNone;
    // Looks for the first format that is neither compressed nor float and has a fallback other
    // than itself, so the test does not depend on one fixed table entry.
    for (int32_t candidate = 1; candidate <= 34 && textureFormat == 0; ++candidate)
    {
        const GraphicsFormat format = TextureFormatToGraphicsFormat(static_cast<TextureFormat>(candidate)).linear;
        const GraphicsFormat next = GetGraphicsFormatFallback(format);
        if (!IsCompressedGraphicsFormat(format) && !HasGraphicsFormatFlags(format, kFormatFlagFloat) && next != kFormatNone &&
            next != format)
        {
            textureFormat = candidate;
            fallback = next;
        }
    }
    ASSERT_NE(textureFormat, 0);
    // Removes the grants made above, since one of them could lie on the candidate's chain and make
    // the next check fail.
    for (uint32_t& bits : GetGraphicsCaps().formatCaps)
        bits = 0;
    EXPECT_FALSE(HasTextureFormatSampleSupport(textureFormat)) << textureFormat << " -> " << fallback;
    Grant(fallback, Bit(kUsageSample));
    EXPECT_TRUE(HasTextureFormatSampleSupport(textureFormat)) << textureFormat;
}

// The usage number picks the bit to test, and some usages need a second one: usage 4 also needs
// the render bit and usage 1 the sample bit. Format 0 is refused even with all bits set.
TEST_F(GraphicsFormatSupportTest, UsageRulesOfTheGraphicsFormatQuery)
{
    const int rgba8 = 8; // has a texture and a render texture format
    Grant(0, 0xFFFFFFFFu);
    for (int usage : {0, 1, 3, 4, 13, 31})
        EXPECT_FALSE(HasGraphicsFormatUsageSupport(0, usage)) << "format 0, usage " << usage;

    const struct
    {
        int format;
        uint32_t bits;
        int32_t usage;
        bool expected;
    } cases[] = {
        {rgba8, Bit(4), 4, false}, // render usage without the render bit
        {rgba8, Bit(4) | Bit(kUsageRender), 4, true},
        {rgba8, Bit(9) | Bit(kUsageRender), 9, true},
        {rgba8, Bit(1), 1, false}, // sample usage without the sample bit
        {rgba8, Bit(1) | Bit(kUsageSample), 1, true},
        {rgba8, Bit(2), 2, true}, // plain usages
        {rgba8, Bit(13), 13, true},
        {rgba8, Bit(20), 20, true},
        {rgba8, 0, 13, false},
    };
    for (const auto& c : cases)
    {
        // Assigned and not added, so that no case inherits bits. Otherwise the last case, usage 13
        // with no bits, would pass on what an earlier case had granted.
        GetGraphicsCaps().formatCaps[c.format] = c.bits;
        EXPECT_EQ(HasGraphicsFormatUsageSupport(c.format, c.usage), c.expected) << "format " << c.format << " usage " << c.usage;
    }
    // A format with the render bits but no render texture format.
    int noRenderFormat = 0;
    for (int format = 1; format < kGraphicsFormatCount && noRenderFormat == 0; ++format)
        if (GetRenderTextureFormatOfGraphicsFormat(static_cast<GraphicsFormat>(format)) == kRTFormatNone)
            noRenderFormat = format;
    ASSERT_NE(noRenderFormat, 0);
    // Both bits that were enough for the format above are set, so the refusal comes from the
    // missing render texture format.
    GetGraphicsCaps().formatCaps[noRenderFormat] = Bit(4) | Bit(kUsageRender);
    EXPECT_FALSE(HasGraphicsFormatUsageSupport(noRenderFormat, 4));
    EXPECT_FALSE(HasGraphicsFormatUsageSupport(noRenderFormat, 3));
    // Negative usages compare as large unsigned ones: the plain bit test,
    // which no format passes.
    GetGraphicsCaps().formatCaps[rgba8] = 0xFFFFFFFFu;
    EXPECT_FALSE(HasGraphicsFormatUsageSupport(rgba8, -1));
    // Usage 31 is the highest bit of the entry and still counts as a normal usage.
    EXPECT_TRUE(HasGraphicsFormatUsageSupport(rgba8, 31));
}

TEST_F(GraphicsFormatSupportTest, InstallingFillsTheScriptingQueries)
{
    // Has to come before the installation, to show that the table starts empty and the entries
    // below are new.
    EXPECT_EQ(GetScriptingGraphicsCapsQueries().isFormatSupported, nullptr);
    InstallGraphicsFormatSupportQueries();
    const ScriptingGraphicsCapsQueries& queries = GetScriptingGraphicsCapsQueries();
    EXPECT_EQ(queries.hasRenderTexture, &HasRenderTextureFormatSupport);
    EXPECT_EQ(queries.supportsTextureFormat, &HasTextureFormatSampleSupport);
    EXPECT_EQ(queries.isFormatSupported, &HasGraphicsFormatUsageSupport);
}
} // namespace
