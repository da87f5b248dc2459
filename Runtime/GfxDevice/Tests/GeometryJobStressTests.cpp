/*
 * Runs geometry jobs from four threads against one shared job table while the main thread keeps
 * completing whatever has been scheduled so far. Each job fills its own small buffer and the
 * device adds up the bytes of ended writes, so a lost or doubly completed job shows in the total.
 * After the threads are joined, a last wait takes the job count, which restarts the indices for
 * the next round.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Jobs/JobQueue.h"

namespace
{
constexpr int kThreads = 4;
constexpr int kJobsPerThread = 200;
constexpr int kRounds = 3;
constexpr uint32_t kBytes = 16;

// Maps every buffer into its own memory and counts the ended writes, from
// any thread.
class CountingDevice : public NullGfxDevice
{
public:
    void* BeginBufferWrite(GfxBuffer* buffer, uint64_t, uint64_t) override { return buffer->GetClientData(); }
    void EndBufferWrite(GfxBuffer*, uint64_t bytesWritten) override { endedBytes.fetch_add(bytesWritten); }

    // Atomic because both the scheduling threads and the main thread complete jobs and so end
    // writes.
    std::atomic<uint64_t> endedBytes{0};
};

void WriteJob(void* data)
{
    GeometryJobData& job = *static_cast<GeometryJobData*>(data);
    std::memset(job.vertexData, 1, job.vertexBytes);
}
} // namespace

TEST(GeometryJobStress, ThreadsScheduleWhileTheMainThreadCompletes)
{
    CreateJobQueues(3);
    CountingDevice device;
    GeometryJobTable& table = GetGeometryJobTable();
    // Drops indices handed out earlier in the process, so the count checked after the join covers
    // this test alone.
    table.TakeJobCount();
    const int jobCount = kThreads * kJobsPerThread;
    std::vector<std::vector<uint8_t>> memory(jobCount, std::vector<uint8_t>(kBytes, 0));
    std::vector<std::unique_ptr<GfxBuffer>> buffers;
    for (int i = 0; i < jobCount; ++i)
    {
        buffers.push_back(std::make_unique<GfxBuffer>(GfxBufferDesc{}));
        buffers.back()->SetClientData(memory[i].data());
    }
    // Sized once before any thread starts; the jobs keep pointers to these elements, so the vector
    // must not grow.
    std::vector<GeometryJobData> data(jobCount);

    for (int round = 0; round < kRounds; ++round)
    {
        device.endedBytes = 0;
        for (std::vector<uint8_t>& bytes : memory)
            bytes.assign(kBytes, 0);
        std::atomic<int> finished{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
        {
            threads.emplace_back([&, t] {
                for (int j = 0; j < kJobsPerThread; ++j)
                {
                    // Gives each thread its own range of slots: thread 2 with j = 5 uses 2 * 200 +
                    // 5 = 405, so no two jobs share data or a buffer.
                    const int slot = t * kJobsPerThread + j;
                    const GeometryJobEntry entry = {AcquireGeometryJobFence(table), &data[slot], buffers[slot].get(), 0, kBytes, nullptr, 0, 0};
                    device.ScheduleGeometryJobs(&WriteJob, &entry, 1);
                    if (j % 3 == 0)
                    {
                        // The wait sets its argument to -1, so it gets a copy of the constant
                        // entry's index.
                        int index = entry.jobIndex;
                        device.WaitGeometryJob(index);
                    }
                }
                finished.fetch_add(1);
            });
        }
        // Completing while others schedule and grow the table.
        while (finished.load() < kThreads)
            device.WaitAllGeometryJobs(table.GetJobCount());
        for (std::thread& thread : threads)
            thread.join();
        // The wait point completes what is left and restarts the indices.
        EXPECT_EQ(jobCount, table.GetJobCount());
        device.WaitAllGeometryJobs(table.TakeJobCount());
        // 800 jobs of 16 bytes must give exactly 12800; a write ended twice would exceed that,
        // although two threads may wait for the same job.
        EXPECT_EQ(static_cast<uint64_t>(jobCount) * kBytes, device.endedBytes.load());
        for (const std::vector<uint8_t>& bytes : memory)
            EXPECT_EQ(1, bytes[kBytes - 1]);
    }
    // Shows that the table really grew during the run, in whole blocks.
    EXPECT_GE(table.GetCapacity(), jobCount);
    EXPECT_EQ(0, table.GetCapacity() % GeometryJobTable::kBlockSize);
    ShutdownJobQueues();
    DestroyJobQueues();
}
