/*
 * Holds one raw float with its two bounds and a whole-number flag, and derives both the axis and
 * the reversal from a single stored direction. Property writes go through the virtual Set with the
 * callback flag on, while callers of Set choose that flag themselves. The same object also takes
 * pointer and move events and registers as a canvas element, though its canvas-element callbacks
 * do no work.
 */
#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Events.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/UI/CanvasUpdateRegistry.h"
#include "ScriptingApi/UI/Selectable.h"

// A value between a minimum and a maximum (whole numbers when asked), shown by
// the anchors of a fill rect and a handle rect along one axis, set by pointer
// presses, drags and moves along that axis.
namespace VeltoEngine::UI
{
// A forward declaration is enough here, since the class keeps only a reference to the image.
class Image;

class SliderEvent final : public Events::VeltoEvent<float>
{
    MANAGED_CLASS(SliderEvent, Events::VeltoEvent<float>)
};

class Slider : public Selectable, public UIEvents::IDragHandler, public UIEvents::IInitializePotentialDragHandler, public ICanvasElement
{
    MANAGED_CLASS(Slider, Selectable)

public:
    // The numbers are spelled out, so reordering the names cannot change a stored direction. The
    // horizontal pair is 0 and 1, the vertical pair 2 and 3.
    enum class Direction : int32_t
    {
        LeftToRight = 0,
        RightToLeft = 1,
        BottomToTop = 2,
        TopToBottom = 3,
    };
    enum class Axis : int32_t
    {
        Horizontal = 0,
        Vertical = 1,
    };

    Slider();

    managed::Ref<RectTransform> get_fillRect() const { return m_FillRect; }
    void set_fillRect(RectTransform* value);
    managed::Ref<RectTransform> get_handleRect() const { return m_HandleRect; }
    void set_handleRect(RectTransform* value);
    Direction get_direction() const { return m_Direction; }
    void set_direction(Direction value);
    float get_minValue() const { return m_MinValue; }
    void set_minValue(float value);
    float get_maxValue() const { return m_MaxValue; }
    void set_maxValue(float value);
    bool get_wholeNumbers() const { return m_WholeNumbers; }
    void set_wholeNumbers(bool value);
    // In slot order.
    virtual float get_value();
    // Calls the virtual Set, so an override of Set also sees writes made through this property.
    virtual void set_value(float value) { Set(value, true); }
    // 0 when the bounds are (nearly) equal.
    float get_normalizedValue();
    void set_normalizedValue(float value);
    managed::Ref<SliderEvent> get_onValueChanged() const { return m_OnValueChanged; }
    // Replaces the whole event object; listeners added to the former one are not carried over.
    void set_onValueChanged(SliderEvent* value) { m_OnValueChanged = managed::Ref<SliderEvent>(value); }
    // One tenth of the range, or exactly 1 for whole numbers whatever the bounds. Bounds of -5 and
    // 15 give 2; the sign follows maximum minus minimum.
    float get_stepSize() { return m_WholeNumbers ? 1.0f : (m_MaxValue - m_MinValue) * 0.1f; }
    Axis get_axis() const;
    // True for one direction on each axis, so it has to be read together with get_axis to know the
    // full direction.
    bool get_reverseValue() const { return m_Direction == Direction::RightToLeft || m_Direction == Direction::TopToBottom; }

    // Stores the direction; with the flag also flips this object's layout
    // to match.
    void SetDirection(Direction direction, bool includeRectLayouts);

    virtual void Set(float input, bool sendCallback);
    void OnDrag(UIEvents::PointerEventData* eventData) override;
    void OnInitializePotentialDrag(UIEvents::PointerEventData* eventData) override;
    // The three canvas-element callbacks are empty: no rebuild phase changes anything in this
    // control.
    void Rebuild(CanvasUpdate) override {}
    void LayoutComplete() override {}
    void GraphicUpdateComplete() override {}
    managed::Ref<Transform> get_transform() override;
    // The qualified name matters: an unqualified call would find this override again and recurse
    // without end.
    bool IsDestroyed() override { return UIBehaviour::IsDestroyed(); }

    void OnPointerDown(UIEvents::PointerEventData* eventData) override;
    void OnMove(UIEvents::AxisEventData* eventData) override;
    managed::Ref<Selectable> FindSelectableOnLeft() override;
    managed::Ref<Selectable> FindSelectableOnRight() override;
    managed::Ref<Selectable> FindSelectableOnUp() override;
    managed::Ref<Selectable> FindSelectableOnDown() override;

    void OnEnable() override;
    void OnDisable() override;
    void OnDidApplyAnimationProperties() override;
    void OnRectTransformDimensionsChange() override;

    managed::Ref<RectTransform> m_FillRect;
    managed::Ref<RectTransform> m_HandleRect;
    Direction m_Direction = Direction::LeftToRight;
    // With the default bounds of 0 and 1, the raw and the normalized value are the same number.
    float m_MinValue = 0.0f;
    float m_MaxValue = 1.0f;
    bool m_WholeNumbers = false;
    float m_Value = 0.0f;
    managed::Ref<SliderEvent> m_OnValueChanged;
    managed::Ref<Image> m_FillImage;
    managed::Ref<Transform> m_FillTransform;
    managed::Ref<RectTransform> m_FillContainerRect;
    managed::Ref<Transform> m_HandleTransform;
    managed::Ref<RectTransform> m_HandleContainerRect;
    Vector2 m_Offset{};

private:
    void UpdateCachedReferences();
    // Clamped, then rounded to nearest (ties to even) for whole numbers.
    float ClampValue(float input);
    void UpdateVisuals();
    void UpdateDrag(UIEvents::PointerEventData* eventData, Camera* cam);
    bool MayDrag(UIEvents::PointerEventData* eventData);
};
} // namespace VeltoEngine::UI

// The nested enums are named in full because these lines stand outside the namespace.
MANAGED_ENUM(VeltoEngine::UI::Slider::Direction)
MANAGED_ENUM(VeltoEngine::UI::Slider::Axis)
