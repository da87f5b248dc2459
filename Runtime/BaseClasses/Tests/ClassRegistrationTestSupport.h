#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/Type.h"
#include "Runtime/BaseClasses/TypeRegistryFunctions.h"

// Class registration for test set-ups that share a process. A class id may be
// registered once per process (a second registration stops it), and the test
// support sets overlap: the texture, material, shader and mesh sets all need
// some of the same classes. Each set registers its classes through these, so
// that whichever set runs first registers a shared class and the others find
// it registered, whatever two fixtures a test program holds and in whichever
// order they run. A different class already under the id still stops the
// process with the registry's own message.

// Whether the engine's registry holds this class record under its id.
inline bool IsClassRegisteredForTests(const Type* record)
{
    const int32_t id = record->GetPersistentTypeID();
    return id != -1 && FindTypeByPersistentTypeID(id) == record;
}

// Calls the class's registration entry (`RegisterClass_<Class>`) unless the
// registry already holds the class.
inline void EnsureClassRegisteredForTests(const Type* record, void (*registerClass)(const char* moduleName), const char* moduleName)
{
    if (!IsClassRegisteredForTests(record))
        registerClass(moduleName);
}

// `RegisterObjectClass<T>` unless the registry already holds T.
template <class T>
void EnsureObjectClassRegisteredForTests(int32_t persistentTypeID, const char* className, const char* classNamespace,
                                         const char* moduleName, const TypeAttribute* attributes = nullptr, uint32_t attributeCount = 0)
{
    if (!IsClassRegisteredForTests(TypeOf<T>()))
        RegisterObjectClass<T>(persistentTypeID, className, classNamespace, moduleName, attributes, attributeCount);
}

// A registration description (a placeholder or a record without a factory)
// filed unless the registry already holds its record.
inline void EnsureTypeRegisteredForTests(const TypeRegistrationDesc& desc)
{
    if (!IsClassRegisteredForTests(desc.type))
        RegisterEngineType(desc);
}

// The message parameter pseudo types ("int" .. "RootMotionData") unless the
// registry holds them: RegisterMessageParameterTypes files all twelve at
// once, and nothing else files any of them.
inline void EnsureMessageParameterTypesForTests()
{
    if (!IsClassRegisteredForTests(TypeOf<int>()))
        RegisterMessageParameterTypes();
}

// `RegisterClass_<Class>(moduleName)` once per process, for a class declared
// in the global namespace.
#define VELTO_ENSURE_CLASS_FOR_TESTS(Class, moduleName) EnsureClassRegisteredForTests(TypeOf<Class>(), &RegisterClass_##Class, moduleName)
