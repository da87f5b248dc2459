#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"
#include "Runtime/Utilities/Seam.h"
#include "ScriptingApi/Core/Input.h"
#include "ScriptingApi/UI/Events/BaseRaycaster.h"
#include "ScriptingApi/UI/Events/EventData.h"
#include "ScriptingApi/UI/Events/UIBehaviour.h"

// The input source of the modules and the base every module shares: the
// cached navigation records, the move direction and the enter and exit
// walk along the hierarchy. Main thread only.
namespace VeltoEngine::UIEvents
{
class EventSystem;

// Every member is virtual so a subclass, set as a module's input override,
// can replace any query; the defaults read the engine's input.
class BaseInput : public UIBehaviour
{
    MANAGED_CLASS(BaseInput, UIBehaviour)

public:
    virtual managed::Ref<managed::String> get_compositionString();
    virtual IMECompositionMode get_imeCompositionMode();
    virtual void set_imeCompositionMode(IMECompositionMode value);
    virtual Vector2 get_compositionCursorPos();
    virtual void set_compositionCursorPos(Vector2 value);
    virtual bool get_mousePresent();
    virtual bool GetMouseButtonDown(int32_t button);
    virtual bool GetMouseButtonUp(int32_t button);
    virtual bool GetMouseButton(int32_t button);
    // On the main display, corrected for a display rendered at another size.
    virtual Vector2 get_mousePosition();
    virtual Vector2 get_mouseScrollDelta();
    virtual bool get_touchSupported();
    virtual int32_t get_touchCount();
    virtual Touch GetTouch(int32_t index);
    virtual float GetAxisRaw(managed::String* axisName);
    virtual bool GetButtonDown(managed::String* buttonName);

    // The correction for the main display lives with the toolkit's
    // utilities above this folder, which install it when the assembly
    // registers; without one the mouse position is the input's own.
    using MousePositionSource = Vector2 (*)();
};

// The seam the sources above are installed through (null: the default stated
// there).
struct MousePositionServices
{
    BaseInput::MousePositionSource mousePosition = nullptr;
};
VELTO_SEAM(MousePositionServices, GetMousePositionServices, "")

class BaseInputModule : public UIBehaviour
{
    MANAGED_CLASS(BaseInputModule, UIBehaviour)

public:
    BaseInputModule();

    managed::Ref<EventSystem> get_eventSystem() const;
    managed::Ref<BaseInput> get_inputOverride() const { return m_InputOverride; }
    void set_inputOverride(BaseInput* value) { m_InputOverride = managed::Ref<BaseInput>(value); }
    // The override while it lives, else the first component of the object
    // whose class is exactly BaseInput, added when there is none.
    managed::Ref<BaseInput> get_input();

    // In slot order after the behaviour's hooks.
    virtual void Process() = 0;
    virtual managed::Ref<AxisEventData> GetAxisEventData(float x, float y, float moveDeadZone);
    virtual managed::Ref<BaseEventData> GetBaseEventData();
    virtual bool IsPointerOverGameObject(int32_t /*pointerId*/) { return false; }
    virtual bool ShouldActivateModule();
    virtual void DeactivateModule() {}
    virtual void ActivateModule() {}
    virtual void UpdateModule() {}
    virtual bool IsModuleSupported() { return true; }

    static MoveDirection DetermineMoveDirection(float x, float y) { return DetermineMoveDirection(x, y, 0.6f); }
    static MoveDirection DetermineMoveDirection(float x, float y, float deadZone);
    // The first result with an object, or an empty one.
    static RaycastResult FindFirstRaycast(BaseRaycaster::ResultList* candidates);
    // The nearest object both are under (or are), or null.
    static managed::Ref<GameObject> FindCommonRoot(GameObject* g1, GameObject* g2);
    // Exit to the objects the pointer left and enter to the ones it reached;
    // their common ancestors receive neither.
    void HandlePointerExitAndEnter(PointerEventData* currentPointerData, GameObject* newEnterTarget);

    void OnEnable() override;
    void OnDisable() override;

    managed::Ref<BaseRaycaster::ResultList> m_RaycastResultCache;
    managed::Ref<AxisEventData> m_AxisEventData;
    managed::Ref<BaseEventData> m_BaseEventData;
    managed::Ref<EventSystem> m_EventSystem;
    managed::Ref<BaseInput> m_InputOverride;
    managed::Ref<BaseInput> m_DefaultInput;
};
} // namespace VeltoEngine::UIEvents
