#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Events.h"
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/UI/CanvasUpdateRegistry.h"
#include "ScriptingApi/UI/Events/EventInterfaces.h"
#include "ScriptingApi/UI/Events/UIBehaviour.h"
#include "ScriptingApi/UI/Layout.h"
#include "ScriptingApi/UI/Scrollbar.h"

// The scroll view: moves a content rect inside a viewport rect by dragging,
// the scroll wheel and scrollbars, unrestricted, elastic (a rubber band
// springing back by smooth damping) or clamped, with inertia after a drag
// and scrollbars that can hide themselves and widen the viewport. All
// movement is measured with bounds in the viewport's local space, on the
// engine's unscaled frame time. Main thread only.
namespace VeltoEngine::UI
{
class ScrollRect : public UIEvents::UIBehaviour,
                   public UIEvents::IInitializePotentialDragHandler,
                   public UIEvents::IBeginDragHandler,
                   public UIEvents::IEndDragHandler,
                   public UIEvents::IDragHandler,
                   public UIEvents::IScrollHandler,
                   public ICanvasElement,
                   public ILayoutElement,
                   public ILayoutGroup
{
    MANAGED_CLASS(ScrollRect, UIEvents::UIBehaviour)

public:
    enum class MovementType : int32_t
    {
        Unrestricted = 0,
        Elastic = 1,
        Clamped = 2,
    };
    enum class ScrollbarVisibility : int32_t
    {
        Permanent = 0,
        AutoHide = 1,
        AutoHideAndExpandViewport = 2,
    };

    class ScrollRectEvent final : public Events::VeltoEvent<Vector2>
    {
        MANAGED_CLASS(ScrollRectEvent, Events::VeltoEvent<Vector2>)
    };

    ScrollRect();

    managed::Ref<RectTransform> get_content() const { return m_Content; }
    void set_content(RectTransform* value) { m_Content = managed::Ref<RectTransform>(value); }
    bool get_horizontal() const { return m_Horizontal; }
    void set_horizontal(bool value) { m_Horizontal = value; }
    bool get_vertical() const { return m_Vertical; }
    void set_vertical(bool value) { m_Vertical = value; }
    MovementType get_movementType() const { return m_MovementType; }
    void set_movementType(MovementType value) { m_MovementType = value; }
    float get_elasticity() const { return m_Elasticity; }
    void set_elasticity(float value) { m_Elasticity = value; }
    bool get_inertia() const { return m_Inertia; }
    void set_inertia(bool value) { m_Inertia = value; }
    float get_decelerationRate() const { return m_DecelerationRate; }
    void set_decelerationRate(float value) { m_DecelerationRate = value; }
    float get_scrollSensitivity() const { return m_ScrollSensitivity; }
    void set_scrollSensitivity(float value) { m_ScrollSensitivity = value; }
    managed::Ref<RectTransform> get_viewport() const { return m_Viewport; }
    void set_viewport(RectTransform* value);
    managed::Ref<Scrollbar> get_horizontalScrollbar() const { return m_HorizontalScrollbar; }
    // Moves this view's listener from the old scrollbar to the new one.
    void set_horizontalScrollbar(Scrollbar* value);
    managed::Ref<Scrollbar> get_verticalScrollbar() const { return m_VerticalScrollbar; }
    void set_verticalScrollbar(Scrollbar* value);
    ScrollbarVisibility get_horizontalScrollbarVisibility() const { return m_HorizontalScrollbarVisibility; }
    void set_horizontalScrollbarVisibility(ScrollbarVisibility value);
    ScrollbarVisibility get_verticalScrollbarVisibility() const { return m_VerticalScrollbarVisibility; }
    void set_verticalScrollbarVisibility(ScrollbarVisibility value);
    float get_horizontalScrollbarSpacing() const { return m_HorizontalScrollbarSpacing; }
    void set_horizontalScrollbarSpacing(float value);
    float get_verticalScrollbarSpacing() const { return m_VerticalScrollbarSpacing; }
    void set_verticalScrollbarSpacing(float value);
    managed::Ref<ScrollRectEvent> get_onValueChanged() const { return m_OnValueChanged; }
    void set_onValueChanged(ScrollRectEvent* value) { m_OnValueChanged = managed::Ref<ScrollRectEvent>(value); }
    Vector2 get_velocity() const { return m_Velocity; }
    void set_velocity(Vector2 value) { m_Velocity = value; }

    // 0 puts the content's left (bottom) edge at the view's; content that
    // fits answers 1 when the view starts past the content, else 0.
    Vector2 get_normalizedPosition();
    void set_normalizedPosition(Vector2 value);
    float get_horizontalNormalizedPosition();
    void set_horizontalNormalizedPosition(float value) { SetNormalizedPosition(value, 0); }
    float get_verticalNormalizedPosition();
    void set_verticalNormalizedPosition(float value) { SetNormalizedPosition(value, 1); }
    // The scrollbars' listeners.
    void SetHorizontalNormalizedPosition(float value) { SetNormalizedPosition(value, 0); }
    void SetVerticalNormalizedPosition(float value) { SetNormalizedPosition(value, 1); }

    void Rebuild(CanvasUpdate executing) override;
    void LayoutComplete() override {}
    void GraphicUpdateComplete() override {}
    virtual void StopMovement() { m_Velocity = Vector2(0.0f, 0.0f); }
    void OnScroll(UIEvents::PointerEventData* data) override;
    void OnInitializePotentialDrag(UIEvents::PointerEventData* eventData) override;
    void OnBeginDrag(UIEvents::PointerEventData* eventData) override;
    void OnEndDrag(UIEvents::PointerEventData* eventData) override;
    void OnDrag(UIEvents::PointerEventData* eventData) override;
    // Writes the position when it differs from the current one, each axis
    // kept where scrolling along it is off.
    virtual void SetContentAnchoredPosition(Vector2 position);
    // The engine's "LateUpdate" message: the spring back, inertia, clamping,
    // the velocity of a drag, then the scrollbars and the event when
    // anything moved.
    virtual void LateUpdate();
    // Moves the content so that the axis reads the value; moves of 0.01 or
    // less are dropped, which absorbs the scrollbars' echo.
    virtual void SetNormalizedPosition(float value, int32_t axis);

    void CalculateLayoutInputHorizontal() override {}
    void CalculateLayoutInputVertical() override {}
    float get_minWidth() override { return -1.0f; }
    float get_preferredWidth() override { return -1.0f; }
    float get_flexibleWidth() override { return -1.0f; }
    float get_minHeight() override { return -1.0f; }
    float get_preferredHeight() override { return -1.0f; }
    float get_flexibleHeight() override { return -1.0f; }
    int32_t get_layoutPriority() override { return -1; }
    // Expands the viewport over the space of scrollbars that are not needed.
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;

    managed::Ref<Transform> get_transform() override;
    bool IsDestroyed() override { return UIBehaviour::IsDestroyed(); }
    // Also needs a content rect.
    bool IsActive() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnRectTransformDimensionsChange() override;

    // The view rect: the viewport, else this object's own rect transform (a
    // transform that is not one raises System.InvalidCastException).
    managed::Ref<RectTransform> get_viewRect();
    void UpdateBounds();
    // The content's corners in view space, boxed; zero without content.
    Bounds GetBounds();
    // Grows content smaller than the view to the view's size, away from its
    // pivot.
    static void AdjustBounds(Bounds viewBounds, Vector2 contentPivot, Vector3& contentSize, Vector3& contentPos);
    // What must be added to a content moved by delta to cover the view
    // again; zero when unrestricted.
    Vector2 CalculateOffset(Vector2 delta);
    // The rubber band's give for an over-stretch o in a view of size s:
    // approaches s as |o| grows.
    static float RubberDelta(float overStretching, float viewSize);
    void UpdateScrollbars(Vector2 offset);
    void UpdatePrevData();
    void UpdateScrollbarVisibility();
    void UpdateScrollbarLayout();
    void UpdateCachedData();
    void EnsureLayoutHasRebuilt();
    void SetDirty();
    void SetDirtyCaching();
    bool get_hScrollingNeeded();
    bool get_vScrollingNeeded();
    managed::Ref<RectTransform> get_rectTransform();

    managed::Ref<RectTransform> m_Content;
    bool m_Horizontal = true;
    bool m_Vertical = true;
    MovementType m_MovementType = MovementType::Elastic;
    float m_Elasticity = 0.1f;
    bool m_Inertia = true;
    float m_DecelerationRate = 0.135f;
    float m_ScrollSensitivity = 1.0f;
    managed::Ref<RectTransform> m_Viewport;
    managed::Ref<Scrollbar> m_HorizontalScrollbar;
    managed::Ref<Scrollbar> m_VerticalScrollbar;
    ScrollbarVisibility m_HorizontalScrollbarVisibility = ScrollbarVisibility::Permanent;
    ScrollbarVisibility m_VerticalScrollbarVisibility = ScrollbarVisibility::Permanent;
    float m_HorizontalScrollbarSpacing = 0.0f;
    float m_VerticalScrollbarSpacing = 0.0f;
    managed::Ref<ScrollRectEvent> m_OnValueChanged;

    Vector2 m_PointerStartLocalCursor{};
    Vector2 m_ContentStartPosition{};
    managed::Ref<RectTransform> m_ViewRect;
    Bounds m_ContentBounds{};
    Bounds m_ViewBounds{};
    Vector2 m_Velocity{};
    bool m_Dragging = false;
    bool m_Scrolling = false;
    Vector2 m_PrevPosition{};
    Bounds m_PrevContentBounds{};
    Bounds m_PrevViewBounds{};
    bool m_HasRebuiltLayout = false;
    bool m_HSliderExpand = false;
    bool m_VSliderExpand = false;
    float m_HSliderHeight = 0.0f;
    float m_VSliderWidth = 0.0f;
    managed::Ref<RectTransform> m_Rect;
    managed::Ref<RectTransform> m_HorizontalScrollbarRect;
    managed::Ref<RectTransform> m_VerticalScrollbarRect;
    managed::Ref<managed::Array<Vector3>> m_Corners;

private:
    // The view and content bounds of the moment, without the adjustment.
    void RecomputeBounds();
    void AddScrollbarListeners();
    void RemoveScrollbarListeners();
};
} // namespace VeltoEngine::UI

MANAGED_ENUM(VeltoEngine::UI::ScrollRect::MovementType)
MANAGED_ENUM(VeltoEngine::UI::ScrollRect::ScrollbarVisibility)
