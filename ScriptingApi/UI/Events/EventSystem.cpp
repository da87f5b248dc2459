#include "ScriptingApi/UI/Events/EventSystem.h"

#include <cmath>

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Statics.h"
#include "Runtime/Utilities/StringFormat.h"
#include "ScriptingApi/Core/ApiLog.h"
#include "ScriptingApi/Core/Renderer.h"
#include "ScriptingApi/Core/ScriptAttributes.h"
#include "ScriptingApi/UI/Events/ExecuteEvents.h"
#include "ScriptingApi/UI/Events/UIAssembly.h"

namespace VeltoEngine::UIEvents
{
namespace
{
managed::Ref<EventSystem::EventSystemList> EnabledSystems()
{
    return managed::GetStatics<EventSystemStatics>()->s_EventSystems;
}
} // namespace

EventSystem::EventSystem() : m_SystemInputModules(managed::New<ModuleList>()) {}

managed::Ref<EventSystem> EventSystem::get_current()
{
    managed::Ref<EventSystemList> systems = EnabledSystems();
    return systems->GetCount() > 0 ? systems->GetItem(0) : managed::Ref<EventSystem>();
}

void EventSystem::set_current(EventSystem* value)
{
    managed::Ref<EventSystemList> systems = EnabledSystems();
    managed::Ref<EventSystem> system(value);
    const int32_t index = systems->IndexOf(system);
    if (index < 0)
        return;
    systems->RemoveAt(index);
    systems->Insert(0, system);
}

managed::Ref<BaseEventData> EventSystem::get_baseEventDataCache()
{
    if (!m_DummyData)
        m_DummyData = managed::New<BaseEventData>(this);
    return m_DummyData;
}

void EventSystem::SetSelectedGameObject(GameObject* selected, BaseEventData* pointer)
{
    if (m_SelectionGuard)
    {
        LogFromApi(ApiLogKind::Error,
                   Format("Selection of '%s' refused: a selection change is already under way.",
                          event_data_detail::EventObjectText(selected).c_str())
                       .c_str(),
                   this);
        return;
    }
    m_SelectionGuard = true;
    if (VeltoEngine::Object::op_Equality(selected, m_CurrentSelected.Get()))
    {
        m_SelectionGuard = false;
        return;
    }
    // Handler exceptions are logged inside the dispatch, so the guard is
    // always cleared below.
    managed::Ref<GameObject> previous = m_CurrentSelected;
    ExecuteEvents::ExecuteHierarchy<IDeselectHandler>(previous.Get(), pointer, ExecuteEvents::get_deselectHandler().Get());
    m_CurrentSelected = managed::Ref<GameObject>(selected);
    ExecuteEvents::ExecuteHierarchy<ISelectHandler>(selected, pointer, ExecuteEvents::get_selectHandler().Get());
    m_SelectionGuard = false;
}

namespace
{

int32_t SortingLayerValue(int32_t id)
{
    return VeltoEngine::SortingLayer::GetLayerValueFromID(id);
}

// Smaller first, a NaN before any number.
int32_t CompareAscending(float a, float b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) ? (std::isnan(b) ? 0 : -1) : 1;
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Greater first.
int32_t CompareDescending(int32_t a, int32_t b)
{
    return a > b ? -1 : (a < b ? 1 : 0);
}
} // namespace

int32_t EventSystem::RaycastComparer(const RaycastResult& lhs, const RaycastResult& rhs)
{
    if (lhs.module.Get() != rhs.module.Get())
    {
        BaseRaycaster* left = lhs.module.Get();
        BaseRaycaster* right = rhs.module.Get();
        managed::Ref<Camera> leftCamera = left ? left->get_eventCamera() : managed::Ref<Camera>();
        managed::Ref<Camera> rightCamera = right ? right->get_eventCamera() : managed::Ref<Camera>();
        if (VeltoEngine::Object::op_Implicit(leftCamera.Get()) && VeltoEngine::Object::op_Implicit(rightCamera.Get()) &&
            leftCamera->get_depth() != rightCamera->get_depth())
            return leftCamera->get_depth() < rightCamera->get_depth() ? 1 : -1;
        if (left && right)
        {
            if (left->get_sortOrderPriority() != right->get_sortOrderPriority())
                return CompareDescending(left->get_sortOrderPriority(), right->get_sortOrderPriority());
            if (left->get_renderOrderPriority() != right->get_renderOrderPriority())
                return CompareDescending(left->get_renderOrderPriority(), right->get_renderOrderPriority());
        }
    }
    if (lhs.sortingLayer != rhs.sortingLayer)
    {
        const int32_t order = CompareDescending(SortingLayerValue(lhs.sortingLayer), SortingLayerValue(rhs.sortingLayer));
        if (order != 0)
            return order;
    }
    if (lhs.sortingOrder != rhs.sortingOrder)
        return CompareDescending(lhs.sortingOrder, rhs.sortingOrder);
    if (lhs.depth != rhs.depth)
        return CompareDescending(lhs.depth, rhs.depth);
    const int32_t byDistance = CompareAscending(lhs.distance, rhs.distance);
    if (byDistance != 0)
        return byDistance;
    return CompareAscending(lhs.index, rhs.index);
}

void EventSystem::RaycastAll(PointerEventData* eventData, BaseRaycaster::ResultList* raycastResults)
{
    raycastResults->Clear();
    managed::Ref<RaycasterManager::RaycasterList> raycasters = RaycasterManager::GetRaycasters();
    for (int32_t i = 0; i < raycasters->GetCount(); ++i)
    {
        managed::Ref<BaseRaycaster> raycaster = raycasters->GetItem(i);
        if (!raycaster || !raycaster->IsActive())
            continue;
        raycaster->Raycast(eventData, raycastResults);
    }
    raycastResults->Sort(managed::GetStatics<EventSystemStatics>()->s_RaycastComparer.Get());
}

void EventSystem::UpdateModules()
{
    m_SystemInputModules->Clear();
    managed::Ref<ArrayOf<BaseInputModule>> modules = GetComponents<BaseInputModule>();
    for (int32_t i = 0; modules && i < modules->GetLength(); ++i)
        m_SystemInputModules->Add((*modules)[i]);
    for (int32_t i = m_SystemInputModules->GetCount() - 1; i >= 0; --i)
    {
        managed::Ref<BaseInputModule> module = m_SystemInputModules->GetItem(i);
        if (!module || !VeltoEngine::Object::op_Implicit(module.Get()) || !module->IsActive())
            m_SystemInputModules->RemoveAt(i);
    }
}

bool EventSystem::IsPointerOverGameObject(int32_t pointerId)
{
    if (!VeltoEngine::Object::op_Implicit(m_CurrentInputModule.Get()))
        return false;
    return m_CurrentInputModule->IsPointerOverGameObject(pointerId);
}

managed::Ref<managed::String> EventSystem::ToString()
{
    core::string text = "Selected: " + event_data_detail::EventObjectText(m_CurrentSelected.Get()) + "\n\n\n";
    if (VeltoEngine::Object::op_Implicit(m_CurrentInputModule.Get()))
        text += managed::String::ToUTF8(m_CurrentInputModule->ToString().Get()).c_str();
    else
        text += "No module";
    return managed::String::Create(text.c_str());
}

void EventSystem::OnEnable()
{
    UIBehaviour::OnEnable();
    EnabledSystems()->Add(managed::Ref<EventSystem>(this));
}

void EventSystem::OnDisable()
{
    if (m_CurrentInputModule)
    {
        // Cleared first: a module that raises from its hook is left anyway.
        managed::Ref<BaseInputModule> module = m_CurrentInputModule;
        m_CurrentInputModule = nullptr;
        module->DeactivateModule();
    }
    EnabledSystems()->Remove(managed::Ref<EventSystem>(this));
    UIBehaviour::OnDisable();
}

void EventSystem::TickModules()
{
    // By index: a module's tick may enable or disable modules, which
    // refreshes this list.
    for (int32_t i = 0; i < m_SystemInputModules->GetCount(); ++i)
    {
        managed::Ref<BaseInputModule> module = m_SystemInputModules->GetItem(i);
        if (VeltoEngine::Object::op_Implicit(module.Get()))
            module->UpdateModule();
    }
}

void EventSystem::ChangeEventModule(BaseInputModule* module)
{
    if (m_CurrentInputModule.Get() == module)
        return;
    if (VeltoEngine::Object::op_Implicit(m_CurrentInputModule.Get()))
        m_CurrentInputModule->DeactivateModule();
    if (VeltoEngine::Object::op_Implicit(module))
        module->ActivateModule();
    m_CurrentInputModule = managed::Ref<BaseInputModule>(module);
}

void EventSystem::Update()
{
    if (get_current().Get() != this)
        return;
    TickModules();
    bool changedModule = false;
    for (int32_t i = 0; i < m_SystemInputModules->GetCount(); ++i)
    {
        managed::Ref<BaseInputModule> module = m_SystemInputModules->GetItem(i);
        if (!VeltoEngine::Object::op_Implicit(module.Get()))
            continue;
        if (module->IsModuleSupported() && module->ShouldActivateModule())
        {
            if (m_CurrentInputModule.Get() != module.Get())
            {
                ChangeEventModule(module.Get());
                changedModule = true;
            }
            break;
        }
    }
    if (!m_CurrentInputModule)
    {
        for (int32_t i = 0; i < m_SystemInputModules->GetCount(); ++i)
        {
            managed::Ref<BaseInputModule> module = m_SystemInputModules->GetItem(i);
            if (VeltoEngine::Object::op_Implicit(module.Get()) && module->IsModuleSupported())
            {
                ChangeEventModule(module.Get());
                changedModule = true;
                break;
            }
        }
    }
    if (!changedModule && VeltoEngine::Object::op_Implicit(m_CurrentInputModule.Get()))
        m_CurrentInputModule->Process();
}

void EventSystem::Describe(managed::ClassBuilder<EventSystem>& d)
{
    using namespace managed;
    d.Name(kUIEventsNamespace, "EventSystem", kUIAssembly).Attribute<AddComponentMenu>("Event/Event System");
    d.StaticField("s_EventSystems", &EventSystemStatics::s_EventSystems, kFieldPrivate | kFieldInitOnly);
    d.StaticField("s_RaycastComparer", &EventSystemStatics::s_RaycastComparer, kFieldPrivate | kFieldInitOnly);
    d.Field("m_SystemInputModules", &EventSystem::m_SystemInputModules, kFieldPrivate);
    d.Field("m_CurrentInputModule", &EventSystem::m_CurrentInputModule, kFieldPrivate);
    d.Field("m_FirstSelected", &EventSystem::m_FirstSelected, kFieldPrivate).SerializeField().FormerlySerializedAs("m_Selected");
    d.Field("m_SendNavigationEvents", &EventSystem::m_SendNavigationEvents, kFieldPrivate).SerializeField();
    d.Field("m_DragThreshold", &EventSystem::m_DragThreshold, kFieldPrivate).SerializeField();
    d.Field("m_CurrentSelected", &EventSystem::m_CurrentSelected, kFieldPrivate);
    d.Field("m_HasFocus", &EventSystem::m_HasFocus, kFieldPrivate);
    d.Field("m_SelectionGuard", &EventSystem::m_SelectionGuard, kFieldPrivate);
    d.Field("m_DummyData", &EventSystem::m_DummyData, kFieldPrivate);
    d.Property<&EventSystem::get_current, &EventSystem::set_current>("current");
    d.Property<&EventSystem::get_firstSelectedGameObject, &EventSystem::set_firstSelectedGameObject>("firstSelectedGameObject");
    d.Property<&EventSystem::get_sendNavigationEvents, &EventSystem::set_sendNavigationEvents>("sendNavigationEvents");
    d.Property<&EventSystem::get_pixelDragThreshold, &EventSystem::set_pixelDragThreshold>("pixelDragThreshold");
    d.Property<&EventSystem::get_currentInputModule>("currentInputModule");
    d.Property<&EventSystem::get_currentSelectedGameObject>("currentSelectedGameObject");
    d.Property<&EventSystem::get_lastSelectedGameObject>("lastSelectedGameObject");
    d.Property<&EventSystem::get_isFocused>("isFocused");
    d.Property<&EventSystem::get_alreadySelecting>("alreadySelecting");
    d.Property<&EventSystem::get_baseEventDataCache>("baseEventDataCache");
    d.Method<void(GameObject*, BaseEventData*), &EventSystem::SetSelectedGameObject>("SetSelectedGameObject")
        .Params({"selected", "pointer"});
    d.Method<void(GameObject*), &EventSystem::SetSelectedGameObject>("SetSelectedGameObject").Params({"selected"});
    d.Method<&EventSystem::RaycastAll>("RaycastAll").Params({"eventData", "raycastResults"});
    d.Method<&EventSystem::RaycastComparer>("RaycastComparer", kMethodPrivate | kMethodStatic).Params({"lhs", "rhs"});
    d.Method<&EventSystem::UpdateModules>("UpdateModules");
    d.Method<bool(), &EventSystem::IsPointerOverGameObject>("IsPointerOverGameObject");
    d.Method<bool(int32_t), &EventSystem::IsPointerOverGameObject>("IsPointerOverGameObject").Params({"pointerId"});
    d.Method<&EventSystem::ToString>("ToString", kMethodPublic | kMethodVirtual);
    d.Method<&EventSystem::OnEnable>("OnEnable", kMethodFamily | kMethodVirtual);
    d.Method<&EventSystem::OnDisable>("OnDisable", kMethodFamily | kMethodVirtual);
    d.Method<&EventSystem::TickModules>("TickModules", kMethodPrivate);
    d.Method<&EventSystem::ChangeEventModule>("ChangeEventModule", kMethodPrivate).Params({"module"});
    d.Method<&EventSystem::Update>("Update", kMethodFamily | kMethodVirtual);
    d.Method<&EventSystem::OnApplicationFocus>("OnApplicationFocus", kMethodFamily | kMethodVirtual).Params({"hasFocus"});
}
MANAGED_CLASS_DEFINE(EventSystem)

void EventSystemStatics::Describe(managed::ClassBuilder<EventSystemStatics>& d)
{
    using namespace managed;
    d.Name(kUIEventsNamespace, "EventSystem/Statics", kUIAssembly);
    d.Field("s_EventSystems", &EventSystemStatics::s_EventSystems, kFieldPrivate | kFieldStatic);
    d.Field("s_RaycastComparer", &EventSystemStatics::s_RaycastComparer, kFieldPrivate | kFieldStatic);
}
MANAGED_CLASS_DEFINE(EventSystemStatics)

void EventSystemStatics::Initialize()
{
    s_EventSystems = managed::New<EventSystem::EventSystemList>();
    s_RaycastComparer = managed::Comparison<RaycastResult>::Create(&EventSystem::RaycastComparer);
}
} // namespace VeltoEngine::UIEvents
