/*
 * Drives the GUI windows through layout, input and repaint passes and checks their order, focus,
 * modality, dragging and hold on script functions. The fixture swaps the service that calls window
 * functions for Record, which notes the window and event and then runs the test's own m_InWindow,
 * if set. A pass runs the window step first, then the window calls of the behaviours, then
 * ProcessWindows. Tests begin with Layout, because Input and Repaint use the window state without
 * checking that it exists.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Modules/IMGUI/GUIWindows.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Misc/InputEventData.h"

namespace
{
// Handles for window functions that are only held, never called.
class TestHandles final : public IScriptingObjectHandles
{
public:
    // Counts before returning, so the first handle is 1 and not 0.
    uint32_t NewHandle(ScriptingObjectPtr, bool) override { return ++made; }
    void FreeHandle(uint32_t) override { ++freed; }
    void ClearCachedPtr(ScriptingObjectPtr) override {}
    uint32_t made = 0;
    uint32_t freed = 0;
};

struct WindowCall
{
    int32_t id;
    int64_t eventType;
};

// One display's GUI state with windows whose functions are written down
// (and may run the test's own code) instead of calling managed code.
class GUIWindowsTest : public testing::Test
{
    Seam<GUIWindowFunctionServices>::ScopedOverride m_FunctionSeam;
    Seam<IScriptingObjectHandles>::ScopedOverride m_HandlesSeam;

protected:
    GUIWindowsTest() : m_State(0, m_Global)
    {
        m_HandlesSeam.Install(&m_Handles);
        m_State.SetEvent(&m_Event);
        // The service is a plain function pointer that carries no object, so Record finds the
        // running test through this static. It is set before Record is installed.
        s_Test = this;
        m_FunctionSeam->call = &Record;
    }
    ~GUIWindowsTest() override
    {
        // Done in the destructor's body, while the seams and m_Handles still exist; the members
        // are destroyed only after it. The pointer is then cleared so that m_State does not keep a
        // freed state.
        DestroyGUIWindowState(m_State.m_WindowState);
        m_State.m_WindowState = nullptr;
        s_Test = nullptr;
    }

    static void Record(GUIWindow& window, GUIState& state)
    {
        s_Test->m_Calls.push_back({window.id, state.GetEvent().type});
        if (s_Test->m_InWindow)
            s_Test->m_InWindow(window);
    }

    struct Called
    {
        int32_t id;
        Rectf rect;
        bool modal = false;
    };
    // One Layout pass in which the behaviours call these windows.
    std::vector<Rectf> Layout(const std::vector<Called>& windows)
    {
        m_Event.type = kGUIEventLayout;
        // Read once for the whole pass: a modal window that first appears in this pass must not
        // change what ProcessWindows is told.
        const bool ignoreModal = !HasModal();
        // Before the first window call there may be no window state yet.
        if (Windows() != nullptr)
            Windows()->DoWindowForEvent(m_State, true, ignoreModal);
        // One rect for each call, in call order, so a test can index the result by its own list.
        std::vector<Rectf> rects;
        for (const Called& called : windows)
            rects.push_back(DoGUIWindow(m_State, called.id, 0, called.rect, m_Function, m_Title, nullptr, nullptr, false, called.modal));
        Windows()->ProcessWindows(m_State, ignoreModal);
        return rects;
    }
    // The window step before the behaviours for one input event; answers
    // the event type the behaviours then see.
    int64_t Input(int64_t type, float x, float y)
    {
        m_Event.type = type;
        m_Event.mousePosition[0] = x;
        m_Event.mousePosition[1] = y;
        Windows()->DoWindowForEvent(m_State, true, !HasModal());
        // The window step may rewrite the event, for example to Ignore under a modal window.
        return m_Event.type;
    }
    void Repaint()
    {
        m_Event.type = kGUIEventRepaint;
        Windows()->DoWindowForEvent(m_State, true, !HasModal());
        Windows()->ProcessWindows(m_State, !HasModal());
    }
    GUIWindowState* Windows() const { return m_State.m_WindowState; }
    bool HasModal() const { return Windows() != nullptr && Windows()->modalWindow != nullptr; }
    std::vector<int32_t> CalledIDs() const
    {
        std::vector<int32_t> ids;
        for (const WindowCall& call : m_Calls)
            ids.push_back(call.id);
        return ids;
    }

    static inline GUIWindowsTest* s_Test = nullptr;
    GUIGlobalState m_Global;
    GUIState m_State;
    InputEventData m_Event{0};
    TestHandles m_Handles;
    // A made-up address that only has to be non-null; neither TestHandles nor Record follows it.
    ScriptingObjectPtr m_Function = reinterpret_cast<ScriptingObjectPtr>(uintptr_t(0x3000));
    GUIContent m_Title;
    std::vector<WindowCall> m_Calls;
    std::function<void(GUIWindow&)> m_InWindow;
};

TEST_F(GUIWindowsTest, AWindowCallInsideAWindowFunctionIsRefused)
{
    LogCapture log;
    // Starts out non-zero so that the empty rect of a refused call can be told apart from no call.
    Rectf inner(1, 1, 1, 1);
    m_InWindow = [&](GUIWindow&) { inner = DoGUIWindow(m_State, 9, 0, Rectf(5, 5, 5, 5), m_Function, m_Title, nullptr, nullptr, false); };
    Layout({{1, Rectf(0, 0, 100, 100)}});
    EXPECT_EQ(inner.x, 0.0f);
    EXPECT_EQ(inner.width, 0.0f);
    EXPECT_EQ(Windows()->FindWindow(9), nullptr);
    EXPECT_EQ(log.Messages(),
              (std::vector<std::string>{"GUI Error: You called GUI.Window inside a another window's function. Ensure to call it in a OnGUI code path."}));
}

TEST_F(GUIWindowsTest, ClicksBringWindowsToTheFrontAndFocusThem)
{
    // The windows overlap from 50 to 100 on both axes: (10, 10) hits only window 1, (140, 140)
    // only window 2 and (75, 75) both.
    Layout({{1, Rectf(0, 0, 100, 100)}, {2, Rectf(50, 50, 100, 100)}});
    Input(kGUIEventMouseDown, 10, 10);
    EXPECT_EQ(Windows()->focusedWindow, 1);
    // Depth 0 is the front; bringing one window there pushes the other back to 1.
    EXPECT_EQ(Windows()->FindWindow(1)->depth, 0);
    Input(kGUIEventMouseDown, 140, 140);
    EXPECT_EQ(Windows()->focusedWindow, 2);
    EXPECT_EQ(Windows()->FindWindow(2)->depth, 0);
    EXPECT_EQ(Windows()->FindWindow(1)->depth, 1);

    // The front window gets the click where both lie, and is drawn last.
    m_Calls.clear();
    Input(kGUIEventMouseDown, 75, 75);
    EXPECT_EQ(CalledIDs(), (std::vector<int32_t>{2}));
    Layout({{1, Rectf(0, 0, 100, 100)}, {2, Rectf(50, 50, 100, 100)}});
    m_Calls.clear();
    Repaint();
    EXPECT_EQ(CalledIDs(), (std::vector<int32_t>{1, 2}));

    // A click outside both windows takes the focus from them; -1 means no window.
    Input(kGUIEventMouseDown, 300, 300);
    EXPECT_EQ(Windows()->focusedWindow, -1);
}

TEST_F(GUIWindowsTest, AWindowNotCalledInALayoutPassGoesWithItsFocus)
{
    Layout({{1, Rectf(0, 0, 100, 100)}, {2, Rectf(200, 0, 100, 100)}});
    Input(kGUIEventMouseDown, 10, 10);
    ASSERT_EQ(Windows()->focusedWindow, 1);
    // Window 1 is left out of this pass, which is how a window closes. The focus goes to none and
    // does not pass on to window 2.
    Layout({{2, Rectf(200, 0, 100, 100)}});
    EXPECT_EQ(Windows()->FindWindow(1), nullptr);
    EXPECT_EQ(Windows()->windows.size(), 1u);
    EXPECT_EQ(Windows()->focusedWindow, -1);
}

TEST_F(GUIWindowsTest, AMovedWindowKeepsItsRectForOneCall)
{
    Layout({{1, Rectf(0, 0, 100, 100)}});
    // The moved rect wins over the one the caller passes, but only in the next call: x is 30 once
    // and then the caller's 0 again.
    Windows()->MoveWindow(1, Rectf(30, 40, 100, 100));
    EXPECT_EQ(Layout({{1, Rectf(0, 0, 100, 100)}})[0].x, 30.0f);
    EXPECT_EQ(Layout({{1, Rectf(0, 0, 100, 100)}})[0].x, 0.0f);
    EXPECT_EQ(Windows()->GetWindowRect(1).x, 0.0f);
    // An unknown id answers with an empty rect.
    EXPECT_EQ(Windows()->GetWindowRect(7).width, 0.0f);
}

TEST_F(GUIWindowsTest, AModalWindowTakesTheClicksAndTurnsOthersToIgnore)
{
    Layout({{1, Rectf(0, 0, 100, 100)}, {2, Rectf(200, 0, 100, 100), true}});
    ASSERT_NE(Windows()->modalWindow, nullptr);
    // The modal window is kept apart from the list, so only window 1 is counted.
    EXPECT_EQ(Windows()->windows.size(), 1u);
    m_Calls.clear();
    // The point lies in window 1 and outside the modal window 2, yet window 2 gets the click and
    // the behaviours see Ignore.
    EXPECT_EQ(Input(kGUIEventMouseDown, 10, 10), kGUIEventIgnore);
    EXPECT_EQ(CalledIDs(), (std::vector<int32_t>{2}));
    EXPECT_EQ(Windows()->focusedWindow, 2);

    LogCapture log;
    // Window 2 already holds the modal place. Asking for it again with the new window 3 and the
    // ordinary window 1 gives the two messages below, and window 3 is not created.
    Layout({{1, Rectf(0, 0, 100, 100)}, {2, Rectf(200, 0, 100, 100), true}, {3, Rectf(0, 0, 9, 9), true}, {1, Rectf(0, 0, 100, 100), true}});
    EXPECT_EQ(Windows()->FindWindow(3), nullptr);
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"You cannot show two modal windows at once",
                                                        "Attempting to show modal windows at once; the newer windows will not be modal"}));
    ASSERT_FALSE(log.Records().empty());
    EXPECT_EQ(log.Records()[0].file, "./Modules/IMGUI/GUIWindows.cpp");
}

TEST_F(GUIWindowsTest, DraggingAScaledWindowMovesItInItsOwnCoordinates)
{
    Matrix4x4f scale = Matrix4x4f::identity;
    scale.Get(0, 0) = 2.0f;
    scale.Get(1, 1) = 2.0f;
    // With a scale of 2 the mouse position is halved: the press at (40, 40) is (20, 20) in the
    // window's coordinates, inside the rect from 10 to 60.
    m_State.m_CanvasGUIState.clipState.SetMatrix(m_Event, scale);
    m_InWindow = [&](GUIWindow& window) { Windows()->DragWindow(m_State, Rectf(0, 0, window.rect.width, window.rect.height)); };
    Layout({{1, Rectf(10, 10, 50, 50)}});
    Input(kGUIEventMouseDown, 40, 40);
    ASSERT_EQ(Windows()->focusedWindow, 1);
    // The press takes the hot control, which the window holds until the mouse button goes up.
    ASSERT_NE(m_State.GetHotControl(), 0);
    Input(kGUIEventMouseDrag, 60, 50);
    // The drag from (40, 40) to (60, 50) is (20, 10) on screen and (10, 5) after scaling, so the
    // window goes from (10, 10) to (20, 15) and keeps its size.
    const Rectf rect = Windows()->GetWindowRect(1);
    EXPECT_FLOAT_EQ(rect.x, 20.0f);
    EXPECT_FLOAT_EQ(rect.y, 15.0f);
    EXPECT_FLOAT_EQ(rect.width, 50.0f);
    Input(kGUIEventMouseUp, 60, 50);
    EXPECT_EQ(m_State.GetHotControl(), 0);
    // The drag's rect holds over the next call.
    EXPECT_FLOAT_EQ(Layout({{1, Rectf(10, 10, 50, 50)}})[0].x, 20.0f);

    LogCapture log;
    // Called here outside any window function, so it only logs its error.
    Windows()->DragWindow(m_State, Rectf(0, 0, 1, 1));
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Dragwindow can only be called within a window callback"}));
}

TEST_F(GUIWindowsTest, ScriptReferencesGoAfterEveryPassButLayout)
{
    Layout({{1, Rectf(0, 0, 100, 100)}});
    // The function must outlive the layout pass, because the input or repaint that follows calls
    // it.
    EXPECT_TRUE(Windows()->FindWindow(1)->function.HasTarget());
    Repaint();
    EXPECT_FALSE(Windows()->FindWindow(1)->function.HasTarget());
    // Without its function the window step passes it by.
    m_Calls.clear();
    // The point is inside window 1, so only the missing function keeps the call from happening.
    Input(kGUIEventMouseDown, 10, 10);
    EXPECT_TRUE(m_Calls.empty());
}
} // namespace
