#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/String.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

class AsyncOperation;

// The internal calls of VeltoEngine.Resources, VeltoEngine.TextAsset and
// VeltoEngine.NoAllocHelpers, and the two keyframe array converters the
// animation-curve calls use.

// What the resource manager does for these calls; it fills the table when it
// starts. Each function may set the exception (the call raises it after its
// own clean-up). Without a table nothing is found and no operation starts.
struct ScriptingResourceFunctions
{
    // The shell of the first resource at the path whose class is the type or
    // derives from it (a game object's first component of the type), or null.
    ScriptingObjectRef (*load)(const core::string& path, ScriptingObjectPtr systemType, ScriptingExceptionRef* exception) = nullptr;
    // The instance ids of every such resource in the folder and below.
    void (*loadAll)(const core::string& path, ScriptingObjectPtr systemType, dynamic_array<int32_t>& instanceIDs,
                    ScriptingExceptionRef* exception) = nullptr;
    // The built-in resource of the type's engine type with that (non-empty)
    // name, when its shell's class is the type or derives from it.
    ScriptingObjectRef (*getBuiltinResource)(ScriptingObjectPtr systemType, const core::string& path) = nullptr;
    // A new unload-unused-assets operation (one reference for the caller).
    AsyncOperation* (*unloadUnusedAssets)() = nullptr;
};
// Null empties the table; the table must outlive its installation.
void SetScriptingResourceFunctions(const ScriptingResourceFunctions* functions);

ScriptingObjectRef Resources_Load(ScriptingStringPtr path, ScriptingObjectPtr systemTypeInstance);
ScriptingArrayRef Resources_LoadAll(ScriptingStringPtr path, ScriptingObjectPtr systemTypeInstance);
ScriptingObjectRef Resources_GetBuiltinResource(ScriptingObjectPtr type, ScriptingStringPtr path);
// Lenient: null and a destroyed object do nothing.
void Resources_UnloadAsset(ScriptingObjectPtr assetToUnload);
ScriptingObjectRef Resources_UnloadUnusedAssets();

ScriptingStringRef TextAsset_get_text(ScriptingObjectPtr self);
ScriptingArrayRef TextAsset_get_bytes(ScriptingObjectPtr self);

// The very array a managed List<T> keeps its items in (its length is the
// capacity); null for null.
ScriptingArrayRef NoAllocHelpers_ExtractArrayFromList(ScriptingObjectPtr list);
