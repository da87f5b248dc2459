#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Coroutine.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/Events.h"
#include "ScriptingApi/Core/ScriptBehaviours.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/UI/CanvasUpdateRegistry.h"
#include "ScriptingApi/UI/Selectable.h"

// A handle of `size` (a fraction of its track) at a position from 0 to 1,
// snapped to a number of steps when asked; dragged by the handle, paged by a
// press on the track once per rendered frame, stepped by moves along its axis.
namespace VeltoEngine::UI
{
class ScrollEvent final : public Events::VeltoEvent<float>
{
    MANAGED_CLASS(ScrollEvent, Events::VeltoEvent<float>)
};

class Scrollbar : public Selectable,
                  public UIEvents::IBeginDragHandler,
                  public UIEvents::IDragHandler,
                  public UIEvents::IInitializePotentialDragHandler,
                  public ICanvasElement
{
    MANAGED_CLASS(Scrollbar, Selectable)

public:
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

    Scrollbar();

    managed::Ref<RectTransform> get_handleRect() const { return m_HandleRect; }
    void set_handleRect(RectTransform* value);
    Direction get_direction() const { return m_Direction; }
    void set_direction(Direction value);
    // Snapped to the steps (ties to even) when there are two or more.
    float get_value();
    void set_value(float value) { Set(value, true); }
    float get_size() const { return m_Size; }
    // Stored clamped to 0..1.
    void set_size(float value);
    int32_t get_numberOfSteps() const { return m_NumberOfSteps; }
    void set_numberOfSteps(int32_t value);
    managed::Ref<ScrollEvent> get_onValueChanged() const { return m_OnValueChanged; }
    void set_onValueChanged(ScrollEvent* value) { m_OnValueChanged = managed::Ref<ScrollEvent>(value); }
    float get_stepSize() const { return m_NumberOfSteps > 1 ? 1.0f / static_cast<float>(m_NumberOfSteps - 1) : 0.1f; }
    Axis get_axis() const;
    bool get_reverseValue() const { return m_Direction == Direction::RightToLeft || m_Direction == Direction::TopToBottom; }

    // Stores the input clamped; raises when the previous stored value differs
    // from the new snapped one.
    virtual void Set(float input, bool sendCallback);
    void SetDirection(Direction direction, bool includeRectLayouts);

    void OnBeginDrag(UIEvents::PointerEventData* eventData) override;
    void OnDrag(UIEvents::PointerEventData* eventData) override;
    void OnInitializePotentialDrag(UIEvents::PointerEventData* eventData) override;
    void OnPointerDown(UIEvents::PointerEventData* eventData) override;
    void OnPointerUp(UIEvents::PointerEventData* eventData) override;
    void OnMove(UIEvents::AxisEventData* eventData) override;
    managed::Ref<Selectable> FindSelectableOnLeft() override;
    managed::Ref<Selectable> FindSelectableOnRight() override;
    managed::Ref<Selectable> FindSelectableOnUp() override;
    managed::Ref<Selectable> FindSelectableOnDown() override;
    void Rebuild(CanvasUpdate) override {}
    void LayoutComplete() override {}
    void GraphicUpdateComplete() override {}
    managed::Ref<Transform> get_transform() override;
    bool IsDestroyed() override { return UIBehaviour::IsDestroyed(); }

    void OnEnable() override;
    void OnDisable() override;
    void OnRectTransformDimensionsChange() override;

    managed::Ref<RectTransform> m_HandleRect;
    Direction m_Direction = Direction::LeftToRight;
    float m_Value = 0.0f;
    float m_Size = 0.2f;
    int32_t m_NumberOfSteps = 0;
    managed::Ref<ScrollEvent> m_OnValueChanged;
    managed::Ref<RectTransform> m_ContainerRect;
    Vector2 m_Offset{};
    managed::Ref<VeltoEngine::Coroutine> m_PointerDownRepeat;
    bool isPointerDownAndNotDragging = false;

protected:
    // Pages towards the press point once per rendered frame while the
    // pointer is down and not dragging.
    managed::Ref<managed::IEnumerator> ClickRepeat(UIEvents::PointerEventData* eventData);

private:
    void UpdateCachedReferences();
    void UpdateVisuals();
    void UpdateDrag(UIEvents::PointerEventData* eventData);
    bool MayDrag(UIEvents::PointerEventData* eventData);
};
} // namespace VeltoEngine::UI

MANAGED_ENUM(VeltoEngine::UI::Scrollbar::Direction)
MANAGED_ENUM(VeltoEngine::UI::Scrollbar::Axis)
