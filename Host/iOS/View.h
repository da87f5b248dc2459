#pragma once

#include <functional>
#include <vector>

#include "Host/iOS/Geometry.h"
#include "Host/iOS/Layer.h"
#include "Host/iOS/LayoutConstraint.h"
#include "Host/iOS/Responder.h"

namespace ios
{

class GestureRecognizer;
class ViewController;
class Window;

enum AutoresizingMask : int
{
    kAutoresizingNone = 0,
    kAutoresizingFlexibleWidth = 2,
    kAutoresizingFlexibleHeight = 16,
};

// A rectangle of the interface: frame in its superview, bounds in its own
// coordinates, a transform about its centre, subviews drawn in order. A change
// of the bounds' size marks the view for layout; layout runs at the end of the
// run-loop pass (or at LayoutIfNeeded) and calls LayoutSubviews.
class View : public Responder
{
public:
    View();
    explicit View(const Rect& frame);
    ~View() override;

    Rect Frame() const;
    void SetFrame(const Rect& frame);
    const Rect& Bounds() const { return m_Bounds; }
    void SetBounds(const Rect& bounds);
    const Point& Center() const { return m_Center; }
    void SetCenter(const Point& center) { m_Center = center; }
    const AffineTransform& Transform() const { return m_Transform; }
    void SetTransform(const AffineTransform& transform) { m_Transform = transform; }
    double ContentScaleFactor() const { return m_ContentScaleFactor; }
    void SetContentScaleFactor(double scale);
    int AutoresizingMaskValue() const { return m_AutoresizingMask; }
    void SetAutoresizingMask(int mask) { m_AutoresizingMask = mask; }

    // The layer, made on first use by MakeLayer (so a view's layer class is
    // chosen once, by the view's class).
    Layer* GetLayer();

    View* Superview() const { return m_Superview; }
    const std::vector<Ref<View>>& Subviews() const { return m_Subviews; }
    void AddSubview(const Ref<View>& view);
    void RemoveFromSuperview();
    void BringSubviewToFront(View* view);
    bool IsDescendantOf(const View* view) const;
    // The window the view is in, or null.
    virtual Window* GetWindow() const;

    bool IsHidden() const { return m_Hidden; }
    virtual void SetHidden(bool hidden) { m_Hidden = hidden; }
    bool IsUserInteractionEnabled() const { return m_UserInteractionEnabled; }
    void SetUserInteractionEnabled(bool enabled) { m_UserInteractionEnabled = enabled; }
    bool IsMultipleTouchEnabled() const { return m_MultipleTouchEnabled; }
    void SetMultipleTouchEnabled(bool enabled) { m_MultipleTouchEnabled = enabled; }
    bool IsExclusiveTouch() const { return m_ExclusiveTouch; }
    void SetExclusiveTouch(bool exclusive) { m_ExclusiveTouch = exclusive; }

    void SetNeedsLayout() { m_NeedsLayout = true; }
    bool NeedsLayout() const { return m_NeedsLayout; }
    // Lays out this view when marked, then its subviews.
    void LayoutIfNeeded();
    virtual void LayoutSubviews();

    // Set by the platform for the window and passed down to every view that
    // covers its superview; a change calls SafeAreaInsetsDidChange.
    const EdgeInsets& SafeAreaInsets() const { return m_SafeAreaInsets; }
    void SetSafeAreaInsets(const EdgeInsets& insets);
    virtual void SafeAreaInsetsDidChange() {}

    // The deepest visible, interaction-enabled view that contains the point
    // (in this view's coordinates), later subviews first; null when none.
    virtual View* HitTest(const Point& point, Event* event);
    virtual bool PointInside(const Point& point, Event* event) const;
    // Between this view's coordinates and another's in the same hierarchy
    // (null: the window's).
    Point ConvertPointTo(const Point& point, const View* view) const;
    Point ConvertPointFrom(const Point& point, const View* view) const;

    // Installing a constraint applies it at once.
    void AddConstraint(const Ref<LayoutConstraint>& constraint);
    void RemoveConstraint(LayoutConstraint* constraint);
    const std::vector<Ref<LayoutConstraint>>& Constraints() const { return m_Constraints; }

    void AddGestureRecognizer(const Ref<GestureRecognizer>& recognizer);
    const std::vector<Ref<GestureRecognizer>>& GestureRecognizers() const { return m_GestureRecognizers; }

    // A plain view of the same frame standing in for a picture of this one.
    Ref<View> SnapshotView() const;

    static void SetAnimationsEnabled(bool enabled);
    static bool AreAnimationsEnabled();

    Responder* NextResponder() const override;
    // Set by the controller whose view this is.
    ViewController* OwningViewController() const { return m_ViewController; }

protected:
    virtual Ref<Layer> MakeLayer();
    virtual void DidMoveToWindow() {}

private:
    friend class ViewController;
    friend class Window;
    void ResizeSubviewsAfterBoundsChange(const Size& oldSize);
    // To and from the coordinates of the topmost ancestor.
    Point ToRoot(const Point& point) const;
    Point FromRoot(const Point& point) const;
    void NotifyMovedToWindow();

    Rect m_Bounds;
    Point m_Center;
    AffineTransform m_Transform;
    double m_ContentScaleFactor = 1.0;
    int m_AutoresizingMask = kAutoresizingNone;
    Ref<Layer> m_Layer;
    View* m_Superview = nullptr;
    std::vector<Ref<View>> m_Subviews;
    ViewController* m_ViewController = nullptr;
    std::vector<Ref<GestureRecognizer>> m_GestureRecognizers;
    std::vector<Ref<LayoutConstraint>> m_Constraints;
    EdgeInsets m_SafeAreaInsets;
    bool m_Hidden = false;
    bool m_UserInteractionEnabled = true;
    bool m_MultipleTouchEnabled = false;
    bool m_ExclusiveTouch = false;
    bool m_NeedsLayout = true;
};

// Recognisers attached to views: the touch-delivery settings, and the touches
// that begin in the recogniser's view or its subviews, handed to it before the
// view itself gets them (recognition of gestures is no part of what the app
// relies on; a subclass does what it needs with the touches).
class GestureRecognizer : public Object
{
public:
    virtual void TouchesBegan(const TouchSet& touches, Event* event)
    {
        (void)touches;
        (void)event;
    }

    bool DelaysTouchesBegan() const { return m_DelaysTouchesBegan; }
    void SetDelaysTouchesBegan(bool delays) { m_DelaysTouchesBegan = delays; }
    bool CancelsTouchesInView() const { return m_CancelsTouchesInView; }
    void SetCancelsTouchesInView(bool cancels) { m_CancelsTouchesInView = cancels; }

private:
    bool m_DelaysTouchesBegan = false;
    bool m_CancelsTouchesInView = true;
};

} // namespace ios
