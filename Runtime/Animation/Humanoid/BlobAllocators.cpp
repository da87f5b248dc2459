/*
 * Supplies the memory that blobs are built in: from the memory manager, from a given buffer or
 * from a chain of blocks. The buffer and the chain hand out pieces by moving a position forward.
 * When the chain's current block is too short, NewBlock appends another, and the rest of the old
 * one stays unused until Reset.
 */
#include "Runtime/Animation/Humanoid/BlobAllocators.h"

#include "Runtime/Allocator/Memory.h"

namespace gestalo::memory
{
namespace
{
// Adding and then clearing the low bits works only for a power of two: 0x1009 to 16 gives 0x1010,
// and 0x1010 stays.
uintptr_t RoundUp(uintptr_t value, size_t alignment)
{
    return (value + alignment - 1) & ~static_cast<uintptr_t>(alignment - 1);
}
} // namespace

void* HeapAllocator::Allocate(size_t size, size_t alignment)
{
    return AllocateMemory(size, alignment, m_Label, kAllocateOptionNone, __FILE__, __LINE__);
}

void HeapAllocator::Deallocate(void* pointer)
{
    FreeMemory(pointer, m_Label, __FILE__, __LINE__);
}

void* InPlaceAllocator::Allocate(size_t size, size_t alignment)
{
    const uintptr_t base = reinterpret_cast<uintptr_t>(m_Block);
    // The address is rounded, not the offset, as the buffer itself may start unaligned: a base of
    // 0x1004 with alignment 16 gives offset 12.
    const size_t start = RoundUp(base + m_Cursor, alignment) - base;
    if (start > m_Size || size > m_Size - start)
        return nullptr;
    m_Cursor = start + size;
    return m_Block + start;
}

ChainedAllocator::Block* ChainedAllocator::NewBlock(size_t capacity, size_t alignment)
{
    if (alignment < 16)
        alignment = 16;
    // The alignment - 1 spare bytes cover the worst rounding of dataStart, so the full capacity
    // remains behind it.
    const size_t total = sizeof(Block) + (alignment - 1) + capacity;
    void* memory = AllocateMemory(total, 16, m_Label, kAllocateOptionNone, __FILE__, __LINE__);
    Block* block = static_cast<Block*>(memory);
    block->next = nullptr;
    block->dataStart = reinterpret_cast<uint8_t*>(RoundUp(reinterpret_cast<uintptr_t>(block + 1), alignment));
    block->capacity = capacity;
    if (m_CurrentBlock != nullptr)
        m_CurrentBlock->next = block;
    else
        m_FirstBlock = block;
    m_CurrentBlock = block;
    m_Position = block->dataStart;
    return block;
}

void* ChainedAllocator::Allocate(size_t size, size_t alignment)
{
    const size_t capacity = size > m_BlockSize ? size : static_cast<size_t>(m_BlockSize);
    if (m_FirstBlock == nullptr)
        NewBlock(capacity, alignment);
    uint8_t* piece = reinterpret_cast<uint8_t*>(RoundUp(reinterpret_cast<uintptr_t>(m_Position), alignment));
    const uint8_t* end = m_CurrentBlock->dataStart + m_CurrentBlock->capacity;
    // Rounding can carry piece past end, where the difference would turn into a huge size_t.
    if (piece > end || size > static_cast<size_t>(end - piece))
        piece = NewBlock(capacity, alignment)->dataStart;
    m_Position = piece + size;
    return piece;
}

void ChainedAllocator::Reserve(size_t size)
{
    const size_t capacity = size > m_BlockSize ? size : static_cast<size_t>(m_BlockSize);
    if (m_FirstBlock == nullptr)
    {
        NewBlock(capacity, 16);
        return;
    }
    const uint8_t* end = m_CurrentBlock->dataStart + m_CurrentBlock->capacity;
    if (size > static_cast<size_t>(end - m_Position))
        NewBlock(capacity, 16);
}

void ChainedAllocator::Reset()
{
    for (Block* block = m_FirstBlock; block != nullptr;)
    {
        // The link lives in the block being freed, so it is read first.
        Block* next = block->next;
        FreeMemory(block, m_Label, __FILE__, __LINE__);
        block = next;
    }
    m_FirstBlock = nullptr;
    m_CurrentBlock = nullptr;
    m_Position = nullptr;
}

size_t ChainedAllocator::GetBlockCount() const
{
    size_t count = 0;
    for (const Block* block = m_FirstBlock; block != nullptr; block = block->next)
        ++count;
    return count;
}
} // namespace gestalo::memory
