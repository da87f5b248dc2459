/*
 * Names the engine module on the passed registration first, then adds the RenderSettings class to
 * it.
 */
#include "Runtime/Camera/RenderSettings/RenderSettingsModule.h"

#include "Runtime/Camera/RenderSettings/RenderSettings.h"
#include "Runtime/Misc/ModuleRegistration.h"

void RegisterRenderSettingsModule(ModuleRegistration& registration)
{
    registration.SetEngineModule("Core", nullptr, nullptr);
    registration.AddClass(VELTO_MODULE_CLASS(RenderSettings));
}
