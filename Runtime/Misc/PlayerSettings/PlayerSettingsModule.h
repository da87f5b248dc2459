#pragma once

class ModuleRegistration;

// The module's start-up parts (its descriptor's STARTUP): the PlayerSettings manager class, under the
// engine module "Core".
void RegisterPlayerSettingsModule(ModuleRegistration& registration);
