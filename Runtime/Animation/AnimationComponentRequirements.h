#pragma once

#include "Runtime/BaseClasses/EngineLifecycleCallbacks.h"

// The animation module's required-component list for the engine's module list
// (Runtime/Misc/Startup/RegisterModules).

// The animation module's 6 (component type, Transform) pairs, constant
// initialised. None of them names a class of this build, so every pair is
// the null pair and the list has no effect.
const EngineModuleTypeTable& GetAnimationModuleRequiredComponents();
