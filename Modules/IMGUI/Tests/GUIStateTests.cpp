/*
 * Runs GUIState through whole OnGUI passes without a window, and checks the ids, focus data and
 * event types that come back. A pass sets the type of a shared event, attaches a ControlIDList
 * with BeginOnGUI, asks for ids with GetControlID and detaches the list with EndOnGUI. The list
 * and the global id counter outlive a pass, so what a later pass expects depends on the ones
 * before it in the same test. Further tests hand-build lists for CycleKeyboardControl, push a clip
 * rect to test event filtering, and move a display's focus data in and out of a state.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Modules/IMGUI/GUIState.h"
#include "Runtime/Misc/InputEventData.h"

namespace
{
// Members are constructed in declaration order, so m_Global has to stay declared before m_State,
// whose constructor receives it. The constructor body runs once all members exist, which is why it
// can hand out the address of m_Event although that is declared later.
class GUIStateTest : public testing::Test
{
protected:
    GUIStateTest() : m_State(0, m_Global) { m_State.SetEvent(&m_Event); }

    // One OnGUI call of code asking for ids with these hints (focus type 1).
    std::vector<int32_t> Pass(int64_t type, const std::vector<int32_t>& hints, int32_t focusType = 1)
    {
        // The state holds a pointer to m_Event, so writing the type here is enough for the calls
        // below to see it.
        m_Event.type = type;
        m_State.BeginOnGUI(&m_List);
        std::vector<int32_t> ids;
        for (int32_t hint : hints)
            ids.push_back(m_State.GetControlID(hint, focusType, Rectf(0, 0, 0, 0), false));
        m_State.EndOnGUI();
        return ids;
    }

    GUIGlobalState m_Global;
    GUIState m_State;
    InputEventData m_Event{0};
    ControlIDList m_List;
};

// An id belongs to a list entry, and an entry is found again by scanning forward for its hint from
// the last match. All passes work on the same m_List.
TEST_F(GUIStateTest, ControlIDsStayStableAcrossPassesWhileTheCodeAsksInOrder)
{
    EXPECT_EQ(Pass(kGUIEventLayout, {1, 2, 3}), (std::vector<int32_t>{1, 2, 3}));
    struct Case
    {
        int64_t type;
        std::vector<int32_t> hints;
        std::vector<int32_t> ids;
    };
    // The order of the cases matters, as each starts from the entries the previous ones left. With
    // entries for hints 1, 2, 3, asking {3, 1} matches the third entry first; nothing lies behind
    // it, so hint 1 gets a fourth entry with id 4. The MouseDown pass then finds both again.
    const Case cases[] = {
        {kGUIEventRepaint, {1, 2, 3}, {1, 2, 3}},
        // The control of hint 2 stops asking: its entry stays and is skipped.
        {kGUIEventLayout, {1, 3}, {1, 3}},
        {kGUIEventRepaint, {1, 2, 3}, {1, 2, 3}},
        // The scan never wraps: hint 1 after hint 3 is a new control.
        {kGUIEventLayout, {3, 1}, {3, 4}},
        {kGUIEventMouseDown, {3, 1}, {3, 4}},
        // A used event gives -1 and leaves the entries alone.
        {kGUIEventUsed, {1, 2}, {-1, -1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Pass(c.type, c.hints), c.ids) << c.type;
    // Only hint 1 was ever added a second time, hence four entries. The keyboard range spans 1 to
    // 4 although the last pass that got real ids asked only for 3 and 4, so it is not narrowed to
    // the controls of one pass.
    EXPECT_EQ(m_List.entries.size(), 4u);
    EXPECT_EQ(m_List.firstKeyboardID, 1);
    EXPECT_EQ(m_List.lastKeyboardID, 4);
}

TEST_F(GUIStateTest, IdsOutsideOnGUIComeFromTheGlobalCounterAndAreNeverMatched)
{
    // No list is attached before BeginOnGUI, so there is nothing to match against: the same hint 7
    // takes a fresh number each time, 1 and then 2. The pass below starts with an empty list and
    // draws 3 from the same counter, which leaves 4 as the next id to hand out.
    EXPECT_EQ(m_State.GetControlID(7, 1, Rectf(0, 0, 0, 0), false), 1);
    EXPECT_EQ(m_State.GetControlID(7, 1, Rectf(0, 0, 0, 0), false), 2);
    EXPECT_EQ(Pass(kGUIEventLayout, {7}), (std::vector<int32_t>{3}));
    EXPECT_EQ(m_Global.nextControlID, 4);
}

// The Layout pass creates the entries, and the KeyDown pass must repeat the same hints in the same
// order to get the same ids back. Focus types 1 and 3 count as focusable here, type 0 does not.
TEST_F(GUIStateTest, AKeyDownPassFindsTheFocusableControlsAroundTheKeyboardControl)
{
    m_Event.type = kGUIEventLayout;
    m_State.BeginOnGUI(&m_List);
    const int32_t a = m_State.GetControlID(1, 1, Rectf(0, 0, 0, 0), false);
    const int32_t passive = m_State.GetControlID(2, 0, Rectf(0, 0, 0, 0), false);
    const int32_t b = m_State.GetControlID(3, 3, Rectf(0, 0, 0, 0), false);
    const int32_t c = m_State.GetControlID(4, 1, Rectf(0, 0, 0, 0), false);
    m_State.EndOnGUI();

    // With b as the keyboard control, its neighbours are a and c: the passive control between a
    // and b is passed over, so the previous focusable one is a and not passive.
    m_State.SetKeyboardControl(b);
    m_Event.type = kGUIEventKeyDown;
    m_State.BeginOnGUI(&m_List);
    m_State.GetControlID(1, 1, Rectf(0, 0, 0, 0), false);
    m_State.GetControlID(2, 0, Rectf(0, 0, 0, 0), false);
    m_State.GetControlID(3, 3, Rectf(0, 0, 0, 0), false);
    m_State.GetControlID(4, 1, Rectf(0, 0, 0, 0), false);
    // These fields are read while the pass is still open, after the last control has asked for its
    // id.
    EXPECT_EQ(m_List.firstFocusable, a);
    EXPECT_EQ(m_List.previousFocusable, a);
    EXPECT_TRUE(m_List.hasKeyboardControl);
    EXPECT_EQ(m_List.nextFocusable, c);
    EXPECT_EQ(m_List.lastFocusable, c);
    EXPECT_EQ(m_List.tabState, ControlIDList::kNextFocusableFound);
    m_State.EndOnGUI();

    // A non-focusable keyboard control counts as found; a disabled GUI
    // tracks nothing.
    m_State.SetKeyboardControl(passive);
    m_Event.type = kGUIEventKeyDown;
    m_State.BeginOnGUI(&m_List);
    m_State.GetControlID(1, 1, Rectf(0, 0, 0, 0), false);
    m_State.GetControlID(2, 0, Rectf(0, 0, 0, 0), false);
    EXPECT_TRUE(m_List.hasKeyboardControl);
    m_State.EndOnGUI();
    m_State.BeginOnGUI(&m_List);
    // BeginOnGUI sets m_Enabled back to 1, so the GUI can only be disabled after it. The first
    // KeyDown pass had a in firstFocusable, so the -1 below also shows that the value does not
    // carry over into a new pass.
    m_State.m_Enabled = 0;
    m_State.GetControlID(1, 1, Rectf(0, 0, 0, 0), false);
    EXPECT_EQ(m_List.firstFocusable, -1);
    m_State.EndOnGUI();
}

// The rect of -1s marks an entry that has no rect yet. During Layout the final positions are not
// known, so the rect passed in is not stored.
TEST_F(GUIStateTest, TheRectOfAFocusableControlIsKeptOutsideLayout)
{
    const Rectf rect(1, 2, 3, 4);
    const Rectf unset(-1, -1, -1, -1);
    m_State.BeginOnGUI(&m_List);
    m_Event.type = kGUIEventLayout;
    m_State.GetControlID(1, 1, rect, true);
    EXPECT_EQ(m_List.entries[0].rect, unset);
    m_State.BeginOnGUI(&m_List);
    m_Event.type = kGUIEventRepaint;
    m_State.GetControlID(1, 1, rect, true);
    // Hint 2 asks with focus type 0, so its entry keeps the unset rect even in a Repaint pass.
    m_State.GetControlID(2, 0, rect, true);
    EXPECT_EQ(m_List.entries[0].rect, rect);
    EXPECT_EQ(m_List.entries[1].rect, unset);
    m_State.EndOnGUI();
}

// The map is keyed by name, so giving a known id a new name must also drop the old key; otherwise
// "first" would still lead to the control and the size would be 2.
TEST_F(GUIStateTest, ANamedControlIsRecordedUnderItsLatestName)
{
    m_Event.type = kGUIEventLayout;
    m_State.BeginOnGUI(&m_List);
    m_State.SetNameOfNextControl("first");
    const int32_t id = m_State.GetControlID(1, 1, Rectf(0, 0, 0, 0), false);
    m_State.EndOnGUI();
    m_State.BeginOnGUI(&m_List);
    m_State.SetNameOfNextControl("second");
    EXPECT_EQ(m_State.GetControlID(1, 1, Rectf(0, 0, 0, 0), false), id);
    m_State.EndOnGUI();
    ASSERT_EQ(m_State.m_NamedControls.size(), 1u);
    EXPECT_EQ(m_State.m_NamedControls.begin()->first, "second");
    EXPECT_EQ(m_State.m_NamedControls.begin()->second.controlID, id);
    EXPECT_EQ(m_State.m_NamedControls.begin()->second.windowID, -1);
    // GetControlID uses up the pending name, so it cannot stick to the control after this one.
    EXPECT_EQ(m_State.m_NextControlName, nullptr);
}

TEST_F(GUIStateTest, BeginOnGUIResetsTheDrawingStateAndCountsTheDepth)
{
    // Colour, enabled flag and depth get values other than their defaults first, so that the
    // checks below can tell a reset from a value that was never touched. m_OnGUIDepth is a
    // separate counter: BeginOnGUI raises it and EndOnGUI lowers it.
    m_State.m_Color = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f);
    m_State.m_Enabled = 0;
    m_State.m_Depth = 4;
    m_State.BeginOnGUI(&m_List);
    EXPECT_EQ(m_State.m_Color.r, 1.0f);
    EXPECT_EQ(m_State.m_Enabled, 1);
    EXPECT_EQ(m_State.m_Depth, 1);
    EXPECT_EQ(m_State.m_OnGUIDepth, 1);
    EXPECT_EQ(m_State.m_ControlIDs, &m_List);
    m_State.EndOnGUI();
    EXPECT_EQ(m_State.m_OnGUIDepth, 0);
    EXPECT_EQ(m_State.m_ControlIDs, nullptr);
}

// Both -1 and 0 can be used to say that no control has the keyboard, but only 0 is ever read back
// after setting -1.
TEST_F(GUIStateTest, KeyboardControlMinusOneIsStoredAsNone)
{
    m_State.SetKeyboardControl(5);
    EXPECT_EQ(m_State.GetKeyboardControl(), 5);
    m_State.SetKeyboardControl(-1);
    EXPECT_EQ(m_State.GetKeyboardControl(), 0);
}

// CycleKeyboardControl first uses the neighbour recorded in the list that has the keyboard
// control. If that is -1 it moves on to the next list with a focusable control, entering it at its
// first control for Tab and at its last for shift+Tab.
TEST(CycleKeyboardControlTest, TabAndShiftTabWalkTheListsCyclically)
{
    // Three lists as a KeyDown pass leaves them; the middle one has none.
    ControlIDList first, empty, last;
    first.firstFocusable = 1;
    first.lastFocusable = 2;
    last.firstFocusable = 5;
    last.lastFocusable = 6;
    ControlIDList* lists[] = {&first, &empty, &last};

    struct Case
    {
        const char* what;
        ControlIDList* current;
        int32_t previous;
        int32_t next;
        bool forward;
        int32_t expected;
    };
    // For example, Tab from the last control of the first list finds next at -1, passes the empty
    // list and lands on 5, the first control of the last list. With no current list, Tab starts at
    // 1 and shift+Tab at 6.
    const Case cases[] = {
        {"no keyboard control, Tab", nullptr, -1, -1, true, 1},
        {"no keyboard control, shift+Tab", nullptr, -1, -1, false, 6},
        {"inside a list, Tab", &first, 1, 2, true, 2},
        {"inside a list, shift+Tab", &first, 1, 2, false, 1},
        {"last of the first list, Tab skips the empty list", &first, 1, -1, true, 5},
        {"last of the last list, Tab wraps", &last, 5, -1, true, 1},
        {"first of the first list, shift+Tab wraps", &first, -1, 2, false, 6},
        {"first of the last list, shift+Tab skips back", &last, -1, 6, false, 2},
    };
    for (const Case& c : cases)
    {
        // Every list is rewritten for each case, so exactly the current one claims the keyboard
        // control and no neighbours linger from the case before.
        for (ControlIDList* list : lists)
        {
            list->hasKeyboardControl = list == c.current;
            list->previousFocusable = list == c.current ? c.previous : -1;
            list->nextFocusable = list == c.current ? c.next : -1;
        }
        EXPECT_EQ(CycleKeyboardControl(lists, 3, c.forward), c.expected) << c.what;
    }

    // With nothing focusable in any list, or with a count of 0, the search has to end and answer
    // 0, the value for no keyboard control.
    ControlIDList none;
    ControlIDList* nothing[] = {&none, &empty};
    EXPECT_EQ(CycleKeyboardControl(nothing, 2, true), 0);
    EXPECT_EQ(CycleKeyboardControl(nothing, 2, false), 0);
    EXPECT_EQ(CycleKeyboardControl(nothing, 0, true), 0);
}

// Three groups show in the table: presses, releases and drops need the mouse inside the clip,
// drags and keys only need an enabled GUI, and Repaint, Layout and Used pass in every case.
TEST_F(GUIStateTest, TheEventTypeDependsOnEnabledAndTheMouseBeingInsideTheClip)
{
    InputEventData& event = m_Event;
    GUIClipState& clip = m_State.m_CanvasGUIState.clipState;
    struct Case
    {
        int64_t type;
        int32_t enabledInside;
        int32_t enabledOutside;
        int32_t disabled;
    };
    const Case cases[] = {
        {kGUIEventMouseDown, kGUIEventMouseDown, kGUIEventIgnore, kGUIEventIgnore},
        {kGUIEventMouseUp, kGUIEventMouseUp, kGUIEventIgnore, kGUIEventIgnore},
        {kGUIEventMouseDrag, kGUIEventMouseDrag, kGUIEventMouseDrag, kGUIEventIgnore},
        {kGUIEventKeyDown, kGUIEventKeyDown, kGUIEventKeyDown, kGUIEventIgnore},
        {kGUIEventDragPerform, kGUIEventDragPerform, kGUIEventIgnore, kGUIEventIgnore},
        {16, 16, kGUIEventIgnore, kGUIEventIgnore},
        {kGUIEventRepaint, kGUIEventRepaint, kGUIEventRepaint, kGUIEventRepaint},
        {kGUIEventLayout, kGUIEventLayout, kGUIEventLayout, kGUIEventLayout},
        {kGUIEventUsed, kGUIEventUsed, kGUIEventUsed, kGUIEventUsed},
    };
    for (const Case& c : cases)
    {
        // Inside the clip (20, 20, 10, 10) at (25, 25), outside at (5, 5).
        for (float position : {25.0f, 5.0f})
        {
            // Type and position are written before the clip state receives the event. Pop takes
            // the clip off at the end of each round, so the pushed rects do not nest.
            event.type = c.type;
            event.mousePosition[0] = position;
            event.mousePosition[1] = position;
            clip.BeginOnGUI(event);
            clip.Push(event, Rectf(20, 20, 10, 10), Vector2f(0, 0), Vector2f(0, 0), false);
            m_State.m_Enabled = 1;
            EXPECT_EQ(m_State.GetEventType(event), position == 25.0f ? c.enabledInside : c.enabledOutside) << c.type << " at " << position;
            m_State.m_Enabled = 0;
            EXPECT_EQ(m_State.GetEventType(event), c.disabled) << c.type;
            clip.Pop(event);
        }
    }
}

TEST_F(GUIStateTest, OutsideTheClipOnlyTheHotControlSeesItsMouseEvents)
{
    InputEventData& event = m_Event;
    GUIClipState& clip = m_State.m_CanvasGUIState.clipState;
    event.mousePosition[0] = 500.0f;
    event.mousePosition[1] = 500.0f;
    event.type = kGUIEventMouseDrag;
    clip.BeginOnGUI(event);
    clip.Push(event, Rectf(0, 0, 10, 10), Vector2f(0, 0), Vector2f(0, 0), false);
    // The table below means nothing if the mouse is inside the clip, so the test stops here in
    // that case.
    ASSERT_FALSE(m_State.IsMouseInsideClip());

    // Control 3 is hot, 4 has the keyboard and 9 is neither, which gives the three columns of the
    // table. Key and scroll events reach both 3 and 4; mouse drags and releases reach 3 alone.
    m_Global.hotControl = 3;
    m_State.SetKeyboardControl(4);
    struct Case
    {
        int64_t type;
        int32_t hot;
        int32_t keyboard;
        int32_t other;
    };
    const Case cases[] = {
        {kGUIEventMouseDrag, kGUIEventMouseDrag, kGUIEventIgnore, kGUIEventIgnore},
        {kGUIEventMouseUp, kGUIEventMouseUp, kGUIEventIgnore, kGUIEventIgnore},
        {kGUIEventKeyDown, kGUIEventKeyDown, kGUIEventKeyDown, kGUIEventIgnore},
        {kGUIEventScrollWheel, kGUIEventScrollWheel, kGUIEventScrollWheel, kGUIEventIgnore},
        {kGUIEventRepaint, kGUIEventRepaint, kGUIEventRepaint, kGUIEventRepaint},
    };
    for (const Case& c : cases)
    {
        event.type = c.type;
        EXPECT_EQ(m_State.GetEventTypeForControl(event, 3), c.hot) << c.type;
        EXPECT_EQ(m_State.GetEventTypeForControl(event, 4), c.keyboard) << c.type;
        EXPECT_EQ(m_State.GetEventTypeForControl(event, 9), c.other) << c.type;
    }
    // Disabled, even the hot control is ignored.
    m_State.m_Enabled = 0;
    event.type = kGUIEventMouseUp;
    EXPECT_EQ(m_State.GetEventTypeForControl(event, 3), kGUIEventIgnore);
    // Without a hot control the plain filter applies: a drag outside passes.
    m_State.m_Enabled = 1;
    m_Global.hotControl = 0;
    event.type = kGUIEventMouseDrag;
    EXPECT_EQ(m_State.GetEventTypeForControl(event, 9), kGUIEventMouseDrag);
    clip.Pop(event);
}

// Moving in swaps the display's named controls into the state and sets the state's own map aside;
// moving out undoes this. The two calls belong together, because "held" is only back in the state
// after the second. A stored keyboard control of -1 arrives as 0.
TEST(GUIDisplayStateTest, MovingInAndOutKeepsTheDisplaysFocusAndRestoresASetAsideMap)
{
    GUIGlobalState global;
    GUIState state(0, global);
    state.m_NamedControls["held"] = GUINamedControl{9, -1};
    GUIDisplayState display;
    display.keyboardControl = -1;
    display.showKeyboardFocus = 0;
    display.namedControls["field"] = GUINamedControl{3, 2};

    GUIDisplayStateMoveIn(display, state);
    EXPECT_EQ(state.GetKeyboardControl(), 0);
    EXPECT_EQ(state.m_ShowKeyboardFocus, 0);
    ASSERT_EQ(state.m_NamedControls.size(), 1u);
    EXPECT_EQ(state.m_NamedControls.count("field"), 1u);

    // Changes made between the two calls belong to the display: it leaves with keyboard control 3
    // and with both "field" and "other".
    state.SetKeyboardControl(3);
    state.m_NamedControls["other"] = GUINamedControl{4, -1};
    GUIDisplayStateMoveOut(display, state);
    EXPECT_EQ(display.keyboardControl, 3);
    EXPECT_EQ(display.namedControls.size(), 2u);
    ASSERT_EQ(state.m_NamedControls.size(), 1u);
    EXPECT_EQ(state.m_NamedControls.count("held"), 1u);
}
} // namespace
