#pragma once

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"

// Hands out indices from a base upward. A released index joins the back of a
// queue and is handed out again, oldest first, only while more than the reuse
// delay of released indices are waiting; otherwise the next never-used index
// is taken. The delay keeps a just-released index out of circulation long
// enough for stale users of it to be gone.
//
// Single-threaded: callers sharing an allocator between threads lock around it.
class IndexAllocator
{
public:
    IndexAllocator(uint32_t baseIndex, uint32_t reuseDelay, MemLabelId label);
    ~IndexAllocator();

    IndexAllocator(const IndexAllocator&) = delete;
    IndexAllocator& operator=(const IndexAllocator&) = delete;

    uint32_t Allocate();
    // Indices never handed out and indices already released are ignored.
    void Release(uint32_t index);

private:
    bool IsInUse(uint32_t offset) const;
    void SetInUse(uint32_t offset, bool inUse);

    MemLabelId m_Label;
    uint32_t m_Base;
    uint32_t m_ReuseDelay;
    uint32_t m_NextUnused = 0; // offset from the base
    uint32_t* m_InUseBits = nullptr;
    uint32_t m_BitCapacity = 0;
    uint32_t* m_Queue = nullptr; // ring of released offsets
    uint32_t m_QueueCapacity = 0;
    uint32_t m_QueueFirst = 0;
    uint32_t m_QueueCount = 0;
};
