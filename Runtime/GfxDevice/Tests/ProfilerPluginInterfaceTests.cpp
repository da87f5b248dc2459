/*
 * Checks the profiler callback table that plug-ins obtain from the interface registry: listeners
 * for categories, markers, marker events, frames and threads. The fixture builds the profiler core
 * and the plug-in interface for each test and takes them down in reverse order. Listeners append
 * lines to one shared log, each starting with the number passed as user data, so a test can tell
 * who heard what and in which order. Return values follow one pattern: 0 for success and -1 for
 * refusal.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Allocator/MemoryInternal.h"
#include "Runtime/GfxDevice/ProfilerPluginInterface.h"
#include "Runtime/Profiler/Profiler.h"

namespace
{
const ProfilerMarkerDesc* s_PluginMarkerA;
const ProfilerMarkerDesc* s_PluginMarkerB;
// Each info receives the address of the pointer through which the tests later reach its marker.
ProfilerMarkerInfo s_PluginMarkerAInfo(&s_PluginMarkerA, kProfilerCategoryPlugins, "ProfilerPluginTests.A", 0);
ProfilerMarkerInfo s_PluginMarkerBInfo(&s_PluginMarkerB, kProfilerCategoryPlugins, "ProfilerPluginTests.B", 0);

std::vector<std::string> s_ProfilerPluginLog;

void LogPluginCategory(const VeltoProfilerCategoryDesc* category, void* userData)
{
    s_ProfilerPluginLog.push_back(std::to_string(reinterpret_cast<uintptr_t>(userData)) + ":" + std::to_string(category->id) + ":" +
                                  category->name);
}
void LogPluginMarker(const ProfilerMarkerDesc* marker, void* userData)
{
    s_ProfilerPluginLog.push_back(std::to_string(reinterpret_cast<uintptr_t>(userData)) + ":" + marker->name);
}
void LogPluginMarkerEvent(const ProfilerMarkerDesc* marker, uint16_t eventType, uint16_t, const ProfilerMarkerData*, void* userData)
{
    s_ProfilerPluginLog.push_back(std::to_string(reinterpret_cast<uintptr_t>(userData)) + ":" + marker->name + ":" +
                                  std::to_string(eventType));
}
// Packs a small number into the user data pointer. It is never dereferenced, only turned back into
// a number for the log.
void* PluginUserData(uintptr_t value)
{
    return reinterpret_cast<void*>(value);
}

class ProfilerPluginInterface : public testing::Test
{
protected:
    void SetUp() override
    {
        InitializeProfilerCore();
        CreateProfilerPluginInterface();
        // The lookup comes after CreateProfilerPluginInterface, and the log is cleared last so
        // that lines from an earlier test do not count.
        m_Table = static_cast<IVeltoProfilerCallbacks*>(GetPluginInterfaceRegistry()->FindInterface(&kVeltoProfilerCallbacksInterfaceGUID));
        ASSERT_NE(m_Table, nullptr);
        s_ProfilerPluginLog.clear();
    }
    void TearDown() override
    {
        DestroyProfilerPluginInterface();
        CleanupProfilerCore();
    }

    // Counts the lines that begin with the prefix. Callers include the colon, so "1:" does not
    // also match a line from listener 10.
    size_t CountLogged(const std::string& prefix) const
    {
        size_t count = 0;
        for (const std::string& line : s_ProfilerPluginLog)
            count += line.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
        return count;
    }

    IVeltoProfilerCallbacks* m_Table = nullptr;
};

TEST_F(ProfilerPluginInterface, FourCategorySlotsAndAFreedSlotIsTakenAgain)
{
    for (uintptr_t i = 1; i <= 4; ++i)
        EXPECT_EQ(m_Table->AddCategoryCreatedListener(&LogPluginCategory, PluginUserData(i)), 0);
    // All four slots are taken, so the fifth listener is refused and, as checked below, is told of
    // no category.
    EXPECT_EQ(m_Table->AddCategoryCreatedListener(&LogPluginCategory, PluginUserData(5)), -1);
    for (uintptr_t i = 1; i <= 4; ++i)
        EXPECT_EQ(CountLogged(std::to_string(i) + ":"), size_t(kProfilerCategoryCount)) << "each listener hears every category";
    EXPECT_EQ(CountLogged("5:"), 0u);
    // Listener 1 was added first and heard the whole list before listener 2 was added. Its lines
    // therefore fill the start of the log, and entry 26 is category 26.
    EXPECT_EQ(s_ProfilerPluginLog[26], "1:26:" + std::string(GetProfilerCategory(26).name));

    // A category listener is matched by callback and user data together. Number 5 was never added,
    // so removing it fails; removing 2 frees a slot, which 5 then takes, hearing the full list.
    // That leaves no room for 6.
    EXPECT_EQ(m_Table->RemoveCategoryCreatedListener(&LogPluginCategory, PluginUserData(5)), -1);
    EXPECT_EQ(m_Table->RemoveCategoryCreatedListener(&LogPluginCategory, PluginUserData(2)), 0);
    EXPECT_EQ(m_Table->AddCategoryCreatedListener(&LogPluginCategory, PluginUserData(5)), 0);
    EXPECT_EQ(CountLogged("5:"), size_t(kProfilerCategoryCount));
    EXPECT_EQ(m_Table->AddCategoryCreatedListener(&LogPluginCategory, PluginUserData(6)), -1);
}

TEST_F(ProfilerPluginInterface, FourMarkerCallbacksAndRemovingAnUnknownOneSucceeds)
{
    for (uintptr_t i = 1; i <= 4; ++i)
        EXPECT_EQ(m_Table->AddMarkerCreatedListener(&LogPluginMarker, PluginUserData(i)), 0);
    EXPECT_EQ(m_Table->AddMarkerCreatedListener(&LogPluginMarker, PluginUserData(5)), -1);
    EXPECT_GE(CountLogged("1:"), 2u) << "existing markers are told at once";
    // Unlike the category call, removing a marker listener that was never added reports success.
    EXPECT_EQ(m_Table->RemoveMarkerCreatedListener(&LogPluginMarker, PluginUserData(9)), 0);
    EXPECT_EQ(m_Table->RemoveMarkerCreatedListener(&LogPluginMarker, PluginUserData(3)), 0);

    s_ProfilerPluginLog.clear();
    const ProfilerMarkerDesc* fresh = nullptr;
    // Constructing the info while listeners are present announces the marker at once. Listener 3
    // has been removed, so 1, 2 and 4 are called, in the order they were added.
    ProfilerMarkerInfo freshInfo(&fresh, kProfilerCategoryPlugins, "ProfilerPluginTests.Fresh", 0);
    EXPECT_EQ(s_ProfilerPluginLog,
              (std::vector<std::string>{"1:ProfilerPluginTests.Fresh", "2:ProfilerPluginTests.Fresh", "4:ProfilerPluginTests.Fresh"}));
}

TEST_F(ProfilerPluginInterface, AMarkerCallbackHearsEachOfThreeExistingMarkersOnceBeforeItsRegistrationReturns)
{
    const ProfilerMarkerDesc* made[3] = {};
    // These markers exist before the listener does, so it can learn of them only from the replay
    // made during its registration.
    ProfilerMarkerInfo first(&made[0], kProfilerCategoryPlugins, "ProfilerPluginTests.Three.0", 0);
    ProfilerMarkerInfo second(&made[1], kProfilerCategoryPlugins, "ProfilerPluginTests.Three.1", 0);
    ProfilerMarkerInfo third(&made[2], kProfilerCategoryPlugins, "ProfilerPluginTests.Three.2", 0);
    ASSERT_EQ(m_Table->AddMarkerCreatedListener(&LogPluginMarker, PluginUserData(1)), 0);
    // The process holds other markers too: only the three made here count.
    EXPECT_EQ(CountLogged("1:ProfilerPluginTests.Three."), 3u);
    // A total of three could hide one marker told twice and another missed, so each is counted by
    // itself.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(CountLogged("1:ProfilerPluginTests.Three." + std::to_string(i)), 1u) << i;
    EXPECT_EQ(m_Table->RemoveMarkerCreatedListener(&LogPluginMarker, PluginUserData(1)), 0);
}

TEST_F(ProfilerPluginInterface, MarkerEventsAndRemovalFromEveryMarker)
{
    // Marker A has no listener yet, so there is nothing to remove and the answer is -1.
    EXPECT_EQ(m_Table->RemoveMarkerEventListener(s_PluginMarkerA, &LogPluginMarkerEvent, nullptr), -1);
    EXPECT_EQ(m_Table->AddMarkerEventListener(s_PluginMarkerA, &LogPluginMarkerEvent, PluginUserData(1)), 0);
    EXPECT_EQ(m_Table->AddMarkerEventListener(s_PluginMarkerB, &LogPluginMarkerEvent, PluginUserData(2)), 0);
    EXPECT_EQ(m_Table->AddMarkerEventListener(s_PluginMarkerA, &LogPluginMarkerEvent, PluginUserData(3)), 0);
    ProfilerBeginSample(s_PluginMarkerA);
    ProfilerEndSample(s_PluginMarkerB);
    // Listeners on one marker are called newest first: 3, added last, comes before 1. The final
    // number is the event type, 0 for a begin and 1 for an end. The end on B is delivered although
    // no begin came before it.
    EXPECT_EQ(s_ProfilerPluginLog, (std::vector<std::string>{"3:ProfilerPluginTests.A:0", "1:ProfilerPluginTests.A:0",
                                                             "2:ProfilerPluginTests.B:1"}));

    // With a marker: only its first matching entry; user data matched when given.
    EXPECT_EQ(m_Table->RemoveMarkerEventListener(s_PluginMarkerB, &LogPluginMarkerEvent, PluginUserData(7)), -1);
    EXPECT_EQ(m_Table->RemoveMarkerEventListener(s_PluginMarkerA, &LogPluginMarkerEvent, PluginUserData(3)), 0);
    s_ProfilerPluginLog.clear();
    ProfilerBeginSample(s_PluginMarkerA);
    EXPECT_EQ(s_ProfilerPluginLog, (std::vector<std::string>{"1:ProfilerPluginTests.A:0"}));

    // Null marker, null user data: every registration of the callback.
    EXPECT_EQ(m_Table->RemoveMarkerEventListener(nullptr, &LogPluginMarkerEvent, nullptr), 0);
    s_ProfilerPluginLog.clear();
    ProfilerBeginSample(s_PluginMarkerA);
    ProfilerBeginSample(s_PluginMarkerB);
    EXPECT_TRUE(s_ProfilerPluginLog.empty());
    EXPECT_EQ(m_Table->RemoveMarkerEventListener(nullptr, &LogPluginMarkerEvent, nullptr), -1);
}

// An emitting thread may still hold a record when it is removed, so its memory is kept for a
// while. The test follows the allocation count of the profiler label to see when it is released.
TEST_F(ProfilerPluginInterface, ARemovedEventRecordIsFreedAtTheSecondFrameBoundary)
{
    ProfilerCore* core = GetProfilerCorePtr();
    EXPECT_EQ(m_Table->AddMarkerEventListener(s_PluginMarkerA, &LogPluginMarkerEvent, PluginUserData(1)), 0);
    // Null user data matches the record that was added with 1.
    EXPECT_EQ(m_Table->RemoveMarkerEventListener(s_PluginMarkerA, &LogPluginMarkerEvent, nullptr), 0);
    // Taken after the removal, so the count still includes the removed record.
    const int64_t afterRemoval = GetLabelAllocationCount(kMemProfiler);
    core->InvokeFrameCallbacks();
    EXPECT_EQ(GetLabelAllocationCount(kMemProfiler), afterRemoval) << "still valid after the first boundary";
    core->InvokeFrameCallbacks();
    EXPECT_EQ(GetLabelAllocationCount(kMemProfiler), afterRemoval - 1) << "freed at the second";
    // A third boundary must leave the count alone, which shows that the record is released once.
    core->InvokeFrameCallbacks();
    EXPECT_EQ(GetLabelAllocationCount(kMemProfiler), afterRemoval - 1);
}

int s_PluginFrames = 0;
void CountPluginFrame(void*)
{
    ++s_PluginFrames;
}
std::vector<std::string> s_PluginThreads;
void LogPluginThread(void*, const ThreadDescription& thread)
{
    s_PluginThreads.push_back(thread.name);
}

TEST_F(ProfilerPluginInterface, FrameAndThreadListenersAndTheAnswersWithoutACore)
{
    s_PluginFrames = 0;
    EXPECT_EQ(m_Table->AddFrameListener(&CountPluginFrame, nullptr), 0);
    GetProfilerCorePtr()->InvokeFrameCallbacks();
    // The listener leaves before the second round of frame callbacks, so the counter stops at 1.
    EXPECT_EQ(m_Table->RemoveFrameListener(&CountPluginFrame, nullptr), 0);
    GetProfilerCorePtr()->InvokeFrameCallbacks();
    EXPECT_EQ(s_PluginFrames, 1);

    // Thread listeners depend on the thread registry, not just on the profiler core. Once the
    // registry is destroyed, both adding and removing return -1.
    CreateThreadRegistry();
    s_PluginThreads.clear();
    EXPECT_EQ(m_Table->AddThreadCreatedListener(&LogPluginThread, nullptr), 0);
    EXPECT_FALSE(s_PluginThreads.empty()) << "listed threads are told at once";
    EXPECT_EQ(m_Table->RemoveThreadCreatedListener(&LogPluginThread, nullptr), 0);
    DestroyThreadRegistry();
    EXPECT_EQ(m_Table->AddThreadCreatedListener(&LogPluginThread, nullptr), -1);
    EXPECT_EQ(m_Table->RemoveThreadCreatedListener(&LogPluginThread, nullptr), -1);

    // Removes the core but leaves the plug-in interface, so the table can still be called.
    // TearDown cleans up the core again, so that call has to cope with there being none.
    CleanupProfilerCore();
    // With no core each of these calls must answer -1. That includes removing an unknown marker
    // listener, which returns 0 while a core exists.
    const int answers[] = {
        m_Table->AddCategoryCreatedListener(&LogPluginCategory, nullptr),
        m_Table->RemoveCategoryCreatedListener(&LogPluginCategory, nullptr),
        m_Table->AddMarkerCreatedListener(&LogPluginMarker, nullptr),
        m_Table->RemoveMarkerCreatedListener(&LogPluginMarker, nullptr),
        m_Table->AddMarkerEventListener(s_PluginMarkerA, &LogPluginMarkerEvent, nullptr),
        m_Table->RemoveMarkerEventListener(s_PluginMarkerA, &LogPluginMarkerEvent, nullptr),
        m_Table->AddFrameListener(&CountPluginFrame, nullptr),
        m_Table->RemoveFrameListener(&CountPluginFrame, nullptr),
    };
    for (int answer : answers)
        EXPECT_EQ(answer, -1);
}
} // namespace
