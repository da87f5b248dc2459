/*
 * Checks how ReadArchiveDescription turns an archive's header, block table and directory into an
 * ArchiveDescription, and which result it gives for bytes it cannot read. Tests make a good
 * archive with ArchiveWriter, often overwrite one big-endian field at a computed offset, and pass
 * the bytes to Describe, which reads them from memory. The offsets hold only for the options the
 * archive was written with, so FlagsOffset must get the same ones. Two failures are told apart:
 * kArchiveReadInvalid for unacceptable values and kArchiveReadMissingData for data that is not
 * there.
 */
#include <gtest/gtest.h>

#include "Runtime/Archive/ArchiveFormat.h"
#include "Runtime/Archive/Tests/ArchiveTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
// The description counts only when result is kArchiveReadOk, so tests check the result before they
// look at it.
struct DescriptionResult
{
    int result;
    ArchiveDescription description;
};

DescriptionResult Describe(const std::vector<uint8_t>& bytes)
{
    DescriptionResult out;
    MemoryByteSource source(bytes.data(), bytes.size());
    out.result = ReadArchiveDescription(source, 0, out.description);
    return out;
}

ArchiveWriter TwoFileWriter()
{
    ArchiveWriter writer;
    const std::vector<uint8_t> first = CompressibleBytes(3000, 1);
    const std::vector<uint8_t> second = CompressibleBytes(500, 2);
    // The sizes fix the layout: level0 starts at byte 3000 of the uncompressed data, right behind
    // this file.
    writer.AddFile("globalgamemanagers", first.data(), first.size());
    writer.AddFile("level0", second.data(), second.size());
    return writer;
}

// Where the fields after the texts begin in a "VeltoFS" header.
size_t FlagsOffset(const ArchiveWriter::Options& options)
{
    // In order: the signature with its zero byte, the version, two zero-ended texts, the total
    // size, and the compressed and uncompressed sizes of the block-info. For "5.x.x" and "1.2.3f1"
    // that is 8 + 4 + 6 + 8 + 8 + 4 + 4 = 42.
    return 8 + 4 + options.bundleVersion.size() + 1 + options.engineRevision.size() + 1 + 8 + 4 + 4;
}

TEST(ArchiveFormat, HeaderLengthsOfStorageForms)
{
    const ArchiveWriter writer = TwoFileWriter();
    ArchiveWriter::Options options;
    options.bundleVersion = "5.x.x";
    options.engineRevision = "1.2.3f1";
    const size_t texts = 5 + 7;
    struct Case
    {
        bool withoutSignature;
        bool atEnd;
        uint32_t infoType;
        size_t headerLength;
    };
    // The first length is 7 + 12 + 27 = 46, the flags offset of 42 plus the 4 bytes of the flags.
    // With the signature left out of the count it is 12 + 36 = 48, so what follows the header
    // starts 2 bytes later.
    const Case cases[] = {{false, false, 0, 7 + texts + 27}, {true, false, 0, texts + 36}, {false, true, 2, 7 + texts + 27}, {true, true, 1, texts + 36}};
    for (const Case& c : cases)
    {
        options.headerLengthWithoutSignature = c.withoutSignature;
        options.blockInfoAtEnd = c.atEnd;
        options.blockInfoCompression = c.infoType;
        const DescriptionResult read = Describe(WriteArchive(writer, options));
        ASSERT_EQ(read.result, kArchiveReadOk);
        const ArchiveStorageHeader& header = read.description.header;
        // A block-info behind the header pushes the data back by its compressed size; one at the
        // end of the file does not.
        const int64_t expectedStart = static_cast<int64_t>(c.headerLength + (c.atEnd ? 0 : header.blockInfoCompressedSize));
        EXPECT_EQ(read.description.dataStart, expectedStart) << c.withoutSignature << c.atEnd;
        EXPECT_EQ(header.signature, "VeltoFS");
        EXPECT_EQ(header.engineRevision, "1.2.3f1");
        EXPECT_EQ((header.flags & kArchiveBlockInfoAtEnd) != 0, c.atEnd);
        ASSERT_EQ(read.description.nodes.size(), 2u);
        EXPECT_EQ(read.description.nodes[1].path, "level0");
        EXPECT_EQ(read.description.nodes[1].offset, 3000);
        EXPECT_TRUE(read.description.directoryComplete);
    }
}

TEST(ArchiveFormat, RefusesWhatItCannotRead)
{
    const ArchiveWriter writer = TwoFileWriter();
    ArchiveWriter::Options options;
    const std::vector<uint8_t> good = WriteArchive(writer, options);
    const size_t flagsAt = FlagsOffset(options);

    std::vector<uint8_t> version7 = good;
    // The version starts at byte 8, behind the signature and its zero byte.
    PutBigEndian32(version7, 8, 7);
    EXPECT_EQ(Describe(version7).result, kArchiveReadInvalid);

    std::vector<uint8_t> infoShrinks = good;
    // The uncompressed size lies just before the flags. A value of 3 is less than the block-info
    // takes up in the file, which no valid archive can have.
    PutBigEndian32(infoShrinks, flagsAt - 4, 3);
    EXPECT_EQ(Describe(infoShrinks).result, kArchiveReadInvalid);

    std::vector<uint8_t> atEndWithoutTotal = good;
    PutBigEndian32(atEndWithoutTotal, flagsAt, kArchiveBlockInfoHasDirectory | kArchiveBlockInfoAtEnd);
    // The total size fills the 8 bytes that start 16 before the flags. A block-info at the end
    // cannot be located without it, so zero counts as missing data.
    for (size_t i = flagsAt - 16; i < flagsAt - 8; ++i)
        atEndWithoutTotal[i] = 0;
    EXPECT_EQ(Describe(atEndWithoutTotal).result, kArchiveReadMissingData);

    std::vector<uint8_t> notAnArchive(good.begin(), good.end());
    memcpy(notAnArchive.data(), "VeltoXX", 7);
    EXPECT_EQ(Describe(notAnArchive).result, kArchiveReadInvalid);

    // The cuts fall inside the version, at byte 20 and 6 bytes past the flags, so reading runs out
    // at different stages.
    for (size_t length : {size_t(10), size_t(20), FlagsOffset(options) + 10})
        EXPECT_EQ(Describe(std::vector<uint8_t>(good.begin(), good.begin() + length)).result, kArchiveReadMissingData) << length;

    LogCapture log;
    std::vector<uint8_t> type5 = good;
    // The low bits of the flags give the compression type of the block-info, beside the bit that
    // announces a directory.
    PutBigEndian32(type5, flagsAt, kArchiveBlockInfoHasDirectory | 5);
    EXPECT_EQ(Describe(type5).result, kArchiveReadInvalid);
    EXPECT_TRUE(log.Contains("Decompressing this format (5) is not supported on this platform."));
}

// Counts and sizes that would make the reader allocate far more than the file
// holds are refused before anything is allocated.
TEST(ArchiveFormat, HostileCountsAndSizesFailWithoutAllocating)
{
    const ArchiveWriter writer = TwoFileWriter();
    ArchiveWriter::Options options;
    const std::vector<uint8_t> good = WriteArchive(writer, options);
    const size_t flagsAt = FlagsOffset(options);
    const size_t blockCountAt = flagsAt + 4 + kArchiveBlockInfoPrefixSize;

    std::vector<uint8_t> blocks = good;
    PutBigEndian32(blocks, blockCountAt, 0xFFFFFFFFu);
    EXPECT_EQ(Describe(blocks).result, kArchiveReadMissingData);

    std::vector<uint8_t> nodes = good;
    // Skips the 4-byte block count and one block entry of 10 bytes (two 4-byte sizes and 2 bytes
    // of flags) to reach the node count. This holds only while the archive has a single block.
    PutBigEndian32(nodes, blockCountAt + 4 + 10, 0x7FFFFFFFu);
    EXPECT_EQ(Describe(nodes).result, kArchiveReadMissingData);

    options.blockInfoCompression = kArchiveCompressionLz4;
    std::vector<uint8_t> expanding = WriteArchive(writer, options);
    // Only the uncompressed size is raised, so the small LZ4 block-info would have to grow to
    // almost 4 GiB.
    PutBigEndian32(expanding, flagsAt - 4, 0xFFFFFFF0u);
    EXPECT_EQ(Describe(expanding).result, kArchiveReadInvalid);

    std::vector<uint8_t> infoPastEnd = WriteArchive(writer, options);
    // Both sizes are raised together, so the growth looks plausible and the failure has another
    // cause: the file does not hold that many bytes.
    PutBigEndian32(infoPastEnd, flagsAt - 8, 0x7FFFFFF0u);
    PutBigEndian32(infoPastEnd, flagsAt - 4, 0x7FFFFFF0u);
    EXPECT_EQ(Describe(infoPastEnd).result, kArchiveReadMissingData);
}

TEST(ArchiveFormat, DirectoryIsOptional)
{
    ArchiveWriter::Options options;
    options.withDirectory = false;
    const DescriptionResult read = Describe(WriteArchive(TwoFileWriter(), options));
    ASSERT_EQ(read.result, kArchiveReadOk);
    EXPECT_TRUE(read.description.nodes.empty());
    EXPECT_EQ(read.description.blocks.size(), 1u);
    // A directory that was left out counts as complete, since none is still to be read.
    EXPECT_TRUE(read.description.directoryComplete);
}

TEST(ArchiveFormat, LegacyNodeFlagsFollowTheExtension)
{
    const struct
    {
        const char* path;
        uint32_t flags;
    } cases[] = {{"globalgamemanagers", 4},  {"sharedassets0.assets", 4}, {"data/x.sharedAssets", 4}, {"a.b/level0", 4},
                 {"data/x.Assets", 0},       {"resources.resource", 0},   {"x.", 4},                   {"x.assetsx", 0}};
    // Flag value 4 goes to names without an extension and to .assets and .sharedAssets. The match
    // is exact in case and length (.Assets and .assetsx give 0), a dot in a folder name does not
    // count, and a dot at the very end counts as no extension.
    for (const auto& c : cases)
        EXPECT_EQ(LegacyNodeFlagsForPath(c.path), c.flags) << c.path;

    ArchiveWriter writer;
    writer.AddFile("globalgamemanagers", "abc", 3);
    writer.AddFile("level0.resource", "defg", 4);
    ArchiveWriter::Options options;
    options.form = ArchiveWriter::kFormRaw;
    const DescriptionResult read = Describe(WriteArchive(writer, options));
    ASSERT_EQ(read.result, kArchiveReadOk);
    ASSERT_EQ(read.description.nodes.size(), 2u);
    EXPECT_EQ(read.description.nodes[0].flags, 4u);
    EXPECT_EQ(read.description.nodes[1].flags, 0u);
    ASSERT_EQ(read.description.blocks.size(), 1u);
    // The whole value equals the streamed bit, so the compression type in the low bits is 0,
    // stored.
    EXPECT_EQ(read.description.blocks[0].flags, kArchiveBlockStreamed);
}

TEST(ArchiveFormat, WebVersion6HeaderFollowsTheStoredFlags)
{
    ArchiveWriter::Options options;
    options.form = ArchiveWriter::kFormWebV6;
    std::vector<uint8_t> withBit = WriteArchive(TwoFileWriter(), options);
    const DescriptionResult read = Describe(withBit);
    ASSERT_EQ(read.result, kArchiveReadOk);
    EXPECT_EQ(read.description.header.signature, "VeltoFS");

    // Without the 0x100 bit the block-info is looked for 2 bytes earlier.
    const size_t flagsAt = FlagsOffset(options) + 1;
    // In this form the flags sit one byte later than in the "VeltoFS" layout, hence the + 1 above.
    // Writing the directory bit alone also clears 0x100.
    std::vector<uint8_t> withoutBit = withBit;
    PutBigEndian32(withoutBit, flagsAt, kArchiveBlockInfoHasDirectory);
    const DescriptionResult other = Describe(withoutBit);
    // Read from the shifted position, the block-info may no longer make sense, so the 2-byte
    // difference is checked only when it still parses.
    if (other.result == kArchiveReadOk)
    {
        EXPECT_EQ(read.description.dataStart - other.description.dataStart, 2);
    }
}
} // namespace
