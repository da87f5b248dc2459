/*
 * Builds a temporary archive on disk, then times reading it through a mounted ArchiveFileSystem
 * against calling LZ4 or LZMA on the same compressed blocks in memory. BenchArchive does the
 * set-up in its constructor, outside the timed loops, and keeps the packed blocks so that the
 * direct decoders take the same bytes the file holds. Both sides write into a 1 MiB buffer and
 * report the same number of unpacked bytes, so their throughputs can be compared directly.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <lz4.h>
#include <lzma/LzmaDec.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/Archive/ArchiveFileSystem.h"
#include "Runtime/Archive/ArchiveWriter.h"
#include "Runtime/File/FileEntry.h"

// Reading a 100 MB file stored in 128 KiB LZ4 (or LZMA) blocks through the
// file system (mounted archive, file accessor, 1 MiB reads), beside calling
// the decoder on the same blocks directly in the same run. Goal: the file
// system costs at most 1.5x the direct calls.

namespace
{
constexpr uint32_t kBenchBlockSize = 128u << 10;
constexpr uint32_t kBenchBlockCount = 800; // 100 MB
// Eight blocks of 128 KiB also fill the 1 MiB buffer exactly, so in the direct loops a given slot
// receives the same block on each pass.
constexpr uint32_t kBenchDistinctBlocks = 8;
constexpr size_t kBenchReadSize = 1u << 20;

// Appends the low `bytes` bytes of the value, highest first: 131072 in 4 bytes gives 00 02 00 00.
// Higher bytes are dropped, so the width must fit the value.
void PutBenchBigEndian(std::vector<uint8_t>& out, uint64_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// One archive on disk: its blocks cycle through a few distinct compressed
// blocks, so that making it takes a moment whatever the coder's speed.
struct BenchArchive
{
    std::string folder;
    std::string path;
    std::vector<dynamic_array<uint8_t>> packed;
    ArchiveFileSystem* handler = nullptr;

    // Packs the distinct blocks first, since the block table written next needs their compressed
    // sizes, then writes header, table and data in that order and mounts the result.
    explicit BenchArchive(uint32_t type)
    {
        char pattern[] = "/tmp/velto-archive-bench-XXXXXX";
        // mkdtemp replaces the X's in place, so the pattern must be a writable array and not a
        // string literal.
        folder = mkdtemp(pattern);
        path = folder + "/data.velto3d";
        for (uint32_t i = 0; i < kBenchDistinctBlocks; ++i)
        {
            std::vector<uint8_t> block(kBenchBlockSize);
            uint32_t state = 12345u + i;
            for (size_t at = 0; at < block.size(); ++at)
            {
                state = state * 1664525u + 1013904223u;
                // The top five bits of the state pick one of the 27 characters, so the text has a
                // small alphabet that compresses, without being one repeated run. The seed differs
                // for each block, so the blocks differ too.
                block[at] = static_cast<uint8_t>("scene mesh bone pose curve "[(state >> 27) % 27]);
            }
            packed.emplace_back(kMemTempAlloc);
            ArchiveWriter::Compress(type, block.data(), block.size(), packed.back());
        }
        std::vector<uint8_t> info(kArchiveBlockInfoPrefixSize, 0);
        PutBenchBigEndian(info, kBenchBlockCount, 4);
        // One 10-byte record for each block: unpacked size, packed size, type. The index wraps
        // just as in the loop that writes the data, and the two must agree or the sizes would
        // describe other blocks.
        for (uint32_t i = 0; i < kBenchBlockCount; ++i)
        {
            PutBenchBigEndian(info, kBenchBlockSize, 4);
            PutBenchBigEndian(info, packed[i % kBenchDistinctBlocks].size(), 4);
            PutBenchBigEndian(info, type, 2);
        }
        PutBenchBigEndian(info, 1, 4);
        PutBenchBigEndian(info, 0, 8);
        // The cast makes the product 64 bits wide, as the field is: 131072 * 800 = 104857600
        // bytes, the whole of the single entry "data".
        PutBenchBigEndian(info, uint64_t(kBenchBlockSize) * kBenchBlockCount, 8);
        PutBenchBigEndian(info, 0, 4);
        info.insert(info.end(), {'d', 'a', 't', 'a', 0});

        std::vector<uint8_t> header;
        for (char c : std::string("VeltoFS"))
            header.push_back(static_cast<uint8_t>(c));
        header.push_back(0);
        PutBenchBigEndian(header, kArchiveFormatVersion, 4);
        header.insert(header.end(), {'5', '.', 'x', '.', 'x', 0, '1', 0});
        PutBenchBigEndian(header, 0, 8);
        // The table is written uncompressed, so its packed and unpacked sizes are the same number.
        PutBenchBigEndian(header, info.size(), 4);
        PutBenchBigEndian(header, info.size(), 4);
        PutBenchBigEndian(header, kArchiveBlockInfoHasDirectory, 4);
        FILE* file = fopen(path.c_str(), "wb");
        fwrite(header.data(), 1, header.size(), file);
        fwrite(info.data(), 1, info.size(), file);
        for (uint32_t i = 0; i < kBenchBlockCount; ++i)
            fwrite(packed[i % kBenchDistinctBlocks].data(), 1, packed[i % kBenchDistinctBlocks].size(), file);
        fclose(file);
        handler = new ArchiveFileSystem((folder + "/mount").c_str());
        handler->MountArchive(path.c_str());
    }

    ~BenchArchive()
    {
        // The handler goes before the file it has mounted, and the file before its folder, because
        // rmdir removes only an empty directory.
        delete handler;
        remove(path.c_str());
        rmdir(folder.c_str());
    }
};

// Opening and closing the entry are part of each timed iteration; making and mounting the archive
// are not.
void ReadThroughFileSystem(benchmark::State& state, uint32_t type)
{
    BenchArchive archive(type);
    std::vector<uint8_t> buffer(kBenchReadSize);
    const std::string name = archive.folder + "/mount/data";
    for (auto _ : state)
    {
        FileEntry entry;
        entry.SetPath(name.c_str());
        if (!archive.handler->Open(entry, kFileModeRead, 0))
        {
            state.SkipWithError("the archive did not open");
            return;
        }
        uint64_t total = 0;
        uint64_t read = 0;
        // A failed read and the end of the file both end this loop, so the total is compared with
        // the full size afterwards to tell them apart.
        while (archive.handler->Read(entry, buffer.size(), buffer.data(), &read) && read > 0)
            total += read;
        archive.handler->Close(entry);
        benchmark::DoNotOptimize(buffer.data());
        if (total != uint64_t(kBenchBlockSize) * kBenchBlockCount)
            state.SkipWithError("short read");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBenchBlockSize * kBenchBlockCount);
}

void BM_ArchiveLz4ThroughFileSystem(benchmark::State& state)
{
    ReadThroughFileSystem(state, kArchiveCompressionLz4);
}

void BM_ArchiveLz4DirectDecode(benchmark::State& state)
{
    BenchArchive archive(kArchiveCompressionLz4);
    std::vector<uint8_t> buffer(kBenchReadSize);
    for (auto _ : state)
    {
        for (uint32_t i = 0; i < kBenchBlockCount; ++i)
        {
            const dynamic_array<uint8_t>& block = archive.packed[i % kBenchDistinctBlocks];
            // Blocks fill the buffer's eight slots in turn: block 9 goes to slot 1, at byte
            // 131072. The output thus moves through 1 MiB, as the file system's reads do.
            char* destination = reinterpret_cast<char*>(buffer.data()) + (i % (kBenchReadSize / kBenchBlockSize)) * kBenchBlockSize;
            benchmark::DoNotOptimize(LZ4_decompress_safe(reinterpret_cast<const char*>(block.data()), destination, int(block.size()), int(kBenchBlockSize)));
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBenchBlockSize * kBenchBlockCount);
}

// LzmaDecode allocates its probability tables through this pair on each call, so that cost is part
// of the direct time.
void* BenchLzmaAlloc(void*, size_t size)
{
    return malloc(size);
}
void BenchLzmaFree(void*, void* address)
{
    free(address);
}

void BM_ArchiveLzmaThroughFileSystem(benchmark::State& state)
{
    ReadThroughFileSystem(state, kArchiveCompressionLzma);
}

void BM_ArchiveLzmaDirectDecode(benchmark::State& state)
{
    BenchArchive archive(kArchiveCompressionLzma);
    std::vector<uint8_t> buffer(kBenchReadSize);
    ISzAlloc allocator = {&BenchLzmaAlloc, &BenchLzmaFree};
    for (auto _ : state)
    {
        for (uint32_t i = 0; i < kBenchBlockCount; ++i)
        {
            const dynamic_array<uint8_t>& block = archive.packed[i % kBenchDistinctBlocks];
            Byte* destination = buffer.data() + (i % (kBenchReadSize / kBenchBlockSize)) * kBenchBlockSize;
            // Both sizes are read and overwritten by LzmaDecode, so they are set afresh for each
            // block.
            SizeT produced = kBenchBlockSize;
            SizeT consumed = block.size() - 5;
            ELzmaStatus status;
            // A packed block starts with the 5 bytes of LZMA properties, passed separately from
            // the stream behind them. LZMA_FINISH_ANY lets decoding stop once the 128 KiB are
            // produced, with no end mark required.
            benchmark::DoNotOptimize(LzmaDecode(destination, &produced, block.data() + 5, &consumed, block.data(), 5, LZMA_FINISH_ANY, &status, &allocator));
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBenchBlockSize * kBenchBlockCount);
}
} // namespace

BENCHMARK(BM_ArchiveLz4ThroughFileSystem)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveLz4DirectDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveLzmaThroughFileSystem)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveLzmaDirectDecode)->Unit(benchmark::kMillisecond);
