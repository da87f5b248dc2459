/*
 * Checks the application's launch, lifecycle and end, and the device and screen objects beside it,
 * by what a delegate and notification observers are told. The delegate's record is static because
 * Application::Main creates the delegate itself from a class name, leaving the test without a
 * pointer to it. SetUp empties that record and registers the class under the name the tests pass.
 * Tests that launch either let Main run until the delegate ends it, or call Launch and step the
 * run loop themselves.
 */
#include "Host/iOS/Application.h"
#include "Host/iOS/Device.h"
#include "Host/iOS/Screen.h"
#include "Host/iOS/Tests/PlatformTestSupport.h"
#include "Host/iOS/UserDefaults.h"
#include "Host/iOS/Window.h"

namespace ios::test
{
namespace
{

// Records every delegate call with the run-loop pass it came in.
class RecordingDelegate : public ApplicationDelegate
{
public:
    static std::vector<std::string>& Calls()
    {
        static std::vector<std::string> calls;
        return calls;
    }
    static std::vector<uint64_t>& Passes()
    {
        static std::vector<uint64_t> passes;
        return passes;
    }
    // Both lists grow together, so entry i of Passes belongs to entry i of Calls.
    static void Record(const char* call)
    {
        Calls().push_back(call);
        Passes().push_back(RunLoop::Main().PassCount());
    }

    bool WillFinishLaunching(Application&, Dictionary*) override
    {
        Record("willFinishLaunching");
        return true;
    }
    bool DidFinishLaunching(Application&, Dictionary*) override
    {
        Record("didFinishLaunching");
        return true;
    }
    void DidBecomeActive(Application& application) override
    {
        Record("didBecomeActive");
        // Terminate is queued with no delay instead of being called here, so that this callback
        // returns before the closing calls begin. It is what brings Application::Main back in the
        // launch test.
        if (terminateWhenActive)
            RunLoop::Main().PerformAfterDelay(this, [&application] { application.Terminate(); }, 0.0);
    }
    void WillResignActive(Application&) override { Record("willResignActive"); }
    void DidEnterBackground(Application&) override { Record("didEnterBackground"); }
    void WillEnterForeground(Application&) override { Record("willEnterForeground"); }
    void WillTerminate(Application&) override { Record("willTerminate"); }
    void DidReceiveMemoryWarning(Application&) override { Record("didReceiveMemoryWarning"); }

    // Turned off by the lifecycle test, which ends the application itself at a chosen point.
    bool terminateWhenActive = true;
};

class ApplicationTest : public PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        RecordingDelegate::Calls().clear();
        RecordingDelegate::Passes().clear();
        RegisterClass("VeltoAppController", [] { return Ref<Object>(new RecordingDelegate()); });
    }
    void TearDown() override
    {
        // Some tests leave a launched application behind; it is shut down while the base fixture
        // is still set up.
        Application::Shutdown();
        PlatformTest::TearDown();
    }
};

TEST_F(ApplicationTest, MainLaunchesTheDelegateInOrderAndBecomesActiveOnTheNextPass)
{
    std::vector<std::string> notifications;
    Application* notifiedWith = nullptr;
    // Only the address matters, as the observer's identity; the value is not used.
    int observer = 0;
    for (const char* name : {kApplicationDidFinishLaunchingNotification, kApplicationDidBecomeActiveNotification, kApplicationWillResignActiveNotification,
                             kApplicationDidEnterBackgroundNotification, kApplicationWillTerminateNotification})
    {
        NotificationCenter::Default().AddObserver(&observer, name, nullptr, [&](const Notification& n) {
            notifications.push_back(n.name);
            notifiedWith = dynamic_cast<Application*>(n.object.Get());
            // Shared has to be the posting application during each of these notifications, from
            // the first at launch to the last at termination.
            EXPECT_EQ(notifiedWith, Application::Shared());
        });
    }
    const char* argv[] = {"player", "--headless", "--home", m_Home.Path().c_str()};
    EXPECT_EQ(Application::Main(4, argv, "VeltoAppController"), 0);

    EXPECT_EQ(RecordingDelegate::Calls(), (std::vector<std::string>{"willFinishLaunching", "didFinishLaunching", "didBecomeActive", "willResignActive",
                                                                    "didEnterBackground", "willTerminate"}));
    const std::vector<uint64_t>& passes = RecordingDelegate::Passes();
    // Both launch calls come in one pass. The comparison with the third entry shows that
    // activation waits for a later one.
    EXPECT_EQ(passes[0], passes[1]);
    EXPECT_LT(passes[1], passes[2]) << "didBecomeActive comes on a later run-loop pass";
    EXPECT_EQ(notifications, (std::vector<std::string>{kApplicationDidFinishLaunchingNotification, kApplicationDidBecomeActiveNotification,
                                                       kApplicationWillResignActiveNotification, kApplicationDidEnterBackgroundNotification,
                                                       kApplicationWillTerminateNotification}));
    // Main leaves no shared application behind once it has returned.
    EXPECT_EQ(Application::Shared(), nullptr);
}

TEST_F(ApplicationTest, MainRefusesAnUnknownDelegateClassAndBadOptions)
{
    const char* argv[] = {"player", "--headless"};
    // The exit codes tell the two failures apart: 1 for a delegate class that is not registered, 2
    // for options that cannot be read. Neither gets as far as a delegate call.
    EXPECT_EQ(Application::Main(2, argv, "NoSuchController"), 1);
    const char* bad[] = {"player", "--screen", "wide"};
    EXPECT_EQ(Application::Main(3, bad, "VeltoAppController"), 2);
    EXPECT_TRUE(RecordingDelegate::Calls().empty());
}

TEST_F(ApplicationTest, LifecycleEventsKeepThePlatformsOrder)
{
    Ref<RecordingDelegate> delegate = MakeRef<RecordingDelegate>();
    delegate->terminateWhenActive = false;
    Ref<Application> application = Application::Launch(delegate);
    RunLoop::Main().RunOnce(kDefaultRunLoopMode, 0.0);
    EXPECT_EQ(application->State(), ApplicationState::kActive);
    // Drops the launch calls, so that the list below starts with EnterBackground.
    RecordingDelegate::Calls().clear();

    // From active, EnterBackground resigns first and so gives two calls; BecomeActive then passes
    // through willEnterForeground, two more. The second ResignActive adds nothing. Terminate
    // starts from inactive, so it gives didEnterBackground and willTerminate without resigning
    // again, and the BecomeActive after it is ignored. With the memory warning that makes eight
    // calls.
    application->EnterBackground();
    application->BecomeActive();
    application->ResignActive();
    application->ResignActive();
    application->ReceiveMemoryWarning();
    application->Terminate();
    application->BecomeActive();
    EXPECT_EQ(RecordingDelegate::Calls(),
              (std::vector<std::string>{"willResignActive", "didEnterBackground", "willEnterForeground", "didBecomeActive", "willResignActive",
                                        "didReceiveMemoryWarning", "didEnterBackground", "willTerminate"}));
    EXPECT_TRUE(application->IsTerminating());
}

// What the app set in the standard defaults is on disk once it enters the
// background, and what it set in its last call (willTerminate) once it ends,
// without the app writing them itself.
class SettingOnTerminateDelegate : public ApplicationDelegate
{
public:
    void WillTerminate(Application&) override { UserDefaults::Standard().SetObject("last", Value(int64_t{2})); }
};

TEST_F(ApplicationTest, TheDefaultsAreWrittenAtTheBackgroundAndAtTheEnd)
{
    // The standard defaults are shared by the whole process, so values of an earlier test are
    // dropped first.
    UserDefaults::Standard().Reset();
    const std::string file = UserDefaults::Standard().FilePath();
    Ref<Application> application = Application::Launch(MakeRef<SettingOnTerminateDelegate>());
    RunLoop::Main().RunOnce(kDefaultRunLoopMode, 0.0);
    UserDefaults::Standard().SetObject("first", Value(int64_t{1}));
    // Setting a value changes memory only; the file does not exist until the application enters
    // the background.
    EXPECT_FALSE(std::filesystem::exists(file)) << "nothing written before";
    application->EnterBackground();
    // Reset forgets the values in memory, so the read that follows can only be answered from the
    // file.
    UserDefaults::Standard().Reset();
    EXPECT_EQ(UserDefaults::Standard().IntegerForKey("first"), 1) << "read back from the file";
    application->EnterForeground();
    // willTerminate comes after didEnterBackground, so "last" reaches the file only if the
    // defaults are written once more after the delegate's final call.
    application->Terminate();
    UserDefaults::Standard().Reset();
    EXPECT_EQ(UserDefaults::Standard().IntegerForKey("first"), 1);
    EXPECT_EQ(UserDefaults::Standard().IntegerForKey("last"), 2) << "set in willTerminate";
    UserDefaults::Standard().Reset();
}

TEST_F(ApplicationTest, OpenURLRecordsTheURLLaterOnTheMainQueue)
{
    Ref<Application> application = Application::Launch(MakeRef<RecordingDelegate>());
    EXPECT_TRUE(application->CanOpenURL("https://example.invalid/page"));
    EXPECT_FALSE(application->CanOpenURL("not a url"));
    EXPECT_FALSE(application->CanOpenURL(""));
    bool opened = false;
    application->OpenURL("https://example.invalid/page", nullptr, [&](bool success) { opened = success; });
    // A text without a scheme is dropped, and a null completion is allowed; the list at the end
    // holds only the first URL.
    application->OpenURL("no scheme", nullptr, nullptr);
    // Nothing is recorded during the call itself: the record and the completion both wait for the
    // next run-loop pass.
    EXPECT_TRUE(application->OpenedURLs().empty());
    RunLoop::Main().RunOnce(kDefaultRunLoopMode, 0.0);
    EXPECT_TRUE(opened);
    EXPECT_EQ(application->OpenedURLs(), (std::vector<std::string>{"https://example.invalid/page"}));
}

TEST_F(ApplicationTest, DeviceFactsComeFromTheConfigurationAndTheHomeFolder)
{
    Device& device = Device::Current();
    // The model and the idiom follow from this machine name, as the change to "iPad7,5" further
    // down shows.
    EXPECT_EQ(device.MachineModel(), "iPhone10,1");
    EXPECT_EQ(device.Model(), "iPhone");
    EXPECT_EQ(device.UserInterfaceIdiom(), kUserInterfaceIdiomPhone);
    EXPECT_EQ(device.SystemName(), "iOS");
    EXPECT_FALSE(device.Name().empty());

    const std::string first = device.IdentifierForVendor();
    // The text form of a UUID: 32 hexadecimal digits and 4 hyphens.
    EXPECT_EQ(first.size(), 36u);
    EXPECT_EQ(device.IdentifierForVendor(), first) << "a second run with the same home folder";
    TemporaryFolder otherHome;
    // The configuration is read again on each call, so the same Device object gives another
    // identifier as soon as the home folder changes.
    CurrentHostConfiguration().homeFolder = otherHome.Path();
    EXPECT_NE(device.IdentifierForVendor(), first);

    CurrentHostConfiguration().model = "iPad7,5";
    EXPECT_EQ(device.Model(), "iPad");
    EXPECT_EQ(device.UserInterfaceIdiom(), kUserInterfaceIdiomPad);
}

TEST_F(ApplicationTest, DeviceOrientationNotificationsOnlyWhileGenerated)
{
    Device& device = Device::Current();
    // Device::Current is shared between tests; this clears any orientation or notification state
    // left from before.
    device.Reset();
    int observer = 0;
    int posts = 0;
    NotificationCenter::Default().AddObserver(&observer, kDeviceOrientationDidChangeNotification, nullptr, [&](const Notification&) { ++posts; });
    // The orientation is set while no one has asked for notifications, so nothing is posted.
    device.SetOrientation(3);
    EXPECT_EQ(posts, 0);
    device.BeginGeneratingDeviceOrientationNotifications();
    EXPECT_TRUE(device.IsGeneratingDeviceOrientationNotifications());
    device.SetOrientation(4);
    // Repeating the current orientation is no change: of the three calls only the one from 3 to 4
    // is counted.
    device.SetOrientation(4);
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(device.Orientation(), 4);
    device.Reset();
}

TEST_F(ApplicationTest, ScreensConnectAndDisconnectWithNotifications)
{
    // Starts from a main screen with the default description and no others, which the sizes at the
    // end rely on.
    Screen::ResetScreens(ScreenSpec());
    std::vector<std::string> heard;
    int observer = 0;
    NotificationCenter::Default().AddObserver(&observer, kScreenDidConnectNotification, nullptr, [&](const Notification& n) {
        heard.push_back("connect");
        EXPECT_NE(dynamic_cast<Screen*>(n.object.Get()), nullptr);
    });
    NotificationCenter::Default().AddObserver(&observer, kScreenDidDisconnectNotification, nullptr, [&](const Notification&) { heard.push_back("disconnect"); });
    ScreenSpec external;
    external.width = 1920;
    external.height = 1080;
    external.scale = 1;
    Ref<Screen> screen = Screen::Connect(external);
    // The main screen keeps index 0, so the connected one is at index 1.
    ASSERT_EQ(Screen::Screens().size(), 2u);
    EXPECT_EQ(Screen::Screens()[1], screen);
    // The refusal posts nothing either, or "disconnect" would be heard twice.
    EXPECT_FALSE(Screen::Disconnect(Screen::Main()));
    EXPECT_TRUE(Screen::Disconnect(screen.Get()));
    EXPECT_EQ(Screen::Screens().size(), 1u);
    EXPECT_EQ(heard, (std::vector<std::string>{"connect", "disconnect"}));

    const Screen* main = Screen::Main();
    // Bounds are in points and native bounds in pixels: at scale 2, 375 by 667 becomes 750 by
    // 1334.
    EXPECT_EQ(main->Bounds(), Rect(0, 0, 375, 667));
    EXPECT_EQ(main->NativeBounds(), Rect(0, 0, 750, 1334));
    EXPECT_EQ(main->Scale(), 2.0);
    EXPECT_EQ(main->MaximumFramesPerSecond(), 60);
}

} // namespace
} // namespace ios::test
