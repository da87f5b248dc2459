#pragma once

#include <cstddef>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/Utilities/Seam.h"

struct EngineModuleTypeTable;
namespace managed
{
class Class;
}

// The rulebook for what a game object may be made of: which component types
// require others, which exclude each other, and which may be present more
// than once. Every check reports its refusal through an optional error string
// and creates nothing when it refuses.
//
// Threads: main thread only.

// The tables, built once from the modules' requirement lists on the first
// lookup after module registration (a lookup before that finds empty lists
// and builds nothing). Lookups are by exact type record.
const dynamic_array<const Type*>& GetRequiredComponentTypes(const Type* type);
const dynamic_array<const Type*>& GetConflictingComponentTypes(const Type* type);
bool IsMultipleInstanceType(const Type* type);
// Builds the tables from the given requirement lists (the core list first),
// replacing what was built. Module registration's tables are read otherwise.
void BuildComponentRuleTables(const EngineModuleTypeTable* const* tables, size_t count);

// "'A' or 'B'": the registered non-abstract types of an abstract type (itself
// and its descendants in type-index order), for the refusal of an abstract
// requirement.
core::string FormatConcreteComponentChoices(const Type* type);

// One entry of the add and pending lists: a type and, for a script host, the
// managed class of its script (else null).
struct ComponentToAdd
{
    const Type* type;
    const managed::Class* scriptClass;
};
using ComponentAddList = dynamic_array<ComponentToAdd>;

// The first component of the game object whose type derives from an entry of
// the type's conflict list, or null.
Component* FindConflictingComponent(const GameObject& gameObject, const Type* type);
// False for a null type, for a second component of a single-instance type and
// when a conflicting component is present.
bool CanAddAnotherComponentOfType(const GameObject& gameObject, const Type* type);

// What the script bridge adds to the checks of a script host: the script's
// status, single-instance classes and the classes the script requires (added
// to the lists through CollectComponentsToAdd), and setting a new script
// host's script. Without it scripts pass unchecked and get no script set.
struct ScriptComponentAddRules
{
    bool (*collectScriptRequirements)(GameObject& gameObject, const managed::Class* scriptClass, ComponentAddList& addList,
                                      ComponentAddList& pending, core::string* error) = nullptr;
    // False when the component no longer exists afterwards.
    bool (*setScript)(Component& component, const managed::Class* scriptClass) = nullptr;
    // True when a script asset of that class name ("Namespace.Class" or the
    // bare class name) exists, with its class; a script whose class cannot be
    // used gives null and its refusal in error.
    bool (*findScriptClassByName)(const char* className, const managed::Class** scriptClass, core::string* error) = nullptr;
    // True when the component's managed class is the class or derives from it.
    bool (*componentMatchesClass)(Component& component, const managed::Class* klass) = nullptr;
    // The name of a script host's script class ("" when none), for messages.
    const char* (*scriptClassName)(Component& component) = nullptr;
    // Whether two script hosts run the same script.
    bool (*sameScript)(Component& first, Component& second) = nullptr;
};
VELTO_SEAM(ScriptComponentAddRules, GetScriptComponentAddRules, "")

// The ordered checks of one addition: true when it may proceed, with the
// requirements (before what needs them) and the type itself appended to the
// add list. The first failing check writes its message into error.
bool CollectComponentsToAdd(GameObject& gameObject, const Type* type, const managed::Class* scriptClass, ComponentAddList& addList,
                            ComponentAddList& pending, core::string* error);
// Every check first; on refusal nothing is created and null returned. Then
// the requirements and the component are created in order; the component
// made for the requested type is returned.
Component* AddComponent(GameObject& gameObject, const Type* type, const managed::Class* scriptClass, core::string* error);
// No rule and no message: created, appended, reset and awoken.
Component* AddComponentUnchecked(GameObject& gameObject, const Type* type);

// Whether the component may leave its game object: no other component still
// requires it (a second component of its kind keeps the requirement met).
// The replacement type counts as meeting the requirements it satisfies.
bool CanRemoveComponentWithReplacement(Component& component, const Type* replacement, core::string* error);
bool CanRemoveComponent(Component& component, core::string* error);
