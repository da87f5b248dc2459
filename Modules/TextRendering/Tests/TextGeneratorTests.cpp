/*
 * Checks text layout at two levels. Tests of the generator fill in settings, call Populate and
 * read the resulting vertices, characters and lines, with y growing upwards. Tests of a single
 * layout pass build the layout state directly and read pens, lines and quads, with y growing
 * downwards. The expected numbers rest on one small static font of size 16: A advances by 10, B by
 * 8, a blank by 5, the pair AB is kerned by -2, and a line is 20 high. Sizes and styles the static
 * font lacks are part of the tested behaviour.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

#include "Modules/TextRendering/Tests/TextLayoutTestSupport.h"
#include "Modules/TextRendering/TextGenerator.h"
#include "Runtime/BaseClasses/ExecutionRestrictions.h"

using namespace TextRendering;

namespace
{
class TextGeneratorTest : public TextLayoutTest
{
protected:
    // Upper left with pivot (0, 1): the output is the layout with y negated.
    static TextGenerationSettings SettingsFor(Font& font, const std::u16string& text, float width = 1000, float height = 1000)
    {
        // Fields not set here keep their defaults; tests change the returned copy for the case at
        // hand.
        TextGenerationSettings settings;
        settings.text = Units(text);
        settings.textLength = static_cast<int32_t>(text.size());
        settings.font = &font;
        settings.generationExtents = Vector2f(width, height);
        settings.pivot = Vector2f(0, 1);
        return settings;
    }

    // Runs one layout pass without the generator, so limits, alignment and flags can be chosen
    // freely. With the default limits nothing wraps and nothing is cut off.
    struct Pass
    {
        explicit Pass(Font& font, const std::u16string& text, float maxWidth = FLT_MAX, float maxHeight = FLT_MAX, int32_t alignment = 0,
                      uint32_t flags = TextLayoutState::kPixelRounding, bool richText = false, int32_t size = 0, float scaleFactor = 1)
            : units(text),
              state(Units(units), static_cast<int32_t>(units.size()), font.GetImpl(), ColorRGBA32(255, 255, 255, 255), size, maxWidth,
                    maxHeight, richText, 0, scaleFactor, 1, 1, 1, alignment, 4, flags, output, kMemTempAlloc)
        {
            // Setup has to come before Layout. The result of Layout is kept, since several tests
            // expect false together with usable output.
            state.Setup();
            ok = state.Layout();
        }
        // Members are initialised in the order of declaration, so the units and the output must
        // stay above the state that is built from them. The copy of the text also lets a test pass
        // a temporary string.
        std::u16string units;
        dynamic_array<TextVertex> output{kMemTempAlloc};
        TextLayoutState state;
        bool ok = false;
    };

    static std::vector<float> Xs(const TextGenerator& generator)
    {
        std::vector<float> xs;
        for (const UICharInfo& info : generator.characters)
            xs.push_back(info.cursorPos.x);
        return xs;
    }
};

// Halves round up, also below zero: 2.5 gives 3, -0.5 gives 0 and -1.5 gives -1. Rounding away
// from zero would give -2 for the last one and shift text at negative positions.
TEST_F(TextGeneratorTest, RoundingFormsAndSaturation)
{
    struct Case
    {
        float v, floor, round;
    };
    const Case cases[] = {
        {0, 0, 0}, {2.5f, 2, 3}, {2.49f, 2, 2}, {-0.5f, -1, 0}, {-1.0f, -1, -1}, {-1.5f, -2, -1}, {-2.7f, -3, -3}, {-24, -24, -24},
        // Within a unit in the last place below 0 the 0.99999994 form keeps 0.
        {-1e-8f, 0, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(LayoutFloor(c.v), c.floor) << c.v;
        EXPECT_EQ(LayoutRound(c.v), c.round) << c.v;
    }
    // NaN becomes 0 and values outside the 32-bit range stop at its ends, where a plain cast from
    // float would be undefined.
    EXPECT_EQ(SaturateToInt32(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(SaturateToInt32(3e9f), INT32_MAX);
    EXPECT_EQ(SaturateToInt32(-3e9f), INT32_MIN);
    EXPECT_EQ(SaturateToInt32(INFINITY), INT32_MAX);
    // The fraction is cut off towards zero, not floored to -25.
    EXPECT_EQ(SaturateToInt32(-24.9f), -24);
}

// Each case lists one entry per unit plus a closing entry at the final pen, and four vertices per
// entry. "AB" thus has 3 entries and 12 vertices, and even the empty text has 1 entry, 4 vertices
// and one line.
TEST_F(TextGeneratorTest, LayoutEdgeCases)
{
    Font& font = MakeLayoutFont();
    struct Line
    {
        int32_t start, height;
        float top, leading;
    };
    struct Case
    {
        const char* text;
        float width;
        size_t vertices;
        std::vector<float> xs;
        std::vector<float> ys;
        std::vector<float> widths;
        std::vector<Line> lines;
    };
    // In the wrapped case, the line limit of 25 is used up by two letters and the blank, 10 + 10 +
    // 5, so the second word starts at x 0 with unit 3. In the tab case, "AA" already ends on the
    // stop at 20, and the tab moves on a full stop to 40.
    const Case cases[] = {
        {"", 1000, 4, {0}, {0}, {0}, {{0, 20, 0, 4}}},
        // The end entry sits at the pen after the last letter; the cursor
        // of B is where the pen stood before the pair's kerning.
        {"AB", 1000, 12, {0, 10, 16}, {0, 0, 0}, {10, 8, 0}, {{0, 20, 0, 4}}},
        {"A\nA", 1000, 16, {0, 10, 0, 10}, {0, 0, -20, -20}, {10, 0, 10, 0}, {{0, 20, 0, 4}, {2, 20, -20, 4}}},
        // The second word moves to the next line.
        {"AA AA", 25, 24, {0, 10, 20, 0, 10, 20}, {0, 0, 0, -20, -20, -20}, {10, 10, 5, 10, 10, 0}, {{0, 20, 0, 4}, {3, 20, -20, 4}}},
        // Kerning reaches across blanks: B is pulled in by 2.
        {"A B", 1000, 16, {0, 10, 15, 21}, {0, 0, 0, 0}, {10, 5, 8, 0}, {{0, 20, 0, 4}}},
        // A tab stops at the next multiple of 4 spaces (20).
        {"A\tA", 1000, 16, {0, 10, 20, 30}, {0, 0, 0, 0}, {10, 10, 10, 0}, {{0, 20, 0, 4}}},
        {"AA\t", 1000, 16, {0, 10, 20, 40}, {0, 0, 0, 0}, {10, 10, 20, 0}, {{0, 20, 0, 4}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const std::u16string text = U16(c.text);
        TextGenerator generator;
        // Starts at a value that is not expected, so the check for 0 shows that Populate writes
        // it.
        uint32_t error = 99;
        ASSERT_TRUE(generator.Populate(SettingsFor(font, text, c.width), error));
        EXPECT_EQ(error, 0u);
        EXPECT_TRUE(generator.valid);
        EXPECT_EQ(generator.vertices.size(), c.vertices);
        // Fatal, because the loop below indexes the characters by the expected count.
        ASSERT_EQ(generator.characters.size(), c.xs.size());
        for (size_t i = 0; i < c.xs.size(); ++i)
        {
            EXPECT_EQ(generator.characters[i].cursorPos.x, c.xs[i]) << i;
            EXPECT_EQ(generator.characters[i].cursorPos.y, c.ys[i]) << i;
            EXPECT_EQ(generator.characters[i].charWidth, c.widths[i]) << i;
        }
        ASSERT_EQ(generator.lines.size(), c.lines.size());
        for (size_t i = 0; i < c.lines.size(); ++i)
        {
            EXPECT_EQ(generator.lines[i].startCharIdx, c.lines[i].start) << i;
            EXPECT_EQ(generator.lines[i].height, c.lines[i].height) << i;
            EXPECT_EQ(generator.lines[i].topY, c.lines[i].top) << i;
            EXPECT_EQ(generator.lines[i].leading, c.lines[i].leading) << i;
        }
        EXPECT_EQ(generator.fontSizeUsedForBestFit, 0);
    }
}

TEST_F(TextGeneratorTest, QuadsAndVertexRecords)
{
    Font& font = MakeLayoutFont();
    const std::u16string text = U16("AB");
    TextGenerator generator;
    uint32_t error = 0;
    TextGenerationSettings settings = SettingsFor(font, text);
    // Channels are rounded and clamped: 0.5 becomes 127.5 and then 128, and the alpha of 2 stops
    // at 255.
    settings.color = ColorRGBAf(1, 0.5f, 0, 2);
    ASSERT_TRUE(generator.Populate(settings, error));
    // A: x 1..9, from 12 above the baseline (y 0 at the top) to the
    // baseline at -12; B after the kerning at 8.
    const float expected[][4] = {{1, 0, 0, 0.75f}, {9, 0, 0.25f, 0.75f}, {9, -12, 0.25f, 0.5f}, {1, -12, 0, 0.5f},
                                 {8, -2, 0.25f, 0.75f}, {16, -2, 0.5f, 0.75f}, {16, -12, 0.5f, 0.5f}, {8, -12, 0.25f, 0.5f}};
    // The corners run top left, top right, bottom right, bottom left. Since the output y grows
    // upwards, the top of A is 0 and its bottom is -12.
    for (int i = 0; i < 8; ++i)
    {
        const UIVertex& v = generator.vertices[i];
        EXPECT_EQ(v.position.x, expected[i][0]) << i;
        EXPECT_EQ(v.position.y, expected[i][1]) << i;
        EXPECT_EQ(v.uv0.x, expected[i][2]) << i;
        EXPECT_EQ(v.uv0.y, expected[i][3]) << i;
        EXPECT_EQ(v.position.z, 0);
        EXPECT_EQ(v.normal.z, -1);
        EXPECT_EQ(v.tangent.x, 1);
        EXPECT_EQ(v.tangent.w, -1);
        EXPECT_EQ(v.color, ColorRGBA32(255, 128, 0, 255));
    }
    // The end quad has no area.
    for (int i = 8; i < 12; ++i)
    {
        // 16 is the pen after B: 10 for A, -2 for the kerning, 8 for B.
        EXPECT_EQ(generator.vertices[i].position.x, 16);
        EXPECT_EQ(generator.vertices[i].position.y, -12);
        EXPECT_EQ(generator.vertices[i].uv0.x, 0);
    }
    // The extents come back with 0.0001 added. The passes that set a limit directly use the same
    // form, such as 25.0001f.
    EXPECT_EQ(generator.width, 1000.0001f);
    EXPECT_EQ(generator.height, 1000.0001f);
}

TEST_F(TextGeneratorTest, WrappedWordMovesLeftAndDown)
{
    Font& font = MakeLayoutFont();
    // A line is 16 high from its top to the bottom of its bounds, and the second one starts 20
    // lower, so the text rectangle is 20 + 16 = 36 high.
    Pass pass(font, U16("AA AA"), 25.0001f);
    EXPECT_TRUE(pass.ok);
    // The third unit started at 25 on the first line: its quad (26..34)
    // moves left by 25 and down by the line offset 20 (baseline 32).
    EXPECT_EQ(pass.output[12].position.x, 1);
    EXPECT_EQ(pass.output[12].position.y, 20);
    EXPECT_EQ(pass.output[14].position.y, 32);
    EXPECT_EQ(pass.state.GetPenPosition(3).x, 0);
    // The first line's width counts its trailing blank.
    EXPECT_EQ(pass.state.GetTextRect(), Rectf(0, 0, 25, 36));
}

// A word without a blank is broken between letters, and Layout reports false for it. The pass
// still runs to the end: four letters and the closing entry give 20 vertices.
TEST_F(TextGeneratorTest, SingleWordWiderThanTheLineFails)
{
    Font& font = MakeLayoutFont();
    Pass pass(font, U16("AAAA"), 25.0001f);
    EXPECT_FALSE(pass.ok);
    // Broken before the third letter, which crossed the width.
    ASSERT_EQ(pass.state.GetLines().size(), 2u);
    EXPECT_EQ(pass.state.GetLines()[1].startCharIdx, 2);
    EXPECT_EQ(pass.state.GetPenPosition(2).x, 0);
    EXPECT_EQ(pass.state.GetPenPosition(3).x, 10);
    EXPECT_EQ(pass.state.GetVertexCount(), 20);
}

// The line bottoms are at 16, 36 and 56, so with a height of 40 two lines fit. Populate succeeds
// with or without the third line, while the direct pass reports false.
TEST_F(TextGeneratorTest, TruncationDropsLinesThatDoNotFit)
{
    Font& font = MakeLayoutFont();
    const std::u16string text = U16("A\nA\nA");
    for (bool outOfBounds : {false, true})
    {
        TextGenerator generator;
        uint32_t error = 0;
        TextGenerationSettings settings = SettingsFor(font, text, 1000, 40);
        settings.generateOutOfBounds = outOfBounds;
        ASSERT_TRUE(generator.Populate(settings, error));
        // The third line's bottom (56) is below 40.
        EXPECT_EQ(generator.vertices.size(), outOfBounds ? 24u : 16u);
        // The cut-off text keeps A, line break, A, line break, and has no closing entry. With
        // out-of-bounds output it is the five units and the closing entry.
        EXPECT_EQ(generator.characters.size(), outOfBounds ? 6u : 4u);
        EXPECT_EQ(generator.lines.size(), outOfBounds ? 3u : 2u);
    }
    Pass pass(font, text, FLT_MAX, 40.0001f);
    EXPECT_FALSE(pass.ok);
}

TEST_F(TextGeneratorTest, AlignmentByPenOrGeometry)
{
    Font& font = MakeLayoutFont();
    // Right alignment: by pen the line ends at 20, by geometry at the
    // glyph's right edge 19.
    Pass byPen(font, U16("AA"), FLT_MAX, FLT_MAX, 2);
    // The glyph of the second A covers 11 to 19, so aligning by geometry shifts the line by 19 and
    // aligning by pen shifts it by 20. The first glyph starts at 1, which gives -18 and -19.
    Pass byGeometry(font, U16("AA"), FLT_MAX, FLT_MAX, 2, TextLayoutState::kPixelRounding | TextLayoutState::kAlignByGeometry);
    EXPECT_EQ(byPen.output[0].position.x, -19);
    EXPECT_EQ(byGeometry.output[0].position.x, -18);
    EXPECT_EQ(byPen.state.GetPenPosition(0).x, -20);
    EXPECT_EQ(byGeometry.state.GetPenPosition(0).x, -19);
    // Vertical bounds from the glyph quads: 0 to the baseline 12.
    EXPECT_EQ(byPen.state.GetTextRect(), Rectf(-20, 0, 20, 16));
    // The flag changes just the vertical part of the rectangle; x and width still come from the
    // pen, although the quads moved by 19.
    EXPECT_EQ(byGeometry.state.GetTextRect(), Rectf(-20, 0, 20, 12));
}

TEST_F(TextGeneratorTest, TextRectByAlignmentAndLegacyBounds)
{
    Font& font = MakeLayoutFont();
    // The rows are left, centre and right, and then 3, which is no valid alignment and gives a
    // rectangle of width 0 that keeps its height.
    const Rectf expected[] = {Rectf(0, 0, 20, 16), Rectf(-10, 0, 20, 16), Rectf(-20, 0, 20, 16), Rectf(0, 0, 0, 16)};
    for (int32_t alignment = 0; alignment < 4; ++alignment)
    {
        Pass pass(font, U16("AA"), FLT_MAX, FLT_MAX, alignment);
        EXPECT_EQ(pass.state.GetTextRect(), expected[alignment]) << alignment;
    }
    // Set after the loop so that the passes above use the normal bounds. The legacy rectangle
    // starts 4 higher and is 20 high, the full line, in place of 16.
    font.GetImpl().m_UseLegacyBoundsCalculation = true;
    Pass legacy(font, U16("AA"));
    EXPECT_EQ(legacy.state.GetTextRect(), Rectf(0, -4, 20, 20));
}

// With the padding at 0 and a texture present, each quad grows by half a pixel on every side and
// its texture area by half a texel. On the 64 by 32 sheet that is 1/128 across and 1/64 down.
TEST_F(TextGeneratorTest, HalfTexelPaddingAndFlippedGlyphs)
{
    Font& font = MakeLayoutFont();
    FontImpl& impl = font.GetImpl();
    // Flips B and leaves the other glyphs upright, so one pass covers both corner orders.
    for (CharacterInfo& info : impl.m_CharacterRects)
        info.flipped = info.index == 'B';
    // The records were changed in place, so the lookup has to be built again before the layout
    // uses it.
    impl.RebuildGlyphLookup();
    Texture2D& texture = Make<Texture2D>("Sheet");
    ASSERT_TRUE(texture.InitTexture(64, 32, kTexFormatAlpha8, 0, 1, -1, nullptr, 0));
    font.m_Texture = &texture;
    impl.m_CharacterPadding = 0;
    Pass pass(font, U16("AB"));
    const float u0 = -1.0f / 128, u1 = 0.25f + 1.0f / 128, v0 = 0.5f - 1.0f / 64, v1 = 0.75f + 1.0f / 64;
    // A normally covers 1 to 9 and 0 to 12. Here it covers 0.5 to 9.5 and -0.5 to 12.5, and
    // because pass output grows downwards, the first corner has the larger v.
    const float a[][4] = {{0.5f, -0.5f, u0, v1}, {9.5f, -0.5f, u1, v1}, {9.5f, 12.5f, u1, v0}, {0.5f, 12.5f, u0, v0}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(pass.output[i].position.x, a[i][0]) << i;
        EXPECT_EQ(pass.output[i].position.y, a[i][1]) << i;
        EXPECT_FLOAT_EQ(pass.output[i].uv.x, a[i][2]) << i;
        EXPECT_FLOAT_EQ(pass.output[i].uv.y, a[i][3]) << i;
    }
    // Flipped: (u + w, v), (u + w, v + h), (u, v + h), (u, v).
    const float b0 = 0.25f - 1.0f / 128, b1 = 0.5f + 1.0f / 128;
    // For a flipped glyph the texture is turned by a quarter, so u changes along the vertical
    // edges of the quad and v along the horizontal ones.
    const float b[][2] = {{b1, v0}, {b1, v1}, {b0, v1}, {b0, v0}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(pass.output[4 + i].uv.x, b[i][0]) << i;
        EXPECT_FLOAT_EQ(pass.output[4 + i].uv.y, b[i][1]) << i;
    }
}

// The first probe is the size itself, 30, which is 31 high and too large. The search then halves
// between 10 and 30: 20 fits, 25 does not, 22 and 23 fit, 24 does not. Since the last probe
// failed, a final pass at 23 leaves the output of the size that is reported.
TEST_F(TextGeneratorTest, BestFitProbesByBinarySearch)
{
    Font& font = MakeLayoutFont();
    const std::u16string text = U16("A");
    struct Case
    {
        int32_t horizontal, vertical;
        std::vector<int32_t> probes;
        int32_t used;
    };
    // A line of size s is round(12 s / 16) + round(4 s / 16) high: 23 is
    // the largest that fits in 23.
    const Case cases[] = {
        {0, 0, {30, 20, 25, 22, 23, 24, 23}, 23},
        {1, 0, {30, 20, 25, 22, 23, 24, 23}, 23},
        // Both overflowing: one pass at the size itself, not clamped.
        {1, 1, {50}, 50},
    };
    for (const Case& c : cases)
    {
        TextGenerator generator;
        std::vector<int32_t> probes;
        // The observer is a plain function pointer, so the lambda captures nothing and reaches the
        // list through the user pointer.
        generator.passObserver = [](void* user, int32_t size) { static_cast<std::vector<int32_t>*>(user)->push_back(size); };
        generator.passObserverUser = &probes;
        // The width of 1000 never limits a single letter, so the height of 23 alone decides.
        TextGenerationSettings settings = SettingsFor(font, text, 1000, 23);
        settings.resizeTextForBestFit = true;
        settings.resizeTextMinSize = 10;
        settings.resizeTextMaxSize = 40;
        // The case with one probe gets 50, above the maximum of 40, to show that the size is not
        // clamped when both directions may overflow.
        settings.fontSize = c.probes.size() == 1 ? 50 : 30;
        settings.horizontalOverflow = c.horizontal;
        settings.verticalOverflow = c.vertical;
        uint32_t error = 0;
        ASSERT_TRUE(generator.Populate(settings, error));
        EXPECT_EQ(probes, c.probes);
        EXPECT_EQ(generator.fontSizeUsedForBestFit, c.used);
        // Sizes other than 16 are asked of a static font.
        EXPECT_EQ(error, kTextGenerationErrorCustomSizeOnNonDynamicFont);
    }
}

// The size is multiplied by the factor, cut to an integer and capped at 500: 16 * 1.5 is 24, 800
// becomes 500, and NaN becomes 0. The cap has no lower counterpart, so negative infinity gives
// INT32_MIN.
TEST_F(TextGeneratorTest, SizesFromTheScaleFactorSaturate)
{
    Font& font = MakeLayoutFont();
    const std::u16string text = U16("A");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float scale;
        int32_t fontSize;
        int32_t used;
        size_t characters;
    };
    // A negative factor also makes the height limit negative: nothing fits.
    const Case cases[] = {
        {1.5f, 16, 24, 2},   {1, 800, 500, 2},      {-1.5f, 16, -24, 0},           {nan, 16, 0, 2},
        {1e30f, 16, 500, 2}, {INFINITY, 16, 500, 2}, {-INFINITY, 16, INT32_MIN, 0},
    };
    // Two characters are the letter and the closing entry. Populate returns true even where
    // nothing fits.
    for (const Case& c : cases)
    {
        TextGenerator generator;
        TextGenerationSettings settings = SettingsFor(font, text);
        settings.scaleFactor = c.scale;
        settings.fontSize = c.fontSize;
        uint32_t error = 0;
        ASSERT_TRUE(generator.Populate(settings, error)) << c.scale;
        EXPECT_EQ(generator.fontSizeUsedForBestFit, c.used) << c.scale;
        EXPECT_EQ(generator.characters.size(), c.characters) << c.scale;
    }
    // Best fit over a range from NaN and huge factors finishes.
    for (float scale : {nan, 1e30f, -1e30f})
    {
        // The size limits are scaled as well, so a factor of 1e30 would overflow them; the test
        // passes if the search ends and Populate succeeds.
        TextGenerator generator;
        TextGenerationSettings settings = SettingsFor(font, text, 100, 100);
        settings.scaleFactor = scale;
        settings.resizeTextForBestFit = true;
        settings.resizeTextMinSize = 10;
        settings.resizeTextMaxSize = 40;
        uint32_t error = 0;
        EXPECT_TRUE(generator.Populate(settings, error));
    }
}

// Markup units stay in the output with width 0, so indices still match the source text. "<b>A</b>"
// has 8 units, hence 9 entries and 36 vertices, and the entries after the letter all sit at x 10.
TEST_F(TextGeneratorTest, RichTextTags)
{
    Font& font = MakeLayoutFont();
    struct Case
    {
        const char* text;
        size_t vertices;
        std::vector<float> xs;
        std::vector<float> widths;
        uint32_t error;
        int32_t lineHeight;
    };
    // The height of a line follows the size asked for, even if the static font has no glyph there:
    // a size of 20 gives 20 * 20 / 16 = 25.
    const Case cases[] = {
        // Markup units take no room; the letter asks a style of a static font.
        {"<b>A</b>", 36, {0, 0, 0, 0, 10, 10, 10, 10, 10}, {0, 0, 0, 10, 0, 0, 0, 0, 0}, kTextGenerationErrorCustomStyleOnNonDynamicFont, 20},
        // Unbalanced: plain text, the tag visible.
        {"<b>A", 20, {0, 6, 12, 18, 28}, {6, 6, 6, 10, 0}, 0, 20},
        // A size on a static font: no glyph, the letter collapses at the pen.
        {"<size=20>A</size>", 72, std::vector<float>(18, 0), std::vector<float>(18, 0), kTextGenerationErrorCustomSizeOnNonDynamicFont,
         25},
        // A quad 2:1 at the font's size 16 is 32 wide.
        {"<quad width=2 height=1>A", 100, {}, {}, 0, 20},
        // Ratios that are not finite give an empty quad.
        {"<quad width=1 height=0>A", 100, {}, {}, 0, 20},
        {"<quad width=nan height=1>A", 108, {}, {}, 0, 20},
        {"<quad width=inf height=1>A", 108, {}, {}, 0, 20},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const std::u16string text = U16(c.text);
        TextGenerator generator;
        TextGenerationSettings settings = SettingsFor(font, text);
        settings.richText = true;
        uint32_t error = 0;
        ASSERT_TRUE(generator.Populate(settings, error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(generator.vertices.size(), c.vertices);
        EXPECT_EQ(generator.characters.size(), text.size() + 1);
        // The quad rows list no positions; the passes after this loop check them.
        if (!c.xs.empty())
        {
            EXPECT_EQ(Xs(generator), c.xs);
            for (size_t i = 0; i < c.widths.size(); ++i)
                EXPECT_EQ(generator.characters[i].charWidth, c.widths[i]) << i;
        }
        ASSERT_EQ(generator.lines.size(), 1u);
        EXPECT_EQ(generator.lines[0].height, c.lineHeight);
    }

    // Kept in a variable because its length is needed below to find the letter.
    const std::u16string quad = U16("<quad width=2 height=1>A");
    Pass pass(font, quad, FLT_MAX, FLT_MAX, 0, TextLayoutState::kPixelRounding, true);
    // 32 wide, 16 high, its bottom on the baseline (12).
    EXPECT_EQ(pass.output[0].position, Vector3f(0, -4, 0));
    // The width is the ratio 2 / 1 times the font size of 16.
    EXPECT_EQ(pass.output[1].position, Vector3f(32, -4, 0));
    EXPECT_EQ(pass.output[2].position, Vector3f(32, 12, 0));
    EXPECT_EQ(pass.output[0].uv, Vector2f(0, 1));
    // The texture coordinates are the quad's own width and height, so a width of 2 runs to u 2.
    EXPECT_EQ(pass.output[2].uv, Vector2f(2, 0));
    // The first unit of the tag carries the whole width of the quad, and the rest of the markup
    // carries none. The letter after it therefore starts at 32.
    EXPECT_EQ(pass.state.GetUnitWidth(0), 32);
    EXPECT_EQ(pass.state.GetPenPosition(quad.size() - 1).x, 32);

    // A zero height, a NaN and an infinity all give a ratio that cannot be used. The quad then has
    // width 0 and the letter is laid out as if it stood alone, ending at 10 in a rectangle 10 wide
    // and 16 high.
    for (const char* broken : {"<quad width=1 height=0>A", "<quad width=nan height=1>A", "<quad width=inf height=1>A"})
    {
        const std::u16string units = U16(broken);
        Pass empty(font, units, FLT_MAX, FLT_MAX, 0, TextLayoutState::kPixelRounding, true);
        EXPECT_EQ(empty.state.GetUnitWidth(0), 0) << broken;
        EXPECT_EQ(empty.state.GetPenPosition(int32_t(units.size())).x, 10) << broken;
        EXPECT_EQ(empty.state.GetTextRect(), Rectf(0, 0, 10, 16)) << broken;
    }
}

TEST_F(TextGeneratorTest, SizeTagOfZeroTakesTheLayoutSizeTimesTheScale)
{
    Font& font = MakeLayoutFont();
    // trunc(16 * 2) = 32: line height 20 * 32 / 16.
    Pass pass(font, U16("<size=0>A</size>"), FLT_MAX, FLT_MAX, 0, TextLayoutState::kPixelRounding, true, 16, 2);
    ASSERT_EQ(pass.state.GetLines().size(), 1u);
    EXPECT_EQ(pass.state.GetLines()[0].height, 40);
    // An explicit size is scaled too: 10 * 2 = 20, and 20 * 20 / 16 = 25.
    Pass sized(font, U16("<size=10>A</size>"), FLT_MAX, FLT_MAX, 0, TextLayoutState::kPixelRounding, true, 16, 2);
    EXPECT_EQ(sized.state.GetLines()[0].height, 25);
}

// Valid indices run from 0 to 7. The letters tagged 8 and 12 each cause one warning and fall back
// to material 0, which so gets two quads.
TEST_F(TextGeneratorTest, MaterialsAreLimitedToEight)
{
    Font& font = MakeLayoutFont();
    // Must exist before the pass, which logs while it is being constructed.
    LogCapture log;
    Pass pass(font, U16("<material=8>A</material><material=12>B</material><material=3>A</material>"), FLT_MAX, FLT_MAX, 0,
              TextLayoutState::kPixelRounding, true);
    int warnings = 0;
    for (const LogCapture::Entry& entry : log.Entries())
        warnings += entry.message == "Only 8 materials are allowed per TextMesh.";
    EXPECT_EQ(warnings, 2);
    // The count is the highest used index plus one, so material 3 gives 4 although 1 and 2 have no
    // quads.
    ASSERT_EQ(pass.state.GetMaterialCount(), 4);
    EXPECT_EQ(pass.state.GetQuadCount(0), 2);
    EXPECT_EQ(pass.state.GetQuadCount(3), 1);
}

// The blank, the line break, the markup and the closing entry are not listed under a material.
// Grouping drops their quads and leaves the four letters, 4 * 4 = 16 vertices, ordered by material
// and then by place in the text.
TEST_F(TextGeneratorTest, GroupByMaterialKeepsListedUnits)
{
    Font& font = MakeLayoutFont();
    Pass pass(font, U16("<material=1>B</material>A B\nA"), FLT_MAX, FLT_MAX, 0, TextLayoutState::kPixelRounding, true);
    ASSERT_EQ(pass.state.GetMaterialCount(), 2);
    EXPECT_EQ(pass.state.GetQuadCount(0), 3);
    EXPECT_EQ(pass.state.GetQuadCount(1), 1);
    pass.state.GroupByMaterial();
    ASSERT_EQ(pass.output.size(), 16u);
    EXPECT_EQ(pass.state.GetVertexCount(), 16);
    // Material 0 first: A after B (8 + 1), B after the blank and the
    // kerning (21), A on the second line; then material 1's B at the start.
    const float lefts[] = {9, 21, 1, 0};
    // The baseline of the first line is at 12 and that of the second at 12 + 20 = 32.
    const float bottoms[] = {12, 12, 32, 12};
    for (int quad = 0; quad < 4; ++quad)
    {
        EXPECT_EQ(pass.output[quad * 4].position.x, lefts[quad]) << quad;
        EXPECT_EQ(pass.output[quad * 4 + 3].position.y, bottoms[quad]) << quad;
    }
}

// Settings are changed step by step on one object, so the bounds cases still run with the middle
// anchor and the centred pivot.
TEST_F(TextGeneratorTest, AnchorAndPivotPlacement)
{
    Font& font = MakeLayoutFont();
    const std::u16string text = U16("AA");
    TextGenerationSettings settings = SettingsFor(font, text, 100, 50);
    settings.textAnchor = kMiddleCenter;
    settings.pivot = Vector2f(0.5f, 0.5f);
    TextGenerator generator;
    uint32_t error = 0;
    ASSERT_TRUE(generator.Populate(settings, error));
    // The text (20 x 16) is centred on the origin.
    EXPECT_EQ(generator.characters[0].cursorPos, Vector2f(-10, 8));
    // The bottom left corner of the first A: its pen at -10 plus 1, and its top at 8 minus 12.
    EXPECT_EQ(generator.vertices[3].position, Vector3f(-9, -4, 0));
    EXPECT_EQ(generator.lines[0].topY, 8);

    struct Case
    {
        bool updateBounds;
        int32_t horizontal, vertical;
        float width, height;
    };
    // The text's own size replaces the extents just in a direction that may overflow, and just
    // when updating the bounds is asked for. Otherwise the extents come back with 0.0001 added.
    const Case cases[] = {
        {false, 1, 1, 100.0001f, 50.0001f}, {true, 0, 0, 100.0001f, 50.0001f}, {true, 1, 0, 20, 50.0001f}, {true, 0, 1, 100.0001f, 16},
    };
    for (const Case& c : cases)
    {
        settings.updateBounds = c.updateBounds;
        settings.horizontalOverflow = c.horizontal;
        settings.verticalOverflow = c.vertical;
        ASSERT_TRUE(generator.Populate(settings, error));
        EXPECT_EQ(generator.width, c.width);
        EXPECT_EQ(generator.height, c.height);
    }

    struct OffsetCase
    {
        int32_t anchor;
        Vector2f pivot;
        Vector3f offset;
    };
    // The top is 2 and not 0, so that a placement which ignores the rectangle's own position gives
    // a wrong offset.
    const Rectf rect(0, 2, 20, 16);
    // Offsets are in layout direction, y downwards. Anchor 4 moves the text centre, 2 + 8 = 10, to
    // the middle of the extents at 25, hence 15; anchor 8 moves the bottom from 18 to 50, hence
    // 32. The x part has no text width in it, since the pass has aligned the lines already. For 9
    // and -1, outside the anchor range, just the pivot part is left.
    const OffsetCase offsets[] = {
        {0, Vector2f(0, 1), Vector3f(0, -2, 0)},   {2, Vector2f(0, 1), Vector3f(100, -2, 0)}, {4, Vector2f(0, 1), Vector3f(50, 15, 0)},
        {8, Vector2f(0, 1), Vector3f(100, 32, 0)}, {9, Vector2f(0, 1), Vector3f(0, 0, 0)},    {-1, Vector2f(1, 0), Vector3f(-100, -50, 0)},
    };
    for (const OffsetCase& c : offsets)
        EXPECT_EQ(GetAlignmentOffset(100, 50, rect, c.anchor, c.pivot, true), c.offset) << c.anchor;
}

// After a failed Populate the arrays still hold the 12 vertices of the earlier call, but the count
// getters return 0 because valid is false. Callers must go by the getters, not by the array sizes.
TEST_F(TextGeneratorTest, NoFontKeepsTheOldArrays)
{
    Font& font = MakeLayoutFont();
    const std::u16string text = U16("AB");
    TextGenerator generator;
    uint32_t error = 0;
    ASSERT_TRUE(generator.Populate(SettingsFor(font, text), error));
    TextGenerationSettings settings = SettingsFor(font, text);
    settings.font = nullptr;
    EXPECT_FALSE(generator.Populate(settings, error));
    EXPECT_EQ(error, kTextGenerationErrorNoFont);
    EXPECT_FALSE(generator.valid);
    EXPECT_EQ(generator.vertices.size(), 12u);
    EXPECT_EQ(generator.GetVertexCount(), 0);
    EXPECT_EQ(generator.GetCharacterCount(), 0);
    EXPECT_EQ(generator.GetLineCount(), 0);
}

// Each condition sets its own bit, so the two errors are reported together, and Populate still
// returns true.
TEST_F(TextGeneratorTest, SizeAndStyleOfAStaticFontSetBothErrorBits)
{
    Font& font = MakeLayoutFont();
    const std::u16string text = U16("AA");
    TextGenerationSettings settings = SettingsFor(font, text);
    settings.fontSize = 20;
    settings.fontStyle = kFontStyleItalic;
    TextGenerator generator;
    uint32_t error = 0;
    ASSERT_TRUE(generator.Populate(settings, error));
    EXPECT_EQ(error, kTextGenerationErrorCustomSizeOnNonDynamicFont | kTextGenerationErrorCustomStyleOnNonDynamicFont);
    // No glyph at size 0: both letters collapse at the pen.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(generator.vertices[i].position.x, 0) << i;
    EXPECT_EQ(generator.characters[1].cursorPos.x, 0);
    EXPECT_EQ(generator.characters[2].charWidth, 0);
}

// Four blanks of 0.2 or of -1 give no usable tab width, so 4 is used. From pen 10 the next
// multiple of 4 is 12, and the tab is 2 wide.
TEST_F(TextGeneratorTest, NarrowTabsBecomeFourPixels)
{
    Font& font = MakeLayoutFont();
    FontImpl& impl = font.GetImpl();
    for (float advance : {0.2f, -1.0f})
    {
        for (CharacterInfo& info : impl.m_CharacterRects)
            if (info.index == ' ')
                info.advance = advance;
        // The advance was changed in the records, and the layout reads glyphs through the lookup.
        impl.RebuildGlyphLookup();
        // A tab at pen 10 with tab width 4 stops at 12.
        Pass pass(font, U16("A\tA"));
        EXPECT_EQ(pass.state.GetPenPosition(2).x, 12) << advance;
        EXPECT_EQ(pass.state.GetUnitWidth(1), 2) << advance;
    }
}

// Unlike the static font, a dynamic one supplies the bold glyph at the size asked for, so rich
// text gives no error bit.
TEST_F(TextGeneratorTest, DynamicFontLaysOutBoldGlyphs)
{
    Font& font = MakeDynamicFont();
    const std::u16string text = U16("<b>H</b>i");
    TextGenerator generator;
    TextGenerationSettings settings = SettingsFor(font, text);
    settings.richText = true;
    settings.fontSize = 16;
    uint32_t error = 0;
    ASSERT_TRUE(generator.Populate(settings, error));
    EXPECT_EQ(error, 0u);
    // Collected over all records, because the order in which the font adds its glyphs does not
    // matter here.
    bool boldH = false, plainI = false;
    for (const CharacterInfo& info : font.GetImpl().m_CharacterRects)
    {
        boldH |= info.index == 'H' && info.style == kFontStyleBold && info.size == 16;
        plainI |= info.index == 'i' && info.style == 0 && info.size == 16;
    }
    EXPECT_TRUE(boldH);
    EXPECT_TRUE(plainI);
    // H has area and i follows it by H's advance.
    const UIVertex* h = &generator.vertices[3 * 4];
    EXPECT_GT(h[1].position.x, h[0].position.x);
    // Corner 0 is at the top and corner 3 at the bottom, and the generator's y grows upwards.
    EXPECT_GT(h[0].position.y, h[3].position.y);
    EXPECT_GT(generator.characters[8].cursorPos.x, 0);
    // Unit 3 is H and unit 8 is i. The four units of the closing tag between them have no width,
    // so the cursor of i equals the width of H.
    EXPECT_EQ(generator.characters[8].cursorPos.x, generator.characters[3].charWidth);
}
} // namespace
