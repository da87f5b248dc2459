#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "Runtime/Allocator/SharedObject.h"
#include "Runtime/Archive/ArchiveFormat.h"
#include "Runtime/Archive/Decompressor.h"
#include "Runtime/File/FileEntry.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

class MemoryFileData;

// A block (or the current window of a streamed block) decoded once and shared
// by the readers of one archive.
struct ArchiveCachedBlock
{
    static constexpr uint32_t kNoBlock = 0xFFFFFFFFu;

    uint32_t blockIndex = kNoBlock;
    uint32_t windowStart = kNoBlock;
    uint32_t windowLength = 0;
    dynamic_array<uint8_t> output{kMemFile};
    std::atomic<int32_t> users{0};
    std::atomic<int32_t> busy{0};
    uint32_t stamp = 0;
    void* streamState = nullptr;
    dynamic_array<uint8_t> input{kMemFile};
    uint32_t inputConsumed = 0;
    uint32_t compressedFetched = 0;
};

// One bundle archive file: its description, and reads of any byte range of
// its uncompressed data stream. Reference counted; the file-system handler
// holds the first reference and every open file one more.
//
// Threads: any number may read at once. The file mutex serialises the reads
// of the archive file and the open count; the cache mutex guards the list of
// cached blocks and is never held while blocks are decoded or copied.
class ArchiveStorageReader : public ThreadSharedObject<ArchiveStorageReader>
{
public:
    static constexpr uint32_t kStreamWindowSize = 65536;
    static constexpr int kDecompressorSlots = 5;

    explicit ArchiveStorageReader(MemLabelId label);
    ~ArchiveStorageReader();

    // Reads the description of the archive at startOffset of the entry's
    // file: kArchiveReadOk, kArchiveReadMissingData or kArchiveReadInvalid
    // (logged "Unable to read header from archive file: %s" when asked). On
    // success the file stays open until the caller's ReleaseFile.
    int Open(const FileEntry& entry, uint64_t startOffset, bool closeWhenIdle, bool logErrors);
    // Counted opening and closing of the archive file. The last ReleaseFile
    // closes it and empties the block cache.
    bool OpenFile(bool logErrors);
    void ReleaseFile();

    // Reads from the uncompressed data stream; false when the offset lies
    // beyond the stream or a block cannot be read. Fewer bytes at the end.
    bool Read(uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead);
    bool FindBlock(uint64_t offset, uint32_t& index) const;

    const ArchiveStorageHeader& GetHeader() const { return m_Description.header; }
    const dynamic_array<ArchiveBlock>& GetBlocks() const { return m_Description.blocks; }
    const std::vector<ArchiveNode>& GetNodes() const { return m_Description.nodes; }
    const dynamic_array<int64_t>& GetUncompressedOffsets() const { return m_UncompressedOffsets; }
    const dynamic_array<int64_t>& GetCompressedOffsets() const { return m_CompressedOffsets; }
    int64_t GetDataStart() const { return m_Description.dataStart; }
    bool IsDirectoryComplete() const { return m_Description.directoryComplete; }
    const FileEntry& GetEntry() const { return m_Entry; }

    const core::string& GetNamePrefix() const { return m_NamePrefix; }
    void SetNamePrefix(const char* prefix) { m_NamePrefix = prefix != nullptr ? prefix : ""; }
    const core::string& GetArchiveFolder() const { return m_ArchiveFolder; }
    void SetArchiveFolder(const core::string& folder) { m_ArchiveFolder = folder; }

    // Tests: decodes of whole compressed blocks so far, and cached entries.
    uint32_t GetWholeBlockDecodeCount() const { return m_WholeBlockDecodes.load(); }
    size_t GetCachedBlockCount();
    int32_t GetOpenCount();

private:
    // Decode results.
    enum
    {
        kDecodeOk = 0,
        kDecodeNoMoreData = 1,
        kDecodeFailed = -1,
        kDecodeReadFailed = -2,
    };

    bool ReadRaw(uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead);
    bool StoredBytesFit(const ArchiveBlock& block, uint64_t storedOffset) const;
    IDecompressor* GetDecompressor(uint32_t type);
    bool ReadWholeBlock(uint32_t block, void* destination, uint64_t* bytesRead);
    bool ReadPartial(uint32_t block, uint32_t offsetInBlock, uint32_t size, void* destination, uint64_t* bytesRead);
    ArchiveCachedBlock* FindCachedBlock(uint32_t block, uint32_t offsetInBlock);
    // raced: another reader holds the block now; search again.
    ArchiveCachedBlock* AcquireCachedBlock(uint32_t block, int& result, bool& raced);
    void ReleaseCachedBlock(ArchiveCachedBlock* entry);
    // False when the new block is streamed and its decoder has no stream state.
    bool ResetCachedBlock(ArchiveCachedBlock* entry, uint32_t block);
    int DecodeWholeBlock(ArchiveCachedBlock& entry, uint8_t* output);
    int DecodeStreamedWindow(ArchiveCachedBlock& entry, uint32_t windowSize, uint8_t* output);
    void FreeCachedBlocks();
    void CollectLegacyDirectory(uint64_t offset, const void* bytes, uint64_t size);

    ArchiveDescription m_Description;
    dynamic_array<int64_t> m_UncompressedOffsets{kMemFile};
    dynamic_array<int64_t> m_CompressedOffsets{kMemFile};
    MemoryFileData* m_DirectoryCollector = nullptr;
    FileEntry m_Entry;
    FileAccessor m_File;
    bool m_CloseWhenIdle = false;
    int32_t m_OpenCount = 0;
    Mutex m_FileMutex;
    core::string m_NamePrefix;
    core::string m_ArchiveFolder;
    dynamic_array<ArchiveCachedBlock*> m_CachedBlocks{kMemFile};
    Mutex m_CacheMutex;
    std::atomic<uint32_t> m_StampCounter{0};
    IDecompressor* m_Decompressors[kDecompressorSlots] = {};
    Mutex m_DecompressorMutex;
    // Guards the legacy collector and the directory it completes.
    Mutex m_CollectorMutex;
    bool m_FileOpen = false;
    uint64_t m_FileSize = 0;
    std::atomic<uint32_t> m_WholeBlockDecodes{0};
};
