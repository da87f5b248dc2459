#pragma once

class ModuleRegistration;

// The module's start-up parts (its descriptor's STARTUP): the GraphicsSettings manager class, under the
// engine module "Core".
void RegisterGraphicsSettingsModule(ModuleRegistration& registration);
