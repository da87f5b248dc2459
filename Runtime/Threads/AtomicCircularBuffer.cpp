/*
 * Passes variable-sized records from many writer threads to one reader through a fixed
 * power-of-two ring. A writer claims room by advancing m_Reserved, fills it without a lock, then
 * waits its turn to advance m_Committed. The reader consumes up to m_Committed and advances
 * m_Read, which gives the room back to writers. The counters run freely and are masked only to
 * address the ring.
 */
#include "Runtime/Threads/AtomicCircularBuffer.h"

#include <cstring>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Threads/Thread.h"

namespace
{
constexpr uint32_t kMinimumSize = 16;
constexpr uint32_t kMaximumSize = 1u << 24;

uint32_t RingSizeFor(uint32_t size)
{
    uint32_t ring = kMinimumSize;
    // A request of 100 gives 128; the second test caps the ring, so a larger request silently gets
    // the maximum.
    while (ring < size && ring < kMaximumSize)
        ring <<= 1;
    return ring;
}

void SleepOneMicrosecond()
{
    Thread::Sleep(0.000001);
}
} // namespace

AtomicCircularBuffer::AtomicCircularBuffer(MemLabelId label, uint32_t size)
    : m_Size(RingSizeFor(size)), m_Mask(RingSizeFor(size) - 1), m_Label(label)
{
    m_Ring = static_cast<uint8_t*>(VELTO_MALLOC_ALIGNED(label, m_Size, 64));
}

AtomicCircularBuffer::~AtomicCircularBuffer()
{
    VELTO_FREE(m_Label, m_Ring);
}

void* AtomicCircularBuffer::Reserve(uint32_t size)
{
    // Also keeps the rounding in RecordBytes from wrapping for sizes near 2^32.
    if (size > m_Size - 4)
        return nullptr;
    const uint32_t bytes = RecordBytes(size);
    uint32_t start = m_Reserved.load(std::memory_order_relaxed);
    for (;;)
    {
        // The reader frees room by advancing m_Read; acquire so that its
        // reads of that room are over before we write into it.
        const uint32_t read = m_Read.load(std::memory_order_acquire);
        // Unsigned subtraction stays right when the counters wrap. In a 16-byte ring with start 20
        // and bytes 8, read 12 gives 16 and fits exactly, while read 8 gives 20 and fails.
        if (start + bytes - read > m_Size)
            return nullptr;
        // Relaxed is enough because this only claims room; Commit publishes the contents. A failed
        // exchange reloads start, so the room is checked again.
        if (m_Reserved.compare_exchange_weak(start, start + bytes, std::memory_order_relaxed, std::memory_order_relaxed))
            break;
    }
    // Offsets are multiples of 4, so the prefix never straddles the ring's end.
    uint8_t* record = m_Ring + (start & m_Mask);
    std::memcpy(record, &size, 4);
    return record;
}

void AtomicCircularBuffer::Write(void* record, const void* data)
{
    uint32_t size;
    std::memcpy(&size, record, 4);
    const uint32_t offset = static_cast<uint32_t>(static_cast<uint8_t*>(record) - m_Ring);
    CopyIn(offset + 4, data, size);
}

void AtomicCircularBuffer::Commit(void* record)
{
    uint32_t size;
    std::memcpy(&size, record, 4);
    const uint32_t offset = static_cast<uint32_t>(static_cast<uint8_t*>(record) - m_Ring);
    // The commit offset trails this record's start by less than the ring
    // size, so it has reached the start exactly when it matches it modulo the
    // ring size.
    uint32_t start = m_Committed.load(std::memory_order_acquire);
    while ((start & m_Mask) != offset)
    {
        SleepOneMicrosecond();
        start = m_Committed.load(std::memory_order_acquire);
    }
    // Only the writer whose turn it is gets here, so the loop merely absorbs spurious failures.
    // The release makes the prefix and data visible to the reader's acquire load.
    while (!m_Committed.compare_exchange_weak(start, start + RecordBytes(size), std::memory_order_release, std::memory_order_relaxed))
    {
    }
}

bool AtomicCircularBuffer::Push(const void* data, uint32_t size)
{
    void* record = Reserve(size);
    if (record == nullptr)
        return false;
    Write(record, data);
    Commit(record);
    return true;
}

bool AtomicCircularBuffer::HasCommittedData() const
{
    return m_Committed.load(std::memory_order_acquire) != m_Read.load(std::memory_order_relaxed);
}

bool AtomicCircularBuffer::Read(void* destination, uint32_t capacity, uint32_t& size)
{
    const uint32_t read = m_Read.load(std::memory_order_relaxed);
    const uint32_t committed = m_Committed.load(std::memory_order_acquire);
    if (read == committed)
        return false;
    std::memcpy(&size, m_Ring + (read & m_Mask), 4);
    // m_Read stays put, so the caller can retry with a buffer of at least size bytes.
    if (size > capacity)
        return true;
    CopyOut(read + 4, destination, size);
    // Advances by the padded length, 12 for 5 data bytes. Must follow the copy, since writers may
    // overwrite the room at once.
    m_Read.store(read + RecordBytes(size), std::memory_order_release);
    return true;
}

void AtomicCircularBuffer::CopyIn(uint32_t offset, const void* data, uint32_t size)
{
    if (size == 0)
        return;
    const uint32_t at = offset & m_Mask;
    // In a 16-byte ring, 8 bytes at place 12 split into 4 at the end and 4 at the start; without a
    // split the second copy has length zero.
    const uint32_t first = size < m_Size - at ? size : m_Size - at;
    std::memcpy(m_Ring + at, data, first);
    std::memcpy(m_Ring, static_cast<const uint8_t*>(data) + first, size - first);
}

void AtomicCircularBuffer::CopyOut(uint32_t offset, void* data, uint32_t size) const
{
    // An empty record may come with a null pointer, which memcpy does not allow even for zero
    // bytes.
    if (size == 0)
        return;
    const uint32_t at = offset & m_Mask;
    const uint32_t first = size < m_Size - at ? size : m_Size - at;
    std::memcpy(data, m_Ring + at, first);
    std::memcpy(static_cast<uint8_t*>(data) + first, m_Ring, size - first);
}
