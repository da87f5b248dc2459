#include "Runtime/Misc/ResourceManager/ResourcesModule.h"

#include "Runtime/Misc/ModuleRegistration.h"
#include "Runtime/Misc/ResourceManager/ResourceManager.h"

void RegisterResourcesModule(ModuleRegistration& registration)
{
    registration.SetEngineModule("Core", nullptr, nullptr);
    registration.AddClass(VELTO_MODULE_CLASS(ResourceManager));
}
