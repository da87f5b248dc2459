#pragma once

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

class Component;
class GameObject;

// The engine operations that several internal calls share: making a game
// object for managed code, tags by name, and managed AddComponent.
// Exceptions go back through a slot (set, the result null or -1), so
// that the internal call raises them after releasing what it holds.
// A behaviour class that no script asset names gets its script made first,
// through CreateMonoScriptForClass.

// A new game object named by `name` ("New Game Object" when null) with one
// Transform, active.
GameObject* CreateGameObjectFromScripting(const char* name);

// The tag number of the name; -1 with the exception set for an empty name
// (System.ArgumentException "Tag: tag name is null or empty.") and for a name
// the tag manager does not define (VeltoEngine.VeltoException "Tag: %s is not
// defined.").
int32_t TagNameToNumber(const core::string& name, ScriptingExceptionRef* exception);
// The first game object of the tagged active list with that tag, or null.
// Untagged game objects (tag 0) live in the other list: tag 0 finds nothing.
GameObject* FindGameObjectWithTagNumber(int32_t tag);
// Appends every game object of the tagged active list with that tag, in list
// order.
void FindGameObjectsWithTagNumber(int32_t tag, dynamic_array<GameObject*>& result);
// The Camera of the first game object tagged "MainCamera" (tag 5) whose
// Camera is enabled, or null.
Component* FindMainCamera();

// Managed AddComponent: a script class adds a script host of that class (only
// once the script bridge has installed its part of the rules; until then it
// adds nothing), any other class the engine type of its name, through the
// component rules. The
// component's managed object, or null with the reason logged (a missing
// type, the MonoBehaviour class itself, a class that names no engine type,
// the rules' refusal).
ScriptingObjectRef AddComponentWithTypeFromScripting(GameObject& gameObject, ScriptingObjectPtr systemType);
