#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include <sched.h>

#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Jobs/JobsInternal.h"
#include "Runtime/Jobs/Tests/JobTestHelpers.h"
#include "Runtime/Utilities/Sanitizers.h"

using namespace jobtests;

namespace
{
struct Graph;

struct Node
{
    Graph* graph = nullptr;
    std::vector<int> dependencies;
    int itemCount = 0; // 0: a single job
    bool spawnsChild = false;
    std::atomic<int> runs{0};
    std::atomic<int> items{0};
    std::atomic<bool> done{false};
};

struct Graph
{
    std::vector<std::unique_ptr<Node>> nodes;
    std::atomic<int> violations{0};
    std::atomic<int> children{0};
};

void CheckDependencies(const Node& node)
{
    for (int dependency : node.dependencies)
    {
        if (!node.graph->nodes[dependency]->done.load())
            node.graph->violations.fetch_add(1);
    }
}

void ChildJob(void* userData)
{
    static_cast<Graph*>(userData)->children.fetch_add(1);
}

void SingleJob(void* userData)
{
    Node& node = *static_cast<Node*>(userData);
    CheckDependencies(node);
    if (node.spawnsChild)
    {
        // A job that waits for work of its own from inside a worker.
        JobFence child;
        ScheduleJob(child, ChildJob, node.graph);
        SyncFence(child);
    }
    node.runs.fetch_add(1);
    node.done.store(true);
}

void ItemJob(void* userData, unsigned)
{
    Node& node = *static_cast<Node*>(userData);
    CheckDependencies(node);
    node.items.fetch_add(1);
}

void CombineJob(void* userData)
{
    Node& node = *static_cast<Node*>(userData);
    if (node.items.load() != node.itemCount)
        node.graph->violations.fetch_add(1);
    node.runs.fetch_add(1);
    node.done.store(true);
}

// Builds and runs one random graph: single and for-each jobs, through the
// free functions and through a small batch, with up to three dependencies
// each (combined into one fence), and fences synced while the graph is still
// being built.
void RunRandomGraph(uint32_t seed, int nodeCount)
{
    std::mt19937 random(seed);
    Graph graph;
    std::vector<JobFence> fences(nodeCount);
    JobBatch batch(8);
    int spawned = 0;
    // Made up front: running jobs read the list.
    for (int i = 0; i < nodeCount; ++i)
        graph.nodes.push_back(std::make_unique<Node>());
    for (int i = 0; i < nodeCount; ++i)
    {
        Node& node = *graph.nodes[i];
        node.graph = &graph;
        const int dependencyCount = i == 0 ? 0 : static_cast<int>(random() % 4);
        JobFence dependencyFences[3];
        for (int d = 0; d < dependencyCount; ++d)
        {
            const int dependency = static_cast<int>(random() % i);
            node.dependencies.push_back(dependency);
            dependencyFences[d] = fences[dependency];
        }
        const JobFence dependency = CombineJobFences(dependencyFences, dependencyCount);
        node.itemCount = random() % 3 == 0 ? 1 + static_cast<int>(random() % 12) : 0;
        node.spawnsChild = node.itemCount == 0 && random() % 10 == 0;
        spawned += node.spawnsChild ? 1 : 0;

        const bool batched = random() % 4 == 0;
        if (node.itemCount == 0)
        {
            if (batched)
                batch.ScheduleJobDepends(fences[i], SingleJob, &node, dependency);
            else
                ScheduleJobDepends(fences[i], SingleJob, &node, dependency, random() % 2 ? kJobFlagSubmitAtOnce : 0);
        }
        else
        {
            if (batched)
                batch.ScheduleJobForEach(fences[i], ItemJob, &node, node.itemCount, CombineJob, dependency);
            else
                ScheduleJobForEachDepends(fences[i], ItemJob, &node, node.itemCount, CombineJob, dependency);
        }

        if (random() % 16 == 0)
        {
            const int target = static_cast<int>(random() % (i + 1));
            SyncFence(fences[target]);
            EXPECT_TRUE(graph.nodes[target]->done.load());
        }
    }
    batch.KickJobs();
    SyncFences(fences.data(), nodeCount);

    EXPECT_EQ(0, graph.violations.load());
    EXPECT_EQ(spawned, graph.children.load());
    for (int i = 0; i < nodeCount; ++i)
    {
        EXPECT_EQ(1, graph.nodes[i]->runs.load()) << "node " << i;
        EXPECT_EQ(graph.nodes[i]->itemCount, graph.nodes[i]->items.load()) << "node " << i;
    }
}
} // namespace

class JobStress : public JobSystemTest
{
};

TEST_F(JobStress, RandomJobGraphsFromSeveralThreadsRunEveryJobOnceAfterItsDependencies)
{
    StartJobs(3);
    std::vector<std::thread> schedulers;
    for (uint32_t t = 0; t < 3; ++t)
    {
        schedulers.emplace_back(
            [t]
            {
                for (uint32_t round = 0; round < 20; ++round)
                    RunRandomGraph(1000 * t + round, 120);
            });
    }
    for (uint32_t round = 0; round < 20; ++round)
        RunRandomGraph(7000 + round, 120);
    for (std::thread& scheduler : schedulers)
        scheduler.join();
}

TEST_F(JobStress, SyncFenceOnJobsThatHaveNotStartedWhileWorkersAreBusy)
{
    StartJobs(2);
    for (int round = 0; round < 200; ++round)
    {
        Gate gate;
        JobFence busy[2];
        ScheduleJob(busy[0], Gate::Hold, &gate);
        ScheduleJob(busy[1], Gate::Hold, &gate);
        gate.WaitUntilEntered(2);
        Record first, second;
        JobFence a, b;
        ScheduleJob(a, Record::Run, &first);
        ScheduleJobDepends(b, Record::Run, &second, a);
        SyncFence(b);
        EXPECT_TRUE(first.RanHere());
        EXPECT_TRUE(second.RanHere());
        gate.open = true;
        SyncFences(busy, 2);
    }
}

TEST_F(JobStress, StaleFencesStayCompleteWhileTheirGroupsAreReused)
{
    StartJobs(3);
    std::atomic<bool> stop{false};
    std::vector<JobFence> finished;
    std::atomic<int> wrong{0};
    std::atomic<int> runs{0};
    std::thread checker(
        [&]
        {
            std::vector<JobFence> seen;
            JobFence fence;
            for (int i = 0; i < 3000; ++i)
            {
                ScheduleJob(
                    fence, [](void* userData) { static_cast<std::atomic<int>*>(userData)->fetch_add(1); }, &runs);
                const JobFence copy = fence;
                SyncFence(fence);
                seen.push_back(copy);
                if (!seen[seen.size() / 2].IsComplete())
                    wrong.fetch_add(1);
            }
            stop = true;
        });
    while (!stop.load())
    {
        JobFence fence;
        ScheduleJobForEach(
            fence, [](void*, unsigned) {}, nullptr, 4, nullptr);
        SyncFence(fence);
    }
    checker.join();
    EXPECT_EQ(0, wrong.load());
    EXPECT_EQ(3000, runs.load());
}

TEST(JobStressShutDown, ShuttingDownWithWorkInFlightRunsEverything)
{
    for (int cycle = 0; cycle < 4; ++cycle)
    {
        CreateJobQueues(3);
        std::atomic<int> runs{0};
        std::atomic<bool> scheduled{false};
        std::thread producer(
            [&]
            {
                JobFence chain;
                for (int i = 0; i < 500; ++i)
                {
                    ScheduleJobDepends(
                        chain, [](void* userData) { static_cast<std::atomic<int>*>(userData)->fetch_add(1); }, &runs,
                        i % 4 ? chain : JobFence());
                    if (i == 100)
                        scheduled = true;
                }
            });
        while (!scheduled.load())
            std::this_thread::yield();
        ShutdownJobQueues();
        producer.join();
        EXPECT_EQ(500, runs.load());
        EXPECT_EQ(0, GetJobWorkerThreadCount());
        DestroyJobQueues();
    }
}

TEST_F(JobStress, MainThreadCallbacksFromManyThreadsArriveOnceAndInOrder)
{
    StartJobs(2);
    constexpr int kProducers = 4;
    constexpr int kPerProducer = 10000;
    struct Received
    {
        std::vector<int> last = std::vector<int>(kProducers, -1);
        int count = 0;
        int outOfOrder = 0;
    } received;
    struct Call
    {
        Received* received;
        int producer;
        int sequence;
    };
    std::vector<Call> calls(kProducers * kPerProducer);
    BackgroundJobQueue* queue = GetBackgroundJobQueue();
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
    {
        producers.emplace_back(
            [&, p]
            {
                for (int i = 0; i < kPerProducer; ++i)
                {
                    Call& call = calls[p * kPerProducer + i];
                    call = Call{&received, p, i};
                    queue->ScheduleMainThreadCallback(
                        [](void* userData)
                        {
                            const Call& c = *static_cast<Call*>(userData);
                            if (c.sequence != c.received->last[c.producer] + 1)
                                ++c.received->outOfOrder;
                            c.received->last[c.producer] = c.sequence;
                            ++c.received->count;
                        },
                        &call);
                }
            });
    }
    while (received.count < kProducers * kPerProducer)
    {
        queue->ExecuteMainThreadJobs();
        std::this_thread::yield();
    }
    for (std::thread& producer : producers)
        producer.join();
    queue->ExecuteMainThreadJobs();
    EXPECT_EQ(kProducers * kPerProducer, received.count);
    EXPECT_EQ(0, received.outOfOrder);
}

namespace
{
// One link of the chain waits inside its job for a companion job that another
// worker runs at the same time, so that a worker sleeps in a wait that only
// that companion's completion ends.
struct ChainRound
{
    static constexpr int kLinks = 64;
    std::vector<JobFence> links = std::vector<JobFence>(kLinks);
    std::vector<JobFence> companions = std::vector<JobFence>(kLinks);
    Gate gate;
    std::atomic<int> linksRun{0};
    std::atomic<int> waitersWaiting{0};
    std::atomic<int> waitersDone{0};
    std::atomic<int> earlyReturns{0};
};

struct ChainLinkData
{
    ChainRound* round;
    int index;
};

void Companion(void*)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(20);
    while (std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
}

void ChainLink(void* userData)
{
    const ChainLinkData& link = *static_cast<ChainLinkData*>(userData);
    JobFence companion = link.round->companions[link.index];
    SyncFence(companion);
    link.round->linksRun.fetch_add(1);
}
} // namespace

// Several threads sleep on different links of one dependency chain while the
// workers complete it link by link, some of them asleep inside a link's job:
// every waiter must be woken by its own group's completion, however the
// wake-ups of the others interleave with it.
TEST_F(JobStress, ThreadsWaitingOnLinksOfAChainAllReturnOnceTheirLinksComplete)
{
    StartJobs(3);
    constexpr int kWaiters = 4;
    constexpr int kRounds = 50;
    constexpr int kLinks = ChainRound::kLinks;
    for (int round = 0; round < kRounds; ++round)
    {
        // On the heap: a waiter that never returns keeps using it.
        ChainRound* state = new ChainRound();
        std::vector<ChainLinkData>* linkData = new std::vector<ChainLinkData>(kLinks);
        ScheduleJob(state->links[0], Gate::Hold, &state->gate);
        state->gate.WaitUntilEntered(1);
        for (int i = 1; i < kLinks; ++i)
        {
            (*linkData)[i] = ChainLinkData{state, i};
            ScheduleJobDepends(state->companions[i], Companion, nullptr, state->links[i - 1]);
            ScheduleJobDepends(state->links[i], ChainLink, &(*linkData)[i], state->links[i - 1]);
        }

        std::vector<std::thread> waiters;
        for (int w = 0; w < kWaiters; ++w)
        {
            const int target = kLinks - 1 - w * (kLinks / kWaiters) - round % 3;
            waiters.emplace_back(
                [state, target]
                {
                    JobFence fence = state->links[target];
                    state->waitersWaiting.fetch_add(1);
                    SyncFence(fence);
                    if (state->linksRun.load() < target)
                        state->earlyReturns.fetch_add(1);
                    state->waitersDone.fetch_add(1);
                });
        }
        while (state->waitersWaiting.load() < kWaiters)
            std::this_thread::yield();
        state->gate.open = true;

        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (state->waitersDone.load() < kWaiters && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        if (state->waitersDone.load() < kWaiters)
        {
            // A waiter that never wakes can be neither joined nor shut down with.
            ADD_FAILURE() << "round " << round << ": " << kWaiters - state->waitersDone.load() << " waiter(s) never returned";
            std::fflush(stdout);
            std::_Exit(1);
        }
        for (std::thread& waiter : waiters)
            waiter.join();
        EXPECT_EQ(0, state->earlyReturns.load());
        SyncFence(state->links[kLinks - 1]);
        SyncFences(state->companions.data(), kLinks);
        EXPECT_EQ(kLinks - 1, state->linksRun.load());
        delete linkData;
        delete state;
    }
}

namespace
{
// Each job holds its thread until `expected` jobs have started, so the group
// completes only if that many threads run its jobs at the same time.
struct Rendezvous
{
    int expected = 0;
    std::atomic<int> arrived{0};
    std::atomic<int> timedOut{0};

    static void Meet(void* userData, unsigned)
    {
        Rendezvous& rendezvous = *static_cast<Rendezvous*>(userData);
        rendezvous.arrived.fetch_add(1);
        if (!Eventually([&] { return rendezvous.arrived.load() >= rendezvous.expected; }))
            rendezvous.timedOut.fetch_add(1);
    }
};
} // namespace

// The thread handing a group over wakes one sleeping worker; the others are
// woken by workers passing the wake-up on, so at least as many threads as
// there are workers must come.
TEST_F(JobStress, AGroupScheduledWhileTheWorkersSleepReachesAThreadPerWorker)
{
    constexpr int kWorkers = 4;
    StartJobs(kWorkers);
    for (int round = 0; round < 20; ++round)
    {
        // Long enough for idle workers to stop polling and sleep.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Rendezvous rendezvous;
        rendezvous.expected = kWorkers;
        JobFence fence;
        ScheduleJobForEach(fence, Rendezvous::Meet, &rendezvous, kWorkers + 1, nullptr);
        SyncFence(fence);
        ASSERT_EQ(0, rendezvous.timedOut.load()) << "round " << round;
        EXPECT_EQ(kWorkers + 1, rendezvous.arrived.load());
    }
}

namespace
{
// Each job notes its index and thread and holds it until `expected` jobs
// have started.
struct IndexedRendezvous
{
    static constexpr int kMaxJobs = 16;
    Rendezvous meeting;
    std::atomic<int> calls[kMaxJobs] = {};
    std::thread::id threads[kMaxJobs];

    static void Meet(void* userData, unsigned index)
    {
        IndexedRendezvous& rendezvous = *static_cast<IndexedRendezvous*>(userData);
        rendezvous.calls[index].fetch_add(1);
        rendezvous.threads[index] = std::this_thread::get_id();
        Rendezvous::Meet(&rendezvous.meeting, index);
    }
};
} // namespace

// A thread that is not a worker and waits for a group of more jobs than
// workers runs jobs of it while every worker runs one too: each job holds its
// thread until one per worker and the waiting thread have started, so the
// group completes in time only if all of them run its jobs at once (also
// when the workers slept before and were woken by the hand-over and each
// other). A group with one entry per worker left one worker without any once
// the waiting thread took its entry back.
TEST_F(JobStress, AWaitingThreadAndEveryWorkerRunAGroupOfMoreJobsThanWorkersTogether)
{
    constexpr int kWorkers = 4;
    constexpr int kJobs = kWorkers + 1;
    StartJobs(kWorkers);
    for (int round = 0; round < 20; ++round)
    {
        if (round % 2 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        IndexedRendezvous rendezvous;
        rendezvous.meeting.expected = kJobs;
        JobFence fence;
        ScheduleJobForEach(fence, IndexedRendezvous::Meet, &rendezvous, kJobs, nullptr);
        SyncFence(fence);
        ASSERT_EQ(0, rendezvous.meeting.timedOut.load()) << "round " << round;
        std::vector<std::thread::id> threads;
        for (int i = 0; i < kJobs; ++i)
        {
            EXPECT_EQ(1, rendezvous.calls[i].load()) << "round " << round << ", job " << i;
            if (std::find(threads.begin(), threads.end(), rendezvous.threads[i]) == threads.end())
                threads.push_back(rendezvous.threads[i]);
        }
        EXPECT_EQ(kJobs, static_cast<int>(threads.size())) << "round " << round;
        EXPECT_NE(threads.end(), std::find(threads.begin(), threads.end(), std::this_thread::get_id())) << "round " << round;
    }
}

namespace
{
// Each job holds its thread until `expected` jobs have started, for at most
// ten seconds.
struct BoundedRendezvous
{
    int expected = 0;
    std::atomic<int> arrived{0};
    std::atomic<int> timedOut{0};

    static void Meet(void* userData, unsigned)
    {
        BoundedRendezvous& rendezvous = *static_cast<BoundedRendezvous*>(userData);
        rendezvous.arrived.fetch_add(1);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (rendezvous.arrived.load() < rendezvous.expected)
        {
            if (std::chrono::steady_clock::now() > deadline)
            {
                rendezvous.timedOut.fetch_add(1);
                return;
            }
            std::this_thread::yield();
        }
    }
};

void NoWork(void*, unsigned) {}
} // namespace

// A worker woken for a group and counted as searching may first take a stale
// entry (a group whose jobs the scheduling thread claimed itself); the
// threads that handed groups over meanwhile saw it searching and woke nobody,
// so it must still pass a wake-up on when it takes the next group's entry.
// On two processors the scheduling thread claims the small groups' jobs
// before the woken worker runs, which leaves their entries stale ahead of the
// last group's; that group completes in time only if every worker comes.
TEST_F(JobStress, StaleEntriesAheadOfAGroupEndNoSearchSoTheGroupStillReachesAThreadPerWorker)
{
    cpu_set_t allowed;
    ASSERT_EQ(0, sched_getaffinity(0, sizeof(allowed), &allowed));
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int cpu = 0, picked = 0; cpu < CPU_SETSIZE && picked < 2; ++cpu)
        if (CPU_ISSET(cpu, &allowed))
        {
            CPU_SET(cpu, &two);
            ++picked;
        }
    // The workers start on the processors of the thread that starts them.
    ASSERT_EQ(0, sched_setaffinity(0, sizeof(two), &two));
    constexpr int kWorkers = 4;
    StartJobs(kWorkers);
    for (int round = 0; round < 40 && !HasFailure(); ++round)
    {
        // Long enough for idle workers to stop polling and sleep.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        JobFence small[4];
        for (JobFence& fence : small)
            ScheduleJobForEach(fence, NoWork, nullptr, 2, nullptr);
        SyncFences(small, 4);
        BoundedRendezvous rendezvous;
        rendezvous.expected = kWorkers + 1;
        JobFence fence;
        ScheduleJobForEach(fence, BoundedRendezvous::Meet, &rendezvous, kWorkers + 1, nullptr);
        SyncFence(fence);
        EXPECT_EQ(0, rendezvous.timedOut.load()) << "round " << round;
    }
    EXPECT_EQ(0, sched_setaffinity(0, sizeof(allowed), &allowed));
}

namespace
{
struct RunCount
{
    std::atomic<int> runs{0};
    static void Run(void* userData) { static_cast<RunCount*>(userData)->runs.fetch_add(1); }
    static void RunIndex(void* userData, unsigned) { Run(userData); }
};

struct FewJobsFrame
{
    const char* name;
    // Hands two jobs over and answers the fences to wait for.
    void (*schedule)(RunCount& count, JobFence fences[2]);
    // One a job; a second hand-over that meets the first worker passing its
    // wake-up on may wake one more (each looks before the other has counted).
    unsigned maxWakeUps;
};

void ScheduleTwoSingleJobs(RunCount& count, JobFence fences[2])
{
    ScheduleJob(fences[0], RunCount::Run, &count);
    ScheduleJob(fences[1], RunCount::Run, &count);
}

void ScheduleForEachOfTwo(RunCount& count, JobFence fences[2])
{
    ScheduleJobForEach(fences[0], RunCount::RunIndex, &count, 2, nullptr);
}

bool AllWorkersAsleep(const JobQueueState& queue, int workers)
{
    return Eventually([&] { return queue.sleepingWorkers.load() == workers; });
}
} // namespace

// A frame's few jobs wake only the workers they need, not every sleeping
// one: a worker that finds work wakes others only for entries that no awake
// worker will take. The scheduling thread does not help, so the workers run
// both jobs each frame.
TEST_F(JobStress, AFrameOfTwoJobsWakesOnlyTheWorkersItNeeds)
{
    constexpr int kWorkers = 14;
    StartJobs(kWorkers);
    JobQueueState& queue = *GetJobQueue()->GetState();
    const FewJobsFrame frames[] = {{"two single jobs", ScheduleTwoSingleJobs, 3}, {"a for-each of two jobs", ScheduleForEachOfTwo, 2}};
    for (const FewJobsFrame& frame : frames)
    {
        for (int round = 0; round < 20; ++round)
        {
            ASSERT_TRUE(AllWorkersAsleep(queue, kWorkers)) << frame.name;
            const uint64_t before = queue.idleWakeUps.load();
            RunCount count;
            JobFence fences[2];
            frame.schedule(count, fences);
            ASSERT_TRUE(Eventually([&] { return count.runs.load() == 2; })) << frame.name;
            SyncFences(fences, 2);
            ASSERT_TRUE(AllWorkersAsleep(queue, kWorkers)) << frame.name;
            EXPECT_LE(queue.idleWakeUps.load() - before, frame.maxWakeUps) << frame.name << ", round " << round;
        }
    }
}

// A job handed over while a worker still polls after its last job is left
// to that worker: no sleeping worker is woken for it. The workers poll for
// 50 ms here instead of 50 us, so that the hand-over comes while the worker
// that ran the first job still polls however slow the build or the machine;
// whether it does is still up to the system's scheduler, so the test asks
// for one such round in up to two hundred. A hand-over that always woke a
// sleeper has none.
TEST_F(JobStress, AJobHandedOverWhileAWorkerPollsWakesNoSleepingWorker)
{
    constexpr int kWorkers = 14;
    StartJobs(kWorkers);
    JobQueueState& queue = *GetJobQueue()->GetState();
    queue.idlePollNanoseconds.store(50'000'000, std::memory_order_relaxed);
    int roundsWithoutWakeUp = 0;
    for (int round = 0; round < 200 && roundsWithoutWakeUp == 0; ++round)
    {
        ASSERT_TRUE(AllWorkersAsleep(queue, kWorkers));
        RunCount count;
        JobFence first;
        ScheduleJob(first, RunCount::Run, &count);
        // Until the worker that ran it polls, or has gone back to sleep.
        ASSERT_TRUE(Eventually([&] { return first.IsComplete() && (queue.searchingWorkers.load() > 0 || queue.sleepingWorkers.load() == kWorkers); }));
        const uint64_t before = queue.idleWakeUps.load();
        JobFence second;
        ScheduleJob(second, RunCount::Run, &count);
        ASSERT_TRUE(Eventually([&] { return count.runs.load() == 2; }));
        SyncFence(second);
        ASSERT_TRUE(AllWorkersAsleep(queue, kWorkers));
        if (queue.idleWakeUps.load() == before)
            ++roundsWithoutWakeUp;
    }
    EXPECT_EQ(1, roundsWithoutWakeUp);
}

// Work handed over just as the workers go to sleep is run by a worker. The
// workers poll for no time at all here, so the one that ran a round's first
// job goes to sleep the moment it finds nothing, while the others sleep
// already; each round hands the second job over a little later after the
// first has run than the round before, sweeping the moments around that
// worker's way to sleep. The test waits for the second job without helping:
// a lost wake-up leaves it queued with every worker asleep.
TEST_F(JobStress, WorkHandedOverAsEveryWorkerGoesToSleepIsAlwaysRun)
{
    constexpr int kWorkers = 3;
    constexpr int kRounds = 3000;
    constexpr int kSweepSteps = 48;
    StartJobs(kWorkers);
    JobQueueState& queue = *GetJobQueue()->GetState();
    queue.idlePollNanoseconds.store(0, std::memory_order_relaxed);
    // Far longer than any wake-up takes, even under the sanitizers on a loaded machine.
    const auto runsWithinTenSeconds = [](const RunCount& count, int runs)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (count.runs.load() < runs && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        return count.runs.load() >= runs;
    };
    for (int round = 0; round < kRounds; ++round)
    {
        RunCount count;
        JobFence fences[2];
        ScheduleJob(fences[0], RunCount::Run, &count);
        const bool firstRan = runsWithinTenSeconds(count, 1);
        bool secondRan = false;
        if (firstRan)
        {
            const auto handOver = std::chrono::steady_clock::now() + std::chrono::nanoseconds(250 * (round % kSweepSteps));
            while (std::chrono::steady_clock::now() < handOver)
            {
            }
            ScheduleJob(fences[1], RunCount::Run, &count);
            secondRan = runsWithinTenSeconds(count, 2);
        }
        // Runs here what no worker ran, so that the round ends either way.
        SyncFences(fences, 2);
        ASSERT_TRUE(firstRan) << "round " << round << ": the first job was left queued while the workers slept";
        ASSERT_TRUE(secondRan) << "round " << round << ": a job handed over " << 250 * (round % kSweepSteps)
                               << " ns after the first had run was left queued while the workers slept";
    }
}

namespace
{
// The first job of a pair holds its worker until the second has run (at
// most ten seconds), so the pair completes only if another thread runs the
// second while the first runs.
struct HeldPair
{
    std::atomic<bool> secondRan{false};
    std::atomic<bool> firstDone{false};
    std::atomic<bool> timedOut{false};

    static void HoldUntilSecond(void* userData)
    {
        HeldPair& pair = *static_cast<HeldPair*>(userData);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!pair.secondRan.load())
        {
            if (std::chrono::steady_clock::now() > deadline)
            {
                pair.timedOut.store(true);
                break;
            }
            std::this_thread::yield();
        }
        pair.firstDone.store(true);
    }
    static void Second(void* userData) { static_cast<HeldPair*>(userData)->secondRan.store(true); }
};
} // namespace

// A worker that polls after its last job takes the first of two jobs handed
// over back to back; the hand-overs saw it searching and woke nobody, so it
// must wake the sleeping worker for the second before it runs the first,
// which holds it until the second has run. The test waits without helping.
TEST_F(JobStress, AWorkerThatTakesWorkWhileSearchingWakesAnotherForWhatWasHandedOverMeanwhile)
{
    constexpr int kWorkers = 2;
    constexpr int kRounds = 6000;
    constexpr int kSweepSteps = 40;
    StartJobs(kWorkers);
    JobQueueState& queue = *GetJobQueue()->GetState();
    for (int round = 0; round < kRounds; ++round)
    {
        ASSERT_TRUE(AllWorkersAsleep(queue, kWorkers)) << "round " << round;
        // One worker runs this and polls after it; the other sleeps on.
        RunCount warmUp;
        JobFence warmUpFence;
        ScheduleJob(warmUpFence, RunCount::Run, &warmUp);
        ASSERT_TRUE(Eventually([&] { return warmUp.runs.load() == 1; })) << "round " << round;
        HeldPair pair;
        JobFence fences[2];
        ScheduleJob(fences[0], HeldPair::HoldUntilSecond, &pair);
        // The second a little later each round, sweeping the moments around
        // the polling worker's taking the first.
        const auto handOver = std::chrono::steady_clock::now() + std::chrono::nanoseconds(100 * (round % kSweepSteps));
        while (std::chrono::steady_clock::now() < handOver)
        {
        }
        ScheduleJob(fences[1], HeldPair::Second, &pair);
        ASSERT_TRUE(Eventually([&] { return pair.firstDone.load(); })) << "round " << round;
        SyncFences(fences, 2);
        SyncFence(warmUpFence);
        ASSERT_FALSE(pair.timedOut.load()) << "round " << round << ": the second job stayed queued while its worker slept";
    }
}

namespace
{
// A for-each of two jobs that must run on two threads at once: each waits
// (at most ten seconds) until the other has started; then the first
// returns and the second holds its thread until the test opens the gate.
struct SplitPair
{
    std::atomic<int> entered{0};
    std::atomic<bool> firstReturned{false};
    std::atomic<bool> open{false};
    std::atomic<bool> timedOut{false};

    static void Run(void* userData, unsigned index)
    {
        SplitPair& pair = *static_cast<SplitPair*>(userData);
        pair.entered.fetch_add(1);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (pair.entered.load() < 2 || (index == 1 && !pair.open.load()))
        {
            if (std::chrono::steady_clock::now() > deadline)
            {
                pair.timedOut.store(true);
                break;
            }
            std::this_thread::yield();
        }
        if (index == 0)
            pair.firstReturned.store(true);
    }
};

bool AllAsleepWithinTenSeconds(const JobQueueState& queue, int workers)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (queue.sleepingWorkers.load() != workers)
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}
} // namespace

// A worker that has run its share of a group while another thread still runs
// the rest polls on until the group completes, then for its usual poll from
// the completion, and for no longer than the queue's bound on that. The
// usual poll is none here, so a worker that did not wait for its group would
// sleep the moment it found nothing; the scheduling thread does not help.
TEST_F(JobStress, AWorkerWhoseGroupOthersStillRunPollsUntilItCompletesWithinItsBound)
{
    constexpr int kWorkers = 2;
    StartJobs(kWorkers);
    JobQueueState& queue = *GetJobQueue()->GetState();
    queue.idlePollNanoseconds.store(0, std::memory_order_relaxed);
    struct Bound
    {
        const char* name;
        int64_t helpedPollNanoseconds;
        // Whether the worker that ran the first job sleeps while the second still runs.
        bool sleepsWhileHeld;
    };
    const Bound bounds[] = {{"a bound of a minute", 60'000'000'000, false}, {"a bound of 20 ms", 20'000'000, true}};
    for (const Bound& bound : bounds)
    {
        queue.helpedGroupPollNanoseconds.store(bound.helpedPollNanoseconds, std::memory_order_relaxed);
        for (int round = 0; round < 5; ++round)
        {
            ASSERT_TRUE(AllWorkersAsleep(queue, kWorkers)) << bound.name << ", round " << round;
            SplitPair pair;
            JobFence fence;
            ScheduleJobForEach(fence, SplitPair::Run, &pair, 2, nullptr);
            ASSERT_TRUE(Eventually([&] { return pair.firstReturned.load() || pair.timedOut.load(); })) << bound.name;
            ASSERT_FALSE(pair.timedOut.load()) << bound.name << ", round " << round << ": the two jobs did not run at once";
            if (bound.sleepsWhileHeld)
            {
                EXPECT_TRUE(AllAsleepWithinTenSeconds(queue, kWorkers - 1))
                    << bound.name << ", round " << round << ": the worker polled past its bound; " << queue.sleepingWorkers.load()
                    << " asleep";
            }
            else
            {
                // Far longer than the way from the first job's end to sleep.
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                EXPECT_EQ(0, queue.sleepingWorkers.load())
                    << bound.name << ", round " << round << ": a worker slept while its group still ran";
            }
            pair.open.store(true);
            SyncFence(fence);
            EXPECT_TRUE(AllAsleepWithinTenSeconds(queue, kWorkers))
                << bound.name << ", round " << round << ": a worker polled on after its group completed; "
                << queue.sleepingWorkers.load() << " asleep";
            ASSERT_FALSE(pair.timedOut.load()) << bound.name << ", round " << round;
        }
    }
}

namespace
{
// Counts the runs of every index of a for-each group; the combine step looks
// at the counts first, so a combine that runs before an index does is seen.
struct IndexRuns
{
    explicit IndexRuns(int count) : runs(new std::atomic<int>[count]), count(count)
    {
        for (int i = 0; i < count; ++i)
            runs[i].store(0, std::memory_order_relaxed);
    }
    static void Run(void* userData, unsigned index) { static_cast<IndexRuns*>(userData)->runs[index].fetch_add(1, std::memory_order_relaxed); }
    static void Combine(void* userData)
    {
        IndexRuns& self = *static_cast<IndexRuns*>(userData);
        for (int i = 0; i < self.count; ++i)
        {
            if (self.runs[i].load(std::memory_order_relaxed) != 1)
                self.combinedEarly.fetch_add(1, std::memory_order_relaxed);
        }
        self.combines.fetch_add(1, std::memory_order_relaxed);
    }

    std::unique_ptr<std::atomic<int>[]> runs;
    int count;
    std::atomic<int> combines{0};
    std::atomic<int> combinedEarly{0};
};

// The round the helpers work on: its fence is written before the round
// number, and again only once every waiting helper has taken its copy.
struct ClaimRound
{
    std::atomic<int> number{-1};
    JobFence fence;
    std::atomic<int> copies{0};
    std::atomic<bool> stop{false};
};
} // namespace

// The indices of a for-each group are claimed a grain at a time by whichever
// thread comes by: the workers through their entries, two threads waiting on
// the same fence, a thread running queued jobs one at a time, and the
// scheduling thread through its own entry. Every index runs exactly once, the combine step once and
// after all of them, for counts around the grain's edges. The scheduling
// thread waits without helping, with a bound.
TEST_F(JobStress, EveryIndexOfAForEachRunsExactlyOnceWhicheverThreadsClaimIt)
{
    constexpr int kWorkers = 4;
    StartJobs(kWorkers);
    const int counts[] = {2, 3, kWorkers + 1, 19, 20, 21, 39, 40, 41, 1000, 20011};
    constexpr int kRounds = 2000;
    ClaimRound current;
    std::vector<std::thread> helpers;
    constexpr int kWaitingHelpers = 2;
    for (int h = 0; h < kWaitingHelpers; ++h)
    {
        helpers.emplace_back(
            [&current]
            {
                int seen = -1;
                while (!current.stop.load())
                {
                    const int number = current.number.load();
                    if (number == seen)
                    {
                        std::this_thread::yield();
                        continue;
                    }
                    seen = number;
                    const JobFence fence = current.fence;
                    current.copies.fetch_add(1);
                    WaitForJobGroup(fence);
                }
            });
    }
    helpers.emplace_back(
        [&current]
        {
            while (!current.stop.load())
            {
                if (!ExecuteOnePendingJob())
                    std::this_thread::yield();
            }
        });
    for (int round = 0; round < kRounds; ++round)
    {
        const int count = counts[round % std::size(counts)];
        IndexRuns runs(count);
        JobFence fence;
        ScheduleJobForEach(fence, IndexRuns::Run, &runs, count, IndexRuns::Combine);
        current.fence = fence;
        current.number.store(round);
        // The scheduling thread claims a grain or two itself in every other
        // round, through the entry it handed over.
        for (int claim = 0; claim < round % 2 * 2; ++claim)
            ExecuteOnePendingJob();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!runs.combines.load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        if (runs.combines.load() == 0)
        {
            // Helpers still waiting on the group can be neither joined nor shut down with.
            ADD_FAILURE() << "round " << round << " (" << count << " jobs): the group never completed";
            std::fflush(stdout);
            std::_Exit(1);
        }
        SyncFence(fence);
        int wrong = 0;
        int firstWrong = -1;
        for (int i = 0; i < count; ++i)
        {
            if (runs.runs[i].load() != 1 && wrong++ == 0)
                firstWrong = i;
        }
        ASSERT_EQ(0, wrong) << "round " << round << " (" << count << " jobs): index " << firstWrong << " ran "
                            << runs.runs[firstWrong].load() << " times";
        ASSERT_EQ(1, runs.combines.load()) << "round " << round;
        ASSERT_EQ(0, runs.combinedEarly.load()) << "round " << round << ": the combine step ran before every index had";
        while (current.copies.load() < kWaitingHelpers * (round + 1))
            std::this_thread::yield();
    }
    current.stop.store(true);
    for (std::thread& helper : helpers)
        helper.join();
}

namespace
{
// Counts the runs of one single job, and whether the for-each it follows had
// combined by then.
struct SingleRun
{
    std::atomic<int> runs{0};
    std::atomic<int> ranEarly{0};
    const IndexRuns* after = nullptr;

    static void Run(void* userData)
    {
        SingleRun& self = *static_cast<SingleRun*>(userData);
        if (self.after != nullptr && self.after->combines.load() != 1)
            self.ranEarly.fetch_add(1);
        self.runs.fetch_add(1);
    }
};
} // namespace

// Groups come back from the pool for whatever is scheduled next, so a single
// job often lands in a group whose last use had a combine step, a grain, a
// dependency or several unfinished jobs, and the other way round: each use
// runs its own work only, every job and every combine step once.
TEST_F(JobStress, AGroupReusedForAnotherKindOfWorkRunsOnlyItsOwnJobsAndCombine)
{
    StartJobs(3);
    JobQueue* queue = GetJobQueue();
    ASSERT_NE(nullptr, queue);
    const int counts[] = {0, 1, 2, 5, 64, 3000};
    constexpr int kRounds = 3000;
    for (int round = 0; round < kRounds; ++round)
    {
        const int count = counts[round % std::size(counts)];
        IndexRuns items(count);
        IndexRuns plainItems(count);
        SingleRun first;
        SingleRun following;
        following.after = &items;
        // Every fourth round it waits for the for-each through the queue's current dependency.
        SingleRun behindQueueDependency;
        behindQueueDependency.after = round % 4 == 3 ? &items : nullptr;
        JobFence fences[5];
        ScheduleJob(fences[0], SingleRun::Run, &first);
        ScheduleJobForEach(fences[1], IndexRuns::Run, &items, count, IndexRuns::Combine);
        ScheduleJobDepends(fences[2], SingleRun::Run, &following, fences[1]);
        // Without a combine step: a group of no jobs completes at once.
        ScheduleJobForEach(fences[3], IndexRuns::Run, &plainItems, count, nullptr);
        if (round % 4 == 3)
        {
            queue->SetCurrentDependency(fences[1]);
            ScheduleJob(fences[4], SingleRun::Run, &behindQueueDependency);
            queue->SetCurrentDependency(JobFence());
        }
        else
        {
            ScheduleJob(fences[4], SingleRun::Run, &behindQueueDependency);
        }
        // The workers run it all; a group that never completes ends the test.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        const auto allComplete = [&fences]
        {
            for (const JobFence& fence : fences)
            {
                if (!fence.IsComplete())
                    return false;
            }
            return true;
        };
        while (!allComplete() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        if (!allComplete())
        {
            ADD_FAILURE() << "round " << round << " (" << count << " indices): a group never completed";
            std::fflush(stdout);
            std::_Exit(1);
        }
        SyncFences(fences, 5);
        for (const SingleRun* single : {&first, &following, &behindQueueDependency})
        {
            ASSERT_EQ(1, single->runs.load()) << "round " << round << " (" << count << " indices)";
            ASSERT_EQ(0, single->ranEarly.load()) << "round " << round << ": a job ran before the for-each it waits for";
        }
        for (const IndexRuns* runs : {&items, &plainItems})
        {
            for (int i = 0; i < count; ++i)
                ASSERT_EQ(1, runs->runs[i].load()) << "round " << round << ": index " << i << " of " << count;
        }
        ASSERT_EQ(1, items.combines.load()) << "round " << round << " (" << count << " indices)";
        ASSERT_EQ(0, items.combinedEarly.load()) << "round " << round;
        ASSERT_EQ(0, plainItems.combines.load()) << "round " << round;
    }
}

namespace
{
// An unoptimised or instrumented build, where every job and hand-over runs
// many times slower than the times the job system's rules are tuned for.
#if !defined(__OPTIMIZE__) || VELTO_ADDRESS_SANITIZER || defined(__SANITIZE_THREAD__)
constexpr bool kSlowJobBuild = true;
#else
constexpr bool kSlowJobBuild = false;
#endif

// Counts the runs of a job and those on the thread that scheduled it.
struct HomeRuns
{
    std::thread::id home = std::this_thread::get_id();
    std::atomic<int> runs{0};
    std::atomic<int> atHome{0};

    static void Run(void* userData)
    {
        HomeRuns& self = *static_cast<HomeRuns*>(userData);
        if (std::this_thread::get_id() == self.home)
            self.atHome.fetch_add(1, std::memory_order_relaxed);
        self.runs.fetch_add(1, std::memory_order_relaxed);
    }
};
} // namespace

// A thread that is not a worker, filling its lane with many empty jobs and
// then waiting for them, runs most of them itself: while it is at work on its
// lane, a worker takes one entry at a time there and leaves the lane alone
// for a moment after a job that ran short. Workers that stole up to sixteen
// entries at a time ran all but a few dozen of ten thousand. The system's
// scheduler may take this thread's processor while the workers run, so the
// test asks for one round in ten where it ran at least half.
TEST_F(JobStress, AThreadThatIsNotAWorkerRunsMostOfTheShortJobsItFillsItsLaneWithAndWaitsFor)
{
    // The rule leaves the lane to its owner after jobs that ran under a
    // microsecond; an empty job takes longer than that in a slow build, where
    // the workers rightly steal as before.
    if (kSlowJobBuild)
        GTEST_SKIP() << "needs an optimised build without sanitizers: its jobs must run under a microsecond";
    constexpr int kWorkers = 3;
    constexpr int kJobs = 10000;
    StartJobs(kWorkers);
    std::vector<JobFence> fences(kJobs);
    int most = 0;
    for (int round = 0; round < 10 && most < kJobs / 2; ++round)
    {
        HomeRuns runs;
        for (JobFence& fence : fences)
            ScheduleJob(fence, HomeRuns::Run, &runs);
        SyncFences(fences.data(), kJobs);
        ASSERT_EQ(kJobs, runs.runs.load()) << "round " << round;
        most = std::max(most, runs.atHome.load());
    }
    EXPECT_GE(most, kJobs / 2);
}

namespace
{
// Jobs that hold their threads until released, counting those started.
struct Holders
{
    std::atomic<int> started{0};
    std::atomic<bool> released{false};

    static void Hold(void* userData)
    {
        Holders& self = *static_cast<Holders*>(userData);
        self.started.fetch_add(1);
        while (!self.released.load())
            std::this_thread::yield();
    }
};
} // namespace

// A thread that is not a worker and keeps filling its lane with empty jobs
// does not keep the long jobs among them from idle workers for long: a
// worker that ran an empty job from that lane leaves it alone only for a
// moment, and once it has done so for half a millisecond it steals from the
// lane as from any other until it has caught up, so the two long jobs,
// behind 20,000 empty ones, start on the two workers while the thread still
// hands jobs over, one about every two microseconds for at most 20,000 more
// (about 40 ms; a worker that left the lane alone for ten microseconds after
// each empty job would need 100 ms to reach them).
TEST_F(JobStress, LongJobsBehindShortOnesAThreadThatIsNotAWorkerKeepsHandingOverStartOnIdleWorkers)
{
    constexpr int kWorkers = 2;
    constexpr int kAhead = 20000;
    // A slow build runs each job and hand-over many times slower, and a
    // worker held by the first long job leaves one to run the rest: there the
    // test gives ten times the hand-overs and checks only that the long jobs
    // start while the thread hands over.
    constexpr int kMaxHandedOver = kSlowJobBuild ? 200000 : 20000;
    StartJobs(kWorkers);
    for (int round = 0; round < 5; ++round)
    {
        Holders holders;
        RunCount empty;
        std::vector<JobFence> fences;
        fences.reserve(kAhead + kWorkers + kMaxHandedOver);
        for (int i = 0; i < kAhead; ++i)
        {
            fences.emplace_back();
            ScheduleJob(fences.back(), RunCount::Run, &empty);
        }
        for (int i = 0; i < kWorkers; ++i)
        {
            fences.emplace_back();
            ScheduleJob(fences.back(), Holders::Hold, &holders);
        }
        int handedOver = 0;
        while (holders.started.load() < kWorkers && handedOver < kMaxHandedOver)
        {
            fences.emplace_back();
            ScheduleJob(fences.back(), RunCount::Run, &empty);
            ++handedOver;
            const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(2);
            while (std::chrono::steady_clock::now() < until)
            {
            }
        }
        const int started = holders.started.load();
        holders.released.store(true);
        SyncFences(fences.data(), static_cast<int>(fences.size()));
        ASSERT_EQ(kWorkers, started) << "round " << round << ", after " << handedOver << " more jobs";
        EXPECT_EQ(kAhead + handedOver, empty.runs.load()) << "round " << round;
    }
}
