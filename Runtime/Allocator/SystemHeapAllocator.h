#pragma once

#include <cstdlib>

#include "Runtime/Allocator/BaseAllocator.h"

// General-purpose allocator over the C heap. The default, graphics and
// game-object allocators are instances of it, so each reports its own name.
class SystemHeapAllocator : public BaseAllocator
{
public:
    constexpr SystemHeapAllocator(const char* name, uint8_t index) : BaseAllocator(name, index) {}

    void* Allocate(size_t size, size_t alignment, MemLabelId label) override;
    void* Reallocate(void* block, size_t size, size_t alignment) override;
    void Deallocate(void* block) override { FreeBlock(block); }

    // The 16-byte-aligned case in line, for the allocation functions' fast path:
    // one malloc with the header in front.
    void* AllocateAligned16(size_t size, uint32_t labelId)
    {
        char* raw = static_cast<char*>(malloc(GetAligned16BlockBytes(size)));
        if (!raw)
            return nullptr;
        WriteAllocationHeader(raw, size, m_Index, labelId, sizeof(AllocationHeader));
        return raw + sizeof(AllocationHeader);
    }
    static void FreeBlock(void* block) { free(static_cast<char*>(block) - GetAllocationHeader(block)->extra); }

    // The heap bytes behind a 16-byte-aligned block of `size` bytes: the header
    // and the size rounded up to 16, so that any block of a size class can
    // serve every request of that class.
    static constexpr size_t GetAligned16BlockBytes(size_t size) { return ((size + 15) & ~size_t(15)) + sizeof(AllocationHeader); }

protected:
    // Reallocation by a fresh block, a copy of what both sizes hold and the old
    // block's release, through this allocator's own Allocate and Deallocate.
    void* ReallocateByMoving(void* block, size_t size, size_t alignment);

    // Heap block of size + extraTail bytes after the user area, header filled.
    void* AllocateWithTail(size_t size, size_t alignment, MemLabelId label, size_t extraTail);
};
