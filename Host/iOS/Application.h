#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Host/iOS/Object.h"
#include "Host/iOS/Touch.h"
#include "Host/iOS/Value.h"

namespace ios
{

class Application;
class Window;

extern const char* const kApplicationDidFinishLaunchingNotification;
extern const char* const kApplicationDidBecomeActiveNotification;
extern const char* const kApplicationWillResignActiveNotification;
extern const char* const kApplicationDidEnterBackgroundNotification;
extern const char* const kApplicationWillEnterForegroundNotification;
extern const char* const kApplicationWillTerminateNotification;
extern const char* const kApplicationDidReceiveMemoryWarningNotification;

// The app's delegate: every method has a default that does nothing (or
// answers yes). The application calls it on the main thread.
class ApplicationDelegate : public Object
{
public:
    virtual bool WillFinishLaunching(Application& application, Dictionary* options);
    virtual bool DidFinishLaunching(Application& application, Dictionary* options);
    virtual void DidBecomeActive(Application& application) { (void)application; }
    virtual void WillResignActive(Application& application) { (void)application; }
    virtual void DidEnterBackground(Application& application) { (void)application; }
    virtual void WillEnterForeground(Application& application) { (void)application; }
    virtual void WillTerminate(Application& application) { (void)application; }
    virtual void DidReceiveMemoryWarning(Application& application) { (void)application; }
    virtual bool OpenURL(Application& application, const std::string& url, Dictionary* options);
    // Default: the orientations listed under "UISupportedInterfaceOrientations"
    // of the main bundle's info, all four when there are none.
    virtual int SupportedInterfaceOrientationsForWindow(Application& application, Window* window);
    virtual void WillChangeStatusBarOrientation(Application& application, int orientation, double duration);
};

// What makes a URL object from text: not empty, a scheme (a letter, then
// letters, digits, "+", "-", "." up to ":"), and no space, control, non-ASCII
// character or one of <>"{}|\^ and the backquote.
bool IsValidURLString(const std::string& text);

// Classes the application can make by name (the delegate class given to Main).
using ObjectFactory = std::function<Ref<Object>()>;
void RegisterClass(const std::string& name, ObjectFactory factory);
Ref<Object> CreateInstanceOfClass(const std::string& name);

enum class ApplicationState
{
    kActive,
    kInactive,
    kBackground,
};

// The application object: one per process, made by Main. It launches the
// delegate, keeps the windows and the interface orientation, turns events of
// the scripted feed or the window into touches, keys and lifecycle calls,
// and ends the run on Terminate.
class Application : public Object
{
public:
    // Reads the platform's options (HostConfiguration), makes the application
    // and the delegate of the named class, launches it (willFinishLaunching,
    // didFinishLaunching, then didBecomeActive on the next run-loop pass) and
    // runs the main run loop until Terminate. Returns the exit code: 0 after
    // Terminate, 1 when the delegate class is unknown, 2 for a bad option or a
    // malformed event feed (the reason is printed to standard error).
    static int Main(int argc, const char* const* argv, const char* delegateClassName);
    // The application of the running Main, or null.
    static Application* Shared();

    ApplicationDelegate* Delegate() const { return m_Delegate.Get(); }
    ApplicationState State() const { return m_State; }
    bool IsTerminating() const { return m_Terminating; }

    bool IsIgnoringInteractionEvents() const { return m_IgnoreInteractionDepth > 0; }
    void BeginIgnoringInteractionEvents() { ++m_IgnoreInteractionDepth; }
    void EndIgnoringInteractionEvents();

    int StatusBarOrientation() const { return m_StatusBarOrientation; }
    // Turns the interface (the main screen's bounds and every window on it) to
    // the orientation at once.
    void SetStatusBarOrientation(int orientation);

    // A valid URL (IsValidURLString) of scheme "http", "https" or "mailto"
    // can be opened; nothing is launched: OpenURL records the URL
    // (OpenedURLs) on a later pass of the main queue and calls the completion
    // with true; a refusal is logged as "canOpenURL: refused" with the text.
    // Any thread.
    bool CanOpenURL(const std::string& url) const;
    void OpenURL(const std::string& url, const Ref<Dictionary>& options, std::function<void(bool)> completion);
    const std::vector<std::string>& OpenedURLs() const { return m_OpenedURLs; }

    // The idle timer (the screen dims and locks after a while without
    // touches) unless disabled. One setting for the process, kept before the
    // application exists too; windowed runs also keep the display's screen
    // saver off while it is disabled.
    static bool IsIdleTimerDisabled();
    static void SetIdleTimerDisabled(bool disabled);

    const std::vector<Ref<Window>>& Windows() const { return m_Windows; }
    Window* KeyWindow() const { return m_KeyWindow.Get(); }

    // Lifecycle events from the feed, the window and signals. Each keeps the
    // order the platform guarantees: background resigns first when active;
    // activation from the background enters the foreground first; Terminate
    // resigns and enters the background when needed, then calls
    // willTerminate and stops the run loop. Nothing follows Terminate. The
    // standard user defaults are written out on entering the background and
    // after willTerminate, as the system does for an app.
    void BecomeActive();
    void ResignActive();
    void EnterBackground();
    void EnterForeground();
    void ReceiveMemoryWarning();
    void Terminate();

    // Input from the sources.
    bool DeliverTouch(const TouchReport& report) { return m_Touches.Deliver(report); }
    TouchDispatcher& Touches() { return m_Touches; }
    // A scroll at a point of the main screen: the key window's view under it
    // gets it (ScrollWheelMoved, in its own points); false when no view is
    // there or interaction is ignored.
    bool DeliverScroll(const Point& location, double dx, double dy);
    // Runs the key command of the responder chain (from the first responder,
    // else from the key window's root view) that matches the key: the first
    // with the same input and flags, else the first with the same input and
    // no flags; answers whether one ran. Return, backspace and escape (the
    // toolbar's Cancel) reach a text input being edited when no command takes
    // them.
    bool DeliverKey(const std::string& input, int64_t modifierFlags);
    // Typed text for the text input being edited; false when there is none.
    bool DeliverText(const std::string& text);
    // The device turned: posts the device notification and turns the
    // interface when the key window's root controller allows it.
    void DeviceOrientationChanged(int orientation);
    void AttemptRotationToDeviceOrientation();

    // Used by windows.
    void SetKeyWindow(Window* window);
    void WindowShown(Window* window);
    void WindowHidden(Window* window);

    // Lays out every shown window (the run loop does this after each pass).
    void LayoutWindows();

    // Launches without running the loop (tests drive the run loop themselves).
    static Ref<Application> Launch(const Ref<ApplicationDelegate>& delegate);
    // Forgets the shared application and what it holds.
    static void Shutdown();

private:
    Application() = default;
    void StartLaunch();
    void RotateInterfaceTo(int orientation);

    Ref<ApplicationDelegate> m_Delegate;
    ApplicationState m_State = ApplicationState::kInactive;
    bool m_Terminating = false;
    int m_IgnoreInteractionDepth = 0;
    int m_StatusBarOrientation = 1;
    std::vector<std::string> m_OpenedURLs;
    std::vector<Ref<Window>> m_Windows;
    Ref<Window> m_KeyWindow;
    TouchDispatcher m_Touches;
};

} // namespace ios
