#pragma once

class ModuleRegistration;

// The module's start-up parts (its descriptor's STARTUP): the LightmapSettings manager class, under the
// engine module "Core".
void RegisterLightmapSettingsModule(ModuleRegistration& registration);
