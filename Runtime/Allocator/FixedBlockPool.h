#pragma once

#include <cstddef>

#include "Runtime/Allocator/MemoryLabels.h"

// Base of the engine's block pools. A pool enters the global pool list once,
// under a name, through RegisterPool; it leaves the list when it is destroyed.
// The list is guarded by a lock: pools may register and unregister from any
// thread.
class BlockPool
{
public:
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

    // Registering a pool that is already in the list does nothing, so two
    // start-up routines may both ask for the same pool. The name is not copied.
    static void RegisterPool(BlockPool& pool, const char* name);

    // Visits the registered pools in registration order, under the list lock:
    // the callback must not register or destroy pools.
    using PoolVisitor = void (*)(const BlockPool& pool, const char* name, void* userData);
    static void ForEachRegisteredPool(PoolVisitor visitor, void* userData);

protected:
    BlockPool() = default;
    ~BlockPool();

private:
    BlockPool* m_NextRegistered = nullptr;
    const char* m_RegisteredName = nullptr;
    bool m_Registered = false;
};

// A pool of equal-sized blocks carved from larger chunks and kept on a free
// list. The block size is raised to at least 8 bytes (a free block holds the
// list link); the chunk size is rounded up to a multiple of 4,096 bytes and is
// always large enough for one block. Blocks are aligned to the pool's alignment
// (at least 8). Chunks are allocated under the pool's label on demand and all
// freed by the destructor, even while blocks are still handed out.
//
// Single-threaded: callers that share a pool between threads lock around it.
class FixedBlockPool : public BlockPool
{
public:
    // The name is not kept; pass it to RegisterPool to list the pool.
    FixedBlockPool(MemLabelId label, const char* name, size_t blockSize, size_t chunkSize, size_t alignment);
    ~FixedBlockPool();

    // Returns one block, or null after logging an error when size exceeds the
    // block size.
    void* Allocate(size_t size);
    // Null is ignored.
    void Deallocate(void* block);

    size_t GetBlockSize() const { return m_BlockSize; }
    size_t GetChunkSize() const { return m_ChunkSize; }
    size_t GetAlignment() const { return m_Alignment; }

private:
    bool AddChunk();
    // Whether the address is the start of a block of one of this pool's chunks
    // (checked by assertions: it walks every chunk).
    bool OwnsBlock(const void* block) const;

    struct FreeBlock
    {
        FreeBlock* next;
    };

    MemLabelId m_Label;
    size_t m_BlockSize;
    size_t m_Alignment;
    size_t m_BlockStride;
    size_t m_ChunkHeaderSize;
    size_t m_ChunkSize;
    void* m_Chunks = nullptr;
    FreeBlock* m_FreeList = nullptr;
};

// A pool whose object, as well as its chunks, is allocated under `label`; the
// name is passed to the pool as to its constructor.
FixedBlockPool* NewFixedBlockPool(MemLabelId label, const char* name, size_t blockSize, size_t chunkSize, size_t alignment);
// Destroys a pool made by NewFixedBlockPool under the same label and clears the
// pointer; a null pointer is ignored.
void DeleteFixedBlockPool(FixedBlockPool*& pool, MemLabelId label);
