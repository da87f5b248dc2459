/*
 * Turns one shadow-casting visible light into a reference-counted job header that holds the map's
 * size, format, cascade splits and queue of caster nodes, then schedules culling on it.
 * PrepareShadowMapJob waits for the light's caster lists, fills the header step by step, and
 * returns null once it finds nothing to draw or no usable format. The sizing and split helpers
 * work only from their arguments and the device caps, which a scoped override can replace for all
 * callers. A header that was returned must go back through ReleaseShadowMapJob, which waits for
 * its jobs before dropping the caller's reference.
 */
#include "Runtime/Camera/Shadows/ShadowMapJob.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Culling/VisibleLight.h"
#include "Runtime/Camera/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/Camera/Light/LightRenderData.h"
#include "Runtime/Camera/Light/ShadowCasterCulling.h"
#include "Runtime/Camera/RenderLoops/RenderNodePreparation.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderTexture/RenderBufferManager.h"
#include "Runtime/Graphics/QualitySettings/QualitySettings.h"
#include "Runtime/Jobs/Jobs.h"

namespace
{
// Null, or the caps held inside the innermost live ScopedShadowDeviceCapsOverride; this pointer
// owns nothing.
const ShadowDeviceCaps* s_CapsOverride = nullptr;

constexpr int32_t kDeviceSizeLimit = 16384;
constexpr float kLargeMemoryMB = 480.0f;

// Rounds up by copying the highest set bit of value - 1 into every lower bit and adding one. 1000
// becomes 999, then 1023, then 1024; the initial subtraction keeps an exact 1024 at 1024. Results
// saturate at 2^30, because 2^31 does not fit in int32_t.
int32_t NextPowerOfTwo(int32_t value)
{
    if (value <= 1)
        return 1;
    uint32_t v = static_cast<uint32_t>(value - 1);
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return v >= 0x7FFFFFFFu ? 0x40000000 : static_cast<int32_t>(v + 1);
}

// The integer part of a size computed in floats, kept inside what a size
// can be (a NaN or a huge extent gives the device limit, never overflow).
int32_t SizeFromFloat(float value)
{
    // Written as a negated test because NaN fails every comparison: NaN, zero and negative values
    // all leave here as 0, before the cast.
    if (!(value > 0.0f))
        return 0;
    // The ceiling is 65536, itself a power of two, so rounding up afterwards leaves it unchanged.
    // Testing before the cast matters, since converting an out-of-range float to an integer is
    // undefined.
    if (value >= static_cast<float>(kDeviceSizeLimit * 4))
        return kDeviceSizeLimit * 4;
    return static_cast<int32_t>(value);
}

// Returns null when there are no settings or the current index is outside the level list;
// PrepareShadowMapJob then uses a default-constructed level.
const QualitySetting* CurrentQualityLevel()
{
    QualitySettings* quality = GetQualitySettings();
    if (quality == nullptr || quality->GetCurrentIndex() < 0 || static_cast<size_t>(quality->GetCurrentIndex()) >= quality->GetLevels().size())
        return nullptr;
    return &quality->GetCurrent();
}

// Drops the reference that ScheduleShadowMapCullJob took on behalf of the jobs.
void ReleaseJob(void* data)
{
    static_cast<ShadowMapJobHeader*>(data)->Release();
}

void CullJob(void* data)
{
    ShadowMapCullJob(static_cast<ShadowMapJobHeader*>(data));
}

// For headers that were never scheduled. No fence is waited on here, so calling it once the cull
// job exists could empty the queue under that job.
void DestroyHeader(ShadowMapJobHeader* header)
{
    header->nodeQueue.Clear(false);
    header->Release();
}
} // namespace

ShadowDeviceCaps GetShadowDeviceCaps()
{
    // An active override replaces the whole set, so no field is mixed in from the real device.
    if (s_CapsOverride != nullptr)
        return *s_CapsOverride;
    const GraphicsCaps& caps = GetGraphicsCaps();
    ShadowDeviceCaps out;
    out.shadows = caps.hasShadows && caps.reportShadowSupport;
    // Point lights render into cube depth faces.
    out.pointLightShadows = caps.hasRenderToCubemap && caps.hasNativeDepthTexture;
    out.cubeComparison = caps.hasNativeShadowCubemap;
    out.depthInColor = caps.hasColorShadowCubemap;
    out.nativeShadowMaps = caps.hasNativeShadowMap;
    out.softShadowVeto = false;
    out.softFilter = true;
    out.reversedDepth = caps.usesReverseZ;
    out.clipDepthMinusOneToOne = caps.usesOpenGLConventions;
    out.bilinearShadowMaps = false;
    out.rendererID = caps.rendererID;
    out.videoMemoryMB = caps.videoMemoryMB;
    out.maxRenderTextureSize = caps.maxRenderTextureSize;
    out.maxCubeMapSize = caps.maxCubeMapSize;
    return out;
}

// Overrides nest: each saves the previous pointer and restores it on destruction, so they must end
// in reverse order of creation. The global points at this object's own m_Caps, so the object has
// to stay in place while active.
ScopedShadowDeviceCapsOverride::ScopedShadowDeviceCapsOverride(const ShadowDeviceCaps& caps) : m_Saved(s_CapsOverride), m_Caps(caps)
{
    s_CapsOverride = &m_Caps;
}

ScopedShadowDeviceCapsOverride::~ScopedShadowDeviceCapsOverride()
{
    s_CapsOverride = m_Saved;
}

// Scales by 0.5 and then adds 0.5 on x, y and z, taking the range -1 to 1 into 0 to 1: -1 gives 0,
// 0 gives 0.5 and 1 gives 1.
Matrix4x4f GetShadowTextureMatrix()
{
    Matrix4x4f m = Matrix4x4f::identity;
    m.Get(0, 0) = m.Get(1, 1) = m.Get(2, 2) = 0.5f;
    m.Get(0, 3) = m.Get(1, 3) = m.Get(2, 3) = 0.5f;
    return m;
}

// A custom resolution is limited only by the device; otherwise the memory size picks a lower cap
// too. For directional lights the cap also depends on the shift: with large memory, shift 0 allows
// 4096 and any other shift 2048, each still bounded by the device maximum.
int32_t GetMaxShadowMapSize(int32_t lightType, int32_t customResolution, int32_t resolutionShift, const ShadowDeviceCaps& caps)
{
    const int32_t maxRT = std::min(caps.maxRenderTextureSize, kDeviceSizeLimit);
    const int32_t maxCube = std::min(caps.maxCubeMapSize, kDeviceSizeLimit);
    const bool custom = customResolution > 0;
    const bool large = caps.videoMemoryMB >= kLargeMemoryMB;
    switch (lightType)
    {
        case kLightSpot:
            return custom ? maxRT : std::min(large ? 2048 : 1024, maxRT);
        case kLightPoint:
            return custom ? maxCube : std::min(large ? 1024 : 512, maxCube);
        case kLightDirectional:
            if (custom)
                return maxRT;
            if (large)
                return std::min(resolutionShift == 0 ? 4096 : 2048, maxRT);
            return std::min(resolutionShift == 0 ? 2048 : 1024, maxRT);
        default:
            return kDeviceSizeLimit;
    }
}

int32_t GetMaxShadowMapSize(int32_t lightType, int32_t customResolution, int32_t resolutionShift)
{
    return GetMaxShadowMapSize(lightType, customResolution, resolutionShift, GetShadowDeviceCaps());
}

// Sizes the map from the light's share of the screen. A spot light covering half of a 1920 by 1080
// view gives 2 * 960 = 1920, rounded up to 2048, and shift 1 leaves 1024. A custom resolution is
// rounded up to a power of two but never shifted.
int32_t CalculateShadowMapSize(const ShadowCullData& camera, int32_t lightType, const Vector2f& screenExtent, int32_t resolutionShift,
                               int32_t customResolution, const ShadowDeviceCaps& caps)
{
    const float w = static_cast<float>(camera.pixelWidth);
    const float h = static_cast<float>(camera.pixelHeight);
    // An arithmetic shift of a negative shift amount would be undefined; a
    // level above 3 gives no more texels than level 3.
    const int32_t shift = std::clamp(resolutionShift, 0, 30);
    int32_t size = 0;
    int32_t minimum = 16;
    switch (lightType)
    {
        case kLightSpot:
        case kLightPoint:
        {
            const float factor = lightType == kLightSpot ? 2.0f : 1.0f;
            if (customResolution > 0)
                size = NextPowerOfTwo(customResolution);
            else
                size = NextPowerOfTwo(SizeFromFloat(factor * std::max(screenExtent.x * w, screenExtent.y * h))) >> shift;
            break;
        }
        case kLightDirectional:
            minimum = 32;
            // Directional lights ignore screenExtent and use the longer camera side: 1920 * 3.8 is
            // 7296, which rounds to 8192 and is then shifted and capped.
            if (customResolution > 0)
                size = NextPowerOfTwo(customResolution);
            else
                size = NextPowerOfTwo(SizeFromFloat(3.8f * static_cast<float>(static_cast<int32_t>(std::max(w, h))))) >> shift;
            break;
        default:
            return 128;
    }
    // Large shifts can bring the size down to 0, so the floor of 16, or 32 for directional lights,
    // keeps the map from being empty.
    if (size < minimum)
        return minimum;
    return std::min(size, GetMaxShadowMapSize(lightType, customResolution, resolutionShift, caps));
}

int32_t CalculateShadowMapSize(const ShadowCullData& camera, int32_t lightType, const Vector2f& screenExtent, int32_t resolutionShift,
                               int32_t customResolution)
{
    return CalculateShadowMapSize(camera, lightType, screenExtent, resolutionShift, customResolution, GetShadowDeviceCaps());
}

// Splits the near-to-far range by fractions. With near 0, far 100 and a two-cascade split of 0.25,
// the distances are 0, 25 and 100. Only a directional light under a perspective camera gets more
// than one cascade, and any requested count other than 2 or 4 becomes 1. The fractions are used as
// given, so they must ascend between 0 and 1 for the distances to be ordered.
void CalculateShadowSplits(int32_t lightType, bool orthographic, int32_t cascadeCount, float cascade2Split, const Vector3f& cascade4Split,
                           float nearDistance, float farDistance, int32_t& countOut, float distances[5], float fractions[5])
{
    int32_t n = 1;
    if (lightType == kLightDirectional && !orthographic)
        n = cascadeCount == 4 ? 4 : cascadeCount == 2 ? 2 : 1;
    distances[0] = nearDistance;
    fractions[0] = 0.0f;
    if (n == 4)
    {
        fractions[1] = cascade4Split.x;
        fractions[2] = cascade4Split.y;
        fractions[3] = cascade4Split.z;
    }
    else if (n == 2)
        fractions[1] = cascade2Split;
    for (int32_t k = 1; k < n; ++k)
        distances[k] = nearDistance + (farDistance - nearDistance) * fractions[k];
    distances[n] = farDistance;
    fractions[n] = 1.0f;
    // Fills the entries past the last cascade so that all five are defined. Each is 1% beyond the
    // one before: after a far distance of 100 come 101 and 102.01.
    for (int32_t k = n + 1; k <= 4; ++k)
    {
        distances[k] = distances[k - 1] * 1.01f;
        fractions[k] = fractions[k - 1] * 1.01f;
    }
    countOut = n;
}

ShadowMapJobHeader::ShadowMapJobHeader(MemLabelId label, LightRenderData* lightData, const MinMaxAABB& bounds)
    : GfxDeviceAsyncCommand::Arg(label), light(lightData), casterBounds(bounds), nodeQueue(label)
{
    // The header shares ownership of the light data, so it stays alive while jobs use the header;
    // the destructor gives this reference back.
    if (light != nullptr)
        light->AddRef();
    // All four slots are set even though fewer cascades may be in use, so an unfilled slot reads
    // as a zero matrix and a w of minus infinity.
    for (int k = 0; k < 4; ++k)
    {
        worldToShadow[k].SetZero();
        splitSpheres[k] = Vector4f(0.0f, 0.0f, 0.0f, -std::numeric_limits<float>::infinity());
    }
    for (int f = 0; f < 6; ++f)
    {
        faceViews[f] = Matrix4x4f::identity;
        faceProjections[f] = Matrix4x4f::identity;
        faceDirections[f] = Vector3f(0.0f, 0.0f, 0.0f);
    }
}

ShadowMapJobHeader::~ShadowMapJobHeader()
{
    // After DestroyHeader the queue may already have been cleared, so this call has to tolerate an
    // empty one.
    nodeQueue.Clear(false);
    if (light != nullptr)
        light->Release();
}

void ScheduleShadowMapCullJob(ShadowMapJobHeader& header)
{
    // Taken before scheduling because the cull job may start at once. The release job depends on
    // the cull fence, so this reference outlasts the culling. The caller must hold its own
    // reference throughout, as both fences are stored in the header.
    header.AddRef();
    ScheduleJob(header.cullFence, &CullJob, &header);
    ScheduleJobDepends(header.releaseFence, &ReleaseJob, &header, header.cullFence);
}

void ReleaseShadowMapJob(ShadowMapJobHeader* header)
{
    if (header == nullptr)
        return;
    // Both waits come first: afterwards no job touches the header or still holds a reference, so
    // the map can be returned and the last reference dropped. The pointer must not be used after
    // this function.
    SyncFence(header->cullFence);
    SyncFence(header->releaseFence);
    if (header->renderedMap != nullptr && !header->mapKeptByCache)
        if (RenderBufferManager* pool = GetRenderBufferManager())
            pool->ReleaseTempBuffer(header->renderedMap);
    header->renderedMap = nullptr;
    header->Release();
}

ShadowMapJobHeader* PrepareShadowMapJob(CullResults& results, const VisibleLight& light, const MinMaxAABB& casterBounds)
{
    // 1. Nothing receives.
    const float inf = std::numeric_limits<float>::infinity();
    // An infinite minimum or a negative infinite maximum on all three axes is the inverted box of
    // bounds that never enclosed anything. A box that is infinite on only some axes passes.
    if ((casterBounds.m_Min.x == inf && casterBounds.m_Min.y == inf && casterBounds.m_Min.z == inf) ||
        (casterBounds.m_Max.x == -inf && casterBounds.m_Max.y == -inf && casterBounds.m_Max.z == -inf))
        return nullptr;
    if (light.lightData == nullptr || results.shadowCullData == nullptr)
        return nullptr;
    const int32_t recordIndex = light.shadowedLightIndex;
    if (recordIndex < 0 || static_cast<size_t>(recordIndex) >= results.shadowedLights.size())
        return nullptr;

    // 2-3. The light's caster lists, finished.
    ShadowedLightCullRecord& record = results.shadowedLights[recordIndex];
    // The lists are still being written until this fence completes, so the wait must precede both
    // the callbacks and the node preparation below.
    SyncFence(record.casterCullingFence);
    const ShadowCullData& cameraData = *results.shadowCullData;
    InvokeShadowCasterCallbacks(record.casterLists, results.parameters.renderers, cameraData, light.lightData->worldToLocalNoScale);

    // 4. The header.
    void* memory = VELTO_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(ShadowMapJobHeader), alignof(ShadowMapJobHeader));
    if (memory == nullptr)
        return nullptr;
    ShadowMapJobHeader* header = new (memory) ShadowMapJobHeader(kMemTempJobAlloc, light.lightData, casterBounds);
    header->camera = cameraData;

    // Declared at function scope because level may refer to it until the function returns.
    const QualitySetting defaults;
    const QualitySetting* levelPointer = CurrentQualityLevel();
    const QualitySetting& level = levelPointer != nullptr ? *levelPointer : defaults;
    const GraphicsSettings* graphics = GetGraphicsSettings();
    const bool cascadesInTier = graphics != nullptr && graphics->GetTierSettings().useCascadedShadowMaps;
    const bool prefer32 = graphics != nullptr && graphics->GetTierSettings().prefer32BitShadowMaps;
    const ShadowDeviceCaps caps = GetShadowDeviceCaps();

    // 5. Resolution.
    const ShadowSettings& shadows = light.lightData->shadows;
    header->customResolution = shadows.customResolution;
    // A light value of -1 defers to the quality level. Level 3 then gives shift 0 and level 0
    // gives shift 3, which turns 2048 into 256.
    const int32_t resolutionLevel = shadows.resolution == -1 ? level.shadowResolution : shadows.resolution;
    header->resolutionShift = 3 - resolutionLevel;

    // 6. Cascades.
    const int32_t requested = cascadesInTier ? level.shadowCascades : 1;
    CalculateShadowSplits(light.lightType, cameraData.orthographic != 0, requested, level.shadowCascade2Split, level.shadowCascade4Split,
                          cameraData.nearClip, cameraData.shadowDistance, header->cascadeCount, header->splitDistances,
                          header->splitFractions);

    // 7. Projection.
    header->shadowProjection = level.shadowProjection;
    if (header->shadowProjection == 1)
    {
        header->stableProjection = cameraData.projectionMatrix;
        header->stableCameraToWorld = cameraData.cameraMatrix;
    }

    // 9. Feature flags (8 was done by construction).
    header->cascadesInTier = cascadesInTier;
    header->qualityShadows = level.shadows;
    header->qualityShadowDistance = level.shadowDistance;
    header->nearPlaneOffset = level.shadowNearPlaneOffset;

    // 10. The caster nodes.
    PrepareRenderNodesData* preparation =
        BeginPrepareRenderNodes(header->nodeQueue, record.casterLists, results.parameters.renderers, &results.lodData, 0, 0);
    // Once preparation is not null, every way out has to pass through EndPrepareRenderNodes before
    // the header is destroyed, since the preparation fills the header's own queue.
    if (preparation == nullptr && header->extraCasterCount == 0)
    {
        DestroyHeader(header);
        return nullptr;
    }

    // 11. Depth precision.
    header->depthPrecision = prefer32 ? 2 : 1;

    // 12-13. Size.
    Vector2f extent(light.screenRects[0].width, light.screenRects[0].height);
    // The two views share one map, so each axis takes the larger extent: widths of 0.3 and 0.4
    // give 0.4.
    if (cameraData.stereo != 0)
    {
        extent.x = std::max(extent.x, light.screenRects[1].width);
        extent.y = std::max(extent.y, light.screenRects[1].height);
    }
    header->width = header->height =
        CalculateShadowMapSize(cameraData, light.lightType, extent, header->resolutionShift, header->customResolution, caps);

    // 14. Format.
    if (light.lightType == kLightPoint)
    {
        int32_t format = kShadowMapFormatNone;
        if (caps.pointLightShadows)
        {
            const GraphicsCaps& graphicsCaps = GetGraphicsCaps();
            // The first matching case decides. When depthInColor is set and its format cannot be
            // rendered to, the float formats below are not tried and the light gets no shadow map.
            if (caps.cubeComparison)
                format = kShadowMapFormatShadowmap;
            else if (caps.depthInColor)
                format = graphicsCaps.IsFormatSupported(static_cast<GraphicsFormat>(8), kUsageRender) ? kShadowMapFormatARGB32
                                                                                                     : kShadowMapFormatNone;
            else if (graphicsCaps.IsFormatSupported(static_cast<GraphicsFormat>(49), kUsageRender))
                format = kShadowMapFormatRFloat;
            else if (graphicsCaps.IsFormatSupported(static_cast<GraphicsFormat>(50), kUsageRender))
                format = kShadowMapFormatRGFloat;
            else if (graphicsCaps.IsFormatSupported(static_cast<GraphicsFormat>(45), kUsageRender))
                format = kShadowMapFormatRHalf;
        }
        if (format == kShadowMapFormatNone)
        {
            EndPrepareRenderNodes(preparation, nullptr);
            DestroyHeader(header);
            return nullptr;
        }
        header->format = format;
        header->cube = true;
    }
    else
    {
        // Two cascades need half the area: a 2048 square becomes 2048 by 1024, enough for two 1024
        // squares. One or four cascades keep the square.
        if (header->cascadeCount == 2)
            header->height /= 2;
        header->format = caps.nativeShadowMaps ? kShadowMapFormatShadowmap : kShadowMapFormatDepth;
        header->cube = false;
    }

    // 15. Schedule.
    EndPrepareRenderNodes(preparation, nullptr);
    // The count is read only after the preparation has ended. It can still be zero when the
    // preparation itself was created, which is why emptiness is tested again.
    header->nodeCount = static_cast<int32_t>(header->nodeQueue.GetNodeCount());
    if (header->nodeCount == 0 && header->extraCasterCount == 0)
    {
        DestroyHeader(header);
        return nullptr;
    }
    // The last field written before scheduling. From the next call on, the cull job may be using
    // the header, so later writes to it would need to wait on cullFence.
    header->reversedDepth = caps.reversedDepth;
    ScheduleShadowMapCullJob(*header);
    return header;
}
