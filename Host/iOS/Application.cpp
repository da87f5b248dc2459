/*
 * Carries the application from launch to exit and passes input on to it. Main reads the settings,
 * prepares clock, screen and input, launches the delegate, then stays in the run loop until
 * Terminate stops it. Each state change first sets the state, then tells the delegate, then posts
 * the matching notification. Once Terminate has set its flag, state changes and input delivery do
 * nothing. The shared application exists from Launch to Shutdown, and windows, keys and rotation
 * all hang on the key window it keeps.
 */
#include "Host/iOS/Application.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "Host/iOS/Bundle.h"
#include "Host/iOS/CaptureSession.h"
#include "Host/iOS/Clock.h"
#include "Host/iOS/Device.h"
#include "Host/iOS/EventFeed.h"
#include "Host/iOS/FrameSink.h"
#include "Host/iOS/HostConfiguration.h"
#include "Host/iOS/NotificationCenter.h"
#include "Host/iOS/RunLoop.h"
#include "Host/iOS/Screen.h"
#include "Host/iOS/SignalInput.h"
#include "Host/iOS/SystemKeyboard.h"
#include "Host/iOS/SystemLog.h"
#include "Host/iOS/UserDefaults.h"
#include "Host/iOS/Window.h"
#include "Host/iOS/WindowInput.h"

namespace ios
{

const char* const kApplicationDidFinishLaunchingNotification = "UIApplicationDidFinishLaunchingNotification";
const char* const kApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
const char* const kApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
const char* const kApplicationDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
const char* const kApplicationWillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";
const char* const kApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";
const char* const kApplicationDidReceiveMemoryWarningNotification = "UIApplicationDidReceiveMemoryWarningNotification";

namespace
{
// The owning reference behind Shared(): set by Launch, null again after Shutdown.
Ref<Application> g_SharedApplication;

std::mutex& ClassRegistryMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, ObjectFactory>& ClassRegistry()
{
    // Built on first use, so a registration from another file's static initializer finds it ready,
    // and never deleted, so it can still be used while statics are destroyed at exit. Callers hold
    // ClassRegistryMutex.
    static std::map<std::string, ObjectFactory>* registry = new std::map<std::string, ObjectFactory>();
    return *registry;
}

// An unknown name gives 0, which the caller skips. The numbers serve as bit positions in
// orientation masks.
int OrientationFromInfoName(const std::string& name)
{
    static const struct
    {
        const char* name;
        int orientation;
    } kNames[] = {
        {"UIInterfaceOrientationPortrait", 1},
        {"UIInterfaceOrientationPortraitUpsideDown", 2},
        {"UIInterfaceOrientationLandscapeRight", 3},
        {"UIInterfaceOrientationLandscapeLeft", 4},
    };
    for (const auto& known : kNames)
        if (name == known.name)
            return known.orientation;
    return 0;
}

// The rotation between two interface orientations, with exact entries (the
// angles are whole quarter turns).
AffineTransform RotationBetweenOrientations(int from, int to)
{
    double angle = RotationAngleOfOrientation(to) - RotationAngleOfOrientation(from);
    // Brings the angle into the range above -pi up to and including pi, so the turn takes the
    // short way: three quarters forward becomes one quarter back. The 1e-9 absorbs rounding error,
    // so a half turn comes out as +pi from either side.
    while (angle > M_PI + 1e-9)
        angle -= 2.0 * M_PI;
    while (angle <= -M_PI + 1e-9)
        angle += 2.0 * M_PI;
    // cos(pi/2) computes to about 6e-17 rather than 0; rounding leaves only -1, 0 and 1. A quarter
    // turn thus gives {0, 1, -1, 0, 0, 0}.
    const double cosine = std::round(std::cos(angle));
    const double sine = std::round(std::sin(angle));
    return {cosine, sine, -sine, cosine, 0.0, 0.0};
}
} // namespace

// Checks form only: a scheme that starts with a letter and goes on with letters, digits, '+', '-'
// or '.', then a colon, and no forbidden byte anywhere. "a:" passes, "1a:b" and ":b" do not.
bool IsValidURLString(const std::string& text)
{
    const size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(text[0])))
        return false;
    for (size_t i = 1; i < colon; ++i)
    {
        const char c = text[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return false;
    }
    for (const char c : text)
    {
        const unsigned char byte = static_cast<unsigned char>(c);
        // Refuses control characters, space and every byte outside ASCII, so such characters have
        // to arrive percent-encoded.
        if (byte <= 0x20 || byte >= 0x7F || std::strchr("<>\"{}|\\^`", c) != nullptr)
            return false;
    }
    return true;
}

bool ApplicationDelegate::WillFinishLaunching(Application&, Dictionary*)
{
    return true;
}

bool ApplicationDelegate::DidFinishLaunching(Application&, Dictionary*)
{
    return true;
}

bool ApplicationDelegate::OpenURL(Application&, const std::string&, Dictionary*)
{
    return false;
}

// Builds the mask from the bundle's list, one bit per orientation: portrait (1) and landscape left
// (4) give 2 + 16 = 18. A missing list, or one with no known name, allows every orientation.
int ApplicationDelegate::SupportedInterfaceOrientationsForWindow(Application&, Window*)
{
    const Array* names = Bundle::Main()->InfoValue("UISupportedInterfaceOrientations").AsArray();
    int mask = 0;
    if (names != nullptr)
        for (const Value& name : names->Values())
            if (const int orientation = OrientationFromInfoName(name.AsString()))
                mask |= 1 << orientation;
    return mask != 0 ? mask : kOrientationMaskAll;
}

void ApplicationDelegate::WillChangeStatusBarOrientation(Application&, int, double)
{
}

void RegisterClass(const std::string& name, ObjectFactory factory)
{
    std::lock_guard<std::mutex> lock(ClassRegistryMutex());
    // Registering a name again replaces its earlier factory.
    ClassRegistry()[name] = std::move(factory);
}

Ref<Object> CreateInstanceOfClass(const std::string& name)
{
    // The factory is copied under the lock and called after it is released. The mutex is not
    // recursive, so a factory that itself registers or creates a class would otherwise deadlock.
    ObjectFactory factory;
    {
        std::lock_guard<std::mutex> lock(ClassRegistryMutex());
        auto it = ClassRegistry().find(name);
        if (it == ClassRegistry().end())
            return nullptr;
        factory = it->second;
    }
    return factory ? factory() : nullptr;
}

Application* Application::Shared()
{
    return g_SharedApplication.Get();
}

// Returns 2 for settings that can't be used, 1 when there is no delegate and 0 after the run loop
// has ended.
int Application::Main(int argc, const char* const* argv, const char* delegateClassName)
{
    HostConfiguration& configuration = CurrentHostConfiguration();
    std::string error;
    if (!ParseHostArguments(argc, argv, &configuration, &error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    // The setting's cameras replace any listed before.
    if (!configuration.cameras.empty())
        CaptureCamera::RemoveAll();
    if (!configuration.cameras.empty() && !CaptureCamera::AddNamedCameras(configuration.cameras, &error))
    {
        std::fprintf(stderr, "--cameras: %s\n", error.c_str());
        return 2;
    }
    Ref<EventFeedSource> feed;
    if (!configuration.eventsFile.empty())
    {
        std::vector<FeedEvent> events;
        if (!LoadEventFeed(configuration.eventsFile, &events, &error))
        {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 2;
        }
        feed = MakeRef<EventFeedSource>(std::move(events));
        // The feed's own screen wins over the configured one. This has to come before the window
        // opens and the screens are reset, since both use configuration.screen.
        if (feed->TakeInitialScreen(&configuration.screen))
            configuration.screenGiven = true;
    }
    Ref<WindowInput> window;
    if (!configuration.headless)
    {
        window = MakeRef<WindowInput>();
        if (window->Open(&configuration.screen, !configuration.screenGiven, &error))
        {
            configuration.screen.maximumFramesPerSecond = window->RefreshRate();
        }
        else
        {
            Log("no window (%s); running headless", error.c_str());
            window = nullptr;
            // A window that can't open is no error: the run goes on headless and on virtual time.
            // That is why the clock is chosen only after this attempt.
            configuration.headless = true;
            configuration.virtualClock = true;
        }
    }
    if (configuration.virtualClock)
        Clock::Main().UseVirtualTime();
    else
        Clock::Main().UseRealTime();
    Screen::ResetScreens(configuration.screen);

    Ref<ApplicationDelegate> delegate = RefCast<ApplicationDelegate>(CreateInstanceOfClass(delegateClassName != nullptr ? delegateClassName : ""));
    if (!delegate)
    {
        Log("Unable to instantiate the application delegate of class %s", delegateClassName != nullptr ? delegateClassName : "(null)");
        return 1;
    }
    RunLoop& runLoop = RunLoop::Main();
    Ref<SignalInput> signals = MakeRef<SignalInput>();
    signals->Install();
    runLoop.AddInputSource(signals);
    FrameSink::Main().Reset();
    // A headless capture writes the frame presented last, so a run whose
    // feed captures keeps every frame; a run nothing captures from reads none
    // back.
    FrameSink::Main().SetKeepsEveryFrame(configuration.headless && feed && feed->CapturesFrames());
    // The delegate's launch methods run inside this call, before the loop starts, so the clock,
    // the screens and the frame sink must be ready by now.
    Ref<Application> application = Launch(delegate);
    if (window)
        runLoop.AddInputSource(window);
    if (feed)
    {
        feed->SetCaptureHook([] { FrameSink::Main().CaptureFrame(); });
        runLoop.AddInputSource(feed);
    }
    runLoop.Run();
    runLoop.RemoveInputSource(signals.Get());
    signals->Uninstall();
    if (feed)
        runLoop.RemoveInputSource(feed.Get());
    // Comes before the host window closes, so the application lets go of its own windows while
    // that one is still open.
    Shutdown();
    if (window)
    {
        runLoop.RemoveInputSource(window.Get());
        window->Close();
    }
    return 0;
}

Ref<Application> Application::Launch(const Ref<ApplicationDelegate>& delegate)
{
    // Ends an earlier application first, so that its observers and pending calls don't run beside
    // the new one's.
    Shutdown();
    g_SharedApplication = Ref<Application>(new Application());
    g_SharedApplication->m_Delegate = delegate;
    g_SharedApplication->StartLaunch();
    return g_SharedApplication;
}

void Application::StartLaunch()
{
    RunLoop& runLoop = RunLoop::Main();
    // The callback holds a bare pointer to the application, as does the delayed one below;
    // Shutdown removes both by that same pointer before it lets the object go.
    runLoop.AddPassObserver(this, [this] { LayoutWindows(); });
    Ref<Application> self(this);
    if (m_Delegate)
    {
        // The results are not read: a delegate that returns false is launched all the same.
        m_Delegate->WillFinishLaunching(*this, nullptr);
        m_Delegate->DidFinishLaunching(*this, nullptr);
    }
    NotificationCenter::Default().Post(kApplicationDidFinishLaunchingNotification, self);
    // Queued rather than called, so the application becomes active from the run loop, after the
    // launch methods and the notification are done.
    runLoop.PerformAfterDelay(this, [this] { BecomeActive(); }, 0.0);
}

void Application::Shutdown()
{
    // This reference keeps the object alive through the cleanup, even when the shared one was the
    // last. With no application the call does nothing, so it may be repeated.
    Ref<Application> application = g_SharedApplication;
    if (!application)
        return;
    RunLoop::Main().RemovePassObservers(application.Get());
    RunLoop::Main().CancelPerforms(application.Get());
    // The first responder resigns before the windows are released, while its views are still there
    // to react.
    if (Responder* first = Responder::FirstResponder())
        first->ResignFirstResponder();
    SystemKeyboard::Main().Reset();
    application->m_Touches.Reset();
    application->m_Windows.clear();
    application->m_KeyWindow = nullptr;
    application->m_Delegate = nullptr;
    g_SharedApplication = nullptr;
}

void Application::EndIgnoringInteractionEvents()
{
    // An end without a matching begin leaves the depth at 0, so it can't cancel out a later begin.
    if (m_IgnoreInteractionDepth > 0)
        --m_IgnoreInteractionDepth;
}

void Application::SetStatusBarOrientation(int orientation)
{
    if (orientation < kOrientationPortrait || orientation > kOrientationLandscapeLeft)
        return;
    m_StatusBarOrientation = orientation;
    Screen* main = Screen::Main();
    // The screen turns first because the windows take the bounds read after it. Windows on other
    // screens keep their frames.
    main->SetInterfaceOrientation(orientation);
    for (const Ref<Window>& window : m_Windows)
        if (window->GetScreen() == main)
            window->SetFrame(main->Bounds());
}

bool Application::CanOpenURL(const std::string& url) const
{
    bool canOpen = false;
    if (IsValidURLString(url))
    {
        std::string scheme = url.substr(0, url.find(':'));
        for (char& c : scheme)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        canOpen = scheme == "http" || scheme == "https" || scheme == "mailto";
    }
    // The system's console notes every refusal; the caller is told nothing
    // more than the answer.
    if (!canOpen)
        Log("canOpenURL: refused \"%s\"", url.c_str());
    return canOpen;
}

// Records and logs the URL instead of handing it to a browser. The decision is made at once, but
// the completion runs later on the main run loop, for a refusal too, so a caller never sees it run
// inside its own call.
void Application::OpenURL(const std::string& url, const Ref<Dictionary>&, std::function<void(bool)> completion)
{
    const bool canOpen = CanOpenURL(url);
    Ref<Application> self(this);
    RunLoop::Main().DispatchMainAsync([self, url, canOpen, completion] {
        if (canOpen)
        {
            self->m_OpenedURLs.push_back(url);
            Log("OpenURL %s", url.c_str());
        }
        if (completion)
            completion(canOpen);
    });
}

void Application::BecomeActive()
{
    if (m_Terminating || m_State == ApplicationState::kActive)
        return;
    // Coming from the background, the foreground step runs first, so the delegate hears
    // WillEnterForeground and then DidBecomeActive.
    if (m_State == ApplicationState::kBackground)
        EnterForeground();
    m_State = ApplicationState::kActive;
    Ref<Application> self(this);
    if (m_Delegate)
        m_Delegate->DidBecomeActive(*this);
    NotificationCenter::Default().Post(kApplicationDidBecomeActiveNotification, self);
}

void Application::ResignActive()
{
    if (m_Terminating || m_State != ApplicationState::kActive)
        return;
    m_State = ApplicationState::kInactive;
    Ref<Application> self(this);
    // Touches in progress are cancelled before the delegate and observers hear of the change, so
    // no gesture stays half finished while the application is inactive.
    m_Touches.CancelAll();
    if (m_Delegate)
        m_Delegate->WillResignActive(*this);
    NotificationCenter::Default().Post(kApplicationWillResignActiveNotification, self);
}

void Application::EnterBackground()
{
    if (m_Terminating)
        return;
    // An active application passes through inactive first, and the delegate hears of both steps.
    // One already in the background goes no further, so a repeated call tells nobody twice.
    ResignActive();
    if (m_State == ApplicationState::kBackground)
        return;
    m_State = ApplicationState::kBackground;
    Ref<Application> self(this);
    if (m_Delegate)
        m_Delegate->DidEnterBackground(*this);
    NotificationCenter::Default().Post(kApplicationDidEnterBackgroundNotification, self);
    // The system keeps the defaults of an app that leaves the screen.
    UserDefaults::Standard().Synchronize();
}

void Application::EnterForeground()
{
    if (m_Terminating || m_State != ApplicationState::kBackground)
        return;
    m_State = ApplicationState::kInactive;
    Ref<Application> self(this);
    if (m_Delegate)
        m_Delegate->WillEnterForeground(*this);
    NotificationCenter::Default().Post(kApplicationWillEnterForegroundNotification, self);
}

void Application::ReceiveMemoryWarning()
{
    if (m_Terminating)
        return;
    Ref<Application> self(this);
    if (m_Delegate)
        m_Delegate->DidReceiveMemoryWarning(*this);
    NotificationCenter::Default().Post(kApplicationDidReceiveMemoryWarningNotification, self);
}

// Walks down through the states still ahead: an active application resigns, enters the background,
// then terminates, while one already in the background only terminates. Stopping the loop lets
// Main go on to its cleanup.
void Application::Terminate()
{
    if (m_Terminating)
        return;
    Ref<Application> self(this);
    ResignActive();
    if (m_State != ApplicationState::kBackground)
    {
        m_State = ApplicationState::kBackground;
        if (m_Delegate)
            m_Delegate->DidEnterBackground(*this);
        NotificationCenter::Default().Post(kApplicationDidEnterBackgroundNotification, self);
    }
    // Set only after the steps above, because ResignActive returns early once it is set. From here
    // on a delegate or observer that asks for another state change, or terminates again, has no
    // effect.
    m_Terminating = true;
    if (m_Delegate)
        m_Delegate->WillTerminate(*this);
    NotificationCenter::Default().Post(kApplicationWillTerminateNotification, self);
    // And of one that ends: what the app set before it ended (a window's
    // close, the end of a run) is on disk.
    UserDefaults::Standard().Synchronize();
    RunLoop::Main().Stop();
}

namespace
{
// The first command of the responder chain from the start that matches the
// key exactly, else one with the same input and no modifier flags.
Ref<KeyCommand> MatchingKeyCommand(Responder* start, const std::string& input, int64_t modifierFlags)
{
    // An exact match anywhere on the chain beats a nearer one without flags. For Shift with "a", a
    // plain "a" command on the first responder is only remembered, and runs if no responder
    // further up has Shift with "a".
    Ref<KeyCommand> withoutFlags;
    for (Responder* responder = start; responder != nullptr; responder = responder->NextResponder())
    {
        Ref<Responder> keepAlive(responder);
        for (const Ref<KeyCommand>& command : responder->KeyCommands())
        {
            if (command->Matches(input, modifierFlags))
                return command;
            if (!withoutFlags && modifierFlags != 0 && command->Matches(input, 0))
                withoutFlags = command;
        }
    }
    return withoutFlags;
}
} // namespace

// Key commands come first, starting at the first responder or else the key window's root view. The
// system keyboard gets what is left, but only while visible, without modifiers, and for return,
// backspace and escape; text comes through DeliverText. The result tells whether something took
// the key.
bool Application::DeliverKey(const std::string& input, int64_t modifierFlags)
{
    if (m_Terminating)
        return false;
    Responder* start = Responder::FirstResponder();
    if (start == nullptr && m_KeyWindow && m_KeyWindow->RootViewController() != nullptr)
        start = m_KeyWindow->RootViewController()->GetView();
    if (Ref<KeyCommand> command = MatchingKeyCommand(start, input, modifierFlags))
    {
        command->Perform();
        return true;
    }
    SystemKeyboard& keyboard = SystemKeyboard::Main();
    if (!keyboard.IsVisible() || modifierFlags != 0)
        return false;
    if (input == "\r")
        return keyboard.PressReturn();
    if (input == "\b")
        return keyboard.Backspace();
    if (input == kKeyInputEscape)
        return keyboard.TapCancel();
    return false;
}

bool Application::DeliverScroll(const Point& location, double dx, double dy)
{
    if (m_Terminating || !m_KeyWindow || IsIgnoringInteractionEvents())
        return false;
    Ref<View> view(m_KeyWindow->HitTest(location, nullptr));
    if (!view)
        return false;
    // The hit test takes the location in the key window's coordinates; the view gets it converted
    // to its own.
    view->ScrollWheelMoved(view->ConvertPointFrom(location, m_KeyWindow.Get()), dx, dy);
    return true;
}

bool Application::DeliverText(const std::string& text)
{
    return !m_Terminating && SystemKeyboard::Main().Type(text);
}

void Application::DeviceOrientationChanged(int orientation)
{
    if (m_Terminating)
        return;
    Device::Current().SetOrientation(orientation);
    AttemptRotationToDeviceOrientation();
}

void Application::AttemptRotationToDeviceOrientation()
{
    const int orientation = Device::Current().Orientation();
    // Orientations outside the four interface ones, such as a device lying flat, leave the
    // interface as it is.
    if (orientation < kOrientationPortrait || orientation > kOrientationLandscapeLeft || orientation == m_StatusBarOrientation)
        return;
    Ref<Window> window = m_KeyWindow;
    Ref<ViewController> controller(window ? window->RootViewController() : nullptr);
    if (!controller || !controller->ShouldAutorotate())
        return;
    int mask = controller->SupportedInterfaceOrientations();
    // Both must agree. If the controller allows portrait and landscape left (18) and the delegate
    // only landscape right (8), 18 & 8 is 0 and nothing turns.
    if (m_Delegate)
        mask &= m_Delegate->SupportedInterfaceOrientationsForWindow(*this, window.Get());
    if ((mask & (1 << orientation)) != 0)
        RotateInterfaceTo(orientation);
}

// Needs a key window with a root view controller, which AttemptRotationToDeviceOrientation has
// checked.
void Application::RotateInterfaceTo(int orientation)
{
    Ref<Application> self(this);
    Ref<ViewController> controller(m_KeyWindow->RootViewController());
    const int from = m_StatusBarOrientation;
    Screen* main = Screen::Main();
    const Rect bounds = main->Bounds();
    // Width and height swap only between portrait and landscape: 320x480 becomes 480x320, while
    // portrait to upside down keeps 320x480.
    const Size target = IsLandscape(orientation) == IsLandscape(from) ? bounds.size : Size{bounds.size.height, bounds.size.width};
    Ref<TransitionCoordinator> coordinator = MakeRef<TransitionCoordinator>(RotationBetweenOrientations(from, orientation));
    if (m_Delegate)
        m_Delegate->WillChangeStatusBarOrientation(*this, orientation, 0.3);
    // The order matters: the controller hears the new size while the old bounds still hold, then
    // screen and windows change and lay out, and only then do the coordinator's animations and
    // completions run, against the new layout.
    controller->ViewWillTransitionToSize(target, coordinator.Get());
    SetStatusBarOrientation(orientation);
    LayoutWindows();
    coordinator->RunAnimations();
    coordinator->RunCompletions();
}

void Application::SetKeyWindow(Window* window)
{
    m_KeyWindow = window;
}

void Application::WindowShown(Window* window)
{
    // Showing a window again doesn't add it twice or move it, so the list keeps the order of first
    // showing.
    if (std::find(m_Windows.begin(), m_Windows.end(), window) == m_Windows.end())
        m_Windows.push_back(Ref<Window>(window));
}

void Application::WindowHidden(Window* window)
{
    // Erasing may drop the last reference in the list, so this one keeps the window valid until
    // the function returns.
    Ref<Window> keepAlive(window);
    m_Windows.erase(std::remove(m_Windows.begin(), m_Windows.end(), keepAlive), m_Windows.end());
    // The key role passes to the last window in the list, or to none when the list is empty.
    if (m_KeyWindow == window)
        m_KeyWindow = m_Windows.empty() ? nullptr : m_Windows.back();
}

void Application::LayoutWindows()
{
    // Works on a copy, since layout code may show or hide windows and so change m_Windows during
    // the loop.
    std::vector<Ref<Window>> windows = m_Windows;
    for (const Ref<Window>& window : windows)
        window->LayoutIfNeeded();
}

namespace
{
// Belongs to the process, not to one application object, so Shutdown leaves it as it is. Relaxed
// access is enough because no other data is published through this flag.
std::atomic<bool> s_IdleTimerDisabled{false};
} // namespace

bool Application::IsIdleTimerDisabled()
{
    return s_IdleTimerDisabled.load(std::memory_order_relaxed);
}

void Application::SetIdleTimerDisabled(bool disabled)
{
    s_IdleTimerDisabled.store(disabled, std::memory_order_relaxed);
}

} // namespace ios
