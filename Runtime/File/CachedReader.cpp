/*
 * Walks a byte range of a block cache with one locked block at a time. InitRead locks the first
 * block, reads that leave it go to ReadSlow, and End unlocks the block and answers the position
 * reached. Current pointer, block start and block index together make up the position, so they
 * must change together. A failed range check or block load sets m_OutOfBounds, which turns slow
 * reads into zeros until the next InitRead.
 */
#include "Runtime/File/CachedReader.h"

#include <cstdint>

#include "Runtime/File/DamagedFiles.h"
#include "Runtime/Logging/LogAssert.h"

CachedReader::~CachedReader()
{
    if (m_Cacher != nullptr && m_Block != -1)
        m_Cacher->UnlockCacheBlock(m_Block);
}

void CachedReader::InitRead(CacheReaderBase& cache, uint64_t position, uint64_t readSize)
{
    // A cursor may be reused: the block still held belongs to the old cache and is released before
    // m_Cacher changes.
    if (m_Cacher != nullptr && m_Block != -1)
        m_Cacher->UnlockCacheBlock(m_Block);
    m_Cacher = &cache;
    m_CacheBlockSize = cache.GetCacheSize();
    m_OutOfBounds = false;
    m_MinimumPosition = position;
    m_MaximumPosition = readSize > UINT64_MAX - position ? UINT64_MAX : position + readSize;
    const uint64_t block = position / m_CacheBlockSize;
    if (block > static_cast<uint64_t>(INT32_MAX))
    {
        // No block can hold the position: the range lies beyond any data.
        m_Block = -1;
        m_CacheStart = m_CacheEnd = m_CacheCurrent = nullptr;
        // Checked before the flag is set, because CheckRange returns at once without a report when
        // the flag is already up.
        CheckRange(position, 0);
        m_OutOfBounds = true;
        return;
    }
    m_Block = static_cast<int32_t>(block);
    LockBlock(m_Block);
    const uint64_t blockStart = block * m_CacheBlockSize;
    // Ending the block where the range ends sends a read past it to the slow path and its checks.
    // With blocks of 4096, a range of 100 bytes from 5000 lies in block 1 and leaves 1004 valid
    // bytes there.
    if (m_MaximumPosition - blockStart < static_cast<uint64_t>(m_CacheEnd - m_CacheStart))
        m_CacheEnd = m_CacheStart + (m_MaximumPosition - blockStart);
    m_CacheCurrent = m_CacheStart;
    MoveTo(position);
}

uint64_t CachedReader::End()
{
    if (m_Cacher == nullptr || m_Block == -1)
        return m_MinimumPosition;
    const uint64_t position = GetPosition();
    // Align moves without a check, so a cursor it pushed past the end is noticed here.
    CheckRange(position, 0);
    m_Cacher->UnlockCacheBlock(m_Block);
    m_Block = -1;
    m_CacheStart = m_CacheEnd = m_CacheCurrent = nullptr;
    return position;
}

uint64_t CachedReader::GetBytesLeft() const
{
    if (m_Cacher == nullptr || m_Block == -1)
        return 0;
    const uint64_t position = GetPosition();
    uint64_t end = m_Cacher->GetFileLength();
    if (m_MaximumPosition < end)
        end = m_MaximumPosition;
    return position < end ? end - position : 0;
}

void CachedReader::LogCorruption()
{
    // The cache lets one report through, so a second violated bound or another cursor on the same
    // cache stays silent.
    if (!m_Cacher->TakeFirstCorruptionReport())
        return;
    const core::string path = m_Cacher->GetPathName();
    NoteDamagedFile(path.c_str(), "is corrupted (a read went past its end)");
    core::string message("The file '");
    message += path;
    message += "' is corrupted! Remove it and launch velto again!\n[Position out of bounds!]";
    ErrorString(message.c_str());
}

bool CachedReader::CheckRange(uint64_t position, uint64_t size)
{
    if (m_OutOfBounds || m_Cacher == nullptr)
        return false;
    // The sum can wrap: position 10 with size UINT64_MAX gives end 9, which could pass the
    // comparisons below.
    const bool endOverflows = size > UINT64_MAX - position;
    const uint64_t end = position + size;
    if (endOverflows || end > m_Cacher->GetFileLength())
    {
        LogCorruption();
        m_OutOfBounds = true;
    }
    if (endOverflows || end > m_MaximumPosition)
    {
        LogCorruption();
        m_OutOfBounds = true;
    }
    if (position < m_MinimumPosition)
    {
        LogCorruption();
        m_OutOfBounds = true;
    }
    return !m_OutOfBounds;
}

void CachedReader::LockBlock(int32_t block)
{
    if (!m_Cacher->LockCacheBlock(block, &m_CacheStart, &m_CacheEnd) && !m_OutOfBounds)
    {
        LogCorruption();
        m_OutOfBounds = true;
    }
}

void CachedReader::MoveTo(uint64_t position)
{
    if (!CheckRange(position, 0))
        return;
    const int32_t block = static_cast<int32_t>(position / m_CacheBlockSize);
    if (block != m_Block)
    {
        if (m_Block != -1)
            m_Cacher->UnlockCacheBlock(m_Block);
        m_Block = block;
        LockBlock(block);
    }
    m_CacheCurrent = m_CacheStart + (position - static_cast<uint64_t>(block) * m_CacheBlockSize);
}

void CachedReader::Skip(uint64_t size)
{
    // Align can leave the cursor past the block's end, where the unsigned difference would be
    // huge; the first comparison catches that.
    if (m_CacheCurrent <= m_CacheEnd && size <= static_cast<uint64_t>(m_CacheEnd - m_CacheCurrent))
    {
        m_CacheCurrent += size;
        return;
    }
    if (m_Cacher == nullptr || m_Block == -1)
        return;
    const uint64_t position = GetPosition();
    if (!CheckRange(position, size))
        return;
    MoveTo(position + size);
}

void CachedReader::ReadInBlock(uint8_t* destination, uint64_t position, uint64_t size)
{
    MoveTo(position);
    if (m_OutOfBounds)
    {
        std::memset(destination, 0, size);
        return;
    }
    if (m_CacheCurrent > m_CacheEnd || size > static_cast<uint64_t>(m_CacheEnd - m_CacheCurrent))
    {
        // The cache gave a block shorter than its data length promised.
        std::memset(destination, 0, size);
        LogCorruption();
        m_OutOfBounds = true;
        return;
    }
    std::memcpy(destination, m_CacheCurrent, size);
    m_CacheCurrent += size;
}

void CachedReader::ReadSlow(void* destination, uint64_t size)
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    if (m_Cacher == nullptr || m_Block == -1)
    {
        std::memset(out, 0, size);
        return;
    }
    uint64_t position = GetPosition();
    // The whole read is checked up front, so one that crosses the end gives only zeros, not a
    // partial result.
    if (!CheckRange(position, size))
    {
        std::memset(out, 0, size);
        return;
    }
    const uint64_t blockSize = m_CacheBlockSize;

    // The bytes up to the next block boundary: all of them lie inside that
    // block, since the range check kept the read inside the data.
    if (position % blockSize != 0)
    {
        // With blocks of 4096, a read of 10000 bytes at 4000 takes 96 here, then 8192 directly and
        // the last 1712 through a locked block.
        uint64_t head = blockSize - position % blockSize;
        if (head > size)
            head = size;
        ReadInBlock(out, position, head);
        out += head;
        position += head;
        size -= head;
    }

    // Whole blocks straight from the cache's source.
    const uint64_t whole = (size / blockSize) * blockSize;
    if (whole > 0 && !m_OutOfBounds)
    {
        if (!m_Cacher->DirectRead(out, position, whole))
        {
            LogCorruption();
            m_OutOfBounds = true;
        }
        // The block index stays as it is, so the pointer runs to or past the locked block's end
        // just to keep GetPosition right. It is not read through there: the next read fails the
        // fast test and takes the slow path.
        m_CacheCurrent = m_CacheStart + (position + whole - static_cast<uint64_t>(m_Block) * blockSize);
        out += whole;
        position += whole;
        size -= whole;
    }

    while (size > 0)
    {
        if (m_OutOfBounds)
        {
            std::memset(out, 0, size);
            return;
        }
        const uint64_t piece = size < blockSize ? size : blockSize;
        ReadInBlock(out, position, piece);
        out += piece;
        position += piece;
        size -= piece;
    }
}
