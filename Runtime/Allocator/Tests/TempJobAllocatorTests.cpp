/*
 * Drives kMemTempJobAlloc from one and from many threads and steps its frames by hand with
 * FrameMaintenance. Blocks share chunks, and a chunk counts as used until it is both retired and
 * empty, so tests commonly free everything, run one more maintenance and expect a used chunk count
 * of 0. That count covers the whole allocator, so a block left behind by one test would make later
 * ones fail. Patterns written into the blocks reveal overlap or early reuse.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/ThreadsafeLinearAllocator.h"
#include "Runtime/Allocator/Tests/LabelTotals.h"

// The reporting test compares the whole captured output with this text plus a newline, so it has
// to match the message character for character.
static constexpr const char* kAgeMessage =
    "Internal: JobTempAlloc has allocations that are more than 4 frames old - this is not allowed and likely a leak";

// Counts matches by searching again one character after each hit, so overlapping matches count
// too: "aa" occurs twice in "aaa".
static int Occurrences(const std::string& text, const std::string& what)
{
    int count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

TEST(TempJobAlloc, BlocksMayBeFreedOnAnotherThread)
{
    const int64_t before = AllocationCount(kMemTempJobAlloc);
    std::vector<void*> blocks;
    for (int i = 0; i < 100; ++i)
    {
        void* block = AllocateMemory(100 + i, 16, kMemTempJobAlloc, kAllocateOptionNone, __FILE__, __LINE__);
        // Sizes run from 100 to 199 and the fill value is the index, at most 99, so it fits a
        // byte. The other thread checks the last byte, index 99 + i, before it frees the block.
        memset(block, i, 100 + i);
        blocks.push_back(block);
    }
    EXPECT_EQ(AllocationCount(kMemTempJobAlloc), before + 100);

    std::thread other(
        [&blocks]
        {
            for (int i = 0; i < 100; ++i)
            {
                EXPECT_EQ(static_cast<unsigned char*>(blocks[i])[99 + i], i);
                FreeMemory(blocks[i], kMemTempJobAlloc);
            }
        });
    other.join();
    EXPECT_EQ(AllocationCount(kMemTempJobAlloc), before);

    // Once retired, the emptied chunk goes back.
    GetMemoryManager().FrameMaintenance(false);
    // Freeing the last block only rewinds a chunk that is still open. The maintenance call retires
    // it, and only then does its slot stop counting as used.
    EXPECT_EQ(GetMemoryManager().GetTempJobAllocator().GetUsedChunkCount(), 0u);
}

TEST(TempJobAlloc, BlocksOlderThanFourFramesAreReportedOnce)
{
    void* block = AllocateMemory(64, 16, kMemTempJobAlloc, kAllocateOptionNone, __FILE__, __LINE__);

    testing::internal::CaptureStderr();
    // The block's chunk reaches ages 1 to 4 in these calls. The limit is inclusive, so nothing may
    // be printed yet.
    for (int frame = 0; frame < 4; ++frame)
        GetMemoryManager().FrameMaintenance(false);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    testing::internal::CaptureStderr();
    // The fifth call takes the age past 4 and prints the message. The sixth finds the chunk
    // already marked as reported and stays silent, so the text appears once.
    GetMemoryManager().FrameMaintenance(false);
    GetMemoryManager().FrameMaintenance(false);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(kAgeMessage) + "\n");

    FreeMemory(block, kMemTempJobAlloc);
    GetMemoryManager().FrameMaintenance(false);
    EXPECT_EQ(GetMemoryManager().GetTempJobAllocator().GetUsedChunkCount(), 0u);
}

// In each round block lives through three maintenance calls and older through four, the highest
// age that is still accepted. Twelve rounds reuse slots over 48 frames, which would expose a frame
// number or a reported mark left over from an earlier use.
TEST(TempJobAlloc, BlocksFreedWithinFourFramesAreNotReported)
{
    testing::internal::CaptureStderr();
    for (int frame = 0; frame < 12; ++frame)
    {
        void* block = AllocateMemory(64, 16, kMemTempJobAlloc, kAllocateOptionNone, __FILE__, __LINE__);
        void* older = AllocateMemory(64, 16, kMemTempJobAlloc, kAllocateOptionNone, __FILE__, __LINE__);
        GetMemoryManager().FrameMaintenance(false);
        GetMemoryManager().FrameMaintenance(false);
        GetMemoryManager().FrameMaintenance(false);
        FreeMemory(block, kMemTempJobAlloc);
        GetMemoryManager().FrameMaintenance(false);
        FreeMemory(older, kMemTempJobAlloc);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(TempJobAlloc, AgeMessageGoesToTheLogOnceTheManagerIsSetUp)
{
    // Before Initialize the message goes to stderr, as the reporting test shows. After it the
    // message must appear on stdout and no longer on stderr.
    GetMemoryManager().Initialize();
    void* block = AllocateMemory(64, 16, kMemTempJobAlloc, kAllocateOptionNone, __FILE__, __LINE__);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // Five calls are the fewest that carry the block past the age limit.
    for (int frame = 0; frame < 5; ++frame)
        GetMemoryManager().FrameMaintenance(false);
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string out = testing::internal::GetCapturedStdout();
    FreeMemory(block, kMemTempJobAlloc);
    GetMemoryManager().FrameMaintenance(true);
    GetMemoryManager().ReleaseAllocators();

    // Occurrences are counted instead of comparing the whole output, so other log lines or a
    // prefix do not matter.
    EXPECT_EQ(Occurrences(out, kAgeMessage), 1);
    EXPECT_EQ(Occurrences(err, kAgeMessage), 0);
}

TEST(TempJobAlloc, LargeAndWidelyAlignedBlocks)
{
    const int64_t before = AllocationCount(kMemTempJobAlloc);
    void* large = AllocateMemory(3 * 1024 * 1024, 16, kMemTempJobAlloc, kAllocateOptionNone, __FILE__, __LINE__);
    // An alignment of 8192 is wider than that of a chunk buffer, so this block gets a buffer of
    // its own. The 4096 of page is the widest a shared chunk can still serve.
    void* wide = AllocateMemory(100, 8192, kMemTempJobAlloc, kAllocateOptionNone, __FILE__, __LINE__);
    void* page = AllocateMemory(100, 4096, kMemTempJobAlloc, kAllocateOptionNone, __FILE__, __LINE__);
    memset(large, 1, 3 * 1024 * 1024);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(wide) % 8192, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(page) % 4096, 0u);
    EXPECT_EQ(AllocationCount(kMemTempJobAlloc), before + 3);
    FreeMemory(large, kMemTempJobAlloc);
    FreeMemory(wide, kMemTempJobAlloc);
    FreeMemory(page, kMemTempJobAlloc);
    EXPECT_EQ(AllocationCount(kMemTempJobAlloc), before);
}

TEST(TempJobAlloc, ManyThreadsShareChunksWithoutOverlap)
{
    constexpr int kThreads = 8;
    constexpr int kBlocks = 5000;
    // The outer vector gets its full size up front and a thread appends only to its own entry, so
    // the threads need no lock.
    std::vector<std::vector<void*>> blocks(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&blocks, t]
            {
                for (int i = 0; i < kBlocks; ++i)
                {
                    // Sizes range from 16 to 315 and are computed again from i when checking, so
                    // they need not be stored.
                    const size_t size = 16 + (i * 13) % 300;
                    unsigned char* block =
                        static_cast<unsigned char*>(AllocateMemory(size, 16, kMemTempJobAlloc, kAllocateOptionNone, __FILE__, __LINE__));
                    // The highest value is 7 * 31 + 6 = 223, so no two threads share a fill value
                    // and an overlap between threads changes a checked byte.
                    memset(block, t * 31 + i % 7, size);
                    blocks[t].push_back(block);
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    // The joined thread objects are dropped so that the second round and its join loop deal with
    // new threads only.
    threads.clear();

    // Each thread frees another thread's blocks after checking them.
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&blocks, t]
            {
                // Thread 0 takes the blocks of thread 1, and thread 7 wraps round to those of
                // thread 0, so no block is freed by the thread that allocated it.
                const int owner = (t + 1) % kThreads;
                for (int i = 0; i < kBlocks; ++i)
                {
                    const size_t size = 16 + (i * 13) % 300;
                    const unsigned char* block = static_cast<unsigned char*>(blocks[owner][i]);
                    for (size_t b = 0; b < size; ++b)
                        ASSERT_EQ(block[b], static_cast<unsigned char>(owner * 31 + i % 7));
                    FreeMemory(blocks[owner][i], kMemTempJobAlloc);
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();

    GetMemoryManager().FrameMaintenance(false);
    EXPECT_EQ(GetMemoryManager().GetTempJobAllocator().GetUsedChunkCount(), 0u);
}

TEST(TempJobAlloc, AnEmptiedChunkIsCarvedAgainFromItsStart)
{
    // Retires any chunk this thread still has open, so the blocks below begin in a freshly taken
    // one and first sits at its start.
    GetMemoryManager().FrameMaintenance(false);
    void* first = AllocateMemory(1000, 16, kMemTempJobAlloc, kAllocateOptionNone, __FILE__, __LINE__);
    void* second = AllocateMemory(1000, 16, kMemTempJobAlloc, kAllocateOptionNone, __FILE__, __LINE__);
    FreeMemory(first, kMemTempJobAlloc);
    // One block still live: nothing is reused yet.
    void* third = AllocateMemory(1000, 16, kMemTempJobAlloc, kAllocateOptionNone, __FILE__, __LINE__);
    // second is still live, so the carve position may not go back, although the space of first is
    // free.
    EXPECT_NE(third, first);
    FreeMemory(second, kMemTempJobAlloc);
    FreeMemory(third, kMemTempJobAlloc);
    // With all three freed the live count reached zero, the chunk was rewound, and an equal
    // request gets the address of first again.
    EXPECT_EQ(AllocateMemory(1000, 16, kMemTempJobAlloc, kAllocateOptionNone, __FILE__, __LINE__), first);
    FreeMemory(first, kMemTempJobAlloc);
    GetMemoryManager().FrameMaintenance(false);
    EXPECT_EQ(GetMemoryManager().GetTempJobAllocator().GetUsedChunkCount(), 0u);
}

TEST(TempJobAlloc, FreesOnOtherThreadsWhileTheOwnerAllocates)
{
    constexpr int kPairs = 4;
    constexpr int kBlocks = 20000;
    const int64_t before = AllocationCount(kMemTempJobAlloc);
    // Hands blocks from one allocating thread to one freeing thread. mutex guards items and done,
    // and done is set after the last push.
    struct Queue
    {
        std::mutex mutex;
        std::vector<std::pair<unsigned char*, int>> items;
        bool done = false;
    };
    // Built at full size because a Queue holds a mutex and cannot be moved. The threads keep
    // references into this vector, so it must not grow while they run.
    std::vector<Queue> queues(kPairs);
    std::vector<std::thread> threads;
    for (int p = 0; p < kPairs; ++p)
    {
        threads.emplace_back(
            [&queue = queues[p], p]
            {
                for (int i = 0; i < kBlocks; ++i)
                {
                    const int size = 16 + (i * 7) % 200;
                    unsigned char* block =
                        static_cast<unsigned char*>(AllocateMemory(size, 16, kMemTempJobAlloc, kAllocateOptionNone, __FILE__, __LINE__));
                    // The value depends on the pair and the index, so the freeing thread can
                    // recompute it from the i that travels with the pointer.
                    memset(block, (p * 13 + i) & 0xFF, size);
                    std::lock_guard<std::mutex> lock(queue.mutex);
                    queue.items.emplace_back(block, i);
                }
                std::lock_guard<std::mutex> lock(queue.mutex);
                queue.done = true;
            });
        threads.emplace_back(
            [&queue = queues[p], p]
            {
                for (;;)
                {
                    std::vector<std::pair<unsigned char*, int>> taken;
                    bool done;
                    {
                        std::lock_guard<std::mutex> lock(queue.mutex);
                        // Swapping takes the whole batch in one step. Checking and freeing then
                        // happen outside the lock, so frees really run against the other thread's
                        // allocations.
                        taken.swap(queue.items);
                        done = queue.done;
                    }
                    for (const auto& [block, i] : taken)
                    {
                        const int size = 16 + (i * 7) % 200;
                        for (int b = 0; b < size; ++b)
                            ASSERT_EQ(block[b], static_cast<unsigned char>((p * 13 + i) & 0xFF));
                        FreeMemory(block, kMemTempJobAlloc);
                    }
                    // done was read under the same lock as the swap, so done with an empty batch
                    // means nothing more can arrive. If the final batch was not empty, one more
                    // round finds it empty and returns.
                    if (done && taken.empty())
                        return;
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(AllocationCount(kMemTempJobAlloc), before);
    GetMemoryManager().FrameMaintenance(false);
    EXPECT_EQ(GetMemoryManager().GetTempJobAllocator().GetUsedChunkCount(), 0u);
}
