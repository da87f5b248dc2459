/*
 * Writes records into one growing byte buffer in which each pointer is stored as the distance from
 * its own position to its target. ReserveAligned opens a zeroed block, fields fill it at its
 * cursor, and PopBlock returns to the enclosing record. A pointer is written by BeginOffsetPtr,
 * then its pointee, then EndOffsetPtr, which can replace the pointee with an equal run of earlier
 * bytes. Writes go to the last block opened, so reserves and pops must pair up.
 */
#include "Runtime/Serialize/AnimationBlobWriter.h"

#include "Runtime/Logging/LogAssert.h"

namespace
{
// Fills all three positions of a record that has no target; EndOffsetPtr returns early when it
// sees it.
constexpr uint64_t kBlobNullRecordValue = 0xFFFFF;

// Works only for a power of two: 13 rounded to 8 is 20 with the low three bits cleared, 16, while
// 16 stays 16.
uint64_t BlobRoundUp(uint64_t value, uint64_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}
} // namespace

// Gives the width of a stored pointer in bytes; -2 takes the width of the running program, and
// values not listed get 4.
size_t AnimationBlobWriter::PointerSizeForPlatform(int32_t targetPlatform)
{
    switch (targetPlatform)
    {
        case 19:
        case 24:
        case 25:
            return 8;
        case -2:
            return sizeof(void*);
        default:
            return 4;
    }
}

AnimationBlobWriter::AnimationBlobWriter(dynamic_array<uint8_t>& output, TransferFlags flags, int32_t targetPlatform, bool sharePointees)
    : m_Output(output), m_Flags(flags), m_PointerSize(PointerSizeForPlatform(targetPlatform)), m_SharePointees(sharePointees),
      m_Blocks(kMemSerialization)
{
}

void AnimationBlobWriter::ReserveAligned(size_t size, size_t alignment)
{
    DebugAssert(alignment != 0 && (alignment & (alignment - 1)) == 0);
    // With 13 bytes written, size 24 and alignment 8, the block covers 16 to 40 and bytes 13 to 15
    // become zero padding.
    const uint64_t start = BlobRoundUp(m_Output.size(), alignment);
    m_Blocks.push_back(Block{start, 0, start + size});
    m_Output.resize_initialized(start + size, 0);
    m_ReserveNeeded = false;
}

void AnimationBlobWriter::Align(size_t mask)
{
    CheckOrReturn(!m_Blocks.empty(), "AnimationBlobWriter: no block to align in");
    Block& block = m_Blocks.back();
    // The mask is the alignment minus one, and the absolute position is aligned, not the cursor.
    // Offset 4, cursor 5 and mask 3 round 9 up to 12, so the cursor becomes 8.
    block.cursor = BlobRoundUp(block.offset + block.cursor, mask + 1) - block.offset;
}

bool AnimationBlobWriter::WriteBytes(const void* data, size_t size)
{
    CheckOrReturnValue(!m_Blocks.empty(), false, "AnimationBlobWriter: no block to write in");
    Block& block = m_Blocks.back();
    const uint64_t position = block.offset + block.cursor;
    // Writing never grows the buffer; a refused write leaves the cursor where it was.
    CheckOrReturnValue(position + size <= m_Output.size(), false, "AnimationBlobWriter: a field lies past its record's block");
    std::memcpy(m_Output.data() + position, data, size);
    block.cursor += size;
    return true;
}

void AnimationBlobWriter::StorePointer(uint64_t position, int64_t value)
{
    if (m_PointerSize == 8)
        std::memcpy(m_Output.data() + position, &value, 8);
    else
    {
        const int32_t narrow = static_cast<int32_t>(value);
        std::memcpy(m_Output.data() + position, &narrow, 4);
    }
}

OffsetPtrWriteRecord AnimationBlobWriter::BeginOffsetPtr(bool targetPresent, size_t alignment)
{
    const OffsetPtrWriteRecord none{kBlobNullRecordValue, kBlobNullRecordValue, kBlobNullRecordValue};
    CheckOrReturnValue(!m_Blocks.empty(), none, "AnimationBlobWriter: no block to write a pointer in");
    m_ReserveNeeded = targetPresent;
    Block& block = m_Blocks.back();
    const uint64_t position = block.offset + block.cursor;
    CheckOrReturnValue(position + m_PointerSize <= m_Output.size(), none, "AnimationBlobWriter: a pointer lies past its record's block");
    const uint64_t lengthBefore = m_Output.size();
    // Predicts where the next ReserveAligned will start, so the pointee must be the next thing
    // reserved, with the same alignment. For a pointer at 8, 20 bytes written and alignment 8, the
    // target is 24 and the stored value 16.
    const uint64_t target = BlobRoundUp(lengthBefore, alignment);
    StorePointer(position, targetPresent ? static_cast<int64_t>(target - position) : 0);
    block.cursor += m_PointerSize;
    return targetPresent ? OffsetPtrWriteRecord{position, target, lengthBefore} : none;
}

void AnimationBlobWriter::EndOffsetPtr(const OffsetPtrWriteRecord& record, size_t alignment)
{
    if (!m_SharePointees || record.targetOffset == kBlobNullRecordValue || record.targetOffset >= m_Output.size())
        return;
    // Runs to the end of the buffer, so it takes in whatever the pointee itself points to and
    // wrote after it.
    const uint64_t length = m_Output.size() - record.targetOffset;
    const uint8_t* pointee = m_Output.data() + record.targetOffset;
    // Only a copy that ends before the pointee's padding began can stand in
    // for it: the bytes after that point are cut away.
    for (uint64_t candidate = 0; candidate + length <= record.lengthBefore; candidate += alignment)
    {
        if (OverlapsUnwrittenField(candidate, candidate + length) || std::memcmp(m_Output.data() + candidate, pointee, length) != 0)
            continue;
        // The distance is negative when the copy lies before the pointer: a pointer at 40 and a
        // copy at 16 store -24.
        StorePointer(record.pointerOffset, static_cast<int64_t>(candidate) - static_cast<int64_t>(record.pointerOffset));
        // Cutting to the length before the pointee also drops the padding in front of it.
        m_Output.resize_uninitialized(record.lengthBefore);
        return;
    }
}

// The zero bytes of a record still being written are no copy of anything:
// its later fields will overwrite them.
bool AnimationBlobWriter::OverlapsUnwrittenField(uint64_t begin, uint64_t end) const
{
    // Compares half-open ranges, so touching is no overlap. A block from 16 to 40 with cursor 8 is
    // unwritten from 24: the range 8 to 24 may be shared, 16 to 32 may not.
    for (const Block& block : m_Blocks)
        if (begin < block.end && block.offset + block.cursor < end)
            return true;
    return false;
}

void AnimationBlobWriter::PopBlock()
{
    CheckOrReturn(!m_Blocks.empty(), "AnimationBlobWriter: no block to pop");
    // Only the bookkeeping goes; the bytes stay in the buffer, and the enclosing block continues
    // at its own cursor.
    m_Blocks.pop_back();
}
