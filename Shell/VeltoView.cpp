#include "Shell/VeltoView.h"

#include "Host/iOS/Screen.h"
#include "Shell/ShellState.h"

ios::Ref<VeltoView> VeltoView::InitFromMainScreen()
{
    ios::Ref<VeltoView> view = ios::MakeRef<VeltoView>();
    ios::Screen* screen = ios::Screen::Main();
    view->SetFrame(screen->Bounds());
    view->SetContentScaleFactor(screen->Scale());
    view->SetMultipleTouchEnabled(true);
    return view;
}

void VeltoView::WillRotateToOrientation(int orientation, int fromOrientation)
{
    (void)fromOrientation;
    m_PendingOrientation = orientation;
}

void VeltoView::DidRotate()
{
    if (m_PendingOrientation != 0)
        m_ContentOrientation = m_PendingOrientation;
    m_PendingOrientation = 0;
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
