/*
 * Checks on a single thread how scopes nest, how pool entries are reused and how an allocator is
 * emptied on closing. The tests keep allocator pointers past the end of a scope, which works
 * because closing returns the entry to the pool instead of destroying it.
 */
#include <gtest/gtest.h>

#include "Runtime/Allocator/StackAllocator.h"
#include "Runtime/Misc/ManagedTempMem/ManagedTempMemScope.h"

namespace
{
TEST(ManagedTempMemScope, NestedScopesUseTwoEntriesThatAreIdleAgainOnceBothClose)
{
    // The idle and total counts can match at the end only if no scope was open beforehand.
    ASSERT_EQ(ManagedTempMemScope::GetCurrent(), nullptr);
    StackAllocator* outerAllocator = nullptr;
    StackAllocator* innerAllocator = nullptr;
    {
        ManagedTempMemScope outer;
        outerAllocator = &outer.GetAllocator();
        EXPECT_EQ(ManagedTempMemScope::GetCurrent(), &outer);
        {
            ManagedTempMemScope inner(true);
            innerAllocator = &inner.GetAllocator();
            EXPECT_NE(innerAllocator, outerAllocator);
            EXPECT_EQ(ManagedTempMemScope::GetCurrent(), &inner);
            EXPECT_EQ(inner.GetPrevious(), &outer);
            EXPECT_EQ(innerAllocator->GetBufferSize(), ManagedTempMemScope::kAllocatorBufferSize);
            EXPECT_STREQ(innerAllocator->GetName(), "ManagedTempMem");
        }
        EXPECT_EQ(ManagedTempMemScope::GetCurrent(), &outer);
    }
    EXPECT_EQ(ManagedTempMemScope::GetCurrent(), nullptr);
    // A lower bound, because the pool is shared by the whole process and earlier tests may already
    // have added entries.
    EXPECT_GE(ManagedTempMemScope::GetPoolEntryCount(), 2u);
    EXPECT_EQ(ManagedTempMemScope::GetIdlePoolEntryCount(), ManagedTempMemScope::GetPoolEntryCount());

    const size_t made = ManagedTempMemScope::GetPoolEntryCount();
    {
        ManagedTempMemScope again;
        // Accepts either allocator, so the check does not depend on the order in which the two
        // were returned.
        EXPECT_TRUE(&again.GetAllocator() == innerAllocator || &again.GetAllocator() == outerAllocator) << "an idle entry is reused";
    }
    EXPECT_EQ(ManagedTempMemScope::GetPoolEntryCount(), made);
}

TEST(ManagedTempMemScope, ClosingFreesTheRecordedBlocksAndEmptiesTheAllocator)
{
    StackAllocator* allocator = nullptr;
    {
        ManagedTempMemScope scope;
        allocator = &scope.GetAllocator();
        void* recorded = allocator->Allocate(100, 16, kMemTempAlloc);
        ASSERT_NE(recorded, nullptr);
        scope.RecordAllocation(recorded);
        // Left unrecorded on purpose: the scope's destructor deallocates only recorded blocks one
        // by one, so this one goes with the ReleaseAll that follows.
        EXPECT_NE(allocator->Allocate(200, 16, kMemTempAlloc), nullptr) << "a block the scope never heard of";
        EXPECT_FALSE(allocator->IsEmpty());
    }
    EXPECT_TRUE(allocator->IsEmpty());
    {
        ManagedTempMemScope empty;
        // Whichever entry the pool hands out, a new scope must start with nothing allocated.
        EXPECT_TRUE(empty.GetAllocator().IsEmpty());
    }
}
} // namespace
