/*
 * Reads archives from several threads through one shared reader and compares the results with the
 * bytes that went in. Each test builds an archive, writes it to a temporary folder, opens the
 * reader's file around the reads, and joins its threads before it releases the file. Threads
 * report mismatches through an atomic counter that the main thread checks after the join.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Runtime/Archive/Tests/ArchiveTestSupport.h"

namespace
{
class ArchiveStressTest : public ArchiveTestFolder
{
};

// Two threads that read one LZ4 block at the same moment share one decode.
TEST_F(ArchiveStressTest, OneLz4BlockIsDecodedOnceForTwoThreads)
{
    const std::vector<uint8_t> bytes = CompressibleBytes(1 << 20, 31);
    ArchiveWriter writer;
    writer.AddFile("file", bytes.data(), bytes.size());
    ArchiveWriter::Options options;
    options.blockCompression = kArchiveCompressionLz4;
    options.blockSize = 1 << 20;
    ArchiveStorageReader* reader = OpenReader(WriteArchiveFile("one.velto3d", WriteArchive(writer, options)));
    ASSERT_NE(reader, nullptr);
    for (int round = 0; round < 20; ++round)
    {
        // The file is opened and released in each round, and the count below must rise by one
        // every time, so a decode left from an earlier round may not serve a later one.
        ASSERT_TRUE(reader->OpenFile(true));
        const uint32_t before = reader->GetWholeBlockDecodeCount();
        std::atomic<int> ready{0};
        std::atomic<int> wrong{0};
        auto readPiece = [&](uint64_t offset) {
            std::vector<uint8_t> piece(4096);
            ready.fetch_add(1);
            // Each thread waits here until both have arrived, so that the reads start nearly
            // together. Without this the first read could be over before the second thread runs.
            while (ready.load() < 2)
            {
            }
            uint64_t read = 0;
            if (!reader->Read(offset, piece.size(), piece.data(), &read) || read != piece.size() ||
                !std::equal(piece.begin(), piece.end(), bytes.begin() + offset))
                wrong.fetch_add(1);
        };
        // The two pieces, bytes 1000 to 5095 and 500000 to 504095, do not overlap but lie in the
        // same 1 MiB block.
        std::thread first(readPiece, 1000);
        std::thread second(readPiece, 500000);
        first.join();
        second.join();
        EXPECT_EQ(wrong.load(), 0);
        EXPECT_EQ(reader->GetWholeBlockDecodeCount() - before, 1u);
        reader->ReleaseFile();
    }
    reader->Release();
}

// Many threads reading random ranges of every kind of block see the bytes
// written.
TEST_F(ArchiveStressTest, ConcurrentReadersOfMixedBlocks)
{
    const std::vector<uint8_t> bytes = CompressibleBytes(600000, 32);
    ArchiveWriter writer;
    writer.AddFile("file", bytes.data(), bytes.size());
    for (uint32_t type : {0u, 1u, 2u})
    {
        for (bool streamed : {false, true})
        {
            if (streamed && type == kArchiveCompressionLz4)
                continue;
            ArchiveWriter::Options options;
            options.blockCompression = type;
            options.streamedBlocks = streamed;
            options.blockSize = 100000;
            // Both options go into the file name, as in "mixed01.velto3d", so no archive
            // overwrites that of another combination.
            ArchiveStorageReader* reader =
                OpenReader(WriteArchiveFile("mixed" + std::to_string(type) + std::to_string(streamed) + ".velto3d", WriteArchive(writer, options)));
            ASSERT_NE(reader, nullptr);
            ASSERT_TRUE(reader->OpenFile(true));
            std::atomic<int> wrong{0};
            std::vector<std::thread> threads;
            for (int t = 0; t < 6; ++t)
            {
                // The thread number is captured by value because the loop changes it while threads
                // run. The rest is captured by reference and outlives the threads, which are
                // joined below.
                threads.emplace_back([&, t] {
                    // Fixed seeds, 77 to 82, make each run ask for the same ranges; only the
                    // timing differs.
                    uint32_t state = 77u + t;
                    std::vector<uint8_t> piece;
                    for (int i = 0; i < 30; ++i)
                    {
                        state = state * 1664525u + 1013904223u;
                        const uint64_t offset = state % bytes.size();
                        // A read is 1 to 150000 bytes, cut at the end of the file: offset 599990
                        // leaves at most 10. With blocks of 100000 bytes, a long read can touch
                        // three of them.
                        const uint64_t size = std::min<uint64_t>(1 + (state >> 8) % 150000, bytes.size() - offset);
                        piece.resize(size);
                        uint64_t read = 0;
                        if (!reader->Read(offset, size, piece.data(), &read) || read != size ||
                            !std::equal(piece.begin(), piece.end(), bytes.begin() + offset))
                            wrong.fetch_add(1);
                    }
                });
            }
            for (std::thread& thread : threads)
                thread.join();
            EXPECT_EQ(wrong.load(), 0) << type << streamed;
            reader->ReleaseFile();
            reader->Release();
        }
    }
}
} // namespace
