/*
 * Turns a managed string argument into a property id, stopping at null before any text is
 * converted.
 */
#include "Runtime/Scripting/ScriptingPropertyNames.h"

#include "Runtime/GfxDevice/PropertyNameLookup.h"
#include "Runtime/Scripting/ScriptingRuntime.h"

int32_t ScriptingStringToPropertyNameID(const ScriptingStringArgument* argument)
{
    if (argument == nullptr || argument->IsNull())
        return -1;
    return PropertyNameTextToID(argument->ToString().c_str());
}
