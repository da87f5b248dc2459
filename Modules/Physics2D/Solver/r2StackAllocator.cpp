/*
 * Hands out short-lived scratch blocks from a fixed buffer, falling back to the heap when the
 * buffer or the entry table is full. Blocks must be freed in the reverse order of allocation,
 * because Free always releases the newest one. The running total and its peak count requested
 * sizes, heap blocks included.
 */
#include "Modules/Physics2D/Solver/r2StackAllocator.h"

#include "Modules/Physics2D/Solver/r2Settings.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr int32_t kOverflowHeader = 16;

// Blocks of the buffer start on 16-byte boundaries, so that any record the
// solver keeps there is aligned.
int32_t RoundUp16(int32_t size)
{
    return (size + 15) & ~15;
}
} // namespace

r2StackAllocator::r2StackAllocator(MemLabelId label)
    : m_Index(0), m_Allocation(0), m_MaxAllocation(0), m_Entries(), m_EntryCount(0), m_Label(label), m_OverflowCount(0)
{
}

r2StackAllocator::~r2StackAllocator()
{
    DebugAssertMsg(m_Index == 0 && m_EntryCount == 0 && m_OverflowCount == 0, "scratch stack destroyed with blocks in use");
}

void* r2StackAllocator::Allocate(int32_t size)
{
    if (size < 0)
        size = 0;
    if (m_EntryCount == kMaxStackEntries)
    {
        // With the entry table full, the size is kept in a header before the block; 16 bytes of
        // header preserve the block's alignment.
        char* memory = static_cast<char*>(r2Alloc(size_t(size) + kOverflowHeader, kMemTempAlloc));
        *reinterpret_cast<int32_t*>(memory) = size;
        ++m_OverflowCount;
        m_Allocation += size;
        if (m_Allocation > m_MaxAllocation)
            m_MaxAllocation = m_Allocation;
        return memory + kOverflowHeader;
    }

    Entry* entry = m_Entries + m_EntryCount;
    entry->size = size;
    if (m_Index + size > kStackSize)
    {
        entry->data = static_cast<char*>(r2Alloc(size_t(size), kMemTempAlloc));
        entry->usedHeap = true;
    }
    else
    {
        entry->data = m_Data + m_Index;
        entry->usedHeap = false;
        // A 20-byte block advances the index by 32. The fit test used the unrounded size, so
        // rounding can pass the buffer's end and the index is clamped.
        m_Index += RoundUp16(size);
        if (m_Index > kStackSize)
            m_Index = kStackSize;
    }

    m_Allocation += size;
    if (m_Allocation > m_MaxAllocation)
        m_MaxAllocation = m_Allocation;
    ++m_EntryCount;
    return entry->data;
}

void r2StackAllocator::Free(void* block)
{
    // Overflow blocks exist only while the table is full, so they are newer than every entry and
    // go first; the block passed in must be one of them.
    if (m_OverflowCount > 0)
    {
        char* memory = static_cast<char*>(block) - kOverflowHeader;
        m_Allocation -= *reinterpret_cast<int32_t*>(memory);
        --m_OverflowCount;
        r2Free(memory, kMemTempAlloc);
        return;
    }

    DebugAssertMsg(m_EntryCount > 0, "scratch stack freed with nothing in use");
    if (m_EntryCount == 0)
        return;
    Entry* entry = m_Entries + m_EntryCount - 1;
    DebugAssertMsg(block == entry->data, "scratch stack freed out of order");
    if (entry->usedHeap)
        r2Free(entry->data, kMemTempAlloc);
    else
        m_Index = int32_t(entry->data - m_Data);
    m_Allocation -= entry->size;
    --m_EntryCount;
}

bool r2StackAllocator::IsInBuffer(const void* block) const
{
    const char* p = static_cast<const char*>(block);
    return p >= m_Data && p < m_Data + kStackSize;
}
