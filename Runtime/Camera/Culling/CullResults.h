#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/BaseClasses/InstanceID.h"
#include "Runtime/Camera/Culling/CullingCameraInfo.h"
#include "Runtime/Camera/Culling/CullingParameters.h"
#include "Runtime/Camera/Culling/VisibleLight.h"
#include "Runtime/Camera/Culling/VisibleReflectionProbe.h"
#include "Runtime/Camera/RenderLoops/RenderNodePreparation.h"
#include "Runtime/Camera/RendererScene/BaseRenderer.h"
#include "Runtime/Camera/RendererScene/SceneNode.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Utilities/dynamic_array.h"

class RenderNodeQueue;
struct OcclusionCullingData;
struct OcclusionQuery;
struct OcclusionVisibility;
struct ShadowCullData;
struct SharedRendererScene;

// What one camera render culls into: the parameters, the visible nodes per
// node set and per renderer type, the visible lights and reflection probes,
// the shadow-casting lights' caster lists, and the fences of the jobs that
// fill them. The camera keeps it for one render; the render loops keep the
// shared renderer scene made from it beyond that.
//
// Threads: main thread. Jobs write only the lists they own; the main thread
// reads a list after syncing its fence.

// Index lists of culling jobs live under "TempJobAlloc", 16-byte aligned.
constexpr size_t kCullingIndexListAlignment = 16;

// An empty list with room for capacity indices (no storage for 0).
IndexList AllocateIndexList(size_t capacity);
// Frees the storage and empties the list; an empty list is left as it is.
void FreeIndexList(IndexList& list);

// The LOD state of a cull: per LOD data set (a node's lodDataIndex), the
// active-mask bytes and the fades of its groups by LOD slot. The LOD group
// module fills it each cull; without it both stay empty.
struct CullingLODData
{
    dynamic_array<const uint8_t*> activeMasks{kMemTempJobAlloc};
    dynamic_array<const float*> fades{kMemTempJobAlloc};

    // The tables the node filter reads, null without LOD data.
    CullingLODMasks GetMasks() const { return activeMasks.empty() ? nullptr : activeMasks.data(); }
};

// The renderers of one type found visible by a cull.
using VisibleRendererList = dynamic_array<BaseRenderer*>;
// For each renderer type with visible renderers, that type's cull callbacks
// (the engine-wide per-type lists) with the list and the camera info.
void InvokeRendererTypeCallbacksForCull(const VisibleRendererList* perTypeLists, const CullingCameraInfo& camera);
// The type's engine-wide cull callback list has a callback (false outside
// the renderer types).
bool RendererTypeHasCullCallbacks(uint32_t rendererType);

// One shadow-casting light of the cull: its caster lists (one per node set),
// the culling parameters they were culled with, the fence of that culling
// and its occlusion query.
struct ShadowedLightCullRecord
{
    // Its record among the cull's visible lights.
    int32_t visibleLightIndex = -1;
    MinMaxAABB receiverBounds;
    IndexList casterLists[kRendererCullListCount];
    CullingParameters cullingParameters;
    JobFence casterCullingFence;
    // When the culling parameters ask for caster bounds: the box of each
    // list's casters and of all of them (empty boxes otherwise and for no
    // casters).
    MinMaxAABB casterListBounds[kRendererCullListCount];
    MinMaxAABB casterBounds;
    OcclusionQuery* occlusionQuery = nullptr;
};

// The six caster lists of one shadow-casting light, each with room for its
// set's size.
void AllocateShadowCasterLists(ShadowedLightCullRecord& record, const size_t sizes[kRendererCullListCount]);

struct CullResults
{
    CullResults();
    // Waits for every job, then frees what the cull holds.
    ~CullResults();
    CullResults(const CullResults&) = delete;
    CullResults& operator=(const CullResults&) = delete;

    // Waits for the culling jobs: renderer culling, occlusion culling,
    // shadow-caster culling, light-culling finish, light culling,
    // reflection-probe culling, reflection-probe culling finish, each
    // shadow-casting light's caster culling, then the visible-list gathering.
    // Empty fences are skipped.
    void SyncFences();

    // The snapshot the render loops draw from, made on the first call after
    // the cull (later calls answer the same scene): the visible renderers'
    // nodes prepared, the visible lights and probes copied, the per-object
    // lists scheduled when the parameters ask for them. The cull results
    // keep one reference until ReleaseSharedRendererScene or destruction.
    SharedRendererScene& GetOrCreateSharedRendererScene();
    // Drops the cull results' reference; nothing without a scene.
    void ReleaseSharedRendererScene();

    // The visibility lists of sets 1-5 with room for their sizes, and of set
    // 0 too when no occlusion visibility handle made it.
    void AllocateVisibilityLists(const size_t sizes[kRendererCullListCount]);
    // Clears the visible-light counts. With occlusion data and an occlusion
    // module, set 0's list gets the data's cell count as capacity and the
    // visibility handle is made over it; otherwise the handle stays null.
    void CreateOcclusionVisibility(const OcclusionCullingData* occlusionData);

    JobFence occlusionCullingFence;
    JobFence rendererCullingFence;
    JobFence lightCullingFinishFence;
    JobFence lightCullingFence;

    IndexList visibilityLists[kRendererCullListCount];

    uint8_t useOcclusionCulling = 0;
    // Made by the occlusion module over set 0's list; released through it.
    OcclusionVisibility* occlusionVisibility = nullptr;
    // The camera's visibility query jobs (the camera schedules them into
    // occlusionCullingFence): one query object and one result byte per job.
    // Job 0's object is released with the cull results, the others by the
    // combine step.
    static constexpr int kMaxOcclusionQueryJobs = 6;
    OcclusionQuery* occlusionQueries[kMaxOcclusionQueryJobs] = {};
    uint8_t occlusionQueryResults[kMaxOcclusionQueryJobs] = {};
    int32_t occlusionQueryJobCount = 0;

    // The jobs that fill the lists below from the per-set results.
    JobFence visibleListsFence;
    // Visible renderers whose game object hears "OnWillRenderObject".
    VisibleRendererList willRenderObjectRenderers{kMemTempJobAlloc};
    // Per renderer type, its visible renderers (only for types with cull
    // callbacks).
    VisibleRendererList visibleRenderersByType[kRendererTypeCount];

    // Each holds one reference to its light's record.
    dynamic_array<VisibleLight> visibleLights{kMemTempJobAlloc};
    VisibleLightsBlock lightsBlock;
    // Per gathered spot or point light: its shadows are full (type set,
    // strength at least 1).
    dynamic_array<uint8_t> fullShadowLights{kMemDynamicArray};
    dynamic_array<ShadowedLightCullRecord> shadowedLights{kMemTempJobAlloc};

    JobFence reflectionProbeCullingFinishFence;
    JobFence reflectionProbeCullingFence;
    dynamic_array<VisibleReflectionProbe> visibleReflectionProbes{kMemTempJobAlloc};

    CullingParameters parameters;
    CullingLODData lodData;

    RenderNodeProducerList nodeProducers{kMemTempJobAlloc};

    // "TempJobAlloc" (VELTO_MALLOC_ALIGNED with the block's alignment);
    // destroyed and freed with the cull results.
    ShadowCullData* shadowCullData = nullptr;
    JobFence shadowCasterCullingFence;

    InstanceID replacementShader = kInstanceIDNone;
    int32_t replacementTag = 0;

    // Scratch index lists of culling groups and reflection probes.
    dynamic_array<int32_t> cullingGroupIndices{kMemDynamicArray};
    dynamic_array<int32_t> reflectionProbeIndices{kMemDynamicArray};

    uint8_t isCulled = 0;
    SharedRendererScene* sharedRendererScene = nullptr;
};

// What the render manager's cull-results hooks make and destroy.
CullResults* CreateCullResults();
void DestroyCullResults(CullResults* results);
