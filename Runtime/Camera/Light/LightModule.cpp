/*
 * Registers the Light class with the engine's module system, setting the engine module first.
 */
#include "Runtime/Camera/Light/LightModule.h"

#include "Runtime/Camera/Light/Light.h"
#include "Runtime/Misc/ModuleRegistration.h"

void RegisterLightModule(ModuleRegistration& registration)
{
    registration.SetEngineModule("Core", nullptr, nullptr);
    registration.AddClass(VELTO_MODULE_CLASS(Light));
}
