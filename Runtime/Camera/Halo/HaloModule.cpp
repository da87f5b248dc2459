/*
 * Hooks the halo manager into the graphics settings, the lights and the render loops by filling
 * their function tables. InstallHalos, registered as a seam filler, stores the four functions
 * above it. The graphics settings then decide when the manager lives, and the render loops ask and
 * draw through functions that cope with its absence.
 */
#include "Runtime/Camera/Halo/HaloModule.h"

#include "Runtime/Camera/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/Camera/Halo/Halo.h"
#include "Runtime/Camera/Light/Light.h"
#include "Runtime/Camera/RenderLoops/Forward/RenderLoopServices.h"
#include "Runtime/Misc/ModuleRegistration.h"

namespace
{
void CreateManagerForLights()
{
    CreateHaloManager();
    GetLightModules().haloManager = GetHaloManager();
}

void DestroyManagerOfLights()
{
    // The lights lose their pointer first, so they never hold one to a destroyed manager.
    GetLightModules().haloManager = nullptr;
    DestroyHaloManager();
}

bool HasHalosFor(const CullResults& results)
{
    HaloManager* manager = GetHaloManager();
    return manager != nullptr && manager->HasHalosFor(&results);
}

void RenderHalos(const CullResults& results, const Matrix4x4f& worldToCamera)
{
    if (HaloManager* manager = GetHaloManager())
        manager->RenderHalos(&results, worldToCamera);
}

void InstallHalos()
{
    GraphicsSettingsServices& graphics = GetGraphicsSettingsServices();
    graphics.createHaloManager = &CreateManagerForLights;
    graphics.destroyHaloManager = &DestroyManagerOfLights;
    RenderLoopPassServices& passes = GetRenderLoopPassServices();
    passes.hasHalosFor = &HasHalosFor;
    passes.renderHalos = &RenderHalos;
}
} // namespace

void RegisterHaloModule(ModuleRegistration& registration)
{
    registration.SetEngineModule("Core", nullptr, nullptr);
    registration.AddClass(VELTO_MODULE_CLASS(Halo));
    registration.FillSeam(&InstallHalos);
}
