/*
 * Turns a number within a range into the position of a fill and a handle, and turns pointer drags,
 * directional moves and animation back into that number. Changes made in code and by input are
 * clamped, compared with the stored value, drawn and only then announced to listeners. Drawing
 * works through anchors inside the parents of the fill and the handle, so those cached parents
 * must be refreshed before drawing whenever either rect changes. Animation writes the fields
 * directly and skips that path, so its hook works out the old position from what is still drawn.
 * The end of the file describes the class and its enums to the managed runtime.
 */
#include "ScriptingApi/UI/Slider.h"

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Mathf.h"
#include "ScriptingApi/Core/ScriptAttributes.h"
#include "ScriptingApi/UI/DisplayPointerUtility.h"
#include "ScriptingApi/UI/Image.h"
#include "ScriptingApi/UI/SetPropertyUtility.h"
#include "ScriptingApi/UI/UI.h"
#include "ScriptingApi/UIModule/RectTransformUtility.h"

namespace VeltoEngine::UI
{
namespace
{
using managed::Ref;

// Goes through the engine object's own truth conversion rather than a bare pointer test, so the
// answer follows engine-object rules.
bool SliderIsLive(VeltoEngine::Object* object)
{
    return VeltoEngine::Object::op_Implicit(object);
}

// The rect transform of a transform's parent; none without a parent.
Ref<RectTransform> ParentRectOf(Transform* transform)
{
    Ref<Transform> parent = transform->get_parent();
    return parent ? parent->GetComponent<RectTransform>() : Ref<RectTransform>();
}
} // namespace

void SliderEvent::Describe(managed::ClassBuilder<SliderEvent>& d)
{
    // Serializable because the slider keeps an instance of this event in a serialized field.
    d.Name(kUINamespace, "SliderEvent", kUIAssembly).NestedIn<Slider>().Serializable();
}
MANAGED_CLASS_DEFINE(SliderEvent)

Slider::Slider() : m_OnValueChanged(managed::New<SliderEvent>()) {}

Ref<Transform> Slider::get_transform()
{
    return managed::As<Transform>(Component::get_transform().Get());
}

// The result cast to an integer is also used as a vector component index, so the enum's numbering
// has to keep matching x and y.
Slider::Axis Slider::get_axis() const
{
    return m_Direction == Direction::LeftToRight || m_Direction == Direction::RightToLeft ? Axis::Horizontal : Axis::Vertical;
}

// The cached container must be refreshed first, because drawing writes through it. A rect that is
// the slider's own transform does not stay assigned: the refresh clears it again.
void Slider::set_fillRect(RectTransform* value)
{
    if (!SetPropertyUtility::SetClass(m_FillRect, value))
        return;
    UpdateCachedReferences();
    UpdateVisuals();
}

void Slider::set_handleRect(RectTransform* value)
{
    if (!SetPropertyUtility::SetClass(m_HandleRect, value))
        return;
    UpdateCachedReferences();
    UpdateVisuals();
}

// Only the drawing changes; the value stays as it is and listeners are not called.
void Slider::set_direction(Direction value)
{
    if (SetPropertyUtility::SetStruct(m_Direction, value))
        UpdateVisuals();
}

// The stored value is clamped again under the new bound, and listeners hear of it if it moves:
// with a value of 2, raising the minimum to 5 makes it 5.
void Slider::set_minValue(float value)
{
    if (!SetPropertyUtility::SetStruct(m_MinValue, value))
        return;
    Set(m_Value, true);
    // Set returns early when the value still fits, yet its relative position has moved: 5 in 0..10
    // is drawn at 0.5, but in 4..10 at about 0.17. Hence the unconditional redraw.
    UpdateVisuals();
}

void Slider::set_maxValue(float value)
{
    if (!SetPropertyUtility::SetStruct(m_MaxValue, value))
        return;
    Set(m_Value, true);
    UpdateVisuals();
}

// Turning this on rounds the stored value at once, 2.6 becoming 3 with a callback; turning it off
// does not bring the fraction back.
void Slider::set_wholeNumbers(bool value)
{
    if (!SetPropertyUtility::SetStruct(m_WholeNumbers, value))
        return;
    Set(m_Value, true);
    UpdateVisuals();
}

// Rounds on reading too, since the field can be written without passing through ClampValue, as
// animation does.
float Slider::get_value()
{
    return m_WholeNumbers ? Mathf::Round(m_Value) : m_Value;
}

// A range of practically no width answers 0 instead of dividing by its width. Otherwise 15 in
// 10..20 gives 0.5.
float Slider::get_normalizedValue()
{
    if (Mathf::Approximately(m_MinValue, m_MaxValue))
        return 0.0f;
    return Mathf::InverseLerp(m_MinValue, m_MaxValue, get_value());
}

// Maps a fraction of the range to a value, so 0.25 over 10..50 asks for 20.
void Slider::set_normalizedValue(float value)
{
    set_value(Mathf::Lerp(m_MinValue, m_MaxValue, value));
}

float Slider::ClampValue(float input)
{
    const float newValue = Mathf::Clamp(input, m_MinValue, m_MaxValue);
    return m_WholeNumbers ? Mathf::Round(newValue) : newValue;
}

// The comparison is made after clamping, so pushing against an end does nothing: at 10 in 0..10, a
// request for 11 clamps back to 10 and returns with no redraw and no callback.
void Slider::Set(float input, bool sendCallback)
{
    const float newValue = ClampValue(input);
    if (m_Value == newValue)
        return;
    // Stored before drawing, which reads the field, and drawn before the callback, so that
    // listeners find the slider already up to date.
    m_Value = newValue;
    UpdateVisuals();
    if (sendCallback)
    {
        UISystemProfilerApi::AddMarker(managed::String::Create("Slider.onValueChanged").Get(), this);
        m_OnValueChanged->Invoke(newValue);
    }
}

void Slider::SetDirection(Direction direction, bool includeRectLayouts)
{
    selectable_detail::SetDirection(*this, direction, includeRectLayouts);
}

// Rebuilds what the drawing and dragging code relies on. A missing rect, or the slider's own, also
// clears its container, and a null container is how the other methods know to leave that part
// alone. Refusing the slider's own rect keeps UpdateVisuals from overwriting the anchors that
// place the whole control.
void Slider::UpdateCachedReferences()
{
    Ref<Transform> own = get_transform();
    if (SliderIsLive(m_FillRect.Get()) && m_FillRect.Get() != own.Get())
    {
        m_FillTransform = Ref<Transform>(m_FillRect.Get());
        m_FillImage = m_FillRect->GetComponent<Image>();
        if (m_FillTransform->get_parent())
            m_FillContainerRect = ParentRectOf(m_FillTransform.Get());
    }
    else
    {
        m_FillRect = nullptr;
        m_FillContainerRect = nullptr;
        m_FillImage = nullptr;
    }
    if (SliderIsLive(m_HandleRect.Get()) && m_HandleRect.Get() != own.Get())
    {
        m_HandleTransform = Ref<Transform>(m_HandleRect.Get());
        if (m_HandleTransform->get_parent())
            m_HandleContainerRect = ParentRectOf(m_HandleTransform.Get());
    }
    else
    {
        m_HandleRect = nullptr;
        m_HandleContainerRect = nullptr;
    }
}

void Slider::UpdateVisuals()
{
    const int32_t k = static_cast<int32_t>(get_axis());
    const float n = get_normalizedValue();
    if (SliderIsLive(m_FillContainerRect.Get()))
    {
        Vector2 anchorMin(0.0f, 0.0f);
        Vector2 anchorMax(1.0f, 1.0f);
        // A filled image shows the value through its fill amount, so its anchors stay at the full
        // container; narrowing them as well would apply the value twice.
        if (SliderIsLive(m_FillImage.Get()) && m_FillImage->get_type() == Image::ImageType::Filled)
            m_FillImage->set_fillAmount(n);
        else if (get_reverseValue())
            anchorMin.set_Item(k, 1.0f - n);
        else
            anchorMax.set_Item(k, n);
        m_FillRect->set_anchorMin(anchorMin);
        m_FillRect->set_anchorMax(anchorMax);
    }
    if (SliderIsLive(m_HandleContainerRect.Get()))
    {
        Vector2 anchorMin(0.0f, 0.0f);
        Vector2 anchorMax(1.0f, 1.0f);
        // Both anchors share one point along the axis and span the container across it, so the
        // handle keeps its own length while it travels.
        const float at = get_reverseValue() ? 1.0f - n : n;
        anchorMin.set_Item(k, at);
        anchorMax.set_Item(k, at);
        m_HandleRect->set_anchorMin(anchorMin);
        m_HandleRect->set_anchorMax(anchorMax);
    }
}

bool Slider::MayDrag(UIEvents::PointerEventData* eventData)
{
    return IsActive() && IsInteractable() && eventData->button == UIEvents::PointerEventData::InputButton::Left;
}

// Converts the pointer to a fraction of the container's length along the axis. Each early return
// leaves the value untouched.
void Slider::UpdateDrag(UIEvents::PointerEventData* eventData, Camera* cam)
{
    const int32_t k = static_cast<int32_t>(get_axis());
    Ref<RectTransform> clickRect = m_HandleContainerRect ? m_HandleContainerRect : m_FillContainerRect;
    if (!SliderIsLive(clickRect.Get()))
        return;
    const Rect rect = clickRect->get_rect();
    // A container with no length along the axis has no positions to choose from and would make the
    // division below meaningless.
    if (rect.get_size().get_Item(k) <= 0.0f)
        return;
    Vector2 position;
    if (!DisplayPointerUtility::GetRelativePointerPositionForDrag(eventData, position))
        return;
    Vector2 localCursor;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(clickRect.Get(), position, cam, localCursor))
        return;
    // Moves the origin from the container's pivot to the corner where its rect starts, so that the
    // fraction runs from 0.
    localCursor = Vector2::op_Subtraction(localCursor, rect.get_position());
    // With a container 200 long starting at -100, a cursor at 20 lies 120 along it; a grab offset
    // of 10 leaves 110, hence 0.55, or 0.45 when reversed.
    const float t = Mathf::Clamp01(Vector2::op_Subtraction(localCursor, m_Offset).get_Item(k) / rect.get_size().get_Item(k));
    set_normalizedValue(get_reverseValue() ? 1.0f - t : t);
}

// Pressing the handle only grabs it, while pressing anywhere else on the control moves the value
// to the pointer at once.
void Slider::OnPointerDown(UIEvents::PointerEventData* eventData)
{
    if (!MayDrag(eventData))
        return;
    Selectable::OnPointerDown(eventData);
    // Drops the offset of an earlier grab, which would otherwise shift a press made beside the
    // handle.
    m_Offset = Vector2(0.0f, 0.0f);
    const Vector2 pressed = eventData->pointerPressRaycast.screenPosition;
    if (SliderIsLive(m_HandleContainerRect.Get()) &&
        RectTransformUtility::RectangleContainsScreenPoint(m_HandleRect.Get(), pressed, eventData->get_enterEventCamera().Get()))
    {
        Vector2 localMousePos;
        // Remembers where on the handle the grab took place, so that the first drag does not make
        // it jump to centre on the pointer.
        if (RectTransformUtility::ScreenPointToLocalPointInRectangle(m_HandleRect.Get(), pressed, eventData->get_pressEventCamera().Get(), localMousePos))
            m_Offset = localMousePos;
    }
    else
    {
        UpdateDrag(eventData, eventData->get_pressEventCamera().Get());
    }
}

// Checked again on each drag event, since the slider may be disabled or made non-interactable
// after the press.
void Slider::OnDrag(UIEvents::PointerEventData* eventData)
{
    if (!MayDrag(eventData))
        return;
    UpdateDrag(eventData, eventData->get_pressEventCamera().Get());
}

void Slider::OnInitializePotentialDrag(UIEvents::PointerEventData* eventData)
{
    eventData->useDragThreshold = false;
}

// Works together with the four Find overrides: an empty answer along the slider's axis means the
// move steps the value. With a step of 1, moving right from 5 gives 6, or 4 on a reversed slider.
void Slider::OnMove(UIEvents::AxisEventData* eventData)
{
    selectable_detail::MoveAlongAxis(*this, eventData);
}

// Empty under automatic navigation on a horizontal slider, which keeps left and right for the
// value. In other modes the base search decides, and a neighbour it finds takes the move instead
// of the value.
Ref<Selectable> Slider::FindSelectableOnLeft()
{
    return selectable_detail::KeepsMovesAlong(*this, Axis::Horizontal) ? Ref<Selectable>() : Selectable::FindSelectableOnLeft();
}

Ref<Selectable> Slider::FindSelectableOnRight()
{
    return selectable_detail::KeepsMovesAlong(*this, Axis::Horizontal) ? Ref<Selectable>() : Selectable::FindSelectableOnRight();
}

// The same rule for a vertical slider; a horizontal one still navigates up and down.
Ref<Selectable> Slider::FindSelectableOnUp()
{
    return selectable_detail::KeepsMovesAlong(*this, Axis::Vertical) ? Ref<Selectable>() : Selectable::FindSelectableOnUp();
}

Ref<Selectable> Slider::FindSelectableOnDown()
{
    return selectable_detail::KeepsMovesAlong(*this, Axis::Vertical) ? Ref<Selectable>() : Selectable::FindSelectableOnDown();
}

// The cached references are not serialized, so they are rebuilt before anything is drawn.
void Slider::OnEnable()
{
    Selectable::OnEnable();
    UpdateCachedReferences();
    // Brings a loaded value into range without telling listeners, as enabling is not a user
    // change. The redraw after it is still needed, because Set skips drawing when the value
    // already fits.
    Set(m_Value, false);
    UpdateVisuals();
}

void Slider::OnDisable()
{
    Selectable::OnDisable();
}

// Animation has already overwritten the value here, so Set could not notice the change. The
// previous position is read back from the drawn parts: a fill anchored at 0.3 with an animated
// value of 7 in 0..10 compares 0.3 with 0.7 and calls listeners with 7.
void Slider::OnDidApplyAnimationProperties()
{
    const int32_t k = static_cast<int32_t>(get_axis());
    m_Value = ClampValue(m_Value);
    // With neither container live there is nothing drawn to compare with, so this stands and no
    // callback follows.
    float oldNormalizedValue = get_normalizedValue();
    if (SliderIsLive(m_FillContainerRect.Get()))
    {
        if (SliderIsLive(m_FillImage.Get()) && m_FillImage->get_type() == Image::ImageType::Filled)
            oldNormalizedValue = m_FillImage->get_fillAmount();
        else
            oldNormalizedValue = get_reverseValue() ? 1.0f - m_FillRect->get_anchorMin().get_Item(k) : m_FillRect->get_anchorMax().get_Item(k);
    }
    else if (SliderIsLive(m_HandleContainerRect.Get()))
    {
        oldNormalizedValue = get_reverseValue() ? 1.0f - m_HandleRect->get_anchorMin().get_Item(k) : m_HandleRect->get_anchorMin().get_Item(k);
    }
    // Must come after the anchors and fill amount have been read, since it overwrites them.
    UpdateVisuals();
    if (oldNormalizedValue != get_normalizedValue())
    {
        UISystemProfilerApi::AddMarker(managed::String::Create("Slider.onValueChanged").Get(), this);
        m_OnValueChanged->Invoke(m_Value);
    }
}

void Slider::OnRectTransformDimensionsChange()
{
    Selectable::OnRectTransformDimensionsChange();
    if (IsActive())
        UpdateVisuals();
}

void Slider::Describe(managed::ClassBuilder<Slider>& d)
{
    using namespace managed;
    constexpr uint32_t kVirtual = kMethodPublic | kMethodVirtual;
    // Family access is the metadata term for protected: these hooks are open to subclasses but not
    // to other managed callers.
    constexpr uint32_t kHook = kMethodFamily | kMethodVirtual;
    d.Name(kUINamespace, "Slider", kUIAssembly)
        .Attribute<AddComponentMenu>("UI/Slider")
        .Implements<UIEvents::IDragHandler>()
        .Implements<UIEvents::IInitializePotentialDragHandler>()
        .Implements<ICanvasElement>();
    // The serialized fields hold the slider's saved state under these names, so renaming one here
    // cuts it off from data already saved.
    d.Field("m_FillRect", &Slider::m_FillRect, kFieldPrivate).SerializeField();
    d.Field("m_HandleRect", &Slider::m_HandleRect, kFieldPrivate).SerializeField();
    d.Field("m_Direction", &Slider::m_Direction, kFieldPrivate).SerializeField();
    d.Field("m_MinValue", &Slider::m_MinValue, kFieldPrivate).SerializeField();
    d.Field("m_MaxValue", &Slider::m_MaxValue, kFieldPrivate).SerializeField();
    d.Field("m_WholeNumbers", &Slider::m_WholeNumbers, kFieldPrivate).SerializeField();
    d.Field("m_Value", &Slider::m_Value, kFieldFamily).SerializeField();
    d.Field("m_OnValueChanged", &Slider::m_OnValueChanged, kFieldPrivate).SerializeField();
    // Working state, left unserialized: the references come from UpdateCachedReferences and the
    // offset from the next press.
    d.Field("m_FillImage", &Slider::m_FillImage, kFieldPrivate);
    d.Field("m_FillTransform", &Slider::m_FillTransform, kFieldPrivate);
    d.Field("m_FillContainerRect", &Slider::m_FillContainerRect, kFieldPrivate);
    d.Field("m_HandleTransform", &Slider::m_HandleTransform, kFieldPrivate);
    d.Field("m_HandleContainerRect", &Slider::m_HandleContainerRect, kFieldPrivate);
    d.Field("m_Offset", &Slider::m_Offset, kFieldPrivate);
    d.Property<&Slider::get_fillRect, &Slider::set_fillRect>("fillRect");
    d.Property<&Slider::get_handleRect, &Slider::set_handleRect>("handleRect");
    d.Property<&Slider::get_direction, &Slider::set_direction>("direction");
    d.Property<&Slider::get_minValue, &Slider::set_minValue>("minValue");
    d.Property<&Slider::get_maxValue, &Slider::set_maxValue>("maxValue");
    d.Property<&Slider::get_wholeNumbers, &Slider::set_wholeNumbers>("wholeNumbers");
    d.Property<&Slider::get_value, &Slider::set_value>("value", kVirtual);
    d.Property<&Slider::get_normalizedValue, &Slider::set_normalizedValue>("normalizedValue");
    d.Property<&Slider::get_onValueChanged, &Slider::set_onValueChanged>("onValueChanged");
    d.Property<&Slider::get_stepSize>("stepSize", kMethodFamily);
    // Private to managed callers, although the selectable_detail templates call both getters from
    // C++.
    d.Property<&Slider::get_axis>("axis", kMethodPrivate);
    d.Property<&Slider::get_reverseValue>("reverseValue", kMethodPrivate);
    d.Method<&Slider::Set>("Set", kMethodFamily | kMethodVirtual).Params({"input", "sendCallback"});
    d.Method<&Slider::SetDirection>("SetDirection").Params({"direction", "includeRectLayouts"});
    d.Method<&Slider::OnDrag>("OnDrag", kVirtual).Params({"eventData"});
    d.Method<&Slider::OnInitializePotentialDrag>("OnInitializePotentialDrag", kVirtual).Params({"eventData"});
    d.Method<&Slider::Rebuild>("Rebuild", kVirtual).Params({"executing"});
    d.Method<&Slider::LayoutComplete>("LayoutComplete", kVirtual);
    d.Method<&Slider::GraphicUpdateComplete>("GraphicUpdateComplete", kVirtual);
    d.Property<&Slider::get_transform>("transform");
    d.Method<&Slider::IsDestroyed>("IsDestroyed");
    d.Method<&Slider::OnPointerDown>("OnPointerDown", kVirtual).Params({"eventData"});
    d.Method<&Slider::OnMove>("OnMove", kVirtual).Params({"eventData"});
    d.Method<&Slider::FindSelectableOnLeft>("FindSelectableOnLeft", kVirtual);
    d.Method<&Slider::FindSelectableOnRight>("FindSelectableOnRight", kVirtual);
    d.Method<&Slider::FindSelectableOnUp>("FindSelectableOnUp", kVirtual);
    d.Method<&Slider::FindSelectableOnDown>("FindSelectableOnDown", kVirtual);
    d.Method<&Slider::UpdateCachedReferences>("UpdateCachedReferences", kMethodPrivate);
    d.Method<&Slider::ClampValue>("ClampValue", kMethodPrivate).Params({"input"});
    d.Method<&Slider::UpdateVisuals>("UpdateVisuals", kMethodPrivate);
    d.Method<&Slider::UpdateDrag>("UpdateDrag", kMethodPrivate).Params({"eventData", "cam"});
    d.Method<&Slider::MayDrag>("MayDrag", kMethodPrivate).Params({"eventData"});
    d.Method<&Slider::OnEnable>("OnEnable", kHook);
    d.Method<&Slider::OnDisable>("OnDisable", kHook);
    d.Method<&Slider::OnDidApplyAnimationProperties>("OnDidApplyAnimationProperties", kHook);
    d.Method<&Slider::OnRectTransformDimensionsChange>("OnRectTransformDimensionsChange", kHook);
}
MANAGED_CLASS_DEFINE(Slider)
} // namespace VeltoEngine::UI

void managed::ClassOf<VeltoEngine::UI::Slider::Direction>::Describe(ClassBuilder<VeltoEngine::UI::Slider::Direction>& d)
{
    d.Name(VeltoEngine::kUINamespace, "Direction", VeltoEngine::kUIAssembly).NestedIn<VeltoEngine::UI::Slider>().Defines(0, 3);
}
MANAGED_ENUM_DEFINE(VeltoEngine::UI::Slider::Direction)

void managed::ClassOf<VeltoEngine::UI::Slider::Axis>::Describe(ClassBuilder<VeltoEngine::UI::Slider::Axis>& d)
{
    d.Name(VeltoEngine::kUINamespace, "Axis", VeltoEngine::kUIAssembly).NestedIn<VeltoEngine::UI::Slider>().Defines(0, 1);
}
MANAGED_ENUM_DEFINE(VeltoEngine::UI::Slider::Axis)
