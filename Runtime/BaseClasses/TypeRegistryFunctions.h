#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/Type.h"
#include "Runtime/Utilities/dynamic_array.h"

// The engine type registry's functions: registering classes and pseudo types,
// and finding types. The registry itself, with its tables, is TypeRegistry.h;
// these functions work on the engine's one registry.

using TypeCallback = void (*)();
using TypeRegisteredCallback = void (*)(const Type* type);

// What a class hands to the registry: where its record lives, what the record
// starts with, and the hooks the registry runs for it.
struct TypeRegistrationDesc
{
    Type* type = nullptr;
    // Copied into *type: base, factory, names, persistent id, size, flags and
    // attributes. The index fields are the registry's.
    Type init;
    TypeCallback initCallback = nullptr;         // once, at the end of engine initialisation
    TypeCallback graphicsInitCallback = nullptr; // once, when the engine's graphics start
    TypeCallback cleanupCallback = nullptr;      // once, at engine clean-up
    TypeRegisteredCallback afterRegistration = nullptr;
};

// Files the class with the engine's registry.
void RegisterEngineType(const TypeRegistrationDesc& desc);

void RegisterPseudoType(int32_t persistentTypeID, Type* record, const char* name, const char* classNamespace);
// The twelve message parameter types, ids 100000 to 100011, in the order the
// class registration list gives them.
void RegisterMessageParameterTypes();
void InitializeTypeRegistry();

const Type* FindTypeByName(const char* name, bool caseInsensitive = false);
const Type* FindTypeByPersistentTypeID(int32_t persistentTypeID);
const Type* LookupOrPlaceholderTypeByID(int32_t persistentTypeID);
void FindAllDerivedTypes(const Type* type, dynamic_array<const Type*>& out, bool onlyNonAbstract);

// The interface an object's type declares for the key in its own attribute
// table, as that attribute's function gives it for the object; null for a null
// object, a type without the entry or an entry without a function.
void* QueryTypeInterface(Object* object, const Type* key);

// The message parameter pseudo types that have no C++ class of their own.
struct Collision;
struct Collision2D;
struct MonoObject;
struct RootMotionData;
struct AudioMixerLiveUpdateFloat;
struct AudioMixerLiveUpdateBool;
struct Polygon2D;
