#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/ClassLibrary/Dictionary.h"
#include "Host/ManagedRuntime/ClassLibrary/List.h"
#include "ScriptingApi/UI/Events/BaseInputModule.h"

// The pointer layer the concrete modules share: one record per pointer (a
// touch's finger or one of the three mouse buttons), the mouse buttons'
// states of the frame, move and drag processing and the selection rules.
// Main thread only.
namespace VeltoEngine::UIEvents
{
// A mouse button's record with what the button did this frame.
class MouseButtonEventData final : public managed::Object
{
    MANAGED_CLASS(MouseButtonEventData, managed::Object)

public:
    // Pressed, or pressed and released.
    bool PressedThisFrame() const;
    // Released, or pressed and released.
    bool ReleasedThisFrame() const;

    PointerEventData::FramePressState buttonState = PointerEventData::FramePressState::Pressed;
    managed::Ref<PointerEventData> buttonData;
};

class ButtonState final : public managed::Object
{
    MANAGED_CLASS(ButtonState, managed::Object)

public:
    PointerEventData::InputButton get_button() const { return m_Button; }
    void set_button(PointerEventData::InputButton value) { m_Button = value; }
    managed::Ref<MouseButtonEventData> get_eventData() const { return m_EventData; }
    void set_eventData(MouseButtonEventData* value) { m_EventData = managed::Ref<MouseButtonEventData>(value); }

    PointerEventData::InputButton m_Button = PointerEventData::InputButton::Left;
    managed::Ref<MouseButtonEventData> m_EventData;
};

// The tracked buttons, each entry made the first time its button is asked for.
class MouseState final : public managed::Object
{
    MANAGED_CLASS(MouseState, managed::Object)

public:
    using ButtonList = managed::Collections::Generic::List<managed::Ref<ButtonState>>;

    MouseState();

    bool AnyPressesThisFrame();
    bool AnyReleasesThisFrame();
    managed::Ref<ButtonState> GetButtonState(PointerEventData::InputButton button);
    void SetButtonState(PointerEventData::InputButton button, PointerEventData::FramePressState stateForMouseButton, PointerEventData* data);

    managed::Ref<ButtonList> m_TrackedButtons;
};

class PointerInputModule : public BaseInputModule
{
    MANAGED_CLASS(PointerInputModule, BaseInputModule)

public:
    static constexpr int32_t kMouseLeftId = -1;
    static constexpr int32_t kMouseRightId = -2;
    static constexpr int32_t kMouseMiddleId = -3;
    using PointerMap = managed::Collections::Generic::Dictionary<int32_t, managed::Ref<PointerEventData>>;

    PointerInputModule();

    // The record of the pointer id; with `create`, a new one is made and
    // kept when there is none. True when one was made.
    bool GetPointerData(int32_t id, managed::Ref<PointerEventData>& data, bool create);
    void RemovePointerData(PointerEventData* data);
    // The finger's record, moved to the touch and raycast (a cancelled
    // touch hits nothing); pressed on its first frame or its began phase,
    // released when it ended or was cancelled.
    managed::Ref<PointerEventData> GetTouchPointerEventData(Touch input, bool& pressed, bool& released);
    // Position, movement, scroll and the current hit and entered object.
    void CopyFromTo(PointerEventData* from, PointerEventData* to);
    PointerEventData::FramePressState StateForMouseButton(int32_t buttonId);
    // The three mouse button records, brought to the mouse and raycast once
    // for all three; a locked cursor reads (-1, -1) and does not move. The
    // id is not used.
    virtual managed::Ref<MouseState> GetMousePointerEventData(int32_t id);
    managed::Ref<MouseState> GetMousePointerEventData() { return GetMousePointerEventData(0); }
    // The record of the id, or null; none is made.
    managed::Ref<PointerEventData> GetLastPointerEventData(int32_t id);

    // Without the threshold any move starts a drag; with it, a move of at
    // least the threshold from the press does.
    static bool ShouldStartDrag(Vector2 pressPos, Vector2 currentPos, float threshold, bool useDragThreshold);
    // Enter and exit towards the current hit; a locked cursor hovers nothing.
    virtual void ProcessMove(PointerEventData* pointerEvent);
    // Begins the drag once the pointer moved far enough, then drags; a
    // pressed object that is not the drag target is released and loses its
    // click.
    virtual void ProcessDrag(PointerEventData* pointerEvent);
    // A record for the id exists and has entered an object.
    bool IsPointerOverGameObject(int32_t pointerId) override;
    // Exits for everything hovered, every record forgotten, no selection.
    void ClearSelection();
    // A press on something whose select handler is not the selection
    // clears the selection.
    void DeselectIfSelectionChanged(GameObject* currentOverGo, BaseEventData* pointerEvent);
    managed::Ref<managed::String> ToString() override;

    managed::Ref<PointerMap> m_PointerData;
    managed::Ref<MouseState> m_MouseState;
};
} // namespace VeltoEngine::UIEvents
