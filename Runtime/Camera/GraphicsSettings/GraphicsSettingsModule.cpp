#include "Runtime/Camera/GraphicsSettings/GraphicsSettingsModule.h"

#include "Runtime/Camera/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Misc/ModuleRegistration.h"

namespace
{
void WarmupPreloadedShadersBeforeFirstScene()
{
    if (GraphicsSettings* settings = GetGraphicsSettings())
        settings->WarmUpPreloadedShaders();
}

// Once the graphics stage starts, when the project's settings are loaded:
// the preloaded shaders are warmed up before the first scene, and the
// platform's shader defines chosen.
void StartGraphicsSettingsGraphics()
{
    GraphicsSettings* settings = GetGraphicsSettings();
    if (settings == nullptr)
        return;
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    if (!callbacks.beforeFirstScene.IsRegistered(&WarmupPreloadedShadersBeforeFirstScene))
        callbacks.beforeFirstScene.Register(&WarmupPreloadedShadersBeforeFirstScene);
    settings->SelectPlatformShaderDefines();
}
} // namespace

void RegisterGraphicsSettingsModule(ModuleRegistration& registration)
{
    registration.SetEngineModule("Core", nullptr, nullptr);
    registration.AddClass(VELTO_MODULE_CLASS(GraphicsSettings));
    registration.AtGraphicsStart(&StartGraphicsSettingsGraphics);
}
