/*
 * Turns polled mouse, touch, axis and button input into UI event calls on game objects.
 * UpdateModule samples the mouse position and ShouldActivateModule compares the last two samples,
 * while Process sends navigation events to the selected object and then handles either touches or
 * the mouse. Both pointer paths go through ProcessPress, which keeps the press, click and drag
 * state in the pointer's own record from one frame to the next. The record last pressed or
 * released is also held in m_InputPointerEvent, so that a running drag can be ended when focus is
 * lost. Loss of focus on the desktop families stops sampling, activation and processing alike.
 */
#include "ScriptingApi/UI/Events/StandaloneInputModule.h"

#include "Host/ManagedRuntime/Describe.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Mathf.h"
#include "ScriptingApi/Core/ScriptAttributes.h"
#include "ScriptingApi/Core/SystemInfo.h"
#include "ScriptingApi/UI/Events/EventSystem.h"
#include "ScriptingApi/UI/Events/ExecuteEvents.h"
#include "ScriptingApi/UI/Events/UIAssembly.h"

namespace VeltoEngine::UIEvents
{
namespace input_module_detail
{
namespace
{
// Two presses on one target closer than this count up.
constexpr float kDoubleClickTime = 0.3f;
} // namespace

// Runs the press half and then the release half on one record, so a tap that begins and ends
// within one frame gets both in the right order. With neither flag set it changes nothing. The
// touch flag selects how enter and exit are handled, since a finger has no hover before its press
// or after its release.
void ProcessPress(PointerInputModule& module, PointerEventData* data, bool pressed, bool released, bool touch,
                  managed::Ref<PointerEventData>& lastEvent)
{
    managed::Ref<GameObject> currentOverGo = data->pointerCurrentRaycast.m_GameObject;
    if (pressed)
    {
        // The record may still hold values from an earlier press, so click, drag and position
        // state start afresh before any handler sees it. The press raycast is a copy of the
        // current one and keeps the place of the press while the current one follows the pointer.
        data->eligibleForClick = true;
        data->delta = Vector2{};
        data->dragging = false;
        data->useDragThreshold = true;
        data->pressPosition = data->position;
        data->pointerPressRaycast = data->pointerCurrentRaycast;
        module.DeselectIfSelectionChanged(currentOverGo.Get(), data);
        // A finger enters its object here, ahead of the down event. Waiting for ProcessMove would
        // lose the enter for a tap that ends in the same frame, because released touches skip that
        // call.
        if (touch && data->pointerEnter.Get() != currentOverGo.Get())
        {
            module.HandlePointerExitAndEnter(data, currentOverGo.Get());
            data->pointerEnter = currentOverGo;
        }
        // The down event climbs from the hit object to the first ancestor that handles it, so the
        // pressed object can be a parent of what was hit, such as a button around its label.
        managed::Ref<GameObject> newPressed =
            ExecuteEvents::ExecuteHierarchy<IPointerDownHandler>(currentOverGo.Get(), data, ExecuteEvents::get_pointerDownHandler().Get());
        // Something that handles only clicks still takes the press.
        if (!newPressed)
            newPressed = ExecuteEvents::GetEventHandler<IPointerClickHandler>(currentOverGo.Get());
        // Unscaled time keeps double clicks working while the game is paused or slowed. Presses on
        // one target at 10.0, 10.2 and 10.6 give counts 1, 2 and 1: the gap of 0.2 is below 0.3,
        // the gap of 0.4 is not. The gap runs from press to press, not from the release.
        const float time = Time::get_unscaledTime();
        if (Object::op_Equality(newPressed.Get(), data->get_lastPress().Get()))
            data->clickCount = time - data->clickTime < kDoubleClickTime ? data->clickCount + 1 : 1;
        else
            data->clickCount = 1;
        data->set_pointerPress(newPressed.Get());
        data->rawPointerPress = currentOverGo;
        data->clickTime = time;
        // The drag target is looked up apart from the pressed object and may be another one, such
        // as a scroll area around a button. It is told of the possible drag now, before any
        // movement has passed the threshold.
        data->pointerDrag = ExecuteEvents::GetEventHandler<IDragHandler>(currentOverGo.Get());
        if (data->pointerDrag)
            ExecuteEvents::Execute<IInitializePotentialDragHandler>(data->pointerDrag.Get(), data,
                                                                    ExecuteEvents::get_initializePotentialDragHandler().Get());
        lastEvent = managed::Ref<PointerEventData>(data);
    }
    if (!released)
        return;
    // The up event goes to the object that took the press, wherever the pointer is now.
    ExecuteEvents::Execute<IPointerUpHandler>(data->get_pointerPress().Get(), data, ExecuteEvents::get_pointerUpHandler().Get());
    // A click needs the click handler under the pointer now to be the pressed object. Pressing a
    // button's label and releasing over its icon still clicks, because both lead up to the same
    // button. A release that does not click becomes a drop on the object below if a drag was
    // running.
    managed::Ref<GameObject> clickTarget = ExecuteEvents::GetEventHandler<IPointerClickHandler>(currentOverGo.Get());
    if (Object::op_Equality(data->get_pointerPress().Get(), clickTarget.Get()) && data->eligibleForClick)
        ExecuteEvents::Execute<IPointerClickHandler>(data->get_pointerPress().Get(), data, ExecuteEvents::get_pointerClickHandler().Get());
    else if (data->pointerDrag && data->dragging)
        ExecuteEvents::ExecuteHierarchy<IDropHandler>(currentOverGo.Get(), data, ExecuteEvents::get_dropHandler().Get());
    // Cleared only after the up, click and drop calls, so that their handlers can still read what
    // was pressed.
    data->eligibleForClick = false;
    data->set_pointerPress(nullptr);
    data->rawPointerPress = nullptr;
    // End drag comes after the drop, so the drop target acts while the drag still counts as
    // running. The dragging flag and the drag target must therefore outlive both calls.
    if (data->pointerDrag && data->dragging)
        ExecuteEvents::Execute<IEndDragHandler>(data->pointerDrag.Get(), data, ExecuteEvents::get_endDragHandler().Get());
    data->dragging = false;
    data->pointerDrag = nullptr;
    if (touch)
    {
        // The record goes right after, so its hovered list is left as it is.
        ExecuteEvents::ExecuteHierarchy<IPointerExitHandler>(data->pointerEnter.Get(), data, ExecuteEvents::get_pointerExitHandler().Get());
        data->pointerEnter = nullptr;
    }
    else if (data->pointerEnter.Get() != currentOverGo.Get())
    {
        // When the mouse is released over something other than the entered object, everything is
        // exited first and the object below is then entered anew. If the two are the same, no
        // hover event is sent.
        module.HandlePointerExitAndEnter(data, nullptr);
        module.HandlePointerExitAndEnter(data, currentOverGo.Get());
    }
    lastEvent = managed::Ref<PointerEventData>(data);
}

// Handles each direct touch from press to release and tells the caller whether there were touches
// at all.
bool ProcessTouches(PointerInputModule& module, managed::Ref<PointerEventData>& lastEvent)
{
    managed::Ref<BaseInput> source = module.get_input();
    const int32_t count = source->get_touchCount();
    for (int32_t i = 0; i < count; ++i)
    {
        const Touch touch = source->GetTouch(i);
        if (touch.get_touchType() == TouchType::Indirect)
            continue;
        bool pressed = false;
        bool released = false;
        managed::Ref<PointerEventData> data = module.GetTouchPointerEventData(touch, pressed, released);
        ProcessPress(module, data.Get(), pressed, released, true, lastEvent);
        // A released finger gets no further move or drag, and its record is dropped, so the next
        // touch with that id starts with a new one. The removal has to follow ProcessPress, which
        // still needs the record for the up, click and end drag calls.
        if (!released)
        {
            module.ProcessMove(data.Get());
            module.ProcessDrag(data.Get());
        }
        else
        {
            module.RemovePointerData(data.Get());
        }
    }
    // Indirect touches are skipped above but still count here, so a frame with nothing but those
    // also keeps the mouse from being processed.
    return count > 0;
}

// Ends the drag of the last pressed or released pointer, if one is running. Forgetting the record
// makes repeated calls harmless: UpdateModule calls this on each update without focus, yet the end
// drag event goes out once.
void EndDragAndClear(managed::Ref<PointerEventData>& lastEvent)
{
    if (lastEvent && lastEvent->pointerDrag && lastEvent->dragging)
        ExecuteEvents::Execute<IEndDragHandler>(lastEvent->pointerDrag.Get(), lastEvent.Get(), ExecuteEvents::get_endDragHandler().Get());
    lastEvent = nullptr;
}
} // namespace input_module_detail

namespace
{

// A platform service, where one is installed, takes precedence over SystemInfo.
int32_t OperatingSystemFamilyValue()
{
    if (GetInputModulePlatformServices().operatingSystemFamily)
        return GetInputModulePlatformServices().operatingSystemFamily();
    return static_cast<int32_t>(SystemInfo::get_operatingSystemFamily());
}
} // namespace

// These are the default names looked up in the input source. The fields are serialized, so a saved
// component can replace them.
StandaloneInputModule::StandaloneInputModule()
    : m_HorizontalAxis(managed::String::Create("Horizontal")),
      m_VerticalAxis(managed::String::Create("Vertical")),
      m_SubmitButton(managed::String::Create("Submit")),
      m_CancelButton(managed::String::Create("Cancel"))
{
}

// Without an event system there is no focus to ask about, so events are kept.
bool StandaloneInputModule::ShouldIgnoreEventsOnNoFocus()
{
    if (!Object::op_Implicit(m_EventSystem.Get()) || m_EventSystem->get_isFocused())
        return false;
    // The desktop families; a handheld player never loses its events.
    const int32_t family = OperatingSystemFamilyValue();
    return family == 1 || family == 2 || family == 3;
}

// Without focus both positions stay frozen. The first update after focus returns therefore
// compares the new position with the one from before the loss, and the difference covers the whole
// absence.
void StandaloneInputModule::UpdateModule()
{
    if (ShouldIgnoreEventsOnNoFocus())
    {
        input_module_detail::EndDragAndClear(m_InputPointerEvent);
        return;
    }
    // The old sample has to be saved before the new one overwrites it, or the mouse would never
    // seem to move.
    m_LastMousePosition = m_MousePosition;
    m_MousePosition = get_input()->get_mousePosition();
}

bool StandaloneInputModule::IsModuleSupported()
{
    managed::Ref<BaseInput> source = get_input();
    return m_ForceModuleActive || source->get_mousePresent() || source->get_touchSupported();
}

// Any single sign of input is enough once the base class agrees. The |= operator does not
// short-circuit, so every source is polled even after one has said yes.
bool StandaloneInputModule::ShouldActivateModule()
{
    if (!BaseInputModule::ShouldActivateModule())
        return false;
    managed::Ref<BaseInput> source = get_input();
    bool shouldActivate = m_ForceModuleActive;
    shouldActivate |= source->GetButtonDown(m_SubmitButton.Get());
    shouldActivate |= source->GetButtonDown(m_CancelButton.Get());
    shouldActivate |= !Mathf::Approximately(source->GetAxisRaw(m_HorizontalAxis.Get()), 0.0f);
    shouldActivate |= !Mathf::Approximately(source->GetAxisRaw(m_VerticalAxis.Get()), 0.0f);
    // The squared length is enough to detect movement: from (100, 50) to (103, 54) it is 9 + 16 =
    // 25. Both samples come from UpdateModule or ActivateModule, so this sees no movement until
    // one of them has run.
    const Vector2 moved = Vector2::op_Subtraction(m_MousePosition, m_LastMousePosition);
    shouldActivate |= Vector2::Dot(moved, moved) > 0.0f;
    shouldActivate |= source->GetMouseButtonDown(0);
    shouldActivate |= source->get_touchCount() > 0;
    return shouldActivate;
}

// Without focus even the base activation is skipped.
void StandaloneInputModule::ActivateModule()
{
    if (ShouldIgnoreEventsOnNoFocus())
        return;
    BaseInputModule::ActivateModule();
    // Making both samples equal discards the movement from before activation.
    m_MousePosition = get_input()->get_mousePosition();
    m_LastMousePosition = m_MousePosition;
    if (!Object::op_Implicit(m_EventSystem.Get()))
        return;
    // An existing selection is kept, and the event system's first object is only the fallback.
    // Navigation thus has a starting point where either is set.
    managed::Ref<GameObject> toSelect = m_EventSystem->get_currentSelectedGameObject();
    if (!Object::op_Implicit(toSelect.Get()))
        toSelect = m_EventSystem->get_firstSelectedGameObject();
    m_EventSystem->SetSelectedGameObject(toSelect.Get(), GetBaseEventData().Get());
}

void StandaloneInputModule::DeactivateModule()
{
    BaseInputModule::DeactivateModule();
    ClearSelection();
}

// The update event is sent even with navigation events switched off. A handler that uses it, such
// as a text field taking keys, suppresses move and submit for this frame, and a used move
// suppresses submit. Pointer handling goes on in any case.
void StandaloneInputModule::Process()
{
    if (ShouldIgnoreEventsOnNoFocus())
        return;
    bool usedEvent = SendUpdateEventToSelectedObject();
    if (Object::op_Implicit(m_EventSystem.Get()) && m_EventSystem->get_sendNavigationEvents())
    {
        if (!usedEvent)
            usedEvent |= SendMoveEventToSelectedObject();
        if (!usedEvent)
            SendSubmitEventToSelectedObject();
    }
    // Touches first: a frame with touches leaves the mouse alone.
    if (!ProcessTouchEvents() && get_input()->get_mousePresent())
        ProcessMouseEvent();
}

// Returns whether the handler marked the event as used, which Process takes as the sign to hold
// back navigation.
bool StandaloneInputModule::SendUpdateEventToSelectedObject()
{
    if (!Object::op_Implicit(m_EventSystem.Get()))
        return false;
    managed::Ref<GameObject> selected = m_EventSystem->get_currentSelectedGameObject();
    if (!Object::op_Implicit(selected.Get()))
        return false;
    managed::Ref<BaseEventData> data = GetBaseEventData();
    ExecuteEvents::Execute<IUpdateSelectedHandler>(selected.Get(), data.Get(), ExecuteEvents::get_updateSelectedHandler().Get());
    return data->get_used();
}

// For example, an axis at -0.2 becomes -1 in the frame its button goes down, while an axis at
// exactly 0 stays 0 because it has no direction to extend.
Vector2 StandaloneInputModule::GetRawMoveVector()
{
    managed::Ref<BaseInput> source = get_input();
    Vector2 move{source->GetAxisRaw(m_HorizontalAxis.Get()), source->GetAxisRaw(m_VerticalAxis.Get())};
    // A button press counts as a full step, however little the axis moved.
    if (source->GetButtonDown(m_HorizontalAxis.Get()))
    {
        if (move.x < 0.0f)
            move.x = -1.0f;
        if (move.x > 0.0f)
            move.x = 1.0f;
    }
    if (source->GetButtonDown(m_VerticalAxis.Get()))
    {
        if (move.y < 0.0f)
            move.y = -1.0f;
        if (move.y > 0.0f)
            move.y = 1.0f;
    }
    return move;
}

// Limits how often a held direction moves the selection. A fresh button press passes at once,
// while a held axis has to wait for the repeat delay or the action rate.
bool StandaloneInputModule::SendMoveEventToSelectedObject()
{
    const float time = Time::get_unscaledTime();
    const Vector2 movement = GetRawMoveVector();
    if (Mathf::Approximately(movement.x, 0.0f) && Mathf::Approximately(movement.y, 0.0f))
    {
        // Letting go ends the run of repeats, so the next push counts as a first move again.
        m_ConsecutiveMoveCount = 0;
        return false;
    }
    managed::Ref<BaseInput> source = get_input();
    bool allow = source->GetButtonDown(m_HorizontalAxis.Get()) || source->GetButtonDown(m_VerticalAxis.Get());
    // A positive dot product means less than 90 degrees between the two directions. After (1, 0),
    // a push of (0.5, 0.5) gives 0.5 and is similar, while (0, 1) gives 0 and is not.
    const bool similarDir = Vector2::Dot(movement, m_LastMoveVector) > 0.0f;
    if (!allow)
    {
        // The longer wait applies only between the first and second move of a run. With a delay of
        // 0.5 and 10 actions per second, a move at 2.0 repeats after 2.5 and then about every 0.1
        // seconds. A change of direction waits only the 0.1.
        if (similarDir && m_ConsecutiveMoveCount == 1)
            allow = time > m_PrevActionTime + m_RepeatDelay;
        else
            allow = time > m_PrevActionTime + 1.0f / m_InputActionsPerSecond;
    }
    if (!allow)
        return false;
    managed::Ref<AxisEventData> axisEventData = GetAxisEventData(movement.x, movement.y, 0.6f);
    // A movement that resolves to no direction sends nothing and ends the run, but leaves the time
    // and direction of the last real move as they were.
    if (axisEventData->moveDir != MoveDirection::None)
    {
        managed::Ref<GameObject> selected =
            Object::op_Implicit(m_EventSystem.Get()) ? m_EventSystem->get_currentSelectedGameObject() : managed::Ref<GameObject>();
        ExecuteEvents::Execute<IMoveHandler>(selected.Get(), axisEventData.Get(), ExecuteEvents::get_moveHandler().Get());
        // similarDir was worked out against the previous move, so m_LastMoveVector may only be
        // replaced after that test. Right, right, right, up gives counts of 1, 2, 3, 1. The count
        // goes on even when nothing is selected.
        m_ConsecutiveMoveCount = similarDir ? m_ConsecutiveMoveCount + 1 : 1;
        m_PrevActionTime = time;
        m_LastMoveVector = movement;
    }
    else
    {
        m_ConsecutiveMoveCount = 0;
    }
    return axisEventData->get_used();
}

// Submit and cancel share one event object, so the result is true if either handler used it. If
// both buttons go down in one frame, both events are sent, submit first.
bool StandaloneInputModule::SendSubmitEventToSelectedObject()
{
    if (!Object::op_Implicit(m_EventSystem.Get()) || !Object::op_Implicit(m_EventSystem->get_currentSelectedGameObject().Get()))
        return false;
    managed::Ref<BaseEventData> data = GetBaseEventData();
    managed::Ref<BaseInput> source = get_input();
    if (source->GetButtonDown(m_SubmitButton.Get()))
        ExecuteEvents::Execute<ISubmitHandler>(m_EventSystem->get_currentSelectedGameObject().Get(), data.Get(),
                                               ExecuteEvents::get_submitHandler().Get());
    // The selection of this moment: a submit handler may have changed it.
    if (source->GetButtonDown(m_CancelButton.Get()))
        ExecuteEvents::Execute<ICancelHandler>(m_EventSystem->get_currentSelectedGameObject().Get(), data.Get(),
                                               ExecuteEvents::get_cancelHandler().Get());
    return data->get_used();
}

bool StandaloneInputModule::ProcessTouchEvents()
{
    return input_module_detail::ProcessTouches(*this, m_InputPointerEvent);
}

// Handles the left button first, then right and middle, and the scroll wheel last.
void StandaloneInputModule::ProcessMouseEvent()
{
    managed::Ref<MouseState> mouseData = GetMousePointerEventData();
    managed::Ref<MouseButtonEventData> left = mouseData->GetButtonState(PointerEventData::InputButton::Left)->m_EventData;
    // This is the object under the mouse, not the event system's selection. Touch handling does
    // not update it, so it keeps its value through frames with touches.
    m_CurrentFocusedGameObject = left->buttonData->pointerCurrentRaycast.m_GameObject;

    // The press step must come before the drag step: a press sets the drag target that ProcessDrag
    // works on, and a release clears it so that no drag follows the end drag event.
    input_module_detail::ProcessPress(*this, left->buttonData.Get(), left->PressedThisFrame(), left->ReleasedThisFrame(), false,
                                      m_InputPointerEvent);
    ProcessMove(left->buttonData.Get());
    ProcessDrag(left->buttonData.Get());

    const PointerEventData::InputButton others[] = {PointerEventData::InputButton::Right, PointerEventData::InputButton::Middle};
    for (PointerEventData::InputButton button : others)
    {
        // These buttons get press and drag handling but no ProcessMove, since hover is followed
        // through the left record alone.
        managed::Ref<MouseButtonEventData> state = mouseData->GetButtonState(button)->m_EventData;
        input_module_detail::ProcessPress(*this, state->buttonData.Get(), state->PressedThisFrame(), state->ReleasedThisFrame(), false,
                                          m_InputPointerEvent);
        ProcessDrag(state->buttonData.Get());
    }

    PointerEventData* leftData = left->buttonData.Get();
    // The squared length ignores the sign, so scrolling down by (0, -1) counts just as scrolling
    // up does. The left record stands for the whole mouse here.
    const float scroll = Vector2::Dot(leftData->scrollDelta, leftData->scrollDelta);
    if (!Mathf::Approximately(scroll, 0.0f))
    {
        // The nearest ancestor able to scroll is found first, so the wheel works over a child that
        // has no scroll handler of its own.
        managed::Ref<GameObject> scrollHandler =
            ExecuteEvents::GetEventHandler<IScrollHandler>(leftData->pointerCurrentRaycast.m_GameObject.Get());
        ExecuteEvents::ExecuteHierarchy<IScrollHandler>(scrollHandler.Get(), leftData, ExecuteEvents::get_scrollHandler().Get());
    }
}

// Registers the class with the managed runtime: its name, component menu entry, fields, properties
// and methods. The strings are the names managed code and saved data use, so they have to stay the
// same when a C++ member is renamed.
void StandaloneInputModule::Describe(managed::ClassBuilder<StandaloneInputModule>& d)
{
    using namespace managed;
    constexpr uint32_t kOverride = kMethodPublic | kMethodVirtual;
    constexpr uint32_t kProperty = kMethodPublic | kMethodSpecialName;
    d.Name(kUIEventsNamespace, "StandaloneInputModule", kUIAssembly).Attribute<AddComponentMenu>("Event/Standalone Input Module");
    // The fields up to m_InputPointerEvent are working state and are not marked for serialization.
    // The settings from m_HorizontalAxis on are private too, but are marked so that they are saved
    // with the component.
    d.Field("m_PrevActionTime", &StandaloneInputModule::m_PrevActionTime, kFieldPrivate);
    d.Field("m_LastMoveVector", &StandaloneInputModule::m_LastMoveVector, kFieldPrivate);
    d.Field("m_ConsecutiveMoveCount", &StandaloneInputModule::m_ConsecutiveMoveCount, kFieldPrivate);
    d.Field("m_LastMousePosition", &StandaloneInputModule::m_LastMousePosition, kFieldPrivate);
    d.Field("m_MousePosition", &StandaloneInputModule::m_MousePosition, kFieldPrivate);
    d.Field("m_CurrentFocusedGameObject", &StandaloneInputModule::m_CurrentFocusedGameObject, kFieldPrivate);
    d.Field("m_InputPointerEvent", &StandaloneInputModule::m_InputPointerEvent, kFieldPrivate);
    d.Field("m_HorizontalAxis", &StandaloneInputModule::m_HorizontalAxis, kFieldPrivate).SerializeField();
    d.Field("m_VerticalAxis", &StandaloneInputModule::m_VerticalAxis, kFieldPrivate).SerializeField();
    d.Field("m_SubmitButton", &StandaloneInputModule::m_SubmitButton, kFieldPrivate).SerializeField();
    d.Field("m_CancelButton", &StandaloneInputModule::m_CancelButton, kFieldPrivate).SerializeField();
    d.Field("m_InputActionsPerSecond", &StandaloneInputModule::m_InputActionsPerSecond, kFieldPrivate).SerializeField();
    d.Field("m_RepeatDelay", &StandaloneInputModule::m_RepeatDelay, kFieldPrivate).SerializeField();
    // The former name lets components saved under it still load their value into this field.
    d.Field("m_ForceModuleActive", &StandaloneInputModule::m_ForceModuleActive, kFieldPrivate)
        .SerializeField()
        .FormerlySerializedAs("m_AllowActivationOnMobileDevice");
    d.Method<&StandaloneInputModule::get_inputMode>("get_inputMode", kProperty);
    d.Property<&StandaloneInputModule::get_allowActivationOnMobileDevice, &StandaloneInputModule::set_allowActivationOnMobileDevice>(
        "allowActivationOnMobileDevice");
    d.Property<&StandaloneInputModule::get_forceModuleActive, &StandaloneInputModule::set_forceModuleActive>("forceModuleActive");
    d.Property<&StandaloneInputModule::get_inputActionsPerSecond, &StandaloneInputModule::set_inputActionsPerSecond>(
        "inputActionsPerSecond");
    d.Property<&StandaloneInputModule::get_repeatDelay, &StandaloneInputModule::set_repeatDelay>("repeatDelay");
    d.Property<&StandaloneInputModule::get_horizontalAxis, &StandaloneInputModule::set_horizontalAxis>("horizontalAxis");
    d.Property<&StandaloneInputModule::get_verticalAxis, &StandaloneInputModule::set_verticalAxis>("verticalAxis");
    d.Property<&StandaloneInputModule::get_submitButton, &StandaloneInputModule::set_submitButton>("submitButton");
    d.Property<&StandaloneInputModule::get_cancelButton, &StandaloneInputModule::set_cancelButton>("cancelButton");
    d.Method<&StandaloneInputModule::UpdateModule>("UpdateModule", kOverride);
    d.Method<&StandaloneInputModule::IsModuleSupported>("IsModuleSupported", kOverride);
    d.Method<&StandaloneInputModule::ShouldActivateModule>("ShouldActivateModule", kOverride);
    d.Method<&StandaloneInputModule::ActivateModule>("ActivateModule", kOverride);
    d.Method<&StandaloneInputModule::DeactivateModule>("DeactivateModule", kOverride);
    d.Method<&StandaloneInputModule::Process>("Process", kOverride);
    d.Method<&StandaloneInputModule::GetCurrentFocusedGameObject>("GetCurrentFocusedGameObject", kMethodFamily);
    d.Method<&StandaloneInputModule::ShouldIgnoreEventsOnNoFocus>("ShouldIgnoreEventsOnNoFocus", kMethodPrivate);
    d.Method<&StandaloneInputModule::SendUpdateEventToSelectedObject>("SendUpdateEventToSelectedObject", kMethodFamily);
    d.Method<&StandaloneInputModule::SendMoveEventToSelectedObject>("SendMoveEventToSelectedObject", kMethodFamily);
    d.Method<&StandaloneInputModule::SendSubmitEventToSelectedObject>("SendSubmitEventToSelectedObject", kMethodFamily);
    d.Method<&StandaloneInputModule::ProcessTouchEvents>("ProcessTouchEvents", kMethodPrivate);
    d.Method<&StandaloneInputModule::ProcessMouseEvent>("ProcessMouseEvent", kMethodFamily);
    d.Method<&StandaloneInputModule::GetRawMoveVector>("GetRawMoveVector", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(StandaloneInputModule)
} // namespace VeltoEngine::UIEvents
