/*
 * Checks the immediate-mode layout engine at two levels. The first tests mostly build groups and
 * entries by hand and call the sizing steps themselves, CalcWidth, SetHorizontal, CalcHeight and
 * SetVertical; widths are settled before heights because wrapped text takes its height from its
 * width. The later tests mostly send a callback through the engine twice: a Layout event collects
 * entries, then the real event hands out the computed rects by position. A callback must therefore
 * make the same layout calls in both passes, unless a test wants the mismatch error. Results leave
 * the callbacks mainly through captured variables, which are checked after the run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Host/ManagedRuntime/Box.h"
#include "Host/ManagedRuntime/ManagedException.h"
#include "Host/ManagedRuntime/New.h"
#include "Modules/IMGUI/GUIStyle.h"
#include "Runtime/GfxDevice/Scripting/Graphics.bindings.h"
#include "Runtime/Graphics/ScreenManager/ScreenManager.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "ScriptingApi/Core/Screen.h"
#include "ScriptingApi/IMGUI/Event.h"
#include "ScriptingApi/IMGUI/GUI.h"
#include "ScriptingApi/IMGUI/GUIContent.h"
#include "ScriptingApi/IMGUI/GUILayout.h"
#include "ScriptingApi/IMGUI/GUILayoutEntries.h"
#include "ScriptingApi/IMGUI/GUISkin.h"
#include "ScriptingApi/IMGUI/GUIStyle.h"
#include "ScriptingApi/IMGUI/GUITexts.h"
#include "ScriptingApi/IMGUI/GUIUtility.h"
#include "ScriptingApi/IMGUI/Tests/GUIApiTestSupport.h"

namespace
{
using managed::Ref;
namespace ve = VeltoEngine;
using guitest::GUIApiTest;
using Kind = ve::GUILayoutOption::Type;

// These numbers go into the native input event and come back as the script side's own event type:
// 12 arrives as EventType::Used, while 0 and 7 end the layout error texts as "MouseDown" and
// "Repaint".
constexpr int32_t kLayoutMouseDown = 0;
constexpr int32_t kLayoutRepaint = 7;
constexpr int32_t kLayoutUsed = 12;

::GUIStyle& LayoutNative(ve::GUIStyle* style)
{
    // The reference is the native object behind the managed style, so a write through it changes
    // the style without passing its setters. The style must not be null, and callers hold its Ref
    // while they use the reference.
    return *reinterpret_cast<::GUIStyle*>(style->m_NativeRef);
}

// All four sides get the same margin and the same padding, so a padding of 5 adds 10 to each axis.
// A fixed size of 0 leaves that axis free: a row with padding 2 and fixed height 0 still comes out
// 4 high.
Ref<ve::GUIStyle> LayoutStyle(int32_t margin = 0, int32_t padding = 0, float fixedWidth = 0, float fixedHeight = 0)
{
    Ref<ve::GUIStyle> style = ve::GUIStyle::Create();
    ::GUIStyle& native = LayoutNative(style.Get());
    native.m_Margin = {margin, margin, margin, margin};
    native.m_Padding = {padding, padding, padding, padding};
    native.m_FixedWidth = fixedWidth;
    native.m_FixedHeight = fixedHeight;
    return style;
}

Ref<ve::GUILayoutOption> LayoutOption(Kind kind, float value)
{
    // The value travels as a boxed float, and the temporary box lives until Create has returned.
    // The spacing option is built separately in the one test that needs it, because it is given an
    // int32 box.
    return ve::GUILayoutOption::Create(kind, managed::Box(value).Get());
}

Ref<ve::GUILayoutGroup> LayoutRow()
{
    Ref<ve::GUILayoutGroup> group = ve::GUILayoutGroup::Create();
    // With isVertical cleared, CalcWidth adds the children up side by side instead of taking them
    // as a column.
    group->isVertical = false;
    return group;
}

std::string LayoutExceptionText(const managed::ManagedException& raised)
{
    // The text holds the exception's class name as well as its message, so the tests search in it
    // rather than compare it whole. The bytes are copied into the std::string before the temporary
    // strings are gone.
    return managed::String::ToUTF8(raised.GetException()->ToString().Get()).c_str();
}

// A screen of a fixed size.
class LayoutScreen final : public ScreenManager
{
public:
    // The size is static because the factory below takes no arguments and cannot pass one on. A
    // test sets both values before the layout asks for them.
    static int s_Width;
    static int s_Height;
    int GetWidth() override { return s_Width; }
    int GetHeight() override { return s_Height; }
};
int LayoutScreen::s_Width = 0;
int LayoutScreen::s_Height = 0;

// A plain function without arguments, so that its address fits the makePlatformScreenManager hook.
// It allocates a new object at each call and keeps no pointer to it.
ScreenManager* MakeLayoutScreen()
{
    return new LayoutScreen();
}

using GUILayoutEngineTest = GUIApiTest;

// ---- The layout engine ----

TEST_F(GUILayoutEngineTest, AHorizontalGroupSumsWidthsWithCollapsedMarginsAndSharesRoomByOneFraction)
{
    // Each child has a margin of 4 on both sides, but two neighbours share one gap of 4 rather
    // than 8.
    Ref<ve::GUIStyle> margins = LayoutStyle(4);
    Ref<ve::GUILayoutGroup> group = LayoutRow();
    for (int i = 0; i < 3; ++i)
        group->Add(ve::GUILayoutEntry::Create(10, 30, 5, 5, margins.Get()).Get());
    // The minimum is 3 * 10 plus two gaps of 4, so 38, and the maximum is 3 * 30 plus the same
    // gaps, so 98. The outermost margins are not in these sums; the group reports them as its own
    // margins.
    group->CalcWidth();
    EXPECT_EQ(group->childMinWidth, 38.0f);
    EXPECT_EQ(group->childMaxWidth, 98.0f);
    EXPECT_EQ(group->get_marginLeft(), 4);
    EXPECT_EQ(group->get_marginRight(), 4);
    EXPECT_EQ(group->minWidth, 38.0f);
    EXPECT_EQ(group->maxWidth, 98.0f);

    // The fraction is (68 - 38) / (98 - 38) = 0.5, which makes each child 10 + 0.5 * 20 = 20 wide.
    // Each start lies 20 + 4 after the one before: 0, 24, 48.
    group->SetHorizontal(0, 68);
    const float xs[] = {0, 24, 48};
    for (int i = 0; i < 3; ++i)
    {
        const ve::Rect rect = group->entries->GetItem(i)->rect;
        EXPECT_EQ(rect.get_x(), xs[i]) << i;
        EXPECT_EQ(rect.get_width(), 20.0f) << i;
    }
}

TEST_F(GUILayoutEngineTest, ExtraRoomGoesByStretchWeightAndPlacesRoundHalvesToEven)
{
    Ref<ve::GUILayoutGroup> group = LayoutRow();
    // An equal minimum and maximum leave no range to grow in, so any extra room can only be shared
    // by stretch weight. The null style brings no margins, so the two children touch.
    Ref<ve::GUILayoutEntry> heavy = ve::GUILayoutEntry::Create(10, 10, 5, 5, nullptr);
    Ref<ve::GUILayoutEntry> light = ve::GUILayoutEntry::Create(10, 10, 5, 5, nullptr);
    heavy->stretchWidth = 2;
    light->stretchWidth = 1;
    group->Add(heavy.Get());
    group->Add(light.Get());
    group->CalcWidth();
    // The group adds up its children's weights, 2 + 1, and this sum divides the extra room: 40 / 3
    // is 13.33 for each unit of weight.
    EXPECT_EQ(group->stretchChildrenX, 3);
    // 40 points beyond the children's 20: 26.67 and 13.33 extra.
    group->SetHorizontal(0, 60);
    // Start and width of a rect are each rounded to whole points. Here 37 and 23 still add up to
    // the full 60.
    EXPECT_EQ(heavy->rect.get_x(), 0.0f);
    EXPECT_EQ(heavy->rect.get_width(), 37.0f);  // 36.67
    EXPECT_EQ(light->rect.get_x(), 37.0f);      // 36.67
    EXPECT_EQ(light->rect.get_width(), 23.0f);  // 23.33

    struct Case
    {
        float value, rounded;
    };
    // Rounding halves away from zero would give 3 for 2.5 and -1 for -0.5. The last half may come
    // out as a negative zero, which compares equal to 0.0f, so its sign is not checked.
    for (const Case c : {Case{2.5f, 2.0f}, Case{3.5f, 4.0f}, Case{-0.5f, 0.0f}, Case{2.4f, 2.0f}})
        EXPECT_EQ(ve::GUILayoutRound(c.value), c.rounded) << c.value;
    // Through a group: a child placed at 2.5 and one at 3.5.
    for (const Case c : {Case{2.5f, 2.0f}, Case{3.5f, 4.0f}})
    {
        Ref<ve::GUILayoutGroup> row = LayoutRow();
        Ref<ve::GUILayoutEntry> entry = ve::GUILayoutEntry::Create(10, 10, 5, 5, nullptr);
        row->Add(entry.Get());
        row->CalcWidth();
        // The row gets exactly the child's 10 points, so the fractional start is the only thing
        // that can move the child.
        row->SetHorizontal(c.value, 10);
        EXPECT_EQ(entry->rect.get_x(), c.rounded) << c.value;
    }
}

TEST_F(GUILayoutEngineTest, AStyledGroupInsetsByTheLargerOfPaddingAndMarginAndAnEmptyOneIsItsPadding)
{
    struct Case
    {
        int32_t padding, childMargin;
        float x;
    };
    // Padding and margin are not added together, the larger one wins. Padding 6 with margin 4 puts
    // the child at 6 with a width of 100 - 12 = 88; padding 2 with margin 8 puts it at 8 with a
    // width of 84.
    for (const Case c : {Case{6, 4, 6}, Case{2, 8, 8}})
    {
        Ref<ve::GUILayoutGroup> group = ve::GUILayoutGroup::Create();
        group->set_style(LayoutStyle(0, c.padding).Get());
        Ref<ve::GUILayoutEntry> child = ve::GUILayoutEntry::Create(10, 100, 5, 5, LayoutStyle(c.childMargin).Get());
        child->stretchWidth = 1;
        group->Add(child.Get());
        group->CalcWidth();
        group->SetHorizontal(0, 100);
        EXPECT_EQ(child->rect.get_x(), c.x) << c.padding;
        EXPECT_EQ(child->rect.get_width(), 100.0f - 2 * c.x) << c.padding;
        // Vertically the same rule.
        group->CalcHeight();
        group->SetVertical(0, 100);
        // Only the start is compared on this axis, because the child's height is held at 5 by its
        // own minimum and maximum and does not show the inset.
        EXPECT_EQ(child->rect.get_y(), c.x) << c.padding;
    }

    // No children: exactly the padding, whatever the options or a fixed size.
    Ref<ve::GUILayoutGroup> empty = ve::GUILayoutGroup::Create();
    // Padding 5 on two sides makes 10 on each axis. The style's 100 by 80 and the options' 50 and
    // 40 all differ from 10, so any of them taking effect would show.
    empty->set_style(LayoutStyle(0, 5, 100, 80).Get());
    empty->ApplyOptions(ve::MakeGUILayoutOptions({LayoutOption(Kind::minWidth, 50), LayoutOption(Kind::fixedHeight, 40)}).Get());
    empty->CalcWidth();
    empty->CalcHeight();
    EXPECT_EQ(empty->minWidth, 10.0f);
    EXPECT_EQ(empty->maxWidth, 10.0f);
    EXPECT_EQ(empty->minHeight, 10.0f);
    EXPECT_EQ(empty->maxHeight, 10.0f);
}

TEST_F(GUILayoutEngineTest, AScrollGroupScrollsWideContentAndAsksAtMost32PointsByItself)
{
    Ref<ve::GUIScrollGroup> scroll = ve::GUIScrollGroup::Create();
    // Each bar has a fixed size only across its own direction: the horizontal one is 15 high, the
    // vertical one 15 wide.
    scroll->horizontalScrollbar = LayoutStyle(0, 0, 0, 15);
    scroll->verticalScrollbar = LayoutStyle(0, 0, 15, 0);
    Ref<ve::GUILayoutEntry> content = ve::GUILayoutEntry::Create(500, 500, 300, 300, nullptr);
    scroll->Add(content.Get());
    scroll->CalcWidth();
    // Towards its parent the group asks for only 32 points, since it can scroll the rest, while
    // calcMinWidth keeps the 500 that the content really needs.
    EXPECT_EQ(scroll->minWidth, 32.0f);
    EXPECT_EQ(scroll->calcMinWidth, 500.0f);
    // Getting 200 for content that needs 500 turns the horizontal bar on. The content is laid out
    // at its full 500 instead of being squeezed; clientWidth follows the content, and rect follows
    // the room given.
    scroll->SetHorizontal(0, 200);
    EXPECT_TRUE(scroll->needsHorizontalScrollbar);
    EXPECT_EQ(content->rect.get_width(), 500.0f);
    EXPECT_EQ(scroll->rect.get_width(), 200.0f);
    EXPECT_EQ(scroll->clientWidth, 500.0f);
    scroll->CalcHeight();
    EXPECT_EQ(scroll->minHeight, 32.0f);
    // The bar's height joins the content's range.
    EXPECT_EQ(scroll->calcMinHeight, 300.0f);
    // The height splits the same way: 100 points are visible and 300 are there to scroll through.
    scroll->SetVertical(0, 100);
    EXPECT_EQ(scroll->rect.get_height(), 100.0f);
    EXPECT_EQ(scroll->clientHeight, 300.0f);

    // A minimum given by an option stands.
    Ref<ve::GUIScrollGroup> given = ve::GUIScrollGroup::Create();
    given->verticalScrollbar = LayoutStyle();
    given->horizontalScrollbar = LayoutStyle();
    // Both minimums lie above the group's own 32 and below the content's 500 and 300, so a result
    // of 120 and 90 can come only from the options.
    given->ApplyOptions(ve::MakeGUILayoutOptions({LayoutOption(Kind::minWidth, 120), LayoutOption(Kind::minHeight, 90)}).Get());
    given->Add(ve::GUILayoutEntry::Create(500, 500, 300, 300, nullptr).Get());
    given->CalcWidth();
    EXPECT_EQ(given->minWidth, 120.0f);
    given->SetHorizontal(0, 200);
    given->CalcHeight();
    EXPECT_EQ(given->minHeight, 90.0f);
}

TEST_F(GUILayoutEngineTest, AWordWrappedLabelFollowsItsWidthUnlessItsHeightIsFixed)
{
    UseFixedAdvanceFont();
    Ref<ve::GUIStyle> wrap = LayoutStyle(0, 6);
    LayoutNative(wrap.Get()).m_WordWrap = 1;
    // Checked first, because a style whose height ignored the width would make the comparisons
    // below meaningless.
    ASSERT_TRUE(wrap->get_isHeightDependentOnWidth());
    Ref<ve::GUIContent> text = ve::GUIContent::Create(managed::String::Create("one two three four five six seven eight nine ten").Get());

    Ref<ve::GUIWordWrapSizer> fixed =
        ve::GUIWordWrapSizer::Create(wrap.Get(), text.Get(), ve::MakeGUILayoutOptions({LayoutOption(Kind::fixedHeight, 17)}).Get());
    // Twenty points would break the text onto many lines and 2000 onto far fewer, so getting 17
    // both times shows that the fixed height wins over the width.
    for (float width : {20.0f, 2000.0f})
    {
        fixed->rect.set_width(width);
        fixed->CalcHeight();
        EXPECT_EQ(fixed->minHeight, 17.0f);
        EXPECT_EQ(fixed->maxHeight, 17.0f);
    }

    Ref<ve::GUIWordWrapSizer> free = ve::GUIWordWrapSizer::Create(wrap.Get(), text.Get(), nullptr);
    free->CalcWidth();
    float measuredMin = 0;
    float measuredMax = 0;
    // The sizer takes the style's measured widths and rounds them up to whole points, so 70.2
    // would become 71. Rounding down could leave the label slightly too narrow for its own text.
    wrap->CalcMinMaxWidth(text.Get(), measuredMin, measuredMax);
    EXPECT_EQ(free->minWidth, std::ceil(measuredMin));
    EXPECT_EQ(free->maxWidth, std::ceil(measuredMax));
    // The width is written straight into the rect, in place of a SetHorizontal pass, because
    // CalcHeight measures the text at the width it finds there.
    free->rect.set_width(40);
    free->CalcHeight();
    // Kept as a plain number, because the next CalcHeight overwrites minHeight in the same sizer.
    const float narrow = free->minHeight;
    free->rect.set_width(4000);
    free->CalcHeight();
    EXPECT_EQ(free->minHeight, wrap->CalcHeight(text.Get(), 4000));
    EXPECT_EQ(narrow, wrap->CalcHeight(text.Get(), 40));
    EXPECT_GT(narrow, free->minHeight) << "the narrow label wraps onto more lines";
    EXPECT_GT(narrow, 17.0f) << "so the fixed height above was not measured";
}

TEST_F(GUILayoutEngineTest, GridRowsOptionsThatDoNothingAndColumnsBelowOne)
{
    auto contents = managed::NewArray<Ref<ve::GUIContent>>(5);
    for (int32_t i = 0; i < 5; ++i)
        (*contents)[i] = ve::GUIContent::Create(managed::String::Create("x").Get());
    Ref<ve::GUIStyle> button = LayoutStyle(0, 0, 20, 10);
    // Five cells in two columns need a third row that is only partly filled. The button's fixed
    // size sets the cell, so the grid is 2 * 20 = 40 wide and 3 * 10 = 30 high, with no margins to
    // add.
    Ref<ve::GUIGridSizer> grid = ve::GUIGridSizer::Create(contents.Get(), 2, button.Get(), nullptr);
    EXPECT_EQ(grid->get_rows(), 3);
    EXPECT_EQ(grid->minWidth, 40.0f);
    EXPECT_EQ(grid->minHeight, 30.0f);
    EXPECT_EQ(grid->maxHeight, 30.0f);

    // Columns below 1 (mended: a negative count used to divide the sizes
    // by it) end construction as 0 does: sizes from the options alone.
    for (int32_t columns : {0, -1, -3})
    {
        Ref<ve::GUIGridSizer> none = ve::GUIGridSizer::Create(contents.Get(), columns, button.Get(), nullptr);
        // All five contents are passed here too, yet without a usable column there is no cell size
        // to work out, so rows and sizes stay at 0.
        EXPECT_EQ(none->get_rows(), 0) << columns;
        EXPECT_EQ(none->minWidth, 0.0f) << columns;
        EXPECT_EQ(none->maxHeight, 0.0f) << columns;
        Ref<ve::GUIGridSizer> sized = ve::GUIGridSizer::Create(contents.Get(), columns, button.Get(),
                                                               ve::MakeGUILayoutOptions({LayoutOption(Kind::fixedWidth, 50)}).Get());
        // The options are still applied. A fixed width of 50 sets both width bounds, while the
        // height, for which no option was given, stays at 0.
        EXPECT_EQ(sized->minWidth, 50.0f) << columns;
        EXPECT_EQ(sized->maxWidth, 50.0f) << columns;
        EXPECT_EQ(sized->minHeight, 0.0f) << columns;
    }

    // Kinds 8 to 12 change nothing.
    Ref<ve::GUILayoutEntry> entry = ve::GUILayoutEntry::Create(1, 2, 3, 4, nullptr);
    // The value 99 differs from all four starting sizes, so a kind that touched any of them would
    // show in the checks below.
    for (int32_t kind = 8; kind <= 12; ++kind)
        entry->ApplyOptions(ve::MakeGUILayoutOptions({LayoutOption(static_cast<Kind>(kind), 99)}).Get());
    EXPECT_EQ(entry->minWidth, 1.0f);
    EXPECT_EQ(entry->maxWidth, 2.0f);
    EXPECT_EQ(entry->minHeight, 3.0f);
    EXPECT_EQ(entry->maxHeight, 4.0f);
    EXPECT_EQ(entry->stretchWidth, 0);
}

TEST_F(GUILayoutEngineTest, OptionsFixAndBoundSizesInOrder)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<Kind, float>> options;
        float minWidth, maxWidth;
        int32_t stretchWidth;
    };
    // Every case starts from an entry of 10 to 20 that stretches by 1. A minimum of 80 lifts the
    // maximum from 20 to 80 and keeps the stretch. A maximum of 5 pulls the minimum down from 10
    // and ends the stretch. A fixed width sets both bounds and ends it as well.
    const Case cases[] = {
        {"fixed", {{Kind::fixedWidth, 50}}, 50, 50, 0},
        {"min raises max", {{Kind::minWidth, 80}}, 80, 80, 1},
        {"max lowers min", {{Kind::maxWidth, 5}}, 5, 5, 0},
        {"later wins", {{Kind::fixedWidth, 50}, {Kind::fixedWidth, 70}}, 70, 70, 0},
    };
    Ref<ve::GUIStyle> stretching = LayoutStyle();
    LayoutNative(stretching.Get()).m_StretchWidth = 1;
    for (const Case& c : cases)
    {
        // ApplyOptions changes the entry in place, so each case needs a new one.
        Ref<ve::GUILayoutEntry> entry = ve::GUILayoutEntry::Create(10, 20, 0, 0, stretching.Get());
        // The entry takes its stretch from the style. Without this check, an expected 0 would not
        // prove that the option cleared it.
        ASSERT_EQ(entry->stretchWidth, 1);
        // The array keeps the order of the list, which matters because options are applied first
        // to last: 50 and then 70 leaves 70.
        auto options = managed::NewArray<Ref<ve::GUILayoutOption>>(static_cast<int32_t>(c.options.size()));
        for (size_t i = 0; i < c.options.size(); ++i)
            (*options)[static_cast<int32_t>(i)] = LayoutOption(c.options[i].first, c.options[i].second);
        entry->ApplyOptions(options.Get());
        EXPECT_EQ(entry->minWidth, c.minWidth) << c.name;
        EXPECT_EQ(entry->maxWidth, c.maxWidth) << c.name;
        EXPECT_EQ(entry->stretchWidth, c.stretchWidth) << c.name;
    }
    // A group marks that a size was given and takes its spacing.
    Ref<ve::GUILayoutGroup> group = ve::GUILayoutGroup::Create();
    // A fixed height marks only the height as given, so the width flag must stay false. The
    // spacing arrives as a boxed int32 and is read back as the float 6.
    group->ApplyOptions(ve::MakeGUILayoutOptions({LayoutOption(Kind::fixedHeight, 10),
                                                  ve::GUILayoutOption::Create(Kind::spacing, managed::Box<int32_t>(6).Get())})
                            .Get());
    EXPECT_TRUE(group->heightOptionGiven);
    EXPECT_FALSE(group->widthOptionGiven);
    EXPECT_EQ(group->spacing, 6.0f);
}

TEST_F(GUILayoutEngineTest, GetNextPastTheLastChildNamesCursorCountAndEventType)
{
    std::string message;
    // The calls run inside an event because the error text ends with the name of the current event
    // type.
    RunGUI(kLayoutRepaint, 0, 0,
           [&]
           {
               Ref<ve::GUILayoutGroup> group = ve::GUILayoutGroup::Create();
               group->Add(ve::GUILayoutEntry::Create(1, 1, 1, 1, nullptr).Get());
               // This call hands out the only child and moves the cursor to 1. The next one finds
               // the cursor at 1 with a count of 1, which are the two numbers expected in the
               // message.
               group->GetNext();
               try
               {
                   group->GetNext();
               }
               catch (const managed::ManagedException& raised)
               {
                   // Caught within the callback, the exception does not reach the engine's own
                   // handling. Its text is copied out so that it can be checked after the run.
                   message = LayoutExceptionText(raised);
               }
           });
    EXPECT_NE(message.find("System.ArgumentException"), std::string::npos) << message;
    EXPECT_NE(message.find(std::string(ve::kGUITextLayoutGetNext1) + "1" + ve::kGUITextLayoutGetNext2 + "1" + ve::kGUITextLayoutGetNext3 +
                           "Repaint"),
              std::string::npos)
        << message;
}

TEST_F(GUILayoutEngineTest, DebugTextsNameStyleClassAndSizes)
{
    Ref<ve::GUILayoutGroup> group = ve::GUILayoutGroup::Create();
    Ref<ve::GUIStyle> named = LayoutStyle();
    named->set_name(managed::String::Create("named").Get());
    group->Add(ve::GUILayoutEntry::Create(1, 2, 3, 4, named.Get()).Get());
    const std::string text = managed::String::ToUTF8(group->ToString().Get()).c_str();
    EXPECT_NE(text.find("GUILayoutGroup"), std::string::npos) << text;
    // A child's line is indented by four spaces under its group and gives the style's name before
    // the class. Sizes read as minimum-maximum, and the values 1 to 4 are all different so that
    // swapped bounds would show.
    EXPECT_NE(text.find("    named GUILayoutEntry"), std::string::npos) << text;
    EXPECT_NE(text.find("W: 1-2, H: 3-4"), std::string::npos) << text;
}

// ---- The layout utility and API ----

class GUILayoutApiTest : public GUIApiTest
{
protected:
    // A layout event then the event, through the engine.
    void RunLayout(int32_t type, const std::function<void()>& onGUI, float x = 0, float y = 0)
    {
        InputEventData event = guitest::MakeEvent(type, x, y);
        // The callback runs twice, first with Type() as Layout and then with the given type. A
        // variable that it assigns without looking at Type() therefore ends up with the value from
        // the second pass.
        RunGUI(event, onGUI, 1);
    }
    static ve::EventType Type() { return ve::Event::get_current()->get_type(); }
    // Looks topLevel up afresh at each call. The answer changes as groups are opened and closed,
    // so a test that needs one group throughout must hold on to its Ref.
    static Ref<ve::GUILayoutGroup> Top() { return ve::GUILayoutUtility::get_current()->topLevel; }
};

void ExpectLayoutRect(const ve::Rect& r, float x, float y, float w, float h, const char* what)
{
    EXPECT_EQ(r.get_x(), x) << what;
    EXPECT_EQ(r.get_y(), y) << what;
    EXPECT_EQ(r.get_width(), w) << what;
    EXPECT_EQ(r.get_height(), h) << what;
}

TEST_F(GUILayoutApiTest, LayoutEventsGivePlaceholdersAndReplaysTheLaidOutRects)
{
    std::vector<ve::Rect> replay;
    int32_t layoutChildren = -1;
    auto contents = managed::NewArray<Ref<ve::GUIContent>>(2);
    for (int32_t i = 0; i < 2; ++i)
        (*contents)[i] = ve::GUIContent::Create(managed::String::Create("x").Get());
    Ref<ve::GUIStyle> fixed = LayoutStyle(0, 0, 40, 20);
    RunLayout(kLayoutRepaint,
              [&]
              {
                  guitest::UseSkin(nullptr);
                  // The three requests come in the same order in both passes, because the replay
                  // finds each entry by its position and not by its content.
                  const ve::Rect a = ve::GUILayoutUtility::GetRect(ve::GUIContent::Temp(managed::String::Create("a").Get()).Get(),
                                                                   fixed.Get(), nullptr);
                  const ve::Rect b = ve::GUILayoutUtility::GetRect(30, 10, ve::GUIStyle::get_none().Get(), nullptr);
                  const ve::Rect grid = ve::GUIGridSizer::GetRect(contents.Get(), 2, fixed.Get(), nullptr);
                  if (Type() == ve::EventType::Layout)
                  {
                      // Real positions are unknown until the whole pass has been collected, so
                      // Layout gives out placeholders: 1 by 1 for a single control, and an empty
                      // rect for the grid.
                      ExpectLayoutRect(a, 0, 0, 1, 1, "content in layout");
                      ExpectLayoutRect(b, 0, 0, 1, 1, "range in layout");
                      ExpectLayoutRect(grid, 0, 0, 0, 0, "grid in layout");
                      layoutChildren = Top()->entries->GetCount();
                  }
                  else
                  {
                      replay = {a, b, grid};
                  }
              });
    EXPECT_EQ(layoutChildren, 3);
    ASSERT_EQ(replay.size(), 3u);
    // The entries are stacked without margins. Heights of 20 and 10 put the tops at 0, 20 and 30,
    // and the grid is one row of two cells, each 40 wide, so 80 by 20.
    ExpectLayoutRect(replay[0], 0, 0, 40, 20, "content");
    ExpectLayoutRect(replay[1], 0, 20, 30, 10, "range");
    ExpectLayoutRect(replay[2], 0, 30, 80, 20, "grid");
}

TEST_F(GUILayoutApiTest, AUsedEventAddsNoEntryButGroupsAreStillMade)
{
    std::vector<ve::Rect> rects;
    int32_t topChildren = -1;
    int32_t windows = -1;
    InputEventData event = guitest::MakeEvent(kLayoutUsed);
    RunGUI(event,
           [&]
           {
               guitest::UseSkin(nullptr);
               ve::GUILayoutUtility::Begin(7);
               // A failed ASSERT leaves only this callback, not the test. No rects would have been
               // stored then, and the size check after the run stops the test.
               ASSERT_EQ(Type(), ve::EventType::Used);
               const int32_t before = Top()->entries->GetCount();
               rects.push_back(ve::GUILayoutUtility::GetRect(ve::GUIContent::Temp(managed::String::Create("a").Get()).Get(),
                                                             LayoutStyle().Get(), nullptr));
               rects.push_back(ve::GUIGridSizer::GetRect(managed::NewArray<Ref<ve::GUIContent>>(0).Get(), 1, LayoutStyle().Get(), nullptr));
               // Held here because Top() names a different group while the ones below are open.
               Ref<ve::GUILayoutGroup> top = Top();
               ve::GUILayout::BeginHorizontal(nullptr);
               ve::GUILayout::EndHorizontal();
               ve::GUILayout::BeginScrollView(ve::Vector2(0, 0), nullptr);
               ve::GUILayout::EndScrollView();
               ve::GUILayout::BeginArea(ve::Rect(0, 0, 10, 10));
               ve::GUILayout::EndArea();
               topChildren = top->entries->GetCount() - before;
               // Areas are listed with the windows and not under the top group, which is why the
               // area is missing from the two children counted above.
               windows = ve::GUILayoutUtility::get_current()->windows->entries->GetCount();
           });
    ASSERT_EQ(rects.size(), 2u);
    // In a Used event the grid gives the same 1 by 1 placeholder as a single control, unlike in
    // Layout, where its rect is empty.
    ExpectLayoutRect(rects[0], 0, 0, 1, 1, "content");
    ExpectLayoutRect(rects[1], 0, 0, 1, 1, "grid");
    EXPECT_EQ(topChildren, 2);  // the horizontal group and the scroll view
    EXPECT_GE(windows, 1);       // the area
}

TEST_F(GUILayoutApiTest, SpaceAddsAFixedEntryAlongTheGroupAndNoMargins)
{
    std::vector<Ref<ve::GUILayoutEntry>> spaces;
    RunLayout(kLayoutRepaint,
              [&]
              {
                  guitest::UseSkin(nullptr);
                  ve::GUILayout::Space(10);
                  // Collected in the Layout pass only, so that exactly two entries are found
                  // afterwards. The last entry of the open group is the one that Space has just
                  // added.
                  if (Type() == ve::EventType::Layout)
                      spaces.push_back(Top()->entries->GetItem(Top()->entries->GetCount() - 1));
                  ve::GUILayout::BeginHorizontal(nullptr);
                  ve::GUILayout::Space(10);
                  if (Type() == ve::EventType::Layout)
                      spaces.push_back(Top()->entries->GetItem(Top()->entries->GetCount() - 1));
                  ve::GUILayout::EndHorizontal();
              });
    ASSERT_EQ(spaces.size(), 2u);
    // The top level runs downwards, so there the 10 is a height and the width stays 0. Inside the
    // horizontal group the same call gives a width of 10 and no height.
    EXPECT_EQ(spaces[0]->minHeight, 10.0f);
    EXPECT_EQ(spaces[0]->maxHeight, 10.0f);
    EXPECT_EQ(spaces[0]->minWidth, 0.0f);
    EXPECT_EQ(spaces[0]->maxWidth, 0.0f);
    EXPECT_EQ(spaces[1]->minWidth, 10.0f);
    EXPECT_EQ(spaces[1]->maxWidth, 10.0f);
    EXPECT_EQ(spaces[1]->minHeight, 0.0f);
    for (const Ref<ve::GUILayoutEntry>& space : spaces)
        EXPECT_FALSE(space->marginParticipates);
    EXPECT_FALSE(ve::GUILayoutUtility::get_spaceStyle()->get_stretchWidth());
}

TEST_F(GUILayoutApiTest, AWidthOptionDoesNotConstrainTheMeasurement)
{
    UseFixedAdvanceFont();
    Ref<ve::GUIStyle> label = skin->get_label();
    Ref<ve::GUIContent> text = ve::GUIContent::Create(managed::String::Create("a wide label text").Get());
    // A constraint of 0 sets no limit, so this is the natural size of the text, against which the
    // laid-out entry is compared.
    const ve::Vector2 free = label->CalcSizeWithConstraints(text.Get(), ve::Vector2(0, 0));
    ASSERT_GT(free.x, 100.0f) << "the text is wider than the option";
    Ref<ve::GUILayoutEntry> entry;
    RunLayout(kLayoutRepaint,
              [&]
              {
                  guitest::UseSkin(nullptr);
                  ve::GUILayout::LabelControl(text.Get(), label.Get(), ve::MakeGUILayoutOptions({ve::GUILayout::Width(100)}).Get());
                  if (Type() == ve::EventType::Layout)
                      entry = Top()->entries->GetItem(0);
              });
    ASSERT_TRUE(entry);
    // The class matters because a word-wrap sizer would work its height out again from the final
    // width, while a plain entry keeps the size it was made with.
    EXPECT_EQ(managed::String::ToUTF8(managed::String::Create(entry->GetClass()->GetName()).Get()), "GUILayoutEntry");
    EXPECT_EQ(entry->minWidth, 100.0f);
    // The height equals the unconstrained one: the option narrowed the entry to 100, but the text
    // was not measured at that width.
    EXPECT_EQ(entry->minHeight, free.y);
}

TEST_F(GUILayoutApiTest, OneEndHorizontalTooManyDetachesWhatFollowsAndOnlyAFurtherOneLogs)
{
    // The empty-stack errors logged during the layout event.
    int32_t layoutErrors = -1;
    Ref<ve::GUILayoutGroup> behaviourTop;
    Ref<ve::GUILayoutGroup> detached;
    auto pass = [&](int32_t extraEnds)
    {
        // The count is captured by copy because the parameter is gone once pass returns.
        // Everything else is captured by reference and belongs to the test, which outlives both
        // runs.
        return [&, extraEnds]
        {
            guitest::UseSkin(nullptr);
            const bool layout = Type() == ve::EventType::Layout;
            if (layout)
                behaviourTop = Top();
            ve::GUILayout::BeginHorizontal(nullptr);
            ve::GUILayout::EndHorizontal();
            // The pair above is balanced, so the first extra End takes away the behaviour's own
            // top group and silently leaves an unattached one in its place. A second extra End
            // finds nothing left to close and logs an error.
            for (int32_t i = 0; i < extraEnds; ++i)
                ve::GUILayout::EndHorizontal();
            if (layout)
            {
                layoutErrors = 0;
                // Counted while still in the Layout pass, since the replay's messages would land
                // in the same list.
                for (const auto& [kind, text] : logged)
                    layoutErrors += (kind == 0 && text == ve::kGUITextLayoutEndWithoutGroup) ? 1 : 0;
                detached = Top();
            }
            // During Layout this entry goes into the unattached group, so behaviourTop keeps only
            // the horizontal group. On replay the request therefore finds no entry and raises the
            // error checked below.
            ve::GUILayoutUtility::GetRect(10, 10, ve::GUIStyle::get_none().Get(), nullptr);
        };
    };
    RunLayout(kLayoutRepaint, pass(1));
    EXPECT_EQ(layoutErrors, 0);
    ASSERT_TRUE(detached);
    EXPECT_NE(detached.Get(), behaviourTop.Get());
    EXPECT_EQ(detached->entries->GetCount(), 1);
    EXPECT_EQ(behaviourTop->entries->GetCount(), 1);  // the horizontal group only
    // The replay fails to find the control, through the exception path.
    EXPECT_NE(lastException.find(ve::kGUITextLayoutGetNext1), std::string::npos) << lastException;
    EXPECT_NE(lastException.find("Repaint"), std::string::npos) << lastException;
    EXPECT_FALSE(lastExceptionHandled);

    // The count goes over everything in the list, so messages from the first run must not be
    // carried into the second.
    logged.clear();
    RunLayout(kLayoutRepaint, pass(2));
    EXPECT_EQ(layoutErrors, 1);
}

TEST_F(GUILayoutApiTest, TheTopLevelLayoutFitsTheScreenAndItsOwnMaximum)
{
    LayoutScreen::s_Width = 300;
    LayoutScreen::s_Height = 200;
    Seam<ScreenManagerServices>::ScopedOverride screenManagerServicesSeam;
    // The hook has to be in place before ScreenManager::Create for the fixed-size screen to be
    // used.
    screenManagerServicesSeam->makePlatformScreenManager = &MakeLayoutScreen;
    ScreenManager::Create();
    // The screen is measured in pixels and the layout in points. At 2 pixels per point, for
    // example, 300 pixels would be 150 points.
    const float screenWidth = 300.0f / ve::GUIUtility::get_pixelsPerPoint();
    struct Case
    {
        const char* name;
        float maxWidth;
        float expected;
    };
    // An entry that may grow to 100000 is held to the screen's width. With a maximum of 60, which
    // is less than the screen, the top group stops at 60 and does not fill the rest.
    for (const Case c : {Case{"wider than the screen", 100000, screenWidth}, Case{"its own maximum", 60, 60}})
    {
        Ref<ve::GUILayoutGroup> top;
        RunLayout(kLayoutRepaint,
                  [&]
                  {
                      guitest::UseSkin(nullptr);
                      // Kept past the end of the run, because the final rect is read from it
                      // afterwards.
                      top = Top();
                      Ref<ve::GUIStyle> stretch = LayoutStyle();
                      LayoutNative(stretch.Get()).m_StretchWidth = 1;
                      ve::GUILayoutUtility::GetRectForRange(10, c.maxWidth, 10, 10, stretch.Get(), nullptr);
                  });
        ASSERT_TRUE(top) << c.name;
        EXPECT_EQ(top->rect.get_width(), c.expected) << c.name;
        EXPECT_EQ(top->entries->GetItem(0)->rect.get_width(), c.expected) << c.name;
    }
    // Runs while the hook override is still in scope, since that local ends only with the test.
    ScreenManager::Destroy();
}

TEST_F(GUILayoutApiTest, AnAreaGetsExactlyItsScreenRect)
{
    ve::Rect area;
    ve::Rect inner;
    RunLayout(kLayoutRepaint,
              [&]
              {
                  guitest::UseSkin(nullptr);
                  ve::GUILayout::BeginArea(ve::Rect(20, 30, 150, 90));
                  // The content is far larger than the area in both directions, so an area that
                  // grew to fit it would fail the rect check below.
                  inner = ve::GUILayoutUtility::GetRectForRange(500, 500, 500, 500, ve::GUIStyle::get_none().Get(), nullptr);
                  // Read before EndArea, because afterwards Top() is no longer the area's group.
                  area = Top()->rect;
                  ve::GUILayout::EndArea();
              });
    ExpectLayoutRect(area, 20, 30, 150, 90, "area");
    // The content is placed from the area's own origin.
    EXPECT_EQ(inner.get_x(), 0.0f);
    EXPECT_EQ(inner.get_y(), 0.0f);
}

TEST_F(GUILayoutApiTest, AReplayWhoseControlsDifferRaisesTheArgumentError)
{
    RunLayout(kLayoutMouseDown,
              [&]
              {
                  guitest::UseSkin(nullptr);
                  ve::GUILayoutUtility::GetRect(10, 10, ve::GUIStyle::get_none().Get(), nullptr);
                  // Layout collected one entry, but the replay asks for two. The second request
                  // finds the cursor at 1 with a count of 1, as the expected text says.
                  if (Type() != ve::EventType::Layout)
                      ve::GUILayoutUtility::GetRect(10, 10, ve::GUIStyle::get_none().Get(), nullptr);
              });
    const std::string expected =
        std::string(ve::kGUITextLayoutGetNext1) + "1" + ve::kGUITextLayoutGetNext2 + "1" + ve::kGUITextLayoutGetNext3 + "MouseDown";
    EXPECT_NE(lastException.find("System.ArgumentException"), std::string::npos) << lastException;
    EXPECT_NE(lastException.find(expected), std::string::npos) << lastException;

    // A group where the layout event had a plain entry: the mismatch text
    // ending with the event type.
    RunLayout(kLayoutMouseDown,
              [&]
              {
                  guitest::UseSkin(nullptr);
                  // The number of requests is the same in both passes here. What differs is the
                  // kind: the replay expects a group where a plain entry was stored.
                  if (Type() == ve::EventType::Layout)
                      ve::GUILayoutUtility::GetRect(10, 10, ve::GUIStyle::get_none().Get(), nullptr);
                  else
                      ve::GUILayout::BeginHorizontal(nullptr);
              });
    EXPECT_NE(lastException.find(std::string(ve::kGUITextLayoutMismatch) + "MouseDown"), std::string::npos) << lastException;
}

TEST_F(GUILayoutApiTest, GroupTypesAndLayoutErrorsOutsideAGroup)
{
    // An entry class is not a group class, so it is refused with an exception. A class derived
    // from the group is created as itself, even though the Ref returned has the base type.
    EXPECT_THROW(ve::GUILayoutUtility::CreateGroupOfType(managed::Type::Of(managed::ClassOf<ve::GUILayoutEntry>::Get()).Get()),
                 managed::ManagedException);
    Ref<ve::GUILayoutGroup> scroll =
        ve::GUILayoutUtility::CreateGroupOfType(managed::Type::Of(managed::ClassOf<ve::GUIScrollGroup>::Get()).Get());
    EXPECT_EQ(scroll->GetClass(), managed::ClassOf<ve::GUIScrollGroup>::Get());

    // Without a top level, LayoutToScreen logs a message and returns instead of raising an
    // exception.
    ve::GUILayoutUtility::get_current()->topLevel = nullptr;
    ve::GUILayoutUtility::LayoutToScreen();
    ASSERT_FALSE(logged.empty());
    EXPECT_EQ(logged.back().second, ve::kGUITextLayoutNoTopLevel);
    // A group is put back so that the Space call below fails because it is outside a GUI pass and
    // not because the top level is null.
    ve::GUILayoutUtility::get_current()->topLevel = ve::GUILayoutGroup::Create();

    // Outside a GUI pass the layout calls raise the GUI check.
    EXPECT_THROW(ve::GUILayout::Space(4), managed::ManagedException);
}

TEST_F(GUILayoutApiTest, AScrollViewLaysItsContentOutAndScrollsWideContent)
{
    Ref<ve::GUIScrollGroup> group;
    RunLayout(kLayoutRepaint,
              [&]
              {
                  guitest::UseSkin(nullptr);
                  // The area settles the room at 200 by 100, so the content's 500 cannot widen the
                  // scroll view.
                  ve::GUILayout::BeginArea(ve::Rect(0, 0, 200, 100));
                  ve::GUILayout::BeginScrollView(ve::Vector2(0, 0), nullptr);
                  // Taken while the view is open, when the top level is the scroll group itself.
                  // The second pass assigns it again, so the checks look at the group that has
                  // been laid out.
                  group = managed::As<ve::GUIScrollGroup>(Top().Get());
                  ve::GUILayoutUtility::GetRectForRange(500, 500, 20, 20, ve::GUIStyle::get_none().Get(), nullptr);
                  ve::GUILayout::EndScrollView();
                  ve::GUILayout::EndArea();
              });
    ASSERT_TRUE(group);
    EXPECT_TRUE(group->needsHorizontalScrollbar);
    EXPECT_EQ(group->rect.get_width(), 200.0f);
    EXPECT_EQ(group->clientWidth, 500.0f);
    EXPECT_TRUE(lastException.empty()) << lastException;
}
TEST_F(GUILayoutApiTest, AHorizontalGroupDrawsABoxUnlessBothItsStyleAndContentAreEmpty)
{
    // A box takes a control id in every event: the ids around the group show
    // whether one was drawn.
    Ref<ve::GUIContent> text = ve::GUIContent::Create(managed::String::Create("x").Get());
    Ref<ve::GUIStyle> boxed = LayoutStyle(0, 2);
    struct Case
    {
        const char* name;
        ve::GUIContent* content;
        ve::GUIStyle* style;
        bool box;
    };
    // The cases hold raw pointers, so text and boxed must stay alive in the Refs above until the
    // last case has run.
    const Case cases[] = {
        {"empty", ve::GUIContent::get_none().Get(), ve::GUIStyle::get_none().Get(), false},
        {"content", text.Get(), ve::GUIStyle::get_none().Get(), true},
        {"style", ve::GUIContent::get_none().Get(), boxed.Get(), true},
    };
    std::vector<std::vector<int32_t>> ids;
    for (const Case& c : cases)
    {
        std::vector<int32_t> seen;
        for (int32_t type : {kLayoutMouseDown, kLayoutRepaint})
            RunLayout(type,
                      [&]
                      {
                          guitest::UseSkin(nullptr);
                          const int32_t before = ve::GUIUtility::GetControlID(ve::FocusType::Passive);
                          ve::GUILayout::BeginHorizontal(c.content, c.style, nullptr);
                          ve::GUILayout::EndHorizontal();
                          // Ids are handed out in sequence, so the difference less 1 is the number
                          // taken between the two calls: 5 and then 6 gives 0, while 5 and then 7
                          // gives 1.
                          seen.push_back(ve::GUIUtility::GetControlID(ve::FocusType::Passive) - before - 1);
                      });
        // Two event types, each with a Layout pass before it, make four calls. The values stand in
        // the order Layout, MouseDown, Layout, Repaint.
        ASSERT_EQ(seen.size(), 4u) << c.name;
        ids.push_back(seen);
    }
    for (size_t i = 0; i < ids.size(); ++i)
        for (size_t e = 0; e < 4; ++e)
            EXPECT_EQ(ids[i][e] > 0, cases[i].box) << cases[i].name << " event " << e << ": " << ids[i][e];
}
// The drawing hook below captures nothing, so what it records has to leave through these two
// variables.
ve::Rect s_BoxDrawnAt;
int s_BoxDraws = 0;

TEST_F(GUILayoutApiTest, AHorizontalGroupsBoxIsDrawnAtTheGroupsRect)
{
    Seam<ScriptingDrawingServices>::ScopedOverride drawing;
    // The counter is static and would keep its value if the test ran again in the same process.
    s_BoxDraws = 0;
    ScriptingDrawingServices recording;
    recording.drawTexture = [](const DrawTextureArguments& arguments, ColorRGBA32)
    {
        ++s_BoxDraws;
        const Rectf& rect = arguments.screenRect;
        s_BoxDrawnAt = ve::Rect(rect.x, rect.y, rect.width, rect.height);
    };
    drawing.Install(recording);
    Texture2D* background = CreateObjectFromCode<Texture2D>();
    m_Made.push_back(background->GetInstanceID());
    Ref<ve::GUIStyle> boxed = LayoutStyle(0, 2);
    LayoutNative(boxed.Get()).m_Normal.m_Background = background;
    ve::Rect groupRect;
    RunLayout(kLayoutRepaint,
              [&]
              {
                  guitest::UseSkin(nullptr);
                  // Moves the group 5 points down from the origin, so that a box drawn at the top
                  // left corner by mistake would not match.
                  ve::GUILayout::Space(5);
                  ve::GUILayout::BeginHorizontal(ve::GUIContent::get_none().Get(), boxed.Get(), nullptr);
                  ve::GUILayout::Space(30);
                  ve::GUILayout::EndHorizontal();
                  // Entry 0 is the space and entry 1 is the group. The replay assigns the rect
                  // last, when the layout is settled.
                  groupRect = Top()->entries->GetItem(1)->rect;
              });
    EXPECT_TRUE(lastException.empty()) << lastException;
    // The callback runs twice, but the background reaches the texture hook only once.
    ASSERT_EQ(s_BoxDraws, 1);
    ExpectLayoutRect(s_BoxDrawnAt, groupRect.get_x(), groupRect.get_y(), groupRect.get_width(), groupRect.get_height(), "the box");
    EXPECT_EQ(groupRect.get_y(), 5.0f);
    // A space inside a row has width but no height, which leaves 2 points of padding above and 2
    // below.
    EXPECT_EQ(groupRect.get_height(), 4.0f) << "the padding around a row that is 0 high";
}
} // namespace
