#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/String.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Scripting/ScriptingTypes.h"

// The internal calls of VeltoEngine.Object. Strict object arguments (a null
// reference or a destroyed object raises System.NullReferenceException with
// an empty message before any effect) are all but those of Destroy,
// DestroyImmediate and ToString, which take a missing object as none.

void Object_Destroy(ScriptingObjectPtr object, float delay);
void Object_DestroyImmediate(ScriptingObjectPtr object, bool allowDestroyingAssets);
ScriptingArrayRef Object_FindObjectsOfType(ScriptingObjectPtr type);
void Object_DontDestroyOnLoad(ScriptingObjectPtr target);
void Object_set_hideFlags(ScriptingObjectPtr self, int32_t flags);
int32_t Object_GetOffsetOfInstanceIDInCPlusPlusObject();
ScriptingObjectRef Object_Internal_CloneSingle(ScriptingObjectPtr data);
ScriptingObjectRef Object_Internal_InstantiateSingle_Injected(ScriptingObjectPtr data, const Vector3f* position, const Quaternionf* rotation);
ScriptingStringRef Object_ToString(ScriptingObjectPtr object);
ScriptingStringRef Object_GetName(ScriptingObjectPtr object);
void Object_SetName(ScriptingObjectPtr object, ScriptingStringPtr name);
ScriptingObjectRef Object_FindObjectFromInstanceID(int32_t instanceID);
