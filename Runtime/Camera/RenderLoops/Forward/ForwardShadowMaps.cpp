/*
 * Supplies the forward loop with shadow maps through installed service entries that start a
 * light's caster job, turn that job into a map, and release it. The ShadowedLight entry carries
 * the state between them: a job or a cached record goes in, and a texture binding, matrices,
 * cascade values and a shadow type come out. SetupShadowParams reads those outputs to write the
 * receivers' built-in values and keywords, so the map has to be rendered before it is called. A
 * directional light's map may also be resolved into a screen-space texture, and that step calls
 * SetupShadowParams on the entry while it is still being filled.
 */
#include <algorithm>
#include <cmath>

#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Camera/Camera/CameraRenderServices.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Culling/VisibleLight.h"
#include "Runtime/Camera/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/Camera/Light/LightRenderData.h"
#include "Runtime/Camera/Light/ShadowCasterCulling.h"
#include "Runtime/Camera/RenderLoops/Forward/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/RenderLoops/Forward/RenderLoopServices.h"
#include "Runtime/Camera/RenderLoops/RenderLoopBatcher.h"
#include "Runtime/Camera/Shadows/ScreenSpaceShadows.h"
#include "Runtime/Camera/Shadows/ShadowKeywords.h"
#include "Runtime/Camera/Shadows/ShadowMapJob.h"
#include "Runtime/Camera/Shadows/ShadowMapRender.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Math/MathConstants.h"
#include "Runtime/Graphics/QualitySettings/QualitySettings.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Shaders/ShaderPassContext.h"

// The forward loop's side of shadow maps: the caster job of a shadowed
// light, its map rendered (or taken from the camera's cache) before the
// objects draw, and the receivers' values the chunks set.

namespace
{
constexpr int32_t kMatrixWorldToShadow0 = 6;
constexpr int32_t kVectorLightPositionRange = 42;
constexpr int32_t kVectorLightProjectionParams = 43;
constexpr int32_t kVectorLightmapFade = 45;
// First of four consecutive slots, 48 to 51, that the loop in SetupShadowParams fills with i from
// 0 to 3. Slot 52 is already the shadow data, so the run cannot grow.
constexpr int32_t kVectorShadowOffsets0 = 48;
constexpr int32_t kVectorLightShadowData = 52;

// The names are built on the first call and kept. C++ makes that first construction thread-safe,
// which matters because chunks reach this through SetupShadowParams.
const TexturePropertyNames& ShadowMapTextureNames()
{
    static const TexturePropertyNames names("_ShadowMapTexture");
    return names;
}

// The result travels as an untyped pointer in the entry's casterCullingJob. It has to be a
// ShadowMapJobHeader, because both ReleaseCasterCulling and RenderLightShadowMap cast it back to
// that type without a check.
void* StartCasterCulling(const VisibleLight& light, CullResults& results, const Vector3f& receiverMin, const Vector3f& receiverMax)
{
    return PrepareShadowMapJob(results, light, MinMaxAABB(receiverMin, receiverMax));
}

void ReleaseCasterCulling(void* job)
{
    ReleaseShadowMapJob(static_cast<ShadowMapJobHeader*>(job));
}

// Gives the active quality level, or a default-constructed one when there are no settings or the
// index is out of range, so callers never have to test for null. With three levels, an index of -1
// or 3 yields the defaults.
const QualitySetting& CurrentLevel()
{
    static const QualitySetting defaults;
    QualitySettings* quality = GetQualitySettings();
    if (quality == nullptr || quality->GetCurrentIndex() < 0 || static_cast<size_t>(quality->GetCurrentIndex()) >= quality->GetLevels().size())
        return defaults;
    return quality->GetCurrent();
}

// The stereo query is an optional service: while none is installed the camera counts as not
// rendering single-pass stereo.
bool RendersSinglePassStereo(Camera& camera)
{
    int32_t (*mode)(Camera&) = GetCameraDepthStereoServices().singlePassStereoMode;
    return mode != nullptr && mode(camera) != 0;
}

// The far-plane corner rays of the camera's viewport in view space (z the
// far distance) and how it projects.
ScreenSpaceShadowCamera MakeScreenSpaceShadowCamera(Camera& camera, bool singlePassStereo)
{
    ScreenSpaceShadowCamera out;
    const float farDistance = camera.GetFar();
    const Matrix4x4f& worldToCamera = camera.GetWorldToCameraMatrix();
    // The corners run lower left, lower right, upper right, upper left. The ndc table further down
    // keeps the same order, so index i means the same corner in farCorners and eyeFarCorners.
    const float corners[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    for (int i = 0; i < 4; ++i)
    {
        const Vector3f world = camera.ViewportToWorldPoint(Vector3f(corners[i][0], corners[i][1], farDistance), kStereoscopicEyeMono);
        Vector3f view = worldToCamera.MultiplyPoint3(world);
        // Camera space looks down negative z, so the flip gives points in front of the camera a
        // positive depth: a corner at z = -100 becomes 100.
        view.z = -view.z;
        out.farCorners[i] = view;
    }
    if (camera.GetProjectionMatrixMode() == kProjectionModeCustom)
    {
        const Matrix4x4f& projection = camera.GetProjectionMatrix();
        // An affine projection has the bottom row 0, 0, 0, 1, and any other row makes w depend on
        // the position. A usual perspective row of 0, 0, -1, 0 differs in its last two elements
        // and so counts as perspective.
        out.customPerspective =
            projection.Get(3, 0) != 0.0f || projection.Get(3, 1) != 0.0f || projection.Get(3, 2) != 0.0f || projection.Get(3, 3) != 1.0f;
    }
    out.singlePassStereo = singlePassStereo;
    out.allowDynamicResolution = camera.GetAllowDynamicResolution();
    if (!singlePassStereo)
        return out;
    // Each eye's far-plane corners: from the field of view for implicit eye
    // projections, else unprojected through the eye's own projection at
    // depth 0.95 and scaled to the far distance.
    const float ndc[4][2] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
    for (int eye = 0; eye < 2; ++eye)
    {
        if (camera.GetImplicitStereoProjectionMatrices())
        {
            // With a field of view of 60 degrees and a far distance of 100, the half height is 100
            // * tan(30°), about 57.7; an aspect of 2 makes the half width about 115.5. Both eyes
            // get the same corners on this path.
            const float halfHeight = farDistance * std::tan(Deg2Rad(camera.GetFieldOfView()) * 0.5f);
            const float halfWidth = camera.GetAspect() * halfHeight;
            for (int i = 0; i < 4; ++i)
                out.eyeFarCorners[eye][i] = Vector3f(ndc[i][0] * halfWidth, ndc[i][1] * halfHeight, farDistance);
            continue;
        }
        Matrix4x4f inverse;
        Matrix4x4f::InvertFull(camera.GetStereoProjectionMatrix(eye), inverse);
        for (int i = 0; i < 4; ++i)
        {
            const Vector4f clip(ndc[i][0], ndc[i][1], 0.95f, 1.0f);
            // The inverse projection yields homogeneous coordinates, so the x, y and z rows have
            // to be divided by this w. When it is nearly zero the corner stays at the origin, and
            // the test on corner.z then skips the scaling too, which keeps infinities out of the
            // result.
            const float w = Dot(inverse.GetRow(3), clip);
            Vector3f corner(0.0f, 0.0f, 0.0f);
            if (std::fabs(w) > 1e-7f)
                corner = Vector3f(Dot(inverse.GetRow(0), clip) / w, Dot(inverse.GetRow(1), clip) / w, -Dot(inverse.GetRow(2), clip) / w);
            // The corner was unprojected from a depth short of the far plane. Scaling the whole
            // vector keeps its direction from the eye and moves z onto the far distance: a corner
            // at z = 50 with a far distance of 1000 is multiplied by 20.
            if (corner.z != 0.0f)
                corner *= farDistance / corner.z;
            out.eyeFarCorners[eye][i] = corner;
        }
    }
    return out;
}

// The directional light's cascaded map resolved into the screen-space
// texture (from the camera depth texture); the entry then binds that
// texture. Null (the entry keeps the map) when the pass is off.
RenderTexture* CollectScreenSpaceShadows(RenderLoopContext& context, ShadowedLight& entry, RenderTexture* shadowMap, bool singlePassStereo)
{
    // The entry's binding, matrices and splits must already be filled here, since
    // SetupShadowParams sets nothing while the texture ID is 0.
    Camera& camera = *context.camera;
    RenderLoopCameraSteps& steps = GetRenderLoopCameraSteps();
    if (steps.renderSetup != nullptr)
        steps.renderSetup(camera, 0);
    if (!HasGfxDevice())
        return nullptr;
    GfxDevice& device = GetGfxDevice();
    // The entry's screenSpaceShadowTexture is still null at this point, so the SetupShadowParams
    // call below chooses the keywords for sampling the cascaded map itself, which is what the
    // resolve reads.
    ShaderPassContext& shared = GetSharedShaderPassContext();
    const QualitySetting& level = CurrentLevel();
    const bool soft = AreSoftShadowsEnabled(true, true, level.shadows, GetCurrentShadowDistance());
    // The receiver values of the light, on the device's own built-ins.
    SetupShadowParams(entry, device.GetBuiltinShaderValues(), shared, level.shadowProjection, soft, camera.GetFar());
    ScreenSpaceShadowCamera view = MakeScreenSpaceShadowCamera(camera, singlePassStereo);
    return RenderScreenSpaceShadows(view, *entry.light->lightData, shadowMap, entry.shadowType, level.shadowProjection, shared, 0);
}

// A cached record and a caster job are first brought into the same ShadowCacheEntry, so the steps
// after that need not know the source. If both exist the cached record wins and the job is not
// rendered. A light without lightData leaves the entry untouched.
void RenderLightShadowMap(RenderLoopContext& context, ShadowedLight& entry)
{
    const VisibleLight& light = *entry.light;
    if (light.lightData == nullptr)
        return;
    const QualitySetting& level = CurrentLevel();
    ShaderPassContext& shared = GetSharedShaderPassContext();
    const int32_t shadowType = light.lightData->shadows.type;
    const bool soft = AreSoftShadowsEnabled(true, true, level.shadows, GetCurrentShadowDistance());
    SetShadowKeywords(shared, light.lightType, shadowType, level.shadowProjection, false, soft);
    GfxDevice* device = HasGfxDevice() ? &GetGfxDevice() : nullptr;
    if (device != nullptr)
        device->SetViewMatrix(context.worldToCamera);

    ShadowCacheEntry record;
    int32_t cascadeCount = 1;
    float splits[5] = {};
    const bool cached = entry.cachedShadowMap != nullptr;
    ShadowMapJobHeader* header = static_cast<ShadowMapJobHeader*>(entry.casterCullingJob);
    if (cached)
        record = *static_cast<const ShadowCacheEntry*>(entry.cachedShadowMap);
    else if (header != nullptr)
    {
        record.shadowMap = RenderShadowMap(*header, shared, 0);
        header->renderedMap = record.shadowMap;
        for (int k = 0; k < 4; ++k)
        {
            record.shadowMatrices[k] = header->worldToShadow[k];
            record.splitDistances[k] = header->splitDistances[k];
            record.cullingSpheres[k] = header->splitSpheres[k];
        }
        // There are five split distances but the record's array is filled for four, so the fifth
        // travels in value and is put back as splits[4] below. The cascade count travels in
        // intValue in the same way.
        record.value = header->splitDistances[4];
        record.intValue = header->cascadeCount;
    }
    // A record with a count of 0 is treated as a single cascade.
    cascadeCount = std::max(record.intValue, 1);
    for (int k = 0; k < 4; ++k)
        splits[k] = record.splitDistances[k];
    splits[4] = record.value;

    // Filled before the screen-space step, which works from the entry's binding and matrices
    // rather than from the record.
    FillTextureBindingFromTexture(entry.shadowBinding, record.shadowMap, false);
    for (int k = 0; k < 4; ++k)
    {
        entry.worldToShadow[k] = record.shadowMatrices[k];
        entry.splitSpheres[k] = record.cullingSpheres[k];
    }
    std::copy(splits, splits + 5, entry.splitDistances);
    entry.cascadeCount = cascadeCount;
    entry.shadowType = shadowType;
    entry.shadowTexture = entry.shadowBinding.textureID;
    entry.screenSpaceShadowTexture = nullptr;
    entry.release = 0;

    // A directional light with cascaded shadow maps on is resolved over the
    // screen when its map was just rendered (or the camera renders single-
    // pass stereo); a cached record already holds its screen-space texture.
    // Without that pass receivers sample the map itself.
    const GraphicsSettings* graphics = GetGraphicsSettings();
    const bool cascades = graphics != nullptr && graphics->GetTierSettings().useCascadedShadowMaps;
    if (cascades && record.shadowMap != nullptr && light.lightType == kLightDirectional && context.camera != nullptr)
    {
        const bool stereo = RendersSinglePassStereo(*context.camera);
        // Under stereo the record keeps the cascaded map, because the branch below does not
        // replace it, so a cached record has to be resolved again. Otherwise the record already
        // holds the texture of the earlier resolve and can be reused.
        if (stereo || !cached)
        {
            if (RenderTexture* screen = CollectScreenSpaceShadows(context, entry, record.shadowMap, stereo))
            {
                // The binding and texture ID move to the resolved texture, while the matrices and
                // splits filled above stay as they are.
                FillTextureBindingFromTexture(entry.shadowBinding, screen, false);
                entry.shadowTexture = entry.shadowBinding.textureID;
                entry.screenSpaceShadowTexture = screen;
                if (stereo)
                    entry.release = 1;
                else
                {
                    // The map went back to the pool: the record keeps the
                    // screen-space texture in its place.
                    record.shadowMap = screen;
                    if (header != nullptr)
                        header->renderedMap = screen;
                }
            }
        }
        else if (!record.shadowMap->IsDepthTexture())
            entry.screenSpaceShadowTexture = record.shadowMap;
    }

    // The keywords are set again per object by the chunks.
    ClearShadowKeywords(shared);
    // Comes after the resolve, so that the record stored holds the screen-space texture where one
    // replaced the map. The header is told whether the cache kept the texture. A record that came
    // from the cache is not inserted again.
    if (!cached && record.shadowMap != nullptr && context.shadowCache != nullptr && header != nullptr)
    {
        const InstanceID owner = light.lightData->ownerInstanceID;
        header->mapKeptByCache = context.shadowCache->Insert(static_cast<int32_t>(owner), record).second;
    }
}
} // namespace

// The findCachedShadowMap entry is not touched and keeps its present value.
void InstallForwardShadowServices()
{
    ForwardShadowServices& services = GetForwardShadowServices();
    services.startCasterCulling = &StartCasterCulling;
    services.renderLightShadowMap = &RenderLightShadowMap;
    services.releaseCasterCulling = &ReleaseCasterCulling;
}

// The checks come before the first write, so a false result leaves the built-ins and keywords as
// they were. Output goes to the two objects passed in, which lets a chunk use its own state and
// the screen-space resolve use the device's.
bool SetupShadowParams(const ShadowedLight& entry, BuiltinShaderValues& builtins, ShaderPassContext& keywordState, int32_t shadowProjection,
                       bool softShadows, float farClip)
{
    if (entry.shadowBinding.textureID == 0 || entry.light == nullptr || entry.light->lightData == nullptr)
        return false;
    const VisibleLight& light = *entry.light;
    const LightRenderData& data = *light.lightData;
    WriteBuiltinMatrix(builtins, kMatrixWorldToShadow0, entry.worldToShadow[0]);
    keywordState.properties.SetTextureFromBinding(ShadowMapTextureNames(), &entry.shadowBinding);
    if (light.lightType == kLightPoint)
    {
        const float range = data.range;
        // For a range of 10 and a near plane of 0.2, f is 10.1 and n is max(0.2, min(0.1, 0.1)) =
        // 0.2, so the first two projection values are 10.1 / -9.9 = -1.02 and 2.02 / -9.9 =
        // -0.204. With a near plane of 0 and a range of 5, n falls back to 0.05.
        const float f = range * 1.01f;
        const float n = std::max(data.shadows.nearPlane, std::min(range * 0.01f, 0.1f));
        // A zero range stores 0 as its reciprocal instead of dividing by zero.
        WriteBuiltinVector(builtins, kVectorLightPositionRange, Vector4f(light.position.x, light.position.y, light.position.z, range != 0.0f ? 1.0f / range : 0.0f));
        WriteBuiltinVector(builtins, kVectorLightProjectionParams, Vector4f(f / (n - f), f * n / (n - f), data.shadows.bias, 0.97f));
    }
    Vector4f shadowData;
    const float distance = GetCurrentShadowDistance();
    ComputeShadowFadeParams(farClip, shadowData, data.shadows.strength, distance, distance);
    WriteBuiltinVector(builtins, kVectorLightShadowData, shadowData);
    WriteBuiltinVector(builtins, kVectorLightmapFade, shadowData);
    // Half a texel in each direction puts the four offsets one texel apart around the sample
    // point. For a texelSize.x of 1/1024, h is 1/2048.
    const float h = entry.shadowBinding.texelSize.x * 0.5f;
    const float v = entry.shadowBinding.texelSize.y * 0.5f;
    const Vector4f offsets[4] = {Vector4f(-h, -v, 0.0f, 0.0f), Vector4f(h, -v, 0.0f, 0.0f), Vector4f(-h, v, 0.0f, 0.0f), Vector4f(h, v, 0.0f, 0.0f)};
    for (int i = 0; i < 4; ++i)
        WriteBuiltinVector(builtins, kVectorShadowOffsets0 + i, offsets[i]);
    // Slot 0 was written above for any light type; the directional light passes the whole matrix
    // array here together with its splits and spheres.
    if (light.lightType == kLightDirectional)
        SetCascadedShadowConstants(builtins, entry.worldToShadow, entry.cascadeCount, entry.splitDistances, entry.splitSpheres, keywordState);
    // The screen-space flag follows the entry: it is false during the resolve and true for
    // receivers once a resolved texture has been stored.
    SetShadowKeywords(keywordState, light.lightType, entry.shadowType, shadowProjection, entry.screenSpaceShadowTexture != nullptr, softShadows);
    return true;
}
