#pragma once

#include "Runtime/Misc/ModuleRegistration.h"

// Makes the player's graphics start-up create the global shader pass context
// and its graphics clean-up destroy it, sets the built-in time values when
// the player asks, and lets the engine's shut-down clear every remaining
// material's built properties. Called by the platform layer before the
// engine starts.
void InstallPlayerShaderServices();

// The module's start-up parts (its descriptor's STARTUP): it fills the
// player's shader services (InstallPlayerShaderServices) when the player
// starts, before the engine (FillSeamAtPlayerStart).
void RegisterMaterialModule(ModuleRegistration& registration);
