#pragma once

class ModuleRegistration;

// The module's start-up parts (its descriptor's STARTUP): the BuildSettings manager class, under the
// engine module "Core".
void RegisterBuildSettingsModule(ModuleRegistration& registration);
