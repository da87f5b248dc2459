/*
 * Forwards two ways of creation: one completes a shell managed code already holds, the other
 * starts from a type alone.
 */
#include "Runtime/BaseClasses/Scripting/ScriptableObject.bindings.h"

#include "Runtime/BindingSupport/ScriptingObjectLifetime.h"

void ScriptableObject_CreateScriptableObject(ScriptingObjectPtr self)
{
    CreateScriptableObjectFromManaged(self);
}

ScriptingObjectRef ScriptableObject_CreateScriptableObjectInstanceFromType(ScriptingObjectPtr type)
{
    return CreateScriptableObjectFromType(type, true);
}
