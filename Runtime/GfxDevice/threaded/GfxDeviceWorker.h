#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxFrameStats.h"
#include "Runtime/Threads/AtomicQueue.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"
#include "Runtime/Utilities/Seam.h"
#include "Runtime/Utilities/dynamic_array.h"

// The time each thread spent blocked on the command stream, in time-stamp
// ticks: the main thread on a full stream since the client's last
// BeginFrameStatsTimer, the render thread waiting for commands since the worker's.
// The stream calls these with 1 before the wait and 0 after it.
void AccumulateMainThreadStall(uint32_t waiting);
void AccumulateRenderThreadIdle(uint32_t waiting);
int64_t GetMainThreadStallTicks();
void ResetMainThreadStallTicks();
int64_t GetRenderThreadIdleTicks();
void ResetRenderThreadIdleTicks();

// The platform's autorelease pools, which bound the lifetime of the Metal
// back end's autoreleased objects to one command of the worker: push before
// the command, pop with push's answer after it.
struct GfxDeviceWorkerServices
{
    void* (*pushAutoreleasePool)() = nullptr;
    void (*popAutoreleasePool)(void* pool) = nullptr;
};
VELTO_SEAM(GfxDeviceWorkerServices, GetGfxDeviceWorkerServices, "VeltoGfxMetal")

// A GPU program the main thread asks the render thread to build; the asking
// thread waits on done.
struct GpuProgramCreationRequest
{
    int programType = 0;
    dynamic_array<uint8_t> source{kMemDynamicArray};
    GpuProgramCreationRecord* record = nullptr;
    GpuProgram** result = nullptr;
    PlatformSemaphore done;
};

// The render-thread worker: reads the client's command stream and performs
// each command on the back end (m_Device), on its own thread
// "VeltoGfxDeviceWorker" in the threaded modes. Owns the back end: deleting the
// worker stops its thread and destroys the back end.
class GfxDeviceWorker
{
public:
    static constexpr const char* kThreadName = "VeltoGfxDeviceWorker";
    static constexpr uint32_t kDataChunkSize = 4096;
    // The read position is published after this many commands of the loop.
    static constexpr int kCommandsPerReadRelease = 64;

    explicit GfxDeviceWorker(ThreadedStreamBuffer* stream);
    virtual ~GfxDeviceWorker();
    GfxDeviceWorker(const GfxDeviceWorker&) = delete;
    GfxDeviceWorker& operator=(const GfxDeviceWorker&) = delete;

    // Performs the stream's commands until one asks to stop.
    virtual void RunCommandLoop(ThreadedStreamBuffer& stream);
    // Logs "Gfx command not handled: %d (Last command: %d)".
    virtual void ReportUnhandledCommand(int id, ThreadedStreamBuffer& stream);
    virtual int GetThreadProcessor() const { return -1; }
    virtual ThreadPriority GetThreadPriority() const { return kRealtimePriority; }

    // Performs one command; true when the caller stops reading this stream.
    bool RunCommand(ThreadedStreamBuffer& stream);
    // RunCommand inside an autorelease pool of its own when the back end is
    // the Metal device.
    bool RunCommandInPool(ThreadedStreamBuffer& stream);

    // The worker of the calling thread: set by the constructor for the
    // creating thread and by the render thread when it starts, cleared by
    // the destructor. Null on any other thread.
    static GfxDeviceWorker* GetCurrentThreadWorker();

    // Performs a display list's bytes (ending with EndDisplayList) on the
    // back end, read in place from a stream over them; stops at their end
    // too.
    void ReplayStream(const void* data, size_t size);

    // The render thread (threaded modes only): the creating thread gives the
    // back end up and the thread takes it.
    void StartThread();
    // Joins the render thread (when one exists) and makes the calling thread
    // the render thread.
    void StopThread();
    bool HasThread() const { return m_Thread != nullptr; }
    const Thread* GetThread() const { return m_Thread; }

    // The client's wait after a synchronous command.
    void WaitForReply() { m_ReplySemaphore.WaitForSignal(); }
    // The client's wait for the present signal of a finished frame.
    void WaitForPresent() { m_PresentSemaphore.WaitForSignal(); }
    // CPU fences: passed when the fence minus the worker's counter, as a
    // signed 32-bit difference, is 0 or less.
    bool IsCPUFenceDone(uint32_t fence) const;
    void WaitOnCPUFence(uint32_t fence);
    void SetFenceCounterForTests(uint32_t fence) { m_FenceCounter.store(fence, std::memory_order_release); }
    uint32_t GetFenceCounter() const { return m_FenceCounter.load(std::memory_order_acquire); }
    // The value after a fence: 0 is never one, so 0xFFFFFFFF is followed by 1.
    static uint32_t NextCPUFence(uint32_t fence) { return fence == 0xFFFFFFFFu ? 1u : fence + 1u; }

    // A data block of a command: by pointer, in place (up to the stream's
    // block limit) or streamed into m_Scratch beyond it. ReleaseDataBlock
    // follows the device call that used it.
    const void* ReadDataBlock(ThreadedStreamBuffer& stream, uint64_t length, bool byPointer);
    void ReleaseDataBlock(ThreadedStreamBuffer& stream);

    // Under the statistics lock: the render-thread part of the back end's
    // statistics as the worker last took them (SynchronizeFrameStats) into the
    // caller's record; the caller's main-thread part keeps its values.
    void GetFrameStats(GfxFrameStats& destination);

    // Queues a program request (its node's first data word) for the render
    // thread; CreateQueuedGpuPrograms builds every queued one.
    void QueueGpuProgramCreation(GpuProgramCreationRequest& request);
    void CreateQueuedGpuPrograms();

    // The capacity of the buffer that streamed blocks are read into.
    size_t GetScratchSize() const { return m_Scratch.size(); }

    // Stores the read position (with the wrap base) and wakes a waiting writer.
    static void PublishReadPosition(ThreadedStreamBuffer& stream) { stream.ReadReleaseData(); }

    GfxDevice* m_Device = nullptr;
    // The last command performed, for the unhandled-command report. A
    // display list may be replayed on the thread holding the back end while
    // the render thread, which just gave it up, finishes its last command.
    std::atomic<uint32_t> m_LastCommand{0};

private:
    static void* ThreadEntry(void* userData);

    ThreadedStreamBuffer* m_Stream;
    Thread* m_Thread = nullptr;
    PlatformSemaphore m_ReplySemaphore;
    PlatformSemaphore m_PresentSemaphore;
    PlatformSemaphore m_FenceSemaphore;
    std::atomic<uint32_t> m_FenceCounter{0};
    AtomicQueue* m_ProgramQueue = nullptr;
    std::mutex m_StatsMutex;
    GfxFrameStats m_StatsCopy;
    dynamic_array<uint8_t> m_Scratch{kMemGfxThread};
};
