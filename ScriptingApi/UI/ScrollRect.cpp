/*
 * Moves a content rectangle behind a view rectangle in answer to the wheel, drags, scrollbars and
 * its own momentum. The shared state is a pair of boxes, one for the view and one for the content,
 * both in the view's local space; UpdateBounds has to refresh them before CalculateOffset can tell
 * how far a move would leave a gap at an edge. Input handlers place the content at once, while
 * LateUpdate springs it back, lets it coast, tells listeners and updates the bars. During a layout
 * rebuild the cached scrollbar data comes first, then the horizontal and vertical passes that use
 * it, then a final measurement that becomes the baseline for change detection.
 */
#include "ScriptingApi/UI/ScrollRect.h"

#include <limits>

#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Mathf.h"
#include "ScriptingApi/Core/ScriptAttributes.h"
#include "ScriptingApi/UI/UI.h"
#include "ScriptingApi/UIModule/Canvas.h"
#include "ScriptingApi/UIModule/RectTransformUtility.h"

namespace VeltoEngine::UI
{
namespace
{
using managed::Ref;
using InputButton = UIEvents::PointerEventData::InputButton;

// Asks the engine object's own conversion to bool instead of comparing the pointer with null.
// References to the content, the view and the bars go through this test before they are relied on.
bool ScrollRectHolds(VeltoEngine::Object* object)
{
    return VeltoEngine::Object::op_Implicit(object);
}

Vector2 XY(Vector3 v)
{
    return Vector2(v.x, v.y);
}

// Gives the rectangle a box with no depth, lying at z = 0. A rectangle from (0, -100) to (200, 0)
// becomes a box with centre (100, -50) and size (200, 100).
Bounds BoundsOfRect(Rect rect)
{
    const Vector2 center = rect.get_center();
    const Vector2 size = rect.get_size();
    return Bounds(Vector3(center.x, center.y, 0.0f), Vector3(size.x, size.y, 0.0f));
}

// The box around the four corners taken into the space of the matrix.
Bounds BoundsOfCorners(const managed::Array<Vector3>& corners, const Matrix4x4& toView)
{
    // The limits start inverted, so the first corner replaces both of them. Starting from zero
    // instead would pull the origin into a box that may lie nowhere near it.
    constexpr float kMax = std::numeric_limits<float>::max();
    Vector3 min(kMax, kMax, kMax);
    Vector3 max(-kMax, -kMax, -kMax);
    for (int32_t i = 0; i < 4; ++i)
    {
        const Vector3 v = toView.MultiplyPoint3x4(corners[i]);
        min = Vector3::Min(v, min);
        max = Vector3::Max(v, max);
    }
    // Bounds is built from a centre and a size, so this is a single point at the lowest corner,
    // which Encapsulate then stretches to the highest. With corners spanning (0, 0) to (300, 200)
    // the result has centre (150, 100) and size (300, 200).
    Bounds bounds(min, Vector3(0.0f, 0.0f, 0.0f));
    bounds.Encapsulate(max);
    return bounds;
}

// Compares with the object's own active flag, not with whether it is active in the hierarchy. A
// bar under an inactive parent is therefore not switched again on each call, and LateUpdate can
// call this every frame at little cost.
void SetScrollbarShown(bool wanted, Scrollbar* scrollbar)
{
    if (!ScrollRectHolds(scrollbar))
        return;
    Ref<GameObject> object = scrollbar->get_gameObject();
    if (object->get_activeSelf() != wanted)
        object->SetActive(wanted);
}

// Builds a new callback on each call, so taking a listener off again relies on RemoveListener
// matching the target and the method, not the identity of the callback object.
Ref<Events::EventCallback<float>> HorizontalListener(ScrollRect* view)
{
    return Events::EventCallback<float>::Create(view, &ScrollRect::SetHorizontalNormalizedPosition);
}

Ref<Events::EventCallback<float>> VerticalListener(ScrollRect* view)
{
    return Events::EventCallback<float>::Create(view, &ScrollRect::SetVerticalNormalizedPosition);
}
} // namespace

// The event type is registered as nested in ScrollRect and serializable, which goes with
// m_OnValueChanged being a serialized field of the view.
void ScrollRect::ScrollRectEvent::Describe(managed::ClassBuilder<ScrollRectEvent>& d)
{
    d.Name(kUINamespace, "ScrollRectEvent", kUIAssembly).NestedIn<ScrollRect>().Serializable();
}
MANAGED_CLASS_DEFINE(ScrollRect::ScrollRectEvent)

ScrollRect::ScrollRect() : m_OnValueChanged(managed::New<ScrollRectEvent>()), m_Corners(managed::NewArray<Vector3>(4)) {}

Ref<Transform> ScrollRect::get_transform()
{
    return managed::As<Transform>(Component::get_transform().Get());
}

// Looked up on first use and kept; a reference that no longer holds is looked up again.
Ref<RectTransform> ScrollRect::get_rectTransform()
{
    if (!ScrollRectHolds(m_Rect.Get()))
        m_Rect = GetComponent<RectTransform>();
    return m_Rect;
}

// Uses the assigned viewport when there is one and otherwise the view's own transform, so a scroll
// view without a viewport clips its travel against its own rectangle. The answer is kept for as
// long as it holds.
Ref<RectTransform> ScrollRect::get_viewRect()
{
    if (!ScrollRectHolds(m_ViewRect.Get()))
        m_ViewRect = m_Viewport;
    if (!ScrollRectHolds(m_ViewRect.Get()))
        m_ViewRect = managed::Cast<RectTransform>(get_transform().Get());
    return m_ViewRect;
}

// ---- settings ----

void ScrollRect::set_viewport(RectTransform* value)
{
    m_Viewport = Ref<RectTransform>(value);
    SetDirtyCaching();
}

// The listener must come off the old bar before the field is overwritten, because afterwards
// nothing here refers to that bar and it would go on moving this content. The bar's rectangle and
// size are cached, hence the caching form of dirtying.
void ScrollRect::set_horizontalScrollbar(Scrollbar* value)
{
    if (ScrollRectHolds(m_HorizontalScrollbar.Get()))
        m_HorizontalScrollbar->get_onValueChanged()->RemoveListener(HorizontalListener(this).Get());
    m_HorizontalScrollbar = Ref<Scrollbar>(value);
    if (ScrollRectHolds(m_HorizontalScrollbar.Get()))
        m_HorizontalScrollbar->get_onValueChanged()->AddListener(HorizontalListener(this).Get());
    SetDirtyCaching();
}

void ScrollRect::set_verticalScrollbar(Scrollbar* value)
{
    if (ScrollRectHolds(m_VerticalScrollbar.Get()))
        m_VerticalScrollbar->get_onValueChanged()->RemoveListener(VerticalListener(this).Get());
    m_VerticalScrollbar = Ref<Scrollbar>(value);
    if (ScrollRectHolds(m_VerticalScrollbar.Get()))
        m_VerticalScrollbar->get_onValueChanged()->AddListener(VerticalListener(this).Get());
    SetDirtyCaching();
}

// The visibility mode feeds the expand flags that UpdateCachedData works out, so marking the
// layout alone would leave those flags as they were.
void ScrollRect::set_horizontalScrollbarVisibility(ScrollbarVisibility value)
{
    m_HorizontalScrollbarVisibility = value;
    SetDirtyCaching();
}

void ScrollRect::set_verticalScrollbarVisibility(ScrollbarVisibility value)
{
    m_VerticalScrollbarVisibility = value;
    SetDirtyCaching();
}

// The spacing is read straight from the field during the layout passes and is not part of the
// cached data, so a plain layout mark is enough.
void ScrollRect::set_horizontalScrollbarSpacing(float value)
{
    m_HorizontalScrollbarSpacing = value;
    SetDirty();
}

void ScrollRect::set_verticalScrollbarSpacing(float value)
{
    m_VerticalScrollbarSpacing = value;
    SetDirty();
}

// ---- bounds ----

void ScrollRect::RecomputeBounds()
{
    // The view's rectangle is already in its own local space, and GetBounds takes the content's
    // corners into that same space. The two boxes can therefore be compared directly, whatever the
    // scale or position of the objects above them.
    m_ViewBounds = BoundsOfRect(get_viewRect()->get_rect());
    m_ContentBounds = GetBounds();
}

// Measures both boxes and then widens the content's box to at least the size of the view. The
// scrolling code counts on this: with content never smaller than the view, a gap can open at one
// end of an axis but not at both. Without content the box stays empty.
void ScrollRect::UpdateBounds()
{
    RecomputeBounds();
    if (!ScrollRectHolds(m_Content.Get()))
        return;
    Vector3 contentSize = m_ContentBounds.get_size();
    Vector3 contentPos = m_ContentBounds.get_center();
    // AdjustBounds changes the size and the centre through references to these local copies, so
    // both have to be written back to the box afterwards.
    AdjustBounds(m_ViewBounds, m_Content->get_pivot(), contentSize, contentPos);
    m_ContentBounds.set_size(contentSize);
    m_ContentBounds.set_center(contentPos);
}

// Goes through world space because the content need not be a direct child of the view. The corner
// array is allocated once in the constructor and reused, as this runs several times a frame.
// Rotated content yields the upright box around its corners.
Bounds ScrollRect::GetBounds()
{
    if (!ScrollRectHolds(m_Content.Get()))
        return Bounds();
    m_Content->GetCornersInWorldSpace(m_Corners.Get());
    return BoundsOfCorners(*m_Corners, get_viewRect()->get_worldToLocalMatrix());
}

// Grows a content box that is smaller than the view, with the pivot deciding which side receives
// the extra room. For a view 400 wide and content from 0 to 300, the excess is 100. Pivot 0 moves
// the centre from 150 to 200, giving 0 to 400 with the left edge fixed; pivot 1 moves it to 100,
// giving -100 to 300 with the right edge fixed.
void ScrollRect::AdjustBounds(Bounds viewBounds, Vector2 contentPivot, Vector3& contentSize, Vector3& contentPos)
{
    const Vector3 viewSize = viewBounds.get_size();
    for (int32_t axis = 0; axis < 2; ++axis)
    {
        const float excess = viewSize.get_Item(axis) - contentSize.get_Item(axis);
        if (excess <= 0.0f)
            continue;
        contentPos.set_Item(axis, contentPos.get_Item(axis) - excess * (contentPivot.get_Item(axis) - 0.5f));
        contentSize.set_Item(axis, viewSize.get_Item(axis));
    }
}

// Returns the correction that would close the gap left if the content moved by delta; zero means
// the move is allowed. With the view at 0 to 100 and content at 0 to 300, a delta of 20 puts the
// left edge at 20 and yields -20, while a delta of -250 puts the right edge at 50 and yields 50.
// The stored boxes are not changed.
Vector2 ScrollRect::CalculateOffset(Vector2 delta)
{
    Vector2 offset(0.0f, 0.0f);
    if (m_MovementType == MovementType::Unrestricted)
        return offset;
    Vector2 min = XY(m_ContentBounds.get_min());
    Vector2 max = XY(m_ContentBounds.get_max());
    const Vector2 viewMin = XY(m_ViewBounds.get_min());
    const Vector2 viewMax = XY(m_ViewBounds.get_max());
    // An axis that is switched off keeps a zero offset, so neither the spring nor the clamp acts
    // on it.
    if (m_Horizontal)
    {
        min.x += delta.x;
        max.x += delta.x;
        if (min.x > viewMin.x)
            offset.x = viewMin.x - min.x;
        else if (max.x < viewMax.x)
            offset.x = viewMax.x - max.x;
    }
    if (m_Vertical)
    {
        min.y += delta.y;
        max.y += delta.y;
        if (max.y < viewMax.y)
            offset.y = viewMax.y - max.y;
        else if (min.y > viewMin.y)
            offset.y = viewMin.y - min.y;
    }
    return offset;
}

// Damps a pull past the edge so that it approaches the view's size but does not reach it, keeping
// the sign of the pull. For a view of 100, a pull of 100 gives (1 - 1 / 1.55) * 100, about 35.5,
// and a pull of 1000 gives about 84.6.
float ScrollRect::RubberDelta(float overStretching, float viewSize)
{
    return (1.0f - 1.0f / (Mathf::Abs(overStretching) * 0.55f / viewSize + 1.0f)) * viewSize * Mathf::Sign(overStretching);
}

// ---- normalised positions ----

Vector2 ScrollRect::get_normalizedPosition()
{
    const float x = get_horizontalNormalizedPosition();
    return Vector2(x, get_verticalNormalizedPosition());
}

// Each axis is applied on its own, and an axis whose move is too small to matter leaves the other
// unaffected.
void ScrollRect::set_normalizedPosition(Vector2 value)
{
    SetNormalizedPosition(value.x, 0);
    SetNormalizedPosition(value.y, 1);
}

// Gives the share of the hidden width that lies to the left of the view. With content 300 wide, a
// view of 100 and the content's left edge 50 before the view's, this is 50 / 200 = 0.25. The
// result is not clamped: content pulled 20 to the right of the edge reports -0.1.
float ScrollRect::get_horizontalNormalizedPosition()
{
    UpdateBounds();
    const float contentWidth = m_ContentBounds.get_size().x;
    const float viewWidth = m_ViewBounds.get_size().x;
    // With nothing hidden the divisor below would be zero or close to it, so the answer collapses
    // to one of the two ends.
    if (contentWidth <= viewWidth || Mathf::Approximately(contentWidth, viewWidth))
        return m_ViewBounds.get_min().x > m_ContentBounds.get_min().x ? 1.0f : 0.0f;
    return (m_ViewBounds.get_min().x - m_ContentBounds.get_min().x) / (contentWidth - viewWidth);
}

// Measured from the lower edges, so 0 shows the bottom of the content and 1 the top. With the view
// at 0 to 100 and content at -200 to 100, the top edges meet and the result is 200 / 200 = 1.
float ScrollRect::get_verticalNormalizedPosition()
{
    UpdateBounds();
    const float contentHeight = m_ContentBounds.get_size().y;
    const float viewHeight = m_ViewBounds.get_size().y;
    if (contentHeight <= viewHeight || Mathf::Approximately(contentHeight, viewHeight))
        return m_ViewBounds.get_min().y > m_ContentBounds.get_min().y ? 1.0f : 0.0f;
    return (m_ViewBounds.get_min().y - m_ContentBounds.get_min().y) / (contentHeight - viewHeight);
}

// Turns a share of the hidden length into a position for the content. With the view starting at 0,
// a hidden length of 200 and a value of 0.25, the content's lower edge should lie at -50; the
// difference from where it lies now is added to the local position. When nothing is hidden the
// value has no influence.
void ScrollRect::SetNormalizedPosition(float value, int32_t axis)
{
    // The layout may change the sizes of both rectangles, so it has to be settled before the
    // hidden length is measured.
    EnsureLayoutHasRebuilt();
    UpdateBounds();
    if (!ScrollRectHolds(m_Content.Get()))
        return;
    const float hiddenLength = m_ContentBounds.get_size().get_Item(axis) - m_ViewBounds.get_size().get_Item(axis);
    const float contentBoundsMinPosition = m_ViewBounds.get_min().get_Item(axis) - value * hiddenLength;
    Vector3 localPosition = m_Content->get_localPosition();
    const float newLocalPosition = localPosition.get_Item(axis) + contentBoundsMinPosition - m_ContentBounds.get_min().get_Item(axis);
    // UpdateScrollbars sets the bars from the current position, and a bar that reports this back
    // through its listener ends up here with practically the same position. Leaving at this point
    // keeps such an echo from reaching the line that zeroes the velocity, which would stop a
    // coasting view.
    if (Mathf::Abs(localPosition.get_Item(axis) - newLocalPosition) <= 0.01f)
        return;
    localPosition.set_Item(axis, newLocalPosition);
    m_Content->set_localPosition(localPosition);
    // A position set from outside replaces the momentum on this axis; otherwise LateUpdate would
    // carry the content away from it.
    m_Velocity.set_Item(axis, 0.0f);
    UpdateBounds();
}

// ---- wheel and drags ----

void ScrollRect::OnScroll(UIEvents::PointerEventData* data)
{
    // IsActive is false without content, so the content can be used below without a further test.
    if (!IsActive())
        return;
    EnsureLayoutHasRebuilt();
    UpdateBounds();
    Vector2 delta = data->scrollDelta;
    // Wheel down is positive in the event, up is positive here.
    delta.y = -delta.y;
    // A view that scrolls along one axis takes whichever wheel component is larger, so a sideways
    // wheel still moves a vertical list: a delta of (3, 1) becomes (0, 3). The other component is
    // then dropped.
    if (m_Vertical && !m_Horizontal)
    {
        if (Mathf::Abs(delta.x) > Mathf::Abs(delta.y))
            delta.y = delta.x;
        delta.x = 0.0f;
    }
    if (m_Horizontal && !m_Vertical)
    {
        if (Mathf::Abs(delta.y) > Mathf::Abs(delta.x))
            delta.x = delta.y;
        delta.y = 0.0f;
    }
    // Stays set until the end of the next LateUpdate, where it slows the elastic return so that
    // the spring does not fight the wheel.
    if (data->IsScrolling())
        m_Scrolling = true;
    const Vector2 anchored = m_Content->get_anchoredPosition();
    Vector2 position = Vector2::op_Addition(anchored, Vector2::op_Multiply(delta, m_ScrollSensitivity));
    // CalculateOffset expects a movement relative to the measured boxes, not a position, hence the
    // subtraction. Elastic content may overshoot here and is brought back later by LateUpdate.
    if (m_MovementType == MovementType::Clamped)
        position = Vector2::op_Addition(position, CalculateOffset(Vector2::op_Subtraction(position, anchored)));
    SetContentAnchoredPosition(position);
    UpdateBounds();
}

// Pressing the view stops coasting content at once, even if the press never grows into a drag.
void ScrollRect::OnInitializePotentialDrag(UIEvents::PointerEventData* eventData)
{
    if (eventData->button != InputButton::Left)
        return;
    m_Velocity = Vector2(0.0f, 0.0f);
}

void ScrollRect::OnBeginDrag(UIEvents::PointerEventData* eventData)
{
    if (eventData->button != InputButton::Left || !IsActive())
        return;
    UpdateBounds();
    m_PointerStartLocalCursor = Vector2(0.0f, 0.0f);
    // A point off the view's plane starts the drag from the view's origin.
    RectTransformUtility::ScreenPointToLocalPointInRectangle(get_viewRect().Get(), eventData->position, eventData->get_pressEventCamera().Get(),
                                                             m_PointerStartLocalCursor);
    // The drag is measured from this pair of starting points, not added up from event to event, so
    // rounding and edge corrections do not accumulate.
    m_ContentStartPosition = m_Content->get_anchoredPosition();
    m_Dragging = true;
}

// Does not ask IsActive, so the flag is also cleared when the content has gone during the drag.
// While it is set, LateUpdate leaves out spring and inertia.
void ScrollRect::OnEndDrag(UIEvents::PointerEventData* eventData)
{
    if (eventData->button != InputButton::Left)
        return;
    m_Dragging = false;
}

void ScrollRect::OnDrag(UIEvents::PointerEventData* eventData)
{
    if (eventData->button != InputButton::Left || !IsActive())
        return;
    // A pointer that cannot be projected onto the view's plane leaves the content where it is for
    // this event.
    Vector2 localCursor;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(get_viewRect().Get(), eventData->position, eventData->get_pressEventCamera().Get(),
                                                                   localCursor))
        return;
    UpdateBounds();
    const Vector2 pointerDelta = Vector2::op_Subtraction(localCursor, m_PointerStartLocalCursor);
    Vector2 position = Vector2::op_Addition(m_ContentStartPosition, pointerDelta);
    // The boxes describe the content at its present position, so the offset is asked for the step
    // from there and not for the whole distance since the drag began.
    const Vector2 offset = CalculateOffset(Vector2::op_Subtraction(position, m_Content->get_anchoredPosition()));
    position = Vector2::op_Addition(position, offset);
    // At this point the offset has put the content exactly at the edge, which is where a clamped
    // view leaves it. An elastic view gives part of the pull back: 100 past the left edge of a
    // view 100 wide has offset -100, and subtracting RubberDelta, about -35.5, leaves the content
    // about 35.5 past the edge.
    if (m_MovementType == MovementType::Elastic)
    {
        const Vector3 viewSize = m_ViewBounds.get_size();
        if (offset.x != 0.0f)
            position.x -= RubberDelta(offset.x, viewSize.x);
        if (offset.y != 0.0f)
            position.y -= RubberDelta(offset.y, viewSize.y);
    }
    SetContentAnchoredPosition(position);
}

// The common way for wheel, drag and LateUpdate to move the content. A locked axis keeps its
// present coordinate whatever the caller worked out, and an unchanged position is not written. The
// boxes are measured again after a move so that the caller goes on with current values.
void ScrollRect::SetContentAnchoredPosition(Vector2 position)
{
    const Vector2 anchored = m_Content->get_anchoredPosition();
    if (!m_Horizontal)
        position.x = anchored.x;
    if (!m_Vertical)
        position.y = anchored.y;
    if (Vector2::op_Equality(position, anchored))
        return;
    m_Content->set_anchoredPosition(position);
    UpdateBounds();
}

// ---- the frame ----

void ScrollRect::LateUpdate()
{
    if (!ScrollRectHolds(m_Content.Get()))
        return;
    EnsureLayoutHasRebuilt();
    UpdateBounds();
    // Unscaled time keeps the spring and the inertia running while the game's time scale is zero.
    const float deltaTime = Time::get_unscaledDeltaTime();
    // Asking for a zero movement tells how far the content is out of place right now.
    Vector2 offset = CalculateOffset(Vector2(0.0f, 0.0f));
    const Vector2 zero(0.0f, 0.0f);
    // During a drag the pointer decides the position, so spring and inertia wait until it ends.
    // Content at rest within its limits skips the block altogether.
    if (!m_Dragging && (Vector2::op_Inequality(offset, zero) || Vector2::op_Inequality(m_Velocity, zero)))
    {
        const Vector2 anchored = m_Content->get_anchoredPosition();
        Vector2 position = anchored;
        for (int32_t axis = 0; axis < 2; ++axis)
        {
            if (m_MovementType == MovementType::Elastic && offset.get_Item(axis) != 0.0f)
            {
                // SmoothDamp takes the speed by reference and updates it, so it works on a local
                // copy that is written back to the velocity. The spring thus picks up whatever
                // momentum the content had when it crossed the edge.
                float speed = m_Velocity.get_Item(axis);
                float smoothTime = m_Elasticity;
                if (m_Scrolling)
                    smoothTime *= 3.0f;
                const float from = anchored.get_Item(axis);
                position.set_Item(axis, Mathf::SmoothDamp(from, from + offset.get_Item(axis), speed, smoothTime,
                                                          std::numeric_limits<float>::infinity(), deltaTime));
                // The damped speed only approaches zero. Cutting it off below one unit per second
                // lets the velocity become exactly zero, which the test at the top of this block
                // needs to end the movement.
                if (Mathf::Abs(speed) < 1.0f)
                    speed = 0.0f;
                m_Velocity.set_Item(axis, speed);
            }
            else if (m_Inertia)
            {
                // The rate is the share of the speed left after one second, and raising it to the
                // frame's length makes the slowing independent of the frame rate. With a rate of
                // 0.25 and a frame of 0.5 s, the factor is 0.5: a speed of 200 drops to 100 and
                // the content moves by 50.
                float speed = m_Velocity.get_Item(axis) * Mathf::Pow(m_DecelerationRate, deltaTime);
                if (Mathf::Abs(speed) < 1.0f)
                    speed = 0.0f;
                m_Velocity.set_Item(axis, speed);
                position.set_Item(axis, position.get_Item(axis) + speed * deltaTime);
            }
            else
                m_Velocity.set_Item(axis, 0.0f);
        }
        if (m_MovementType == MovementType::Clamped)
        {
            // Inertia may have carried the position past an edge, so the step is corrected before
            // it is applied. The new offset also replaces the one that UpdateScrollbars receives
            // further down.
            offset = CalculateOffset(Vector2::op_Subtraction(position, anchored));
            position = Vector2::op_Addition(position, offset);
        }
        SetContentAnchoredPosition(position);
    }
    // A frame of no length (paused, or the first on a virtual clock) says
    // nothing about the drag's speed; dividing by it would put NaN into the
    // content's position on the next frame.
    if (m_Dragging && m_Inertia && deltaTime > 0.0f)
    {
        // The speed is taken from the distance moved since the last recorded position, so that the
        // content coasts on when the drag ends.
        const Vector2 newVelocity = Vector2::op_Division(Vector2::op_Subtraction(m_Content->get_anchoredPosition(), m_PrevPosition), deltaTime);
        // Blends in the new speed gradually to smooth out uneven pointer events. A move of 10 in
        // 0.02 s is a speed of 500, and with t = 0.2 a velocity of 0 becomes 100. From 0.1 s
        // upwards Lerp's limit of 1 makes the new speed replace the old one.
        const float t = deltaTime * 10.0f;
        m_Velocity = Vector2(Mathf::Lerp(m_Velocity.x, newVelocity.x, t), Mathf::Lerp(m_Velocity.y, newVelocity.y, t));
    }
    // Compares with the state recorded at the last notification or layout rebuild, so listeners
    // hear about changes of size as well as of position, but nothing while the view is at rest.
    if (Bounds::op_Inequality(m_ViewBounds, m_PrevViewBounds) || Bounds::op_Inequality(m_ContentBounds, m_PrevContentBounds) ||
        Vector2::op_Inequality(m_Content->get_anchoredPosition(), m_PrevPosition))
    {
        UpdateScrollbars(offset);
        UISystemProfilerApi::AddMarker(managed::String::Create("ScrollRect.onValueChanged").Get(), this);
        m_OnValueChanged->Invoke(get_normalizedPosition());
        // Recorded after the listeners have run, so a move one of them makes through this class
        // becomes part of the baseline and does not raise the event again in the next frame.
        UpdatePrevData();
    }
    UpdateScrollbarVisibility();
    m_Scrolling = false;
}

// ---- scrollbars ----

void ScrollRect::UpdateScrollbars(Vector2 offset)
{
    // The handle shows the visible share of the content and shrinks while the content is pulled
    // past an edge. A view of 100 over content of 400 gives 0.25, and a pull of 20 reduces it to
    // 80 / 400 = 0.2. Content without extent fills the bar instead of dividing by zero.
    if (ScrollRectHolds(m_HorizontalScrollbar.Get()))
    {
        const float contentWidth = m_ContentBounds.get_size().x;
        if (contentWidth > 0.0f)
            m_HorizontalScrollbar->set_size(Mathf::Clamp01((m_ViewBounds.get_size().x - Mathf::Abs(offset.x)) / contentWidth));
        else
            m_HorizontalScrollbar->set_size(1.0f);
        m_HorizontalScrollbar->set_value(get_horizontalNormalizedPosition());
    }
    if (ScrollRectHolds(m_VerticalScrollbar.Get()))
    {
        const float contentHeight = m_ContentBounds.get_size().y;
        if (contentHeight > 0.0f)
            m_VerticalScrollbar->set_size(Mathf::Clamp01((m_ViewBounds.get_size().y - Mathf::Abs(offset.y)) / contentHeight));
        else
            m_VerticalScrollbar->set_size(1.0f);
        m_VerticalScrollbar->set_value(get_verticalNormalizedPosition());
    }
}

// Stores the baseline that LateUpdate compares against and from which it derives the drag speed.
void ScrollRect::UpdatePrevData()
{
    m_PrevPosition = ScrollRectHolds(m_Content.Get()) ? m_Content->get_anchoredPosition() : Vector2(0.0f, 0.0f);
    m_PrevViewBounds = m_ViewBounds;
    m_PrevContentBounds = m_ContentBounds;
}

// Outside play mode the answer is yes, so an automatically hidden bar stays visible there. The
// margin of 0.01 keeps rounding in the measured sizes from showing a bar for content that just
// fits.
bool ScrollRect::get_hScrollingNeeded()
{
    if (!Application::get_isPlaying())
        return true;
    return m_ContentBounds.get_size().x > m_ViewBounds.get_size().x + 0.01f;
}

bool ScrollRect::get_vScrollingNeeded()
{
    if (!Application::get_isPlaying())
        return true;
    return m_ContentBounds.get_size().y > m_ViewBounds.get_size().y + 0.01f;
}

// A permanent bar follows whether its axis may scroll at all, while the other modes follow whether
// the content exceeds the view.
void ScrollRect::UpdateScrollbarVisibility()
{
    if (ScrollRectHolds(m_VerticalScrollbar.Get()))
        SetScrollbarShown(m_VerticalScrollbarVisibility == ScrollbarVisibility::Permanent ? m_Vertical : get_vScrollingNeeded(), m_VerticalScrollbar.Get());
    if (ScrollRectHolds(m_HorizontalScrollbar.Get()))
        SetScrollbarShown(m_HorizontalScrollbarVisibility == ScrollbarVisibility::Permanent ? m_Horizontal : get_hScrollingNeeded(),
                          m_HorizontalScrollbar.Get());
}

// Collects what the layout passes need to know about the bars, so it has to run before them;
// Rebuild calls it in the PreLayout stage.
void ScrollRect::UpdateCachedData()
{
    const Ref<Transform> self = get_transform();
    m_HorizontalScrollbarRect =
        ScrollRectHolds(m_HorizontalScrollbar.Get()) ? managed::As<RectTransform>(m_HorizontalScrollbar->get_transform().Get()) : Ref<RectTransform>();
    m_VerticalScrollbarRect =
        ScrollRectHolds(m_VerticalScrollbar.Get()) ? managed::As<RectTransform>(m_VerticalScrollbar->get_transform().Get()) : Ref<RectTransform>();
    const bool hasHorizontalRect = ScrollRectHolds(m_HorizontalScrollbarRect.Get());
    const bool hasVerticalRect = ScrollRectHolds(m_VerticalScrollbarRect.Get());
    // Expanding writes anchors and sizes relative to the parent, which fits together only when the
    // view and the bars share this object as parent. A view that is this object itself fails the
    // test, so expansion is off without a separate viewport. A missing bar does not stand in the
    // way.
    const bool viewIsChild = get_viewRect()->get_parent().Get() == self.Get();
    const bool hScrollbarIsChild = !hasHorizontalRect || m_HorizontalScrollbarRect->get_parent().Get() == self.Get();
    const bool vScrollbarIsChild = !hasVerticalRect || m_VerticalScrollbarRect->get_parent().Get() == self.Get();
    const bool allAreChildren = viewIsChild && hScrollbarIsChild && vScrollbarIsChild;
    m_HSliderExpand = allAreChildren && hasHorizontalRect && m_HorizontalScrollbarVisibility == ScrollbarVisibility::AutoHideAndExpandViewport;
    m_VSliderExpand = allAreChildren && hasVerticalRect && m_VerticalScrollbarVisibility == ScrollbarVisibility::AutoHideAndExpandViewport;
    m_HSliderHeight = hasHorizontalRect ? m_HorizontalScrollbarRect->get_rect().get_height() : 0.0f;
    m_VSliderWidth = hasVerticalRect ? m_VerticalScrollbarRect->get_rect().get_width() : 0.0f;
}

// ---- layout ----

void ScrollRect::SetLayoutHorizontal()
{
    const Ref<RectTransform> view = get_viewRect();
    const bool hasContent = ScrollRectHolds(m_Content.Get());
    // Starts by stretching the view over its whole parent, so that the need for bars is judged
    // with the full area available. Keeping the reduced size of an earlier pass could hold a bar
    // in place that is no longer needed.
    if (m_HSliderExpand || m_VSliderExpand)
    {
        view->set_anchorMin(Vector2(0.0f, 0.0f));
        view->set_anchorMax(Vector2(1.0f, 1.0f));
        view->set_sizeDelta(Vector2(0.0f, 0.0f));
        view->set_anchoredPosition(Vector2(0.0f, 0.0f));
        // The content's size may depend on the view's, so it is laid out now; the bounds measured
        // next would otherwise describe the old size.
        if (hasContent)
            LayoutRebuilder::ForceRebuildLayoutImmediate(m_Content.Get());
        RecomputeBounds();
    }
    if (m_VSliderExpand && get_vScrollingNeeded())
    {
        // With the anchors stretched, a negative size delta is the amount taken off the parent's
        // width: a bar 20 wide with a spacing of 4 gives -24. The narrower view can make wrapping
        // content taller, so the content is laid out and measured again before the horizontal bar
        // is considered.
        view->set_sizeDelta(Vector2(-(m_VSliderWidth + m_VerticalScrollbarSpacing), view->get_sizeDelta().y));
        if (hasContent)
            LayoutRebuilder::ForceRebuildLayoutImmediate(m_Content.Get());
        RecomputeBounds();
    }
    if (m_HSliderExpand && get_hScrollingNeeded())
    {
        view->set_sizeDelta(Vector2(view->get_sizeDelta().x, -(m_HSliderHeight + m_HorizontalScrollbarSpacing)));
        RecomputeBounds();
    }
    // The horizontal bar took height: the content may now need the vertical
    // bar after all.
    if (m_VSliderExpand && get_vScrollingNeeded() && view->get_sizeDelta().x == 0.0f && view->get_sizeDelta().y < 0.0f)
        view->set_sizeDelta(Vector2(-(m_VSliderWidth + m_VerticalScrollbarSpacing), view->get_sizeDelta().y));
}

// Runs after the horizontal pass, which has settled the view's size. The bars are fitted with the
// bounds already measured, and the boxes are then taken anew for the steps that follow.
void ScrollRect::SetLayoutVertical()
{
    UpdateScrollbarLayout();
    RecomputeBounds();
}

// Fits each bar along its own direction and leaves the corner free where the two would meet. The
// flags are crossed on purpose: the horizontal bar is shortened when the vertical one takes width
// from the view, and the other way round.
void ScrollRect::UpdateScrollbarLayout()
{
    if (m_VSliderExpand && ScrollRectHolds(m_HorizontalScrollbar.Get()) && ScrollRectHolds(m_HorizontalScrollbarRect.Get()))
    {
        RectTransform* bar = m_HorizontalScrollbarRect.Get();
        bar->set_anchorMin(Vector2(0.0f, bar->get_anchorMin().y));
        bar->set_anchorMax(Vector2(1.0f, bar->get_anchorMax().y));
        bar->set_anchoredPosition(Vector2(0.0f, bar->get_anchoredPosition().y));
        // A vertical bar 20 wide with a spacing of 4 makes the horizontal bar 24 shorter than the
        // parent; if the vertical bar is not needed, the horizontal one spans the full width.
        const float width = get_vScrollingNeeded() ? -(m_VSliderWidth + m_VerticalScrollbarSpacing) : 0.0f;
        bar->set_sizeDelta(Vector2(width, bar->get_sizeDelta().y));
    }
    if (m_HSliderExpand && ScrollRectHolds(m_VerticalScrollbar.Get()) && ScrollRectHolds(m_VerticalScrollbarRect.Get()))
    {
        RectTransform* bar = m_VerticalScrollbarRect.Get();
        bar->set_anchorMin(Vector2(bar->get_anchorMin().x, 0.0f));
        bar->set_anchorMax(Vector2(bar->get_anchorMax().x, 1.0f));
        bar->set_anchoredPosition(Vector2(bar->get_anchoredPosition().x, 0.0f));
        const float height = get_hScrollingNeeded() ? -(m_HSliderHeight + m_HorizontalScrollbarSpacing) : 0.0f;
        bar->set_sizeDelta(Vector2(bar->get_sizeDelta().x, height));
    }
}

// ---- rebuild and dirtying ----

void ScrollRect::Rebuild(CanvasUpdate executing)
{
    // The cached data must be ready before the layout passes read the expand flags and the bar
    // sizes.
    if (executing == CanvasUpdate::PreLayout)
        UpdateCachedData();
    // The sizes are final here, so the bars are set and the baseline is stored; without that,
    // LateUpdate would report the layout's own changes to listeners as scrolling. The zero offset
    // shows the handles at their normal size.
    if (executing == CanvasUpdate::PostLayout)
    {
        UpdateBounds();
        UpdateScrollbars(Vector2(0.0f, 0.0f));
        UpdatePrevData();
        m_HasRebuiltLayout = true;
    }
}

// Lets callers measure sizes before the first regular rebuild by forcing one. While a layout
// rebuild is under way it does nothing, as forcing another from inside it would re-enter the
// rebuild.
void ScrollRect::EnsureLayoutHasRebuilt()
{
    if (!m_HasRebuiltLayout && !CanvasUpdateRegistry::IsRebuildingLayout())
        Canvas::ForceUpdateCanvases();
}

// Asks for a new layout but leaves the cached bar data alone; SetDirtyCaching is for changes that
// affect that data.
void ScrollRect::SetDirty()
{
    if (!IsActive())
        return;
    LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform().Get());
}

// Registering the view itself brings a call to Rebuild, whose PreLayout stage refreshes the cached
// data; the mark alone asks for the layout passes.
void ScrollRect::SetDirtyCaching()
{
    if (!IsActive())
        return;
    CanvasUpdateRegistry::RegisterForLayoutRebuild(this);
    LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform().Get());
}

// Counts a view without content as inactive, which lets the input handlers use the content freely
// and keeps the dirtying methods quiet until there is something to scroll.
bool ScrollRect::IsActive()
{
    return UIBehaviour::IsActive() && ScrollRectHolds(m_Content.Get());
}

void ScrollRect::AddScrollbarListeners()
{
    if (ScrollRectHolds(m_HorizontalScrollbar.Get()))
        m_HorizontalScrollbar->get_onValueChanged()->AddListener(HorizontalListener(this).Get());
    if (ScrollRectHolds(m_VerticalScrollbar.Get()))
        m_VerticalScrollbar->get_onValueChanged()->AddListener(VerticalListener(this).Get());
}

void ScrollRect::RemoveScrollbarListeners()
{
    if (ScrollRectHolds(m_HorizontalScrollbar.Get()))
        m_HorizontalScrollbar->get_onValueChanged()->RemoveListener(HorizontalListener(this).Get());
    if (ScrollRectHolds(m_VerticalScrollbar.Get()))
        m_VerticalScrollbar->get_onValueChanged()->RemoveListener(VerticalListener(this).Get());
}

// The registration does not depend on IsActive, so Rebuild also runs for a view that has no
// content yet, whereas SetDirty would return early.
void ScrollRect::OnEnable()
{
    UIBehaviour::OnEnable();
    AddScrollbarListeners();
    CanvasUpdateRegistry::RegisterForLayoutRebuild(this);
    SetDirty();
}

// Undoes what enabling set up and forgets the motion, so a view switched on again starts at rest.
// Clearing m_HasRebuiltLayout makes the next measurement wait for a fresh layout.
void ScrollRect::OnDisable()
{
    CanvasUpdateRegistry::UnregisterFromRebuild(this);
    RemoveScrollbarListeners();
    m_Scrolling = false;
    m_HasRebuiltLayout = false;
    m_Velocity = Vector2(0.0f, 0.0f);
    // Marked directly because SetDirty does nothing once IsActive is false, and the surrounding
    // layout still has to learn that this view no longer takes part.
    LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform().Get());
    UIBehaviour::OnDisable();
}

void ScrollRect::OnRectTransformDimensionsChange()
{
    SetDirty();
}

// Registers the class with the managed runtime: its interfaces, fields, properties and methods
// under the names given as strings. A member renamed in C++ keeps its managed name unless the
// string is changed too.
void ScrollRect::Describe(managed::ClassBuilder<ScrollRect>& d)
{
    using namespace managed;
    // These two combinations separate virtual methods that are public from those open to derived
    // classes only, such as the enable and disable hooks.
    constexpr uint32_t kVirtual = kMethodPublic | kMethodVirtual;
    constexpr uint32_t kHook = kMethodFamily | kMethodVirtual;
    d.Name(kUINamespace, "ScrollRect", kUIAssembly)
        .Attribute<AddComponentMenu>("UI/Scroll Rect")
        .Implements<UIEvents::IInitializePotentialDragHandler>()
        .Implements<UIEvents::IBeginDragHandler>()
        .Implements<UIEvents::IEndDragHandler>()
        .Implements<UIEvents::IDragHandler>()
        .Implements<UIEvents::IScrollHandler>()
        .Implements<ICanvasElement>()
        .Implements<ILayoutElement>()
        .Implements<ILayoutGroup>();
    // The fields marked SerializeField are the settings and the event. Those registered after them
    // without the mark hold working state, which the view rebuilds or resets as it runs.
    d.Field("m_Content", &ScrollRect::m_Content, kFieldPrivate).SerializeField();
    d.Field("m_Horizontal", &ScrollRect::m_Horizontal, kFieldPrivate).SerializeField();
    d.Field("m_Vertical", &ScrollRect::m_Vertical, kFieldPrivate).SerializeField();
    d.Field("m_MovementType", &ScrollRect::m_MovementType, kFieldPrivate).SerializeField();
    d.Field("m_Elasticity", &ScrollRect::m_Elasticity, kFieldPrivate).SerializeField();
    d.Field("m_Inertia", &ScrollRect::m_Inertia, kFieldPrivate).SerializeField();
    d.Field("m_DecelerationRate", &ScrollRect::m_DecelerationRate, kFieldPrivate).SerializeField();
    d.Field("m_ScrollSensitivity", &ScrollRect::m_ScrollSensitivity, kFieldPrivate).SerializeField();
    d.Field("m_Viewport", &ScrollRect::m_Viewport, kFieldPrivate).SerializeField();
    d.Field("m_HorizontalScrollbar", &ScrollRect::m_HorizontalScrollbar, kFieldPrivate).SerializeField();
    d.Field("m_VerticalScrollbar", &ScrollRect::m_VerticalScrollbar, kFieldPrivate).SerializeField();
    d.Field("m_HorizontalScrollbarVisibility", &ScrollRect::m_HorizontalScrollbarVisibility, kFieldPrivate).SerializeField();
    d.Field("m_VerticalScrollbarVisibility", &ScrollRect::m_VerticalScrollbarVisibility, kFieldPrivate).SerializeField();
    d.Field("m_HorizontalScrollbarSpacing", &ScrollRect::m_HorizontalScrollbarSpacing, kFieldPrivate).SerializeField();
    d.Field("m_VerticalScrollbarSpacing", &ScrollRect::m_VerticalScrollbarSpacing, kFieldPrivate).SerializeField();
    d.Field("m_OnValueChanged", &ScrollRect::m_OnValueChanged, kFieldPrivate).SerializeField();
    d.Field("m_PointerStartLocalCursor", &ScrollRect::m_PointerStartLocalCursor, kFieldPrivate);
    d.Field("m_ContentStartPosition", &ScrollRect::m_ContentStartPosition, kFieldFamily);
    d.Field("m_ViewRect", &ScrollRect::m_ViewRect, kFieldPrivate | kFieldNotSerialized);
    d.Field("m_ContentBounds", &ScrollRect::m_ContentBounds, kFieldFamily);
    d.Field("m_ViewBounds", &ScrollRect::m_ViewBounds, kFieldPrivate);
    d.Field("m_Velocity", &ScrollRect::m_Velocity, kFieldPrivate);
    d.Field("m_Dragging", &ScrollRect::m_Dragging, kFieldPrivate);
    d.Field("m_Scrolling", &ScrollRect::m_Scrolling, kFieldPrivate);
    d.Field("m_PrevPosition", &ScrollRect::m_PrevPosition, kFieldPrivate);
    d.Field("m_PrevContentBounds", &ScrollRect::m_PrevContentBounds, kFieldPrivate);
    d.Field("m_PrevViewBounds", &ScrollRect::m_PrevViewBounds, kFieldPrivate);
    d.Field("m_HasRebuiltLayout", &ScrollRect::m_HasRebuiltLayout, kFieldPrivate | kFieldNotSerialized);
    d.Field("m_HSliderExpand", &ScrollRect::m_HSliderExpand, kFieldPrivate);
    d.Field("m_VSliderExpand", &ScrollRect::m_VSliderExpand, kFieldPrivate);
    d.Field("m_HSliderHeight", &ScrollRect::m_HSliderHeight, kFieldPrivate);
    d.Field("m_VSliderWidth", &ScrollRect::m_VSliderWidth, kFieldPrivate);
    d.Field("m_Rect", &ScrollRect::m_Rect, kFieldPrivate | kFieldNotSerialized);
    d.Field("m_HorizontalScrollbarRect", &ScrollRect::m_HorizontalScrollbarRect, kFieldPrivate);
    d.Field("m_VerticalScrollbarRect", &ScrollRect::m_VerticalScrollbarRect, kFieldPrivate);
    // Registered as init-only: the constructor creates the array once, and later measurements
    // overwrite its elements but not the reference.
    d.Field("m_Corners", &ScrollRect::m_Corners, kFieldPrivate | kFieldInitOnly);
    d.Property<&ScrollRect::get_content, &ScrollRect::set_content>("content");
    d.Property<&ScrollRect::get_horizontal, &ScrollRect::set_horizontal>("horizontal");
    d.Property<&ScrollRect::get_vertical, &ScrollRect::set_vertical>("vertical");
    d.Property<&ScrollRect::get_movementType, &ScrollRect::set_movementType>("movementType");
    d.Property<&ScrollRect::get_elasticity, &ScrollRect::set_elasticity>("elasticity");
    d.Property<&ScrollRect::get_inertia, &ScrollRect::set_inertia>("inertia");
    d.Property<&ScrollRect::get_decelerationRate, &ScrollRect::set_decelerationRate>("decelerationRate");
    d.Property<&ScrollRect::get_scrollSensitivity, &ScrollRect::set_scrollSensitivity>("scrollSensitivity");
    d.Property<&ScrollRect::get_viewport, &ScrollRect::set_viewport>("viewport");
    d.Property<&ScrollRect::get_horizontalScrollbar, &ScrollRect::set_horizontalScrollbar>("horizontalScrollbar");
    d.Property<&ScrollRect::get_verticalScrollbar, &ScrollRect::set_verticalScrollbar>("verticalScrollbar");
    d.Property<&ScrollRect::get_horizontalScrollbarVisibility, &ScrollRect::set_horizontalScrollbarVisibility>("horizontalScrollbarVisibility");
    d.Property<&ScrollRect::get_verticalScrollbarVisibility, &ScrollRect::set_verticalScrollbarVisibility>("verticalScrollbarVisibility");
    d.Property<&ScrollRect::get_horizontalScrollbarSpacing, &ScrollRect::set_horizontalScrollbarSpacing>("horizontalScrollbarSpacing");
    d.Property<&ScrollRect::get_verticalScrollbarSpacing, &ScrollRect::set_verticalScrollbarSpacing>("verticalScrollbarSpacing");
    d.Property<&ScrollRect::get_onValueChanged, &ScrollRect::set_onValueChanged>("onValueChanged");
    // Given a getter alone, so the property is read-only on the managed side.
    d.Property<&ScrollRect::get_viewRect>("viewRect", kMethodFamily);
    d.Property<&ScrollRect::get_velocity, &ScrollRect::set_velocity>("velocity");
    d.Property<&ScrollRect::get_rectTransform>("rectTransform", kMethodPrivate);
    d.Method<&ScrollRect::Rebuild>("Rebuild", kVirtual).Params({"executing"});
    d.Method<&ScrollRect::LayoutComplete>("LayoutComplete", kVirtual);
    d.Method<&ScrollRect::GraphicUpdateComplete>("GraphicUpdateComplete", kVirtual);
    d.Method<&ScrollRect::UpdateCachedData>("UpdateCachedData", kMethodPrivate);
    d.Method<&ScrollRect::OnEnable>("OnEnable", kHook);
    d.Method<&ScrollRect::OnDisable>("OnDisable", kHook);
    d.Method<&ScrollRect::IsActive>("IsActive", kVirtual);
    d.Method<&ScrollRect::EnsureLayoutHasRebuilt>("EnsureLayoutHasRebuilt", kMethodPrivate);
    d.Method<&ScrollRect::StopMovement>("StopMovement", kVirtual);
    d.Method<&ScrollRect::OnScroll>("OnScroll", kVirtual).Params({"data"});
    d.Method<&ScrollRect::OnInitializePotentialDrag>("OnInitializePotentialDrag", kVirtual).Params({"eventData"});
    d.Method<&ScrollRect::OnBeginDrag>("OnBeginDrag", kVirtual).Params({"eventData"});
    d.Method<&ScrollRect::OnEndDrag>("OnEndDrag", kVirtual).Params({"eventData"});
    d.Method<&ScrollRect::OnDrag>("OnDrag", kVirtual).Params({"eventData"});
    d.Method<&ScrollRect::SetContentAnchoredPosition>("SetContentAnchoredPosition", kHook).Params({"position"});
    d.Method<&ScrollRect::LateUpdate>("LateUpdate", kHook);
    d.Method<&ScrollRect::UpdatePrevData>("UpdatePrevData", kMethodFamily);
    d.Method<&ScrollRect::UpdateScrollbars>("UpdateScrollbars", kMethodPrivate).Params({"offset"});
    d.Property<&ScrollRect::get_normalizedPosition, &ScrollRect::set_normalizedPosition>("normalizedPosition");
    d.Property<&ScrollRect::get_horizontalNormalizedPosition, &ScrollRect::set_horizontalNormalizedPosition>("horizontalNormalizedPosition");
    d.Property<&ScrollRect::get_verticalNormalizedPosition, &ScrollRect::set_verticalNormalizedPosition>("verticalNormalizedPosition");
    d.Method<&ScrollRect::SetHorizontalNormalizedPosition>("SetHorizontalNormalizedPosition", kMethodPrivate).Params({"value"});
    d.Method<&ScrollRect::SetVerticalNormalizedPosition>("SetVerticalNormalizedPosition", kMethodPrivate).Params({"value"});
    d.Method<&ScrollRect::SetNormalizedPosition>("SetNormalizedPosition", kHook).Params({"value", "axis"});
    d.Method<&ScrollRect::RubberDelta>("RubberDelta", kMethodPrivate | kMethodStatic).Params({"overStretching", "viewSize"});
    d.Method<&ScrollRect::OnRectTransformDimensionsChange>("OnRectTransformDimensionsChange", kHook);
    d.Property<&ScrollRect::get_hScrollingNeeded>("hScrollingNeeded", kMethodPrivate);
    d.Property<&ScrollRect::get_vScrollingNeeded>("vScrollingNeeded", kMethodPrivate);
    d.Method<&ScrollRect::CalculateLayoutInputHorizontal>("CalculateLayoutInputHorizontal", kVirtual);
    d.Method<&ScrollRect::CalculateLayoutInputVertical>("CalculateLayoutInputVertical", kVirtual);
    d.Property<&ScrollRect::get_minWidth>("minWidth", kVirtual);
    d.Property<&ScrollRect::get_preferredWidth>("preferredWidth", kVirtual);
    d.Property<&ScrollRect::get_flexibleWidth>("flexibleWidth", kVirtual);
    d.Property<&ScrollRect::get_minHeight>("minHeight", kVirtual);
    d.Property<&ScrollRect::get_preferredHeight>("preferredHeight", kVirtual);
    d.Property<&ScrollRect::get_flexibleHeight>("flexibleHeight", kVirtual);
    d.Property<&ScrollRect::get_layoutPriority>("layoutPriority", kVirtual);
    d.Method<&ScrollRect::SetLayoutHorizontal>("SetLayoutHorizontal", kVirtual);
    d.Method<&ScrollRect::SetLayoutVertical>("SetLayoutVertical", kVirtual);
    d.Method<&ScrollRect::UpdateScrollbarVisibility>("UpdateScrollbarVisibility", kMethodPrivate);
    d.Method<&ScrollRect::UpdateScrollbarLayout>("UpdateScrollbarLayout", kMethodPrivate);
    d.Method<&ScrollRect::UpdateBounds>("UpdateBounds", kMethodFamily);
    d.Method<&ScrollRect::AdjustBounds>("AdjustBounds", kMethodFamily | kMethodStatic).Params({"viewBounds", "contentPivot", "contentSize", "contentPos"});
    d.Method<&ScrollRect::GetBounds>("GetBounds", kMethodPrivate);
    d.Method<&ScrollRect::CalculateOffset>("CalculateOffset", kMethodPrivate).Params({"delta"});
    d.Method<&ScrollRect::SetDirty>("SetDirty", kMethodFamily);
    d.Method<&ScrollRect::SetDirtyCaching>("SetDirtyCaching", kMethodFamily);
    d.Property<&ScrollRect::get_transform>("transform");
    d.Method<&ScrollRect::IsDestroyed>("IsDestroyed");
}
MANAGED_CLASS_DEFINE(ScrollRect)
} // namespace VeltoEngine::UI

// Defined outside the engine's namespace because ClassOf belongs to the managed namespace, and a
// specialization's member has to be defined in a scope that encloses it. That is why the names
// here are fully qualified.
void managed::ClassOf<VeltoEngine::UI::ScrollRect::MovementType>::Describe(ClassBuilder<VeltoEngine::UI::ScrollRect::MovementType>& d)
{
    d.Name(VeltoEngine::kUINamespace, "MovementType", VeltoEngine::kUIAssembly).NestedIn<VeltoEngine::UI::ScrollRect>().Defines(0, 2);
}
MANAGED_ENUM_DEFINE(VeltoEngine::UI::ScrollRect::MovementType)

void managed::ClassOf<VeltoEngine::UI::ScrollRect::ScrollbarVisibility>::Describe(ClassBuilder<VeltoEngine::UI::ScrollRect::ScrollbarVisibility>& d)
{
    d.Name(VeltoEngine::kUINamespace, "ScrollbarVisibility", VeltoEngine::kUIAssembly).NestedIn<VeltoEngine::UI::ScrollRect>().Defines(0, 2);
}
MANAGED_ENUM_DEFINE(VeltoEngine::UI::ScrollRect::ScrollbarVisibility)
