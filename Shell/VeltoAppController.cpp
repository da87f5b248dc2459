/*
 * Carries the app from launch to quit by turning application callbacks into starting, pausing,
 * resuming and shutting down the engine. Launch has two stages: DidFinishLaunching starts the
 * engine without graphics and builds the window, view and main display, and the first
 * DidBecomeActive schedules StartVelto, which starts graphics, loads the first scene and creates
 * the display link. Progress and pause flags live in the shared ShellState, where Init also
 * publishes the controller. Init fills the callback tables through which the engine reaches the
 * shell, so it has to run before launch goes on.
 */
#include "Shell/VeltoAppController.h"

#include "Shell/FullScreenMoviePlayback.h"

#include <cstdio>
#include <cstdlib>

#include "Host/iOS/Assertion.h"
#include "Host/iOS/Bundle.h"
#include "Host/iOS/Clock.h"
#include "Host/iOS/Device.h"
#include "Host/iOS/HostConfiguration.h"
#include "Host/iOS/NotificationCenter.h"
#include "Host/iOS/RunLoop.h"
#include "Host/iOS/Screen.h"
#include "PlatformDependent/rUderaVazuda/AssetCatalogFileSystemHandler.h"
#include "PlatformDependent/rUderaVazuda/PlatformServices.h"
#include "PlatformDependent/rUderaVazuda/VeltoEntryFunctions.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/File/PlatformFolders.h"
#include "Runtime/Misc/PlayerServices.h"
#include "Shell/DisplayManager.h"
#include "Shell/Keyboard.h"
#include "Shell/MotionSensors.h"
#include "Shell/RenderPluginDelegate.h"

// Notification names. WillFinishLaunching, DidReceiveLocalNotification and OpenURL post theirs
// with the controller as the sender and a dictionary as the information.
const char* const kVeltoWillFinishLaunchingWithOptions = "kVeltoWillFinishLaunchingWithOptions";
const char* const kVeltoDidReceiveLocalNotification = "kVeltoDidReceiveLocalNotification";
const char* const kVeltoOnOpenURL = "kVeltoOnOpenURL";
const char* const kVeltoHandleEventsForBackgroundURLSession = "kVeltoHandleEventsForBackgroundURLSession";

namespace
{
constexpr const char* kControllerFile = "VeltoAppController";

// The lifecycle lines go to standard output as they happen.
void PrintLifecycleLine(const char* line)
{
    std::puts(line);
    // Standard output may be buffered when it is not a terminal; the flush makes a line visible
    // before the next step runs, even if that step ends the process.
    std::fflush(stdout);
}

int SelectedApiForEngine()
{
    // Read from the state at the time of the call, so the callback can be installed before
    // SelectRenderingAPI has run.
    return GetShellState().selectedApi;
}

bool DisplaySurfaceSize(void* screen, int32_t* width, int32_t* height)
{
    ios::Screen* display = static_cast<ios::Screen*>(screen);
    // With a rendering API the display's surface gives its rendering size;
    // without one there are no surfaces and the screen's mode stands.
    const int api = GetShellState().selectedApi;
    if (api == apiOpenGLES2 || api == apiOpenGLES3)
    {
        // The display manager writes plain ints, while the engine's out parameters are int32_t.
        int w = 0;
        int h = 0;
        VeltoDisplayManager_DisplayRenderingResolution(display, &w, &h);
        *width = w;
        *height = h;
        return true;
    }
    const ios::Size size = display->CurrentModeSize();
    *width = static_cast<int32_t>(size.width);
    *height = static_cast<int32_t>(size.height);
    return true;
}

float DisplayRefreshRate(void* screen)
{
    return static_cast<float>(static_cast<const ios::Screen*>(screen)->MaximumFramesPerSecond());
}

float ScreenNativeScale(void* screen)
{
    return static_cast<float>(static_cast<const ios::Screen*>(screen)->NativeScale());
}

void ReleaseDisplaysAtShutdown()
{
    // The step is optional; when none is set there is nothing to release.
    if (GetShellSurfaceSteps().releaseDisplays != nullptr)
        GetShellSurfaceSteps().releaseDisplays();
}

void* EngineViewForTouches()
{
    // Cast to ios::View* before it becomes void*: the receiver can only cast back to the exact
    // type that went in, and a base class may lie at another address than the derived object. Null
    // stays null.
    return static_cast<ios::View*>(ShellEngineView());
}

void* RootViewControllerForPresentation()
{
    // As for the view, the pointer leaves as ios::ViewController* so that it can be cast back to
    // that type.
    return static_cast<ios::ViewController*>(ShellRootViewController());
}

void InstallShellServices()
{
    ShellServices& callbacks = GetShellServices();
    callbacks.selectedRenderingAPI = &SelectedApiForEngine;
    callbacks.gfxInited = &ShellGfxInited;
    callbacks.present = &ShellPresent;
    callbacks.quit = &ShellQuit;
    callbacks.displaySurfaceSize = &DisplaySurfaceSize;
    callbacks.displayRefreshRate = &DisplayRefreshRate;
    callbacks.screenNativeScale = &ScreenNativeScale;
    callbacks.releaseDisplayResources = &ReleaseDisplaysAtShutdown;
    callbacks.engineView = &EngineViewForTouches;
    callbacks.rootViewController = &RootViewControllerForPresentation;
    callbacks.openURL = &ShellOpenURL;
    InstallShellMetalServices();
    InstallMotionSensorCallbacks();
    InstallScriptDisplayQueries();
    // Mounted by the engine start before the engine initialises, unmounted at quit.
    GetPlatformServices().createAssetCatalogHandler = &CreateAssetCatalogFileSystemHandler;
    InstallShellKeyboard();
    InstallShellMoviePlayer();
    // Assigns the whole table in the order of its fields, the start of a reorientation first and
    // its end second.
    GetShellKeyboardServices() = {&KeyboardDelegate::StartReorientation, &KeyboardDelegate::FinishReorientation};
    GetPlayerShellServices().framerateChanged = &ShellFramerateChanged;
}
} // namespace

VeltoAppController::VeltoAppController() = default;

VeltoAppController::~VeltoAppController()
{
    // Cleared only while it still points here; another controller's Init may have taken the place
    // since.
    if (GetShellState().appController == this)
        GetShellState().appController = nullptr;
    // DidBecomeActive schedules StartVelto with a raw pointer to this object, so a start still
    // pending must not outlive it.
    ios::RunLoop::Main().CancelPerforms(this);
}

void VeltoAppController::Init()
{
    GetShellState().appController = this;
    InstallShellServices();
    // The name is put to AnswersRetiredMethod; when the answer is yes, the line and text go to the
    // assertion handler as they stand.
    struct Retired
    {
        const char* name;
        int line;
        const char* text;
    };
    static const Retired kRetired[] = {
        {"createVeltoViewImpl", 106, "createVeltoViewImpl is deprecated and will not be called. Override createVeltoView"},
        {"createViewHierarchyImpl", 109, "createViewHierarchyImpl is deprecated and will not be called. Override willStartWithViewController"},
        {"createViewHierarchy", 112, "createViewHierarchy is deprecated and will not be implemented. Use createUI"},
    };
    for (const Retired& retired : kRetired)
        if (AnswersRetiredMethod(retired.name))
            ios::AssertionHandler::Fail("init", kControllerFile, retired.line, retired.text);
}

// Answers no to any name, so with this version Init raises none of the assertions about retired
// methods.
bool VeltoAppController::AnswersRetiredMethod(const char* name) const
{
    (void)name;
    return false;
}

// Registers a factory under the class name. The constructor does nothing by itself, so the factory
// runs Init before handing the controller out; one made another way needs its own call to Init.
void RegisterVeltoAppControllerClass()
{
    ios::RegisterClass("VeltoAppController",
                       []
                       {
                           ios::Ref<VeltoAppController> controller = ios::MakeRef<VeltoAppController>();
                           controller->Init();
                           return ios::Ref<ios::Object>(controller);
                       });
}

// Runs before DidFinishLaunching, so observers of this notification find no engine, window or view
// yet.
bool VeltoAppController::WillFinishLaunching(ios::Application& application, ios::Dictionary* options)
{
    (void)application;
    ios::NotificationCenter::Default().Post(kVeltoWillFinishLaunchingWithOptions, ios::Ref<ios::Object>(this), ios::Ref<ios::Dictionary>(options));
    return true;
}

bool VeltoAppController::DidFinishLaunching(ios::Application& application, ios::Dictionary* options)
{
    (void)application;
    (void)options;
    PrintLifecycleLine("-> applicationDidFinishLaunching()");
    // The engine's documents, library and caches folders lie under the app's
    // home, the one the host keeps (--home), as its preferences do.
    SetApplicationHomeFolder(ios::HomeFolder().c_str());
    // The engine's time is the platform's clock: on the virtual clock a run
    // fed the same events steps its frames by the same times.
    static const DefaultRealtimeClockServices kClock{[] { return ios::Clock::Main().Now(); }};
    // Installed by address, which is why kClock is static and outlives this call. It goes in
    // before the engine starts, so that the engine's time comes from this clock from the
    // beginning.
    Seam<DefaultRealtimeClockServices>::Install(&kClock);
    ios::Device& device = ios::Device::Current();
    if (!device.IsGeneratingDeviceOrientationNotifications())
        device.BeginGeneratingDeviceOrientationNotifications();

    VeltoStartWithoutGraphics(ios::Bundle::Main()->Path().c_str());
    // The selected API is settled before the rendering view is set up for it, and both come before
    // CreateVeltoView makes a view that depends on them.
    SelectRenderingAPI();
    VeltoRenderingView::InitializeForAPI(GetShellState().selectedApi);

    m_Window = ios::MakeRef<ios::Window>(ios::Screen::Main()->Bounds());
    m_VeltoView = CreateVeltoView();
    DisplayManager::Initialize();
    // The main display is built around the window and the view, so both exist by now.
    DisplayManager::Instance().MainDisplay()->CreateWithWindow(m_Window.Get(), m_VeltoView.Get());
    CreateUI();
    PreStartVelto();
    KeyboardDelegate::Initialize();
    // A recognizer that delays touchesBegan holds a touch back from the view until it has failed
    // to recognise its gesture. With the delay off, touches reach the view as they begin.
    for (const ios::Ref<ios::GestureRecognizer>& recognizer : m_Window->GestureRecognizers())
        recognizer->SetDelaysTouchesBegan(false);
    return true;
}

// The second stage of the launch, run from the main run loop after the first activation. Graphics
// come first because the display list and the scene build on them, and the display link is created
// after the first scene has been loaded, so it does not ask for frames before that.
void VeltoAppController::StartVelto(ios::Application& application)
{
    (void)application;
    if (GetShellState().appReady)
        ios::AssertionHandler::Fail("startVelto:", kControllerFile, 127, "[VeltoAppController startVelto:] called after Velto has been initialized");
    VeltoStartGraphics();
    DisplayManager::Instance().UpdateDisplayListCacheInVelto();
    VeltoLoadFirstScene();
    ShowGameUI();
    CreateDisplayLink();
    VeltoSetFocus(1);
}

// Resumes the engine only if the resign paused it. If the game ran until WillResignActive,
// pausedAtResign is false and the engine is paused now, so it resumes. If the game had paused
// itself, pausedAtResign is true and it stays paused; at most a full-screen movie continues. With
// custom background behaviour the engine was not paused and neither branch runs.
void VeltoAppController::DidBecomeActive(ios::Application& application)
{
    PrintLifecycleLine("-> applicationDidBecomeActive()");
    RemoveSnapshotView();
    ShellState& state = GetShellState();
    if (state.appReady)
    {
        if (VeltoQueryPaused() && !state.pausedAtResign)
        {
            // Queued before the pause is lifted, so the message is already waiting when the engine
            // runs again.
            VeltoQueueResumeMessage();
            VeltoPause(0);
        }
        else if (state.pausedAtResign && IsFullScreenMoviePlaying())
            ResumeFullScreenMovie();
        VeltoSetFocus(1);
    }
    else if (!state.startScheduled)
    {
        // The app can become active again before the engine is ready; the flag keeps the start
        // from being scheduled twice.
        state.startScheduled = true;
        ios::Ref<ios::Application> app(&application);
        // A delay of zero still means a later turn of the run loop, so this callback returns
        // before the long start begins. The lambda holds a reference to the application but a raw
        // pointer to the controller, whose destructor cancels the call.
        ios::RunLoop::Main().PerformAfterDelay(this, [this, app] { StartVelto(*app); }, 0.0);
    }
    state.didResignActive = false;
    // On the first activation there is no link yet; StartVelto creates it later.
    if (m_DisplayLink && m_DisplayLink->IsValid())
        m_DisplayLink->SetPaused(false);
}

void VeltoAppController::WillResignActive(ios::Application& application)
{
    (void)application;
    PrintLifecycleLine("-> applicationWillResignActive()");
    ShellState& state = GetShellState();
    if (state.appReady)
    {
        VeltoSetFocus(0);
        // Taken before the pause below, so that it records the game's own pause and not this one.
        // DidBecomeActive relies on the difference.
        state.pausedAtResign = VeltoQueryPaused();
        if (!state.pausedAtResign && !VeltoUseCustomBackgroundBehavior())
        {
            // The order matters: the message is queued, Repaint gives the engine a last chance to
            // act on it while still running, and then the pause is set.
            VeltoQueuePauseMessage();
            Repaint();
            VeltoPause(1);
            ios::Ref<VeltoAppController> self(this);
            // The snapshot is made in a later turn of the main loop, and the captured reference
            // keeps the controller alive until then.
            ios::RunLoop::Main().DispatchMainAsync(
                [self]
                {
                    // The app may have become active again before this block runs; a snapshot
                    // added then would cover the running game.
                    if (!GetShellState().didResignActive || !self->m_RootView)
                        return;
                    self->m_SnapshotView = self->CreateSnapshotView();
                    if (self->m_SnapshotView)
                        self->m_RootView->AddSubview(self->m_SnapshotView);
                });
        }
    }
    // Set whether or not the engine is ready, and before the block queued above gets its turn,
    // which checks it.
    state.didResignActive = true;
    // Nothing is drawn while inactive (see RepaintDisplayLink).
    if (m_DisplayLink)
        m_DisplayLink->SetPaused(true);
}

// Queued on the main loop like the creation, so the two keep their order. If the app resigns and
// becomes active before either block runs, the first sees didResignActive false and adds nothing,
// and this one finds no snapshot and returns.
void VeltoAppController::RemoveSnapshotView()
{
    ios::Ref<VeltoAppController> self(this);
    ios::RunLoop::Main().DispatchMainAsync(
        [self]
        {
            if (!self->m_SnapshotView)
                return;
            self->m_SnapshotView->RemoveFromSuperview();
            self->m_SnapshotView = nullptr;
            // Reached only after a snapshot has really been removed; an activation without one
            // leaves the first responder alone.
            KeyboardDelegate::Instance()->BecomeFirstResponder();
        });
}

void VeltoAppController::DidEnterBackground(ios::Application& application)
{
    (void)application;
    PrintLifecycleLine("-> applicationDidEnterBackground()");
}

void VeltoAppController::WillEnterForeground(ios::Application& application)
{
    (void)application;
    PrintLifecycleLine("-> applicationWillEnterForeground()");
    // Before the engine is ready, StartVelto has yet to start graphics, so there is no surface to
    // look at.
    if (GetShellState().appReady && m_VeltoView)
        m_VeltoView->RecreateRenderingSurfaceIfNeeded();
}

void VeltoAppController::DidReceiveMemoryWarning(ios::Application& application)
{
    (void)application;
    PrintLifecycleLine("WARNING -> applicationDidReceiveMemoryWarning()");
    VeltoReportLowMemory();
}

void VeltoAppController::WillTerminate(ios::Application& application)
{
    (void)application;
    PrintLifecycleLine("-> applicationWillTerminate()");
    // The sensors stop before the engine shuts down, so they do not go on working for an engine
    // that is being taken apart.
    StopMotionSensors();
    VeltoShutdown();
}

void VeltoAppController::DidReceiveLocalNotification(const ios::Ref<ios::Object>& notification)
{
    ios::Ref<ios::Dictionary> userInfo = ios::RefCast<ios::Dictionary>(notification);
    ios::NotificationCenter::Default().Post(kVeltoDidReceiveLocalNotification, ios::Ref<ios::Object>(this), userInfo);
}

// Hands observers a new dictionary with shorter keys: the URL under "url", and the two known
// options under "sourceApplication" and "annotation". It returns true whether or not anyone is
// listening.
bool VeltoAppController::OpenURL(ios::Application& application, const std::string& url, ios::Dictionary* options)
{
    (void)application;
    ios::Ref<ios::Dictionary> info = ios::MakeRef<ios::Dictionary>();
    info->Set("url", ios::Value(url));
    if (options != nullptr)
    {
        static const char* const kCopied[][2] = {{"UIApplicationOpenURLOptionsSourceApplicationKey", "sourceApplication"},
                                                 {"UIApplicationOpenURLOptionsAnnotationKey", "annotation"}};
        for (const auto& copied : kCopied)
        {
            const ios::Value& value = options->Get(copied[0]);
            // An option that was not given leaves its key out, so observers do not meet a null
            // value.
            if (!value.IsNull())
                info->Set(copied[1], value);
        }
    }
    ios::NotificationCenter::Default().Post(kVeltoOnOpenURL, ios::Ref<ios::Object>(this), info);
    return true;
}

int VeltoAppController::SupportedInterfaceOrientationsForWindow(ios::Application& application, ios::Window* window)
{
    (void)application;
    // 30 is 2 + 4 + 8 + 16, the bits 1 << 1 to 1 << 4: UIKit's mask for all four orientations,
    // used while there is no root view controller to ask.
    if (window == nullptr || window->RootViewController() == nullptr)
        return 30;
    // The status bar's orientation is added so that the one now shown stays allowed. If the
    // controller answers 2 and the status bar has turned to orientation 3, stored as 1 << 3 = 8,
    // the result is 10.
    return window->RootViewController()->SupportedInterfaceOrientations() | GetShellState().statusBarOrientationMask;
}

void VeltoAppController::WillChangeStatusBarOrientation(ios::Application& application, int orientation, double duration)
{
    (void)application;
    (void)duration;
    GetShellState().statusBarOrientationMask = 1 << orientation;
}

bool VeltoAppController::IsPaused() const
{
    return VeltoQueryPaused();
}

void VeltoAppController::SetPaused(bool paused)
{
    VeltoPause(paused ? 1 : 0);
}

// Null before a controller's Init and after its destructor, so callers have to check.
ios::ViewController* ShellRootViewController()
{
    VeltoAppController* controller = GetShellState().appController;
    return controller != nullptr ? controller->GetRootViewController() : nullptr;
}

VeltoView* ShellEngineView()
{
    VeltoAppController* controller = GetShellState().appController;
    return controller != nullptr ? controller->GetVeltoView() : nullptr;
}

// Gives 0 while there is no engine view to ask.
int VeltoCurrentOrientation()
{
    VeltoView* view = ShellEngineView();
    return view != nullptr ? view->ContentOrientation() : 0;
}

// Marks the app as inactive and destroys the display link first, so that no further frame is asked
// for during the quit. A quit handler takes the place of the process exit: control returns to the
// caller and the app lives on. Without one, std::exit ends the process and does not return.
void ShellQuit()
{
    ShellState& state = GetShellState();
    state.didResignActive = true;
    VeltoAppController* controller = state.appController;
    if (controller != nullptr)
        controller->DestroyDisplayLink();
    if (controller != nullptr && controller->QuitHandler())
    {
        controller->QuitHandler()();
        return;
    }
    std::fflush(stdout);
    std::exit(0);
}
