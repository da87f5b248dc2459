#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/String.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

// The internal calls of VeltoEngine.Resources over the resource manager and
// the built-in resources.

// The resource manager's side of the calls, after their argument checks.
// Loads by path: backslashes become "/", then every entry of the path whose
// object resolves (its dependencies loaded first) is tried in order: an
// instance of the type's class (or a subclass), else, for a game object, its
// first component of the type. A component query's exception ends the search
// in the slot. Null without a resource manager or a match.
ScriptingObjectRef LoadResourceForScript(const core::string& path, ScriptingObjectPtr systemType, ScriptingExceptionRef* exception);
// The same test over every entry in the folder (and below), collecting
// instance ids (a component gone from its game object gives 0); an exception
// stops the walk with the ids so far.
void LoadAllResourcesForScript(const core::string& path, ScriptingObjectPtr systemType, dynamic_array<int32_t>& instanceIDs,
                               ScriptingExceptionRef* exception);
// The built-in resource of the type's engine type with that name, when its
// shell's class is the type's class or derives from it; else null.
ScriptingObjectRef GetBuiltinResourceForScript(ScriptingObjectPtr systemType, const core::string& name);

ScriptingObjectRef Resources_Load(ScriptingStringPtr path, ScriptingObjectPtr systemTypeInstance);
ScriptingArrayRef Resources_LoadAll(ScriptingStringPtr path, ScriptingObjectPtr systemTypeInstance);
ScriptingObjectRef Resources_GetBuiltinResource(ScriptingObjectPtr type, ScriptingStringPtr path);
// Lenient: null and a destroyed object do nothing.
void Resources_UnloadAsset(ScriptingObjectPtr assetToUnload);
ScriptingObjectRef Resources_UnloadUnusedAssets();
