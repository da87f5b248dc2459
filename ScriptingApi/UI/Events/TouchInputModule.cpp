/*
 * Turns touches into pointer events for the UI, with the left mouse button standing in for a
 * finger where the input source reports no touch support. UpdateModule records the mouse position,
 * ShouldActivateModule judges from it or from the touch count, and Process takes the fake or the
 * real path. Both paths pass the same m_InputPointerEvent to the helpers in input_module_detail,
 * and UpdateModule uses it to end a drag when the focus is lost.
 */
#include "ScriptingApi/UI/Events/TouchInputModule.h"

#include "Host/ManagedRuntime/Describe.h"
#include "ScriptingApi/Core/ScriptAttributes.h"
#include "ScriptingApi/UI/Events/EventSystem.h"
#include "ScriptingApi/UI/Events/StandaloneInputModule.h"
#include "ScriptingApi/UI/Events/UIAssembly.h"

namespace VeltoEngine::UIEvents
{
bool TouchInputModule::UseFakeInput()
{
    // Asked anew on each call and not cached, so a change in what the input source reports takes
    // effect at the next call.
    return !get_input()->get_touchSupported();
}

void TouchInputModule::UpdateModule()
{
    // The event system is tested before its focus is read through it. There is no return here, so
    // the mouse position is still recorded without focus.
    if (Object::op_Implicit(m_EventSystem.Get()) && !m_EventSystem->get_isFocused())
        input_module_detail::EndDragAndClear(m_InputPointerEvent);
    // The old position must be saved before the new one is read; the other way round both would be
    // equal and no movement would ever be seen.
    m_LastMousePosition = m_MousePosition;
    m_MousePosition = get_input()->get_mousePosition();
}

bool TouchInputModule::IsModuleSupported()
{
    // A mouse alone is not enough: without touch support the module counts as supported only when
    // it is forced.
    return m_ForceModuleActive || get_input()->get_touchSupported();
}

bool TouchInputModule::ShouldActivateModule()
{
    // The base class can refuse even a forced module, as its answer comes before the flag.
    if (!BaseInputModule::ShouldActivateModule())
        return false;
    if (m_ForceModuleActive)
        return true;
    managed::Ref<BaseInput> source = get_input();
    if (UseFakeInput())
    {
        // The squared length is enough to detect movement: from (10, 10) to (13, 14) it is 9 + 16
        // = 25, and 0 for a mouse at rest. Both positions come from UpdateModule.
        const Vector2 moved = Vector2::op_Subtraction(m_MousePosition, m_LastMousePosition);
        return source->GetMouseButtonDown(0) || Vector2::Dot(moved, moved) > 0.0f;
    }
    return source->get_touchCount() > 0;
}

void TouchInputModule::DeactivateModule()
{
    BaseInputModule::DeactivateModule();
    ClearSelection();
}

void TouchInputModule::Process()
{
    if (UseFakeInput())
        FakeTouches();
    else
        ProcessTouchEvents();
}

void TouchInputModule::FakeTouches()
{
    managed::Ref<MouseState> mouseData = GetMousePointerEventData();
    managed::Ref<MouseButtonEventData> left = mouseData->GetButtonState(PointerEventData::InputButton::Left)->m_EventData;
    // A bare pointer; left keeps the event data alive while this method uses it.
    PointerEventData* data = left->buttonData.Get();
    // A touch has not moved on the frame it begins.
    if (left->PressedThisFrame())
        data->delta = Vector2{};
    // The press is handled before any move or drag, so those work on pointer data that already
    // knows about it.
    input_module_detail::ProcessPress(*this, data, left->PressedThisFrame(), left->ReleasedThisFrame(), true, m_InputPointerEvent);
    // With the button up there is no finger on the screen, so mouse movement then causes neither a
    // move nor a drag.
    if (get_input()->GetMouseButton(0))
    {
        ProcessMove(data);
        ProcessDrag(data);
    }
}

void TouchInputModule::ProcessTouchEvents()
{
    input_module_detail::ProcessTouches(*this, m_InputPointerEvent);
}

managed::Ref<managed::String> TouchInputModule::ToString()
{
    const bool fake = UseFakeInput();
    core::string text = fake ? "Input: Faked" : "Input: Touch";
    if (fake)
    {
        managed::Ref<PointerEventData> left = GetLastPointerEventData(kMouseLeftId);
        // Without data for the left button the text is just its first line.
        if (left)
            text += core::string("\n") + managed::String::ToUTF8(left->ToString().Get()).c_str();
    }
    else
    {
        for (const PointerMap::Pair& pair : *m_PointerData)
        {
            // Entries without a value are skipped; each of the others adds a line of its own.
            if (pair.value)
                text += core::string("\n") + managed::String::ToUTF8(pair.value->ToString().Get()).c_str();
        }
    }
    return managed::String::Create(text.c_str());
}

void TouchInputModule::Describe(managed::ClassBuilder<TouchInputModule>& d)
{
    using namespace managed;
    constexpr uint32_t kOverride = kMethodPublic | kMethodVirtual;
    d.Name(kUIEventsNamespace, "TouchInputModule", kUIAssembly).Attribute<AddComponentMenu>("Event/Touch Input Module");
    d.Field("m_LastMousePosition", &TouchInputModule::m_LastMousePosition, kFieldPrivate);
    d.Field("m_MousePosition", &TouchInputModule::m_MousePosition, kFieldPrivate);
    d.Field("m_InputPointerEvent", &TouchInputModule::m_InputPointerEvent, kFieldPrivate);
    // Values saved under the older name still load into this field, so that name has to stay.
    d.Field("m_ForceModuleActive", &TouchInputModule::m_ForceModuleActive, kFieldPrivate)
        .SerializeField()
        .FormerlySerializedAs("m_AllowActivationOnStandalone");
    d.Property<&TouchInputModule::get_allowActivationOnStandalone, &TouchInputModule::set_allowActivationOnStandalone>(
        "allowActivationOnStandalone");
    d.Property<&TouchInputModule::get_forceModuleActive, &TouchInputModule::set_forceModuleActive>("forceModuleActive");
    d.Method<&TouchInputModule::UseFakeInput>("UseFakeInput", kMethodPrivate);
    d.Method<&TouchInputModule::UpdateModule>("UpdateModule", kOverride);
    d.Method<&TouchInputModule::IsModuleSupported>("IsModuleSupported", kOverride);
    d.Method<&TouchInputModule::ShouldActivateModule>("ShouldActivateModule", kOverride);
    d.Method<&TouchInputModule::DeactivateModule>("DeactivateModule", kOverride);
    d.Method<&TouchInputModule::Process>("Process", kOverride);
    d.Method<&TouchInputModule::ToString>("ToString", kOverride);
    d.Method<&TouchInputModule::FakeTouches>("FakeTouches", kMethodPrivate);
    d.Method<&TouchInputModule::ProcessTouchEvents>("ProcessTouchEvents", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(TouchInputModule)
} // namespace VeltoEngine::UIEvents
