#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

struct JobGroup;

// The runnable groups one thread has handed to a job queue, first in first
// out. Only the owning thread pushes, with plain stores (no locked
// instruction); any thread takes from the front with one compare-and-swap,
// several entries at a time when it steals. The ring grows when full; rings
// it outgrew stay allocated until the lane is destroyed, since a thread that
// is taking may still read them.
class JobLane
{
public:
    JobLane() = default;
    ~JobLane();
    JobLane(const JobLane&) = delete;
    JobLane& operator=(const JobLane&) = delete;

    // Owner only.
    void Push(JobGroup* group);
    // Any thread: moves up to `max` entries from the front to `out`, in
    // order, and answers how many. With `half`, at most half of those
    // present (at least one), and a run of entries naming the same group
    // ends at its first: the others are for other threads.
    int Take(JobGroup** out, int max, bool half);
    // May answer false while a push is under way; never true after the lane
    // was seen empty and nothing was pushed since.
    bool MaybeHasEntries() const
    {
        return m_Head.load(std::memory_order_acquire) < m_Tail.load(std::memory_order_acquire);
    }

    // The thread that owns the lane (0: none); see the lane registry.
    std::atomic<uintptr_t> owner{0};

private:
    struct Ring;
    static Ring* AllocateRing(size_t cells);
    Ring* Grow(Ring* ring, size_t tail);

    // Written by the owner, read by takers.
    alignas(64) std::atomic<size_t> m_Tail{0};
    std::atomic<Ring*> m_Ring{nullptr};
    // The owner's last look at the head: it reads the takers' line only when
    // the ring seems full.
    size_t m_OwnerHead = 0;
    alignas(64) std::atomic<size_t> m_Head{0};
};
