/*
 * Names the engine module "Core" and adds the player settings' manager class to the start-up
 * registration.
 */
#include "Runtime/Misc/PlayerSettings/PlayerSettingsModule.h"

#include "Runtime/Misc/ModuleRegistration.h"
#include "Runtime/Misc/PlayerSettings/PlayerSettings.h"

void RegisterPlayerSettingsModule(ModuleRegistration& registration)
{
    registration.SetEngineModule("Core", nullptr, nullptr);
    registration.AddClass(VELTO_MODULE_CLASS(PlayerSettings));
}
