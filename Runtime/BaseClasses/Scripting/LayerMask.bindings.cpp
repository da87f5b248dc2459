/*
 * Looks a layer name up in the tag manager, testing both manager and name before any text is
 * converted.
 */
#include "Runtime/BaseClasses/Scripting/LayerMask.bindings.h"

#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Scripting/ScriptingRuntime.h"

int32_t LayerMask_NameToLayer(ScriptingStringPtr name)
{
    const TagManager* tags = GetTagManager();
    if (tags == nullptr || name == nullptr)
        return -1;
    return tags->StringToLayer(ScriptingStringToString(name).c_str());
}
