#pragma once

#include "Host/iOS/ViewController.h"

extern const char* const kVeltoViewWillLayoutSubviews;
extern const char* const kVeltoViewDidLayoutSubviews;
extern const char* const kVeltoViewWillAppear;
extern const char* const kVeltoViewDidAppear;
extern const char* const kVeltoViewWillDisappear;
extern const char* const kVeltoViewDidDisappear;

// The root view controllers that show the engine view: the autorotating
// default one and one locked to each orientation (1 portrait, 2 upside
// down, 3 landscape right, 4 landscape left). Each posts its appear and
// layout notifications after the platform's own handling, and follows an
// interface rotation it supports (ViewWillTransitionToSize).
class VeltoViewControllerBase : public ios::ViewController
{
public:
    bool ShouldAutorotate() const override { return true; }
    // Read from the bundle's info once for the process.
    bool PrefersStatusBarHidden() const override;
    int PreferredStatusBarStyle() const override;
    int PreferredScreenEdgesDeferringSystemGestures() const override;
    bool PrefersHomeIndicatorAutoHidden() const override;

    void ViewWillTransitionToSize(const ios::Size& size, ios::TransitionCoordinator* coordinator) override;
    void ViewWillLayoutSubviews() override;
    void ViewDidLayoutSubviews() override;
    void ViewWillAppear(bool animated) override;
    void ViewDidAppear(bool animated) override;
    void ViewWillDisappear(bool animated) override;
    void ViewDidDisappear(bool animated) override;
};

class VeltoDefaultViewController : public VeltoViewControllerBase
{
public:
    int SupportedInterfaceOrientations() const override;
};

// The four locked controllers: each tells the app controller its
// orientation before it appears.
class VeltoOrientationLockedViewController : public VeltoViewControllerBase
{
public:
    explicit VeltoOrientationLockedViewController(int orientation) : m_Orientation(orientation) {}
    int Orientation() const { return m_Orientation; }
    int SupportedInterfaceOrientations() const override { return 1 << m_Orientation; }
    void ViewWillAppear(bool animated) override;

private:
    int m_Orientation;
};

class VeltoPortraitOnlyViewController : public VeltoOrientationLockedViewController
{
public:
    VeltoPortraitOnlyViewController() : VeltoOrientationLockedViewController(1) {}
};

class VeltoPortraitUpsideDownOnlyViewController : public VeltoOrientationLockedViewController
{
public:
    VeltoPortraitUpsideDownOnlyViewController() : VeltoOrientationLockedViewController(2) {}
};

class VeltoLandscapeRightOnlyViewController : public VeltoOrientationLockedViewController
{
public:
    VeltoLandscapeRightOnlyViewController() : VeltoOrientationLockedViewController(3) {}
};

class VeltoLandscapeLeftOnlyViewController : public VeltoOrientationLockedViewController
{
public:
    VeltoLandscapeLeftOnlyViewController() : VeltoOrientationLockedViewController(4) {}
};
