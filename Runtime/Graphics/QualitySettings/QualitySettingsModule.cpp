#include "Runtime/Graphics/QualitySettings/QualitySettingsModule.h"

#include "Runtime/Graphics/QualitySettings/QualitySettings.h"
#include "Runtime/Misc/ModuleRegistration.h"

void RegisterQualitySettingsModule(ModuleRegistration& registration)
{
    registration.SetEngineModule("Core", nullptr, nullptr);
    registration.AddClass(&RegisterClass_QualitySettings);
}
