#pragma once

#include "Runtime/Scripting/ScriptingTypes.h"

// The internal calls of VeltoEngine.ScriptableObject. The shell handed to
// CreateScriptableObject is its own new instance, which has no native object
// yet when managed code made it with `new`: it is not read strictly.

void ScriptableObject_CreateScriptableObject(ScriptingObjectPtr self);
// The new scriptable object's shell, reset and awoken; null when nothing was
// made.
ScriptingObjectRef ScriptableObject_CreateScriptableObjectInstanceFromType(ScriptingObjectPtr type);
