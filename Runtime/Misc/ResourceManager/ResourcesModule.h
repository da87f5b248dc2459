#pragma once

class ModuleRegistration;

// The module's start-up parts (its descriptor's STARTUP): the ResourceManager class, under the
// engine module "Core".
void RegisterResourcesModule(ModuleRegistration& registration);
