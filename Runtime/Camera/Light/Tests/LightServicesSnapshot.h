#pragma once

#include "Runtime/Camera/Culling/VisibleLight.h"
#include "Runtime/Camera/Light/Light.h"
#include "Runtime/Camera/Light/LightRenderData.h"
#include "Runtime/Camera/RenderSettings/RenderSettings.h"
#include "Runtime/Camera/SceneCulling/SceneCulling.h"

// The modules and services a light test replaces (the light's modules and
// render data modules and services, the scene culling's and the render
// settings' services) as Take found them; Restore puts them back.
struct LightServicesSnapshot
{
    void Take()
    {
        modules = GetLightModules();
        dataModules = GetLightRenderDataModules();
        dataServices = GetLightRenderDataServices();
        culling = GetSceneCullingServices();
        settings = GetRenderSettingsServices();
    }
    void Restore() const
    {
        GetLightModules() = modules;
        GetLightRenderDataModules() = dataModules;
        GetLightRenderDataServices() = dataServices;
        GetSceneCullingServices() = culling;
        GetRenderSettingsServices() = settings;
    }

    LightModules modules;
    LightRenderDataModules dataModules;
    LightRenderDataServices dataServices;
    SceneCullingServices culling;
    RenderSettingsServices settings;
};
