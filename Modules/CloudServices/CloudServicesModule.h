#pragma once

#include "Runtime/Misc/ModuleRegistration.h"

// Registration of the cloud service settings class, called with its module
// name ("VeltoConnect").
void RegisterClass_VeltoConnectSettings(const char* moduleName);

// The class above in module "VeltoConnect": for programs that use the module
// without the engine's full class list (tests), before InitializeTypeRegistry.
void RegisterCloudServicesClasses();

// The module's start-up parts (its descriptor's STARTUP): the settings class
// under the engine module "VeltoConnect".
void RegisterCloudServicesModule(ModuleRegistration& registration);
