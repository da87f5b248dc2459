/*
 * Checks the failures that end the process, such as running out of memory or of label ids. The
 * death-test macros run each statement in a child process and search its error output for a
 * pattern, so the parent's allocator state is untouched. Parentheses in the expected messages are
 * escaped because the patterns are regular expressions.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "Runtime/Allocator/BatchAllocator.h"
#include "Runtime/Allocator/Memory.h"
#include "Runtime/Utilities/Sanitizers.h"

class MemoryDeathTest : public testing::Test
{
protected:
    // The threadsafe style starts the test binary afresh for the child instead of continuing from
    // a bare fork, which would copy only the calling thread and any locks others held.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// 2^50 bytes, the 1125899906842624 in the messages.
static constexpr size_t kImpossible = size_t(1) << 50;

TEST_F(MemoryDeathTest, RunningOutOfMemoryStopsWithAReport)
{
    EXPECT_DEATH(AllocateMemory(kImpossible, 16, kMemDefault, kAllocateOptionNone, "Terrain.cpp", 12),
                 "Out of memory: could not allocate 1125899906842624 bytes \\(alignment 16\\) under the memory label \"Default\" "
                 "\\(Terrain.cpp:12\\)");
}

TEST_F(MemoryDeathTest, EveryAllocatorTakesTheSameStop)
{
    const MemLabelId labels[] = {kMemTempAlloc, kMemTempJobAlloc, kMemDebug, kMemGfxDevice, kMemBaseObject};
    for (MemLabelId label : labels)
    {
        // The temporary label is expected under the literal name "TempAlloc", the others under
        // what GetMemLabelName returns.
        EXPECT_DEATH(AllocateMemory(kImpossible, 64, label, kAllocateOptionNone, __FILE__, __LINE__),
                     std::string("Out of memory: could not allocate 1125899906842624 bytes \\(alignment 64\\) under the memory label \"") +
                         (label == kMemTempAlloc ? "TempAlloc" : GetMemLabelName(label)) + "\"");
    }
}

TEST_F(MemoryDeathTest, ReallocateAndNewStopToo)
{
    EXPECT_DEATH(
        {
            void* block = AllocateMemoryNoOptions(16, kMemString, 16, __FILE__, __LINE__);
            ReallocateMemory(block, kImpossible, 16, kMemString, kAllocateOptionNone, __FILE__, __LINE__);
        },
        "Out of memory: could not allocate 1125899906842624 bytes \\(alignment 16\\) under the memory label \"String\"");
    EXPECT_DEATH((void)::operator new(kImpossible), "under the memory label \"NewDelete\"");
    EXPECT_DEATH(AllocateMemoryNoOptions(kImpossible, kMemShader, 16, __FILE__, __LINE__), "under the memory label \"Shader\"");
}

TEST_F(MemoryDeathTest, ABatchTooLargeToExistStopsInsteadOfShrinking)
{
    EXPECT_DEATH(
        {
            char* a = nullptr;
            double* b = nullptr;
            BatchAllocator batch;
            batch.AllocateField(a, 16);
            batch.AllocateField(b, SIZE_MAX / 4);
            batch.Commit(kMemDefault);
        },
        "Out of memory: could not allocate");
}

TEST_F(MemoryDeathTest, CustomLabelsRunOutWithAnError)
{
    EXPECT_EXIT(
        {
            MemLabelId last = kMemDefault;
            for (int i = 0; i < 4096; ++i)
                last = CreateMemLabel("Area");
            exit(last == kMemDefault ? 0 : 1);
        },
        testing::ExitedWithCode(0), "Could not create the memory label \"Area\": all 3946 custom label ids are taken");
}

#if VELTO_ADDRESS_SANITIZER
// A freed small block that the thread keeps for its next request stays
// poisoned until then.
TEST_F(MemoryDeathTest, UseOfAFreedSmallBlockIsReportedUnderAddressSanitizer)
{
    // Either report is accepted: poison if the thread kept the block, use-after-free if it went
    // back to the heap.
    EXPECT_DEATH(
        {
            char* block = static_cast<char*>(AllocateMemory(48, 16, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__));
            FreeMemory(block, kMemDefault);
            block[10] = 1;
        },
        "use-after-poison|use-after-free");
}
#endif
