#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/BaseClasses/Type.h"

// The engine's class registration list: the engine classes whose code is not
// built yet, with their persistent ids, modules, bases and namespaces. Engine
// initialisation runs it once, then the classes of the composed modules
// (RegisterComposedModuleClasses, ModuleComposition.h), before the type
// registry numbers the classes.
//
// A class whose code is built registers through its own RegisterClass_<Class>
// (factory, size, hooks), which its module's registration function adds
// (ModuleRegistration::AddClass). A class whose code is not built yet still
// registers its record (name, id, base, module, namespace) so that type
// indices, derivation ranges and look-ups by name or id are right; it has no
// factory. A project-wide or scene manager that is not built registers as an
// empty manager of its own type with no fields, so that data written with
// that form loads. Runtime/Misc/Startup/README.md says how an owner plugs its
// class in.

// How an entry is registered.
enum class EngineClassKind : uint8_t
{
    kNoFactory,          // the record only
    kEmptyGlobalManager, // an empty GlobalGameManager of this type
    kEmptyLevelManager,  // an empty LevelGameManager of this type
};

struct EngineClassListEntry
{
    const char* name;
    int32_t persistentTypeID;
    const char* moduleName;
    const char* classNamespace;
    // The class's record (TypeOf<Class>()) and its base's.
    Type* record;
    const Type* base;
    EngineClassKind kind;
    // kEmpty*Manager: makes the empty manager.
    ObjectFactory emptyManagerFactory;
};

// The 26 classes, in registration order.
const EngineClassListEntry* GetEngineClassList(size_t& count);

// Registers the twelve message parameter types, then every class of the list
// in order. Once per process, before InitializeTypeRegistry.
void RegisterAllClasses();
// Registers one entry of the list (RegisterAllClasses does each).
void RegisterEngineClassListEntry(const EngineClassListEntry& entry);
