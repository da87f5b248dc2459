/*
 * Keeps a root controller's view filling the window and tells the application when the window is
 * shown, hidden or made key. Replacing the root takes the old view out, turns the interface if the
 * new controller requires it, then loads, sizes and adds the new view. Appear and disappear calls
 * are made only while the window is visible.
 */
#include "Host/iOS/Window.h"

#include "Host/iOS/Application.h"
#include "Host/iOS/Screen.h"

namespace ios
{

Window::Window() : Window(Screen::Main()->Bounds())
{
}

Window::Window(const Rect& frame) : View(frame), m_Screen(Screen::Main())
{
    // The base version is named so that the application is not told of a window that was never
    // shown.
    View::SetHidden(true);
}

Window::~Window() = default;

void Window::SetRootViewController(const Ref<ViewController>& controller)
{
    if (controller == m_RootViewController)
        return;
    Ref<ViewController> previous = m_RootViewController;
    const bool visible = !IsHidden();
    // Asking first avoids loading a view merely to remove it.
    if (previous && previous->IsViewLoaded())
    {
        if (visible)
            previous->ViewWillDisappear(false);
        if (previous->GetView()->Superview() == this)
            previous->GetView()->RemoveFromSuperview();
        if (visible)
            previous->ViewDidDisappear(false);
    }
    m_RootViewController = controller;
    if (!controller)
        return;
    // Comes after m_RootViewController is set, which it reads, and before GetView, since a view
    // made there takes its size from the main screen.
    TurnInterfaceForRootController();
    View* view = controller->GetView();
    if (visible)
        controller->ViewWillAppear(false);
    view->SetFrame(Bounds());
    AddSubview(Ref<View>(view));
    SetNeedsLayout();
    if (visible)
        controller->ViewDidAppear(false);
}

void Window::TurnInterfaceForRootController()
{
    Application* application = Application::Shared();
    if (application == nullptr || IsHidden() || m_Screen.Get() != Screen::Main())
        return;
    const int mask = m_RootViewController->SupportedInterfaceOrientations();
    // Bit n stands for orientation n. With mask 8 and current orientation 1, 8 & 2 is 0, so the
    // interface must turn.
    if ((mask & kOrientationMaskAll) == 0 || (mask & (1 << application->StatusBarOrientation())) != 0)
        return;
    for (int orientation = kOrientationPortrait; orientation <= kOrientationLandscapeLeft; ++orientation)
        if ((mask & (1 << orientation)) != 0)
        {
            application->SetStatusBarOrientation(orientation);
            return;
        }
}

void Window::MakeKeyAndVisible()
{
    SetHidden(false);
    MakeKeyWindow();
}

void Window::MakeKeyWindow()
{
    if (Application* application = Application::Shared())
        application->SetKeyWindow(this);
}

bool Window::IsKeyWindow() const
{
    Application* application = Application::Shared();
    return application != nullptr && application->KeyWindow() == this;
}

void Window::SetHidden(bool hidden)
{
    // Read before the base changes it, so that repeating the same state reports nothing.
    const bool wasHidden = IsHidden();
    View::SetHidden(hidden);
    Application* application = Application::Shared();
    if (application == nullptr || wasHidden == hidden)
        return;
    if (hidden)
        application->WindowHidden(this);
    else
        application->WindowShown(this);
}

void Window::SetScreen(Screen* screen)
{
    m_Screen = screen;
}

void Window::LayoutSubviews()
{
    if (m_RootViewController && m_RootViewController->IsViewLoaded())
    {
        View* view = m_RootViewController->GetView();
        // A view moved elsewhere or carrying a transform keeps its own frame.
        if (view->Superview() == this && view->Transform().IsIdentity())
            view->SetFrame(Bounds());
    }
}

} // namespace ios
