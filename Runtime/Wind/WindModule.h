#pragma once

#include "Runtime/Misc/ModuleRegistration.h"

// The wind module's start-up (its descriptor's STARTUP): inside the engine
// module "Physics" it makes the wind manager (registered as the wind
// interface), the tree wind manager with its local-wind pool and the two wind
// property layout hashes, and the terrain and tree renderers' start-up data;
// its clean-up destroys them in the reverse order.
void RegisterWindModule(ModuleRegistration& registration);

// The two steps, for programs that use the module without the player.
void StartWindModule();
void CleanupWindModule();
