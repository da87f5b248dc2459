#pragma once

#include <cstdint>

#include "Runtime/Camera/Light/LightShaderSetup.h"
#include "Runtime/Camera/Light/ObjectLightClassification.h"
#include "Runtime/Camera/Light/ObjectLightsBlock.h"
#include "Runtime/Camera/Light/ShadowCache.h"
#include "Runtime/Camera/RenderLoops/Forward/RenderLoopContext.h"
#include "Runtime/Camera/RenderLoops/RendererLightingData.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/ShaderKeywords.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderTextureProperty.h"
#include "Runtime/Utilities/Seam.h"

class RenderLoopBatcher;
class ShaderPassContext;
struct BuiltinShaderValues;
struct VisibleLight;

// Light modes of passes.
enum PassLightMode : int32_t
{
    kLightModeAlways = 0,
    kLightModeVertex = 1,
    kLightModeVertexLM = 2,
    kLightModeVertexLMRGBM = 3,
    kLightModeForwardBase = 4,
    kLightModeForwardAdd = 5,
};

// Two objects' blocks that set the same light values: the same main light,
// counts, light pointers, occlusion values and fades.
bool ForwardLightsBlockEqual(const ObjectLightsBlock& a, const ObjectLightsBlock& b);

// The light module's classification and the per-light set-up the chunks run,
// held as entries so that a test can watch them; every entry starts as the
// light module's function and a null entry does nothing (no lights are
// classified: the block has none and the ambient harmonics).
struct ForwardLightServices
{
    decltype(&ClassifyObjectLights) classifyObjectLights = &ClassifyObjectLights;
    decltype(&SetupForwardAddLight) setupForwardAddLight = &SetupForwardAddLight;
    decltype(&SetLightScissorRect) setLightScissorRect = &SetLightScissorRect;
};
VELTO_SEAM(ForwardLightServices, GetForwardLightServices, "(tests)")

// The sorted unit of the forward loop.
struct RenderPassData
{
    Prismal::Pass* pass;
    uint32_t objectIndex;
    // Bits 0-7 pass index, 8-15 light mode, 24 first pass of the object, 25
    // the object has more than one pass, 26 a grab pass for a single job.
    uint32_t flags;
};

enum RenderPassDataBits : uint32_t
{
    kRenderPassFirst = 1u << 24,
    kRenderPassMulti = 1u << 25,
    kRenderPassGrabSingleJob = 1u << 26,
};

// One shadow-casting light with receivers in a pass list.
struct ShadowedLight
{
    const VisibleLight* light = nullptr;
    int32_t shadowTexture = 0;
    void* screenSpaceShadowTexture = nullptr;
    Matrix4x4f worldToShadow[4];
    Vector3f receiverMin{0.0f, 0.0f, 0.0f};
    Vector3f receiverMax{0.0f, 0.0f, 0.0f};
    void* cachedShadowMap = nullptr;
    void* casterCullingJob = nullptr;
    uint8_t release = 0;
    // What the receivers sample: the map (or its screen-space texture) and
    // the cascade values it was rendered with.
    ShaderTextureBinding shadowBinding;
    int32_t cascadeCount = 1;
    float splitDistances[5] = {};
    Vector4f splitSpheres[4] = {};
    int32_t shadowType = 0;
};

// The shadow map services of the shadow module (startCasterCulling,
// renderLightShadowMap, releaseCasterCulling); start-up installs them with
// the loop's hooks.
void InstallForwardShadowServices();
// The receivers' values of a shadowed light: "velto_WorldToShadow0", the
// cascade constants, "_ShadowMapTexture", the point-light vectors, the
// shadow data and offsets, and the shadow keywords; false (nothing set)
// without a map.
bool SetupShadowParams(const ShadowedLight& entry, BuiltinShaderValues& builtins, ShaderPassContext& keywordState, int32_t shadowProjection,
                       bool softShadows, float farClip);

// The shadows' code: the camera's shadow cache and caster culling. The
// cache look-up starts as the light module's; each entry may be null:
// nothing is cached, no caster job starts and the light renders without
// shadows.
struct ForwardShadowServices
{
    void* (*findCachedShadowMap)(ShadowCache* cache, const VisibleLight& light) = &FindCachedShadowMap;
    void* (*startCasterCulling)(const VisibleLight& light, CullResults& results, const Vector3f& receiverMin, const Vector3f& receiverMax) = nullptr;
    // Renders the entry's map (or takes it from the cache), filling its
    // texture and matrices.
    void (*renderLightShadowMap)(RenderLoopContext& context, ShadowedLight& entry) = nullptr;
    void (*releaseCasterCulling)(void* job) = nullptr;
};
VELTO_SEAM(ForwardShadowServices, GetForwardShadowServices, "")

// Loop flag bits.
enum ForwardLoopFlags : uint8_t
{
    kForwardLoopHasShadows = 1 << 0,
    kForwardLoopDynamicBatching = 1 << 1,
    kForwardLoopNotCameraType4 = 1 << 2,
    kForwardLoopSoftShadows = 1 << 3,
    kForwardLoopSingleJob = 1 << 4,
};

// One forward pass over a list of objects, kept alive by its chunks.
class ForwardShaderRenderLoop : public GfxDeviceAsyncCommand::Arg
{
public:
    explicit ForwardShaderRenderLoop(MemLabelId label, RenderLoopContext& context);
    ~ForwardShaderRenderLoop() override;

    // Runs one chunk of the sorted list with its scratch.
    static void RenderChunk(GfxDeviceAsyncCommand::ArgScratch* scratch, const GfxDeviceAsyncCommand::Arg* loop);

    const ObjectLightsBlock& GetLightsBlock(uint32_t objectIndex) const
    {
        return *reinterpret_cast<const ObjectLightsBlock*>(lightBlocks.data() + lightBlockOffsets[objectIndex]);
    }

    RenderLoopContext* context;
    const ShadowedLight* mainShadowedLight = nullptr;
    // The light textures of spot and point lights without a cookie.
    ShaderTextureBinding spotCookie;
    ShaderTextureBinding attenuationTexture;
    dynamic_array<RenderObjectData> objects{kMemTempJobAlloc};
    dynamic_array<uint32_t> lightBlockOffsets{kMemTempJobAlloc};
    dynamic_array<uint8_t> lightBlocks{kMemTempJobAlloc};
    dynamic_array<RenderPassData> passes{kMemTempJobAlloc};
    ShadowedLight mainShadow;
    dynamic_array<ShadowedLight> otherShadows{kMemTempJobAlloc};
    Vector3f mainReceiverMin;
    Vector3f mainReceiverMax;
    int32_t shadowProjection = 0;
    int32_t queueBegin = 0;
    int32_t queueEnd = 0;
    // The scene's ambient light and probes for this loop.
    RendererLightingData lighting;
    uint8_t flags = 0;
    // Set for the nodes whose shadows this loop receives.
    dynamic_array<uint8_t> receivesShadows{kMemTempJobAlloc};
};

// One chunk of a loop's sorted list.
class ForwardShaderRenderLoopScratch : public GfxDeviceAsyncCommand::ArgScratch
{
public:
    ForwardShaderRenderLoopScratch(MemLabelId label, RenderLoopContext& context);
    ~ForwardShaderRenderLoopScratch() override;
    // Drops the context reference.
    void ThreadedCleanup() override;

    RenderLoopContext* context;
    // The caller's keywords and global values, as the chunk applies passes
    // with them.
    ShaderKeywordSet keywords;
    ShaderPropertySheet properties;
    uint32_t first = 0;
    uint32_t end = 0;
    int32_t firstProjector = 0;
    int32_t queueReached = -1;
    int32_t queueBegin = 0;
    int32_t queueEnd = 0;
    uint8_t last = 0;
    uint8_t shadowMask = 0;
    int32_t targetWidth = 0;
    int32_t targetHeight = 0;
};

// Draws the objects with their forward passes: the opaque order and queues
// [0, 2501) when opaque, else the transparent ones; the deferred paths hand
// their forward-only objects with deferredForward; clear makes the camera
// clear first; render flags bit 7 skips the VR pre-opaque hook.
void DoForwardShaderRenderLoop(RenderLoopContext& context, dynamic_array<RenderObjectData>& objects, CullResults& results, bool opaque,
                               bool deferredForward, bool clear, uint32_t renderFlags);

// The loop's two orders (strict weak for ordinary values), over a loop's
// objects and nodes.
struct ForwardPassOrder
{
    const RenderObjectData* objects;
    const RenderNode* nodes;
    bool coarseDistance;
};
// The opaque order's coarse-distance key: sort mode 1, or 0 on a GPU
// without hidden-surface removal.
bool ForwardUsesCoarseDistance(int32_t opaqueSortMode, bool hiddenSurfaceRemoval);
bool ForwardOpaqueLess(const ForwardPassOrder& order, const RenderPassData& a, const RenderPassData& b);
bool ForwardTransparentLess(const ForwardPassOrder& order, const RenderPassData& a, const RenderPassData& b);

// The render loops' introspective sort: quicksort with a median pivot, heap
// sort once the depth budget runs out, insertion sort for ranges of at most
// 31 entries. Its loops are bounded by the range, so that any answer of the
// comparison keeps every entry inside the range exactly once.
template <typename T, typename Less>
void RenderLoopSort(T* data, size_t count, Less less);

// What the loop decided per object (for tests and the benchmarks).
struct ForwardLoopStats
{
    int32_t chunkCount = 0;
    int32_t chunkPreparationJobs = 0;
};
const ForwardLoopStats& GetLastForwardLoopStats();
// Called with each loop after its passes are sorted and before they run.
using ForwardLoopObserver = void (*)(const ForwardShaderRenderLoop& loop);

struct ForwardLoopObserverServices
{
    ForwardLoopObserver observe = nullptr;
};
VELTO_SEAM(ForwardLoopObserverServices, GetForwardLoopObserverServices, "(tests)")

#include "Runtime/Camera/RenderLoops/Forward/RenderLoopSort.inl"
