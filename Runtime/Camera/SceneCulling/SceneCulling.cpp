/*
 * Culls one view and leaves the outcome in its CullResults. CullScene starts the renderer culling
 * jobs and a scan behind them that picks out renderers with script or type callbacks, and sets up
 * light and probe culling while those run. It then waits for the renderer jobs, tells the scene
 * what is visible, calls the scripts and refreshes renderer data. Each job chain keeps its working
 * data in one temporary block that its last job destroys. The jobs hold pointers to the
 * CullResults, which must stay in place until their fences are complete.
 */
#include "Runtime/Camera/SceneCulling/SceneCulling.h"

#include <algorithm>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/OcclusionInterface.h"
#include "Runtime/Camera/Culling/ReflectionProbeCulling.h"
#include "Runtime/Camera/Culling/RendererCullingJobs.h"
#include "Runtime/Camera/LightManager/LightManager.h"
#include "Runtime/Camera/RendererScene/RendererScene.h"
#include "Runtime/Graphics/RendererUpdates/RendererTypeUpdates.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// ---- post-culling scan ---------------------------------------------------

struct PostCullingScanScratch;

// One visible list's scan: the ranges and, per range, the positions whose
// node wants "OnWillRenderObject" or whose type has visible callbacks.
struct PostCullingScanList
{
    // The range jobs receive only this struct, so it carries the way back to the shared scratch
    // and the number of its list.
    PostCullingScanScratch* scratch;
    int32_t list;
    JobRange ranges[kMaxJobRanges];
    int32_t rangeCount;
    // Covers the range jobs of this list; the gather job waits for it.
    JobFence fence;
    // One array per range: jobs running in parallel do not append to the same one, and reading
    // them in range order restores the order of the visible list.
    dynamic_array<int32_t> positions[kMaxJobRanges];
};

// Shared by the jobs of one scan. It is created when the scan is scheduled and destroyed at the
// end of the gather job.
struct PostCullingScanScratch
{
    CullResults* results;
    PostCullingScanList lists[kRendererCullListCount];
    // Indexed by renderer type. The setup job fills it before any list job starts and nothing
    // writes it afterwards, so parallel jobs read it without a lock.
    uint8_t typeHasCallbacks[kRendererTypeCount];
};

// The script flag is tested before the renderer, so a flagged node without renderer is picked too;
// the gather job drops it.
bool NodeWantsScan(const PostCullingScanScratch& scratch, const SceneNode& node)
{
    if ((node.flags & kSceneNodeHasWillRenderObject) != 0)
        return true;
    if (node.renderer == nullptr)
        return false;
    const uint32_t type = node.renderer->GetRendererType();
    // The type is an index into the table, so its range is checked first.
    return type < kRendererTypeCount && scratch.typeHasCallbacks[type] != 0;
}

// Asks for the callbacks once per type, which leaves the scan with one table lookup per node.
void PostCullingScanSetupJob(void* userData)
{
    PostCullingScanScratch& scratch = *static_cast<PostCullingScanScratch*>(userData);
    for (uint32_t type = 0; type < kRendererTypeCount; ++type)
        scratch.typeHasCallbacks[type] = RendererTypeHasCullCallbacks(type) ? 1 : 0;
}

// Notes positions within the visible list, not node indices. A range with start 64 and count 64
// covers positions 64 to 127.
void PostCullingScanRangeJob(void* userData, unsigned rangeIndex)
{
    PostCullingScanList& scan = *static_cast<PostCullingScanList*>(userData);
    const PostCullingScanScratch& scratch = *scan.scratch;
    const IndexList& visible = scratch.results->visibilityLists[scan.list];
    const SceneNode* nodes = scratch.results->parameters.renderers[scan.list].nodes;
    const JobRange& range = scan.ranges[rangeIndex];
    dynamic_array<int32_t>& positions = scan.positions[rangeIndex];
    for (int32_t position = range.start; position < range.start + range.count; ++position)
        if (NodeWantsScan(scratch, nodes[visible.indices[position]]))
            positions.push_back(position);
}

// The split happens inside a job because the size of a visible list is known only after renderer
// culling. This job schedules the range jobs but does not wait for them.
void PostCullingScanListJob(void* userData, unsigned listIndex)
{
    PostCullingScanScratch& scratch = *static_cast<PostCullingScanScratch*>(userData);
    PostCullingScanList& scan = scratch.lists[listIndex];
    scan.rangeCount = SplitPostCullingScan(scratch.results->visibilityLists[listIndex].size, scan.ranges);
    // With no ranges nothing is scheduled; the cleared fence gives the gather job nothing to wait
    // for, and its loop over the ranges does not run.
    if (scan.rangeCount == 0)
    {
        scan.fence.Clear();
        return;
    }
    ScheduleJobForEach(scan.fence, &PostCullingScanRangeJob, &scan, scan.ranges, nullptr);
}

// Turns the noted positions into the result arrays. It is the single writer, so it appends without
// a lock, and it goes by list, range and position, so the order does not depend on how the range
// jobs were timed.
void PostCullingScanGatherJob(void* userData)
{
    PostCullingScanScratch* scratch = static_cast<PostCullingScanScratch*>(userData);
    CullResults& results = *scratch->results;
    for (int32_t list = 0; list < kRendererCullListCount; ++list)
    {
        PostCullingScanList& scan = scratch->lists[list];
        // The list jobs only scheduled their ranges, so the positions are complete only after this
        // wait.
        SyncFence(scan.fence);
        const IndexList& visible = results.visibilityLists[list];
        const SceneNode* nodes = results.parameters.renderers[list].nodes;
        for (int32_t range = 0; range < scan.rangeCount; ++range)
        {
            for (int32_t position : scan.positions[range])
            {
                const SceneNode& node = nodes[visible.indices[position]];
                BaseRenderer* renderer = node.renderer;
                if (renderer == nullptr)
                    continue;
                // A position was noted for either of two reasons, so both are tested again; one
                // renderer can end up in both outputs.
                if ((node.flags & kSceneNodeHasWillRenderObject) != 0)
                    results.willRenderObjectRenderers.push_back(renderer);
                const uint32_t type = renderer->GetRendererType();
                if (type < kRendererTypeCount && scratch->typeHasCallbacks[type] != 0)
                    results.visibleRenderersByType[type].push_back(renderer);
            }
        }
    }
    // The scratch was built with placement new: the destructor releases the position arrays, then
    // the block itself is freed. All range jobs have been waited for above.
    scratch->~PostCullingScanScratch();
    VELTO_FREE(kMemTempJobAlloc, scratch);
}

void SchedulePostCullingScan(CullResults& results)
{
    void* memory = VELTO_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(PostCullingScanScratch), alignof(PostCullingScanScratch));
    PostCullingScanScratch* scratch = new (memory) PostCullingScanScratch();
    scratch->results = &results;
    for (int32_t list = 0; list < kRendererCullListCount; ++list)
    {
        // The lists are prepared before anything is scheduled, since a job may start at once.
        PostCullingScanList& scan = scratch->lists[list];
        scan.scratch = scratch;
        scan.list = list;
        scan.rangeCount = 0;
    }
    JobFence setup;
    // Chains the scan: the setup job waits for renderer culling, the list jobs wait for the setup
    // job, and the gather job closes the chain behind visibleListsFence.
    ScheduleJobDepends(setup, &PostCullingScanSetupJob, scratch, results.rendererCullingFence);
    ScheduleJobForEachDepends(results.visibleListsFence, &PostCullingScanListJob, scratch, kRendererCullListCount, setup,
                              &PostCullingScanGatherJob);
}

// ---- lights ---------------------------------------------------------------

LightCullingBlock* AllocateLightCullingBlock(CullResults& results, int32_t capacity, int32_t eyeCount)
{
    // Header and arrays share one allocation, so one free releases them all. The header is rounded
    // up to a multiple of 16 so that the spheres start on a 16-byte boundary: a size of 100 would
    // become (100 + 15) & ~15 = 112.
    const size_t header = (sizeof(LightCullingBlock) + 15) & ~size_t(15);
    const size_t count = static_cast<size_t>(capacity);
    const size_t spheresBytes = sizeof(Vector4f) * count;
    // There is one record per light and eye: 10 lights need 10 records for one eye and 20 for two.
    const size_t eyeBytes = sizeof(LightCullingEyeRecord) * count * static_cast<size_t>(eyeCount);
    const size_t valueBytes = sizeof(int32_t[2]) * count;
    const size_t lightBytes = sizeof(LightRenderData*) * count;
    uint8_t* memory =
        static_cast<uint8_t*>(VELTO_MALLOC_ALIGNED(kMemTempJobAlloc, header + spheresBytes + eyeBytes + valueBytes + lightBytes, 16));
    // Constructs only the header; the arrays behind it stay uninitialized, and count tells how
    // many entries are filled.
    LightCullingBlock* block = new (memory) LightCullingBlock();
    uint8_t* cursor = memory + header;
    block->spheres = reinterpret_cast<Vector4f*>(cursor);
    cursor += spheresBytes;
    block->eyeRecords = reinterpret_cast<LightCullingEyeRecord*>(cursor);
    cursor += eyeBytes;
    block->values = reinterpret_cast<int32_t(*)[2]>(cursor);
    cursor += valueBytes;
    block->lights = reinterpret_cast<LightRenderData**>(cursor);
    block->results = &results;
    block->shadowsWanted = results.parameters.shadows;
    block->eyeCount = eyeCount;
    block->capacity = capacity;
    block->count = 0;
    block->lightCullingData = nullptr;
    // These types decide what the two callback rounds in CullLights ask for: spot lights first,
    // then point lights.
    block->additionalLights[0].lightType = kLightSpot;
    block->additionalLights[1].lightType = kLightPoint;
    return block;
}

// Lights stay inside the cull's "shadows" path only off the vertex-lit path,
// which has no shadows.
bool SpotPointShadowsWanted(const LightCullingBlock& block)
{
    return block.shadowsWanted != 0 && block.results->parameters.renderingPath != 0;
}

// Runs after the light culling jobs. It lets the light module finish, gives the visible spot and
// point lights their shadow slots, schedules caster culling for them and then gives up the light
// references and the block.
void LightCullingFinishJob(void* userData)
{
    LightCullingBlock* block = static_cast<LightCullingBlock*>(userData);
    CullResults& results = *block->results;
    const SceneCullingServices& services = GetSceneCullingServices();
    if (services.finishLightCulling != nullptr)
        services.finishLightCulling(*block);

    if (SpotPointShadowsWanted(*block))
    {
        // CullLights has already handled the directional lights, so slots are given out from
        // directionalCount on and only the new records are scheduled. With 2 records before and 3
        // more casting lights, that is the range 2 to 5.
        const int32_t before = static_cast<int32_t>(results.shadowedLights.size());
        const VisibleLightsBlock& lights = results.lightsBlock;
        // Capped at the array size, so the counts cannot lead past the records that exist.
        const int32_t end = std::min<int32_t>(lights.GetTotalCount(), static_cast<int32_t>(results.visibleLights.size()));
        AssignShadowedLightSlots(results.visibleLights, results.shadowedLights, lights.directionalCount, end);
        const int32_t after = static_cast<int32_t>(results.shadowedLights.size());
        if (after > before && services.scheduleShadowCasterCulling != nullptr)
            services.scheduleShadowCasterCulling(results, before, after);
    }

    for (int32_t i = 0; i < block->count; ++i)
        ReleaseLightRenderData(block->lights[i]);
    // Matches the retain CullLights took on the records the callbacks added.
    for (const AdditionalLights& added : block->additionalLights)
        for (const VisibleLight& record : added.records)
            ReleaseLightRenderData(record.lightData);
    // The hook receives the block, so it must run before the block is destroyed.
    if (services.releaseLightCulling != nullptr)
        services.releaseLightCulling(*block);
    block->~LightCullingBlock();
    VELTO_FREE(kMemTempJobAlloc, block);
}

void CullLights(CullResults& results)
{
    const SceneCullingServices& services = GetSceneCullingServices();
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    // A light callback gets a pointer to the cull results and may read the visible lists, so the
    // scan has to be finished first. Without callbacks the scan goes on in parallel.
    const bool hasCallbacks = callbacks.lightCulling.GetCount() != 0;
    if (hasCallbacks)
        SyncFence(results.visibleListsFence);

    LightManager* manager = GetLightManager();
    // Without the light module no light can be collected.
    const int32_t lightCount =
        manager != nullptr && services.collectLight != nullptr ? static_cast<int32_t>(manager->GetAllLights().size_slow()) : 0;
    // With no light to collect and no callback that could add one, the counts are set to zero and
    // no job is scheduled. A registered callback keeps the longer path going even for 0 lights.
    if (lightCount == 0 && !hasCallbacks)
    {
        VisibleLightsBlock& counts = results.lightsBlock;
        counts.directionalCount = 0;
        counts.spotCount = 0;
        counts.pointCount = 0;
        counts.fadingSpotCount = 0;
        counts.fadingPointCount = 0;
        return;
    }

    // The capacity counts every light, directional ones included, so it is an upper bound for the
    // spot and point lights stored in the block.
    LightCullingBlock* block = AllocateLightCullingBlock(results, lightCount, results.parameters.stereo != 0 ? 2 : 1);

    // Directional lights are kept out of the block: they are set up right here, while spot and
    // point lights go through the culling jobs.
    dynamic_array<CollectedLight> directionals(kMemTempAlloc);
    if (lightCount > 0)
    {
        for (LightListEntry& light : manager->GetAllLights())
        {
            CollectedLight collected;
            if (!services.collectLight(light, results, collected))
                continue;
            if (collected.lightType == kLightDirectional)
                directionals.push_back(collected);
            else if ((collected.lightType == kLightSpot || collected.lightType == kLightPoint) && block->count < block->capacity)
            {
                block->lights[block->count] = collected.light;
                block->spheres[block->count] = collected.boundingSphere;
                block->values[block->count][0] = 0;
                block->values[block->count][1] = 0;
                ++block->count;
                // Appended together with the block entry, so both follow the same order.
                results.fullShadowLights.push_back(collected.fullShadows);
            }
            else
                ErrorStringObject("Unsupported light type", collected.instanceID);
        }
    }

    // Room for the collected lights now; the lights other modules add are
    // known only after the callbacks below, which grow it again.
    const size_t activeCapacity = static_cast<size_t>(block->count) + directionals.size();
    results.visibleLights.reserve(activeCapacity);
    results.shadowedLights.reserve(activeCapacity);
    if (services.setupDirectionalLights != nullptr)
        services.setupDirectionalLights(results, directionals.data(), static_cast<int32_t>(directionals.size()));
    // No spot or point light has a record from the culling jobs yet; those get their slots in
    // LightCullingFinishJob.
    if (block->shadowsWanted != 0)
        AssignShadowedLightSlots(results.visibleLights, results.shadowedLights, 0, static_cast<int32_t>(results.visibleLights.size()));

    if (services.prepareLightCulling != nullptr)
        services.prepareLightCulling(*block);
    size_t additionalCount = 0;
    for (AdditionalLights& added : block->additionalLights)
    {
        // Set before the callbacks run, since this is how they reach the results.
        added.cullResults = &results;
        callbacks.lightCulling.Invoke(added.lightType, added);
        // Keeps the added lights' data alive for the jobs; LightCullingFinishJob releases it.
        for (const VisibleLight& record : added.records)
            RetainLightRenderData(record.lightData);
        additionalCount += added.records.size();
    }
    if (services.addRealtimeGILights != nullptr)
        services.addRealtimeGILights(*block);
    // Every record the finishing job may append has room before any job runs,
    // so that caster culling reading the first records never sees the arrays
    // move, and the added lights' records fit as well as the collected ones.
    results.visibleLights.reserve(activeCapacity + additionalCount);
    results.shadowedLights.reserve(activeCapacity + additionalCount);

    if (services.scheduleLightCulling != nullptr)
        services.scheduleLightCulling(*block, results.lightCullingFence);
    // The finishing job is not scheduled yet, so these are the slots given out above. It schedules
    // caster culling for the ones it appends itself.
    const int32_t shadowed = static_cast<int32_t>(results.shadowedLights.size());
    if (shadowed > 0 && services.scheduleShadowCasterCulling != nullptr)
        services.scheduleShadowCasterCulling(results, 0, shadowed);
    // From here on the block belongs to the finishing job, which frees it. Nothing after this line
    // may use it.
    ScheduleJobDepends(results.lightCullingFinishFence, &LightCullingFinishJob, block, results.lightCullingFence);
}

// ---- reflection probes ----------------------------------------------------

struct ReflectionProbeCullingBlock
{
    // The culling job and the build data point into this block, so it must not move or go away
    // before the finishing job has run.
    dynamic_array<int32_t> probeIndices{kMemTempJobAlloc};
    dynamic_array<int32_t> visibleIndices{kMemTempJobAlloc};
    int32_t visibleCount = 0;
    BuildVisibleReflectionProbesJobData build;
};

// Builds the list of visible probes before freeing the block, because the build data points to the
// block's arrays and count.
void ReflectionProbeCullingFinishJob(void* userData)
{
    ReflectionProbeCullingBlock* block = static_cast<ReflectionProbeCullingBlock*>(userData);
    BuildVisibleReflectionProbesJob(&block->build);
    block->~ReflectionProbeCullingBlock();
    VELTO_FREE(kMemTempJobAlloc, block);
}

void CullReflectionProbes(CullResults& results)
{
    ReflectionProbeTables& tables = GetReflectionProbeTables();
    {
        // The lock covers just this check, and with no probes the function leaves before it has
        // allocated anything.
        Mutex::AutoUnlock lock(tables.mutex);
        if (tables.data.empty())
            return;
    }
    void* memory = VELTO_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(ReflectionProbeCullingBlock), alignof(ReflectionProbeCullingBlock));
    ReflectionProbeCullingBlock* block = new (memory) ReflectionProbeCullingBlock();
    // The probes of the cull's scenes whose layers the camera sees; the rest
    // are never culled nor used.
    CollectReflectionProbesInScenes(tables, results.parameters.sceneMask, block->probeIndices);
    {
        Mutex::AutoUnlock lock(tables.mutex);
        const uint32_t cameraMask = results.parameters.cullingMask;
        size_t kept = 0;
        // Filters in place: kept never gets ahead of the read position, so no unread entry is
        // overwritten. From 4, 7, 9 with 7 rejected, 4 and 9 end up in front and kept is 2.
        for (int32_t probe : block->probeIndices)
            if ((static_cast<uint32_t>(tables.data[static_cast<size_t>(probe)].cullingMask) & cameraMask) != 0)
                block->probeIndices[kept++] = probe;
        block->probeIndices.resize_uninitialized(kept);
    }
    const int32_t count = static_cast<int32_t>(block->probeIndices.size());
    // All probes may turn out visible, so there is room for each of them; visibleCount tells how
    // many entries are valid.
    block->visibleIndices.resize_uninitialized(block->probeIndices.size());
    // Reserved for the largest possible result, so the finishing job need not grow the array.
    results.visibleReflectionProbes.reserve(block->probeIndices.size());
    ScheduleReflectionProbeCulling(results.reflectionProbeCullingFence, results.parameters, tables, block->probeIndices.data(), count,
                                   block->visibleIndices.data(), &block->visibleCount);
    // Only the finishing job reads this, so it is enough to fill it before that job is scheduled.
    block->build = BuildVisibleReflectionProbesJobData{
        &results.visibleReflectionProbes, &tables, block->probeIndices.data(), count, block->visibleIndices.data(), &block->visibleCount};
    ScheduleJobDepends(results.reflectionProbeCullingFinishFence, &ReflectionProbeCullingFinishJob, block,
                       results.reflectionProbeCullingFence);
}
} // namespace

int32_t SplitPostCullingScan(int32_t visibleCount, JobRange* ranges)
{
    // An empty list gives 0 ranges, and ranges is left untouched.
    if (visibleCount <= 0)
        return 0;
    return SplitIntoJobRanges(ranges, visibleCount, kPostCullingScanMinimumPerJob);
}

void AssignShadowedLightSlots(dynamic_array<VisibleLight>& activeLights, dynamic_array<ShadowedLightCullRecord>& shadowedLights,
                              int32_t first, int32_t end)
{
    // Without this service no light counts as casting, and the lights in the range get the index
    // -1.
    bool (*hasShadows)(const LightRenderData*) = GetLightRenderDataServices().hasShadows;
    end = std::min<int32_t>(end, static_cast<int32_t>(activeLights.size()));
    // A negative first starts at 0 and end is cut to the array size above; an empty range changes
    // nothing.
    for (int32_t index = std::max(0, first); index < end; ++index)
    {
        VisibleLight& light = activeLights[index];
        // The service is asked last, only for visible lights whose shadows can be seen.
        const bool casts = light.visible != 0 && light.castsVisibleShadows != 0 && hasShadows != nullptr && hasShadows(light.lightData);
        if (!casts)
        {
            light.shadowedLightIndex = -1;
            continue;
        }
        // Read before the append, so it is the index of the record about to be added: with 2
        // records present the light gets 2. Light and record then refer to each other.
        light.shadowedLightIndex = static_cast<int32_t>(shadowedLights.size());
        ShadowedLightCullRecord& record = shadowedLights.emplace_back();
        record.visibleLightIndex = index;
        record.receiverBounds = MinMaxAABB();
    }
}

// The order of the steps matters, since later ones read what earlier ones wrote. Light and probe
// culling are only started here; the function does not itself wait for their finish fences.
void CullScene(CullResults& results)
{
    // 1-2: renderer culling and the scan behind it.
    OcclusionQuery* occlusionQuery = nullptr;
    ScheduleRendererCulling(results.rendererCullingFence, results.parameters, results.visibilityLists, results.useOcclusionCulling != 0,
                            &occlusionQuery);
    SchedulePostCullingScan(results);

    // 3: lights.
    if (results.parameters.cullLights != 0)
        CullLights(results);

    // 4: reflection probes.
    if (results.parameters.cullReflectionProbes != 0)
        CullReflectionProbes(results);

    // 5-6: renderer visibility, told to the scene. The scan's jobs read the
    // visible renderers' types from the flags the notices write (and the
    // scripts they call may change), so they end first.
    SyncFence(results.rendererCullingFence);
    // The culling jobs were started with this query, so it is handed back only after their fence.
    if (occlusionQuery != nullptr)
        if (IOcclusion* occlusion = GetOcclusionInterface())
            occlusion->ReleaseQuery(occlusionQuery);
    SyncFence(results.visibleListsFence);
    // The scene answers with the BecameVisible messages, which can run code that disables
    // renderers.
    GetGlobalCallbacks().sceneCulled.Invoke(results.visibilityLists, results.parameters.renderers);

    // 7: the terrain module's node sources.
    if (void (*addTerrain)(CullResults&) = GetSceneCullingServices().addTerrainNodeSources)
        addTerrain(results);

    // 8-10: the scripts, then the renderers' data refreshed after them.
    SyncFence(results.visibleListsFence);
    InvokeOnWillRenderObject(results.willRenderObjectRenderers.data(), results.willRenderObjectRenderers.size());
    if (void (*syncParticles)() = GetSceneCullingServices().syncParticleSystems)
        syncParticles();
    // Comes after the scripts, so that a change made in OnWillRenderObject still reaches the
    // refreshed data. The pre-update callbacks run before the update itself.
    GetRendererTypeUpdates().RunPreUpdateCallbacks(nullptr);
    GetRendererTypeUpdates().UpdateAll(nullptr);
}
