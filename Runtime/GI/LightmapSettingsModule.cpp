/*
 * Hands the registration object an engine module's start and stop functions, a graphics-start
 * callback, a player loop function and the LightmapSettings class; the work itself runs when those
 * are called.
 */
#include "Runtime/GI/LightmapSettingsModule.h"

#include "Runtime/GI/GIAtlasTextures.h"
#include "Runtime/GI/GIRuntimeModule.h"
#include "Runtime/GI/LightmapSettings.h"
#include "Runtime/Misc/ModuleRegistration.h"

void RegisterLightmapSettingsModule(ModuleRegistration& registration)
{
    registration.SetEngineModule("Core", &GIRuntimeModuleInit, &GIRuntimeModuleShutdown);
    registration.AtGraphicsStart(&SetOutputTextureFormat);
    registration.JoinPlayerLoopSystem("PostLateUpdate/EnlightenRuntimeUpdate", &GIRuntimeModuleUpdate);
    registration.AddClass(VELTO_MODULE_CLASS(LightmapSettings));
}
