#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/InstanceID.h"
#include "Runtime/Scripting/ScriptingTypes.h"

class GameObject;
class Type;

// The small conversions between managed classes, engine types, instance ids
// and managed objects that the internal calls share.

// The managed class the script manager registered for the engine type; null
// when none (or before the script manager exists).
ScriptingClass GetClassForNativeType(const Type* type);

// True for the class library's Dictionary`2 (managed serialization refuses
// dictionaries).
bool IsDictionaryClass(ScriptingClass klass);

// Set while managed objects are read on a loading thread: the id is looked
// up among the loaded objects first, then through the persistent manager.
constexpr uint32_t kInstanceIDToScriptingObjectFromLoadingThread = 0x800000;
// The wrapper of the object of the id (loaded when needed); null for id 0
// or an id that names nothing.
ScriptingObjectRef InstanceIDToScriptingObject(InstanceID instanceID, uint32_t options);

// The managed object held by the record's handle; when it has none (or its
// target is gone), a new object of the class, held strongly by the record,
// whose first field is the record's address. Null for a null record.
ScriptingObjectRef GetOrCreateManagedHandleObject(ScriptingObjectHandle* record, ScriptingClass klass);

// A component of the game object by type name: an engine component type
// (the first of it), else a script class (found by script name, or as the
// full class name of a script component on the game object): the first
// script component whose class is it or derives from it. Null when none.
ScriptingObjectRef GetComponentByTypeName(GameObject& gameObject, const char* name);
