/*
 * Lays several arrays out in one planned block, then allocates it and hands out the addresses.
 * AddField records an offset per field and grows the running size and alignment; Commit makes the
 * block, writes each slot as block plus offset and empties the plan. Slots must stay valid until
 * Commit, which is when they are written.
 */
#include "Runtime/Allocator/BatchAllocator.h"

#include <bit>
#include <cstdint>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Logging/LogAssert.h"

// A plan whose size does not fit in size_t can never be allocated; it is
// carried as this size so that Commit takes the out-of-memory path instead
// of making a block smaller than the plan.
static constexpr size_t kImpossibleSize = SIZE_MAX;

void BatchAllocator::AllocateField(void** slot, size_t elementSize, size_t count, size_t alignment)
{
    AddField(slot, &AssignUntyped, elementSize, count, alignment);
}

void BatchAllocator::AddField(void* slot, AssignFunction assign, size_t elementSize, size_t count, size_t alignment)
{
    if (m_FieldCount == kMaxFields)
    {
        ErrorString("BatchAllocator: too many fields in one batch; the field is left null");
        assign(slot, nullptr);
        return;
    }
    alignment = alignment <= 1 ? 1 : (alignment > (size_t(1) << 24) ? (size_t(1) << 24) : std::bit_ceil(alignment));
    if (alignment > m_Alignment)
        m_Alignment = alignment;

    size_t offset = kImpossibleSize;
    // Three 1-byte elements followed by two 4-byte ones at alignment 4 give offset (3 + 3) & ~3 =
    // 4 and a size of 12.
    if (m_Size != kImpossibleSize && m_Size <= kImpossibleSize - (alignment - 1))
        offset = (m_Size + alignment - 1) & ~(alignment - 1);
    size_t bytes = kImpossibleSize;
    if (elementSize == 0 || count <= kImpossibleSize / elementSize)
        bytes = elementSize * count;
    // A real size ends at SIZE_MAX - 1 at most, so it cannot be mistaken for the impossible one,
    // which later fields keep.
    if (offset == kImpossibleSize || bytes == kImpossibleSize || bytes > kImpossibleSize - 1 - offset)
        m_Size = kImpossibleSize;
    else
        m_Size = offset + bytes;

    m_Fields[m_FieldCount++] = Field{slot, assign, offset == kImpossibleSize ? 0 : offset};
}

void* BatchAllocator::Commit(MemLabelId label)
{
    char* block = static_cast<char*>(AllocateMemory(m_Size, m_Alignment, label, kAllocateOptionNone, __FILE__, __LINE__));
    for (int i = 0; i < m_FieldCount; ++i)
        m_Fields[i].assign(m_Fields[i].slot, block + m_Fields[i].offset);
    m_FieldCount = 0;
    m_Size = 0;
    m_Alignment = 16;
    return block;
}
