/*
 * Checks the names and categories of the statistics markers and their delivery to a listener. The
 * markers are made before the listener registers, so it can hear of them only through the replay
 * inside AddMarkerCreatedCallback.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Profiler/ProfilerStatsMarkers.h"

namespace
{
void RecordStatsMarker(void* heard, const ProfilerMarkerDesc* marker)
{
    static_cast<std::vector<const ProfilerMarkerDesc*>*>(heard)->push_back(marker);
}

TEST(ProfilerStatsMarkers, AListenerHearsEachStatisticsMarkerOnceBeforeItsRegistrationReturns)
{
    const ProfilerStatsMarkers& markers = GetProfilerStatsMarkers();
    EXPECT_EQ(&markers, &GetProfilerStatsMarkers());
    EXPECT_STREQ(markers.frameTime->name, "FrameTime");
    // The literal pins the numeric id of the frame category, so renumbering the enum fails here.
    EXPECT_EQ(markers.frameTime->categoryId, 22);
    struct Expected
    {
        const ProfilerMarkerDesc* marker;
        const char* name;
    };
    const Expected profilerCategory[] = {{markers.collectGlobalStats, "Profiler.CollectGlobalStats"},
                                         {markers.collectAudioStats, "Profiler.CollectAudioStats"},
                                         {markers.collectGPUSamples, "CollectGPUSamples"}};
    for (const Expected& expected : profilerCategory)
    {
        EXPECT_STREQ(expected.marker->name, expected.name);
        EXPECT_EQ(expected.marker->categoryId, kProfilerCategoryProfiler);
    }

    InitializeProfilerCore();
    std::vector<const ProfilerMarkerDesc*> heard;
    ASSERT_TRUE(GetProfilerCorePtr()->AddMarkerCreatedCallback(&RecordStatsMarker, &heard));
    // A count of 0 would mean the replay skipped a marker, 2 that it was delivered twice. Other
    // markers in the process may also be in the list, so its size is not checked.
    for (const ProfilerMarkerDesc* marker : {markers.frameTime, markers.collectGlobalStats, markers.collectAudioStats, markers.collectGPUSamples})
        EXPECT_EQ(std::count(heard.begin(), heard.end(), marker), 1) << marker->name;
    CleanupProfilerCore();
}
} // namespace
