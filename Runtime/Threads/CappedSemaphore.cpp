/*
 * One atomic count decides whether the inner semaphore is needed at all: Wait blocks on it only
 * after taking the count below zero, and Signal posts it only for waiters that its change of the
 * count releases.
 */
#include "Runtime/Threads/CappedSemaphore.h"

#include <algorithm>

void CappedSemaphore::Signal(int32_t n)
{
    int32_t oldCount = m_Count.load(std::memory_order_acquire);
    int32_t newCount;
    for (;;)
    {
        const int64_t sum = static_cast<int64_t>(oldCount) + n;
        newCount = static_cast<uint64_t>(sum) > m_Maximum ? static_cast<int32_t>(m_Maximum) : static_cast<int32_t>(sum);
        if (newCount == oldCount)
            return;
        if (m_Count.compare_exchange_weak(oldCount, newCount, std::memory_order_acq_rel, std::memory_order_acquire))
            break;
    }
    // From -3 with maximum 1, Signal(1) gives sum -2, new count 1 and 3 - 0 = 3 posts. From 0 it
    // gives count 1 and no post.
    const int32_t released = std::max(0, -oldCount) - std::max(0, -newCount);
    if (released > 0)
        m_Semaphore.Signal(released);
}

void CappedSemaphore::Wait()
{
    // The lowest count leaves room for one more waiter's decrement only once
    // another has left; retry until then.
    constexpr int32_t kLowestCount = -2147483647;
    int32_t oldCount = m_Count.load(std::memory_order_acquire);
    for (;;)
    {
        if (oldCount == kLowestCount)
        {
            oldCount = m_Count.load(std::memory_order_acquire);
            continue;
        }
        if (m_Count.compare_exchange_weak(oldCount, oldCount - 1, std::memory_order_acq_rel, std::memory_order_acquire))
            break;
    }
    // oldCount still holds the value before the decrement.
    if (oldCount <= 0)
        m_Semaphore.WaitForSignal();
}
