/*
 * Checks what GUIStyle draws by recording it in place of a real screen. Two replaced services feed
 * file-level vectors: one collects each textured quad, the other each clip texture matrix, while
 * text is read back from the view matrices in the recorded device log. SetUp installs the
 * recorders and opens a Layout pass on the clip state, a test calls a style method, and the
 * vectors are then compared with hand-computed rects and colours. The selection tests add the
 * builtin white texture and word wrap on top of this.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Modules/IMGUI/GUIClip.h"
#include "Modules/IMGUI/GUIMaterials.h"
#include "Modules/IMGUI/Tests/GUITextTestSupport.h"
#include "Runtime/GfxDevice/Scripting/Graphics.bindings.h"
#include "Runtime/Graphics/BuiltinTextures/BuiltinTextures.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Misc/InputEventData.h"
#include "Runtime/Shaders/ShaderPassContext.h"

namespace
{
// A copy of the values of one draw call, so that it can be checked after the call's arguments are
// gone. The colour is kept twice: color is the byte colour handed over beside the arguments,
// recordColor the float colour inside them.
struct DrawnQuad
{
    Rectf rect;
    InstanceID texture;
    // Left, right, top, bottom, the order in which RecordQuad fills them.
    int32_t borders[4];
    ColorRGBA32 color;
    Material* material;
    int32_t pass;
    Rectf source;
    ColorRGBAf recordColor;
};
// The recorders are plain functions without access to the test object, so they write to these
// file-level vectors.
std::vector<DrawnQuad> s_Quads;
std::vector<Matrix4x4f> s_ClipMatrices;

// The screen-space texture drawing's record of a style's quad.
void RecordQuad(const DrawTextureArguments& a, ColorRGBA32 color)
{
    s_Quads.push_back({a.screenRect, a.texture->GetInstanceID(), {a.leftBorder, a.rightBorder, a.topBorder, a.bottomBorder}, color,
                       a.material, a.pass, a.sourceRect, a.color});
}
// A vector of the 16 elements can be compared with EXPECT_EQ, which also prints the values when
// they differ.
std::vector<float> Elements(const Matrix4x4f& matrix)
{
    return std::vector<float>(matrix.m_Data, matrix.m_Data + 16);
}
void RecordClipMatrix(const Matrix4x4f& matrix)
{
    s_ClipMatrices.push_back(matrix);
}

// Tests in this class share one style whose font has fixed advances, so text sizes can be worked
// out by hand: "AB" is 16 x 16 and every "A" before another "A" advances by 10.
class GUIStyleDrawTest : public GUITextTest
{
    Seam<GUIClipDeviceServices>::ScopedOverride m_GUIClipDeviceServicesSeam;
    Seam<ScriptingDrawingServices>::ScopedOverride m_ScriptingDrawingServicesSeam;

protected:
    void SetUp() override
    {
        GUITextTest::SetUp();
        CreateGlobalShaderPassContext();
        TextRendering::CreateTextRenderingModule();
        m_Style.m_Font = &MakeLayoutFont();
        ScriptingDrawingServices drawing;
        drawing.drawTexture = &RecordQuad;
        m_ScriptingDrawingServicesSeam.Install(drawing);
        m_GUIClipDeviceServicesSeam->setClipTextureMatrix = &RecordClipMatrix;
        // The vectors outlive a test, so the records of the previous one have to go before this
        // one starts.
        s_Quads.clear();
        s_ClipMatrices.clear();
        // A Layout pass: the visible rect is the whole limit rect.
        m_Event.type = kGUIEventLayout;
        m_State.m_CanvasGUIState.clipState.BeginOnGUI(m_Event);
    }
    void TearDown() override
    {
        // Closes the pass opened in SetUp, or the one a test opened in its place.
        m_State.m_CanvasGUIState.clipState.EndOnGUI(m_Event);
        m_ScriptingDrawingServicesSeam.Install(ScriptingDrawingServices{});
        m_GUIClipDeviceServicesSeam.Install(GUIClipDeviceServices{});
        // The materials and the clip texture are reached through their getters, so they must be
        // collected into m_Objects before the caches behind those getters are reset. The base
        // TearDown comes last, mirroring the order of SetUp.
        for (Material* material : {GetGUIBlendMaterial(), GetGUITextMaterial()})
            m_Objects.push_back(material);
        m_Objects.push_back(GetGUIClipTexture());
        ResetGUIMaterialCaches();
        TextRendering::DestroyTextRenderingModule();
        DestroyGlobalShaderPassContext();
        GUITextTest::TearDown();
    }

    const Rectf& Visible() const { return m_State.m_CanvasGUIState.clipState.GetVisibleRect(); }

    InputEventData m_Event{0};
    GUIGlobalState m_Global;
    GUIState m_State{0, m_Global};
    GUIStyle m_Style;
    // The views the text drawing moved the device to.
    std::vector<Vector2f> TextPositions() const
    {
        std::vector<Vector2f> positions;
        for (const GfxRecordedCall& call : m_Device.GetLog())
            if (call.GetOperation() == kGfxOpSetViewMatrix)
            {
                const Matrix4x4f& view = call.Get<const Matrix4x4f&>(0);
                if (view.m_Data[12] != 0.0f || view.m_Data[13] != 0.0f)
                    positions.push_back(Vector2f(view.m_Data[12], view.m_Data[13]));
            }
        return positions;
    }

};

// The normal state is the exception to this rule: it has no background in any case and is still
// the final fallback. Expected states are compared by address, so two states with equal contents
// are still told apart.
TEST_F(GUIStyleDrawTest, AStateWithoutABackgroundIsNeverChosen)
{
    Texture2D& texture = Image(4, 4);
    GUIStyle& s = m_Style;
    struct Case
    {
        const char* name;
        bool withHover, withFocused, withActive, withOnNormal, withOnHover;
        bool hover, active, on, focus, enabled;
        const GUIStyleState* expected;
    };
    // Focus without its own background falls back to the hover state even though the mouse is
    // elsewhere. Active needs hover as well, otherwise the normal state is used. The on states are
    // used only when the on-normal state has a background, and a disabled GUI stays with normal or
    // on-normal.
    const Case cases[] = {
        {"hover without background", false, false, false, false, false, true, false, false, false, true, &s.m_Normal},
        {"hover", true, false, false, false, false, true, false, false, false, true, &s.m_Hover},
        {"focus falls back to hover", true, false, false, false, false, false, false, false, true, true, &s.m_Hover},
        {"focus", true, true, false, false, false, false, false, false, true, true, &s.m_Focused},
        {"active over focus", true, true, true, false, false, true, true, false, true, true, &s.m_Active},
        {"active needs hover", true, true, true, false, false, false, true, false, false, true, &s.m_Normal},
        {"disabled", true, true, true, false, false, true, true, false, true, false, &s.m_Normal},
        {"on hover", false, false, false, true, true, true, false, true, false, true, &s.m_OnHover},
        {"on without hover background", false, false, false, true, false, true, false, true, false, true, &s.m_OnNormal},
        {"on disabled", false, false, false, true, true, true, false, true, false, false, &s.m_OnNormal},
        {"on without on normal", false, false, false, false, false, true, false, true, false, true, &s.m_Normal},
    };
    for (const Case& c : cases)
    {
        // All five backgrounds are set or cleared for every case, so nothing carries over from the
        // one before.
        s.m_Hover.m_Background = c.withHover ? &texture : nullptr;
        s.m_Focused.m_Background = c.withFocused ? &texture : nullptr;
        s.m_Active.m_Background = c.withActive ? &texture : nullptr;
        s.m_OnNormal.m_Background = c.withOnNormal ? &texture : nullptr;
        s.m_OnHover.m_Background = c.withOnHover ? &texture : nullptr;
        m_State.m_Enabled = c.enabled;
        EXPECT_EQ(&s.GetStyleState(m_State, c.hover, c.active, c.on, c.focus), c.expected) << c.name;
    }
}

// Image and text are aligned as one block, and each is centred in it across the direction in which
// they are stacked. An image that is too large is scaled down in proportion.
TEST_F(GUIStyleDrawTest, ContentRectsPlaceImageAndTextByPositionAndAlignment)
{
    struct Case
    {
        const char* name;
        int32_t position;
        int32_t alignment;
        Vector2f image, text, offset;
        Rectf expectedImage, expectedText;
    };
    const Rectf r(10, 20, 100, 50);
    // In the offset case the widths add up to 50, so the block starts at 10 + (100 - 50) / 2 + 3 =
    // 38. The text follows at 38 + 20 + 1 = 59, since one point separates it from the image, and
    // that point is not part of the centred width. Above, there is no such gap: 44 + 10 = 54. A
    // 200 x 25 image scaled to 100 wide would be 12.5 high and is rounded to 13.
    const Case cases[] = {
        {"left, upper left", kGUIImageLeft, 0, {20, 10}, {30, 16}, {0, 0}, {10, 23, 20, 10}, {31, 20, 30, 16}},
        {"left, middle center, offset", kGUIImageLeft, 4, {20, 10}, {30, 16}, {3, 4}, {38, 44, 20, 10}, {59, 41, 30, 16}},
        {"left, scaled down to fit", kGUIImageLeft, 0, {100, 100}, {40, 16}, {0, 0}, {10, 20, 50, 50}, {61, 37, 40, 16}},
        {"above, lower right", kGUIImageAbove, 8, {20, 10}, {30, 16}, {0, 0}, {85, 44, 20, 10}, {80, 54, 30, 16}},
        {"image only, scaled", kGUIImageOnly, 1, {200, 25}, {30, 16}, {0, 0}, {10, 20, 100, 13}, {0, 0, 0, 0}},
        {"text only", kGUITextOnly, 5, {20, 10}, {30, 16}, {0, 0}, {0, 0, 0, 0}, {80, 37, 30, 16}},
        {"no text", kGUIImageLeft, 0, {20, 10}, {0, 0}, {0, 0}, {10, 20, 20, 10}, {0, 0, 0, 0}},
        {"unknown position", 9, 0, {20, 10}, {30, 16}, {0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        const GUIContentRects rects = CalcContentRects(r, c.image, c.text, c.position, c.alignment, c.offset);
        EXPECT_EQ(rects.image, c.expectedImage)
            << c.name << ": " << rects.image.x << " " << rects.image.y << " " << rects.image.width << " " << rects.image.height;
        EXPECT_EQ(rects.text, c.expectedText)
            << c.name << ": " << rects.text.x << " " << rects.text.y << " " << rects.text.width << " " << rects.text.height;
    }
}

// The anchor counts row by row, three columns to a row. Columns give the left edge, middle and
// right edge (10, 60, 110); rows place a height of 16 at the top (20), in the middle (20 + 34 / 2
// = 37) or at the bottom (70 - 16 = 54). Anchor 9 is outside the grid and gives (0, 0).
TEST_F(GUIStyleDrawTest, TheAnchorPositionFollowsRowAndColumn)
{
    const Rectf r(10, 20, 100, 50);
    const Vector2f expected[] = {{10, 20}, {60, 20}, {110, 20}, {10, 37}, {60, 37}, {110, 37}, {10, 54}, {60, 54}, {110, 54}, {0, 0}};
    for (int anchor = 0; anchor < 10; ++anchor)
        EXPECT_EQ(GetTextAnchorPosition(anchor, 16, r), expected[anchor]) << anchor;
}

// The overflow of 1, 2, 3, 4 is left, right, top, bottom and grows the rect outwards: x 10 - 1 =
// 9, y 10 - 3 = 7, width 40 + 3 = 43, height 20 + 7 = 27.
TEST_F(GUIStyleDrawTest, TheBackgroundCoversTheOverflowWithTheBordersAndTheTintedColour)
{
    Texture2D& background = Image(8, 8, "Background");
    m_Style.m_Normal.m_Background = &background;
    m_Style.m_Overflow = RectOffset{1, 2, 3, 4};
    m_Style.m_Border = RectOffset{5, 6, 7, 8};
    m_State.m_Color = ColorRGBAf(1, 0.5f, 1, 1);
    m_State.m_BackgroundColor = ColorRGBAf(1, 1, 0, 1);

    m_Style.Draw(m_State, Rectf(10, 10, 40, 20), Content(""), false, false, false, false);
    ASSERT_EQ(s_Quads.size(), 1u);
    const DrawnQuad& quad = s_Quads[0];
    EXPECT_EQ(quad.rect, Rectf(9, 7, 43, 27));
    EXPECT_EQ(quad.texture, background.GetInstanceID());
    EXPECT_EQ(std::vector<int32_t>(quad.borders, quad.borders + 4), (std::vector<int32_t>{5, 6, 7, 8}));
    // The state's colour and background colour are multiplied: (1, 0.5, 1) times (1, 1, 0) gives
    // (1, 0.5, 0), and 0.5 becomes the byte 128.
    EXPECT_EQ(quad.color, ColorRGBA32(255, 128, 0, 255));
    EXPECT_EQ(quad.material, GetGUIBlendMaterial());
    EXPECT_EQ(quad.pass, -1);
    // The whole texture, and the record's colour the bytes' own.
    EXPECT_EQ(quad.source, Rectf(0, 0, 1, 1));
    // Green is 128 / 255 and not 0.5, because the float colour is made from the already rounded
    // bytes.
    EXPECT_EQ(quad.recordColor, ColorRGBAf(1.0f, 128.0f / 255.0f, 0.0f, 1.0f));
    EXPECT_TRUE(TextPositions().empty());

    s_Quads.clear();
    // A disabled GUI halves the alpha, 255 to 128. The fixed width replaces the width of 40 before
    // the overflow is added, so the quad is 30 + 3 = 33 wide.
    m_State.m_Enabled = 0;
    m_Style.m_FixedWidth = 30;
    m_Style.Draw(m_State, Rectf(10, 10, 40, 20), Content(""), false, false, false, false);
    ASSERT_EQ(s_Quads.size(), 1u);
    EXPECT_EQ(s_Quads[0].rect, Rectf(9, 7, 33, 27));
    EXPECT_EQ(s_Quads[0].color, ColorRGBA32(255, 128, 0, 128));
}

TEST_F(GUIStyleDrawTest, TheImageAndTextGoToTheirRects)
{
    Texture2D& image = Image(20, 10);
    m_Style.m_Padding = RectOffset{2, 2, 2, 2};
    m_Style.m_Alignment = 4;
    m_State.m_ContentColor = ColorRGBAf(1, 1, 1, 0.5f);
    // "AB" is 16 x 16; content rect (12, 12, 96, 46); total 36 x 16 from x 42.
    m_Style.Draw(m_State, Rectf(10, 10, 100, 50), Content("AB", &image), false, false, false, false);
    ASSERT_EQ(s_Quads.size(), 1u);
    // The block is 16 high and starts at 12 + (46 - 16) / 2 = 27. The image is only 10 high and is
    // centred in it, which puts it at 30.
    EXPECT_EQ(s_Quads[0].rect, Rectf(42, 30, 20, 10));
    EXPECT_EQ(s_Quads[0].color, ColorRGBA32(255, 255, 255, 128));
    // Text rect (63, 27, 16, 16): one point right of the image; middle center.
    EXPECT_EQ(TextPositions(), (std::vector<Vector2f>{{71, 27}}));
    EXPECT_EQ(m_Device.GetViewMatrix().m_Data[12], 0.0f) << "the view comes back";
    // The half-transparent content colour shows in the image quad, but the text material's own
    // colour stays white.
    EXPECT_EQ(GetGUITextMaterial()->GetColor(FastPropertyName("_Color")), ColorRGBAf(1, 1, 1, 1));
}

TEST_F(GUIStyleDrawTest, TextClippingCutsOnlyContentThatDoesNotFit)
{
    m_Style.m_TextClipping = 1;
    m_Style.m_ContentOffset = Vector2f(1, 0);
    m_Style.m_ClipOffset = Vector2f(2, 3);
    const Matrix4x4f visible = ComputeGUIClipTextureMatrix(Visible());

    // "AB" (16 wide) fits in 40: the clip texture stays on the visible rect.
    m_Style.Draw(m_State, Rectf(0, 0, 40, 20), Content("AB"), false, false, false, false);
    // The first recorded matrix is not compared; what matters is that the one in force at the end
    // is the visible rect's.
    ASSERT_EQ(s_ClipMatrices.size(), 2u);
    EXPECT_EQ(Elements(s_ClipMatrices[1]), Elements(visible));
    EXPECT_EQ(TextPositions().size(), 1u);

    // "AAAA" (40 wide) does not fit in 30: cut to the moved content rect,
    // then back.
    s_ClipMatrices.clear();
    m_Style.Draw(m_State, Rectf(0, 0, 30, 20), Content("AAAA"), false, false, false, false);
    ASSERT_EQ(s_ClipMatrices.size(), 3u);
    // The content offset (1, 0) and the clip offset (2, 3) add up, which moves the cut from (0, 0)
    // to (3, 3) and keeps its size.
    EXPECT_EQ(Elements(s_ClipMatrices[1]), Elements(ComputeGUIClipTextureMatrix(Rectf(3, 3, 30, 20))));
    EXPECT_EQ(Elements(s_ClipMatrices[2]), Elements(visible));
    // The device log is not cleared between the two draws, so this counts the text of both.
    EXPECT_EQ(TextPositions().size(), 2u);
}
TEST_F(GUIStyleDrawTest, AControlUnderTheMouseHoversAndShowsItsTooltip)
{
    Texture2D& hover = Image(4, 4, "Hover");
    Texture2D& focused = Image(4, 4, "Focused");
    m_Style.m_Hover.m_Background = &hover;
    m_Style.m_Focused.m_Background = &focused;
    // SetUp opened a Layout pass without a mouse position. That pass is closed and a Repaint pass
    // is begun with the mouse at (15, 15); TearDown closes the new one.
    m_State.m_CanvasGUIState.clipState.EndOnGUI(m_Event);
    m_Event.type = kGUIEventRepaint;
    m_Event.mousePosition[0] = 15;
    m_Event.mousePosition[1] = 15;
    m_State.SetEvent(&m_Event);
    m_State.m_CanvasGUIState.clipState.BeginOnGUI(m_Event);
    GUIContent content = Content("");
    content.m_Tooltip.Assign("tip");

    struct Case
    {
        const char* name;
        Rectf rect;
        int32_t hot, keyboard;
        InstanceID expectedBackground;
        bool mouseTooltip, keyboardTooltip, mouseUsed;
    };
    // All cases draw control 5. A rect that ends at x 15 does not contain the mouse at 15, as the
    // right edge is exclusive. A different hot control takes away the hover background but not the
    // tooltip, and a hot control shows its tooltip even when the mouse has left it, without
    // marking the mouse as used.
    const Case cases[] = {
        {"under the mouse", {10, 10, 20, 20}, 0, 0, hover.GetInstanceID(), true, false, true},
        {"another control is hot", {10, 10, 20, 20}, 9, 0, kInstanceIDNone, true, false, true},
        {"right edge is outside", {0, 0, 15, 20}, 0, 0, kInstanceIDNone, false, false, false},
        {"hot but outside", {0, 0, 15, 20}, 5, 0, kInstanceIDNone, true, false, false},
        {"keyboard focus", {0, 0, 15, 20}, 0, 5, focused.GetInstanceID(), false, true, false},
    };
    for (const Case& c : cases)
    {
        // Drawing only ever sets the tooltips and the used flag as far as these cases can tell, so
        // they are cleared before each one to keep results apart.
        s_Quads.clear();
        m_State.m_MouseTooltip.reset();
        m_State.m_KeyboardTooltip.reset();
        m_State.m_CanvasGUIState.isMouseUsed = 0;
        m_Global.hotControl = c.hot;
        m_State.SetKeyboardControl(c.keyboard);
        m_Style.DrawWithControlID(m_State, c.rect, content, 5, false);
        const InstanceID drawn = s_Quads.empty() ? kInstanceIDNone : s_Quads[0].texture;
        EXPECT_EQ(drawn, c.expectedBackground) << c.name;
        EXPECT_EQ(m_State.m_MouseTooltip != nullptr, c.mouseTooltip) << c.name;
        EXPECT_EQ(m_State.m_KeyboardTooltip != nullptr, c.keyboardTooltip) << c.name;
        EXPECT_EQ(m_State.m_CanvasGUIState.isMouseUsed != 0, c.mouseUsed) << c.name;
    }
    m_Global.hotControl = 0;
    m_State.SetEvent(nullptr);
}

// The text starts at x 4 + 1 = 5, from left padding and content offset, and at y 2 + 3 = 5, from
// top padding and clip offset. Position queries add these amounts and index queries subtract them.
TEST_F(GUIStyleDrawTest, CursorQueriesAddAndRemoveTheContentAndClipOffsets)
{
    m_Style.m_Padding = RectOffset{4, 0, 2, 0};
    m_Style.m_ContentOffset = Vector2f(1, 0);
    m_Style.m_ClipOffset = Vector2f(0, 3);
    const Rectf rect(0, 0, 100, 20);
    // "AAB": the cursor before the second "A" is one advance (10) in.
    EXPECT_EQ(m_Style.GetCursorPixelPosition(m_State, rect, Content("AAB"), 0), Vector2f(5, 5));
    EXPECT_EQ(m_Style.GetCursorPixelPosition(m_State, rect, Content("AAB"), 1), Vector2f(15, 5));
    // Taking off (5, 5) leaves (11, 3), which is closest to the cursor place at 10 and so gives
    // index 1.
    EXPECT_EQ(m_Style.GetCursorStringIndex(m_State, rect, Content("AAB"), Vector2f(16, 8)), 1);

    // Without the text module both queries answer with zeros instead of measuring. The module is
    // created again afterwards because TearDown destroys it.
    TextRendering::DestroyTextRenderingModule();
    EXPECT_EQ(m_Style.GetCursorPixelPosition(m_State, rect, Content("AAB"), 1), Vector2f(0, 0));
    EXPECT_EQ(m_Style.GetCursorStringIndex(m_State, rect, Content("AAB"), Vector2f(16, 8)), 0);
    TextRendering::CreateTextRenderingModule();
}
// The parts of a recorded quad that differ between selection cases; the texture is checked
// separately, as all these quads use the builtin white one.
struct ExpectedQuad
{
    Rectf rect;
    ColorRGBA32 color;
};

// The layout font wraps "AA AA AA" at 30 into three lines of "AA" (20 apart);
// the cursor before character i of a line sits 10 * i in.
class GUITextSelectionTest : public GUIStyleDrawTest
{
protected:
    void SetUp() override
    {
        GUIStyleDrawTest::SetUp();
        CreateBuiltinTextures();
        // A fatal failure in SetUp makes the test framework skip the test body, so no test goes on
        // to use a missing texture.
        ASSERT_NE(GetBuiltinWhiteTexture(), nullptr);
        m_Style.m_WordWrap = 1;
    }
    void TearDown() override
    {
        ResetBuiltinTextures();
        GUIStyleDrawTest::TearDown();
    }
    void ExpectQuads(const std::vector<ExpectedQuad>& expected, const char* name)
    {
        // The sizes must match before the loop indexes s_Quads by the expected count. The
        // assertion leaves only this helper, so the calling test continues with its next case.
        ASSERT_EQ(s_Quads.size(), expected.size()) << name;
        for (size_t i = 0; i < expected.size(); ++i)
        {
            const Rectf& r = s_Quads[i].rect;
            EXPECT_EQ(r, expected[i].rect) << name << " " << i << ": " << r.x << " " << r.y << " " << r.width << " " << r.height;
            EXPECT_EQ(s_Quads[i].color, expected[i].color) << name << " " << i;
            EXPECT_EQ(s_Quads[i].texture, GetBuiltinWhiteTexture()->GetInstanceID()) << name << " " << i;
        }
    }
};

// Equal indices draw a cursor one wide, different ones a selection that includes one extra point
// at its end. The style has no background and the content no image, so every recorded quad comes
// from the cursor or the selection.
TEST_F(GUITextSelectionTest, CursorsAndSelectionsCoverTheirLines)
{
    const ColorRGBAf cursor(1, 0, 0, 1);
    const ColorRGBAf selection(0, 0, 1, 0.5f);
    const ColorRGBA32 red(255, 0, 0, 255), blue(0, 0, 255, 128);
    struct Case
    {
        const char* name;
        const char* text;
        int32_t first, last;
        std::vector<ExpectedQuad> quads;
    };
    // The cursor after "AAA" belongs at 30 but is held at 29 to stay inside the rect. Selecting
    // from 2 to 0 is put in order first and covers 20 + 1 = 21. From 1 to 7, the first line runs
    // from 10 to the right edge, the second is full width and the third covers 10 + 1 = 11. Index
    // 6 is the start of the third line, so ending there adds no quad for that line.
    const Case cases[] = {
        {"cursor", "AA AA AA", 1, 1, {{{10, 0, 1, 20}, red}}},
        {"cursor after the last character at the right edge", "AAA", 3, 3, {{{29, 0, 1, 20}, red}}},
        {"one line", "AAA", 2, 0, {{{0, 0, 21, 20}, blue}}},
        {"three lines", "AA AA AA", 1, 7, {{{10, 0, 20, 20}, blue}, {{0, 20, 30, 20}, blue}, {{0, 40, 11, 20}, blue}}},
        {"ending at a line start", "AA AA AA", 1, 6, {{{10, 0, 20, 20}, blue}, {{0, 20, 30, 20}, blue}}},
    };
    for (const Case& c : cases)
    {
        s_Quads.clear();
        m_Style.DrawWithTextSelection(m_State, Rectf(0, 0, 30, 100), Content(c.text), false, false, false, true, false, c.first, c.last,
                                      cursor, selection);
        ExpectQuads(c.quads, c.name);
    }

    // Without keyboard focus only the content is drawn; disabled, no cursor.
    s_Quads.clear();
    // Compared with the loop above, the fourth flag is now false, which suppresses the selection
    // although 0 to 2 is a valid range.
    m_Style.DrawWithTextSelection(m_State, Rectf(0, 0, 30, 100), Content("AAA"), false, false, false, false, false, 0, 2, cursor, selection);
    EXPECT_TRUE(s_Quads.empty());
    m_State.m_Enabled = 0;
    m_Style.DrawCursor(m_State, Rectf(0, 0, 30, 100), Content("AAA"), 1, cursor);
    EXPECT_TRUE(s_Quads.empty());
    m_State.m_Enabled = 1;
    // The cursor colour is multiplied by the state's colour, so an alpha of 0.5 turns 255 into
    // 128.
    m_State.m_Color = ColorRGBAf(1, 1, 1, 0.5f);
    m_Style.DrawCursor(m_State, Rectf(0, 0, 30, 100), Content("AAA"), 1, cursor);
    ExpectQuads({{{10, 0, 1, 20}, ColorRGBA32(255, 0, 0, 128)}}, "cursor only");
}

// The fifth flag turns the range from 1 to 7 into a composition. It is underlined in the text
// colour, and the blue selection colour passed in is not used.
TEST_F(GUITextSelectionTest, TheCompositionIsUnderlinedLineByLineThenTheCursorDrawn)
{
    m_Style.m_Normal.m_TextColor = ColorRGBAf(0, 1, 0, 1);
    const ColorRGBA32 green(0, 255, 0, 255);
    // Line height 20: a line of 1 at 18 below each line's top.
    m_Style.DrawWithTextSelection(m_State, Rectf(0, 0, 30, 100), Content("AA AA AA"), false, false, false, true, true, 1, 7,
                                  ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 0, 1, 1));
    // Unlike selection quads, the underlines also run one point past the end on the upper lines:
    // 21 and 31 wide instead of 20 and 30. The cursor comes last, at index 7, which is 10 into the
    // third line at y 40.
    ExpectQuads({{{10, 18, 21, 1}, green}, {{0, 38, 31, 1}, green}, {{0, 58, 11, 1}, green}, {{10, 40, 1, 20}, ColorRGBA32(255, 0, 0, 255)}},
                "composition");
}
} // namespace
