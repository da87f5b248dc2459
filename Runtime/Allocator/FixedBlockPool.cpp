/*
 * Hands out equal-sized blocks from a free list that is refilled a chunk at a time, and keeps a
 * global list of named pools. Allocate pops the list head and calls AddChunk when the list is
 * empty; Deallocate pushes the block back. Chunks are linked through their first bytes and go back
 * to the allocator only when the pool is destroyed. The pool list has its own lock, while the free
 * list and chunks have none.
 */
#include "Runtime/Allocator/FixedBlockPool.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Logging/LogAssert.h"

static constexpr size_t kMinBlockSize = 8;
static constexpr size_t kChunkGranularity = 4096;

// Saturates instead of wrapping, so an absurd size turns into a failed
// allocation rather than a small chunk that blocks would overrun.
static size_t RoundUpSaturated(size_t value, size_t multiple)
{
    const size_t remainder = value % multiple;
    if (remainder == 0)
        return value;
    // For value 20 and multiple 8 the remainder is 4, so the step is 4 and the result 24.
    const size_t step = multiple - remainder;
    if (value > SIZE_MAX - step)
        return SIZE_MAX - SIZE_MAX % multiple;
    return value + step;
}

static size_t SanitizeAlignment(size_t alignment)
{
    // Doubling from the pointer alignment always yields a power of two: 24 becomes 32. The second
    // loop condition stops before the doubling could overflow to zero.
    size_t result = alignof(void*);
    while (result < alignment && result <= SIZE_MAX / 2)
        result *= 2;
    return result;
}

static int ClampToInt(size_t value)
{
    return value > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(value);
}

// ---- Global pool list ------------------------------------------------------

static std::mutex s_PoolListLock;
// Both ends are null when the list is empty. The last pointer lets a pool be appended without a
// walk, which keeps registration order.
static BlockPool* s_FirstPool = nullptr;
static BlockPool* s_LastPool = nullptr;

void BlockPool::RegisterPool(BlockPool& pool, const char* name)
{
    std::lock_guard<std::mutex> lock(s_PoolListLock);
    if (pool.m_Registered)
        return;
    pool.m_Registered = true;
    pool.m_RegisteredName = name;
    pool.m_NextRegistered = nullptr;
    if (s_LastPool)
        s_LastPool->m_NextRegistered = &pool;
    else
        s_FirstPool = &pool;
    s_LastPool = &pool;
}

void BlockPool::ForEachRegisteredPool(PoolVisitor visitor, void* userData)
{
    std::lock_guard<std::mutex> lock(s_PoolListLock);
    for (BlockPool* pool = s_FirstPool; pool; pool = pool->m_NextRegistered)
        visitor(*pool, pool->m_RegisteredName, userData);
}

BlockPool::~BlockPool()
{
    // Taken before the flag is read, because m_Registered is guarded by this lock too.
    std::lock_guard<std::mutex> lock(s_PoolListLock);
    if (!m_Registered)
        return;
    BlockPool* previous = nullptr;
    for (BlockPool* pool = s_FirstPool; pool; previous = pool, pool = pool->m_NextRegistered)
    {
        if (pool != this)
            continue;
        if (previous)
            previous->m_NextRegistered = m_NextRegistered;
        else
            s_FirstPool = m_NextRegistered;
        // When the only pool leaves, previous is null, so both ends become null again.
        if (s_LastPool == this)
            s_LastPool = previous;
        break;
    }
}

// ---- FixedBlockPool --------------------------------------------------------

// A chunk starts with a header holding the link to the next chunk, padded to
// the block alignment; the blocks follow.
FixedBlockPool::FixedBlockPool(MemLabelId label, const char*, size_t blockSize, size_t chunkSize, size_t alignment) : m_Label(label)
{
    // The order matters: the stride needs the final block size and alignment, and the chunk size
    // needs the stride and header. A block size of 20, alignment 16 and chunk size 1000 give
    // stride 32, header 16, a minimum of 48 and a chunk of 4096, which holds 4080 / 32 = 127
    // blocks.
    m_BlockSize = blockSize < kMinBlockSize ? kMinBlockSize : blockSize;
    m_Alignment = SanitizeAlignment(alignment);
    m_BlockStride = RoundUpSaturated(m_BlockSize, m_Alignment);
    m_ChunkHeaderSize = RoundUpSaturated(sizeof(void*), m_Alignment);

    size_t minimumChunk = m_BlockStride > SIZE_MAX - m_ChunkHeaderSize ? SIZE_MAX : m_ChunkHeaderSize + m_BlockStride;
    if (chunkSize < minimumChunk)
        chunkSize = minimumChunk;
    m_ChunkSize = RoundUpSaturated(chunkSize, kChunkGranularity);
}

FixedBlockPool::~FixedBlockPool()
{
    void* chunk = m_Chunks;
    while (chunk)
    {
        // The link lies inside the chunk, so it has to be read before the chunk is freed.
        void* next = *static_cast<void**>(chunk);
        FreeMemory(chunk, m_Label);
        chunk = next;
    }
}

bool FixedBlockPool::AddChunk()
{
    // Sizes that saturated in the constructor can leave a chunk too small for one block. The first
    // test also keeps the subtraction from wrapping.
    if (m_ChunkSize < m_ChunkHeaderSize || m_ChunkSize - m_ChunkHeaderSize < m_BlockStride)
        return false;
    char* chunk = static_cast<char*>(AllocateMemory(m_ChunkSize, m_Alignment, m_Label, kAllocateOptionNone, __FILE__, __LINE__));
    if (!chunk)
        return false;
    *reinterpret_cast<void**>(chunk) = m_Chunks;
    m_Chunks = chunk;

    // Link the new blocks so that they are handed out in address order.
    const size_t blockCount = (m_ChunkSize - m_ChunkHeaderSize) / m_BlockStride;
    char* first = chunk + m_ChunkHeaderSize;
    // Pushing from the last block down leaves the first one at the head. The test comes before the
    // decrement, so the unsigned index ends the loop at zero.
    for (size_t i = blockCount; i-- > 0;)
    {
        FreeBlock* block = reinterpret_cast<FreeBlock*>(first + i * m_BlockStride);
        block->next = m_FreeList;
        m_FreeList = block;
    }
    return true;
}

bool FixedBlockPool::OwnsBlock(const void* block) const
{
    const char* address = static_cast<const char*>(block);
    const void* chunk = m_Chunks;
    while (chunk)
    {
        const char* first = static_cast<const char*>(chunk) + m_ChunkHeaderSize;
        if (address >= first && address < static_cast<const char*>(chunk) + m_ChunkSize)
            return static_cast<size_t>(address - first) % m_BlockStride == 0;
        chunk = *static_cast<void* const*>(chunk);
    }
    return false;
}

void* FixedBlockPool::Allocate(size_t size)
{
    if (size > m_BlockSize)
    {
        char message[160];
        snprintf(message, sizeof(message), "requested larger amount than block size! requested: %d, blocksize: %d", ClampToInt(size),
                 ClampToInt(m_BlockSize));
        ErrorString(message);
        return nullptr;
    }
    if (!m_FreeList && !AddChunk())
        return nullptr;
    // The link is read before the caller gets the block, whose first bytes still hold it; contents
    // are not cleared.
    FreeBlock* block = m_FreeList;
    m_FreeList = block->next;
    return block;
}

void FixedBlockPool::Deallocate(void* block)
{
    if (!block)
        return;
    DebugAssertMsg(OwnsBlock(block), "FixedBlockPool: freeing a block this pool did not hand out");
    // The link overwrites the start of the block, and the block freed last is the next one handed
    // out.
    FreeBlock* freed = static_cast<FreeBlock*>(block);
    freed->next = m_FreeList;
    m_FreeList = freed;
}

FixedBlockPool* NewFixedBlockPool(MemLabelId label, const char* name, size_t blockSize, size_t chunkSize, size_t alignment)
{
    void* memory = VELTO_MALLOC_ALIGNED(label, sizeof(FixedBlockPool), alignof(FixedBlockPool));
    return new (memory) FixedBlockPool(label, name, blockSize, chunkSize, alignment);
}

void DeleteFixedBlockPool(FixedBlockPool*& pool, MemLabelId label)
{
    if (pool == nullptr)
        return;
    // Running the destructor first frees the chunks while the pool object that lists them still
    // exists.
    std::destroy_at(pool);
    FreeMemory(pool, label);
    pool = nullptr;
}
