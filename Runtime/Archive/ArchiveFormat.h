#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

// The bundle archive: one file holding named files whose bytes are packed into
// blocks, stored plain or compressed. Every form ("VeltoFS" and the older
// "VeltoWeb", "VeltoRaw", "VeltoArchive") is described by the same header,
// block table and directory. All integers are big-endian; offsets count from
// the first byte of the signature.

enum ArchiveCompressionType : uint32_t
{
    kArchiveCompressionNone = 0,
    kArchiveCompressionLzma = 1, // 5 property bytes, then the raw stream
    kArchiveCompressionLz4 = 2,
    kArchiveCompressionLz4HC = 3, // the same block format as 2
};

enum ArchiveHeaderFlags : uint32_t
{
    kArchiveBlockInfoCompressionMask = 0x3F,
    kArchiveBlockInfoHasDirectory = 0x40,
    kArchiveBlockInfoAtEnd = 0x80,
    kArchiveHeaderLengthWithoutSignature = 0x100,
};

enum ArchiveBlockFlags : uint16_t
{
    kArchiveBlockCompressionMask = 0x3F,
    kArchiveBlockStreamed = 0x40,
};

enum ArchiveNodeFlags : uint32_t
{
    kArchiveNodeDirectory = 0x1,
    kArchiveNodeSerializedFile = 0x4,
};

// Results of reading a description (and of ArchiveStorageReader::Open).
enum ArchiveReadResult : int
{
    kArchiveReadOk = 0,
    kArchiveReadMissingData = 1,
    kArchiveReadInvalid = -1,
};

constexpr uint32_t kArchiveFormatVersion = 6;
constexpr size_t kArchiveBlockInfoPrefixSize = 16;
// The engine revision written by a fresh header.
extern const char* const kArchiveEngineRevision;

struct ArchiveStorageHeader
{
    core::string signature{"VeltoFS"};
    uint32_t version = kArchiveFormatVersion;
    core::string bundleVersion{"5.x.x"};
    core::string engineRevision{kArchiveEngineRevision};
    int64_t totalSize = 0;
    uint32_t blockInfoCompressedSize = 0;
    uint32_t blockInfoUncompressedSize = 0;
    uint32_t flags = 0;
};

struct ArchiveBlock
{
    uint32_t uncompressedSize = 0;
    uint32_t compressedSize = 0;
    uint16_t flags = 0;

    uint32_t CompressionType() const { return flags & kArchiveBlockCompressionMask; }
    bool IsStreamed() const { return (flags & kArchiveBlockStreamed) != 0; }
};

struct ArchiveNode
{
    int64_t offset = 0;
    int64_t size = 0;
    uint32_t flags = 0;
    core::string path;
};

// Bytes the description is read from: the archive file, or a block-info
// already decompressed into memory.
class ArchiveByteSource
{
public:
    virtual ~ArchiveByteSource() = default;
    // False only when the read itself failed; fewer bytes at the end.
    virtual bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead) = 0;
    virtual uint64_t Size() = 0;
};

class MemoryByteSource : public ArchiveByteSource
{
public:
    MemoryByteSource(const void* data, uint64_t size) : m_Data(static_cast<const uint8_t*>(data)), m_Size(size) {}
    bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    uint64_t Size() override { return m_Size; }

private:
    const uint8_t* m_Data;
    uint64_t m_Size;
};

// Everything a description read gives.
struct ArchiveDescription
{
    ArchiveStorageHeader header;
    uint8_t blockInfoPrefix[kArchiveBlockInfoPrefixSize] = {};
    dynamic_array<ArchiveBlock> blocks;
    std::vector<ArchiveNode> nodes;
    // Offset in the source of the first block's stored bytes.
    int64_t dataStart = 0;
    bool directoryComplete = false;
    // "VeltoWeb": the 8-byte size after the LZMA properties is not stored data.
    bool skipLzmaSize = false;
};

// Reads the description of the archive starting at startOffset.
// kArchiveReadOk, kArchiveReadMissingData (truncated, a read failed) or
// kArchiveReadInvalid (not an archive, unsupported version or compression,
// inconsistent sizes). Counts that drive allocations are bounded by the bytes
// the source holds.
int ReadArchiveDescription(ArchiveByteSource& source, uint64_t startOffset, ArchiveDescription& description);

// The directory at the start of the uncompressed data of the older single-stream
// forms; false when the bytes end before it does.
bool ReadLegacyDirectory(ArchiveByteSource& source, uint64_t position, std::vector<ArchiveNode>& nodes);

// Node flags the older forms give a path: kArchiveNodeSerializedFile when the
// extension of its last component is empty, "assets" or "sharedAssets".
uint32_t LegacyNodeFlagsForPath(const char* path);

// The block-info prefix of archives this engine writes holds the data hash:
// SpookyHash V2 (seeds 0, 0) of every block's stored bytes, its two 64-bit
// halves big-endian. A prefix of zeros holds no hash.
void ComputeArchiveDataHash(const void* stored, uint64_t size, uint8_t hash[kArchiveBlockInfoPrefixSize]);
bool ArchiveDataHashIsSet(const uint8_t prefix[kArchiveBlockInfoPrefixSize]);
// Whether the `size` stored bytes at `start` of the source hash to `hash`;
// false too when the source ends before them.
bool ArchiveDataMatchesHash(ArchiveByteSource& source, uint64_t start, uint64_t size, const uint8_t hash[kArchiveBlockInfoPrefixSize]);

// Prefix sums of the block sizes: one more entry than blocks, entry 0 is 0.
void BuildArchiveBlockOffsets(const dynamic_array<ArchiveBlock>& blocks, dynamic_array<int64_t>& uncompressed, dynamic_array<int64_t>& compressed);
