#pragma once

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"

// Hands out 24-bit indices from a free list; each index carries an 8-bit
// version that is raised every time the index is acquired, so that a stale
// copy of an index can be told apart from its reuse.
//
// The table holds one 32-bit entry per index (24-bit next index, 8-bit
// version). Entry 0 is reserved at construction and heads the free list, so
// acquired indices start at 1 and 0 never names anything. The table grows by
// one entry when the free list is empty; a released index goes back to the
// head of the list and is the next one acquired.
//
// Single-threaded: callers sharing a pool between threads lock around it.
class VersionedIndexPool
{
public:
    static constexpr uint32_t kIndexMask = 0xFFFFFF;
    static constexpr uint32_t kMaxIndex = kIndexMask - 1;

    explicit VersionedIndexPool(MemLabelId label);
    ~VersionedIndexPool();

    VersionedIndexPool(const VersionedIndexPool&) = delete;
    VersionedIndexPool& operator=(const VersionedIndexPool&) = delete;

    // Returns 0 only when all kMaxIndex indices are in use.
    uint32_t Acquire();
    // Index 0, indices never handed out and indices already released are
    // ignored.
    void Release(uint32_t index);

    // How many distinct indices the pool has handed out: the highest index so
    // far, so an array of this many entries can be indexed by (index - 1).
    uint32_t GetCount() const { return m_Size - 1; }
    uint8_t GetVersion(uint32_t index) const;

private:
    bool Grow();

    MemLabelId m_Label;
    uint32_t* m_Entries = nullptr;
    uint32_t m_Size = 0;
    uint32_t m_Capacity = 0;
};
