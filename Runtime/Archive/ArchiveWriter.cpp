/*
 * Collects files into one continuous data stream and serialises them as one of several bundle
 * layouts. AddFile and AddDirectory fill m_Nodes and m_Data, and Write leaves both unchanged, so
 * one writer can produce several forms. The block layouts go through BuildBlocks, which cuts the
 * stream into pieces and compresses each, while the single-stream layouts put a directory in front
 * of the data and treat both as one piece. Header fields go through ArchiveBytes, which can also
 * patch sizes that were unknown when their place was written.
 */
#include "Runtime/Archive/ArchiveWriter.h"

#include <cstring>
#include <lz4.h>
#include <lz4hc.h>
#include <lzma/LzmaEnc.h>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/File/FileUtilities.h"

namespace
{
// Gives null when memory runs out, so the encoder can report an error and Compress can return
// false.
void* LzmaEncoderAlloc(void*, size_t size)
{
    return AllocateMemory(size, 16, kMemFile, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}

void LzmaEncoderFree(void*, void* address)
{
    if (address != nullptr)
        FreeMemory(address, kMemFile, __FILE__, __LINE__);
}

ISzAlloc g_LzmaEncoderAllocator = {&LzmaEncoderAlloc, &LzmaEncoderFree};

class ArchiveBytes
{
public:
    explicit ArchiveBytes(dynamic_array<uint8_t>& bytes) : m_Bytes(bytes) {}
    void Bytes(const void* data, size_t size)
    {
        const uint8_t* begin = static_cast<const uint8_t*>(data);
        m_Bytes.insert(m_Bytes.end(), begin, begin + size);
    }
    // The width of T is the width of the field in the archive, which is why callers cast to an
    // exact type first. The most significant byte goes first: a uint32_t of 0x00020000 becomes 00
    // 02 00 00.
    template <class T> void BigEndian(T value)
    {
        uint8_t bytes[sizeof(T)];
        for (size_t i = 0; i < sizeof(T); ++i)
            bytes[i] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * (sizeof(T) - 1 - i)));
        Bytes(bytes, sizeof(T));
    }
    void Text(const core::string& text) { Bytes(text.c_str(), text.size() + 1); }
    void Zeros(size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            m_Bytes.push_back(0);
    }
    // Overwrites a field already written and does not grow the array. T must be as wide as the
    // placeholder, or neighbouring bytes change or stay stale.
    template <class T> void PatchBigEndian(size_t at, T value)
    {
        for (size_t i = 0; i < sizeof(T); ++i)
            m_Bytes[at + i] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * (sizeof(T) - 1 - i)));
    }
    size_t Size() const { return m_Bytes.size(); }

private:
    dynamic_array<uint8_t>& m_Bytes;
};

// Shared by WriteStorage and WriteOldArchive, so a change of order or width here changes both
// layouts. Offsets count from the start of the uncompressed data, not of the archive.
void WriteNodeRecords(ArchiveBytes& out, const std::vector<ArchiveNode>& nodes)
{
    out.BigEndian(static_cast<uint32_t>(nodes.size()));
    for (const ArchiveNode& node : nodes)
    {
        out.BigEndian(node.offset);
        out.BigEndian(node.size);
        out.BigEndian(node.flags);
        out.Text(node.path);
    }
}
} // namespace

void ArchiveWriter::AddFile(const char* path, const void* data, uint64_t size, uint32_t flags)
{
    ArchiveNode node;
    // The offset must be read before the bytes are appended: after a first file of 100 bytes, the
    // second gets offset 100. Paths are not compared, so a path added twice gives two records.
    node.offset = static_cast<int64_t>(m_Data.size());
    node.size = static_cast<int64_t>(size);
    node.flags = flags;
    node.path = path;
    m_Nodes.push_back(node);
    const uint8_t* begin = static_cast<const uint8_t*>(data);
    m_Data.insert(m_Data.end(), begin, begin + size);
}

void ArchiveWriter::AddDirectory(const char* path)
{
    ArchiveNode node;
    node.offset = static_cast<int64_t>(m_Data.size());
    node.flags = kArchiveNodeDirectory;
    node.path = path;
    m_Nodes.push_back(node);
}

// packed is resized before data is read, so data must not point into it. Its contents count only
// when the result is true.
bool ArchiveWriter::Compress(uint32_t type, const uint8_t* data, size_t size, dynamic_array<uint8_t>& packed)
{
    if (type == kArchiveCompressionLz4 || type == kArchiveCompressionLz4HC)
    {
        if (size > static_cast<size_t>(LZ4_MAX_INPUT_SIZE))
            return false;
        // This is the worst-case size, so the result may be longer than the input; callers compare
        // the sizes themselves.
        packed.resize_uninitialized(static_cast<size_t>(LZ4_compressBound(static_cast<int>(size))));
        const int length = type == kArchiveCompressionLz4HC
                               ? LZ4_compress_HC(reinterpret_cast<const char*>(data), reinterpret_cast<char*>(packed.data()), static_cast<int>(size),
                                                 static_cast<int>(packed.size()), LZ4HC_CLEVEL_DEFAULT)
                               : LZ4_compress_default(reinterpret_cast<const char*>(data), reinterpret_cast<char*>(packed.data()), static_cast<int>(size),
                                                      static_cast<int>(packed.size()));
        if (length <= 0)
            return false;
        packed.resize_uninitialized(static_cast<size_t>(length));
        return true;
    }
    if (type == kArchiveCompressionLzma)
    {
        CLzmaEncProps properties;
        LzmaEncProps_Init(&properties);
        properties.level = 5;
        properties.dictSize = 1u << 20;
        // Room for the five property bytes and for output that grows. For 3000 input bytes this is
        // 5 + 3000 + 1000 + 256 = 4261; if the encoder needs more, it returns an error.
        packed.resize_uninitialized(5 + size + size / 3 + 256);
        SizeT length = packed.size() - 5;
        SizeT propertySize = 5;
        // The properties go to the first five bytes and the coded data right after them, as
        // LzmaDecompressor reads it. The 0 turns the end mark off, so a reader must learn the
        // decoded size from elsewhere.
        if (LzmaEncode(packed.data() + 5, &length, data, size, &properties, packed.data(), &propertySize, 0, nullptr, &g_LzmaEncoderAllocator,
                       &g_LzmaEncoderAllocator) != SZ_OK ||
            propertySize != 5)
            return false;
        packed.resize_uninitialized(5 + length);
        return true;
    }
    return false;
}

bool ArchiveWriter::Write(const Options& options, dynamic_array<uint8_t>& archive) const
{
    archive.clear();
    switch (options.form)
    {
        case kFormStorage:
        case kFormWebV6:
            return WriteStorage(options, archive);
        case kFormWeb:
        case kFormRaw:
            return WriteSingleStream(options, archive);
        case kFormOldArchive:
            return WriteOldArchive(options, archive);
    }
    return false;
}

bool ArchiveWriter::WriteToFile(const Options& options, const char* path) const
{
    dynamic_array<uint8_t> archive(kMemTempAlloc);
    return Write(options, archive) && WriteFileAtPath(path, archive.data(), archive.size());
}

bool ArchiveWriter::BuildBlocks(const Options& options, dynamic_array<ArchiveBlock>& blocks, dynamic_array<uint8_t>& stored) const
{
    // A step of zero would keep the loop below from ever advancing.
    if (options.blockSize == 0)
        return false;
    const uint16_t streamed = options.streamedBlocks ? kArchiveBlockStreamed : 0;
    dynamic_array<uint8_t> packed(kMemTempAlloc);
    for (size_t offset = 0; offset < m_Data.size(); offset += options.blockSize)
    {
        // The last block takes what is left: 300 KiB in 128 KiB blocks gives 128, 128 and 44.
        // Empty data gives no blocks and still succeeds.
        const size_t size = std::min<size_t>(options.blockSize, m_Data.size() - offset);
        const uint8_t* bytes = m_Data.data() + offset;
        ArchiveBlock block;
        block.uncompressedSize = static_cast<uint32_t>(size);
        block.compressedSize = static_cast<uint32_t>(size);
        block.flags = streamed;
        const uint32_t type = options.blockCompression;
        if (type != kArchiveCompressionNone && !Compress(type, bytes, size, packed))
            return false;
        // Only a strictly smaller result is kept, since equal sizes mark a block as stored.
        if (type != kArchiveCompressionNone && packed.size() < size)
        {
            block.compressedSize = static_cast<uint32_t>(packed.size());
            block.flags = static_cast<uint16_t>(streamed | type);
            stored.insert(stored.end(), packed.begin(), packed.end());
            blocks.push_back(block);
            continue;
        }
        // Bytes that do not shrink are stored; a whole-block type is kept, as
        // a block of equal sizes is read as it is stored.
        if (!options.streamedBlocks)
            block.flags = static_cast<uint16_t>(type);
        stored.insert(stored.end(), bytes, bytes + size);
        blocks.push_back(block);
    }
    return true;
}

bool ArchiveWriter::WriteStorage(const Options& options, dynamic_array<uint8_t>& archive) const
{
    dynamic_array<ArchiveBlock> blocks(kMemTempAlloc);
    dynamic_array<uint8_t> stored(kMemTempAlloc);
    if (!BuildBlocks(options, blocks, stored))
        return false;

    dynamic_array<uint8_t> info(kMemTempAlloc);
    ArchiveBytes infoOut(info);
    if (options.withDataHash)
    {
        uint8_t hash[kArchiveBlockInfoPrefixSize];
        // The hash covers the blocks as stored, after compression, so BuildBlocks has to run
        // first.
        ComputeArchiveDataHash(stored.data(), stored.size(), hash);
        infoOut.Bytes(hash, sizeof hash);
    }
    else
        infoOut.Zeros(kArchiveBlockInfoPrefixSize);
    infoOut.BigEndian(static_cast<uint32_t>(blocks.size()));
    for (const ArchiveBlock& block : blocks)
    {
        infoOut.BigEndian(block.uncompressedSize);
        infoOut.BigEndian(block.compressedSize);
        infoOut.BigEndian(block.flags);
    }
    if (options.withDirectory)
        WriteNodeRecords(infoOut, m_Nodes);

    uint32_t infoType = options.blockInfoCompression;
    dynamic_array<uint8_t> packedInfo(kMemTempAlloc);
    // Unlike for data blocks, failed or useless compression is no error here: the info is stored
    // plain and infoType is reset, so that the header flags built below match the bytes.
    if (infoType != kArchiveCompressionNone && (!Compress(infoType, info.data(), info.size(), packedInfo) || packedInfo.size() >= info.size()))
        infoType = kArchiveCompressionNone;
    const dynamic_array<uint8_t>& infoBytes = infoType == kArchiveCompressionNone ? info : packedInfo;

    const bool web = options.form == kFormWebV6;
    // The reader reckons a "VeltoWeb" header with the shorter signature; the
    // 0x100 rule with padding keeps the block-info where it looks.
    const bool withoutSignature = options.headerLengthWithoutSignature || web;
    const uint32_t flags = infoType | (options.withDirectory ? uint32_t(kArchiveBlockInfoHasDirectory) : 0u) |
                           (options.blockInfoAtEnd ? uint32_t(kArchiveBlockInfoAtEnd) : 0u) |
                           (withoutSignature ? uint32_t(kArchiveHeaderLengthWithoutSignature) : 0u);
    ArchiveBytes out(archive);
    out.Text(core::string(web ? "VeltoWeb" : "VeltoFS"));
    out.BigEndian(kArchiveFormatVersion);
    out.Text(options.bundleVersion);
    out.Text(options.engineRevision);
    const size_t totalAt = out.Size();
    out.BigEndian(static_cast<uint64_t>(0));
    out.BigEndian(static_cast<uint32_t>(infoBytes.size()));
    out.BigEndian(static_cast<uint32_t>(info.size()));
    out.BigEndian(flags);
    const size_t texts = options.bundleVersion.size() + options.engineRevision.size();
    // With a four-byte version, the "VeltoFS" header takes 8 + 4 + 2 + 20 = 34 bytes plus the
    // texts, which equals 7 + 27. The other rule gives 36, so "VeltoFS" then gets two bytes of
    // padding and "VeltoWeb", one letter longer, gets one.
    const size_t headerLength = withoutSignature ? texts + 36 : 7 + texts + 27;
    // The unsigned subtraction below would wrap if the header were already longer than the rule
    // allows.
    if (out.Size() > headerLength)
        return false;
    out.Zeros(headerLength - out.Size());
    if (!options.blockInfoAtEnd)
        out.Bytes(infoBytes.data(), infoBytes.size());
    out.Bytes(stored.data(), stored.size());
    if (options.blockInfoAtEnd)
        out.Bytes(infoBytes.data(), infoBytes.size());
    out.PatchBigEndian(totalAt, static_cast<uint64_t>(out.Size()));
    return true;
}

bool ArchiveWriter::WriteSingleStream(const Options& options, dynamic_array<uint8_t>& archive) const
{
    const bool web = options.form == kFormWeb;
    if (options.legacyVersion == 0 || options.legacyVersion > 5)
        return false;
    // The directory size is needed before the first record, since offsets count from the start of
    // the stream that holds both directory and data. One node with the path "a" gives 4 + 1 + 1 +
    // 8 = 14, so its data starts at 14.
    uint64_t directorySize = 4;
    for (const ArchiveNode& node : m_Nodes)
        directorySize += node.path.size() + 1 + 8;
    dynamic_array<uint8_t> stream(kMemTempAlloc);
    ArchiveBytes streamOut(stream);
    streamOut.BigEndian(static_cast<uint32_t>(m_Nodes.size()));
    for (const ArchiveNode& node : m_Nodes)
    {
        streamOut.Text(node.path);
        streamOut.BigEndian(static_cast<uint32_t>(directorySize + static_cast<uint64_t>(node.offset)));
        streamOut.BigEndian(static_cast<uint32_t>(node.size));
    }
    streamOut.Bytes(m_Data.data(), m_Data.size());

    dynamic_array<uint8_t> stored(kMemTempAlloc);
    if (web)
    {
        dynamic_array<uint8_t> packed(kMemTempAlloc);
        if (!Compress(kArchiveCompressionLzma, stream.data(), stream.size(), packed))
            return false;
        ArchiveBytes storedOut(stored);
        // The order is properties, unpacked size, coded data, as in a .lzma file. The size is
        // little-endian, unlike the archive's other fields: 300 goes out as 2C 01 and six zero
        // bytes.
        storedOut.Bytes(packed.data(), 5);
        for (size_t i = 0; i < 8; ++i)
            stored.push_back(static_cast<uint8_t>(static_cast<uint64_t>(stream.size()) >> (8 * i)));
        storedOut.Bytes(packed.data() + 5, packed.size() - 5);
    }
    else
        stored.assign(stream.begin(), stream.end());

    ArchiveBytes out(archive);
    out.Text(core::string(web ? "VeltoWeb" : "VeltoRaw"));
    out.BigEndian(options.legacyVersion);
    out.Text(options.bundleVersion);
    out.Text(options.engineRevision);
    if (options.legacyVersion >= 4)
        out.Zeros(20);
    out.Zeros(4);
    const size_t headerSizeAt = out.Size();
    out.BigEndian(static_cast<uint32_t>(0));
    out.BigEndian(static_cast<uint32_t>(1));
    out.BigEndian(static_cast<uint32_t>(1));
    out.BigEndian(static_cast<uint32_t>(stored.size()));
    out.BigEndian(static_cast<uint32_t>(stream.size()));
    const size_t totalAt = out.Size();
    if (options.legacyVersion >= 2)
        out.BigEndian(static_cast<uint32_t>(0));
    if (options.legacyVersion >= 3)
        out.Zeros(4);
    // Has to happen before the stored bytes are appended, as the header size is simply the current
    // length.
    out.PatchBigEndian(headerSizeAt, static_cast<uint32_t>(out.Size()));
    out.Bytes(stored.data(), stored.size());
    if (options.legacyVersion >= 2)
        out.PatchBigEndian(totalAt, static_cast<uint32_t>(out.Size()));
    return true;
}

bool ArchiveWriter::WriteOldArchive(const Options& options, dynamic_array<uint8_t>& archive) const
{
    dynamic_array<ArchiveBlock> blocks(kMemTempAlloc);
    dynamic_array<uint8_t> stored(kMemTempAlloc);
    if (!BuildBlocks(options, blocks, stored))
        return false;
    ArchiveBytes out(archive);
    out.Text(core::string("VeltoArchive"));
    // Points just past its own eight-byte field: the signature takes 13 bytes with its zero, so
    // the value is 21.
    const uint64_t headerPosition = out.Size() + 8;
    out.BigEndian(headerPosition);
    out.BigEndian(static_cast<uint32_t>(5));
    out.Text(options.bundleVersion);
    out.Text(options.engineRevision);
    out.Zeros(24);
    const size_t directoryAt = out.Size();
    out.BigEndian(static_cast<uint32_t>(0));
    // This offset counts from headerPosition, while the data offset patched further down counts
    // from the start of the archive.
    out.PatchBigEndian(directoryAt, static_cast<uint32_t>(out.Size() - headerPosition));
    const size_t dataOffsetAt = out.Size();
    out.BigEndian(static_cast<uint32_t>(0));
    WriteNodeRecords(out, m_Nodes);
    out.BigEndian(static_cast<uint32_t>(blocks.size()));
    if (!blocks.empty())
    {
        // The table has one entry more than there are blocks, so a block's size is the difference
        // between neighbours. Blocks of 100, 100 and 50 bytes give 0, 100, 200, 250.
        uint64_t streamOffset = 0;
        out.BigEndian(streamOffset);
        for (const ArchiveBlock& block : blocks)
            out.BigEndian(streamOffset += block.uncompressedSize);
        uint64_t storedOffset = 0;
        for (const ArchiveBlock& block : blocks)
        {
            out.BigEndian(storedOffset);
            out.BigEndian(static_cast<uint32_t>(block.CompressionType()));
            out.BigEndian(static_cast<uint32_t>(block.IsStreamed() ? 1 : 0));
            storedOffset += block.compressedSize;
        }
        // A closing record as long as the others: its offset is the total stored size, from which
        // the last block's stored size follows.
        out.BigEndian(storedOffset);
        out.Zeros(8);
    }
    out.PatchBigEndian(dataOffsetAt, static_cast<uint32_t>(out.Size()));
    out.Bytes(stored.data(), stored.size());
    return true;
}
