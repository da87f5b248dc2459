#pragma once

#include <cstddef>

#include "Runtime/Utilities/CallbackArray.h"
#include "Runtime/Utilities/dynamic_array.h"

struct Type;

// The set through which every statically linked module registers itself once
// at start-up and is initialised and cleaned up with the engine. A module's
// registration function follows one protocol (RegisterEngineModule): it hands
// on its type table and appends its initialise and clean-up callbacks. An
// initialise callback that installs the module's interface does so only the
// first time it runs (a loaded mark); its clean-up callback removes the
// interface only when the mark is set, and clears it.
//
// Threads: registration and the runs of the arrays happen on the main thread
// during start-up and shut-down.

// One pair of a module's type table: two engine type records (for the
// component rules, a component class and a class it requires). A pair whose
// records are null, or name an unregistered class, has no effect: it stands
// for classes the build does not have.
struct EngineModuleTypePair
{
    const Type* first;
    const Type* second;
};
static_assert(sizeof(EngineModuleTypePair) == 16, "type pairs are 16-byte records");

struct EngineModuleTypeTable
{
    const EngineModuleTypePair* pairs;
    size_t count;
};

struct EngineLifecycleCallbacks
{
    // Run once by engine initialisation.
    CallbackArray<void()> initialize;
    // Run once by engine clean-up.
    CallbackArray<void()> cleanup;
    // Run once right after every module has registered, with the set itself.
    CallbackArray<void(EngineLifecycleCallbacks&)> afterRegistration;
    // Every module's table (possibly empty), in registration order; the
    // engine's type set-up walks them.
    dynamic_array<const EngineModuleTypeTable*> typeTables{kMemDynamicArray};
    bool registrationDone = false;
};

// Created on first call (label "Manager"), destroyed by run-time clean-up.
EngineLifecycleCallbacks& GetEngineLifecycleCallbacks();
// Run-time clean-up's step: frees the type-table list and the set; the next
// GetEngineLifecycleCallbacks makes an empty one.
void DestroyEngineLifecycleCallbacks();

// The module registration protocol: appends the type table (null for none)
// and the two callbacks (either may be null).
void RegisterEngineModule(const EngineModuleTypeTable* typeTable, void (*initialize)(), void (*cleanup)());

// The build's registration functions, run by RegisterEngineModules in this
// order; start-up supplies its module registration list here before
// InitializeEngine. The array must outlive the registration. Until set, no
// module registers.
using EngineModuleRegistrationFunction = void (*)();
void SetEngineModuleRegistrationList(const EngineModuleRegistrationFunction* functions, size_t count);

// Once per set: the registration functions in order, then every pending
// init/clean-up record's initialise step, then the after-registration array.
// Later calls do nothing.
void RegisterEngineModules(EngineLifecycleCallbacks& callbacks);

// What engine initialisation and engine clean-up do with the set: register
// the modules if that has not happened, then run the initialise
// (respectively the clean-up) array.
void RunEngineModuleInitialize();
void RunEngineModuleCleanup();
