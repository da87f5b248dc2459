/*
 * Keeps a scroll position between 0 and 1, shows it by moving the anchors of a handle inside its
 * parent, and changes it from pointer input. Drags go from the event handlers through UpdateDrag
 * into Set, which stores the value, redraws and raises the event. A press beside the handle starts
 * a coroutine that pages towards the press point for as long as a shared flag stays true; a drag
 * or a release clears that flag. The handle's parent is cached, so UpdateCachedReferences has to
 * run before UpdateVisuals or a drag can have any effect. The Describe functions at the end
 * register the types with the managed runtime.
 */
#include "ScriptingApi/UI/Scrollbar.h"

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Mathf.h"
#include "ScriptingApi/Core/ScriptAttributes.h"
#include "ScriptingApi/UI/DisplayPointerUtility.h"
#include "ScriptingApi/UI/SetPropertyUtility.h"
#include "ScriptingApi/UI/UI.h"
#include "ScriptingApi/UIModule/RectTransformUtility.h"

namespace VeltoEngine::UI
{
namespace
{
using managed::Ref;

// Tests references with the engine's own object-to-bool conversion. Callers may pass null:
// m_ContainerRect is null whenever no usable handle parent was found.
bool ScrollbarIsLive(VeltoEngine::Object* object)
{
    return VeltoEngine::Object::op_Implicit(object);
}
} // namespace

void ScrollEvent::Describe(managed::ClassBuilder<ScrollEvent>& d)
{
    d.Name(kUINamespace, "ScrollEvent", kUIAssembly).NestedIn<Scrollbar>().Serializable();
}
MANAGED_CLASS_DEFINE(ScrollEvent)

Scrollbar::Scrollbar() : m_OnValueChanged(managed::New<ScrollEvent>()) {}

Ref<Transform> Scrollbar::get_transform()
{
    return managed::As<Transform>(Component::get_transform().Get());
}

Scrollbar::Axis Scrollbar::get_axis() const
{
    return m_Direction == Direction::LeftToRight || m_Direction == Direction::RightToLeft ? Axis::Horizontal : Axis::Vertical;
}

void Scrollbar::set_handleRect(RectTransform* value)
{
    if (!SetPropertyUtility::SetClass(m_HandleRect, value))
        return;
    // The cached container belongs to the old handle, so it is refreshed first; UpdateVisuals
    // returns early or works against the wrong parent otherwise.
    UpdateCachedReferences();
    UpdateVisuals();
}

void Scrollbar::set_direction(Direction value)
{
    if (SetPropertyUtility::SetStruct(m_Direction, value))
        UpdateVisuals();
}

// Reads the value snapped to the steps, while m_Value keeps the unsnapped number. With 5 steps
// there are 4 intervals, so 0.3 becomes Round(1.2) / 4 = 0.25. A step count of 1 or less means
// continuous, which also keeps the divisor from being zero.
float Scrollbar::get_value()
{
    if (m_NumberOfSteps <= 1)
        return m_Value;
    const float steps = static_cast<float>(m_NumberOfSteps - 1);
    return Mathf::Round(m_Value * steps) / steps;
}

void Scrollbar::set_size(float value)
{
    if (SetPropertyUtility::SetStruct(m_Size, Mathf::Clamp01(value)))
        UpdateVisuals();
}

void Scrollbar::set_numberOfSteps(int32_t value)
{
    if (!SetPropertyUtility::SetStruct(m_NumberOfSteps, value))
        return;
    // The raw value is passed in again so that the new step count takes effect. If m_Value is 0.3
    // and the count becomes 5, the snapped value 0.25 differs from 0.3 and listeners are told.
    Set(m_Value, true);
    // Needed because Set can return before redrawing. Going from 5 steps to 1 with m_Value at 0.3,
    // Set finds 0.3 unchanged, yet the handle still stands at 0.25.
    UpdateVisuals();
}

// Stores the clamped input, then redraws and notifies if the snapped result differs from the
// previous raw value. The store happens before the comparison, so m_Value takes the new input even
// when the method returns early: with 5 steps, going from 0.25 to 0.3 leaves m_Value at 0.3 but
// raises no event.
void Scrollbar::Set(float input, bool sendCallback)
{
    const float currentValue = m_Value;
    // Dragging past an end yields inputs outside the range, such as -0.1 or 1.2; they end up as 0
    // and 1.
    m_Value = Mathf::Clamp01(input);
    if (currentValue == get_value())
        return;
    UpdateVisuals();
    if (sendCallback)
    {
        UISystemProfilerApi::AddMarker(managed::String::Create("Scrollbar.onValueChanged").Get(), this);
        // Listeners receive the snapped value, not the raw m_Value.
        m_OnValueChanged->Invoke(get_value());
    }
}

void Scrollbar::SetDirection(Direction direction, bool includeRectLayouts)
{
    selectable_detail::SetDirection(*this, direction, includeRectLayouts);
}

// Caches the RectTransform of the handle's parent, the area in which the handle travels. Without a
// live handle or a parent the cache is cleared, which turns UpdateVisuals and the drag handlers
// into no-ops.
void Scrollbar::UpdateCachedReferences()
{
    if (ScrollbarIsLive(m_HandleRect.Get()) && m_HandleRect->get_parent())
        m_ContainerRect = m_HandleRect->get_parent()->GetComponent<RectTransform>();
    else
        m_ContainerRect = nullptr;
}

// Places the handle by anchors, as fractions of the container, so it needs no pixel sizes. The
// free travel is 1 - m_Size: with value 0.25 and size 0.2 the movement is 0.25 * 0.8 = 0.2, giving
// anchors 0.2 to 0.4, or 0.6 to 0.8 when reversed.
void Scrollbar::UpdateVisuals()
{
    if (!ScrollbarIsLive(m_ContainerRect.Get()))
        return;
    // The axis doubles as the vector component index, so Horizontal has to stay 0 and Vertical 1.
    const int32_t k = static_cast<int32_t>(get_axis());
    // The component across the scroll axis keeps 0 and 1, which stretches the handle's anchors
    // over the container's full width or height.
    Vector2 anchorMin(0.0f, 0.0f);
    Vector2 anchorMax(1.0f, 1.0f);
    const float movement = get_value() * (1.0f - m_Size);
    if (get_reverseValue())
    {
        anchorMin.set_Item(k, 1.0f - movement - m_Size);
        anchorMax.set_Item(k, 1.0f - movement);
    }
    else
    {
        anchorMin.set_Item(k, movement);
        anchorMax.set_Item(k, movement + m_Size);
    }
    m_HandleRect->set_anchorMin(anchorMin);
    m_HandleRect->set_anchorMax(anchorMax);
}

bool Scrollbar::MayDrag(UIEvents::PointerEventData* eventData)
{
    return IsActive() && IsInteractable() && eventData->button == UIEvents::PointerEventData::InputButton::Left;
}

// Converts the pointer position into a value: finds where the handle's lower corner should be
// within the container and divides that by the free travel. If the pointer position cannot be
// resolved, the value stays as it was.
void Scrollbar::UpdateDrag(UIEvents::PointerEventData* eventData)
{
    if (eventData->button != UIEvents::PointerEventData::InputButton::Left || !ScrollbarIsLive(m_ContainerRect.Get()))
        return;
    Vector2 position;
    if (!DisplayPointerUtility::GetRelativePointerPositionForDrag(eventData, position))
        return;
    Vector2 localCursor;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(m_ContainerRect.Get(), position, eventData->get_pressEventCamera().Get(),
                                                                   localCursor))
        return;
    const Rect container = m_ContainerRect->get_rect();
    // Rect size minus sizeDelta is the part of the handle spanned by its anchors. A handle 60 long
    // with a sizeDelta of 20 spans 40, and that span is what the value positions.
    const Vector2 handleSpan = Vector2::op_Subtraction(m_HandleRect->get_rect().get_size(), m_HandleRect->get_sizeDelta());
    // Removing the grab offset gives the handle's centre, removing the container's position makes
    // it relative to the container's corner, and removing half the span gives the handle's lower
    // corner.
    const Vector2 handleCorner = Vector2::op_Subtraction(
        Vector2::op_Subtraction(Vector2::op_Subtraction(localCursor, m_Offset), container.get_position()), Vector2(handleSpan.x * 0.5f, handleSpan.y * 0.5f));
    const float parentSize = get_axis() == Axis::Horizontal ? container.get_width() : container.get_height();
    const float remainingSize = parentSize * (1.0f - m_Size);
    // A handle as large as its container has no travel; returning here also avoids dividing by
    // zero below.
    if (remainingSize <= 0.0f)
        return;
    // A container 200 wide with size 0.25 leaves 150 of travel, so a corner at 30 gives 0.2 from
    // left to right and 1 - 0.2 = 0.8 from right to left.
    switch (m_Direction)
    {
    case Direction::LeftToRight:
        Set(handleCorner.x / remainingSize, true);
        break;
    case Direction::RightToLeft:
        Set(1.0f - handleCorner.x / remainingSize, true);
        break;
    case Direction::BottomToTop:
        Set(handleCorner.y / remainingSize, true);
        break;
    case Direction::TopToBottom:
        Set(1.0f - handleCorner.y / remainingSize, true);
        break;
    }
}

void Scrollbar::OnBeginDrag(UIEvents::PointerEventData* eventData)
{
    // Cleared before the checks, so paging ends even if the drag itself is refused.
    isPointerDownAndNotDragging = false;
    if (!MayDrag(eventData) || !ScrollbarIsLive(m_ContainerRect.Get()))
        return;
    // Stays zero when the press missed the handle, in which case the drag centres the handle on
    // the pointer. Otherwise the distance from the handle's centre to the grab point is kept, so
    // the handle does not jump.
    m_Offset = Vector2(0.0f, 0.0f);
    const Vector2 pressed = eventData->pointerPressRaycast.screenPosition;
    if (RectTransformUtility::RectangleContainsScreenPoint(m_HandleRect.Get(), pressed, eventData->get_enterEventCamera().Get()))
    {
        Vector2 localMousePos;
        if (RectTransformUtility::ScreenPointToLocalPointInRectangle(m_HandleRect.Get(), pressed, eventData->get_pressEventCamera().Get(), localMousePos))
            m_Offset = Vector2::op_Subtraction(localMousePos, m_HandleRect->get_rect().get_center());
    }
}

void Scrollbar::OnDrag(UIEvents::PointerEventData* eventData)
{
    if (!MayDrag(eventData) || !ScrollbarIsLive(m_ContainerRect.Get()))
        return;
    UpdateDrag(eventData);
}

void Scrollbar::OnInitializePotentialDrag(UIEvents::PointerEventData* eventData)
{
    // Lets a drag begin without the pointer first having to travel the event system's threshold
    // distance.
    eventData->useDragThreshold = false;
}

void Scrollbar::OnPointerDown(UIEvents::PointerEventData* eventData)
{
    if (!MayDrag(eventData))
        return;
    Selectable::OnPointerDown(eventData);
    // Must be set before the coroutine starts, because ClickRepeat tests it before its first step.
    isPointerDownAndNotDragging = true;
    m_PointerDownRepeat = StartCoroutine(ClickRepeat(eventData).Get());
}

// Moves the value by one handle size per frame until the flag is cleared. It tests the press
// position, not the current pointer position, so the handle stops once it covers the pressed
// point, while the loop keeps waiting for the release or a drag.
Ref<managed::IEnumerator> Scrollbar::ClickRepeat(UIEvents::PointerEventData* eventData)
{
    // Holds a reference in the coroutine's frame, since the raw parameter alone would not keep the
    // event data alive between frames.
    const Ref<UIEvents::PointerEventData> pointer(eventData);
    while (isPointerDownAndNotDragging)
    {
        const Vector2 pressed = pointer->pointerPressRaycast.screenPosition;
        if (!RectTransformUtility::RectangleContainsScreenPoint(m_HandleRect.Get(), pressed, pointer->get_enterEventCamera().Get()))
        {
            Vector2 localMousePos;
            if (RectTransformUtility::ScreenPointToLocalPointInRectangle(m_HandleRect.Get(), pressed, pointer->get_pressEventCamera().Get(),
                                                                          localMousePos))
            {
                // Local coordinates are measured from the handle's pivot, so for a press outside
                // the handle the sign tells on which side it lies.
                const float axisCoordinate = get_axis() == Axis::Horizontal ? localMousePos.x : localMousePos.y;
                // The handle moves towards the press point.
                const bool towardsLower = axisCoordinate < 0.0f;
                // A press on the lower side lowers the value in a normal direction and raises it
                // in a reversed one. With value 0.5 and size 0.2, that gives 0.3 or 0.7.
                if (towardsLower != get_reverseValue())
                    set_value(get_value() - m_Size);
                else
                    set_value(get_value() + m_Size);
            }
        }
        co_yield managed::New<WaitForEndOfFrame>();
    }
    if (m_PointerDownRepeat)
    {
        StopCoroutineByHandle(m_PointerDownRepeat.Get());
        m_PointerDownRepeat = nullptr;
    }
}

void Scrollbar::OnPointerUp(UIEvents::PointerEventData* eventData)
{
    Selectable::OnPointerUp(eventData);
    // The coroutine is not stopped here; it sees the cleared flag when it next resumes and then
    // drops its own handle.
    isPointerDownAndNotDragging = false;
}

void Scrollbar::OnMove(UIEvents::AxisEventData* eventData)
{
    selectable_detail::MoveAlongAxis(*this, eventData);
}

// For an axis that the shared helper reports as kept, the four finders return an empty reference,
// so navigation is offered no neighbour there. Left and right ask about the horizontal axis, up
// and down about the vertical one.
Ref<Selectable> Scrollbar::FindSelectableOnLeft()
{
    return selectable_detail::KeepsMovesAlong(*this, Axis::Horizontal) ? Ref<Selectable>() : Selectable::FindSelectableOnLeft();
}

Ref<Selectable> Scrollbar::FindSelectableOnRight()
{
    return selectable_detail::KeepsMovesAlong(*this, Axis::Horizontal) ? Ref<Selectable>() : Selectable::FindSelectableOnRight();
}

Ref<Selectable> Scrollbar::FindSelectableOnUp()
{
    return selectable_detail::KeepsMovesAlong(*this, Axis::Vertical) ? Ref<Selectable>() : Selectable::FindSelectableOnUp();
}

Ref<Selectable> Scrollbar::FindSelectableOnDown()
{
    return selectable_detail::KeepsMovesAlong(*this, Axis::Vertical) ? Ref<Selectable>() : Selectable::FindSelectableOnDown();
}

void Scrollbar::OnEnable()
{
    Selectable::OnEnable();
    UpdateCachedReferences();
    // Normalises the stored value without telling listeners, as enabling is not a user change. Set
    // returns early for an unchanged value, hence the separate redraw after it.
    Set(m_Value, false);
    UpdateVisuals();
}

void Scrollbar::OnDisable()
{
    Selectable::OnDisable();
}

void Scrollbar::OnRectTransformDimensionsChange()
{
    Selectable::OnRectTransformDimensionsChange();
    // An inactive scrollbar skips the redraw; OnEnable does it later.
    if (IsActive())
        UpdateVisuals();
}

// Registers the fields, properties and methods under the names the managed side uses. The Params
// lists follow the order of the C++ parameters, so a signature change has to be repeated here.
void Scrollbar::Describe(managed::ClassBuilder<Scrollbar>& d)
{
    using namespace managed;
    constexpr uint32_t kVirtual = kMethodPublic | kMethodVirtual;
    // Family is the managed counterpart of protected, used here for the lifecycle overrides.
    constexpr uint32_t kHook = kMethodFamily | kMethodVirtual;
    d.Name(kUINamespace, "Scrollbar", kUIAssembly)
        .Attribute<AddComponentMenu>("UI/Scrollbar")
        .Implements<UIEvents::IBeginDragHandler>()
        .Implements<UIEvents::IDragHandler>()
        .Implements<UIEvents::IInitializePotentialDragHandler>()
        .Implements<ICanvasElement>();
    d.Field("m_HandleRect", &Scrollbar::m_HandleRect, kFieldPrivate).SerializeField();
    d.Field("m_Direction", &Scrollbar::m_Direction, kFieldPrivate).SerializeField();
    d.Field("m_Value", &Scrollbar::m_Value, kFieldPrivate).SerializeField();
    d.Field("m_Size", &Scrollbar::m_Size, kFieldPrivate).SerializeField();
    d.Field("m_NumberOfSteps", &Scrollbar::m_NumberOfSteps, kFieldPrivate).SerializeField();
    d.Field("m_OnValueChanged", &Scrollbar::m_OnValueChanged, kFieldPrivate).SerializeField();
    // These four are runtime state and are not marked for serialization; OnEnable rebuilds the
    // container reference from the serialized handle.
    d.Field("m_ContainerRect", &Scrollbar::m_ContainerRect, kFieldPrivate);
    d.Field("m_Offset", &Scrollbar::m_Offset, kFieldPrivate);
    d.Field("m_PointerDownRepeat", &Scrollbar::m_PointerDownRepeat, kFieldPrivate);
    d.Field("isPointerDownAndNotDragging", &Scrollbar::isPointerDownAndNotDragging, kFieldPrivate);
    d.Property<&Scrollbar::get_handleRect, &Scrollbar::set_handleRect>("handleRect");
    d.Property<&Scrollbar::get_direction, &Scrollbar::set_direction>("direction");
    d.Property<&Scrollbar::get_value, &Scrollbar::set_value>("value");
    d.Property<&Scrollbar::get_size, &Scrollbar::set_size>("size");
    d.Property<&Scrollbar::get_numberOfSteps, &Scrollbar::set_numberOfSteps>("numberOfSteps");
    d.Property<&Scrollbar::get_onValueChanged, &Scrollbar::set_onValueChanged>("onValueChanged");
    d.Property<&Scrollbar::get_stepSize>("stepSize", kMethodPrivate);
    d.Property<&Scrollbar::get_axis>("axis", kMethodPrivate);
    d.Property<&Scrollbar::get_reverseValue>("reverseValue", kMethodPrivate);
    d.Method<&Scrollbar::Set>("Set", kMethodFamily | kMethodVirtual).Params({"input", "sendCallback"});
    d.Method<&Scrollbar::SetDirection>("SetDirection").Params({"direction", "includeRectLayouts"});
    d.Method<&Scrollbar::OnBeginDrag>("OnBeginDrag", kVirtual).Params({"eventData"});
    d.Method<&Scrollbar::OnDrag>("OnDrag", kVirtual).Params({"eventData"});
    d.Method<&Scrollbar::OnInitializePotentialDrag>("OnInitializePotentialDrag", kVirtual).Params({"eventData"});
    d.Method<&Scrollbar::OnPointerDown>("OnPointerDown", kVirtual).Params({"eventData"});
    d.Method<&Scrollbar::OnPointerUp>("OnPointerUp", kVirtual).Params({"eventData"});
    d.Method<&Scrollbar::OnMove>("OnMove", kVirtual).Params({"eventData"});
    d.Method<&Scrollbar::FindSelectableOnLeft>("FindSelectableOnLeft", kVirtual);
    d.Method<&Scrollbar::FindSelectableOnRight>("FindSelectableOnRight", kVirtual);
    d.Method<&Scrollbar::FindSelectableOnUp>("FindSelectableOnUp", kVirtual);
    d.Method<&Scrollbar::FindSelectableOnDown>("FindSelectableOnDown", kVirtual);
    d.Method<&Scrollbar::Rebuild>("Rebuild", kVirtual).Params({"executing"});
    d.Method<&Scrollbar::LayoutComplete>("LayoutComplete", kVirtual);
    d.Method<&Scrollbar::GraphicUpdateComplete>("GraphicUpdateComplete", kVirtual);
    d.Property<&Scrollbar::get_transform>("transform");
    d.Method<&Scrollbar::IsDestroyed>("IsDestroyed");
    d.Method<&Scrollbar::ClickRepeat>("ClickRepeat", kMethodFamily).Params({"eventData"});
    d.Method<&Scrollbar::UpdateCachedReferences>("UpdateCachedReferences", kMethodPrivate);
    d.Method<&Scrollbar::UpdateVisuals>("UpdateVisuals", kMethodPrivate);
    d.Method<&Scrollbar::UpdateDrag>("UpdateDrag", kMethodPrivate).Params({"eventData"});
    d.Method<&Scrollbar::MayDrag>("MayDrag", kMethodPrivate).Params({"eventData"});
    d.Method<&Scrollbar::OnEnable>("OnEnable", kHook);
    d.Method<&Scrollbar::OnDisable>("OnDisable", kHook);
    d.Method<&Scrollbar::OnRectTransformDimensionsChange>("OnRectTransformDimensionsChange", kHook);
}
MANAGED_CLASS_DEFINE(Scrollbar)
} // namespace VeltoEngine::UI

// Stands outside VeltoEngine::UI because a member of a managed specialization can only be defined
// in a namespace that encloses it.
void managed::ClassOf<VeltoEngine::UI::Scrollbar::Direction>::Describe(ClassBuilder<VeltoEngine::UI::Scrollbar::Direction>& d)
{
    d.Name(VeltoEngine::kUINamespace, "Direction", VeltoEngine::kUIAssembly).NestedIn<VeltoEngine::UI::Scrollbar>().Defines(0, 3);
}
MANAGED_ENUM_DEFINE(VeltoEngine::UI::Scrollbar::Direction)

void managed::ClassOf<VeltoEngine::UI::Scrollbar::Axis>::Describe(ClassBuilder<VeltoEngine::UI::Scrollbar::Axis>& d)
{
    d.Name(VeltoEngine::kUINamespace, "Axis", VeltoEngine::kUIAssembly).NestedIn<VeltoEngine::UI::Scrollbar>().Defines(0, 1);
}
MANAGED_ENUM_DEFINE(VeltoEngine::UI::Scrollbar::Axis)
