#pragma once

class ModuleRegistration;

// The module's start-up parts (its descriptor's STARTUP): as the engine
// initialises it makes the global group list and fills the cameras' culling
// group services, whose evaluation runs every registered group on each
// camera cull; at clean-up it frees the list.
void RegisterCullingGroupModule(ModuleRegistration& registration);
