#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"

// Allocations cut in order from one block used as a ring. Each allocation
// takes its size rounded up to 4 bytes plus an 8-byte header, contiguously;
// when the end of the block has too little room the allocation wraps to the
// start. Allocations may be freed in any order, but the space of a freed
// allocation only returns once every older allocation is free too. When the
// last allocation is freed the ring starts again at the beginning.
//
// Single-threaded: callers that allocate and free on different threads lock.
class RingBufferAllocator
{
public:
    static constexpr size_t kHeaderSize = 8;

    // The capacity is rounded up to a multiple of 4 bytes.
    RingBufferAllocator(MemLabelId label, size_t capacity);
    ~RingBufferAllocator();

    RingBufferAllocator(const RingBufferAllocator&) = delete;
    RingBufferAllocator& operator=(const RingBufferAllocator&) = delete;

    // Null when the contiguous room is missing. Pointers are 4-byte aligned.
    void* Allocate(size_t size);
    // Null and pointers outside the block are ignored, and so is a second
    // free of an allocation whose space has not been handed out again.
    void Free(void* ptr);

    bool IsEmpty() const { return m_Count == 0; }
    size_t GetCapacity() const { return m_Capacity; }

private:
    struct Header;
    Header* HeaderAt(size_t offset) const;

    MemLabelId m_Label;
    uint8_t* m_Buffer = nullptr;
    size_t m_Capacity = 0;
    size_t m_Head = 0;    // oldest live allocation
    size_t m_Tail = 0;    // where the next allocation goes
    size_t m_WrapEnd = 0; // end of the upper run while the ring is wrapped
    bool m_Wrapped = false;
    size_t m_Count = 0;
};
