/*
 * Serves small requests from one free list per size class and passes larger ones to the heap.
 * Allocate maps the size to a class, pops the head of its list and, if the list is empty, carves a
 * new chunk; Free pushes the block back. Blocks carry no header, so the size given to Free must
 * lead to the same class as at allocation. Chunks are recorded for the destructor, but large heap
 * blocks are not, so their users must free them.
 */
#include "Modules/Physics2D/Solver/r2BlockAllocator.h"

#include <array>
#include <cstring>

#include "Modules/Physics2D/Solver/r2Settings.h"

namespace
{
constexpr std::array<int32_t, r2BlockAllocator::kSizeClassCount> kSizeClasses = {16,  32,  64,  96,  128, 160, 192,
                                                                                 224, 256, 320, 384, 448, 512, 640};
static_assert(kSizeClasses.back() == r2::maxBlockSize);

// Every request size 1..640 to the smallest class that holds it, made once at
// compile time.
constexpr std::array<uint8_t, r2::maxBlockSize + 1> MakeSizeMap()
{
    std::array<uint8_t, r2::maxBlockSize + 1> map{};
    int32_t sizeClass = 0;
    for (int32_t size = 1; size <= r2::maxBlockSize; ++size)
    {
        // One step is enough because size grows by 1 while the classes lie at least 16 apart: 17
        // moves from class 0 to class 1. This needs the classes in ascending order.
        if (size > kSizeClasses[sizeClass])
            ++sizeClass;
        map[size] = uint8_t(sizeClass);
    }
    return map;
}
constexpr std::array<uint8_t, r2::maxBlockSize + 1> kSizeMap = MakeSizeMap();
static_assert(kSizeMap[17] == 1 && kSizeMap[640] == 13 && kSizeMap[16] == 0);
} // namespace

int32_t r2BlockAllocator::GetSizeClassBytes(int32_t size)
{
    // There is no range check. A size of 100 maps to class 4, which is 128 bytes.
    return kSizeClasses[kSizeMap[size]];
}

r2BlockAllocator::r2BlockAllocator(MemLabelId label) : m_ChunkCount(0), m_ChunkSpace(kChunkTableGrowth), m_Label(label)
{
    m_Chunks = static_cast<Chunk*>(r2Alloc(size_t(m_ChunkSpace) * sizeof(Chunk), m_Label));
    std::memset(static_cast<void*>(m_Chunks), 0, size_t(m_ChunkSpace) * sizeof(Chunk));
    std::memset(static_cast<void*>(m_FreeLists), 0, sizeof(m_FreeLists));
}

r2BlockAllocator::~r2BlockAllocator()
{
    for (int32_t i = 0; i < m_ChunkCount; ++i)
        r2Free(m_Chunks[i].blocks, m_Label);
    r2Free(m_Chunks, m_Label);
}

void* r2BlockAllocator::Allocate(int32_t size)
{
    if (size <= 0)
        return nullptr;
    if (size > r2::maxBlockSize)
        return r2Alloc(size_t(size), m_Label);

    const int32_t index = kSizeMap[size];
    // The link lives inside the free block itself, so a reused block arrives with leftover
    // contents.
    if (Block* block = m_FreeLists[index])
    {
        m_FreeLists[index] = block->next;
        return block;
    }

    if (m_ChunkCount == m_ChunkSpace)
    {
        Chunk* oldChunks = m_Chunks;
        m_ChunkSpace += kChunkTableGrowth;
        m_Chunks = static_cast<Chunk*>(r2Alloc(size_t(m_ChunkSpace) * sizeof(Chunk), m_Label));
        // Just the table moves; the chunks stay put, so blocks already handed out remain valid.
        std::memcpy(static_cast<void*>(m_Chunks), oldChunks, size_t(m_ChunkCount) * sizeof(Chunk));
        std::memset(static_cast<void*>(m_Chunks + m_ChunkCount), 0, size_t(kChunkTableGrowth) * sizeof(Chunk));
        r2Free(oldChunks, m_Label);
    }

    Chunk* chunk = m_Chunks + m_ChunkCount;
    const int32_t blockSize = kSizeClasses[index];
    char* memory = static_cast<char*>(r2Alloc(kChunkSize, m_Label));
    chunk->blockSize = blockSize;
    chunk->blocks = reinterpret_cast<Block*>(memory);
    // Division rounds down: 96-byte blocks fit 170 times, leaving 64 bytes of the chunk unused.
    const int32_t blockCount = kChunkSize / blockSize;
    for (int32_t i = 0; i < blockCount - 1; ++i)
        reinterpret_cast<Block*>(memory + blockSize * i)->next = reinterpret_cast<Block*>(memory + blockSize * (i + 1));
    reinterpret_cast<Block*>(memory + blockSize * (blockCount - 1))->next = nullptr;

    // The first block goes to the caller, so the list starts at the second. Even the 640-byte
    // class has 25 blocks.
    m_FreeLists[index] = chunk->blocks->next;
    ++m_ChunkCount;
    return chunk->blocks;
}

void r2BlockAllocator::Free(void* block, int32_t size)
{
    if (size <= 0 || block == nullptr)
        return;
    if (size > r2::maxBlockSize)
    {
        r2Free(block, m_Label);
        return;
    }
    const int32_t index = kSizeMap[size];
    Block* freed = static_cast<Block*>(block);
    freed->next = m_FreeLists[index];
    m_FreeLists[index] = freed;
}
