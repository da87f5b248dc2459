/*
 * Connects the platform's view controller callbacks to the shell: status bar and edge settings,
 * appearance and layout notifications, and interface rotation. A rotation is worked out in
 * ViewWillTransitionToSize, announced to the app controller and the on-screen keyboard, and closed
 * in the transition's completion. The controllers differ in the orientation mask they offer, and
 * that mask decides whether a rotation is followed.
 */
#include "Shell/VeltoViewControllers.h"

#include "Host/iOS/Assertion.h"
#include "Host/iOS/Bundle.h"
#include "Host/iOS/View.h"
#include "PlatformDependent/rUderaVazuda/VeltoEntryFunctions.h"
#include "Shell/OrientationSupport.h"
#include "Shell/ShellState.h"
#include "Shell/VeltoAppController.h"

const char* const kVeltoViewWillLayoutSubviews = "kVeltoViewWillLayoutSubviews";
const char* const kVeltoViewDidLayoutSubviews = "kVeltoViewDidLayoutSubviews";
const char* const kVeltoViewWillAppear = "kVeltoViewWillAppear";
const char* const kVeltoViewDidAppear = "kVeltoViewDidAppear";
const char* const kVeltoViewWillDisappear = "kVeltoViewWillDisappear";
const char* const kVeltoViewDidDisappear = "kVeltoViewDidDisappear";

bool VeltoViewControllerBase::PrefersStatusBarHidden() const
{
    // Worked out on the first call and kept, so all controllers share one answer.
    static const bool hidden = []
    {
        const ios::Value& value = ios::Bundle::Main()->InfoValue("UIStatusBarHidden");
        // A missing entry counts as hidden; only an entry that reads as false shows the bar.
        return value.IsNull() || value.AsBool();
    }();
    return hidden;
}

int VeltoViewControllerBase::PreferredStatusBarStyle() const
{
    // Only this exact text selects style 1; any other text gives 0.
    static const int style = ios::Bundle::Main()->InfoValue("UIStatusBarStyle").AsString() == "UIStatusBarStyleLightContent" ? 1 : 0;
    return style;
}

int VeltoViewControllerBase::PreferredScreenEdgesDeferringSystemGestures() const
{
    // The bits follow UIKit's edge values: top 1, left 2, bottom 4, right 8. Deferring top and
    // bottom gives 5. The settings are read on each call, so a change shows at the next query.
    return (VeltoDeferTopEdge() ? 1 : 0) | (VeltoDeferLeftEdge() ? 2 : 0) | (VeltoDeferBottomEdge() ? 4 : 0) | (VeltoDeferRightEdge() ? 8 : 0);
}

bool VeltoViewControllerBase::PrefersHomeIndicatorAutoHidden() const
{
    return VeltoHideHomeIndicator();
}

void VeltoViewControllerBase::ViewWillTransitionToSize(const ios::Size& size, ios::TransitionCoordinator* coordinator)
{
    const int from = ViewControllerOrientation(this);
    ios::AffineTransform transform{0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    if (coordinator != nullptr)
        transform = coordinator->TargetTransform();
    const int to = ClampOrientation(OrientationAfterTransform(from, transform));
    // Masks hold one bit per orientation number. For a turn to 3 the bit is 8: a controller locked
    // to 3 has mask 8 and follows, one locked to 1 has mask 2 and does not. In that case only the
    // platform's handling at the end runs.
    if ((SupportedInterfaceOrientations() & (1 << to)) != 0)
    {
        // Animations follow the autorotation setting during the turn, and the completion switches
        // them on again.
        ios::View::SetAnimationsEnabled(VeltoUseOSAutorotation());
        ShellKeyboardStartReorientation();
        if (VeltoAppController* app = GetShellState().appController)
            app->InterfaceWillChangeOrientationTo(to);
        // The completion runs after this method has returned, so it holds a reference that keeps
        // the controller alive until then.
        ios::Ref<ios::ViewController> self(this);
        if (coordinator != nullptr)
            coordinator->AnimateAlongsideTransition(nullptr, [self, from](ios::TransitionCoordinator&) {
            // Asking for the view would load it if it were not there, so this is checked first.
            if (self->IsViewLoaded())
                self->GetView()->SetNeedsLayout();
            if (VeltoAppController* app = GetShellState().appController)
                app->InterfaceDidChangeOrientationFrom(from);
            ShellKeyboardFinishReorientation();
            ios::View::SetAnimationsEnabled(true);
        });
    }
    ios::ViewController::ViewWillTransitionToSize(size, coordinator);
}

void VeltoViewControllerBase::ViewWillLayoutSubviews()
{
    ios::ViewController::ViewWillLayoutSubviews();
    PostViewControllerNotification(kVeltoViewWillLayoutSubviews);
}

void VeltoViewControllerBase::ViewDidLayoutSubviews()
{
    ios::ViewController::ViewDidLayoutSubviews();
    PostViewControllerNotification(kVeltoViewDidLayoutSubviews);
}

void VeltoViewControllerBase::ViewWillAppear(bool animated)
{
    ios::ViewController::ViewWillAppear(animated);
    PostViewControllerNotification(kVeltoViewWillAppear);
}

void VeltoViewControllerBase::ViewDidAppear(bool animated)
{
    ios::ViewController::ViewDidAppear(animated);
    PostViewControllerNotification(kVeltoViewDidAppear);
}

void VeltoViewControllerBase::ViewWillDisappear(bool animated)
{
    ios::ViewController::ViewWillDisappear(animated);
    PostViewControllerNotification(kVeltoViewWillDisappear);
}

void VeltoViewControllerBase::ViewDidDisappear(bool animated)
{
    ios::ViewController::ViewDidDisappear(animated);
    PostViewControllerNotification(kVeltoViewDidDisappear);
}

int VeltoDefaultViewController::SupportedInterfaceOrientations() const
{
    // The mask should come from here only while autorotation is on; a fixed orientation belongs to
    // one of the locked controllers.
    if (!VeltoShouldAutorotate())
        ios::AssertionHandler::Fail("supportedInterfaceOrientations", "VeltoViewControllerBase+iOS", 111,
                                    "VeltoDefaultViewController should be used only if velto is set to autorotate");
    return EnabledOrientationMask();
}

void VeltoOrientationLockedViewController::ViewWillAppear(bool animated)
{
    // The app controller is told before the base method posts kVeltoViewWillAppear, so observers
    // of that notification already find the new orientation in place.
    if (VeltoAppController* controller = GetShellState().appController)
        controller->UpdateAppOrientation(m_Orientation);
    VeltoViewControllerBase::ViewWillAppear(animated);
}
