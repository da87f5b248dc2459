#include "Runtime/GI/LightmapSettingsModule.h"

#include "Runtime/GI/LightmapSettings.h"
#include "Runtime/Misc/ModuleRegistration.h"

void RegisterLightmapSettingsModule(ModuleRegistration& registration)
{
    registration.SetEngineModule("Core", nullptr, nullptr);
    registration.AddClass(&RegisterClass_LightmapSettings);
}
