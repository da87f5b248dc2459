/*
 * Writes archives to the test folder, opens them with ArchiveStorageReader and checks that reads
 * of the uncompressed stream give back the bytes that went in, or fail when a block cannot be
 * decoded. Positions are offsets in that stream, across block boundaries, and a node is found by
 * its offset and size in it. OpenFile and ReleaseFile bracket reads that should share cached
 * blocks or a decoder's state, and Release ends the use of a reader. Other tests call the
 * decompressors directly, or change a stored byte to see whether the data hash catches it.
 */
#include <gtest/gtest.h>

#include "Runtime/Archive/Decompressor.h"
#include "Runtime/Archive/Tests/ArchiveTestSupport.h"
#include "Runtime/File/DamagedFiles.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
class ArchiveStorageReaderTest : public ArchiveTestFolder
{
};

// One row of the round-trip table. The fields blocks and info are compression type numbers: 0
// stored, 1 LZMA, 2 LZ4 and 3 LZ4HC, which differs from 2 in how it is packed and not in how it is
// read.
struct Layout
{
    const char* name;
    ArchiveWriter::Form form;
    uint32_t blocks;
    bool streamed;
    uint32_t info;
    bool atEnd;
    bool withoutSignature;
};

// Every form, compression type and layout the writer makes reads back as
// written, whole and in pieces that start and end inside blocks.
TEST_F(ArchiveStorageReaderTest, RoundTripsEveryCompressionAndLayout)
{
    const Layout layouts[] = {
        {"stored", ArchiveWriter::kFormStorage, 0, false, 0, false, false},
        {"lzma", ArchiveWriter::kFormStorage, 1, false, 1, false, false},
        {"lz4", ArchiveWriter::kFormStorage, 2, false, 2, true, false},
        {"lz4hc", ArchiveWriter::kFormStorage, 3, false, 3, false, true},
        {"lzma-streamed", ArchiveWriter::kFormStorage, 1, true, 0, true, true},
        {"stored-streamed", ArchiveWriter::kFormStorage, 0, true, 2, false, false},
        {"web6", ArchiveWriter::kFormWebV6, 2, false, 1, false, true},
        {"web", ArchiveWriter::kFormWeb, 1, true, 0, false, false},
        {"raw", ArchiveWriter::kFormRaw, 0, true, 0, false, false},
        {"old-lz4", ArchiveWriter::kFormOldArchive, 2, false, 0, false, false},
        {"old-lzma-streamed", ArchiveWriter::kFormOldArchive, 1, true, 0, false, false},
    };
    // The contents add up to 220009 bytes. In blocks of 65536 the first file reaches into the
    // third block, the random bytes, which do not shrink, run on from there into the fourth, and
    // the 9-byte file comes last.
    const std::vector<uint8_t> first = CompressibleBytes(150000, 3);
    const std::vector<uint8_t> second = RandomBytes(70000, 4);
    const std::vector<uint8_t> third = CompressibleBytes(9, 5);
    ArchiveWriter writer;
    writer.AddFile("globalgamemanagers", first.data(), first.size());
    writer.AddDirectory("Data");
    writer.AddFile("Data/level0", second.data(), second.size());
    writer.AddFile("sharedassets0.assets", third.data(), third.size());

    for (const Layout& layout : layouts)
    {
        SCOPED_TRACE(layout.name);
        ArchiveWriter::Options options;
        options.form = layout.form;
        options.blockCompression = layout.blocks;
        options.streamedBlocks = layout.streamed;
        options.blockInfoCompression = layout.info;
        options.blockInfoAtEnd = layout.atEnd;
        options.headerLengthWithoutSignature = layout.withoutSignature;
        options.blockSize = 65536;
        ArchiveStorageReader* reader = OpenReader(WriteArchiveFile(std::string(layout.name) + ".velto3d", WriteArchive(writer, options)));
        ASSERT_NE(reader, nullptr);
        const bool web = layout.form == ArchiveWriter::kFormWeb;
        if (web)
        {
            // This form keeps its directory inside the compressed data, so the nodes stay unknown
            // until a read of the stream has produced it. The other forms know their nodes as soon
            // as they are opened.
            EXPECT_FALSE(reader->IsDirectoryComplete());
            std::vector<uint8_t> head = ReadStream(*reader, 0, 4096);
            ASSERT_EQ(head.size(), 4096u);
        }
        ASSERT_TRUE(reader->IsDirectoryComplete());
        ASSERT_EQ(reader->GetNodes().size(), 4u);
        // The entry at index 1 is the directory, which has no contents to compare; its null makes
        // the loop skip it.
        const std::vector<uint8_t>* contents[] = {&first, nullptr, &second, &third};
        for (size_t i = 0; i < 4; ++i)
        {
            const ArchiveNode& node = reader->GetNodes()[i];
            if (contents[i] == nullptr)
                continue;
            EXPECT_EQ(ReadStream(*reader, node.offset, node.size), *contents[i]) << node.path.c_str();
        }
        const ArchiveNode& node = reader->GetNodes()[0];
        // For a file at the start of the stream, 1 stays in the first block, 65535 takes that
        // block's last byte and goes on into the second, 70000 lies within the second, and 140000
        // to 148999 lies within the third, still before the file's end at 150000.
        for (uint64_t at : {uint64_t(1), uint64_t(65535), uint64_t(70000), uint64_t(140000)})
        {
            const std::vector<uint8_t> piece = ReadStream(*reader, node.offset + at, 9000);
            ASSERT_EQ(piece.size(), 9000u);
            EXPECT_TRUE(std::equal(piece.begin(), piece.end(), first.begin() + at)) << at;
        }
        reader->Release();
    }
}

// One file of 3 * 4096 = 12288 bytes makes exactly three LZ4 blocks, so a test can tell which
// block a position falls in: 0 to 4095, 4096 to 8191 or 8192 to 12287. A test that wants cached
// blocks to last between reads calls OpenFile itself.
class ThreeLz4Blocks : public ArchiveStorageReaderTest
{
protected:
    void SetUp() override
    {
        ArchiveStorageReaderTest::SetUp();
        m_Bytes = CompressibleBytes(3 * 4096, 9);
        ArchiveWriter writer;
        writer.AddFile("file", m_Bytes.data(), m_Bytes.size());
        ArchiveWriter::Options options;
        options.blockCompression = kArchiveCompressionLz4;
        options.blockSize = 4096;
        m_Reader = OpenReader(WriteArchiveFile("three.velto3d", WriteArchive(writer, options)));
        ASSERT_NE(m_Reader, nullptr);
        ASSERT_EQ(m_Reader->GetBlocks().size(), 3u);
    }
    void TearDown() override
    {
        // TearDown runs even when an assertion stops SetUp, and the pointer may still be null
        // then.
        if (m_Reader != nullptr)
            m_Reader->Release();
        ArchiveStorageReaderTest::TearDown();
    }

    std::vector<uint8_t> m_Bytes;
    ArchiveStorageReader* m_Reader = nullptr;
};

TEST_F(ThreeLz4Blocks, MiddleBlockOfASpanIsDecodedIntoTheCallersBuffer)
{
    // Holding the file open keeps the cache alive between the two reads; the decode counts below
    // depend on that.
    ASSERT_TRUE(m_Reader->OpenFile(true));
    // The read covers 3096 to 9191: the last 1000 bytes of the first block, all 4096 of the second
    // and the first 1000 of the third. Only the second is wanted whole, so it alone can be decoded
    // straight into the buffer.
    std::vector<uint8_t> buffer(4096 + 2 * 1000);
    uint64_t read = 0;
    ASSERT_TRUE(m_Reader->Read(4096 - 1000, buffer.size(), buffer.data(), &read));
    EXPECT_EQ(read, buffer.size());
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), m_Bytes.begin() + 4096 - 1000));
    // One cache entry served both outer blocks in turn; the middle one never
    // passed through it.
    EXPECT_EQ(m_Reader->GetCachedBlockCount(), 1u);
    EXPECT_EQ(m_Reader->GetWholeBlockDecodeCount(), 3u);
    // Position 8202 lies in the third block, the one left in the cache, so nothing is decoded
    // again and the count stays at 3.
    ASSERT_TRUE(m_Reader->Read(2 * 4096 + 10, 100, buffer.data(), &read));
    EXPECT_EQ(m_Reader->GetWholeBlockDecodeCount(), 3u);

    // Releasing the last open closes the file and empties the cache; the next
    // read opens it again.
    m_Reader->ReleaseFile();
    EXPECT_EQ(m_Reader->GetOpenCount(), 0);
    EXPECT_EQ(m_Reader->GetCachedBlockCount(), 0u);
    EXPECT_EQ(ReadStream(*m_Reader, 5, 10), std::vector<uint8_t>(m_Bytes.begin() + 5, m_Bytes.begin() + 15));
}

TEST_F(ThreeLz4Blocks, ReadsAtAndBeyondTheEndOfTheStream)
{
    bool ok = false;
    // A read that starts inside the stream is cut at the end and succeeds, here with 10 of 100
    // bytes. One that starts at the end or after it fails, unlike ReadAt of ArchiveFileSystem,
    // which accepts the end of a node.
    EXPECT_EQ(ReadStream(*m_Reader, m_Bytes.size() - 10, 100, &ok).size(), 10u);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(ReadStream(*m_Reader, m_Bytes.size(), 1, &ok).empty());
    EXPECT_FALSE(ok);
    EXPECT_TRUE(ReadStream(*m_Reader, m_Bytes.size() + 5, 1, &ok).empty());
    EXPECT_FALSE(ok);
}

TEST_F(ArchiveStorageReaderTest, BlockOfEqualSizesIsReadAsStored)
{
    const std::vector<uint8_t> noise = RandomBytes(5000, 1);
    ArchiveWriter writer;
    writer.AddFile("noise", noise.data(), noise.size());
    ArchiveWriter::Options options;
    options.blockCompression = kArchiveCompressionLzma;
    ArchiveStorageReader* reader = OpenReader(WriteArchiveFile("noise.velto3d", WriteArchive(writer, options)));
    ASSERT_NE(reader, nullptr);
    const ArchiveBlock& block = reader->GetBlocks()[0];
    // Random bytes do not shrink, so the block is kept as it is while its flags still say LZMA.
    // Equal sizes are what marks such a block; going by the type alone would hand plain bytes to
    // the LZMA decoder.
    EXPECT_EQ(block.CompressionType(), kArchiveCompressionLzma);
    EXPECT_EQ(block.compressedSize, block.uncompressedSize);
    EXPECT_EQ(ReadStream(*reader, 0, 5000), noise);
    EXPECT_EQ(ReadStream(*reader, 100, 50), std::vector<uint8_t>(noise.begin() + 100, noise.begin() + 150));
    // Neither the full read nor the one of bytes 100 to 149 went through a decoder.
    EXPECT_EQ(reader->GetWholeBlockDecodeCount(), 0u);
    reader->Release();
}

TEST_F(ArchiveStorageReaderTest, StreamedLzmaBlockReadBackwardsStartsAgainInAnotherEntry)
{
    const std::vector<uint8_t> bytes = CompressibleBytes(300000, 11);
    ArchiveWriter writer;
    writer.AddFile("big", bytes.data(), bytes.size());
    ArchiveWriter::Options options;
    options.blockCompression = kArchiveCompressionLzma;
    options.streamedBlocks = true;
    // One block holds the whole file, so the three reads below all have to find their place within
    // a single LZMA stream.
    options.blockSize = 300000;
    ArchiveStorageReader* reader = OpenReader(WriteArchiveFile("streamed.velto3d", WriteArchive(writer, options)));
    ASSERT_NE(reader, nullptr);
    // The file stays open over the three reads so that a decoder can keep its place between them.
    // Otherwise a read could start afresh each time and the step backwards would show nothing.
    ASSERT_TRUE(reader->OpenFile(true));
    std::vector<uint8_t> piece(1000);
    uint64_t read = 0;
    ASSERT_TRUE(reader->Read(200000, piece.size(), piece.data(), &read));
    EXPECT_TRUE(std::equal(piece.begin(), piece.end(), bytes.begin() + 200000));
    // LZMA can only be decoded forwards. The decoder used before already stands past 200000, so
    // byte 1000 needs one that starts again at the beginning of the block.
    ASSERT_TRUE(reader->Read(1000, piece.size(), piece.data(), &read));
    EXPECT_TRUE(std::equal(piece.begin(), piece.end(), bytes.begin() + 1000));
    // Goes forwards again and takes the last 1000 bytes, 299000 to 299999, so the stream is also
    // followed to its very end.
    ASSERT_TRUE(reader->Read(299000, piece.size(), piece.data(), &read));
    EXPECT_TRUE(std::equal(piece.begin(), piece.end(), bytes.begin() + 299000));
    reader->ReleaseFile();
    reader->Release();
}

TEST_F(ArchiveStorageReaderTest, UndecodableBlocksFailTheirReads)
{
    const std::vector<uint8_t> bytes = CompressibleBytes(20000, 12);
    ArchiveWriter writer;
    writer.AddFile("file", bytes.data(), bytes.size());
    ArchiveWriter::Options options;
    options.blockCompression = kArchiveCompressionLz4;
    // The writer marks LZ4 blocks as streamed when asked, but the reader cannot decode that pair.
    // Opening still succeeds, since the failure belongs to the reads.
    options.streamedBlocks = true;
    ArchiveStorageReader* streamedLz4 = OpenReader(WriteArchiveFile("streamed-lz4.velto3d", WriteArchive(writer, options)));
    ASSERT_NE(streamedLz4, nullptr);
    ASSERT_EQ(streamedLz4->GetBlocks()[0].flags, uint32_t(kArchiveCompressionLz4) | uint32_t(kArchiveBlockStreamed));
    // Starts as true, so the false expected next must come from the read.
    bool ok = true;
    EXPECT_TRUE(ReadStream(*streamedLz4, 0, 20000, &ok).empty());
    EXPECT_FALSE(ok);
    // The first read wanted all 20000 bytes and this one wants a part from inside, so neither a
    // whole nor a partial read gets through.
    EXPECT_TRUE(ReadStream(*streamedLz4, 10, 100, &ok).empty());
    EXPECT_FALSE(ok);
    streamedLz4->Release();

    // A block of type 5 in a stored block table.
    options.streamedBlocks = false;
    std::vector<uint8_t> archive = WriteArchive(writer, options);
    // The 16 stands for the 8-byte total size and the two 4-byte block-info sizes, which lie
    // between the texts and the flags.
    const size_t flagsAt = 8 + 4 + options.bundleVersion.size() + 1 + options.engineRevision.size() + 1 + 16;
    // Behind the header's flags come the prefix, the 4-byte block count and the first block's two
    // sizes, 8 bytes together; the 2 bytes of that block's own flags follow.
    const size_t blockFlagsAt = flagsAt + 4 + kArchiveBlockInfoPrefixSize + 4 + 8;
    // The flags are big-endian, so the compression type is in the second byte.
    archive[blockFlagsAt + 1] = 5;
    ArchiveStorageReader* type5 = OpenReader(WriteArchiveFile("type5.velto3d", archive));
    // Opening accepts the unknown type, which shows up only when the block is read. A block-info
    // of type 5, in contrast, already makes reading the description fail.
    ASSERT_NE(type5, nullptr);
    LogCapture log;
    EXPECT_TRUE(ReadStream(*type5, 0, 100, &ok).empty());
    EXPECT_FALSE(ok);
    EXPECT_TRUE(log.Contains("Decompressing this format (5) is not supported on this platform."));

    // Corrupt LZ4 bytes fail without writing past the block.
    std::vector<uint8_t> corrupt = WriteArchive(writer, options);
    // The block-info lies right behind the header here, so the file ends in block data and these
    // 200 bytes belong to it.
    for (size_t i = corrupt.size() - 200; i < corrupt.size(); ++i)
        corrupt[i] = 0xFF;
    ArchiveStorageReader* broken = OpenReader(WriteArchiveFile("corrupt.velto3d", corrupt));
    ASSERT_NE(broken, nullptr);
    EXPECT_TRUE(ReadStream(*broken, 0, 20000, &ok).empty());
    EXPECT_FALSE(ok);
    type5->Release();
    broken->Release();

    // A block that claims to grow past what its coder can produce, or whose
    // stored bytes pass the end of the file, is refused before a buffer of its
    // size is allocated.
    const size_t sizesAt = flagsAt + 4 + kArchiveBlockInfoPrefixSize + 4;
    std::vector<uint8_t> growing = WriteArchive(writer, options);
    // Only the uncompressed size is raised, so the block's few stored bytes would have to grow to
    // almost 4 GiB.
    PutBigEndian32(growing, sizesAt, 0xFFFFFF00u);
    ArchiveStorageReader* hostile = OpenReader(WriteArchiveFile("growing.velto3d", growing));
    ASSERT_NE(hostile, nullptr);
    EXPECT_TRUE(ReadStream(*hostile, 10, 100, &ok).empty());
    EXPECT_FALSE(ok);
    hostile->Release();
    std::vector<uint8_t> pastEnd = WriteArchive(writer, options);
    PutBigEndian32(pastEnd, sizesAt + 4, 0xFFFFFF00u);
    ArchiveStorageReader* truncated = OpenReader(WriteArchiveFile("past-end.velto3d", pastEnd));
    ASSERT_NE(truncated, nullptr);
    EXPECT_TRUE(ReadStream(*truncated, 10, 100, &ok).empty());
    EXPECT_TRUE(ok);
    truncated->Release();
}

TEST_F(ArchiveStorageReaderTest, OpenReportsFilesThatAreNotArchives)
{
    LogCapture log;
    // These eight bytes can be opened but carry no known signature. That gives a different message
    // from a missing file, although both end with kArchiveReadInvalid.
    const std::string path = WriteArchiveFile("text.velto3d", std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o', 0, 1, 2});
    EXPECT_EQ(OpenReader(path, kArchiveReadInvalid), nullptr);
    EXPECT_TRUE(log.Contains("Unable to read header from archive file: " + path));
    EXPECT_EQ(OpenReader(Path("missing.velto3d"), kArchiveReadInvalid), nullptr);
    EXPECT_TRUE(log.Contains("Unable to open archive file: " + Path("missing.velto3d")));

    ArchiveWriter writer;
    writer.AddFile("file", "abc", 3);
    ArchiveWriter::Options options;
    std::vector<uint8_t> version7 = WriteArchive(writer, options);
    // Here the signature is right and just the version at byte 8 is not accepted; the message is
    // the same as for a file that is no archive.
    PutBigEndian32(version7, 8, 7);
    const std::string refused = WriteArchiveFile("version7.velto3d", version7);
    EXPECT_EQ(OpenReader(refused, kArchiveReadInvalid), nullptr);
    EXPECT_TRUE(log.Contains("Unable to read header from archive file: " + refused));
}

TEST(ArchiveDecompressors, NeverWritePastTheDestination)
{
    const std::vector<uint8_t> bytes = CompressibleBytes(10000, 13);
    for (uint32_t type : {1u, 2u, 3u})
    {
        dynamic_array<uint8_t> packed(kMemTempAlloc);
        ASSERT_TRUE(ArchiveWriter::Compress(type, bytes.data(), bytes.size(), packed));
        IDecompressor* decompressor = CreateDecompressor(type, kMemFile);
        ASSERT_NE(decompressor, nullptr);
        // Types 2 and 3 share one decompressor, which reports itself as 2.
        EXPECT_EQ(decompressor->GetCompressionType(), type == 1 ? 1u : 2u);
        std::vector<uint8_t> output(bytes.size() + 16, 0xAB);
        size_t sourceLength = packed.size();
        // This value goes both ways: in as the room in the output, out as the number of bytes
        // written. It has to be set again before the next call, like sourceLength.
        size_t produced = bytes.size();
        ASSERT_TRUE(decompressor->Decompress(packed.data(), &sourceLength, output.data(), &produced));
        EXPECT_EQ(produced, bytes.size());
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), output.begin()));

        // The first decode overwrote these bytes, so the marker is put back. Without it
        // output[5000] would hold decoded data, and the check at the end could not recognise an
        // untouched byte.
        std::fill(output.begin(), output.end(), 0xAB);
        sourceLength = packed.size();
        // Half the room that the 10000 bytes need. LZ4 must fail then, while for LZMA either
        // result is accepted as long as it stops at 5000.
        produced = 5000;
        const bool shortOk = decompressor->Decompress(packed.data(), &sourceLength, output.data(), &produced);
        EXPECT_LE(produced, 5000u);
        if (type != 1)
        {
            EXPECT_FALSE(shortOk);
        }
        EXPECT_EQ(output[5000], 0xAB);
        DestroyDecompressor(decompressor, kMemFile);
    }
    // Type 0 means stored, for which there is nothing to decode, so a caller has to handle stored
    // blocks before asking for a decompressor.
    EXPECT_EQ(CreateDecompressor(0, kMemFile), nullptr);
}
} // namespace

namespace
{
// An archive that carries the hash of its data opens only while the data is
// whole; one that carries none (zeros) is read as before.
TEST_F(ArchiveStorageReaderTest, AnArchiveWithADataHashOpensOnlyWhileItsDataIsWhole)
{
    // Random bytes give LZ4 nothing to shrink, so the stored data stays close to 20000 bytes and
    // the position changed below falls well inside it.
    const std::vector<uint8_t> bytes = RandomBytes(20000, 7);
    ArchiveWriter writer;
    writer.AddFile("level0", bytes.data(), bytes.size());
    for (const uint32_t info : {kArchiveCompressionNone, kArchiveCompressionLz4})
        for (const bool atEnd : {false, true})
        {
            SCOPED_TRACE(std::to_string(info) + (atEnd ? " at the end" : " after the header"));
            ArchiveWriter::Options options;
            options.blockCompression = kArchiveCompressionLz4;
            options.blockInfoCompression = info;
            options.blockInfoAtEnd = atEnd;
            options.blockSize = 4096;
            options.withDataHash = true;
            const std::vector<uint8_t> whole = WriteArchive(writer, options);
            ArchiveStorageReader* reader = OpenReader(WriteArchiveFile("whole.velto3d", whole));
            ASSERT_NE(reader, nullptr);
            EXPECT_EQ(ReadStream(*reader, 0, bytes.size()), bytes);
            reader->Release();

            options.withDataHash = false;
            const std::vector<uint8_t> unhashed = WriteArchive(writer, options);
            // A stored byte in the middle of the data, changed.
            const size_t middle = atEnd ? whole.size() / 3 : whole.size() * 2 / 3;
            // With the block-info at the end, a third of the file's length is roughly byte 6700;
            // with it behind the header, two thirds is roughly byte 13400. Both lie in the block
            // data, away from the header and the block-info.
            for (const bool hashed : {true, false})
            {
                std::vector<uint8_t> damaged = hashed ? whole : unhashed;
                // Flips one bit, so the byte is sure to change while the length of the file stays
                // the same.
                damaged[middle] = static_cast<uint8_t>(damaged[middle] ^ 0x10);
                // The record of damaged files outlasts a round, and the same two names come up in
                // each one. Without emptying it, an entry from an earlier round could answer the
                // lookup below.
                ForgetDamagedFiles();
                LogCapture log;
                const std::string path = WriteArchiveFile(hashed ? "flipped.velto3d" : "unhashed.velto3d", damaged);
                // The archive without a hash opens in spite of the damage, because nothing in it
                // says what the data should be.
                ArchiveStorageReader* opened = OpenReader(path, hashed ? kArchiveReadInvalid : kArchiveReadOk);
                if (opened != nullptr)
                    opened->Release();
                // Damage has to be both recorded under the file's name and logged, and neither may
                // happen for the archive without a hash.
                EXPECT_EQ(FindDamagedFileNamed(hashed ? "flipped.velto3d" : "unhashed.velto3d", nullptr), hashed);
                EXPECT_EQ(log.Contains("is damaged: its data does not match the hash in its header."), hashed);
            }
        }
    // Cut short by one byte.
    ArchiveWriter::Options options;
    options.withDataHash = true;
    std::vector<uint8_t> cut = WriteArchive(writer, options);
    // The changed byte kept the length; here the length itself is short, and one missing byte is
    // enough to be refused.
    cut.pop_back();
    LogCapture log;
    EXPECT_EQ(OpenReader(WriteArchiveFile("cut.velto3d", cut), kArchiveReadInvalid), nullptr);
    // Leaves no record of damaged files behind for tests that run later in the same process.
    ForgetDamagedFiles();
}
} // namespace
