/*
 * Pins the order in which three allocators hand out and take back small integers, since their
 * callers index arrays by them. VersionedIndexPool reuses the last released index at once and
 * marks the reuse with a version. IndexAllocator and SlotAllocator can hold released indices back
 * until more than a set number wait, then return the oldest. SlotAllocator also keeps attached
 * arrays and bit sets in step with its slots. Each test builds its own allocator and checks exact
 * numbers, so the order of calls inside a test matters.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/Utilities/IndexAllocator.h"
#include "Runtime/Utilities/SlotAllocator.h"
#include "Runtime/Utilities/VersionedIndexPool.h"

namespace
{

// ---- VersionedIndexPool -----------------------------------------------------

TEST(VersionedIndexPool, IndicesStartAtOneAndTheCountIsTheHighestHandedOut)
{
    VersionedIndexPool pool(kMemResource);
    // Index 0 is never handed out, because Acquire returns it to report a full pool.
    EXPECT_EQ(pool.GetCount(), 0u);
    EXPECT_EQ(pool.Acquire(), 1u);
    EXPECT_EQ(pool.Acquire(), 2u);
    EXPECT_EQ(pool.Acquire(), 3u);
    EXPECT_EQ(pool.GetCount(), 3u);
    EXPECT_EQ(pool.GetVersion(2), 1);

    // The count is a high-water mark: releasing an index in the middle does not lower it.
    pool.Release(2);
    EXPECT_EQ(pool.GetCount(), 3u) << "an array sized by the count must still cover index 3";
}

TEST(VersionedIndexPool, ReleasedIndexIsReusedFirstWithTheNextVersion)
{
    VersionedIndexPool pool(kMemResource);
    for (int i = 0; i < 3; ++i)
        pool.Acquire();
    // Released as 1 then 3 and handed back as 3 then 1, so the free indices form a stack. Index 4
    // is new and comes only once the stack is empty.
    pool.Release(1);
    pool.Release(3);
    EXPECT_EQ(pool.GetVersion(3), 1) << "release keeps the version";

    EXPECT_EQ(pool.Acquire(), 3u);
    // The version rises when an index is acquired again, not when it is released, so between the
    // two it still has its old value.
    EXPECT_EQ(pool.GetVersion(3), 2);
    EXPECT_EQ(pool.Acquire(), 1u);
    EXPECT_EQ(pool.GetVersion(1), 2);
    EXPECT_EQ(pool.Acquire(), 4u);
    EXPECT_EQ(pool.GetVersion(4), 1);
}

TEST(VersionedIndexPool, VersionWrapsInEightBits)
{
    VersionedIndexPool pool(kMemResource);
    // Index 1 gets version n in round n, so the loop ends at 255. The next two acquires give 0 and
    // then 1, which means an index and version pair recurs after 256 reuses.
    for (int i = 0; i < 255; ++i)
    {
        ASSERT_EQ(pool.Acquire(), 1u);
        pool.Release(1);
    }
    EXPECT_EQ(pool.GetVersion(1), 255);
    EXPECT_EQ(pool.Acquire(), 1u);
    EXPECT_EQ(pool.GetVersion(1), 0);
    pool.Release(1);
    EXPECT_EQ(pool.Acquire(), 1u);
    EXPECT_EQ(pool.GetVersion(1), 1);
}

TEST(VersionedIndexPool, IgnoresReleaseOfReservedUnknownOrFreeIndices)
{
    VersionedIndexPool pool(kMemResource);
    pool.Acquire();
    pool.Acquire();
    pool.Acquire();
    // 0 is reserved, 99 was never handed out, and the second release of 2 finds it already free. A
    // pool that queued 2 twice would give the same index to two owners.
    pool.Release(0);
    pool.Release(99);
    pool.Release(2);
    pool.Release(2);
    EXPECT_EQ(pool.Acquire(), 2u);
    EXPECT_EQ(pool.Acquire(), 4u) << "a second release of 2 must not hand it out twice";
    EXPECT_EQ(pool.GetVersion(2), 2);
}

TEST(VersionedIndexPool, FullPoolAnswersZero)
{
    VersionedIndexPool pool(kMemDefault);
    // Uses up 16,777,214 indices. ASSERT stops at the first mismatch instead of reporting
    // millions.
    for (uint32_t i = 1; i <= VersionedIndexPool::kMaxIndex; ++i)
        ASSERT_EQ(pool.Acquire(), i);
    EXPECT_EQ(pool.GetCount(), 0xFFFFFEu);
    EXPECT_EQ(pool.Acquire(), 0u);
    // Being full is not final: one release makes that index available again.
    pool.Release(5);
    EXPECT_EQ(pool.Acquire(), 5u);
}

// ---- IndexAllocator ---------------------------------------------------------

TEST(IndexAllocator, HandsOutIndicesFromTheBase)
{
    IndexAllocator allocator(11, 1024, kMemTexture);
    EXPECT_EQ(allocator.Allocate(), 11u);
    EXPECT_EQ(allocator.Allocate(), 12u);
    // One index waits against a delay of 1024, so the allocator goes on to a new one.
    allocator.Release(11);
    EXPECT_EQ(allocator.Allocate(), 13u) << "one waiting index is not more than the delay";
}

TEST(IndexAllocator, ReusesOldestReleasedOnlyWhileMoreThanTheDelayWait)
{
    IndexAllocator allocator(11, 2, kMemDefault);
    for (uint32_t expected = 11; expected <= 14; ++expected)
        ASSERT_EQ(allocator.Allocate(), expected);
    // The queue goes from 12, 13 to 12, 13, 11, which is more than 2, so 12 comes out. Two are
    // left, so 16 is new. Releasing 14 makes it 13, 11, 14 and brings out 13.
    allocator.Release(12);
    allocator.Release(13);
    EXPECT_EQ(allocator.Allocate(), 15u) << "2 waiting, delay 2";
    allocator.Release(11);
    EXPECT_EQ(allocator.Allocate(), 12u) << "3 waiting: the oldest comes back";
    EXPECT_EQ(allocator.Allocate(), 16u);
    allocator.Release(14);
    EXPECT_EQ(allocator.Allocate(), 13u);
}

TEST(IndexAllocator, WithoutDelayAReleasedIndexIsReusedAtOnce)
{
    IndexAllocator allocator(0, 0, kMemDefault);
    EXPECT_EQ(allocator.Allocate(), 0u);
    EXPECT_EQ(allocator.Allocate(), 1u);
    // One waiting index is already more than a delay of 0.
    allocator.Release(0);
    EXPECT_EQ(allocator.Allocate(), 0u);
}

TEST(IndexAllocator, IgnoresReleaseOfIndicesNotInUse)
{
    IndexAllocator allocator(5, 0, kMemDefault);
    EXPECT_EQ(allocator.Allocate(), 5u);
    EXPECT_EQ(allocator.Allocate(), 6u);
    // 4 lies below the base and 7 has not been handed out yet. If either were queued, or 6 queued
    // twice, the last two results would not be 6 and 7.
    allocator.Release(4);
    allocator.Release(7);
    allocator.Release(6);
    allocator.Release(6);
    EXPECT_EQ(allocator.Allocate(), 6u);
    EXPECT_EQ(allocator.Allocate(), 7u);
}

TEST(IndexAllocator, KeepsReleaseOrderAcrossGrowth)
{
    IndexAllocator allocator(5, 10, kMemDefault);
    for (uint32_t i = 0; i < 200; ++i)
        ASSERT_EQ(allocator.Allocate(), 5 + i);
    for (uint32_t i = 0; i < 200; ++i)
        allocator.Release(5 + i);
    // 200 indices wait. Each reuse takes one, so 190 of them bring the queue down to 10, which no
    // longer exceeds the delay, and 205 is new. Releasing 5 makes 11 waiting, and the oldest is
    // then 195.
    for (uint32_t i = 0; i < 190; ++i)
        ASSERT_EQ(allocator.Allocate(), 5 + i);
    EXPECT_EQ(allocator.Allocate(), 205u);
    allocator.Release(5);
    EXPECT_EQ(allocator.Allocate(), 195u);
}

// ---- SlotAllocator ----------------------------------------------------------

TEST(SlotAllocator, CapacityDoublesFromOne)
{
    SlotAllocator slots(kMemDefault, 0);
    // Capacity grows when the slots are used up: the fourth slot still fits in 4, and the fifth
    // doubles it to 8.
    const uint32_t expectedCapacity[] = {1, 2, 4, 4, 8};
    for (uint32_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(slots.Allocate(), i);
        EXPECT_EQ(slots.GetCapacity(), expectedCapacity[i]);
    }
    EXPECT_EQ(slots.GetSlotCount(), 5u);
}

TEST(SlotAllocator, ReuseRuleFollowsTheThreshold)
{
    struct Case
    {
        uint32_t threshold;
        uint32_t expected[3];
    };
    // Slots 0..4 in use; 0, 2 and 4 released in that order.
    const Case cases[] = {
        {0, {4, 2, 0}}, // newest first
        {1, {0, 2, 5}}, // oldest first while more than one waits
        {3, {5, 6, 7}}, // three waiting are not more than three
    };
    for (const Case& c : cases)
    {
        SlotAllocator slots(kMemDefault, c.threshold);
        for (int i = 0; i < 5; ++i)
            slots.Allocate();
        slots.Release(0);
        slots.Release(2);
        slots.Release(4);
        for (uint32_t expected : c.expected)
            EXPECT_EQ(slots.Allocate(), expected) << "threshold " << c.threshold;
    }
}

TEST(SlotAllocator, IgnoresReleaseOfSlotsNotInUse)
{
    SlotAllocator slots(kMemDefault, 0);
    slots.Allocate();
    slots.Allocate();
    // The repeated release and the unknown slot 99 must change nothing, or slot 1 would come out
    // twice.
    slots.Release(1);
    slots.Release(1);
    slots.Release(99);
    EXPECT_EQ(slots.Allocate(), 1u);
    EXPECT_EQ(slots.Allocate(), 2u);
}

TEST(SlotAllocator, BitSetsTakeDefaultsAndKeepCounts)
{
    SlotAllocator slots(kMemDefault, 0);
    // The flag is the value a slot's bit takes whenever that slot is allocated.
    SlotBitSet dirty(slots, true);
    SlotBitSet visible(slots, false);
    for (int i = 0; i < 3; ++i)
        slots.Allocate();
    EXPECT_EQ(dirty.GetCount(), 3u);
    EXPECT_TRUE(dirty.Test(0) && dirty.Test(1) && dirty.Test(2));
    EXPECT_EQ(visible.GetCount(), 0u);

    // The count follows real changes: setting bit 1 twice adds one, clearing a clear bit takes
    // nothing away, and bit 100, which has no slot, is ignored.
    visible.Set(1, true);
    visible.Set(1, true);
    visible.Set(2, false);
    visible.Set(100, true);
    EXPECT_EQ(visible.GetCount(), 1u);
    EXPECT_FALSE(visible.Test(100));

    // Releasing a slot clears its bit in both sets, whatever the default is.
    slots.Release(1);
    EXPECT_EQ(dirty.GetCount(), 2u);
    EXPECT_FALSE(dirty.Test(1));
    EXPECT_EQ(visible.GetCount(), 0u);
    EXPECT_FALSE(visible.Test(1));

    EXPECT_EQ(slots.Allocate(), 1u);
    EXPECT_TRUE(dirty.Test(1));
    EXPECT_EQ(dirty.GetCount(), 3u);
    // The bit set before the release does not come back with the reused slot.
    EXPECT_FALSE(visible.Test(1));
}

TEST(SlotAllocator, ArraysGetDefaultAndReleaseValuesAndSurviveGrowth)
{
    // The allocator writes null through the pointers it still holds when it
    // goes, so they outlive it.
    int* links = nullptr;
    const void** renderers = nullptr;
    // Declared after both pointers because locals are destroyed in reverse order.
    SlotAllocator slots(kMemDefault, 0);
    slots.AttachArray(&links, 7, -1);
    // The type is spelled out because a bare nullptr has its own type, not const void*.
    slots.AttachArray<const void*>(&renderers, nullptr, nullptr);
    EXPECT_EQ(links, nullptr) << "no storage before the first slot";

    for (int i = 0; i < 3; ++i)
    {
        const uint32_t slot = slots.Allocate();
        // Allocate may move the storage and then updates the attached pointers, so elements are
        // reached through links and renderers afresh each time. A saved element address could go
        // stale.
        EXPECT_EQ(links[slot], 7);
        EXPECT_EQ(renderers[slot], nullptr);
        links[slot] = 100 + i;
        renderers[slot] = &slots;
    }
    // Nine slots take the capacity through 1, 2, 4 and 8 to 16, and the values written earlier
    // must move along.
    for (int i = 3; i < 9; ++i)
        slots.Allocate();
    ASSERT_EQ(slots.GetCapacity(), 16u);
    EXPECT_EQ(links[0], 100);
    EXPECT_EQ(links[2], 102);
    EXPECT_EQ(renderers[1], &slots);
    EXPECT_EQ(links[8], 7);

    slots.Release(2);
    EXPECT_EQ(links[2], -1);
    EXPECT_EQ(renderers[2], nullptr);
    // The reused slot starts from 7 again, not from the 102 stored before or the -1 written on
    // release.
    EXPECT_EQ(slots.Allocate(), 2u);
    EXPECT_EQ(links[2], 7);

    slots.DetachArray(&links);
    EXPECT_EQ(links, nullptr);
    // Detaching one array leaves the other attached and intact.
    EXPECT_EQ(renderers[0], &slots);
}

TEST(SlotAllocator, LateAttachmentMatchesSlotsInUseAndReleased)
{
    short* values = nullptr; // outlives the allocator, which writes null there
    SlotAllocator slots(kMemDefault, 0);
    for (int i = 0; i < 3; ++i)
        slots.Allocate();
    slots.Release(1);

    // Attaching late fills the array from the current state: slots in use get 5 and the released
    // slot 1 gets 9. The bit set does the same, so its count is 2, not 3.
    slots.AttachArray<short>(&values, 5, 9);
    SlotBitSet dirty(slots, true);
    EXPECT_EQ(values[0], 5);
    EXPECT_EQ(values[1], 9);
    EXPECT_EQ(values[2], 5);
    EXPECT_EQ(dirty.GetCount(), 2u);
    EXPECT_TRUE(dirty.Test(0));
    EXPECT_FALSE(dirty.Test(1));
}

TEST(SlotAllocator, AttachmentsMayOutliveEachOther)
{
    int* values = nullptr; // outlives the allocator, which writes null there
    auto slots = std::make_unique<SlotAllocator>(kMemDefault, 0);
    slots->AttachArray(&values, 1, 0);
    {
        // Ends before the allocator and has to detach itself, or the next Allocate would write to
        // a destroyed set.
        SlotBitSet shortLived(*slots, true);
        slots->Allocate();
    }
    SlotBitSet longLived(*slots, true);
    slots->Allocate();
    EXPECT_EQ(longLived.GetCount(), 2u);

    // Ends the allocator while longLived still exists. The set keeps its bits and can still be
    // changed.
    slots.reset();
    EXPECT_EQ(values, nullptr) << "the allocator frees the arrays it owns";
    EXPECT_EQ(longLived.GetCount(), 2u);
    longLived.Set(0, false);
    EXPECT_EQ(longLived.GetCount(), 1u);
}

} // namespace
