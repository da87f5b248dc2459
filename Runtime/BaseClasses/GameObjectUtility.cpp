#include "Runtime/BaseClasses/GameObjectUtility.h"

#include <cstdarg>
#include <cstring>

#include "Runtime/BaseClasses/AttributeTypeSet.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/ExecutionRestrictions.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{

const char* const kDestroyingTwice = "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";

bool IsInActivation(const GameObject& gameObject)
{
    return gameObject.IsActivating();
}

void ReportDestroyRefusal(const char* message, InstanceID instanceID)
{
    ErrorStringObject(message, instanceID);
}

bool CanDestroyComponentImmediate(Component& component, bool skipDependencyCheck)
{
    if (component.IsBeingDestroyed())
    {
        ReportDestroyRefusal(kDestroyingTwice, kInstanceIDNone);
        return false;
    }
    GameObject* gameObject = component.GetGameObjectPtr();
    if (gameObject == nullptr)
        return true;
    if (GetMessageGuardFlags() & kDisallowImmediateDestruction)
    {
        ReportDestroyRefusal("Destroying components immediately is not permitted during physics trigger/contact, animation event callbacks or "
                             "OnValidate. You must use Destroy instead.",
                             component.GetInstanceID());
        return false;
    }
    if (gameObject->IsDestroying())
    {
        ReportDestroyRefusal(kDestroyingTwice, kInstanceIDNone);
        return false;
    }
    if (IsInActivation(*gameObject))
    {
        ReportDestroyRefusal("Cannot destroy Component while GameObject is being activated or deactivated.", gameObject->GetInstanceID());
        return false;
    }
    if (!skipDependencyCheck)
    {
        core::string error;
        if (!CanRemoveComponent(component, &error))
        {
            ReportDestroyRefusal(error.c_str(), component.GetInstanceID());
            return false;
        }
    }
    if (component.IsDerivedFrom<Transform>())
    {
        const char* typeName = component.GetType()->GetName();
        ReportDestroyRefusal(Format("Can't destroy %s component of '%s'. If you want to destroy the game object, please call 'Destroy' on "
                                    "the game object instead. Destroying the %s component is not allowed.",
                                    typeName, gameObject->GetName(), typeName)
                                 .c_str(),
                             component.GetInstanceID());
        return false;
    }
    return true;
}

bool CanDestroyGameObjectImmediate(GameObject& gameObject)
{
    if (GetMessageGuardFlags() & kDisallowImmediateDestruction)
    {
        ReportDestroyRefusal("Destroying GameObjects immediately is not permitted during physics trigger/contact, animation event callbacks "
                             "or OnValidate. You must use Destroy instead.",
                             gameObject.GetInstanceID());
        return false;
    }
    if (gameObject.IsDestroying())
    {
        ReportDestroyRefusal(kDestroyingTwice, kInstanceIDNone);
        return false;
    }
    if (IsInActivation(gameObject))
    {
        ReportDestroyRefusal("Cannot destroy GameObject while it is being activated or deactivated.", gameObject.GetInstanceID());
        return false;
    }
    Transform* transform = gameObject.GetTransformPtr();
    Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
    GameObject* parentObject = parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
    if (parentObject != nullptr && (parentObject->GetActivationState() == GameObject::kActivatingChildren ||
                                    parentObject->GetActivationState() == GameObject::kDeactivatingChildren))
    {
        ReportDestroyRefusal("Cannot destroy GameObject while it's parent is being activated or deactivated.", gameObject.GetInstanceID());
        return false;
    }
    return true;
}

// Depth first from the game object; objects in activation are left out with
// their children.
void MarkHierarchyForDestruction(GameObject& gameObject, dynamic_array<InstanceID>& postOrder)
{
    if (IsInActivation(gameObject))
    {
        ReportDestroyRefusal("Cannot destroy GameObject while it is being activated or deactivated.", gameObject.GetInstanceID());
        return;
    }
    gameObject.MarkForDestruction();
    if (Transform* transform = gameObject.GetTransformPtr())
        for (size_t c = 0; c < transform->GetChildrenCount(); ++c)
            if (GameObject* child = transform->GetChild(c).GetGameObjectPtr())
                MarkHierarchyForDestruction(*child, postOrder);
    postOrder.push_back(gameObject.GetInstanceID());
}

void DeleteGameObjectAndComponents(GameObject& gameObject)
{
    // Components in list order; deleting one takes it off the list.
    while (gameObject.GetComponentCount() != 0)
        Object::DeleteInstance(&gameObject.GetComponentAtIndex(0));
    Object::DeleteInstance(&gameObject);
}

void DestroyComponentImmediate(Component& component)
{
    InstanceID id = component.GetInstanceID();
    GameObject* gameObject = component.GetGameObjectPtr();
    if (gameObject != nullptr && gameObject->IsActive())
    {
        component.Deactivate(kWillDestroySingleComponentDeactivate);
        if (InstanceIDToObjectIfLoaded(id) != &component)
            return;
    }
    component.WillDestroy();
    if (InstanceIDToObjectIfLoaded(id) != &component)
        return;
    gameObject = component.GetGameObjectPtr();
    if (gameObject != nullptr)
    {
        int index = gameObject->GetComponentIndex(&component);
        if (index < 0)
            ErrorString("Component Removing internal failure");
        else
            gameObject->RemoveComponentAtIndex(static_cast<size_t>(index));
    }
    Object::DeleteInstance(&component);
}
} // namespace

void ResetAndAwakeNewObject(Object& object)
{
    object.Reset();
    object.ResetExtra();
    object.AwakeAfterLoad(kAwakeCreated);
}

Component* AddComponentInternal(GameObject& gameObject, const Type* type, core::string* error, const managed::Class* scriptClass)
{
    Object* created = type != nullptr ? Object::CreateInstanceOfType(TypeOf<Component>(), type) : nullptr;
    if (created == nullptr)
    {
        if (error != nullptr)
            *error = Format("Failure to create component of type '%s' (0x%08X)", type != nullptr ? type->GetName() : "",
                            type != nullptr ? static_cast<uint32_t>(type->persistentTypeID) : 0u);
        return nullptr;
    }
    Component* component = static_cast<Component*>(created);
    InstanceID id = component->GetInstanceID();
    component->Reset();
    if (component->IsDerivedFrom<Transform>() && gameObject.GetTransformPtr() != nullptr)
        gameObject.ReplaceTransform(static_cast<Transform*>(component));
    else
    {
        gameObject.AddComponentInternal(component);
        const ScriptComponentAddRules& scriptRules = GetScriptComponentAddRules();
        if (IsScriptComponentTypeIndex(component->GetRuntimeTypeIndex()) && scriptClass != nullptr && scriptRules.setScript != nullptr &&
            (!scriptRules.setScript(*component, scriptClass) || InstanceIDToObjectIfLoaded(id) != component))
            return nullptr;
        component->Reset();
        component->ResetExtra();
        // A script's reset may destroy its component.
        if (InstanceIDToObjectIfLoaded(id) != component)
            return nullptr;
    }
    MessageData data = MessageData::Pointer(TypeOf<Component>(), component);
    gameObject.SendMessage(kOnDidAddComponent, data);
    component->AwakeAfterLoad(kAwakeCreatedFromCode);
    return component;
}

Component* AddComponentByName(GameObject& gameObject, const char* className, core::string* error)
{
    const char* name = className != nullptr ? className : "";
    if (std::strncmp(name, "VeltoEngine.", 12) == 0)
        name += 12;
    const Type* type = FindTypeByName(name);
    if (type != nullptr && type->IsDerivedFrom(TypeOf<Component>()))
        return AddComponent(gameObject, type, nullptr, error);
    const ScriptComponentAddRules& scriptRules = GetScriptComponentAddRules();
    const managed::Class* scriptClass = nullptr;
    if (scriptRules.findScriptClassByName != nullptr && scriptRules.findScriptClassByName(name, &scriptClass, error))
        return scriptClass != nullptr ? AddComponent(gameObject, TypeOf<MonoBehaviour>(), scriptClass, error) : nullptr;
    if (error != nullptr)
        *error = type != nullptr ? Format("Can't add component because '%s' is not derived from Component.", name)
                                 : Format("Can't add component because class '%s' doesn't exist!", name);
    return nullptr;
}

GameObject* CreateGameObjectWithHideFlags(const char* name, bool activate, HideFlags hideFlags, const char* const* classNames)
{
    GameObject* gameObject = CreateObjectFromCode<GameObject>();
    gameObject->SetHideFlags(hideFlags);
    gameObject->Reset();
    gameObject->SetName(name);
    gameObject->AwakeAfterLoad(kAwakeCreatedFromCode);
    if (activate)
        gameObject->Activate();
    AddComponentsByName(*gameObject, classNames);
    return gameObject;
}

void AddComponentsByName(GameObject& gameObject, const char* const* classNames)
{
    core::string error;
    for (const char* const* className = classNames; className != nullptr && *className != nullptr; ++className)
        if (AddComponentByName(gameObject, *className, &error) == nullptr)
            ErrorStringObject(error.c_str(), gameObject.GetInstanceID());
}

GameObject* CreateGameObject(const char* name, const char* firstClassName, ...)
{
    dynamic_array<const char*> names(kMemTempAlloc);
    va_list args;
    va_start(args, firstClassName);
    for (const char* className = firstClassName; className != nullptr; className = va_arg(args, const char*))
        names.push_back(className);
    va_end(args);
    names.push_back(nullptr);
    return CreateGameObjectWithHideFlags(name, true, kHideFlagsNone, names.data());
}

Component* GetComponentWithScript(GameObject& gameObject, const Type* type, Object* script)
{
    if (type == nullptr || !IsScriptComponentTypeIndex(type->GetRuntimeTypeIndex()))
        return gameObject.QueryComponentByType(type);
    if (script == nullptr || GetScriptComponentMatchServices().matches == nullptr)
        return nullptr;
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component& component = gameObject.GetComponentAtIndex(i);
        if (IsScriptComponentTypeIndex(component.GetRuntimeTypeIndex()) && GetScriptComponentMatchServices().matches(component, *script))
            return &component;
    }
    return nullptr;
}

Component* GetComponentInParents(GameObject& gameObject, const Type* type)
{
    for (GameObject* current = &gameObject; current != nullptr;)
    {
        if (Component* found = current->QueryComponentByType(type))
            return found;
        Transform* transform = current->GetTransformPtr();
        Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
        current = parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
    }
    return nullptr;
}

bool CanDestroyObjectImmediate(Object* object, bool skipDependencyCheck)
{
    if (object == nullptr)
        return true;
    if (object->IsDerivedFrom<Component>())
        return CanDestroyComponentImmediate(*static_cast<Component*>(object), skipDependencyCheck);
    if (object->IsDerivedFrom<GameObject>())
        return CanDestroyGameObjectImmediate(*static_cast<GameObject*>(object));
    return true;
}

void DestroyObjectImmediate(Object* object)
{
    if (object == nullptr)
        return;
    if (object->IsDerivedFrom<Component>())
    {
        Component& component = *static_cast<Component*>(object);
        if (component.GetGameObjectPtr() == nullptr)
        {
            component.WillDestroy();
            Object::DeleteInstance(&component);
            return;
        }
        DestroyComponentImmediate(component);
        return;
    }
    if (!object->IsDerivedFrom<GameObject>())
    {
        Object::DeleteInstance(object);
        return;
    }
    GameObject& gameObject = *static_cast<GameObject*>(object);
    gameObject.Deactivate(kWillDestroyGameObjectDeactivate);
    dynamic_array<InstanceID> postOrder(kMemTempAlloc);
    MarkHierarchyForDestruction(gameObject, postOrder);
    for (InstanceID id : postOrder)
    {
        Object* target = InstanceIDToObjectIfLoaded(id);
        if (target == nullptr || !target->IsDerivedFrom<GameObject>())
            continue;
        GameObject& doomed = *static_cast<GameObject*>(target);
        if (IsInActivation(doomed))
        {
            ReportDestroyRefusal("Cannot destroy GameObject while it is being activated or deactivated.", doomed.GetInstanceID());
            continue;
        }
        DeleteGameObjectAndComponents(doomed);
    }
}

bool DestroyObjectChecked(Object* object, bool skipDependencyCheck)
{
    if (!CanDestroyObjectImmediate(object, skipDependencyCheck))
        return false;
    DestroyObjectImmediate(object);
    return true;
}
