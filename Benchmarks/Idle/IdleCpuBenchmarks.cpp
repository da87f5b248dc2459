#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <thread>

#include "Host/iOS/Clock.h"
#include "Host/iOS/DisplayLink.h"
#include "Host/iOS/RunLoop.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"

// A second of rest, and what the whole process's threads spend of the
// processor in it: the engine's job system as the player makes it (a worker
// a processor but one, and the background workers), and the main thread's
// run loop on the real clock. Measured as the process's processor time
// (CLOCK_PROCESS_CPUTIME_ID: every thread, user and kernel), not the wall
// time, so a loaded machine that stretches the second does not raise it. A
// benchmark reports an error (which fails the smoke step) when that time is
// above the bound: a worker that keeps polling after work, or a main thread
// that spins or yields between frames, takes most of a core.
//
// The bound is 5 % of one core, the rest a desktop app may take, plus a
// margin for going to sleep and for the frames' own work: the workers' brief
// poll after work (50 us each) and their way to sleep, the run loop's timed
// waits, and the sanitizers' cost in the check build. At rest the second
// takes 0.3 to 3 ms after work and 6 to 9 ms of frames in an optimised build,
// 5 to 9 and 10 to 15 ms under the sanitizers, with 1 or 14 workers; one
// thread polling through the second takes a whole one (1,000 ms).
//
// The counters: cpu_ms, the processor milliseconds of the measured second;
// bound_ms; workers.

namespace
{
constexpr double kRestSeconds = 1.0;
constexpr double kBoundSeconds = 0.05 + 0.05;

double ProcessCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void CountElement(void* userData, unsigned)
{
    static_cast<std::atomic<int>*>(userData)->fetch_add(1, std::memory_order_relaxed);
}

void CountJob(void* userData)
{
    static_cast<std::atomic<int>*>(userData)->fetch_add(1, std::memory_order_relaxed);
}

// The engine's job queues for one benchmark, ended after it.
class JobSystemScope
{
public:
    JobSystemScope() { CreateJobQueues(); }
    ~JobSystemScope()
    {
        ShutdownJobQueues();
        DestroyJobQueues();
    }
    JobSystemScope(const JobSystemScope&) = delete;
    JobSystemScope& operator=(const JobSystemScope&) = delete;
};

// Reports the measured second and fails the benchmark when it is above the bound.
void Report(benchmark::State& state, double cpuSeconds, const char* what)
{
    state.counters["cpu_ms"] = cpuSeconds * 1e3;
    state.counters["bound_ms"] = kBoundSeconds * 1e3;
    state.counters["workers"] = GetJobQueue() != nullptr ? GetJobQueue()->GetWorkerThreadCount() : 0;
    if (cpuSeconds > kBoundSeconds)
    {
        char message[256];
        std::snprintf(message, sizeof(message), "%s took %.1f ms of processor time in a second of rest (bound %.0f ms)", what,
                      cpuSeconds * 1e3, kBoundSeconds * 1e3);
        state.SkipWithError(message);
    }
}

// A burst of work on every worker, then a second in which nothing is
// scheduled and the main thread sleeps outside the run loop (the program's
// rest hint is not set: the workers must stop polling on their own).
void BM_IdleSecondAfterWorkOnTheJobWorkers(benchmark::State& state)
{
    JobSystemScope jobs;
    const int workers = GetJobQueue()->GetWorkerThreadCount();
    for (auto _ : state)
    {
        std::atomic<int> ran{0};
        constexpr int kBursts = 20;
        for (int burst = 0; burst < kBursts; ++burst)
        {
            JobFence fence;
            ScheduleJobForEach(fence, &CountElement, &ran, workers * 4, nullptr);
            SyncFence(fence);
        }
        if (ran.load() != kBursts * workers * 4)
        {
            state.SkipWithError("the burst's jobs did not all run");
            break;
        }
        const double start = ProcessCpuSeconds();
        std::this_thread::sleep_for(std::chrono::duration<double>(kRestSeconds));
        Report(state, ProcessCpuSeconds() - start, "the job workers after a burst of work");
    }
}
BENCHMARK(BM_IdleSecondAfterWorkOnTheJobWorkers)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// The main thread's run loop on the real clock with a display link at
// 60 Hz, each frame handing a for-each of two jobs and a single job to the
// workers and waiting for them, as a menu frame that draws nothing does: the
// main thread sleeps in the run loop between frames, the workers between
// their jobs. A second of frames after a few to warm up is measured whole,
// the frames' own work included.
void BM_IdleSecondOfFramesOnTheRealClock(benchmark::State& state)
{
    JobSystemScope jobs;
    ios::RunLoop& loop = ios::RunLoop::Main();
    loop.Reset();
    ios::Clock::Main().SetTickRate(60.0);
    ios::Clock::Main().UseRealTime();
    for (auto _ : state)
    {
        constexpr int kWarmUpFrames = 10;
        const int measuredFrames = static_cast<int>(60.0 * kRestSeconds);
        std::atomic<int> ran{0};
        int frames = 0;
        double start = 0.0;
        double cpu = 0.0;
        ios::Ref<ios::DisplayLink> link = ios::MakeRef<ios::DisplayLink>(
            [&](ios::DisplayLink&)
            {
                if (frames == kWarmUpFrames)
                    start = ProcessCpuSeconds();
                JobFence pair;
                ScheduleJobForEach(pair, &CountElement, &ran, 2, nullptr);
                JobFence single = ScheduleJob(&CountJob, &ran);
                SyncFence(pair);
                SyncFence(single);
                ++frames;
                if (frames == kWarmUpFrames + measuredFrames)
                {
                    cpu = ProcessCpuSeconds() - start;
                    loop.Stop();
                }
            });
        link->AddToRunLoop(loop, ios::kCommonRunLoopModes);
        loop.Run();
        link->Invalidate();
        if (ran.load() != frames * 3)
        {
            state.SkipWithError("a frame's jobs did not all run");
            break;
        }
        Report(state, cpu, "a second of frames on the real clock");
    }
    loop.Reset();
    ios::Clock::Main().UseVirtualTime();
}
BENCHMARK(BM_IdleSecondOfFramesOnTheRealClock)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
