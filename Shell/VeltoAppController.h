#pragma once

#include <functional>
#include <string>

#include "Host/iOS/Application.h"
#include "Host/iOS/DisplayLink.h"
#include "PlatformDependent/rUderaVazuda/PlatformServices.h"
#include "Host/iOS/ViewController.h"
#include "Host/iOS/Window.h"
#include "Shell/RenderPluginDelegate.h"
#include "Shell/ShellState.h"
#include "Shell/VeltoView.h"

struct RenderSurfaceBase;

extern const char* const kVeltoWillFinishLaunchingWithOptions;
extern const char* const kVeltoDidReceiveLocalNotification;
extern const char* const kVeltoOnOpenURL;
extern const char* const kVeltoHandleEventsForBackgroundURLSession;

// The application delegate: owns the window, the engine view, the root view
// controllers and the display link, and turns the application's launch and
// lifecycle calls into engine entry calls. Its lifecycle is in
// VeltoAppController.cpp, its rendering in VeltoAppControllerRendering.cpp,
// its view handling in VeltoAppControllerViewHandling.cpp.
//
// Threads: main thread only (present callbacks only read the shell flags).
class VeltoAppController : public ios::ApplicationDelegate
{
public:
    VeltoAppController();
    ~VeltoAppController() override;

    // Stores the controller as the process's app controller and reports the
    // retired methods a subclass still answers.
    virtual void Init();
    // Retired methods a subclass may still answer ("createVeltoViewImpl",
    // "createViewHierarchyImpl", "createViewHierarchy").
    virtual bool AnswersRetiredMethod(const char* name) const;

    bool WillFinishLaunching(ios::Application& application, ios::Dictionary* options) override;
    bool DidFinishLaunching(ios::Application& application, ios::Dictionary* options) override;
    void DidBecomeActive(ios::Application& application) override;
    void WillResignActive(ios::Application& application) override;
    void DidEnterBackground(ios::Application& application) override;
    void WillEnterForeground(ios::Application& application) override;
    void DidReceiveMemoryWarning(ios::Application& application) override;
    void WillTerminate(ios::Application& application) override;
    bool OpenURL(ios::Application& application, const std::string& url, ios::Dictionary* options) override;
    int SupportedInterfaceOrientationsForWindow(ios::Application& application, ios::Window* window) override;
    void WillChangeStatusBarOrientation(ios::Application& application, int orientation, double duration) override;
    void DidReceiveLocalNotification(const ios::Ref<ios::Object>& notification);

    void StartVelto(ios::Application& application);
    bool IsPaused() const;
    void SetPaused(bool paused);
    virtual void PreStartVelto() {}
    virtual void ShouldAttachRenderDelegate() {}
    void RemoveSnapshotView();

    // Rendering (VeltoAppControllerRendering.cpp).
    void SelectRenderingAPI();
    int RenderingAPI() const;
    void CreateDisplayLink();
    void DestroyDisplayLink();
    void CallbackFramerateChange(int framesPerSecond);
    void RepaintDisplayLink();
    void Repaint();
    void ProcessTouchEvents();
    void CallbackGfxInited();
    // Keeps the frame's statistics, then presents the displays (unless the
    // app is inactive or presents are skipped).
    void CallbackPresent(const PresentStatistics& statistics);
    // The statistics of the latest present handed to the shell.
    const PresentStatistics& GetLastPresentStatistics() const { return m_LastPresentStatistics; }

    // View handling (VeltoAppControllerViewHandling.cpp).
    virtual ios::Ref<VeltoView> CreateVeltoView();
    virtual ios::Ref<ios::ViewController> CreateVeltoViewControllerDefault();
    // A new controller locked to the orientation (1 to 4).
    virtual ios::Ref<ios::ViewController> CreateVeltoViewControllerForOrientation(int orientation);
    ios::Ref<ios::ViewController> CreateRootViewController();
    // The slot of the orientation (1 to 4), made on first use.
    ios::Ref<ios::ViewController> CreateRootViewControllerForOrientation(int orientation);
    virtual void WillStartWithViewController(ios::ViewController* controller);
    virtual void WillTransitionToViewController(ios::ViewController* to, ios::ViewController* from) { (void)to, (void)from; }
    virtual void DidTransitionToViewController(ios::ViewController* to, ios::ViewController* from);
    virtual void CreateUI();
    // Removes the launch screen and shows the engine view, then draws two
    // frames: one not presented, then a repaint.
    void ShowGameUI();
    // Puts the controller on the window in place of the root controller,
    // moving the engine view over.
    void TransitionToViewController(const ios::Ref<ios::ViewController>& controller);
    ios::Ref<ios::View> CreateSnapshotView();
    ios::ViewController* TopMostController() const;
    void UpdateAppOrientation(int orientation);
    void InterfaceWillChangeOrientationTo(int orientation);
    void InterfaceDidChangeOrientationFrom(int orientation);
    // Carries out the engine's pending orientation request or allowed-set
    // change (start of every repaint).
    void CheckOrientationRequest();
    void OrientInterface(int orientation);
    void OrientVelto(int orientation) { OrientInterface(orientation); }
    void ExecuteForEveryViewController(const std::function<void(ios::ViewController*)>& block);

    // The render plug-in delegate (none by default).
    RenderPluginDelegate* RenderDelegate() const { return m_RenderDelegate.Get(); }
    void SetRenderDelegate(const ios::Ref<RenderPluginDelegate>& delegate) { m_RenderDelegate = delegate; }

    VeltoView* GetVeltoView() const { return m_VeltoView.Get(); }
    ios::DisplayLink* GetDisplayLink() const { return m_DisplayLink.Get(); }
    ios::Window* GetWindow() const { return m_Window.Get(); }
    ios::View* GetRootView() const { return m_RootView.Get(); }
    ios::ViewController* GetRootViewController() const { return m_RootController.Get(); }
    int InterfaceOrientation() const { return m_CurOrientation; }
    // Called instead of ending the process when the engine quits.
    void SetQuitHandler(std::function<void()> handler) { m_QuitHandler = std::move(handler); }
    const std::function<void()>& QuitHandler() const { return m_QuitHandler; }

private:
    ios::Ref<VeltoView> m_VeltoView;
    ios::Ref<ios::DisplayLink> m_DisplayLink;
    ios::Ref<ios::Window> m_Window;
    PresentStatistics m_LastPresentStatistics;
    ios::Ref<ios::View> m_RootView;
    ios::Ref<ios::ViewController> m_RootController;
    ios::Ref<ios::View> m_SnapshotView;
    ios::Ref<ios::ViewController> m_ViewControllerForOrientation[5];
    int m_CurOrientation = 0;
    ios::Ref<RenderPluginDelegate> m_RenderDelegate;
    std::function<void()> m_QuitHandler;
};

// Registers the class under "VeltoAppController" with the application (a
// factory that makes the controller and calls Init).
void RegisterVeltoAppControllerClass();

// The shell's accessor functions for the engine and other shell parts.
ios::ViewController* ShellRootViewController();
VeltoView* ShellEngineView();
int VeltoCurrentOrientation();
// The quit path after VeltoShutdown: the display link stops for good, the
// shell counts as inactive, then the quit handler runs, or the process ends
// with code 0.
void ShellQuit();
void ShellGfxInited();
void ShellPresent(const PresentStatistics& statistics = PresentStatistics());
void ShellFramerateChanged(int framesPerSecond);
ios::EAGLContext* ShellGLContext();
// What the engine's Metal device takes of the shell (null without Metal, or
// before the main display's record exists): the Metal device chosen at
// launch, the main display record's two command queues and engine surfaces,
// its drawable (asked of the layer on the first use in a frame); the main
// display's record made, and the frame ended on every display.
mtl::Device* ShellMetalDevice();
mtl::CommandQueue* ShellMainCommandQueue();
mtl::CommandQueue* ShellMainDrawableQueue();
RenderSurfaceBase* ShellMainRenderColorBuffer();
RenderSurfaceBase* ShellMainRenderDepthBuffer();
mtl::Texture* ShellAcquireMainDrawable();
void ShellInitMainDisplayRendering();
void ShellEndFrameRendering();
// Fills the Metal device's shell services with the functions above, the
// present callback, the frame start and the platform's facts.
void InstallShellMetalServices();

// One engine frame under the main display's GL context: input poll, frame.
void RenderEngineFrame();
// Sets whether the frames rendered next are presented. The present callback
// reads the flag when the device reaches the frame's present, which under
// the threaded device is on the render thread after the main thread has gone
// on: the flag changes only once the device has carried out every queued
// command, so each present reads the value its frame was rendered with.
void SetShellSkipPresent(bool skip);
