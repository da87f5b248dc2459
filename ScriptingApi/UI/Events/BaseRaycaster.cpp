/*
 * Keeps one shared list of enabled raycasters and describes the raycaster classes to the managed
 * runtime. A raycaster enters the list from its OnEnable hook and leaves it from OnDisable,
 * passing itself to RaycasterManager both times. The list is held by RaycasterManagerStatics,
 * whose Initialize creates it, and the manager's methods reach it through GetStatics, so
 * Initialize must have run before any of them uses the list.
 */
#include "ScriptingApi/UI/Events/BaseRaycaster.h"

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Statics.h"
#include "Runtime/Utilities/StringFormat.h"
#include "ScriptingApi/UI/Events/UIAssembly.h"

namespace VeltoEngine::UIEvents
{
managed::Ref<managed::String> BaseRaycaster::ToString()
{
    // The camera comes from the derived class, since get_eventCamera is pure here; a null one is
    // printed as "Null".
    managed::Ref<Camera> camera = get_eventCamera();
    const core::string text =
        Format("Name: %s\neventCamera: %s\nsortOrderPriority: %d\nrenderOrderPriority: %d",
               event_data_detail::EventObjectText(get_gameObject().Get()).c_str(), event_data_detail::EventObjectText(camera.Get()).c_str(),
               get_sortOrderPriority(), get_renderOrderPriority());
    return managed::String::Create(text.c_str());
}

void BaseRaycaster::OnEnable()
{
    // The base hook runs first, so the raycaster is listed only once UIBehaviour has finished its
    // own enabling.
    UIBehaviour::OnEnable();
    RaycasterManager::AddRaycaster(this);
}

// An override in a derived class has to call this one, or the raycaster stays in the shared list
// after it is disabled.
void BaseRaycaster::OnDisable()
{
    UIBehaviour::OnDisable();
    RaycasterManager::RemoveRaycasters(this);
}

void BaseRaycaster::Describe(managed::ClassBuilder<BaseRaycaster>& d)
{
    using namespace managed;
    constexpr uint32_t kVirtual = kMethodPublic | kMethodVirtual;
    d.Name(kUIEventsNamespace, "BaseRaycaster", kUIAssembly).Flags(kTypeAbstract);
    d.Method<&BaseRaycaster::Raycast>("Raycast", kVirtual | kMethodAbstract).Params({"eventData", "resultAppendList"});
    d.Method<&BaseRaycaster::get_eventCamera>("get_eventCamera", kVirtual | kMethodAbstract | kMethodSpecialName);
    d.Method<&BaseRaycaster::get_priority>("get_priority", kVirtual | kMethodSpecialName);
    d.Method<&BaseRaycaster::get_sortOrderPriority>("get_sortOrderPriority", kVirtual | kMethodSpecialName);
    d.Method<&BaseRaycaster::get_renderOrderPriority>("get_renderOrderPriority", kVirtual | kMethodSpecialName);
    d.Method<&BaseRaycaster::ToString>("ToString", kVirtual);
    // Scripts see both hooks as protected (family access), although the C++ declarations are
    // public.
    d.Method<&BaseRaycaster::OnEnable>("OnEnable", kMethodFamily | kMethodVirtual);
    d.Method<&BaseRaycaster::OnDisable>("OnDisable", kMethodFamily | kMethodVirtual);
}
MANAGED_CLASS_DEFINE(BaseRaycaster)

namespace
{
RaycasterManagerStatics& RaycasterStatics()
{
    return *managed::GetStatics<RaycasterManagerStatics>();
}
} // namespace

void RaycasterManager::AddRaycaster(BaseRaycaster* baseRaycaster)
{
    managed::Ref<RaycasterList> list = RaycasterStatics().s_Raycasters;
    managed::Ref<BaseRaycaster> raycaster(baseRaycaster);
    // Contains and Add both work on the one shared list, so enabling a raycaster that is already
    // listed leaves its position unchanged.
    if (list->Contains(raycaster))
        return;
    list->Add(raycaster);
}

void RaycasterManager::RemoveRaycasters(BaseRaycaster* baseRaycaster)
{
    managed::Ref<RaycasterList> list = RaycasterStatics().s_Raycasters;
    managed::Ref<BaseRaycaster> raycaster(baseRaycaster);
    if (!list->Contains(raycaster))
        return;
    // One Remove is enough, because AddRaycaster never lists the same raycaster twice.
    list->Remove(raycaster);
}

// Enabling or disabling a raycaster while a caller walks this list changes the list under that
// walk.
managed::Ref<RaycasterManager::RaycasterList> RaycasterManager::GetRaycasters()
{
    return RaycasterStatics().s_Raycasters;
}

void RaycasterManager::Describe(managed::ClassBuilder<RaycasterManager>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    // Abstract and sealed together are how .NET metadata marks a static class.
    d.Name(kUIEventsNamespace, "RaycasterManager", kUIAssembly).Flags(kTypeAbstract | kTypeSealed);
    // The static field is bound to the member of the statics object, so scripts and the C++
    // methods see the same list.
    d.StaticField("s_Raycasters", &RaycasterManagerStatics::s_Raycasters, kFieldPrivate | kFieldInitOnly);
    d.Method<&RaycasterManager::AddRaycaster>("AddRaycaster", kStatic).Params({"baseRaycaster"});
    d.Method<&RaycasterManager::RemoveRaycasters>("RemoveRaycasters", kStatic).Params({"baseRaycaster"});
    d.Method<&RaycasterManager::GetRaycasters>("GetRaycasters", kStatic);
}
MANAGED_CLASS_DEFINE(RaycasterManager)

void RaycasterManagerStatics::Describe(managed::ClassBuilder<RaycasterManagerStatics>& d)
{
    using namespace managed;
    d.Name(kUIEventsNamespace, "RaycasterManager/Statics", kUIAssembly);
    d.Field("s_Raycasters", &RaycasterManagerStatics::s_Raycasters, kFieldPrivate | kFieldStatic);
}
MANAGED_CLASS_DEFINE(RaycasterManagerStatics)

void RaycasterManagerStatics::Initialize()
{
    s_Raycasters = managed::New<RaycasterManager::RaycasterList>();
}
} // namespace VeltoEngine::UIEvents
