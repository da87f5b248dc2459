/*
 * Runs marker creation and event delivery against concurrent changes to their listeners. The first
 * test registers listeners while threads make markers, and each Tally then has to hold every
 * marker once. The second emits events while another thread links and unlinks records on the same
 * chain. Both join their threads before checking totals, and clean up the core before the locals
 * its listeners point to go away.
 */
#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Profiler/Profiler.h"

namespace
{
constexpr int kThreads = 4;
constexpr int kMarkersPerThread = 1000;

// Counts, per marker made by this test, how often a listener heard of it,
// and checks that each thread's markers arrive in the order it made them.
struct Tally
{
    explicit Tally(int runNumber) : run(runNumber) {}
    int run;
    std::mutex mutex;
    std::map<const ProfilerMarkerDesc*, int> counts;
    int nextIndex[kThreads] = {};
    int outOfOrder = 0;
};

// Markers live for the whole process; the run number keeps a repeated test
// apart from the markers of its earlier runs.
int s_Run = 0;

void CountMarker(void* userData, const ProfilerMarkerDesc* marker)
{
    Tally* tally = static_cast<Tally*>(userData);
    int run = 0, thread = 0, index = 0;
    // Every marker in the process is replayed, so other names and earlier runs are dropped here.
    // The run check also keeps thread within nextIndex, because names of this run use thread
    // numbers 0 to 3.
    if (std::sscanf(marker->name, "Stress.%d.%d.%d", &run, &thread, &index) != 3 || run != tally->run)
        return;
    std::lock_guard<std::mutex> lock(tally->mutex);
    ++tally->counts[marker];
    // After index 5 the next expected is 6: a 7 passes, while a following 3 counts as out of
    // order. Gaps are left to the check on the number of markers.
    if (index < tally->nextIndex[thread])
        ++tally->outOfOrder;
    tally->nextIndex[thread] = index + 1;
}

TEST(ProfilerStressTest, MarkersMadeOnSeveralThreadsReachEveryListenerExactlyOnce)
{
    InitializeProfilerCore();
    ProfilerCore* core = GetProfilerCorePtr();
    ASSERT_NE(nullptr, core);

    const int run = ++s_Run;
    Tally early(run);
    ASSERT_TRUE(core->AddMarkerCreatedCallback(&CountMarker, &early));

    // Sized before the threads start, so each thread appends to its own inner vector and needs no
    // lock.
    std::vector<std::vector<std::unique_ptr<ProfilerMarkerInfo>>> made(kThreads);
    std::atomic<int> started{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [run, t, &made, &started]
            {
                started.fetch_add(1);
                char name[64];
                for (int i = 0; i < kMarkersPerThread; ++i)
                {
                    std::snprintf(name, sizeof(name), "Stress.%d.%d.%d", run, t, i);
                    made[t].push_back(std::make_unique<ProfilerMarkerInfo>(nullptr, kProfilerCategoryThreads, name, 0));
                }
            });
    }
    // Registered while the threads are making markers: each hears of every
    // marker either in its first walk or when the marker is made, never both.
    while (started.load() < kThreads)
        std::this_thread::yield();
    constexpr int kLateListeners = 16;
    std::vector<std::unique_ptr<Tally>> late;
    for (int i = 0; i < kLateListeners; ++i)
    {
        late.push_back(std::make_unique<Tally>(run));
        ASSERT_TRUE(core->AddMarkerCreatedCallback(&CountMarker, late.back().get()));
        std::this_thread::yield();
    }
    for (std::thread& thread : threads)
        thread.join();

    std::vector<Tally*> tallies{&early};
    for (const auto& tally : late)
        tallies.push_back(tally.get());
    for (Tally* tally : tallies)
    {
        // The map holds one entry per distinct marker, 4 * 1000 = 4000. A repeated delivery raises
        // an entry's count and not the size, hence the separate count check.
        EXPECT_EQ(size_t(kThreads * kMarkersPerThread), tally->counts.size());
        int wrongCounts = 0;
        for (const auto& entry : tally->counts)
            wrongCounts += entry.second != 1 ? 1 : 0;
        EXPECT_EQ(0, wrongCounts);
        EXPECT_EQ(0, tally->outOfOrder);
    }
    for (const auto& markers : made)
        for (const auto& info : markers)
            EXPECT_EQ(1, early.counts[info->GetMarker()]);
    // Drops the listeners while the tallies they point to still exist.
    CleanupProfilerCore();
}

struct Counter
{
    std::atomic<uint64_t> calls{0};
};

void CountEvent(const ProfilerMarkerDesc*, uint16_t, uint16_t, const ProfilerMarkerData*, void* userData)
{
    static_cast<Counter*>(userData)->calls.fetch_add(1, std::memory_order_relaxed);
}

TEST(ProfilerStressTest, EventsWhileRecordsAreLinkedAndUnlinked)
{
    InitializeProfilerCore();
    ProfilerCore* core = GetProfilerCorePtr();
    ASSERT_NE(nullptr, core);
    ProfilerMarkerInfo info(nullptr, kProfilerCategoryThreads, "Stress.Events", 0);
    const ProfilerMarkerDesc* marker = info.GetMarker();

    // One record stays linked throughout and must hear every event; the
    // others come and go, and stay allocated until no event can reach them.
    Counter steady;
    // The null next is only a placeholder; linking the record sets it.
    ProfilerMarkerEventRecord steadyRecord{&CountEvent, &steady, nullptr};
    core->AddMarkerEventRecord(marker, &steadyRecord);

    constexpr int kEmitters = 3;
    constexpr int kEventsPerEmitter = 20000;
    constexpr int kChurnRecords = 8;
    Counter churn;
    // The vector is never resized, so the addresses on the chain stay valid, and the same records
    // can be linked again on each pass.
    std::vector<ProfilerMarkerEventRecord> churnRecords(kChurnRecords, ProfilerMarkerEventRecord{&CountEvent, &churn, nullptr});

    std::atomic<bool> stop{false};
    std::thread churner(
        [&]
        {
            while (!stop.load())
            {
                for (ProfilerMarkerEventRecord& record : churnRecords)
                    core->AddMarkerEventRecord(marker, &record);
                // Only this thread unlinks these records, so each must still be found, whatever
                // the emitters are doing.
                for (ProfilerMarkerEventRecord& record : churnRecords)
                    EXPECT_TRUE(core->RemoveMarkerEventRecord(marker, &record));
            }
        });
    std::vector<std::thread> emitters;
    for (int e = 0; e < kEmitters; ++e)
    {
        emitters.emplace_back(
            [marker]
            {
                for (int i = 0; i < kEventsPerEmitter; ++i)
                {
                    ProfilerBeginSample(marker);
                    ProfilerEndSample(marker);
                }
            });
    }
    for (std::thread& emitter : emitters)
        emitter.join();
    // The flag is read only between passes, so the churner ends with its eight records unlinked.
    stop = true;
    churner.join();

    // 3 emitters * 20000 rounds * 2 events = 120000 calls, whatever was linked beside the steady
    // record.
    EXPECT_EQ(uint64_t(kEmitters) * kEventsPerEmitter * 2, steady.calls.load());
    // An event copies each linked record at most once, which bounds the calls at 120000 * 8 =
    // 960000. The real number depends on timing and may be far lower.
    EXPECT_LE(churn.calls.load(), uint64_t(kEmitters) * kEventsPerEmitter * 2 * kChurnRecords);
    EXPECT_TRUE(core->RemoveMarkerEventRecord(marker, &steadyRecord));
    // The steady record was the last one left, so unlinking it must empty the chain. The marker
    // outlives this test and must not keep pointers to its locals.
    EXPECT_EQ(nullptr, marker->eventChain.load());
    CleanupProfilerCore();
}
} // namespace
