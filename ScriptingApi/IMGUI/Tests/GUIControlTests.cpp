/*
 * Drives GUI controls with simulated events and checks what they return, capture and log. A test
 * puts the control call in a lambda and gives it to RunGUI, one call per event, passing the
 * returned value into the next, so presses, drags and releases must come in order. The event types
 * are 0 press, 1 release, 3 drag, 4 key, 6 wheel, 7 repaint, 8 layout and 12 used. The hot control
 * lives in global state between those calls. Time stands still unless a test advances s_Ticks,
 * which decides when held buttons repeat.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "Host/ManagedRuntime/New.h"
#include "Modules/IMGUI/GUIState.h"
#include "Modules/IMGUI/GUIStyle.h"
#include "ScriptingApi/IMGUI/Event.h"
#include "ScriptingApi/IMGUI/GUI.h"
#include "ScriptingApi/IMGUI/GUIContent.h"
#include "ScriptingApi/IMGUI/GUISkin.h"
#include "ScriptingApi/IMGUI/GUISliders.h"
#include "ScriptingApi/IMGUI/GUIStyle.h"
#include "ScriptingApi/IMGUI/GUITexts.h"
#include "ScriptingApi/IMGUI/Tests/GUIApiTestSupport.h"

namespace
{
using managed::Ref;
namespace ve = VeltoEngine;
using guitest::GUIApiTest;

Ref<managed::String> ControlText(const char* text)
{
    return managed::String::Create(text);
}

// A style with the given fixed size and padding (all four sides).
Ref<ve::GUIStyle> MakeStyle(float fixedWidth = 0, float fixedHeight = 0, int32_t padding = 0, int32_t margin = 0)
{
    Ref<ve::GUIStyle> style = ve::GUIStyle::Create();
    ::GUIStyle& native = *reinterpret_cast<::GUIStyle*>(style->m_NativeRef);
    // These writes go straight to the native style behind m_NativeRef. A fixed size of zero leaves
    // that dimension to the control, which is how the slider tests get thumbs as high as their
    // track.
    native.m_FixedWidth = fixedWidth;
    native.m_FixedHeight = fixedHeight;
    native.m_Padding = {padding, padding, padding, padding};
    native.m_Margin = {margin, margin, margin, margin};
    return style;
}

int64_t s_Ticks = 0;
int64_t TestClock()
{
    return s_Ticks;
}

// Puts the GUI clock under the test's control. The seam override is a member, so the replacement
// clock is still in place while TearDown runs.
class GUIControlTest : public GUIApiTest
{
protected:
    void SetUp() override
    {
        GUIApiTest::SetUp();
        s_Ticks = 1000 * ve::kGUITicksPerMillisecond;
        m_GUIClockServicesSeam->ticks = &TestClock;
    }
    void TearDown() override { GUIApiTest::TearDown(); }
    static void AdvanceMilliseconds(int64_t ms) { s_Ticks += ms * ve::kGUITicksPerMillisecond; }
    // Reads display 0, the one RunGUI uses. The flag is reset when a GUI pass begins, so it speaks
    // for the latest event alone.
    static bool Changed() { return GetGUIState(0)->m_Changed != 0; }
    Seam<VeltoEngine::GUIClockServices>::ScopedOverride m_GUIClockServicesSeam;
};

// ---- Buttons ----

TEST_F(GUIControlTest, AButtonAnswersAPressReleasedOverItOnce)
{
    const ve::Rect rect(10, 10, 100, 40);
    struct Step
    {
        int32_t type;
        float x, y;
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        std::vector<bool> results;
        bool changed;
    };
    // The rect covers x 10 to 110 and y 10 to 50, so (20, 20) and (30, 30) are inside and (300,
    // 300) is outside. Dragging off does not give up the press: the release at (30, 30) still
    // answers true. A release without a press on the button answers false.
    const Case cases[] = {
        {"release outside", {{0, 20, 20}, {1, 300, 300}}, {false, false}, false},
        {"drag off and back", {{0, 20, 20}, {3, 300, 300}, {3, 30, 30}, {1, 30, 30}}, {false, false, false, true}, true},
        {"press outside", {{0, 300, 300}, {1, 20, 20}}, {false, false}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<bool> results;
        bool changed = false;
        for (const Step& step : c.steps)
            RunGUI(step.type, step.x, step.y,
                   [&]
                   {
                       guitest::UseSkin(nullptr);
                       results.push_back(ve::GUI::Button(rect, ControlText("Go").Get()));
                       changed = Changed();
                   });
        EXPECT_EQ(results, c.results);
        EXPECT_EQ(changed, c.changed);
        // A release outside must free the hot control too, or the next case would start with the
        // button still captured.
        EXPECT_EQ(GetGUIGlobalState()->hotControl, 0);
    }
}

TEST_F(GUIControlTest, AFocusedButtonAnswersTheSpaceKeyAndADisabledOneNothing)
{
    const ve::Rect rect(0, 0, 50, 20);
    const auto press = [&](int32_t type, char16_t character, bool enabled)
    {
        bool result = false;
        InputEventData event = guitest::MakeEvent(type, 10, 10);
        event.character = character;
        RunGUI(event,
               [&]
               {
                   guitest::UseSkin(nullptr);
                   GetGUIState(0)->m_Enabled = enabled ? 1 : 0;
                   // Focus has to be set before the button sees the key. The id is passed on
                   // explicitly so that the button works with the very id that was focused.
                   const int32_t id = ve::GUIUtility::GetControlID(ve::GetGUIStatics().s_ButtonIdHint, ve::FocusType::Passive, rect);
                   ve::GUIUtility::set_keyboardControl(id);
                   result = ve::GUI::Button(rect, id, ve::GUIContent::Temp(ControlText("x").Get()).Get(),
                                            ve::GUI::get_skin()->get_button().Get());
               });
        return result;
    };
    EXPECT_TRUE(press(4, u' ', true));
    EXPECT_FALSE(press(4, u'a', true));
    EXPECT_FALSE(press(4, u' ', false));
    // A mere press answers false on an enabled button as well, so the telling check is the next
    // one: the disabled button captured nothing.
    EXPECT_FALSE(press(0, 0, false));
    EXPECT_EQ(GetGUIGlobalState()->hotControl, 0);
}

TEST_F(GUIControlTest, AToggleFlipsOnARelease)
{
    bool value = false;
    const auto toggle = [&]
    {
        guitest::UseSkin(nullptr);
        value = ve::GUI::Toggle(ve::Rect(0, 0, 20, 20), value, ve::GUIContent::get_none().Get(), ve::GUI::get_skin()->get_toggle().Get());
    };
    RunGUI(0, 5, 5, toggle);
    EXPECT_FALSE(value);
    RunGUI(1, 5, 5, toggle);
    EXPECT_TRUE(value);
}

// ---- Selection grid ----

TEST_F(GUIControlTest, AGridOfFiveInTwoColumnsHasThreeRowsAndEndsWithTheLastStyle)
{
    Ref<ve::GUIStyle> plain = MakeStyle();
    Ref<ve::GUIStyle> first = MakeStyle();
    Ref<ve::GUIStyle> mid = MakeStyle();
    Ref<ve::GUIStyle> last = MakeStyle();
    Ref<managed::Array<ve::Rect>> rects = managed::NewArray<ve::Rect>(5);
    Ref<managed::Array<Ref<ve::GUIStyle>>> styles = managed::NewArray<Ref<ve::GUIStyle>>(5);
    RunGUI(7, 0, 0,
           [&] {
               ve::GUI::CalcGridButtons(5, 2, plain.Get(), first.Get(), mid.Get(), last.Get(), ve::Rect(0, 0, 200, 90), rects.Get(),
                                        styles.Get());
           });
    // Five buttons in two columns need three rows, each 90 / 3 = 30 high, and columns 200 / 2 =
    // 100 wide. Index 4 is row 2, column 0, so y = 2 * 30 = 60; index 1 is column 1, so x = 100.
    EXPECT_EQ((*rects)[4].get_y(), 60.0f);
    EXPECT_EQ((*rects)[4].get_height(), 30.0f);
    EXPECT_EQ((*rects)[1].get_x(), 100.0f);
    EXPECT_EQ((*styles)[0].Get(), first.Get());
    EXPECT_EQ((*styles)[1].Get(), last.Get());
    EXPECT_EQ((*styles)[2].Get(), first.Get());
    // Index 4 opens the third row but is also the final button, and the last style wins.
    EXPECT_EQ((*styles)[4].Get(), last.Get());

    // A lone button takes the plain style, even though two columns were asked for.
    Ref<managed::Array<ve::Rect>> one = managed::NewArray<ve::Rect>(1);
    Ref<managed::Array<Ref<ve::GUIStyle>>> oneStyle = managed::NewArray<Ref<ve::GUIStyle>>(1);
    RunGUI(7, 0, 0,
           [&] {
               ve::GUI::CalcGridButtons(1, 2, plain.Get(), first.Get(), mid.Get(), last.Get(), ve::Rect(0, 0, 200, 90), one.Get(),
                                        oneStyle.Get());
           });
    EXPECT_EQ((*oneStyle)[0].Get(), plain.Get());
}

TEST_F(GUIControlTest, AGridAnswersTheReleasedButtonAtOnceAndWarnsWithoutColumns)
{
    Ref<managed::Array<Ref<managed::String>>> texts = managed::NewArray<Ref<managed::String>>(5);
    for (int32_t i = 0; i < 5; ++i)
        (*texts)[i] = ControlText("b");
    int32_t selected = 0;
    const auto grid = [&]
    {
        guitest::UseSkin(nullptr);
        selected = ve::GUI::SelectionGrid(ve::Rect(0, 0, 200, 90), selected, texts.Get(), 2);
    };
    // With cells of about 100 by 30, (150, 40) is row 1, column 1: index 1 * 2 + 1 = 3. The press
    // leaves the selection alone; the release changes it within the same call.
    RunGUI(0, 150, 40, grid);
    EXPECT_EQ(selected, 0);
    RunGUI(1, 150, 40, grid);
    EXPECT_EQ(selected, 3);
    EXPECT_TRUE(Changed());
    RunGUI(7, 0, 0,
           [&]
           {
               guitest::UseSkin(nullptr);
               // Zero columns cannot be laid out, so the call logs a warning (kind 2) and returns
               // the selection it was given.
               selected = ve::GUI::SelectionGrid(ve::Rect(0, 0, 200, 90), 2, texts.Get(), 0);
           });
    EXPECT_EQ(selected, 2);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].first, 2);
}

// ---- Textures ----

TEST_F(GUIControlTest, ScaledTextureRectsFitOrCropTheImage)
{
    ve::Rect screen;
    ve::Rect source;
    // The target's aspect is 200 / 100 = 2 and the image's is 1, so fitting keeps the height and
    // narrows the width to 100. Centring gives x = 10 + (200 - 100) / 2 = 60.
    ASSERT_TRUE(ve::GUI::FitTextureRects(ve::Rect(10, 20, 200, 100), ve::ScaleMode::ScaleToFit, 1.0f, screen, source));
    EXPECT_EQ(screen.get_x(), 60.0f);
    EXPECT_EQ(screen.get_y(), 20.0f);
    EXPECT_EQ(screen.get_width(), 100.0f);
    EXPECT_EQ(screen.get_height(), 100.0f);
    // Cropping fills the target and trims the source instead: 1 / 2 = 0.5 of the image's height
    // remains, starting at (1 - 0.5) / 2 = 0.25.
    ASSERT_TRUE(ve::GUI::FitTextureRects(ve::Rect(10, 20, 200, 100), ve::ScaleMode::ScaleAndCrop, 1.0f, screen, source));
    EXPECT_EQ(source.get_x(), 0.0f);
    EXPECT_EQ(source.get_y(), 0.25f);
    EXPECT_EQ(source.get_width(), 1.0f);
    EXPECT_EQ(source.get_height(), 0.5f);
    EXPECT_EQ(screen.get_width(), 200.0f);
    // Marker values, to show that an unknown scale mode answers false and leaves the screen rect's
    // x alone.
    screen = ve::Rect(1, 2, 3, 4);
    EXPECT_FALSE(ve::GUI::FitTextureRects(ve::Rect(10, 20, 200, 100), static_cast<ve::ScaleMode>(7), 1.0f, screen, source));
    EXPECT_EQ(screen.get_x(), 1.0f);
}

TEST_F(GUIControlTest, AnyBorderOrRadiusTakesTheRoundedRectMaterial)
{
    using M = ve::GUI::TextureMaterial;
    const ve::Vector4 zero(0, 0, 0, 0);
    // One non-zero component in either vector is enough and outranks the blend flag, as the second
    // check shows. Only when both vectors are zero does the flag pick Blend or Blit.
    EXPECT_EQ(ve::GUI::ChooseTextureMaterial(false, zero, ve::Vector4(0, 0, 0, 2)), M::RoundedRect);
    EXPECT_EQ(ve::GUI::ChooseTextureMaterial(true, ve::Vector4(1, 0, 0, 0), zero), M::RoundedRect);
    EXPECT_EQ(ve::GUI::ChooseTextureMaterial(true, zero, zero), M::Blend);
    EXPECT_EQ(ve::GUI::ChooseTextureMaterial(false, zero, zero), M::Blit);
}

// ---- Windows ----

ve::GUIStyle* s_WindowGroupStyle = nullptr;
std::vector<std::string> s_WindowCalls;
// The hooks have no captures, so they record into namespace-scope variables. The width joins the
// "begin" entry only when the size is fixed.
const ve::GUIWindowLayoutServices kWindowHooks = {
    [](int32_t id, bool isWindow) { s_WindowCalls.push_back("cache " + std::to_string(id) + (isWindow ? " window" : "")); },
    [](int32_t, ve::GUIStyle* style, bool fixed, float width, float)
    {
        s_WindowGroupStyle = style;
        s_WindowCalls.push_back(std::string("begin") + (fixed ? " " + std::to_string(static_cast<int>(width)) : ""));
    },
    [] { s_WindowCalls.push_back("layout"); },
};

TEST_F(GUIControlTest, AWindowRunsItsFunctionInItsSkinAndItsGroupTakesTheEmptyStyleOutsideLayout)
{
    // Held in an optional so that reset() can lift the hooks before the plain Window call at the
    // end.
    std::optional<Seam<ve::GUIWindowLayoutServices>::ScopedOverride> windowHooks(std::in_place, kWindowHooks);
    s_WindowCalls.clear();
    Ref<ve::GUISkin> windowSkin = MakeSkin();
    Ref<ve::GUIStyle> windowStyle = MakeStyle();
    static ve::GUISkin* s_SeenSkin = nullptr;
    Ref<ve::GUIWindowFunction> function = ve::GUIWindowFunction::Create([](int32_t) { s_SeenSkin = ve::GUI::get_skin().Get(); });
    ve::GUISkin* restored = nullptr;
    const auto run = [&]
    {
        guitest::UseSkin(nullptr);
        ve::GUI::CallWindowDelegate(function.Get(), 3, 0, windowSkin.Get(), 1, 120, 80, windowStyle.Get());
        restored = ve::GUI::get_skin().Get();
    };
    // In a repaint the group begins with the empty style, without a fixed size, and no layout call
    // follows. The layout event below passes the window's own style and the width 120, then runs
    // the layout.
    RunGUI(7, 0, 0, run);
    EXPECT_EQ(s_WindowGroupStyle, ve::GUIStyle::get_none().Get());
    EXPECT_EQ(s_SeenSkin, windowSkin.Get());
    EXPECT_EQ(restored, skin.Get());
    EXPECT_EQ(s_WindowCalls, (std::vector<std::string>{"cache 3 window", "begin"}));
    s_WindowCalls.clear();
    RunGUI(8, 0, 0, run);
    EXPECT_EQ(s_WindowGroupStyle, windowStyle.Get());
    EXPECT_EQ(s_WindowCalls, (std::vector<std::string>{"cache 3 window", "begin 120", "layout"}));
    windowHooks.reset();

    // Without a window list the window keeps the rect it was given.
    ve::Rect rect;
    RunGUI(7, 0, 0,
           [&]
           {
               guitest::UseSkin(nullptr);
               rect = ve::GUI::Window(1, ve::Rect(5, 6, 70, 80), function.Get(), ControlText("title").Get());
           });
    EXPECT_EQ(rect.get_x(), 5.0f);
    EXPECT_EQ(rect.get_height(), 80.0f);
}

// ---- Sliders ----

TEST_F(GUIControlTest, AThinThumbIsPressableOverTwelvePixels)
{
    Ref<ve::GUIStyle> track = MakeStyle();
    Ref<ve::GUIStyle> thumb = MakeStyle(4, 0);
    ve::Rect hit;
    RunGUI(7, 0, 0,
           [&]
           {
               // A 4 pixel thumb leaves 100 of the 104 pixels for 100 units, so value 50 puts it
               // at x 50 to 54. Widened to 12 pixels around its centre 52, it starts at 52 - 6 =
               // 46. Without a fixed height it takes the track's 20.
               ve::SliderHandler handler(ve::Rect(0, 0, 104, 20), 50, 0, 0, 100, track.Get(), thumb.Get(), true, 77);
               hit = handler.ThumbHitRect();
           });
    EXPECT_EQ(hit.get_x(), 46.0f);
    EXPECT_EQ(hit.get_width(), 12.0f);
    EXPECT_EQ(hit.get_height(), 20.0f);
}

TEST_F(GUIControlTest, ATroughPressPagesByNinetyPercentOfTheThumbTowardsThePointer)
{
    Ref<ve::GUIStyle> track = MakeStyle();
    Ref<ve::GUIStyle> thumb = MakeStyle(0, 0, 0);
    struct Case
    {
        float start, end, value, pointer, expected;
    };
    // Track 0..100 px for 100 units, thumb 10 units wide: pointer at 90 lies
    // after a thumb at 20, before one at 95 (reversed: after 100 - 20).
    const Case cases[] = {
        {0, 100, 20, 90, 29},
        {0, 100, 85, 99, 90},
        {100, 0, 50, 99, 41},
        {100, 0, 5, 99, 0},
    };
    for (const Case& c : cases)
    {
        float result = -1;
        RunGUI(0, c.pointer, 10,
               [&] { result = ve::GUI::Slider(ve::Rect(0, 0, 100, 20), c.value, 10, c.start, c.end, track.Get(), thumb.Get(), true, 0); });
        EXPECT_FLOAT_EQ(result, c.expected) << c.start << " " << c.value;
        // No release is sent, so anything the press captured is given up by hand before the next
        // case.
        GetGUIGlobalState()->hotControl = 0;
    }
}

TEST_F(GUIControlTest, APlainSliderJumpsUnderThePointerAndDragsFromThere)
{
    Ref<ve::GUIStyle> track = MakeStyle();
    Ref<ve::GUIStyle> thumb = MakeStyle(0, 0, 0);
    float value = 10;
    const auto slide = [&] { value = ve::GUI::HorizontalSlider(ve::Rect(0, 0, 100, 20), value, 0, 100, track.Get(), thumb.Get()); };
    // The thumb has no width and 100 pixels stand for 100 units, so the pointer's x is the value:
    // the press moves it from 10 to 60 at once.
    RunGUI(0, 60, 10, slide);
    EXPECT_FLOAT_EQ(value, 60);
    RunGUI(3, 70, 10, slide);
    EXPECT_FLOAT_EQ(value, 70);
    RunGUI(3, 500, 10, slide);
    EXPECT_FLOAT_EQ(value, 100);
    RunGUI(1, 500, 10, slide);
    EXPECT_EQ(GetGUIGlobalState()->hotControl, 0);
}

TEST_F(GUIControlTest, ARangeThatEmptiesDuringADragKeepsTheValue)
{
    Ref<ve::GUIStyle> track = MakeStyle();
    Ref<ve::GUIStyle> thumb = MakeStyle(0, 0, 0);
    float value = 10;
    float end = 100;
    const auto slide = [&] { value = ve::GUI::HorizontalSlider(ve::Rect(0, 0, 100, 20), value, 0, end, track.Get(), thumb.Get()); };
    RunGUI(0, 40, 10, slide);
    EXPECT_FLOAT_EQ(value, 40);
    // Start and end now coincide, so pixels can no longer be converted by dividing by the range.
    // The drag must keep 40, neither pulling it to 0 nor producing a non-finite number.
    end = 0;
    RunGUI(3, 70, 10, slide);
    EXPECT_FLOAT_EQ(value, 40);
    EXPECT_TRUE(std::isfinite(value));
}

TEST_F(GUIControlTest, AReversedScrollbarStepsTowardsLargerValuesOnItsMinimumButtonAndClamps)
{
    Ref<ve::GUIStyle> bar = MakeStyle();
    Ref<ve::GUIStyle> thumb = MakeStyle();
    Ref<ve::GUIStyle> minButton = MakeStyle(10, 0);
    Ref<ve::GUIStyle> maxButton = MakeStyle(10, 0);
    float value = 50;
    const auto scroll = [&] {
        // The range runs from 100 down to 0 with a thumb of 20, so the button at x 0 to 10 leads
        // towards 100.
        value =
            ve::GUI::Scroller(ve::Rect(0, 0, 120, 10), value, 20, 100, 0, bar.Get(), thumb.Get(), minButton.Get(), maxButton.Get(), true);
    };
    RunGUI(0, 5, 5, scroll);
    // The step of 10 comes with a repaint while the button is held, not with the press.
    RunGUI(7, 5, 5, scroll);
    EXPECT_FLOAT_EQ(value, 60);
    // A step from 78 would reach 88, but a thumb of 20 can start at 100 - 20 = 80 at most. The 300
    // ms make the next repeat due.
    value = 78;
    AdvanceMilliseconds(300);
    RunGUI(7, 5, 5, scroll);
    EXPECT_FLOAT_EQ(value, 80) << "clamped into [0, 100 - size]";
    RunGUI(1, 5, 5, scroll);
}

TEST_F(GUIControlTest, AHeldEndButtonRepeatsAfter250MsThenEvery30Ms)
{
    Ref<ve::GUIStyle> bar = MakeStyle();
    Ref<ve::GUIStyle> thumb = MakeStyle();
    Ref<ve::GUIStyle> button = MakeStyle(10, 0);
    float value = 0;
    const auto scroll = [&]
    { value = ve::GUI::Scroller(ve::Rect(0, 0, 120, 10), value, 0, 0, 1000, bar.Get(), thumb.Get(), button.Get(), button.Get(), true); };
    const auto repaintAfter = [&](int64_t ms)
    {
        AdvanceMilliseconds(ms);
        const float before = value;
        RunGUI(7, 115, 5, scroll);
        return value - before;
    };
    RunGUI(0, 115, 5, scroll);
    EXPECT_FLOAT_EQ(value, 0) << "nothing on the press itself";
    // Counted from the press, the first repaint steps at 0 ms and the next step is due at 250, so
    // 200 gives nothing. The step at 250 makes the next one due at 280: 270 gives nothing and 280
    // steps.
    EXPECT_FLOAT_EQ(repaintAfter(0), 10);
    EXPECT_FLOAT_EQ(repaintAfter(200), 0);
    EXPECT_FLOAT_EQ(repaintAfter(50), 10);
    EXPECT_FLOAT_EQ(repaintAfter(20), 0);
    EXPECT_FLOAT_EQ(repaintAfter(10), 10);
    RunGUI(1, 115, 5, scroll);
    // A new press waits the long delay again.
    RunGUI(0, 115, 5, scroll);
    EXPECT_FLOAT_EQ(repaintAfter(0), 10);
    // Had the 30 ms delay outlived the release, this repaint after 100 ms would step.
    EXPECT_FLOAT_EQ(repaintAfter(100), 0);
    RunGUI(1, 115, 5, scroll);
}

// ---- Scroll views ----

TEST_F(GUIControlTest, AFittingViewNeedsNoBarsAndAWiderOneGainsThem)
{
    Ref<ve::GUIStyle> horizontal = MakeStyle(0, 10);
    horizontal->set_name(ControlText(ve::kGUIStyleNameHorizontalScrollbar).Get());
    Ref<ve::GUIStyle> vertical = MakeStyle(10, 0);
    vertical->set_name(ControlText(ve::kGUIStyleNameVerticalScrollbar).Get());
    struct Case
    {
        const char* name;
        ve::Rect view;
        bool emptyBars;
        ve::Vector2 given;
        ve::Vector2 expected;
        float visibleWidth, visibleHeight;
    };
    // Content that fits cannot scroll, so its position comes back as (0, 0). In the last case the
    // width 300 calls for a horizontal bar, which leaves 90 of height; the content's 95 no longer
    // fits, so a vertical bar takes 10 of the width too.
    const Case cases[] = {
        {"fits, empty bars", ve::Rect(0, 0, 100, 100), true, ve::Vector2(5, -5), ve::Vector2(0, 0), 100, 100},
        {"fits, bars", ve::Rect(0, 0, 100, 100), false, ve::Vector2(5, 5), ve::Vector2(0, 0), 100, 100},
        {"wider", ve::Rect(0, 0, 300, 95), false, ve::Vector2(30, 0), ve::Vector2(30, 0), 90, 90},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ve::Vector2 result;
        Ref<ve::ScrollViewState> state;
        RunGUI(7, 500, 500,
               [&]
               {
                   guitest::UseSkin(nullptr);
                   ve::GUIStyle* h = c.emptyBars ? ve::GUIStyle::get_none().Get() : horizontal.Get();
                   ve::GUIStyle* v = c.emptyBars ? ve::GUIStyle::get_none().Get() : vertical.Get();
                   result = ve::GUI::BeginScrollView(ve::Rect(0, 0, 100, 100), c.given, c.view, false, false, h, v,
                                                     ve::GUIStyle::get_none().Get());
                   // Taken before EndScrollView closes the area; the Ref keeps the state readable
                   // after the pass.
                   state = ve::GetGUIStatics().s_OpenScrollAreas->Peek();
                   ve::GUI::EndScrollView(true);
               });
        EXPECT_EQ(result.x, c.expected.x);
        EXPECT_EQ(result.y, c.expected.y);
        EXPECT_EQ(state->visibleRect.get_width(), c.visibleWidth);
        EXPECT_EQ(state->visibleRect.get_height(), c.visibleHeight);
    }
}

TEST_F(GUIControlTest, DuringLayoutAScrollViewReturnsThePositionAndReservesSixIds)
{
    int32_t before = 0;
    int32_t after = 0;
    ve::Vector2 result;
    RunGUI(8, 0, 0,
           [&]
           {
               guitest::UseSkin(nullptr);
               // Counts the ids that BeginScrollView takes. A layout event must take as many as
               // other events do, or the controls after the view would change ids from one event
               // to the next.
               before = GetGUIGlobalState()->nextControlID;
               result =
                   ve::GUI::BeginScrollView(ve::Rect(0, 0, 100, 100), ve::Vector2(7, 8), ve::Rect(0, 0, 500, 500), true, true,
                                            ve::GUIStyle::get_none().Get(), ve::GUIStyle::get_none().Get(), ve::GUIStyle::get_none().Get());
               after = GetGUIGlobalState()->nextControlID;
               ve::GUI::EndScrollView(false);
           });
    EXPECT_EQ(result.x, 7.0f);
    EXPECT_EQ(result.y, 8.0f);
    EXPECT_EQ(after - before, 7) << "the view's own id and six for its bars";
}

TEST_F(GUIControlTest, TheScrollOffsetRoundsHalvesToEven)
{
    struct Case
    {
        float scroll;
        float offset;
    };
    // Halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4. Rounding away from zero
    // would give 3 for the first.
    const Case cases[] = {{2.5f, -2.0f}, {3.5f, -4.0f}};
    for (const Case& c : cases)
    {
        Vector2f mouse;
        InputEventData event = guitest::MakeEvent(0, 50, 50);
        RunGUI(event,
               [&]
               {
                   guitest::UseSkin(nullptr);
                   ve::GUI::BeginScrollView(ve::Rect(0, 0, 100, 100), ve::Vector2(c.scroll, 0), ve::Rect(0, 0, 500, 100), false, false,
                                            ve::GUIStyle::get_none().Get(), ve::GUIStyle::get_none().Get(), ve::GUIStyle::get_none().Get());
                   // Read while the view's shift applies: the pointer at 50 becomes 52 for a
                   // scroll of 2.5 and 54 for 3.5.
                   const ve::Vector2 local = ve::Event::get_current()->get_mousePosition();
                   mouse = Vector2f(local.x, local.y);
                   ve::GUI::EndScrollView(false);
               });
        EXPECT_EQ(mouse.x, 50.0f - c.offset) << c.scroll;
    }
}

TEST_F(GUIControlTest, TheWheelScrollsWithinTheContentAtTheNextBegin)
{
    ve::Vector2 position(0, 0);
    const auto view = [&]
    {
        guitest::UseSkin(nullptr);
        position = ve::GUI::BeginScrollView(ve::Rect(0, 0, 100, 100), position, ve::Rect(0, 0, 100, 300), false, false,
                                            ve::GUIStyle::get_none().Get(), ve::GUIStyle::get_none().Get(), ve::GUIStyle::get_none().Get());
        ve::GUI::EndScrollView(true);
    };
    InputEventData wheel = guitest::MakeEvent(6, 50, 50);
    // One unit of delta scrolls by 20, so 3 gives 60. This pass uses up the event (type 12), but
    // its BeginScrollView still returns 0; the repaint afterwards returns 60.
    wheel.delta[1] = 3;
    RunGUI(wheel, view);
    EXPECT_EQ(wheel.type, 12);
    EXPECT_EQ(position.y, 0.0f) << "applied at the next begin";
    RunGUI(7, 50, 50, view);
    EXPECT_EQ(position.y, 60.0f);
    InputEventData far = guitest::MakeEvent(6, 50, 50);
    // 60 + 100 * 20 would be 2060, but content of 300 in a view of 100 scrolls by 200 at most.
    far.delta[1] = 100;
    RunGUI(far, view);
    RunGUI(7, 50, 50, view);
    EXPECT_EQ(position.y, 200.0f);
    InputEventData back = guitest::MakeEvent(6, 50, 50);
    back.delta[1] = -100;
    RunGUI(back, view);
    RunGUI(7, 50, 50, view);
    EXPECT_EQ(position.y, 0.0f);
}
} // namespace

namespace
{
TEST_F(GUIControlTest, TheStateCallsReachTheDisplaysGUIState)
{
    ve::Color color;
    bool enabled = false;
    int32_t depth = 0;
    float pixels = 0;
    RunGUI(7, 0, 0,
           [&]
           {
               ve::GUI::set_color(ve::Color(0.5f, 0.25f, 1.0f, 1.0f));
               color = ve::GUI::get_color();
               enabled = ve::GUI::get_enabled();
               ve::GUI::set_depth(-3);
               // Read from the native state, to show that the managed setter reached display 0.
               depth = GetGUIState(0)->m_Depth;
               pixels = ve::GUIUtility::get_pixelsPerPoint();
               ve::GUIUtility::set_systemCopyBuffer(ControlText("copied").Get());
           });
    EXPECT_EQ(color.g, 0.25f);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(depth, -3);
    EXPECT_EQ(pixels, 1.0f);
    EXPECT_EQ(guitest::Utf8(ve::GUIUtility::get_systemCopyBuffer().Get()), "copied");
}

TEST_F(GUIControlTest, ALabelPublishesItsTooltipUnderThePointerAndDrawTextureWarnsWithoutATexture)
{
    Ref<ve::GUIContent> content = ve::GUIContent::Create(ControlText("label").Get(), nullptr, ControlText("tip").Get());
    std::string tooltip;
    const auto label = [&]
    {
        guitest::UseSkin(nullptr);
        ve::GUI::Label(ve::Rect(0, 0, 50, 20), content.Get(), ve::GUI::get_skin()->get_label().Get());
        ve::GUI::DrawTexture(ve::Rect(0, 0, 10, 10), nullptr, ve::ScaleMode::StretchToFill, true);
        // The tooltip lives for the call.
        const GUIState& state = *GetGUIState(0);
        tooltip = state.m_MouseTooltip != nullptr ? state.m_MouseTooltip->ToUTF8().c_str() : "<none>";
    };
    RunGUI(7, 10, 10, label);
    EXPECT_EQ(tooltip, "tip");
    EXPECT_EQ(logged, (guitest::Logged{{2, ve::kGUITextNullTexture}}));
    // The pointer is now off the label, and the previous pass's tooltip must not linger. This
    // repaint warns again, hence the clearing of the log below.
    RunGUI(7, 200, 200, label);
    EXPECT_EQ(tooltip, "<none>");
    // Outside Repaint nothing is drawn, so nothing warns.
    logged.clear();
    RunGUI(0, 200, 200, label);
    EXPECT_TRUE(logged.empty());
}
} // namespace
