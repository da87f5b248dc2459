#pragma once

#include "Runtime/Misc/ModuleRegistration.h"

// Registration of the 2D physics module's classes, each called with its
// module name ("Physics2D").
void RegisterClass_Physics2DSettings(const char* moduleName);

// Every class above, in module "Physics2D": for programs that use the module
// without the engine's full class list (tests), before InitializeTypeRegistry.
void RegisterPhysics2DClasses();

// The module's start-up parts (its descriptor's STARTUP): the classes above
// under the engine module "Physics2D".
void RegisterPhysics2DModule(ModuleRegistration& registration);
