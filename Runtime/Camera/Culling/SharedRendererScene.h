#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Camera/Culling/ObjectLightAssignment.h"
#include "Runtime/Camera/Culling/ObjectProbeAssignment.h"
#include "Runtime/Camera/Culling/ReflectionProbeTables.h"
#include "Runtime/Camera/Culling/VisibleLight.h"
#include "Runtime/Camera/Culling/VisibleReflectionProbe.h"
#include "Runtime/Camera/RenderLoops/RendererLightingData.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeQueue.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/Utilities/Seam.h"

struct CullResults;
struct LightmapSceneData;

// One sorting group as its members sort: the group's bounds and sorting key.
struct SortingGroupRecord
{
    AABB bounds;
    uint32_t sortingKey;
};

// What one camera's render loops draw from, made from its cull results once
// per render: the visible renderers' nodes, the visible lights and
// reflection probes, the per-object light and probe lists and a snapshot of
// the reflection-probe tables. Render-loop jobs may keep it beyond the
// camera's render: it is reference counted (made with one reference) and
// the last Release destroys it. One "TempJobAlloc" block.
//
// Threads: made on the main thread; references are taken and dropped from
// any thread.
struct SharedRendererScene
{
    explicit SharedRendererScene(MemLabelId label);
    // Waits for the per-object list jobs, empties the queues, drops the
    // light references and the lightmap scene data.
    ~SharedRendererScene();
    SharedRendererScene(const SharedRendererScene&) = delete;
    SharedRendererScene& operator=(const SharedRendererScene&) = delete;

    void AddRef() { refCount.fetch_add(1, std::memory_order_relaxed); }
    // The last release destroys and frees the scene.
    void Release();
    int32_t GetRefCount() const { return refCount.load(std::memory_order_relaxed); }

    MemLabelId memoryLabel;
    std::atomic<int32_t> refCount{1};

    // The visible renderers' nodes, then the render loops' own.
    RenderNodeQueue nodeQueue;
    RenderNodeQueue loopNodeQueue;

    // Each copy holds a reference of its own to its light's record.
    dynamic_array<VisibleLight> visibleLights{kMemTempJobAlloc};
    VisibleLightsBlock lightsBlock;
    dynamic_array<VisibleReflectionProbe> visibleReflectionProbes{kMemTempJobAlloc};

    JobFence objectLightsFence;
    JobFence objectProbesFence;
    // Empty unless the cull asked for per-object lists.
    PerObjectLightData objectLights;
    PerObjectProbeData objectProbes;

    // The reflection-probe manager's tables as they were when the scene was
    // made.
    ReflectionProbeTables reflectionProbes;

    // Indexed by a node's sorting-group index (copySortingGroups fills it).
    dynamic_array<SortingGroupRecord> sortingGroups{kMemTempJobAlloc};

    // The ambient light and light probes the loops draw with, filled from
    // the lightmap and render settings when the scene is made (the defaults
    // without the scene lighting's fill).
    RendererLightingData lightingData;

    // One reference held, or null without lightmap scene data.
    LightmapSceneData* lightmapSceneData = nullptr;
    uint8_t realtimeGI = 0;
};

// What the shared renderer scene asks of the modules that own its parts:
// node preparation and the renderers' lighting data (the render loops), the
// proxy-volume and sorting-group records (their managers, which add them to
// the scene) and the lightmap scene data (the lightmap settings). Each entry
// may be null: no nodes are prepared, the lighting data, proxy volumes and
// sorting groups are left out and there is no lightmap scene data (no
// real-time GI).
//
// Threads: installed at start-up; called on the main thread.
struct SharedRendererSceneServices
{
    // Fills the queue from the cull's visible lists, its node producers and
    // (option kPrepareAppendProjectorNodes) the projectors.
    void (*prepareSceneRenderNodes)(CullResults& results, int32_t options, RenderNodeQueue& queue) = nullptr;
    void (*fillRendererLightingData)(SharedRendererScene& scene) = nullptr;
    void (*copyLightProbeProxyVolumes)(SharedRendererScene& scene) = nullptr;
    void (*copySortingGroups)(SharedRendererScene& scene) = nullptr;
    // One reference to the current scene data, or null; released with the
    // shared scene.
    LightmapSceneData* (*acquireLightmapSceneData)() = nullptr;
    void (*releaseLightmapSceneData)(LightmapSceneData* data) = nullptr;
    bool (*isRealtimeGIEnabled)(const LightmapSceneData& data) = nullptr;
    // Hears the lights the camera's render loop lights its scene with (the
    // realtime GI runtime, which bounces them).
    void (*reportActiveLights)(const SharedRendererScene& scene) = nullptr;
};

VELTO_SEAM(SharedRendererSceneServices, GetSharedRendererSceneServices, "")
