/*
 * Makes the four statistics markers on the first call and returns the same set of pointers from
 * then on.
 */
#include "Runtime/Profiler/ProfilerStatsMarkers.h"

namespace
{
ProfilerStatsMarkers MakeProfilerStatsMarkers()
{
    static ProfilerMarkerInfo s_FrameTime(nullptr, kProfilerCategoryFrame, "FrameTime", 0);
    static ProfilerMarkerInfo s_CollectGlobalStats(nullptr, kProfilerCategoryProfiler, "Profiler.CollectGlobalStats", 0);
    static ProfilerMarkerInfo s_CollectAudioStats(nullptr, kProfilerCategoryProfiler, "Profiler.CollectAudioStats", 0);
    static ProfilerMarkerInfo s_CollectGPUSamples(nullptr, kProfilerCategoryProfiler, "CollectGPUSamples", 0);
    return {s_FrameTime.GetMarker(), s_CollectGlobalStats.GetMarker(), s_CollectAudioStats.GetMarker(), s_CollectGPUSamples.GetMarker()};
}
} // namespace

const ProfilerStatsMarkers& GetProfilerStatsMarkers()
{
    // Static initialisation runs once even when several threads make the first call, so no second
    // set of markers gets these names.
    static const ProfilerStatsMarkers s_Markers = MakeProfilerStatsMarkers();
    return s_Markers;
}
