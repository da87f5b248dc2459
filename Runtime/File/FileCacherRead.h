#pragma once

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/File/CacheReaderBase.h"
#include "Runtime/Threads/Semaphore.h"

// Reads a file through the read manager into two block buffers, optionally
// reading the next block in the background while the current one is used.
// Serialized files are read with 7,168-byte blocks and no read-ahead; batch
// loads use 1 MiB blocks with read-ahead.
//
// A block that cannot be read (missing file, short read, no read manager) is
// answered with zeros and false, so the cursor reports the data as corrupt
// instead of handing out the bytes an earlier block left in the buffer.
class FileCacherRead : public CacheReaderBase
{
public:
    static constexpr uint64_t kSerializedFileBlockSize = 7168;
    static constexpr uint64_t kBatchLoadBlockSize = 1024 * 1024;

    // The path is resolved through the file system; the file length is taken
    // once, now.
    FileCacherRead(MemLabelId label, const char* path, uint64_t blockSize, bool readAhead);
    // Waits for reads in flight, frees the buffers and asks the read manager to
    // close its handles on the path.
    ~FileCacherRead() override;
    FileCacherRead(const FileCacherRead&) = delete;
    FileCacherRead& operator=(const FileCacherRead&) = delete;

    bool DirectRead(void* destination, uint64_t position, uint64_t size) override;
    bool LockCacheBlock(int32_t block, uint8_t** begin, uint8_t** end) override;
    void UnlockCacheBlock(int32_t block) override;
    uint64_t GetCacheSize() const override { return m_BlockSize; }
    core::string GetPathName() const override { return m_Path; }
    uint64_t GetFileLength() const override { return m_FileSize; }
    const void* GetAddressOfMemory() override;

    // The block an entry holds (-1: none); for tests of the read-ahead.
    int32_t GetEntryBlock(int entry) const { return m_Entries[entry].block; }

private:
    struct CacheEntry
    {
        uint8_t* data = nullptr;
        int32_t block = -1;
        int32_t locked = 0;
        // A background read into this entry was requested and not yet waited for.
        bool pending = false;
        AsyncReadCommand command;
        Semaphore readDone;
    };

    static constexpr int kEntryCount = 2;

    // Reads block b into the entry; false when b lies beyond the file or the
    // read cannot be made. A background read only queues the command.
    bool ReadBlock(CacheEntry& entry, int32_t block, bool background);
    // Waits for the entry's background read, if any; false when it failed.
    bool WaitForPendingRead(CacheEntry& entry);
    static bool IsInFlight(const CacheEntry& entry);
    static void OnBackgroundReadDone(AsyncReadCommand& command, int32_t status);

    MemLabelId m_Label;
    uint64_t m_BlockSize;
    uint64_t m_FileSize = 0;
    core::string m_Path;
    bool m_ReadAhead;
    CacheEntry m_Entries[kEntryCount];
    AsyncReadCommand m_DirectCommand;
};
