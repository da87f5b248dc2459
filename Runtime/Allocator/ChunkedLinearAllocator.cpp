/*
 * Serves small allocations by advancing an offset through the newest block of a chain. Allocate
 * adds a block when the rest of the current one is too short, and the destructor walks the chain
 * to free them under the same label.
 */
#include "Runtime/Allocator/ChunkedLinearAllocator.h"

#include <cstdint>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Logging/LogAssert.h"

// Blocks are chained newest first; the data follows the header.
struct ChunkedLinearAllocator::Block
{
    Block* previous;
    size_t capacity;
    size_t used;
};

// Keeps the data 16-byte aligned like the block itself.
static constexpr size_t kHeaderSize = 32;

ChunkedLinearAllocator::~ChunkedLinearAllocator()
{
    while (m_Current)
    {
        Block* previous = m_Current->previous;
        FreeMemory(m_Current, m_Label);
        m_Current = previous;
    }
}

void* ChunkedLinearAllocator::Allocate(size_t size)
{
    static_assert(sizeof(Block) <= kHeaderSize);
    if (size == 0)
        size = kGranularity;
    // Keeps both the rounding below and the added header from wrapping around to a small size.
    if (size > SIZE_MAX - kHeaderSize - kGranularity)
        return nullptr;
    size = (size + kGranularity - 1) & ~(kGranularity - 1);

    // With 32760 of 32768 bytes used, a request for 13, rounded to 16, finds 8 left and starts a
    // new block.
    if (!m_Current || m_Current->capacity - m_Current->used < size)
    {
        const size_t capacity = size > kMinBlockSize ? size : kMinBlockSize;
        Block* block = static_cast<Block*>(
            AllocateMemory(kHeaderSize + capacity, kDefaultMemoryAlignment, m_Label, kAllocateOptionNone, __FILE__, __LINE__));
        if (!block)
            return nullptr;
        block->previous = m_Current;
        block->capacity = capacity;
        block->used = 0;
        m_Current = block;
    }
    char* result = reinterpret_cast<char*>(m_Current) + kHeaderSize + m_Current->used;
    m_Current->used += size;
    DebugAssert(m_Current->used <= m_Current->capacity);
    return result;
}
