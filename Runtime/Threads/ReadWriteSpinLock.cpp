/*
 * Both lock methods retry a compare-and-swap on the single word, calling SpinWaitPause between
 * tries with the number of failures so far. Tries 0 to 99 only pause the processor; from 100 on
 * the thread yields.
 */
#include "Runtime/Threads/ReadWriteSpinLock.h"

#include <sched.h>

namespace
{
constexpr int kTriesBeforeSchedYield = 100;

void SpinWaitPause(int tries)
{
    if (tries >= kTriesBeforeSchedYield)
    {
        sched_yield();
        return;
    }
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
    __asm__ __volatile__("yield");
#endif
}
} // namespace

void ReadWriteSpinLock::ReadLock()
{
    uint64_t value = m_Value.load(std::memory_order_relaxed);
    for (int tries = 0;; ++tries)
    {
        // The exchange may also fail because another reader changed the count, or spuriously, so a
        // failure does not imply a writer.
        if (value != kWriterHoldsLock &&
            m_Value.compare_exchange_weak(value, value + 1, std::memory_order_acquire, std::memory_order_relaxed))
            return;
        SpinWaitPause(tries);
        value = m_Value.load(std::memory_order_relaxed);
    }
}

void ReadWriteSpinLock::WriteLock()
{
    for (int tries = 0;; ++tries)
    {
        // Reset on each try, because a failed exchange overwrites it with the value found.
        uint64_t expected = 0;
        if (m_Value.load(std::memory_order_relaxed) == 0 &&
            m_Value.compare_exchange_weak(expected, kWriterHoldsLock, std::memory_order_acquire, std::memory_order_relaxed))
            return;
        SpinWaitPause(tries);
    }
}
