#pragma once

#include <cstdint>

#include "Runtime/Camera/Culling/VisibleReflectionProbe.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Jobs/JobRanges.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Utilities/dynamic_array.h"

class RenderNodeQueue;
struct RenderNode;

// The visible reflection probes that reach each node of a camera's node
// queue. A job handles about kObjectProbePairsPerJob node x probe pairs; its
// list starts with room for kObjectProbeIndicesPerNode indices a node and
// grows past that (a node keeps every probe it overlaps).

constexpr int kObjectProbePairsPerJob = 2000;
constexpr int kObjectProbeIndicesPerNode = 2;

// All nodes' probe positions (in the visible-probe array) concatenated; per
// node the offset of its first one, then one final offset holding the total.
struct PerObjectProbeData
{
    dynamic_array<int32_t> indices{kMemTempJobAlloc};
    dynamic_array<uint32_t> offsets{kMemTempJobAlloc};
};

// One assignment's job record ("TempJobAlloc"), freed by its combine step.
struct ObjectProbeAssignmentJobData
{
    const RenderNode* nodes;
    uint32_t nodeCount;
    const VisibleReflectionProbe* probes;
    uint32_t probeCount;
    PerObjectProbeData* output;
    JobRange ranges[kMaxJobRanges];
    // Under "DynamicArray".
    dynamic_array<int32_t> rangeIndices[kMaxJobRanges];
};

// -1 when the boxes do not intersect; otherwise the volume of their
// intersection, at least 0.00001 (boxes that touch still overlap).
float ComputeProbeOverlapWeight(const AABB& rendererBounds, const AABB& probeBounds);

// Schedules the per-object probe lists of the queue's nodes into output,
// fence holding the jobs. Nothing is scheduled (and output is emptied) when
// there are no nodes or no probes. The queue's nodes, the probes and output
// must stay until the fence is synced.
void ScheduleObjectProbeAssignment(const RenderNodeQueue& queue, const dynamic_array<VisibleReflectionProbe>& probes,
                                   PerObjectProbeData& output, JobFence& fence);

// One range of nodes: for a node that uses reflection probes, the probe its
// anchor names when that one is among the visible probes, else every probe
// (visible or not) whose bounds overlap the node's anchor bounds, in array
// order.
void AssignObjectProbesJob(void* data, unsigned rangeIndex);
// After every range: the lists concatenated, the offsets rebased, the final
// total, and the record freed.
void CombineObjectProbesJob(void* data);
