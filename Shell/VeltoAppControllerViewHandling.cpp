#include <cstdio>

#include "Host/iOS/Assertion.h"
#include "Host/iOS/Bundle.h"
#include "Host/iOS/Screen.h"
#include "PlatformDependent/rUderaVazuda/VeltoEntryFunctions.h"
#include "Shell/VeltoAppController.h"
#include "Shell/VeltoViewControllers.h"

namespace
{
constexpr const char* kViewHandlingFile = "VeltoAppController+ViewHandling";

// The orientation a controller shows: its locked orientation, else the
// interface's.
int ControllerOrientation(ios::ViewController* controller)
{
    if (auto* locked = dynamic_cast<VeltoOrientationLockedViewController*>(controller))
        return locked->Orientation();
    return ios::Screen::Main()->InterfaceOrientation();
}
} // namespace

int ClampOrientation(int orientation)
{
    return orientation >= 0 && orientation <= 4 ? orientation : 1;
}

int EnabledOrientationMask()
{
    int mask = 0;
    for (int orientation = 1; orientation <= 4; ++orientation)
        if (VeltoIsOrientationEnabled(orientation))
            mask |= 1 << orientation;
    return mask;
}

bool VeltoViewControllerBase::PrefersStatusBarHidden() const
{
    static const bool hidden = []
    {
        const ios::Value& value = ios::Bundle::Main()->InfoValue("UIStatusBarHidden");
        return value.IsNull() || value.AsBool();
    }();
    return hidden;
}

int VeltoViewControllerBase::PreferredStatusBarStyle() const
{
    static const int style = ios::Bundle::Main()->InfoValue("UIStatusBarStyle").AsString() == "UIStatusBarStyleLightContent" ? 1 : 0;
    return style;
}

int VeltoDefaultViewController::SupportedInterfaceOrientations() const
{
    if (!VeltoShouldAutorotate())
        ios::AssertionHandler::Fail("supportedInterfaceOrientations", "VeltoViewControllerBase+iOS", 111,
                                    "VeltoDefaultViewController should be used only if velto is set to autorotate");
    return EnabledOrientationMask();
}

void VeltoOrientationLockedViewController::ViewWillAppear(bool animated)
{
    if (VeltoAppController* controller = GetShellState().appController)
        controller->UpdateAppOrientation(m_Orientation);
    VeltoViewControllerBase::ViewWillAppear(animated);
}

ios::Ref<VeltoView> VeltoAppController::CreateVeltoView()
{
    return VeltoView::InitFromMainScreen();
}

ios::Ref<ios::ViewController> VeltoAppController::CreateRootViewControllerForOrientation(int orientation)
{
    if (orientation < 1 || orientation > 4)
    {
        ios::AssertionHandler::Fail("createRootViewControllerForOrientation:", kViewHandlingFile, 318, "Bad UIInterfaceOrientation provided");
        return nullptr;
    }
    if (!m_ViewControllerForOrientation[orientation])
        m_ViewControllerForOrientation[orientation] = ios::MakeRef<VeltoOrientationLockedViewController>(orientation);
    return m_ViewControllerForOrientation[orientation];
}

ios::Ref<ios::ViewController> VeltoAppController::CreateRootViewController()
{
    if (VeltoShouldAutorotate())
    {
        if (!m_ViewControllerForOrientation[0])
            m_ViewControllerForOrientation[0] = ios::MakeRef<VeltoDefaultViewController>();
        return m_ViewControllerForOrientation[0];
    }
    return CreateRootViewControllerForOrientation(ClampOrientation(VeltoRequestedOrientation()));
}

void VeltoAppController::WillStartWithViewController(ios::ViewController* controller)
{
    const float fixedScale = VeltoFixedDpiScale(ios::Screen::Main());
    m_VeltoView->SetContentScaleFactor(fixedScale > 0.0f ? fixedScale : ios::Screen::Main()->NativeScale());
    m_VeltoView->SetAutoresizingMask(ios::kAutoresizingFlexibleWidth | ios::kAutoresizingFlexibleHeight);
    m_RootView = m_VeltoView;
    controller->SetView(m_RootView);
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
    ios::View::SetAnimationsEnabled(false);
    if (ios::ViewController* root = m_Window->RootViewController())
        UpdateAppOrientation(ClampOrientation(ControllerOrientation(root)));
    const ios::Value& controllerBased = ios::Bundle::Main()->InfoValue("UIViewControllerBasedStatusBarAppearance");
    if (!controllerBased.IsNull() && !controllerBased.AsBool())
        std::printf("\nSetting UIViewControllerBasedStatusBarAppearance to NO is no longer supported.\nApple actively discourages that, and all "
                    "application-wide methods of changing status bar appearance are deprecated\n");
}

void VeltoAppController::ShowGameUI()
{
    CheckOrientationRequest();
    if (m_VeltoView)
        m_VeltoView->RecreateRenderingSurface();
    m_Window->AddSubview(m_RootView);
    m_Window->SetRootViewController(m_RootController);
    m_Window->BringSubviewToFront(m_RootView.Get());
    UpdateAppOrientation(ClampOrientation(ControllerOrientation(m_RootController.Get())));

    ShellState& state = GetShellState();
    state.appReady = true;
    state.skipPresent = true;
    if (!VeltoQueryPaused())
        RenderEngineFrame();
    state.skipPresent = false;
    Repaint();
    ios::View::SetAnimationsEnabled(true);
}

void VeltoAppController::UpdateAppOrientation(int orientation)
{
    m_CurOrientation = orientation;
    if (m_VeltoView)
    {
        m_VeltoView->WillRotateToOrientation(orientation, 0);
        m_VeltoView->DidRotate();
    }
}

void VeltoAppController::CheckOrientationRequest()
{
    if (!VeltoHasOrientationRequest() && !VeltoAutorotationChanged())
        return;
    // Turning the interface to a requested orientation comes with the
    // orientation handling; the launch takes the request as the content
    // orientation of the locked controller it starts with.
    if (!VeltoShouldAutorotate())
        UpdateAppOrientation(ClampOrientation(VeltoRequestedOrientation()));
    VeltoCommitOrientationRequest();
}
