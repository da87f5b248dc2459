#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

#include "Runtime/Threads/ReadWriteSpinLock.h"
#include "Runtime/Threads/SimpleLock.h"

// The repeating timer that ages a pool's buffers: Start runs the tick at once
// and then about every second until Cancel. Not a seam: each pool owns its
// timer, given to the constructor.
class VideoReadBufferTrimTimer
{
public:
    virtual ~VideoReadBufferTrimTimer() = default;
    virtual void Start(std::function<void()> tick) = 0;
    virtual void Cancel() = 0;
};

// A timer over a thread of its own per start, ticking once a second.
std::unique_ptr<VideoReadBufferTrimTimer> CreateVideoReadBufferSecondTimer();

// Read buffers of the movie byte-range reads, kept for a few seconds after
// use so that the steady stream of reads does not allocate. Sizes are powers
// of two from 131,072 to 16,777,216 bytes, one queue per size; the newest
// buffer of a size is handed out first. A lone idle buffer of a size is freed
// on the eleventh tick after its release; in a size holding ten or more, the
// oldest goes on the third. The timer runs exactly while a buffer is pooled.
// Acquire and Release may be called from any thread.
class VideoReadBufferPool
{
public:
    static constexpr int kSizeClassCount = 8;
    static constexpr int kSmallestSizeLog2 = 17;
    static constexpr size_t kSmallestSize = size_t(1) << kSmallestSizeLog2;
    static constexpr size_t kLargestSize = size_t(1) << (kSmallestSizeLog2 + kSizeClassCount - 1);

    // Without a timer the pool ticks through CreateVideoReadBufferSecondTimer.
    explicit VideoReadBufferPool(std::unique_ptr<VideoReadBufferTrimTimer> timer = nullptr);
    // Shuts down (below). Buffers still out are returned through a holder
    // of the pool (ShareVideoReadBufferPool), which keeps it alive.
    ~VideoReadBufferPool();
    VideoReadBufferPool(const VideoReadBufferPool&) = delete;
    VideoReadBufferPool& operator=(const VideoReadBufferPool&) = delete;

    // A 16-byte aligned buffer of at least the byte count (BufferSizeFor). A
    // count above the largest size gets a buffer of its own that is never
    // pooled.
    void* Acquire(size_t byteCount);
    // The byte count is the one given to Acquire.
    void Release(void* buffer, size_t byteCount);
    // One tick of the timer: frees the buffers idle too long, ages the rest.
    void Trim();
    // Cancels the timer and frees every pooled buffer; from then on a
    // released buffer is freed at once and nothing is pooled.
    void Shutdown();
    bool IsShutDown() const { return m_ShutDown.load(std::memory_order_acquire); }

    // The size of the buffer Acquire hands out for the byte count.
    static size_t BufferSizeFor(size_t byteCount);

    uint32_t GetPooledCount() const { return m_PooledCount.load(std::memory_order_relaxed); }
    bool IsTimerRunning();

private:
    struct Entry
    {
        void* buffer;
        int32_t age;
    };
    struct SizeClass
    {
        ReadWriteSpinLock lock;
        std::deque<Entry> entries;
    };

    static int SizeClassFor(size_t byteCount);
    void UpdateTimer();

    SizeClass m_Classes[kSizeClassCount];
    std::atomic<uint32_t> m_PooledCount{0};
    SimpleLock m_TimerLock;
    bool m_TimerRunning = false;
    bool m_Closing = false;
    std::atomic<bool> m_ShutDown{false};
    std::unique_ptr<VideoReadBufferTrimTimer> m_Timer;
};

// The process's pool, made at engine start-up and shut down at the engine's
// clean-up (made on first use when asked for outside those). A buffer whose
// release may come late (data handed to the platform) holds the pool it came
// from through ShareVideoReadBufferPool: a release after the clean-up then
// frees the buffer, and the pool goes with its last holder.
VideoReadBufferPool& GetVideoReadBufferPool();
std::shared_ptr<VideoReadBufferPool> ShareVideoReadBufferPool();
// The clean-up's step: the process lets go of its pool after shutting it down.
void ShutDownVideoReadBufferPool();
