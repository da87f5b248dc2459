#pragma once

#include <cstdint>

#include "Runtime/Camera/Culling/ShadowCullData.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeQueue.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/dynamic_array.h"

class LightRenderData;
class RenderTexture;
class Shader;
class SharedMaterialData;
struct CullResults;
struct VisibleLight;

// One shadowed light's shadow work: the header, its preparation on the main
// thread (sizes, format, cascade splits, the caster nodes), the culling job
// that fills the cascade matrices and caster masks, and the sizes' rules.

// One drawn sub-mesh of a caster (24 bytes).
struct ShadowCasterSubItem
{
    uint32_t subMeshIndex;
    uint32_t subShaderIndex;
    Shader* shader;
    const SharedMaterialData* material;
};
static_assert(sizeof(ShadowCasterSubItem) == 24, "caster sub-item");

// One caster node: its sub-items [first, end).
struct ShadowCasterRange
{
    uint32_t nodeIndex;
    uint32_t first;
    uint32_t end;
};

// One cascade of a directional light's map.
struct ShadowCascadeInfo
{
    bool valid = false;
    Matrix4x4f view = Matrix4x4f::identity;
    Matrix4x4f projection = Matrix4x4f::identity;
    Matrix4x4f viewProjection = Matrix4x4f::identity;
    Matrix4x4f worldToShadow = Matrix4x4f::identity;
    float nearDistance = 0.0f;
    float farDistance = 0.0f;
    Vector2f texelSize{0.0f, 0.0f};
    float nearPlane = 0.0f;
    float farPlane = 0.0f;
    // Centre and radius.
    Vector4f cullingSphere{0.0f, 0.0f, 0.0f, -1e9f};
};

// What the shadow code asks of the device beyond its caps record: the
// answers the back end gives
// (docs/decisions/runtime-camera-shadows.md#the-opengl-es-devices-shadow-answers). Tests override them.
struct ShadowDeviceCaps
{
    bool shadows = true;
    bool pointLightShadows = false;
    // Comparison sampling of cube depth maps.
    bool cubeComparison = false;
    bool depthInColor = false;
    bool nativeShadowMaps = true;
    bool softShadowVeto = false;
    bool softFilter = true;
    bool reversedDepth = false;
    // Clip depth runs -1 to 1 (biases are doubled).
    bool clipDepthMinusOneToOne = true;
    bool bilinearShadowMaps = false;
    int32_t rendererID = 0;
    float videoMemoryMB = 0.0f;
    int32_t maxRenderTextureSize = 0;
    int32_t maxCubeMapSize = 0;
};
// The answers from the device's caps, or the override of a test.
ShadowDeviceCaps GetShadowDeviceCaps();
class ScopedShadowDeviceCapsOverride
{
public:
    explicit ScopedShadowDeviceCapsOverride(const ShadowDeviceCaps& caps);
    ~ScopedShadowDeviceCapsOverride();
    ScopedShadowDeviceCapsOverride(const ScopedShadowDeviceCapsOverride&) = delete;
    ScopedShadowDeviceCapsOverride& operator=(const ScopedShadowDeviceCapsOverride&) = delete;

private:
    const ShadowDeviceCaps* m_Saved;
    ShadowDeviceCaps m_Caps;
};

// Render texture formats the maps use.
enum ShadowMapFormat : int32_t
{
    kShadowMapFormatNone = -1,
    kShadowMapFormatARGB32 = 0,
    kShadowMapFormatDepth = 1,
    kShadowMapFormatShadowmap = 3,
    kShadowMapFormatRGFloat = 12,
    kShadowMapFormatRFloat = 14,
    kShadowMapFormatRHalf = 15,
};

// Every shadow-casting light a camera sees gets one for the frame: made by
// PrepareShadowMapJob ("TempJobAlloc", count 1), shared with the culling
// job, rendered by RenderShadowMap and read by the receivers.
//
// Threads: written by the main thread until the jobs are scheduled, then by
// the culling job until its fence, then read by the main thread and the
// shadow pass jobs. The reference count is the only shared-written field.
class ShadowMapJobHeader : public GfxDeviceAsyncCommand::Arg
{
public:
    ShadowMapJobHeader(MemLabelId label, LightRenderData* light, const MinMaxAABB& casterBounds);
    ~ShadowMapJobHeader() override;

    // One reference held.
    LightRenderData* light;
    // The caller's bounds, kept by value (the caller's may be a temporary).
    MinMaxAABB casterBounds;

    // Settings.
    int32_t shadowProjection = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool cube = false;
    int32_t resolutionShift = 0;
    int32_t customResolution = -1;
    float nearPlaneOffset = 0.0f;
    int32_t format = kShadowMapFormatShadowmap;
    int32_t depthPrecision = 1;

    ShadowCullData camera;
    Matrix4x4f stableProjection = Matrix4x4f::identity;
    Matrix4x4f stableCameraToWorld = Matrix4x4f::identity;

    // Light values (the culling job).
    int32_t lightType = 0;
    float range = 0.0f;
    int32_t shadowType = 0;
    float depthBias = 0.0f;
    float normalBias = 0.0f;
    float shadowNearPlane = 0.0f;
    Vector3f lightPosition{0.0f, 0.0f, 0.0f};
    Vector3f lightForward{0.0f, 0.0f, 1.0f};

    // Casters.
    RenderNodeQueue nodeQueue;
    int32_t nodeCount = 0;
    dynamic_array<ShadowCasterRange> casterRanges{kMemTempJobAlloc};
    dynamic_array<ShadowCasterSubItem> casterSubItems{kMemTempJobAlloc};
    // One bit per pass (cascade or face) a range draws in.
    dynamic_array<uint8_t> casterFlags{kMemTempJobAlloc};
    dynamic_array<AABB> casterBoundsList{kMemTempJobAlloc};
    const int32_t* extraCasterIndices = nullptr;
    int32_t extraCasterCount = 0;
    const AABB* extraCasterBounds = nullptr;
    dynamic_array<AABB> extraBoundsList{kMemTempJobAlloc};
    // Per cascade or face: the extra casters of that pass, and the ranges
    // the terrain interface adds for them.
    dynamic_array<int32_t> passExtraCasters[6];
    dynamic_array<ShadowCasterRange> passExtraRanges[6];
    MinMaxAABB shadowBounds;

    // Cascades.
    int32_t cascadeCount = 1;
    float splitDistances[5] = {};
    float splitFractions[5] = {};
    int32_t tileColumns = 1;
    int32_t tileRows = 1;
    int32_t tileWidth = 0;
    int32_t tileHeight = 0;
    int32_t cascadeCounter = 0;
    ShadowCascadeInfo cascades[4];
    Matrix4x4f worldToShadow[4];
    Vector4f splitSpheres[4];
    Matrix4x4f faceViews[6];
    Matrix4x4f faceProjections[6];
    Vector3f faceDirections[6];
    Matrix4x4f spotView = Matrix4x4f::identity;
    Matrix4x4f spotProjection = Matrix4x4f::identity;

    // Feature flags copied at preparation.
    bool cascadesInTier = false;
    bool buildShadows = true;
    bool buildSoftShadows = true;
    bool reversedDepth = false;
    int32_t qualityShadows = 0;
    float qualityShadowDistance = 0.0f;

    JobFence cullFence;
    // The release job's, waited for by the render loop's release: a job
    // nobody waits for may run frames later on a busy machine, and the
    // header's job memory must not outlive the camera's frame.
    JobFence releaseFence;
    // The map the render loop had rendered from this header, returned to the
    // pool with the header unless a camera's shadow cache keeps it.
    RenderTexture* renderedMap = nullptr;
    bool mapKeptByCache = false;
    // A NaN or infinite light or camera value reached the job: the light
    // renders unshadowed this frame.
    bool invalid = false;
};

// The square size in texels; screenExtent is the light's two screen
// fractions (x and y).
int32_t CalculateShadowMapSize(const ShadowCullData& camera, int32_t lightType, const Vector2f& screenExtent, int32_t resolutionShift,
                               int32_t customResolution);
int32_t CalculateShadowMapSize(const ShadowCullData& camera, int32_t lightType, const Vector2f& screenExtent, int32_t resolutionShift,
                               int32_t customResolution, const ShadowDeviceCaps& caps);
// The size limit of a light type by custom resolution, shift and memory.
int32_t GetMaxShadowMapSize(int32_t lightType, int32_t customResolution, int32_t resolutionShift);
int32_t GetMaxShadowMapSize(int32_t lightType, int32_t customResolution, int32_t resolutionShift, const ShadowDeviceCaps& caps);

// Prepares the light's shadow work for the cull: the header with count 2 and
// the culling job scheduled, or null when the light casts nothing here (empty
// caster bounds, no casters, a point light the device cannot shadow).
ShadowMapJobHeader* PrepareShadowMapJob(CullResults& results, const VisibleLight& light, const MinMaxAABB& casterBounds);

// The cascade count and split distances and fractions of a light (steps of
// the preparation, public for tests): n cascades from near to far, every
// entry after the last 1 % above the one before.
void CalculateShadowSplits(int32_t lightType, bool orthographic, int32_t cascadeCount, float cascade2Split, const Vector3f& cascade4Split,
                           float nearDistance, float farDistance, int32_t& countOut, float distances[5], float fractions[5]);

// The culling job's work on a header (the job function calls it).
void ShadowMapCullJob(ShadowMapJobHeader* header);
// Schedules the culling job and the release job after it (the header's
// count is raised for the pair).
void ScheduleShadowMapCullJob(ShadowMapJobHeader& header);

// The render loop's release: waits for the culling job and the release job
// (runs them here when no worker has), returns a rendered map the cache does
// not keep to the pool, and drops the loop's reference, the last one unless
// a device command still holds the header.
void ReleaseShadowMapJob(ShadowMapJobHeader* header);

// The texture matrix: clip [-1, 1] to [0, 1] on three axes.
Matrix4x4f GetShadowTextureMatrix();
