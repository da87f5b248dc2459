#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/ClassLibrary/List.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"
#include "Runtime/Utilities/CoreString.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Vector.h"

// The records that travel with an event, and the record of one raycast hit.
// Records are made by the event system or an input module and reused from
// frame to frame. Main thread only.
namespace VeltoEngine
{
class Camera;
}

namespace VeltoEngine::UIEvents
{
class EventSystem;
class BaseRaycaster;

namespace event_data_detail
{
// An object's own text for the event texts, "Null" for none (a destroyed
// engine object too).
core::string EventObjectText(managed::Object* object);
} // namespace event_data_detail

enum class MoveDirection : int32_t
{
    Left = 0,
    Up = 1,
    Right = 2,
    Down = 3,
    None = 4,
};

// One hit under a pointer, copied by value into lists and records.
struct RaycastResult
{
    MANAGED_STRUCT(RaycastResult)

    managed::Ref<GameObject> get_gameObject() const { return m_GameObject; }
    void set_gameObject(GameObject* value) { m_GameObject = managed::Ref<GameObject>(value); }
    // The raycaster and the object both exist (a destroyed one counts as none).
    bool get_isValid() const;
    // Everything back to its empty value but the display.
    void Clear();
    // Empty for a result that is not valid.
    managed::Ref<managed::String> ToString() const;
    // Value equality over every field, as for any managed value type.
    bool Equals(const RaycastResult& other) const;
    int32_t GetHashCode() const;

    managed::Ref<GameObject> m_GameObject;
    managed::Ref<BaseRaycaster> module;
    float distance = 0.0f;
    float index = 0.0f;
    int32_t depth = 0;
    int32_t sortingLayer = 0;
    int32_t sortingOrder = 0;
    Vector3 worldPosition{};
    Vector3 worldNormal{};
    Vector2 screenPosition{};
    int32_t displayIndex = 0;
};

class AbstractEventData : public managed::Object
{
    MANAGED_CLASS(AbstractEventData, managed::Object)

public:
    // In slot order.
    virtual void Reset() { m_Used = false; }
    virtual void Use() { m_Used = true; }
    virtual bool get_used() { return m_Used; }

protected:
    bool m_Used = false;
};

// The record of the update-selected, select, deselect, submit and cancel
// events.
class BaseEventData : public AbstractEventData
{
    MANAGED_CLASS(BaseEventData, AbstractEventData)

public:
    // The managed constructor takes the system that makes the record.
    BaseEventData() = default;
    explicit BaseEventData(EventSystem* eventSystem);

    managed::Ref<GameObject> get_selectedObject();
    // Goes through the event system's selection change, with this record.
    void set_selectedObject(GameObject* value);

    managed::Ref<EventSystem> m_EventSystem;
};

// The record of the move event.
class AxisEventData final : public BaseEventData
{
    MANAGED_CLASS(AxisEventData, BaseEventData)

public:
    AxisEventData() = default;
    explicit AxisEventData(EventSystem* eventSystem) : BaseEventData(eventSystem) {}

    Vector2 get_moveVector() const { return moveVector; }
    void set_moveVector(Vector2 value) { moveVector = value; }
    MoveDirection get_moveDir() const { return moveDir; }
    void set_moveDir(MoveDirection value) { moveDir = value; }

    Vector2 moveVector{};
    MoveDirection moveDir = MoveDirection::None;
};

// The record of one pointer: a touch or one mouse button.
class PointerEventData final : public BaseEventData
{
    MANAGED_CLASS(PointerEventData, BaseEventData)

public:
    enum class InputButton : int32_t
    {
        Left = 0,
        Right = 1,
        Middle = 2,
    };
    // What a mouse button did this frame.
    enum class FramePressState : int32_t
    {
        Pressed = 0,
        Released = 1,
        PressedAndReleased = 2,
        NotChanged = 3,
    };
    using GameObjectList = managed::Collections::Generic::List<managed::Ref<GameObject>>;

    PointerEventData();
    explicit PointerEventData(EventSystem* eventSystem);

    managed::Ref<GameObject> get_pointerPress() const { return m_PointerPress; }
    // An unchanged value does nothing; a change first keeps the old press.
    void set_pointerPress(GameObject* value);
    managed::Ref<GameObject> get_lastPress() const { return lastPress; }
    bool IsPointerMoving() const;
    bool IsScrolling() const;
    managed::Ref<Camera> get_enterEventCamera() const;
    managed::Ref<Camera> get_pressEventCamera() const;
    managed::Ref<managed::String> ToString() override;

    managed::Ref<GameObject> pointerEnter;
    managed::Ref<GameObject> m_PointerPress;
    managed::Ref<GameObject> lastPress;
    managed::Ref<GameObject> rawPointerPress;
    managed::Ref<GameObject> pointerDrag;
    RaycastResult pointerCurrentRaycast{};
    RaycastResult pointerPressRaycast{};
    managed::Ref<GameObjectList> hovered;
    bool eligibleForClick = false;
    int32_t pointerId = -1;
    Vector2 position{};
    Vector2 delta{};
    Vector2 pressPosition{};
    Vector3 worldPosition{};
    Vector3 worldNormal{};
    float clickTime = 0.0f;
    int32_t clickCount = 0;
    Vector2 scrollDelta{};
    bool useDragThreshold = true;
    bool dragging = false;
    InputButton button = InputButton::Left;
};
} // namespace VeltoEngine::UIEvents

MANAGED_ENUM(VeltoEngine::UIEvents::MoveDirection)
MANAGED_ENUM(VeltoEngine::UIEvents::PointerEventData::InputButton)
MANAGED_ENUM(VeltoEngine::UIEvents::PointerEventData::FramePressState)
