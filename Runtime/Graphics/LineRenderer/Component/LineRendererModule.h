#pragma once

class ModuleRegistration;

// The module's start-up parts (its descriptor's STARTUP): the LineRenderer
// class, under the engine module "Core".
void RegisterLineRendererModule(ModuleRegistration& registration);
