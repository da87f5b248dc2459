/*
 * Recycles the connection records of playables through one free list per size class, so that
 * connecting seldom has to allocate. Acquire takes a free record or makes one and asks for a
 * refill; Refill later stocks the classes that ran dry. Grow moves a full record's contents up a
 * class, and Release returns a record to the list of its own class.
 */
#include "Runtime/Director/Core/PlayableConnections.h"

#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Logging/LogAssert.h"

PlayableConnections* PlayableConnectionPool::NewRecord(int sizeClass)
{
    // The record is built in place in raw memory, so the pool's destructor must run the record's
    // destructor and free the memory as separate steps.
    void* memory = VELTO_MALLOC_ALIGNED(kMemDirector, sizeof(PlayableConnections), alignof(PlayableConnections));
    PlayableConnections* record = new (memory) PlayableConnections;
    record->sizeClass = sizeClass;
    record->inputs.reserve(PlayableConnections::CapacityOfClass(sizeClass));
    record->outputs.reserve(PlayableConnections::CapacityOfClass(sizeClass));
    return record;
}

PlayableConnectionPool::~PlayableConnectionPool()
{
    for (SizeClass& sizeClass : m_Classes)
    {
        // Frees the records lying in the free lists; one still held by a playable is not reached
        // from here.
        while (AtomicNode* node = sizeClass.free.Pop())
        {
            PlayableConnections* record = static_cast<PlayableConnections*>(node);
            record->~PlayableConnections();
            FreeMemory(record, kMemDirector);
        }
    }
}

PlayableConnections* PlayableConnectionPool::Acquire(int sizeClass)
{
    DebugAssertMsg(sizeClass >= 0 && sizeClass < PlayableConnections::kSizeClassCount, "no such connection size class");
    SizeClass& pool = m_Classes[sizeClass];
    PlayableConnections* record = static_cast<PlayableConnections*>(pool.free.Pop());
    if (record == nullptr)
    {
        record = NewRecord(sizeClass);
        pool.allocated.fetch_add(1, std::memory_order_acq_rel);
        // Set after the count is raised, so a Refill that sees the request also sees the new
        // count.
        m_RefillNeeded.store(1, std::memory_order_release);
    }
    pool.inUse.fetch_add(1, std::memory_order_acq_rel);
    return record;
}

void PlayableConnectionPool::Release(PlayableConnections* record)
{
    if (record == nullptr)
        return;
    // A record comes out of the pool with empty arrays, whoever used it last.
    record->inputs.clear();
    record->outputs.clear();
    SizeClass& pool = m_Classes[record->sizeClass];
    // The record must be empty before the push, since another thread may take it as soon as it is
    // on the list.
    pool.inUse.fetch_sub(1, std::memory_order_acq_rel);
    pool.free.Push(record);
}

void PlayableConnectionPool::Refill()
{
    int expected = 1;
    // The exchange lets one caller take the request. It is cleared before the work, so a miss
    // during the refill asks for another.
    if (!m_RefillNeeded.compare_exchange_strong(expected, 0, std::memory_order_acq_rel))
        return;
    for (int c = 0; c < PlayableConnections::kSizeClassCount; ++c)
    {
        SizeClass& pool = m_Classes[c];
        const int allocated = pool.allocated.load(std::memory_order_acquire);
        if (!pool.free.IsEmpty() || allocated == 0)
            continue;
        // Doubles a class that has run dry: with 3 records allocated and none free, 3 more are
        // made and the count becomes 6. Classes never used stay empty.
        for (int i = 0; i < allocated; ++i)
            pool.free.Push(NewRecord(c));
        pool.allocated.fetch_add(allocated, std::memory_order_acq_rel);
    }
}

PlayableConnections* PlayableConnectionPool::Grow(PlayableConnections* record)
{
    if (record->sizeClass + 1 >= PlayableConnections::kSizeClassCount)
    {
        // The top class has no larger one to move to, so the same record doubles its own arrays
        // and keeps its class.
        record->inputs.reserve(record->inputs.capacity() * 2);
        record->outputs.reserve(record->outputs.capacity() * 2);
        return record;
    }
    PlayableConnections* larger = Acquire(record->sizeClass + 1);
    larger->inputs.assign(record->inputs.begin(), record->inputs.end());
    larger->outputs.assign(record->outputs.begin(), record->outputs.end());
    // The old record goes back to the pool after the copy, so the caller must replace its pointer
    // with the one returned.
    Release(record);
    return larger;
}
