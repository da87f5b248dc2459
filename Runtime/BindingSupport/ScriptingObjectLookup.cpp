/*
 * Converts between engine types, managed classes, instance ids and managed objects. Ids are
 * resolved to native objects and then to wrappers, while a handle record keeps or makes the
 * managed object it stands for. Component lookup by name tries engine types first and script
 * classes second, using a helper that asks the script manager before it looks at the components
 * already on the game object.
 */
#include "Runtime/BindingSupport/ScriptingObjectLookup.h"

#include <cstring>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

namespace
{
// Bytes from the start of a managed object to its first field. With 8-byte pointers a class must
// have an instance size of 24 or more to receive the handle.
constexpr size_t kFirstFieldOffset = 16;

// The full class name of a script component's class ("Game.Data"; "Data" in
// the global namespace).
core::string FullClassNameOf(ScriptingClass klass)
{
    const char* nameSpace = GetScriptingClassNamespace(klass);
    core::string name = nameSpace != nullptr && nameSpace[0] != '\0' ? core::string(nameSpace) + "." : core::string();
    name += GetScriptingClassName(klass);
    return name;
}

ScriptingClass ScriptClassOfComponentNamed(GameObject& gameObject, const char* name)
{
    // Each of these steps may fail, through a missing manager, an unknown script or one without a
    // class, and the search then moves on to the components.
    if (MonoManager* manager = GetMonoManagerPtr())
        if (MonoScript* script = manager->FindScriptByName(name))
            if (ScriptingClass klass = script->GetScriptCacheClass())
                return klass;
    if (name[0] == '\0')
        return nullptr;
    ScriptingClass found = nullptr;
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component& component = gameObject.GetComponentAtIndex(i);
        if (!component.IsDerivedFrom<MonoBehaviour>())
            continue;
        ScriptingClass klass = static_cast<MonoBehaviour&>(component).GetClass();
        if (klass != nullptr && FullClassNameOf(klass) == name)
            found = klass;
    }
    return found;
}
} // namespace

ScriptingClass GetClassForNativeType(const Type* type)
{
    ScriptingManager* manager = GetScriptingManager();
    return manager != nullptr && type != nullptr ? manager->GetClassForNativeType(type->GetRuntimeTypeIndex()) : nullptr;
}

bool IsDictionaryClass(ScriptingClass klass)
{
    // The image test keeps out a class of the same name from another assembly.
    return klass != nullptr && std::strcmp(GetScriptingClassName(klass), "Dictionary`2") == 0 && GetScriptingClassImage(klass) == GetCorlibImage();
}

ScriptingObjectRef InstanceIDToScriptingObject(InstanceID instanceID, uint32_t options)
{
    if (instanceID == kInstanceIDNone)
        return nullptr;
    Object* object = nullptr;
    if ((options & kInstanceIDToScriptingObjectFromLoadingThread) != 0)
    {
        object = InstanceIDToObjectIfLoaded(instanceID);
        if (object == nullptr)
            object = PPtrBase::Resolve(instanceID);
    }
    else
        object = PPtrBase::Resolve(instanceID);
    return object != nullptr ? GetOrCreateScriptingWrapper(object) : nullptr;
}

ScriptingObjectRef GetOrCreateManagedHandleObject(ScriptingObjectHandle* record, ScriptingClass klass)
{
    if (record == nullptr)
        return nullptr;
    if (ScriptingObjectRef held = GetScriptingObjectFromHandle(*record))
        return held;
    // The record's handle may still exist though its target is gone, so it is released before a
    // new one replaces it.
    record->Release();
    ScriptingObjectRef made = NewScriptingObject(klass);
    // A failed creation leaves the record empty, so the next call tries again.
    if (!made)
        return nullptr;
    record->AcquireStrong(made.Get());
    // The class's first field is its native handle; a class too small to
    // have one is left as made.
    if (GetScriptingClassInstanceSize(klass) >= kFirstFieldOffset + sizeof(ScriptingObjectHandle*))
        *reinterpret_cast<ScriptingObjectHandle**>(reinterpret_cast<unsigned char*>(made.Get()) + kFirstFieldOffset) = record;
    return made;
}

ScriptingObjectRef GetComponentByTypeName(GameObject& gameObject, const char* name)
{
    if (name == nullptr)
        return nullptr;
    // The name of an engine type that is no component falls through to the script search; a
    // component type the game object lacks gives null at once.
    if (const Type* type = FindTypeByName(name); type != nullptr && type->IsDerivedFrom(TypeOf<Component>()))
    {
        Component* component = gameObject.QueryComponentByType(type);
        return component != nullptr ? GetOrCreateScriptingWrapper(component) : nullptr;
    }
    ScriptingClass klass = ScriptClassOfComponentNamed(gameObject, name);
    if (klass == nullptr)
        return nullptr;
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component& component = gameObject.GetComponentAtIndex(i);
        if (!component.IsDerivedFrom<MonoBehaviour>())
            continue;
        MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(component);
        // Derived classes count: a component of class Boss, derived from Enemy, answers a search
        // for Enemy.
        ScriptingClass own = behaviour.GetClass();
        if (own != nullptr && ScriptingClassHasParent(own, klass))
            return behaviour.GetInstance();
    }
    return nullptr;
}
