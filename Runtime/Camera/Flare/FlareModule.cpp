/*
 * Plugs flares into the graphics settings and the cameras through function pointers.
 * RegisterFlareModule hands over InstallFlares, which fills both service tables. The manager's
 * lifetime then follows the graphics settings' hooks.
 */
#include "Runtime/Camera/Flare/FlareModule.h"

#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Camera/Camera/CameraRenderServices.h"
#include "Runtime/Camera/Flare/Flare.h"
#include "Runtime/Camera/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/Camera/Light/Light.h"
#include "Runtime/Misc/ModuleRegistration.h"

namespace
{
void CreateManagerForLights()
{
    CreateFlareManager();
    // Must follow the creation, since GetFlareManager returns null until then.
    GetLightModules().flareManager = GetFlareManager();
}

void DestroyManagerOfLights()
{
    // Cleared first, so the light modules never point at a destroyed manager.
    GetLightModules().flareManager = nullptr;
    DestroyFlareManager();
}

bool HasEnabledFlareLayer(Camera& camera)
{
    // A missing layer and a disabled one both give false.
    const FlareLayer* layer = camera.QueryComponent<FlareLayer>();
    return layer != nullptr && layer->GetEnabled();
}

// The camera argument is ignored: RenderFlares draws for the current camera, which must already be
// set.
void RenderCameraFlares(Camera&, const Matrix4x4f& worldToCamera)
{
    if (FlareManager* manager = GetFlareManager())
        manager->RenderFlares(worldToCamera);
}

void InstallFlares()
{
    GraphicsSettingsServices& graphics = GetGraphicsSettingsServices();
    // Only stores the pointer; no manager is made here.
    graphics.createFlareManager = &CreateManagerForLights;
    graphics.destroyFlareManager = &DestroyManagerOfLights;
    CameraFlareServices& camera = GetCameraFlareServices();
    camera.hasEnabledFlareLayer = &HasEnabledFlareLayer;
    camera.renderFlares = &RenderCameraFlares;
}
} // namespace

void RegisterFlareModule(ModuleRegistration& registration)
{
    registration.SetEngineModule("Core", nullptr, nullptr);
    registration.AddClass(VELTO_MODULE_CLASS(Flare));
    registration.AddClass(VELTO_MODULE_CLASS(FlareLayer));
    registration.FillSeam(&InstallFlares);
}
