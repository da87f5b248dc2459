/*
 * Drives views, windows, controllers and text fields through a launched application: geometry, hit
 * testing, layout, layers, presentation, rotation, keys and typing. The fixture launches the
 * application before each test and shuts it down afterwards. Small subclasses and delegates count
 * or list the callbacks they receive, and the tests compare those records with the expected order.
 * Layout after a size change waits for the end of a run loop pass, so tests turn the main loop
 * once before counting it, while touches, keys and device turns go in through the application
 * object.
 */
#include "Host/iOS/Application.h"
#include "Host/iOS/Tests/PlatformTestSupport.h"
#include "Host/iOS/TextField.h"
#include "Host/iOS/Window.h"

namespace ios::test
{
namespace
{

class LayoutCountingView : public View
{
public:
    using View::View;
    void LayoutSubviews() override { ++layouts; }
    void SafeAreaInsetsDidChange() override { ++safeAreaChanges; }
    int layouts = 0;
    int safeAreaChanges = 0;
};

// Adds nothing to Layer; its type alone shows a test that the view's own MakeLayer was used.
class MarkedLayer : public Layer
{
};

class MarkedLayerView : public View
{
public:
    using View::View;
    // Shared by all views of this class, so a test sets it to zero before it creates one.
    static int made;

protected:
    Ref<Layer> MakeLayer() override
    {
        ++made;
        return MakeRef<MarkedLayer>();
    }
};
int MarkedLayerView::made = 0;

// A controller that records the platform's calls and whose orientations are set by the test.
class RecordingController : public ViewController
{
public:
    // A mask with one bit for each orientation, 1 << orientation, which a test may change between
    // two turns.
    int supported = kOrientationMaskAll;
    std::vector<std::string> calls;
    Size transitionSize;
    AffineTransform transitionTransform;

    int SupportedInterfaceOrientations() const override { return supported; }
    void ViewWillTransitionToSize(const Size& size, TransitionCoordinator* coordinator) override
    {
        calls.push_back("willTransition");
        transitionSize = size;
        transitionTransform = coordinator->TargetTransform();
        // Registers a completion and no animation, so that the list shows where the end of the
        // transition falls among the layout calls.
        coordinator->AnimateAlongsideTransition(nullptr, [this](TransitionCoordinator&) { calls.push_back("completion"); });
    }
    void ViewWillAppear(bool) override { calls.push_back("willAppear"); }
    void ViewDidAppear(bool) override { calls.push_back("didAppear"); }
    void ViewWillLayoutSubviews() override { calls.push_back("willLayout"); }
    void ViewDidLayoutSubviews() override { calls.push_back("didLayout"); }
};

class ViewTest : public PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_Application = Application::Launch(MakeRef<ApplicationDelegate>());
    }
    // Undoes SetUp in reverse: the application goes before the platform state set up beneath it.
    void TearDown() override
    {
        Application::Shutdown();
        PlatformTest::TearDown();
    }

    Ref<Application> m_Application;
};

TEST_F(ViewTest, PointsConvertThroughFramesAndTransforms)
{
    Ref<View> root = MakeRef<View>(Rect(0, 0, 400, 400));
    Ref<View> child = MakeRef<View>(Rect(100, 50, 200, 100));
    Ref<View> grandchild = MakeRef<View>(Rect(10, 10, 20, 20));
    root->AddSubview(child);
    child->AddSubview(grandchild);
    // The origins add up on the way to the root: (100 + 10, 50 + 10) is (110, 60). The way back
    // subtracts them, so (115, 65) becomes (5, 5).
    EXPECT_EQ(grandchild->ConvertPointTo({0, 0}, root.Get()), (Point{110, 60}));
    EXPECT_EQ(root->ConvertPointTo({115, 65}, grandchild.Get()), (Point{5, 5}));
    EXPECT_EQ(grandchild->ConvertPointFrom({115, 65}, root.Get()), (Point{5, 5}));

    child->SetTransform(AffineTransform{0, 1, -1, 0, 0, 0}); // a quarter turn about the centre (200, 100)
    // The child's corner lies at (-100, -50) from its centre. The turn maps (x, y) to (-y, x),
    // giving (50, -100), and adding the centre (200, 100) gives (250, 0).
    const Point turned = child->ConvertPointTo({0, 0}, root.Get());
    EXPECT_NEAR(turned.x, 250, 1e-9);
    EXPECT_NEAR(turned.y, 0, 1e-9);
    const Point back = child->ConvertPointFrom(turned, root.Get());
    EXPECT_NEAR(back.x, 0, 1e-9);
    EXPECT_NEAR(back.y, 0, 1e-9);
}

TEST_F(ViewTest, HitTestFindsTheDeepestVisibleInteractiveView)
{
    Ref<View> root = MakeRef<View>(Rect(0, 0, 100, 100));
    Ref<View> below = MakeRef<View>(Rect(0, 0, 50, 50));
    Ref<View> above = MakeRef<View>(Rect(25, 25, 50, 50));
    root->AddSubview(below);
    root->AddSubview(above);
    // Both views hold this point, and the one added last lies on top and wins.
    EXPECT_EQ(root->HitTest({30, 30}, nullptr), above.Get());
    EXPECT_EQ(root->HitTest({10, 10}, nullptr), below.Get());
    EXPECT_EQ(root->HitTest({90, 10}, nullptr), root.Get());
    // The right edge is outside: a view 100 wide holds x from 0 up to but not including 100.
    // Outside the root the answer is null, not the root.
    EXPECT_EQ(root->HitTest({100, 10}, nullptr), nullptr);
    above->SetHidden(true);
    EXPECT_EQ(root->HitTest({30, 30}, nullptr), below.Get());
    // A view that takes no interaction is passed over like a hidden one, so the touch falls
    // through to the root behind it.
    below->SetUserInteractionEnabled(false);
    EXPECT_EQ(root->HitTest({30, 30}, nullptr), root.Get());
}

TEST_F(ViewTest, ABoundsSizeChangeLaysOutOnceAtTheEndOfThePass)
{
    Ref<Window> window = MakeRef<Window>();
    Ref<LayoutCountingView> view = MakeRef<LayoutCountingView>(Rect(0, 0, 100, 100));
    window->AddSubview(view);
    window->MakeKeyAndVisible();
    RunLoop::Main().RunOnce(kDefaultRunLoopMode, 0.0);
    const int first = view->layouts;
    EXPECT_EQ(first, 1);
    // Neither call changes the size: the first repeats the frame and the second only moves the
    // view.
    view->SetFrame(Rect(0, 0, 100, 100));
    view->SetCenter({60, 60});
    RunLoop::Main().RunOnce(kDefaultRunLoopMode, 0.0);
    EXPECT_EQ(view->layouts, first) << "same size, no layout";
    // Two size changes before the loop turns share one layout, and none has run when the calls
    // return.
    view->SetBounds(Rect(0, 0, 120, 100));
    view->SetBounds(Rect(0, 0, 140, 100));
    EXPECT_EQ(view->layouts, first);
    RunLoop::Main().RunOnce(kDefaultRunLoopMode, 0.0);
    EXPECT_EQ(view->layouts, first + 1);
    view->SetBounds(Rect(0, 0, 10, 10));
    // Lays out at once, without a turn of the run loop.
    view->LayoutIfNeeded();
    EXPECT_EQ(view->layouts, first + 2);
}

TEST_F(ViewTest, SafeAreaInsetsReachViewsThatCoverTheWindow)
{
    Ref<Window> window = MakeRef<Window>();
    Ref<LayoutCountingView> full = MakeRef<LayoutCountingView>(window->Bounds());
    Ref<LayoutCountingView> small = MakeRef<LayoutCountingView>(Rect(0, 0, 10, 10));
    window->AddSubview(full);
    window->AddSubview(small);
    const EdgeInsets insets{44, 0, 34, 0};
    window->SetSafeAreaInsets(insets);
    // Repeats the same insets on purpose: the change is told once, not once a call.
    window->SetSafeAreaInsets(insets);
    EXPECT_EQ(full->SafeAreaInsets(), insets);
    EXPECT_EQ(full->safeAreaChanges, 1);
    // The small view covers only a 10 by 10 corner of the window, so it is told nothing.
    EXPECT_EQ(small->safeAreaChanges, 0);
}

TEST_F(ViewTest, TheLayerClassIsTheViewsAndIsChosenOnce)
{
    MarkedLayerView::made = 0;
    Ref<MarkedLayerView> view = MakeRef<MarkedLayerView>(Rect(0, 0, 375, 667));
    view->SetContentScaleFactor(2.0);
    Layer* layer = view->GetLayer();
    EXPECT_NE(dynamic_cast<MarkedLayer*>(layer), nullptr);
    EXPECT_EQ(view->GetLayer(), layer);
    EXPECT_EQ(MarkedLayerView::made, 1);
    EXPECT_EQ(layer->Bounds(), Rect(0, 0, 375, 667));
    EXPECT_EQ(layer->ContentsScale(), 2.0);
    // The layer fetched earlier follows the view's new size, so pointers to it stay useful across
    // a resize.
    view->SetFrame(Rect(0, 0, 667, 375));
    EXPECT_EQ(layer->Bounds().size, (Size{667, 375}));
}

TEST_F(ViewTest, TheRootControllersViewFillsTheWindowAndAppears)
{
    Ref<Window> window = MakeRef<Window>();
    Ref<RecordingController> controller = MakeRef<RecordingController>();
    window->SetRootViewController(controller);
    window->MakeKeyAndVisible();
    EXPECT_TRUE(window->IsKeyWindow());
    EXPECT_EQ(m_Application->KeyWindow(), window.Get());
    EXPECT_EQ(controller->GetView()->Superview(), window.Get());
    // The controller was given no view and no size; its view takes the window's 375 by 667.
    EXPECT_EQ(controller->GetView()->Frame(), Rect(0, 0, 375, 667));
    EXPECT_EQ(controller->GetView()->NextResponder(), controller.Get());
    RunLoop::Main().RunOnce(kDefaultRunLoopMode, 0.0);
    // This controller was set before the window was shown, and its list holds just the two layout
    // calls.
    EXPECT_EQ(controller->calls, (std::vector<std::string>{"willLayout", "didLayout"}));

    Ref<RecordingController> next = MakeRef<RecordingController>();
    window->SetRootViewController(next);
    // Set into a window already on screen, the second controller has its appearance calls as soon
    // as the setter returns. Its layout is not listed because the loop has not turned since.
    EXPECT_EQ(next->calls, (std::vector<std::string>{"willAppear", "didAppear"}));
    EXPECT_EQ(controller->GetView()->Superview(), nullptr);
}

// Counts the touches that begin in its view and records whether its view
// had them yet.
class CountingRecognizer : public GestureRecognizer
{
public:
    // Counts touches and not calls, so two fingers landing together add two; TouchCountingView
    // below adds one a call.
    void TouchesBegan(const TouchSet& touches, Event*) override { began += static_cast<int>(touches.size()); }
    int began = 0;
};

class TouchCountingView : public View
{
public:
    using View::View;
    void TouchesBegan(const TouchSet&, Event*) override { ++began; }
    int began = 0;
};

class DismissalRecorder : public ViewControllerTransitioningDelegate
{
public:
    void AnimationControllerForDismissedController(ViewController* dismissed) override
    {
        told.push_back(dismissed);
        // Both states are read inside the callback because they hold only during the dismissal;
        // once it has returned, the view has left the window and the flag is down.
        stillShown = dismissed->GetView()->GetWindow() != nullptr;
        beingDismissed = dismissed->IsBeingDismissed();
    }
    std::vector<ViewController*> told;
    bool stillShown = false;
    bool beingDismissed = false;
};

// A presented controller covers the window and takes its touches (its
// view's recognisers before the view); a second presentation is refused;
// the dismissal tells the delegate while the controller is still shown and
// being dismissed, then the window's touches go to the root again.
TEST_F(ViewTest, APresentedControllerCoversTheWindowUntilItIsDismissed)
{
    Ref<Window> window = MakeRef<Window>();
    Ref<RecordingController> root = MakeRef<RecordingController>();
    Ref<TouchCountingView> rootView = MakeRef<TouchCountingView>(Rect(0, 0, 375, 667));
    root->SetView(rootView);
    window->SetRootViewController(root);
    window->MakeKeyAndVisible();

    Ref<RecordingController> presented = MakeRef<RecordingController>();
    // Deliberately small: presenting has to stretch it over the window, or the touch at (100, 200)
    // would miss it.
    Ref<TouchCountingView> cover = MakeRef<TouchCountingView>(Rect(0, 0, 10, 10));
    presented->SetView(cover);
    Ref<CountingRecognizer> recognizer = MakeRef<CountingRecognizer>();
    cover->AddGestureRecognizer(recognizer);
    DismissalRecorder delegate;
    presented->SetTransitioningDelegate(&delegate);
    root->PresentViewController(presented);
    EXPECT_EQ(root->PresentedViewController(), presented.Get());
    EXPECT_EQ(cover->Superview(), window.Get());
    EXPECT_EQ(cover->Frame(), window->Bounds());
    EXPECT_EQ(presented->calls, (std::vector<std::string>{"willAppear", "didAppear"}));
    EXPECT_FALSE(presented->IsBeingPresented());

    // The first controller is still up, so this one is dropped and the presented controller stays
    // as it was.
    root->PresentViewController(MakeRef<RecordingController>());
    EXPECT_EQ(root->PresentedViewController(), presented.Get());

    TouchDispatcher& touches = m_Application->Touches();
    TouchReport touch;
    touch.id = 1;
    touch.location = Point{100, 200};
    ASSERT_TRUE(touches.Deliver(touch));
    EXPECT_EQ(recognizer->began, 1);
    EXPECT_EQ(cover->began, 1);
    EXPECT_EQ(rootView->began, 0);
    // Ends the first touch before the dismissal, so that the touch sent later is a new one and not
    // a finger still held on the cover.
    touch.phase = TouchPhase::kEnded;
    touches.Deliver(touch);

    root->DismissPresentedViewController();
    EXPECT_EQ(delegate.told, (std::vector<ViewController*>{presented.Get()}));
    EXPECT_TRUE(delegate.stillShown);
    EXPECT_TRUE(delegate.beingDismissed);
    EXPECT_FALSE(presented->IsBeingDismissed());
    EXPECT_EQ(root->PresentedViewController(), nullptr);
    EXPECT_EQ(cover->Superview(), nullptr);
    touch.id = 2;
    // The report is reused and was left at the ended phase, so the phase has to be set back for
    // the touch to begin.
    touch.phase = TouchPhase::kBegan;
    touch.location = Point{120, 220};
    ASSERT_TRUE(touches.Deliver(touch));
    EXPECT_EQ(rootView->began, 1);
    EXPECT_EQ(recognizer->began, 1);
}

TEST_F(ViewTest, TurningTheDeviceRotatesTheInterfaceWhenTheRootAllowsIt)
{
    Ref<Window> window = MakeRef<Window>();
    Ref<RecordingController> controller = MakeRef<RecordingController>();
    window->SetRootViewController(controller);
    window->MakeKeyAndVisible();

    m_Application->DeviceOrientationChanged(kOrientationLandscapeRight);
    // All four calls happen inside DeviceOrientationChanged, with no turn of the run loop: the
    // transition is announced, layout runs, and the completion comes last.
    EXPECT_EQ(controller->calls, (std::vector<std::string>{"willTransition", "willLayout", "didLayout", "completion"}));
    EXPECT_EQ(controller->transitionSize, (Size{667, 375}));
    EXPECT_EQ(controller->transitionTransform, (AffineTransform{0, 1, -1, 0, 0, 0})) << "a quarter turn of +90 degrees";
    EXPECT_EQ(m_Application->StatusBarOrientation(), kOrientationLandscapeRight);
    EXPECT_EQ(Screen::Main()->Bounds(), Rect(0, 0, 667, 375));
    EXPECT_EQ(window->Frame(), Rect(0, 0, 667, 375));
    EXPECT_EQ(controller->GetView()->Bounds().size, (Size{667, 375}));
    // The landscape origin is the top right corner of the upright 375 by 667 screen, hence (375,
    // 0).
    EXPECT_EQ(Screen::Main()->ConvertToFixed({0, 0}), (Point{375, 0}));

    m_Application->DeviceOrientationChanged(kOrientationLandscapeLeft);
    // The transform is relative to the orientation being left, not to portrait: from one landscape
    // to the other is a half turn.
    EXPECT_EQ(controller->transitionTransform, (AffineTransform{-1, 0, -0.0, -1, 0, 0}));
    EXPECT_EQ(Screen::Main()->ConvertToFixed({0, 0}), (Point{0, 667}));

    controller->calls.clear();
    // Leaves a single bit set, so portrait is refused; the list was cleared first so that any call
    // made in spite of that would show.
    controller->supported = 1 << kOrientationLandscapeLeft;
    m_Application->DeviceOrientationChanged(kOrientationPortrait);
    EXPECT_TRUE(controller->calls.empty()) << "a controller that does not support the orientation keeps the interface";
    EXPECT_EQ(m_Application->StatusBarOrientation(), kOrientationLandscapeLeft);
    controller->supported = kOrientationMaskAll;
    // No new turn is reported here. The refused portrait turn is remembered and applied once the
    // controller allows it.
    ViewController::AttemptRotationToDeviceOrientation();
    EXPECT_EQ(m_Application->StatusBarOrientation(), kOrientationPortrait);
    // In portrait the two coordinate systems coincide, so a point maps to itself.
    EXPECT_EQ(Screen::Main()->ConvertToFixed({10, 20}), (Point{10, 20}));
}

// A responder that offers one command for "a" and records it.
class KeyView : public View
{
public:
    using View::View;
    std::vector<std::string> handled;
    // The commands are built anew on each call, and their handlers write into this view, so they
    // must not outlive it.
    std::vector<Ref<KeyCommand>> KeyCommands() override
    {
        return {MakeRef<KeyCommand>("a", 0, [this](KeyCommand& c) { handled.push_back(c.Input()); }),
                MakeRef<KeyCommand>(kKeyInputUpArrow, 0, [this](KeyCommand& c) { handled.push_back(c.InputIs(kKeyInputUpArrow) ? "up" : "?"); }),
                MakeRef<KeyCommand>("5", kKeyModifierNumericPad, [this](KeyCommand&) { handled.push_back("keypad 5"); })};
    }
};

TEST_F(ViewTest, KeysReachTheFirstMatchingCommandOfTheResponderChain)
{
    Ref<Window> window = MakeRef<Window>();
    Ref<ViewController> controller = MakeRef<ViewController>();
    Ref<KeyView> view = MakeRef<KeyView>(Rect(0, 0, 375, 667));
    controller->SetView(view);
    window->SetRootViewController(controller);
    window->MakeKeyAndVisible();
    EXPECT_TRUE(m_Application->DeliverKey("a", 0));
    EXPECT_TRUE(m_Application->DeliverKey(kKeyInputUpArrow, 0));
    EXPECT_TRUE(m_Application->DeliverKey("5", kKeyModifierNumericPad));
    // The command for 5 asks for the keypad modifier, so the same character without it finds no
    // match and the key is reported as not taken.
    EXPECT_FALSE(m_Application->DeliverKey("5", 0));
    EXPECT_FALSE(m_Application->DeliverKey("b", 0));
    EXPECT_TRUE(m_Application->DeliverKey("a", kKeyModifierShift)) << "no shifted command: the plain one takes it";
    EXPECT_EQ(view->handled, (std::vector<std::string>{"a", "up", "keypad 5", "a"}));
}

class LimitDelegate : public TextFieldDelegate
{
public:
    // Records the text before judging it, so refused replacements are listed too.
    bool ShouldChangeCharacters(TextField&, TextRange, const std::u16string& replacement) override
    {
        asked.push_back(Utf16ToUtf8(replacement));
        return replacement.find(u'!') == std::u16string::npos;
    }
    bool ShouldReturn(TextField& field) override
    {
        returned = true;
        // Giving up first responder here is what ends the editing and leads to DidEndEditing
        // below.
        field.ResignFirstResponder();
        return true;
    }
    void DidEndEditing(TextField&) override { ended = true; }
    std::vector<std::string> asked;
    bool returned = false;
    bool ended = false;
};

TEST_F(ViewTest, TheTextFieldTakesTypedTextThroughItsDelegateFilter)
{
    Ref<Window> window = MakeRef<Window>();
    window->MakeKeyAndVisible();
    Ref<TextField> field = MakeRef<TextField>(Rect(0, 0, 120, 30));
    window->AddSubview(field);
    LimitDelegate delegate;
    field->SetDelegate(&delegate);
    field->SetText("ab");
    EXPECT_FALSE(m_Application->DeliverText("x")) << "nothing edits before the field is first responder";
    ASSERT_TRUE(field->BecomeFirstResponder());
    EXPECT_TRUE(field->IsEditing());
    EXPECT_TRUE(m_Application->DeliverText("c\xC3\xA9"));
    // Each character is judged by itself: only the exclamation mark is refused, while n and o go
    // in. Asked about as one piece, all three would be turned away.
    EXPECT_TRUE(m_Application->DeliverText("n!o"));
    EXPECT_EQ(field->Text(), "abc\xC3\xA9no") << "typing asks once per character";
    // Selects the one character at index 1, the b. Typing X replaces it and leaves an empty
    // selection after it, at index 2.
    field->SetSelectedRange({1, 1});
    m_Application->DeliverText("X");
    EXPECT_EQ(field->Text(), "aXc\xC3\xA9no");
    EXPECT_EQ(field->SelectedRange(), (TextRange{2, 0}));
    // With nothing selected, backspace removes the character before the caret, here the X, and
    // asks the delegate with an empty replacement.
    EXPECT_TRUE(m_Application->DeliverKey("\b", 0));
    EXPECT_EQ(field->Text(), "ac\xC3\xA9no");
    int observer = 0;
    bool posted = false;
    NotificationCenter::Default().AddObserver(&observer, kTextFieldTextDidEndEditingNotification, field.Get(), [&](const Notification&) { posted = true; });
    // Return asks the delegate, which resigns the field; the delegate's end call and the
    // notification have both arrived by the time DeliverKey returns.
    EXPECT_TRUE(m_Application->DeliverKey("\r", 0));
    EXPECT_TRUE(delegate.returned);
    EXPECT_TRUE(delegate.ended);
    EXPECT_TRUE(posted);
    EXPECT_FALSE(field->IsEditing());
    // The text set by SetText and the x typed too early are absent, as the delegate was not asked
    // about either. The last, empty entry is the backspace.
    EXPECT_EQ(delegate.asked, (std::vector<std::string>{"c", "\xC3\xA9", "n", "!", "o", "X", ""}));
}

} // namespace
} // namespace ios::test
