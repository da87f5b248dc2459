#include "Runtime/Utilities/IndexAllocator.h"

#include <cstring>

#include "Runtime/Allocator/Memory.h"

static constexpr uint32_t kInitialCapacity = 64;

static uint32_t DoubledCapacity(uint32_t capacity)
{
    return capacity == 0 ? kInitialCapacity : capacity * 2;
}

IndexAllocator::IndexAllocator(uint32_t baseIndex, uint32_t reuseDelay, MemLabelId label)
    : m_Label(label), m_Base(baseIndex), m_ReuseDelay(reuseDelay)
{
}

IndexAllocator::~IndexAllocator()
{
    FreeMemory(m_InUseBits, m_Label);
    FreeMemory(m_Queue, m_Label);
}

bool IndexAllocator::IsInUse(uint32_t offset) const
{
    return (m_InUseBits[offset / 32] >> (offset % 32)) & 1u;
}

void IndexAllocator::SetInUse(uint32_t offset, bool inUse)
{
    const uint32_t mask = 1u << (offset % 32);
    if (inUse)
        m_InUseBits[offset / 32] |= mask;
    else
        m_InUseBits[offset / 32] &= ~mask;
}

uint32_t IndexAllocator::Allocate()
{
    uint32_t offset;
    if (m_QueueCount > m_ReuseDelay)
    {
        offset = m_Queue[m_QueueFirst];
        m_QueueFirst = (m_QueueFirst + 1) % m_QueueCapacity;
        --m_QueueCount;
    }
    else
    {
        offset = m_NextUnused++;
        if (offset >= m_BitCapacity)
        {
            const uint32_t capacity = DoubledCapacity(m_BitCapacity);
            m_InUseBits = static_cast<uint32_t*>(VELTO_REALLOC(m_Label, m_InUseBits, capacity / 8));
            memset(reinterpret_cast<uint8_t*>(m_InUseBits) + m_BitCapacity / 8, 0, (capacity - m_BitCapacity) / 8);
            m_BitCapacity = capacity;
        }
    }
    SetInUse(offset, true);
    return m_Base + offset;
}

void IndexAllocator::Release(uint32_t index)
{
    if (index < m_Base)
        return;
    const uint32_t offset = index - m_Base;
    if (offset >= m_NextUnused || !IsInUse(offset))
        return;
    SetInUse(offset, false);

    if (m_QueueCount == m_QueueCapacity)
    {
        // Unroll the ring into the start of the larger block.
        const uint32_t capacity = DoubledCapacity(m_QueueCapacity);
        uint32_t* queue = static_cast<uint32_t*>(VELTO_MALLOC(m_Label, capacity * sizeof(uint32_t)));
        for (uint32_t i = 0; i < m_QueueCount; ++i)
            queue[i] = m_Queue[(m_QueueFirst + i) % m_QueueCapacity];
        FreeMemory(m_Queue, m_Label);
        m_Queue = queue;
        m_QueueCapacity = capacity;
        m_QueueFirst = 0;
    }
    m_Queue[(m_QueueFirst + m_QueueCount) % m_QueueCapacity] = offset;
    ++m_QueueCount;
}
