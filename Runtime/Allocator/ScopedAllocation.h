#pragma once

#include "Runtime/Allocator/Memory.h"

// A block held for the length of a scope: freed under its label when the
// scope ends, by return or by unwinding. A null pointer is left alone.
struct ScopedAllocation
{
    ScopedAllocation() = default;
    ScopedAllocation(void* block, MemLabelId blockLabel) : pointer(block), label(blockLabel) {}
    ~ScopedAllocation()
    {
        if (pointer)
            FreeMemory(pointer, label);
    }

    ScopedAllocation(const ScopedAllocation&) = delete;
    ScopedAllocation& operator=(const ScopedAllocation&) = delete;

    void* pointer = nullptr;
    MemLabelId label = kMemDefault;
};
