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
    Seam<LightModules>::ScopedOverride m_LightModulesSeam;
    Seam<LightRenderDataModules>::ScopedOverride m_LightRenderDataModulesSeam;
    Seam<LightRenderDataServices>::ScopedOverride m_LightRenderDataServicesSeam;
    Seam<RenderSettingsServices>::ScopedOverride m_RenderSettingsServicesSeam;
    Seam<SceneCullingServices>::ScopedOverride m_SceneCullingServicesSeam;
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
        m_LightModulesSeam.Install(modules);
        m_LightRenderDataModulesSeam.Install(dataModules);
        m_LightRenderDataServicesSeam.Install(dataServices);
        m_SceneCullingServicesSeam.Install(culling);
        m_RenderSettingsServicesSeam.Install(settings);
    }

    LightModules modules;
    LightRenderDataModules dataModules;
    LightRenderDataServices dataServices;
    SceneCullingServices culling;
    RenderSettingsServices settings;
};
