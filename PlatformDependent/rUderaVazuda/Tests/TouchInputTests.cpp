/*
 * Drives scripted touches through the application, the views and the touch input, and checks the
 * records that the input manager holds after each frame. RunFeed writes the script to a file and
 * runs the application with TouchFeedDelegate, whose display link updates the touches and copies
 * each frame into static lists; these outlive the run, so the test reads them afterwards. The
 * switches OverlayMode and PassOnlyChangedTouches have to be set before RunFeed, and SetUp puts
 * them back for the next test. The scroll and key queue tests call the input functions directly,
 * without a feed.
 */
#include <algorithm>
#include <fstream>
#include <utility>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Host/iOS/Application.h"
#include "Host/iOS/DisplayLink.h"
#include "Host/iOS/Tests/PlatformTestSupport.h"
#include "Host/iOS/Touch.h"
#include "Host/iOS/ViewController.h"
#include "Host/iOS/Window.h"
#include "PlatformDependent/rUderaVazuda/EntryLayerState.h"
#include "PlatformDependent/rUderaVazuda/NewInput/IOSInputBackend.h"
#include "PlatformDependent/rUderaVazuda/PlatformServices.h"
#include "PlatformDependent/rUderaVazuda/TouchInput.h"
#include "PlatformDependent/rUderaVazuda/VeltoEntryFunctions.h"
#include "Runtime/BaseClasses/Tests/ManagerSlotsTestSupport.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/KeyCodes.h"
#include "Runtime/Input/NativeInputBridge.h"
#include "Runtime/Input/Tests/InputTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
using Frames = std::vector<std::vector<Touch>>;

// The engine view's touch methods, as the shell's view has them; or, to
// stand for an event that lost a touch, passing only the changed touches as
// the event's complete set.
class ForwardingView : public ios::View
{
public:
    using ios::View::View;
    // The second argument is the set that decides which held touches count as vanished, so what
    // All returns matters as much as the changed touches.
    void TouchesBegan(const ios::TouchSet& t, ios::Event* e) override { VeltoSendTouchesBegin(t, All(t, e)); }
    void TouchesMoved(const ios::TouchSet& t, ios::Event* e) override { VeltoSendTouchesMoved(t, All(t, e)); }
    void TouchesEnded(const ios::TouchSet& t, ios::Event* e) override { VeltoSendTouchesEnded(t, All(t, e)); }
    void TouchesCancelled(const ios::TouchSet& t, ios::Event* e) override { VeltoSendTouchesCancelled(t, All(t, e)); }

private:
    // Defined below TouchFeedDelegate, because it reads that class's switch.
    static const ios::TouchSet& All(const ios::TouchSet& touches, ios::Event* event);
};

// A window of two views (the engine view and an overlay on its top-left
// quarter) and a display link that publishes the touches every frame, the
// way the frame loop's input update does, and records every publication.
class TouchFeedDelegate : public ios::ApplicationDelegate
{
public:
    // Static, because the application makes the delegate through the registered factory and the
    // test has no pointer to it.
    static Frames& Published()
    {
        static Frames frames;
        return frames;
    }
    // One pair for each frame that had an input manager: the first and the second emulated mouse
    // button.
    static std::vector<std::pair<bool, bool>>& MouseButtons()
    {
        static std::vector<std::pair<bool, bool>> buttons;
        return buttons;
    }
    // The overlay's registration (2: none).
    static int& OverlayMode()
    {
        // 0 ignores the overlay's touches, 1 measures them in the engine view, and 2 leaves it in
        // neither list.
        static int mode = 2;
        return mode;
    }
    static bool& PassOnlyChangedTouches()
    {
        static bool only = false;
        return only;
    }
    static ios::Ref<ForwardingView>& Overlay()
    {
        static ios::Ref<ForwardingView> view;
        return view;
    }

    bool DidFinishLaunching(ios::Application&, ios::Dictionary*) override
    {
        m_Window = ios::MakeRef<ios::Window>();
        ios::Ref<ios::ViewController> controller = ios::MakeRef<ios::ViewController>();
        const ios::Rect bounds = ios::Screen::Main()->Bounds();
        m_View = ios::MakeRef<ForwardingView>(bounds);
        m_View->SetMultipleTouchEnabled(true);
        // On the default 320x480 screen the overlay covers x below 160 and y below 240; a touch at
        // (10, 10) lands on it, one at (200, 300) on the engine view.
        Overlay() = ios::MakeRef<ForwardingView>(ios::Rect(0, 0, bounds.size.width / 2, bounds.size.height / 2));
        m_View->AddSubview(Overlay());
        SetViewTouchMode(Overlay().Get(), OverlayMode());
        controller->SetView(m_View);
        m_Window->SetRootViewController(controller);
        m_Window->MakeKeyAndVisible();
        const double scale = ios::Screen::Main()->Scale();
        // Reported in pixels: 320x480 points at scale 2 give 640x960. The expected positions in
        // the tests rest on this size.
        VeltoReportViewResize(static_cast<int>(bounds.size.width * scale), static_cast<int>(bounds.size.height * scale), 1);
        m_Link = ios::MakeRef<ios::DisplayLink>([](ios::DisplayLink&) {
            // The update comes first, since GetTouchCount and GetTouch read what it has just
            // stored in the input manager.
            UpdateInputTouches();
            std::vector<Touch> frame(GetTouchCount());
            for (uint32_t i = 0; i < frame.size(); ++i)
                GetTouch(i, frame[i]);
            Published().push_back(frame);
            if (InputManager* input = GetInputManager())
            {
                // The buttons are read before ClearFrameInput ends the frame for the input
                // manager.
                MouseButtons().push_back({input->GetKey(kKeyMouse0), input->GetKey(kKeyMouse1)});
                input->ClearFrameInput();
            }
        });
        m_Link->AddToRunLoop(ios::RunLoop::Main(), ios::kDefaultRunLoopMode);
        return true;
    }
    void WillTerminate(ios::Application&) override
    {
        // The link is stopped first, so no further frame is recorded while the touches and the
        // overlay are taken down.
        m_Link->Invalidate();
        ResetInputTouches();
        // Mode 2 takes the overlay out of the static view lists, which would otherwise hold a
        // reference to it beyond this run.
        SetViewTouchMode(Overlay().Get(), 2);
        Overlay() = nullptr;
    }

private:
    ios::Ref<ios::Window> m_Window;
    ios::Ref<ForwardingView> m_View;
    ios::Ref<ios::DisplayLink> m_Link;
};

const ios::TouchSet& ForwardingView::All(const ios::TouchSet& touches, ios::Event* event)
{
    // With the switch on, a finger that is down but did not change is missing from the set, just
    // as if the event had lost it.
    return TouchFeedDelegate::PassOnlyChangedTouches() ? touches : event->AllTouches();
}

class TouchInputTest : public ios::test::PlatformTest
{
protected:
    // The input manager receives each frame's publication: the store the
    // tests read (GetTouchCount, GetTouch) as the scripts do.
    void SetUp() override
    {
        PlatformTest::SetUp();
        inputtests::EnsureInputClassesForTests();
        InitializeManagerContext();
        InputManager::InitializeClass();
        GetGUIEventManager().Clear();
        // Made before any update runs, since UpdateInputTouches publishes to the current input
        // manager and the getters report no touches without one.
        m_Input = CreateObjectFromCode<InputManager>();
        ResetPlatformScreenState();
        // With the old input manager supported this also resets the touch table, so finger ids
        // start at 0 in each test.
        InitializeIOSInput();
        // The lists and switches are static and would carry the previous test's frames and modes
        // into this one.
        TouchFeedDelegate::Published().clear();
        TouchFeedDelegate::MouseButtons().clear();
        TouchFeedDelegate::OverlayMode() = 2;
        TouchFeedDelegate::PassOnlyChangedTouches() = false;
        ios::RegisterClass("TouchFeedDelegate", [] { return ios::Ref<ios::Object>(new TouchFeedDelegate()); });
    }
    void TearDown() override
    {
        // Lets go of the platform touches that the slots still hold before the application is shut
        // down.
        ResetInputTouches();
        ios::Application::Shutdown();
        ResetPlatformScreenState();
        Object::DeleteInstance(m_Input);
        InputManager::CleanupClass();
        GetGUIEventManager().Clear();
        PlatformTest::TearDown();
    }

    // Made before SetUp empties the slots, gone after TearDown.
    SavedManagerSlots m_SavedSlots;
    InputManager* m_Input = nullptr;

    // Runs the feed (a "quit" is appended) on a screen of the given points at scale 2.
    const Frames& RunFeed(std::string text, const char* screen = "320x480@2")
    {
        // The quit comes at one second, so a feed has to finish its touches before that. The text
        // must end in a line break, or the quit would join its last line.
        text += "1.000 quit\n";
        const std::string path = m_Home.Path() + "/feed.txt";
        std::ofstream(path) << text;
        const char* argv[] = {"player", "--headless", "--screen", screen, "--events", path.c_str(), "--home", m_Home.Path().c_str()};
        EXPECT_EQ(ios::Application::Main(8, argv, "TouchFeedDelegate"), 0);
        // The reference is to the static list, which stays filled until the next SetUp clears it.
        return TouchFeedDelegate::Published();
    }

    // The frames in which the finger was published, with their records.
    static std::vector<Touch> History(const Frames& frames, int fingerId)
    {
        // A finger id is a slot index and is used again after a touch ends, so two touches that
        // follow each other in one slot run together in one history.
        std::vector<Touch> history;
        for (const std::vector<Touch>& frame : frames)
            for (const Touch& touch : frame)
                if (touch.fingerId == fingerId)
                    history.push_back(touch);
        return history;
    }
    static std::vector<int> Phases(const std::vector<Touch>& history)
    {
        std::vector<int> phases;
        for (const Touch& touch : history)
            phases.push_back(touch.phase);
        return phases;
    }
};

TEST_F(TouchInputTest, ATapWithinOneFrameIsPublishedBeganThenEndedInTheNextFrame)
{
    // Both events fall between two ticks. The end finds the slot still in its began phase and is
    // put off, so the first update publishes the began and the next one the end.
    const Frames& frames = RunFeed("0.1001 touch began id=1 x=100 y=100\n"
                                   "0.1002 touch ended id=1 x=100 y=100\n");
    std::vector<size_t> seenIn;
    for (size_t i = 0; i < frames.size(); ++i)
        if (!frames[i].empty())
            seenIn.push_back(i);
    ASSERT_EQ(seenIn.size(), 2u);
    EXPECT_EQ(seenIn[1], seenIn[0] + 1);
    const std::vector<Touch> history = History(frames, 0);
    EXPECT_EQ(Phases(history), (std::vector<int>{Touch::kPhaseBegan, Touch::kPhaseEnded}));
    // A deferred end is published with its deltas set to zero.
    EXPECT_EQ(history[1].deltaPositionX, 0.0f);
    EXPECT_EQ(history[0].pressure, 1.0f) << "force not measured";
    EXPECT_EQ(history[0].maximumPossiblePressure, 1.0f);
}

TEST_F(TouchInputTest, MovesWithinAFrameArePublishedAsOneMoveWithSummedDeltas)
{
    // Ticks are 1/60 s apart: the three moves fall between the same two frames.
    const Frames& frames = RunFeed("0.100 touch began id=1 x=210 y=310\n"
                                   "0.201 touch moved id=1 x=220 y=310\n"
                                   "0.202 touch moved id=1 x=230 y=315\n"
                                   "0.203 touch moved id=1 x=240 y=320\n"
                                   "0.400 touch ended id=1 x=240 y=320\n");
    // The first move of the frame clears the old sums and the other two add to them. In x that is
    // three steps of 10 points, in y two steps of 5 points downwards, which at scale 2 make 60 and
    // -20 pixels.
    const std::vector<Touch> history = History(frames, 0);
    std::vector<Touch> moved;
    for (const Touch& touch : history)
        if (touch.phase == Touch::kPhaseMoved)
            moved.push_back(touch);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_FLOAT_EQ(moved[0].deltaPositionX, 60.0f) << "30 points at 2 pixels a point";
    EXPECT_FLOAT_EQ(moved[0].deltaPositionY, -20.0f) << "y grows upwards";
    // Stationary frames leave the slot's timestamp alone, so the first move measures from the
    // began: 0.201 - 0.100. The tolerance is two ticks, one for each end of the span.
    EXPECT_NEAR(moved[0].deltaTime, 0.1, 2.0 / 60.0) << "since the began event, on the tick";
    EXPECT_EQ(moved[0].rawPositionX, 240.0f);
    EXPECT_EQ(Phases(history).front(), Touch::kPhaseBegan);
    EXPECT_EQ(Phases(history).back(), Touch::kPhaseEnded);
    // The first and last records are the began and the end; between them, frames without an event
    // must not repeat the move's delta.
    for (size_t i = 1; i + 1 < history.size(); ++i)
    {
        if (history[i].phase == Touch::kPhaseStationary)
        {
            EXPECT_EQ(history[i].deltaPositionX, 0.0f);
        }
    }
}

TEST_F(TouchInputTest, PositionsAreScreenPixelsFromTheBottomLeftAndRawPositionsViewPoints)
{
    // The two touches sit in opposite corners. The second stays just inside the view, at 319.999
    // and 479.999, so that it still hits it.
    const Frames& frames = RunFeed("0.100 touch began id=1 x=0 y=0\n"
                                   "0.100 touch began id=2 x=319.999 y=479.999\n"
                                   "0.300 touch ended id=1 x=0 y=0\n"
                                   "0.300 touch ended id=2 x=319.999 y=479.999\n");
    const std::vector<Touch> first = History(frames, 0);
    const std::vector<Touch> second = History(frames, 1);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_FLOAT_EQ(first[0].positionX, 0.0f);
    // The top edge in points is the top in pixels counted from below: (1 - 0 / 480) * 960 = 960.
    EXPECT_FLOAT_EQ(first[0].positionY, 960.0f);
    EXPECT_FLOAT_EQ(first[0].rawPositionX, 0.0f);
    EXPECT_FLOAT_EQ(first[0].rawPositionY, 0.0f);
    EXPECT_NEAR(second[0].positionX, 640.0f, 0.01f);
    EXPECT_NEAR(second[0].positionY, 0.0f, 0.01f);
    EXPECT_NEAR(second[0].rawPositionX, 320.0f, 0.01f);
    EXPECT_NEAR(second[0].rawPositionY, 480.0f, 0.01f);
}

TEST_F(TouchInputTest, TouchesOnAnIgnoredViewNeverTakeASlot)
{
    // The touch at (10, 10) hits the overlay, now ignored, and the one at (300, 400) the engine
    // view. The ignored one comes first, so it would take finger id 0 if it were given a slot.
    TouchFeedDelegate::OverlayMode() = 0;
    const Frames& frames = RunFeed("0.100 touch began id=1 x=10 y=10\n"
                                   "0.100 touch began id=2 x=300 y=400\n"
                                   "0.300 touch ended id=1 x=10 y=10\n"
                                   "0.300 touch ended id=2 x=300 y=400\n");
    size_t published = 0;
    for (const std::vector<Touch>& frame : frames)
        for (const Touch& touch : frame)
        {
            ++published;
            EXPECT_EQ(touch.fingerId, 0) << "the engine view's touch takes the first slot";
            EXPECT_FLOAT_EQ(touch.rawPositionX, 300.0f);
        }
    // More than one record, so the loop's checks did run, over at least a began and a later frame.
    EXPECT_GT(published, 1u);
}

TEST_F(TouchInputTest, TheHundredTwentyNinthTouchIsDroppedAndTheOthersAreUnaffected)
{
    std::string feed;
    // One touch more than there are slots. At y 300 they are all below the overlay, and the 129th
    // is at x 299, still inside the 320 points.
    for (int id = 1; id <= kMaxTouchSlots + 1; ++id)
        feed += "0.100 touch began id=" + std::to_string(id) + " x=" + std::to_string(170 + id) + " y=300\n";
    for (int id = 1; id <= kMaxTouchSlots + 1; ++id)
        feed += "0.300 touch ended id=" + std::to_string(id) + " x=" + std::to_string(170 + id) + " y=300\n";
    LogCapture log;
    const Frames& frames = RunFeed(feed);
    size_t errors = 0;
    // The ends share one time, so the slots are still taken when the extra touch's end arrives; it
    // finds no slot again and logs the second error.
    for (const std::string& message : log.Messages())
        errors += message == "Out of free touches!" ? 1 : 0;
    EXPECT_EQ(errors, 2u) << "once for its began and once for its end";
    size_t widest = 0;
    for (const std::vector<Touch>& frame : frames)
        widest = std::max(widest, frame.size());
    EXPECT_EQ(widest, static_cast<size_t>(kMaxTouchSlots));
    for (int finger = 0; finger < kMaxTouchSlots; ++finger)
    {
        const std::vector<Touch> history = History(frames, finger);
        ASSERT_FALSE(history.empty()) << finger;
        EXPECT_EQ(history.front().phase, Touch::kPhaseBegan) << finger;
        EXPECT_EQ(history.back().phase, Touch::kPhaseEnded) << finger;
        // Free slots are handed out from the lowest index, so finger 0 is the touch at x 171,
        // finger 1 the one at 172, and so on.
        EXPECT_FLOAT_EQ(history.front().rawPositionX, 171.0f + finger) << "stable finger ids in arrival order";
    }
}

TEST_F(TouchInputTest, ATouchThatVanishesFromTheEventIsPublishedCancelled)
{
    // The second finger's began now passes a set without the first finger, which is still down.
    TouchFeedDelegate::PassOnlyChangedTouches() = true;
    const Frames& frames = RunFeed("0.100 touch began id=1 x=200 y=300\n"
                                   "0.200 touch began id=2 x=250 y=300\n"
                                   "0.400 touch ended id=2 x=250 y=300\n");
    const std::vector<int> first = Phases(History(frames, 0));
    ASSERT_GE(first.size(), 2u);
    EXPECT_EQ(first.front(), Touch::kPhaseBegan);
    bool checked = false;
    for (const std::vector<Touch>& frame : frames)
    {
        // Records come in slot order, so entry 0 is the first finger and entry 1 the second. The
        // cancelled record is published once and then its slot is freed, so one frame shows both.
        if (frame.size() == 2 && frame[1].phase == Touch::kPhaseBegan)
        {
            EXPECT_EQ(frame[0].phase, Touch::kPhaseCanceled) << "lost from the event of the second finger's began";
            checked = true;
        }
    }
    // Guards against a run in which no frame matched and the loop checked nothing.
    EXPECT_TRUE(checked);
}

// The desktop's wheel over the engine view: the frame's steps summed are the
// input manager's scroll delta, and with no finger down the pointer's place
// (screen pixels from the bottom left) is its mouse position; the next frame
// without a scroll has none.
TEST_F(TouchInputTest, AScrollOverTheViewIsTheFramesScrollDeltaAtThePointersPlace)
{
    VeltoReportViewResize(640, 960, 1);
    // The view serves only for its size: (80, 120) in 320x480 points is a quarter of the way from
    // the left and the top, so x is 160 and y is 0.75 * 960 = 720.
    ios::Ref<ios::View> view = ios::MakeRef<ios::View>(ios::Rect(0, 0, 320, 480));
    VeltoSendScroll(view.Get(), 80, 120, 0, 2);
    VeltoSendScroll(view.Get(), 80, 120, 0.5, 1);
    UpdateInputTouches();
    // The steps add up to 0.5 across and 2 + 1 = 3 along y.
    EXPECT_EQ(m_Input->GetScrollDelta(), Vector2f(0.5f, 3.0f));
    EXPECT_EQ(m_Input->GetMousePosition(), Vector2f(160.0f, 720.0f));
    m_Input->ClearFrameInput();
    // The first update emptied the pending scroll, so this one has nothing to hand over.
    UpdateInputTouches();
    EXPECT_EQ(m_Input->GetScrollDelta(), Vector2f(0.0f, 0.0f));
}

TEST_F(TouchInputTest, TwoFingersHoldTheFirstTwoEmulatedMouseButtons)
{
    RunFeed("0.100 touch began id=1 x=200 y=300\n"
            "0.200 touch began id=2 x=250 y=300\n"
            "0.400 touch ended id=2 x=250 y=300\n"
            "0.500 touch ended id=1 x=200 y=300\n");
    const std::vector<std::pair<bool, bool>>& buttons = TouchFeedDelegate::MouseButtons();
    // A frame with the first finger alone has to show the first button only, and a frame with both
    // fingers has to show both buttons.
    EXPECT_NE(std::find(buttons.begin(), buttons.end(), std::make_pair(true, false)), buttons.end());
    EXPECT_NE(std::find(buttons.begin(), buttons.end(), std::make_pair(true, true)), buttons.end());
    // The last frame comes after both fingers were lifted, so neither button may remain held.
    EXPECT_EQ(buttons.back(), std::make_pair(false, false));
}
TEST_F(TouchInputTest, WithoutTheManagedInputModuleTheNewInputSystemsQueueStaysInItsFirstBuffer)
{
    // The back end runs, and no managed input system drains its queue (this
    // test program loads no managed module).
    PlatformPlayerSettings& settings = GetPlatformPlayerSettings();
    // A copy, while settings is a reference to the shared object that the other tests use too.
    const PlatformPlayerSettings saved = settings;
    settings.enableNativePlatformBackendsForNewInputSystem = true;
    // SetUp has already called this, but the back end is made only while the setting is on, so it
    // has to run again.
    InitializeIOSInput();
    ASSERT_NE(GetIOSInputBackend(), nullptr);
    NativeInputBridge& bridge = GetNativeInputBridge();
    // Empties the queue first, so events left from before do not count.
    bridge.DrainEvents([](const InputEventHeader&, void*) {}, nullptr);
    // A key pressed and released between each two of 2,000 frames.
    uint32_t mostQueued = 0;
    for (int frame = 0; frame < 2000; ++frame)
    {
        // The update discards unread events when the buffer is nearly full; the two key events
        // after it are then measured at their highest.
        UpdateInputTouches();
        GetIOSInputBackend()->KeyEvent(kKeySpace, true);
        GetIOSInputBackend()->KeyEvent(kKeySpace, false);
        mostQueued = std::max(mostQueued, bridge.GetMainThreadQueuedBytes());
    }
    EXPECT_LE(mostQueued, NativeInputBridge::kMainThreadBufferInitialSize) << "the buffer grew with the run";
    uint32_t queued = 0;
    bridge.DrainEvents([](const InputEventHeader&, void* count) { ++*static_cast<uint32_t*>(count); }, &queued);
    // More than one frame's two events are left, which shows that the queue is dropped when nearly
    // full and not at every update.
    EXPECT_GT(queued, 2u) << "the last frames' keys still wait for a drain";
    // Shut down before the settings are put back, so the last call decides afresh whether a back
    // end is needed.
    ShutdownIOSInput();
    settings = saved;
    InitializeIOSInput();
}
} // namespace
