/*
 * Names the engine module and then adds the one class, with null for the module's other two
 * arguments.
 */
#include "Runtime/Misc/BuildSettings/BuildSettingsModule.h"

#include "Runtime/Misc/BuildSettings/BuildSettings.h"
#include "Runtime/Misc/ModuleRegistration.h"

void RegisterBuildSettingsModule(ModuleRegistration& registration)
{
    registration.SetEngineModule("Core", nullptr, nullptr);
    registration.AddClass(VELTO_MODULE_CLASS(BuildSettings));
}
