#include "Runtime/Camera/ReflectionProbes/ReflectionProbesModule.h"

#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/Camera/Camera/CameraRenderServices.h"
#include "Runtime/Camera/ReflectionProbes/CubemapFiltering.h"
#include "Runtime/Camera/ReflectionProbes/ReflectionProbe.h"
#include "Runtime/Camera/ReflectionProbes/ReflectionProbes.h"
#include "Runtime/Camera/ReflectionProbes/RuntimeReflectionSystem.h"
#include "Runtime/Camera/RenderSettings/RenderSettings.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Misc/ModuleRegistration.h"
#include "Runtime/Misc/ScriptingApiServices.h"

namespace
{
bool UpdateProbes()
{
    ReflectionProbes* manager = GetReflectionProbesPtr();
    return manager != nullptr && manager->Update();
}

void TickRealtimeProbes()
{
    RuntimeReflectionSystem::TickRealtimeProbes();
}

void SetDefaultReflection(Texture* cubemap, float intensity)
{
    if (ReflectionProbes* manager = GetReflectionProbesPtr())
        manager->SetDefaultReflection(cubemap != nullptr ? cubemap->GetInstanceID() : kInstanceIDNone, intensity);
}

// A new active scene keeps no idle probe textures of the old one.
void OnActiveSceneChanged(SceneHandle, SceneHandle)
{
    if (ReflectionProbes* manager = GetReflectionProbesPtr())
        manager->ReleasePool(true);
}

void InstallReflectionProbesServices()
{
    ReflectionSystemServices& reflection = GetReflectionSystemServices();
    reflection.updateProbes = &UpdateProbes;
    reflection.markSettingsDirty = &RuntimeReflectionSystem::MarkSettingsDirty;
    GetCameraRenderServices().tickRealtimeProbes = &TickRealtimeProbes;
    GetRenderSettingsServices().setDefaultReflection = &SetDefaultReflection;
}
} // namespace

void ReflectionProbesStaticInitialize()
{
    CreateReflectionProbes();
    ActiveSceneChangedCallbacks::Register(&OnActiveSceneChanged);
}

void ReflectionProbesStaticDestroy()
{
    ActiveSceneChangedCallbacks::Unregister(&OnActiveSceneChanged);
    RuntimeReflectionSystem::Release();
    DestroyReflectionProbes();
    ClearCubemapFilterMaterials();
}

void RegisterReflectionProbesModule(ModuleRegistration& registration)
{
    registration.SetEngineModule("Core", &ReflectionProbesStaticInitialize, &ReflectionProbesStaticDestroy);
    registration.AddClass(&RegisterClass_ReflectionProbe);
    registration.FillSeam(&InstallReflectionProbesServices);
}
