#pragma once

class ModuleRegistration;

// The module's start-up parts (its descriptor's STARTUP): the Canvas, CanvasGroup and CanvasRenderer classes, under the
// engine module "UI", and the canvases' player-loop systems
// (Runtime/UI/CanvasManager.h).
void RegisterUIModule(ModuleRegistration& registration);
