/*
 * Builds the root view controllers and moves the engine view between them, so that the interface
 * follows either the platform's rotation or an orientation the engine asks for. CreateUI shows the
 * window under the launch screen, and ShowGameUI, which relies on the root view and controller set
 * there, attaches them and draws the first frames. After that, CheckOrientationRequest runs at the
 * start of each repaint and goes through TransitionToViewController when the root controller has
 * to change. The controllers are kept in five slots: index 0 for autorotation, 1 to 4 for the
 * locked orientations.
 */
#include <cstdio>

#include "Host/iOS/Assertion.h"
#include "Host/iOS/Bundle.h"
#include "Host/iOS/Screen.h"
#include "PlatformDependent/rUderaVazuda/VeltoEntryFunctions.h"
#include "Shell/DisplayManager.h"
#include "Shell/OrientationSupport.h"
#include "Shell/SplashScreen.h"
#include "Shell/VeltoAppController.h"
#include "Shell/VeltoViewControllers.h"

namespace
{
constexpr const char* kViewHandlingFile = "VeltoAppController+ViewHandling";
} // namespace

ios::Ref<VeltoView> VeltoAppController::CreateVeltoView()
{
    return VeltoView::InitFromMainScreen();
}

ios::Ref<ios::ViewController> VeltoAppController::CreateVeltoViewControllerDefault()
{
    return ios::MakeRef<VeltoDefaultViewController>();
}

ios::Ref<ios::ViewController> VeltoAppController::CreateVeltoViewControllerForOrientation(int orientation)
{
    switch (orientation)
    {
    case 1:
        return ios::MakeRef<VeltoPortraitOnlyViewController>();
    case 2:
        return ios::MakeRef<VeltoPortraitUpsideDownOnlyViewController>();
    case 3:
        return ios::MakeRef<VeltoLandscapeRightOnlyViewController>();
    case 4:
        return ios::MakeRef<VeltoLandscapeLeftOnlyViewController>();
    default:
        ios::AssertionHandler::Fail("createVeltoViewControllerForOrientation:", kViewHandlingFile, 62, "bad UIInterfaceOrientation provided");
        return nullptr;
    }
}

// The range check keeps the index within the array and slot 0 out of reach, since that one belongs
// to the autorotating controller.
ios::Ref<ios::ViewController> VeltoAppController::CreateRootViewControllerForOrientation(int orientation)
{
    if (orientation < 1 || orientation > 4)
    {
        ios::AssertionHandler::Fail("createRootViewControllerForOrientation:", kViewHandlingFile, 318, "Bad UIInterfaceOrientation provided");
        return nullptr;
    }
    // A slot is filled once and then reused: asking for orientation 3 twice makes one controller
    // and returns it both times.
    if (!m_ViewControllerForOrientation[orientation])
        m_ViewControllerForOrientation[orientation] = CreateVeltoViewControllerForOrientation(orientation);
    return m_ViewControllerForOrientation[orientation];
}

ios::Ref<ios::ViewController> VeltoAppController::CreateRootViewController()
{
    if (VeltoShouldAutorotate())
    {
        if (!m_ViewControllerForOrientation[0])
            m_ViewControllerForOrientation[0] = CreateVeltoViewControllerDefault();
        return m_ViewControllerForOrientation[0];
    }
    return CreateRootViewControllerForOrientation(ClampOrientation(VeltoRequestedOrientation()));
}

// The root view is the engine view itself here. An override may choose another, because the window
// and controllers work with m_RootView while rendering works with m_VeltoView; CreateUI fails if
// m_RootView is still unset afterwards.
void VeltoAppController::WillStartWithViewController(ios::ViewController* controller)
{
    m_VeltoView->SetContentScaleFactor(ScreenScaleFactor(ios::Screen::Main()));
    m_VeltoView->SetAutoresizingMask(ios::kAutoresizingFlexibleWidth | ios::kAutoresizingFlexibleHeight);
    m_RootView = m_VeltoView;
    controller->SetView(m_RootView);
}

void VeltoAppController::DidTransitionToViewController(ios::ViewController* to, ios::ViewController*)
{
    const int orientation = ViewControllerOrientation(to);
    if (m_VeltoView)
    {
        // The old orientation comes from the view's content, because OrientInterface has already
        // overwritten m_CurOrientation with the new one by the time the transition ends.
        m_VeltoView->WillRotateToOrientation(orientation, m_VeltoView->ContentOrientation());
        m_VeltoView->DidRotate();
    }
    m_CurOrientation = orientation;
}

void VeltoAppController::CreateUI()
{
    if (!m_VeltoView)
        ios::AssertionHandler::Fail("createUI", kViewHandlingFile, 140, "_veltoView should be inited at this point");
    if (!m_Window)
        ios::AssertionHandler::Fail("createUI", kViewHandlingFile, 141, "_window should be inited at this point");
    m_RootController = CreateRootViewController();
    WillStartWithViewController(m_RootController.Get());
    if (!m_RootView)
        ios::AssertionHandler::Fail("createUI", kViewHandlingFile, 147, "_rootView  should be inited at this point");
    if (!m_RootController)
        ios::AssertionHandler::Fail("createUI", kViewHandlingFile, 148, "_rootController should be inited at this point");
    m_Window->MakeKeyAndVisible();
    // Animations stay off from here until the end of ShowGameUI.
    ios::View::SetAnimationsEnabled(false);

    ShowLaunchScreen(m_Window.Get());
    // Reads the window's own root controller, since m_RootController is not put on the window
    // until ShowGameUI.
    UpdateAppOrientation(ClampOrientation(ViewControllerOrientation(m_Window->RootViewController())));
    const ios::Value& style = ios::Bundle::Main()->InfoValue("Velto_LoadingActivityIndicatorStyle");
    // A missing style entry is passed on as -1.
    ShowActivityIndicator(SplashScreenView::Instance(), style.IsNull() ? -1 : static_cast<int>(style.AsInteger()));

    const ios::Value& controllerBased = ios::Bundle::Main()->InfoValue("UIViewControllerBasedStatusBarAppearance");
    if (!controllerBased.IsNull() && !controllerBased.AsBool())
        std::printf("\nSetting UIViewControllerBasedStatusBarAppearance to NO is no longer supported.\nApple actively discourages that, and all "
                    "application-wide methods of changing status bar appearance are deprecated\n");
}

void VeltoAppController::ShowGameUI()
{
    HideActivityIndicator();
    RemoveLaunchScreen();

    // Comes before the views are attached, because it may replace m_RootController, which the
    // lines below put on the window.
    CheckOrientationRequest();
    if (m_VeltoView)
        m_VeltoView->RecreateRenderingSurface();
    m_Window->AddSubview(m_RootView);
    m_Window->SetRootViewController(m_RootController);
    m_Window->BringSubviewToFront(m_RootView.Get());
    UpdateAppOrientation(ClampOrientation(ViewControllerOrientation(m_RootController.Get())));

    ShellState& state = GetShellState();
    // From here on OrientInterface waits for the device to finish rendering before it moves the
    // view.
    state.appReady = true;
    // The first frame is rendered but not presented. Clearing the flag again waits for the queued
    // commands, so that frame still sees it set, and the repaint after it draws the first frame
    // that can be shown.
    SetShellSkipPresent(true);
    if (!VeltoQueryPaused())
        RenderEngineFrame();
    SetShellSkipPresent(false);
    Repaint();
    ios::View::SetAnimationsEnabled(true);
}

void VeltoAppController::TransitionToViewController(const ios::Ref<ios::ViewController>& controller)
{
    // Holds the old controller to the end of the transition: m_RootController is reassigned below,
    // and CheckOrientationRequest may already have dropped it from slot 0.
    ios::Ref<ios::ViewController> from = m_RootController;
    WillTransitionToViewController(controller.Get(), from.Get());
    m_Window->SetHidden(true);
    m_Window->SetHidden(false);
    // The old controller gives up the view before the new one takes it, so the two never share it.
    if (from)
        from->SetView(nullptr);
    m_Window->SetRootViewController(nullptr);
    m_Window->SetRootViewController(controller);
    m_RootController = controller;
    if (m_RootController)
        m_RootController->SetView(m_RootView);
    m_Window->SetBounds(ios::Screen::Main()->Bounds());
    if (m_RootView)
    {
        m_RootView->SetBounds(m_Window->Bounds());
        m_RootView->SetCenter(m_Window->Center());
    }
    m_Window->MakeKeyAndVisible();
    m_Window->LayoutIfNeeded();
    DidTransitionToViewController(controller.Get(), from.Get());
}

ios::Ref<ios::View> VeltoAppController::CreateSnapshotView()
{
    return m_RootView ? m_RootView->SnapshotView() : nullptr;
}

// Follows the chain of presented controllers: if the root presents B and B presents C, the result
// is C. Null without a window or root controller.
ios::ViewController* VeltoAppController::TopMostController() const
{
    ios::ViewController* top = m_Window ? m_Window->RootViewController() : nullptr;
    while (top != nullptr && top->PresentedViewController() != nullptr)
        top = top->PresentedViewController();
    return top;
}

// Sets the orientation outright rather than as a turn from a known one, hence the 0 as the old
// orientation, the value m_CurOrientation also starts with.
void VeltoAppController::UpdateAppOrientation(int orientation)
{
    m_CurOrientation = orientation;
    if (m_VeltoView)
    {
        m_VeltoView->WillRotateToOrientation(orientation, 0);
        m_VeltoView->DidRotate();
    }
}

void VeltoAppController::InterfaceWillChangeOrientationTo(int orientation)
{
    // Read before the overwrite, as the view needs both ends of the turn.
    const int old = m_CurOrientation;
    m_CurOrientation = orientation;
    if (m_VeltoView)
        m_VeltoView->WillRotateToOrientation(orientation, old);
}

void VeltoAppController::InterfaceDidChangeOrientationFrom(int)
{
    if (m_VeltoView)
        m_VeltoView->DidRotate();
}

void VeltoAppController::CheckOrientationRequest()
{
    if (!VeltoHasOrientationRequest() && !VeltoAutorotationChanged())
        return;
    if (VeltoAutorotationChanged())
    {
        const int orientation = ViewControllerOrientation(m_Window ? m_Window->RootViewController() : nullptr);
        // When the autorotating controller is already the root and its present orientation is
        // still enabled, no controller has to be swapped. Orientation 3, for example, is tested
        // with bit 1 << 3, which is 8.
        if (VeltoShouldAutorotate() && m_RootController && m_RootController == m_ViewControllerForOrientation[0] &&
            (EnabledOrientationMask() & (1 << orientation)) != 0)
        {
            // Left uncommitted on purpose: the check repeats on the next
            // repaint until the platform has turned the interface.
            ios::ViewController::AttemptRotationToDeviceOrientation();
            return;
        }
        // A new controller in slot 0 can no longer equal the root, so with autorotation on the
        // comparison below leads to a transition.
        m_ViewControllerForOrientation[0] = CreateVeltoViewControllerDefault();
    }
    if (!VeltoShouldAutorotate())
        OrientInterface(ClampOrientation(VeltoRequestedOrientation()));
    else
    {
        if (!m_ViewControllerForOrientation[0])
            m_ViewControllerForOrientation[0] = CreateVeltoViewControllerDefault();
        if (m_RootController != m_ViewControllerForOrientation[0])
            TransitionToViewController(m_ViewControllerForOrientation[0]);
        ios::ViewController::AttemptRotationToDeviceOrientation();
    }
    // Committed only after the change has been carried out in either branch.
    VeltoCommitOrientationRequest();
}

void VeltoAppController::OrientInterface(int orientation)
{
    if (GetShellState().appReady)
        VeltoFinishRendering();
    ShellKeyboardStartReorientation();
    // Kept because both the call below and the transition change m_CurOrientation.
    const int old = m_CurOrientation;
    InterfaceWillChangeOrientationTo(orientation);
    TransitionToViewController(CreateRootViewControllerForOrientation(orientation));
    InterfaceDidChangeOrientationFrom(old);
    if (ios::Application* application = ios::Application::Shared())
        application->SetStatusBarOrientation(orientation);
    ShellKeyboardFinishReorientation();
}

// Visits the slots filled so far, without creating the others. A root controller that came from
// elsewhere is not visited.
void VeltoAppController::ExecuteForEveryViewController(const std::function<void(ios::ViewController*)>& block)
{
    for (const ios::Ref<ios::ViewController>& controller : m_ViewControllerForOrientation)
        if (controller)
            block(controller.Get());
}
