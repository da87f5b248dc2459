#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/InstanceID.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/CoreString.h"

class Object;

// The engine operations behind the managed calls that destroy and enumerate
// engine objects, with the scripting layer's own checks and messages. Every
// refusal is logged; nothing here raises a managed exception.

// Outside play mode: logs the edit-mode error and does nothing. Otherwise the
// object of the id (none: nothing); with a delay of 0 or less its behaviours
// (a behaviour itself, or those of a game object and of its direct children's
// game objects) are disabled at once; then, when it may be destroyed now, its
// destruction is scheduled after the delay (phase mask 67).
void DestroyObjectFromScript(InstanceID instanceID, float delay);
// When the object may be destroyed now, destroys it at once under the destroy
// rules. Null does nothing.
void DestroyObjectImmediateFromScript(Object* object);

// Unloads an asset: a persistent object that is no game object, no asset
// bundle and no component other than a scriptable object (a script component
// whose script kind is 1). The managed reference of a host is told first, so
// that a scriptable object's "OnDisable" runs. A scene object, a game object
// or a component logs why and stays. Null does nothing.
void UnloadAssetFromScript(Object* object);

// A new scriptable object of the managed type's class: a script component
// without game object (new run-time instance id) bound to a new instance of
// the class; with resetAndAwake it is reset and awoken as made from code.
// Answers the managed instance; null for no class, and when no instance
// could be made (the native object is then destroyed again).
ScriptingObjectRef CreateScriptableObjectFromType(ScriptingObjectPtr systemType, bool resetAndAwake);
// For a scriptable object made with managed `new`: nothing when it already
// has its native object (the engine made it); otherwise the warning that
// CreateInstance should have been used, then a new native object bound to
// that very instance, reset and awoken.
void CreateScriptableObjectFromManaged(ScriptingObjectPtr instance);
// Reset, the second reset (a script's "Reset", outside play mode only), then
// with awake AwakeAfterLoad as created from code.
void ResetAndAwakeCreatedObject(Object& object, bool awake);

// The modes of FindAllObjectsOfTypeFromScript.
enum FindObjectsMode : int32_t
{
    kFindObjectsVisible = 0,      // skips objects with hide flag value 4
    kFindObjectsInLoadedScenes = 1, // and assets, inactive game objects, components of inactive ones
    kFindObjectsIncludingHidden = 2,
};
// Every object of the managed type (a System.Type) the mode keeps, as a
// managed array whose element class is that type's class; null (with the
// error logged) for a type that names no engine object class.
ScriptingArrayRef FindAllObjectsOfTypeFromScript(ScriptingObjectPtr systemType, int32_t mode);

// False with the error "Destroying object \"%s\" is not allowed at this
// time." (the object's name, the object as context) when the object's hide
// flags hold kHideFlagsNotDestroyable; true otherwise, also for null.
bool CanDestroyObjectNow(Object* object);

// "null" for null; otherwise "<name> (<type text>)", the type text being the
// script's namespace-qualified class name for a script component, else
// "VeltoEngine." and the engine class name.
core::string GetObjectDescription(Object* object);
