#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Utilities/dynamic_array.h"

// Where an offset pointer and its pointee were placed (all 0xFFFFF for a null
// pointer): the pointer's position, the pointee's block and the output length
// before the pointee's alignment padding.
struct OffsetPtrWriteRecord
{
    uint64_t pointerOffset;
    uint64_t targetOffset;
    uint64_t lengthBefore;
};

// Writes a tree of plain records joined by offset pointers into one
// relocatable byte block: every pointer holds the distance from its own
// position to its target (0 for null), every target is appended at the end,
// each block at a multiple of its alignment, so the block can be copied and
// used in place. Bytes no field writes are zero.
//
// A record's write follows one pattern (see WriteRecord): reserve its own block
// when a pointer announced it, align, write the fields in order (a pointer's
// pointee right after the pointer, as a record of its own), pop the block.
// With pointee sharing on, a pointee whose bytes (nested pointees included)
// already appear earlier in the block (in bytes no open record has still to
// write) is written once: the pointer is sent to
// the earlier copy and the new bytes are cut away.
class AnimationBlobWriter
{
public:
    // Target platform -2 is the running one.
    static size_t PointerSizeForPlatform(int32_t targetPlatform);

    AnimationBlobWriter(dynamic_array<uint8_t>& output, TransferFlags flags, int32_t targetPlatform, bool sharePointees = false);

    TransferFlags GetFlags() const { return m_Flags; }
    size_t GetPointerSize() const { return m_PointerSize; }
    bool IsReserveNeeded() const { return m_ReserveNeeded; }
    size_t GetBlockDepth() const { return m_Blocks.size(); }

    // Starts a block of size zero bytes at the output length rounded up to
    // the alignment (a power of two).
    void ReserveAligned(size_t size, size_t alignment);
    // Advances the top block's cursor to a multiple of mask + 1.
    void Align(size_t mask);
    // Writes at the top block's cursor; false (and nothing written) when the
    // bytes would not fit in what the block reserved.
    bool WriteBytes(const void* data, size_t size);
    template <class T> bool TransferBasicData(const T& value) { return WriteBytes(&value, sizeof(T)); }

    OffsetPtrWriteRecord BeginOffsetPtr(bool targetPresent, size_t alignment);
    void EndOffsetPtr(const OffsetPtrWriteRecord& record, size_t alignment);
    void PopBlock();

    // One record value: writeFields(*this) writes its fields; size is the
    // record's byte size, used when it must reserve its own block.
    template <class Fields> void WriteRecord(size_t size, size_t alignment, Fields&& writeFields)
    {
        const bool reserved = m_ReserveNeeded;
        if (reserved)
            ReserveAligned(size, alignment);
        Align(alignment - 1);
        writeFields(*this);
        if (reserved)
            PopBlock();
    }

    // An offset pointer field and, when present, its pointee written by
    // writeTarget(*this) (normally one WriteRecord call, or one per element
    // of an array block).
    template <class Target> void WriteOffsetPtr(bool targetPresent, size_t alignment, Target&& writeTarget)
    {
        const OffsetPtrWriteRecord record = BeginOffsetPtr(targetPresent, alignment);
        if (!targetPresent)
            return;
        writeTarget(*this);
        EndOffsetPtr(record, alignment);
    }

private:
    struct Block
    {
        uint64_t offset;
        uint64_t cursor;
        uint64_t end;
    };

    void StorePointer(uint64_t position, int64_t value);
    bool OverlapsUnwrittenField(uint64_t begin, uint64_t end) const;

    dynamic_array<uint8_t>& m_Output;
    TransferFlags m_Flags;
    size_t m_PointerSize;
    bool m_SharePointees;
    bool m_ReserveNeeded = true;
    dynamic_array<Block> m_Blocks;
};
