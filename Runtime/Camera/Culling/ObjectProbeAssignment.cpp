/*
 * Finds the reflection probes that reach each render node and stores them as one joined index list
 * with an offset per node. The scheduler splits the nodes into ranges, each range job fills a list
 * of its own, and the combine step joins the lists in range order. Range jobs write separate parts
 * of the shared offset array, so they take no lock. The output is complete only once the combine
 * step has run.
 */
#include "Runtime/Camera/Culling/ObjectProbeAssignment.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeQueue.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Jobs/Jobs.h"

namespace
{
constexpr uint32_t kObjectProbesUsageMask = 3u << 13;
constexpr float kObjectProbesMinimumWeight = 0.00001f;

MinMaxAABB ObjectProbesMinMax(const AABB& box)
{
    return MinMaxAABB(box.GetMin(), box.GetMax());
}
} // namespace

float ComputeProbeOverlapWeight(const AABB& rendererBounds, const AABB& probeBounds)
{
    MinMaxAABB overlap;
    if (!IntersectionMinMaxAABB(ObjectProbesMinMax(rendererBounds), ObjectProbesMinMax(probeBounds), overlap))
        return -1.0f;
    // Boxes that only touch have a zero side here, and the clamp lifts that zero volume so the
    // job's > 0 test still accepts them. An overlap of 2 x 1 x 0.5 gives 1.
    const Vector3f size = overlap.m_Max - overlap.m_Min;
    return std::max(size.x * size.y * size.z, kObjectProbesMinimumWeight);
}

void ScheduleObjectProbeAssignment(const RenderNodeQueue& queue, const dynamic_array<VisibleReflectionProbe>& probes,
                                   PerObjectProbeData& output, JobFence& fence)
{
    output.indices.clear();
    output.offsets.clear();
    const size_t nodeCount = queue.GetNodeCount();
    const size_t probeCount = probes.size();
    if (nodeCount == 0 || probeCount == 0)
        return;

    void* memory = VELTO_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(ObjectProbeAssignmentJobData), alignof(ObjectProbeAssignmentJobData));
    ObjectProbeAssignmentJobData* data = new (memory) ObjectProbeAssignmentJobData();
    data->nodes = queue.GetNodes().data();
    data->nodeCount = static_cast<uint32_t>(nodeCount);
    data->probes = probes.data();
    data->probeCount = static_cast<uint32_t>(probeCount);
    data->output = &output;

    const uint64_t pairs = static_cast<uint64_t>(nodeCount) * probeCount;
    const uint64_t jobs = (pairs + kObjectProbePairsPerJob - 1) / kObjectProbePairsPerJob;
    // With 300 nodes and 50 probes there are 15000 pairs, so 8 jobs and at least 37 nodes per job.
    // With 10 nodes and 5000 probes the division gives 10 / 25 = 0, which the clamp raises to 1.
    const int minimumPerJob = std::max(1, static_cast<int>(nodeCount / jobs));
    SplitIntoJobRanges(data->ranges, static_cast<int>(nodeCount), minimumPerJob);
    for (int range = 0; range < data->ranges[0].totalJobCount; ++range)
        data->rangeIndices[range].reserve(static_cast<size_t>(data->ranges[range].count) * kObjectProbeIndicesPerNode);
    // Sized before scheduling because the range jobs write through a raw pointer into this array
    // and must not resize it.
    output.offsets.resize_initialized(nodeCount + 1, 0u);

    ScheduleJobForEach(fence, AssignObjectProbesJob, data, data->ranges, CombineObjectProbesJob);
}

void AssignObjectProbesJob(void* userData, unsigned rangeIndex)
{
    ObjectProbeAssignmentJobData& data = *static_cast<ObjectProbeAssignmentJobData*>(userData);
    const JobRange& range = data.ranges[rangeIndex];
    dynamic_array<int32_t>& list = data.rangeIndices[rangeIndex];
    uint32_t* offsets = data.output->offsets.data();

    for (int i = range.start; i < range.start + range.count; ++i)
    {
        // Written before any continue, so a node without probes still gets an offset and ends up
        // with an empty interval.
        offsets[i] = static_cast<uint32_t>(list.size());
        const RenderNode& node = data.nodes[i];
        if ((node.rendererFlags & kObjectProbesUsageMask) == 0)
            continue;

        const int32_t anchored = node.reflectionProbeIndices[0];
        if (anchored != -1)
        {
            bool found = false;
            for (uint32_t probe = 0; probe < data.probeCount && !found; ++probe)
            {
                if (data.probes[probe].tableIndex == anchored)
                {
                    list.push_back(static_cast<int32_t>(probe));
                    found = true;
                }
            }
            if (found)
                continue;
        }
        // Also reached when the anchored probe is not in the array, so such a node falls back to
        // the overlap test.
        for (uint32_t probe = 0; probe < data.probeCount; ++probe)
        {
            if (ComputeProbeOverlapWeight(node.reflectionProbeBounds, data.probes[probe].bounds) > 0.0f)
                list.push_back(static_cast<int32_t>(probe));
        }
    }
}

void CombineObjectProbesJob(void* userData)
{
    ObjectProbeAssignmentJobData* data = static_cast<ObjectProbeAssignmentJobData*>(userData);
    PerObjectProbeData& output = *data->output;
    const int rangeCount = data->ranges[0].totalJobCount;

    size_t total = 0;
    for (int range = 0; range < rangeCount; ++range)
        total += data->rangeIndices[range].size();
    output.indices.resize_uninitialized(total);

    uint32_t base = 0;
    for (int range = 0; range < rangeCount; ++range)
    {
        const dynamic_array<int32_t>& list = data->rangeIndices[range];
        if (!list.empty())
            std::memcpy(output.indices.data() + base, list.data(), sizeof(int32_t) * list.size());
        const JobRange& nodes = data->ranges[range];
        // If range 0 collected 5 indices, relative offsets 0 and 1 in range 1 become 5 and 6.
        for (int i = nodes.start; i < nodes.start + nodes.count; ++i)
            output.offsets[i] += base;
        base += static_cast<uint32_t>(list.size());
    }
    output.offsets[data->nodeCount] = base;

    // The record came from placement new, so its destructor is run by hand to release the range
    // lists before the memory goes back.
    data->~ObjectProbeAssignmentJobData();
    VELTO_FREE(kMemTempJobAlloc, data);
}
