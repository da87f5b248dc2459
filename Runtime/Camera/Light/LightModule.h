#pragma once

class ModuleRegistration;

// The module's start-up parts (its descriptor's STARTUP): the Light class, under the
// engine module "Core".
void RegisterLightModule(ModuleRegistration& registration);
