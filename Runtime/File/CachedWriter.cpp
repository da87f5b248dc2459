/*
 * Fills a block cache through one locked block at a time. InitWrite locks block 0, and writes
 * advance the cursor, with MoveTo changing blocks on the way. CompleteWriting hands the final
 * position to the cache as the data's length.
 */
#include "Runtime/File/CachedWriter.h"

void CachedWriter::InitWrite(CacheWriterBase& cache)
{
    m_Cacher = &cache;
    m_BlockSize = cache.GetCacheSize();
    m_Block = 0;
    cache.LockCacheBlock(0, &m_CacheStart, &m_CacheEnd);
    m_CacheCurrent = m_CacheStart;
}

bool CachedWriter::CompleteWriting()
{
    // Taken first, since the position is computed from the block index and pointers that are reset
    // below.
    const uint64_t position = GetPosition();
    m_Cacher->UnlockCacheBlock(m_Block);
    m_Block = -1;
    m_CacheStart = m_CacheEnd = m_CacheCurrent = nullptr;
    return m_Cacher->CompleteWriting(position);
}

void CachedWriter::Align()
{
    static const uint8_t kZero = 0;
    while (((m_CacheCurrent - m_CacheStart) & 3) != 0)
        Write(&kZero, 1);
}

void CachedWriter::MoveTo(uint64_t position)
{
    const int32_t block = static_cast<int32_t>(position / m_BlockSize);
    if (block != m_Block)
    {
        m_Cacher->UnlockCacheBlock(m_Block);
        m_Block = block;
        m_Cacher->LockCacheBlock(block, &m_CacheStart, &m_CacheEnd);
    }
    m_CacheCurrent = m_CacheStart + (position - static_cast<uint64_t>(block) * m_BlockSize);
}

void CachedWriter::WriteSlow(const void* data, uint64_t size)
{
    const uint8_t* in = static_cast<const uint8_t*>(data);
    while (size > 0)
    {
        // At most one block, so the piece spans the current block and the next.
        const uint64_t piece = size < m_BlockSize ? size : m_BlockSize;
        const uint64_t position = GetPosition();
        const uint64_t room = static_cast<uint64_t>(m_CacheEnd - m_CacheCurrent);
        // The first part is copied before the move, which unlocks its block. With blocks of 4096,
        // 200 bytes at 4000 put 96 in block 0 and, after the move to 4200, 104 at the start of
        // block 1.
        const uint64_t first = piece < room ? piece : room;
        std::memcpy(m_CacheCurrent, in, first);
        MoveTo(position + piece);
        const uint64_t rest = piece - first;
        std::memcpy(m_CacheCurrent - rest, in + first, rest);
        in += piece;
        size -= piece;
    }
}
