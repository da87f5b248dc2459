#pragma once

class ModuleRegistration;

// The module's start-up parts (its descriptor's STARTUP): the `Halo` class,
// the halo manager made and destroyed by the graphics settings' class hooks,
// the lights' halo manager and the render loops' halo pass.
void RegisterHaloModule(ModuleRegistration& registration);
