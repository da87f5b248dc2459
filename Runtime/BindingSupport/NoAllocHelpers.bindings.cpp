/*
 * Reads a managed list's backing array straight out of the object's memory, without copying items.
 */
#include "Runtime/BindingSupport/NoAllocHelpers.bindings.h"

#include <cstring>

#include "Runtime/Scripting/ScriptingRuntime.h"

ScriptingArrayRef NoAllocHelpers_ExtractArrayFromList(ScriptingObjectPtr list)
{
    if (list == nullptr)
        return nullptr;
    ScriptingField items = GetScriptingFieldByName(GetScriptingObjectClass(list), "_items");
    if (items == nullptr)
        return nullptr;
    // Only the reference is copied, so the caller sees the list's own storage.
    ScriptingArrayPtr array;
    std::memcpy(&array, reinterpret_cast<const unsigned char*>(list) + GetScriptingFieldOffset(items), sizeof(array));
    return ScriptingArrayRef(array);
}
