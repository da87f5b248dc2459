#pragma once

#include "Runtime/Misc/ModuleRegistration.h"

// The graphics scripting module's start-up parts (its descriptor's STARTUP):
// when the player starts, before the engine (FillSeamAtPlayerStart), the
// scripts' drawing services (ScriptingDrawingServices, Graphics.bindings.h):
// the engine's blits, then the GUI texture drawing, which the GUI styles'
// quads take too.
void RegisterGfxDeviceScriptingModule(ModuleRegistration& registration);
