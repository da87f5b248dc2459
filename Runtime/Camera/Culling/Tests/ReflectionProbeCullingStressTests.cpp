/*
 * Rebuilds the reflection probe tables on the main thread while the culling and record-building
 * jobs read them. Each rebuild writes one generation number into both the data and the bounds of
 * every entry, so a record put together from two rebuilds gives itself away. Each round collects
 * indices, schedules the two jobs in a chain, rebuilds four times, and only then waits and checks.
 */
#include <gtest/gtest.h>

#include "Runtime/Camera/Culling/ReflectionProbeCulling.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"

namespace
{
// The manager's rebuild on the main thread: under the tables' mutex, every
// entry of one generation (its importance and its box height both say which).
void RebuildProbeTablesForStress(ReflectionProbeTables& tables, int generation, size_t count)
{
    Mutex::AutoUnlock lock(tables.mutex);
    // Both arrays get the same length, so an index that is valid in one is valid in the other.
    tables.data.resize_initialized(count);
    tables.bounds.resize_initialized(count);
    for (size_t i = 0; i < count; ++i)
    {
        tables.data[i].importance = generation;
        tables.data[i].sceneHandle = 1;
        tables.bounds[i] = AABB(Vector3f(static_cast<float>(i % 40) - 20.0f, 0, 10), Vector3f(1, static_cast<float>(generation), 1));
    }
}

TEST(ReflectionProbeCullingStressTest, TablesRebuiltWhileJobsReadThemStayConsistent)
{
    CreateJobQueues(3);
    ReflectionProbeTables tables;
    CullingParameters parameters;
    const float c = 0.70710678f;
    parameters.cullingPlanes[0] = Plane{Vector3f(c, 0, c), 0.0f};
    parameters.cullingPlanes[1] = Plane{Vector3f(-c, 0, c), 0.0f};
    parameters.cullingPlaneCount = 2;
    // Fills the tables before the first round, which would otherwise collect nothing.
    RebuildProbeTablesForStress(tables, 1, 400);

    for (int round = 0; round < 60; ++round)
    {
        dynamic_array<int32_t> collected(kMemDynamicArray);
        CollectReflectionProbesInScenes(tables, 1, collected);
        // Room for every collected probe, in case all of them are visible.
        dynamic_array<int32_t> visible(collected.size(), kMemDynamicArray);
        int32_t visibleCount = 0;
        dynamic_array<VisibleReflectionProbe> records(kMemTempJobAlloc);
        JobFence cullFence;
        ScheduleReflectionProbeCulling(cullFence, parameters, tables, collected.data(), static_cast<int32_t>(collected.size()),
                                       visible.data(), &visibleCount);
        // The job data holds addresses of this round's locals, among them visibleCount, which is
        // filled in by the cull. So the build depends on the cull's fence, and both fences are
        // waited on before the round ends.
        BuildVisibleReflectionProbesJobData build{&records, &tables, collected.data(), static_cast<int32_t>(collected.size()),
                                                  visible.data(), &visibleCount};
        JobFence buildFence;
        ScheduleJobDepends(buildFence, BuildVisibleReflectionProbesJob, &build, cullFence);

        // Rebuilt meanwhile, sometimes smaller than what was collected.
        for (int rebuild = 0; rebuild < 4; ++rebuild)
            RebuildProbeTablesForStress(tables, round * 4 + rebuild + 2, rebuild % 2 == 0 ? 150 : 400);

        SyncFence(buildFence);
        SyncFence(cullFence);
        ASSERT_LE(visibleCount, static_cast<int32_t>(collected.size()));
        // Fewer records than collected probes is fine, because indices past the current tables are
        // skipped.
        ASSERT_LE(records.size(), collected.size());
        for (const VisibleReflectionProbe& record : records)
            ASSERT_EQ(static_cast<float>(record.data.importance), record.bounds.m_Extent.y) << "a record mixes two rebuilds";
    }
    ShutdownJobQueues();
    DestroyJobQueues();
}
} // namespace
