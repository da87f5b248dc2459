/*
 * Parses the headers of bundle archives into an ArchiveDescription and checks the hash of stored
 * data. ReadArchiveDescription reads the signature and hands the cursor to the reader for that
 * form, which fills in the header, blocks and data start, and the nodes where they can be read.
 * Positions stay relative to the archive until the end, when the start offset is added to the data
 * start. Record counts are compared with the bytes that remain before memory is allocated for
 * them. Computing and checking a hash share one byte order, so a computed hash can be compared
 * with a stored one.
 */
#include "Runtime/Archive/ArchiveFormat.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Archive/Decompressor.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/SpookyHash.h"

const char* const kArchiveEngineRevision = "1.0.0";

bool MemoryByteSource::ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    uint64_t count = 0;
    // Reading at or past the end succeeds with zero bytes, and a read across the end is cut: 4
    // bytes at position 8 of 10 give 2. Callers detect a shortfall from bytesRead.
    if (position < m_Size)
        count = size < m_Size - position ? size : m_Size - position;
    if (count != 0)
        memcpy(buffer, m_Data + position, count);
    *bytesRead = count;
    return true;
}

namespace
{
// Smallest stored sizes, used to refuse counts the remaining bytes cannot hold
// before anything is allocated for them.
constexpr uint64_t kBlockRecordSize = 10;
// Two 8-byte fields, 4 bytes of flags and at least the NUL of an empty path.
constexpr uint64_t kMinNodeRecordSize = 21;
// An empty path's NUL and two 4-byte fields.
constexpr uint64_t kMinLegacyNodeRecordSize = 9;
// A block-info cannot honestly expand more than this from its stored bytes;
// a header claiming more is refused before its buffer is allocated.
constexpr uint64_t kMaxBlockInfoExpansion = 1024;

// A big-endian cursor over a byte source.
class ArchiveCursor
{
public:
    ArchiveCursor(ArchiveByteSource& source, uint64_t position) : m_Source(source), m_Position(position) {}

    uint64_t Position() const { return m_Position; }
    void SetPosition(uint64_t position) { m_Position = position; }
    // SetPosition does not check its argument, so a position past the end must give zero here
    // instead of wrapping.
    uint64_t Remaining() { return m_Source.Size() > m_Position ? m_Source.Size() - m_Position : 0; }

    bool ReadBytes(void* buffer, uint64_t size)
    {
        uint64_t read = 0;
        // A short read counts as failure and leaves the cursor where it was.
        if (!m_Source.ReadAt(m_Position, size, buffer, &read) || read != size)
            return false;
        m_Position += size;
        return true;
    }
    bool Skip(uint64_t size)
    {
        if (Remaining() < size)
            return false;
        m_Position += size;
        return true;
    }
    template <class T> bool ReadBigEndian(T& value)
    {
        uint8_t bytes[sizeof(T)];
        if (!ReadBytes(bytes, sizeof(T)))
            return false;
        // Each byte pushes the earlier ones up, whatever the machine's byte order: 00 00 01 02
        // gives 258.
        uint64_t result = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            result = (result << 8) | bytes[i];
        value = static_cast<T>(result);
        return true;
    }
    // Up to the NUL (consumed); text that runs to the end of the data still
    // reads, false only when not even one byte can be read.
    bool ReadText(core::string& text)
    {
        text.clear();
        char chunk[64];
        bool any = false;
        for (;;)
        {
            uint64_t read = 0;
            if (!m_Source.ReadAt(m_Position, sizeof(chunk), chunk, &read) || read == 0)
                return any;
            any = true;
            const void* nul = memchr(chunk, 0, read);
            if (nul != nullptr)
            {
                const size_t length = static_cast<const char*>(nul) - chunk;
                text.append(chunk, length);
                // Only the text and its NUL are used up, though the chunk may hold more: "abc"
                // moves the cursor by 4, so the next field is read from right after it.
                m_Position += length + 1;
                return true;
            }
            text.append(chunk, read);
            m_Position += read;
        }
    }

private:
    ArchiveByteSource& m_Source;
    uint64_t m_Position;
};

bool ReadNodeRecords(ArchiveCursor& cursor, std::vector<ArchiveNode>& nodes)
{
    uint32_t count;
    // With 100 bytes left at most 4 records can follow, so a count of 5 is refused before the
    // resize.
    if (!cursor.ReadBigEndian(count) || count > cursor.Remaining() / kMinNodeRecordSize)
        return false;
    nodes.resize(count);
    for (ArchiveNode& node : nodes)
    {
        if (!cursor.ReadBigEndian(node.offset) || !cursor.ReadBigEndian(node.size) || !cursor.ReadBigEndian(node.flags) || !cursor.ReadText(node.path))
            return false;
    }
    return true;
}

bool ReadBlockTable(ArchiveCursor& cursor, ArchiveDescription& description)
{
    uint32_t count;
    if (!cursor.ReadBytes(description.blockInfoPrefix, kArchiveBlockInfoPrefixSize) || !cursor.ReadBigEndian(count) ||
        count > cursor.Remaining() / kBlockRecordSize)
        return false;
    description.blocks.resize_initialized(count);
    for (ArchiveBlock& block : description.blocks)
    {
        if (!cursor.ReadBigEndian(block.uncompressedSize) || !cursor.ReadBigEndian(block.compressedSize) || !cursor.ReadBigEndian(block.flags))
            return false;
    }
    if ((description.header.flags & kArchiveBlockInfoHasDirectory) != 0)
        return ReadNodeRecords(cursor, description.nodes);
    return true;
}

int ReadCompressedBlockInfo(ArchiveCursor& cursor, ArchiveDescription& description)
{
    const ArchiveStorageHeader& header = description.header;
    const uint32_t type = header.flags & kArchiveBlockInfoCompressionMask;
    IDecompressor* decompressor = CreateDecompressor(type, kMemFile);
    if (decompressor == nullptr)
        return kArchiveReadInvalid;
    // Stands when the read or the decompression fails, or when the output is not exactly the
    // promised length.
    int result = kArchiveReadMissingData;
    // Computed in 64 bits so that a large stored size cannot overflow; 100 stored bytes allow up
    // to 102400.
    const uint64_t expansionLimit = static_cast<uint64_t>(header.blockInfoCompressedSize) * kMaxBlockInfoExpansion;
    if (header.blockInfoCompressedSize > cursor.Remaining())
        result = kArchiveReadMissingData;
    else if (header.blockInfoUncompressedSize > expansionLimit)
        result = kArchiveReadInvalid;
    else
    {
        dynamic_array<uint8_t> packed(kMemTempAlloc);
        dynamic_array<uint8_t> unpacked(kMemTempAlloc);
        packed.resize_uninitialized(header.blockInfoCompressedSize);
        unpacked.resize_uninitialized(header.blockInfoUncompressedSize);
        size_t packedLength = packed.size();
        size_t unpackedLength = unpacked.size();
        if (cursor.ReadBytes(packed.data(), packed.size()) && decompressor->Decompress(packed.data(), &packedLength, unpacked.data(), &unpackedLength) &&
            unpackedLength == unpacked.size())
        {
            MemoryByteSource memory(unpacked.data(), unpacked.size());
            ArchiveCursor inner(memory, 0);
            result = ReadBlockTable(inner, description) ? kArchiveReadOk : kArchiveReadMissingData;
        }
    }
    DestroyDecompressor(decompressor, kMemFile);
    return result;
}

// The fields after the signature of a "VeltoFS" file.
int ReadStorageForm(ArchiveCursor& cursor, uint64_t startOffset, ArchiveDescription& description)
{
    ArchiveStorageHeader& header = description.header;
    uint64_t totalSize;
    if (!cursor.ReadBigEndian(header.version) || !cursor.ReadText(header.bundleVersion) || !cursor.ReadText(header.engineRevision) ||
        !cursor.ReadBigEndian(totalSize) || !cursor.ReadBigEndian(header.blockInfoCompressedSize) ||
        !cursor.ReadBigEndian(header.blockInfoUncompressedSize) || !cursor.ReadBigEndian(header.flags))
        return kArchiveReadMissingData;
    header.totalSize = static_cast<int64_t>(totalSize);
    // Block info that claims to be smaller unpacked than stored is refused, as is a version above
    // the one this code knows.
    if (header.signature != "VeltoFS" || header.version > kArchiveFormatVersion || header.blockInfoUncompressedSize < header.blockInfoCompressedSize)
        return kArchiveReadInvalid;

    const uint64_t textLengths = header.bundleVersion.size() + header.engineRevision.size();
    // The 27 is the signature's NUL, the version (4), two text NULs, the total size (8) and three
    // 4-byte fields. Without the flag, a 7-letter signature and two 5-letter texts give 7 + 10 +
    // 27 = 44.
    const uint64_t headerLength =
        (header.flags & kArchiveHeaderLengthWithoutSignature) != 0 ? textLengths + 36 : header.signature.size() + textLengths + 27;
    const bool atEnd = (header.flags & kArchiveBlockInfoAtEnd) != 0;
    uint64_t blockInfoPosition = headerLength;
    if (atEnd)
    {
        // Keeps the subtraction below from wrapping; a total of 1000 with 100 bytes of block info
        // puts the info at 900.
        if (header.totalSize <= 0 || static_cast<uint64_t>(header.totalSize) < header.blockInfoCompressedSize)
            return kArchiveReadMissingData;
        blockInfoPosition = static_cast<uint64_t>(header.totalSize) - header.blockInfoCompressedSize;
    }
    // Data follows the block info when that sits behind the header, and the header itself when the
    // info is at the end: 44 bytes of header and 100 of info give 144 or 44.
    description.dataStart = static_cast<int64_t>(headerLength + (atEnd ? 0 : header.blockInfoCompressedSize));

    cursor.SetPosition(startOffset + blockInfoPosition);
    if ((header.flags & kArchiveBlockInfoCompressionMask) == kArchiveCompressionNone)
    {
        if (!ReadBlockTable(cursor, description))
            return kArchiveReadMissingData;
    }
    else
    {
        const int result = ReadCompressedBlockInfo(cursor, description);
        if (result != kArchiveReadOk)
            return result;
    }
    description.directoryComplete = true;
    return kArchiveReadOk;
}

// "VeltoWeb" and "VeltoRaw": one streamed block of the whole data.
int ReadSingleStreamForm(ArchiveCursor& cursor, bool isWeb, ArchiveDescription& description)
{
    ArchiveStorageHeader& header = description.header;
    uint32_t headerSize, countA, countN, compressedSize, uncompressedSize, totalSize = 0;
    if (!cursor.ReadBigEndian(header.version) || !cursor.ReadText(header.bundleVersion) || !cursor.ReadText(header.engineRevision))
        return kArchiveReadMissingData;
    if (header.version >= 4 && !cursor.Skip(20))
        return kArchiveReadMissingData;
    if (!cursor.Skip(4) || !cursor.ReadBigEndian(headerSize) || !cursor.ReadBigEndian(countA) || !cursor.ReadBigEndian(countN))
        return kArchiveReadMissingData;
    // Refusing zero matters for the next step, where countN - 1 would wrap.
    if (countN < countA || countN == 0)
        return kArchiveReadInvalid;
    // Passes over all but the last of countN pairs of sizes; a count of 3 skips 16 bytes and reads
    // the third pair.
    if (!cursor.Skip((static_cast<uint64_t>(countN) - 1) * 8) || !cursor.ReadBigEndian(compressedSize) || !cursor.ReadBigEndian(uncompressedSize))
        return kArchiveReadMissingData;
    if (header.version >= 2 && !cursor.ReadBigEndian(totalSize))
        return kArchiveReadMissingData;
    if (header.version >= 3 && !cursor.Skip(4))
        return kArchiveReadMissingData;

    header.totalSize = totalSize;
    header.flags = 0;
    header.blockInfoCompressedSize = headerSize;
    header.blockInfoUncompressedSize = headerSize;
    description.dataStart = headerSize;
    ArchiveBlock block;
    block.compressedSize = compressedSize;
    block.uncompressedSize = uncompressedSize;
    block.flags = static_cast<uint16_t>((isWeb ? uint32_t(kArchiveCompressionLzma) : 0u) | uint32_t(kArchiveBlockStreamed));
    // Takes 8 bytes off the stored size and records that in skipLzmaSize: 1000 becomes 992. Sizes
    // of 8 or less are left alone, so the block cannot become empty or wrap.
    if (isWeb && block.compressedSize > 8)
    {
        block.compressedSize -= 8;
        description.skipLzmaSize = true;
    }
    description.blocks.push_back(block);
    return kArchiveReadOk;
}

int ReadOldArchiveForm(ArchiveCursor& cursor, uint64_t startOffset, ArchiveDescription& description)
{
    ArchiveStorageHeader& header = description.header;
    uint64_t headerPosition;
    uint32_t directoryPosition, dataOffset, blockCount;
    if (!cursor.ReadBigEndian(headerPosition))
        return kArchiveReadMissingData;
    // The header's position counts from the archive's start, and the directory's position, further
    // down, from the header.
    cursor.SetPosition(startOffset + headerPosition);
    if (!cursor.ReadBigEndian(header.version))
        return kArchiveReadMissingData;
    if (header.version != 5)
        return kArchiveReadInvalid;
    if (!cursor.ReadText(header.bundleVersion) || !cursor.ReadText(header.engineRevision) || !cursor.Skip(24) || !cursor.ReadBigEndian(directoryPosition))
        return kArchiveReadMissingData;
    cursor.SetPosition(startOffset + headerPosition + directoryPosition);
    if (!cursor.ReadBigEndian(dataOffset) || !ReadNodeRecords(cursor, description.nodes) || !cursor.ReadBigEndian(blockCount))
        return kArchiveReadMissingData;
    if (blockCount != 0)
    {
        // Entries are boundaries, so n blocks need n + 1 of them; the sum is made in 64 bits so
        // the largest count cannot wrap.
        const uint64_t entries = static_cast<uint64_t>(blockCount) + 1;
        // Each entry takes 8 bytes in the offset table and 16 in the table after it.
        if (entries > cursor.Remaining() / 24)
            return kArchiveReadMissingData;
        dynamic_array<uint64_t> streamOffsets(entries, kMemTempAlloc);
        for (uint64_t& offset : streamOffsets)
            if (!cursor.ReadBigEndian(offset))
                return kArchiveReadMissingData;
        description.blocks.resize_initialized(blockCount);
        uint64_t previousStored = 0;
        uint16_t previousFlags = 0;
        for (uint64_t i = 0; i < entries; ++i)
        {
            uint64_t stored;
            uint32_t type, streamed;
            if (!cursor.ReadBigEndian(stored) || !cursor.ReadBigEndian(type) || !cursor.ReadBigEndian(streamed))
                return kArchiveReadMissingData;
            // A block's sizes are the gaps between neighbouring entries, so it is completed when
            // the next one is read: stream offsets 0, 100 and 250 give blocks of 100 and 150
            // bytes. The flags come from the entry that opens the block; those of the last entry
            // go unused.
            if (i > 0)
            {
                ArchiveBlock& block = description.blocks[i - 1];
                block.uncompressedSize = static_cast<uint32_t>(streamOffsets[i] - streamOffsets[i - 1]);
                block.compressedSize = static_cast<uint32_t>(stored - previousStored);
                block.flags = previousFlags;
            }
            previousStored = stored;
            previousFlags = static_cast<uint16_t>((type & kArchiveBlockCompressionMask) | ((streamed & 1) != 0 ? uint32_t(kArchiveBlockStreamed) : 0u));
        }
    }
    // Describes the archive in the terms of the storage form, since the nodes were read along with
    // the blocks.
    header.flags = kArchiveBlockInfoHasDirectory;
    header.blockInfoCompressedSize = dataOffset;
    header.blockInfoUncompressedSize = dataOffset;
    description.dataStart = dataOffset;
    description.directoryComplete = true;
    return kArchiveReadOk;
}
} // namespace

uint32_t LegacyNodeFlagsForPath(const char* path)
{
    const char* name = strrchr(path, '/');
    // Cut to the file name first, so a dot in a folder is not taken for an extension:
    // "v1.2/level0" has none and counts as a serialized file, while "a/b.png" gives 0.
    name = name != nullptr ? name + 1 : path;
    const char* dot = strrchr(name, '.');
    const char* extension = dot != nullptr ? dot + 1 : "";
    if (*extension == '\0' || strcmp(extension, "assets") == 0 || strcmp(extension, "sharedAssets") == 0)
        return kArchiveNodeSerializedFile;
    return 0;
}

bool ReadLegacyDirectory(ArchiveByteSource& source, uint64_t position, std::vector<ArchiveNode>& nodes)
{
    ArchiveCursor cursor(source, position);
    uint32_t count;
    if (!cursor.ReadBigEndian(count) || count > cursor.Remaining() / kMinLegacyNodeRecordSize)
        return false;
    // Filled aside and swapped in at the end, so a failure halfway leaves the caller's nodes
    // unchanged.
    std::vector<ArchiveNode> read(count);
    for (ArchiveNode& node : read)
    {
        uint32_t offset, size;
        if (!cursor.ReadText(node.path) || !cursor.ReadBigEndian(offset) || !cursor.ReadBigEndian(size))
            return false;
        node.offset = offset;
        node.size = size;
        node.flags = LegacyNodeFlagsForPath(node.path.c_str());
    }
    nodes.swap(read);
    return true;
}

int ReadArchiveDescription(ArchiveByteSource& source, uint64_t startOffset, ArchiveDescription& description)
{
    ArchiveCursor cursor(source, startOffset);
    ArchiveStorageHeader& header = description.header;
    if (!cursor.ReadText(header.signature))
        return kArchiveReadMissingData;

    int result;
    if (header.signature == "VeltoFS")
        result = ReadStorageForm(cursor, startOffset, description);
    else if (header.signature == "VeltoArchive")
        result = ReadOldArchiveForm(cursor, startOffset, description);
    else if (header.signature == "VeltoWeb" || header.signature == "VeltoRaw")
    {
        const bool isWeb = header.signature == "VeltoWeb";
        uint32_t version;
        // The version is read here only to choose the form; the cursor then goes back because the
        // form's reader reads it again.
        const uint64_t afterSignature = cursor.Position();
        if (!cursor.ReadBigEndian(version))
            return kArchiveReadMissingData;
        cursor.SetPosition(afterSignature);
        if (isWeb && version == kArchiveFormatVersion)
        {
            // ReadStorageForm refuses any other signature.
            header.signature = "VeltoFS";
            result = ReadStorageForm(cursor, startOffset, description);
        }
        else
        {
            result = ReadSingleStreamForm(cursor, isWeb, description);
            // Raw data is stored uncompressed, so its directory can be read from the start of the
            // data at once. The web form's block is compressed, and directoryComplete is not set
            // for it here.
            if (result == kArchiveReadOk && !isWeb)
            {
                if (!ReadLegacyDirectory(source, startOffset + static_cast<uint64_t>(description.dataStart), description.nodes))
                    return kArchiveReadMissingData;
                description.directoryComplete = true;
            }
        }
    }
    else
        return kArchiveReadInvalid;
    if (result != kArchiveReadOk)
        return result;
    // Added last because the steps above, the legacy directory read among them, take dataStart as
    // relative to the archive.
    description.dataStart += static_cast<int64_t>(startOffset);
    return kArchiveReadOk;
}

void BuildArchiveBlockOffsets(const dynamic_array<ArchiveBlock>& blocks, dynamic_array<int64_t>& uncompressed, dynamic_array<int64_t>& compressed)
{
    // One entry more than there are blocks, so block i spans entries i to i + 1 and the last entry
    // is the total: sizes 100 and 50 give 0, 100, 150. No blocks give a single 0.
    uncompressed.resize_initialized(blocks.size() + 1);
    compressed.resize_initialized(blocks.size() + 1);
    uncompressed[0] = 0;
    compressed[0] = 0;
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        uncompressed[i + 1] = uncompressed[i] + blocks[i].uncompressedSize;
        compressed[i + 1] = compressed[i] + blocks[i].compressedSize;
    }
}

namespace
{
void StoreHashHalves(const SpookyHash& spooky, uint8_t hash[kArchiveBlockInfoPrefixSize])
{
    uint64_t halves[2] = {0, 0};
    spooky.Final(&halves[0], &halves[1]);
    // Writes each half with its highest byte first, so the stored form does not depend on the
    // machine.
    for (int half = 0; half < 2; ++half)
        for (int i = 0; i < 8; ++i)
            hash[half * 8 + i] = static_cast<uint8_t>(halves[half] >> (56 - 8 * i));
}
} // namespace

void ComputeArchiveDataHash(const void* stored, uint64_t size, uint8_t hash[kArchiveBlockInfoPrefixSize])
{
    SpookyHash spooky;
    // The seeds must be the same as in ArchiveDataMatchesHash, or equal data would give different
    // hashes.
    spooky.Init(0, 0);
    spooky.Update(stored, static_cast<size_t>(size));
    StoreHashHalves(spooky, hash);
}

bool ArchiveDataHashIsSet(const uint8_t prefix[kArchiveBlockInfoPrefixSize])
{
    for (size_t i = 0; i < kArchiveBlockInfoPrefixSize; ++i)
        if (prefix[i] != 0)
            return true;
    return false;
}

bool ArchiveDataMatchesHash(ArchiveByteSource& source, uint64_t start, uint64_t size, const uint8_t hash[kArchiveBlockInfoPrefixSize])
{
    // The first test keeps the subtraction from wrapping, and start + size, which could overflow,
    // is not formed.
    if (start > source.Size() || size > source.Size() - start)
        return false;
    SpookyHash spooky;
    spooky.Init(0, 0);
    uint8_t buffer[64 * 1024];
    // Spooky gives the same result however the data is split, so 100 KiB hashed as 64 and 36
    // matches a single update. A size of 0 skips the loop and compares the hash of no data.
    for (uint64_t done = 0; done < size;)
    {
        const uint64_t piece = std::min<uint64_t>(sizeof buffer, size - done);
        uint64_t read = 0;
        if (!source.ReadAt(start + done, piece, buffer, &read) || read != piece)
            return false;
        spooky.Update(buffer, static_cast<size_t>(piece));
        done += piece;
    }
    uint8_t computed[kArchiveBlockInfoPrefixSize];
    StoreHashHalves(spooky, computed);
    return std::memcmp(computed, hash, kArchiveBlockInfoPrefixSize) == 0;
}
