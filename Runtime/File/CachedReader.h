#pragma once

#include <cstdint>
#include <cstring>

#include "Runtime/File/CacheReaderBase.h"
#include "Runtime/File/ResourceImage.h"

// The reading cursor over a block cache. One cursor serves one read of one
// range [minimum position, maximum position): InitRead, reads, End.
//
// Reads that stay inside the locked block are a pointer comparison and a copy;
// everything else (block changes, range checks, errors) is the slow path.
// A read outside the range (beyond the data, beyond the maximum position,
// before the minimum position) logs "The file '<path>' is corrupted! Remove it
// and launch velto again!\n[Position out of bounds!]", sets the out-of-bounds
// flag and yields zeros; from then on every slow-path read yields zeros and
// the cursor no longer moves. A block the cache fails to read takes the same
// path.
//
// Position = (current pointer - block begin) + block index * block size.
class CachedReader
{
public:
    CachedReader() = default;
    CachedReader(const CachedReader&) = delete;
    CachedReader& operator=(const CachedReader&) = delete;
    ~CachedReader();

    // Opens the range [position, position + readSize) of the cache.
    void InitRead(CacheReaderBase& cache, uint64_t position, uint64_t readSize);
    // Checks the position, unlocks the block and answers the position reached.
    uint64_t End();

    void Read(void* destination, uint64_t size)
    {
        if (m_CacheCurrent <= m_CacheEnd && size <= static_cast<uint64_t>(m_CacheEnd - m_CacheCurrent))
        {
            std::memcpy(destination, m_CacheCurrent, size);
            m_CacheCurrent += size;
            return;
        }
        ReadSlow(destination, size);
    }
    template <class T> void Read(T& value) { Read(&value, sizeof(T)); }
    uint8_t ReadByte()
    {
        uint8_t value;
        Read(&value, 1);
        return value;
    }
    uint32_t Read4()
    {
        uint32_t value;
        Read(&value, 4);
        return value;
    }
    // The same reads at an absolute position (the cursor moves there first).
    // Once the out-of-bounds flag is set they yield zeros, since the cursor no
    // longer moves.
    void ReadAt(uint64_t position, void* destination, uint64_t size)
    {
        if (position != GetPosition())
            MoveTo(position);
        if (m_OutOfBounds)
        {
            std::memset(destination, 0, size);
            return;
        }
        Read(destination, size);
    }
    uint8_t ReadByteAt(uint64_t position)
    {
        uint8_t value;
        ReadAt(position, &value, 1);
        return value;
    }
    uint32_t Read4At(uint64_t position)
    {
        uint32_t value;
        ReadAt(position, &value, 4);
        return value;
    }

    void Skip(uint64_t size);
    // Moves to the next multiple of 4 counted from the block begin, without a
    // range check and without changing blocks.
    void Align()
    {
        const uintptr_t offset = static_cast<uintptr_t>(m_CacheCurrent - m_CacheStart);
        m_CacheCurrent += (4 - (offset & 3)) & 3;
    }
    void MoveTo(uint64_t position);

    uint64_t GetPosition() const
    {
        return static_cast<uint64_t>(m_CacheCurrent - m_CacheStart) + static_cast<uint64_t>(m_Block) * m_CacheBlockSize;
    }
    uint64_t GetMinimumPosition() const { return m_MinimumPosition; }
    uint64_t GetMaximumPosition() const { return m_MaximumPosition; }
    // Bytes between the position and the end of the range (0 beyond it).
    uint64_t GetBytesLeft() const;

    // Logs the corruption message and sets the flag when [position, position +
    // size) leaves the data or the range; each violated bound logs once. Answers
    // whether the flag is clear afterwards.
    bool CheckRange(uint64_t position, uint64_t size);
    bool IsOutOfBounds() const { return m_OutOfBounds; }

    CacheReaderBase* GetCacher() const { return m_Cacher; }
    ResourceImageGroup& GetResourceImageGroup() { return m_ResourceImageGroup; }

private:
    void ReadSlow(void* destination, uint64_t size);
    // Reads bytes that lie inside one block, locking it first.
    void ReadInBlock(uint8_t* destination, uint64_t position, uint64_t size);
    void LockBlock(int32_t block);
    void LogCorruption();

    uint8_t* m_CacheCurrent = nullptr;
    uint8_t* m_CacheStart = nullptr;
    uint8_t* m_CacheEnd = nullptr;
    CacheReaderBase* m_Cacher = nullptr;
    int32_t m_Block = -1;
    uint64_t m_CacheBlockSize = 0;
    uint64_t m_MinimumPosition = 0;
    uint64_t m_MaximumPosition = 0;
    bool m_OutOfBounds = false;
    ResourceImageGroup m_ResourceImageGroup;
};
