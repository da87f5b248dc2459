#pragma once

#include <string>
#include <vector>

#include "Host/iOS/Geometry.h"
#include "Host/iOS/Image.h"
#include "Host/iOS/View.h"
#include "Host/iOS/Window.h"
#include "Shell/VeltoViewControllers.h"

// The launch screen shown from createUI until showGameUI: the bundle's
// launch storyboard, else a SplashScreenView (the launch nib or the best launch
// image for the device) under a SplashScreenController that keeps it
// oriented. Main thread.

// The orientations the launch screen allows. landscapeLeft holds the
// interface's landscape right (3) and landscapeRight its landscape left (4).
struct OrientationMask
{
    bool portrait = false;
    bool portraitUpsideDown = false;
    bool landscapeLeft = false;
    bool landscapeRight = false;
};

class SplashScreenView : public ios::View
{
public:
    explicit SplashScreenView(const ios::Rect& frame) : ios::View(frame) {}
    static SplashScreenView* Instance();

    // Reports the view's size to the engine, then shows the launch nib or the
    // first launch image found for the orientation.
    void UpdateOrientation(int orientation, const OrientationMask& mask);
    void LayoutSubviews() override;
    void FreeSubviews();

    ios::ImageView* ImageView() const { return m_ImageView.Get(); }
    ios::View* XibView() const { return m_XibView.Get(); }

private:
    ios::Ref<ios::ImageView> m_ImageView;
    ios::Ref<ios::View> m_XibView;
};

class SplashScreenController : public VeltoViewControllerBase
{
public:
    static SplashScreenController* Instance();

    void Create(ios::Window* window);
    bool ShouldAutorotate() const override { return true; }
    int SupportedInterfaceOrientations() const override;
    void ViewWillTransitionToSize(const ios::Size& size, ios::TransitionCoordinator* coordinator) override;
    const OrientationMask& SupportedOrientations() const { return m_SupportedOrientations; }

private:
    OrientationMask m_SupportedOrientations;
};

// The settings Create fixes for the launch screen's life.
struct LaunchScreenSettings
{
    bool rotating = false;
    bool nib = false;
    int initialOrientation = 1;
};
const LaunchScreenSettings& GetLaunchScreenSettings();

void ShowLaunchScreen(ios::Window* window);
void RemoveLaunchScreen();
// The controller showing the launch screen (the storyboard's or the
// SplashScreenController), or null.
ios::ViewController* LaunchScreenController();

// Launch image names to try, best first, for an idiom (0 phone, 1 pad), an
// orientation mask (bits 2 portrait, 4 upside down, 8 landscape right, 16
// landscape left), the main screen's size in points, an orientation and the
// screen's scale.
std::vector<std::string> LaunchImageNames(int idiom, int mask, const ios::Size& size, int orientation, double scale);

// The indicator over the launch screen while the engine starts.
class ActivityIndicator : public ios::ActivityIndicatorView
{
public:
    explicit ActivityIndicator(int style) : ios::ActivityIndicatorView(style) {}
    static ActivityIndicator* Instance();
    void Show(ios::View* parent);
    void LayoutSubviews() override;
    ios::View* Parent() const { return m_Parent.Get(); }

private:
    ios::Ref<ios::View> m_Parent;
};

// A style below 0 shows nothing; so does a second call while one shows.
void ShowActivityIndicator(ios::View* view, int style);
void HideActivityIndicator();
