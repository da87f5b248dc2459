/*
 * Draws a full-screen quad that resolves a light's shadow map into a screen-sized texture, and
 * moves the shadow keywords from the set this draw needs to the set receivers need afterwards.
 * RenderScreenSpaceShadows drives it: it fetches the cached material, takes a temporary target,
 * picks a subshader from the light's softness and the camera's projection, draws once per eye and
 * hands the target to the caller. The shared state is the cached material, which lives until
 * CleanupScreenSpaceShadows. The map is released only after the draw that samples it.
 */
#include "Runtime/Camera/Shadows/ScreenSpaceShadows.h"

#include "Runtime/Camera/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/Camera/Shadows/ShadowKeywords.h"
#include "Runtime/Camera/Shadows/ShadowMapJob.h"
#include "Runtime/Camera/Shadows/ShadowMapRender.h"
#include "Runtime/GfxDevice/DeviceStereoState.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/GraphicsHelper/DeviceMatrixHelpers.h"
#include "Runtime/Graphics/GraphicsHelper/RenderTargetClear.h"
#include "Runtime/Graphics/QualitySettings/QualitySettings.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"

namespace
{
// Owned by this module: CheckCustomRenderPathShader works on it as its cache and the clean-up
// deletes it, so a pointer from GetScreenSpaceShadowMaterial must not be kept past
// CleanupScreenSpaceShadows.
Material* s_ScreenSpaceMaterial = nullptr;

constexpr int32_t kImmediateQuads = 2;
// Omni-directional stereo cube rendering.
constexpr int32_t kKeywordStereoCubemapRender = 31;

void ReleaseMapUnlessStereo(RenderTexture* shadowMap, bool stereo)
{
    if (stereo || shadowMap == nullptr)
        return;
    if (RenderBufferManager* pool = GetRenderBufferManager())
        pool->ReleaseTempBuffer(shadowMap);
}

void InvokeEvent(const LightRenderData& light, int32_t event, ShaderPassContext& passContext)
{
    ShadowRenderServices& services = GetShadowRenderServices();
    if (services.invokeLightEvent != nullptr)
        services.invokeLightEvent(light, event, -1, passContext);
}
} // namespace

const char* ChooseScreenSpaceShadowFilter(bool soft, bool customPerspective)
{
    if (soft && customPerspective)
        return "PCF_SOFT_FORCE_INV_PROJECTION_IN_PS";
    if (soft)
        return "PCF_SOFT";
    if (customPerspective)
        return "HardShadow_FORCE_INV_PROJECTION_IN_PS";
    return nullptr;
}

int32_t FindScreenSpaceShadowSubShader(const Shader& shader, bool soft, bool customPerspective)
{
    const char* value = ChooseScreenSpaceShadowFilter(soft, customPerspective);
    if (value == nullptr)
        return 0;
    const ShaderTagID filterTag = GetShaderTagID("ShadowmapFilter");
    int32_t subShader = shader.FindSubShaderWithTag(filterTag, GetShaderTagID(value));
    // Just the soft, custom-perspective case gets a second try: with "PCF_SOFT" alone tagged, at
    // index 1, the first search fails and this one gives 1, so the filter stays soft. A hard
    // custom-perspective miss goes straight to subshader 0.
    if (subShader < 0 && soft && customPerspective)
        subShader = shader.FindSubShaderWithTag(filterTag, GetShaderTagID("PCF_SOFT"));
    return subShader < 0 ? 0 : subShader;
}

bool UseSoftScreenSpaceShadows(int32_t shadowType)
{
    const ShadowDeviceCaps caps = GetShadowDeviceCaps();
    QualitySettings* quality = GetQualitySettings();
    // The index is checked against the level list before GetCurrent is called. Without a usable
    // level, a default QualitySetting supplies the values tested below.
    const bool hasLevel = quality != nullptr && quality->GetCurrentIndex() >= 0 &&
                          static_cast<size_t>(quality->GetCurrentIndex()) < quality->GetLevels().size();
    const QualitySetting level = hasLevel ? quality->GetCurrent() : QualitySetting();
    return shadowType == 2 && level.shadowDistance > 0.0f && !caps.softShadowVeto && level.shadows > 1 && caps.softFilter;
}

Material* GetScreenSpaceShadowMaterial()
{
    GraphicsSettings* graphics = GetGraphicsSettings();
    if (graphics == nullptr)
        return nullptr;
    const BuiltinShaderSettings& setting = graphics->GetBuiltinShaderSettings(kBuiltinShaderScreenSpaceShadows);
    if (setting.mode == BuiltinShaderSettings::kModeDisabled)
        return nullptr;
    if (CheckCustomRenderPathShader(setting.shader, s_ScreenSpaceMaterial, 1) == nullptr)
        return nullptr;
    return s_ScreenSpaceMaterial;
}

void CleanupScreenSpaceShadows()
{
    if (s_ScreenSpaceMaterial != nullptr)
        Object::DeleteInstance(s_ScreenSpaceMaterial);
    // Cleared so that the next request starts from an empty cache instead of a deleted object.
    s_ScreenSpaceMaterial = nullptr;
}

RenderTexture* RenderScreenSpaceShadows(const ScreenSpaceShadowCamera& camera, const LightRenderData& light, RenderTexture* shadowMap,
                                        int32_t shadowType, int32_t shadowProjection, ShaderPassContext& passContext,
                                        uint32_t renderTargetFlags)
{
    // 1.
    Material* material = GetScreenSpaceShadowMaterial();
    RenderBufferManager* pool = GetRenderBufferManager();
    // Without a result the caller's receivers sample the map itself, so it
    // stays the caller's.
    if (material == nullptr || pool == nullptr || !HasGfxDevice())
    {
        // A missing pool or device ends here too, with the same warning. Keywords and the active
        // target are still untouched at this point.
        LogMessageOnce("Screenspace cascaded shadow map support is disabled in graphics settings", kLogModeScriptingWarning, 0);
        return nullptr;
    }
    GfxDevice& device = GetGfxDevice();

    // 2.
    for (int32_t keyword = kKeywordShadowsDepth; keyword <= kKeywordShadowsSplitSpheres; ++keyword)
        passContext.keywords.Disable(keyword);
    // The loop above clears bits 5 to 9 but not 10, so the single-cascade keyword that
    // SetCascadedShadowConstants chose still holds while the map is sampled.
    passContext.keywords.Enable(kKeywordShadowsDepth);
    if (shadowType != 0 && shadowProjection == 1)
        passContext.keywords.Enable(kKeywordShadowsSplitSpheres);

    // 3-4. The screen-sized target.
    const uint32_t flags = camera.allowDynamicResolution ? kTempBufferDynamicScale : 0u;
    RenderTexture* target = pool->GetTempBufferWithParams(-1, -1, 1, 0, 0, 1, flags, 1, 0);
    // The keywords already hold this pass's depth set here, so a caller that goes on with the map
    // has to choose its receiver keywords after this call.
    if (target == nullptr)
        return nullptr;
    target->SetName("Screenspace ShadowMap");
    RenderTexture::SetActive(target, 0, -1, 0, renderTargetFlags);
    ClearRenderTarget(kClearTargetColor, ColorRGBAf(1.0f, 0.0f, 1.0f, 0.0f), 1.0f, 0, &passContext);
    LoadFullScreenOrtho(device, -1.0f, 100.0f);

    // 5-6.
    static const FastPropertyName kShadowMapTexture("_ShadowMapTexture");
    static const FastPropertyName kODSWorldTexture("_ODSWorldTexture");
    material->SetTexture(kShadowMapTexture, shadowMap);
    if (passContext.keywords.IsEnabled(kKeywordStereoCubemapRender))
        material->SetTexture(kODSWorldTexture, camera.odsWorldTexture);
    // Event 2 comes once the target is active and cleared but before SetPass; event 3 follows the
    // draw, when the receiver keywords are in place.
    InvokeEvent(light, 2, passContext);

    // 7. The filter's subshader, or subshader 0.
    Shader* shader = material->GetShader();
    const int32_t subShader =
        shader != nullptr ? FindScreenSpaceShadowSubShader(*shader, UseSoftScreenSpaceShadows(shadowType), camera.customPerspective) : 0;
    const uint32_t channels = material->SetPass(0, passContext, subShader);

    // 8-9. One quad per eye with the far-plane corner rays: both eyes of a
    // single-pass stereo camera, with the other eye's rays as well for
    // instancing and multiview, and side by side each in its half.
    const int32_t eyes = camera.singlePassStereo ? 2 : 1;
    // Mode 1 is side by side, where each eye's quad is masked to its own half; modes 2 and 3 add
    // the other eye's rays as a third coordinate. Without single-pass stereo the mode is forced to
    // 0, whatever the device reports.
    const int32_t stereoMode = camera.singlePassStereo ? device.GetSinglePassStereo() : 0;
    Matrix4x4f ortho;
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    if (eyes == 2)
        for (int eye = 0; eye < 2; ++eye)
        {
            device.SetStereoMatrix(eye, kStereoMatrixProjection, ortho);
            device.SetStereoMatrix(eye, kStereoMatrixView, Matrix4x4f::identity);
        }
    device.SetViewMatrix(Matrix4x4f::identity);
    device.SetWorldMatrix(Matrix4x4f::identity);
    // Same corner order as farCorners and eyeFarCorners, because vertex i takes ray i. Reordering
    // one without the other would pair corners with the wrong view rays.
    const float positions[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    // The quad's vertices carry the channels the applied program reads; a
    // pass that could not be applied draws nothing.
    for (int32_t eye = 0; eye < eyes && channels != 0xFFFFFFFFu; ++eye)
    {
        const Vector3f* rays = eyes == 2 ? camera.eyeFarCorners[eye] : camera.farCorners;
        const Vector3f* otherRays = eyes == 2 ? camera.eyeFarCorners[1 - eye] : camera.farCorners;
        if (stereoMode == 1)
            device.SetStereoEyeMask(1 << eye);
        device.ImmediateBegin(kImmediateQuads, channels);
        for (int i = 0; i < 4; ++i)
        {
            // Side by side, u covers only the eye's half of the texture: for eye 1, x = 0 gives
            // 0.5 and x = 1 gives 1.0. The vertex position still spans 0 to 1.
            const float u = stereoMode == 1 ? static_cast<float>(eye) * 0.5f + positions[i][0] * 0.5f : positions[i][0];
            device.ImmediateTexCoord(0, u, positions[i][1], 0.0f);
            device.ImmediateTexCoord(1, rays[i].x, rays[i].y, rays[i].z);
            if (stereoMode == 2 || stereoMode == 3)
                device.ImmediateTexCoord(2, otherRays[i].x, otherRays[i].y, otherRays[i].z);
            device.ImmediateVertex(positions[i][0], positions[i][1], 100.0f);
        }
        device.ImmediateEnd();
    }
    // The loop leaves the mask at one eye (1, then 2); 3 sets both bits again so that later draws
    // reach both eyes.
    if (stereoMode == 1)
        device.SetStereoEyeMask(3);

    // 10-12.
    ReleaseMapUnlessStereo(shadowMap, camera.singlePassStereo);
    if (shadowType == 2)
        passContext.keywords.Enable(kKeywordShadowsSoft);
    else
        passContext.keywords.Disable(kKeywordShadowsSoft);
    if (shadowType != 0 && shadowProjection == 1)
        passContext.keywords.Enable(kKeywordShadowsSplitSpheres);
    else
        passContext.keywords.Disable(kKeywordShadowsSplitSpheres);
    // Clears bits 5 to 7 only, so the soft and split-sphere bits just set (8 and 9) survive. With
    // the screen bit added, receivers read the resolved texture and no longer the depth map.
    for (int32_t keyword = kKeywordShadowsDepth; keyword <= kKeywordShadowsCube; ++keyword)
        passContext.keywords.Disable(keyword);
    passContext.keywords.Enable(kKeywordShadowsScreen);
    InvokeEvent(light, 3, passContext);
    // The target is a temporary buffer of the pool and is not released here; it passes to the
    // caller.
    return target;
}
