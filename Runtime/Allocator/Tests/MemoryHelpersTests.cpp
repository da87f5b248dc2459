/*
 * Exercises the helpers built on labelled memory: blocks bound to a scope, several arrays in one
 * block, and reference-counted objects that free themselves. Each test creates a label of its own,
 * so the totals read through AllocationCount and AllocatedBytes belong to that test alone and can
 * be compared with exact numbers. The object tests also share g_Destroyed, which the destructors
 * raise and each test sets to zero before the releases it checks.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include "Runtime/Allocator/BatchAllocator.h"
#include "Runtime/Allocator/Memory.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/ScopedAllocation.h"
#include "Runtime/Allocator/SharedObject.h"
#include "Runtime/Allocator/Tests/LabelTotals.h"

TEST(ScopedAllocation, FreesWhenTheScopeEnds)
{
    const MemLabelId label = CreateMemLabel("Scoped");
    {
        ScopedAllocation scoped(AllocateMemory(128, 16, label, kAllocateOptionNone, __FILE__, __LINE__), label);
        EXPECT_EQ(AllocationCount(label), 1);
        // A default-constructed instance holds null, and its destruction at the end of the scope
        // must not disturb the count checked below.
        ScopedAllocation empty;
        EXPECT_EQ(empty.pointer, nullptr);
    }
    EXPECT_EQ(AllocationCount(label), 0);
}

TEST(ScopedAllocation, FreesWhenTheScopeIsLeftByUnwinding)
{
    const MemLabelId label = CreateMemLabel("ScopedUnwind");
    try
    {
        ScopedAllocation scoped(AllocateMemory(128, 16, label, kAllocateOptionNone, __FILE__, __LINE__), label);
        // The count can only return to zero through the destructor that runs during unwinding, as
        // nothing else frees the block.
        throw std::runtime_error("unwind");
    }
    catch (const std::runtime_error&)
    {
    }
    EXPECT_EQ(AllocationCount(label), 0);
}

TEST(BatchAllocator, CommitMakesOneBlockAndPointsEveryField)
{
    const MemLabelId label = CreateMemLabel("Batch");
    int32_t* ints = nullptr;
    double* doubles = nullptr;
    char* wide = nullptr;
    void* raw = nullptr;
    BatchAllocator batch;
    // AllocateField only records a request and the address of the pointer. The pointers are usable
    // after Commit, so the variables must outlive that call.
    batch.AllocateField(ints, 3);
    batch.AllocateField(doubles, 5);
    batch.AllocateField(wide, 1, 64);
    batch.AllocateField(&raw, 6, 2, 4);

    void* block = batch.Commit(label);
    EXPECT_EQ(static_cast<void*>(ints), block);
    char* base = static_cast<char*>(block);
    // 3 ints (12 bytes), doubles at 16, 40 bytes, the 64-aligned char at 64, then 12 bytes at 68.
    EXPECT_EQ(reinterpret_cast<char*>(doubles) - base, 16);
    EXPECT_EQ(wide - base, 64);
    EXPECT_EQ(static_cast<char*>(raw) - base, 68);
    // The strictest alignment among the fields, 64 from wide, has to hold for the whole block, or
    // offset 64 would not be an aligned address.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 64, 0u);
    EXPECT_EQ(AllocationCount(label), 1);
    // The last field starts at 68 and takes 6 * 2 = 12 bytes, which ends the block at 80. The
    // total is not rounded up to the 64-byte alignment.
    EXPECT_EQ(AllocatedBytes(label), 80);
    memset(block, 0, 80);

    // The first field lies at offset 0, so its pointer is the block's own and frees all four
    // fields at once. The other pointers must not be freed.
    FreeMemory(ints, label);
    EXPECT_EQ(AllocationCount(label), 0);
    EXPECT_EQ(AllocatedBytes(label), 0);
}

TEST(BatchAllocator, EmptyFieldsStillPointIntoTheBlock)
{
    const MemLabelId label = CreateMemLabel("BatchEmpty");
    float* none = nullptr;
    int64_t* some = nullptr;
    BatchAllocator batch;
    batch.AllocateField(none, 0);
    batch.AllocateField(some, 2);
    void* block = batch.Commit(label);
    // A field of no elements takes no space, so both fields start at offset 0 and the total is
    // just 2 * 8 = 16 bytes.
    EXPECT_EQ(static_cast<void*>(none), block);
    EXPECT_EQ(static_cast<void*>(some), block);
    EXPECT_EQ(AllocatedBytes(label), 16);
    FreeMemory(none, label);
    EXPECT_EQ(AllocationCount(label), 0);
}

TEST(BatchAllocator, CanBeUsedAgainAfterCommit)
{
    const MemLabelId label = CreateMemLabel("BatchAgain");
    BatchAllocator batch;
    char* first = nullptr;
    batch.AllocateField(first, 100);
    batch.Commit(label);
    char* second = nullptr;
    batch.AllocateField(second, 10);
    batch.Commit(label);
    // 100 + 10: the second Commit must not count the first field again, which would give 210. The
    // two blocks are separate, so each is freed on its own.
    EXPECT_EQ(AllocatedBytes(label), 110);
    FreeMemory(first, label);
    FreeMemory(second, label);
    EXPECT_EQ(AllocationCount(label), 0);
}

TEST(BatchAllocator, FieldsPastTheLimitAreLeftNull)
{
    const MemLabelId label = CreateMemLabel("BatchLimit");
    // Left uninitialized, so the null expected in the last entry has to be written by the batch
    // itself.
    int* fields[BatchAllocator::kMaxFields + 1];
    BatchAllocator batch;
    for (int*& field : fields)
        batch.AllocateField(field, 1);
    batch.Commit(label);
    EXPECT_EQ(fields[BatchAllocator::kMaxFields], nullptr);
    // Equals 4 * kMaxFields: every field up to the limit gets its 4 bytes, and the one past it
    // adds nothing.
    EXPECT_EQ(AllocatedBytes(label), 4 * (BatchAllocator::kMaxFields - 1) + 4);
    FreeMemory(fields[0], label);
}

// Plain int, so a test may read it only when no other thread can be running a destructor.
static int g_Destroyed;

struct Sheet : public SharedObject<Sheet, false>
{
    explicit Sheet(MemLabelId label) : SharedObject<Sheet, false>(label) {}
    ~Sheet() { ++g_Destroyed; }
    int values[10] = {};
};

struct SharedBase : public ThreadSharedObject<SharedBase>
{
    explicit SharedBase(MemLabelId label) : ThreadSharedObject<SharedBase>(label) {}
    virtual ~SharedBase() { ++g_Destroyed; }
};

// Adds 10 where the base adds 1, so the total tells which destructors ran: 11 means both, 1 the
// base alone.
struct SharedDerived : public SharedBase
{
    explicit SharedDerived(MemLabelId label) : SharedBase(label) {}
    ~SharedDerived() override { g_Destroyed += 10; }
};

// The object gets the same label its memory was allocated under, because the last Release frees
// the memory under the label the object recorded. A different one would leave both labels' counts
// wrong.
template <class T> static T* MakeShared(MemLabelId label)
{
    return new (AllocateMemory(sizeof(T), alignof(T), label, kAllocateOptionNone, __FILE__, __LINE__)) T(label);
}

TEST(SharedObject, LastReleaseDestroysAndFreesUnderItsLabel)
{
    const MemLabelId label = CreateMemLabel("Shared");
    g_Destroyed = 0;
    Sheet* sheet = MakeShared<Sheet>(label);
    // A new object starts with one reference, owned by its creator, so one AddRef needs two
    // Release calls before it is destroyed.
    EXPECT_EQ(sheet->GetRefCount(), 1);
    EXPECT_EQ(sheet->GetMemoryLabel(), label);
    sheet->AddRef();
    EXPECT_EQ(sheet->GetRefCount(), 2);
    sheet->Release();
    EXPECT_EQ(g_Destroyed, 0);
    EXPECT_EQ(AllocationCount(label), 1);
    sheet->Release();
    EXPECT_EQ(g_Destroyed, 1);
    EXPECT_EQ(AllocationCount(label), 0);
}

TEST(SharedObject, ThreadSharedObjectCountsAcrossThreadsAndDestroysTheWholeObject)
{
    const MemLabelId label = CreateMemLabel("ThreadShared");
    g_Destroyed = 0;
    // Held through the base pointer, so the final Release reaches ~SharedDerived only because the
    // base destructor is virtual.
    SharedBase* shared = MakeShared<SharedDerived>(label);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
    {
        threads.emplace_back(
            [shared]
            {
                // The creator's reference is held throughout, so no thread's Release can be the
                // last one. A lost update among the 80000 pairs would show as a count other than 1
                // or as an early destruction.
                for (int i = 0; i < 10000; ++i)
                {
                    shared->AddRef();
                    shared->Release();
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(shared->GetRefCount(), 1);
    EXPECT_EQ(g_Destroyed, 0);
    shared->Release();
    // ~SharedDerived adds 10 and ~SharedBase then adds 1.
    EXPECT_EQ(g_Destroyed, 11);
    EXPECT_EQ(AllocationCount(label), 0);
}

struct WeakData : public WeakPtrSharedData
{
    explicit WeakData(MemLabelId label) : WeakPtrSharedData(label) {}
    ~WeakData() override { ++g_Destroyed; }
};

TEST(WeakPtrSharedData, LayoutIsVtableLabelCount)
{
    const MemLabelId label = CreateMemLabel("Weak");
    WeakPtrSharedData* data = MakeShared<WeakData>(label);
    uint32_t storedLabel;
    int32_t storedCount;
    // The members are read as raw bytes at fixed offsets: the vtable pointer fills bytes 0 to 7,
    // the label 8 to 11 and the count 12 to 15. Adding or reordering members in WeakPtrSharedData
    // breaks this test.
    memcpy(&storedLabel, reinterpret_cast<char*>(data) + 8, 4);
    memcpy(&storedCount, reinterpret_cast<char*>(data) + 12, 4);
    EXPECT_EQ(storedLabel, label.identifier);
    EXPECT_EQ(storedCount, 1);
    EXPECT_EQ(sizeof(WeakPtrSharedData), 16u);

    g_Destroyed = 0;
    data->AddRef();
    data->Release();
    EXPECT_EQ(g_Destroyed, 0);
    data->Release();
    EXPECT_EQ(g_Destroyed, 1);
    EXPECT_EQ(AllocationCount(label), 0);
}

TEST(WeakPtrSharedData, DeleteFreesUnderTheRecordedLabel)
{
    const MemLabelId label = CreateMemLabel("WeakDelete");
    g_Destroyed = 0;
    WeakPtrSharedData* data = MakeShared<WeakData>(label);
    EXPECT_EQ(AllocationCount(label), 1);
    // Bypasses the reference count, which is still 1. The virtual destructor runs ~WeakData, and
    // the label's count must drop to zero although the memory came from AllocateMemory and not
    // from a plain new.
    delete data;
    EXPECT_EQ(g_Destroyed, 1);
    EXPECT_EQ(AllocationCount(label), 0);
}
