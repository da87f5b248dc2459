#pragma once

#include <cstdint>

#include "Runtime/Camera/Culling/CullingParameters.h"
#include "Runtime/Camera/Culling/ReflectionProbeTables.h"
#include "Runtime/Camera/Culling/VisibleReflectionProbe.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Jobs/JobRanges.h"
#include "Runtime/Utilities/dynamic_array.h"

// The reflection probes a camera sees: each probe's box, oriented by its
// matrix, against the culling planes, in jobs of at least
// kReflectionProbeCullingMinimumPerJob probes that read the probe tables
// with their mutex held (the manager rebuilds them under it on the main
// thread). Then the cull's visible-probe records are built from the result.
//
// A probe index that no longer names a table entry (the tables were rebuilt
// smaller meanwhile) is skipped by both steps.

constexpr int kReflectionProbeCullingMinimumPerJob = 16;

// In table order, the indices of the probes whose scene handle shares a bit
// with the scene mask. Main thread.
void CollectReflectionProbesInScenes(ReflectionProbeTables& tables, uint64_t sceneMask, dynamic_array<int32_t>& probeIndices);

// One culling's job record ("TempJobAlloc"), freed by its combine step.
struct ReflectionProbeCullingJobData
{
    const CullingParameters* parameters;
    ReflectionProbeTables* tables;
    const int32_t* probeIndices;
    JobRange ranges[kMaxJobRanges];
    // Each range's planes brought into the probe's frame.
    Plane localPlanes[kMaxJobRanges][kMaxCullingPlanes];
    int32_t* visibleIndices;
    int32_t* visibleCount;
    int32_t rangeCounts[kMaxJobRanges];
};

// Culls count probes of the tables (their indices in probeIndices) against
// the parameters' planes; the survivors' indices go to visibleIndices (room
// for count) in input order and their number to visibleCount, valid once
// the fence is synced. With count 0 nothing is scheduled and the count is 0.
// Everything handed in must stay until the fence is synced.
void ScheduleReflectionProbeCulling(JobFence& fence, const CullingParameters& parameters, ReflectionProbeTables& tables,
                                    const int32_t* probeIndices, int32_t count, int32_t* visibleIndices, int32_t* visibleCount);

// One range of probes, with the tables' mutex held throughout.
void CullReflectionProbesJob(void* data, unsigned rangeIndex);
// After every range: each range's survivors behind those of the ranges before
// it, the total stored, the record freed.
void CombineReflectionProbeCullingJob(void* data);

// A record for every collected probe, in order, with the visible flag of the
// ones among the visible indices; the tables' mutex held.
void BuildVisibleReflectionProbes(dynamic_array<VisibleReflectionProbe>& visibleProbes, ReflectionProbeTables& tables,
                                  const int32_t* probeIndices, int32_t count, const int32_t* visibleIndices, int32_t visibleCount);

// BuildVisibleReflectionProbes as a job, to run after the culling's fence.
struct BuildVisibleReflectionProbesJobData
{
    dynamic_array<VisibleReflectionProbe>* visibleProbes;
    ReflectionProbeTables* tables;
    const int32_t* probeIndices;
    int32_t count;
    const int32_t* visibleIndices;
    // Read when the job runs.
    const int32_t* visibleCount;
};
void BuildVisibleReflectionProbesJob(void* data);
