#pragma once

#include "Runtime/Allocator/BaseAllocator.h"

// General-purpose allocator over the C heap. The default, graphics and
// game-object allocators are instances of it, so each reports its own name.
class SystemHeapAllocator : public BaseAllocator
{
public:
    constexpr SystemHeapAllocator(const char* name, uint8_t index) : BaseAllocator(name, index) {}

    void* Allocate(size_t size, size_t alignment, MemLabelId label) override;
    void* Reallocate(void* block, size_t size, size_t alignment) override;
    void Deallocate(void* block) override;

protected:
    // Heap block of size + extraTail bytes after the user area, header filled.
    void* AllocateWithTail(size_t size, size_t alignment, MemLabelId label, size_t extraTail);
};
