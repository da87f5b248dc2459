#pragma once

#include "Runtime/Profiler/ProfilerMarker.h"

// The markers of the profiler's statistics collection: "FrameTime" (frame
// category) and "Profiler.CollectGlobalStats", "Profiler.CollectAudioStats"
// and "CollectGPUSamples" (profiler category). Made on first use; start-up
// makes them all so that plug-ins listening for markers hear of them early.
struct ProfilerStatsMarkers
{
    const ProfilerMarkerDesc* frameTime;
    const ProfilerMarkerDesc* collectGlobalStats;
    const ProfilerMarkerDesc* collectAudioStats;
    const ProfilerMarkerDesc* collectGPUSamples;
};
const ProfilerStatsMarkers& GetProfilerStatsMarkers();
