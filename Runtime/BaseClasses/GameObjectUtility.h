#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/Seam.h"

namespace managed
{
class Class;
}

// Creating game objects and destroying objects immediately under the engine's
// destroy rules.

// Object::Reset, Object::ResetExtra, then AwakeAfterLoad(kAwakeCreated).
void ResetAndAwakeNewObject(Object& object);

// Creates a component of the type (null with the error filled when the type
// cannot be produced), attaches it (a Transform-derived one replaces the
// current Transform), sets a script host's script, resets it, sends
// "OnDidAddComponent" to the game object and awakes it with
// kAwakeCreatedFromCode. No rule is checked: AddComponent checks them.
Component* AddComponentInternal(GameObject& gameObject, const Type* type, core::string* error,
                                const managed::Class* scriptClass = nullptr);
// AddComponent by class name ("VeltoEngine." prefix allowed; a script class
// name adds a script host); an unknown name or a class that is not a
// component fills the error and gives null.
Component* AddComponentByName(GameObject& gameObject, const char* className, core::string* error);
// AddComponentByName for each name up to the null; each failure is logged.
void AddComponentsByName(GameObject& gameObject, const char* const* classNames);
// Creates a game object with the named components (the list ends with null):
// new instance id, the hide flags, reset, name, awake, activation when asked.
// Each failing name is logged.
GameObject* CreateGameObjectWithHideFlags(const char* name, bool activate, HideFlags hideFlags, const char* const* classNames);
GameObject* CreateGameObject(const char* name, const char* firstClassName, ...);

// The first component derived from the type on the game object or on one of
// its ancestors (walking the Transform parents); null when none.
Component* GetComponentInParents(GameObject& gameObject, const Type* type);

// Whether a script component's managed class is the script's class or derives
// from it; installed by the script component module. Without it no script
// matches.
using ScriptComponentMatch = bool (*)(Component& component, Object& script);

struct ScriptComponentMatchServices
{
    ScriptComponentMatch matches = nullptr;
};
VELTO_SEAM(ScriptComponentMatchServices, GetScriptComponentMatchServices, "VeltoScriptComponent")

// For a type other than the script component's: QueryComponentByType. For the
// script component type: the first script component matching the script (null
// for a null script).
Component* GetComponentWithScript(GameObject& gameObject, const Type* type, Object* script);
inline Component* GetComponentOfTypeOrScript(GameObject& gameObject, const Type* type, Object* script)
{
    return GetComponentWithScript(gameObject, type, script);
}

// The destroy rules: true when the object may be destroyed now; every refusal
// is logged. Null is allowed.
bool CanDestroyObjectImmediate(Object* object, bool skipDependencyCheck);
// Destroys a component, a whole game-object hierarchy (children before their
// parent, components before their game object) or any other object.
void DestroyObjectImmediate(Object* object);
// The rules, then the destruction; false when a rule refused.
bool DestroyObjectChecked(Object* object, bool skipDependencyCheck = false);
