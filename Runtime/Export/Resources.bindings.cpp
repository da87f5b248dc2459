/*
 * Checks the managed arguments, forwards the resource calls to the installed function table and
 * turns the results into managed objects, arrays and strings. The table pointer is shared by the
 * resource calls and is never null, so they test only the single function they need. Errors from a
 * load come back in an exception slot and are raised once the native temporaries are gone. The
 * text asset calls and the list helper work on the receiver directly, without the table.
 */
#include "Runtime/Export/Resources.bindings.h"

#include <cstring>

#include "Host/ManagedRuntime/Exception.h"
#include "Runtime/Export/AsyncOperation.bindings.h"
#include "Runtime/Export/ScriptingObjectLifetime.h"
#include "Runtime/Export/ScriptingObjectLookup.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

namespace
{
const ScriptingResourceFunctions s_NoResourceFunctions;
// Points at a table of null functions until one is installed, and again after a null is installed.
const ScriptingResourceFunctions* s_ResourceFunctions = &s_NoResourceFunctions;

ScriptingArrayRef ObjectArrayOfIDs(const dynamic_array<int32_t>& instanceIDs)
{
    ScriptingArrayRef array = NewScriptingArray(GetCoreScriptingClasses().object, sizeof(void*), static_cast<int32_t>(instanceIDs.size()));
    for (size_t i = 0; i < instanceIDs.size(); ++i)
        SetScriptingArrayElementPtr(array.Get(), static_cast<int32_t>(i), InstanceIDToScriptingObject(instanceIDs[i], 0).Get());
    return array;
}
} // namespace

void SetScriptingResourceFunctions(const ScriptingResourceFunctions* functions)
{
    s_ResourceFunctions = functions != nullptr ? functions : &s_NoResourceFunctions;
}

ScriptingObjectRef Resources_Load(ScriptingStringPtr path, ScriptingObjectPtr systemTypeInstance)
{
    if (systemTypeInstance == nullptr)
        RaiseManagedException(CreateArgumentNullException("systemTypeInstance").Get());
    ScriptingExceptionRef exception;
    ScriptingObjectRef found;
    if (s_ResourceFunctions->load != nullptr)
    {
        const core::string text = ScriptingStringToString(path);
        found = s_ResourceFunctions->load(text, systemTypeInstance, &exception);
    }
    // The path text has left its scope by now, so no native string is alive when the raise leaves
    // this function.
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
        // The inner block releases the temporary id list before an exception can be raised below.
        dynamic_array<int32_t> instanceIDs(kMemTempAlloc);
        if (s_ResourceFunctions->loadAll != nullptr)
            s_ResourceFunctions->loadAll(ScriptingStringToString(path), systemTypeInstance, instanceIDs, &exception);
        // A reported exception discards whatever ids were collected; with no loadAll function the
        // list stays empty and the result is an array of length 0, not null.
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
    // The arguments are checked before the table, so a bad type or path raises even when no
    // function is installed.
    if (s_ResourceFunctions->getBuiltinResource == nullptr)
        return nullptr;
    return s_ResourceFunctions->getBuiltinResource(type, ScriptingStringToString(path));
}

void Resources_UnloadAsset(ScriptingObjectPtr assetToUnload)
{
    UnloadAssetFromScript(assetToUnload != nullptr ? GetCachedNativePointer(assetToUnload) : nullptr);
}

ScriptingObjectRef Resources_UnloadUnusedAssets()
{
    return s_ResourceFunctions->unloadUnusedAssets != nullptr ? WrapAsyncOperation(s_ResourceFunctions->unloadUnusedAssets()) : nullptr;
}

ScriptingStringRef TextAsset_get_text(ScriptingObjectPtr self)
{
    const core::string& text = ScriptingObjectToNativeOrThrow<TextAsset>(&self)->GetText();
    // Passing the length keeps text after an embedded zero byte, which a terminated string would
    // cut off.
    return NewScriptingStringFromUTF8Length(text.data(), text.size());
}

ScriptingArrayRef TextAsset_get_bytes(ScriptingObjectPtr self)
{
    return ScriptingObjectToNativeOrThrow<TextAsset>(&self)->GetBytes();
}

ScriptingArrayRef NoAllocHelpers_ExtractArrayFromList(ScriptingObjectPtr list)
{
    if (list == nullptr)
        return nullptr;
    ScriptingField items = GetScriptingFieldByName(GetScriptingObjectClass(list), "_items");
    if (items == nullptr)
        return nullptr;
    ScriptingArrayPtr array;
    // The field is read by its offset from the object's start, so the result is the list's own
    // array, not a copy: writes to it show up in the list.
    std::memcpy(&array, reinterpret_cast<const unsigned char*>(list) + GetScriptingFieldOffset(items), sizeof(array));
    return ScriptingArrayRef(array);
}
