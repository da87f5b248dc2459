/*
 * Sets up, resizes and empties one fixed buffer whose blocks are chained through their headers.
 * m_Last is the offset of the newest header, and each header's extra holds the offset of the one
 * before it, so ReleaseAll can walk from newest to oldest. m_Top has to follow the end of the
 * m_Last block, so resizing that block recomputes it.
 */
#include "Runtime/Allocator/StackAllocator.h"

#include <cstring>

#include "Runtime/Allocator/Memory.h"

static constexpr size_t kMaxStackBufferSize = size_t(1) << 31;

StackAllocator::StackAllocator(size_t bufferSize, MemLabelId label, const char* name)
    : BaseAllocator(m_NameBuffer, kAllocatorIndexTempThread), m_BufferLabel(label)
{
    const char* source = name ? name : "";
    size_t length = strlen(source);
    if (length >= sizeof(m_NameBuffer))
        length = sizeof(m_NameBuffer) - 1;
    memcpy(m_NameBuffer, source, length);
    m_NameBuffer[length] = '\0';

    // The cap lets header offsets fit in 32 bits without meeting kNoBlock. Rounding down to 16
    // turns 100 bytes into 96.
    m_BufferSize = bufferSize < kMaxStackBufferSize ? bufferSize : kMaxStackBufferSize;
    m_BufferSize &= ~size_t(15);
    if (m_BufferSize)
        m_Buffer = static_cast<char*>(AllocateMemory(m_BufferSize, 16, label, kAllocateOptionNone, __FILE__, __LINE__));
}

StackAllocator::~StackAllocator()
{
    FreeMemory(m_Buffer, m_BufferLabel);
}

void* StackAllocator::Reallocate(void* block, size_t size, size_t alignment)
{
    if (reinterpret_cast<uintptr_t>(block) % alignment != 0)
        return nullptr;
    AllocationHeader* header = GetAllocationHeader(block);
    const uint32_t offset = static_cast<uint32_t>(reinterpret_cast<char*>(header) - m_Buffer);
    const bool isTop = offset == m_Last;
    // Growing a lower block would overwrite the one above it.
    if (size > header->GetSize() && (!isTop || size > m_BufferSize - offset - sizeof(AllocationHeader)))
        return nullptr;
    header->SetSize(size);
    // With a 16-byte header at offset 32 and size 20, the end 68 rounds up to 80.
    if (isTop)
        m_Top = EndOf(m_Last);
    return block;
}

void StackAllocator::ReleaseAll(void (*onLiveBlock)(const AllocationHeader&))
{
    for (uint32_t offset = m_Last; offset != kNoBlock; offset = HeaderAt(offset)->extra)
    {
        if (onLiveBlock && !IsFreed(HeaderAt(offset)))
            onLiveBlock(*HeaderAt(offset));
    }
    m_Last = kNoBlock;
    m_Top = 0;
}
