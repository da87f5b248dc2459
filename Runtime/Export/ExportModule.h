#pragma once

#include "Runtime/Misc/ModuleRegistration.h"

// The bindings module's start-up parts (its descriptor's STARTUP), the
// wiring between the engine's modules and the managed side, as the engine
// initialises (FillSeam, until clean-up where a seam is
//   put back): what scene loads ask
//   (SceneLoadServices: the quality level applied again after every load,
//   the initialise-on-load methods after the first scene, the managed scene
//   manager's loaded, unloaded and active-scene events); the preload
//   thread's attachment to the managed runtime and its native waits
//   (PreloadManagerServices); the built-in white texture scripts read (null
//   until graphics start-up makes it); the quality level read from the
//   player preferences ("VeltoGraphicsQuality").
void RegisterExportModule(ModuleRegistration& registration);
