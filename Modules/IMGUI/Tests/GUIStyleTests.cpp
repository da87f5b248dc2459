/*
 * Checks how GUIStyle measures text and images, using a layout font with round glyph widths so
 * that each expected size can be added up by hand. The fixture starts the text module and gives
 * the style that font before each test; a test then sets a few style fields and compares a
 * measured size, a line height or the settings of a text generator. Many tests run a table of
 * cases through one style, so a field set for one case stays until it is set again. The last tests
 * cover the reused GUIContent slots, the default skin and the alignment of rects to device pixels.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Modules/IMGUI/GUIClip.h"
#include "Modules/IMGUI/Tests/GUITextTestSupport.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
class GUIStyleTest : public GUITextTest
{
protected:
    void SetUp() override
    {
        // The base goes first: it sets up the recording device the fonts are made on and empties
        // the GUI's font and skin caches.
        GUITextTest::SetUp();
        TextRendering::CreateTextRenderingModule();
        m_Font = &MakeLayoutFont();
        m_Style.m_Font = m_Font;
    }
    void TearDown() override
    {
        // The reverse of SetUp: the module goes while the base's device is still there.
        TextRendering::DestroyTextRenderingModule();
        GUITextTest::TearDown();
    }

    // Declared before m_State, whose initializer takes a reference to it; members are constructed
    // in the order of declaration.
    GUIGlobalState m_Global;
    GUIState m_State{0, m_Global};
    GUIStyle m_Style;
    TextRendering::Font* m_Font = nullptr;
};

// Compares a Vector2f with two numbers and prints the measured one on failure. The local copy
// means that the measuring call runs once although its result is used three times, and the
// do/while makes the macro a single statement.
#define EXPECT_SIZE(actual, ex, ey)                                                                                                        \
    do                                                                                                                                     \
    {                                                                                                                                      \
        const Vector2f v_ = (actual);                                                                                                      \
        EXPECT_EQ(v_, Vector2f(ex, ey)) << v_.x << " " << v_.y;                                                                            \
    } while (0)

// The layout font: size 16, line spacing 20, "A" 10 wide, one line 16 high.
TEST_F(GUIStyleTest, TheLineHeightFollowsTheStyleFontSizeUpTo500)
{
    struct Case
    {
        int32_t styleSize;
        int32_t fontSize;
        float expected;
    };
    // The font's spacing of 20 is scaled by style size over font size: 20 * 8 / 16 = 10. A style
    // size of 0 takes the font's own size. 600 is held to 500, so both give 20 * 500 / 16 = 625. A
    // font size of 0 cannot be divided by and leaves the spacing at 20.
    const Case cases[] = {
        {0, 16, 20.0f}, {8, 16, 10.0f}, {32, 16, 40.0f}, {600, 16, 625.0f}, {500, 16, 625.0f}, {8, 0, 20.0f},
    };
    for (const Case& c : cases)
    {
        m_Style.m_FontSize = c.styleSize;
        m_Font->m_FontSize = c.fontSize;
        EXPECT_EQ(m_Style.GetLineHeight(), c.expected) << c.styleSize << " " << c.fontSize;
    }
}

TEST_F(GUIStyleTest, TheFontFallsBackToTheOverrideThenTheBuiltInFont)
{
    TextRendering::Font& other = MakeLayoutFont("Other");
    // The style still has its own font here, so the override must not show until that font is
    // taken away.
    GUIStyle::SetDefaultFont(&other);
    EXPECT_EQ(m_Style.GetCurrentFont(), m_Font);
    m_Style.m_Font = PPtr<TextRendering::Font>();
    EXPECT_EQ(m_Style.GetCurrentFont(), &other);

    // With neither a style font nor an override, the built-in font is looked up; it cannot be
    // loaded here, which gives a null font, a line height of 0 and the logged error.
    GUIStyle::SetDefaultFont(nullptr);
    LogCapture log;
    EXPECT_EQ(m_Style.GetCurrentFont(), nullptr);
    EXPECT_EQ(m_Style.GetLineHeight(), 0.0f);
    EXPECT_TRUE(log.Contains("Couldn't load default font or font material!"));
    // Without any font the text measures as nothing: only the padding stays.
    m_Style.m_Padding = RectOffset{1, 2, 3, 4};
    // The first two paddings are horizontal and the last two vertical: 1 + 2 = 3 and 3 + 4 = 7.
    EXPECT_SIZE(m_Style.CalcSize(m_State, Content("AB")), 3.0f, 7.0f);
}

TEST_F(GUIStyleTest, CalcSizeLaysImageAndTextOutByImagePosition)
{
    Texture2D& image = Image(30, 12);
    struct Case
    {
        int32_t position;
        const char* text;
        bool withImage;
        Vector2f expected;
    };
    // "AB" is 16 x 16 and the image 30 x 12. Side by side the widths add up and the taller one
    // gives the height; stacked, the heights add up and the wider one gives the width, so 30 x 28
    // before the padding. An empty text takes the line spacing of 20, not the glyph height of 16,
    // while an image-only style without an image gets no line at all. The unknown position 7
    // measures as nothing.
    const Case cases[] = {
        {kGUIImageLeft, "AB", false, {16 + 4, 16 + 6}},
        {kGUIImageLeft, "AB", true, {16 + 30 + 4, 16 + 6}},
        {kGUIImageAbove, "AB", true, {30 + 4, 16 + 12 + 6}},
        {kGUIImageOnly, "AB", true, {30 + 4, 12 + 6}},
        {kGUITextOnly, "AB", true, {16 + 4, 16 + 6}},
        // Nothing to show: one line high.
        {kGUIImageLeft, "", false, {4, 20 + 6}},
        {kGUITextOnly, "", true, {4, 20 + 6}},
        {kGUIImageOnly, "", false, {4, 6}},
        {7, "AB", true, {4, 6}},
    };
    // Adds 4 to each width and 6 to each height in the table.
    m_Style.m_Padding = RectOffset{2, 2, 3, 3};
    for (const Case& c : cases)
    {
        m_Style.m_ImagePosition = c.position;
        const Vector2f size = m_Style.CalcSize(m_State, Content(c.text, c.withImage ? &image : nullptr));
        EXPECT_EQ(size, c.expected) << c.position << " '" << c.text << "' " << c.withImage << ": " << size.x << " " << size.y;
    }
}

TEST_F(GUIStyleTest, ConstraintsShrinkTheImageInProportion)
{
    // The image is square, so its scaled width and height are equal. With a width limit of 80 the
    // text takes 40 and leaves the image 40 x 40, which gives 80 x 40. With a height limit of 32
    // the image becomes 32 x 32, which gives 40 + 32 = 72 by 32.
    Texture2D& image = Image(64, 64);
    struct Case
    {
        int32_t position;
        // A side of 0 sets no limit. The limits shrink only the image, so the result can exceed
        // them: {80, 48} scales the image to 48 x 48, and with the text that is 88 wide.
        Vector2f constraints;
        Vector2f expected;
    };
    // The text "AAAA" is 40 x 16.
    const Case cases[] = {
        {kGUIImageLeft, {80, 0}, {80, 40}},   // the width limits: the image gets what the text leaves
        {kGUIImageLeft, {0, 32}, {72, 32}},   // the height limits
        {kGUIImageLeft, {80, 48}, {88, 48}},  // both, the height more
        {kGUIImageLeft, {60, 48}, {88, 48}},  // both, the height more again
        {kGUIImageLeft, {50, 60}, {50, 16}},  // both, the width more
        {kGUIImageLeft, {200, 100}, {104, 64}}, // room enough: unchanged
        {kGUIImageAbove, {0, 48}, {40, 48}},  // the image gets the height the text leaves
        {kGUIImageAbove, {32, 0}, {40, 48}},  // text wider than the limit: the image takes the limit's width
        {kGUIImageAbove, {32, 200}, {40, 48}},
        {kGUIImageAbove, {16, 48}, {40, 32}}, // both: the width limits more
        {kGUIImageOnly, {8, 8}, {64, 64}},
    };
    // In the stacked cases the text keeps its 16 of height: {0, 48} leaves the image 32, and {32,
    // 0} gives an image of 32 x 32 under a width of 40 that comes from the text. An image-only
    // style ignores the limits and stays 64 x 64.
    for (const Case& c : cases)
    {
        m_Style.m_ImagePosition = c.position;
        const Vector2f size = m_Style.CalcSizeWithConstraints(m_State, Content("AAAA", &image), c.constraints);
        EXPECT_EQ(size, c.expected) << c.position << " (" << c.constraints.x << ", " << c.constraints.y << "): " << size.x << " "
                                    << size.y;
    }
}

TEST_F(GUIStyleTest, FixedSizesWinWithoutAskingTheFont)
{
    m_Style.m_Padding = RectOffset{2, 2, 3, 3};
    m_Style.m_FixedWidth = 50;
    m_Style.m_FixedHeight = 7;
    // With no font set, any attempt to measure the text would look for the default font and log
    // its error, so the clean log at the end shows that the fixed sizes were enough.
    m_Style.m_Font = PPtr<TextRendering::Font>();
    LogCapture log;
    // The fixed sizes are the whole result; the padding of 4 and 6 is not added to them.
    EXPECT_SIZE(m_Style.CalcSize(m_State, Content("AB")), 50.0f, 7.0f);
    EXPECT_EQ(m_Style.CalcHeight(m_State, Content("AB"), 100), 7.0f);
    EXPECT_SIZE(m_Style.CalcMinMaxWidth(m_State, Content("AB")), 50.0f, 50.0f);
    EXPECT_FALSE(log.Contains("Couldn't load default font"));

    // One fixed side replaces that side only (after the padding).
    m_Style.m_Font = m_Font;
    // A fixed size of 0 means not fixed. The height is then measured again, 16 + 3 + 3 = 22, and
    // below the width is 16 + 2 + 2 = 20.
    m_Style.m_FixedHeight = 0;
    EXPECT_SIZE(m_Style.CalcSize(m_State, Content("AB")), 50.0f, 22.0f);
    m_Style.m_FixedWidth = 0;
    m_Style.m_FixedHeight = 9;
    EXPECT_SIZE(m_Style.CalcSize(m_State, Content("AB")), 20.0f, 9.0f);
}

TEST_F(GUIStyleTest, CalcHeightWrapsTheTextAtTheWidth)
{
    Texture2D& image = Image(10, 40);
    m_Style.m_Padding = RectOffset{0, 0, 1, 2};
    struct Case
    {
        uint8_t wordWrap;
        int32_t position;
        float width;
        bool withImage;
        float expected;
    };
    // The first line counts 16 and a further one adds the spacing of 20; the padding adds 1 + 2 =
    // 3. "AA AA" does not fit into 30, so with wrapping it is 16 + 20 + 3 = 39 high. The image is
    // 40 high: beside the text the taller of the two counts, above it both do, 40 + 16 + 3 = 59.
    const Case cases[] = {
        {0, kGUIImageLeft, 30, false, 16 + 3},          // one line without wrapping
        {1, kGUIImageLeft, 30, false, 16 + 20 + 3},     // "AA AA" wraps into two lines
        {1, kGUIImageLeft, 100, false, 16 + 3},
        {1, kGUIImageLeft, 100, true, 40 + 3},          // the taller image
        {1, kGUIImageAbove, 100, true, 40 + 16 + 3},
        {1, kGUIImageOnly, 100, true, 40 + 3},
        {0, kGUITextOnly, 100, true, 16 + 3},
    };
    for (const Case& c : cases)
    {
        m_Style.m_WordWrap = c.wordWrap;
        m_Style.m_ImagePosition = c.position;
        EXPECT_EQ(m_Style.CalcHeight(m_State, Content("AA AA", c.withImage ? &image : nullptr), c.width), c.expected)
            << int(c.wordWrap) << " " << c.position << " " << c.width << " " << c.withImage;
    }
}

TEST_F(GUIStyleTest, CalcMinMaxWidthKeepsWrappedTextDownTo32)
{
    Texture2D& image = Image(40, 8);
    struct Case
    {
        uint8_t wordWrap;
        const char* text;
        int32_t position;
        bool withImage;
        Vector2f expected;
    };
    // Each result is {minimum, maximum}. Ten "A" are 100 wide and may wrap down to 32, but "AA" is
    // only 20 wide and is not stretched to 32. An image on the left adds its 40 to both ends, 72
    // and 140; an image above only raises an end that is narrower, so 32 becomes 40 and 100 stays.
    const Case cases[] = {
        {1, "AAAAAAAAAA", kGUIImageLeft, false, {32, 100}},
        {1, "AA", kGUIImageLeft, false, {20, 20}},
        {0, "AAAAAAAAAA", kGUIImageLeft, false, {100, 100}},
        {1, "AAAAAAAAAA", kGUIImageLeft, true, {72, 140}},
        {1, "AA", kGUIImageAbove, true, {40, 40}},
        {1, "AAAAAAAAAA", kGUIImageAbove, true, {40, 100}},
        {1, "AAAAAAAAAA", kGUIImageOnly, true, {40, 40}},
        {1, "AAAAAAAAAA", kGUITextOnly, true, {32, 100}},
    };
    for (const Case& c : cases)
    {
        m_Style.m_WordWrap = c.wordWrap;
        m_Style.m_ImagePosition = c.position;
        const Vector2f minMax = m_Style.CalcMinMaxWidth(m_State, Content(c.text, c.withImage ? &image : nullptr));
        EXPECT_EQ(minMax, c.expected) << c.text << " " << c.position << " " << c.withImage << ": " << minMax.x << " " << minMax.y;
    }
    m_Style.m_Padding = RectOffset{3, 4, 10, 10};
    m_Style.m_ImagePosition = kGUIImageLeft;
    // Word wrap is still on from the last case, but 20 lies below 32, so both ends are 20 + 3 + 4
    // = 27.
    EXPECT_SIZE(m_Style.CalcMinMaxWidth(m_State, Content("AA")), 27.0f, 27.0f);
}

TEST_F(GUIStyleTest, MeasuringWithoutTheTextModuleGivesOnlyThePadding)
{
    TextRendering::DestroyTextRenderingModule();
    m_Style.m_Padding = RectOffset{3, 4, 1, 1};
    // This call leaves out even the padding, while CalcSize below keeps it: 3 + 4 = 7 and 1 + 1 =
    // 2.
    EXPECT_SIZE(m_Style.CalcMinMaxWidth(m_State, Content("AA")), 0.0f, 0.0f);
    EXPECT_SIZE(m_Style.CalcSize(m_State, Content("AA")), 7.0f, 2.0f);
    EXPECT_EQ(m_Style.GetTextGenerator(m_State, Rectf(0, 0, 100, 100), Content("AA"), ColorRGBAf(1, 1, 1, 1)), nullptr);
    // TearDown destroys the module, so the one taken away above is put back first.
    TextRendering::CreateTextRenderingModule();
}

TEST_F(GUIStyleTest, TheTextGeneratorGetsTheStyleSettings)
{
    // The anchors run in rows of three columns, so anchor 4 is in column 4 % 3 = 1, the alignment
    // expected below.
    m_Style.m_Alignment = 4;
    m_Style.m_RichText = 1;
    m_Style.m_FontSize = 12;
    m_Style.m_FontStyle = 2;
    m_Style.m_Padding = RectOffset{5, 5, 0, 0};
    m_State.m_PixelsPerPoint = 2.0f;
    // Size and style reach only dynamic fonts.
    TextRendering::Font& dynamic = MakeDynamicFont();
    m_Style.m_Font = &dynamic;
    const TextRendering::CachedTextMeshGenerator* generator =
        m_Style.GetTextGenerator(m_State, Rectf(0, 0, 100.3f, 20), Content("AB"), ColorRGBAf(1, 0, 0, 0.5f));
    ASSERT_NE(generator, nullptr);
    EXPECT_EQ(generator->fontInstanceID, dynamic.GetInstanceID());
    EXPECT_EQ(generator->anchor, 4);
    EXPECT_EQ(generator->alignment, 1); // taken from the anchor's column
    EXPECT_TRUE(generator->richText);
    EXPECT_TRUE(generator->pixelCorrect);
    // The alpha is rounded, not cut off: 0.5 * 255 = 127.5 becomes 128.
    EXPECT_EQ(generator->color, ColorRGBA32(255, 0, 0, 128));
    // Without word wrap the width of the rect is not passed on; 0 stands for no wrapping.
    EXPECT_EQ(generator->wrapWidth, 0.0f);
    EXPECT_EQ(generator->tabSize, 16.0f);
    EXPECT_EQ(generator->lineSpacing, 1.0f);
    // The scale comes from the state's pixels per point, while the size below stays in points.
    EXPECT_EQ(generator->scale, 2.0f);
    EXPECT_EQ(generator->size, 12);
    EXPECT_EQ(generator->style, 2);

    // Word wrap: the padded width rounded up to 1/128, less the image to the
    // left scaled to fit the height.
    m_Style.m_WordWrap = 1;
    Texture2D& image = Image(40, 40);
    generator = m_Style.GetTextGenerator(m_State, Rectf(0, 0, 100.3f, 20), Content("AB", &image), ColorRGBAf(1, 1, 1, 1));
    ASSERT_NE(generator, nullptr);
    // 100.3 less the padding of 10 is 90.3. Times 128 that is 11558.4, rounded up to 11559, which
    // is about 90.305. The 40 x 40 image fits the height of 20 at 20 wide, leaving about 70.305.
    EXPECT_EQ(generator->wrapWidth, std::ceil(90.3f * 128.0f) / 128.0f - 20.0f);
    // An image-only style needs no generator, even when the content has text and no image.
    m_Style.m_ImagePosition = kGUIImageOnly;
    EXPECT_EQ(m_Style.GetTextGenerator(m_State, Rectf(0, 0, 100, 20), Content("AB"), ColorRGBAf(1, 1, 1, 1)), nullptr);
}

TEST_F(GUIStyleTest, TheMeasuringColourTakesTheNormalTextColourAndHalvesWhenDisabled)
{
    m_State.m_Color = ColorRGBAf(0.5f, 1, 1, 1);
    m_State.m_ContentColor = ColorRGBAf(1, 0.5f, 1, 0.8f);
    m_Style.m_Normal.m_TextColor = ColorRGBAf(1, 1, 0.25f, 1);
    // A hover colour of all zeros would turn the result to zeros if the measuring read it by
    // mistake.
    m_Style.m_Hover.m_TextColor = ColorRGBAf(0, 0, 0, 0);
    // The three colours are multiplied channel by channel: red 0.5 * 1 * 1, green 1 * 0.5 * 1,
    // blue 1 * 1 * 0.25, alpha 1 * 0.8 * 1. Disabling the GUI halves only the alpha, from 0.8 to
    // 0.4.
    EXPECT_EQ(m_Style.GetMeasuringTextColor(m_State), ColorRGBAf(0.5f, 0.5f, 0.25f, 0.8f));
    m_State.m_Enabled = 0;
    EXPECT_EQ(m_Style.GetMeasuringTextColor(m_State), ColorRGBAf(0.5f, 0.5f, 0.25f, 0.4f));
}

TEST(GUIContentTest, AFifthConversionReusesTheFirstSlot)
{
    GUIContent* slots[5];
    // The position in the ring of four slots outlives a test, so the pointers are compared with
    // each other and not with a fixed first slot. A temporary content is therefore good only until
    // four more are taken.
    for (GUIContent*& slot : slots)
        slot = &NextGUIContentTemporary();
    EXPECT_EQ(slots[4], slots[0]);
    for (int i = 1; i < 4; ++i)
        EXPECT_NE(slots[i], slots[0]) << i;

    slots[0]->m_Image = 77;
    slots[0]->m_Text.Assign("left over");
    LogCapture log;
    GUIContent& empty = GUIContentFromNull();
    EXPECT_TRUE(log.Contains("GUIContent is null. Use GUIContent.none."));
    // The null content takes a slot from the same ring: it is the sixth one taken, so it lands on
    // the second slot.
    EXPECT_EQ(&empty, slots[1]);
    EXPECT_EQ(empty.m_Text.length(), 0);
    EXPECT_EQ(empty.m_Tooltip.length(), 0);
    EXPECT_EQ(empty.m_Image, kInstanceIDNone);
    // Emptying the text must keep its memory label, which later assignments allocate under.
    EXPECT_EQ(empty.m_Text.GetMemoryLabel().identifier, kMemUTF16String.identifier);
}

TEST_F(GUIStyleTest, TheDefaultSkinIsNullWhenTheBuiltInResourcesLackIt)
{
    EXPECT_EQ(GetDefaultSkin(), nullptr);
}
// Plays a device with two pixels a point and y pointing up: the pixel rect gets a negative y and
// height, while the returned rect is widened to half points.
Rectf AlignToHalfPoints(const Rectf& rect, Rectf& pixelRect)
{
    pixelRect = Rectf(rect.x * 2, rect.y * -2, rect.width * 2, rect.height * -2);
    return Rectf(std::floor(rect.x * 2) / 2, std::floor(rect.y * 2) / 2, std::ceil(rect.width * 2) / 2, std::ceil(rect.height * 2) / 2);
}

TEST(GUIPixelAlignmentTest, TheDeviceAlignmentGivesWholePixelSizes)
{
    Seam<GUIClipDeviceServices>::ScopedOverride guiClipDeviceServicesSeam;
    // Starts at -1 so that a size that was never written shows up.
    int32_t width = -1, height = -1;
    // Without a device the rect and its size stay.
    EXPECT_EQ(AlignRectToDevice(Rectf(1.25f, 2, 10.7f, 5.5f), width, height), Rectf(1.25f, 2, 10.7f, 5.5f));
    // The sizes are cut off, not rounded: 10.7 gives 10.
    EXPECT_EQ(width, 10);
    EXPECT_EQ(height, 5);

    guiClipDeviceServicesSeam->alignRectToDevice = &AlignToHalfPoints;
    // x is floor(2.6) / 2 = 1 and the width ceil(21.4) / 2 = 11. The pixel sizes come from the
    // pixel rect: 21.4 is cut to 21, and the flipped height of -10.6 gives 10 without its sign.
    EXPECT_EQ(AlignRectToDevice(Rectf(1.3f, 2, 10.7f, 5.3f), width, height), Rectf(1, 2, 11, 5.5f));
    EXPECT_EQ(width, 21);
    EXPECT_EQ(height, 10);
    guiClipDeviceServicesSeam.Install(GUIClipDeviceServices{});
}
} // namespace
