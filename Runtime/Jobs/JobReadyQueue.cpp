/*
 * Passes job group pointers from pushing to popping threads through a lock-free ring and, when
 * that is full, through a growing circular list under a mutex. Push tries the ring only while the
 * overflow count reads zero, and tries once more under the lock before it spills. Pop empties the
 * ring first and then turns to the list. The atomic count lets both ends skip the mutex while
 * nothing has spilled. Only pointers are held here; the groups themselves are never freed.
 * SetCapacity must come before the first push, since it throws the ring away.
 */
#include "Runtime/Jobs/JobReadyQueue.h"

#include <algorithm>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Logging/LogAssert.h"

// Enough for the groups a frame keeps runnable at once; more spill to the
// overflow list. Queues with many workers get a larger ring (SetCapacity).
constexpr size_t kReadyQueueDefaultCells = 1024;
constexpr size_t kReadyQueueFirstOverflow = 256;

JobReadyQueue::JobReadyQueue()
{
    AllocateCells(kReadyQueueDefaultCells);
}

JobReadyQueue::~JobReadyQueue()
{
    FreeMemory(m_Cells, kMemJobScheduler, __FILE__, __LINE__);
    if (m_Overflow != nullptr)
        FreeMemory(m_Overflow, kMemJobScheduler, __FILE__, __LINE__);
}

void JobReadyQueue::SetCapacity(size_t cells)
{
    // A power of two lets m_Mask stand in for a modulo: with 1024 cells the mask is 1023, and
    // position 1030 lands in cell 6.
    DebugAssert(cells > 0 && (cells & (cells - 1)) == 0);
    DebugAssert(m_Tail.load(std::memory_order_relaxed) == 0 && m_Head.load(std::memory_order_relaxed) == 0);
    FreeMemory(m_Cells, kMemJobScheduler, __FILE__, __LINE__);
    AllocateCells(cells);
}

void JobReadyQueue::AllocateCells(size_t cells)
{
    m_Cells = static_cast<Cell*>(AllocateMemory(sizeof(Cell) * cells, 64, kMemJobScheduler, kAllocateOptionNone, __FILE__, __LINE__));
    for (size_t i = 0; i < cells; ++i)
    {
        // A sequence equal to the position means free to fill, so cell i starts out ready for the
        // push at position i.
        new (&m_Cells[i].sequence) std::atomic<size_t>(i);
        m_Cells[i].group = nullptr;
    }
    m_Mask = cells - 1;
}

// The cell at the tail is ours once its sequence equals the position and we
// move the tail past it; its sequence then says "full" to the consumers.
bool JobReadyQueue::TryPushToRing(JobGroup* group)
{
    size_t position = m_Tail.load(std::memory_order_relaxed);
    for (;;)
    {
        Cell& cell = m_Cells[position & m_Mask];
        const size_t sequence = cell.sequence.load(std::memory_order_acquire);
        // Zero means the cell is free for this position. Negative means the entry of one lap
        // earlier has not been taken out yet, so the ring is full. Positive means another push
        // already took the position.
        const intptr_t difference = static_cast<intptr_t>(sequence) - static_cast<intptr_t>(position);
        if (difference == 0)
        {
            if (m_Tail.compare_exchange_weak(position, position + 1, std::memory_order_seq_cst, std::memory_order_relaxed))
            {
                cell.group = group;
                cell.sequence.store(position + 1, std::memory_order_release);
                return true;
            }
        }
        else if (difference < 0)
        {
            return false;
        }
        else
        {
            position = m_Tail.load(std::memory_order_relaxed);
        }
    }
}

JobGroup* JobReadyQueue::TryPopFromRing()
{
    size_t position = m_Head.load(std::memory_order_relaxed);
    for (;;)
    {
        Cell& cell = m_Cells[position & m_Mask];
        const size_t sequence = cell.sequence.load(std::memory_order_acquire);
        const intptr_t difference = static_cast<intptr_t>(sequence) - static_cast<intptr_t>(position + 1);
        if (difference == 0)
        {
            if (m_Head.compare_exchange_weak(position, position + 1, std::memory_order_seq_cst, std::memory_order_relaxed))
            {
                JobGroup* group = cell.group;
                // Frees the cell for the push one lap later. With 1024 cells, cell 5 goes from
                // sequence 5 (free) to 6 (full) to 1029 (free for position 1029).
                cell.sequence.store(position + m_Mask + 1, std::memory_order_release);
                return group;
            }
        }
        else if (difference < 0)
        {
            // Also reached when a push has moved the tail but not yet stored its group, so null
            // does not prove that head and tail are equal.
            return nullptr;
        }
        else
        {
            position = m_Head.load(std::memory_order_relaxed);
        }
    }
}

void JobReadyQueue::PushToOverflow(JobGroup* group)
{
    if (m_OverflowSize == m_OverflowCapacity)
    {
        // Capacity goes 0, 256, 512, 1024 and so on. The copy below unrolls the old circle so that
        // the oldest entry lands at index 0.
        const size_t capacity = std::max(kReadyQueueFirstOverflow, m_OverflowCapacity * 2);
        JobGroup** entries = static_cast<JobGroup**>(
            AllocateMemory(sizeof(JobGroup*) * capacity, alignof(JobGroup*), kMemJobScheduler, kAllocateOptionNone, __FILE__, __LINE__));
        for (size_t i = 0; i < m_OverflowSize; ++i)
            entries[i] = m_Overflow[(m_OverflowFirst + i) % m_OverflowCapacity];
        if (m_Overflow != nullptr)
            FreeMemory(m_Overflow, kMemJobScheduler, __FILE__, __LINE__);
        m_Overflow = entries;
        m_OverflowCapacity = capacity;
        m_OverflowFirst = 0;
    }
    m_Overflow[(m_OverflowFirst + m_OverflowSize) % m_OverflowCapacity] = group;
    ++m_OverflowSize;
    m_OverflowCount.fetch_add(1, std::memory_order_seq_cst);
}

JobGroup* JobReadyQueue::PopFromOverflow()
{
    Mutex::AutoUnlock guard(m_OverflowLock);
    // Pop read the count without the lock, so another thread may have taken the last entry since.
    if (m_OverflowSize == 0)
        return nullptr;
    JobGroup* group = m_Overflow[m_OverflowFirst];
    m_OverflowFirst = (m_OverflowFirst + 1) % m_OverflowCapacity;
    --m_OverflowSize;
    m_OverflowCount.fetch_sub(1, std::memory_order_seq_cst);
    return group;
}

void JobReadyQueue::Push(JobGroup* group)
{
    DebugAssert(group != nullptr);
    if (m_OverflowCount.load(std::memory_order_acquire) == 0 && TryPushToRing(group))
        return;
    Mutex::AutoUnlock guard(m_OverflowLock);
    // The ring may have drained meanwhile; entries already in the list go first.
    if (m_OverflowSize == 0 && TryPushToRing(group))
        return;
    PushToOverflow(group);
}

JobGroup* JobReadyQueue::Pop()
{
    if (JobGroup* group = TryPopFromRing())
        return group;
    if (m_OverflowCount.load(std::memory_order_acquire) == 0)
        return nullptr;
    // A push that found the ring full may have filled it again meanwhile.
    if (JobGroup* group = PopFromOverflow())
        return group;
    return TryPopFromRing();
}

bool JobReadyQueue::MaybeHasEntries() const
{
    return m_Tail.load(std::memory_order_seq_cst) != m_Head.load(std::memory_order_seq_cst) ||
           m_OverflowCount.load(std::memory_order_seq_cst) != 0;
}
