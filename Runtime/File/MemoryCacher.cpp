/*
 * Serves bytes held in separate fixed-size blocks through the block-locking cache interfaces, with
 * one class for reading and one for writing. The writer allocates blocks as they are locked;
 * CompleteWriting then trims them and sets the length it reports. The reader works over a borrowed
 * block list and a byte length, and its DirectRead goes block by block through its own
 * LockCacheBlock.
 */
#include "Runtime/File/MemoryCacher.h"

#include <cstring>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Logging/LogAssert.h"

// A negative length becomes 0; cast directly, -1 would turn into a huge unsigned length that
// passes the range checks.
MemoryCacherReadBlocks::MemoryCacherReadBlocks(uint8_t** blocks, int32_t length, uint64_t blockSize)
    : m_Blocks(blocks), m_Length(length > 0 ? static_cast<uint64_t>(length) : 0), m_BlockSize(blockSize)
{
}

bool MemoryCacherReadBlocks::LockCacheBlock(int32_t block, uint8_t** begin, uint8_t** end)
{
    const uint64_t start = static_cast<uint64_t>(block) * m_BlockSize;
    if (m_Blocks == nullptr || block < 0 || start >= m_Length)
    {
        // Nothing lies there; a cursor never reads from such a block.
        *begin = *end = m_Blocks != nullptr ? m_Blocks[0] : nullptr;
        return true;
    }
    // The last block may be partly filled: with 600 bytes in blocks of 256, block 2 starts at 512
    // and ends after 88 bytes.
    const uint64_t left = m_Length - start;
    *begin = m_Blocks[block];
    *end = *begin + (left < m_BlockSize ? left : m_BlockSize);
    return true;
}

bool MemoryCacherReadBlocks::DirectRead(void* destination, uint64_t position, uint64_t size)
{
    if (size == 0)
        return true;
    if (position > m_Length || size > m_Length - position)
    {
        std::memset(destination, 0, size);
        return false;
    }
    uint8_t* out = static_cast<uint8_t*>(destination);
    const int32_t first = static_cast<int32_t>(position / m_BlockSize);
    // The - 1 picks the block of the last byte, so 56 bytes at position 200 stay in block 0.
    const int32_t last = static_cast<int32_t>((position + size - 1) / m_BlockSize);
    uint64_t offset = position % m_BlockSize;
    for (int32_t block = first; block <= last; ++block)
    {
        uint8_t* begin;
        uint8_t* end;
        LockCacheBlock(block, &begin, &end);
        uint64_t count = static_cast<uint64_t>(end - begin) - offset;
        if (count > size)
            count = size;
        std::memcpy(out, begin + offset, count);
        UnlockCacheBlock(block);
        out += count;
        size -= count;
        offset = 0;
    }
    return true;
}

BlockMemoryCacheWriter::BlockMemoryCacheWriter(MemLabelId label) : m_Label(label), m_Blocks(label)
{
    m_Blocks.reserve(256);
}

BlockMemoryCacheWriter::~BlockMemoryCacheWriter()
{
    ResizeBlocks(0);
}

void BlockMemoryCacheWriter::ResizeBlocks(size_t count)
{
    // Freeing comes before the shrink, which drops the pointers.
    for (size_t i = count; i < m_Blocks.size(); ++i)
        FreeMemory(m_Blocks[i], m_Label, __FILE__, __LINE__);
    const size_t old = m_Blocks.size();
    if (count < old)
    {
        m_Blocks.resize_uninitialized(count);
        return;
    }
    if (count > m_Blocks.capacity())
        m_Blocks.reserve(count > m_Blocks.capacity() * 2 ? count : m_Blocks.capacity() * 2);
    m_Blocks.resize_uninitialized(count);
    for (size_t i = old; i < count; ++i)
        m_Blocks[i] = static_cast<uint8_t*>(AllocateMemory(kBlockSize, 16, m_Label, kAllocateOptionNone, __FILE__, __LINE__));
}

void BlockMemoryCacheWriter::LockCacheBlock(int32_t block, uint8_t** begin, uint8_t** end)
{
    // Locking block 5 of an empty writer allocates blocks 0 to 5. Growing moves only the pointer
    // list, so blocks locked earlier stay where they are.
    if (m_Blocks.size() < static_cast<size_t>(block) + 1)
        ResizeBlocks(static_cast<size_t>(block) + 1);
    *begin = m_Blocks[block];
    *end = *begin + kBlockSize;
    ++m_LockedBlocks;
}

bool BlockMemoryCacheWriter::CompleteWriting(uint64_t size)
{
    m_CompletedSize = size;
    ResizeBlocks(static_cast<size_t>(size / kBlockSize) + 1);
    return true;
}

const void* BlockMemoryCacheWriter::GetAddressOfMemory()
{
    ErrorString("GetAddressOfMemory called on CacheWriterBase which does not support it");
    return nullptr;
}
