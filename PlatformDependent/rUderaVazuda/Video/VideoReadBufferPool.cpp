/*
 * Recycles aligned read buffers through one queue per power-of-two size and frees those that lie
 * idle. Acquire takes the newest buffer of a queue or allocates one, and Release puts it back with
 * age 0. While anything is pooled, a timer thread calls Trim about once a second, which ages the
 * entries and frees the old ones. Each queue has its own lock, and a separate timer lock guards
 * starting and stopping; the two kinds are never held together. A shared process-wide instance is
 * created and shut down through the functions at the end.
 */
#include "PlatformDependent/rUderaVazuda/Video/VideoReadBufferPool.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Utilities/InitCleanup.h"

namespace
{
constexpr size_t kBufferAlignment = 16;

// Each start runs a thread of its own with its own cancel flag, so that a
// cancel never waits for a tick in progress (the tick takes the pool's timer
// lock, which the canceller holds). Finished threads are joined at the next
// start and at destruction.
class SecondTimer : public VideoReadBufferTrimTimer
{
public:
    ~SecondTimer() override
    {
        std::vector<std::shared_ptr<Run>> runs;
        {
            std::lock_guard<std::mutex> guard(m_RunsMutex);
            // The runs are moved out so that the mutex is free during the joins; a tick that calls
            // Cancel or Start can then still finish.
            runs.swap(m_Runs);
        }
        // All runs are told to stop before the first join, so they wind down together instead of
        // one after another.
        for (const std::shared_ptr<Run>& run : runs)
            run->Stop();
        for (const std::shared_ptr<Run>& run : runs)
            run->Join();
    }

    void Start(std::function<void()> tick) override
    {
        std::lock_guard<std::mutex> guard(m_RunsMutex);
        ReapFinished();
        if (m_Current)
            m_Current->Stop();
        m_Current = std::make_shared<Run>();
        m_Runs.push_back(m_Current);
        std::shared_ptr<Run> run = m_Current;
        // The thread holds its own reference to the run, so the mutex and flags it uses outlive
        // their removal from the list.
        run->thread = std::thread([run, tick = std::move(tick)] {
            std::unique_lock<std::mutex> lock(run->mutex);
            while (!run->stopped)
            {
                // The tick runs unlocked so that Stop can set the flag meanwhile; the loop sees it
                // after locking again.
                lock.unlock();
                tick();
                lock.lock();
                // Stop ends this wait early, so a cancelled run does not sleep out its second.
                run->wake.wait_for(lock, std::chrono::seconds(1), [&] { return run->stopped; });
            }
            run->finished = true;
        });
    }

    void Cancel() override
    {
        std::lock_guard<std::mutex> guard(m_RunsMutex);
        if (m_Current)
            m_Current->Stop();
        m_Current.reset();
    }

private:
    struct Run
    {
        std::mutex mutex;
        std::condition_variable wake;
        bool stopped = false;
        bool finished = false;
        std::thread thread;

        void Stop()
        {
            std::lock_guard<std::mutex> guard(mutex);
            stopped = true;
            wake.notify_all();
        }
        bool IsFinished()
        {
            std::lock_guard<std::mutex> guard(mutex);
            return finished;
        }
        void Join()
        {
            // A thread can't join itself, so it is detached if the timer is destroyed from within
            // its own tick; destroying a joinable std::thread would end the process.
            if (thread.joinable() && thread.get_id() != std::this_thread::get_id())
                thread.join();
            else if (thread.joinable())
                thread.detach();
        }
    };

    void ReapFinished()
    {
        auto keep = std::remove_if(m_Runs.begin(), m_Runs.end(), [](const std::shared_ptr<Run>& run) {
            // Runs that are still ticking are skipped, so the join below waits only for a thread
            // that has left its loop.
            if (!run->IsFinished())
                return false;
            run->Join();
            return true;
        });
        m_Runs.erase(keep, m_Runs.end());
    }

    std::mutex m_RunsMutex;
    std::vector<std::shared_ptr<Run>> m_Runs;
    std::shared_ptr<Run> m_Current;
};
}

std::unique_ptr<VideoReadBufferTrimTimer> CreateVideoReadBufferSecondTimer()
{
    return std::make_unique<SecondTimer>();
}

VideoReadBufferPool::VideoReadBufferPool(std::unique_ptr<VideoReadBufferTrimTimer> timer)
    : m_Timer(timer ? std::move(timer) : CreateVideoReadBufferSecondTimer())
{
}

VideoReadBufferPool::~VideoReadBufferPool()
{
    Shutdown();
}

void VideoReadBufferPool::Shutdown()
{
    // Set first, so that buffers released from here on are freed instead of queued.
    m_ShutDown.store(true, std::memory_order_release);
    {
        // The lock must be dropped before the timer is destroyed: that joins a tick in progress,
        // whose UpdateTimer needs this same lock.
        SimpleLock::AutoLock guard(m_TimerLock);
        if (m_TimerRunning)
            m_Timer->Cancel();
        m_TimerRunning = false;
        // Keeps UpdateTimer from starting the timer again once it is gone.
        m_Closing = true;
    }
    // Joins a tick in progress before the queues go.
    m_Timer.reset();
    for (SizeClass& sizeClass : m_Classes)
    {
        std::deque<Entry> entries;
        {
            ReadWriteSpinLock::AutoWriteLock guard(sizeClass.lock);
            entries.swap(sizeClass.entries);
            m_PooledCount.fetch_sub(static_cast<uint32_t>(entries.size()), std::memory_order_relaxed);
        }
        for (const Entry& entry : entries)
            VELTO_FREE(kMemVideo, entry.buffer);
    }
}

int VideoReadBufferPool::SizeClassFor(size_t byteCount)
{
    int log2 = 0;
    // Finds the smallest power of two that holds the count: 131073 gives 18, one class above
    // 131072 with 17. Stopping at 63 keeps the shift within a 64-bit size_t.
    while (log2 < 63 && (size_t(1) << log2) < byteCount)
        ++log2;
    return std::max(0, log2 - kSmallestSizeLog2);
}

size_t VideoReadBufferPool::BufferSizeFor(size_t byteCount)
{
    if (byteCount > kLargestSize)
        return byteCount;
    return size_t(1) << (SizeClassFor(byteCount) + kSmallestSizeLog2);
}

void* VideoReadBufferPool::Acquire(size_t byteCount)
{
    if (byteCount > kLargestSize)
        return VELTO_MALLOC_ALIGNED(kMemVideo, byteCount, kBufferAlignment);

    const int index = SizeClassFor(byteCount);
    SizeClass& sizeClass = m_Classes[index];
    {
        ReadWriteSpinLock::AutoWriteLock guard(sizeClass.lock);
        if (!sizeClass.entries.empty())
        {
            // Taking from the back keeps the oldest entries at the front, the order Trim relies
            // on.
            void* buffer = sizeClass.entries.back().buffer;
            sizeClass.entries.pop_back();
            m_PooledCount.fetch_sub(1, std::memory_order_relaxed);
            return buffer;
        }
    }
    return VELTO_MALLOC_ALIGNED(kMemVideo, size_t(1) << (index + kSmallestSizeLog2), kBufferAlignment);
}

void VideoReadBufferPool::Release(void* buffer, size_t byteCount)
{
    if (buffer == nullptr)
        return;
    if (byteCount > kLargestSize || IsShutDown())
    {
        VELTO_FREE(kMemVideo, buffer);
        return;
    }
    SizeClass& sizeClass = m_Classes[SizeClassFor(byteCount)];
    uint32_t before;
    {
        ReadWriteSpinLock::AutoWriteLock guard(sizeClass.lock);
        sizeClass.entries.push_back(Entry{buffer, 0});
        before = m_PooledCount.fetch_add(1, std::memory_order_relaxed);
    }
    // Only the release that finds the whole pool empty can need the timer started, so the others
    // skip the timer lock.
    if (before == 0)
        UpdateTimer();
}

void VideoReadBufferPool::Trim()
{
    std::vector<void*> freed;
    for (SizeClass& sizeClass : m_Classes)
    {
        {
            ReadWriteSpinLock::AutoWriteLock guard(sizeClass.lock);
            const int32_t count = static_cast<int32_t>(sizeClass.entries.size());
            int32_t taken = 0;
            // Ages never rise from front to back while the limit never falls, so the first entry
            // that stays ends the search. With ten entries of age 2 the limits are 1, 1, 2 and up,
            // so two go.
            while (taken < count && sizeClass.entries[taken].age > std::max(1, 10 - count + taken))
                ++taken;
            for (int32_t i = 0; i < taken; ++i)
                freed.push_back(sizeClass.entries[i].buffer);
            sizeClass.entries.erase(sizeClass.entries.begin(), sizeClass.entries.begin() + taken);
            m_PooledCount.fetch_sub(static_cast<uint32_t>(taken), std::memory_order_relaxed);
            // Ages grow after the check, so an entry is judged by the number of earlier trims it
            // has survived.
            for (Entry& entry : sizeClass.entries)
                ++entry.age;
        }
        // Freed outside the queue's lock, so readers don't spin while memory is given back.
        for (void* buffer : freed)
            VELTO_FREE(kMemVideo, buffer);
        freed.clear();
    }
    UpdateTimer();
}

void VideoReadBufferPool::UpdateTimer()
{
    SimpleLock::AutoLock guard(m_TimerLock);
    // The count is read again under the timer lock, because other threads may have filled or
    // emptied the pool since the caller looked.
    const bool pooled = m_PooledCount.load(std::memory_order_relaxed) != 0;
    if (!pooled && m_TimerRunning)
    {
        m_Timer->Cancel();
        m_TimerRunning = false;
    }
    else if (pooled && !m_TimerRunning && !m_Closing)
    {
        m_TimerRunning = true;
        // The first tick may begin at once on the new thread; its own UpdateTimer waits until this
        // lock is released.
        m_Timer->Start([this] { Trim(); });
    }
}

bool VideoReadBufferPool::IsTimerRunning()
{
    SimpleLock::AutoLock guard(m_TimerLock);
    return m_TimerRunning;
}

namespace
{
std::shared_ptr<VideoReadBufferPool> s_Pool;
std::mutex s_PoolMutex;

void CreateProcessPool(void*)
{
    ShareVideoReadBufferPool();
}

void DestroyProcessPool(void*)
{
    ShutDownVideoReadBufferPool();
}
}

REGISTER_INIT_CLEANUP(CreateProcessPool, DestroyProcessPool, 0);

std::shared_ptr<VideoReadBufferPool> ShareVideoReadBufferPool()
{
    std::lock_guard<std::mutex> guard(s_PoolMutex);
    if (s_Pool == nullptr)
        s_Pool = std::make_shared<VideoReadBufferPool>();
    return s_Pool;
}

VideoReadBufferPool& GetVideoReadBufferPool()
{
    // The temporary share ends here, so the reference stays valid only while the process-wide
    // pointer or another share holds the pool. Code that may run past the shutdown needs a share
    // of its own.
    return *ShareVideoReadBufferPool();
}

void ShutDownVideoReadBufferPool()
{
    std::shared_ptr<VideoReadBufferPool> pool;
    {
        std::lock_guard<std::mutex> guard(s_PoolMutex);
        // Taken out under the mutex but shut down outside it, since Shutdown may wait for a tick.
        // Holders of a share keep a usable pool object whose releases free at once.
        pool.swap(s_Pool);
    }
    if (pool != nullptr)
        pool->Shutdown();
}
