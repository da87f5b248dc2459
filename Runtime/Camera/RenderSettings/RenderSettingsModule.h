#pragma once

class ModuleRegistration;

// The module's start-up parts (its descriptor's STARTUP): the RenderSettings manager class, under the
// engine module "Core".
void RegisterRenderSettingsModule(ModuleRegistration& registration);
