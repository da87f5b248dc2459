#include "Runtime/Misc/ResourceManager/Scripting/Resources.bindings.h"

#include "Host/ManagedRuntime/Exception.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BindingSupport/ComponentQuery.h"
#include "Runtime/BindingSupport/ScriptingObjectLifetime.h"
#include "Runtime/BindingSupport/ScriptingObjectLookup.h"
#include "Runtime/Misc/ResourceManager/BuiltinResourceManager.h"
#include "Runtime/Misc/ResourceManager/ResourceManager.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/SceneManager/Scripting/AsyncOperation.bindings.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"

namespace
{
ScriptingArrayRef ObjectArrayOfIDs(const dynamic_array<int32_t>& instanceIDs)
{
    ScriptingArrayRef array = NewScriptingArray(GetCoreScriptingClasses().object, sizeof(void*), static_cast<int32_t>(instanceIDs.size()));
    for (size_t i = 0; i < instanceIDs.size(); ++i)
        SetScriptingArrayElementPtr(array.Get(), static_cast<int32_t>(i), InstanceIDToScriptingObject(instanceIDs[i], 0).Get());
    return array;
}

// The shell of the entry's object when it is of the class, else the game
// object's first component of the type; null (maybe with an exception)
// otherwise. Loads the object and its dependencies.
ScriptingObjectRef ResourceEntryForScript(ResourceManager& manager, const PPtr<Object>& entry, ScriptingClass klass,
                                          ScriptingObjectPtr systemType, ScriptingExceptionRef* exception)
{
    Object* object = entry.Get();
    if (object == nullptr)
        return nullptr;
    manager.PreloadDependencies(object->GetInstanceID());
    ScriptingObjectRef shell = GetOrCreateScriptingWrapper(object);
    if (shell && klass != nullptr && IsScriptingSubclassOf(GetScriptingObjectClass(shell.Get()), klass))
        return shell;
    if (!object->IsDerivedFrom<GameObject>())
        return nullptr;
    ComponentQuery query;
    query.gameObject = static_cast<GameObject*>(object);
    query.type = systemType;
    query.single = 1;
    query.includeInactive = 1;
    query.typedResult = 1;
    return FindComponentsByManagedType(query, exception);
}

core::string ResourcePathWithSlashes(const core::string& path)
{
    core::string slashed(path);
    ConvertBackslashesToSlashes(slashed);
    return slashed;
}
} // namespace

ScriptingObjectRef LoadResourceForScript(const core::string& path, ScriptingObjectPtr systemType, ScriptingExceptionRef* exception)
{
    ResourceManager* manager = GetResourceManager();
    if (manager == nullptr)
        return nullptr;
    const ScriptingClass klass = GetScriptingClassFromTypeObject(systemType);
    const ResourceManager::Range range = manager->GetPathRange(ResourcePathWithSlashes(path));
    for (auto entry = range.first; entry != range.second; ++entry)
    {
        ScriptingObjectRef found = ResourceEntryForScript(*manager, entry->second, klass, systemType, exception);
        if (found || *exception)
            return found;
    }
    return nullptr;
}

void LoadAllResourcesForScript(const core::string& path, ScriptingObjectPtr systemType, dynamic_array<int32_t>& instanceIDs,
                               ScriptingExceptionRef* exception)
{
    ResourceManager* manager = GetResourceManager();
    if (manager == nullptr)
        return;
    const ScriptingClass klass = GetScriptingClassFromTypeObject(systemType);
    const core::string folder = ResourcePathWithSlashes(path);
    const ResourceManager::Range range = manager->GetContainer();
    for (auto entry = range.first; entry != range.second; ++entry)
    {
        if (!IsPathInFolder(entry->first, folder))
            continue;
        ScriptingObjectRef found = ResourceEntryForScript(*manager, entry->second, klass, systemType, exception);
        if (*exception)
            return;
        if (found)
        {
            Object* native = GetCachedNativePointer(found.Get());
            instanceIDs.push_back(native != nullptr ? native->GetInstanceID() : kInstanceIDNone);
        }
    }
}

ScriptingObjectRef GetBuiltinResourceForScript(ScriptingObjectPtr systemType, const core::string& name)
{
    const ScriptingClass klass = GetScriptingClassFromTypeObject(systemType);
    ScriptingManager* scripting = GetScriptingManager();
    const Type* type = klass != nullptr && scripting != nullptr ? scripting->GetNativeTypeForClass(klass) : nullptr;
    if (type == nullptr)
        return nullptr;
    Object* resource = GetBuiltinResourceManager().GetResource(type, name.c_str());
    if (resource == nullptr)
        return nullptr;
    ScriptingObjectRef shell = GetOrCreateScriptingWrapper(resource);
    if (!shell || !IsScriptingSubclassOf(GetScriptingObjectClass(shell.Get()), klass))
        return nullptr;
    return shell;
}

ScriptingObjectRef Resources_Load(ScriptingStringPtr path, ScriptingObjectPtr systemTypeInstance)
{
    if (systemTypeInstance == nullptr)
        RaiseManagedException(CreateArgumentNullException("systemTypeInstance").Get());
    ScriptingExceptionRef exception;
    ScriptingObjectRef found;
    found = LoadResourceForScript(ScriptingStringToString(path), systemTypeInstance, &exception);
    if (exception)
        RaiseManagedException(exception.Get());
    return found;
}

ScriptingArrayRef Resources_LoadAll(ScriptingStringPtr path, ScriptingObjectPtr systemTypeInstance)
{
    if (path == nullptr)
        RaiseManagedException(CreateArgumentNullException("path").Get());
    if (systemTypeInstance == nullptr)
        RaiseManagedException(CreateArgumentNullException("systemTypeInstance").Get());
    ScriptingExceptionRef exception;
    ScriptingArrayRef array;
    {
        dynamic_array<int32_t> instanceIDs(kMemTempAlloc);
        LoadAllResourcesForScript(ScriptingStringToString(path), systemTypeInstance, instanceIDs, &exception);
        if (!exception)
            array = ObjectArrayOfIDs(instanceIDs);
    }
    if (exception)
        RaiseManagedException(exception.Get());
    return array;
}

ScriptingObjectRef Resources_GetBuiltinResource(ScriptingObjectPtr type, ScriptingStringPtr path)
{
    if (type == nullptr)
        RaiseManagedException(CreateArgumentNullException("type").Get());
    if (path == nullptr || GetScriptingStringLength(path) == 0)
        RaiseArgumentException("Invalid path");
    return GetBuiltinResourceForScript(type, ScriptingStringToString(path));
}

void Resources_UnloadAsset(ScriptingObjectPtr assetToUnload)
{
    UnloadAssetFromScript(assetToUnload != nullptr ? GetCachedNativePointer(assetToUnload) : nullptr);
}

ScriptingObjectRef Resources_UnloadUnusedAssets()
{
    return WrapAsyncOperation(CreateUnloadUnusedAssetsOperation(true, false));
}
