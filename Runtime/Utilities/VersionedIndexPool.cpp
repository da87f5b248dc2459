/*
 * Keeps a free list inside the table of entries, with the next index in the low 24 bits and the
 * version in the high 8. Acquire takes the head of the list, calling Grow first when the list is
 * empty, and marks the entry as in use by linking it to 0. Release checks that mark before it puts
 * the entry back at the head.
 */
#include "Runtime/Utilities/VersionedIndexPool.h"

#include "Runtime/Allocator/Memory.h"

// One above kMaxIndex, so it cannot be mistaken for a real index.
static constexpr uint32_t kEndOfList = VersionedIndexPool::kIndexMask;
// Entry 0 is never on the free list, so an acquired entry links to 0; that is
// how Release tells a live index from a free one.
static constexpr uint32_t kInUse = 0;
static constexpr uint32_t kVersionShift = 24;
static constexpr uint32_t kInitialCapacity = 16;

static uint32_t NextOf(uint32_t entry)
{
    return entry & VersionedIndexPool::kIndexMask;
}

static uint32_t WithNext(uint32_t entry, uint32_t next)
{
    return (entry & ~VersionedIndexPool::kIndexMask) | next;
}

VersionedIndexPool::VersionedIndexPool(MemLabelId label) : m_Label(label)
{
    m_Entries = static_cast<uint32_t*>(VELTO_MALLOC(m_Label, kInitialCapacity * sizeof(uint32_t)));
    m_Capacity = kInitialCapacity;
    m_Entries[0] = kEndOfList;
    m_Size = 1;
}

VersionedIndexPool::~VersionedIndexPool()
{
    FreeMemory(m_Entries, m_Label);
}

bool VersionedIndexPool::Grow()
{
    // m_Size is the index about to be added, so growth stops once kMaxIndex has been handed out.
    if (m_Size > kMaxIndex)
        return false;
    if (m_Size == m_Capacity)
    {
        uint32_t capacity = m_Capacity * 2;
        // Doubling from 16 would reach 0x1000000, one entry more than the indices need.
        if (capacity > kMaxIndex + 1)
            capacity = kMaxIndex + 1;
        m_Entries = static_cast<uint32_t*>(VELTO_REALLOC(m_Label, m_Entries, capacity * sizeof(uint32_t)));
        m_Capacity = capacity;
    }
    m_Entries[m_Size] = kEndOfList;
    // Acquire calls this only with an empty list, so the new entry can become the whole list.
    m_Entries[0] = WithNext(m_Entries[0], m_Size);
    ++m_Size;
    return true;
}

uint32_t VersionedIndexPool::Acquire()
{
    if (NextOf(m_Entries[0]) == kEndOfList && !Grow())
        return 0;
    const uint32_t index = NextOf(m_Entries[0]);
    const uint32_t entry = m_Entries[index];
    m_Entries[0] = WithNext(m_Entries[0], NextOf(entry));
    // A new entry has version 0, so its first use gets 1. The version wraps from 255 to 0 and
    // repeats after 256 acquisitions of the same index.
    const uint32_t version = ((entry >> kVersionShift) + 1) & 0xFF;
    m_Entries[index] = (version << kVersionShift) | kInUse;
    return index;
}

void VersionedIndexPool::Release(uint32_t index)
{
    if (index == 0 || index >= m_Size || NextOf(m_Entries[index]) != kInUse)
        return;
    // Only the link changes; the version stays for the next Acquire to raise.
    m_Entries[index] = WithNext(m_Entries[index], NextOf(m_Entries[0]));
    m_Entries[0] = WithNext(m_Entries[0], index);
}

uint8_t VersionedIndexPool::GetVersion(uint32_t index) const
{
    if (index >= m_Size)
        return 0;
    return static_cast<uint8_t>(m_Entries[index] >> kVersionShift);
}
