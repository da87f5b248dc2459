#pragma once

class ModuleRegistration;

// The module's start-up parts (its descriptor's STARTUP): the GraphicsSettings manager class, under the
// engine module "Core"; as the engine's graphics stage starts, with the
// settings loaded, the preloaded shaders' warm-up before the first scene and
// the platform's shader defines.
void RegisterGraphicsSettingsModule(ModuleRegistration& registration);
