#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/String.h"
#include "Runtime/Scripting/ScriptingTypes.h"

// The internal calls of VeltoEngine.Component and VeltoEngine.GameObject.
// Every receiver is strict: a null reference or a destroyed object raises
// System.NullReferenceException with an empty message before any effect.
//
// The fast paths get the address of the word just after a result slot (a
// ScriptingObjectRef the managed caller owns) and store the found shell, or
// null, in that slot.

ScriptingObjectRef Component_get_transform(ScriptingObjectPtr self);
ScriptingObjectRef Component_get_gameObject(ScriptingObjectPtr self);
void Component_GetComponentFastPath(ScriptingObjectPtr self, ScriptingObjectPtr type, intptr_t slotEnd);
ScriptingObjectRef Component_GetComponent(ScriptingObjectPtr self, ScriptingStringPtr typeName);
void Component_GetComponentsForListInternal(ScriptingObjectPtr self, ScriptingObjectPtr type, ScriptingObjectPtr resultList);
void Component_SendMessage(ScriptingObjectPtr self, ScriptingStringPtr methodName, ScriptingObjectPtr value, int32_t options);

ScriptingObjectRef GameObject_GetComponent(ScriptingObjectPtr self, ScriptingObjectPtr type);
void GameObject_GetComponentFastPath(ScriptingObjectPtr self, ScriptingObjectPtr type, intptr_t slotEnd);
ScriptingObjectRef GameObject_GetComponentByName(ScriptingObjectPtr self, ScriptingStringPtr typeName);
ScriptingObjectRef GameObject_GetComponentInChildren(ScriptingObjectPtr self, ScriptingObjectPtr type, bool includeInactive);
ScriptingObjectRef GameObject_GetComponentInParent(ScriptingObjectPtr self, ScriptingObjectPtr type);
ScriptingArrayRef GameObject_GetComponentsInternal(ScriptingObjectPtr self, ScriptingObjectPtr type, bool typedResult, bool recursive,
                                                   bool includeInactive, bool parents, ScriptingObjectPtr resultList);
ScriptingObjectRef GameObject_Internal_AddComponentWithType(ScriptingObjectPtr self, ScriptingObjectPtr type);
ScriptingObjectRef GameObject_get_transform(ScriptingObjectPtr self);
int32_t GameObject_get_layer(ScriptingObjectPtr self);
void GameObject_set_layer(ScriptingObjectPtr self, int32_t layer);
void GameObject_SetActive(ScriptingObjectPtr self, bool value);
bool GameObject_get_activeSelf(ScriptingObjectPtr self);
bool GameObject_get_activeInHierarchy(ScriptingObjectPtr self);
ScriptingStringRef GameObject_get_tag(ScriptingObjectPtr self);
ScriptingObjectRef GameObject_FindGameObjectWithTag(ScriptingStringPtr tag);
ScriptingArrayRef GameObject_FindGameObjectsWithTag(ScriptingStringPtr tag);
void GameObject_SendMessage(ScriptingObjectPtr self, ScriptingStringPtr methodName, ScriptingObjectPtr value, int32_t options);
void GameObject_BroadcastMessage(ScriptingObjectPtr self, ScriptingStringPtr methodName, ScriptingObjectPtr value, int32_t options);
void GameObject_Internal_CreateGameObject(ScriptingObjectPtr self, ScriptingStringPtr name);
ScriptingObjectRef GameObject_Find(ScriptingStringPtr path);
