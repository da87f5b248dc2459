#pragma once

#include <atomic>

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Logging/LogAssert.h"

// Stack-ordered allocator over one buffer: a block is carved at the top, and
// freeing the top block gives its space back together with every block below
// it that was already freed. A block freed out of order is only marked and
// its space comes back once the blocks above it are gone. Used by one thread
// at a time; the per-thread "TempAlloc" allocators are instances of it. The
// fast paths are inline, for the temporary allocators.
class StackAllocator final : public BaseAllocator
{
public:
    // The buffer (at most 2 GB) is allocated under label; the name is copied.
    StackAllocator(size_t bufferSize, MemLabelId label, const char* name);
    ~StackAllocator();

    StackAllocator(const StackAllocator&) = delete;
    StackAllocator& operator=(const StackAllocator&) = delete;

    // Null when the block does not fit in what is left of the buffer.
    void* Allocate(size_t size, size_t alignment, MemLabelId label) override;
    // In place when the block is the top one and the buffer has room, or when
    // it shrinks; null otherwise.
    void* Reallocate(void* block, size_t size, size_t alignment) override;
    void Deallocate(void* block) override
    {
        MarkFreed(block);
        Collect();
    }

    // Marks a block freed without touching the stack: safe from a thread that
    // does not own the allocator; the owner reclaims the space later.
    void MarkFreed(void* block)
    {
        DebugAssertMsg(Contains(block), "StackAllocator: freeing a block of another allocator");
        std::atomic_ref<uint32_t>(GetAllocationHeader(block)->label).store(kFreedLabel, std::memory_order_release);
    }

    // Releases every block still allocated, calling onLiveBlock for each
    // (most recent first) so that the caller can settle its accounts.
    void ReleaseAll(void (*onLiveBlock)(const AllocationHeader&) = nullptr);

    // Reclaims the space of freed blocks at the top.
    void Collect()
    {
        while (m_Last != kNoBlock && IsFreed(HeaderAt(m_Last)))
        {
            m_Last = HeaderAt(m_Last)->extra;
            m_Top = m_Last == kNoBlock ? 0 : EndOf(m_Last);
        }
    }

    bool Contains(const void* block) const { return block >= m_Buffer && block < m_Buffer + m_BufferSize; }
    bool IsEmpty() const { return m_Last == kNoBlock; }
    size_t GetBufferSize() const { return m_BufferSize; }
    // Bytes of the buffer in use, padding and headers included.
    size_t GetUsedBytes() const { return m_Top; }

private:
    static constexpr uint32_t kNoBlock = 0xFFFFFFFFu;
    // The header's label doubles as the freed mark; it is read and written
    // atomically because MarkFreed may come from another thread.
    static constexpr uint32_t kFreedLabel = 0xFFFFFFFFu;

    AllocationHeader* HeaderAt(uint32_t offset) const { return reinterpret_cast<AllocationHeader*>(m_Buffer + offset); }
    uint32_t EndOf(uint32_t headerOffset) const
    {
        return static_cast<uint32_t>(AlignUp(headerOffset + sizeof(AllocationHeader) + HeaderAt(headerOffset)->GetSize(), 16));
    }
    static bool IsFreed(AllocationHeader* header)
    {
        return std::atomic_ref<uint32_t>(header->label).load(std::memory_order_acquire) == kFreedLabel;
    }

    char* m_Buffer = nullptr;
    size_t m_BufferSize = 0;
    size_t m_Top = 0;           // first free byte
    uint32_t m_Last = kNoBlock; // header offset of the most recent block
    MemLabelId m_BufferLabel;
    char m_NameBuffer[32];
};

inline void* StackAllocator::Allocate(size_t size, size_t alignment, MemLabelId label)
{
    if (size > m_BufferSize)
        return nullptr;
    const uintptr_t base = reinterpret_cast<uintptr_t>(m_Buffer);
    uintptr_t user = AlignUp(base + m_Top + sizeof(AllocationHeader), alignment);
    uintptr_t end = AlignUp(user + size, 16);
    if (end > base + m_BufferSize)
    {
        // Blocks freed by other threads may have left room at the top.
        const size_t top = m_Top;
        Collect();
        if (m_Top == top)
            return nullptr;
        user = AlignUp(base + m_Top + sizeof(AllocationHeader), alignment);
        end = AlignUp(user + size, 16);
        if (end > base + m_BufferSize)
            return nullptr;
    }

    const uintptr_t header = user - sizeof(AllocationHeader);
    WriteAllocationHeader(reinterpret_cast<void*>(header), size, m_Index, label.identifier, m_Last);
    m_Last = static_cast<uint32_t>(header - base);
    m_Top = end - base;
    DebugAssert(m_Top <= m_BufferSize);
    return reinterpret_cast<void*>(user);
}
