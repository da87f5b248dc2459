#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"
#include "Host/ManagedRuntime/ClassLibrary/List.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/UI/Events/BaseInputModule.h"
#include "ScriptingApi/UI/Events/BaseRaycaster.h"
#include "ScriptingApi/UI/Events/EventData.h"
#include "ScriptingApi/UI/Events/UIBehaviour.h"

// The event system: the enabled systems in enabling order (the first is
// `current`), the input modules of its object with the one that processes
// input each frame, and the selection, which sends deselect and select at
// once. Main thread only.
namespace VeltoEngine::UIEvents
{
class EventSystem : public UIBehaviour
{
    MANAGED_CLASS(EventSystem, UIBehaviour)

public:
    using EventSystemList = managed::Collections::Generic::List<managed::Ref<EventSystem>>;
    using ModuleList = managed::Collections::Generic::List<managed::Ref<BaseInputModule>>;

    EventSystem();

    // The first enabled system, or null.
    static managed::Ref<EventSystem> get_current();
    // An enabled system moves to the front; any other value does nothing.
    static void set_current(EventSystem* value);

    managed::Ref<GameObject> get_firstSelectedGameObject() const { return m_FirstSelected; }
    void set_firstSelectedGameObject(GameObject* value) { m_FirstSelected = managed::Ref<GameObject>(value); }
    bool get_sendNavigationEvents() const { return m_SendNavigationEvents; }
    void set_sendNavigationEvents(bool value) { m_SendNavigationEvents = value; }
    int32_t get_pixelDragThreshold() const { return m_DragThreshold; }
    void set_pixelDragThreshold(int32_t value) { m_DragThreshold = value; }
    managed::Ref<BaseInputModule> get_currentInputModule() const { return m_CurrentInputModule; }
    managed::Ref<GameObject> get_currentSelectedGameObject() const { return m_CurrentSelected; }
    managed::Ref<GameObject> get_lastSelectedGameObject() const { return managed::Ref<GameObject>(); }
    bool get_isFocused() const { return m_HasFocus; }
    bool get_alreadySelecting() const { return m_SelectionGuard; }
    // Made on first use.
    managed::Ref<BaseEventData> get_baseEventDataCache();

    // Deselect to the old selection, then select to the new one, both with
    // the record. A change asked for by a select or deselect handler while
    // one runs is refused with an error; selecting the selection sends nothing.
    void SetSelectedGameObject(GameObject* selected, BaseEventData* pointer);
    void SetSelectedGameObject(GameObject* selected) { SetSelectedGameObject(selected, get_baseEventDataCache().Get()); }

    // Every active registered raycaster's hits under the record, ordered by
    // the raycast comparer.
    void RaycastAll(PointerEventData* eventData, BaseRaycaster::ResultList* raycastResults);
    // Negative when lhs comes first: camera depth, sort-order and
    // render-order priority across raycasters, then sorting layer value,
    // sorting order and graphic depth (greater first), distance and index
    // (smaller first, NaN before any number). A sorting layer's value is
    // its place in the engine's sorting layers (SortingLayer.GetLayerValueFromID).
    static int32_t RaycastComparer(const RaycastResult& lhs, const RaycastResult& rhs);

    // The active input modules of this object, in component order.
    void UpdateModules();
    // The current module's answer for the pointer; false without a module.
    // The form without an id asks for the mouse's left button record.
    bool IsPointerOverGameObject() { return IsPointerOverGameObject(-1); }
    bool IsPointerOverGameObject(int32_t pointerId);
    // The selection's line, two empty lines, then the current module's text.
    managed::Ref<managed::String> ToString() override;

    void OnEnable() override;
    void OnDisable() override;
    // Only the current system acts: it ticks every module, switches to the
    // first supported module that asks to be active (or, with none current,
    // to the first supported one), and lets the current module process
    // input unless the module changed in this frame.
    virtual void Update();
    void OnApplicationFocus(bool hasFocus) { m_HasFocus = hasFocus; }

private:
    void TickModules();
    void ChangeEventModule(BaseInputModule* module);

public:
    managed::Ref<ModuleList> m_SystemInputModules;
    managed::Ref<BaseInputModule> m_CurrentInputModule;
    managed::Ref<GameObject> m_FirstSelected;
    bool m_SendNavigationEvents = true;
    int32_t m_DragThreshold = 10;
    managed::Ref<GameObject> m_CurrentSelected;
    bool m_HasFocus = true;
    bool m_SelectionGuard = false;
    managed::Ref<BaseEventData> m_DummyData;
};

class EventSystemStatics final : public managed::Object
{
    MANAGED_CLASS(EventSystemStatics, managed::Object)

public:
    void Initialize();

    managed::Ref<EventSystem::EventSystemList> s_EventSystems;
    managed::Ref<managed::Comparison<RaycastResult>> s_RaycastComparer;
};
} // namespace VeltoEngine::UIEvents
