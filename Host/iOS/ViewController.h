#pragma once

#include <functional>
#include <vector>

#include "Host/iOS/Geometry.h"
#include "Host/iOS/View.h"

namespace ios
{

// Handed to ViewWillTransitionToSize during an interface rotation: the
// rotation about to happen and the blocks to run along with it and after it.
// The platform runs the animation blocks, then the completion blocks, once the
// interface has its new size.
class TransitionCoordinator : public Object
{
public:
    using Block = std::function<void(TransitionCoordinator& context)>;

    explicit TransitionCoordinator(const AffineTransform& targetTransform) : m_TargetTransform(targetTransform) {}
    const AffineTransform& TargetTransform() const { return m_TargetTransform; }
    void AnimateAlongsideTransition(Block animation, Block completion);

    void RunAnimations();
    void RunCompletions();

private:
    AffineTransform m_TargetTransform;
    std::vector<Block> m_Animations;
    std::vector<Block> m_Completions;
};

class ViewController;

// Told when the controller it is set on is dismissed (the default dismissal
// animation is kept: the answer names none).
class ViewControllerTransitioningDelegate
{
public:
    virtual ~ViewControllerTransitioningDelegate() = default;
    virtual void AnimationControllerForDismissedController(ViewController* dismissed) = 0;
};

// Owns one view (made by LoadView on first use) and answers the platform's
// questions about orientations and the status bar. When its view is shown in
// a window as the root, it hears appear/disappear and layout calls around the
// view's own.
class ViewController : public Responder
{
public:
    ~ViewController() override;

    View* GetView();
    void SetView(const Ref<View>& view);
    bool IsViewLoaded() const { return static_cast<bool>(m_View); }

    virtual int SupportedInterfaceOrientations() const;
    virtual bool ShouldAutorotate() const { return true; }
    virtual bool PrefersStatusBarHidden() const { return false; }
    virtual int PreferredStatusBarStyle() const { return 0; }
    // Edges 1 top, 2 left, 4 bottom, 8 right.
    virtual int PreferredScreenEdgesDeferringSystemGestures() const { return 0; }
    virtual bool PrefersHomeIndicatorAutoHidden() const { return false; }

    virtual void ViewWillTransitionToSize(const Size& size, TransitionCoordinator* coordinator);
    virtual void ViewWillLayoutSubviews() {}
    virtual void ViewDidLayoutSubviews() {}
    virtual void ViewWillAppear(bool animated) { (void)animated; }
    virtual void ViewDidAppear(bool animated) { (void)animated; }
    virtual void ViewWillDisappear(bool animated) { (void)animated; }
    virtual void ViewDidDisappear(bool animated) { (void)animated; }

    // The controller shown over this one, or null. Presenting (at once, not
    // animated) puts the presented controller's view over this view's window,
    // sized to it and on top of its views, so that it takes the window's
    // touches; a controller presented while this one's view is in no window is
    // only kept. A controller already presenting keeps what it shows and
    // refuses another (logged). Dismissing tells the presented controller's transitioning
    // delegate, then takes its view (and those of the controllers it
    // presents) away. Each is being presented or dismissed for the length of
    // the call.
    ViewController* PresentedViewController() const { return m_Presented.Get(); }
    void PresentViewController(const Ref<ViewController>& controller);
    void DismissPresentedViewController();
    bool IsBeingPresented() const { return m_BeingPresented; }
    bool IsBeingDismissed() const { return m_BeingDismissed; }
    // Not retained.
    void SetTransitioningDelegate(ViewControllerTransitioningDelegate* delegate) { m_TransitioningDelegate = delegate; }
    ViewControllerTransitioningDelegate* TransitioningDelegate() const { return m_TransitioningDelegate; }

    // Rotates the interface to the device's orientation when the key window's
    // root controller now allows it.
    static void AttemptRotationToDeviceOrientation();

    Responder* NextResponder() const override;

protected:
    virtual void LoadView();
    virtual void ViewDidLoad() {}

private:
    Ref<View> m_View;
    Ref<ViewController> m_Presented;
    ViewControllerTransitioningDelegate* m_TransitioningDelegate = nullptr;
    bool m_BeingPresented = false;
    bool m_BeingDismissed = false;
    // Its view was put over a window by its presentation.
    bool m_ShownByPresentation = false;
};

} // namespace ios
