/*
 * Loads a controller's view on demand, shows and dismisses one controller over another, and runs
 * the blocks queued for a transition. GetView is the way to the view: it calls LoadView, then
 * ViewDidLoad, the first time. A controller and its view refer to each other, the view through a
 * plain pointer that SetView and the destructor keep correct. Presentation adds the other view to
 * the window between its appear calls, and dismissal undoes that, innermost controller first.
 */
#include "Host/iOS/ViewController.h"

#include "Host/iOS/Application.h"
#include "Host/iOS/Device.h"
#include "Host/iOS/Screen.h"
#include "Host/iOS/SystemLog.h"
#include "Host/iOS/View.h"
#include "Host/iOS/Window.h"

namespace ios
{

void TransitionCoordinator::AnimateAlongsideTransition(Block animation, Block completion)
{
    if (animation)
        m_Animations.push_back(std::move(animation));
    if (completion)
        m_Completions.push_back(std::move(completion));
}

void TransitionCoordinator::RunAnimations()
{
    // The swap empties the queue before any block runs, so a block may queue more without
    // disturbing this loop; those wait for the next run.
    std::vector<Block> blocks;
    blocks.swap(m_Animations);
    for (Block& block : blocks)
        block(*this);
}

void TransitionCoordinator::RunCompletions()
{
    std::vector<Block> blocks;
    blocks.swap(m_Completions);
    for (Block& block : blocks)
        block(*this);
}

ViewController::~ViewController()
{
    // The view may outlive its controller, or belong to another one by now, in which case its
    // pointer is left alone.
    if (m_View && m_View->m_ViewController == this)
        m_View->m_ViewController = nullptr;
}

View* ViewController::GetView()
{
    if (!m_View)
    {
        // An override may leave no view, hence the fallback below. It must call SetView before
        // anything that calls GetView, which would enter LoadView again.
        LoadView();
        if (!m_View)
            SetView(MakeRef<View>(Screen::Main()->Bounds()));
        ViewDidLoad();
    }
    return m_View.Get();
}

void ViewController::SetView(const Ref<View>& view)
{
    if (m_View && m_View->m_ViewController == this)
        m_View->m_ViewController = nullptr;
    m_View = view;
    if (m_View)
        m_View->m_ViewController = this;
}

void ViewController::LoadView()
{
    SetView(MakeRef<View>(Screen::Main()->Bounds()));
}

int ViewController::SupportedInterfaceOrientations() const
{
    return Device::Current().UserInterfaceIdiom() == kUserInterfaceIdiomPad ? kOrientationMaskAll : kOrientationMaskAllButUpsideDown;
}

void ViewController::ViewWillTransitionToSize(const Size&, TransitionCoordinator*)
{
}

void ViewController::PresentViewController(const Ref<ViewController>& controller)
{
    if (!controller || controller == m_Presented)
        return;
    // One presented controller at a time: the one shown stays.
    if (m_Presented)
    {
        Log("Attempt to present a view controller on one which is already presenting");
        return;
    }
    m_Presented = controller;
    // Reads m_View directly, so presenting does not load this controller's own view.
    Window* window = m_View ? m_View->GetWindow() : nullptr;
    if (window == nullptr)
        return;
    Ref<ViewController> presented = controller;
    presented->m_BeingPresented = true;
    View* view = presented->GetView();
    presented->ViewWillAppear(false);
    view->SetFrame(window->Bounds());
    window->AddSubview(Ref<View>(view));
    presented->m_ShownByPresentation = true;
    presented->ViewDidAppear(false);
    presented->m_BeingPresented = false;
}

void ViewController::DismissPresentedViewController()
{
    // This reference keeps the controller alive should a callback clear m_Presented.
    Ref<ViewController> presented = m_Presented;
    if (!presented)
        return;
    presented->m_BeingDismissed = true;
    if (presented->m_TransitioningDelegate != nullptr)
        presented->m_TransitioningDelegate->AnimationControllerForDismissedController(presented.Get());
    // What the dismissed controller presents goes with it.
    if (presented->m_Presented)
        presented->DismissPresentedViewController();
    if (presented->m_ShownByPresentation)
    {
        presented->ViewWillDisappear(false);
        presented->m_View->RemoveFromSuperview();
        presented->m_ShownByPresentation = false;
        presented->ViewDidDisappear(false);
    }
    presented->m_BeingDismissed = false;
    // A callback may already have dismissed this controller and presented another, which must
    // stay.
    if (m_Presented == presented)
        m_Presented = nullptr;
}

void ViewController::AttemptRotationToDeviceOrientation()
{
    if (Application* application = Application::Shared())
        application->AttemptRotationToDeviceOrientation();
}

Responder* ViewController::NextResponder() const
{
    return m_View ? m_View->Superview() : nullptr;
}

} // namespace ios
