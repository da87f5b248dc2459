#pragma once

class ModuleRegistration;

// The module's start-up parts (its descriptor's STARTUP): the RuntimeInitializeOnLoadManager class, under the
// engine module "Core".
void RegisterRuntimeInitializeOnLoadModule(ModuleRegistration& registration);
