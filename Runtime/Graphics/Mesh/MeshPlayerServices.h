#pragma once

#include "Runtime/Misc/ModuleRegistration.h"

// Makes the player's graphics start-up resolve the engine's static vertex
// formats (the sky's cube, the full-screen quad's) once the device exists,
// and its graphics clean-up clear them. Called by the platform layer before
// the engine starts.
void InstallPlayerMeshServices();

// The module's start-up parts (its descriptor's STARTUP): it fills the
// player's mesh services (InstallPlayerMeshServices) when the player starts,
// before the engine (FillSeamAtPlayerStart).
void RegisterMeshModule(ModuleRegistration& registration);
