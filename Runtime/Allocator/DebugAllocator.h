#pragma once

#include "Runtime/Allocator/SystemHeapAllocator.h"

// Heap allocator that checks for writes past the end of a block: each block
// is followed by guard bytes, checked when the block is freed or moved. A
// damaged guard is reported as an error naming the block's size and label.
// Serves the "Debug" label.
class DebugAllocator final : public SystemHeapAllocator
{
public:
    static constexpr size_t kGuardSize = 16;
    static constexpr unsigned char kGuardByte = 0xFD;

    constexpr DebugAllocator(const char* name, uint8_t index) : SystemHeapAllocator(name, index) {}

    void* Allocate(size_t size, size_t alignment, MemLabelId label) override;
    void* Reallocate(void* block, size_t size, size_t alignment) override;
    void Deallocate(void* block) override;

private:
    static void CheckGuard(const void* block);
};
