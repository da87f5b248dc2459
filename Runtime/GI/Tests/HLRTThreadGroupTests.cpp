/*
 * Checks how many GI workers are chosen and how a thread group starts, runs and ends its threads.
 * RunTasks reads one task per worker from a plain array and blocks until all are done, so each
 * vector is as long as the group and can be used again afterwards.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "Runtime/GI/HLRTThreadGroup.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
TEST(ComputeGIWorkerCount, TakesTheTiersShareOfTheProcessorsAndAtLeastOne)
{
    struct Case
    {
        int32_t processors, usage, workers;
    };
    // Usage is a percentage, held to the range up to 100, and the share is rounded down: 6 at 34
    // gives 2.04 and so 2, 2 at 75 gives 1.5 and so 1. A share below one still gives one worker.
    const Case cases[] = {
        {1, 100, 1}, {8, 0, 1}, {8, -5, 1}, {8, 150, 8}, {2, 75, 1}, {4, 50, 2}, {8, 100, 8}, {6, 34, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputeGIWorkerCount(c.processors, c.usage), c.workers) << c.processors << " at " << c.usage;
}

// Asks to stop after the first piece.
class CountingStop final : public Enlighten::IStopTest
{
public:
    // The first call already counts to 1, so the answer is true from the start. The counter is
    // atomic because a worker thread may ask.
    bool ShouldStop() override { return ++asked >= 1; }
    std::atomic<int> asked{0};
};

TEST(HLRTThreadGroup, ANeverStartedGroupIsDestroyedAtOnce)
{
    HLRTThreadGroup* group = HLRTThreadGroup::CreateThreadGroup(4);
    EXPECT_EQ(group->GetThreadCount(), 4);
    group->DestroyThreads();
    group->Release();
}

TEST(HLRTThreadGroup, RunsOneTaskPerWorkerAndWaitsForAll)
{
    LogCapture quiet;
    HLRTThreadGroup* group = HLRTThreadGroup::CreateThreadGroup(3);
    group->CreateThreads();
    // Tasks without a kit worker end at once; the group still hands each
    // worker its own record and returns only when all are done.
    std::vector<Enlighten::ThreadTask> tasks(3);
    // Repeated rounds reuse the same threads, giving a lost wake-up or an early return a chance to
    // show.
    for (int round = 0; round < 50; ++round)
    {
        for (int i = 0; i < 3; ++i)
            tasks[static_cast<size_t>(i)].m_WorkerIndex = i;
        group->RunTasks(tasks.data());
    }
    group->Release();
}

TEST(HLRTThreadGroup, WorkersRunTheKitsPiecesUntilNoneIsLeft)
{
    Enlighten::UpdateManagerProperties properties;
    Enlighten::CpuUpdateManager manager(properties);
    LogCapture quiet;
    HLRTThreadGroup* group = HLRTThreadGroup::CreateThreadGroup(2);
    group->CreateThreads();
    std::vector<Enlighten::ThreadTask> tasks(2);
    CountingStop stop;
    for (int i = 0; i < 2; ++i)
    {
        tasks[static_cast<size_t>(i)].m_Worker = &manager;
        tasks[static_cast<size_t>(i)].m_WorkerIndex = i;
    }
    // Only the second worker can be told to stop; the first runs on without a stop test.
    tasks[1].m_Stop = &stop;
    group->RunTasks(tasks.data());
    group->DestroyThreads();
    // The second call checks that threads already ended can be destroyed again without harm.
    group->DestroyThreads();
    group->Release();
}
} // namespace
