/*
 * Checks StackAllocator directly on small buffers and then, through AllocateMemory and FreeMemory
 * with kMemTempAlloc, the per-thread allocator that MemoryManager hands out. The thread tests
 * mostly run inside OnNewThread, because the allocator belongs to the thread and a fresh thread
 * starts without one. Totals of the built-in labels are shared by the whole process, so tests that
 * read them take a baseline first and compare against it. An ASSERT inside a thread body leaves
 * only that body, not the test around it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/StackAllocator.h"
#include "Runtime/Allocator/Tests/LabelTotals.h"

// Runs body on a fresh thread and waits for it.
template <class F> static void OnNewThread(F body)
{
    std::thread thread(body);
    // Joining before returning lets body capture the caller's locals by reference, and lets the
    // caller look at what is left after the thread has ended.
    thread.join();
}

TEST(StackAllocator, NestedBlocksComeBackInOrder)
{
    // The three blocks use different sizes and alignments, so padding has to be undone along with
    // the blocks. The 64-byte alignment of b may put a gap between it and a.
    StackAllocator stack(4096, kMemDefault, "Nested");
    void* a = stack.Allocate(100, 16, kMemTempAlloc);
    const size_t afterA = stack.GetUsedBytes();
    void* b = stack.Allocate(200, 64, kMemTempAlloc);
    void* c = stack.Allocate(1, 16, kMemTempAlloc);
    ASSERT_TRUE(a && b && c);
    EXPECT_TRUE(stack.Contains(a) && stack.Contains(b) && stack.Contains(c));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 64, 0u);
    EXPECT_LT(static_cast<char*>(a), static_cast<char*>(b));
    EXPECT_LT(static_cast<char*>(b), static_cast<char*>(c));

    stack.Deallocate(c);
    stack.Deallocate(b);
    // Equality with the figure taken right after a shows that the headers and the alignment gap in
    // front of b went back too, not just the 201 requested bytes.
    EXPECT_EQ(stack.GetUsedBytes(), afterA);
    // The freed space is handed out again.
    EXPECT_EQ(stack.Allocate(200, 64, kMemTempAlloc), b);
    stack.Deallocate(b);
    stack.Deallocate(a);
    EXPECT_EQ(stack.GetUsedBytes(), 0u);
    EXPECT_TRUE(stack.IsEmpty());
}

TEST(StackAllocator, OutOfOrderFreeWaitsForTheBlocksAbove)
{
    // Freeing a block that has another above it cannot lower the top. The space of a stays counted
    // until b goes, and that one free then takes the total from used straight to 0.
    StackAllocator stack(4096, kMemDefault, "OutOfOrder");
    void* a = stack.Allocate(100, 16, kMemTempAlloc);
    void* b = stack.Allocate(100, 16, kMemTempAlloc);
    const size_t used = stack.GetUsedBytes();
    stack.Deallocate(a);
    EXPECT_EQ(stack.GetUsedBytes(), used);
    EXPECT_FALSE(stack.IsEmpty());
    stack.Deallocate(b);
    EXPECT_EQ(stack.GetUsedBytes(), 0u);
    EXPECT_TRUE(stack.IsEmpty());
}

TEST(StackAllocator, FullBufferAnswersNull)
{
    StackAllocator stack(1024, kMemDefault, "Full");
    // A request as large as the buffer fails because the block's header needs room as well.
    EXPECT_EQ(stack.Allocate(1024, 16, kMemTempAlloc), nullptr);
    // With 16 bytes left for the header, 1008 bytes fill the buffer exactly: 1008 + 16 = 1024.
    // After that even a single byte is refused, until a is freed.
    void* a = stack.Allocate(1024 - 16, 16, kMemTempAlloc);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(stack.GetUsedBytes(), 1024u);
    EXPECT_EQ(stack.Allocate(1, 16, kMemTempAlloc), nullptr);
    stack.Deallocate(a);
    EXPECT_NE(stack.Allocate(1, 16, kMemTempAlloc), nullptr);
}

TEST(StackAllocator, ReallocateGrowsTheTopBlockInPlaceOnly)
{
    StackAllocator stack(4096, kMemDefault, "Grow");
    void* a = stack.Allocate(100, 16, kMemTempAlloc);
    void* b = stack.Allocate(100, 16, kMemTempAlloc);
    // Nothing lies above b, so it can grow where it is. For a the same growth would run into b, so
    // the answer is null and a stays valid, as the shrink to 50 on the next line relies on.
    EXPECT_EQ(stack.Reallocate(b, 1000, 16), b);
    EXPECT_EQ(stack.Reallocate(a, 1000, 16), nullptr);
    EXPECT_EQ(stack.Reallocate(a, 50, 16), a);
    // Being on top is not enough: 5000 bytes exceed the whole 4096-byte buffer. The refused call
    // leaves b as it was, and it is still freed normally below.
    EXPECT_EQ(stack.Reallocate(b, 5000, 16), nullptr);
    stack.Deallocate(b);
    stack.Deallocate(a);
    EXPECT_TRUE(stack.IsEmpty());
}

// Totals filled by the ReleaseAll callback below. The lambda captures nothing, so it can reach
// only variables with static storage such as these, and the test resets them before the call.
static int g_ReleasedBlocks;
static size_t g_ReleasedBytes;

TEST(StackAllocator, ReleaseAllReportsTheBlocksStillLive)
{
    StackAllocator stack(4096, kMemDefault, "A name longer than the thirty-one bytes kept");
    // The name is cut to 31 characters, which ends this one after the o of "one".
    EXPECT_STREQ(stack.GetName(), "A name longer than the thirty-o");
    void* a = stack.Allocate(10, 16, kMemTempAlloc);
    stack.Allocate(20, 16, kMemTempAlloc);
    stack.Allocate(30, 16, kMemTempAlloc);
    // The lowest block is freed while two others lie on it, so its space is still held when
    // ReleaseAll runs. The callback must skip it: 2 blocks and 20 + 30 = 50 bytes, not 3 blocks
    // and 60.
    stack.Deallocate(a);
    g_ReleasedBlocks = 0;
    g_ReleasedBytes = 0;
    stack.ReleaseAll(
        [](const AllocationHeader& header)
        {
            ++g_ReleasedBlocks;
            g_ReleasedBytes += header.GetSize();
        });
    EXPECT_EQ(g_ReleasedBlocks, 2);
    EXPECT_EQ(g_ReleasedBytes, 50u);
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_EQ(stack.GetUsedBytes(), 0u);
}

TEST(StackAllocator, BufferIsAccountedUnderItsLabel)
{
    const MemLabelId label = CreateMemLabel("StackBuffer");
    {
        // The inner scope ends the allocator's life before the last check, so its destructor must
        // have returned the buffer by then. The label is created for this test, which is why plain
        // 8192 and 0 can be expected without a baseline.
        StackAllocator stack(8192, label, "Accounted");
        EXPECT_EQ(AllocatedBytes(label), 8192);
    }
    EXPECT_EQ(AllocatedBytes(label), 0);
}

TEST(TempAlloc, ThreadSizesAreTheEngineDefaults)
{
    // The sizes are written out as numbers here. Other tests compare against the constants
    // themselves and would still pass if one of them changed.
    EXPECT_EQ(kTempAllocatorSizeMainThread, 1024u * 1024u);
    EXPECT_EQ(kTempAllocatorSizeDefault, 64u * 1024u);
    EXPECT_EQ(kTempAllocatorSizeJobWorker, 256u * 1024u);
    EXPECT_EQ(kTempAllocatorSizeBackgroundJobWorker, 32u * 1024u);
}

TEST(TempAlloc, AThreadThatNeverSetsUpGetsTheDefaultAllocator)
{
    OnNewThread(
        []
        {
            // Asking for the allocator does not create it. The first kMemTempAlloc request does,
            // with the default size and name.
            EXPECT_EQ(GetMemoryManager().GetThreadTempAllocator(), nullptr);
            void* block = AllocateMemory(100, 16, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__);
            const StackAllocator* stack = GetMemoryManager().GetThreadTempAllocator();
            ASSERT_NE(stack, nullptr);
            EXPECT_TRUE(stack->Contains(block));
            EXPECT_EQ(stack->GetBufferSize(), kTempAllocatorSizeDefault);
            EXPECT_STREQ(stack->GetName(), "ALLOC_TEMP_THREAD");
            FreeMemory(block, kMemTempAlloc);
        });
}

TEST(TempAlloc, ThreadInitializeSetsSizeAndName)
{
    OnNewThread(
        []
        {
            // Explicit setup has to come before the first temp allocation to decide the size,
            // since that allocation would otherwise bring in the default allocator.
            ASSERT_TRUE(GetMemoryManager().ThreadInitialize(kTempAllocatorSizeJobWorker, kAllocatorNameTempJob));
            const StackAllocator* stack = GetMemoryManager().GetThreadTempAllocator();
            EXPECT_EQ(stack->GetBufferSize(), kTempAllocatorSizeJobWorker);
            EXPECT_STREQ(GetMemoryManager().GetAllocatorName(kMemTempAlloc), "ALLOC_TEMP_JOB");

            // A thread with live blocks keeps its allocator.
            void* block = AllocateMemory(10, 16, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__);
            // The refusal must leave everything as it was, because block still lies in the old
            // buffer. Once block is freed, the same call with other values succeeds.
            EXPECT_FALSE(GetMemoryManager().ThreadInitialize(4096, "Other"));
            EXPECT_EQ(GetMemoryManager().GetThreadTempAllocator(), stack);
            FreeMemory(block, kMemTempAlloc);
            EXPECT_TRUE(GetMemoryManager().ThreadInitialize(kTempAllocatorSizeBackgroundJobWorker, kAllocatorNameTempBackgroundJob));
            // The allocator is fetched again instead of read through stack, which was obtained
            // before the replacement.
            EXPECT_EQ(GetMemoryManager().GetThreadTempAllocator()->GetBufferSize(), kTempAllocatorSizeBackgroundJobWorker);
            EXPECT_STREQ(GetMemoryManager().GetAllocatorName(kMemTempAlloc), "ALLOC_TEMP_BACKGROUND_JOB");
        });
}

TEST(TempAlloc, NestedBlocksOnTheThreadAllocator)
{
    OnNewThread(
        []
        {
            GetMemoryManager().ThreadInitialize(8192, "Nested");
            const StackAllocator* stack = GetMemoryManager().GetThreadTempAllocator();
            const int64_t before = AllocatedBytes(kMemTempAlloc);
            void* outer = AllocateMemory(1000, 16, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__);
            void* inner = AllocateMemory(2000, 16, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__);
            EXPECT_TRUE(stack->Contains(outer) && stack->Contains(inner));
            // Labels count requested bytes, so the total rises by exactly 1000 + 2000, without
            // headers or padding.
            EXPECT_EQ(AllocatedBytes(kMemTempAlloc), before + 3000);
            FreeMemory(inner, kMemTempAlloc);
            void* again = AllocateMemory(500, 16, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__);
            // Freeing inner lowered the top to the end of outer, so a smaller block with the same
            // alignment lands on the same address.
            EXPECT_EQ(again, inner);
            FreeMemory(again, kMemTempAlloc);
            FreeMemory(outer, kMemTempAlloc);
            EXPECT_TRUE(stack->IsEmpty());
            EXPECT_EQ(AllocatedBytes(kMemTempAlloc), before);
        });
}

TEST(TempAlloc, AFullAllocatorSendsTheRequestToTempOverflow)
{
    OnNewThread(
        []
        {
            GetMemoryManager().ThreadInitialize(4096, "Small");
            const StackAllocator* stack = GetMemoryManager().GetThreadTempAllocator();
            const int64_t tempBefore = AllocatedBytes(kMemTempAlloc);
            const int64_t overflowBefore = AllocatedBytes(kMemTempOverflow);
            const int64_t overflowCountBefore = AllocationCount(kMemTempOverflow);

            // Two blocks of 3000 bytes cannot share 4096, so the first takes the stack and the
            // second has to go elsewhere.
            void* fits = AllocateMemory(3000, 16, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__);
            void* overflows = AllocateMemory(3000, 16, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__);
            EXPECT_TRUE(stack->Contains(fits));
            EXPECT_FALSE(stack->Contains(overflows));
            // Writing the full length shows that the overflow block is real memory of the
            // requested size.
            memset(overflows, 1, 3000);
            // The overflow block is charged to kMemTempOverflow alone. The label it was requested
            // with grows by the first block only.
            EXPECT_EQ(AllocatedBytes(kMemTempAlloc), tempBefore + 3000);
            EXPECT_EQ(AllocatedBytes(kMemTempOverflow), overflowBefore + 3000);
            EXPECT_EQ(AllocationCount(kMemTempOverflow), overflowCountBefore + 1);

            // Freed under the label it was asked for; it goes back to the heap.
            FreeMemory(overflows, kMemTempAlloc);
            // By now both frees were made with kMemTempAlloc, so the overflow totals return to
            // their baseline only if FreeMemory finds out by itself where a block came from.
            FreeMemory(fits, kMemTempAlloc);
            EXPECT_EQ(AllocatedBytes(kMemTempOverflow), overflowBefore);
            EXPECT_EQ(AllocationCount(kMemTempOverflow), overflowCountBefore);
            EXPECT_EQ(AllocatedBytes(kMemTempAlloc), tempBefore);
        });
}

TEST(TempAlloc, ThreadsHaveSeparateAllocators)
{
    constexpr int kThreads = 4;
    const StackAllocator* stacks[kThreads] = {};
    void* blocks[kThreads] = {};
    std::vector<std::thread> threads;
    // ready tells the main thread that the pointers have been stored, and release keeps the
    // workers alive until it has compared them. Without the wait a thread could exit and take its
    // allocator with it while Contains is being called.
    std::atomic<int> ready{0};
    std::atomic<bool> release{false};
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                blocks[t] = AllocateMemory(64, 16, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__);
                memset(blocks[t], t, 64);
                stacks[t] = GetMemoryManager().GetThreadTempAllocator();
                // Raised last, so a main thread that has read 4 also sees the entries written to
                // blocks and stacks.
                ready.fetch_add(1);
                while (!release.load())
                    std::this_thread::yield();
                // The blocks were filled while the other threads were doing the same, so a shared
                // buffer would show up here as a foreign value.
                for (int i = 0; i < 64; ++i)
                    EXPECT_EQ(static_cast<unsigned char*>(blocks[t])[i], t);
                FreeMemory(blocks[t], kMemTempAlloc);
            });
    }
    while (ready.load() != kThreads)
        std::this_thread::yield();
    // All 16 pairs are tried: a block must lie in its own thread's buffer and in none of the other
    // three.
    for (int t = 0; t < kThreads; ++t)
    {
        for (int other = 0; other < kThreads; ++other)
            EXPECT_EQ(stacks[other]->Contains(blocks[t]), other == t);
    }
    release.store(true);
    for (std::thread& thread : threads)
        thread.join();
}

TEST(TempAlloc, ABlockFreedOnAnotherThreadIsReclaimedByItsOwner)
{
    OnNewThread(
        []
        {
            GetMemoryManager().ThreadInitialize(8192, "Owner");
            const StackAllocator* stack = GetMemoryManager().GetThreadTempAllocator();
            const int64_t before = AllocationCount(kMemTempAlloc);
            void* block = AllocateMemory(1000, 16, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__);
            // The inner thread ends before the next line runs, so the owner does not touch its
            // stack at the same time.
            OnNewThread([block] { FreeMemory(block, kMemTempAlloc); });
            // The label count drops at the moment of the foreign free. The stack itself is checked
            // only after ThreadCleanup has run on the owning thread.
            EXPECT_EQ(AllocationCount(kMemTempAlloc), before);
            GetMemoryManager().ThreadCleanup();
            EXPECT_TRUE(stack->IsEmpty());
            EXPECT_EQ(stack->GetUsedBytes(), 0u);
        });
}

TEST(TempAlloc, ABlockOutlivingItsThreadCanStillBeFreed)
{
    const int64_t before = AllocationCount(kMemTempAlloc);
    void* block = nullptr;
    OnNewThread(
        [&block]
        {
            block = AllocateMemory(100, 16, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__);
            memset(block, 7, 100);
        });
    // The thread is gone, yet the block is still counted and readable up to its last byte, index
    // 99. Its memory must therefore outlast the thread until the block is freed here.
    EXPECT_EQ(static_cast<unsigned char*>(block)[99], 7);
    EXPECT_EQ(AllocationCount(kMemTempAlloc), before + 1);
    FreeMemory(block, kMemTempAlloc);
    EXPECT_EQ(AllocationCount(kMemTempAlloc), before);
}

TEST(TempAlloc, ThreadExitReleasesTheAllocatorBuffer)
{
    // Nothing in this test calls ThreadCleanup, so the end of the thread alone has to bring
    // kMemAllocator back to this baseline. The one block is freed at once, leaving nothing live
    // that could hold the buffer.
    const int64_t before = AllocatedBytes(kMemAllocator);
    OnNewThread(
        []
        {
            GetMemoryManager().ThreadInitialize(100000, "Exit");
            FreeMemory(AllocateMemory(100, 16, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__), kMemTempAlloc);
        });
    EXPECT_EQ(AllocatedBytes(kMemAllocator), before);
}

TEST(TempAlloc, InitializeGivesTheCallingThreadOneMegabyte)
{
    OnNewThread(
        []
        {
            // Initialize acts on the calling thread, so running it on a throwaway thread keeps the
            // test runner's own temp allocator out of it. After ReleaseAllocators the thread is
            // back to having none.
            GetMemoryManager().Initialize();
            EXPECT_EQ(GetMemoryManager().GetThreadTempAllocator()->GetBufferSize(), kTempAllocatorSizeMainThread);
            EXPECT_STREQ(GetMemoryManager().GetAllocatorName(kMemTempAlloc), "ALLOC_TEMP_THREAD");
            GetMemoryManager().ReleaseAllocators();
            EXPECT_EQ(GetMemoryManager().GetThreadTempAllocator(), nullptr);
        });
}
