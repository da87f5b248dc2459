#pragma once

#include <cstdint>

#include "Runtime/Camera/Culling/CullingParameters.h"
#include "Runtime/Camera/RendererScene/SceneNode.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Jobs/JobRanges.h"

// The renderer-culling jobs of one camera: each of the six node sets that has
// nodes is split into ranges of at least kRendererCullingMinimumNodesPerJob;
// a job per range collects the range's visible nodes into the set's list at
// the range's start and culls them by the planes and the layer distances;
// the set's combine step closes the gaps between ranges. The lists end up in
// node index order.

constexpr int kRendererCullingMinimumNodesPerJob = 256;

// One set's job record ("TempJobAlloc"), freed by its combine step.
struct RendererCullingJobData
{
    const CullingParameters* parameters;
    RendererCullData set;
    int32_t setIndex;
    IndexList* visibleList;
    JobRange ranges[kMaxJobRanges];
    int32_t rangeCounts[kMaxJobRanges];
};

// Schedules the jobs of every set that has nodes and stores the fence of all
// of them in `fence`. visibleLists holds kRendererCullListCount lists, each
// with room for its set's nodes; their counts are valid once the fence is
// synced. A list too small for its set logs an error and is left empty. The
// parameters and the lists must outlive the jobs.
void ScheduleRendererCulling(JobFence& fence, const CullingParameters& parameters, IndexList* visibleLists);

// One range of one set.
void CullRendererSetJob(void* data, unsigned rangeIndex);
// After every range of the set: moves each range's survivors behind those of
// the ranges before it, stores the total and frees the record.
void CombineRendererSetCullingJob(void* data);
