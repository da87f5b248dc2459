/*
 * Carries main-display and lifecycle messages to native rendering plug-ins, and opens URLs for the
 * app's scripts. MainDisplayInited starts the lifecycle side: it stores the surface and registers
 * an observer for the lifecycle messages in the delegate's answers set. Surface and frame messages
 * have no notification and arrive as direct calls. The array delegate answers all of them and
 * passes them on through SendToAnswering, which tests the answers set of its members first.
 */
#include "Shell/RenderPluginDelegate.h"

#include <string>

#include "Host/iOS/Application.h"
#include "Host/iOS/RunLoop.h"
#include "Shell/VeltoAppController.h"

namespace
{
// Ties a message bit to the notification that carries it and the method that handles it.
struct LifecycleSelector
{
    // Holds the address of the name variable, not its text, so the name is read when
    // MainDisplayInited registers and not while static data is being initialised.
    RenderPluginDelegate::Message message;
    const char* const* notification;
    void (RenderPluginDelegate::*method)(const ios::Notification&);
};

const LifecycleSelector kLifecycleSelectors[] = {
    {RenderPluginDelegate::kDidFinishLaunching, &ios::kApplicationDidFinishLaunchingNotification, &RenderPluginDelegate::DidFinishLaunching},
    {RenderPluginDelegate::kDidBecomeActive, &ios::kApplicationDidBecomeActiveNotification, &RenderPluginDelegate::DidBecomeActive},
    {RenderPluginDelegate::kWillResignActive, &ios::kApplicationWillResignActiveNotification, &RenderPluginDelegate::WillResignActive},
    {RenderPluginDelegate::kDidEnterBackground, &ios::kApplicationDidEnterBackgroundNotification, &RenderPluginDelegate::DidEnterBackground},
    {RenderPluginDelegate::kWillEnterForeground, &ios::kApplicationWillEnterForegroundNotification, &RenderPluginDelegate::WillEnterForeground},
    {RenderPluginDelegate::kWillTerminate, &ios::kApplicationWillTerminateNotification, &RenderPluginDelegate::WillTerminate},
};
} // namespace

// The registered closures hold a raw pointer to this object, so a notification posted after
// destruction would call into freed memory if the observers stayed.
RenderPluginDelegate::~RenderPluginDelegate()
{
    ios::NotificationCenter::Default().RemoveObserver(this);
}

void RenderPluginDelegate::MainDisplayInited(VeltoDisplaySurfaceBase* surface)
{
    m_MainDisplaySurface = surface;
    for (const LifecycleSelector& selector : kLifecycleSelectors)
    {
        // A delegate built with answers 5 (bits 1 and 4) gets observers for DidFinishLaunching and
        // WillResignActive, and the other four rows are skipped.
        if (!Answers(selector.message))
            continue;
        // The center does not keep the delegate alive: the delegate removes
        // its observers when it goes.
        RenderPluginDelegate* self = this;
        const auto method = selector.method;
        // The table names base-class methods, but a call through a member pointer is still
        // virtual, so the plug-in's override runs.
        ios::NotificationCenter::Default().AddObserver(this, *selector.notification, nullptr,
                                                       [self, method](const ios::Notification& notification) { (self->*method)(notification); });
    }
}

// Null entries are skipped. The loop walks the live array, so a handler must not call
// SetDelegateArray while a message is being sent.
template <class Send> void RenderPluginArrayDelegate::SendToAnswering(Message message, Send send)
{
    for (const ios::Ref<RenderPluginDelegate>& delegate : m_DelegateArray)
        if (delegate && delegate->Answers(message))
            send(*delegate);
}

// Members get the surface from this call alone, so the array has to be filled before it. The
// answers set is not tested here, since this message is not optional.
void RenderPluginArrayDelegate::MainDisplayInited(VeltoDisplaySurfaceBase* surface)
{
    RenderPluginDelegate::MainDisplayInited(surface);
    for (const ios::Ref<RenderPluginDelegate>& delegate : m_DelegateArray)
        if (delegate)
            delegate->MainDisplayInited(surface);
}

// The same params pointer goes to the members in turn, so a later one sees what an earlier one
// changed.
void RenderPluginArrayDelegate::OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params)
{
    SendToAnswering(kOnBeforeMainDisplaySurfaceRecreate, [params](RenderPluginDelegate& d) { d.OnBeforeMainDisplaySurfaceRecreate(params); });
}

void RenderPluginArrayDelegate::OnAfterMainDisplaySurfaceRecreate()
{
    SendToAnswering(kOnAfterMainDisplaySurfaceRecreate, [](RenderPluginDelegate& d) { d.OnAfterMainDisplaySurfaceRecreate(); });
}

void RenderPluginArrayDelegate::OnFrameResolved()
{
    SendToAnswering(kOnFrameResolved, [](RenderPluginDelegate& d) { d.OnFrameResolved(); });
}

// Capturing the notification by reference is enough here and below, because SendToAnswering runs
// the closure before it returns.
void RenderPluginArrayDelegate::DidFinishLaunching(const ios::Notification& n)
{
    SendToAnswering(kDidFinishLaunching, [&n](RenderPluginDelegate& d) { d.DidFinishLaunching(n); });
}

void RenderPluginArrayDelegate::DidBecomeActive(const ios::Notification& n)
{
    SendToAnswering(kDidBecomeActive, [&n](RenderPluginDelegate& d) { d.DidBecomeActive(n); });
}

void RenderPluginArrayDelegate::WillResignActive(const ios::Notification& n)
{
    SendToAnswering(kWillResignActive, [&n](RenderPluginDelegate& d) { d.WillResignActive(n); });
}

void RenderPluginArrayDelegate::DidEnterBackground(const ios::Notification& n)
{
    SendToAnswering(kDidEnterBackground, [&n](RenderPluginDelegate& d) { d.DidEnterBackground(n); });
}

void RenderPluginArrayDelegate::WillEnterForeground(const ios::Notification& n)
{
    SendToAnswering(kWillEnterForeground, [&n](RenderPluginDelegate& d) { d.WillEnterForeground(n); });
}

void RenderPluginArrayDelegate::WillTerminate(const ios::Notification& n)
{
    SendToAnswering(kWillTerminate, [&n](RenderPluginDelegate& d) { d.WillTerminate(n); });
}

RenderPluginDelegate* ShellRenderDelegate()
{
    VeltoAppController* controller = GetShellState().appController;
    return controller != nullptr ? controller->RenderDelegate() : nullptr;
}

void ShellOpenURL(const char* url)
{
    if (url == nullptr)
        return;
    const std::string text(url);
    ios::Application* application = ios::Application::Shared();
    if (application == nullptr || !application->CanOpenURL(text))
        return;
    ios::Ref<ios::Application> shared(application);
    // Both captures outlive this call: the text is a copy, as the caller's buffer may be gone when
    // the queue runs, and the reference holds the application until then. CanOpenURL has already
    // run on the calling thread.
    ios::RunLoop::Main().DispatchMainAsync([shared, text] { shared->OpenURL(text, nullptr, nullptr); });
}

extern "C" void OpenUrlNative(const char* url)
{
    ShellOpenURL(url);
}
