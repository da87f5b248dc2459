#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Threads/Mutex.h"

struct JobGroup;

// The runnable groups of one job queue, first in first out, for any number of
// threads on either end. A bounded ring of cells, each with a sequence number
// that tells whose turn it is, takes the traffic without a lock; when it is
// full, entries go to an overflow list under a mutex, and keep going there
// until the list is drained, so that one thread's entries leave in the order
// it put them in.
class JobReadyQueue
{
public:
    JobReadyQueue();
    ~JobReadyQueue();
    // Sizes the ring (a power of two); only before first use.
    void SetCapacity(size_t cells);
    JobReadyQueue(const JobReadyQueue&) = delete;
    JobReadyQueue& operator=(const JobReadyQueue&) = delete;

    void Push(JobGroup* group);
    // Null when empty.
    JobGroup* Pop();
    // May answer false while a push is under way; never true after the
    // queue was seen empty and nothing was pushed since.
    bool MaybeHasEntries() const;

private:
    struct Cell
    {
        std::atomic<size_t> sequence;
        JobGroup* group;
    };

    bool TryPushToRing(JobGroup* group);
    JobGroup* TryPopFromRing();
    void PushToOverflow(JobGroup* group);
    JobGroup* PopFromOverflow();

    void AllocateCells(size_t cells);

    Cell* m_Cells = nullptr;
    size_t m_Mask = 0;
    alignas(64) std::atomic<size_t> m_Tail{0};
    alignas(64) std::atomic<size_t> m_Head{0};
    alignas(64) std::atomic<int> m_OverflowCount{0};
    Mutex m_OverflowLock;
    JobGroup** m_Overflow = nullptr; // ring of m_OverflowCapacity entries
    size_t m_OverflowCapacity = 0;
    size_t m_OverflowFirst = 0;
    size_t m_OverflowSize = 0;
};
