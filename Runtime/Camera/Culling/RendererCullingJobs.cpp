/*
 * Splits each non-empty renderer set into ranges, culls the ranges in parallel and packs the
 * survivors into one list per set. A range job writes into the set's list from the range's own
 * start index, so the jobs share that buffer without overlapping; their survivor counts go through
 * the job record. The combine step runs after the ranges, closes the gaps and frees the record.
 * With occlusion, set 0 skips the range work and has its already filled list filtered in the
 * combine step instead.
 */
#include "Runtime/Camera/Culling/RendererCullingJobs.h"

#include <cstring>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/BaseClasses/OcclusionInterface.h"
#include "Runtime/Camera/Culling/CullingKernels.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
bool RendererCullingIsOcclusionStaticSet(const RendererCullingJobData& data)
{
    return data.useOcclusion && data.setIndex == kCullStaticRenderers;
}

// Set 1 under occlusion: the dynamic occludees through occlusion, the others
// through the planes, then both back in index order.
void RendererCullingOccludeDynamicSet(const RendererCullingJobData& data, IndexList& list)
{
    int32_t stackIndices[kRendererCullingStackListSize];
    const bool onStack = list.size < kRendererCullingStackListSize;
    int32_t* indices = onStack ? stackIndices
                               : static_cast<int32_t*>(VELTO_MALLOC_ALIGNED(kMemTempAlloc, sizeof(int32_t) * static_cast<size_t>(list.size), 16));
    // Has room for the whole list, since every node may turn out not to be an occludee. 499
    // collected nodes still use the stack, 500 take the heap block.
    IndexList others{indices, 0, onStack ? kRendererCullingStackListSize : list.size};
    FilterOccludeeNodes(data.set.nodes, list, others);
    OcclusionCullNodes(data.set.nodes, data.occlusionQuery, list);
    if (others.size > 0)
    {
        CullNodesByPlanes(*data.parameters, data.set.nodes, data.set.bounds, others);
        MergeSortedNodeLists(list, others);
    }
    if (!onStack)
        VELTO_FREE(kMemTempAlloc, indices);
}
} // namespace

void ScheduleRendererCulling(JobFence& fence, const CullingParameters& parameters, IndexList* visibleLists, bool useOcclusion,
                             OcclusionQuery** occlusionQuery)
{
    IOcclusion* occlusion = useOcclusion ? GetOcclusionInterface() : nullptr;
    OcclusionQuery* query = occlusion != nullptr ? occlusion->CreateQuery(parameters) : nullptr;
    if (occlusionQuery != nullptr)
        *occlusionQuery = query;
    // From here on the flag means that a module is installed; a request without one falls back to
    // plane culling.
    useOcclusion = occlusion != nullptr;

    JobFence setFences[kRendererCullListCount];
    int fenceCount = 0;
    for (int set = 0; set < kRendererCullListCount; ++set)
    {
        const RendererCullData& cullData = parameters.renderers[set];
        IndexList& list = visibleLists[set];
        const bool occlusionResults = useOcclusion && set == kCullStaticRenderers;
        // Cleared before the early continues below, so a set without nodes or without room reports
        // zero survivors.
        if (!occlusionResults)
            list.size = 0;
        if (cullData.rendererCount == 0)
            continue;
        if (!occlusionResults && (list.indices == nullptr || static_cast<size_t>(list.reservedSize) < cullData.rendererCount))
        {
            ErrorString("Renderer culling: the visible list of a renderer set has no room for its nodes");
            continue;
        }
        if (occlusionResults && list.indices == nullptr)
        {
            list.size = 0;
            continue;
        }
        void* memory = VELTO_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(RendererCullingJobData), alignof(RendererCullingJobData));
        RendererCullingJobData* data = new (memory) RendererCullingJobData();
        data->parameters = &parameters;
        data->occlusionQuery = query;
        data->set = cullData;
        data->useOcclusion = useOcclusion;
        data->setIndex = set;
        data->visibleList = &list;
        // The single range's job returns at once; scheduling it still leads to the combine step,
        // which does the filtering.
        if (occlusionResults)
            data->ranges[0] = JobRange{0, static_cast<int>(cullData.rendererCount), 1};
        else
            SplitIntoJobRanges(data->ranges, static_cast<int>(cullData.rendererCount), kRendererCullingMinimumNodesPerJob);
        std::memset(data->rangeCounts, 0, sizeof(data->rangeCounts));
        ScheduleJobForEach(setFences[fenceCount++], CullRendererSetJob, data, data->ranges, CombineRendererSetCullingJob);
    }
    fence = CombineJobFences(setFences, fenceCount);
}

void CullRendererSetJob(void* userData, unsigned rangeIndex)
{
    RendererCullingJobData& data = *static_cast<RendererCullingJobData*>(userData);
    // The occlusion visibility handle fills set 0's list.
    if (RendererCullingIsOcclusionStaticSet(data))
        return;
    const JobRange& range = data.ranges[rangeIndex];
    const CullingParameters& parameters = *data.parameters;
    // The range's window into the set's list: with start 256 and count 256 it begins at entry 256
    // and can hold every node of the range.
    IndexList rangeList{data.visibleList->indices + range.start, 0, range.count};
    CollectVisibleNodes(parameters, data.set.nodes, static_cast<size_t>(range.start), static_cast<size_t>(range.start + range.count),
                        rangeList);
    if (!data.useOcclusion)
        CullNodesByPlanes(parameters, data.set.nodes, data.set.bounds, rangeList);
    else if (data.setIndex == kCullDynamicRenderers)
        RendererCullingOccludeDynamicSet(data, rangeList);
    else
        OcclusionCullNodes(data.set.nodes, data.occlusionQuery, rangeList);
    CullNodesByLayerDistance(parameters, data.set.nodes, data.set.bounds, rangeList);
    if (parameters.rangeCallback != nullptr)
        parameters.rangeCallback(data.set.nodes, data.set.bounds, rangeList, parameters.rangeCallbackUserData);
    data.rangeCounts[rangeIndex] = rangeList.size;
}

void CombineRendererSetCullingJob(void* userData)
{
    RendererCullingJobData* data = static_cast<RendererCullingJobData*>(userData);
    if (RendererCullingIsOcclusionStaticSet(*data))
    {
        FilterOccludedResults(*data->parameters, data->set.nodes, data->set.bounds, *data->visibleList);
    }
    else
    {
        int32_t* indices = data->visibleList->indices;
        int32_t total = 0;
        for (int range = 0; range < data->ranges[0].totalJobCount; ++range)
        {
            const int32_t count = data->rangeCounts[range];
            const int32_t start = data->ranges[range].start;
            // The two areas can overlap, hence memmove: with 200 survivors from a range at 0 and
            // 250 from one at 256, entries 256 to 505 move to 200 to 449. When start equals total
            // there is no gap to close.
            if (start != total && count > 0)
                std::memmove(indices + total, indices + start, sizeof(int32_t) * static_cast<size_t>(count));
            total += count;
        }
        data->visibleList->size = total;
    }
    // Built with placement new, so it is destroyed by hand before its block is freed.
    data->~RendererCullingJobData();
    VELTO_FREE(kMemTempJobAlloc, data);
}
