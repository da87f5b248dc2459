/*
 * Checks that misuse of arrays, lists and allocators ends the process with a fitting message. Each
 * misuse sits in a lambda that EXPECT_EXIT runs in a child process, which must die from SIGTRAP
 * and leave the given text on standard error. The lambdas prepare valid objects first, then call
 * WriteFailuresToStderr, then make the one wrong call.
 */
#include <csignal>
#include <cstdio>

#include <gtest/gtest.h>

#include "Runtime/Allocator/FixedBlockPool.h"
#include "Runtime/Allocator/Memory.h"
#include "Runtime/Allocator/StackAllocator.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/dynamic_array.h"

// Misuse of the containers and allocators that breaks their invariants stops
// the process in builds with assertions, naming what went wrong.
#if VELTO_ASSERTIONS
namespace
{
// Death tests see the child's standard error only.
bool ContainerDeathStderrHook(void*, const char* format, va_list args)
{
    vfprintf(stderr, format, args);
    return true;
}

// Called inside the lambdas, so the hook and the log setting change in the child and the test
// process keeps its own.
void WriteFailuresToStderr()
{
    SetConsoleHook(ContainerDeathStderrHook, nullptr);
    SetStackTraceLogType(kLogTypeError, kStackTraceLogNone);
}

struct ListItem : ListElement
{
};
} // namespace

TEST(ContainerDeathTest, DynamicArrayMisuseIsCaught)
{
    const auto indexPastTheEnd = [] {
        dynamic_array<int> values(3);
        WriteFailuresToStderr();
        // Three elements have the indices 0 to 2, so this is the first one out of range.
        values[3] = 1;
    };
    const auto popFromEmpty = [] {
        dynamic_array<int> values;
        WriteFailuresToStderr();
        values.pop_back();
    };
    const auto eraseOutside = [] {
        dynamic_array<int> values(3);
        dynamic_array<int> other(3);
        WriteFailuresToStderr();
        // The range is valid in itself but belongs to another array of the same size, so only a
        // check against this array's own bounds can catch it.
        values.erase(other.begin(), other.end());
    };
    EXPECT_EXIT(indexPastTheEnd(), testing::KilledBySignal(SIGTRAP), "Assertion failed: dynamic_array index out of range");
    EXPECT_EXIT(popFromEmpty(), testing::KilledBySignal(SIGTRAP), "Assertion failed: pop_back on an empty dynamic_array");
    EXPECT_EXIT(eraseOutside(), testing::KilledBySignal(SIGTRAP), "Assertion failed: erase range outside the dynamic_array");
}

TEST(ContainerDeathTest, ListMisuseIsCaught)
{
    const auto frontOfEmpty = [] {
        List<ListItem> list;
        WriteFailuresToStderr();
        list.front();
    };
    const auto insertBeforeUnlinked = [] {
        ListItem unlinked;
        ListItem item;
        WriteFailuresToStderr();
        // unlinked was never put in a list, so it has no neighbours between which item could go.
        unlinked.InsertBefore(&item);
    };
    EXPECT_EXIT(frontOfEmpty(), testing::KilledBySignal(SIGTRAP), "Assertion failed: front of an empty list");
    EXPECT_EXIT(insertBeforeUnlinked(), testing::KilledBySignal(SIGTRAP),
                "Assertion failed: inserting before an element that is in no list");
}

TEST(ContainerDeathTest, AllocatorsRefuseBlocksTheyDidNotHandOut)
{
    const auto poolFreesAForeignBlock = [] {
        FixedBlockPool pool(kMemDefault, "test", 32, 4096, 16);
        char* block = static_cast<char*>(pool.Allocate(32));
        WriteFailuresToStderr();
        // Points into the middle of a block the pool did hand out, so the address lies in the
        // pool's memory but isn't the start of a block.
        pool.Deallocate(block + 8);
    };
    const auto stackFreesAForeignBlock = [] {
        StackAllocator allocator(4096, kMemDefault, "test");
        StackAllocator other(4096, kMemDefault, "other");
        void* block = other.Allocate(16, 16, kMemDefault);
        WriteFailuresToStderr();
        // Both allocators are alive and have the same size; the block is a proper one, just given
        // back to the wrong owner.
        allocator.Deallocate(block);
    };
    EXPECT_EXIT(poolFreesAForeignBlock(), testing::KilledBySignal(SIGTRAP),
                "Assertion failed: FixedBlockPool: freeing a block this pool did not hand out");
    EXPECT_EXIT(stackFreesAForeignBlock(), testing::KilledBySignal(SIGTRAP),
                "Assertion failed: StackAllocator: freeing a block of another allocator");
}
#endif
