/*
 * Tests five building blocks that hand out memory in bulk: a pool of equal blocks, a page source
 * with a limit, a byte buffer and a linear allocator that grow by pages or blocks, and a ring that
 * reuses space in order. PagedBuffer draws its pages from a PageAllocator passed in, so exhausting
 * the latter is how the buffer's failure is provoked. Layout is checked through pointer distances,
 * and overlap by filling memory and reading it back after later allocations. Where failure is
 * expected, LogCapture holds the error, and the result variable often starts non-null so that null
 * must come from the call.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Runtime/Allocator/ChunkedLinearAllocator.h"
#include "Runtime/Allocator/FixedBlockPool.h"
#include "Runtime/Allocator/PageAllocator.h"
#include "Runtime/Allocator/PagedBuffer.h"
#include "Runtime/Allocator/RingBufferAllocator.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{

uintptr_t Address(const void* p)
{
    return reinterpret_cast<uintptr_t>(p);
}

// ---- FixedBlockPool ---------------------------------------------------------

struct PoolSizeCase
{
    size_t blockSize, chunkSize, alignment;
    size_t expectedBlockSize, expectedChunkSize, expectedAlignment;
};

TEST(FixedBlockPool, RaisesBlockSizeAndRoundsChunkSizeToPages)
{
    const PoolSizeCase cases[] = {
        {1, 100, 16, 8, 4096, 16},        // block at least 8, chunk at least one page
        {56, 32768, 16, 56, 32768, 16},   // already whole pages
        {24, 38080, 16, 24, 40960, 16},   // 38,080 rounds up to 10 pages
        {64, 0, 16, 64, 4096, 16},        // no chunk size: one page
        {8, 4096, 4, 8, 4096, 8},         // alignment raised to hold the free-list link
        {24, 17600, 12, 24, 20480, 16},   // alignment raised to a power of two
        {5000, 4096, 16, 5000, 8192, 16}, // the chunk always holds one block
    };
    for (const PoolSizeCase& c : cases)
    {
        FixedBlockPool pool(kMemDefault, "SizeCase", c.blockSize, c.chunkSize, c.alignment);
        EXPECT_EQ(pool.GetBlockSize(), c.expectedBlockSize) << "block " << c.blockSize;
        EXPECT_EQ(pool.GetChunkSize(), c.expectedChunkSize) << "block " << c.blockSize << " chunk " << c.chunkSize;
        EXPECT_EQ(pool.GetAlignment(), c.expectedAlignment) << "alignment " << c.alignment;
    }
}

TEST(FixedBlockPool, HandsOutAlignedDistinctBlocksAcrossManyChunks)
{
    // Blocks of 24 bytes at multiples of 16 start at least 32 bytes apart, so a 4096-byte chunk
    // takes at most 128 of them and 1000 blocks need eight chunks or more.
    FixedBlockPool pool(kMemDefault, "Blocks", 24, 4096, 16);
    std::vector<uint8_t*> blocks;
    for (int i = 0; i < 1000; ++i)
    {
        uint8_t* block = static_cast<uint8_t*>(pool.Allocate(24));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(Address(block) % 16, 0u);
        // Each block is filled with the low byte of its number, 44 for block 300, and read back
        // only after all are made, so that an overlap with a later block shows.
        memset(block, i & 0xFF, 24);
        blocks.push_back(block);
    }
    EXPECT_EQ(std::set<uint8_t*>(blocks.begin(), blocks.end()).size(), blocks.size());
    for (size_t i = 0; i < blocks.size(); ++i)
        for (int b = 0; b < 24; ++b)
            ASSERT_EQ(blocks[i][b], i & 0xFF) << "block " << i << " was overwritten";
}

TEST(FixedBlockPool, BlockLargerThanOnePageGetsAChunkOfItsOwn)
{
    // The chunk size is raised to 8192, room for one block of 5000 but not for two, so b has to
    // come from a second chunk.
    FixedBlockPool pool(kMemDefault, "Large", 5000, 4096, 16);
    uint8_t* a = static_cast<uint8_t*>(pool.Allocate(5000));
    uint8_t* b = static_cast<uint8_t*>(pool.Allocate(5000));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    memset(a, 0xAA, 5000);
    memset(b, 0xBB, 5000);
    EXPECT_EQ(a[4999], 0xAA);
    EXPECT_EQ(b[0], 0xBB);
}

TEST(FixedBlockPool, ReturnedBlockIsHandedOutNextAndNullIsIgnored)
{
    FixedBlockPool pool(kMemDefault, "Reuse", 32, 4096, 16);
    void* a = pool.Allocate(32);
    void* b = pool.Allocate(32);
    pool.Deallocate(a);
    // Null is passed between the return of a and the next request, so it would break the reuse of
    // a if it entered the free list.
    pool.Deallocate(nullptr);
    EXPECT_EQ(pool.Allocate(32), a);
    void* c = pool.Allocate(32);
    EXPECT_NE(c, nullptr);
    EXPECT_NE(c, a);
    EXPECT_NE(c, b);
}

TEST(FixedBlockPool, OversizeRequestLogsAndFails)
{
    // The block size of 3 is raised to 8. That is why 8 bytes fit, 9 do not, and the message names
    // 8 rather than 3.
    FixedBlockPool pool(kMemDefault, "Oversize", 3, 4096, 16);
    void* fits = nullptr;
    void* tooLarge = reinterpret_cast<void*>(1);
    LogCapture log;
    fits = pool.Allocate(8);
    tooLarge = pool.Allocate(9);
    EXPECT_NE(fits, nullptr);
    EXPECT_EQ(tooLarge, nullptr);
    EXPECT_TRUE(log.Contains("requested larger amount than block size! requested: 9, blocksize: 8"));
}

// The callback has no captures, so that it converts to a plain function pointer; the vector
// reaches it through userData. Names are copied into strings, but the pool pointers are borrowed
// and may outlive their pools.
std::vector<std::pair<const BlockPool*, std::string>> RegisteredPools()
{
    std::vector<std::pair<const BlockPool*, std::string>> pools;
    BlockPool::ForEachRegisteredPool(
        [](const BlockPool& pool, const char* name, void* userData)
        { static_cast<std::vector<std::pair<const BlockPool*, std::string>>*>(userData)->emplace_back(&pool, name); },
        &pools);
    return pools;
}

size_t CountEntries(const std::vector<std::pair<const BlockPool*, std::string>>& pools, const BlockPool* pool)
{
    size_t count = 0;
    for (const auto& entry : pools)
        count += entry.first == pool;
    return count;
}

TEST(BlockPool, RegisteredPoolsAreListedOnceUntilDestroyed)
{
    FixedBlockPool first(kMemDefault, "ignored", 64, 32768, 16);
    // Held in an optional so that the pool can be destroyed in the middle of the test. The raw
    // pointer taken from it is later compared but not dereferenced, since the pool is gone by
    // then.
    std::optional<FixedBlockPool> secondPool;
    secondPool.emplace(kMemDefault, "ignored", 32, 32768, 16);
    const FixedBlockPool* second = &*secondPool;
    FixedBlockPool unregistered(kMemDefault, "ignored", 16, 4096, 16);

    BlockPool::RegisterPool(first, "MemPoolAlloc");
    BlockPool::RegisterPool(*secondPool, "Second");
    // Registering a pool again must not add a second entry. The listed name is the one given here,
    // not the one passed to the constructor.
    BlockPool::RegisterPool(first, "MemPoolAlloc");

    // Other pools of the process may be in the list as well, so the test counts its own entries
    // instead of checking the length.
    auto pools = RegisteredPools();
    EXPECT_EQ(CountEntries(pools, &first), 1u);
    EXPECT_EQ(CountEntries(pools, second), 1u);
    EXPECT_EQ(CountEntries(pools, &unregistered), 0u);
    for (const auto& entry : pools)
    {
        if (entry.first == &first)
        {
            EXPECT_EQ(entry.second, "MemPoolAlloc");
        }
        if (entry.first == second)
        {
            EXPECT_EQ(entry.second, "Second");
        }
    }

    // Destroying the pool takes it off the list; nothing unregisters it explicitly.
    secondPool.reset();
    pools = RegisteredPools();
    EXPECT_EQ(CountEntries(pools, &first), 1u);
    EXPECT_EQ(CountEntries(pools, second), 0u);

    // The list stays usable after an entry left it.
    FixedBlockPool third(kMemDefault, "ignored", 8, 4096, 16);
    BlockPool::RegisterPool(third, "Third");
    EXPECT_EQ(CountEntries(RegisteredPools(), &third), 1u);
}

// ---- PageAllocator ----------------------------------------------------------

TEST(PageAllocator, HandsOutAlignedPagesAndReleasesThemAllAtOnce)
{
    PageAllocator allocator("Pages", kMemDefault);
    const size_t sizes[] = {1, 100, 32768, 70000};
    std::vector<uint8_t*> pages;
    for (size_t size : sizes)
    {
        uint8_t* page = static_cast<uint8_t*>(allocator.AllocatePage(size));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(Address(page) % 64, 0u);
        memset(page, 0x5A, size);
        pages.push_back(page);
    }
    // Each request counts as one page whatever its size, so four calls make 4, even with 70000
    // bytes in the last.
    EXPECT_EQ(allocator.GetPageCount(), 4u);
    EXPECT_EQ(pages[3][69999], 0x5A);

    // The pointers in pages are dead after this call, while the allocator itself can be used again
    // and counts from zero.
    allocator.ReleaseAllPages();
    EXPECT_EQ(allocator.GetPageCount(), 0u);
    EXPECT_NE(allocator.AllocatePage(16), nullptr);
    EXPECT_EQ(allocator.GetPageCount(), 1u);
}

TEST(PageAllocator, RequestBeyondThePageLimitLogsAndFails)
{
    PageAllocator allocator("RenderNodeQueue", kMemDefault);
    for (uint32_t i = 0; i < PageAllocator::kMaxPages; ++i)
        ASSERT_NE(allocator.AllocatePage(1), nullptr) << "page " << i;

    // The limit is reported for the size of the failed request.
    const std::pair<size_t, const char*> cases[] = {
        {1, "8.0 KB"}, {63, "504.0 KB"}, {64, "0.5 MB"}, {32768, "256.0 MB"}, {65536, "0.50 GB"}, {SIZE_MAX, "8589934592.00 GB"},
    };
    for (const auto& [size, limitText] : cases)
    {
        void* page = reinterpret_cast<void*>(1);
        LogCapture log;
        page = allocator.AllocatePage(size);
        EXPECT_EQ(page, nullptr);
        EXPECT_TRUE(log.Contains(std::string("RenderNodeQueue Page Allocator out of memory. Maximum allowed memory: ") + limitText))
            << limitText;
    }
    // Refused requests must not raise the count.
    EXPECT_EQ(allocator.GetPageCount(), PageAllocator::kMaxPages);

    allocator.ReleaseAllPages();
    EXPECT_NE(allocator.AllocatePage(1), nullptr);
}

TEST(PageAllocator, ConcurrentRequestsNeverExceedTheLimit)
{
    PageAllocator allocator("Concurrent", kMemDefault);
    constexpr int kThreads = 4;
    // Four threads ask for 8400 pages in all, 208 more than the limit of 8192, so some requests
    // must fail however the threads interleave.
    constexpr int kRequestsPerThread = 2100;
    std::vector<std::vector<void*>> pages(kThreads);
    std::atomic<int> failures{0};

    {
        // The capture encloses the threads' whole lives: it is in place before the first refusal
        // and goes away after the last join.
        LogCapture log;
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
        {
            threads.emplace_back(
                [&, t]
                {
                    for (int i = 0; i < kRequestsPerThread; ++i)
                    {
                        void* page = allocator.AllocatePage(16);
                        // Each thread appends to its own inner vector, so no lock is needed; the
                        // failure count is shared and therefore atomic.
                        if (page)
                            pages[t].push_back(page);
                        else
                            failures.fetch_add(1);
                    }
                });
        }
        for (std::thread& thread : threads)
            thread.join();
    }

    std::set<void*> distinct;
    for (const auto& list : pages)
        distinct.insert(list.begin(), list.end());
    // The exact split between threads is open, but the sum is not: a page handed out twice would
    // lower the distinct count, a lost or surplus one the failures.
    EXPECT_EQ(distinct.size(), PageAllocator::kMaxPages);
    EXPECT_EQ(failures.load(), kThreads * kRequestsPerThread - static_cast<int>(PageAllocator::kMaxPages));
    EXPECT_EQ(allocator.GetPageCount(), PageAllocator::kMaxPages);
}

// ---- PagedBuffer ------------------------------------------------------------

TEST(PagedBuffer, AllocatesAlignedBytesFromTheCurrentPage)
{
    PageAllocator allocator("Paged", kMemDefault);
    PagedBuffer buffer(allocator);
    uint8_t* a = static_cast<uint8_t*>(buffer.Allocate(10));
    uint8_t* b = static_cast<uint8_t*>(buffer.Allocate(10));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, buffer.GetCurrentPage());
    // The second request starts at offset 16, the next aligned place after 10 bytes, and ends at
    // 26. The end is not rounded up until another request needs it.
    EXPECT_EQ(b, a + 16);
    EXPECT_EQ(buffer.GetUsedBytes(), 26u);
    EXPECT_EQ(buffer.GetCapacity(), PagedBuffer::kDefaultPageSize);
    EXPECT_EQ(allocator.GetPageCount(), 1u);
}

TEST(PagedBuffer, StartsNewPagesAndKeepsEarlierPointersValid)
{
    PageAllocator allocator("Paged", kMemDefault);
    PagedBuffer buffer(allocator);
    buffer.StartNewPage(PagedBuffer::kDefaultPageSize);
    EXPECT_EQ(buffer.GetCapacity(), PagedBuffer::kDefaultPageSize);
    EXPECT_EQ(buffer.GetUsedBytes(), 0u);

    std::vector<uint32_t*> records;
    for (uint32_t i = 0; i < 5000; ++i)
    {
        uint32_t* record = static_cast<uint32_t*>(buffer.Allocate(4 * sizeof(uint32_t)));
        ASSERT_NE(record, nullptr);
        // Marks the first and last word of the record, so that an overlap with either neighbour is
        // noticed.
        record[0] = record[3] = i;
        records.push_back(record);
    }
    // 2,048 records of 16 bytes fill one 32 KB page.
    EXPECT_EQ(allocator.GetPageCount(), 3u);
    EXPECT_NE(reinterpret_cast<uint8_t*>(records[2048]), reinterpret_cast<uint8_t*>(records[2047]) + 16);
    for (uint32_t i = 0; i < records.size(); ++i)
        ASSERT_TRUE(records[i][0] == i && records[i][3] == i) << "record " << i;
}

TEST(PagedBuffer, LargeRequestGetsAPageOfItsSize)
{
    PageAllocator allocator("Paged", kMemDefault);
    PagedBuffer buffer(allocator);
    ASSERT_NE(buffer.Allocate(100), nullptr);
    // More than the default page holds, so the buffer leaves the half-used page and takes one of
    // exactly 40000 bytes, which is full at once.
    uint8_t* large = static_cast<uint8_t*>(buffer.Allocate(40000));
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(large, buffer.GetCurrentPage());
    EXPECT_EQ(buffer.GetCapacity(), 40000u);
    EXPECT_EQ(buffer.GetUsedBytes(), 40000u);
    memset(large, 1, 40000);
}

TEST(PagedBuffer, FailsCleanlyWithoutPages)
{
    PageAllocator allocator("Exhausted", kMemDefault);
    PagedBuffer buffer(allocator);
    // A request this large is turned down before a page is taken, as the page count of 0 shows.
    EXPECT_EQ(buffer.Allocate(static_cast<size_t>(UINT32_MAX)), nullptr);
    EXPECT_EQ(allocator.GetPageCount(), 0u);

    // Uses up the limit directly at the allocator, so that the buffer finds no page for even 8
    // bytes. It then stays without a page: null pointer, capacity 0.
    for (uint32_t i = 0; i < PageAllocator::kMaxPages; ++i)
        allocator.AllocatePage(1);
    void* result = reinterpret_cast<void*>(1);
    {
        LogCapture log;
        result = buffer.Allocate(8);
    }
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(buffer.GetCurrentPage(), nullptr);
    EXPECT_EQ(buffer.GetCapacity(), 0u);
}

// ---- ChunkedLinearAllocator -------------------------------------------------

TEST(ChunkedLinearAllocator, RoundsSizesUpToEightBytes)
{
    ChunkedLinearAllocator allocator(kMemDefault);
    uint8_t* a = static_cast<uint8_t*>(allocator.Allocate(1));
    uint8_t* b = static_cast<uint8_t*>(allocator.Allocate(1));
    uint8_t* c = static_cast<uint8_t*>(allocator.Allocate(9));
    uint8_t* d = static_cast<uint8_t*>(allocator.Allocate(0));
    uint8_t* e = static_cast<uint8_t*>(allocator.Allocate(8));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Address(a) % 8, 0u);
    // The offsets are 0, 8, 16, 32 and 40: 9 bytes take 16, and a request of 0 still takes 8, so
    // its address is not shared with the next one.
    EXPECT_EQ(b, a + 8);
    EXPECT_EQ(c, b + 8);
    EXPECT_EQ(d, c + 16);
    EXPECT_EQ(e, d + 8);
}

TEST(ChunkedLinearAllocator, ChainsNewBlocksAndKeepsEarlierData)
{
    ChunkedLinearAllocator allocator(kMemDefault);
    std::vector<uint64_t*> values;
    // 32 KB divided by 8 bytes gives 4096 values; the loop makes one more to force a second block.
    const size_t perBlock = ChunkedLinearAllocator::kMinBlockSize / sizeof(uint64_t);
    for (size_t i = 0; i < perBlock + 1; ++i)
    {
        uint64_t* value = static_cast<uint64_t*>(allocator.Allocate(sizeof(uint64_t)));
        ASSERT_NE(value, nullptr);
        *value = i;
        values.push_back(value);
    }
    // The first block holds exactly 32 KB; the next value starts a new block.
    EXPECT_EQ(values[perBlock - 1], values[0] + perBlock - 1);
    EXPECT_NE(values[perBlock], values[perBlock - 1] + 1);

    // Larger than the minimum block, so it needs a block of its own size. Earlier values are read
    // back afterwards, because growing must not move or overwrite them.
    uint8_t* large = static_cast<uint8_t*>(allocator.Allocate(100000));
    ASSERT_NE(large, nullptr);
    memset(large, 0xCD, 100000);
    for (size_t i = 0; i < values.size(); ++i)
        ASSERT_EQ(*values[i], i);
    // Rounding SIZE_MAX up to a multiple of 8 in size_t would wrap to 0, so this must be refused
    // rather than treated as an empty request.
    EXPECT_EQ(allocator.Allocate(SIZE_MAX), nullptr);
}

// ---- RingBufferAllocator ----------------------------------------------------

TEST(RingBufferAllocator, CapacityIsRoundedUpToFourBytes)
{
    const std::pair<size_t, size_t> cases[] = {{0, 0}, {1, 4}, {10, 12}, {12, 12}, {1021, 1024}};
    for (const auto& [asked, expected] : cases)
    {
        RingBufferAllocator ring(kMemDefault, asked);
        EXPECT_EQ(ring.GetCapacity(), expected) << asked;
        EXPECT_TRUE(ring.IsEmpty());
    }
    RingBufferAllocator none(kMemDefault, 0);
    // A ring without capacity has no room even for the header of an empty allocation.
    EXPECT_EQ(none.Allocate(0), nullptr);
}

TEST(RingBufferAllocator, EachAllocationTakesItsRoundedSizePlusAHeader)
{
    // On an empty 64-byte ring: does the allocation fit?
    const std::pair<size_t, bool> cases[] = {{0, true}, {53, true}, {56, true}, {57, false}, {SIZE_MAX, false}};
    for (const auto& [size, fits] : cases)
    {
        RingBufferAllocator ring(kMemDefault, 64);
        void* p = ring.Allocate(size);
        EXPECT_EQ(p != nullptr, fits) << size;
        if (p)
        {
            EXPECT_EQ(Address(p) % 4, 0u);
        }
    }

    RingBufferAllocator ring(kMemDefault, 64);
    ASSERT_NE(ring.Allocate(53), nullptr);
    // The ring is full, and even an empty allocation needs space for its header.
    EXPECT_EQ(ring.Allocate(0), nullptr);
}

TEST(RingBufferAllocator, SpaceReturnsOnlyWhenOlderAllocationsAreFreeAndWrapsAround)
{
    // Three allocations of 12 bytes each in a 48-byte ring leave 12 bytes at the end.
    RingBufferAllocator ring(kMemDefault, 48);
    uint8_t* a = static_cast<uint8_t*>(ring.Allocate(4));
    uint8_t* b = static_cast<uint8_t*>(ring.Allocate(4));
    uint8_t* c = static_cast<uint8_t*>(ring.Allocate(4));
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(b, a + 12);
    EXPECT_EQ(c, b + 12);

    ring.Free(b);
    // The request needs 16 bytes with its header. The end has 12, and the space of b cannot be
    // reclaimed while the older a is live.
    EXPECT_EQ(ring.Allocate(8), nullptr) << "b's space must wait for a";

    ring.Free(a);
    // Freeing a releases b with it, so bytes 0 to 24 are open. d takes the first 16 of them and
    // leaves 8 in front of c.
    uint8_t* d = static_cast<uint8_t*>(ring.Allocate(8));
    EXPECT_EQ(d, a) << "wraps to the start";
    memset(d, 0xEE, 8);
    // The request needs 12 bytes. The 12 at the end were passed over when d wrapped and cannot be
    // used while c is live.
    EXPECT_EQ(ring.Allocate(4), nullptr) << "only 8 bytes lie between d and c";

    ring.Free(c);
    // With c gone d is the oldest, and the space from offset 16 to the end is open: 20 bytes and a
    // header take 28 of those 32.
    uint8_t* e = static_cast<uint8_t*>(ring.Allocate(20));
    EXPECT_EQ(e, d + 16) << "after c the ring unwraps";

    // e is newer than d, so freeing it first leaves the ring occupied until d goes too.
    ring.Free(e);
    EXPECT_FALSE(ring.IsEmpty());
    ring.Free(d);
    EXPECT_TRUE(ring.IsEmpty());
    // 40 bytes and the header make 48, the whole ring, which fits only from offset 0.
    EXPECT_EQ(ring.Allocate(40), a) << "an empty ring starts again at the beginning";
}

TEST(RingBufferAllocator, IgnoresNullForeignAndRepeatedFrees)
{
    RingBufferAllocator ring(kMemDefault, 64);
    void* a = ring.Allocate(4);
    void* b = ring.Allocate(4);
    int foreign = 0;
    ring.Free(nullptr);
    ring.Free(&foreign);
    ring.Free(a);
    // The second free of a must change nothing: b is still live, and the ring may report empty
    // only once b is freed.
    ring.Free(a);
    EXPECT_FALSE(ring.IsEmpty());
    ring.Free(b);
    EXPECT_TRUE(ring.IsEmpty());
}

} // namespace
