#pragma once

#include <cstdint>

#include "Runtime/Camera/Culling/CullingParameters.h"
#include "Runtime/Camera/RendererScene/SceneNode.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Jobs/JobRanges.h"

struct OcclusionQuery;

// The renderer-culling jobs of one camera: each of the six node sets that has
// nodes is split into ranges of at least kRendererCullingMinimumNodesPerJob;
// a job per range collects the range's visible nodes into the set's list at
// the range's start and culls them by the planes (or through occlusion) and
// the layer distances; the set's combine step closes the gaps between
// ranges. The lists end up in node index order.

constexpr int kRendererCullingMinimumNodesPerJob = 256;
// A range of set 1 under occlusion keeps the nodes that skip occlusion in a
// list on its stack below this many collected nodes, else in a temporary
// block.
constexpr int kRendererCullingStackListSize = 500;

// One set's job record ("TempJobAlloc"), freed by its combine step.
struct RendererCullingJobData
{
    const CullingParameters* parameters;
    OcclusionQuery* occlusionQuery;
    RendererCullData set;
    bool useOcclusion;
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
//
// With useOcclusion and an occlusion module installed, a query is made for
// the cull first and stored in *occlusionQuery (the caller releases it
// through the module once the fence is synced; null otherwise). Set 0 then
// takes no range work: its list is the one the occlusion visibility handle
// filled (its count as that left it), and its combine step only filters it;
// set 1 sends the nodes that are dynamic occludees through occlusion and the
// others through the planes, merged back in index order; sets 2-5 go through
// occlusion instead of the planes.
void ScheduleRendererCulling(JobFence& fence, const CullingParameters& parameters, IndexList* visibleLists, bool useOcclusion = false,
                             OcclusionQuery** occlusionQuery = nullptr);

// One range of one set.
void CullRendererSetJob(void* data, unsigned rangeIndex);
// After every range of the set: moves each range's survivors behind those of
// the ranges before it and stores the total (set 0 under occlusion: filters
// the occlusion results), then frees the record.
void CombineRendererSetCullingJob(void* data);
