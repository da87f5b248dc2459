#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

struct JobGroup;

// Asks for a cache line in a state this thread may write at once (a read
// prefetch would bring it shared and the first store would ask again).
// Compilers emit the instruction only for targets that name it; processors
// that lack it treat it as a no-op.
inline void JobPrefetchForWrite(const void* address)
{
#if defined(__x86_64__) || defined(__i386__)
    asm volatile("prefetchw %0" : : "m"(*static_cast<const char*>(address)));
#else
    __builtin_prefetch(address, 1);
#endif
}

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
    void Push(JobGroup* group) { Push(group, 1); }
    // Owner only: `count` entries naming the group, published together (the
    // takers polling the tail see it change once).
    void Push(JobGroup* group, int count)
    {
        const size_t tail = m_OwnerTail;
        Ring* ring = m_OwnerRing;
        while (ring == nullptr || tail + static_cast<size_t>(count) - 1 - m_OwnerHead > ring->mask)
            ring = MakeRoom(ring, tail, count);
        for (int i = 0; i < count; ++i)
            ring->Cell(tail + static_cast<size_t>(i)).store(group, std::memory_order_relaxed);
        PrefetchCellForWrite(ring, tail + static_cast<size_t>(count) + kCellPrefetchAhead);
        m_OwnerTail = tail + static_cast<size_t>(count);
        m_Tail.store(tail + static_cast<size_t>(count), std::memory_order_release);
    }
    // Any thread: moves up to `max` entries from the front to `out`, in
    // order, and answers how many. With `half`, at most half of those
    // present (at least one), and a run of entries naming the same group
    // ends at its first: the others are for other threads.
    int Take(JobGroup** out, int max, bool half);
    // A thief's take: as Take with `half`, but one attempt only. Answers
    // how many it took, or kLostRace when another taker moved the front
    // meanwhile: the thief then looks elsewhere or waits a little, rather
    // than contending for the line the owner and the other takers need.
    static constexpr int kLostRace = -1;
    int Steal(JobGroup** out, int max);
    // Any thread: takes the entries at the front that name `group` (up to
    // `max`); answers how many.
    int TakeFrontRun(const JobGroup* group, int max);
    // Any thread: takes the entries at the front for which `stale` holds (up
    // to `max`) into `out`; answers how many. `stale` must be safe to call on
    // an entry another thread takes meanwhile.
    int TakeFrontWhile(bool (*stale)(const JobGroup*), JobGroup** out, int max);
    // May answer false while a push is under way; never true after the lane
    // was seen empty and nothing was pushed since.
    bool MaybeHasEntries() const
    {
        return m_Head.load(std::memory_order_acquire) < m_Tail.load(std::memory_order_acquire);
    }
    // Any thread: where the front is (tells one entry at the front from the
    // next one there).
    size_t FrontPosition() const { return m_Head.load(std::memory_order_acquire); }
    // Owner only: it waits, running what it waits for itself where it can.
    void NoteOwnerWaits() { m_OwnerWaits.store(m_OwnerWaits.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed); }
    // Any thread: changes whenever the owner pushes or notes a wait, so that
    // a thief tells an owner at work on its lane from one gone elsewhere.
    size_t OwnerActivity() const
    {
        return m_Tail.load(std::memory_order_relaxed) + m_OwnerWaits.load(std::memory_order_relaxed);
    }
    // Any thread: the waits the owner noted.
    size_t OwnerWaits() const { return m_OwnerWaits.load(std::memory_order_relaxed); }
    // Any thread: about how many entries the lane holds (a hint: pushes and
    // takes may be under way).
    size_t EntryCountHint() const
    {
        const size_t head = m_Head.load(std::memory_order_acquire);
        const size_t tail = m_Tail.load(std::memory_order_acquire);
        return tail > head ? tail - head : 0;
    }

    // Where the entry at `position` is in a ring of `mask` + 1 cells (a power
    // of two, at least 8; `lineShift`: log2 of the ring's lines of 8 cells).
    // Consecutive positions are spread over the lines: position p is in
    // line p mod (cells / 8). A taker's read of the entry just pushed then
    // shares no line with the next push, whose line the owner asked for, to
    // write, a few pushes before, a whole turn of the lines after the takers
    // last read it. With consecutive cells, every push wrote a line the
    // takers had just read: a second contended miss a push beside the tail's.
    static size_t CellSlot(size_t position, size_t mask, unsigned lineShift)
    {
        const size_t index = position & mask;
        return (index & (mask >> 3)) << 3 | index >> lineShift;
    }

    // The thread that owns the lane (0: none); see the lane registry.
    std::atomic<uintptr_t> owner{0};
    // Groups the owner counted among its queue's active ones, and active
    // groups it completed; one writer at a time, so plain stores.
    std::atomic<uint64_t> counted{0};
    std::atomic<uint64_t> uncounted{0};

private:
    struct Ring
    {
        size_t mask;
        Ring* outgrown; // the ring this one replaced
        unsigned lineShift; // log2 of the number of lines
        alignas(64) std::atomic<JobGroup*> cells[1];

        std::atomic<JobGroup*>& Cell(size_t position) { return cells[CellSlot(position, mask, lineShift)]; }
        const std::atomic<JobGroup*>& Cell(size_t position) const { return cells[CellSlot(position, mask, lineShift)]; }
    };
    // How many pushes ahead the owner asks for a cell's line.
    static constexpr size_t kCellPrefetchAhead = 8;
    static void PrefetchCellForWrite(Ring* ring, size_t position) { JobPrefetchForWrite(&ring->Cell(position)); }
    static Ring* AllocateRing(size_t cells);
    // The ring to push `count` entries to when this one seemed full: the
    // same one when the takers have made room meanwhile, else a larger one.
    Ring* MakeRoom(Ring* ring, size_t tail, int count);
    Ring* Grow(Ring* ring, size_t tail);

    // The owner's copies of the tail and the ring, and its last look at the
    // head, beside the counts it writes: a push reads nothing from the line
    // the takers poll, only stores to it. Read from that line, the tail was
    // a miss at nearly every push (the takers poll it), and the scheduling
    // thread's most frequent wait when it handed over many small jobs.
    size_t m_OwnerTail = 0;
    Ring* m_OwnerRing = nullptr;
    size_t m_OwnerHead = 0;

    // Written by the owner, read by takers.
    alignas(64) std::atomic<size_t> m_Tail{0};
    std::atomic<Ring*> m_Ring{nullptr};
    alignas(64) std::atomic<size_t> m_Head{0};
    // Written by the owner as it waits, read only by thieves deciding how
    // much to take: a line of its own, so that the threads polling the lane
    // for entries do not take it from the owner.
    alignas(64) std::atomic<size_t> m_OwnerWaits{0};
};
