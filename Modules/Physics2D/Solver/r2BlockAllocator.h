#pragma once

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"

// Small blocks of 14 size classes (16 to 640 bytes) carved from 16,384-byte
// chunks, so that making and dropping solver objects in a step costs no heap
// traffic once the chunks exist. Larger requests go to the heap under the
// allocator's label. Chunks are released only with the allocator. Not locked:
// one thread at a time.
class r2BlockAllocator
{
public:
    static constexpr int32_t kChunkSize = 16 * 1024;
    static constexpr int32_t kSizeClassCount = 14;
    static constexpr int32_t kChunkTableGrowth = 128;

    explicit r2BlockAllocator(MemLabelId label = kMemPhysics2D);
    ~r2BlockAllocator();
    r2BlockAllocator(const r2BlockAllocator&) = delete;
    r2BlockAllocator& operator=(const r2BlockAllocator&) = delete;

    // Size 0 answers null.
    void* Allocate(int32_t size);
    // The size the block was allocated with; size 0 does nothing.
    void Free(void* block, int32_t size);

    int32_t GetChunkCount() const { return m_ChunkCount; }
    int32_t GetChunkTableCapacity() const { return m_ChunkSpace; }
    // The class that serves a request of 1..640 bytes.
    static int32_t GetSizeClassBytes(int32_t size);

private:
    struct Block
    {
        Block* next;
    };
    struct Chunk
    {
        int32_t blockSize;
        Block* blocks;
    };

    Chunk* m_Chunks;
    int32_t m_ChunkCount;
    int32_t m_ChunkSpace;
    MemLabelId m_Label;
    Block* m_FreeLists[kSizeClassCount];
};
