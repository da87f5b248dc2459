#include "Shell/VeltoView.h"

#include <cmath>

#include "Host/iOS/Geometry.h"
#include "Host/iOS/Screen.h"
#include "Host/iOS/Touch.h"
#include "PlatformDependent/rUderaVazuda/VeltoEntryFunctions.h"
#include "Shell/ShellState.h"

ios::Ref<VeltoView> VeltoView::InitFromMainScreen()
{
    ios::Ref<VeltoView> view = ios::MakeRef<VeltoView>();
    ios::Screen* screen = ios::Screen::Main();
    view->SetFrame(screen->Bounds());
    view->SetContentScaleFactor(screen->Scale());
    view->SetMultipleTouchEnabled(true);
    view->SetExclusiveTouch(true);
    return view;
}

namespace
{
const ios::TouchSet& AllTouchesOf(const ios::Event* event, const ios::TouchSet& touches)
{
    return event != nullptr ? event->AllTouches() : touches;
}
} // namespace

void VeltoView::TouchesBegan(const ios::TouchSet& touches, ios::Event* event)
{
    VeltoSendTouchesBegin(touches, AllTouchesOf(event, touches));
}

void VeltoView::TouchesMoved(const ios::TouchSet& touches, ios::Event* event)
{
    VeltoSendTouchesMoved(touches, AllTouchesOf(event, touches));
}

void VeltoView::TouchesEnded(const ios::TouchSet& touches, ios::Event* event)
{
    VeltoSendTouchesEnded(touches, AllTouchesOf(event, touches));
}

void VeltoView::TouchesCancelled(const ios::TouchSet& touches, ios::Event* event)
{
    VeltoSendTouchesCancelled(touches, AllTouchesOf(event, touches));
}

namespace
{
int NormalisedOrientation(int orientation)
{
    return orientation >= 5 ? ios::kOrientationPortrait : orientation;
}

// The orientation turned by the rotation that takes one interface
// orientation to another (a multiple of 90 degrees).
int OrientationTurnedBetween(int orientation, int from, int to)
{
    double degrees = (ios::RotationAngleOfOrientation(to) - ios::RotationAngleOfOrientation(from)) * 57.29577951308232;
    int turn = static_cast<int>(std::lround(degrees));
    turn = ((turn % 360) + 360) % 360;
    if (turn == 0 || orientation < 1 || orientation > 4)
        return orientation;
    static const int kTurned90[] = {3, 4, 2, 1};
    static const int kTurnedMinus90[] = {4, 3, 1, 2};
    static const int kTurned180[] = {2, 1, 4, 3};
    const int* table = turn == 90 ? kTurned90 : turn == 270 ? kTurnedMinus90 : kTurned180;
    return table[orientation - 1];
}
} // namespace

void VeltoView::WillRotateToOrientation(int orientation, int fromOrientation)
{
    const int to = NormalisedOrientation(orientation);
    if (fromOrientation == 0)
        m_ContentOrientation = to;
    else
        m_ContentOrientation = OrientationTurnedBetween(m_ContentOrientation, NormalisedOrientation(fromOrientation), to);
    m_ViewIsRotating = true;
}

void VeltoView::DidRotate()
{
    if (m_ShouldRecreateView)
        RecreateRenderingSurface();
    m_ViewIsRotating = false;
}

void VeltoView::RecreateRenderingSurfaceIfNeeded()
{
    // The surface code decides whether the size or settings changed.
    const ShellSurfaceSteps& steps = GetShellSurfaceSteps();
    if (GetShellState().renderingInited && steps.recreateRenderingSurfaceIfNeeded != nullptr)
        steps.recreateRenderingSurfaceIfNeeded();
}

void VeltoView::RecreateRenderingSurface()
{
    const ShellSurfaceSteps& steps = GetShellSurfaceSteps();
    if (GetShellState().renderingInited && steps.recreateRenderingSurface != nullptr)
        steps.recreateRenderingSurface();
}
