#pragma once

#include <cstddef>

#include "Runtime/BaseClasses/EngineLifecycleCallbacks.h"

// The engine's module registration list: the 22 modules of this build, each
// handing on its required-component table and its initialise and clean-up
// callbacks (RegisterEngineModule). Each initialise callback sets the
// module's loaded mark the first time it runs; the clean-up callback clears
// it. A module whose code is built does its own work inside the mark as
// well; until then the mark is all the record does.
//
// A required-component table holds (component class, required class) pairs.
// A pair whose records are null stands for classes this build does not have:
// the component rules skip it, as they skip a pair naming an unregistered
// class.

struct EngineModuleRecord
{
    const char* name;
    EngineModuleTypeTable requiredComponents;
    // The module's own work when it is initialised and cleaned up; null for a
    // module whose code does none (or is not built), or whose descriptor's
    // registration states it (ModuleRegistration::SetEngineModule), which
    // runs after this at initialise and before it at clean-up.
    void (*initialize)() = nullptr;
    void (*cleanup)() = nullptr;
};

// The 22 records, in registration order.
const EngineModuleRecord* GetEngineModuleList(size_t& count);

// Whether the module at this position of the list has been initialised and
// not cleaned up since.
bool IsEngineModuleLoaded(size_t index);

// Runs the 22 registration functions in order. Engine start-up runs it once,
// from its module registration step.
void RegisterAllModules();
