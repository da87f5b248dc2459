#include <atomic>
#include <ctime>
#include <thread>

#include "Host/iOS/Tests/PlatformTestSupport.h"
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"

namespace ios::test
{
namespace
{

using IdleCpuTest = PlatformTest;

// The processor time a second of gaps between frames may take. Going to sleep
// and waking up, and the workers' polls until they see the program at rest,
// take 7 to 65 ms of it, depending on the build (slowest under
// AddressSanitizer) and on the machine's load (on a quiet machine the polls
// run their full length: 50 to 55 ms in an optimised build); workers that
// ignore the rest and poll a few hundred microseconds after each frame take
// about as much. The bound tells sleeping threads from a thread that keeps
// polling through the gaps, which takes most of a second (four workers
// polling until work arrives took 2.3 s).
constexpr double kRestCpuBound = 0.2;

double ProcessCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void CountJob(void* userData)
{
    static_cast<std::atomic<int>*>(userData)->fetch_add(1, std::memory_order_relaxed);
}

// A program at rest on the real clock: a frame 120 times a second hands a
// few jobs to four workers and a value to a command stream's reader thread,
// waits for the jobs, and the main thread's run loop sleeps until the next
// frame. Between frames nothing may poll. What is measured is the process's
// processor time (all threads; not the wall time, so a loaded machine that
// stretches the second does not raise it) spent between the end of one frame
// and the start of the next, over a second of frames: at rest only a few
// threads going to sleep, while one thread polling through the gaps costs
// most of a second (a main thread that spins) or tens of milliseconds (four
// workers polling a few hundred microseconds after each frame).
TEST_F(IdleCpuTest, AProgramAtRestOnTheRealClockUsesLittleProcessorTime)
{
    Clock::Main().UseRealTime();
    RunLoop& loop = RunLoop::Main();

    ThreadedStreamBuffer stream(kMemDefault);
    ASSERT_TRUE(stream.Create(ThreadedStreamBuffer::kModeRing, 4096));
    std::atomic<int> read{0};
    std::thread reader(
        [&]
        {
            while (stream.ReadValueType<int32_t>() != 0)
            {
                stream.ReadReleaseData();
                read.fetch_add(1, std::memory_order_relaxed);
            }
            stream.ReadReleaseData();
        });

    std::atomic<int> ran{0};
    int frames = 0;
    double frameEnd = 0.0;
    double restCpu = 0.0;
    {
        JobQueue queue(4, 64 * 1024, 2, "IdleTest", "Worker");
        constexpr int kWarmUpFrames = 12;
        constexpr int kMeasuredFrames = 120;
        Ref<Timer> timer = loop.ScheduleTimer(1.0 / 120.0, true,
                                              [&](Timer&)
                                              {
                                                  const double frameStart = ProcessCpuSeconds();
                                                  if (frames > kWarmUpFrames)
                                                      restCpu += frameStart - frameEnd;
                                                  JobFence fences[8];
                                                  for (JobFence& fence : fences)
                                                      fence = queue.ScheduleJob(&CountJob, &ran);
                                                  SyncFences(fences, 8);
                                                  stream.WriteValueType<int32_t>(1);
                                                  stream.WriteSubmitData();
                                                  stream.WakeReader();
                                                  ++frames;
                                                  if (frames == kWarmUpFrames + kMeasuredFrames)
                                                      loop.Stop();
                                                  frameEnd = ProcessCpuSeconds();
                                              });
        loop.Run();
        timer->Invalidate();
    }
    stream.WriteValueType<int32_t>(0);
    stream.WriteSubmitData();
    stream.WakeReader();
    reader.join();

    EXPECT_EQ(ran.load(), frames * 8);
    EXPECT_EQ(read.load(), frames);
    RecordProperty("RestCpuMicroseconds", static_cast<int>(restCpu * 1e6));
    EXPECT_LT(restCpu, kRestCpuBound) << "processor seconds between the frames of one second";
}

} // namespace
} // namespace ios::test
