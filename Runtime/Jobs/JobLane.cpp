/*
 * Keeps a growable ring of group pointers that one owner thread fills and any thread empties from
 * the front. Head and tail are positions that only count up, and the mask turns them into cells,
 * so an entry keeps its position when the ring grows. A taker reads head, then tail, then the
 * ring, and owns the entries it looked at only once its compare-and-swap moves the head past them.
 * Since the tail is published last, a taker that sees it also sees a ring holding those entries.
 */
#include "Runtime/Jobs/JobLane.h"

#include <algorithm>
#include <bit>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Logging/LogAssert.h"

// A few frames' worth of groups from one thread before the ring grows.
constexpr size_t kJobLaneFirstCells = 256;

JobLane::Ring* JobLane::AllocateRing(size_t cells)
{
    const size_t bytes = sizeof(JobLane::Ring) + sizeof(std::atomic<JobGroup*>) * (cells - 1);
    void* memory = AllocateMemory(bytes, 64, kMemJobScheduler, kAllocateOptionNone, __FILE__, __LINE__);
    JobLane::Ring* ring = static_cast<JobLane::Ring*>(memory);
    ring->mask = cells - 1;
    ring->outgrown = nullptr;
    // With 256 cells there are 32 lines and the shift is 5: position 1 lands in slot 8, position
    // 32 in slot 1.
    ring->lineShift = static_cast<unsigned>(std::countr_zero(cells >> 3));
    for (size_t i = 0; i < cells; ++i)
        new (&ring->cells[i]) std::atomic<JobGroup*>(nullptr);
    return ring;
}

JobLane::~JobLane()
{
    Ring* ring = m_Ring.load(std::memory_order_relaxed);
    while (ring != nullptr)
    {
        Ring* outgrown = ring->outgrown;
        FreeMemory(ring, kMemJobScheduler, __FILE__, __LINE__);
        ring = outgrown;
    }
}

// The entries still present move to a ring twice the size; a taker that read
// the old ring finds the same entries there.
JobLane::Ring* JobLane::Grow(Ring* ring, size_t tail)
{
    const size_t head = m_Head.load(std::memory_order_acquire);
    // Doubling keeps the count a power of two, which the mask needs. With no ring yet nothing was
    // pushed, so the copy loop below does not run.
    const size_t cells = ring != nullptr ? (ring->mask + 1) * 2 : kJobLaneFirstCells;
    Ring* grown = AllocateRing(cells);
    for (size_t i = head; i < tail; ++i)
        grown->Cell(i).store(ring->Cell(i).load(std::memory_order_relaxed), std::memory_order_relaxed);
    grown->outgrown = ring;
    m_Ring.store(grown, std::memory_order_release);
    m_OwnerRing = grown;
    m_OwnerHead = head;
    return grown;
}

JobLane::Ring* JobLane::MakeRoom(Ring* ring, size_t tail, int count)
{
    // The remembered head can only lag, so it is read again before growing: with 256 cells and
    // tail 256, one more entry needs a larger ring if the head is 0 but fits if it is 1. A call
    // doubles once at most; Push repeats it until `count` fits.
    m_OwnerHead = m_Head.load(std::memory_order_acquire);
    if (ring == nullptr || tail + static_cast<size_t>(count) - 1 - m_OwnerHead > ring->mask)
        ring = Grow(ring, tail);
    return ring;
}

// The entries are read before the head moves past them: the owner writes a
// cell again only once it has seen the head beyond it, so entries read by a
// taker whose compare-and-swap succeeds were still the ones at those places.
int JobLane::Take(JobGroup** out, int max, bool half)
{
    size_t head = m_Head.load(std::memory_order_acquire);
    for (;;)
    {
        const size_t tail = m_Tail.load(std::memory_order_acquire);
        if (head >= tail)
            return 0;
        const size_t present = tail - head;
        // Half rounds up so that a lone entry can still be taken: 5 present give 3, 1 gives 1.
        size_t count = std::min<size_t>(static_cast<size_t>(max), half ? (present + 1) / 2 : present);
        const Ring* ring = m_Ring.load(std::memory_order_acquire);
        for (size_t i = 0; i < count; ++i)
        {
            out[i] = ring->Cell(head + i).load(std::memory_order_relaxed);
            // Looking at A B B C, the second B ends the copy and A and B are taken. `out` may hold
            // leftovers past the answered count.
            if (half && i > 0 && out[i] == out[i - 1])
            {
                count = i;
                break;
            }
        }
        if (m_Head.compare_exchange_weak(head, head + count, std::memory_order_acq_rel, std::memory_order_acquire))
            return static_cast<int>(count);
    }
}

int JobLane::Steal(JobGroup** out, int max)
{
    size_t head = m_Head.load(std::memory_order_acquire);
    const size_t tail = m_Tail.load(std::memory_order_acquire);
    if (head >= tail)
        return 0;
    size_t count = std::min<size_t>(static_cast<size_t>(max), (tail - head + 1) / 2);
    const Ring* ring = m_Ring.load(std::memory_order_acquire);
    for (size_t i = 0; i < count; ++i)
    {
        out[i] = ring->Cell(head + i).load(std::memory_order_relaxed);
        if (i > 0 && out[i] == out[i - 1])
        {
            count = i;
            break;
        }
    }
    // The strong form, because a spurious failure would be reported as a lost race.
    if (!m_Head.compare_exchange_strong(head, head + count, std::memory_order_acq_rel, std::memory_order_acquire))
        return kLostRace;
    return static_cast<int>(count);
}

int JobLane::TakeFrontRun(const JobGroup* group, int max)
{
    size_t head = m_Head.load(std::memory_order_acquire);
    for (;;)
    {
        const size_t tail = m_Tail.load(std::memory_order_acquire);
        const Ring* ring = m_Ring.load(std::memory_order_acquire);
        size_t count = 0;
        // With G G H at the front and G asked for, this counts 2; nothing is copied out, as the
        // caller already knows the group.
        while (count < static_cast<size_t>(max) && head + count < tail &&
               ring->Cell(head + count).load(std::memory_order_relaxed) == group)
            ++count;
        if (count == 0)
            return 0;
        if (m_Head.compare_exchange_weak(head, head + count, std::memory_order_acq_rel, std::memory_order_acquire))
            return static_cast<int>(count);
    }
}

int JobLane::TakeFrontWhile(bool (*stale)(const JobGroup*), JobGroup** out, int max)
{
    size_t head = m_Head.load(std::memory_order_acquire);
    for (;;)
    {
        const size_t tail = m_Tail.load(std::memory_order_acquire);
        const Ring* ring = m_Ring.load(std::memory_order_acquire);
        size_t count = 0;
        while (count < static_cast<size_t>(max) && head + count < tail)
        {
            JobGroup* group = ring->Cell(head + count).load(std::memory_order_relaxed);
            // The test runs before the entries are claimed and again after a failed swap, so it
            // must bear repeated calls. The first entry that fails it keeps those behind it in
            // place.
            if (!stale(group))
                break;
            out[count++] = group;
        }
        if (count == 0)
            return 0;
        if (m_Head.compare_exchange_weak(head, head + count, std::memory_order_acq_rel, std::memory_order_acquire))
            return static_cast<int>(count);
    }
}
