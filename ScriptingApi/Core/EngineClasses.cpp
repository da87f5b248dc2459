#include "ScriptingApi/Core/EngineClasses.h"

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/InternalCall.h"

namespace VeltoEngine
{
namespace
{
using managed::InternalCallSlot;
using managed::Ref;
using ObjectPtr = managed::Object*;
using StringPtr = managed::String*;

InternalCallSlot<Ref<managed::Object>(ObjectPtr)> s_ComponentGetTransform("VeltoEngine.Component::get_transform()");
InternalCallSlot<Ref<managed::Object>(ObjectPtr)> s_ComponentGetGameObject("VeltoEngine.Component::get_gameObject()");
InternalCallSlot<void(ObjectPtr, ObjectPtr, intptr_t)>
    s_ComponentGetComponentFastPath("VeltoEngine.Component::GetComponentFastPath(System.Type,System.IntPtr)");
InternalCallSlot<Ref<managed::Object>(ObjectPtr, StringPtr)> s_ComponentGetComponent("VeltoEngine.Component::GetComponent(System.String)");
InternalCallSlot<void(ObjectPtr, ObjectPtr, ObjectPtr)>
    s_ComponentGetComponentsForListInternal("VeltoEngine.Component::GetComponentsForListInternal(System.Type,System.Object)");
InternalCallSlot<void(ObjectPtr, StringPtr, ObjectPtr, SendMessageOptions)>
    s_ComponentSendMessage("VeltoEngine.Component::SendMessage(System.String,System.Object,VeltoEngine.SendMessageOptions)");

InternalCallSlot<bool(ObjectPtr)> s_BehaviourGetEnabled("VeltoEngine.Behaviour::get_enabled()");
InternalCallSlot<void(ObjectPtr, bool)> s_BehaviourSetEnabled("VeltoEngine.Behaviour::set_enabled(System.Boolean)");
InternalCallSlot<bool(ObjectPtr)> s_BehaviourGetIsActiveAndEnabled("VeltoEngine.Behaviour::get_isActiveAndEnabled()");

InternalCallSlot<void(ObjectPtr, StringPtr)>
    s_GameObjectCreate("VeltoEngine.GameObject::Internal_CreateGameObject(VeltoEngine.GameObject,System.String)");
InternalCallSlot<Ref<managed::Object>(ObjectPtr, ObjectPtr)>
    s_GameObjectAddComponent("VeltoEngine.GameObject::Internal_AddComponentWithType(System.Type)");
InternalCallSlot<Ref<managed::Object>(ObjectPtr, ObjectPtr)> s_GameObjectGetComponent("VeltoEngine.GameObject::GetComponent(System.Type)");
InternalCallSlot<void(ObjectPtr, ObjectPtr, intptr_t)>
    s_GameObjectGetComponentFastPath("VeltoEngine.GameObject::GetComponentFastPath(System.Type,System.IntPtr)");
InternalCallSlot<Ref<managed::Object>(ObjectPtr, StringPtr)>
    s_GameObjectGetComponentByName("VeltoEngine.GameObject::GetComponentByName(System.String)");
InternalCallSlot<Ref<managed::Object>(ObjectPtr, ObjectPtr, bool)>
    s_GameObjectGetComponentInChildren("VeltoEngine.GameObject::GetComponentInChildren(System.Type,System.Boolean)");
InternalCallSlot<Ref<managed::Object>(ObjectPtr, ObjectPtr)>
    s_GameObjectGetComponentInParent("VeltoEngine.GameObject::GetComponentInParent(System.Type)");
InternalCallSlot<Ref<managed::ArrayBase>(ObjectPtr, ObjectPtr, bool, bool, bool, bool, ObjectPtr)> s_GameObjectGetComponentsInternal(
    "VeltoEngine.GameObject::GetComponentsInternal(System.Type,System.Boolean,System.Boolean,System.Boolean,System.Boolean,System.Object)");
InternalCallSlot<Ref<managed::Object>(ObjectPtr)> s_GameObjectGetTransform("VeltoEngine.GameObject::get_transform()");
InternalCallSlot<int32_t(ObjectPtr)> s_GameObjectGetLayer("VeltoEngine.GameObject::get_layer()");
InternalCallSlot<void(ObjectPtr, int32_t)> s_GameObjectSetLayer("VeltoEngine.GameObject::set_layer(System.Int32)");
InternalCallSlot<void(ObjectPtr, bool)> s_GameObjectSetActiveProperty("VeltoEngine.GameObject::set_active(System.Boolean)");
InternalCallSlot<void(ObjectPtr, bool)> s_GameObjectSetActive("VeltoEngine.GameObject::SetActive(System.Boolean)");
InternalCallSlot<bool(ObjectPtr)> s_GameObjectGetActiveSelf("VeltoEngine.GameObject::get_activeSelf()");
InternalCallSlot<bool(ObjectPtr)> s_GameObjectGetActiveInHierarchy("VeltoEngine.GameObject::get_activeInHierarchy()");
InternalCallSlot<Ref<managed::String>(ObjectPtr)> s_GameObjectGetTag("VeltoEngine.GameObject::get_tag()");
InternalCallSlot<Ref<managed::Object>(StringPtr)> s_GameObjectFindWithTag("VeltoEngine.GameObject::FindGameObjectWithTag(System.String)");
InternalCallSlot<Ref<managed::ArrayBase>(StringPtr)>
    s_GameObjectFindGameObjectsWithTag("VeltoEngine.GameObject::FindGameObjectsWithTag(System.String)");
InternalCallSlot<void(ObjectPtr, StringPtr, ObjectPtr, SendMessageOptions)>
    s_GameObjectSendMessage("VeltoEngine.GameObject::SendMessage(System.String,System.Object,VeltoEngine.SendMessageOptions)");
InternalCallSlot<void(ObjectPtr, StringPtr, ObjectPtr, SendMessageOptions)>
    s_GameObjectBroadcastMessage("VeltoEngine.GameObject::BroadcastMessage(System.String,System.Object,VeltoEngine.SendMessageOptions)");
InternalCallSlot<Ref<managed::Object>(StringPtr)> s_GameObjectFind("VeltoEngine.GameObject::Find(System.String)");

using ComponentArray = managed::Array<Ref<Component>>;
} // namespace

// ---- Component ----

void Component::Describe(managed::ClassBuilder<Component>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "Component", "VeltoEngine.CoreModule.dll");
    d.Method<&Component::get_transform>("get_transform");
    d.Method<&Component::get_gameObject>("get_gameObject");
    d.Method<&Component::GetComponentByType>("GetComponent").Params({"type"});
    d.Method<&Component::GetComponentFastPath>("GetComponentFastPath", kMethodAssembly).Params({"type", "oneFurtherThanResultValue"});
    d.Method<Ref<Component>(String*), &Component::GetComponent>("GetComponent").Params({"type"});
    d.Method<Ref<Component>(Type*, bool), &Component::GetComponentInChildren>("GetComponentInChildren").Params({"t", "includeInactive"});
    d.Method<Ref<ComponentArray>(Type*), &Component::GetComponentsInChildren>("GetComponentsInChildren").Params({"t"});
    d.Method<Ref<Component>(Type*), &Component::GetComponentInParent>("GetComponentInParent").Params({"t"});
    d.Method<&Component::GetComponentsForListInternal>("GetComponentsForListInternal", kMethodPrivate).Params({"searchType", "resultList"});
    d.Method<void(Type*, ComponentList*), &Component::GetComponents>("GetComponents").Params({"type", "results"});
    d.Method<&Component::get_tag>("get_tag");
    d.Method<&Component::SendMessage>("SendMessage").Params({"methodName", "value", "options"});
}
MANAGED_CLASS_DEFINE(Component)

Ref<Component> Component::get_transform()
{
    return managed::As<Component>(s_ComponentGetTransform(this).Get());
}

Ref<GameObject> Component::get_gameObject()
{
    return managed::As<GameObject>(s_ComponentGetGameObject(this).Get());
}

Ref<Component> Component::GetComponentByType(managed::Type* type)
{
    return get_gameObject()->GetComponent(type);
}

void Component::GetComponentFastPath(managed::Type* type, intptr_t slotEnd)
{
    s_ComponentGetComponentFastPath(this, type, slotEnd);
}

Ref<Component> Component::GetComponent(managed::String* type)
{
    return managed::As<Component>(s_ComponentGetComponent(this, type).Get());
}

Ref<Component> Component::GetComponentInChildren(managed::Type* type, bool includeInactive)
{
    return get_gameObject()->GetComponentInChildren(type, includeInactive);
}

Ref<ComponentArray> Component::GetComponentsInChildren(managed::Type* type)
{
    return get_gameObject()->GetComponentsInChildren(type, false);
}

Ref<Component> Component::GetComponentInParent(managed::Type* type)
{
    return get_gameObject()->GetComponentInParent(type);
}

void Component::GetComponentsForListInternal(managed::Type* searchType, managed::Object* resultList)
{
    s_ComponentGetComponentsForListInternal(this, searchType, resultList);
}

void Component::GetComponents(managed::Type* type, ComponentList* results)
{
    GetComponentsForListInternal(type, results);
}

Ref<managed::String> Component::get_tag()
{
    return get_gameObject()->get_tag();
}

void Component::SendMessage(managed::String* methodName, managed::Object* value, SendMessageOptions options)
{
    s_ComponentSendMessage(this, methodName, value, options);
}

// ---- Behaviour ----

void Behaviour::Describe(managed::ClassBuilder<Behaviour>& d)
{
    d.Name("VeltoEngine", "Behaviour", "VeltoEngine.CoreModule.dll");
    d.Method<&Behaviour::get_enabled>("get_enabled");
    d.Method<&Behaviour::set_enabled>("set_enabled").Params({"value"});
    d.Method<&Behaviour::get_isActiveAndEnabled>("get_isActiveAndEnabled");
}
MANAGED_CLASS_DEFINE(Behaviour)

bool Behaviour::get_enabled()
{
    return s_BehaviourGetEnabled(this);
}

void Behaviour::set_enabled(bool value)
{
    s_BehaviourSetEnabled(this, value);
}

bool Behaviour::get_isActiveAndEnabled()
{
    return s_BehaviourGetIsActiveAndEnabled(this);
}

// ---- GameObject ----

void GameObject::Describe(managed::ClassBuilder<GameObject>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "GameObject", "VeltoEngine.CoreModule.dll").Flags(kTypeSealed);
    d.Method<Ref<GameObject>(), &GameObject::Create>("Create", kMethodPublic | kMethodStatic);
    d.Method<Ref<GameObject>(String*), &GameObject::Create>("Create", kMethodPublic | kMethodStatic).Params({"name"});
    d.Method<Ref<GameObject>(String*, Array<Ref<Type>>*), &GameObject::Create>("Create", kMethodPublic | kMethodStatic)
        .Params({"name", "components"});
    d.Method<Ref<Component>(Type*), &GameObject::AddComponent>("AddComponent").Params({"componentType"});
    d.Method<Ref<Component>(Type*), &GameObject::GetComponent>("GetComponent").Params({"type"});
    d.Method<&GameObject::GetComponentFastPath>("GetComponentFastPath", kMethodAssembly).Params({"type", "oneFurtherThanResultValue"});
    d.Method<&GameObject::GetComponentByTypeName>("GetComponentByName", kMethodAssembly).Params({"type"});
    d.Method<Ref<Component>(Type*, bool), &GameObject::GetComponentInChildren>("GetComponentInChildren").Params({"type", "includeInactive"});
    d.Method<Ref<ComponentArray>(Type*, bool), &GameObject::GetComponentsInChildren>("GetComponentsInChildren").Params({"type", "includeInactive"});
    d.Method<&GameObject::GetComponentInParent>("GetComponentInParent").Params({"type"});
    d.Method<&GameObject::GetComponentsInternal>("GetComponentsInternal", kMethodPrivate)
        .Params({"type", "useSearchTypeAsArrayReturnType", "recursive", "includeInactive", "reverse", "resultList"});
    d.Method<&GameObject::get_transform>("get_transform");
    d.Method<&GameObject::get_layer>("get_layer");
    d.Method<&GameObject::set_layer>("set_layer").Params({"value"});
    d.Method<&GameObject::set_active>("set_active").Params({"value"});
    d.Method<&GameObject::SetActive>("SetActive").Params({"value"});
    d.Method<&GameObject::get_activeSelf>("get_activeSelf");
    d.Method<&GameObject::get_activeInHierarchy>("get_activeInHierarchy");
    d.Method<&GameObject::get_tag>("get_tag");
    d.Method<&GameObject::FindWithTag>("FindWithTag", kMethodPublic | kMethodStatic).Params({"tag"});
    d.Method<&GameObject::FindGameObjectsWithTag>("FindGameObjectsWithTag", kMethodPublic | kMethodStatic).Params({"tag"});
    d.Method<&GameObject::SendMessage>("SendMessage").Params({"methodName", "value", "options"});
    d.Method<void(String*, managed::Object*, SendMessageOptions), &GameObject::BroadcastMessage>("BroadcastMessage")
        .Params({"methodName", "parameter", "options"});
    d.Method<&GameObject::BroadcastMessageByName>("BroadcastMessage").Params({"methodName"});
    d.Method<&GameObject::Find>("Find", kMethodPublic | kMethodStatic).Params({"name"});
}
MANAGED_CLASS_DEFINE(GameObject)

Ref<GameObject> GameObject::Create()
{
    return Create(nullptr);
}

Ref<GameObject> GameObject::Create(managed::String* name)
{
    Ref<GameObject> shell = managed::New<GameObject>();
    s_GameObjectCreate(shell.Get(), name);
    return shell;
}

Ref<GameObject> GameObject::Create(managed::String* name, managed::Array<Ref<managed::Type>>* components)
{
    Ref<GameObject> shell = Create(name);
    if (components == nullptr)
        managed::RaiseNullReferenceException(nullptr);
    for (int32_t i = 0; i < components->GetLength(); ++i)
        shell->AddComponent((*components)[i].Get());
    return shell;
}

Ref<Component> GameObject::AddComponent(managed::Type* componentType)
{
    return managed::As<Component>(s_GameObjectAddComponent(this, componentType).Get());
}

Ref<Component> GameObject::GetComponent(managed::Type* type)
{
    return managed::As<Component>(s_GameObjectGetComponent(this, type).Get());
}

void GameObject::GetComponentFastPath(managed::Type* type, intptr_t slotEnd)
{
    s_GameObjectGetComponentFastPath(this, type, slotEnd);
}

Ref<Component> GameObject::GetComponentByTypeName(managed::String* type)
{
    return managed::As<Component>(s_GameObjectGetComponentByName(this, type).Get());
}

Ref<Component> GameObject::GetComponentInChildren(managed::Type* type, bool includeInactive)
{
    return managed::As<Component>(s_GameObjectGetComponentInChildren(this, type, includeInactive).Get());
}

Ref<ComponentArray> GameObject::GetComponentsInChildren(managed::Type* type, bool includeInactive)
{
    Ref<managed::ArrayBase> found = GetComponentsInternal(type, false, true, includeInactive, false, nullptr);
    return managed::Cast<ComponentArray>(found.Get());
}

Ref<Component> GameObject::GetComponentInParent(managed::Type* type)
{
    return managed::As<Component>(s_GameObjectGetComponentInParent(this, type).Get());
}

Ref<managed::ArrayBase> GameObject::GetComponentsInternal(managed::Type* type, bool useSearchTypeAsArrayReturnType, bool recursive,
                                                          bool includeInactive, bool reverse, managed::Object* resultList)
{
    return s_GameObjectGetComponentsInternal(this, type, useSearchTypeAsArrayReturnType, recursive, includeInactive, reverse, resultList);
}

Ref<Component> GameObject::get_transform()
{
    return managed::As<Component>(s_GameObjectGetTransform(this).Get());
}

int32_t GameObject::get_layer()
{
    return s_GameObjectGetLayer(this);
}

void GameObject::set_layer(int32_t value)
{
    s_GameObjectSetLayer(this, value);
}

void GameObject::set_active(bool value)
{
    s_GameObjectSetActiveProperty(this, value);
}

void GameObject::SetActive(bool value)
{
    s_GameObjectSetActive(this, value);
}

bool GameObject::get_activeSelf()
{
    return s_GameObjectGetActiveSelf(this);
}

bool GameObject::get_activeInHierarchy()
{
    return s_GameObjectGetActiveInHierarchy(this);
}

Ref<managed::String> GameObject::get_tag()
{
    return s_GameObjectGetTag(this);
}

Ref<GameObject> GameObject::FindWithTag(managed::String* tag)
{
    return managed::As<GameObject>(s_GameObjectFindWithTag(tag).Get());
}

Ref<managed::Array<Ref<GameObject>>> GameObject::FindGameObjectsWithTag(managed::String* tag)
{
    Ref<managed::ArrayBase> found = s_GameObjectFindGameObjectsWithTag(tag);
    return managed::Cast<managed::Array<Ref<GameObject>>>(found.Get());
}

void GameObject::SendMessage(managed::String* methodName, managed::Object* value, SendMessageOptions options)
{
    s_GameObjectSendMessage(this, methodName, value, options);
}

void GameObject::BroadcastMessage(managed::String* methodName, managed::Object* parameter, SendMessageOptions options)
{
    s_GameObjectBroadcastMessage(this, methodName, parameter, options);
}

Ref<GameObject> GameObject::Find(managed::String* name)
{
    return managed::As<GameObject>(s_GameObjectFind(name).Get());
}
void FailedToLoadScriptObject::Describe(managed::ClassBuilder<FailedToLoadScriptObject>& d)
{
    d.Name("VeltoEngine", "FailedToLoadScriptObject", "VeltoEngine.CoreModule.dll").Flags(managed::kTypeSealed);
}
MANAGED_CLASS_DEFINE(FailedToLoadScriptObject)

void ReflectionProbe::CallReflectionProbeEvent(ReflectionProbe*, int32_t) {}

void ReflectionProbe::CallSetDefaultReflection(Texture*) {}

void ReflectionProbe::Describe(managed::ClassBuilder<ReflectionProbe>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "ReflectionProbe", "VeltoEngine.CoreModule.dll").Flags(kTypeSealed);
    d.Method<&ReflectionProbe::CallReflectionProbeEvent>("CallReflectionProbeEvent", kMethodPrivate | kMethodStatic).Params({"probe", "probeEvent"});
    d.Method<&ReflectionProbe::CallSetDefaultReflection>("CallSetDefaultReflection", kMethodPrivate | kMethodStatic)
        .Params({"defaultReflectionCubemap"});
}
MANAGED_CLASS_DEFINE(ReflectionProbe)

} // namespace VeltoEngine

void managed::ClassOf<VeltoEngine::SendMessageOptions>::Describe(ClassBuilder<VeltoEngine::SendMessageOptions>& d)
{
    d.Name("VeltoEngine", "SendMessageOptions", "VeltoEngine.CoreModule.dll");
}
MANAGED_ENUM_DEFINE(VeltoEngine::SendMessageOptions)
