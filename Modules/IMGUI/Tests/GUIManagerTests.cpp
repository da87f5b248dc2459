#include <gtest/gtest.h>

#include <list>
#include <set>
#include <string>
#include <vector>

#include "Modules/IMGUI/GUIManager.h"
#include "Modules/IMGUI/GUIWindows.h"
#include "Modules/IMGUI/Public/IMGUIModule.h"
#include "Runtime/BaseClasses/GUIEventManager.h"
#include "Runtime/Graphics/ScreenManager/ScreenManager.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Misc/ModuleRegistration.h"
#include "Runtime/Mono/ScriptComponent/ScriptComponentModules.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"

namespace
{
using Strings = std::vector<std::string>;

Strings s_Calls;
std::set<InstanceID> s_Destroyed;

// A behaviour with "OnGUI" as the manager sees it. Its GUI code runs like a
// script's under the module: it asks for its control ids, sets its depth and
// uses the event types it is told to.
struct OnGUITestBehaviour
{
    std::string name;
    bool usesLayout = true;
    int32_t displayMask = 1;
    int32_t depth = 1;
    InstanceID instanceID = kInstanceIDNone;
    std::set<int64_t> uses;
    // The mouse positions its GUI code saw.
    std::vector<std::pair<float, float>> mouse;
    // Hints of focusable controls it asks ids for.
    std::vector<int32_t> focusable;
    // Destroys the behaviour of this id when it sees a KeyDown.
    InstanceID destroysOnKeyDown = kInstanceIDNone;
    ControlIDList controlIDs;
    ListNode<MonoBehaviour> node;

    // The manager only hands the pointer back to the functions below.
    MonoBehaviour* AsBehaviour() { return reinterpret_cast<MonoBehaviour*>(this); }
    static OnGUITestBehaviour& Of(MonoBehaviour& behaviour) { return *reinterpret_cast<OnGUITestBehaviour*>(&behaviour); }
};

bool CallOnGUITestBehaviour(MonoBehaviour& behaviour, int32_t useLayout, int32_t skinMode, int32_t displayIndex)
{
    OnGUITestBehaviour& test = OnGUITestBehaviour::Of(behaviour);
    GUIState& state = *GetGUIState(displayIndex);
    InputEventData& event = state.GetEvent();
    s_Calls.push_back(test.name + ":" + std::to_string(event.type) + (useLayout != 0 ? "" : " direct") +
                      (skinMode != 0 ? " skin" : ""));
    test.mouse.emplace_back(event.mousePosition[0], event.mousePosition[1]);
    state.BeginOnGUI(&test.controlIDs);
    for (int32_t hint : test.focusable)
        state.GetControlID(hint, 1, Rectf(0, 0, 0, 0), false);
    state.m_Depth = test.depth;
    if (event.type == kGUIEventKeyDown && test.destroysOnKeyDown != kInstanceIDNone)
        s_Destroyed.insert(test.destroysOnKeyDown);
    if (test.uses.count(event.type) != 0)
        event.type = kGUIEventUsed;
    state.EndOnGUI();
    return event.type == kGUIEventUsed;
}

const GUIBehaviourAccess kTestAccess = {
    [](MonoBehaviour& b) { return OnGUITestBehaviour::Of(b).displayMask; },
    [](MonoBehaviour& b) { return OnGUITestBehaviour::Of(b).usesLayout; },
    [](MonoBehaviour& b) { return OnGUITestBehaviour::Of(b).instanceID; },
    &CallOnGUITestBehaviour,
    [](MonoBehaviour& b) { return &OnGUITestBehaviour::Of(b).controlIDs; },
    [](InstanceID id) { return s_Destroyed.count(id) == 0; },
};

class GUIManagerTest : public testing::Test
{
    Seam<GUIWindowPasses>::ScopedOverride m_GUIWindowPassesSeam;
    Seam<GUIBehaviourAccess>::ScopedOverride m_GUIBehaviourAccessSeam;

protected:
    void SetUp() override
    {
        s_Calls.clear();
        s_Destroyed.clear();
        {
            // The record's first fill, on the process's first GUI pass,
            // reports each managed method the tests lack once; done here, no
            // test's log depends on which tests ran before it.
            LogCapture quiet;
            GetIMGUIScriptingClasses();
        }
        CreateGUIManager();
        CreateGUIStates();
        m_GUIBehaviourAccessSeam.Install(kTestAccess);
        GetGUIEventManager().Clear();
    }
    void TearDown() override
    {
        m_GUIWindowPassesSeam.Install(GUIWindowPasses());
        GetGUIEventManager().Clear();
        DestroyGUIStates();
        DestroyGUIManager();
    }

    GUIManager& Manager() { return *GetGUIManagerIfExists(); }
    OnGUITestBehaviour& Add(const std::string& name, int32_t depth = 1, bool usesLayout = true)
    {
        m_Behaviours.emplace_back();
        OnGUITestBehaviour& behaviour = m_Behaviours.back();
        behaviour.name = name;
        behaviour.depth = depth;
        behaviour.usesLayout = usesLayout;
        behaviour.node.SetData(behaviour.AsBehaviour());
        Manager().AddBehaviour(behaviour.node);
        return behaviour;
    }
    static InputEventData Event(int64_t type, int32_t display = 0)
    {
        InputEventData event(display);
        event.type = type;
        return event;
    }
    int64_t Send(int64_t type, int32_t display = 0, bool isInput = true)
    {
        InputEventData event = Event(type, display);
        Manager().DoGUIEvent(event, isInput);
        return event.type;
    }
    // Tab (or shift+Tab) pressed on display 0.
    void Tab(bool shift = false)
    {
        InputEventData event = Event(kGUIEventKeyDown);
        event.character = 9;
        event.modifiers = shift ? 1 : 0;
        Manager().DoGUIEvent(event, true);
    }
    int32_t KeyboardControl() { return Manager().GetDisplayState(0).keyboardControl; }

    // Stable addresses: the list links into each behaviour.
    std::list<OnGUITestBehaviour> m_Behaviours;
};

TEST_F(GUIManagerTest, WithoutBehavioursAnEventPassesThroughUntouched)
{
    EXPECT_EQ(Send(kGUIEventMouseDown), kGUIEventMouseDown);
    EXPECT_FALSE(Manager().GetMouseUsed());
    EXPECT_EQ(GetCurrentGUIDisplayDepth(), 0u);
    EXPECT_EQ(Manager().GetDepthNodeCount(), 0u);
}

TEST_F(GUIManagerTest, BehavioursRunByDepthWithTheWindowsBetweenThem)
{
    Seam<GUIWindowPasses>::ScopedOverride guiWindowPassesSeam;
    Add("front", 0);
    Add("back", 2);
    Add("front2", 0);
    Add("direct", 1, false);
    GUIWindowPasses& windows = *guiWindowPassesSeam;
    windows.doWindowForEvent = [](GUIState&, bool ignoreModal) { s_Calls.push_back(ignoreModal ? "window step" : "modal step"); };
    windows.processWindows = [](GUIState& state, bool) { s_Calls.push_back("windows:" + std::to_string(state.GetEvent().type)); };

    EXPECT_EQ(Send(kGUIEventMouseDown), kGUIEventMouseDown);
    // The behaviour without layout gets the real event at once; the layout
    // pass keeps the registration order; input goes front to back, the
    // windows opened before the first behaviour of depth 1 or more.
    EXPECT_EQ(s_Calls, (Strings{"direct:0 direct", "window step", "front:8", "back:8", "front2:8", "windows:8", "front:0", "front2:0",
                                "window step", "back:0", "windows:0"}));

    s_Calls.clear();
    EXPECT_EQ(Send(kGUIEventRepaint, 0, false), kGUIEventRepaint);
    // Repaint draws back to front: the windows right after the last
    // behaviour of depth 1 or more, the front behaviours over them.
    EXPECT_EQ(s_Calls, (Strings{"direct:7 direct", "window step", "front:8", "back:8", "front2:8", "windows:8", "window step", "back:7",
                                "windows:7", "front2:7", "front:7"}));
    ASSERT_EQ(Manager().GetDepthNodeCount(), 3u);
    std::vector<int32_t> depths;
    for (const GUIDepthNode& node : Manager().GetDepthList())
        depths.push_back(node.depth);
    EXPECT_EQ(depths, (std::vector<int32_t>{0, 0, 2}));
}

TEST_F(GUIManagerTest, AModalWindowOpensTheWindowPassBeforeTheFirstBehaviour)
{
    Seam<GUIWindowPasses>::ScopedOverride guiWindowPassesSeam;
    Add("a", 0);
    Add("b", 0);
    GUIWindowPasses& windows = *guiWindowPassesSeam;
    windows.hasModalWindow = [](GUIState&) { return true; };
    windows.doWindowForEvent = [](GUIState&, bool ignoreModal) { s_Calls.push_back(ignoreModal ? "window step" : "modal step"); };
    windows.processWindows = [](GUIState&, bool) { s_Calls.push_back("windows"); };
    windows.repaintModalWindow = [](GUIState&) { s_Calls.push_back("modal"); };
    // The modal window belongs to the display's windows (the manager
    // destroys them with itself).
    GUIWindowState* windowState = new GUIWindowState();
    Manager().GetDisplayState(0).windowState = windowState;

    Send(kGUIEventMouseUp);
    EXPECT_EQ(s_Calls, (Strings{"modal step", "a:8", "b:8", "windows", "modal step", "a:1", "windows", "b:1"}));
    s_Calls.clear();
    Send(kGUIEventRepaint, 0, false);
    // The deepest behaviour lies under the windows, as in the input pass.
    EXPECT_EQ(s_Calls, (Strings{"modal step", "a:8", "b:8", "windows", "modal step", "b:7", "windows", "a:7", "modal"}));
    EXPECT_EQ(Manager().GetDisplayState(0).windowState, windowState);
}

TEST_F(GUIManagerTest, TheLayoutPassRunsOnlyWhenABehaviourUsesLayout)
{
    Add("first", 1, false).uses = {kGUIEventKeyDown};
    Add("second", 1, false);
    EXPECT_EQ(Send(kGUIEventMouseDown), kGUIEventMouseDown);
    EXPECT_EQ(s_Calls, (Strings{"first:0 direct", "second:0 direct"}));
    EXPECT_EQ(Manager().GetDepthNodeCount(), 0u);

    // Once a behaviour used the event the later ones are not called.
    s_Calls.clear();
    EXPECT_EQ(Send(kGUIEventKeyDown), kGUIEventUsed);
    EXPECT_EQ(s_Calls, (Strings{"first:4 direct"}));
}

TEST_F(GUIManagerTest, AUsedEventStopsThePassAndMarksTheMouseUsed)
{
    Add("a", 0).uses = {kGUIEventMouseDown};
    Add("b", 0);
    Manager().GetDisplayState(0).keyboardControl = 7;
    EXPECT_EQ(Send(kGUIEventMouseDown), kGUIEventUsed);
    EXPECT_EQ(s_Calls, (Strings{"a:8", "b:8", "a:0"}));
    EXPECT_TRUE(Manager().GetMouseUsed());
    // A used click keeps the keyboard control; one no control used clears it.
    EXPECT_EQ(KeyboardControl(), 7);
    EXPECT_EQ(Send(kGUIEventMouseUp), kGUIEventMouseUp);
    EXPECT_TRUE(Manager().GetMouseUsed());
    Send(kGUIEventRepaint, 0, false);
    EXPECT_FALSE(Manager().GetMouseUsed());
    m_Behaviours.front().uses.clear();
    Send(kGUIEventMouseDown);
    EXPECT_EQ(KeyboardControl(), 0);
    EXPECT_FALSE(Manager().GetMouseUsed());
}

TEST_F(GUIManagerTest, BehavioursOutsideTheEventsDisplayOrDestroyedAreNotCalled)
{
    Add("display0", 1);
    Add("display1", 1).displayMask = 2;
    Add("both", 1).displayMask = 3;
    OnGUITestBehaviour& gone = Add("gone", 1);
    gone.instanceID = 77;
    s_Destroyed.insert(77);

    Send(kGUIEventMouseDown, 1);
    EXPECT_EQ(s_Calls, (Strings{"display1:8", "both:8", "display1:0", "both:0"}));
    s_Calls.clear();
    Send(kGUIEventMouseDown, 0);
    EXPECT_EQ(s_Calls, (Strings{"display0:8", "both:8", "display0:0", "both:0"}));
}

TEST_F(GUIManagerTest, TabMovesTheKeyboardControlAcrossBehavioursInDepthOrder)
{
    // Ids are handed out in the layout pass: back 1, 2; front 3, 4.
    Add("back", 2).focusable = {10, 11};
    Add("front", 0).focusable = {10, 11};
    struct Step
    {
        bool shift;
        int32_t keyboardControl;
    };
    // Depth order puts the front behaviour's list first.
    const Step steps[] = {{false, 3}, {false, 4}, {false, 1}, {false, 2}, {false, 3}, {true, 2}, {true, 1}, {true, 4}};
    for (const Step& step : steps)
    {
        Tab(step.shift);
        EXPECT_EQ(KeyboardControl(), step.keyboardControl) << (step.shift ? "shift+Tab" : "Tab");
    }
}

TEST_F(GUIManagerTest, TabWithoutFocusableControlsClearsTheKeyboardControl)
{
    Add("plain", 1);
    Manager().GetDisplayState(0).keyboardControl = 5;
    Tab();
    EXPECT_EQ(KeyboardControl(), 0);
}

TEST_F(GUIManagerTest, TabSkipsABehaviourDestroyedDuringTheKeyDownPass)
{
    // The victim sees the KeyDown first and records its focusable control;
    // the killer, behind it, then destroys it.
    OnGUITestBehaviour& victim = Add("victim", 0);
    victim.instanceID = 77;
    victim.focusable = {10};
    Add("killer", 1).destroysOnKeyDown = 77;
    Tab();
    EXPECT_EQ(s_Calls, (Strings{"victim:8", "killer:8", "victim:4", "killer:4"}));
    // Only the killer's list is left, and it has no focusable control.
    EXPECT_EQ(KeyboardControl(), 0);
}

class TestScreen final : public ScreenManager
{
public:
    int GetWidth() override { return 320; }
    int GetHeight() override { return 240; }
};

TEST_F(GUIManagerTest, WithTheCursorLockedTheMouseIsFarOutside)
{
    OnGUITestBehaviour& script = Add("script", 1, false);
    Seam<ScreenManagerServices>::ScopedOverride screenManagerServicesSeam;
    screenManagerServicesSeam->makePlatformScreenManager = []() -> ScreenManager* { return new TestScreen(); };
    ScreenManager::Create();
    InputEventData click = Event(kGUIEventMouseDown);
    click.mousePosition[0] = 12.0f;
    click.mousePosition[1] = 34.0f;
    Manager().DoGUIEvent(click, true);
    GetScreenManager()->SetRequestedCursorLock(1);
    Manager().DoGUIEvent(click, true);
    ScreenManager::Destroy();
    EXPECT_EQ(script.mouse, (std::vector<std::pair<float, float>>{{12.0f, 34.0f}, {-10000.0f, -10000.0f}}));
}

TEST_F(GUIManagerTest, PassesBeyondTheDisplaysOrTheNestingLimitAreNotRun)
{
    Add("script", 1, false);
    EXPECT_EQ(Send(kGUIEventMouseDown, 8), kGUIEventMouseDown);
    EXPECT_EQ(Send(kGUIEventMouseDown, -1), kGUIEventMouseDown);
    EXPECT_EQ(s_Calls, Strings{});

    for (int i = 0; i < 128; ++i)
        ASSERT_TRUE(PushCurrentGUIDisplay(i % kGUIDisplayCount));
    EXPECT_EQ(GetCurrentGUIState(), GetGUIState(127 % kGUIDisplayCount));
    {
        LogCapture log;
        EXPECT_FALSE(PushCurrentGUIDisplay(0));
        Send(kGUIEventMouseDown, 0);
        EXPECT_EQ(log.Messages(), (Strings{"GUI event passes are nested too deeply", "GUI event passes are nested too deeply"}));
    }
    EXPECT_EQ(s_Calls, Strings{});
    EXPECT_EQ(GetCurrentGUIDisplayDepth(), 128u);
    for (int i = 0; i < 128; ++i)
        PopCurrentGUIDisplay();
    EXPECT_EQ(GetCurrentGUIState(), GetGUIState(0));
}

TEST_F(GUIManagerTest, QueuedEventsAreSentOnceAndUsedOnesLeaveTheQueue)
{
    Add("script", 1, false).uses = {kGUIEventKeyDown};
    GUIEventManager& queue = GetGUIEventManager();
    InputEventData move = Event(kGUIEventMouseMove);
    InputEventData down = Event(kGUIEventMouseDown);
    InputEventData key = Event(kGUIEventKeyDown);
    key.keyCode = 97;
    InputEventData other = Event(kGUIEventMouseUp, 1);
    queue.QueueEvent(move);
    queue.QueueEvent(down);
    queue.QueueEvent(key);
    queue.QueueEvent(other);

    Manager().SendQueuedEvents();
    EXPECT_EQ(s_Calls, (Strings{"script:0 direct", "script:4 direct"}));
    ASSERT_EQ(queue.GetEventCount(), 3u);
    EXPECT_EQ(queue.GetEvent(0).type, kGUIEventMouseMove);
    EXPECT_EQ(queue.GetEvent(1).type, kGUIEventMouseDown);
    EXPECT_EQ(queue.GetEvent(2).type, kGUIEventMouseUp);
    // Each display's last queued event is kept for its repaint.
    EXPECT_EQ(Manager().GetLastEvent(0).keyCode, 97);
    EXPECT_EQ(Manager().GetLastEvent(1).type, kGUIEventMouseUp);

    s_Calls.clear();
    Manager().RepaintDisplay(1);
    EXPECT_EQ(s_Calls, Strings{});
    m_Behaviours.front().displayMask = 2;
    Manager().RepaintDisplay(1);
    EXPECT_EQ(s_Calls, (Strings{"script:7 direct"}));
}

TEST(IMGUIModuleTest, TheModuleInstallsItsHooksAndTheirAbsenceIsTheModuleMissing)
{
    Seam<ScriptComponentModules>::ScopedOverride scriptComponentModulesSeam;
    ScriptComponentModules& modules = *scriptComponentModulesSeam;
    ASSERT_EQ(GetIMGUIInterface(), nullptr);
    InitializeIMGUIModule();
    ASSERT_NE(GetIMGUIInterface(), nullptr);
    EXPECT_NE(GetGUIManagerIfExists(), nullptr);
    EXPECT_NE(GetGUIState(7), nullptr);
    EXPECT_EQ(GetGUIState(7)->GetEvent().displayIndex, 7);
    EXPECT_EQ(GetGUIState(7)->GetEvent().type, kGUIEventIgnore);
    EXPECT_EQ(GetGUIState(8), nullptr);
    EXPECT_NE(modules.joinGUIList, nullptr);
    EXPECT_NE(modules.dispatchGUI, nullptr);
    EXPECT_EQ(GetIMGUIInterface()->GetGUITargetDisplays(nullptr), 1);
    // Without a registered behaviour the frame's hooks change nothing; the
    // queued events go out in the system the module's registration joins.
    RepaintGUIOverDisplay(0);
    ModuleRegistration registration("VeltoIMGUI");
    RegisterIMGUIModule(registration);
    // The repaint is drawn over each rendered display.
    ASSERT_EQ(registration.GetDisplayDraws().size(), 1u);
    EXPECT_EQ(registration.GetDisplayDraws()[0], &RepaintGUIOverDisplay);
    ASSERT_EQ(registration.GetPlayerLoopSystems().size(), 1u);
    EXPECT_STREQ(registration.GetPlayerLoopSystems()[0].name, "PreUpdate/IMGUISendQueuedEvents");
    registration.GetPlayerLoopSystems()[0].function();

    CleanupIMGUIModule();
    EXPECT_EQ(GetIMGUIInterface(), nullptr);
    EXPECT_EQ(GetGUIManagerIfExists(), nullptr);
    EXPECT_EQ(GetGUIState(0), nullptr);
    // Once the module is cleaned up its system and its repaint do nothing.
    registration.GetPlayerLoopSystems()[0].function();
    RepaintGUIOverDisplay(0);
    EXPECT_STREQ(registration.GetEngineModuleName(), "IMGUI");
    EXPECT_EQ(modules.joinGUIList, nullptr);
    EXPECT_EQ(modules.dispatchGUI, nullptr);
}
} // namespace
