#pragma once

class ModuleRegistration;

// The module's start-up parts (its descriptor's STARTUP): the Canvas, CanvasGroup and CanvasRenderer classes, under the
// engine module "UI".
void RegisterUIModule(ModuleRegistration& registration);
