#pragma once

#include <cstdint>
#include <vector>

#include "Host/GIKit/GIUpdateManager.h"
#include "Runtime/Threads/Semaphore.h"

class Thread;

// The number of GI worker threads for a processor count and the graphics
// tier's "realtimeGICPUUsage" percentage: processors x usage (clamped to
// 0..100 percent) truncated, at least 1.
int32_t ComputeGIWorkerCount(int32_t processorCount, int32_t usagePercent);
// The same with the usage of the active graphics tier (0 without settings).
int32_t ComputeGIWorkerCount(int32_t processorCount);

// The kit's thread group: "EnlightenWorker" threads, each waiting for one
// task per RunTasks.
class HLRTThreadGroup final : public Enlighten::IThreadGroup
{
public:
    static HLRTThreadGroup* CreateThreadGroup(int32_t threadCount);

    void Release() override;
    ~HLRTThreadGroup() override;
    void CreateThreads() override;
    // Stops and joins every started worker; a group that never started
    // returns at once.
    void DestroyThreads() override;
    int32_t GetThreadCount() override { return m_ThreadCount; }
    // Runs tasks[i] on worker i and returns when every worker is done.
    void RunTasks(Enlighten::ThreadTask* tasks) override;

    struct WorkerSlot
    {
        Thread* thread = nullptr;
        Enlighten::ThreadTask* task = nullptr;
        PlatformSemaphore start;
        PlatformSemaphore done;
    };

private:
    explicit HLRTThreadGroup(int32_t threadCount) : m_ThreadCount(threadCount) {}

    int32_t m_ThreadCount;
    std::vector<Thread*> m_Threads;
    std::vector<WorkerSlot*> m_Slots;
};

// Runs the task's worker pieces until none is left or its stop test says so.
void RunGIWorkerTask(Enlighten::ThreadTask& task);
