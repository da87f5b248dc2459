#pragma once

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

class GameObject;

// A query for components by managed type, filled by the game-object calls.
struct ComponentQuery
{
    enum Direction : int32_t
    {
        kChildren = 0, // depth first
        kParents = 1,
    };

    GameObject* gameObject = nullptr;
    ScriptingObjectPtr type = nullptr; // System.Type; null is an error
    // When set (several results asked for), the results go into this
    // System.Collections.Generic.List instead of a new array.
    ScriptingObjectPtr resultList = nullptr;
    uint8_t recursive = 0;
    uint8_t single = 0;
    uint8_t includeInactive = 0;
    int32_t direction = kChildren;
    // A new array's element class: the requested class, or else Component.
    uint8_t typedResult = 0;
};

// The first match's wrapper (single), a new array of wrappers (several, no
// list) or null (several written into the list, nothing found, or an error,
// which is stored in `exception`).
ScriptingObjectRef FindComponentsByManagedType(const ComponentQuery& query, ScriptingExceptionRef* exception);
// The same, raising the error instead.
ScriptingObjectRef FindComponentsByManagedTypeOrRaise(const ComponentQuery& query);
// The first component of the type on the game object itself (inactive or
// not), or null.
ScriptingObjectRef GetComponentByManagedType(GameObject& gameObject, ScriptingObjectPtr type);
// The same answer stored into a caller's slot (the fast paths): a slot that
// holds the answer already is left untouched. A null type clears the slot
// and raises.
void StoreComponentByManagedType(GameObject& gameObject, ScriptingObjectPtr type, ScriptingObjectRef& slot);
