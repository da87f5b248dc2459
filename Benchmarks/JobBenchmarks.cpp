#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#include "Runtime/Jobs/Jobs.h"

// The job system against what it replaces, measured in the same run: 10,000
// empty jobs scheduled and completed against calling the function in a plain
// loop and against std::thread workers sharing the calls; a parallel-for over
// 1M items against a plain loop and against std::thread workers splitting the
// same range. The job system keeps its default worker count (processors - 1);
// the std::thread baselines use as many threads as the jobs run on (the
// workers and the waiting thread).

constexpr int kEmptyJobs = 10000;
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

// A job system for the duration of one benchmark.
struct ScopedJobSystem
{
    ScopedJobSystem() { CreateJobQueues(); }
    ~ScopedJobSystem()
    {
        ShutdownJobQueues();
        DestroyJobQueues();
    }
};

int ThreadsUsedByJobs()
{
    ScopedJobSystem jobs;
    return GetJobWorkerThreadCount() + 1;
}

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
    state.SetItemsProcessed(state.iterations() * kEmptyJobs);
}
BENCHMARK(BM_EmptyJobs_PlainLoopBaseline);

static void BM_EmptyJobs_StdThreadBaseline(benchmark::State& state)
{
    const int threads = ThreadsUsedByJobs();
    for (auto _ : state)
    {
        std::vector<std::thread> workers;
        const int perThread = (kEmptyJobs + threads - 1) / threads;
        for (int t = 0; t < threads; ++t)
        {
            workers.emplace_back(
                [t, perThread]
                {
                    void (*volatile function)(void*) = EmptyJob;
                    for (int i = t * perThread; i < std::min(kEmptyJobs, (t + 1) * perThread); ++i)
                        function(nullptr);
                });
        }
        for (std::thread& worker : workers)
            worker.join();
    }
    state.SetItemsProcessed(state.iterations() * kEmptyJobs);
}
BENCHMARK(BM_EmptyJobs_StdThreadBaseline)->UseRealTime();

// Each job a group of its own, each with its own fence.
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
    state.SetItemsProcessed(state.iterations() * kEmptyJobs);
}
BENCHMARK(BM_EmptyJobs_ScheduleJobEach)->UseRealTime();

// One group of 10,000 jobs behind one fence.
static void BM_EmptyJobs_ScheduleJobForEach(benchmark::State& state)
{
    ScopedJobSystem jobs;
    for (auto _ : state)
    {
        JobFence fence;
        ScheduleJobForEach(fence, EmptyForEachJob, nullptr, kEmptyJobs, nullptr, kJobFlagSubmitAtOnce);
        SyncFence(fence);
    }
    state.SetItemsProcessed(state.iterations() * kEmptyJobs);
}
BENCHMARK(BM_EmptyJobs_ScheduleJobForEach)->UseRealTime();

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
    const int threads = ThreadsUsedByJobs();
    for (auto _ : state)
    {
        std::vector<std::thread> workers;
        const int perThread = (kItems + threads - 1) / threads;
        for (int t = 1; t < threads; ++t)
        {
            const int start = t * perThread;
            workers.emplace_back([&, start] { ProcessItems(input.data(), output.data(), start, std::min(perThread, kItems - start)); });
        }
        ProcessItems(input.data(), output.data(), 0, perThread);
        for (std::thread& worker : workers)
            worker.join();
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
