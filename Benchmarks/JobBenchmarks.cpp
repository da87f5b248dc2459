#include <benchmark/benchmark.h>

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/flow_graph.h>
#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/partitioner.h>
#include <oneapi/tbb/task_group.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <barrier>
#include <cmath>
#include <functional>
#include <memory>
#include <sched.h>
#include <thread>
#include <vector>

#include "Benchmarks/BenchmarkJobQueues.h"
#include "Runtime/Jobs/Jobs.h"

// The job system against what it replaces and against oneTBB, measured in the
// same run. Goals, per job: an individually scheduled empty job <= 2x a TBB
// task_group task; one link of a dependency chain <= 3x one flow-graph node of
// a chain; one link of a chain whose jobs each schedule the next <= 3x one
// task of a task_group chain made the same way; one for-each index <= 1.5x one index of a TBB parallel_for over the
// same cut of the range (its static partitioner: one part per thread, as the
// job system cuts a for-each into one slice per thread), beside TBB's
// adaptive cut (grain 1) and one task per index. Both systems get the same
// number of threads (the processors this process may run on: the job
// system's workers plus the waiting thread); the std::thread baselines make
// their threads once, outside the timed loop. The "ns/job" counter is the
// time per job, index or link.

constexpr int kEmptyJobs = 10000;
constexpr int kChainLinks = 10000;
constexpr int kItems = 1 << 20;

namespace
{
void EmptyJob(void* userData)
{
    benchmark::DoNotOptimize(userData);
}

void EmptyForEachJob(void* userData, unsigned index)
{
    benchmark::DoNotOptimize(userData);
    benchmark::DoNotOptimize(index);
}

int ThreadsAvailable()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
        return std::max(CPU_COUNT(&set), 1);
    return std::max(static_cast<int>(std::thread::hardware_concurrency()), 1);
}

// A job system for the duration of one benchmark: the calling thread waits
// and helps, so it gets one worker fewer than the threads available.
struct ScopedJobSystem : BenchmarkJobQueuesScope
{
    ScopedJobSystem() : BenchmarkJobQueuesScope(std::max(ThreadsAvailable() - 1, 1)) {}
};

// TBB limited to the same threads.
struct ScopedTbb
{
    oneapi::tbb::global_control control{oneapi::tbb::global_control::max_allowed_parallelism,
                                        static_cast<size_t>(std::max(ThreadsAvailable(), 2))};
};

void SetPerJobCounter(benchmark::State& state, int jobsPerIteration)
{
    state.SetItemsProcessed(state.iterations() * jobsPerIteration);
    state.counters["ns/job"] =
        benchmark::Counter(static_cast<double>(jobsPerIteration) * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// std::thread workers made once; each iteration hands every one of them (and
// the calling thread, as thread 0) its share through two barriers.
class ThreadTeam
{
public:
    explicit ThreadTeam(int threads) : m_Threads(threads), m_Start(threads), m_Done(threads)
    {
        for (int t = 1; t < threads; ++t)
        {
            m_Workers.emplace_back(
                [this, t]
                {
                    for (;;)
                    {
                        m_Start.arrive_and_wait();
                        if (m_Quit.load())
                            return;
                        m_Work(t);
                        m_Done.arrive_and_wait();
                    }
                });
        }
    }
    ~ThreadTeam()
    {
        m_Quit = true;
        m_Start.arrive_and_wait();
        for (std::thread& worker : m_Workers)
            worker.join();
    }
    int Threads() const { return m_Threads; }
    void Run(std::function<void(int)> work)
    {
        m_Work = std::move(work);
        m_Start.arrive_and_wait();
        m_Work(0);
        m_Done.arrive_and_wait();
    }

private:
    int m_Threads;
    std::barrier<> m_Start;
    std::barrier<> m_Done;
    std::atomic<bool> m_Quit{false};
    std::function<void(int)> m_Work;
    std::vector<std::thread> m_Workers;
};

struct ParallelForData
{
    const float* input;
    float* output;
    JobRange ranges[kMaxJobRanges];
};

void ProcessItems(const float* input, float* output, int start, int count)
{
    for (int i = start; i < start + count; ++i)
        output[i] = std::sqrt(input[i]) * 0.5f + input[i] * input[i];
}

void ParallelForJob(void* userData, unsigned index)
{
    ParallelForData& data = *static_cast<ParallelForData*>(userData);
    ProcessItems(data.input, data.output, data.ranges[index].start, data.ranges[index].count);
}

std::vector<float> MakeInput()
{
    std::vector<float> input(kItems);
    for (int i = 0; i < kItems; ++i)
        input[i] = static_cast<float>(i % 1000) * 0.25f;
    return input;
}
} // namespace

// ---- 10,000 empty jobs ----

static void BM_EmptyJobs_PlainLoopBaseline(benchmark::State& state)
{
    void (*volatile function)(void*) = EmptyJob;
    for (auto _ : state)
    {
        for (int i = 0; i < kEmptyJobs; ++i)
            function(nullptr);
    }
    SetPerJobCounter(state, kEmptyJobs);
}
BENCHMARK(BM_EmptyJobs_PlainLoopBaseline);

static void BM_EmptyJobs_StdThreadBaseline(benchmark::State& state)
{
    ThreadTeam team(ThreadsAvailable());
    const int perThread = (kEmptyJobs + team.Threads() - 1) / team.Threads();
    for (auto _ : state)
    {
        team.Run(
            [perThread](int t)
            {
                void (*volatile function)(void*) = EmptyJob;
                for (int i = t * perThread; i < std::min(kEmptyJobs, (t + 1) * perThread); ++i)
                    function(nullptr);
            });
    }
    SetPerJobCounter(state, kEmptyJobs);
}
BENCHMARK(BM_EmptyJobs_StdThreadBaseline)->UseRealTime();

// Each job a group of its own, each with its own fence. Goal: <= 2x the next.
static void BM_EmptyJobs_ScheduleJobEach(benchmark::State& state)
{
    ScopedJobSystem jobs;
    std::vector<JobFence> fences(kEmptyJobs);
    for (auto _ : state)
    {
        for (int i = 0; i < kEmptyJobs; ++i)
            ScheduleJob(fences[i], EmptyJob, nullptr, kJobFlagSubmitAtOnce);
        SyncFences(fences.data(), kEmptyJobs);
    }
    SetPerJobCounter(state, kEmptyJobs);
}
BENCHMARK(BM_EmptyJobs_ScheduleJobEach)->UseRealTime();

static void BM_EmptyJobs_TbbTaskGroupPeer(benchmark::State& state)
{
    ScopedTbb tbb;
    for (auto _ : state)
    {
        oneapi::tbb::task_group group;
        for (int i = 0; i < kEmptyJobs; ++i)
            group.run([] { EmptyJob(nullptr); });
        group.wait();
    }
    SetPerJobCounter(state, kEmptyJobs);
}
BENCHMARK(BM_EmptyJobs_TbbTaskGroupPeer)->UseRealTime();

// One group of 10,000 jobs behind one fence. Goal: <= 1.5x the static
// partitioner's peer below, the same cut of the range.
static void BM_EmptyJobs_ScheduleJobForEach(benchmark::State& state)
{
    ScopedJobSystem jobs;
    for (auto _ : state)
    {
        JobFence fence;
        ScheduleJobForEach(fence, EmptyForEachJob, nullptr, kEmptyJobs, nullptr, kJobFlagSubmitAtOnce);
        SyncFence(fence);
    }
    SetPerJobCounter(state, kEmptyJobs);
}
BENCHMARK(BM_EmptyJobs_ScheduleJobForEach)->UseRealTime();

// The same calls through TBB's parallel_for over a range of grain 1 (its
// default partitioner then cuts the range as it sees fit).
static void BM_EmptyJobs_TbbParallelForGrain1Peer(benchmark::State& state)
{
    ScopedTbb tbb;
    for (auto _ : state)
    {
        oneapi::tbb::parallel_for(oneapi::tbb::blocked_range<int>(0, kEmptyJobs, 1),
                                  [](const oneapi::tbb::blocked_range<int>& range)
                                  {
                                      for (int i = range.begin(); i != range.end(); ++i)
                                          EmptyForEachJob(nullptr, static_cast<unsigned>(i));
                                  });
    }
    SetPerJobCounter(state, kEmptyJobs);
}
BENCHMARK(BM_EmptyJobs_TbbParallelForGrain1Peer)->UseRealTime();

// The same with one task per index.
static void BM_EmptyJobs_TbbParallelForGrain1SimplePartitionerPeer(benchmark::State& state)
{
    ScopedTbb tbb;
    for (auto _ : state)
    {
        oneapi::tbb::parallel_for(
            oneapi::tbb::blocked_range<int>(0, kEmptyJobs, 1),
            [](const oneapi::tbb::blocked_range<int>& range)
            {
                for (int i = range.begin(); i != range.end(); ++i)
                    EmptyForEachJob(nullptr, static_cast<unsigned>(i));
            },
            oneapi::tbb::simple_partitioner());
    }
    SetPerJobCounter(state, kEmptyJobs);
}
BENCHMARK(BM_EmptyJobs_TbbParallelForGrain1SimplePartitionerPeer)->UseRealTime();

// The same range cut as the job system cuts a for-each: one part per thread
// (TBB's static partitioner), each part run by one thread.
static void BM_EmptyJobs_TbbParallelForStaticPartitionerPeer(benchmark::State& state)
{
    ScopedTbb tbb;
    for (auto _ : state)
    {
        oneapi::tbb::parallel_for(
            oneapi::tbb::blocked_range<int>(0, kEmptyJobs, 1),
            [](const oneapi::tbb::blocked_range<int>& range)
            {
                for (int i = range.begin(); i != range.end(); ++i)
                    EmptyForEachJob(nullptr, static_cast<unsigned>(i));
            },
            oneapi::tbb::static_partitioner());
    }
    SetPerJobCounter(state, kEmptyJobs);
}
BENCHMARK(BM_EmptyJobs_TbbParallelForStaticPartitionerPeer)->UseRealTime();

// ---- a chain of 10,000 dependent empty jobs, made and run ----

// Each job depends on the one before. Goal: <= 3x the next.
static void BM_ChainLink_ScheduleJobDepends(benchmark::State& state)
{
    ScopedJobSystem jobs;
    for (auto _ : state)
    {
        JobFence chain;
        for (int i = 0; i < kChainLinks; ++i)
            ScheduleJobDepends(chain, EmptyJob, nullptr, chain);
        SyncFence(chain);
    }
    SetPerJobCounter(state, kChainLinks);
}
BENCHMARK(BM_ChainLink_ScheduleJobDepends)->UseRealTime();

// A flow graph of continue nodes, each with an edge from the one before,
// built and run in each iteration as the job chain is.
using TbbChainNode = oneapi::tbb::flow::continue_node<oneapi::tbb::flow::continue_msg>;

// kChainLinks empty jobs in the graph, each node started by the one before.
static std::vector<std::unique_ptr<TbbChainNode>> BuildTbbChain(oneapi::tbb::flow::graph& graph)
{
    std::vector<std::unique_ptr<TbbChainNode>> nodes;
    nodes.reserve(kChainLinks);
    for (int i = 0; i < kChainLinks; ++i)
    {
        nodes.push_back(std::make_unique<TbbChainNode>(graph,
                                                       [](const oneapi::tbb::flow::continue_msg&)
                                                       {
                                                           EmptyJob(nullptr);
                                                           return oneapi::tbb::flow::continue_msg();
                                                       }));
        if (i > 0)
            oneapi::tbb::flow::make_edge(*nodes[i - 1], *nodes[i]);
    }
    return nodes;
}

static void BM_ChainLink_TbbFlowGraphPeer(benchmark::State& state)
{
    ScopedTbb tbb;
    for (auto _ : state)
    {
        oneapi::tbb::flow::graph graph;
        std::vector<std::unique_ptr<TbbChainNode>> nodes = BuildTbbChain(graph);
        nodes[0]->try_put(oneapi::tbb::flow::continue_msg());
        graph.wait_for_all();
    }
    SetPerJobCounter(state, kChainLinks);
}
BENCHMARK(BM_ChainLink_TbbFlowGraphPeer)->UseRealTime();

// The same chain built once, outside the timed loop: only running it is timed.
// (A job chain cannot be kept and run again; this shows what building costs TBB.)
static void BM_ChainLink_TbbFlowGraphPrebuiltRunOnly(benchmark::State& state)
{
    ScopedTbb tbb;
    oneapi::tbb::flow::graph graph;
    std::vector<std::unique_ptr<TbbChainNode>> nodes = BuildTbbChain(graph);
    for (auto _ : state)
    {
        nodes[0]->try_put(oneapi::tbb::flow::continue_msg());
        graph.wait_for_all();
    }
    SetPerJobCounter(state, kChainLinks);
}
BENCHMARK(BM_ChainLink_TbbFlowGraphPrebuiltRunOnly)->UseRealTime();

// ---- a chain of 10,000 empty jobs, each scheduled by the one before ----

// The chain's count and its end, shared by its jobs.
struct SelfSpawningChain
{
    std::atomic<int> left{0};
    std::atomic<bool> done{false};
};

void SelfSpawningJob(void* userData)
{
    SelfSpawningChain& chain = *static_cast<SelfSpawningChain*>(userData);
    EmptyJob(nullptr);
    if (chain.left.fetch_sub(1, std::memory_order_relaxed) > 1)
        ScheduleJob(SelfSpawningJob, userData, kJobFlagSubmitAtOnce);
    else
        chain.done.store(true, std::memory_order_release);
}

// Waits for the chain's last job, at most 10 seconds; false when it did not end.
bool WaitForTheChainsEnd(const SelfSpawningChain& chain)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!chain.done.load(std::memory_order_acquire))
    {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// Each job schedules the next from inside itself. Goal: <= 3x the next.
static void BM_SelfSpawningChain_ScheduleJob(benchmark::State& state)
{
    ScopedJobSystem jobs;
    for (auto _ : state)
    {
        SelfSpawningChain chain;
        chain.left.store(kChainLinks, std::memory_order_relaxed);
        JobFence first;
        ScheduleJob(first, SelfSpawningJob, &chain, kJobFlagSubmitAtOnce);
        SyncFence(first);
        if (!WaitForTheChainsEnd(chain))
        {
            state.SkipWithError("the chain did not end within 10 seconds");
            return;
        }
    }
    SetPerJobCounter(state, kChainLinks);
}
BENCHMARK(BM_SelfSpawningChain_ScheduleJob)->UseRealTime();

static void BM_SelfSpawningChain_TbbTaskGroupPeer(benchmark::State& state)
{
    ScopedTbb tbb;
    for (auto _ : state)
    {
        oneapi::tbb::task_group group;
        int left = kChainLinks;
        std::function<void()> link = [&]
        {
            EmptyJob(nullptr);
            if (--left > 0)
                group.run(link);
        };
        group.run(link);
        group.wait();
    }
    SetPerJobCounter(state, kChainLinks);
}
BENCHMARK(BM_SelfSpawningChain_TbbTaskGroupPeer)->UseRealTime();

// ---- parallel-for over 1M items ----

static void BM_ParallelFor_PlainLoopBaseline(benchmark::State& state)
{
    const std::vector<float> input = MakeInput();
    std::vector<float> output(kItems);
    for (auto _ : state)
    {
        ProcessItems(input.data(), output.data(), 0, kItems);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_ParallelFor_PlainLoopBaseline)->UseRealTime();

static void BM_ParallelFor_StdThreadBaseline(benchmark::State& state)
{
    const std::vector<float> input = MakeInput();
    std::vector<float> output(kItems);
    ThreadTeam team(ThreadsAvailable());
    const int perThread = (kItems + team.Threads() - 1) / team.Threads();
    for (auto _ : state)
    {
        team.Run(
            [&](int t)
            {
                const int start = t * perThread;
                ProcessItems(input.data(), output.data(), start, std::max(0, std::min(perThread, kItems - start)));
            });
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_ParallelFor_StdThreadBaseline)->UseRealTime();

static void BM_ParallelFor_ScheduleJobForEach(benchmark::State& state)
{
    ScopedJobSystem jobs;
    const std::vector<float> input = MakeInput();
    std::vector<float> output(kItems);
    ParallelForData data{input.data(), output.data(), {}};
    for (auto _ : state)
    {
        SplitIntoJobRanges(data.ranges, kItems, 1024);
        JobFence fence;
        ScheduleJobForEach(fence, ParallelForJob, &data, data.ranges, nullptr, kJobFlagSubmitAtOnce);
        SyncFence(fence);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_ParallelFor_ScheduleJobForEach)->UseRealTime();

static void BM_ParallelFor_TbbParallelForPeer(benchmark::State& state)
{
    ScopedTbb tbb;
    const std::vector<float> input = MakeInput();
    std::vector<float> output(kItems);
    for (auto _ : state)
    {
        oneapi::tbb::parallel_for(oneapi::tbb::blocked_range<int>(0, kItems, 1024),
                                  [&](const oneapi::tbb::blocked_range<int>& range)
                                  { ProcessItems(input.data(), output.data(), range.begin(), range.end() - range.begin()); });
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_ParallelFor_TbbParallelForPeer)->UseRealTime();

// Like for like: TBB runs the same ranges the job system's for-each gets
// (SplitIntoJobRanges for the same worker count: at most 16, about two a
// thread), one task per range, so neither side can cut the work finer than
// the other. The peer above cuts the items as finely as 1024 apart, which a
// for-each over the job ranges may not.
static void BM_ParallelFor_TbbSameRangesPeer(benchmark::State& state)
{
    const std::vector<float> input = MakeInput();
    std::vector<float> output(kItems);
    ParallelForData data{input.data(), output.data(), {}};
    int jobCount = 0;
    {
        ScopedJobSystem jobs;
        jobCount = SplitIntoJobRanges(data.ranges, kItems, 1024);
    }
    ScopedTbb tbb;
    for (auto _ : state)
    {
        oneapi::tbb::parallel_for(
            oneapi::tbb::blocked_range<int>(0, jobCount, 1),
            [&](const oneapi::tbb::blocked_range<int>& range)
            {
                for (int i = range.begin(); i != range.end(); ++i)
                    ParallelForJob(&data, static_cast<unsigned>(i));
            },
            oneapi::tbb::simple_partitioner());
        benchmark::ClobberMemory();
    }
    std::vector<float> expected(kItems);
    ProcessItems(input.data(), expected.data(), 0, kItems);
    if (output != expected)
        state.SkipWithError("the ranges did not cover every item once");
    state.counters["ranges"] = jobCount;
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_ParallelFor_TbbSameRangesPeer)->UseRealTime();

// ---- starting and shutting down the job system ----

// CreateJobQueues, one job, then ShutdownJobQueues and DestroyJobQueues: the
// workers of both queues (the background ones at a lower priority) start and
// leave. Against the same number of plain threads started and joined; the
// shut-down should cost about as much, also while other threads keep the
// processors busy.
static void BM_StartAndShutDown_JobQueues(benchmark::State& state)
{
    const int workers = std::max(ThreadsAvailable() - 1, 1);
    for (auto _ : state)
    {
        CreateJobQueues(workers);
        JobFence fence;
        ScheduleJob(fence, EmptyJob, nullptr);
        SyncFence(fence);
        ShutdownJobQueues();
        DestroyJobQueues();
    }
}
BENCHMARK(BM_StartAndShutDown_JobQueues)->UseRealTime()->Unit(benchmark::kMillisecond);

static void BM_StartAndShutDown_StdThreadBaseline(benchmark::State& state)
{
    constexpr int kBackgroundWorkers = 16;
    const int threads = std::max(ThreadsAvailable() - 1, 1) + kBackgroundWorkers;
    for (auto _ : state)
    {
        std::vector<std::thread> team;
        team.reserve(threads);
        for (int i = 0; i < threads; ++i)
            team.emplace_back([] { EmptyJob(nullptr); });
        for (std::thread& thread : team)
            thread.join();
    }
}
BENCHMARK(BM_StartAndShutDown_StdThreadBaseline)->UseRealTime()->Unit(benchmark::kMillisecond);

// ---- a parallel-for after the workers have gone to sleep ----

// The first parallel step of a frame finds the workers asleep: the parallel-for
// above after 3 ms of idling, timed from the schedule to the end of the wait
// (the idling is not timed).
static void BM_ParallelForAfterIdle_ScheduleJobForEach(benchmark::State& state)
{
    ScopedJobSystem jobs;
    const std::vector<float> input = MakeInput();
    std::vector<float> output(kItems);
    ParallelForData data{input.data(), output.data(), {}};
    for (auto _ : state)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        const auto start = std::chrono::steady_clock::now();
        SplitIntoJobRanges(data.ranges, kItems, 1024);
        JobFence fence;
        ScheduleJobForEach(fence, ParallelForJob, &data, data.ranges, nullptr);
        SyncFence(fence);
        benchmark::ClobberMemory();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_ParallelForAfterIdle_ScheduleJobForEach)->UseManualTime()->Unit(benchmark::kMicrosecond);

static void BM_ParallelForAfterIdle_TbbParallelForPeer(benchmark::State& state)
{
    ScopedTbb tbb;
    const std::vector<float> input = MakeInput();
    std::vector<float> output(kItems);
    for (auto _ : state)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        const auto start = std::chrono::steady_clock::now();
        oneapi::tbb::parallel_for(oneapi::tbb::blocked_range<int>(0, kItems, 1024),
                                  [&](const oneapi::tbb::blocked_range<int>& range)
                                  { ProcessItems(input.data(), output.data(), range.begin(), range.end() - range.begin()); });
        benchmark::ClobberMemory();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_ParallelForAfterIdle_TbbParallelForPeer)->UseManualTime()->Unit(benchmark::kMicrosecond);
