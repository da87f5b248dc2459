#pragma once

#include "Host/iOS/View.h"
#include "Host/iOS/ViewController.h"

namespace ios
{

class Screen;

// A window on a screen. Its root controller's view fills it; the key window
// receives touches and keys. A window that is shown is kept by the
// application until it is hidden again.
class Window : public View
{
public:
    Window();
    explicit Window(const Rect& frame);
    ~Window() override;

    ViewController* RootViewController() const { return m_RootViewController.Get(); }
    // Installs the controller's view as the window's content; the previous
    // root's view leaves the window. A shown window of the main screen turns
    // the interface at once to the controller's lowest supported orientation
    // when it lacks the current one.
    void SetRootViewController(const Ref<ViewController>& controller);
    void MakeKeyAndVisible();
    void MakeKeyWindow();
    bool IsKeyWindow() const;
    void SetHidden(bool hidden) override;

    Screen* GetScreen() const { return m_Screen.Get(); }
    void SetScreen(Screen* screen);

    Window* GetWindow() const override { return const_cast<Window*>(this); }
    void LayoutSubviews() override;

private:
    void TurnInterfaceForRootController();

    Ref<ViewController> m_RootViewController;
    Ref<Screen> m_Screen;
};

} // namespace ios
