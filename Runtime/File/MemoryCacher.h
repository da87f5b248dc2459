#pragma once

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/File/CacheReaderBase.h"
#include "Runtime/Utilities/dynamic_array.h"

// Reads data that already lies in memory as an array of equal-sized blocks.
// Owns nothing. A block that starts at or beyond the end of the data (the one a
// cursor standing exactly at the end locks) is an empty range; its pointer is
// never read.
class MemoryCacherReadBlocks : public CacheReaderBase
{
public:
    MemoryCacherReadBlocks(uint8_t** blocks, int32_t length, uint64_t blockSize);

    bool DirectRead(void* destination, uint64_t position, uint64_t size) override;
    bool LockCacheBlock(int32_t block, uint8_t** begin, uint8_t** end) override;
    void UnlockCacheBlock(int32_t) override {}
    uint64_t GetCacheSize() const override { return m_BlockSize; }
    core::string GetPathName() const override { return core::string("none"); }
    uint64_t GetFileLength() const override { return m_Length; }
    const void* GetAddressOfMemory() override { return m_Blocks != nullptr ? m_Blocks[0] : nullptr; }

private:
    uint8_t** m_Blocks;
    uint64_t m_Length;
    uint64_t m_BlockSize;
};

// Collects written data in 256-byte blocks (16-byte aligned, under the
// writer's label). Object cloning writes into it and reads the result back
// through a MemoryCacherReadBlocks over GetBlocks().
class BlockMemoryCacheWriter : public CacheWriterBase
{
public:
    static constexpr uint64_t kBlockSize = 256;

    explicit BlockMemoryCacheWriter(MemLabelId label);
    ~BlockMemoryCacheWriter() override;
    BlockMemoryCacheWriter(const BlockMemoryCacheWriter&) = delete;
    BlockMemoryCacheWriter& operator=(const BlockMemoryCacheWriter&) = delete;

    // Keeps size / 256 + 1 blocks, freeing the rest (so one empty block follows
    // data whose size is a multiple of 256).
    bool CompleteWriting(uint64_t size) override;
    void LockCacheBlock(int32_t block, uint8_t** begin, uint8_t** end) override;
    void UnlockCacheBlock(int32_t) override { --m_LockedBlocks; }
    uint64_t GetCacheSize() const override { return kBlockSize; }
    core::string GetPathName() const override { return core::string("MemoryStream"); }
    const void* GetAddressOfMemory() override;
    uint64_t GetFileLength() const override { return m_CompletedSize; }

    // The block pointers; null when the writer holds no block.
    uint8_t** GetBlocks() { return m_Blocks.empty() ? nullptr : m_Blocks.data(); }
    size_t GetBlockCount() const { return m_Blocks.size(); }

private:
    void ResizeBlocks(size_t count);

    uint64_t m_CompletedSize = 0;
    int32_t m_LockedBlocks = 0;
    MemLabelId m_Label;
    dynamic_array<uint8_t*> m_Blocks;
};
