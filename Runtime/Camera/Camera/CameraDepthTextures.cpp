#include "Runtime/Camera/Camera/CameraDepthTextures.h"

#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Camera/Camera/CameraRenderHooks.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Culling/SharedRendererScene.h"
#include "Runtime/Camera/Culling/VisibleLight.h"
#include "Runtime/Camera/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/DepthReplacementPasses.h"
#include "Runtime/Camera/Shadows/ShadowKeywords.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsHelper/RenderTargetClear.h"
#include "Runtime/Graphics/QualitySettings/QualitySettings.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Misc/BuildSettings/BuildSettings.h"
#include "Runtime/Shaders/ShaderPassContext.h"

namespace
{
constexpr int32_t kKeywordSoftParticles = 22;
constexpr int32_t kDepthFormat = 144;

const TexturePropertyNames& CameraDepthNames()
{
    static const TexturePropertyNames names(FastPropertyName("_CameraDepthTexture"));
    return names;
}

const TexturePropertyNames& LastCameraDepthNames()
{
    static const TexturePropertyNames names(FastPropertyName("_LastCameraDepthTexture"));
    return names;
}

const QualitySetting& CurrentLevel()
{
    static const QualitySetting defaults;
    QualitySettings* quality = GetQualitySettings();
    if (quality == nullptr || quality->GetCurrentIndex() < 0 || static_cast<size_t>(quality->GetCurrentIndex()) >= quality->GetLevels().size())
        return defaults;
    return quality->GetCurrent();
}

void RenderDepthTexture(Camera& camera, CullResults& results, ShaderPassContext& passContext)
{
    RenderBufferManager* pool = GetRenderBufferManager();
    if (pool == nullptr)
        return;
    if (RenderTexture* previous = camera.GetDepthTexture())
        pool->ReleaseTempBuffer(previous);
    camera.SetDepthTexture(nullptr);
    RenderTexture* texture = pool->GetTempTexture(-1, -1, 2, 1, 1, 0, 1, 0);
    if (texture == nullptr)
        return;
    texture->SetName("Camera DepthTexture");
    texture->GetSettings().m_FilterMode = 0;
    texture->ApplySettings();
    camera.SetDepthTexture(texture);
    RenderTexture::SetActive(texture);
    ClearRenderTarget(kClearTargetColor | kClearTargetDepth | kClearTargetStencil, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), 1.0f, 0, &passContext);
    SharedRendererScene& scene = results.GetOrCreateSharedRendererScene();
    const BuildSettings* build = GetBuildSettingsPtr();
    DepthReplacementDescription replacement;
    RenderSceneDepthPass(scene.nodeQueue, replacement, build != nullptr && build->GetEnableDynamicBatching(), passContext,
                         camera.GetWorldToCameraMatrix(), CurrentLevel().shadowProjection);
    if (HasGfxDevice())
        GetGfxDevice().SetInvertedWinding(false);
    ShaderTextureBinding binding;
    FillTextureBindingFromTexture(binding, texture, false);
    passContext.properties.SetTextureFromBinding(CameraDepthNames(), &binding);
    passContext.properties.SetTextureFromBinding(LastCameraDepthNames(), &binding);
}
} // namespace

CameraDepthTextureNeeds CalculateCameraDepthTextureNeeds(const CameraDepthTextureInputs& in)
{
    CameraDepthTextureNeeds out;
    const bool softParticles = !in.orthographic && in.qualitySoftParticles;
    const bool deferred = in.renderingPath == 2 || in.renderingPath == 3;
    uint32_t needed = in.depthTextureMode;
    if (deferred)
    {
        if (!in.deviceReadsDeferredDepth)
            needed |= 1u;
        out.softParticles = softParticles;
    }
    else if (in.cascadesInTier && in.screenSpaceShadowsOn && in.hasDirectionalShadowLight && in.shadowsEnabled)
        needed |= 1u;
    if (deferred)
    {
        if (in.deviceReadsDeferredDepth)
            needed &= ~1u;
        needed &= ~2u;
    }
    if (needed == 0 || !in.depthFormatRenders || !in.validToRender)
        return out;
    if (softParticles && (needed & 1u) != 0)
        out.softParticles = true;
    out.depth = (needed & 1u) != 0;
    out.depthNormals = (needed & 2u) != 0;
    return out;
}

void RenderCameraDepthTextures(Camera& camera, CullResults& results, ShaderPassContext& passContext)
{
    passContext.keywords.Disable(kKeywordSoftParticles);
    CameraDepthTextureInputs inputs;
    inputs.depthTextureMode = camera.GetDepthTextureMode();
    inputs.renderingPath = results.parameters.renderingPath;
    inputs.orthographic = camera.GetOrthographic();
    inputs.qualitySoftParticles = CurrentLevel().softParticles;
    const GraphicsSettings* graphics = GetGraphicsSettings();
    inputs.cascadesInTier = graphics != nullptr && graphics->GetTierSettings().useCascadedShadowMaps;
    inputs.screenSpaceShadowsOn =
        graphics != nullptr && graphics->GetBuiltinShaderSettings(kBuiltinShaderScreenSpaceShadows).mode != BuiltinShaderSettings::kModeDisabled;
    for (const VisibleLight& light : results.visibleLights)
        inputs.hasDirectionalShadowLight = inputs.hasDirectionalShadowLight || (light.lightType == kLightDirectional && light.castsVisibleShadows != 0);
    inputs.shadowsEnabled = AreShadowsEnabled(true);
    inputs.depthFormatRenders = GetGraphicsCaps().IsFormatSupported(static_cast<GraphicsFormat>(kDepthFormat), kUsageRender);
    inputs.validToRender = camera.IsValidToRender();
    const CameraDepthTextureNeeds needs = CalculateCameraDepthTextureNeeds(inputs);
    if (needs.softParticles)
        passContext.keywords.Enable(kKeywordSoftParticles);
    RenderTexture* target = RenderTexture::GetActive(0);
    if (needs.depth)
        RenderDepthTexture(camera, results, passContext);
    if (needs.depth && HasGfxDevice() && GetGfxDevice().GetRenderer() != kGfxRendererMetal)
        RenderTexture::SetActive(target);
}

void InstallCameraDepthTextureServices()
{
    GetCameraDepthStereoServices().renderDepthTextures = &RenderCameraDepthTextures;
}
