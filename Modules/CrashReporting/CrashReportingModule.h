#pragma once

#include "Runtime/Misc/ModuleRegistration.h"

// Makes the engine-wide crash reporter as the engine starts (its hooks wait
// for the player's graphics start-up) and destroys it at clean-up.
void RegisterCrashReportingModule(ModuleRegistration& registration);
