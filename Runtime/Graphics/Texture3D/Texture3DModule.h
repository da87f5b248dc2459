#pragma once

class ModuleRegistration;

// The module's start-up parts (its descriptor's STARTUP): the class Texture3D,
// under the engine module "Core".
void RegisterTexture3DModule(ModuleRegistration& registration);
