#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Utilities/CoreString.h"

// The block caches under every binary read and write of serialized data. A
// cache hands out one block of bytes at a time to a cursor (CachedReader,
// CachedWriter); block b of a cache with block size S covers the positions
// [b * S, (b + 1) * S). Block sizes are multiples of 4.

class CacheReaderBase
{
public:
    virtual ~CacheReaderBase() = default;
    // Copies size bytes at the position into the destination, bypassing the
    // block buffers. False when they could not all be read; the destination is
    // then zero-filled.
    virtual bool DirectRead(void* destination, uint64_t position, uint64_t size) = 0;
    // Makes the block available: begin is its first byte, end one past its last
    // valid byte. False when its bytes could not be read; the range then holds
    // zeros.
    virtual bool LockCacheBlock(int32_t block, uint8_t** begin, uint8_t** end) = 0;
    virtual void UnlockCacheBlock(int32_t block) = 0;
    virtual uint64_t GetCacheSize() const = 0;
    // Names the data, for messages.
    virtual core::string GetPathName() const = 0;
    virtual uint64_t GetFileLength() const = 0;
    // The whole data when it lies in one piece of memory, else null (logged).
    virtual const void* GetAddressOfMemory() = 0;

    // True the first time only: the cursors over one open cache report its
    // damage once, however many objects read past its end.
    bool TakeFirstCorruptionReport() { return !m_CorruptionReported.exchange(true, std::memory_order_relaxed); }

private:
    std::atomic<bool> m_CorruptionReported{false};
};

class CacheWriterBase
{
public:
    virtual ~CacheWriterBase() = default;
    // The writer is done and the data is size bytes long.
    virtual bool CompleteWriting(uint64_t size) = 0;
    virtual void LockCacheBlock(int32_t block, uint8_t** begin, uint8_t** end) = 0;
    virtual void UnlockCacheBlock(int32_t block) = 0;
    virtual uint64_t GetCacheSize() const = 0;
    virtual core::string GetPathName() const = 0;
    virtual const void* GetAddressOfMemory() = 0;
    virtual uint64_t GetFileLength() const = 0;
};
