#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"

// The allocators behind which animation blobs are built. Every part of a blob
// comes from one of them; a blob never frees its own parts.
namespace gestalo::memory
{
// Allocate (size, alignment a power of two) answers the memory or null;
// Deallocate takes back one piece (what that means is the allocator's).
class RuntimeBaseAllocator
{
public:
    virtual ~RuntimeBaseAllocator() = default;
    virtual void* Allocate(size_t size, size_t alignment) = 0;
    virtual void Deallocate(void* pointer) = 0;
};

// Each piece from the memory manager under the label; Deallocate frees it.
// Never null: exhausted memory stops the process with the out-of-memory report.
class HeapAllocator : public RuntimeBaseAllocator
{
public:
    explicit HeapAllocator(MemLabelId label) : m_Label(label) {}
    void* Allocate(size_t size, size_t alignment) override;
    void Deallocate(void* pointer) override;
    MemLabelId GetLabel() const { return m_Label; }

private:
    MemLabelId m_Label;
};

// Consecutive pieces of one buffer it does not own: the cursor is rounded up
// to the alignment; a piece that would pass the buffer's end answers null and
// leaves the cursor. Deallocate does nothing.
class InPlaceAllocator : public RuntimeBaseAllocator
{
public:
    InPlaceAllocator(void* block, size_t size) : m_Block(static_cast<uint8_t*>(block)), m_Size(size) {}
    void* Allocate(size_t size, size_t alignment) override;
    void Deallocate(void*) override {}
    size_t GetUsed() const { return m_Cursor; }

private:
    uint8_t* m_Block;
    size_t m_Size;
    size_t m_Cursor = 0;
};

// Aligned pieces of a chain of blocks, each of at least the block size, taken
// under the label. Single pieces are never freed (Deallocate does nothing);
// Reset, and the destructor, free every block. Never null.
class ChainedAllocator : public RuntimeBaseAllocator
{
public:
    ChainedAllocator(size_t blockSize, MemLabelId label) : m_BlockSize(blockSize), m_Label(label) {}
    ~ChainedAllocator() override { Reset(); }
    ChainedAllocator(const ChainedAllocator&) = delete;
    ChainedAllocator& operator=(const ChainedAllocator&) = delete;

    void* Allocate(size_t size, size_t alignment) override;
    void Deallocate(void*) override {}
    // Makes the current block hold at least size more bytes (a new block of
    // max(block size, size) when it does not), so that a blob of that size
    // lands in one block.
    void Reserve(size_t size);
    void Reset();

    size_t GetBlockCount() const;
    size_t GetBlockSize() const { return m_BlockSize; }
    MemLabelId GetLabel() const { return m_Label; }

private:
    struct Block
    {
        Block* next;
        uint8_t* dataStart;
        uint64_t capacity;
    };

    Block* NewBlock(size_t capacity, size_t alignment);

    Block* m_FirstBlock = nullptr;
    Block* m_CurrentBlock = nullptr;
    uint8_t* m_Position = nullptr;
    uint64_t m_BlockSize;
    MemLabelId m_Label;
};
} // namespace gestalo::memory
