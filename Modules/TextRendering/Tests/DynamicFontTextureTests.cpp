/*
 * Asks dynamic fonts for the glyphs of a text and checks the glyph table, the packing rectangles,
 * the texture's size and texels, and the notifications sent when a texture is rebuilt. Tests
 * mostly go through Ensure, which adds the missing glyphs and reports whether all of them fit, and
 * then read the font's internals. Notifications replaces the service callbacks with static
 * counters, so a test that counts them sets them to zero after making its fonts. The frame count
 * matters as well, since a rebuild keeps the glyphs used in the current frame.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Modules/TextRendering/Tests/TextRenderingTestSupport.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/Graphics/Image/ImageView.h"

using namespace TextRendering;

namespace
{
// Static because the services take plain function pointers, which carry no object. changed counts
// the requests to regenerate text meshes, managed the calls for a single rebuilt font.
struct Notifications
{
    static inline int changed = 0;
    static inline int managed = 0;
    // Runs inside the next Changed call, once, and lets a test start a rebuild from within the
    // notification.
    static inline void (*listener)() = nullptr;
    static void Changed()
    {
        ++changed;
        if (void (*once)() = listener; once != nullptr)
        {
            // Cleared before the call: the listener may cause another rebuild, which comes back to
            // Changed and would otherwise run it again without end.
            listener = nullptr;
            once();
        }
    }
    static void Managed(Font&) { ++managed; }
};

class DynamicFontTextureTest : public FontTest
{
    Seam<TextRendering::TextRenderingServices>::ScopedOverride m_TextRenderingServicesSeam;

protected:
    void SetUp() override
    {
        FontTest::SetUp();
        m_Time = &Make<TimeManager>("Time");
        SetManagerInSlot(kTimeManagerSlot, m_Time);
        m_Time->Update();
        // The counters are static and would carry over from the test before.
        Notifications::changed = Notifications::managed = 0;
        Notifications::listener = nullptr;
        TextRenderingServices services;
        services.regenerateTextMeshes = &Notifications::Changed;
        services.textureRebuilt = &Notifications::Managed;
        m_TextRenderingServicesSeam.Install(&services);
    }
    void TearDown() override
    {
        SetManagerInSlot(kTimeManagerSlot, nullptr);
        FontTest::TearDown();
    }

    // A size of 0 means the font's own size. The converted text lives for this call alone, and the
    // result is false when the glyphs cannot all be placed.
    static bool Ensure(Font& font, const char* text, int32_t size = 0, uint32_t style = 0, float scale = 1,
                       const dynamic_array<TextFormatChange>* changes = nullptr)
    {
        const std::u16string units = U16(text);
        return font.GetImpl().EnsureGlyphsForText(Units(units), static_cast<int32_t>(units.size()), size, style, changes, scale);
    }
    // Finds a glyph by its whole key of code, size, style and scale, or gives null. Sizes are
    // those stored, so a request for 0 or for more than 500 has to be looked up under the resolved
    // size.
    static const CharacterInfo* Glyph(Font& font, uint32_t code, int32_t size, uint32_t style = 0, float scale = 1)
    {
        for (const CharacterInfo& info : font.GetImpl().m_GlyphLookup)
            if (info.index == code && info.size == size && static_cast<uint32_t>(info.style) == style && info.scale == scale)
                return &info;
        return nullptr;
    }

    TimeManager* m_Time = nullptr;
};

// Repeated characters and repeated requests add nothing. A different size, style or scale is a
// different glyph, which makes four for the one letter.
TEST_F(DynamicFontTextureTest, OneGlyphPerKey)
{
    Font& font = MakeDynamicFont();
    Notifications::changed = Notifications::managed = 0;
    EXPECT_TRUE(Ensure(font, "AA"));
    EXPECT_TRUE(Ensure(font, "A"));
    EXPECT_EQ(font.GetImpl().m_CharacterRects.size(), 1u);
    EXPECT_TRUE(Ensure(font, "A", 20));
    EXPECT_TRUE(Ensure(font, "A", 0, kFontStyleBold));
    EXPECT_TRUE(Ensure(font, "A", 0, 0, 2.0f));
    EXPECT_EQ(font.GetImpl().m_CharacterRects.size(), 4u);
    EXPECT_NE(Glyph(font, 'A', 16), nullptr);
    EXPECT_NE(Glyph(font, 'A', 20), nullptr);
    EXPECT_NE(Glyph(font, 'A', 16, kFontStyleBold), nullptr);
    EXPECT_NE(Glyph(font, 'A', 16, 0, 2.0f), nullptr);
    // Adding glyphs is no rebuild.
    EXPECT_EQ(Notifications::changed, 0);
    EXPECT_EQ(Notifications::managed, 0);
}

// Both special sizes are resolved before the glyph is looked up: 501 shares the glyph of 500, and
// 0 that of 18, so four requests leave two glyphs.
TEST_F(DynamicFontTextureTest, SizesAreCappedAndZeroIsTheFontsSize)
{
    Font& font = MakeDynamicFont("Sizes", 18);
    EXPECT_TRUE(Ensure(font, "B", 501));
    EXPECT_TRUE(Ensure(font, "B", 500));
    EXPECT_TRUE(Ensure(font, "B", 0));
    EXPECT_TRUE(Ensure(font, "B", 18));
    ASSERT_EQ(font.GetImpl().m_CharacterRects.size(), 2u);
    EXPECT_NE(Glyph(font, 'B', 500), nullptr);
    EXPECT_NE(Glyph(font, 'B', 18), nullptr);
    Rectf vert, uv;
    bool flipped = false;
    // Reading a glyph applies the same cap, so 900 finds the one stored at 500.
    EXPECT_TRUE(font.GetImpl().GetCharacterInfo('B', 900, 0, vert, uv, flipped, nullptr, 1));
}

TEST_F(DynamicFontTextureTest, ControlCodesAndMarkupAreNeverRasterised)
{
    Font& font = MakeDynamicFont();
    const std::u16string text = U16("a\nb\t<b>c</b>");
    dynamic_array<TextFormatChange> changes;
    ParseRichTextTags(text, changes);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_TRUE(font.GetImpl().EnsureGlyphsForText(Units(text), static_cast<int32_t>(text.size()), 0, 0, &changes, 1));
    std::vector<std::pair<uint32_t, int32_t>> glyphs;
    for (const CharacterInfo& info : font.GetImpl().m_CharacterRects)
        glyphs.emplace_back(info.index, info.style);
    // The newline, the tab and the units of both tags are left out, and the c carries the bold
    // style of the tag around it. Comparing the vectors checks the order of adding too.
    EXPECT_EQ(glyphs, (std::vector<std::pair<uint32_t, int32_t>>{{'a', 0}, {'b', 0}, {'c', 1}}));
}

// A glyph takes its bitmap plus one texel on each side, hence the + 2 throughout. One that is
// wider than tall is stored turned, which shows in its uv alone: its quad and advance stay as they
// were.
TEST_F(DynamicFontTextureTest, GlyphsArePaddedAndWideOnesRotated)
{
    Font& font = MakeDynamicFont();
    FontImpl& impl = font.GetImpl();
    int32_t width = 0, rows = 0, pitch = 0;
    Rectf vert;
    float advance = 0;
    // Rasterises the glyph directly to get the size without padding, which the stored values are
    // then compared with.
    ASSERT_NE(impl.RenderGlyph(width, rows, pitch, vert, advance, 'l', 16, 1, 0), nullptr);
    ASSERT_LT(width, rows);
    EXPECT_TRUE(Ensure(font, "l"));
    const CharacterInfo& tall = impl.m_CharacterRects[0];
    EXPECT_FALSE(tall.flipped);
    // The uv starts at the far edge and has a negative height, so the quad grows by moving y up by
    // 1 and taking 2 off the height.
    EXPECT_EQ(tall.uv, Rectf(0, (rows + 2) / 256.0f, (width + 2) / 256.0f, -(rows + 2) / 256.0f));
    EXPECT_EQ(tall.vert, Rectf(vert.x - 1, vert.y + 1, vert.width + 2, vert.height - 2));
    // Advances are rounded to whole pixels, halves upwards: 4.5 becomes 5.
    EXPECT_EQ(tall.advance, std::floor(advance + 0.5f));
    ASSERT_EQ(impl.m_OccupiedRects.size(), 1u);
    EXPECT_EQ(impl.m_OccupiedRects[0].width, width + 2);
    EXPECT_EQ(impl.m_OccupiedRects[0].height, rows + 2);

    ASSERT_NE(impl.RenderGlyph(width, rows, pitch, vert, advance, '-', 16, 1, 0), nullptr);
    ASSERT_GT(width, rows);
    EXPECT_TRUE(Ensure(font, "-"));
    const CharacterInfo& wide = impl.m_CharacterRects[1];
    EXPECT_TRUE(wide.flipped);
    // Turned, so the rows give the width in the texture and the bitmap's width gives the height.
    EXPECT_EQ(wide.uv.width, (rows + 2) / 256.0f);
    EXPECT_EQ(wide.uv.height, -(width + 2) / 256.0f);
    EXPECT_EQ(wide.vert, Rectf(vert.x - 1, vert.y + 1, vert.width + 2, vert.height - 2));
    EXPECT_EQ(wide.advance, std::floor(advance + 0.5f));
}

// With equal sides the height doubles, otherwise the width catches up, so the texture is square or
// twice as tall as wide.
TEST_F(DynamicFontTextureTest, GrowthAlternatesHeightAndWidth)
{
    Font& font = MakeDynamicFont("Grow", 16, false);
    FontImpl& impl = font.GetImpl();
    std::vector<std::pair<uint32_t, uint32_t>> sizes;
    for (int i = 0; i < 3; ++i)
    {
        impl.GrowTexture(0);
        sizes.emplace_back(impl.m_TexWidth, impl.m_TexHeight);
    }
    EXPECT_EQ(sizes, (std::vector<std::pair<uint32_t, uint32_t>>{{256, 512}, {512, 512}, {512, 1024}}));
    EXPECT_EQ(impl.m_CellSize, 1u);
    impl.GrowTexture(20); // 4 x 20 rounds up to 128
    EXPECT_EQ(impl.m_CellSize, 128u);
    // Four times this would be far wider than the texture, so the cell is cut to the texture's
    // width.
    impl.GrowTexture(1 << 28); // never wider than the texture
    EXPECT_EQ(impl.m_CellSize, impl.m_TexWidth);
}

// Counts the characters whose advances fit into the width completely. Exactly the width of a gives
// 1, half a pixel less gives 0, and a width beyond the text gives its length.
TEST_F(DynamicFontTextureTest, CharacterIndexAtWidth)
{
    Font& font = MakeDynamicFont();
    FontImpl& impl = font.GetImpl();
    const std::u16string text = U16("abc");
    // The glyphs have to exist before their advances are read.
    impl.EnsureGlyphsForText(Units(text), 3, 0, 0, nullptr, 1);
    const float a = impl.GetAdvance('a', 0, 0, nullptr, 1);
    const float b = impl.GetAdvance('b', 0, 0, nullptr, 1);
    // With no advance, the widths 0 and a would be the same case with two expected results.
    ASSERT_GT(a, 0);
    struct Case
    {
        float width;
        int32_t index;
    };
    for (const Case& c : {Case{0, 0}, Case{a - 0.5f, 0}, Case{a, 1}, Case{a + b - 0.5f, 1}, Case{1000, 3}})
        EXPECT_EQ(impl.GetCharacterIndexAtWidth(Units(text), 3, 0, 0, c.width), c.index) << c.width;
    EXPECT_EQ(impl.GetCharacterIndexAtWidth(Units(text), 0, 0, 0, 10), 0);
    std::u16string missing = U16("a");
    missing.push_back(u'\uE000');
    // No glyph was made for this code, and a character without one gives -1 for the whole text,
    // although the a before it is present.
    EXPECT_EQ(impl.GetCharacterIndexAtWidth(Units(missing), 2, 0, 0, 1000), -1);
}

// 62 characters at size 120 are asked of a 512 x 512 texture. The request fails with one message,
// but the font stays usable and its texture keeps the largest size.
TEST_F(DynamicFontTextureTest, TextThatCannotFitTheLargestTextureFails)
{
    GetGraphicsCaps().maxTextureSize = 512;
    Font& font = MakeDynamicFont("Big");
    Notifications::changed = Notifications::managed = 0;
    LogCapture log;
    EXPECT_FALSE(Ensure(font, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", 120));
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"Failed to update dynamic font (Big) texture; all the needed characters do not fit onto a "
                                                       "single texture (max size 512). Try using less text or a smaller font size."});
    // The texture is made at the largest size at once, empty, and the
    // request ends with the rebuild notification.
    FontImpl& impl = font.GetImpl();
    EXPECT_EQ(impl.m_TexWidth, 512u);
    EXPECT_EQ(impl.m_TexHeight, 512u);
    EXPECT_EQ(TextureOf(font).GetDataWidth(), 512);
    EXPECT_EQ(TextureOf(font).GetDataHeight(), 512);
    EXPECT_TRUE(impl.m_CharacterRects.empty());
    EXPECT_EQ(Notifications::changed, 1);
    EXPECT_EQ(Notifications::managed, 1);
    // What fits still fits.
    EXPECT_TRUE(Ensure(font, "small"));
    EXPECT_EQ(m_Mirror.width, 512);
}

TEST_F(DynamicFontTextureTest, ALargeGlyphOfABigTextureStopsGrowingAtTheLargest)
{
    Font& font = MakeDynamicFont("Huge", 16, false);
    // The size is set by hand and the font is then awakened, which makes its texture 4096 wide
    // without growing there step by step.
    font.GetImpl().m_TexWidth = font.GetImpl().m_TexHeight = 4096;
    font.AwakeAfterLoad(kAwakeLoadedFromDisk);
    ASSERT_TRUE(Ensure(font, "abc"));
    LogCapture log;
    // 500 pixels at scale 8: the area wanted passes 32 bits.
    EXPECT_FALSE(Ensure(font, "W", 500, 0, 8));
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_NE(log.Messages()[0].find("(max size 4096)"), std::string::npos);
    EXPECT_EQ(font.GetImpl().m_TexWidth, 4096u);
}

TEST_F(DynamicFontTextureTest, ScalesWithoutSizeGiveEmptyGlyphs)
{
    Font& font = MakeDynamicFont("Scales");
    // Zero, negative and NaN scales succeed with glyphs that take no room; infinity is the one
    // that fails.
    for (float scale : {0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
        EXPECT_EQ(Ensure(font, "AB", 0, 0, scale), !std::isinf(scale)) << scale;
    for (const CharacterInfo& info : font.GetImpl().m_CharacterRects)
        EXPECT_EQ(info.advance, 0);
}

TEST_F(DynamicFontTextureTest, ARebuildKeepsTheGlyphsUsedThisFrame)
{
    Font& font = MakeDynamicFont("Frames");
    EXPECT_TRUE(Ensure(font, "abc"));
    // Moves to the next frame, so that abc was last used in an earlier one than xyz.
    m_Time->Update();
    EXPECT_TRUE(Ensure(font, "xyz"));
    Notifications::changed = Notifications::managed = 0;
    // Too much for 256 x 256, so the texture is rebuilt larger. The glyphs of this frame are put
    // back, because text laid out in it still needs them; the older ones are dropped until asked
    // for again.
    EXPECT_TRUE(Ensure(font, "ABCDEFGH", 100));
    EXPECT_GT(font.GetImpl().m_TexWidth * font.GetImpl().m_TexHeight, 256u * 256u);
    for (uint32_t kept : {'x', 'y', 'z'})
        EXPECT_NE(Glyph(font, kept, 16), nullptr) << char(kept);
    for (uint32_t dropped : {'a', 'b', 'c'})
        EXPECT_EQ(Glyph(font, dropped, 16), nullptr) << char(dropped);
    for (uint32_t big : {'A', 'H'})
        EXPECT_NE(Glyph(font, big, 100), nullptr) << char(big);
    EXPECT_EQ(Notifications::changed, 1);
    EXPECT_EQ(Notifications::managed, 1);
}

TEST_F(DynamicFontTextureTest, ARebuildInsideTheNotificationCallsTheManagedSideOnce)
{
    // Static so that the lambda can use it without a capture and still convert to a function
    // pointer.
    static Font* s_Font = nullptr;
    Font& font = MakeDynamicFont("Nested");
    s_Font = &font;
    Notifications::changed = Notifications::managed = 0;
    Notifications::listener = [] { EXPECT_TRUE(Ensure(*s_Font, "abcdefghijklmnopqrstuvwxyz", 150)); };
    EXPECT_TRUE(Ensure(font, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 100));
    // The inner rebuild sends its own mesh notification, but the managed side is called by the
    // outermost one alone, after which the depth is back at 0.
    EXPECT_EQ(Notifications::changed, 2);
    EXPECT_EQ(Notifications::managed, 1);
    EXPECT_EQ(font.GetImpl().m_RebuildNotifyDepth, 0);
}

// After the device is recreated, the dynamic fonts start empty and fill again on demand. One mesh
// notification covers them all, and a static font keeps its characters, which could not be
// rasterised again.
TEST_F(DynamicFontTextureTest, RebuildingEveryFontSkipsTheManagedSide)
{
    Font& first = MakeDynamicFont("First");
    Font& second = MakeDynamicFont("Second");
    Font& fixed = MakeStaticFont("Fixed");
    fixed.GetImpl().m_CharacterRects.resize_initialized(2, CharacterInfo());
    // The characters were put in by hand, so the lookup has to be rebuilt to match them.
    fixed.GetImpl().RebuildGlyphLookup();
    EXPECT_TRUE(Ensure(first, "abc"));
    EXPECT_TRUE(Ensure(second, "de"));
    Notifications::changed = Notifications::managed = 0;
    GetDeviceResourceCallbackLists().recreate.Register(&RebuildAllDynamicFontTextures);
    GetDeviceResourceCallbackLists().recreate.Invoke();
    // The list is shared by the process, so the callback must not stay in it.
    GetDeviceResourceCallbackLists().recreate.Unregister(&RebuildAllDynamicFontTextures);
    EXPECT_TRUE(first.GetImpl().m_CharacterRects.empty());
    EXPECT_TRUE(second.GetImpl().m_CharacterRects.empty());
    EXPECT_EQ(fixed.GetImpl().m_CharacterRects.size(), 2u);
    EXPECT_EQ(fixed.GetImpl().m_GlyphLookup.size(), 2u);
    EXPECT_EQ(Notifications::changed, 1);
    EXPECT_EQ(Notifications::managed, 0);
}

// Success here does not mean the glyphs exist: a static font has nothing to add, so the call
// returns true without looking at the text or touching the device.
TEST_F(DynamicFontTextureTest, StaticFontsSucceedAtOnceUnchanged)
{
    Font& font = MakeStaticFont();
    font.GetImpl().m_CharacterRects.resize_initialized(1, CharacterInfo());
    font.GetImpl().RebuildGlyphLookup();
    m_Device.ClearLog();
    EXPECT_TRUE(Ensure(font, "hello"));
    EXPECT_TRUE(font.GetImpl().ResetDynamicTexture());
    EXPECT_EQ(font.GetImpl().m_CharacterRects.size(), 1u);
    EXPECT_EQ(m_Device.GetCallCount(), 0u);
    EXPECT_EQ(Notifications::changed, 0);
}

// The same text goes through both ways of updating the texture. Equal requests in equal order are
// packed alike, so the texels must be identical in the end.
TEST_F(DynamicFontTextureTest, BothUploadPathsLeaveTheGlyphBitmapsAtTheirRectangles)
{
    const char* const text = "Hg-W|@";
    std::vector<uint8_t> texels[2];
    for (int path = 0; path < 2; ++path)
    {
        GetGraphicsCaps().updatesTexturesThroughPixelCopy = path == 1;
        // Starts a new mirror, so that nothing of the first font's texture is taken for the
        // second's.
        m_Mirror = DeviceTexelMirror();
        Font& font = MakeDynamicFont(path == 0 ? "Direct" : "Copy");
        ASSERT_TRUE(Ensure(font, text, 24));
        Texture2D& texture = TextureOf(font);
        ASSERT_EQ(texture.GetDataWidth(), 256);
        if (path == 0)
        {
            // This path keeps no readable copy in the texture, so the texels are taken from what
            // the device received; the other path reads them from the texture's own image.
            EXPECT_FALSE(texture.IsReadable());
            ASSERT_EQ(m_Mirror.width, 256);
            texels[0] = m_Mirror.texels;
        }
        else
        {
            EXPECT_TRUE(texture.IsReadable());
            ImageView view;
            ASSERT_TRUE(texture.GetWritableImageReference(view, 0, 0));
            // Copied row by row, 256 one-byte texels each, so padding between the rows does not
            // get in.
            for (int y = 0; y < 256; ++y)
                texels[1].insert(texels[1].end(), view.GetRow(y), view.GetRow(y) + 256);
        }
        ExpectGlyphsAtTheirRectangles(font.GetImpl(), texels[path], 24);
        // A fatal failure inside the helper returns from the helper alone, so the test has to stop
        // itself.
        if (HasFatalFailure())
            return;
    }
    EXPECT_EQ(texels[0], texels[1]);
}
} // namespace
