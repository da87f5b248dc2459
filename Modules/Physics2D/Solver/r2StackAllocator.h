#pragma once

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"

// The per-step scratch stack: a 102,400-byte buffer handed out strictly last
// in, first out; a request that does not fit is served from the heap under
// "TempAlloc". Not locked: one thread at a time.
class r2StackAllocator
{
public:
    static constexpr int32_t kStackSize = 100 * 1024;
    static constexpr int32_t kMaxStackEntries = 32;

    explicit r2StackAllocator(MemLabelId label = kMemPhysics2D);
    ~r2StackAllocator();
    r2StackAllocator(const r2StackAllocator&) = delete;
    r2StackAllocator& operator=(const r2StackAllocator&) = delete;

    void* Allocate(int32_t size);
    // The block must be the last one allocated and not yet freed.
    void Free(void* block);

    // Bytes of the buffer in use.
    int32_t GetIndex() const { return m_Index; }
    // Bytes handed out, heap blocks included, and the most seen at once.
    int32_t GetAllocation() const { return m_Allocation; }
    int32_t GetMaxAllocation() const { return m_MaxAllocation; }
    int32_t GetEntryCount() const { return m_EntryCount + m_OverflowCount; }
    // Whether the buffer holds the block.
    bool IsInBuffer(const void* block) const;

private:
    struct Entry
    {
        char* data;
        int32_t size;
        bool usedHeap;
    };

    alignas(16) char m_Data[kStackSize];
    int32_t m_Index;
    int32_t m_Allocation;
    int32_t m_MaxAllocation;
    Entry m_Entries[kMaxStackEntries];
    int32_t m_EntryCount;
    MemLabelId m_Label;
    // Live blocks beyond the 32 entries, each on the heap with its size in a
    // header (docs/decisions/modules-physics2d-solver.md#the-scratch-stack-keeps-16-byte).
    int32_t m_OverflowCount;
};
