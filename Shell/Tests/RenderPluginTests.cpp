/*
 * Checks how an array delegate fans messages out to render plugins, how application notifications
 * reach them, and how URLs are opened. Recording plugins append "name:message" to a log owned by
 * the test, so one comparison covers order, count and filtering. URL requests are only queued by
 * the call, so these tests must turn the main run loop before an opened URL can be seen.
 */
#include <string>
#include <thread>
#include <vector>

#include "PlatformDependent/rUderaVazuda/PlatformInput.h"
#include "PlatformDependent/rUderaVazuda/PlatformServices.h"
#include "Shell/DisplaySurface.h"
#include "Shell/RenderPluginDelegate.h"
#include "Shell/Tests/ShellUnitSupport.h"

namespace
{
using shell_unit::ShellUnitTest;

// Records every message it receives under a name.
class RecordingPlugin : public RenderPluginDelegate
{
public:
    // The answers mask goes to the base class and decides what the plugin is sent. The log is
    // borrowed and must outlive the plugin.
    RecordingPlugin(std::string name, unsigned answers, std::vector<std::string>* log) : RenderPluginDelegate(answers), m_Name(std::move(name)), m_Log(log) {}
    void MainDisplayInited(VeltoDisplaySurfaceBase* surface) override
    {
        // The base call keeps the surface that MainDisplaySurface returns and registers the
        // observers chosen by the mask; without it no lifecycle message would arrive directly.
        RenderPluginDelegate::MainDisplayInited(surface);
        Note("inited");
    }
    void OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams*) override { Note("before"); }
    void OnAfterMainDisplaySurfaceRecreate() override { Note("after"); }
    void OnFrameResolved() override { Note("resolved"); }
    void DidBecomeActive(const ios::Notification&) override { Note("active"); }
    void WillResignActive(const ios::Notification&) override { Note("resign"); }

private:
    void Note(const char* message) { m_Log->push_back(m_Name + ":" + message); }
    std::string m_Name;
    std::vector<std::string>* m_Log;
};

class RenderPluginTest : public ShellUnitTest
{
};

TEST_F(RenderPluginTest, TheArrayHandsEachPluginOnlyWhatItAnswersInOrder)
{
    std::vector<std::string> log;
    // A answers a single message, yet the log below also holds "A:inited": the array passes
    // initialisation on whatever the mask says, while "before" and "after" go to B alone.
    ios::Ref<RecordingPlugin> a = ios::MakeRef<RecordingPlugin>("A", RenderPluginDelegate::kOnFrameResolved, &log);
    ios::Ref<RecordingPlugin> b = ios::MakeRef<RecordingPlugin>("B", RenderPluginDelegate::kAllMessages, &log);
    ios::Ref<RenderPluginArrayDelegate> array = ios::MakeRef<RenderPluginArrayDelegate>();
    array->SetDelegateArray({a, b});
    VeltoDisplaySurfaceBase surface{};
    array->MainDisplayInited(&surface);
    EXPECT_EQ(b->MainDisplaySurface(), &surface);
    RenderingSurfaceParams params{};
    array->OnBeforeMainDisplaySurfaceRecreate(&params);
    array->OnAfterMainDisplaySurfaceRecreate();
    array->OnFrameResolved();
    ios::Application& application = LaunchApplication();
    application.BecomeActive();
    application.ResignActive();
    // The array hears the notifications it answers and so does B (registered
    // by its own MainDisplayInited): B's lifecycle messages come twice.
    EXPECT_EQ(log, (std::vector<std::string>{"A:inited", "B:inited", "B:before", "B:after", "A:resolved", "B:resolved", "B:active", "B:active",
                                             "B:resign", "B:resign"}));
}

TEST_F(RenderPluginTest, ObserversFollowTheAnswersAndLeaveWithTheDelegate)
{
    std::vector<std::string> log;
    ios::Ref<RecordingPlugin> silent = ios::MakeRef<RecordingPlugin>("S", RenderPluginDelegate::kOnFrameResolved, &log);
    // Initialisation is still received, but a mask without lifecycle messages registers no
    // observer.
    silent->MainDisplayInited(nullptr);
    EXPECT_EQ(ios::NotificationCenter::Default().ObserverCount(silent.Get()), 0u);

    ios::Ref<RecordingPlugin> active = ios::MakeRef<RecordingPlugin>("P", RenderPluginDelegate::kDidBecomeActive, &log);
    active->MainDisplayInited(nullptr);
    // Kept as a plain address, so observers can still be counted under it once the delegate is
    // gone. It is never dereferenced.
    const void* owner = active.Get();
    EXPECT_EQ(ios::NotificationCenter::Default().ObserverCount(owner), 1u);
    ios::Application& application = LaunchApplication();
    // Resigning adds nothing to the log because P answers only the activation; the next call adds
    // "P:active".
    application.ResignActive();
    application.BecomeActive();
    EXPECT_EQ(log, (std::vector<std::string>{"S:inited", "P:inited", "P:active"}));

    // Drops the last reference, and the observer must leave with it. The second round of
    // notifications then keeps the log at its three entries.
    active = nullptr;
    EXPECT_EQ(ios::NotificationCenter::Default().ObserverCount(owner), 0u);
    application.ResignActive();
    application.BecomeActive();
    EXPECT_EQ(log.size(), 3u);
}

TEST_F(RenderPluginTest, OpenURLOpensLaterAndOnlyWhatCanBeOpened)
{
    Seam<ShellServices>::ScopedOverride shellServicesSeam;
    ios::Application& application = LaunchApplication();
    ShellOpenURL("https://example.org/a?b=1");
    EXPECT_TRUE(application.OpenedURLs().empty());
    // A call from another thread must be queued like the others. Joining at once fixes its place
    // after the first URL.
    std::thread([] { ShellOpenURL("mailto:someone@example.org"); }).join();
    // From here on each input must be dropped without a crash: an unknown scheme, text that is no
    // URL, a URL holding a space, an empty string and null.
    ShellOpenURL("nosuchscheme://x");
    ShellOpenURL("not a url");
    ShellOpenURL("https://example.org/a b");
    ShellOpenURL("");
    ShellOpenURL(nullptr);
    // A zero timeout makes each pass return without waiting, so a few passes drain what is queued.
    for (int pass = 0; pass < 4; ++pass)
        ios::RunLoop::Main().RunOnce(ios::kDefaultRunLoopMode, 0.0);
    EXPECT_EQ(application.OpenedURLs(), (std::vector<std::string>{"https://example.org/a?b=1", "mailto:someone@example.org"}));

    // The engine's URL opening reaches the same host call through the shell's callback.
    shellServicesSeam->openURL = &ShellOpenURL;
    OpenURL("https://example.org/pose");
    // Still the two earlier URLs: this path defers the opening as well, and the third appears only
    // after the passes below.
    EXPECT_EQ(application.OpenedURLs().size(), 2u);
    for (int pass = 0; pass < 4; ++pass)
        ios::RunLoop::Main().RunOnce(ios::kDefaultRunLoopMode, 0.0);
    EXPECT_EQ(application.OpenedURLs().back(), "https://example.org/pose");
}
} // namespace

namespace
{
TEST_F(RenderPluginTest, TheScriptsOpenUrlFunctionOpensInCallOrderAndDropsWhatCannotBeOpenedWithALogLine)
{
    ios::Application& application = LaunchApplication();
    // The capture ends before the run loop turns, so the refusals found in it were logged during
    // the calls themselves, not when the queue ran.
    testing::internal::CaptureStderr();
    OpenUrlNative("https://example.org/first");
    OpenUrlNative("file:///etc/passwd");
    OpenUrlNative("https://example.org/second");
    OpenUrlNative("javascript:alert(1)");
    const std::string refusals = testing::internal::GetCapturedStderr();
    EXPECT_NE(refusals.find("canOpenURL: refused \"file:///etc/passwd\""), std::string::npos) << refusals;
    EXPECT_NE(refusals.find("canOpenURL: refused \"javascript:alert(1)\""), std::string::npos) << refusals;
    // Accepted URLs must leave no refusal line.
    EXPECT_EQ(refusals.find("example.org"), std::string::npos) << refusals;
    EXPECT_TRUE(application.OpenedURLs().empty()) << "opened later, on the main queue";
    for (int pass = 0; pass < 4; ++pass)
        ios::RunLoop::Main().RunOnce(ios::kDefaultRunLoopMode, 0.0);
    EXPECT_EQ(application.OpenedURLs(), (std::vector<std::string>{"https://example.org/first", "https://example.org/second"}));
}
} // namespace
