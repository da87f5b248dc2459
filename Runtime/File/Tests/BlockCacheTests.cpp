/*
 * Tests the block caches and the cursors that read and write through them, first over memory and
 * then over files served by the read manager. A cache hands out numbered blocks between a lock and
 * an unlock, and a cursor turns a byte position into block number and offset. Sizes are therefore
 * chosen to stop short of, exactly on or beyond a block edge. Captured log messages and the list
 * of damaged files show how reads past the end are reported.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/File/CachedReader.h"
#include "Runtime/File/CachedWriter.h"
#include "Runtime/File/DamagedFiles.h"
#include "Runtime/File/FileCacherRead.h"
#include "Runtime/File/MemoryCacher.h"
#include "Runtime/File/Tests/FileTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
// The end of the damage message; the tests put "The file '" and the cache's path name in front.
const char kCorruption[] = "' is corrupted! Remove it and launch velto again!\n[Position out of bounds!]";

// n bytes where byte i is (i * 7 + i / 251) mod 256, so neighbouring blocks differ.
std::string PatternBytes(size_t n)
{
    std::string bytes(n, '\0');
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

uint32_t Word32(const std::string& bytes, size_t offset)
{
    uint32_t word;
    std::memcpy(&word, bytes.data() + offset, 4);
    return word;
}

// Bytes laid out in 256-byte blocks for a MemoryCacherReadBlocks.
struct MemoryBlocks
{
    explicit MemoryBlocks(const std::string& data) : bytes(data)
    {
        // One block more than the whole ones: 1000 bytes give 3 + 1 = 4 blocks. An exact multiple
        // of 256 gets a spare block.
        const size_t count = data.size() / 256 + 1;
        // Resized before the pointers are taken, since growing the string may move its bytes.
        bytes.resize(count * 256);
        for (size_t i = 0; i < count; ++i)
            pointers.push_back(reinterpret_cast<uint8_t*>(bytes.data()) + i * 256);
        // The cache is told the real length, not the padded one, so the padding counts as past the
        // end.
        cache = std::make_unique<MemoryCacherReadBlocks>(pointers.data(), static_cast<int32_t>(data.size()), 256);
    }
    // Members are destroyed in reverse order, so the cache goes before the pointers and bytes it
    // was built on.
    std::string bytes;
    std::vector<uint8_t*> pointers;
    std::unique_ptr<MemoryCacherReadBlocks> cache;
};

// Notes the position and size of each DirectRead before passing it on. Blocks loaded through the
// cache do not show up here.
class CountingFileCacher : public FileCacherRead
{
public:
    using FileCacherRead::FileCacherRead;
    bool DirectRead(void* destination, uint64_t position, uint64_t size) override
    {
        directReads.push_back({position, size});
        return FileCacherRead::DirectRead(destination, position, size);
    }
    std::vector<std::pair<uint64_t, uint64_t>> directReads;
};

class FileCacheTest : public FileTestFolder
{
protected:
    void SetUp() override
    {
        FileTestFolder::SetUp();
        InitializeAsyncReadManager();
    }
    void TearDown() override
    {
        CleanupAsyncReadManager();
        FileTestFolder::TearDown();
    }

    // Runs after every command queued before it: the reader serves priority
    // commands first and each queue in order.
    static void WaitForQueuedReads()
    {
        struct Done
        {
            Semaphore semaphore;
        } done;
        AsyncReadCommand marker;
        marker.path = "/nonexistent-marker";
        marker.priority = 1;
        // Cancelled, so the made-up path is not opened and no error is logged, yet the callback
        // still runs.
        marker.cancel = 1;
        marker.userData = &done;
        // A lambda without captures, so it reaches the semaphore through userData.
        marker.callback = [](AsyncReadCommand& command, int32_t) { static_cast<Done*>(command.userData)->semaphore.Signal(); };
        GetAsyncReadManagerPtr()->Request(marker);
        // The marker and the semaphore live on this stack frame, which must last until the
        // callback has signalled.
        done.semaphore.WaitForSignal();
    }
};
} // namespace

TEST(MemoryCaches, BlockRangesAndCompletedSizes)
{
    std::vector<uint8_t> data(600);
    uint8_t* blocks[3] = {data.data(), data.data() + 256, data.data() + 512};
    // Of 300 bytes, block 0 holds 256 and block 1 the other 44, so the end pointer of block 1
    // stops short of the full block.
    MemoryCacherReadBlocks reader(blocks, 300, 256);
    uint8_t* begin;
    uint8_t* end;
    reader.LockCacheBlock(1, &begin, &end);
    EXPECT_EQ(begin, blocks[1]);
    EXPECT_EQ(end - begin, 44);
    EXPECT_EQ(reader.GetPathName(), "none");

    // The blocks kept are size / 256 + 1: 512 keeps 3, 0 keeps 1 and 300 keeps 2. An exact
    // multiple keeps an empty block after its data.
    for (auto [size, kept] : {std::pair<uint64_t, size_t>{512, 3}, {0, 1}, {300, 2}})
    {
        BlockMemoryCacheWriter writer(kMemDefault);
        // Locking block 4 of an empty writer also creates blocks 0 to 3.
        writer.LockCacheBlock(4, &begin, &end);
        writer.UnlockCacheBlock(4);
        EXPECT_EQ(writer.GetBlockCount(), 5u);
        writer.CompleteWriting(size);
        EXPECT_EQ(writer.GetBlockCount(), kept) << size;
        EXPECT_EQ(writer.GetFileLength(), size);
    }

    LogCapture log;
    BlockMemoryCacheWriter writer(kMemDefault);
    // The blocks are separate allocations, so there is no single address to give.
    EXPECT_EQ(writer.GetAddressOfMemory(), nullptr);
    EXPECT_EQ(log.Messages(kLogTypeError), std::vector<std::string>{"GetAddressOfMemory called on CacheWriterBase which does not support it"});
}

TEST(CachedCursors, ReadsAcrossBlockEnds)
{
    const std::string data = PatternBytes(1000);
    MemoryBlocks blocks(data);
    CachedReader reader;
    // The range starts at 10 and is 900 long. Positions count from the start of the cache, not of
    // the range.
    reader.InitRead(*blocks.cache, 10, 900);
    std::string out(246, '\0');
    reader.Read(out.data(), 246);
    EXPECT_EQ(reader.GetPosition(), 256u) << "a read up to the block end stays in the block";
    EXPECT_EQ(out, data.substr(10, 246));
    out.resize(600);
    // Runs from 256 to 856: blocks 1 and 2 whole, then 88 bytes of block 3.
    reader.Read(out.data(), 600);
    EXPECT_EQ(out, data.substr(256, 600));
    // 856 is already a multiple of 4, so the cursor stays.
    reader.Align();
    EXPECT_EQ(reader.GetPosition(), 856u);
    EXPECT_EQ(reader.Read4(), Word32(data, 856));
    // Read4 moved the cursor to 860, and the skip takes it to 890.
    reader.Skip(30);
    EXPECT_EQ(reader.ReadByte(), static_cast<uint8_t>(data[890]));
    EXPECT_EQ(reader.Read4At(300), Word32(data, 300));
    // Read4At moves the cursor as well: it went to 300 and read 4 bytes.
    EXPECT_EQ(reader.End(), 304u);
}

TEST(CachedCursors, WritesAcrossBlockEnds)
{
    BlockMemoryCacheWriter cache(kMemDefault);
    CachedWriter writer;
    writer.InitWrite(cache);
    const std::string data = PatternBytes(700);
    writer.Write(data.data(), 256);
    EXPECT_EQ(writer.GetPosition(), 256u);
    EXPECT_EQ(cache.GetBlockCount(), 2u) << "the next block is allocated as soon as the write reaches the end";
    // One byte takes the cursor to 257, and Align writes three zeros to reach 260.
    writer.Write(data.data() + 256, 1);
    writer.Align();
    EXPECT_EQ(writer.GetPosition(), 260u);
    // The source skips the same three bytes, so positions and pattern still agree.
    writer.Write(data.data() + 260, 440);
    EXPECT_TRUE(writer.CompleteWriting());
    EXPECT_EQ(cache.GetFileLength(), 700u);

    // Reads the writer's own blocks without copying them, so the writer must outlive this reader.
    MemoryCacherReadBlocks reader(cache.GetBlocks(), 700, 256);
    std::string out(700, '\0');
    reader.DirectRead(out.data(), 0, 700);
    EXPECT_EQ(out.substr(0, 257), data.substr(0, 257));
    EXPECT_EQ(out.substr(257, 3), std::string(3, '\0'));
    EXPECT_EQ(out.substr(260), data.substr(260));
}

// The cursors of one open cache name its damage once, however many read
// past its end, and the file stays listed as damaged.
TEST(CachedCursors, ManyCursorsPastTheEndOfOneCacheNameItOnce)
{
    // The list outlasts a test, so it is emptied here and again at the end.
    ForgetDamagedFiles();
    LogCapture log;
    const std::string data = PatternBytes(600);
    MemoryBlocks blocks(data);
    for (int object = 0; object < 78; ++object)
    {
        CachedReader reader;
        // The range reaches 700 but the data ends at 600, so a read of 150 from 500 goes past the
        // data while staying within the range.
        reader.InitRead(*blocks.cache, 500, 200);
        std::string out(150, '\x55');
        reader.Read(out.data(), 150);
        EXPECT_TRUE(reader.IsOutOfBounds());
    }
    EXPECT_EQ(log.Messages(kLogTypeError), std::vector<std::string>{std::string("The file 'none") + kCorruption});
    DamagedFile damaged;
    ASSERT_TRUE(FindDamagedFileNamed("none", &damaged));
    EXPECT_EQ(std::string(damaged.what.c_str()), "is corrupted (a read went past its end)");
    // Another open cache of the same name is named again.
    MemoryBlocks again(data);
    CachedReader reader;
    reader.InitRead(*again.cache, 500, 200);
    std::string out(150, '\x55');
    reader.Read(out.data(), 150);
    // The message is held back per open cache and not per name: both caches are called "none".
    EXPECT_EQ(log.Messages(kLogTypeError).size(), 2u);
    ForgetDamagedFiles();
}

TEST(CachedCursors, OutOfBoundsReadsLogAndYieldZeros)
{
    LogCapture log;
    const std::string data = PatternBytes(600);
    MemoryBlocks blocks(data);
    CachedReader reader;
    // The range ends at 300. The first read of 150 stops at 250, and the second would reach 400,
    // past the range though still inside the 600 bytes of data.
    reader.InitRead(*blocks.cache, 100, 200);
    std::string out(150, '\x55');
    reader.Read(out.data(), 150);
    EXPECT_EQ(out, data.substr(100, 150));

    reader.Read(out.data(), 150);
    EXPECT_EQ(out, std::string(150, '\0')) << "the read passes the maximum position";
    EXPECT_TRUE(reader.IsOutOfBounds());
    EXPECT_EQ(log.Messages(kLogTypeError), std::vector<std::string>{std::string("The file 'none") + kCorruption});
    // These 10 bytes would fit, as 250 + 10 is below 300, but the cursor stays out of bounds once
    // it has failed.
    out.assign(10, '\x55');
    reader.Read(out.data(), 10);
    EXPECT_EQ(out, std::string(10, '\0')) << "every later slow-path read yields zeros";
    EXPECT_EQ(log.Count(), 1u);
    EXPECT_EQ(reader.End(), 250u) << "the cursor did not move";

    CachedReader both;
    // This range ends at 560 and the data at 600, so a read from 500 to 650 passes both.
    both.InitRead(*blocks.cache, 500, 60);
    std::string tail(150, '\x55');
    both.Read(tail.data(), 150);
    EXPECT_TRUE(both.IsOutOfBounds());
    EXPECT_EQ(log.Count(), 1u) << "past the data and past the maximum of the same cache: named once for the cache";
    EXPECT_EQ(tail, std::string(150, '\0'));
}

TEST_F(FileCacheTest, LargeReadsBypassTheBlocks)
{
    const std::string data = PatternBytes(7168 * 5);
    WriteText(Path("data.bin"), data);
    CountingFileCacher cache(kMemDefault, Path("data.bin").c_str(), 7168, false);
    EXPECT_EQ(cache.GetFileLength(), data.size());
    CachedReader reader;
    reader.InitRead(cache, 0, data.size());
    reader.Skip(7168 + 100);
    // From 7268 the read takes the last 7068 bytes of block 1, blocks 2 and 3 whole (14336 bytes)
    // and 110 bytes of block 4. The two whole blocks go straight to the destination in one direct
    // read.
    std::string out(21514, '\0');
    reader.Read(out.data(), out.size());
    EXPECT_EQ(out, data.substr(7268, 21514));
    ASSERT_EQ(cache.directReads.size(), 1u);
    EXPECT_EQ(cache.directReads[0], (std::pair<uint64_t, uint64_t>(7168 * 2, 14336)));
    EXPECT_EQ(reader.GetPosition(), 7268u + 21514u);
    EXPECT_EQ(reader.End(), 7268u + 21514u);

    LogCapture log;
    EXPECT_EQ(cache.GetAddressOfMemory(), nullptr);
    EXPECT_TRUE(log.Contains("GetAddressOfMemory called on CacheReaderBase which does not support it"));
}

TEST_F(FileCacheTest, ReadAheadFillsTheOtherEntry)
{
    const uint64_t block = 256;
    // Eight blocks less 10 bytes, so block 7 holds just 246.
    std::string data = PatternBytes(block * 8 - 10);
    WriteText(Path("ahead.bin"), data);
    FileCacherRead cache(kMemDefault, Path("ahead.bin").c_str(), block, true);
    uint8_t* begin;
    uint8_t* end;
    ASSERT_TRUE(cache.LockCacheBlock(5, &begin, &end));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(begin), end - begin), data.substr(5 * block, block));
    // Which of the two entries took block 6 is not fixed, so the test looks it up.
    const int ahead = cache.GetEntryBlock(0) == 6 ? 0 : 1;
    EXPECT_EQ(cache.GetEntryBlock(ahead), 6);
    cache.UnlockCacheBlock(5);

    // The background read is done; a change on disk now shows that locking
    // block 6 does not read it again.
    WaitForQueuedReads();
    std::string changed = data;
    changed[6 * block] = 'X';
    WriteText(Path("ahead.bin"), changed);
    // Block 6 stays where the read-ahead put it, and the entry that held block 5 is reused for
    // block 7.
    ASSERT_TRUE(cache.LockCacheBlock(6, &begin, &end));
    EXPECT_EQ(static_cast<char>(begin[0]), data[6 * block]);
    EXPECT_EQ(cache.GetEntryBlock(ahead), 6);
    EXPECT_EQ(cache.GetEntryBlock(1 - ahead), 7) << "block 7 is read ahead in turn";
    cache.UnlockCacheBlock(6);

    ASSERT_TRUE(cache.LockCacheBlock(7, &begin, &end));
    EXPECT_EQ(end - begin, static_cast<ptrdiff_t>(block - 10)) << "the last block of the file is short";
    cache.UnlockCacheBlock(7);
}

TEST_F(FileCacheTest, FailedBlockReadGivesZerosNotTheOldBlock)
{
    LogCapture log;
    const std::string data = PatternBytes(256 * 3);
    WriteText(Path("shrinks.bin"), data);
    FileCacherRead cache(kMemDefault, Path("shrinks.bin").c_str(), 256, false);
    CachedReader reader;
    reader.InitRead(cache, 0, data.size());
    std::string out(256, '\0');
    reader.Read(out.data(), 256);
    EXPECT_EQ(out, data.substr(0, 256));

    WriteText(Path("shrinks.bin"), data.substr(0, 100));
    AsyncReadManager& manager = *GetAsyncReadManagerPtr();
    // Drops the manager's open file, so the next block read opens the shortened one.
    manager.CloseFile(cache.GetPathName().c_str());
    // Filled with a non-zero byte, so zeros afterwards prove that the failed read wrote them.
    out.assign(256, '\x55');
    reader.Read(out.data(), 256);
    EXPECT_EQ(out, std::string(256, '\0'));
    EXPECT_TRUE(reader.IsOutOfBounds());
    EXPECT_TRUE(log.Contains(std::string("The file '") + cache.GetPathName().c_str() + kCorruption));

    uint8_t* begin;
    uint8_t* end;
    // The cache still goes by the old length of 768, so the lock fails but hands out a full block
    // of zeros. It is paired with an unlock all the same.
    EXPECT_FALSE(cache.LockCacheBlock(2, &begin, &end));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(begin), end - begin), std::string(256, '\0'));
    cache.UnlockCacheBlock(2);
}

TEST_F(FileCacheTest, BlockAtTheEndOfTheFileIsEmpty)
{
    WriteText(Path("exact.bin"), PatternBytes(512));
    FileCacherRead cache(kMemDefault, Path("exact.bin").c_str(), 256, false);
    CachedReader reader;
    reader.InitRead(cache, 0, 512);
    // Position 512 is offset 0 of block 2, which has no bytes. Moving there is not a read past the
    // end, so nothing is reported.
    reader.Skip(512);
    EXPECT_FALSE(reader.IsOutOfBounds());
    EXPECT_EQ(reader.End(), 512u);
}

TEST_F(FileCacheTest, ResourceImageReadsTheWholeFile)
{
    const std::string data = PatternBytes(1000);
    WriteText(Path("image.resource"), data);
    ResourceImage image(Path("image.resource").c_str());
    ASSERT_EQ(image.GetSize(), 1000u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.GetData()), 1000), data);

    LogCapture log;
    // The size and the bytes read are both 0 here, so it is the failed open that brings the
    // message.
    ResourceImage missing(Path("missing.resource").c_str());
    EXPECT_EQ(missing.GetSize(), 0u);
    EXPECT_EQ(log.Messages(kLogTypeError), std::vector<std::string>{"Resource image couldn't be loaded completely"});
}
