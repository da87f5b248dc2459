/*
 * Keeps live allocations between a head and a tail offset in one block. Allocate writes a header
 * and advances the tail; Free marks the header and advances the head over the marked run at the
 * front. While wrapped, the live bytes form two runs: head to m_WrapEnd, then zero to tail.
 */
#include "Runtime/Allocator/RingBufferAllocator.h"

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Logging/LogAssert.h"

static constexpr size_t kGranularity = 4;
static constexpr uint32_t kAllocationFreed = 1;

struct RingBufferAllocator::Header
{
    uint32_t size; // bytes taken in the ring, header included
    uint32_t flags;
};

RingBufferAllocator::RingBufferAllocator(MemLabelId label, size_t capacity) : m_Label(label)
{
    if (capacity == 0 || capacity > SIZE_MAX - kGranularity)
        return;
    m_Capacity = (capacity + kGranularity - 1) & ~(kGranularity - 1);
    m_Buffer = static_cast<uint8_t*>(VELTO_MALLOC(m_Label, m_Capacity));
    if (!m_Buffer)
        m_Capacity = 0;
}

RingBufferAllocator::~RingBufferAllocator()
{
    FreeMemory(m_Buffer, m_Label);
}

RingBufferAllocator::Header* RingBufferAllocator::HeaderAt(size_t offset) const
{
    static_assert(sizeof(Header) == kHeaderSize);
    return reinterpret_cast<Header*>(m_Buffer + offset);
}

void* RingBufferAllocator::Allocate(size_t size)
{
    if (size > UINT32_MAX - kHeaderSize - kGranularity)
        return nullptr;
    // Five bytes round up to 8 and take 16 with the header; a zero-byte request still takes 8.
    const size_t needed = ((size + kGranularity - 1) & ~(kGranularity - 1)) + kHeaderSize;

    if (m_Count == 0)
    {
        m_Head = m_Tail = 0;
        m_Wrapped = false;
    }

    size_t offset;
    if (!m_Wrapped)
    {
        if (m_Capacity - m_Tail >= needed)
            offset = m_Tail;
        else if (m_Head >= needed)
        {
            // Records where the upper run stops, as the bytes beyond it hold no header. With
            // capacity 64, head 32, tail 48 and 24 needed, only 16 remain at the end, so the
            // allocation goes to offset 0 and m_WrapEnd becomes 48.
            m_WrapEnd = m_Tail;
            m_Wrapped = true;
            offset = 0;
        }
        else
            return nullptr;
    }
    else
    {
        // While wrapped, the free room is the gap from tail up to head; equal offsets here mean
        // full, not empty.
        if (m_Head - m_Tail < needed)
            return nullptr;
        offset = m_Tail;
    }

    Header* header = HeaderAt(offset);
    header->size = static_cast<uint32_t>(needed);
    header->flags = 0;
    m_Tail = offset + needed;
    ++m_Count;
    DebugAssertMsg(m_Tail <= m_Capacity && (!m_Wrapped || m_Tail <= m_Head), "ring buffer tail past the free space");
    return header + 1;
}

void RingBufferAllocator::Free(void* ptr)
{
    uint8_t* bytes = static_cast<uint8_t*>(ptr);
    // The end address itself is accepted, because a zero-byte allocation at the very end of the
    // block returns it.
    if (!bytes || !m_Buffer || bytes < m_Buffer + kHeaderSize || bytes > m_Buffer + m_Capacity)
        return;
    Header* header = reinterpret_cast<Header*>(bytes) - 1;
    if (header->flags & kAllocationFreed)
        return;
    header->flags |= kAllocationFreed;

    // If the second of three allocations is freed first, the head stays put; freeing the first
    // then reclaims both.
    while (m_Count > 0 && (HeaderAt(m_Head)->flags & kAllocationFreed))
    {
        m_Head += HeaderAt(m_Head)->size;
        --m_Count;
        if (m_Wrapped && m_Head == m_WrapEnd)
        {
            m_Head = 0;
            m_Wrapped = false;
        }
    }
    if (m_Count == 0)
    {
        m_Head = m_Tail = 0;
        m_Wrapped = false;
    }
    DebugAssertMsg(m_Wrapped ? m_Head <= m_WrapEnd : m_Head <= m_Tail, "ring buffer head past the live blocks");
}
