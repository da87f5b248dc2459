#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"

// Every block handed out by an allocator is preceded by this 16-byte header.
// It tells FreeMemory which allocator made the block and which label the block
// is accounted under, so a block always goes back to the allocator that made
// it whatever label the caller frees it with.
struct AllocationHeader
{
    static constexpr uint64_t kSizeMask = (uint64_t(1) << 48) - 1;

    uint64_t sizeAndAllocator; // bits 0-47 bytes requested, 48-55 AllocatorIndex of the allocator that made the block
    uint32_t label;            // id of the label the block is accounted under
    uint32_t extra;            // the allocator's own: offset to the system block, previous block, chunk slot

    size_t GetSize() const { return sizeAndAllocator & kSizeMask; }
    uint8_t GetAllocator() const { return static_cast<uint8_t>(sizeAndAllocator >> 48); }
    void SetSize(size_t size) { sizeAndAllocator = (sizeAndAllocator & ~kSizeMask) | size; }
    void SetAllocator(uint8_t allocator) { sizeAndAllocator = (sizeAndAllocator & kSizeMask) | (uint64_t(allocator) << 48); }
};
static_assert(sizeof(AllocationHeader) == 16);

// Fills a header with two plain stores.
inline void WriteAllocationHeader(void* at, size_t size, uint8_t allocator, uint32_t label, uint32_t extra)
{
    *static_cast<AllocationHeader*>(at) = AllocationHeader{size | (uint64_t(allocator) << 48), label, extra};
}

inline AllocationHeader* GetAllocationHeader(const void* block)
{
    return reinterpret_cast<AllocationHeader*>(static_cast<char*>(const_cast<void*>(block)) - sizeof(AllocationHeader));
}

// No request this large can succeed on a 47-bit address space; refusing it
// early keeps the size inside the header's 48 bits.
constexpr size_t kMaxAllocationSize = size_t(1) << 47;
constexpr size_t kMaxAllocationAlignment = size_t(1) << 24;

enum AllocatorIndex : uint8_t
{
    kAllocatorIndexDefault,
    kAllocatorIndexGfx,
    kAllocatorIndexGameObject,
    kAllocatorIndexDebug,
    kAllocatorIndexTempThread,
    kAllocatorIndexTempJob,
    kAllocatorIndexCount,
};

// Base of the allocators behind AllocateMemory. Sizes and alignments reach an
// allocator already checked: alignment a power of two from 16 to
// kMaxAllocationAlignment, size from 1 to kMaxAllocationSize.
class BaseAllocator
{
public:
    constexpr BaseAllocator(const char* name, uint8_t index) : m_Name(name), m_Index(index) {}

    const char* GetName() const { return m_Name; }
    uint8_t GetIndex() const { return m_Index; }

    // A block with its header filled in, or null when the allocator cannot
    // serve the request.
    virtual void* Allocate(size_t size, size_t alignment, MemLabelId label) = 0;
    // Resizes in place or moves the block (contents kept up to the smaller
    // size, header label kept); null when it cannot, the block then unchanged.
    virtual void* Reallocate(void* block, size_t size, size_t alignment) = 0;
    virtual void Deallocate(void* block) = 0;

protected:
    // Allocators live as process-long statics that must never be destroyed
    // while static destructors still free memory, or on their owner's terms.
    ~BaseAllocator() = default;

    const char* m_Name;
    uint8_t m_Index;
};

inline uintptr_t AlignUp(uintptr_t value, size_t alignment)
{
    return (value + alignment - 1) & ~uintptr_t(alignment - 1);
}
