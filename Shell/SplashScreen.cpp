/*
 * Puts up the launch screen, picks its picture and later takes it down, and manages the activity
 * indicator. ShowLaunchScreen uses the bundle's launch storyboard when there is one; otherwise
 * SplashScreenController::Create reads the allowed orientations, decides whether the screen may
 * rotate, and has SplashScreenView load a nib or a launch image. All parts share the LaunchObjects
 * record, through which the Instance functions find the current view, controller and indicator.
 * The OS version flags must be set before Create runs.
 */
#include "Shell/SplashScreen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Host/iOS/Bundle.h"
#include "Host/iOS/Device.h"
#include "Host/iOS/Screen.h"
#include "PlatformDependent/rUderaVazuda/VeltoEntryFunctions.h"
#include "Shell/DisplayManager.h"
#include "Shell/OrientationSupport.h"
#include "Shell/ShellPreparation.h"

namespace
{
// With a storyboard, view and splashController stay null and controller holds the storyboard's
// own; otherwise controller and splashController are the same object. The settings outlive
// RemoveLaunchScreen.
struct LaunchScreenObjects
{
    ios::Ref<SplashScreenView> view;
    ios::Ref<SplashScreenController> splashController;
    ios::Ref<ios::ViewController> controller;
    ios::Ref<ActivityIndicator> indicator;
    LaunchScreenSettings settings;
};

LaunchScreenObjects& LaunchObjects()
{
    static LaunchScreenObjects objects;
    return objects;
}

bool BundleHasLaunchStoryboard()
{
    return !ios::Bundle::Main()->PathForResource("LaunchScreen", "storyboardc").empty();
}

// Each bit is 1 shifted by UIKit's interface orientation value: portrait 1 gives 2, upside down 2
// gives 4, landscape right 3 gives 8, landscape left 4 gives 16. The landscapeLeft flag takes bit
// 8 because Create sets it from the name LandscapeRight.
int MaskBits(const OrientationMask& mask)
{
    return (mask.portrait ? 2 : 0) | (mask.portraitUpsideDown ? 4 : 0) | (mask.landscapeLeft ? 8 : 0) | (mask.landscapeRight ? 16 : 0);
}

// Testing both sides makes the match independent of rotation: 568 fits 320x568 and 568x320.
bool ScreenSideIs(const ios::Size& size, double points)
{
    return size.width == points || size.height == points;
}

// The format must hold exactly one %s, for the suffix. A result over 127 characters is cut.
std::string FormatLaunchName(const char* format, const char* suffix)
{
    char name[128];
    std::snprintf(name, sizeof(name), format, suffix);
    return name;
}
} // namespace

const LaunchScreenSettings& GetLaunchScreenSettings()
{
    return LaunchObjects().settings;
}

// Returns candidate names from the most specific to plain "LaunchImage"; the caller takes the
// first that loads. A 375x812 phone at scale 3, portrait, gives
// "LaunchImage-1100-Portrait-2436h@3x", "LaunchImage@2x", "LaunchImage".
std::vector<std::string> LaunchImageNames(int idiom, int mask, const ios::Size& size, int orientation, double scale)
{
    const bool portraitAllowed = (mask & (2 | 4)) != 0;
    const bool landscapeAllowed = (mask & (8 | 16)) != 0;
    // An orientation the mask forbids gives way to the allowed kind: orientation 1 with mask 24
    // (both landscapes) yields "-Landscape", and orientation 3 with mask 2 stays "-Portrait". An
    // orientation outside 1 to 4 counts as portrait if the mask allows it.
    const char* suffix = "-Portrait";
    if ((orientation == 1 || orientation == 2) && portraitAllowed)
        suffix = "-Portrait";
    else if ((landscapeAllowed && (orientation == 3 || orientation == 4)) || !portraitAllowed)
        suffix = "-Landscape";

    std::vector<std::string> names;
    // Idiom 1 is the iPad. Its name depends on scale and suffix but not on size, for example
    // "LaunchImage-700-Landscape@2x~ipad".
    if (idiom == 1)
    {
        char name[128];
        std::snprintf(name, sizeof(name), "LaunchImage%s%s%s~ipad", "-700", suffix, std::min(scale, 2.0) > 1.0 ? "@2x" : "");
        names.push_back(name);
        names.push_back("LaunchImage");
        return names;
    }
    if (ScreenSideIs(size, 568))
    {
        names.push_back("LaunchImage-700-568h@2x");
        names.push_back("LaunchImage~568h");
    }
    else if (ScreenSideIs(size, 667))
    {
        if (scale < 2.0)
            names.push_back("LaunchImage-800-667h");
        names.push_back("LaunchImage-800-667h@2x");
        names.push_back("LaunchImage~667h");
    }
    else if (ScreenSideIs(size, 736))
    {
        // Below scale 3 the name without "@3x" is tried first, with the larger image as the
        // fallback.
        if (scale < 3.0)
            names.push_back(FormatLaunchName("LaunchImage-800%s-736h", suffix));
        names.push_back(FormatLaunchName("LaunchImage-800%s-736h@3x", suffix));
        names.push_back("LaunchImage~736h");
    }
    else if (ScreenSideIs(size, 812))
    {
        if (scale < 3.0)
            names.push_back(FormatLaunchName("LaunchImage-1100%s-2436h", suffix));
        names.push_back(FormatLaunchName("LaunchImage-1100%s-2436h@3x", suffix));
    }
    if (scale > 1.0)
        names.push_back("LaunchImage@2x");
    names.push_back("LaunchImage");
    return names;
}

SplashScreenView* SplashScreenView::Instance()
{
    return LaunchObjects().view.Get();
}

void SplashScreenView::UpdateOrientation(int orientation, const OrientationMask& mask)
{
    const double scale = ScreenScaleFactor(ios::Screen::Main());
    // Reported before the early returns below, so the engine learns the size whichever kind of
    // launch screen is used. The size is in pixels: 375x812 points at factor 3 gives 1125x2436.
    VeltoReportViewResize(static_cast<int>(Bounds().size.width * scale), static_cast<int>(Bounds().size.height * scale), orientation);
    if (BundleHasLaunchStoryboard())
        return;
    const int idiom = ios::Device::Current().UserInterfaceIdiom();
    const std::string nibName = idiom == ios::kUserInterfaceIdiomPad ? "LaunchScreen-iPad" : "LaunchScreen-iPhone";
    if (GetLaunchScreenSettings().nib && !ios::Bundle::Main()->PathForResource(nibName, "nib").empty())
    {
        // The nib is loaded once and kept for later rotations. If loading fails, the next call
        // tries again, and no launch image is used in its place.
        if (!m_XibView)
        {
            m_XibView = ios::LoadFirstObjectOfNib(nibName, *ios::Bundle::Main());
            if (m_XibView)
                AddSubview(m_XibView);
        }
        return;
    }
    ios::Screen* screen = ios::Screen::Main();
    const std::vector<std::string> names = LaunchImageNames(idiom, MaskBits(mask), screen->Bounds().size, orientation, screen->Scale());
    ios::Ref<ios::Image> image;
    for (const std::string& name : names)
        if ((image = ios::Image::Named(name)))
            break;
    // Reached when no candidate was found by name: the second pass also looks for each one as a
    // PNG file in the bundle.
    if (!image)
        for (const std::string& name : names)
        {
            if ((image = ios::Image::Named(name)))
                break;
            const std::string path = ios::Bundle::Main()->PathForResource(name, "png");
            if (!path.empty() && (image = ios::Image::FromFile(path)))
                break;
        }
    // With no picture for the new orientation, the one already shown stays.
    if (!image)
        return;
    // The image view is reused, so repeated rotations don't stack subviews.
    if (m_ImageView)
        m_ImageView->SetImage(image);
    else
    {
        m_ImageView = ios::MakeRef<ios::ImageView>(image);
        AddSubview(m_ImageView);
    }
}

void SplashScreenView::LayoutSubviews()
{
    // Both subviews fill the whole view; the nib's view takes precedence.
    if (m_XibView)
        m_XibView->SetFrame(Bounds());
    else if (m_ImageView)
        m_ImageView->SetFrame(Bounds());
}

void SplashScreenView::FreeSubviews()
{
    if (m_ImageView)
        m_ImageView->RemoveFromSuperview();
    if (m_XibView)
        m_XibView->RemoveFromSuperview();
    m_ImageView = nullptr;
    m_XibView = nullptr;
}

SplashScreenController* SplashScreenController::Instance()
{
    return LaunchObjects().splashController.Get();
}

int SplashScreenController::SupportedInterfaceOrientations() const
{
    return MaskBits(m_SupportedOrientations);
}

void SplashScreenController::Create(ios::Window* window)
{
    OrientationMask& mask = m_SupportedOrientations;
    // Without this list in the Info.plist the flags keep their values. The landscape names cross
    // over on purpose: LandscapeRight sets landscapeLeft, which MaskBits turns into bit 8, UIKit's
    // bit for LandscapeRight.
    if (const ios::Array* names = ios::Bundle::Main()->InfoValue("UISupportedInterfaceOrientations").AsArray())
        for (const ios::Value& value : names->Values())
        {
            const std::string name = value.AsString();
            mask.portrait |= name == "UIInterfaceOrientationPortrait";
            mask.portraitUpsideDown |= name == "UIInterfaceOrientationPortraitUpsideDown";
            mask.landscapeLeft |= name == "UIInterfaceOrientationLandscapeRight";
            mask.landscapeRight |= name == "UIInterfaceOrientationLandscapeLeft";
        }

    const bool pad = ios::Device::Current().UserInterfaceIdiom() == ios::kUserInterfaceIdiomPad;
    ios::Screen* screen = ios::Screen::Main();
    const ios::Size screenSize = screen->Bounds().size;
    LaunchScreenSettings& settings = LaunchObjects().settings;
    // Tablets, phones with a 736-point side and any device from iOS 11 on let the launch screen
    // rotate; the rest keep one fixed orientation.
    settings.rotating = pad || ScreenSideIs(screenSize, 736) || osAtLeast110();
    const char* storyboard = VeltoLaunchStoryboardName();
    settings.nib = storyboard != nullptr && std::strcmp(storyboard, pad ? "LaunchScreen-iPad" : "LaunchScreen-iPhone") == 0;
    // A nib whose app allows no portrait starts in orientation 3; everything else starts in 1.
    settings.initialOrientation = settings.nib && !mask.portrait && !mask.portraitUpsideDown ? 3 : 1;

    ios::Ref<SplashScreenView> view = ios::MakeRef<SplashScreenView>(screen->Bounds());
    view->SetContentScaleFactor(screen->Scale());
    // Stored before the controller goes into the window, because ViewWillTransitionToSize finds
    // the view through Instance().
    LaunchObjects().view = view;
    if (settings.rotating)
        view->SetAutoresizingMask(ios::kAutoresizingFlexibleWidth | ios::kAutoresizingFlexibleHeight);
    else
    {
        // A fixed screen settles on one kind of orientation, and portrait wins. Clearing the
        // landscape flags also narrows what SupportedInterfaceOrientations reports.
        if (mask.portrait || mask.portraitUpsideDown)
            mask.landscapeLeft = mask.landscapeRight = false;
        // With a nib and landscape only, both sides allowed narrows to landscapeLeft and keeps
        // orientation 3; landscapeRight alone switches to orientation 4.
        if (settings.nib && mask.landscapeRight)
        {
            if (mask.landscapeLeft)
                mask.landscapeRight = false;
            else
                settings.initialOrientation = 4;
        }
    }

    SetView(view);
    window->SetRootViewController(ios::Ref<ios::ViewController>(this));
    window->AddSubview(view);
    window->BringSubviewToFront(view.Get());

    const int current = ViewControllerOrientation(this);
    view->UpdateOrientation(current, mask);
    // A fixed screen is laid out in its initial orientation and a tablet in its current one. A
    // rotating phone also uses the current one, except that a launch image on a 568- or 667-point
    // screen is laid out as portrait: those image names carry no orientation suffix.
    int layoutOrientation = settings.initialOrientation;
    if (pad)
        layoutOrientation = current;
    else if (settings.rotating)
        layoutOrientation = !settings.nib && (ScreenSideIs(screenSize, 568) || ScreenSideIs(screenSize, 667)) ? 1 : current;
    OrientView(this, view.Get(), layoutOrientation);
}

// A rotating screen picks its picture for the new orientation before the transition runs. A fixed
// one is turned back to its initial orientation by the closure given to the coordinator.
void SplashScreenController::ViewWillTransitionToSize(const ios::Size& size, ios::TransitionCoordinator* coordinator)
{
    const int from = ViewControllerOrientation(this);
    const ios::AffineTransform transform = coordinator != nullptr ? coordinator->TargetTransform() : ios::AffineTransform{0, 0, 0, 0, 0, 0};
    const int to = OrientationAfterTransform(from, transform);
    const LaunchScreenSettings& settings = GetLaunchScreenSettings();
    if (settings.rotating)
        if (SplashScreenView* view = SplashScreenView::Instance())
            view->UpdateOrientation(to, m_SupportedOrientations);
    if (coordinator != nullptr)
    {
        // Holds the controller until the closure has run, even if RemoveLaunchScreen drops it
        // during the transition.
        ios::Ref<SplashScreenController> self(this);
        coordinator->AnimateAlongsideTransition(nullptr,
                                                [self](ios::TransitionCoordinator&)
                                                {
                                                    // IsViewLoaded is asked first because a view
                                                    // controller's view getter may otherwise create the
                                                    // view.
                                                    if (!GetLaunchScreenSettings().rotating && self->IsViewLoaded())
                                                        OrientView(self.Get(), self->GetView(), GetLaunchScreenSettings().initialOrientation);
                                                });
    }
    VeltoViewControllerBase::ViewWillTransitionToSize(size, coordinator);
}

void ShowLaunchScreen(ios::Window* window)
{
    LaunchScreenObjects& objects = LaunchObjects();
    if (BundleHasLaunchStoryboard())
    {
        objects.controller = ios::InstantiateInitialViewControllerOfStoryboard("LaunchScreen", *ios::Bundle::Main());
        window->SetRootViewController(objects.controller);
    }
    else
    {
        objects.splashController = ios::MakeRef<SplashScreenController>();
        objects.controller = objects.splashController;
        objects.splashController->Create(window);
    }
    window->MakeKeyAndVisible();
}

// Takes the splash view out of its parent and drops the references. The window's root view
// controller is not changed here, and a second call finds nothing to do.
void RemoveLaunchScreen()
{
    LaunchScreenObjects& objects = LaunchObjects();
    if (objects.view)
    {
        objects.view->RemoveFromSuperview();
        objects.view->FreeSubviews();
    }
    objects.view = nullptr;
    objects.splashController = nullptr;
    objects.controller = nullptr;
}

ios::ViewController* LaunchScreenController()
{
    return LaunchObjects().controller.Get();
}

ActivityIndicator* ActivityIndicator::Instance()
{
    return LaunchObjects().indicator.Get();
}

// A null parent still starts the animation, but the indicator is neither attached nor centred.
// SetNeedsLayout makes the next layout pass place it.
void ActivityIndicator::Show(ios::View* parent)
{
    m_Parent = parent;
    if (parent != nullptr)
        parent->AddSubview(ios::Ref<ios::View>(this));
    StartAnimating();
    SetNeedsLayout();
}

// Centres on the parent's current bounds: a 320x568 parent puts it at 160, 284.
void ActivityIndicator::LayoutSubviews()
{
    if (m_Parent)
        SetCenter({m_Parent->Bounds().size.width / 2.0, m_Parent->Bounds().size.height / 2.0});
}

void ShowActivityIndicator(ios::View* view, int style)
{
    LaunchScreenObjects& objects = LaunchObjects();
    // A negative style means no indicator. One already showing stays with its view and style until
    // HideActivityIndicator clears it.
    if (style < 0 || objects.indicator)
        return;
    objects.indicator = ios::MakeRef<ActivityIndicator>(style);
    objects.indicator->SetContentScaleFactor(ios::Screen::Main()->Scale());
    objects.indicator->Show(view);
}

void HideActivityIndicator()
{
    LaunchScreenObjects& objects = LaunchObjects();
    if (!objects.indicator)
        return;
    objects.indicator->StopAnimating();
    objects.indicator->RemoveFromSuperview();
    objects.indicator = nullptr;
}
