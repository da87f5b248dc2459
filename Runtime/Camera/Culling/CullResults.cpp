/*
 * Builds, fills and tears down the state of one camera cull. The index lists start empty with a
 * fixed capacity for culling jobs to write into, and fences guard them until the main thread reads
 * or frees them. Once culling has been scheduled, GetOrCreateSharedRendererScene copies the lights
 * and probes into a reference-counted scene that can outlive the cull results. Destruction runs
 * the other way: it waits for the jobs, drops the scene reference, then releases the occlusion
 * objects, lists and light references.
 */
#include "Runtime/Camera/Culling/CullResults.h"

#include <algorithm>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/OcclusionInterface.h"
#include "Runtime/Camera/Culling/ShadowCullData.h"
#include "Runtime/Camera/Culling/SharedRendererScene.h"
#include "Runtime/Camera/RenderLoops/RenderNodePreparation.h"
#include "Runtime/Math/MathConstants.h"

// Only reservedSize is set; the list's other fields keep their defaults, so it starts without
// entries. The capacity must fit in an int32_t, the type it is stored in.
IndexList AllocateIndexList(size_t capacity)
{
    IndexList list;
    if (capacity == 0)
        return list;
    list.indices = static_cast<int32_t*>(VELTO_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(int32_t) * capacity, kCullingIndexListAlignment));
    list.reservedSize = static_cast<int32_t>(capacity);
    return list;
}

void FreeIndexList(IndexList& list)
{
    if (list.indices != nullptr)
        VELTO_FREE(kMemTempJobAlloc, list.indices);
    // Resetting the whole list clears the pointer and the capacity together, so a second call on
    // it frees nothing.
    list = IndexList();
}

namespace
{
using RendererTypeCullCallbacks = decltype(GlobalCallbacks::visibleRenderersType0);

// The type is used as an index unchecked, so callers must keep it below kRendererTypeCount.
RendererTypeCullCallbacks& GetRendererTypeCullCallbacks(uint32_t type)
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    // Entry n must be the list of type n. There are 14 entries, for types 0 to 13; if
    // kRendererTypeCount grew to 15 without a new entry here, lists[14] would be null and the
    // return would dereference it.
    RendererTypeCullCallbacks* lists[kRendererTypeCount] = {
        &callbacks.visibleRenderersType0,  &callbacks.visibleRenderersType1,  &callbacks.visibleRenderersType2,
        &callbacks.visibleRenderersType3,  &callbacks.visibleRenderersType4,  &callbacks.visibleRenderersType5,
        &callbacks.visibleRenderersType6,  &callbacks.visibleRenderersType7,  &callbacks.visibleRenderersType8,
        &callbacks.visibleRenderersType9,  &callbacks.visibleRenderersType10, &callbacks.visibleRenderersType11,
        &callbacks.visibleRenderersType12, &callbacks.visibleRenderersType13,
    };
    return *lists[type];
}
} // namespace

bool RendererTypeHasCullCallbacks(uint32_t rendererType)
{
    // The range test has to come first, since it keeps an out-of-range type from indexing the
    // table.
    return rendererType < kRendererTypeCount && GetRendererTypeCullCallbacks(rendererType).GetCount() != 0;
}

// perTypeLists must point to kRendererTypeCount lists, indexed by type. The lists are read without
// waiting on a fence, so the jobs filling them must have finished.
void InvokeRendererTypeCallbacksForCull(const VisibleRendererList* perTypeLists, const CullingCameraInfo& camera)
{
    for (uint32_t type = 0; type < kRendererTypeCount; ++type)
    {
        const VisibleRendererList& list = perTypeLists[type];
        if (list.empty())
            continue;
        GetRendererTypeCullCallbacks(type).Invoke(list.data(), static_cast<int>(list.size()), camera);
    }
}

CullingCameraInfo CullingCameraInfo::FromShadowCullData(const ShadowCullData& block, const Matrix4x4f& viewMatrix)
{
    CullingCameraInfo info;
    info.cameraType = kCullingCameraInfoShadowCameraType;
    info.viewMatrix = viewMatrix;
    // The world-to-camera matrix comes from inverting the block's camera matrix, while viewMatrix
    // above is the caller's own argument; the two need not be equal.
    Matrix4x4f::InvertFull(block.cameraMatrix, info.worldToCameraMatrix);
    info.worldToClipMatrix = block.worldToClipMatrix;
    const Vector3f& euler = block.cameraEulerAngles;
    // The block holds its angles in degrees and the quaternion conversion takes radians, so 90
    // becomes about 1.571.
    info.rotation = EulerToQuaternion(Vector3f(Deg2Rad(euler.x), Deg2Rad(euler.y), Deg2Rad(euler.z)), kOrderDefault);
    info.velocity = block.cameraVelocity;
    info.farPlaneWidth = block.farPlaneWidth;
    info.nearClip = block.nearClip;
    info.farClip = block.farClip;
    info.orthographic = block.orthographic;
    info.source = kCullingCameraInfoFromShadowCullData;
    return info;
}

void AllocateShadowCasterLists(ShadowedLightCullRecord& record, const size_t sizes[kRendererCullListCount])
{
    for (int set = 0; set < kRendererCullListCount; ++set)
    {
        // Freeing first lets a record be used again without leaking its earlier lists. No fence is
        // synced here, so no job may still be writing to them.
        FreeIndexList(record.casterLists[set]);
        record.casterLists[set] = AllocateIndexList(sizes[set]);
    }
}

CullResults::CullResults()
{
    // An array member can't name the allocator once for all its elements as the single lists do in
    // their initializers, so each element is given it here.
    for (VisibleRendererList& list : visibleRenderersByType)
        list = VisibleRendererList(kMemTempJobAlloc);
}

CullResults::~CullResults()
{
    // This must come first: jobs may still be writing to the lists freed below.
    SyncFences();
    ReleaseSharedRendererScene();

    IOcclusion* occlusion = GetOcclusionInterface();
    // The visibility handle was made over set 0's index storage, so it is released before that
    // list is freed further down.
    if (occlusionVisibility != nullptr && occlusion != nullptr)
        occlusion->ReleaseVisibility(occlusionVisibility);
    occlusionVisibility = nullptr;
    if (occlusionQueries[0] != nullptr && occlusion != nullptr)
        occlusion->ReleaseQuery(occlusionQueries[0]);
    occlusionQueries[0] = nullptr;

    for (ShadowedLightCullRecord& record : shadowedLights)
    {
        for (IndexList& list : record.casterLists)
            FreeIndexList(list);
        if (record.occlusionQuery != nullptr && occlusion != nullptr)
            occlusion->ReleaseQuery(record.occlusionQuery);
        record.occlusionQuery = nullptr;
    }
    for (IndexList& list : visibilityLists)
        FreeIndexList(list);

    ReleaseNodeProducers(nodeProducers);

    if (shadowCullData != nullptr)
    {
        // The block lives in memory from the engine allocator, so its destructor is run by hand
        // before the memory is returned.
        shadowCullData->~ShadowCullData();
        VELTO_FREE(kMemTempJobAlloc, shadowCullData);
        shadowCullData = nullptr;
    }

    for (VisibleLight& light : visibleLights)
    {
        // Drops only the references held by this cull's list. A shared scene took its own, so its
        // lights stay valid.
        ReleaseLightRenderData(light.lightData);
        light.lightData = nullptr;
    }
}

void CullResults::SyncFences()
{
    SyncFence(rendererCullingFence);
    SyncFence(occlusionCullingFence);
    SyncFence(shadowCasterCullingFence);
    SyncFence(lightCullingFinishFence);
    SyncFence(lightCullingFence);
    SyncFence(reflectionProbeCullingFence);
    SyncFence(reflectionProbeCullingFinishFence);
    for (ShadowedLightCullRecord& record : shadowedLights)
        SyncFence(record.casterCullingFence);
    // The gathering writes the per-type and will-render lists, which the
    // destructor frees.
    SyncFence(visibleListsFence);
}

void CullResults::AllocateVisibilityLists(const size_t sizes[kRendererCullListCount])
{
    for (int set = 0; set < kRendererCullListCount; ++set)
    {
        // Set 0's storage is in use by the visibility handle; replacing it would leave the handle
        // with a freed pointer.
        if (set == kCullStaticRenderers && occlusionVisibility != nullptr)
            continue;
        FreeIndexList(visibilityLists[set]);
        visibilityLists[set] = AllocateIndexList(sizes[set]);
    }
}

void CullResults::CreateOcclusionVisibility(const OcclusionCullingData* occlusionData)
{
    // The counts are cleared ahead of the early return, so this happens for culls without
    // occlusion too.
    lightsBlock.directionalCount = 0;
    lightsBlock.spotCount = 0;
    lightsBlock.pointCount = 0;
    lightsBlock.fadingSpotCount = 0;
    lightsBlock.fadingPointCount = 0;

    IOcclusion* occlusion = GetOcclusionInterface();
    if (occlusionVisibility != nullptr && occlusion != nullptr)
        occlusion->ReleaseVisibility(occlusionVisibility);
    // Clearing the handle before the return makes AllocateVisibilityLists allocate set 0 itself
    // when there is no occlusion data.
    occlusionVisibility = nullptr;
    if (occlusionData == nullptr || occlusion == nullptr)
        return;
    // A negative count is clamped before the cast to size_t, where -1 would turn into a huge
    // capacity; as 0 it gives a list without storage.
    const int32_t cellCount = std::max<int32_t>(0, occlusion->GetCellCount(*occlusionData));
    FreeIndexList(visibilityLists[kCullStaticRenderers]);
    visibilityLists[kCullStaticRenderers] = AllocateIndexList(static_cast<size_t>(cellCount));
    occlusionVisibility = occlusion->CreateVisibility(*occlusionData, visibilityLists[kCullStaticRenderers].indices);
}

SharedRendererScene& CullResults::GetOrCreateSharedRendererScene()
{
    if (sharedRendererScene != nullptr)
        return *sharedRendererScene;

    void* memory = VELTO_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(SharedRendererScene), 8);
    SharedRendererScene* scene = new (memory) SharedRendererScene(kMemTempJobAlloc);
    // Stored before the scene is filled, so a call made from one of the hooks below gets this
    // same, partly filled scene instead of building a second one.
    sharedRendererScene = scene;
    const SharedRendererSceneServices& services = GetSharedRendererSceneServices();

    // The node queue is filled first because both assignment steps below take it as input.
    if (services.prepareSceneRenderNodes != nullptr)
        services.prepareSceneRenderNodes(*this, kPrepareAppendProjectorNodes | kPrepareFillProbeData, scene->nodeQueue);

    // The light list and its counts are copied next, so the job that finishes them must be done.
    SyncFence(lightCullingFinishFence);
    scene->visibleLights = visibleLights;
    // Each copied entry needs a reference of its own, because the cull results' destructor
    // releases one per light in its own list.
    for (const VisibleLight& light : scene->visibleLights)
        RetainLightRenderData(light.lightData);
    scene->lightsBlock = lightsBlock;
    if (services.reportActiveLights != nullptr)
        services.reportActiveLights(*scene);

    // The assignment works on the scene's copies, not on the cull's lists. Its output is guarded
    // by objectLightsFence, which is not waited for here, so readers must sync it first.
    if (parameters.perObjectLists != 0)
        ScheduleObjectLightAssignment(parameters.renderingPath, scene->nodeQueue, scene->visibleLights, scene->lightsBlock,
                                      scene->objectLights, scene->objectLightsFence);

    // Waiting for the probes only now lets the light assignment be scheduled before this thread
    // blocks again.
    SyncFence(reflectionProbeCullingFinishFence);
    scene->visibleReflectionProbes = visibleReflectionProbes;

    if (parameters.perObjectLists != 0)
        ScheduleObjectProbeAssignment(scene->nodeQueue, scene->visibleReflectionProbes, scene->objectProbes, scene->objectProbesFence);

    if (services.copyLightProbeProxyVolumes != nullptr)
        services.copyLightProbeProxyVolumes(*scene);
    {
        ReflectionProbeTables& tables = GetReflectionProbeTables();
        // One lock covers all three copies so that bounds, data and default reflection belong to
        // the same state of the tables. The enclosing block releases it before the next hooks run.
        Mutex::AutoUnlock lock(tables.mutex);
        scene->reflectionProbes.bounds = tables.bounds;
        scene->reflectionProbes.data = tables.data;
        std::copy(tables.defaultReflection, tables.defaultReflection + kReflectionProbeDataValueCount, scene->reflectionProbes.defaultReflection);
    }
    if (services.fillRendererLightingData != nullptr)
        services.fillRendererLightingData(*scene);
    if (services.acquireLightmapSceneData != nullptr)
        scene->lightmapSceneData = services.acquireLightmapSceneData();
    // Without lightmap data the question can't be asked, and realtimeGI keeps its initial value.
    if (scene->lightmapSceneData != nullptr && services.isRealtimeGIEnabled != nullptr)
        scene->realtimeGI = services.isRealtimeGIEnabled(*scene->lightmapSceneData) ? 1 : 0;
    if (services.copySortingGroups != nullptr)
        services.copySortingGroups(*scene);
    return *scene;
}

void CullResults::ReleaseSharedRendererScene()
{
    if (sharedRendererScene == nullptr)
        return;
    sharedRendererScene->Release();
    // With the pointer cleared, the destructor's call does nothing after an explicit release, and
    // a later GetOrCreateSharedRendererScene builds a new scene.
    sharedRendererScene = nullptr;
}

// The object is constructed in engine-allocated memory, so it must go back through
// DestroyCullResults and not through delete.
CullResults* CreateCullResults()
{
    void* memory = VELTO_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(CullResults), alignof(CullResults));
    return new (memory) CullResults();
}

void DestroyCullResults(CullResults* results)
{
    if (results == nullptr)
        return;
    // The destructor waits for outstanding jobs, so this call can block; the memory is freed only
    // afterwards.
    results->~CullResults();
    VELTO_FREE(kMemTempJobAlloc, results);
}
