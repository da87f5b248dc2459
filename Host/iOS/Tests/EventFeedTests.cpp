/*
 * Runs text feeds of timed events, both through the parser alone and through a whole headless
 * application. RunFeed writes the text to a file and starts the application, which creates its
 * delegate from a registered class name. Touches, keys and lifecycle calls then land in records
 * reached through static accessors, and the tests read them after the run. These records, the
 * sensors and the controllers outlive a single test, so they are cleared around the tests that use
 * them. The parser tests need no application and compare exact error texts.
 */
#include <cstdio>
#include <fstream>
#include <string>

#include <sys/stat.h>

#include "Host/iOS/Application.h"
#include "Host/iOS/EventFeed.h"
#include "Host/iOS/FrameSink.h"
#include "Host/iOS/GameController.h"
#include "Host/iOS/MotionManager.h"
#include "Host/iOS/Tests/PlatformTestSupport.h"
#include "Host/iOS/TextField.h"
#include "Host/iOS/Window.h"

namespace ios::test
{
namespace
{

// One delivered touch as it looked during the call. Location and time are stored separately
// because the touch object is shared between records and changes with later events.
struct SeenTouch
{
    std::string call;
    Ref<Touch> touch;
    Point location;
    double time;
    // Size of the event's whole touch set, not of the set handed to the call.
    size_t allTouches;
    bool allHoldsIt;
};

// The view under the fingers: records every delivery.
class TouchRecordingView : public View
{
public:
    using View::View;
    std::vector<SeenTouch> seen;
    std::vector<std::string> keys;

    // Makes one entry for each touch, so a single call with two fingers adds two. The location is
    // taken in this view's own coordinates, which differ from the window's when the view is a
    // subview placed elsewhere.
    void Record(const char* call, const TouchSet& touches, Event* event)
    {
        for (const Ref<Touch>& touch : touches)
        {
            const auto& all = event->AllTouches();
            seen.push_back({call, touch, touch->LocationInView(this), Clock::Main().Now(), all.size(), std::find(all.begin(), all.end(), touch) != all.end()});
        }
    }
    void TouchesBegan(const TouchSet& t, Event* e) override { Record("began", t, e); }
    void TouchesMoved(const TouchSet& t, Event* e) override { Record("moved", t, e); }
    void TouchesEnded(const TouchSet& t, Event* e) override { Record("ended", t, e); }
    void TouchesCancelled(const TouchSet& t, Event* e) override { Record("cancelled", t, e); }
    // Only a and escape have commands, so other keys leave no trace in the list. The handlers
    // capture the bare view pointer, so a command must not be run after its view is gone.
    std::vector<Ref<KeyCommand>> KeyCommands() override
    {
        return {MakeRef<KeyCommand>("a", 0, [this](KeyCommand&) { keys.push_back("a"); }),
                MakeRef<KeyCommand>(kKeyInputEscape, 0, [this](KeyCommand&) { keys.push_back("escape"); })};
    }
};

// The app the feed drives: a window whose root view records touches and keys.
class FeedAppController : public ApplicationDelegate
{
public:
    // Static because the application creates the delegate itself when it is started by class name,
    // which leaves the test without a pointer to it. The reference also keeps the view, and its
    // records, alive after the run.
    static Ref<TouchRecordingView>& MainView()
    {
        static Ref<TouchRecordingView> view;
        return view;
    }
    static std::vector<std::string>& Calls()
    {
        static std::vector<std::string> calls;
        return calls;
    }

    bool DidFinishLaunching(Application&, Dictionary*) override
    {
        Calls().push_back("didFinishLaunching");
        m_Window = MakeRef<Window>();
        Ref<ViewController> controller = MakeRef<ViewController>();
        // The size is read from the screen at launch. This is how the lifecycle test can tell that
        // a screen line at time 0 took effect before the delegate was called.
        MainView() = MakeRef<TouchRecordingView>(Screen::Main()->Bounds());
        MainView()->SetMultipleTouchEnabled(true);
        controller->SetView(MainView());
        m_Window->SetRootViewController(controller);
        m_Window->MakeKeyAndVisible();
        return true;
    }
    void DidBecomeActive(Application&) override { Calls().push_back("didBecomeActive"); }
    void WillResignActive(Application&) override { Calls().push_back("willResignActive"); }
    void DidEnterBackground(Application&) override { Calls().push_back("didEnterBackground"); }
    void WillEnterForeground(Application&) override { Calls().push_back("willEnterForeground"); }
    void DidReceiveMemoryWarning(Application&) override { Calls().push_back("didReceiveMemoryWarning"); }
    void WillTerminate(Application&) override { Calls().push_back("willTerminate"); }

private:
    Ref<Window> m_Window;
};

class EventFeedTest : public PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        // Both records are static, so whatever an earlier test left in them is dropped here.
        FeedAppController::Calls().clear();
        FeedAppController::MainView() = nullptr;
        // The factory makes a new delegate at each launch, so one test can run several feeds.
        RegisterClass("FeedAppController", [] { return Ref<Object>(new FeedAppController()); });
    }
    void TearDown() override
    {
        // Recorded touches hold their view, as the view holds them: break the cycle.
        if (FeedAppController::MainView())
            FeedAppController::MainView()->seen.clear();
        // The static reference is dropped before the application shuts down, and the base fixture,
        // which owns the home folder, is torn down last.
        FeedAppController::MainView() = nullptr;
        Application::Shutdown();
        PlatformTest::TearDown();
    }

    // Returns the exit code of the application: 0 after a quit line, 2 when the feed is refused.
    int RunFeed(const std::string& text)
    {
        const std::string path = m_Home.Path() + "/feed.txt";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the application reads it.
        std::ofstream(path) << text;
        // The array borrows its pointers from path and the home folder, which both live until Main
        // returns. The count passed below has to match the number of entries.
        const char* argv[] = {"player", "--headless", "--events", path.c_str(), "--home", m_Home.Path().c_str()};
        return Application::Main(6, argv, "FeedAppController");
    }
};

TEST_F(EventFeedTest, ATouchReachesTheHitViewAtTheFirstTickAtOrAfterItsTime)
{
    ASSERT_EQ(RunFeed("# one finger\n"
                      "0.100 touch began id=1 x=10 y=20\n"
                      "0.110 touch moved id=1 x=15 y=25   # still down\n"
                      "0.200 touch ended id=1 x=15 y=30\n"
                      "0.300 quit\n"),
              0);
    const std::vector<SeenTouch>& seen = FeedAppController::MainView()->seen;
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].call, "began");
    EXPECT_DOUBLE_EQ(seen[0].time, 0.1);
    // 0.1 s is 6 / 60, exactly on a tick, so the first touch is not moved to a later one.
    EXPECT_EQ(Clock::Main().TickIndexAt(seen[0].time), 6);
    EXPECT_EQ(seen[0].location, (Point{10, 20}));
    EXPECT_EQ(seen[0].allTouches, 1u);
    EXPECT_TRUE(seen[0].allHoldsIt);
    EXPECT_EQ(seen[1].call, "moved");
    EXPECT_DOUBLE_EQ(seen[1].time, 7.0 / 60.0) << "0.110 falls between ticks 6 and 7";
    EXPECT_EQ(seen[2].call, "ended");
    EXPECT_EQ(seen[2].location, (Point{15, 30}));
    EXPECT_TRUE(seen[2].allHoldsIt);
    EXPECT_EQ(seen[0].touch, seen[1].touch) << "one touch object from began to ended";
    EXPECT_EQ(seen[1].touch, seen[2].touch);
    // The records share one touch object, so it shows its last phase whichever record it is read
    // from.
    EXPECT_EQ(seen[2].touch->Phase(), TouchPhase::kEnded);
    // The previous location is the one from the moved line, (15, 25), not the one where the finger
    // came down.
    EXPECT_EQ(seen[2].touch->PreviousLocationInView(nullptr), (Point{15, 25}));
    EXPECT_EQ(seen[0].touch->Type(), TouchType::kDirect);
    EXPECT_EQ(seen[0].touch->Force(), 1.0);
    EXPECT_EQ(seen[0].touch->MaximumPossibleForce(), 1.0);
    EXPECT_EQ(seen[0].touch->TapCount(), 1);
}

TEST_F(EventFeedTest, QuitResignsEntersTheBackgroundTerminatesAndEndsWithZero)
{
    EXPECT_EQ(RunFeed("0.5 quit\n"), 0);
    EXPECT_EQ(FeedAppController::Calls(),
              (std::vector<std::string>{"didFinishLaunching", "didBecomeActive", "willResignActive", "didEnterBackground", "willTerminate"}));
    // Half a second is tick 30, so the quit runs on its own time and the clock goes no further.
    EXPECT_DOUBLE_EQ(Clock::Main().Now(), 0.5);
}

TEST_F(EventFeedTest, LifecycleKeysTextAndScreensRunInOrder)
{
    // The lines at 0.1 share one time and run in the order they are written, so a is recorded
    // before escape. Key b has no command and adds nothing. The app has no text field, so the text
    // line finds no receiver and the run goes on.
    ASSERT_EQ(RunFeed("0 screen 414x896@3 rate=30\n"
                      "0.1 key a\n0.1 keyup a\n0.1 key escape\n0.1 key b\n0.1 keyup escape\n0.1 keyup b\n"
                      "0.2 resign\n0.3 background\n0.4 foreground\n0.5 activate\n0.6 memory-warning\n"
                      "0.7 screen-connect 1920x1080@1\n0.8 screen-disconnect 1\n"
                      "0.9 text \"ignored\"\n1 quit\n"),
              0);
    // The app is active again from 0.5 on, so the quit at 1 makes it resign and enter the
    // background a second time before it terminates.
    EXPECT_EQ(FeedAppController::Calls(),
              (std::vector<std::string>{"didFinishLaunching", "didBecomeActive", "willResignActive", "didEnterBackground", "willEnterForeground",
                                        "didBecomeActive", "didReceiveMemoryWarning", "willResignActive", "didEnterBackground", "willTerminate"}));
    EXPECT_EQ(FeedAppController::MainView()->keys, (std::vector<std::string>{"a", "escape"}));
    EXPECT_EQ(FeedAppController::MainView()->Bounds().size, (Size{414, 896})) << "the app launched on the feed's screen";
    EXPECT_EQ(Screen::Main()->MaximumFramesPerSecond(), 30);
    // Index 1 is the screen connected at 0.7. It is gone again at 0.8, which leaves the main
    // screen.
    EXPECT_EQ(Screen::Screens().size(), 1u);
}

// A headless capture writes the frame presented last, so a run whose feed
// captures reads every presented frame back; a run nothing captures from
// reads none back.
TEST_F(EventFeedTest, AHeadlessRunKeepsItsPresentedFramesOnlyWhenItsFeedCaptures)
{
    const struct
    {
        const char* feed;
        bool keeps;
    } cases[] = {
        {"0.5 quit\n", false},
        {"0.1 key a\n0.1 keyup a\n0.5 quit\n", false},
        {"0.2 capture frame\n0.5 quit\n", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.feed);
        // The flag starts at the opposite of the expected value, so a pass shows that the run set
        // it and did not just leave it alone.
        FrameSink::Main().SetKeepsEveryFrame(!c.keeps);
        ASSERT_EQ(RunFeed(c.feed), 0);
        EXPECT_EQ(FrameSink::Main().KeepsEveryFrame(), c.keeps);
        // The next round launches another application, so this one is shut down here and not left
        // to the fixture.
        Application::Shutdown();
    }
    // The sink is shared by the process, so the flag set in the loop must not reach later tests.
    FrameSink::Main().Reset();
}

TEST_F(EventFeedTest, AMalformedLineIsRefusedWithItsLineNumberAndNothingRuns)
{
    // The reason for a refusal goes to stderr, while RunFeed only hands back the code.
    testing::internal::CaptureStderr();
    const int code = RunFeed("0.1 touch began id=1 x=10 y=20\n# fine so far\n0.2 touch wiggle id=1 x=1 y=1\n0.3 quit\n");
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 2);
    EXPECT_NE(printed.find("feed.txt:3: touch wants began, moved, ended or cancelled"), std::string::npos) << printed;
    // The first line is valid, yet not even the launch call was made: the whole feed is checked
    // before the application starts.
    EXPECT_TRUE(FeedAppController::Calls().empty());
}

TEST(EventFeedParseTest, RefusesEachKindOfBadLineWithAReason)
{
    // The whole message is compared, so new wording in the parser has to be matched here. It
    // begins with the feed name passed in and the line at fault, which is the second line where a
    // rule depends on an earlier event, as with time going back or a touch that begins twice. With
    // no screen connected, the allowed index range prints as the empty 1 to 0.
    const struct
    {
        const char* text;
        const char* reason;
    } cases[] = {
        {"0.1 tap id=1", "f:1: unknown event \"tap\""},
        {"x touch began id=1 x=1 y=1", "f:1: time \"x\" is not a number of seconds"},
        {"-1 quit", "f:1: time \"-1\" is not a number of seconds"},
        {"1 resign\n0.5 activate", "f:2: time goes back"},
        {"0.1", "f:1: wants a time and an event"},
        {"0.1 touch began id=1 x=1", "f:1: touch wants id=N x=X y=Y"},
        {"0.1 touch began id=1 x=1 y=1 z=2", "f:1: unknown argument \"z\""},
        {"0.1 touch began id=1 x=one y=1", "f:1: touch wants a whole id and numeric x and y"},
        {"0.1 touch moved id=4 x=1 y=1", "f:1: touch 4 is not down"},
        {"0.1 touch began id=4 x=1 y=1\n0.2 touch began id=4 x=1 y=1", "f:2: touch 4 begins while it is down"},
        {"0.1 key", "f:1: key wants one key name"},
        {"0.1 key hyper+a", "f:1: unknown key \"hyper+a\""},
        {"0.1 text unquoted", "f:1: text wants one double-quoted text"},
        {"0.1 text \"open", "f:1: unterminated quoted text"},
        {"0.1 rotate 5", "f:1: rotate wants an orientation from 1 to 4"},
        {"0.1 screen 375x667", "f:1: wants WxH@S (points and scale)"},
        {"0.1 screen 375x667@2 rate=0", "f:1: rate wants a whole number of frames per second from 1 to 1000"},
        {"0.1 screen-disconnect 1", "f:1: screen-disconnect wants the index of a connected screen (1 to 0)"},
        {"0.1 capture screen", "f:1: capture wants \"frame\""},
        {"0.1 quit now", "f:1: quit takes no arguments"},
        {"0.1 quit\n0.2 resign", "f:2: event after quit"},
    };
    for (const auto& c : cases)
    {
        std::vector<FeedEvent> events;
        std::string error;
        EXPECT_FALSE(ParseEventFeed(c.text, "f", &events, &error)) << c.text;
        EXPECT_EQ(error, c.reason) << c.text;
    }
}

// Hostile numbers: a NUL byte inside a word (the rest of the word would be
// lost to strtod), values the type cannot hold, and values out of range.
TEST(EventFeedParseTest, EveryNumberIsReadWholeAndInRange)
{
    using namespace std::string_literals;
    // The s suffix keeps the full length of a literal, whereas a plain character pointer would end
    // at the first NUL and the bytes behind it would never reach the parser. In a new row, do not
    // put a digit from 0 to 7 right after \0, since the compiler would read it as part of the
    // escape. The messages print the NUL as a visible \0.
    const struct
    {
        std::string text;
        const char* reason;
    } cases[] = {
        {"0\0x quit"s, "f:1: time \"0\\0x\" holds a NUL byte"},
        {"0 touch began id=1\0 x=1 y=1"s, "f:1: id \"1\\0\" holds a NUL byte"},
        {"0 touch began id=1 x=1\0junk y=1"s, "f:1: x \"1\\0junk\" holds a NUL byte"},
        {"0 screen 375x667@2 rate=60\0"s, "f:1: rate \"60\\0\" holds a NUL byte"},
        {"0 select 1\0 2"s, "f:1: location \"1\\0\" holds a NUL byte"},
        {"0 rotate 1\0"s, "f:1: orientation \"1\\0\" holds a NUL byte"},
        {"0 screen 375x667\0@2"s, "f:1: screen \"375x667\\0@2\" holds a NUL byte"},
        {"1e-400 quit", "f:1: time \"1e-400\" is too small to represent"},
        {"1e999 quit", "f:1: time \"1e999\" is too large to represent"},
        {"inf quit", "f:1: time \"inf\" is not a finite number"},
        {"2000000 quit", "f:1: time \"2000000\" is out of range (0 to 1000000 seconds)"},
        {"0 touch began id=99999999999999999999 x=1 y=1", "f:1: id \"99999999999999999999\" is out of range"},
        {"0 touch began id=1000001 x=1 y=1", "f:1: id \"1000001\" is out of range (0 to 1000000)"},
        {"0 touch began id=1 x=1e-400 y=1", "f:1: x \"1e-400\" is too small to represent"},
        {"0 touch began id=1 x=1 y=-1e7", "f:1: y \"-1e7\" is out of range (-1000000 to 1000000)"},
        {"0 select 0 1e3", "f:1: select wants a location and a length (UTF-16 units)"},
        {"0 screen 1e9x1@2", "f:1: screen \"1e9x1@2\" is out of range (each side at least 1 point and at most 8192 pixels, points times scale)"},
        {"0 screen-connect 375x667@9", "f:1: screen-connect \"375x667@9\" has a scale out of range (1 to 4)"},
        {"0 screen 375x1e999@2", "f:1: screen \"375x1e999@2\" has a part that is too large to represent"},
        {"0 screen 0x667@2", "f:1: screen \"0x667@2\" is out of range (each side at least 1 point and at most 8192 pixels, points times scale)"},
    };
    for (const auto& c : cases)
    {
        std::vector<FeedEvent> events;
        std::string error;
        EXPECT_FALSE(ParseEventFeed(c.text, "f", &events, &error)) << c.text;
        EXPECT_EQ(error, c.reason) << c.text;
    }
    std::vector<FeedEvent> events;
    std::string error;
    // Values exactly on a limit pass: 1e6 is the last allowed second, 4096 points times scale 2 is
    // 8192 pixels, and 1000 is the highest rate.
    ASSERT_TRUE(ParseEventFeed("1e6 screen 4096x2048@2 rate=1000", "f", &events, &error)) << error;
    EXPECT_EQ(events[0].time, kMaximumFeedTime);
}

TEST(EventFeedParseTest, AFeedOrALinePastItsLimitIsRefusedNamingTheLimit)
{
    std::vector<FeedEvent> events;
    std::string error;
    EXPECT_FALSE(ParseEventFeed("0 resign\n" + std::string(kMaximumFeedLineBytes + 1, '#'), "f", &events, &error));
    EXPECT_EQ(error, "f:2: is longer than the line limit of 65536 bytes");
    EXPECT_TRUE(ParseEventFeed(std::string(kMaximumFeedLineBytes, '#'), "f", &events, &error)) << error;
    // The limit on the whole feed belongs to no single line, so its message carries only the name.
    EXPECT_FALSE(ParseEventFeed(std::string(kMaximumFeedBytes + 1, '\n'), "f", &events, &error));
    EXPECT_EQ(error, "f: is larger than the feed limit of 16777216 bytes");
}

// A FIFO would block the launch until someone writes to it, a device may never
// end: only a regular file is read.
TEST(EventFeedParseTest, OnlyARegularFileIsReadAsAFeed)
{
    TemporaryFolder folder;
    const std::string fifo = folder.Path() + "/feed.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string large = folder.Path() + "/large.txt";
    {
        // The block closes the stream, so the file has its full size of one byte over the limit
        // before it is loaded.
        std::ofstream out(large);
        out << std::string(kMaximumFeedBytes + 1, '\n');
    }
    // These errors start with the path and have no line number, because the file is refused before
    // any line is parsed.
    const struct
    {
        std::string path;
        std::string error;
    } cases[] = {
        {fifo, fifo + ": is a FIFO, not a regular file"},
        {"/dev/zero", "/dev/zero: is a device, not a regular file"},
        {folder.Path(), folder.Path() + ": is a folder, not a regular file"},
        {folder.Path() + "/missing.txt", folder.Path() + "/missing.txt: cannot be read"},
        {large, large + ": is larger than the feed limit of 16777216 bytes"},
    };
    for (const auto& c : cases)
    {
        std::vector<FeedEvent> events;
        std::string error;
        EXPECT_FALSE(LoadEventFeed(c.path, &events, &error)) << c.path;
        EXPECT_EQ(error, c.error);
    }
}

TEST(EventFeedParseTest, ReadsKeysTextAndTimes)
{
    std::vector<FeedEvent> events;
    std::string error;
    ASSERT_TRUE(ParseEventFeed("  # comment only\n\n0 key shift+q\r\n0.5 key numpad+5\n1 key Z\n1 key up\n1.25 text \"say \\\"hi\\\"\\n\" # trailing\n"
                               "2 screen-connect 800x600@1\n3 screen-disconnect 1\n4 capture frame\n",
                               "f", &events, &error))
        << error;
    ASSERT_EQ(events.size(), 8u);
    // Shift with q arrives as the capital letter plus the shift flag. A bare capital such as Z
    // below sets the same flag.
    EXPECT_EQ(events[0].keyInput, "Q");
    EXPECT_EQ(events[0].keyModifierFlags, kKeyModifierShift);
    EXPECT_EQ(events[0].line, 3);
    EXPECT_EQ(events[1].keyInput, "5");
    EXPECT_EQ(events[1].keyModifierFlags, kKeyModifierNumericPad);
    EXPECT_EQ(events[2].keyModifierFlags, kKeyModifierShift);
    EXPECT_EQ(events[3].keyInput, kKeyInputUpArrow);
    // Escapes inside the quotes are resolved, and the # after the closing quote starts a comment.
    EXPECT_EQ(events[4].text, "say \"hi\"\n");
    EXPECT_EQ(events[4].time, 1.25);
    EXPECT_EQ(events[6].number, 1);
    EXPECT_EQ(events[7].kind, FeedEvent::Kind::kCaptureFrame);
}

TEST_F(EventFeedTest, ViewsWithoutMultipleTouchGetOnlyTheFirstFingerAndTapsCountUp)
{
    // Launched directly instead of through Main, so the test delivers touches and moves the clock
    // by hand.
    Ref<Application> application = Application::Launch(MakeRef<FeedAppController>());
    RunLoop::Main().RunOnce(kDefaultRunLoopMode, 0.0);
    TouchRecordingView* view = FeedAppController::MainView().Get();
    view->SetMultipleTouchEnabled(false);
    auto report = [](int id, TouchPhase phase, double x, double y) {
        TouchReport r;
        r.id = id;
        r.phase = phase;
        r.location = {x, y};
        return r;
    };
    EXPECT_TRUE(application->DeliverTouch(report(1, TouchPhase::kBegan, 10, 10)));
    // The result tells whether a view took the touch. A finger refused when it begins stays
    // refused when it ends, even though the view is the one under it.
    EXPECT_FALSE(application->DeliverTouch(report(2, TouchPhase::kBegan, 50, 50))) << "second finger on a single-touch view";
    EXPECT_FALSE(application->DeliverTouch(report(2, TouchPhase::kEnded, 50, 50)));
    EXPECT_TRUE(application->DeliverTouch(report(1, TouchPhase::kEnded, 10, 10)));
    // Tap counting goes by time and place, not by id: finger 3 lands at (12, 12) soon after finger
    // 1 left (10, 10), and so makes the second tap.
    Clock::Main().AdvanceTo(0.2);
    EXPECT_TRUE(application->DeliverTouch(report(3, TouchPhase::kBegan, 12, 12)));
    EXPECT_EQ(view->seen.back().touch->TapCount(), 2);
    EXPECT_TRUE(application->DeliverTouch(report(3, TouchPhase::kEnded, 12, 12)));
    // Same place as before, but 0.8 s after the last tap, so the count starts again at 1. This
    // finger is left down on purpose for the check on resigning.
    Clock::Main().AdvanceTo(1.0);
    EXPECT_TRUE(application->DeliverTouch(report(4, TouchPhase::kBegan, 12, 12)));
    EXPECT_EQ(view->seen.back().touch->TapCount(), 1) << "too late for a double tap";
    application->ResignActive();
    EXPECT_EQ(view->seen.back().call, "cancelled") << "resigning cancels the fingers that are down";
    EXPECT_EQ(application->Touches().ActiveCount(), 0u);
}

TEST_F(EventFeedTest, AnExclusiveTouchViewKeepsOtherViewsFromTouches)
{
    Ref<Application> application = Application::Launch(MakeRef<FeedAppController>());
    TouchRecordingView* main = FeedAppController::MainView().Get();
    // The button covers the corner up to (50, 50), so (10, 10) hits it and (200, 200) falls on the
    // main view behind it.
    Ref<TouchRecordingView> button = MakeRef<TouchRecordingView>(Rect(0, 0, 50, 50));
    button->SetExclusiveTouch(true);
    main->AddSubview(button);
    TouchReport onButton;
    onButton.id = 1;
    onButton.location = {10, 10};
    TouchReport elsewhere;
    elsewhere.id = 2;
    elsewhere.location = {200, 200};
    EXPECT_TRUE(application->DeliverTouch(onButton));
    // The main view accepts several fingers, so this refusal comes from the button, which is
    // holding a touch.
    EXPECT_FALSE(application->DeliverTouch(elsewhere));
    EXPECT_EQ(button->seen.size(), 1u);
    EXPECT_TRUE(main->seen.empty());
    EXPECT_EQ(button->seen[0].location, (Point{10, 10}));
    // The fixture clears only the main view's records, so the cycle between the button and its
    // recorded touch is broken here.
    button->seen.clear();
}

} // namespace
} // namespace ios::test

namespace ios::test
{
namespace
{
TEST(EventFeedParseTest, SensorAndControllerLinesAreReadAndCheckedLikeTheOthers)
{
    std::vector<FeedEvent> events;
    std::string error;
    ASSERT_TRUE(ParseEventFeed("0 accelerometer 1 0 -0.5\n0 gyro 0 0.25 0\n0 motion attitude 0 0 0 1\n"
                               "0 controller-connect 2 micro \"Pad Co\" wireless\n0 controller 2 a 0.75\n0 controller 2 pause\n"
                               "0 controller-disconnect 2\n",
                               "f", &events, &error))
        << error;
    ASSERT_EQ(events.size(), 7u);
    EXPECT_EQ(events[0].kind, FeedEvent::Kind::kAccelerometer);
    EXPECT_EQ(events[0].values, (std::vector<double>{1, 0, -0.5}));
    EXPECT_EQ(events[2].text, "attitude");
    EXPECT_EQ(events[2].values.size(), 4u);
    // A connect line reuses the general event fields: number is the controller, text the vendor
    // name, length the kind of controller, and values holds one entry, 0 for wireless.
    EXPECT_EQ(events[3].kind, FeedEvent::Kind::kControllerConnect);
    EXPECT_EQ(events[3].number, 2);
    EXPECT_EQ(events[3].text, "Pad Co");
    EXPECT_EQ(events[3].length, GCController::kMicroGamepad);
    EXPECT_EQ(events[3].values, (std::vector<double>{0}));
    EXPECT_EQ(events[4].text, "a");
    EXPECT_EQ(events[4].values, (std::vector<double>{0.75}));

    // Numbers are checked in two stages: nan is refused as a value before the range message can
    // apply, while 1e9 is a proper number and gets the range message. An attitude with three
    // values fails on its count, since it needs four.
    const struct
    {
        const char* text;
        const char* reason;
    } cases[] = {
        {"0 accelerometer 1 0", "f:1: accelerometer wants three values from -1000 to 1000"},
        {"0 gyro 1 0 1e9", "f:1: gyro wants three values from -1000 to 1000"},
        {"0 accelerometer 1 0 nan", "f:1: value \"nan\" is not a finite number"},
        {"0 motion spin 1 0 0", "f:1: motion wants gravity, user or rate and three values, or attitude and four (-1000 to 1000)"},
        {"0 motion attitude 0 0 1", "f:1: motion wants gravity, user or rate and three values, or attitude and four (-1000 to 1000)"},
        {"0 controller-connect 17 extended Pad", "f:1: controller-connect wants a controller number from 1 to 16"},
        {"0 controller-connect 1 classic Pad",
         "f:1: controller-connect wants a number, extended, gamepad or micro, a vendor name and optionally wired or wireless"},
        {"0 controller 1 turbo 1", "f:1: controller wants a number and an element (leftx, lefty, rightx, righty, up, right, down, left, "
                                   "l1, r1, l2, r2, a, b, x, y, pause)"},
        {"0 controller 1 a 2", "f:1: controller a wants one value from -1 to 1"},
        {"0 controller 1 pause 1", "f:1: controller pause takes no value"},
    };
    for (const auto& c : cases)
    {
        // The vector still holds the events of the accepted feed above, so it is emptied before
        // each refused one.
        events.clear();
        EXPECT_FALSE(ParseEventFeed(c.text, "f", &events, &error)) << c.text;
        EXPECT_EQ(error, c.reason) << c.text;
    }
}

TEST_F(EventFeedTest, SensorAndControllerLinesFeedTheSensorsAndTheControllerList)
{
    // The fixture does not touch the sensors or the controllers, so this test resets them itself
    // at both ends.
    MotionSensors::Reset();
    GCController::Reset();
    // Controller 9 was never connected. Its line still parses, and the run goes on to the quit and
    // returns 0.
    ASSERT_EQ(RunFeed("0.1 accelerometer 0 -1 0\n0.1 controller-connect 3 extended Acme\n0.2 controller 3 lefty 1\n0.3 controller 9 a 1\n"
                      "0.4 quit\n"),
              0);
    // An accelerometer line is enough to make that sensor available. No gyro line was fed, so the
    // gyroscope stays absent.
    EXPECT_TRUE(MotionSensors::AccelerometerAvailable());
    EXPECT_FALSE(MotionSensors::GyroAvailable());
    AccelerometerData sample;
    ASSERT_TRUE(MotionSensors::TakeAccelerometer(&sample));
    EXPECT_EQ(sample.acceleration.y, -1.0);
    // The sample carries the virtual time of its feed line.
    EXPECT_DOUBLE_EQ(sample.timestamp, 0.1);
    GCController* controller = GCController::Scripted(3);
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->VendorName(), "Acme");
    EXPECT_EQ(controller->Gamepad().leftThumbstick.y, 1.0f);
    MotionSensors::Reset();
    GCController::Reset();
}

TEST(MotionSensorsTest, ScriptedSamplesQueueUpTo120AndTheManagerSeesThemOnlyWhileUpdating)
{
    MotionSensors::Reset();
    MotionSensors::DeclareScripted(true, false, false);
    // Ten more samples than the queue holds. The newest one is kept, as the reading of 129 below
    // shows.
    for (int i = 0; i < 130; ++i)
        MotionSensors::PushAccelerometer({{static_cast<double>(i), 0.0, 0.0}, i * 0.01});
    EXPECT_EQ(MotionSensors::QueuedAccelerometerSamples(), 120u);
    Ref<MotionManager> manager = MakeRef<MotionManager>();
    EXPECT_EQ(manager->Accelerometer(), nullptr) << "updates are off";
    manager->StartGyroUpdates();
    // Starting updates for a sensor that was not declared is allowed but leaves them inactive.
    EXPECT_FALSE(manager->IsGyroActive()) << "no gyroscope";
    manager->StartAccelerometerUpdates();
    // One read goes straight to the newest sample, although all of them were pushed before the
    // updates began. With nothing new queued, the next read gives the same pointer, and after the
    // stop it gives null.
    const AccelerometerData* data = manager->Accelerometer();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->acceleration.x, 129.0);
    EXPECT_EQ(manager->Accelerometer(), data) << "the last reading stays";
    manager->StopAccelerometerUpdates();
    EXPECT_EQ(manager->Accelerometer(), nullptr);
    MotionSensors::Reset();
}
} // namespace
} // namespace ios::test
