#pragma once

#include <cstddef>

#include "Runtime/Allocator/MemoryLabels.h"

// Bump allocation from a chain of blocks. Sizes are rounded up to 8 bytes (a
// size of 0 takes 8, so every allocation has its own address); when the
// current block is full a new one of at least kMinBlockSize bytes is chained
// and the old block's tail is left unused. Nothing is freed individually; the
// destructor frees every block.
//
// Single-threaded: each thread uses its own allocator.
class ChunkedLinearAllocator
{
public:
    static constexpr size_t kMinBlockSize = 32 * 1024;
    static constexpr size_t kGranularity = 8;

    explicit ChunkedLinearAllocator(MemLabelId label) : m_Label(label) {}
    ~ChunkedLinearAllocator();

    ChunkedLinearAllocator(const ChunkedLinearAllocator&) = delete;
    ChunkedLinearAllocator& operator=(const ChunkedLinearAllocator&) = delete;

    // Returns 8-byte-aligned memory; null only for a size too large to round.
    void* Allocate(size_t size);

private:
    struct Block;

    MemLabelId m_Label;
    Block* m_Current = nullptr;
};
