/*
 * Narrows the reflection probe tables down to the probes of the wanted scenes, culls those against
 * the camera planes in jobs, and builds records from the result. Probes travel between the steps
 * as table indices, and table access in each step happens under the tables' mutex. The mutex is
 * released between steps, so later steps check each index against the current table sizes. Records
 * must be built after the culling fence is done, since the combine step writes the final visible
 * count.
 */
#include "Runtime/Camera/Culling/ReflectionProbeCulling.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Jobs/Jobs.h"

namespace
{
// The culling plane in the frame of a probe whose matrix has the rotation
// columns c0, c1, c2 and the translation t, where the probe's box turns about
// t: n' = (n.c0, n.c1, n.c2), scaled to unit length, and d' = d + n.t - n'.t.
Plane ReflectionProbeCullingLocalPlane(const Plane& plane, const Matrix4x4f& matrix)
{
    // A box point p lies in the world at t + R(p - t); putting that into the plane equation gives
    // n' and d'. For a quarter turn about Z with c0 = (0,1,0), c1 = (-1,0,0), t = (3,0,0), the
    // plane n = (1,0,0), d = -4 becomes n' = (0,-1,0), d' = -4 + 3 - 0 = -1.
    const Vector3f& n = plane.normal;
    const Vector3f local(Dot(n, matrix.GetAxisX()), Dot(n, matrix.GetAxisY()), Dot(n, matrix.GetAxisZ()));
    const Vector3f t = matrix.GetPosition();
    // Normal and distance are scaled by the same factor, which leaves the plane where it is when
    // the matrix columns are not of unit length.
    const float s = 1.0f / Magnitude(local);
    return Plane{local * s, s * (plane.d + Dot(n, t) - Dot(local, t))};
}
} // namespace

void CollectReflectionProbesInScenes(ReflectionProbeTables& tables, uint64_t sceneMask, dynamic_array<int32_t>& probeIndices)
{
    probeIndices.clear();
    Mutex::AutoUnlock lock(tables.mutex);
    for (size_t i = 0; i < tables.data.size(); ++i)
    {
        if ((tables.data[i].sceneHandle & sceneMask) != 0)
            probeIndices.push_back(static_cast<int32_t>(i));
    }
}

// The jobs keep the pointers they are given, so parameters, tables and all three arrays or
// counters must outlive the fence. visibleIndices needs room for count entries, because each range
// writes its survivors at its own start. The visible count is zeroed first, so it is right even
// when nothing is scheduled.
void ScheduleReflectionProbeCulling(JobFence& fence, const CullingParameters& parameters, ReflectionProbeTables& tables,
                                    const int32_t* probeIndices, int32_t count, int32_t* visibleIndices, int32_t* visibleCount)
{
    *visibleCount = 0;
    if (count <= 0)
        return;
    void* memory = VELTO_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(ReflectionProbeCullingJobData), alignof(ReflectionProbeCullingJobData));
    ReflectionProbeCullingJobData* data = new (memory) ReflectionProbeCullingJobData();
    data->parameters = &parameters;
    data->tables = &tables;
    data->probeIndices = probeIndices;
    data->visibleIndices = visibleIndices;
    data->visibleCount = visibleCount;
    SplitIntoJobRanges(data->ranges, count, kReflectionProbeCullingMinimumPerJob);
    std::memset(data->rangeCounts, 0, sizeof(data->rangeCounts));
    ScheduleJobForEach(fence, CullReflectionProbesJob, data, data->ranges, CombineReflectionProbeCullingJob);
}

void CullReflectionProbesJob(void* userData, unsigned rangeIndex)
{
    ReflectionProbeCullingJobData& data = *static_cast<ReflectionProbeCullingJobData*>(userData);
    const JobRange& range = data.ranges[rangeIndex];
    const CullingParameters& parameters = *data.parameters;
    const int planeCount = std::clamp(parameters.cullingPlaneCount, 0, kMaxCullingPlanes);
    Plane* localPlanes = data.localPlanes[rangeIndex];
    // A range never has more survivors than probes, so it stays inside its own slice of the shared
    // array and needs no counter in common with other ranges.
    int32_t* out = data.visibleIndices + range.start;
    int32_t survivors = 0;

    ReflectionProbeTables& tables = *data.tables;
    Mutex::AutoUnlock lock(tables.mutex);
    // The smaller size makes an accepted index valid in both arrays.
    const size_t tableCount = std::min(tables.data.size(), tables.bounds.size());
    for (int i = range.start; i < range.start + range.count; ++i)
    {
        const int32_t probe = data.probeIndices[i];
        if (probe < 0 || static_cast<size_t>(probe) >= tableCount)
            continue;
        const Matrix4x4f& matrix = tables.data[probe].probeMatrix;
        // The planes are turned again for each probe because each has its own matrix; the range's
        // scratch array is simply overwritten.
        for (int plane = 0; plane < planeCount; ++plane)
            localPlanes[plane] = ReflectionProbeCullingLocalPlane(parameters.cullingPlanes[plane], matrix);
        if (IntersectAABBPlanes(tables.bounds[probe], localPlanes, planeCount))
            out[survivors++] = probe;
    }
    data.rangeCounts[rangeIndex] = survivors;
}

void CombineReflectionProbeCullingJob(void* userData)
{
    ReflectionProbeCullingJobData* data = static_cast<ReflectionProbeCullingJobData*>(userData);
    int32_t* indices = data->visibleIndices;
    int32_t total = 0;
    for (int range = 0; range < data->ranges[0].totalJobCount; ++range)
    {
        const int32_t count = data->rangeCounts[range];
        const int32_t start = data->ranges[range].start;
        // Going front to back, total never passes start, so no unread survivor is overwritten.
        // Ranges starting at 0, 4 and 8 with 2, 3 and 1 survivors move 4..6 to 2..4 and 8 to 5,
        // for a total of 6. Source and target can overlap, as at 4 here, hence memmove.
        if (start != total && count > 0)
            std::memmove(indices + total, indices + start, sizeof(int32_t) * static_cast<size_t>(count));
        total += count;
    }
    *data->visibleCount = total;
    data->~ReflectionProbeCullingJobData();
    VELTO_FREE(kMemTempJobAlloc, data);
}

// Keeps culled probes too, in probeIndices order, and marks each with a visible flag. Table data
// is copied under the mutex, so the records do not point into the tables.
void BuildVisibleReflectionProbes(dynamic_array<VisibleReflectionProbe>& visibleProbes, ReflectionProbeTables& tables,
                                  const int32_t* probeIndices, int32_t count, const int32_t* visibleIndices, int32_t visibleCount)
{
    Mutex::AutoUnlock lock(tables.mutex);
    visibleProbes.clear();
    if (count <= 0)
        return;
    visibleProbes.reserve(static_cast<size_t>(count));
    const size_t tableCount = std::min(tables.data.size(), tables.bounds.size());
    // One byte per table slot turns the visible list into a direct lookup, instead of a search for
    // each candidate.
    dynamic_array<uint8_t> visible(tableCount, uint8_t(0), kMemTempAlloc);
    for (int32_t i = 0; i < visibleCount; ++i)
    {
        const int32_t probe = visibleIndices[i];
        if (probe >= 0 && static_cast<size_t>(probe) < tableCount)
            visible[probe] = 1;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t probe = probeIndices[i];
        if (probe < 0 || static_cast<size_t>(probe) >= tableCount)
            continue;
        VisibleReflectionProbe& record = visibleProbes.emplace_back();
        record.data = tables.data[probe];
        record.bounds = tables.bounds[probe];
        record.tableIndex = probe;
        record.visible = visible[probe];
    }
}

void BuildVisibleReflectionProbesJob(void* userData)
{
    const BuildVisibleReflectionProbesJobData& data = *static_cast<const BuildVisibleReflectionProbesJobData*>(userData);
    // The visible count is read through its pointer only now, when the job runs, so it picks up
    // what the combine step stored after this job's record was filled.
    BuildVisibleReflectionProbes(*data.visibleProbes, *data.tables, data.probeIndices, data.count, data.visibleIndices, *data.visibleCount);
}

ReflectionProbeTables::ReflectionProbeTables()
{
    const float infinity = std::numeric_limits<float>::infinity();
    const float entry[kReflectionProbeEntryValueCount] = {0.0f, 0.0f, 0.0f, infinity, infinity, infinity, 0.0f, 1.0f,
                                                          1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    // Both slots get the same values, the second one starting kReflectionProbeEntryValueCount
    // floats after the first.
    for (int slot = 0; slot < 2; ++slot)
        for (int i = 0; i < kReflectionProbeEntryValueCount; ++i)
            defaultReflection[slot * kReflectionProbeEntryValueCount + i] = entry[i];
    // Set after the loops so that this zero is not overwritten by them.
    defaultReflection[kReflectionProbeDataValueCount - 1] = 0.0f;
}
