/*
 * Runs a headless application over a scripted text feed of touch events and checks that the
 * managed Input calls report what the native layer published. RunFeed writes the feed to a file
 * and runs the application until the feed's quit event. While it runs, the delegate's display link
 * records one ManagedFrame per tick in a static list. The assertions are made on that list after
 * the application has returned.
 */
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Host/iOS/Application.h"
#include "Host/iOS/DisplayLink.h"
#include "Host/iOS/Tests/PlatformTestSupport.h"
#include "Host/iOS/Touch.h"
#include "Host/iOS/ViewController.h"
#include "Host/iOS/Window.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/ManagedException.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "PlatformDependent/rUderaVazuda/EntryLayerState.h"
#include "PlatformDependent/rUderaVazuda/Tests/EngineTouchView.h"
#include "PlatformDependent/rUderaVazuda/Tests/ManagedApiTestSupport.h"
#include "PlatformDependent/rUderaVazuda/TouchInput.h"
#include "PlatformDependent/rUderaVazuda/VeltoEntryFunctions.h"
#include "Runtime/Export/RegisterInternalCalls.h"
#include "Runtime/Input/Tests/InputTestSupport.h"
#include "ScriptingApi/Core/CoreModule.h"
#include "ScriptingApi/Core/Input.h"
#include "ScriptingApi/SharedInternals/SharedInternalsModule.h"

// Managed code reading the touches of a scripted event feed: what the platform
// layer publishes each frame is what Input answers, through every member.
namespace
{
namespace ve = VeltoEngine;


// The managed exception's message, or "" when the call raised none.
template <class F> std::string RaisedMessage(F&& call)
{
    // Catches ManagedException alone, so any other exception still fails the test. A managed
    // exception with an empty message would look the same as none.
    try
    {
        call();
    }
    catch (const managed::ManagedException& e)
    {
        return managed::String::ToUTF8(e.GetException()->GetMessage().Get()).c_str();
    }
    return "";
}

// What managed code saw in one frame.
struct ManagedFrame
{
    int32_t count = 0;
    // Read again after all the touch reads, to show that reading does not use the touches up.
    int32_t countAfterReads = 0;
    std::vector<ve::Touch> byIndex;
    std::vector<ve::Touch> asArray;
    // The native touches that the managed ones are measured against. They are compared byte for
    // byte with ve::Touch, so the two types must keep the same layout.
    std::vector<::Touch> published;
    std::string pastTheEnd;
};

// One view over the screen; every frame publishes the touches, then reads
// them the ways managed code can.
class ManagedTouchFeedDelegate : public ios::ApplicationDelegate
{
public:
    // The application creates the delegate itself from a registered class name, so the test holds
    // no pointer to it. The static list is how the frames get out, and SetUp clears it between
    // tests.
    static std::vector<ManagedFrame>& Frames()
    {
        static std::vector<ManagedFrame> frames;
        return frames;
    }

    bool DidFinishLaunching(ios::Application&, ios::Dictionary*) override
    {
        m_Window = ios::MakeRef<ios::Window>();
        ios::Ref<ios::ViewController> controller = ios::MakeRef<ios::ViewController>();
        const ios::Rect bounds = ios::Screen::Main()->Bounds();
        m_View = ios::MakeRef<EngineTouchView>(bounds);
        // The feed holds three fingers down at once, and a view without multiple touch reports
        // just one of them.
        m_View->SetMultipleTouchEnabled(true);
        controller->SetView(m_View);
        m_Window->SetRootViewController(controller);
        m_Window->MakeKeyAndVisible();
        const double scale = ios::Screen::Main()->Scale();
        // Bounds are in points and the resize is reported in pixels: 320x480 at scale 2 gives 640
        // by 960.
        VeltoReportViewResize(static_cast<int>(bounds.size.width * scale), static_cast<int>(bounds.size.height * scale), 0);
        m_Link = ios::MakeRef<ios::DisplayLink>([](ios::DisplayLink&) { ReadFrame(); });
        m_Link->AddToRunLoop(ios::RunLoop::Main(), ios::kDefaultRunLoopMode);
        return true;
    }
    void WillTerminate(ios::Application&) override
    {
        // Stopping the link first means that no further tick can read a frame once the touches are
        // reset.
        m_Link->Invalidate();
        ResetInputTouches();
    }

private:
    static void ReadFrame()
    {
        // Must come before the reads: it publishes this tick's touches, and everything below has
        // to see that one set.
        UpdateInputTouches();
        ManagedFrame frame;
        frame.count = ve::Input::get_touchCount();
        managed::Ref<managed::Array<ve::Touch>> touches = ve::Input::get_touches();
        for (int32_t i = 0; i < frame.count; ++i)
        {
            frame.byIndex.push_back(ve::Input::GetTouch(i));
            frame.asArray.push_back((*touches)[i]);
            ::Touch native;
            GetTouch(static_cast<uint32_t>(i), native);
            frame.published.push_back(native);
        }
        // The index equal to the count is the first invalid one: 3 with three fingers down, 0 with
        // none.
        frame.pastTheEnd = RaisedMessage([&] { ve::Input::GetTouch(frame.count); });
        frame.countAfterReads = ve::Input::get_touchCount();
        Frames().push_back(frame);
    }

    ios::Ref<ios::Window> m_Window;
    ios::Ref<EngineTouchView> m_View;
    ios::Ref<ios::DisplayLink> m_Link;
};

class ManagedTouchFeedTest : public ios::test::PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        EnsureManagedApiOverThePlatform();
        m_InputManager.emplace();
        ResetPlatformScreenState();
        InitializeIOSInput();
        ManagedTouchFeedDelegate::Frames().clear();
        // The name is the one RunFeed hands to Main, which finds the delegate by it.
        ios::RegisterClass("ManagedTouchFeedDelegate", [] { return ios::Ref<ios::Object>(new ManagedTouchFeedDelegate()); });
    }
    void TearDown() override
    {
        // The input manager goes after the touches are reset and the application is shut down,
        // since both may still be using it until then.
        ResetInputTouches();
        ios::Application::Shutdown();
        ResetPlatformScreenState();
        m_InputManager.reset();
        PlatformTest::TearDown();
    }

    // Where the feed's touches are published and Input reads them.
    std::optional<inputtests::ScopedInputManager> m_InputManager;

    // The quit line is appended directly, so the given text must end with a newline and its events
    // should come before 1.000.
    const std::vector<ManagedFrame>& RunFeed(std::string text)
    {
        text += "1.000 quit\n";
        const std::string path = m_Home.Path() + "/feed.txt";
        // The stream is a temporary, destroyed at the end of this statement, so the file is
        // flushed and closed before Main opens it.
        std::ofstream(path) << text;
        const char* argv[] = {"player", "--headless", "--screen", "320x480@2", "--events", path.c_str(), "--home", m_Home.Path().c_str()};
        EXPECT_EQ(ios::Application::Main(8, argv, "ManagedTouchFeedDelegate"), 0);
        return ManagedTouchFeedDelegate::Frames();
    }
};

TEST_F(ManagedTouchFeedTest, EveryManagedReadOfAFrameSeesThePublishedTouches)
{
    // Three fingers go down together, the second moves while the others rest, and all lift at
    // 0.500. The gap before the quit leaves time for frames with no touches.
    const std::vector<ManagedFrame>& frames = RunFeed("0.100 touch began id=1 x=10 y=20\n"
                                                      "0.100 touch began id=2 x=110 y=120\n"
                                                      "0.100 touch began id=3 x=210 y=220\n"
                                                      "0.300 touch moved id=2 x=130 y=100\n"
                                                      "0.500 touch ended id=1 x=10 y=20\n"
                                                      "0.500 touch ended id=2 x=130 y=100\n"
                                                      "0.500 touch ended id=3 x=210 y=220\n");
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.front().count, 0) << "no finger before the first event";
    EXPECT_EQ(frames.front().pastTheEnd, "Index out of bounds.");

    const ManagedFrame* firstWithThree = nullptr;
    size_t framesWithThree = 0;
    bool sawAMove = false;
    for (const ManagedFrame& frame : frames)
    {
        EXPECT_EQ(frame.countAfterReads, frame.count) << "one frame, one set of touches";
        EXPECT_EQ(frame.pastTheEnd, "Index out of bounds.");
        ASSERT_EQ(frame.asArray.size(), frame.byIndex.size());
        for (size_t i = 0; i < frame.byIndex.size(); ++i)
        {
            // Comparing whole structs also covers the fields that this test reads through no
            // accessor.
            EXPECT_EQ(std::memcmp(&frame.asArray[i], &frame.byIndex[i], sizeof(ve::Touch)), 0) << i;
            EXPECT_EQ(std::memcmp(&frame.byIndex[i], &frame.published[i], sizeof(ve::Touch)), 0) << i;
            sawAMove = sawAMove || frame.byIndex[i].get_phase() == ve::TouchPhase::Moved;
        }
        if (frame.count == 3)
        {
            ++framesWithThree;
            if (firstWithThree == nullptr)
                firstWithThree = &frame;
        }
    }
    // The fingers stay down from 0.100 to 0.500, so touches must last beyond the frame in which
    // they began.
    EXPECT_GT(framesWithThree, 1u);
    ASSERT_NE(firstWithThree, nullptr);
    for (int32_t finger = 0; finger < 3; ++finger)
    {
        // Feed ids 1, 2 and 3 come out as finger ids 0, 1 and 2. The x values stay 10, 110 and
        // 210, not doubled by the screen's scale of 2.
        const ve::Touch& touch = firstWithThree->byIndex[finger];
        EXPECT_EQ(touch.m_FingerId, finger);
        EXPECT_EQ(touch.get_phase(), ve::TouchPhase::Began);
        EXPECT_FLOAT_EQ(touch.m_RawPosition.x, 10.0f + 100.0f * finger) << "the view's own points";
    }
    EXPECT_TRUE(sawAMove);
    EXPECT_EQ(frames.back().count, 0) << "all lifted";
}
} // namespace
