#pragma once

class ModuleRegistration;

// The module's start-up parts (its descriptor's STARTUP): the `Projector`
// class, and the node preparation's projector services (the enabled
// projectors of the render manager's ordered set, each asked for its node).
void RegisterProjectorModule(ModuleRegistration& registration);
