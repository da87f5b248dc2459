#pragma once

class ModuleRegistration;

// The module's start-up parts (its descriptor's STARTUP): the QualitySettings manager class, under the
// engine module "Core".
void RegisterQualitySettingsModule(ModuleRegistration& registration);
