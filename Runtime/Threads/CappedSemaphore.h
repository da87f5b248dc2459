#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Threads/Semaphore.h"

// A counting semaphore whose count never rises above a maximum; a negative
// count is the number of threads waiting. With maximum 1 many signals that
// arrive before a wait collapse into one wake-up, so a waiter must re-check
// the condition it waits for after every wake-up. Thread-safe.
class CappedSemaphore
{
public:
    explicit CappedSemaphore(uint64_t maximum) : m_Maximum(maximum) {}
    CappedSemaphore(const CappedSemaphore&) = delete;
    CappedSemaphore& operator=(const CappedSemaphore&) = delete;

    // Adds n, capped at the maximum. A sum below zero (threads waiting)
    // compares above the maximum as an unsigned value, so while threads wait
    // any signal sets the count to the maximum and releases every waiter.
    void Signal(int32_t n = 1);
    // Takes one; blocks while the count was 0 or less.
    void Wait();

    int32_t GetCount() const { return m_Count.load(std::memory_order_acquire); }
    uint64_t GetMaximum() const { return m_Maximum; }

private:
    std::atomic<int32_t> m_Count{0};
    uint64_t m_Maximum;
    Semaphore m_Semaphore;
};
