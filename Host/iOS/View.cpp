/*
 * Keeps a tree of views and does its geometry, layout passes and hit testing. Position is stored
 * as a centre, bounds and a transform, and the frame is worked out from them. A view holds
 * references to its subviews, while the link back to the superview is a plain pointer that has to
 * be cleared whenever the two part. Walks that call out to overridable or controller code go over
 * a copy of the subview list, so the tree may change under them.
 */
#include "Host/iOS/View.h"

#include <algorithm>

#include "Host/iOS/ViewController.h"
#include "Host/iOS/Window.h"

namespace ios
{

namespace
{
bool g_ViewAnimationsEnabled = true;

// The transform turns and scales about this point, which coincides with the view's centre in the
// superview.
Point BoundsCenterOf(const Rect& bounds)
{
    return {bounds.origin.x + bounds.size.width / 2.0, bounds.origin.y + bounds.size.height / 2.0};
}
} // namespace

View::View() = default;

View::View(const Rect& frame)
{
    SetFrame(frame);
}

View::~View()
{
    // A subview may live on through other references, and its back pointer would then dangle.
    for (const Ref<View>& subview : m_Subviews)
        subview->m_Superview = nullptr;
}

Rect View::Frame() const
{
    const Size size = m_Bounds.size;
    if (m_Transform.IsIdentity())
        return {m_Center.x - size.width / 2.0, m_Center.y - size.height / 2.0, size.width, size.height};
    // The extents of the two turned diagonals give the box around the view; the other two corners
    // only mirror them. A 100 by 50 view turned a quarter has a frame of 50 by 100 about the same
    // centre.
    const Size turned = m_Transform.ApplyToSize(size);
    const Size other = m_Transform.ApplyToSize({size.width, -size.height});
    const double width = std::max(std::abs(turned.width), std::abs(other.width));
    const double height = std::max(std::abs(turned.height), std::abs(other.height));
    return {m_Center.x - width / 2.0, m_Center.y - height / 2.0, width, height};
}

// A frame at (10, 20) of 100 by 50 gives the centre (60, 45). The bounds keep their origin, so a
// shifted content position survives a resize.
void View::SetFrame(const Rect& frame)
{
    m_Center = {frame.origin.x + frame.size.width / 2.0, frame.origin.y + frame.size.height / 2.0};
    SetBounds({m_Bounds.origin.x, m_Bounds.origin.y, frame.size.width, frame.size.height});
}

void View::SetBounds(const Rect& bounds)
{
    const Size oldSize = m_Bounds.size;
    // Stored before the subviews are resized, because that step reads the new size from here and
    // has only the old one passed in.
    m_Bounds = bounds;
    if (m_Layer)
        m_Layer->SetBounds(bounds);
    if (!(oldSize == bounds.size))
    {
        SetNeedsLayout();
        ResizeSubviewsAfterBoundsChange(oldSize);
    }
}

// A flexible side takes the whole difference: when the width goes from 100 to 120, a subview 40
// wide becomes 60. It stops at 0 when shrinking. SetFrame then carries the change on to the
// subview's own subviews.
void View::ResizeSubviewsAfterBoundsChange(const Size& oldSize)
{
    const double dw = m_Bounds.size.width - oldSize.width;
    const double dh = m_Bounds.size.height - oldSize.height;
    for (const Ref<View>& subview : m_Subviews)
    {
        const int mask = subview->m_AutoresizingMask;
        if ((mask & (kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight)) == 0)
            continue;
        Rect frame = subview->Frame();
        if (mask & kAutoresizingFlexibleWidth)
            frame.size.width = std::max(0.0, frame.size.width + dw);
        if (mask & kAutoresizingFlexibleHeight)
            frame.size.height = std::max(0.0, frame.size.height + dh);
        subview->SetFrame(frame);
    }
}

void View::SetContentScaleFactor(double scale)
{
    m_ContentScaleFactor = scale;
    if (m_Layer)
        m_Layer->SetContentsScale(scale);
}

// The layer is made on first request. The setters skip a layer that does not exist yet, so the
// current bounds and scale have to be copied in here.
Layer* View::GetLayer()
{
    if (!m_Layer)
    {
        m_Layer = MakeLayer();
        m_Layer->SetBounds(m_Bounds);
        m_Layer->SetContentsScale(m_ContentScaleFactor);
    }
    return m_Layer.Get();
}

Ref<Layer> View::MakeLayer()
{
    return MakeRef<Layer>();
}

void View::AddSubview(const Ref<View>& view)
{
    if (!view || view.Get() == this)
        return;
    Ref<View> keepAlive = view;
    // Also runs when the superview is already this one, which moves the view to the front. A view
    // that had a superview gets DidMoveToWindow twice, once on leaving and once after both links
    // are set.
    if (view->m_Superview != nullptr)
        view->RemoveFromSuperview();
    m_Subviews.push_back(view);
    view->m_Superview = this;
    view->NotifyMovedToWindow();
}

void View::RemoveFromSuperview()
{
    View* superview = m_Superview;
    if (superview == nullptr)
        return;
    // The superview's list may hold the last reference, and erasing it would destroy this view in
    // the middle of the function.
    Ref<View> keepAlive(this);
    m_Superview = nullptr;
    auto& siblings = superview->m_Subviews;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), keepAlive), siblings.end());
    // The first responder gives up its role if it is this view or lies below it. The subtree's own
    // links are intact, so the search upward still finds this view.
    if (Responder* first = FirstResponder(); first != nullptr)
    {
        View* firstView = dynamic_cast<View*>(first);
        if (firstView != nullptr && firstView->IsDescendantOf(this))
            firstView->ResignFirstResponder();
    }
    NotifyMovedToWindow();
}

void View::NotifyMovedToWindow()
{
    DidMoveToWindow();
    std::vector<Ref<View>> subviews = m_Subviews;
    for (const Ref<View>& subview : subviews)
        subview->NotifyMovedToWindow();
}

// The end of the list is the front, where HitTest starts looking.
void View::BringSubviewToFront(View* view)
{
    auto it = std::find(m_Subviews.begin(), m_Subviews.end(), view);
    if (it == m_Subviews.end())
        return;
    Ref<View> moved = *it;
    m_Subviews.erase(it);
    m_Subviews.push_back(moved);
}

bool View::IsDescendantOf(const View* view) const
{
    for (const View* v = this; v != nullptr; v = v->m_Superview)
        if (v == view)
            return true;
    return false;
}

Window* View::GetWindow() const
{
    const View* root = this;
    while (root->m_Superview != nullptr)
        root = root->m_Superview;
    // The root answers for itself. The comparison keeps a plain root from calling itself without
    // end and gives null for a tree that is not in a window.
    return root == this ? nullptr : root->GetWindow();
}

void View::LayoutIfNeeded()
{
    Ref<View> keepAlive(this);
    if (m_NeedsLayout)
    {
        // Cleared before the callbacks, so a request for layout made during them stays set for the
        // next pass.
        m_NeedsLayout = false;
        Ref<ViewController> controller(m_ViewController);
        if (controller)
            controller->ViewWillLayoutSubviews();
        LayoutSubviews();
        if (controller)
            controller->ViewDidLayoutSubviews();
    }
    // Subviews are visited even when this view needed nothing, as one of them may be waiting on
    // its own.
    std::vector<Ref<View>> subviews = m_Subviews;
    for (const Ref<View>& subview : subviews)
        subview->LayoutIfNeeded();
}

void View::LayoutSubviews()
{
}

void View::SetSafeAreaInsets(const EdgeInsets& insets)
{
    if (!(m_SafeAreaInsets == insets))
    {
        m_SafeAreaInsets = insets;
        SafeAreaInsetsDidChange();
    }
    // Passed on even when unchanged here, so a subview added since the last call still receives
    // them. Only subviews that exactly cover the bounds take them.
    std::vector<Ref<View>> subviews = m_Subviews;
    for (const Ref<View>& subview : subviews)
        if (subview->Frame() == m_Bounds)
            subview->SetSafeAreaInsets(insets);
}

View* View::HitTest(const Point& point, Event* event)
{
    if (m_Hidden || !m_UserInteractionEnabled || !PointInside(point, event))
        return nullptr;
    // Runs from front to back. A subview centred at (60, 45) with bounds of 100 by 50 at the
    // origin and no transform sees the point (20, 30) as (10, 10). Parts of a subview outside this
    // view's bounds are not reached, since the test above has already failed.
    for (auto it = m_Subviews.rbegin(); it != m_Subviews.rend(); ++it)
    {
        View* subview = it->Get();
        const Point inner = BoundsCenterOf(subview->m_Bounds);
        const Point local = subview->m_Transform.Inverted().Apply({point.x - subview->m_Center.x, point.y - subview->m_Center.y});
        if (View* hit = subview->HitTest({inner.x + local.x, inner.y + local.y}, event))
            return hit;
    }
    return this;
}

bool View::PointInside(const Point& point, Event*) const
{
    return m_Bounds.Contains(point);
}

// Stops before the root's own centre and transform, so the result is in the root's bounds
// coordinates.
Point View::ToRoot(const Point& point) const
{
    Point p = point;
    for (const View* v = this; v->m_Superview != nullptr; v = v->m_Superview)
    {
        const Point inner = BoundsCenterOf(v->m_Bounds);
        const Point turned = v->m_Transform.Apply({p.x - inner.x, p.y - inner.y});
        p = {v->m_Center.x + turned.x, v->m_Center.y + turned.y};
    }
    return p;
}

Point View::FromRoot(const Point& point) const
{
    if (m_Superview == nullptr)
        return point;
    // Recurses to the root first and then undoes one level at a time on the way back, the reverse
    // order of ToRoot.
    const Point p = m_Superview->FromRoot(point);
    const Point inner = BoundsCenterOf(m_Bounds);
    const Point local = m_Transform.Inverted().Apply({p.x - m_Center.x, p.y - m_Center.y});
    return {inner.x + local.x, inner.y + local.y};
}

// A null view means the root's coordinates. Otherwise both views need the same root for the result
// to mean anything.
Point View::ConvertPointTo(const Point& point, const View* view) const
{
    const Point root = ToRoot(point);
    return view != nullptr ? view->FromRoot(root) : root;
}

Point View::ConvertPointFrom(const Point& point, const View* view) const
{
    const Point root = view != nullptr ? view->ToRoot(point) : point;
    return FromRoot(root);
}

void View::AddConstraint(const Ref<LayoutConstraint>& constraint)
{
    if (!constraint || std::find(m_Constraints.begin(), m_Constraints.end(), constraint) != m_Constraints.end())
        return;
    m_Constraints.push_back(constraint);
    constraint->Apply();
}

void View::RemoveConstraint(LayoutConstraint* constraint)
{
    // Serves as the value to compare with and keeps the constraint alive while the list lets go of
    // it.
    Ref<LayoutConstraint> keepAlive(constraint);
    m_Constraints.erase(std::remove(m_Constraints.begin(), m_Constraints.end(), keepAlive), m_Constraints.end());
}

void View::AddGestureRecognizer(const Ref<GestureRecognizer>& recognizer)
{
    if (recognizer && std::find(m_GestureRecognizers.begin(), m_GestureRecognizers.end(), recognizer) == m_GestureRecognizers.end())
        m_GestureRecognizers.push_back(recognizer);
}

Ref<View> View::SnapshotView() const
{
    return MakeRef<View>(Frame());
}

void View::SetAnimationsEnabled(bool enabled)
{
    g_ViewAnimationsEnabled = enabled;
}

bool View::AreAnimationsEnabled()
{
    return g_ViewAnimationsEnabled;
}

Responder* View::NextResponder() const
{
    if (m_ViewController != nullptr)
        return m_ViewController;
    return m_Superview;
}

} // namespace ios
