/*
 * Keeps one event record per pointer id and refreshes it from touch or mouse input, for input
 * modules to build on. A refresh works out position and delta, raycasts through the event system
 * and stores the first hit in the record; ProcessMove and ProcessDrag then act on that record.
 * Mouse buttons have a record each, gathered with their press states in a single MouseState that
 * is reused from call to call. Records stay in m_PointerData until removed or until ClearSelection
 * empties it, and each delta is measured from the position the record held before.
 */
#include "ScriptingApi/UI/Events/PointerInputModule.h"

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/Utilities/StringFormat.h"
#include "ScriptingApi/Core/SystemInfo.h"
#include "ScriptingApi/UI/Events/EventSystem.h"
#include "ScriptingApi/UI/Events/ExecuteEvents.h"
#include "ScriptingApi/UI/Events/UIAssembly.h"

namespace VeltoEngine::UIEvents
{
namespace
{
using FramePressState = PointerEventData::FramePressState;
using InputButton = PointerEventData::InputButton;

bool CursorLocked()
{
    return Cursor::get_lockState() == CursorLockMode::Locked;
}
} // namespace

bool MouseButtonEventData::PressedThisFrame() const
{
    // A button that went down and up within one frame counts here and in ReleasedThisFrame as
    // well, so a very quick click is missed by neither.
    return buttonState == FramePressState::Pressed || buttonState == FramePressState::PressedAndReleased;
}

bool MouseButtonEventData::ReleasedThisFrame() const
{
    return buttonState == FramePressState::Released || buttonState == FramePressState::PressedAndReleased;
}

void MouseButtonEventData::Describe(managed::ClassBuilder<MouseButtonEventData>& d)
{
    using namespace managed;
    d.Name(kUIEventsNamespace, "MouseButtonEventData", kUIAssembly).NestedIn<PointerInputModule>();
    d.Field("buttonState", &MouseButtonEventData::buttonState, kFieldPublic);
    d.Field("buttonData", &MouseButtonEventData::buttonData, kFieldPublic);
    d.Method<&MouseButtonEventData::PressedThisFrame>("PressedThisFrame");
    d.Method<&MouseButtonEventData::ReleasedThisFrame>("ReleasedThisFrame");
}
MANAGED_CLASS_DEFINE(MouseButtonEventData)

void ButtonState::Describe(managed::ClassBuilder<ButtonState>& d)
{
    using namespace managed;
    d.Name(kUIEventsNamespace, "ButtonState", kUIAssembly).NestedIn<PointerInputModule>();
    d.Field("m_Button", &ButtonState::m_Button, kFieldPrivate);
    d.Field("m_EventData", &ButtonState::m_EventData, kFieldPrivate);
    d.Property<&ButtonState::get_button, &ButtonState::set_button>("button");
    d.Property<&ButtonState::get_eventData, &ButtonState::set_eventData>("eventData");
}
MANAGED_CLASS_DEFINE(ButtonState)

MouseState::MouseState() : m_TrackedButtons(managed::New<ButtonList>()) {}

bool MouseState::AnyPressesThisFrame()
{
    for (int32_t i = 0; i < m_TrackedButtons->GetCount(); ++i)
    {
        // The event data is read without a test, relying on GetButtonState to give every entry it
        // adds one.
        if (m_TrackedButtons->GetItem(i)->m_EventData->PressedThisFrame())
            return true;
    }
    return false;
}

bool MouseState::AnyReleasesThisFrame()
{
    for (int32_t i = 0; i < m_TrackedButtons->GetCount(); ++i)
    {
        if (m_TrackedButtons->GetItem(i)->m_EventData->ReleasedThisFrame())
            return true;
    }
    return false;
}

// Finds the entry by a linear search and adds one on first request, so the result is never null
// and asking for a button that was not tracked grows the list. Going through this method keeps at
// most one entry per button.
managed::Ref<ButtonState> MouseState::GetButtonState(InputButton button)
{
    for (int32_t i = 0; i < m_TrackedButtons->GetCount(); ++i)
    {
        managed::Ref<ButtonState> tracked = m_TrackedButtons->GetItem(i);
        if (tracked->m_Button == button)
            return tracked;
    }
    managed::Ref<ButtonState> added = managed::New<ButtonState>();
    added->m_Button = button;
    added->m_EventData = managed::New<MouseButtonEventData>();
    m_TrackedButtons->Add(added);
    return added;
}

void MouseState::SetButtonState(InputButton button, FramePressState stateForMouseButton, PointerEventData* data)
{
    managed::Ref<ButtonState> toModify = GetButtonState(button);
    toModify->m_EventData->buttonState = stateForMouseButton;
    // The entry refers to the caller's record, so later changes to that record show through the
    // mouse state too.
    toModify->m_EventData->buttonData = managed::Ref<PointerEventData>(data);
}

void MouseState::Describe(managed::ClassBuilder<MouseState>& d)
{
    using namespace managed;
    d.Name(kUIEventsNamespace, "MouseState", kUIAssembly).NestedIn<PointerInputModule>();
    d.Field("m_TrackedButtons", &MouseState::m_TrackedButtons, kFieldPrivate);
    d.Method<&MouseState::AnyPressesThisFrame>("AnyPressesThisFrame");
    d.Method<&MouseState::AnyReleasesThisFrame>("AnyReleasesThisFrame");
    d.Method<&MouseState::GetButtonState>("GetButtonState").Params({"button"});
    d.Method<&MouseState::SetButtonState>("SetButtonState").Params({"button", "stateForMouseButton", "data"});
}
MANAGED_CLASS_DEFINE(MouseState)

PointerInputModule::PointerInputModule() : m_PointerData(managed::New<PointerMap>()), m_MouseState(managed::New<MouseState>()) {}

// Returns true only when a new record was made, not when one was found; callers use this to set a
// starting position. A missing id with create false also returns false, so the caller must look at
// data to tell the two cases apart.
bool PointerInputModule::GetPointerData(int32_t id, managed::Ref<PointerEventData>& data, bool create)
{
    if (m_PointerData->TryGetValue(id, data) || !create)
        return false;
    data = managed::New<PointerEventData>(m_EventSystem.Get());
    data->pointerId = id;
    m_PointerData->Add(id, data);
    return true;
}

void PointerInputModule::RemovePointerData(PointerEventData* data)
{
    // The entry is found by the id stored in the record, so pointerId must not change while the
    // record is in the map.
    m_PointerData->Remove(data->pointerId);
}

namespace
{
// The first hit of every raycaster under the record, into the record; the
// scratch list is left empty. A module outside an event system hits nothing.
void RaycastForRecord(EventSystem* eventSystem, PointerEventData* data, BaseRaycaster::ResultList* cache)
{
    // The second test catches an event system that has been destroyed while a reference to it
    // remains. The old hit is cleared in that case, so that no later step acts on a stale target.
    if (eventSystem == nullptr || !Object::op_Implicit(eventSystem))
    {
        data->pointerCurrentRaycast = RaycastResult{};
        return;
    }
    eventSystem->RaycastAll(data, cache);
    // The winning result is copied into the record before the list is cleared, since the list is
    // shared by all pointers of the module.
    data->pointerCurrentRaycast = BaseInputModule::FindFirstRaycast(cache);
    cache->Clear();
}
} // namespace

managed::Ref<PointerEventData> PointerInputModule::GetTouchPointerEventData(Touch input, bool& pressed, bool& released)
{
    managed::Ref<PointerEventData> data;
    const bool created = GetPointerData(input.m_FingerId, data, true);
    data->Reset();
    const TouchPhase phase = input.get_phase();
    // A touch seen for the first time counts as pressed whatever its phase, so a finger whose
    // Began was missed still starts a press.
    pressed = created || phase == TouchPhase::Began;
    released = phase == TouchPhase::Canceled || phase == TouchPhase::Ended;
    const Vector2 position = input.get_position();
    if (created)
        data->position = position;
    // The delta needs the old position, so it must be computed before the next line overwrites it.
    // Moving from (100, 50) to (103, 54) gives (3, 4); a pressed touch gives zero, as there is no
    // earlier movement to measure.
    data->delta = pressed ? Vector2{} : Vector2{position.x - data->position.x, position.y - data->position.y};
    data->position = position;
    data->button = InputButton::Left;
    // A cancelled touch gets an empty raycast and so no target, while an ended one is still
    // raycast so that the release can find what lies under the finger.
    if (phase == TouchPhase::Canceled)
        data->pointerCurrentRaycast = RaycastResult{};
    else
        RaycastForRecord(m_EventSystem.Get(), data.Get(), m_RaycastResultCache.Get());
    return data;
}

// Copies only what the mouse buttons share: position, movement, scroll, hit and hovered object.
// Press, drag and click state are left out because each button tracks its own, and the caller sets
// the button itself afterwards.
void PointerInputModule::CopyFromTo(PointerEventData* from, PointerEventData* to)
{
    to->position = from->position;
    to->delta = from->delta;
    to->scrollDelta = from->scrollDelta;
    to->pointerCurrentRaycast = from->pointerCurrentRaycast;
    to->pointerEnter = from->pointerEnter;
}

FramePressState PointerInputModule::StateForMouseButton(int32_t buttonId)
{
    managed::Ref<BaseInput> source = get_input();
    const bool pressed = source->GetMouseButtonDown(buttonId);
    const bool released = source->GetMouseButtonUp(buttonId);
    // The combined case must be tested first; either single test would otherwise hide the other
    // half of a click made within one frame.
    if (pressed && released)
        return FramePressState::PressedAndReleased;
    if (pressed)
        return FramePressState::Pressed;
    if (released)
        return FramePressState::Released;
    return FramePressState::NotChanged;
}

// Refreshes the left record fully, then copies it to the right and middle ones, so one raycast
// serves all three buttons. The id argument is not used. The returned object is the module's own
// and is overwritten by the next call, so a caller must not keep it as a snapshot.
managed::Ref<MouseState> PointerInputModule::GetMousePointerEventData(int32_t /*id*/)
{
    managed::Ref<BaseInput> source = get_input();
    managed::Ref<PointerEventData> left;
    const bool created = GetPointerData(kMouseLeftId, left, true);
    left->Reset();
    // Gives a new record the current position, so its first delta is zero instead of a jump from
    // the default position.
    if (created)
        left->position = source->get_mousePosition();
    const Vector2 position = source->get_mousePosition();
    if (CursorLocked())
    {
        // A locked cursor sits nowhere on the screen and never moves.
        left->position = Vector2{-1.0f, -1.0f};
        left->delta = Vector2{};
    }
    else
    {
        left->delta = Vector2{position.x - left->position.x, position.y - left->position.y};
        left->position = position;
    }
    left->scrollDelta = source->get_mouseScrollDelta();
    left->button = InputButton::Left;
    // Must follow the position update, which the raycast reads, and precede the copies below,
    // which hand its result to the other two records.
    RaycastForRecord(m_EventSystem.Get(), left.Get(), m_RaycastResultCache.Get());

    managed::Ref<PointerEventData> right;
    GetPointerData(kMouseRightId, right, true);
    CopyFromTo(left.Get(), right.Get());
    right->button = InputButton::Right;
    managed::Ref<PointerEventData> middle;
    GetPointerData(kMouseMiddleId, middle, true);
    CopyFromTo(left.Get(), middle.Get());
    middle->button = InputButton::Middle;

    // Input button numbers 0, 1 and 2 stand for left, right and middle here; they are separate
    // from the kMouse ids that key the pointer map.
    m_MouseState->SetButtonState(InputButton::Left, StateForMouseButton(0), left.Get());
    m_MouseState->SetButtonState(InputButton::Right, StateForMouseButton(1), right.Get());
    m_MouseState->SetButtonState(InputButton::Middle, StateForMouseButton(2), middle.Get());
    return m_MouseState;
}

// Looks up without creating, so asking about an unknown pointer leaves the map unchanged and
// returns null.
managed::Ref<PointerEventData> PointerInputModule::GetLastPointerEventData(int32_t id)
{
    managed::Ref<PointerEventData> data;
    GetPointerData(id, data, false);
    return data;
}

bool PointerInputModule::ShouldStartDrag(Vector2 pressPos, Vector2 currentPos, float threshold, bool useDragThreshold)
{
    if (!useDragThreshold)
        return true;
    const float dx = pressPos.x - currentPos.x;
    const float dy = pressPos.y - currentPos.y;
    // Comparing squares avoids a square root. With a threshold of 10, a move of (6, 8) gives 100
    // and starts the drag, while (6, 7) gives 85 and does not; reaching the threshold exactly is
    // enough.
    return dx * dx + dy * dy >= threshold * threshold;
}

void PointerInputModule::ProcessMove(PointerEventData* pointerEvent)
{
    // A locked cursor is given no target, whatever the raycast found.
    managed::Ref<GameObject> target = CursorLocked() ? managed::Ref<GameObject>() : pointerEvent->pointerCurrentRaycast.m_GameObject;
    HandlePointerExitAndEnter(pointerEvent, target.Get());
}

void PointerInputModule::ProcessDrag(PointerEventData* pointerEvent)
{
    // Nothing happens in a frame without movement, so drag handlers are called only while the
    // pointer moves.
    if (!pointerEvent->IsPointerMoving() || CursorLocked() || !pointerEvent->pointerDrag)
        return;
    if (!pointerEvent->dragging)
    {
        // Without an event system to ask, the threshold falls back to 10 pixels.
        const float threshold = m_EventSystem ? static_cast<float>(m_EventSystem->get_pixelDragThreshold()) : 10.0f;
        if (ShouldStartDrag(pointerEvent->pressPosition, pointerEvent->position, threshold, pointerEvent->useDragThreshold))
        {
            ExecuteEvents::Execute<IBeginDragHandler>(pointerEvent->pointerDrag.Get(), pointerEvent, ExecuteEvents::get_beginDragHandler().Get());
            // Set after the begin handler runs, so that handler still sees dragging as false. The
            // drag event below follows in the same call.
            pointerEvent->dragging = true;
        }
    }
    if (!pointerEvent->dragging)
        return;
    // Once the drag belongs to another object than the press, the pressed object gets its
    // pointer-up now and the click is given up. The handler is called before the press fields are
    // cleared because the target is read from them.
    if (pointerEvent->get_pointerPress().Get() != pointerEvent->pointerDrag.Get())
    {
        ExecuteEvents::Execute<IPointerUpHandler>(pointerEvent->get_pointerPress().Get(), pointerEvent, ExecuteEvents::get_pointerUpHandler().Get());
        pointerEvent->eligibleForClick = false;
        pointerEvent->set_pointerPress(nullptr);
        pointerEvent->rawPointerPress = nullptr;
    }
    ExecuteEvents::Execute<IDragHandler>(pointerEvent->pointerDrag.Get(), pointerEvent, ExecuteEvents::get_dragHandler().Get());
}

bool PointerInputModule::IsPointerOverGameObject(int32_t pointerId)
{
    managed::Ref<PointerEventData> last = GetLastPointerEventData(pointerId);
    // The implicit conversion makes a destroyed object count as not hovered, even though the
    // record still refers to it.
    return last && Object::op_Implicit(last->pointerEnter.Get());
}

void PointerInputModule::ClearSelection()
{
    managed::Ref<BaseEventData> baseEventData = GetBaseEventData();
    // Every pointer is moved to no target while its record still exists; emptying the map first
    // would lose the record of what it was hovering.
    for (const PointerMap::Pair& pair : *m_PointerData)
        HandlePointerExitAndEnter(pair.value.Get(), nullptr);
    m_PointerData->Clear();
    if (Object::op_Implicit(m_EventSystem.Get()))
        m_EventSystem->SetSelectedGameObject(nullptr, baseEventData.Get());
}

void PointerInputModule::DeselectIfSelectionChanged(GameObject* currentOverGo, BaseEventData* pointerEvent)
{
    if (!Object::op_Implicit(m_EventSystem.Get()))
        return;
    managed::Ref<GameObject> selectHandler = ExecuteEvents::GetEventHandler<ISelectHandler>(currentOverGo);
    // Compares the object that would handle selection, not the one directly under the pointer, so
    // pressing a child of the selected control need not deselect it. This method only clears the
    // selection; selecting the new object is left to others.
    if (Object::op_Inequality(selectHandler.Get(), m_EventSystem->get_currentSelectedGameObject().Get()))
        m_EventSystem->SetSelectedGameObject(nullptr, pointerEvent);
}

managed::Ref<managed::String> PointerInputModule::ToString()
{
    core::string text = Format("Pointer Input Module of type: %s", GetClass()->GetName());
    for (const PointerMap::Pair& pair : *m_PointerData)
    {
        // An id whose record is null is left out of the text.
        if (!pair.value)
            continue;
        text += Format("\nPointer: %d\n", pair.key);
        text += managed::String::ToUTF8(pair.value->ToString().Get()).c_str();
    }
    return managed::String::Create(text.c_str());
}

void PointerInputModule::Describe(managed::ClassBuilder<PointerInputModule>& d)
{
    using namespace managed;
    constexpr uint32_t kFamily = kMethodFamily;
    d.Name(kUIEventsNamespace, "PointerInputModule", kUIAssembly).Flags(kTypeAbstract);
    d.Field("m_PointerData", &PointerInputModule::m_PointerData, kFieldFamily);
    d.Field("m_MouseState", &PointerInputModule::m_MouseState, kFieldPrivate | kFieldInitOnly);
    // Out takes a zero-based parameter index: 1 marks data here, and 1 and 2 mark pressed and
    // released for the touch method below.
    d.Method<&PointerInputModule::GetPointerData>("GetPointerData", kFamily).Params({"id", "data", "create"}).Out(1);
    d.Method<&PointerInputModule::RemovePointerData>("RemovePointerData", kFamily).Params({"data"});
    d.Method<&PointerInputModule::GetTouchPointerEventData>("GetTouchPointerEventData", kFamily)
        .Params({"input", "pressed", "released"})
        .Out(1)
        .Out(2);
    d.Method<&PointerInputModule::CopyFromTo>("CopyFromTo", kFamily).Params({"from", "to"});
    d.Method<&PointerInputModule::StateForMouseButton>("StateForMouseButton", kFamily).Params({"buttonId"});
    // The signature is spelled out because the method name is overloaded and the compiler could
    // not choose from the name alone. Only the overload taking an id is described as virtual.
    d.Method<managed::Ref<MouseState>(int32_t), &PointerInputModule::GetMousePointerEventData>("GetMousePointerEventData",
                                                                                                kFamily | kMethodVirtual)
        .Params({"id"});
    d.Method<managed::Ref<MouseState>(), &PointerInputModule::GetMousePointerEventData>("GetMousePointerEventData", kFamily);
    d.Method<&PointerInputModule::GetLastPointerEventData>("GetLastPointerEventData", kFamily).Params({"id"});
    d.Method<&PointerInputModule::ShouldStartDrag>("ShouldStartDrag", kMethodPrivate | kMethodStatic)
        .Params({"pressPos", "currentPos", "threshold", "useDragThreshold"});
    d.Method<&PointerInputModule::ProcessMove>("ProcessMove", kFamily | kMethodVirtual).Params({"pointerEvent"});
    d.Method<&PointerInputModule::ProcessDrag>("ProcessDrag", kFamily | kMethodVirtual).Params({"pointerEvent"});
    d.Method<&PointerInputModule::IsPointerOverGameObject>("IsPointerOverGameObject", kMethodPublic | kMethodVirtual).Params({"pointerId"});
    d.Method<&PointerInputModule::ClearSelection>("ClearSelection", kFamily);
    d.Method<&PointerInputModule::DeselectIfSelectionChanged>("DeselectIfSelectionChanged", kFamily).Params({"currentOverGo", "pointerEvent"});
    d.Method<&PointerInputModule::ToString>("ToString", kMethodPublic | kMethodVirtual);
}
MANAGED_CLASS_DEFINE(PointerInputModule)
} // namespace VeltoEngine::UIEvents
