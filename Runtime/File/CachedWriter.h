#pragma once

#include <cstdint>
#include <cstring>

#include "Runtime/File/CacheReaderBase.h"

// The writing cursor over a block cache: InitWrite, writes, CompleteWriting.
// A write that stays strictly below the block end is a comparison and a copy;
// one that reaches the block end goes through the slow path, which leaves the
// cursor at the start of the next block, locked at once.
class CachedWriter
{
public:
    CachedWriter() = default;
    CachedWriter(const CachedWriter&) = delete;
    CachedWriter& operator=(const CachedWriter&) = delete;

    void InitWrite(CacheWriterBase& cache);
    // Unlocks the block and completes the cache's data at the position.
    bool CompleteWriting();

    void Write(const void* data, uint64_t size)
    {
        if (size < static_cast<uint64_t>(m_CacheEnd - m_CacheCurrent))
        {
            std::memcpy(m_CacheCurrent, data, size);
            m_CacheCurrent += size;
            return;
        }
        WriteSlow(data, size);
    }
    template <class T> void Write(const T& value) { Write(&value, sizeof(T)); }
    // Four 32-bit words in one call.
    void WriteFourWords(const uint32_t words[4]) { Write(words, 16); }

    // Writes zero bytes until (current pointer - block begin) is a multiple of 4.
    void Align();

    uint64_t GetPosition() const
    {
        return static_cast<uint64_t>(m_CacheCurrent - m_CacheStart) + static_cast<uint64_t>(m_Block) * m_BlockSize;
    }
    CacheWriterBase* GetCacher() const { return m_Cacher; }

private:
    void WriteSlow(const void* data, uint64_t size);
    void MoveTo(uint64_t position);

    uint8_t* m_CacheCurrent = nullptr;
    uint8_t* m_CacheStart = nullptr;
    uint8_t* m_CacheEnd = nullptr;
    int32_t m_Block = -1;
    CacheWriterBase* m_Cacher = nullptr;
    uint64_t m_BlockSize = 0;
};
