/*
 * Decides which depth textures a camera's render needs and draws them ahead of the main passes'
 * use. RenderCameraDepthTextures collects settings, device abilities and visible lights into plain
 * inputs, lets CalculateCameraDepthTextureNeeds decide without touching any state, and then runs
 * the chosen passes. The passes share one pattern: take a pooled texture and store it on the
 * camera, make it active, clear, set up matrices and stereo, draw the cull's shared scene, then
 * publish the texture as shader properties. Other code reaches the entry points through function
 * pointers filled in by InstallCameraDepthTextureServices.
 */
#include "Runtime/Camera/Camera/CameraDepthTextures.h"

#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Camera/Camera/CameraRenderServices.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Culling/SharedRendererScene.h"
#include "Runtime/Camera/Culling/VisibleLight.h"
#include "Runtime/Camera/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/DepthReplacementPasses.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeQueue.h"
#include "Runtime/Camera/Shadows/ShadowKeywords.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsHelper/RenderTargetClear.h"
#include "Runtime/Graphics/QualitySettings/QualitySettings.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/BuildSettings/BuildSettings.h"
#include "Runtime/Misc/VRDevice.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Shaders/ShaderPassContext.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int32_t kKeywordSoftParticles = 22;
constexpr int32_t kDepthFormat = 144;
// Half-float colour with alpha.
constexpr int kODSWorldTextureFormat = 11;
// Camera events come in pairs around a pass: the first fires after matrices and stereo are set,
// the second once the texture is published.
constexpr int32_t kCameraEventBeforeDepthTexture = 0;
constexpr int32_t kCameraEventAfterDepthTexture = 1;
constexpr int32_t kCameraEventBeforeDepthNormalsTexture = 2;
constexpr int32_t kCameraEventAfterDepthNormalsTexture = 3;

// Built on first use and kept, so the name is looked up once and the reference stays valid.
const TexturePropertyNames& CameraDepthNames()
{
    static const TexturePropertyNames names("_CameraDepthTexture");
    return names;
}

const TexturePropertyNames& LastCameraDepthNames()
{
    static const TexturePropertyNames names("_LastCameraDepthTexture");
    return names;
}

// Falls back to a default-constructed level when there are no quality settings or the current
// index lies outside the list, so callers can read fields without a check. The default is static
// because a reference is returned.
const QualitySetting& CurrentLevel()
{
    static const QualitySetting defaults;
    QualitySettings* quality = GetQualitySettings();
    if (quality == nullptr || quality->GetCurrentIndex() < 0 || static_cast<size_t>(quality->GetCurrentIndex()) >= quality->GetLevels().size())
        return defaults;
    return quality->GetCurrent();
}

// The size of a camera texture: the current camera's pixel size, or in
// stereo the device's eye texture scaled by the viewport.
void CameraTextureSize(Camera& camera, int& width, int& height)
{
    // The pair -1, -1 is what the pool is asked for outside stereo, and also when the device
    // reports an empty eye texture.
    width = -1;
    height = -1;
    IVRDevice* vr = GetVRDeviceInterface();
    if (vr == nullptr || !camera.GetStereoEnabled())
        return;
    int eyeWidth = 0;
    int eyeHeight = 0;
    vr->GetEyeTextureSize(eyeWidth, eyeHeight);
    if (eyeWidth <= 0 || eyeHeight <= 0)
        return;
    const Rectf& viewport = camera.GetNormalizedViewportRectField();
    // An eye texture 1440 wide with a viewport width of 0.5 gives 720. A very small viewport could
    // round to 0, so at least one pixel is kept.
    width = std::max(1, static_cast<int>(std::lround(eyeWidth * viewport.width)));
    height = std::max(1, static_cast<int>(std::lround(eyeHeight * viewport.height)));
}

void FireEvent(Camera& camera, int32_t event, ShaderPassContext& passContext)
{
    // The event call takes a node queue, but no scene nodes are put in here; the queue lasts for
    // this one event.
    RenderNodeQueue queue(kMemTempJobAlloc);
    camera.FireCameraEvent(event, passContext, queue);
}

// Does nothing when no stereo service is installed. It is paired with EndStereoFor, which must
// follow the drawing.
void SetupStereoFor(Camera& camera, ShaderPassContext& passContext, bool scaled)
{
    if (auto setup = GetCameraDepthStereoServices().setupStereo)
        setup(camera, passContext, 0, scaled);
}

void EndStereoFor(Camera& camera, ShaderPassContext& passContext)
{
    if (auto end = GetCameraDepthStereoServices().endStereo)
        end(camera, passContext, 0);
}

void SetTextureProperty(ShaderPassContext& passContext, const TexturePropertyNames& names, RenderTexture* texture)
{
    ShaderTextureBinding binding;
    FillTextureBindingFromTexture(binding, texture, false);
    passContext.properties.SetTextureFromBinding(names, &binding);
}

// A temporary camera texture named and point filtered, the previous one
// back in the pool; null when the pool has none.
RenderTexture* TakeCameraTexture(Camera& camera, RenderTexture* previous, int depthFormat, int colorFormat, const char* name)
{
    RenderBufferManager* pool = GetRenderBufferManager();
    if (pool == nullptr)
        return nullptr;
    // Returned before the new request, so the pool is free to give the same texture back. The
    // caller must therefore overwrite its stored pointer even when the result is null.
    if (previous != nullptr)
        pool->ReleaseTempBuffer(previous);
    int width = -1;
    int height = -1;
    CameraTextureSize(camera, width, height);
    RenderTexture* texture = pool->GetTempTexture(width, height, depthFormat, colorFormat, 1, 0, 1, 0);
    if (texture == nullptr)
        return nullptr;
    texture->SetName(name);
    texture->GetSettings().m_FilterMode = 0;
    texture->ApplySettings();
    return texture;
}

// Counts as off when there are no build settings.
bool DynamicBatching()
{
    const BuildSettings* build = GetBuildSettingsPtr();
    return build != nullptr && build->GetEnableDynamicBatching();
}

// Expects that the caller saved the active render target, because this pass replaces it and does
// not put it back.
void RenderDepthTexture(Camera& camera, CullResults& results, ShaderPassContext& passContext)
{
    RenderTexture* texture = TakeCameraTexture(camera, camera.GetDepthTexture(), 2, 1, "Camera DepthTexture");
    // Stored before the null test, so that the camera does not keep a pointer to a texture already
    // given back to the pool.
    camera.SetDepthTexture(texture);
    if (texture == nullptr)
        return;
    RenderTexture::SetActive(texture);
    // Pixels that nothing is drawn over keep white and a depth of 1. The clear acts on the active
    // target, so it has to follow SetActive.
    ClearRenderTarget(kClearTargetColor | kClearTargetDepth | kClearTargetStencil, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), 1.0f, 0, &passContext);
    camera.SetupRender(passContext, camera.GetCameraMatrices(), 0);
    SetupStereoFor(camera, passContext, true);
    FireEvent(camera, kCameraEventBeforeDepthTexture, passContext);
    // The scene is created once per cull and then reused, so the depth-normals pass draws from the
    // same nodes.
    SharedRendererScene& scene = results.GetOrCreateSharedRendererScene();
    DepthReplacementDescription replacement;
    RenderSceneDepthPass(scene.nodeQueue, replacement, DynamicBatching(), passContext, camera.GetWorldToCameraMatrix(), CurrentLevel().shadowProjection);
    EndStereoFor(camera, passContext);
    // Puts the winding back to normal for the drawing that follows, whatever the pass left behind.
    if (HasGfxDevice())
        GetGfxDevice().SetInvertedWinding(false);
    // Set before the second event, so that work attached there can already read the finished
    // texture.
    SetTextureProperty(passContext, CameraDepthNames(), texture);
    SetTextureProperty(passContext, LastCameraDepthNames(), texture);
    FireEvent(camera, kCameraEventAfterDepthTexture, passContext);
}
} // namespace

// Works on a bit set: bit 0 asks for depth, bit 1 for depth with normals. On path 1 with mode 0, a
// shadowed directional light and the cascade, screen-space and shadow switches on, bit 0 is added
// and depth comes out true. On path 2 with mode 3 and a device that reads the deferred depth, both
// bits are cleared and no pass is drawn.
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
        // The deferred paths have depth to offer with or without a separate pass, so this is set
        // before the early return below and survives it.
        out.softParticles = softParticles;
    }
    else if (in.cascadesInTier && in.screenSpaceShadowsOn && in.hasDirectionalShadowLight && in.shadowsEnabled)
        needed |= 1u;
    if (deferred)
    {
        if (in.deviceReadsDeferredDepth)
            needed &= ~1u;
        // A separate depth-normals pass is not drawn in the deferred paths, even if the camera's
        // mode asks for it.
        needed &= ~2u;
    }
    if (needed == 0 || !in.depthFormatRenders || !in.validToRender)
        return out;
    // Outside the deferred paths soft particles depend on the depth texture itself: with mode 2
    // alone there is none, and they stay off.
    if (softParticles && (needed & 1u) != 0)
        out.softParticles = true;
    out.depth = (needed & 1u) != 0;
    out.depthNormals = (needed & 2u) != 0;
    return out;
}

void RenderCameraDepthTextures(Camera& camera, CullResults& results, ShaderPassContext& passContext)
{
    // Turned off first, so that a setting left by an earlier render does not last into one that
    // does not need it.
    passContext.keywords.Disable(kKeywordSoftParticles);
    CameraDepthTextureInputs inputs;
    inputs.depthTextureMode = camera.GetDepthTextureMode();
    inputs.renderingPath = results.parameters.renderingPath;
    inputs.orthographic = camera.GetOrthographic();
    inputs.qualitySoftParticles = CurrentLevel().softParticles;
    // A device whose depth textures carry the stencil reads the deferred
    // paths' own depth: the loop binds it as "_CameraDepthTexture", so a
    // separate depth pass would only be drawn over.
    inputs.deviceReadsDeferredDepth = GetGraphicsCaps().hasStencilInDepthTexture;
    const GraphicsSettings* graphics = GetGraphicsSettings();
    inputs.cascadesInTier = graphics != nullptr && graphics->GetTierSettings().useCascadedShadowMaps;
    inputs.screenSpaceShadowsOn =
        graphics != nullptr && graphics->GetBuiltinShaderSettings(kBuiltinShaderScreenSpaceShadows).mode != BuiltinShaderSettings::kModeDisabled;
    // One directional light with visible shadows is enough; later lights cannot clear the flag
    // again.
    for (const VisibleLight& light : results.visibleLights)
        inputs.hasDirectionalShadowLight = inputs.hasDirectionalShadowLight || (light.lightType == kLightDirectional && light.castsVisibleShadows != 0);
    inputs.shadowsEnabled = AreShadowsEnabled(true);
    inputs.depthFormatRenders = GetGraphicsCaps().IsFormatSupported(static_cast<GraphicsFormat>(kDepthFormat), kUsageRender);
    inputs.validToRender = camera.IsValidToRender();
    const CameraDepthTextureNeeds needs = CalculateCameraDepthTextureNeeds(inputs);
    if (needs.softParticles)
        passContext.keywords.Enable(kKeywordSoftParticles);
    // Read before the passes, which make their own textures active.
    RenderTexture* target = RenderTexture::GetActive(0);
    if (needs.depth)
        RenderDepthTexture(camera, results, passContext);
    if (needs.depthNormals)
        RenderCameraDepthNormalsTexture(camera, results, passContext);
    // Without a pass the target was not changed and needs no restoring. On Metal it is left as the
    // passes left it, so code that follows there must set its own.
    if ((needs.depth || needs.depthNormals) && HasGfxDevice() && GetGfxDevice().GetRenderer() != kGfxRendererMetal)
        RenderTexture::SetActive(target);
}

// Clears and draws into whatever target is active, which is why the caller activates the texture
// first; the parameter itself is only published at the end. The order matches RenderDepthTexture,
// except that stereo is set up unscaled.
void RenderCameraWithReplacement(Camera& camera, CullResults& results, ShaderPassContext& passContext, Shader& shader,
                                 const TexturePropertyNames& property, const TexturePropertyNames& secondProperty, RenderTexture* texture,
                                 const ColorRGBAf& clearColor, int32_t firstEvent, int32_t secondEvent)
{
    ClearRenderTarget(kClearTargetColor | kClearTargetDepth | kClearTargetStencil, clearColor, 1.0f, 0, &passContext);
    camera.SetupRender(passContext, camera.GetCameraMatrices(), 0);
    SetupStereoFor(camera, passContext, false);
    FireEvent(camera, firstEvent, passContext);
    SharedRendererScene& scene = results.GetOrCreateSharedRendererScene();
    // Shader replacement by tag: an object is drawn with the subshader whose "RenderType" value
    // equals that of its own shader, and objects without a match are left out.
    RenderSceneReplacementPass(scene.nodeQueue, &shader, "RenderType", DynamicBatching(), passContext, camera.GetWorldToCameraMatrix());
    EndStereoFor(camera, passContext);
    if (HasGfxDevice())
        GetGfxDevice().SetInvertedWinding(false);
    SetTextureProperty(passContext, property, texture);
    SetTextureProperty(passContext, secondProperty, texture);
    FireEvent(camera, secondEvent, passContext);
}

void RenderCameraDepthNormalsTexture(Camera& camera, CullResults& results, ShaderPassContext& passContext)
{
    const GraphicsSettings* graphics = GetGraphicsSettings();
    if (graphics == nullptr)
        return;
    const BuiltinShaderSettings& setting = graphics->GetBuiltinShaderSettings(kBuiltinShaderDepthNormals);
    Shader* shader = setting.mode != BuiltinShaderSettings::kModeDisabled ? setting.shader.Get() : nullptr;
    // Leaving before TakeCameraTexture means that the camera keeps the texture it had and no event
    // fires.
    if (shader == nullptr)
        return;
    RenderTexture* texture = TakeCameraTexture(camera, camera.GetDepthNormalsTexture(), 2, 0, "Camera DepthNormalsTexture");
    camera.SetDepthNormalsTexture(texture);
    if (texture == nullptr)
        return;
    RenderTexture::SetActive(texture);
    static const TexturePropertyNames names("_CameraDepthNormalsTexture");
    static const TexturePropertyNames lastNames("_LastCameraDepthNormalsTexture");
    RenderCameraWithReplacement(camera, results, passContext, *shader, names, lastNames, texture, ColorRGBAf(0.5f, 0.5f, 1.0f, 1.0f),
                                kCameraEventBeforeDepthNormalsTexture, kCameraEventAfterDepthNormalsTexture);
}

void RenderCameraODSWorldTexture(Camera& camera, CullResults& results, ShaderPassContext& passContext)
{
    // Looked up once: a missing shader is reported and "Diffuse" is kept in
    // its place.
    Shader* shader = camera.GetODSWorldShader().Get();
    if (shader == nullptr)
    {
        ScriptMapper* mapper = GetScriptMapperPtr();
        shader = mapper != nullptr ? mapper->FindShader("Hidden/Internal-ODSWorldTexture") : nullptr;
        if (shader == nullptr)
        {
            ErrorString("Unable to find ODSWorldTexture shader");
            shader = mapper != nullptr ? mapper->FindShader("Diffuse") : nullptr;
        }
        // The fallback is stored as well, so a missing shader is reported once. If "Diffuse" is
        // missing too, null is stored and the next call searches and reports again.
        camera.SetODSWorldShader(PPtr<Shader>(shader));
    }
    if (shader == nullptr)
        return;
    RenderTexture* texture = TakeCameraTexture(camera, camera.GetODSWorldTexture(), 2, kODSWorldTextureFormat, "Camera ODSWorldTexture");
    camera.SetODSWorldTexture(texture);
    if (texture == nullptr)
        return;
    RenderTexture::SetActive(texture);
    static const TexturePropertyNames names("_CameraODSWorldTexture");
    // There is no separate "last" property here, so the same name is passed twice. The events are
    // those of the depth-normals texture, so work attached to them runs for this pass too.
    RenderCameraWithReplacement(camera, results, passContext, *shader, names, names, texture, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f),
                                kCameraEventBeforeDepthNormalsTexture, kCameraEventAfterDepthNormalsTexture);
}

// Has to run before a render asks for these textures through the services. Only two entries are
// written; the stereo entries used above are left as they are.
void InstallCameraDepthTextureServices()
{
    CameraDepthStereoServices& services = GetCameraDepthStereoServices();
    services.renderDepthTextures = &RenderCameraDepthTextures;
    services.renderODSWorldTexture = &RenderCameraODSWorldTexture;
}
