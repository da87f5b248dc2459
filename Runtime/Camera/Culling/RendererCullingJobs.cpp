#include "Runtime/Camera/Culling/RendererCullingJobs.h"

#include <cstring>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Camera/Culling/CullingKernels.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Logging/LogAssert.h"

void ScheduleRendererCulling(JobFence& fence, const CullingParameters& parameters, IndexList* visibleLists)
{
    JobFence setFences[kRendererCullListCount];
    int fenceCount = 0;
    for (int set = 0; set < kRendererCullListCount; ++set)
    {
        const RendererCullData& cullData = parameters.renderers[set];
        IndexList& list = visibleLists[set];
        list.size = 0;
        if (cullData.rendererCount == 0)
            continue;
        if (list.indices == nullptr || static_cast<size_t>(list.reservedSize) < cullData.rendererCount)
        {
            ErrorString("Renderer culling: the visible list of a renderer set has no room for its nodes");
            continue;
        }
        void* memory = VELTO_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(RendererCullingJobData), alignof(RendererCullingJobData));
        RendererCullingJobData* data = new (memory) RendererCullingJobData();
        data->parameters = &parameters;
        data->set = cullData;
        data->setIndex = set;
        data->visibleList = &list;
        SplitIntoJobRanges(data->ranges, static_cast<int>(cullData.rendererCount), kRendererCullingMinimumNodesPerJob);
        std::memset(data->rangeCounts, 0, sizeof(data->rangeCounts));
        ScheduleJobForEach(setFences[fenceCount++], CullRendererSetJob, data, data->ranges, CombineRendererSetCullingJob);
    }
    fence = CombineJobFences(setFences, fenceCount);
}

void CullRendererSetJob(void* userData, unsigned rangeIndex)
{
    RendererCullingJobData& data = *static_cast<RendererCullingJobData*>(userData);
    const JobRange& range = data.ranges[rangeIndex];
    const CullingParameters& parameters = *data.parameters;
    IndexList rangeList{data.visibleList->indices + range.start, 0, range.count};
    CollectVisibleNodes(parameters, data.set.nodes, static_cast<size_t>(range.start), static_cast<size_t>(range.start + range.count),
                        rangeList);
    CullNodesByPlanes(parameters, data.set.nodes, data.set.bounds, rangeList);
    CullNodesByLayerDistance(parameters, data.set.nodes, data.set.bounds, rangeList);
    if (parameters.rangeCallback != nullptr)
        parameters.rangeCallback(data.set.nodes, data.set.bounds, rangeList, parameters.rangeCallbackUserData);
    data.rangeCounts[rangeIndex] = rangeList.size;
}

void CombineRendererSetCullingJob(void* userData)
{
    RendererCullingJobData* data = static_cast<RendererCullingJobData*>(userData);
    int32_t* indices = data->visibleList->indices;
    int32_t total = 0;
    for (int range = 0; range < data->ranges[0].totalJobCount; ++range)
    {
        const int32_t count = data->rangeCounts[range];
        const int32_t start = data->ranges[range].start;
        if (start != total && count > 0)
            std::memmove(indices + total, indices + start, sizeof(int32_t) * static_cast<size_t>(count));
        total += count;
    }
    data->visibleList->size = total;
    data->~RendererCullingJobData();
    VELTO_FREE(kMemTempJobAlloc, data);
}
