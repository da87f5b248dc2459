/*
 * Checks the scripting API's styles, style states, skins and cursor settings against the native
 * records behind them. Changes are made through the managed wrappers and read from the native
 * side, or the other way round, to show that both see the same data. The skin tests cover name
 * lookup, the rebuild that follows a change and the messages that go to the log. Tests that depend
 * on the current skin or event run their code inside RunGUI, and the cursor test also controls the
 * clock through a seam.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Tests/ManagedTestSupport.h"
#include "Modules/IMGUI/GUIState.h"
#include "Modules/IMGUI/GUIStyle.bindings.h"
#include "Modules/IMGUI/GUIStyle.h"
#include "ScriptingApi/IMGUI/Event.h"
#include "ScriptingApi/IMGUI/GUI.h"
#include "ScriptingApi/IMGUI/GUIContent.h"
#include "ScriptingApi/IMGUI/GUISkin.h"
#include "ScriptingApi/IMGUI/GUIStyle.h"
#include "ScriptingApi/IMGUI/GUITexts.h"
#include "ScriptingApi/IMGUI/Tests/GUIApiTestSupport.h"

namespace
{
using managed::Ref;
namespace ve = VeltoEngine;
using guitest::GUIApiTest;
using guitest::Utf8;

Ref<managed::String> StyleText(const char* text)
{
    return managed::String::Create(text);
}

::GUIStyle& NativeOf(ve::GUIStyle* style)
{
    // m_NativeRef holds the record's address as an integer and becomes 0 once the style is
    // finalized, so call this only on a live style.
    return *reinterpret_cast<::GUIStyle*>(style->m_NativeRef);
}

// The clock that TestRealtime reports. It is shared by the whole file and never reset, so a test
// that depends on time has to set it first.
float s_Now = 0.0f;
float TestRealtime()
{
    return s_Now;
}

class GUIStyleSkinTest : public GUIApiTest
{
protected:
    void SetUp() override
    {
        GUIApiTest::SetUp();
        // Replaces the real clock, so the blink test picks its moments instead of waiting for
        // them. The seam is a member and lasts as long as the fixture.
        m_GUIRealtimeServicesSeam->realtime = &TestRealtime;
    }
    void TearDown() override { GUIApiTest::TearDown(); }
    Seam<VeltoEngine::GUIRealtimeServices>::ScopedOverride m_GUIRealtimeServicesSeam;
};

// ---- Styles ----

TEST_F(GUIStyleSkinTest, CopiesAreIndependentAndTheNormalWrapperWritesThroughTheStyle)
{
    Ref<ve::GUIStyle> original = ve::GUIStyle::Create();
    original->set_name(StyleText("base").Get());
    original->set_fontSize(10);
    // Creating from a style copies its record. The later change to 20 must leave the original at
    // 10, while the name set before the copy is carried over.
    Ref<ve::GUIStyle> copy = ve::GUIStyle::Create(original.Get());
    copy->set_fontSize(20);
    EXPECT_EQ(NativeOf(original.Get()).m_FontSize, 10);
    EXPECT_EQ(NativeOf(copy.Get()).m_FontSize, 20);
    EXPECT_EQ(Utf8(copy->get_name().Get()), "base");

    Ref<ve::GUIStyleState> normal = original->get_normal();
    // Asking twice gives the same wrapper object, so script code can keep it and go on editing the
    // style through it.
    EXPECT_EQ(original->get_normal().Get(), normal.Get());
    normal->set_textColor(ve::Color(0.25f, 0.5f, 0.75f, 1.0f));
    // Copied after the colour was set through the wrapper: green 0.5 in the copy proves that the
    // write reached the original's record.
    Ref<ve::GUIStyle> later = ve::GUIStyle::Create(original.Get());
    EXPECT_EQ(NativeOf(later.Get()).m_Normal.m_TextColor.g, 0.5f);
    EXPECT_EQ(original->get_padding().Get(), original->get_padding().Get());
    // The opposite direction: a change made natively shows through the padding wrapper, so the
    // wrapper keeps no values of its own.
    NativeOf(original.Get()).m_Padding.left = 3;
    EXPECT_EQ(original->get_padding()->get_left(), 3);
}

TEST_F(GUIStyleSkinTest, CopyingNoneLogsAndCopiesTheErrorStyle)
{
    // The cast selects the overload that copies a style. A null source is not an exception here:
    // one message is logged and the error style is copied instead.
    Ref<ve::GUIStyle> copy = ve::GUIStyle::Create(static_cast<ve::GUIStyle*>(nullptr));
    EXPECT_EQ(Utf8(copy->get_name().Get()), ve::kGUIStyleNameError);
    EXPECT_EQ(logged, (guitest::Logged{{0, ve::kGUITextStyleCopyOfNone}}));
    EXPECT_EQ(Utf8(copy->ToString().Get()), std::string("GUIStyle '") + ve::kGUIStyleNameError + "'");
}

TEST_F(GUIStyleSkinTest, LineHeightRoundsHalvesToEven)
{
    // The default font is absent here; the rounding is of what the engine
    // answers.
    Ref<ve::GUIStyle> style = ve::GUIStyle::Create();
    // These two lines pin down the rounding mode the last check relies on: 13.5 goes up to 14 and
    // 12.5 down to 12, each to the even neighbour.
    EXPECT_EQ(std::nearbyint(13.5f), 14.0f);
    EXPECT_EQ(std::nearbyint(12.5f), 12.0f);
    EXPECT_EQ(style->get_lineHeight(), std::nearbyint(NativeOf(style.Get()).GetLineHeight()));
}

TEST_F(GUIStyleSkinTest, HeightDependsOnWidthOnlyForWrappedTextWithoutFixedHeight)
{
    struct Case
    {
        bool wordWrap;
        float fixedHeight;
        int32_t imagePosition;
        bool expected;
    };
    // The first row is the one case that answers true. Each other row changes a single input, so a
    // failure points to the condition responsible.
    const Case cases[] = {{true, 0, 0, true}, {true, 20, 0, false}, {true, 0, 2, false}, {false, 0, 0, false}};
    for (const Case& c : cases)
    {
        Ref<ve::GUIStyle> style = ve::GUIStyle::Create();
        NativeOf(style.Get()).m_WordWrap = c.wordWrap ? 1 : 0;
        NativeOf(style.Get()).m_FixedHeight = c.fixedHeight;
        NativeOf(style.Get()).m_ImagePosition = c.imagePosition;
        EXPECT_EQ(style->get_isHeightDependentOnWidth(), c.expected);
    }
}

TEST_F(GUIStyleSkinTest, TheCursorBlinksWithTheSkinsFlashSpeed)
{
    struct Case
    {
        float speed;
        float now;
        bool visible;
    };
    // Speed 0 never blinks, so both moments are visible. At speed 1 the cursor shows a quarter
    // into the period (1.25) and is hidden three quarters in (1.75).
    const Case cases[] = {{0.0f, 1.75f, true}, {0.0f, 1.25f, true}, {1.0f, 1.25f, true}, {1.0f, 1.75f, false}};
    // Makes the fixture's skin the current one before its settings are changed; CursorColor takes
    // the flash speed and colour from there.
    RunGUI(7, 0, 0, [] { guitest::UseSkin(nullptr); });
    skin->get_settings()->m_CursorColor = ve::Color(0.1f, 0.2f, 0.3f, 1.0f);
    for (const Case& c : cases)
    {
        skin->get_settings()->m_CursorFlashSpeed = c.speed;
        s_Now = c.now;
        const ve::Color color = ve::GUIStyle::CursorColor();
        // A hidden cursor is reported as a colour with zero red and zero alpha, so a caller can
        // draw it without a separate visibility test.
        EXPECT_EQ(color.r, c.visible ? 0.1f : 0.0f) << c.speed << " " << c.now;
        EXPECT_EQ(color.a, c.visible ? 1.0f : 0.0f);
    }
}

TEST_F(GUIStyleSkinTest, DrawCursorReachesTheEngineOnlyDuringRepaint)
{
    // A style without its native record raises as soon as a call reaches
    // the engine.
    Ref<ve::GUIStyle> style = ve::GUIStyle::Create();
    style->Finalize();
    const auto draw = [&]
    {
        guitest::UseSkin(nullptr);
        style->DrawCursor(ve::Rect(0, 0, 100, 20), ve::GUIContent::Temp(StyleText("abc").Get()).Get(), 1, 1);
    };
    // The silent event runs first, while lastException is still empty. The same call under event 7
    // must then raise, which shows that the style really was unusable and the first call never
    // touched it.
    RunGUI(8, 0, 0, draw);
    EXPECT_EQ(lastException, "");
    RunGUI(7, 0, 0, draw);
    EXPECT_EQ(lastException, "System.ArgumentNullException: Value cannot be null.");
}

TEST_F(GUIStyleSkinTest, AStandaloneStateFreesOnceAndAStylesStateNever)
{
    // The counter is not reset between tests, so only the difference from this value means
    // anything.
    const uint64_t before = GetGUIStyleStateFreeCount();
    Ref<ve::GUIStyleState> standalone = ve::GUIStyleState::Create();
    EXPECT_EQ(reinterpret_cast<::GUIStyleState*>(standalone->m_NativeRef)->m_TextColor.a, 1.0f);
    standalone->Finalize();
    // The second call must do nothing: the first one cleared m_NativeRef, and the count may rise
    // by one only.
    standalone->Finalize();
    EXPECT_EQ(GetGUIStyleStateFreeCount(), before + 1);
    EXPECT_EQ(standalone->m_NativeRef, 0);

    Ref<ve::GUIStyle> style = ve::GUIStyle::Create();
    Ref<ve::GUIStyleState> part = style->get_normal();
    // This state lies inside the style's record and has no allocation of its own. Freeing it would
    // corrupt the style, so finalizing leaves both the counter and the reference unchanged.
    part->Finalize();
    EXPECT_EQ(GetGUIStyleStateFreeCount(), before + 1);
    EXPECT_NE(part->m_NativeRef, 0);
    style->Finalize();
    EXPECT_EQ(style->m_NativeRef, 0);
    style->Finalize();
    // Using a finalized style ends in a managed exception that script code can catch, not in a
    // read through a null address.
    EXPECT_EQ(managedtest::CatchManaged([&] { style->get_name(); }), "System.ArgumentNullException: Value cannot be null.");
}

TEST_F(GUIStyleSkinTest, ANameConvertsThroughTheCurrentSkin)
{
    Ref<ve::GUIStyle> found;
    // The conversion looks the name up in the current skin, so it has to run inside the GUI call.
    // "BUTTON" finds the button style because case is ignored.
    RunGUI(7, 0, 0,
           [&]
           {
               guitest::UseSkin(nullptr);
               found = ve::GUIStyle::op_Implicit(StyleText("BUTTON").Get());
           });
    EXPECT_EQ(found.Get(), skin->get_button().Get());
    EXPECT_EQ(ve::GUIStyle::get_none().Get(), ve::GUIStyle::get_none().Get());
}

// ---- Skins ----

TEST_F(GUIStyleSkinTest, ASetStyleTakesTheBuiltinNameAtTheRebuild)
{
    Ref<ve::GUIStyle> mine = ve::GUIStyle::Create();
    mine->set_name(StyleText("mine").Get());
    // Assigning rebuilds the skin at once and renames the caller's own object from "mine" to the
    // built-in name. The skin keeps that object, as the lookup below returns the same one.
    skin->set_button(mine.Get());
    EXPECT_EQ(Utf8(mine->get_name().Get()), ve::kGUIStyleNameButton);
    EXPECT_EQ(skin->FindStyle(StyleText("Button").Get()).Get(), mine.Get());
    // All twenty are there after the first build.
    for (int32_t i = 0; i < ve::GUISkin::kBuiltinStyleCount; ++i)
        EXPECT_TRUE(skin->GetBuiltinStyle(i));
}

TEST_F(GUIStyleSkinTest, CustomStylesWinByNameAndTheLaterOfTwoNamesWins)
{
    Ref<ve::GUIStyle> shadow = ve::GUIStyle::Create();
    shadow->set_name(StyleText("LABEL").Get());
    Ref<ve::GUIStyle> first = ve::GUIStyle::Create();
    first->set_name(StyleText("panel").Get());
    Ref<ve::GUIStyle> second = ve::GUIStyle::Create();
    second->set_name(StyleText("Panel").Get());
    // Slot 2 is left null on purpose. The empty log at the end shows that a gap in the array is
    // skipped without a message.
    Ref<managed::Array<Ref<ve::GUIStyle>>> custom = managed::NewArray<Ref<ve::GUIStyle>>(4);
    (*custom)[0] = shadow;
    (*custom)[1] = first;
    (*custom)[3] = second;
    skin->set_customStyles(custom.Get());
    EXPECT_EQ(skin->FindStyle(StyleText("label").Get()).Get(), shadow.Get());
    // The custom style wins only in the lookup by name; the label property still returns the
    // built-in style.
    EXPECT_NE(skin->get_label().Get(), shadow.Get());
    // "panel" and "Panel" are one name to the lookup, so slot 3 replaces slot 1.
    EXPECT_EQ(skin->FindStyle(StyleText("PANEL").Get()).Get(), second.Get());
    EXPECT_TRUE(logged.empty());
}

TEST_F(GUIStyleSkinTest, TheEnumeratorGivesEachCachedNameOnce)
{
    Ref<ve::GUIStyle> shadow = ve::GUIStyle::Create();
    shadow->set_name(StyleText("LABEL").Get());
    Ref<ve::GUIStyle> panel = ve::GUIStyle::Create();
    panel->set_name(StyleText("panel").Get());
    Ref<managed::Array<Ref<ve::GUIStyle>>> custom = managed::NewArray<Ref<ve::GUIStyle>>(2);
    (*custom)[0] = shadow;
    (*custom)[1] = panel;
    skin->set_customStyles(custom.Get());
    std::vector<managed::Object*> seen;
    // MoveNext has to come before the first GetCurrent, since the enumerator starts ahead of its
    // first style.
    Ref<managed::IEnumerator> styles = skin->GetEnumerator();
    while (styles->MoveNext())
        seen.push_back(styles->GetCurrent().Get());
    // Twenty names, the label's taken by the custom style, and the panel.
    ASSERT_EQ(seen.size(), 21u);
    EXPECT_NE(std::find(seen.begin(), seen.end(), shadow.Get()), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), panel.Get()), seen.end());
    EXPECT_EQ(std::find(seen.begin(), seen.end(), skin->get_label().Get()), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), skin->get_button().Get()), seen.end());
}

TEST_F(GUIStyleSkinTest, AnUnknownNameGivesTheOneErrorStyleAndAWarning)
{
    // Both lookups must return the same object, yet each one logs, so repeated misses stay visible
    // without creating new styles.
    Ref<ve::GUIStyle> first = skin->GetStyle(StyleText("nothing").Get());
    Ref<ve::GUIStyle> second = skin->GetStyle(StyleText("nothing").Get());
    EXPECT_EQ(first.Get(), second.Get());
    EXPECT_EQ(first.Get(), ve::GUISkin::get_error().Get());
    EXPECT_EQ(NativeOf(first.Get()).m_StretchHeight, 1);
    EXPECT_EQ(NativeOf(first.Get()).m_Normal.m_TextColor.r, 1.0f);
    EXPECT_EQ(NativeOf(first.Get()).m_Normal.m_TextColor.g, 0.0f);
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0].first, 2);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix;
    // whatever follows it in the message is left open.
    EXPECT_EQ(logged[0].second.rfind(std::string(ve::kGUITextSkinMissingStyle1) + "nothing" + ve::kGUITextSkinMissingStyle2, 0), 0u)
        << logged[0].second;
}

TEST_F(GUIStyleSkinTest, ANullCustomStyleArrayLogsAtEveryRebuild)
{
    // The setter rebuilds once and Apply a second time, which accounts for the two entries. The
    // built-in styles are still cached despite the error, so "box" is found.
    skin->set_customStyles(nullptr);
    skin->Apply();
    EXPECT_EQ(logged, (guitest::Logged{{3, ve::kGUITextSkinNullCustomStyles}, {3, ve::kGUITextSkinNullCustomStyles}}));
    EXPECT_TRUE(skin->FindStyle(StyleText("box").Get()));
}

TEST_F(GUIStyleSkinTest, TheFlashSpeedIsThePlatformsWhileNegative)
{
    Ref<ve::GUISettings> settings = ve::GUISettings::Create();
    // A new settings object already answers with the platform's speed, which is 2 here.
    EXPECT_EQ(settings->get_cursorFlashSpeed(), 2.0f);
    // Zero belongs to the stored values: it means no blinking and must not fall back to the
    // platform's speed the way -0.5 does.
    const float stored[] = {0.0f, 0.5f, 3.0f};
    for (float value : stored)
    {
        settings->m_CursorFlashSpeed = value;
        EXPECT_EQ(settings->get_cursorFlashSpeed(), value);
    }
    settings->m_CursorFlashSpeed = -0.5f;
    EXPECT_EQ(settings->get_cursorFlashSpeed(), 2.0f);
    EXPECT_EQ(settings->get_cursorColor().r, 1.0f);
    EXPECT_EQ(settings->get_selectionColor().r, 0.5f);
}

TEST_F(GUIStyleSkinTest, TheScrollbarPartsAreTheScrollbarsNamePlusTheSuffixes)
{
    // Held as std::string so that + joins the texts. A part's name built from the scrollbar's name
    // and a suffix has to equal the part's own constant, or a lookup by the built name would miss
    // its style.
    const std::string horizontal = ve::kGUIStyleNameHorizontalScrollbar;
    const std::string vertical = ve::kGUIStyleNameVerticalScrollbar;
    EXPECT_EQ(horizontal + ve::kGUIScrollbarThumbSuffix, ve::kGUIStyleNameHorizontalScrollbarThumb);
    EXPECT_EQ(horizontal + ve::kGUIScrollbarLeftButtonSuffix, ve::kGUIStyleNameHorizontalScrollbarLeftButton);
    EXPECT_EQ(horizontal + ve::kGUIScrollbarRightButtonSuffix, ve::kGUIStyleNameHorizontalScrollbarRightButton);
    EXPECT_EQ(vertical + ve::kGUIScrollbarThumbSuffix, ve::kGUIStyleNameVerticalScrollbarThumb);
    EXPECT_EQ(vertical + ve::kGUIScrollbarUpButtonSuffix, ve::kGUIStyleNameVerticalScrollbarUpButton);
    EXPECT_EQ(vertical + ve::kGUIScrollbarDownButtonSuffix, ve::kGUIStyleNameVerticalScrollbarDownButton);
}
} // namespace
