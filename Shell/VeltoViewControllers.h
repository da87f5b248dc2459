#pragma once

#include "Host/iOS/ViewController.h"

// The root view controllers that show the engine view: the autorotating
// default one and one locked to each orientation (1 portrait, 2 upside
// down, 3 landscape right, 4 landscape left).
class VeltoViewControllerBase : public ios::ViewController
{
public:
    bool ShouldAutorotate() const override { return true; }
    bool PrefersStatusBarHidden() const override;
    int PreferredStatusBarStyle() const override;
};

class VeltoDefaultViewController : public VeltoViewControllerBase
{
public:
    int SupportedInterfaceOrientations() const override;
};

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

// o when o is 0 to 4, else 1.
int ClampOrientation(int orientation);
// The mask of the orientations autorotation may turn to.
int EnabledOrientationMask();
