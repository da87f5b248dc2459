#pragma once

class ModuleRegistration;

// The module's start-up parts (its descriptor's STARTUP): the SkinnedMeshRenderer class, under the
// engine module "Core".
void RegisterSkinnedMeshModule(ModuleRegistration& registration);
