#include "Runtime/Camera/GraphicsSettings/GraphicsSettingsModule.h"

#include "Runtime/Camera/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/Misc/ModuleRegistration.h"

void RegisterGraphicsSettingsModule(ModuleRegistration& registration)
{
    registration.SetEngineModule("Core", nullptr, nullptr);
    registration.AddClass(&RegisterClass_GraphicsSettings);
}
