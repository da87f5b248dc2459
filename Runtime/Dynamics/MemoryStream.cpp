/*
 * Implements a growing byte buffer with separate write and read positions: Write appends at the
 * length and moves to a larger block when needed, and Read copies onward from its own position
 * without touching the length.
 */
#include "Runtime/Dynamics/MemoryStream.h"

#include <cstring>

#include "Runtime/Allocator/Memory.h"

namespace
{
constexpr uint32_t kGrowth = 4096;
constexpr size_t kAlignment = 16;
} // namespace

MemoryStream::MemoryStream(uint8_t* buffer, uint32_t capacity, MemLabelId label)
    : m_OwnsBuffer(buffer == nullptr), m_Label(label), m_Capacity(capacity), m_Buffer(buffer)
{
    if (m_OwnsBuffer)
        m_Buffer = static_cast<uint8_t*>(VELTO_MALLOC_ALIGNED(m_Label, capacity, kAlignment));
}

MemoryStream::~MemoryStream()
{
    if (m_OwnsBuffer)
        VELTO_FREE(m_Label, m_Buffer);
}

uint32_t MemoryStream::Write(const void* source, uint32_t count)
{
    // The 64-bit sum cannot wrap. Reaching the capacity exactly also grows: 96 bytes held plus 4
    // against a capacity of 100 moves to 4196.
    if (uint64_t(m_Length) + count >= m_Capacity)
    {
        const uint32_t increase = count > kGrowth ? 2 * count : kGrowth;
        uint8_t* grown = static_cast<uint8_t*>(VELTO_MALLOC_ALIGNED(m_Label, size_t(m_Capacity) + increase, kAlignment));
        if (m_Length != 0)
            std::memcpy(grown, m_Buffer, m_Length);
        // The old block goes only after its bytes are copied; a caller's buffer is just left
        // behind.
        if (m_OwnsBuffer)
            VELTO_FREE(m_Label, m_Buffer);
        m_Buffer = grown;
        m_OwnsBuffer = true;
        m_Capacity += increase;
    }
    if (count != 0)
        std::memcpy(m_Buffer + m_Length, source, count);
    m_Length += count;
    return count;
}

uint32_t MemoryStream::Read(void* destination, uint32_t count)
{
    if (uint64_t(m_ReadPosition) + count > m_Capacity)
        count = m_Capacity - m_ReadPosition;
    if (count != 0)
        std::memcpy(destination, m_Buffer + m_ReadPosition, count);
    m_ReadPosition += count;
    return count;
}
