#pragma once

class ModuleRegistration;

// The module's start-up parts (its descriptor's STARTUP): the `Flare` and
// `FlareLayer` classes, the flare manager made and destroyed by the graphics
// settings' class hooks, the lights' flare manager and the camera's flare
// drawing.
void RegisterFlareModule(ModuleRegistration& registration);
