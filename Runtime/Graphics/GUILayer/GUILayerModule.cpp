/*
 * Connects GUI layers to the camera and to scripting through function pointers, so users of those
 * service tables need not name the layer's class. RegisterGUILayerModule adds the classes and
 * hands over InstallGUILayer, which puts the three functions above it into the tables. A missing
 * or unsuitable layer gives false, null or no drawing.
 */
#include "Runtime/Graphics/GUILayer/GUILayerModule.h"

#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Camera/Camera/CameraRenderServices.h"
#include "Runtime/Graphics/GUILayer/GUILayer.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Misc/ModuleRegistration.h"
#include "Runtime/Misc/ScriptingApiServices.h"
#include "Runtime/Shaders/ShaderPassContext.h"

namespace
{
bool HasEnabledGUILayer(Camera& camera)
{
    const GUILayer* layer = camera.QueryComponent<GUILayer>();
    return layer != nullptr && layer->GetEnabled();
}

void RenderCameraGUILayer(Camera& camera, uint32_t cullingMask, const Rectf& pixelRect)
{
    GUILayer* layer = camera.QueryComponent<GUILayer>();
    ShaderPassContext* context = GetGlobalShaderPassContext();
    // The enabled flag is not tested here; HasEnabledGUILayer answers that separately.
    if (layer != nullptr && context != nullptr)
        layer->Render(cullingMask, *context, pixelRect);
}

Object* HitTest(Object& layer, const Vector2f& screenPosition)
{
    // The layer arrives as a plain Object, so the type test must come before the cast.
    return layer.IsDerivedFrom<GUILayer>() ? static_cast<GUILayer&>(layer).HitTest(screenPosition) : nullptr;
}

void InstallGUILayer()
{
    CameraGUILayerServices& camera = GetCameraGUILayerServices();
    camera.hasEnabledGUILayer = &HasEnabledGUILayer;
    camera.renderGUILayer = &RenderCameraGUILayer;
    GetGUILayerServices().hitTest = &HitTest;
}
} // namespace

void RegisterGUILayerModule(ModuleRegistration& registration)
{
    registration.SetEngineModule("Core", nullptr, nullptr);
    registration.AddClass(VELTO_MODULE_CLASS(GUILayer));
    registration.AddClass(VELTO_MODULE_CLASS(GUITexture));
    registration.FillSeam(&InstallGUILayer);
}
