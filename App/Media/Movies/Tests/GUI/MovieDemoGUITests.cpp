/*
 * Draws the movie demo's controls through the managed immediate-mode GUI, one RunGUI call per
 * input event, and checks the layout and the answers that come back. Where a control is placed by
 * the layout, the test first runs a repaint to learn its rectangle and then aims the mouse at it.
 * A press and its release are separate calls, so the GUI has to remember the pressed control
 * between them. Each drawing callback selects the fixture's skin before it draws, and results
 * leave the callback through captured variables.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "App/Media/Movies/MovieKitDemo.h"
#include "Modules/IMGUI/GUI.bindings.h"
#include "Modules/IMGUI/GUIManager.h"
#include "Modules/IMGUI/GUIWindows.h"
#include "ScriptingApi/IMGUI/Event.h"
#include "ScriptingApi/IMGUI/GUILayout.h"
#include "ScriptingApi/IMGUI/GUILayoutEntries.h"
#include "ScriptingApi/IMGUI/GUIStyle.h"
#include "ScriptingApi/IMGUI/GUIUtility.h"
#include "ScriptingApi/IMGUI/Tests/GUIApiTestSupport.h"

// The kit's demo and its control panel draw through the managed
// immediate-mode GUI: laid-out controls take the sizes they are given, the
// controls answer a press released over them, a window runs its contents for
// its id and drags by them, and a text field hands back what was typed.
namespace
{
namespace ve = VeltoEngine;
using managed::Ref;
using MovieDemoGUITest = guitest::GUIApiTest;

// Raw event type numbers for MakeEvent. kRepaint has to agree with ve::EventType::Repaint:
// IsRepaint guards the capture of rectangles, and with a different number none would be captured.
constexpr int32_t kMouseDown = 0;
constexpr int32_t kMouseUp = 1;
constexpr int32_t kMouseDrag = 3;
constexpr int32_t kKeyDown = 4;
constexpr int32_t kRepaint = 7;

MovieKit::MovieDemoGUIServices& GUI()
{
    return MovieKit::GetMovieDemoGUIServices();
}

// Reads the event of the pass in progress, so it belongs inside a RunGUI callback.
bool IsRepaint()
{
    return ve::Event::get_current()->get_type() == ve::EventType::Repaint;
}

// The laid-out rectangles of the top-level group's entries, in order.
std::vector<ve::Rect> TopLevelRects()
{
    std::vector<ve::Rect> rects;
    Ref<ve::GUILayoutGroup> top = ve::GUILayoutUtility::get_current()->topLevel;
    for (int32_t i = 0; i < top->entries->GetCount(); ++i)
        rects.push_back(top->entries->GetItem(i)->rect);
    return rects;
}

TEST_F(MovieDemoGUITest, LaidOutControlsTakeTheHeightWidthAndMinimumHeightTheyAreGiven)
{
    UseFixedAdvanceFont();
    std::vector<ve::Rect> rects;
    InputEventData repaint = guitest::MakeEvent(kRepaint);
    RunGUI(
        repaint,
        [&]
        {
            // The draw order here is the index order in rects: 0 and 1 are the buttons, 2 the text
            // area, 3 the label, 4 the toggle.
            guitest::UseSkin(skin.Get());
            GUI().Button("fixed", 36);
            GUI().Button("laid out", 0);
            GUI().TextArea("folder", 36);
            GUI().RowLabel("label", 100);
            GUI().Toggle(false, "toggle", 120);
            if (IsRepaint())
                rects = TopLevelRects();
        },
        1);
    EXPECT_EQ(lastException, "");
    ASSERT_EQ(rects.size(), 5u);
    // A height of 36 fixes the first button, while 0 leaves the second to its natural height,
    // which must lie between 0 and 36. For the text area 36 is a minimum, hence the "at least";
    // the widths 100 and 120 are exact.
    EXPECT_EQ(rects[0].get_height(), 36.0f);
    EXPECT_LT(rects[1].get_height(), 36.0f);
    EXPECT_GT(rects[1].get_height(), 0.0f);
    EXPECT_GE(rects[2].get_height(), 36.0f);
    EXPECT_EQ(rects[3].get_width(), 100.0f);
    EXPECT_EQ(rects[4].get_width(), 120.0f);
}

TEST_F(MovieDemoGUITest, TheControlsAnswerAPressReleasedOverThem)
{
    UseFixedAdvanceFont();
    // The point x, y serves for both the press and the release; answer is what the release must
    // return, with a bool counted as 0 or 1.
    struct Case
    {
        const char* name;
        // Draws the control and answers what it answered.
        std::function<int32_t()> control;
        float x, y;
        int32_t answer;
    };
    // Spans x 10 to 110 and y 10 to 50, so the point (50, 20) is over it and (300, 20) is beside
    // it.
    const ve::Rect rect(10, 10, 100, 40);
    const std::vector<std::string> views = {"file", "stream"};
    // The grid is 138 wide with two columns, about 69 a cell, so x = 100 is in cell 1 and x = 20
    // in cell 0. Each grid case starts with the other cell selected, so handing the old selection
    // back would not pass.
    const Case cases[] = {
        {"button, over it", [&] { return int32_t(GUI().Button(rect, "play")); }, 50, 20, 1},
        {"button, beside it", [&] { return int32_t(GUI().Button(rect, "play")); }, 300, 20, 0},
        {"grid, second cell", [&] { return GUI().SelectionGrid(ve::Rect(0, 0, 138, 22), 0, views, 2); }, 100, 10, 1},
        {"grid, first cell", [&] { return GUI().SelectionGrid(ve::Rect(0, 0, 138, 22), 1, views, 2); }, 20, 10, 0},
        {"laid-out button", [&] { return int32_t(GUI().Button("toggle", 36)); }, 20, 30, 1},
        {"list button", [&] { return int32_t(GUI().ListButton("file.avi")); }, 20, 5, 1},
        {"laid-out toggle", [&] { return int32_t(GUI().Toggle(false, "skip audio", 120)); }, 20, 5, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // No case expects -1, so a release that never reaches the control fails the comparison.
        int32_t answer = -1;
        for (int32_t type : {kMouseDown, kMouseUp})
        {
            InputEventData event = guitest::MakeEvent(type, c.x, c.y);
            RunGUI(
                event,
                [&]
                {
                    guitest::UseSkin(skin.Get());
                    const int32_t value = c.control();
                    // Only the release counts: the controls answer when the button comes up, not
                    // when it goes down.
                    if (type == kMouseUp)
                        answer = value;
                },
                1);
            EXPECT_EQ(lastException, "");
        }
        EXPECT_EQ(answer, c.answer);
    }
}

TEST_F(MovieDemoGUITest, ALaidOutGridAnswersTheCellReleasedOver)
{
    UseFixedAdvanceFont();
    ve::Rect grid;
    const auto draw = [&](int32_t& selected)
    {
        guitest::UseSkin(skin.Get());
        // The selection is fed back in at each pass, so a pass that changes nothing keeps the
        // earlier answer.
        selected = GUI().LayoutSelectionGrid(selected, {"a", "b", "c", "d"}, 4);
        if (IsRepaint())
            grid = TopLevelRects().at(0);
    };
    int32_t selected = 0;
    InputEventData repaint = guitest::MakeEvent(kRepaint);
    RunGUI(repaint, [&] { draw(selected); }, 1);
    ASSERT_GT(grid.get_width(), 0.0f);
    // The third of four cells.
    const float x = grid.get_x() + grid.get_width() * 0.6f;
    // Of four equal cells, index 2 covers 0.5 to 0.75 of the width, and 0.6 lies in it.
    const float y = grid.get_y() + grid.get_height() * 0.5f;
    for (int32_t type : {kMouseDown, kMouseUp})
    {
        InputEventData event = guitest::MakeEvent(type, x, y);
        RunGUI(event, [&] { draw(selected); }, 1);
    }
    EXPECT_EQ(selected, 2);
}

TEST_F(MovieDemoGUITest, AWindowRunsItsContentsForItsIdAndDragsByThem)
{
    UseFixedAdvanceFont();
    // The GUI module's window passes and calls, as its start-up puts them,
    // for this test only.
    Seam<GUIWindowPasses>::ScopedOverride passes;
    Seam<GUIWindowStateServices>::ScopedOverride windowStates;
    Seam<GUIWindowServices>::ScopedOverride windowCalls;
    // Runs after the overrides are in place, so what it installs goes away with them when the test
    // ends.
    InstallGUIWindows();
    ve::Rect rect(10, 10, 200, 100);
    std::vector<int32_t> drawn;
    const auto window = [&]
    {
        guitest::UseSkin(skin.Get());
        // The answered rectangle is the input of the next call; without that the drag would not
        // carry over from one event to the next.
        rect = GUI().Window(2, rect, "controls",
                            [&](int32_t id)
                            {
                                drawn.push_back(id);
                                // The drag area is far larger than the 200 by 100 window, so a
                                // press anywhere inside can start a drag.
                                GUI().DragWindow(ve::Rect(0, 0, 4000, 4000));
                            });
    };
    InputEventData repaint = guitest::MakeEvent(kRepaint);
    RunGUI(repaint, window, 1);
    EXPECT_EQ(lastException, "");
    ASSERT_FALSE(drawn.empty());
    // The contents may run more than once for a single event, so the test asks for the last id and
    // not for a count.
    EXPECT_EQ(drawn.back(), 2);

    // A press inside the window, a drag by (30, 20), and the next call
    // answers the moved rectangle.
    for (InputEventData event : {guitest::MakeEvent(kMouseDown, 50, 30), guitest::MakeEvent(kMouseDrag, 80, 50),
                                 guitest::MakeEvent(kMouseUp, 80, 50), guitest::MakeEvent(kRepaint)})
        RunGUI(event, window, 1);
    EXPECT_EQ(lastException, "");
    // x is 10 + (80 - 50) = 40 and y is 10 + (50 - 30) = 30; the width stays as it was.
    EXPECT_EQ(rect.get_x(), 40.0f);
    EXPECT_EQ(rect.get_y(), 30.0f);
    EXPECT_EQ(rect.get_width(), 200.0f);
}

TEST_F(MovieDemoGUITest, ATextFieldHandsBackWhatWasTypedIntoIt)
{
    UseFixedAdvanceFont();
    Seam<ve::GUITextFieldPlatform>::ScopedOverride platform;
    // Without an on-screen keyboard the field is edited through key events, which is what this
    // test sends.
    platform->hasOnScreenKeyboard = [] { return false; };
    std::string text = "1.5";
    ve::Rect field;
    const auto draw = [&]
    {
        guitest::UseSkin(skin.Get());
        text = GUI().TextField(text);
        if (IsRepaint())
            field = TopLevelRects().at(0);
    };
    InputEventData repaint = guitest::MakeEvent(kRepaint);
    RunGUI(repaint, draw, 1);
    ASSERT_GT(field.get_width(), 0.0f);
    // One unit inside the right edge is past the end of the short text, so the caret lands after
    // "1.5" and the typed 2 makes "1.52". The press also gives the field the focus that the key
    // event needs.
    InputEventData press = guitest::MakeEvent(kMouseDown, field.get_x() + field.get_width() - 1, field.get_y() + 1);
    RunGUI(press, draw, 1);
    InputEventData key = guitest::MakeEvent(kKeyDown);
    key.character = u'2';
    RunGUI(key, draw, 1);
    EXPECT_EQ(lastException, "");
    EXPECT_EQ(text, "1.52");
}
} // namespace
