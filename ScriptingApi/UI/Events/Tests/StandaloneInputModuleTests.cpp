/*
 * Drives the standalone and touch input modules frame by frame with scripted input and compares
 * the events that their targets write down, as text like "target:down". A typical test places
 * targets, sets the mouse, buttons, axes or touches on the shared input object, runs a frame and
 * checks the whole list or one kind from it, so the order of events counts as much as their
 * presence. Both fixtures run one frame in SetUp, because a module spends it on being activated.
 * Button edges are set anew for each frame that needs them, while held buttons and touches stay
 * until a test changes them.
 */
#include <string>
#include <vector>

#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/UI/Events/StandaloneInputModule.h"
#include "ScriptingApi/UI/Events/TouchInputModule.h"
#include "ScriptingApi/UI/Events/Tests/InputModuleTestSupport.h"

namespace
{
using managed::Ref;
using uitest::HoverRecorder;
using namespace VeltoEngine::UIEvents;
using ManagedGameObject = VeltoEngine::GameObject;
using VeltoEngine::TouchPhase;
using VeltoEngine::Vector2;

// The events of the kind (the text after the colon starts with it).
std::vector<std::string> OfKind(const std::vector<std::string>& events, const std::string& kind)
{
    std::vector<std::string> found;
    for (const std::string& e : events)
    {
        // A prefix match, so "click" finds "click#2" and "move" finds "move0". The kind "up" would
        // find "updateselected" as well. Text without a colon is compared from its start, since
        // npos + 1 wraps to 0.
        if (e.compare(e.find(':') + 1, kind.size(), kind) == 0)
            found.push_back(e);
    }
    return found;
}

// The scripted service is a plain function without state of its own, so the family it reports is
// passed through this global. A test must set it before it relies on the answer.
int32_t g_Family = 0;
int32_t ScriptedFamily()
{
    return g_Family;
}

class StandaloneModuleTest : public uitest::InputModuleTest
{
protected:
    void SetUp() override
    {
        InputModuleTest::SetUp();
        module = AddModule<StandaloneInputModule>();
        // The first frame only activates the module.
        Frame();
    }
    void TearDown() override { InputModuleTest::TearDown(); }
    void Touch(Vector2 position, TouchPhase phase, int32_t finger = 0)
    {
        // One touch only, in slot 0. The count stays at 1 after the frame, so a test that wants
        // the mouse back has to set it to 0 itself.
        input->touchCount = 1;
        input->SetTouch(0, finger, position, phase);
    }

    Ref<StandaloneInputModule> module;
    Seam<VeltoEngine::UIEvents::InputModulePlatformServices>::ScopedOverride m_InputModulePlatformServicesSeam;
};

TEST_F(StandaloneModuleTest, TheSettingsStartAtTheirDefaultsAndTheFormerNamesReachThem)
{
    EXPECT_EQ(managed::String::ToUTF8(module->get_horizontalAxis().Get()), "Horizontal");
    EXPECT_EQ(managed::String::ToUTF8(module->get_verticalAxis().Get()), "Vertical");
    EXPECT_EQ(managed::String::ToUTF8(module->get_submitButton().Get()), "Submit");
    EXPECT_EQ(managed::String::ToUTF8(module->get_cancelButton().Get()), "Cancel");
    // These two values give the timing of the held direction test below: 10 actions a second is
    // one move every 0.1 s, and the first repeat waits 0.5 s.
    EXPECT_EQ(module->get_inputActionsPerSecond(), 10.0f);
    EXPECT_EQ(module->get_repeatDelay(), 0.5f);
    EXPECT_FALSE(module->get_forceModuleActive());
    EXPECT_EQ(module->get_inputMode(), 0);
    // Written through one name and read through the other, which works only if both reach the same
    // flag.
    module->set_allowActivationOnMobileDevice(true);
    EXPECT_TRUE(module->get_forceModuleActive());
    EXPECT_EQ(system->get_currentInputModule().Get(), module.Get());
}

TEST_F(StandaloneModuleTest, TheModuleIsSupportedAndAsksToBeActiveOnAnyInput)
{
    // The setters are plain function pointers, so the lambdas capture nothing and get the input
    // and the module as arguments. The buttons are bits: 1 is the left one, 2 the right one, and
    // only the left one asks for activation.
    const struct
    {
        const char* name;
        void (*set)(uitest::ScriptedInput&, StandaloneInputModule&);
        bool supported, active;
    } cases[] = {
        {"nothing", [](uitest::ScriptedInput& i, StandaloneInputModule&) { i.mousePresent = false; }, false, false},
        {"a mouse", [](uitest::ScriptedInput&, StandaloneInputModule&) {}, true, false},
        {"touch support", [](uitest::ScriptedInput& i, StandaloneInputModule&) { i.mousePresent = false, i.touchSupported = true; }, true, false},
        {"forced", [](uitest::ScriptedInput& i, StandaloneInputModule& m) { i.mousePresent = false, m.set_forceModuleActive(true); }, true, true},
        {"submit", [](uitest::ScriptedInput& i, StandaloneInputModule&) { i.submitDown = true; }, true, true},
        {"cancel", [](uitest::ScriptedInput& i, StandaloneInputModule&) { i.cancelDown = true; }, true, true},
        {"horizontal", [](uitest::ScriptedInput& i, StandaloneInputModule&) { i.horizontal = -0.2f; }, true, true},
        {"vertical", [](uitest::ScriptedInput& i, StandaloneInputModule&) { i.vertical = 1.0f; }, true, true},
        {"mouse moved", [](uitest::ScriptedInput& i, StandaloneInputModule&) { i.mousePosition = {3, 0}; }, true, true},
        {"left button", [](uitest::ScriptedInput& i, StandaloneInputModule&) { i.buttonsDown = 1; }, true, true},
        {"right button", [](uitest::ScriptedInput& i, StandaloneInputModule&) { i.buttonsDown = 2; }, true, false},
        {"a touch", [](uitest::ScriptedInput& i, StandaloneInputModule&) { i.touchCount = 1; }, true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Clearing resets the input only. The forced flag lives in the module and would otherwise
        // leak from the "forced" row into the rows after it.
        input->Clear();
        module->set_forceModuleActive(false);
        // The first update takes in the cleared state and the second one the row's change.
        // Movement is the difference between two updates, so without this one the mouse going back
        // from (3, 0) would count as movement in the "left button" row.
        module->UpdateModule();
        c.set(*input, *module);
        module->UpdateModule();
        EXPECT_EQ(module->IsModuleSupported(), c.supported);
        EXPECT_EQ(module->ShouldActivateModule(), c.active);
    }
    // Submit is down and the last row's touch is still there, so being disabled has to outweigh
    // input that would otherwise activate the module.
    module->set_enabled(false);
    input->submitDown = true;
    EXPECT_FALSE(module->ShouldActivateModule());
}

TEST_F(StandaloneModuleTest, APressAndAReleaseInOneFrameGiveDownUpAndClick)
{
    Target("target", 0, 0, 100, 100);
    input->mousePosition = {10, 10};
    input->buttonsDown = input->buttonsUp = 1;
    // The mouse path handles the button before the hover, which puts the enter last. The touch
    // path below enters first and then presses.
    EXPECT_EQ(FrameEvents(), (std::vector<std::string>{"target:down", "target:potential", "target:up", "target:click#1", "target:enter"}));
    // A touch seen first as ended.
    Touch({20, 20}, TouchPhase::Ended);
    // The finger is a pointer of its own: it enters the target although the mouse is already over
    // it, its click count starts at 1, and its release ends with an exit.
    EXPECT_EQ(FrameEvents(),
              (std::vector<std::string>{"target:enter", "target:down", "target:potential", "target:up", "target:click#1", "target:exit"}));
    EXPECT_FALSE(module->GetLastPointerEventData(0)) << "the finger's record goes with its release";
}

TEST_F(StandaloneModuleTest, QuickClicksOnOneTargetCountUpAndTapsCountOneEach)
{
    Target("target", 0, 0, 100, 100);
    input->mousePosition = {10, 10};
    // Frames between clicks (each 1/16 s) and the count each click gives.
    const struct
    {
        // Measured from click to click: 4 frames are 0.25 s and still count up, 5 frames are
        // 0.3125 s and start again at 1.
        int gap;
        const char* click;
    } clicks[] = {{0, "target:click#1"}, {1, "target:click#2"}, {4, "target:click#3"}, {5, "target:click#1"}, {3, "target:click#2"}};
    for (const auto& c : clicks)
    {
        // Starts at 1 because the click's own frame is the last of the gap: a gap of 4 runs three
        // idle frames and then the click.
        for (int i = 1; i < c.gap; ++i)
            Frame();
        input->buttonsDown = input->buttonsUp = 1;
        EXPECT_EQ(OfKind(FrameEvents(), "click"), (std::vector<std::string>{c.click})) << c.gap;
    }
    // The second tap follows at once, well inside the time in which mouse clicks count up. It
    // still gives 1, as the count goes with the finger's record at the release.
    for (int tap = 0; tap < 2; ++tap)
    {
        Touch({20, 20}, TouchPhase::Began);
        EXPECT_TRUE(OfKind(FrameEvents(), "click").empty());
        Touch({20, 20}, TouchPhase::Ended);
        EXPECT_EQ(OfKind(FrameEvents(), "click"), (std::vector<std::string>{"target:click#1"})) << tap;
        input->touchCount = 0;
    }
}

TEST_F(StandaloneModuleTest, AHeldDirectionMovesAtThePressAfterTheDelayAndThenAtTheRate)
{
    Ref<ManagedGameObject> selected = Target("selected", 900, 900, 1, 1);
    // Moves go to the selection, not to what lies under the pointer, so the target can sit far
    // away from the mouse at (900, 900).
    system->SetSelectedGameObject(selected.Get());
    // Frames of 1/16 s: the delay of 0.5 s is passed in the ninth frame
    // after the press, the rate of 0.1 s every second frame.
    struct Step
    {
        float horizontal;
        bool down;
        const char* move; // nullptr: none
        int32_t count;
    };
    // The press moves at once and makes the count 1. While it is 1 the long delay applies, from 2
    // on the rate does. The eighth frame after the press is at exactly 0.5 s and still does not
    // move, so the time has to be past the delay, not just equal to it.
    std::vector<Step> steps = {{1, true, "selected:move2", 1}};
    for (int i = 1; i <= 8; ++i)
        steps.push_back({1, false, nullptr, 1});
    steps.push_back({1, false, "selected:move2", 2});
    steps.push_back({1, false, nullptr, 2});
    steps.push_back({1, false, "selected:move2", 3});
    // Reversing: the rate first, then the series starts again with the delay.
    steps.push_back({-1, false, nullptr, 3});
    // One frame after the last move is 0.0625 s, too soon for the rate, so the count is still 3
    // there. At 0.125 s the move to the left goes out and the count restarts at 1, which brings
    // the long delay back.
    steps.push_back({-1, false, "selected:move0", 1});
    for (int i = 1; i <= 8; ++i)
        steps.push_back({-1, false, nullptr, 1});
    steps.push_back({-1, false, "selected:move0", 2});
    // Inside the dead zone: no move, and the series is over.
    steps.push_back({-0.5f, false, nullptr, 2});
    // The dead zone takes effect only once the rate would let a move through: 0.0625 s after the
    // last move the count is still 2, at 0.125 s it drops to 0. No move was sent, so the time of
    // the last one stands and the next step need not wait.
    steps.push_back({-0.5f, false, nullptr, 0});
    // Out of the zone again, the rate allows the next move at once.
    steps.push_back({-1, false, "selected:move0", 1});
    int index = 0;
    for (const Step& s : steps)
    {
        SCOPED_TRACE(index++);
        input->horizontal = s.horizontal;
        input->horizontalDown = s.down;
        const std::vector<std::string> moves = OfKind(FrameEvents(), "move");
        EXPECT_EQ(moves, s.move ? std::vector<std::string>{s.move} : std::vector<std::string>{});
        EXPECT_EQ(module->m_ConsecutiveMoveCount, s.count);
    }
    // A released axis ends the series at once.
    input->horizontal = 0.0f;
    // This frame comes directly after a move. Unlike a value in the dead zone, an axis at zero
    // does not wait for the rate before it resets the count.
    Frame();
    EXPECT_EQ(module->m_ConsecutiveMoveCount, 0);
}

TEST_F(StandaloneModuleTest, SubmitAndCancelGoToTheSelectionWhileNavigationIsSent)
{
    Ref<ManagedGameObject> selected = Target("selected", 900, 900, 1, 1);
    const struct
    {
        bool select, submit, cancel, navigation;
        std::vector<std::string> events;
    } cases[] = {
        {true, true, false, true, {"selected:submit"}},
        {true, false, true, true, {"selected:cancel"}},
        {true, true, true, true, {"selected:submit", "selected:cancel"}},
        {true, true, true, false, {}},
        {false, true, true, true, {}},
    };
    for (const auto& c : cases)
    {
        system->SetSelectedGameObject(c.select ? selected.Get() : nullptr);
        system->set_sendNavigationEvents(c.navigation);
        input->submitDown = c.submit;
        input->cancelDown = c.cancel;
        std::vector<std::string> events = FrameEvents();
        // The selection gets its update in every frame, also in the row with navigation switched
        // off; only submit and cancel depend on that switch.
        EXPECT_EQ(OfKind(events, "updateselected").size(), c.select ? 1u : 0u);
        // The two kinds are collected one after the other, so the expected lists say which events
        // were sent but not in which order.
        std::vector<std::string> sent = OfKind(events, "submit");
        for (const std::string& e : OfKind(events, "cancel"))
            sent.push_back(e);
        EXPECT_EQ(sent, c.events) << c.select << c.submit << c.cancel << c.navigation;
    }
}

TEST_F(StandaloneModuleTest, WithTouchesPresentTheMouseIsNotProcessed)
{
    Target("target", 0, 0, 100, 100);
    input->mousePosition = {10, 10};
    input->buttonsDown = 1;
    // The touch lies outside the target. An empty list therefore means that neither the mouse's
    // press nor its hover was handled, although the mouse is over the target.
    Touch({500, 500}, TouchPhase::Stationary);
    EXPECT_TRUE(FrameEvents().empty());
    input->touchCount = 0;
    input->buttonsDown = 1;
    EXPECT_EQ(FrameEvents(), (std::vector<std::string>{"target:down", "target:potential", "target:enter"}));
}

TEST_F(StandaloneModuleTest, ACancelledTouchHitsNothingAndIsNotClicked)
{
    Target("target", 0, 0, 100, 100);
    Touch({20, 20}, TouchPhase::Began);
    EXPECT_EQ(FrameEvents(), (std::vector<std::string>{"target:enter", "target:down", "target:potential"}));
    Touch({20, 20}, TouchPhase::Canceled);
    // The pressed object still gets its up, so it can leave its pressed state. The click needs the
    // release to hit the target, and a cancelled touch hits nothing even at (20, 20).
    EXPECT_EQ(FrameEvents(), (std::vector<std::string>{"target:up", "target:exit"}));
    ASSERT_TRUE(module->m_InputPointerEvent);
    EXPECT_FALSE(module->m_InputPointerEvent->pointerCurrentRaycast.m_GameObject);
}

TEST_F(StandaloneModuleTest, ADragReleasedOverADropHandlerSendsDropThenEndDrag)
{
    Target("a", 0, 0, 50, 50);
    Target("b", 100, 0, 50, 50);
    input->mousePosition = {10, 10};
    input->buttonsDown = input->buttonsHeld = 1;
    EXPECT_EQ(FrameEvents(), (std::vector<std::string>{"a:down", "a:potential", "a:enter"}));
    // 9 pixels from the press are not yet a drag; the 20 pixels of the next step are, and begin
    // and the first drag then arrive in the same frame.
    input->mousePosition = {19, 10};
    EXPECT_TRUE(FrameEvents().empty()) << "below the threshold";
    input->mousePosition = {30, 10};
    EXPECT_EQ(FrameEvents(), (std::vector<std::string>{"a:begin", "a:drag"}));
    input->mousePosition = {110, 10};
    input->buttonsHeld = 0;
    input->buttonsUp = 1;
    // The pointer reaches b and lets go in one frame, so no further drag is sent. The drop comes
    // before the end of the drag, and the hover changes last, as the mouse path handles the button
    // first.
    EXPECT_EQ(FrameEvents(), (std::vector<std::string>{"a:up", "b:drop", "a:end", "a:exit", "b:enter"}));
}

TEST_F(StandaloneModuleTest, ATouchReleaseSendsExitOnlyToTheNearestExitHandler)
{
    Ref<ManagedGameObject> parent = Target("parent", 0, 0, 0, 0, nullptr, HoverRecorder::StaticClass());
    // Target takes the engine's own GameObject as parent, hence the cast of the pointer held by
    // the managed object. The parent has no area, so it can only be reached through the child.
    Target("child", 0, 0, 100, 100, static_cast<::GameObject*>(parent->GetCachedPtr()), HoverRecorder::StaticClass());
    Touch({20, 20}, TouchPhase::Began);
    EXPECT_EQ(FrameEvents(), (std::vector<std::string>{"child:enter", "parent:enter"}));
    Touch({20, 20}, TouchPhase::Ended);
    // Entering went up the hierarchy to both objects, but the release stops at the first handler
    // it finds, so the parent gets no exit here.
    EXPECT_EQ(FrameEvents(), (std::vector<std::string>{"child:exit"}));
}

TEST_F(StandaloneModuleTest, ScrollGoesToTheNearestScrollHandlerAboveTheHit)
{
    Ref<ManagedGameObject> list = Target("list", 0, 0, 0, 0);
    // The row is what the pointer hits but it takes no scroll, so the event has to climb to the
    // list, which has no area of its own.
    Target("row", 0, 0, 100, 100, static_cast<::GameObject*>(list->GetCachedPtr()), HoverRecorder::StaticClass());
    input->mousePosition = {10, 10};
    input->scrollDelta = {0, -3};
    EXPECT_EQ(OfKind(FrameEvents(), "scroll"), (std::vector<std::string>{"list:scroll"}));
    input->scrollDelta = {0, 0};
    EXPECT_TRUE(OfKind(FrameEvents(), "scroll").empty());
}

TEST_F(StandaloneModuleTest, WithoutFocusADesktopFamilyEndsTheDragAndProcessesNothing)
{
    const struct
    {
        int32_t family;
        bool focused;
        // Only families 1 to 3 without focus are ignored. 0 and 4 go on without focus, and family
        // 1 with focus is handled normally.
        bool ignored;
    } cases[] = {{0, false, false}, {1, false, true}, {2, false, true}, {3, false, true}, {4, false, false}, {1, true, false}};
    m_InputModulePlatformServicesSeam->operatingSystemFamily = &ScriptedFamily;
    for (const auto& c : cases)
    {
        g_Family = c.family;
        system->OnApplicationFocus(c.focused);
        EXPECT_EQ(module->ShouldIgnoreEventsOnNoFocus(), c.ignored) << c.family << " " << c.focused;
    }
    system->OnApplicationFocus(true);

    Target("a", 0, 0, 50, 50);
    input->mousePosition = {10, 10};
    input->buttonsDown = input->buttonsHeld = 1;
    Frame();
    input->mousePosition = {30, 10};
    EXPECT_EQ(FrameEvents(), (std::vector<std::string>{"a:begin", "a:drag"}));
    g_Family = 1;
    system->OnApplicationFocus(false);
    input->mousePosition = {40, 10};
    // A new press and a moved mouse are both offered to the unfocused module. The only answer is
    // the end of the running drag: no drag, up or down.
    input->buttonsDown = 1;
    EXPECT_EQ(FrameEvents(), (std::vector<std::string>{"a:end"}));
    // With the pointer event dropped there is nothing left to end, so the next unfocused frame
    // does not send the end a second time.
    EXPECT_FALSE(module->m_InputPointerEvent);
    input->mousePosition = {50, 10};
    EXPECT_TRUE(FrameEvents().empty());
}

TEST_F(StandaloneModuleTest, ActivationSelectsTheFirstSelectedObjectAndDeactivationClearsTheSelection)
{
    Ref<ManagedGameObject> first = Target("first", 900, 900, 1, 1);
    GameObject& host = MakeUIObject("second system");
    Ref<EventSystem> other = Shell<EventSystem>(&AddScript(host, EventSystem::StaticClass()));
    // Has to be set before the frame that activates the module, since that is when the object is
    // selected.
    other->set_firstSelectedGameObject(first.Get());
    Ref<StandaloneInputModule> otherModule = Shell<StandaloneInputModule>(&AddScript(host, StandaloneInputModule::StaticClass()));
    otherModule->set_inputOverride(input.Get());
    EventSystem::set_current(other.Get());
    EXPECT_EQ(FrameEvents(), (std::vector<std::string>{"first:select"}));
    EXPECT_EQ(other->get_currentSelectedGameObject().Get(), first.Get());
    // Switching off the event system deactivates its module, and that clears the selection.
    other->set_enabled(false);
    EXPECT_FALSE(other->get_currentSelectedGameObject());
}

TEST_F(StandaloneModuleTest, SteadyFramesMakeNoManagedObjects)
{
    Ref<ManagedGameObject> selected = Target("a", 0, 0, 50, 50);
    Target("b", 100, 0, 50, 50);
    system->SetSelectedGameObject(selected.Get());
    // Held during both phases, so repeated moves to the selection are measured along with the
    // pointer events.
    input->horizontal = 1.0f;
    const struct
    {
        const char* name;
        void (*frame)(uitest::ScriptedInput& input, int i);
    } phases[] = {
        // The mouse crossing between the two targets, a click on every fourth frame.
        {"mouse", [](uitest::ScriptedInput& in, int i)
         {
             // Even frames are over a and odd ones over b, so every frame crosses a border; the
             // clicks, on multiples of 4, all land on a.
             in.mousePosition = {i % 2 == 0 ? 10.0f : 110.0f, 10.0f};
             in.buttonsDown = in.buttonsUp = i % 4 == 0 ? 1u : 0u;
         }},
        // One finger held and moving over both.
        {"touch", [](uitest::ScriptedInput& in, int i)
         {
             in.touchCount = 1;
             in.SetTouch(0, 5, {i % 2 == 0 ? 10.0f : 110.0f, 10.0f}, TouchPhase::Moved);
         }},
    };
    for (const auto& phase : phases)
    {
        SCOPED_TRACE(phase.name);
        // Lets the module create what it keeps, such as its pointer records, before the count is
        // taken. 8 is a multiple of 4, so the measured frames continue the pattern without a
        // break.
        for (int i = 0; i < 8; ++i)
        {
            phase.frame(*input, i);
            Frame();
        }
        Events().clear();
        const size_t live = managed::ObjectHeap::GetLiveObjectCount();
        for (int i = 0; i < 200; ++i)
        {
            phase.frame(*input, i);
            Frame();
        }
        EXPECT_EQ(managed::ObjectHeap::GetLiveObjectCount(), live);
        // Without these two checks a module that did nothing at all would pass the count above.
        EXPECT_FALSE(OfKind(Events(), "enter").empty());
        EXPECT_FALSE(OfKind(Events(), "move").empty());
    }
}

class TouchModuleTest : public uitest::InputModuleTest
{
protected:
    void SetUp() override
    {
        InputModuleTest::SetUp();
        module = AddModule<TouchInputModule>();
        // Without touch support the module is only supported when forced, and the scripted input
        // starts without it.
        module->set_forceModuleActive(true);
        Frame();
    }

    Ref<TouchInputModule> module;
};

TEST_F(TouchModuleTest, WithoutTouchSupportTheLeftButtonActsAsATouch)
{
    ASSERT_EQ(system->get_currentInputModule().Get(), module.Get());
    EXPECT_TRUE(module->UseFakeInput());
    Target("target", 0, 0, 100, 100);
    input->mousePosition = {10, 10};
    input->buttonsDown = input->buttonsHeld = 1;
    // The same order as for a real touch, with the enter before the press, and the release below
    // ends with an exit although the mouse stays where it is.
    EXPECT_EQ(FrameEvents(), (std::vector<std::string>{"target:enter", "target:down", "target:potential"}));
    input->buttonsHeld = 0;
    input->buttonsUp = 1;
    EXPECT_EQ(FrameEvents(), (std::vector<std::string>{"target:up", "target:click#1", "target:exit"}));
    // The mouse moving without a button is not a touch.
    input->mousePosition = {20, 20};
    EXPECT_TRUE(FrameEvents().empty());
    // The first 13 characters are the whole first line with its line break.
    EXPECT_EQ(managed::String::ToUTF8(module->ToString().Get()).substr(0, 13), "Input: Faked\n");
}

TEST_F(TouchModuleTest, WithTouchSupportTouchesArePressedAndNoNavigationIsSent)
{
    input->touchSupported = true;
    Ref<ManagedGameObject> target = Target("target", 0, 0, 100, 100);
    // A selection, submit and a pressed axis are all in place, so the exact list below also shows
    // that no submit, move or selection update is sent.
    system->SetSelectedGameObject(target.Get());
    input->submitDown = true;
    input->horizontal = 1.0f;
    input->horizontalDown = true;
    input->touchCount = 1;
    // Slot 0 carries finger 2. The pointer record is looked up by the finger, as the check after
    // the release does.
    input->SetTouch(0, 2, {20, 20}, TouchPhase::Began);
    EXPECT_EQ(FrameEvents(), (std::vector<std::string>{"target:enter", "target:down", "target:potential"}));
    EXPECT_EQ(managed::String::ToUTF8(module->ToString().Get()).substr(0, 13), "Input: Touch\n");
    input->SetTouch(0, 2, {20, 20}, TouchPhase::Ended);
    EXPECT_EQ(FrameEvents(), (std::vector<std::string>{"target:up", "target:click#1", "target:exit"}));
    EXPECT_FALSE(module->GetLastPointerEventData(2));

    const struct
    {
        bool force, touchSupported, supported;
    } cases[] = {{false, false, false}, {true, false, true}, {false, true, true}};
    for (const auto& c : cases)
    {
        // Sets the same flag that SetUp switched on under its other name, so the first row really
        // runs unforced.
        module->set_allowActivationOnStandalone(c.force);
        input->touchSupported = c.touchSupported;
        EXPECT_EQ(module->IsModuleSupported(), c.supported);
        EXPECT_EQ(module->get_forceModuleActive(), c.force);
    }
}
} // namespace
