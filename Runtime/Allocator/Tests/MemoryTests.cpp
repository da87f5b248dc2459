/*
 * Exercises the labelled allocation functions end to end: alignment, failure, reallocation,
 * routing to allocators, corruption reports and the per-label accounts. Most tests follow one
 * pattern: read AllocatedBytes and AllocationCount for a label, allocate and free under it, and
 * expect the accounts to return to where they began. Built-in labels may already carry live
 * blocks, so they are compared with a value read beforehand, while a freshly created label can be
 * compared with absolute numbers. FillPattern and HasPattern show whether contents survive a move
 * or are overwritten by a neighbour. The last two tests spread the work over threads and compare
 * the sums during and after their lives.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/Memory.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/Tests/LabelTotals.h"
#include "Runtime/Utilities/Sanitizers.h"

#if VELTO_ADDRESS_SANITIZER
#include <sanitizer/lsan_interface.h>
#endif

// Byte i gets the low 8 bits of seed + i * 7, so seed 3 gives 3, 10, 17 and so on. Because 7 is
// odd, the sequence repeats only after 256 bytes, which makes data shifted by a smaller distance
// show up.
static void FillPattern(void* block, size_t size, unsigned seed)
{
    unsigned char* bytes = static_cast<unsigned char*>(block);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<unsigned char>(seed + i * 7);
}

// The size may be smaller than the one the block was filled with, since a byte depends on its
// index and the seed alone. The shrinking reallocation below relies on that.
static bool HasPattern(const void* block, size_t size, unsigned seed)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(block);
    for (size_t i = 0; i < size; ++i)
    {
        if (bytes[i] != static_cast<unsigned char>(seed + i * 7))
            return false;
    }
    return true;
}

// One label per allocator the manager routes to.
static std::vector<MemLabelId> LabelsOfEveryAllocator()
{
    // Static, so that repeated calls reuse one run-time label instead of using up a new identifier
    // each time.
    static const MemLabelId custom = CreateMemLabel("MemoryTests");
    return {kMemDefault, kMemTempAlloc, kMemTempJobAlloc, kMemDebug, kMemGfxDevice, kMemBaseObject, kMemNewDelete, custom};
}

TEST(Memory, AlignmentIsAtLeastSixteenAndHonoursLargerRequests)
{
    for (MemLabelId label : LabelsOfEveryAllocator())
    {
        for (size_t alignment : {size_t(0), size_t(1), size_t(8), size_t(16), size_t(64), size_t(4096), size_t(16384)})
        {
            void* block = AllocateMemory(100, alignment, label, kAllocateOptionNone, __FILE__, __LINE__);
            ASSERT_NE(block, nullptr);
            // Requests of 0, 1 and 8 are raised to the minimum of 16; 16 and above must be met as
            // asked.
            const size_t expected = alignment < 16 ? 16 : alignment;
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % expected, 0u) << GetMemLabelName(label) << " " << alignment;
            memset(block, 0xAB, 100);
            FreeMemory(block, label);
        }
    }
}

TEST(Memory, AlignmentThatIsNotAPowerOfTwoIsRoundedUp)
{
    // 48 lies between 32 and 64, and the next power of two is 64. The check is made against 64
    // because a multiple of 48 need not be one.
    void* block = AllocateMemory(10, 48, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 64, 0u);
    FreeMemory(block, kMemDefault);
}

TEST(Memory, SizeZeroIsTakenAsOne)
{
    const MemLabelId label = CreateMemLabel("SizeZero");
    void* a = AllocateMemory(0, 16, label, kAllocateOptionNone, __FILE__, __LINE__);
    void* b = AllocateMemoryNoOptions(0, label, 16, __FILE__, __LINE__);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    // Each of the two empty requests is booked as one byte, so the label shows 2 bytes in 2
    // blocks.
    EXPECT_EQ(AllocatedBytes(label), 2);
    EXPECT_EQ(AllocationCount(label), 2);
    FreeMemory(a, label);
    FreeMemory(b, label);
    EXPECT_EQ(AllocatedBytes(label), 0);
}

TEST(Memory, FailableRequestsThatCannotBeMetAnswerNull)
{
    // 2^50 bytes is a valid number that cannot be served. The other two sit at the top of size_t:
    // adding a header or padding to them would wrap to a small size and wrongly succeed. SIZE_MAX
    // - 15 is already a multiple of 16, so rounding up alone would not expose it.
    const size_t impossible[] = {size_t(1) << 50, SIZE_MAX, SIZE_MAX - 15};
    for (MemLabelId label : LabelsOfEveryAllocator())
    {
        const int64_t bytesBefore = AllocatedBytes(label);
        const int64_t countBefore = AllocationCount(label);
        for (size_t size : impossible)
        {
            EXPECT_EQ(AllocateMemory(size, 16, label, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__), nullptr)
                << GetMemLabelName(label) << " " << size;
        }
        // Here the size is harmless and the alignment of 2^40 is what cannot be met.
        EXPECT_EQ(AllocateMemory(16, size_t(1) << 40, label, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__), nullptr);
        // A refused request must leave no trace in the accounts, or the label would seem to leak
        // from then on.
        EXPECT_EQ(AllocatedBytes(label), bytesBefore);
        EXPECT_EQ(AllocationCount(label), countBefore);
    }
    EXPECT_EQ(VELTO_MALLOC_NULL(kMemDefault, size_t(1) << 50), nullptr);
}

TEST(Memory, FreeingNullIsIgnored)
{
    const int64_t before = AllocationCount(kMemDefault);
    FreeMemory(nullptr, kMemDefault);
    FreeMemoryNoThrow(nullptr, kMemDefault);
    EXPECT_EQ(AllocationCount(kMemDefault), before);
}

TEST(Memory, AccountsGoUpAndBackDownPerLabel)
{
    const MemLabelId label = CreateMemLabel("Accounting");
    const MemLabelId other = CreateMemLabel("AccountingOther");
    void* a = AllocateMemory(100, 16, label, kAllocateOptionNone, __FILE__, __LINE__);
    void* b = AllocateMemory(200, 64, label, kAllocateOptionNone, __FILE__, __LINE__);
    void* c = AllocateMemory(300, 16, other, kAllocateOptionNone, __FILE__, __LINE__);
    // The accounts hold the sizes asked for, 100 + 200, without headers or the padding for the
    // 64-byte alignment. The other label also stands at 300, but with one block instead of two.
    EXPECT_EQ(AllocatedBytes(label), 300);
    EXPECT_EQ(AllocationCount(label), 2);
    EXPECT_EQ(AllocatedBytes(other), 300);
    EXPECT_EQ(AllocationCount(other), 1);

    FreeMemory(a, label);
    EXPECT_EQ(AllocatedBytes(label), 200);
    EXPECT_EQ(AllocationCount(label), 1);
    FreeMemory(b, label);
    FreeMemory(c, other);
    EXPECT_EQ(AllocatedBytes(label), 0);
    EXPECT_EQ(AllocationCount(label), 0);
    EXPECT_EQ(AllocatedBytes(other), 0);
    EXPECT_EQ(AllocationCount(other), 0);
}

TEST(Memory, EachLabelIsServedByItsAllocator)
{
    EXPECT_STREQ(GetMemoryManager().GetAllocatorName(kMemDefault), "ALLOC_DEFAULT");
    EXPECT_STREQ(GetMemoryManager().GetAllocatorName(kMemString), "ALLOC_DEFAULT");
    EXPECT_STREQ(GetMemoryManager().GetAllocatorName(kMemGfxDevice), "ALLOC_GFX");
    EXPECT_STREQ(GetMemoryManager().GetAllocatorName(kMemTexture), "ALLOC_GFX");
    EXPECT_STREQ(GetMemoryManager().GetAllocatorName(kMemBaseObject), "ALLOC_GAMEOBJECT");
    EXPECT_STREQ(GetMemoryManager().GetAllocatorName(kMemDebug), "ALLOC_DEBUG");
    EXPECT_STREQ(GetMemoryManager().GetAllocatorName(kMemTempJobAlloc), "ALLOC_TEMP_JOB");
    EXPECT_STREQ(GetMemoryManager().GetAllocatorName(kMemTempAlloc), "ALLOC_TEMP_THREAD");
    // A label made at run time has no route of its own and lands in the default allocator.
    EXPECT_STREQ(GetMemoryManager().GetAllocatorName(CreateMemLabel("Routing")), "ALLOC_DEFAULT");
}

TEST(Memory, ReallocateKeepsContentsAndAccounts)
{
    for (MemLabelId label : LabelsOfEveryAllocator())
    {
        for (size_t alignment : {size_t(16), size_t(64)})
        {
            const int64_t bytesBefore = AllocatedBytes(label);
            const int64_t countBefore = AllocationCount(label);
            // With a null block the call acts as a plain allocation and is counted as one.
            void* block = ReallocateMemory(nullptr, 40, alignment, label, kAllocateOptionNone, __FILE__, __LINE__);
            ASSERT_NE(block, nullptr);
            FillPattern(block, 40, 3);
            // Something above it, so that a stack-ordered allocator must move it.
            void* above = AllocateMemory(8, 16, label, kAllocateOptionNone, __FILE__, __LINE__);

            block = ReallocateMemory(block, 5000, alignment, label, kAllocateOptionNone, __FILE__, __LINE__);
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignment, 0u);
            EXPECT_TRUE(HasPattern(block, 40, 3)) << GetMemLabelName(label);
            // Refilled with a new seed over the full 5000 bytes, so that the check after shrinking
            // cannot be passed by bytes left from the first fill.
            FillPattern(block, 5000, 9);
            // The old 40 bytes must be gone from the account: what remains is the block at its new
            // size plus the 8 bytes above it. After shrinking it is 30 + 8, still in two blocks.
            EXPECT_EQ(AllocatedBytes(label), bytesBefore + 5000 + 8) << GetMemLabelName(label);

            block = ReallocateMemory(block, 30, alignment, label, kAllocateOptionNone, __FILE__, __LINE__);
            EXPECT_TRUE(HasPattern(block, 30, 9)) << GetMemLabelName(label);
            EXPECT_EQ(AllocatedBytes(label), bytesBefore + 30 + 8);
            EXPECT_EQ(AllocationCount(label), countBefore + 2);

            FreeMemory(above, label);
            FreeMemory(block, label);
            EXPECT_EQ(AllocatedBytes(label), bytesBefore);
            EXPECT_EQ(AllocationCount(label), countBefore);
        }
    }
}

// A freed small block may serve the next request of its size class on the
// same thread, so every block must hold the top of its class, also after a
// reallocation left it at an odd size; sanitizer builds catch a short block.
TEST(Memory, SmallBlocksHoldTheWholeOfTheirSizeClassWhenMadeAgain)
{
    const MemLabelId custom = CreateMemLabel("SmallBlocks");
    for (MemLabelId label : {kMemDefault, custom})
    {
        const int64_t bytesBefore = AllocatedBytes(label);
        const int64_t countBefore = AllocationCount(label);
        for (size_t size = 1; size <= 160; ++size)
        {
            void* block = AllocateMemory(size, 16, label, kAllocateOptionNone, __FILE__, __LINE__);
            FillPattern(block, size, 1);
            // Growing by 3 gives the block a size that often is not a multiple of 16, and for some
            // sizes carries it into the next class: 14 becomes 17, 5 becomes 8 and stays.
            block = ReallocateMemory(block, size + 3, 16, label, kAllocateOptionNone, __FILE__, __LINE__);
            ASSERT_TRUE(HasPattern(block, size, 1));
            FreeMemory(block, label);

            // Rounds the reallocated size up to a multiple of 16, the top of its class. Size 5
            // gives 8 and so 16; size 14 gives 17 and so 32. Filling all of it touches the bytes
            // that a block reused at its odd size would lack.
            const size_t top = (size + 3 + 15) & ~size_t(15);
            void* again = AllocateMemory(top, 16, label, kAllocateOptionNone, __FILE__, __LINE__);
            FillPattern(again, top, 2);
            ASSERT_TRUE(HasPattern(again, top, 2));
            EXPECT_EQ(AllocatedBytes(label), bytesBefore + static_cast<int64_t>(top));
            FreeMemory(again, label);
        }
        EXPECT_EQ(AllocatedBytes(label), bytesBefore);
        EXPECT_EQ(AllocationCount(label), countBefore);
    }
}

#if VELTO_ADDRESS_SANITIZER
// A leak check while a thread holds freed small blocks (as a fuzzer runs one
// after each input) must find every one of them still held.
TEST(Memory, CachedSmallBlocksAreNoLeaks)
{
    std::vector<void*> blocks;
    for (int i = 0; i < 8; ++i)
        blocks.push_back(AllocateMemory(72, 16, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__));
    for (void* block : blocks)
        FreeMemory(block, kMemDefault);
    // Returns non-zero when leaks are found. The recoverable form lets the process go on, so the
    // result can be checked here and later tests still run.
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
}
#endif

TEST(Memory, FailedReallocateLeavesTheBlockAlone)
{
    void* block = AllocateMemory(64, 16, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__);
    FillPattern(block, 64, 1);
    // As with realloc, failure returns null but leaves the old block with the caller. The result
    // must not overwrite the only pointer to it, which is still needed for the check and the free
    // below.
    EXPECT_EQ(ReallocateMemory(block, size_t(1) << 50, 16, kMemDefault, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__),
              nullptr);
    EXPECT_TRUE(HasPattern(block, 64, 1));
    FreeMemory(block, kMemDefault);
}

// Keeps the compiler from eliding a new/delete pair.
static void* volatile g_Escape;

TEST(Memory, GlobalNewAndDeleteAccountUnderNewDelete)
{
    const int64_t before = AllocatedBytes(kMemNewDelete);
    const int64_t countBefore = AllocationCount(kMemNewDelete);
    char* text = new char[1000];
    g_Escape = text;
    // An array of char needs no element count stored in front, so exactly 1000 bytes are booked.
    EXPECT_EQ(AllocatedBytes(kMemNewDelete), before + 1000);
    EXPECT_EQ(AllocationCount(kMemNewDelete), countBefore + 1);
    delete[] text;
    EXPECT_EQ(AllocatedBytes(kMemNewDelete), before);

    // The 300 bytes are padded to a size of 512, the next multiple of 256. An alignment this large
    // makes new and delete use the overloads that take std::align_val_t, which is the path tested
    // here.
    struct alignas(256) Wide
    {
        char bytes[300];
    };
    Wide* wide = new Wide;
    g_Escape = wide;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(wide) % 256, 0u);
    EXPECT_EQ(AllocatedBytes(kMemNewDelete), before + static_cast<int64_t>(sizeof(Wide)));
    delete wide;
    Wide* wides = new (std::nothrow) Wide[3];
    g_Escape = wides;
    ASSERT_NE(wides, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(wides) % 256, 0u);
    delete[] wides;
    EXPECT_EQ(AllocatedBytes(kMemNewDelete), before);
    EXPECT_EQ(AllocationCount(kMemNewDelete), countBefore);

    // Volatile hides the value from the compiler, which could otherwise reject or fold an
    // allocation of a known impossible size. The nothrow forms must answer null instead of
    // throwing.
    volatile size_t huge = size_t(1) << 50;
    EXPECT_EQ(new (std::nothrow) char[huge], nullptr);
    EXPECT_EQ(::operator new(huge, std::align_val_t(64), std::nothrow), nullptr);
}

TEST(Memory, ABlockWithoutOurHeaderIsReportedNotFreed)
{
    alignas(16) unsigned char fake[64] = {};
    // The pointer handed over starts 16 bytes into the array, so a header read from in front of it
    // still lies within the array. The header names an allocator id that the manager does not
    // know.
    GetAllocationHeader(fake + 16)->SetAllocator(0xEE); // none of ours
    testing::internal::CaptureStderr();
    FreeMemory(fake + 16, kMemDefault);
    EXPECT_EQ(ReallocateMemory(fake + 16, 100, 16, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__), nullptr);
    // The same line appears twice, once from FreeMemory and once from ReallocateMemory, which
    // checks the old block first and returns null.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "A block was freed that the memory manager did not allocate\n"
                                                      "A block was freed that the memory manager did not allocate\n");
}

TEST(Memory, DebugAllocatorReportsWritesPastTheEnd)
{
    char* block = static_cast<char*>(AllocateMemory(24, 16, kMemDebug, kAllocateOptionNone, __FILE__, __LINE__));
    // The intact block is freed first as a control: the report must come from the write, not from
    // freeing under this label.
    testing::internal::CaptureStderr();
    FreeMemory(block, kMemDebug);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    block = static_cast<char*>(AllocateMemory(24, 16, kMemDebug, kAllocateOptionNone, __FILE__, __LINE__));
    // Index 24 is the first byte past the block. The write itself goes unnoticed; the report comes
    // when the block is freed, and a written 0 shows only if the byte held something else.
    block[24] = 0;
    testing::internal::CaptureStderr();
    FreeMemory(block, kMemDebug);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Memory corruption: a block of 24 bytes under the memory label \"Debug\" was written past its end\n");
}

TEST(Memory, ManyThreadsAllocateAndFreeEveryKindOfBlock)
{
    const MemLabelId labels[] = {kMemDefault, kMemTempAlloc, kMemTempJobAlloc, kMemGfxDevice, CreateMemLabel("Threads")};
    int64_t before[5];
    for (int i = 0; i < 5; ++i)
        before[i] = AllocationCount(labels[i]);

    struct Live
    {
        void* block;
        size_t size;
        unsigned seed;
        MemLabelId label;
    };
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < 8; ++t)
    {
        threads.emplace_back(
            [&labels, t]
            {
                std::vector<Live> live;
                for (unsigned i = 0; i < 4000; ++i)
                {
                    const MemLabelId label = labels[(i + t) % 5];
                    // Sizes run from 1 to 700. For t = 1 and i = 2 the size is 1 + 85 = 86 and the
                    // label is labels[3], so neighbouring threads use different allocators at the
                    // same step.
                    const size_t size = 1 + (i * 37 + t * 11) % 700;
                    void* block = AllocateMemory(size, 16, label, kAllocateOptionNone, __FILE__, __LINE__);
                    FillPattern(block, size, t * 4000 + i);
                    live.push_back({block, size, t * 4000 + i, label});
                    // Alternates newest-first and oldest-first frees.
                    if (live.size() > 6)
                    {
                        // Once a seventh block is live one is freed, so six remain. An odd i frees
                        // the block just made, an even i the oldest, which defeats an allocator
                        // that counts on stack order.
                        const size_t index = (i % 2) ? live.size() - 1 : 0;
                        ASSERT_TRUE(HasPattern(live[index].block, live[index].size, live[index].seed));
                        FreeMemory(live[index].block, live[index].label);
                        live.erase(live.begin() + static_cast<long>(index));
                    }
                }
                // The rest is freed on the thread that made it, before that thread exits.
                for (const Live& entry : live)
                    FreeMemoryNoThrow(entry.block, entry.label);
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(AllocationCount(labels[i]), before[i]) << GetMemLabelName(labels[i]);
}

// Labels made at run time count per thread like the named ones: a block made
// on one thread and freed on another, sums read while the maker still runs and
// after it exited, and labels far apart in the custom range.
TEST(Memory, RuntimeLabelAccountsAddUpAcrossThreadsWhileTheyRunAndAfterTheyExit)
{
    // All 260 labels share one name, yet each call yields a new identifier. The first and the last
    // are used, to have two accounts far apart.
    std::vector<MemLabelId> labels;
    for (int i = 0; i < 260; ++i)
        labels.push_back(CreateMemLabel("CrossThread"));
    const MemLabelId near = labels.front();
    const MemLabelId far = labels.back();
    ASSERT_NE(near, far);

    std::vector<void*> blocks;
    // Orders the two threads: 0 while the maker allocates, 1 when blocks is complete, 2 when the
    // maker may exit. The plain vector needs no lock, because the main thread reads it only after
    // seeing 1 and the maker does not touch it again.
    std::atomic<int> stage{0};
    std::thread maker(
        [&]
        {
            // Even indices go to near and odd ones to far, so each label gets 50 blocks of 10
            // bytes, 500 bytes in all.
            for (int i = 0; i < 100; ++i)
                blocks.push_back(AllocateMemory(10, 16, i % 2 ? far : near, kAllocateOptionNone, __FILE__, __LINE__));
            stage.store(1);
            while (stage.load() != 2)
                std::this_thread::yield();
        });
    while (stage.load() != 1)
        std::this_thread::yield();
    EXPECT_EQ(AllocatedBytes(near), 500);
    EXPECT_EQ(AllocationCount(far), 50);
    // The first 50 blocks are 25 of each label, which leaves 250 bytes under near and 25 blocks
    // under far. This thread frees what it never allocated, so its own share drops below zero and
    // only the sum over threads is meaningful.
    for (size_t i = 0; i < 50; ++i)
        FreeMemory(blocks[i], i % 2 ? far : near);
    EXPECT_EQ(AllocatedBytes(near), 250);
    EXPECT_EQ(AllocationCount(far), 25);

    stage.store(2);
    maker.join();
    // The maker is gone, and its share must still be part of the sums: the numbers are the same as
    // before the join.
    EXPECT_EQ(AllocatedBytes(near), 250);
    EXPECT_EQ(AllocationCount(far), 25);
    for (size_t i = 50; i < 100; ++i)
        FreeMemory(blocks[i], i % 2 ? far : near);
    EXPECT_EQ(AllocatedBytes(near), 0);
    EXPECT_EQ(AllocationCount(near), 0);
    EXPECT_EQ(AllocatedBytes(far), 0);
    EXPECT_EQ(AllocationCount(far), 0);
}
