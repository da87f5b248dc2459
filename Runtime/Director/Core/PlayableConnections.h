#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Threads/AtomicNode.h"
#include "Runtime/Threads/AtomicStack.h"
#include "Runtime/Utilities/dynamic_array.h"

class Playable;

// One input port: the playable feeding it, that playable's output port (-1
// when free) and the blend weight.
struct PlayableInput
{
    float weight = 0.0f;
    Playable* playable = nullptr;
    int32_t port = 0;
};

// A playable's ports. A record of size class c is made with room for 4 << c
// inputs and outputs (4 to 64); records are pooled per class.
struct PlayableConnections : AtomicNode
{
    static constexpr int kSizeClassCount = 5;
    static int CapacityOfClass(int sizeClass) { return 4 << sizeClass; }

    // Room before the record must grow: its class's, or what a last-class
    // record has doubled to.
    int GetCapacity() const
    {
        return sizeClass < kSizeClassCount - 1 ? CapacityOfClass(sizeClass) : static_cast<int>(inputs.capacity());
    }

    dynamic_array<PlayableInput> inputs;
    dynamic_array<Playable*> outputs;
    int32_t sizeClass = 0;
};

// The per-class pools of connection records, each a lock-free free list with
// atomic counters: records may be taken and returned from any thread. A miss
// allocates and raises the refill flag; Refill, run once a frame away from the
// creation path, then doubles every class that ran dry.
class PlayableConnectionPool
{
public:
    PlayableConnectionPool() = default;
    ~PlayableConnectionPool();
    PlayableConnectionPool(const PlayableConnectionPool&) = delete;
    PlayableConnectionPool& operator=(const PlayableConnectionPool&) = delete;

    // A record of the class with empty arrays.
    PlayableConnections* Acquire(int sizeClass);
    void Release(PlayableConnections* record);
    // For every class whose free list is empty and that has allocated records,
    // pushes as many fresh records as it has allocated; clears the flag. Nothing
    // when the flag is down.
    void Refill();

    // Moves the record's ports into a record of the next class (returning the
    // old one), or doubles both arrays of a class-4 record in place.
    PlayableConnections* Grow(PlayableConnections* record);

    bool NeedsRefill() const { return m_RefillNeeded.load(std::memory_order_acquire) != 0; }
    int GetAllocatedCount(int sizeClass) const { return m_Classes[sizeClass].allocated.load(std::memory_order_relaxed); }
    int GetInUseCount(int sizeClass) const { return m_Classes[sizeClass].inUse.load(std::memory_order_relaxed); }
    bool IsFreeListEmpty(int sizeClass) const { return m_Classes[sizeClass].free.IsEmpty(); }

private:
    struct SizeClass
    {
        AtomicStack free;
        std::atomic<int> allocated{0};
        std::atomic<int> inUse{0};
    };

    static PlayableConnections* NewRecord(int sizeClass);

    SizeClass m_Classes[PlayableConnections::kSizeClassCount];
    std::atomic<int> m_RefillNeeded{0};
};
