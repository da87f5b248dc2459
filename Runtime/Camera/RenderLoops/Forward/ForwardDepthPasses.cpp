#include "Runtime/Camera/RenderLoops/DepthReplacementPasses.h"
#include "Runtime/Camera/RenderLoops/Forward/RenderLoopContext.h"
#include "Runtime/Camera/RenderLoops/Forward/RenderLoopServices.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/QualitySettings/QualitySettings.h"
#include "Runtime/Misc/BuildSettings/BuildSettings.h"
#include "Runtime/Shaders/ShaderPassContext.h"

// The loops' depth pass over a list of objects: the render loops' depth
// pass with the camera's view, the shared pass context and the build's
// dynamic batching.

namespace
{
bool SupportsDepthTextures()
{
    return GetGraphicsCaps().hasNativeDepthTexture;
}

void RenderObjectsDepthPass(RenderLoopContext& context, dynamic_array<RenderObjectData>& objects, void*, bool)
{
    dynamic_array<DepthPassObject> list(kMemTempAlloc);
    list.reserve(objects.size());
    for (const RenderObjectData& object : objects)
        list.push_back(DepthPassObject{object.nodeIndex, static_cast<int32_t>(object.slotAndFlag >> 1), object.distance});
    const BuildSettings* build = GetBuildSettingsPtr();
    QualitySettings* quality = GetQualitySettings();
    const bool hasLevel = quality != nullptr && quality->GetCurrentIndex() >= 0 &&
                          static_cast<size_t>(quality->GetCurrentIndex()) < quality->GetLevels().size();
    const int32_t projection = hasLevel ? quality->GetCurrent().shadowProjection : QualitySetting().shadowProjection;
    RenderDepthPass(*context.nodeQueue, list.data(), list.size(), DepthReplacementDescription(), build != nullptr && build->GetEnableDynamicBatching(),
                    GetSharedShaderPassContext(), context.worldToCamera, projection);
}
} // namespace

void InstallForwardDepthPassServices()
{
    RenderLoopPassServices& services = GetRenderLoopPassServices();
    services.supportsDepthTextures = &SupportsDepthTextures;
    services.renderDepthPass = &RenderObjectsDepthPass;
}
