#pragma once

#include <span>

#include "Host/ManagedRuntime/Runtime.h"

// The managed assemblies the player's runtime starts with. The player links
// the app's list; a test build of the player links one that adds its own
// probe scripts.
std::span<const managed::AssemblyRegistration> GetPlayerProgramAssemblies();
