/*
 * Turns visible renderers from several lists into one packed array of render nodes, partly in jobs
 * and partly on the main thread. BeginPrepareRenderNodes sizes the queue's storage and gives each
 * job its own context and slice of that storage, so jobs write nodes without locks. The combine
 * step packs the slices together; EndPrepareRenderNodes then waits, fills the entries the jobs put
 * aside, appends producer and projector nodes and frees the shared data. A non-null result of
 * BeginPrepareRenderNodes must therefore reach EndPrepareRenderNodes exactly once. The callback
 * table is static state that the jobs read without a lock.
 */
#include "Runtime/Camera/RenderLoops/RenderNodePreparation.h"

#include <algorithm>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeQueue.h"
#include "Runtime/Camera/RendererScene/SceneNode.h"
#include "Runtime/Jobs/Jobs.h"

namespace
{
// Indexed by renderer type. Both halves of a preparation read it, so a type's entry has to stay
// the same between them; otherwise a context made by one create hook could go to an unrelated
// destroy hook.
RendererPrepareCallbacks s_RendererPrepareCallbacks[kRendererPrepareTableSize];
const RendererPrepareCallbacks s_NoRendererPrepareCallbacks;

// The index FillRenderNode returns when it added no node. It must be tested before the index is
// advanced: cast to int32_t it is -1, and adding 1 would send the next node to index 0.
constexpr uint32_t kNoFilledNode = 0xFFFFFFFFu;

// The step per renderer type, and the default step for types past the table
// (which cannot register callbacks).
struct PrepareTable
{
    PrepareRenderNodesCallback steps[kRendererPrepareTableSize];
    PrepareRenderNodesCallback unregistered;

    PrepareRenderNodesCallback Find(uint32_t type) const { return type < kRendererPrepareTableSize ? steps[type] : unregistered; }
};

// A registered type's callback of the given kind, else the default step.
void BuildPrepareTable(PrepareTable& table, bool job)
{
    table.unregistered = job ? &DefaultPrepareRenderNodesJobStep : &DefaultPrepareRenderNodesMainThreadStep;
    for (uint32_t type = 0; type < kRendererPrepareTableSize; ++type)
    {
        const RendererPrepareCallbacks& callbacks = s_RendererPrepareCallbacks[type];
        // The main-thread callback decides whether a type is registered, so a job callback without
        // one is ignored. A type with just a main-thread callback gets the default job step, which
        // defers its entries until EndPrepareRenderNodes runs that callback on them.
        if (callbacks.mainThread == nullptr)
            table.steps[type] = table.unregistered;
        else
            table.steps[type] = job ? (callbacks.job != nullptr ? callbacks.job : &DefaultPrepareRenderNodesJobStep) : callbacks.mainThread;
    }
}

// Points the context at one list's indices, bounds and scene nodes. Position and end are left
// alone, and both callers set them right after, because they count entries within the bound list
// and mean nothing for another.
void BindContextToList(PrepareRenderNodesContext& context, const PrepareRenderNodesData& data, int32_t list)
{
    const IndexList& visible = data.visibleLists[list];
    const RendererCullData& arrays = data.sceneArrays[list];
    context.list = list;
    context.indices = visible.indices;
    context.listSpare = visible.reservedSize;
    context.bounds = arrays.bounds;
    context.sceneNodes = arrays.nodes;
    context.listCount = arrays.rendererCount;
}

// Runs the table over [position, end). A type callback handles the run of
// its type that starts at position; an entry without a renderer, or one a
// callback left behind without advancing, is skipped so the walk always
// moves on.
void WalkPrepareEntries(PrepareRenderNodesContext& context, const PrepareTable& table)
{
    while (context.position < context.end)
    {
        const int32_t before = context.position;
        const BaseRenderer* renderer = context.GetSceneNode(before).renderer;
        if (renderer != nullptr)
            table.Find(renderer->GetRendererType())(context);
        if (context.position == before)
            ++context.position;
    }
}

int32_t SumListCounts(const IndexList* lists)
{
    int32_t total = 0;
    for (int list = 0; list < kPrepareRenderNodesListCount; ++list)
        total += std::max<int32_t>(0, lists[list].size);
    return total;
}

void FreePrepareRenderNodesData(PrepareRenderNodesData* data)
{
    data->~PrepareRenderNodesData();
    VELTO_FREE(kMemTempJobAlloc, data);
}
} // namespace

PrepareRenderNodesContext::PrepareRenderNodesContext(RenderNodeQueue& queue, const PrepareRenderNodesData* data_)
    : nodes(queue.GetNodes().data()), pagedBuffer(queue.GetPageAllocator()), deferred(kMemTempJobAlloc), data(data_)
{
}

void PrepareRenderNodesContext::AddRange()
{
    // outputIndex is left alone, so a deferred entry takes no slot in the job's slice; its node is
    // appended behind the packed ones in EndPrepareRenderNodes.
    deferred.push_back(PrepareRenderNodesDeferredEntry{list, position});
}

void RegisterRendererPrepareCallbacks(uint32_t rendererType, PrepareRenderNodesCallback mainThread, PrepareRenderNodesCallback job,
                                      CreateRenderNodesContextCallback createContext, DestroyRenderNodesContextCallback destroyContext)
{
    if (rendererType >= kRendererPrepareTableSize)
        return;
    s_RendererPrepareCallbacks[rendererType] = RendererPrepareCallbacks{mainThread, job, createContext, destroyContext};
}

const RendererPrepareCallbacks& GetRendererPrepareCallbacks(uint32_t rendererType)
{
    return rendererType < kRendererPrepareTableSize ? s_RendererPrepareCallbacks[rendererType] : s_NoRendererPrepareCallbacks;
}

float CalculateSceneNodeLODFade(const PrepareRenderNodesData& data, const SceneNode& node)
{
    if ((node.flags & kSceneNodeLODGroupMask) == 0 || node.lodMask == 0 || GetSceneNodeLODFadeServices().lodFade == nullptr)
        return 0.0f;
    return GetSceneNodeLODFadeServices().lodFade(data, node);
}

int32_t InvokeNodeProducers(const RenderNodeProducerList& producers, RenderNodeQueue& queue, int32_t nodeCount,
                            const CullingLODData* lodData, void* context0, void* context1)
{
    for (RenderNodeProducer* producer : producers)
        nodeCount = producer->AddNodes(queue, nodeCount, lodData, context0, context1);
    return nodeCount;
}

void ReleaseNodeProducers(RenderNodeProducerList& producers)
{
    for (RenderNodeProducer* producer : producers)
        producer->Release();
    producers.clear_dealloc();
}

void DefaultPrepareRenderNodesJobStep(PrepareRenderNodesContext& context)
{
    const uint32_t type = context.GetSceneNode(context.position).renderer->GetRendererType();
    for (; context.position < context.end; ++context.position)
    {
        const SceneNode& node = context.GetSceneNode(context.position);
        if (node.renderer == nullptr || node.renderer->GetRendererType() != type)
            return;
        if ((node.flags & kSceneNodeRemovalPending) == 0)
            context.AddRange();
    }
}

void DefaultPrepareRenderNodesMainThreadStep(PrepareRenderNodesContext& context)
{
    RenderNodeQueue& queue = *context.data->queue;
    const uint32_t type = context.GetSceneNode(context.position).renderer->GetRendererType();
    for (; context.position < context.end; ++context.position)
    {
        const SceneNode& node = context.GetSceneNode(context.position);
        if (node.renderer == nullptr || node.renderer->GetRendererType() != type)
            return;
        if ((node.flags & kSceneNodeRemovalPending) != 0)
            continue;
        const RenderNodeFillContext fill{CalculateSceneNodeLODFade(*context.data, node), static_cast<uint32_t>(context.outputIndex),
                                         &context.pagedBuffer, context.data->lightingData};
        const uint32_t filled = node.renderer->FillRenderNode(queue, fill);
        // The next slot follows the index the renderer reports. An entry that gave no node leaves
        // outputIndex unchanged, so the next entry uses the slot.
        if (filled != kNoFilledNode)
            context.outputIndex = static_cast<int32_t>(filled) + 1;
    }
}

void PrepareRenderNodesJob(void* userData, unsigned rangeIndex)
{
    PrepareRenderNodesData& data = *static_cast<PrepareRenderNodesData*>(userData);
    PrepareTable table;
    BuildPrepareTable(table, true);

    const JobRange& range = data.ranges[rangeIndex];
    PrepareRenderNodesContext& context = data.contexts[rangeIndex];
    const int32_t first = range.start;
    const int32_t last = range.start + range.count;
    // Range positions count over the lists laid end to end, and listStart is where the current
    // list begins in that count. With lists of 200 and 100 entries, a range of 150 starting at 150
    // walks positions 150 to 199 of the first list and, with listStart at 200, positions 0 to 99
    // of the second.
    int32_t listStart = 0;
    for (int32_t list = 0; list < kPrepareRenderNodesListCount && listStart < last; ++list)
    {
        const int32_t count = std::max<int32_t>(0, data.visibleLists[list].size);
        const int32_t listEnd = listStart + count;
        if (count > 0 && listEnd > first)
        {
            BindContextToList(context, data, list);
            context.end = std::min(count, last - listStart);
            context.position = std::max(0, first - listStart);
            WalkPrepareEntries(context, table);
        }
        listStart = listEnd;
    }
}

void CombinePrepareRenderNodesJob(void* userData)
{
    PrepareRenderNodesData& data = *static_cast<PrepareRenderNodesData*>(userData);
    int32_t written[kMaxPrepareRenderNodesJobs];
    // outputIndex began at the range's start, so the difference is the number of nodes the job
    // filled in its slice. Deferred and skipped entries make it smaller than the range's count,
    // which leaves a gap before the next slice.
    for (int32_t job = 0; job < data.jobCount; ++job)
        written[job] = data.contexts[job].outputIndex - data.ranges[job].start;

    RenderNode* nodes = data.queue->GetNodes().data();
    // Gaps are filled from the back, which does not keep the nodes' order. With slices starting at
    // 0, 128 and 256 that hold 100, 128 and 50 nodes, the last 28 nodes of the third (305 down to
    // 278) go to 100 through 127, and 278 nodes end up packed from 0.
    int32_t donor = data.jobCount - 1;
    for (int32_t job = 0; job + 1 < data.jobCount; ++job)
    {
        const int32_t gapEnd = data.ranges[job + 1].start;
        while (data.ranges[job].start + written[job] < gapEnd)
        {
            while (donor > job && written[donor] == 0)
                --donor;
            if (donor <= job)
                break;
            --written[donor];
            nodes[data.ranges[job].start + written[job]] = nodes[data.ranges[donor].start + written[donor]];
            ++written[job];
        }
        if (donor <= job)
            break;
    }

    int32_t prepared = 0;
    // Slices in front of the last non-empty one are full by now, so its end is the total number of
    // nodes. With no node in any slice the count stays 0.
    for (int32_t job = data.jobCount - 1; job >= 0; --job)
    {
        if (written[job] > 0)
        {
            prepared = data.ranges[job].start + written[job];
            break;
        }
    }
    data.queue->preparedCount = prepared;
}

PrepareRenderNodesData* BeginPrepareRenderNodes(RenderNodeQueue& queue, const IndexList* visibleLists, const RendererCullData* sceneArrays,
                                                const CullingLODData* lodData, int32_t extraNodeCount, int32_t options, JobBatch* jobBatch)
{
    const PrepareRenderNodesServices& services = GetPrepareRenderNodesServices();
    if (services.updateReflectionProbeAnchors != nullptr)
        services.updateReflectionProbeAnchors();

    const int32_t total = SumListCounts(visibleLists);
    extraNodeCount = std::max<int32_t>(0, extraNodeCount);
    if (total == 0 && extraNodeCount == 0)
        return nullptr;

    void* memory = VELTO_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(PrepareRenderNodesData), alignof(PrepareRenderNodesData));
    PrepareRenderNodesData* data = new (memory) PrepareRenderNodesData();
    // The hooks run before the queue, lists and options are stored below, so a hook sees those
    // members at their defaults.
    for (uint32_t type = 0; type < kRendererPrepareTableSize; ++type)
        if (CreateRenderNodesContextCallback create = s_RendererPrepareCallbacks[type].createContext)
            data->typeContexts[type] = create(*data);

    data->options = options;
    data->queue = &queue;
    for (int list = 0; list < kPrepareRenderNodesListCount; ++list)
    {
        data->visibleLists[list] = visibleLists[list];
        data->visibleLists[list].size = std::max<int32_t>(0, visibleLists[list].size);
        data->sceneArrays[list] = sceneArrays[list];
    }
    data->lodData = lodData;

    int32_t projectors = 0;
    if ((options & kPrepareAppendProjectorNodes) != 0 && services.getProjectorCount != nullptr)
        projectors = std::max<int32_t>(0, services.getProjectorCount());
    // Added as size_t, since the sum of the three counts could pass the int32_t range. The storage
    // gets its full size here because the contexts keep a raw pointer into it while the jobs run.
    const size_t capacity = static_cast<size_t>(total) + static_cast<size_t>(extraNodeCount) + static_cast<size_t>(projectors);
    dynamic_array<RenderNode>& nodes = queue.GetNodes();
    if (nodes.capacity() != capacity)
        nodes.grow_to(capacity, true);
    nodes.resize_uninitialized(capacity);

    // One context is set up even without visible entries, because producers and projectors are
    // handed the first context's paged buffer in EndPrepareRenderNodes.
    int32_t contextCount = 1;
    if (total > 0)
    {
        data->jobCount = SplitIntoJobRanges(data->ranges, total, kPrepareRenderNodesMinimumPerJob);
        if (services.createRendererLightingData != nullptr)
            data->lightingData = services.createRendererLightingData();
        contextCount = data->jobCount;
    }
    for (int32_t job = 0; job < contextCount; ++job)
    {
        PrepareRenderNodesContext& context = data->contexts[job];
        context.nodes = nodes.data();
        context.pagedBuffer = PagedBuffer(queue.GetPageAllocator());
        context.pagedBuffer.StartNewPage(PagedBuffer::kDefaultPageSize);
        context.outputIndex = data->ranges[job].start;
        context.position = 0;
        context.data = data;
    }

    data->initialPreparedCount = queue.preparedCount;
    if (total == 0)
        return data;

    if (jobBatch != nullptr)
        jobBatch->ScheduleJobForEach(data->fence, &PrepareRenderNodesJob, data, data->jobCount, &CombinePrepareRenderNodesJob, JobFence());
    else
        ScheduleJobForEach(data->fence, &PrepareRenderNodesJob, data, data->ranges, &CombinePrepareRenderNodesJob);
    return data;
}

bool EndPrepareRenderNodes(PrepareRenderNodesData* data, const RenderNodeProducerList* additionalSources)
{
    if (data == nullptr)
        return false;
    // The contexts, their deferred entries and preparedCount are written by the jobs, so none of
    // them may be read before this.
    SyncFence(data->fence);

    PrepareTable table;
    BuildPrepareTable(table, false);
    RenderNodeQueue& queue = *data->queue;

    int32_t next = queue.preparedCount;
    for (int32_t job = 0; job < data->jobCount; ++job)
    {
        PrepareRenderNodesContext& context = data->contexts[job];
        context.outputIndex = next;
        for (const PrepareRenderNodesDeferredEntry& entry : context.deferred)
        {
            BindContextToList(context, *data, entry.list);
            // Limits the walk to this single entry; its neighbours in the list may already have
            // nodes from the job.
            context.end = entry.position + 1;
            context.position = entry.position;
            // Read again for each entry, so the pointer holds even if an earlier step made the
            // queue reallocate its nodes.
            context.nodes = queue.GetNodes().data();
            WalkPrepareEntries(context, table);
        }
        next = context.outputIndex;
    }
    queue.preparedCount = next;

    if (additionalSources != nullptr && !additionalSources->empty())
    {
        void* lighting = (data->options & kPrepareFillProbeData) != 0 ? data->lightingData : nullptr;
        queue.preparedCount =
            InvokeNodeProducers(*additionalSources, queue, queue.preparedCount, data->lodData, lighting, &data->contexts[0].pagedBuffer);
    }

    const PrepareRenderNodesServices& services = GetPrepareRenderNodesServices();
    if ((data->options & kPrepareAppendProjectorNodes) != 0 && services.getProjectorCount != nullptr &&
        services.addProjectorRenderNode != nullptr)
    {
        const int32_t projectors = services.getProjectorCount();
        // Node storage was reserved for the projectors counted at the start.
        const int32_t room = static_cast<int32_t>(queue.GetNodeCount());
        // A projector that adds no node returns 0 and takes no slot. With 40 prepared nodes and
        // three projectors answering 1, 0 and 1, count ends at 42 and extraCount is 2; projector
        // nodes are not part of preparedCount.
        int32_t count = queue.preparedCount;
        for (int32_t projector = 0; projector < projectors && count < room; ++projector)
            count += services.addProjectorRenderNode(projector, queue, count, data->contexts[0].pagedBuffer) != 0 ? 1 : 0;
        queue.extraCount = count - queue.preparedCount;
    }

    const size_t nodeCount = static_cast<size_t>(queue.preparedCount) + static_cast<size_t>(std::max<int32_t>(0, queue.extraCount));
    dynamic_array<RenderNode>& nodes = queue.GetNodes();
    if (nodeCount > nodes.capacity())
        nodes.grow_to(nodeCount, true);
    nodes.resize_uninitialized(nodeCount);

    // A destroy hook is called even when the type made no context, and then gets null.
    for (uint32_t type = 0; type < kRendererPrepareTableSize; ++type)
        if (DestroyRenderNodesContextCallback destroy = s_RendererPrepareCallbacks[type].destroyContext)
            destroy(data->typeContexts[type]);
    if (data->lightingData != nullptr && services.destroyRendererLightingData != nullptr)
        services.destroyRendererLightingData(data->lightingData);

    const bool changed = static_cast<int32_t>(nodeCount) != data->initialPreparedCount;
    FreePrepareRenderNodesData(data);
    return changed;
}
