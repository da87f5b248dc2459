/*
 * Turns a managed property name into its integer id by hashing the text.
 */
#include "Runtime/BindingSupport/PropertyNameUtils.bindings.h"

#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Utilities/Crc32.h"

void PropertyNameUtils_PropertyNameFromString_Injected(ScriptingStringPtr name, int32_t* result)
{
    if (result == nullptr)
        return;
    if (name == nullptr)
    {
        *result = 0;
        return;
    }
    // The checksum's upper half becomes negative ids: 0xFFFFFFFF is stored as -1.
    const core::string text = ScriptingStringToString(name);
    *result = static_cast<int32_t>(ComputeCrc32(text.data(), text.size()));
}
