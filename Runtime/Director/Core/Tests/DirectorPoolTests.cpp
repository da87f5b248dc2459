/*
 * Checks two stores that recycle their items: the list of handle nodes, where a version number
 * tells a live handle from a stale one, and the pool of connection records, which come in size
 * classes. The tests acquire, release and acquire again, then look at versions, counts, capacities
 * and contents. Each test builds its own list or pool, so its counts start at zero.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Director/Core/DirectorHandleNode.h"
#include "Runtime/Director/Core/PlayableConnections.h"

namespace
{
struct Target
{
    int value = 0;
};

TEST(DirectorHandleNodeTest, ReleasingANodeInvalidatesEveryCopyAndItsNextHandleIsTwoVersionsOn)
{
    DirectorHandleNodeList list;
    Target target;
    DirectorHandleNode* node = list.Acquire();
    EXPECT_EQ(node->version.load(), 0u);
    node->target.store(&target);

    DirectorHandle<Target> handle{node, node->version.load()};
    DirectorHandle<Target> copy = handle;
    // The lowest bit does not take part in the match. Versions 0 and 1 both fit a node at 0, and
    // both turn stale when the release moves it to 2.
    DirectorHandle<Target> oddCopy{node, handle.version | 1u};
    EXPECT_EQ(handle.Get(), &target);
    EXPECT_EQ(oddCopy.Get(), &target);

    list.Release(node);
    EXPECT_FALSE(handle.IsValid());
    EXPECT_FALSE(copy.IsValid());
    EXPECT_FALSE(oddCopy.IsValid());
    EXPECT_EQ(handle.Get(), nullptr);

    DirectorHandleNode* again = list.Acquire();
    // The same node must come back, otherwise the checks below would say nothing about old handles
    // to a reused node.
    ASSERT_EQ(again, node);
    EXPECT_EQ(again->target.load(), nullptr);
    DirectorHandle<Target> reused{again, again->version.load()};
    // The first handle had version 0, so this one has 2. The step of two keeps the lowest bit
    // free.
    EXPECT_EQ(reused.version, handle.version + 2);
    EXPECT_NE(reused, handle);
    list.Release(again);

    EXPECT_FALSE(DirectorHandle<Target>{}.IsValid());
    EXPECT_EQ(DirectorHandle<Target>{}, (DirectorHandle<Target>{nullptr, 0}));
}

TEST(DirectorHandleNodeTest, PrefilledNodesStartAtTheGivenVersionAndCountsFollowUse)
{
    DirectorHandleNodeList list;
    // Makes three free nodes that start at version 2. Four are taken below, so the last finds the
    // list empty and raises the allocated count from 3 to 4.
    list.Prefill(3, 2);
    EXPECT_EQ(list.GetAllocatedCount(), 3);
    std::vector<DirectorHandleNode*> taken;
    for (int i = 0; i < 4; ++i)
        taken.push_back(list.Acquire());
    EXPECT_EQ(taken[0]->version.load(), 2u);
    EXPECT_EQ(taken[2]->version.load(), 2u);
    EXPECT_EQ(taken[3]->version.load(), 0u); // the miss makes a fresh node
    EXPECT_EQ(list.GetAllocatedCount(), 4);
    EXPECT_EQ(list.GetInUseCount(), 4);
    for (DirectorHandleNode* node : taken)
        list.Release(node);
    EXPECT_EQ(list.GetInUseCount(), 0);
}

TEST(PlayableConnectionPoolTest, RecordsOfEachClassHaveRoomForFourShiftedByTheClass)
{
    PlayableConnectionPool pool;
    for (int c = 0; c < PlayableConnections::kSizeClassCount; ++c)
    {
        PlayableConnections* record = pool.Acquire(c);
        EXPECT_EQ(record->sizeClass, c);
        EXPECT_EQ(record->inputs.size(), 0u);
        EXPECT_EQ(record->outputs.size(), 0u);
        // The room doubles with each class: 4 ports for class 0, 8 for class 1 and 64 for class 4.
        // Inputs and outputs each have that much, and a vector may reserve more.
        EXPECT_GE(record->inputs.capacity(), size_t(4) << c);
        EXPECT_GE(record->outputs.capacity(), size_t(4) << c);
        pool.Release(record);
    }
}

TEST(PlayableConnectionPoolTest, AReturnedRecordComesBackEmpty)
{
    PlayableConnectionPool pool;
    PlayableConnections* record = pool.Acquire(0);
    record->inputs.push_back(PlayableInput{1.0f, nullptr, 3});
    record->outputs.push_back(nullptr);
    pool.Release(record);
    PlayableConnections* again = pool.Acquire(0);
    // Getting the same record back shows that the size checks below look at a recycled record and
    // not at a fresh one.
    EXPECT_EQ(again, record);
    EXPECT_EQ(again->inputs.size(), 0u);
    EXPECT_EQ(again->outputs.size(), 0u);
    pool.Release(again);
}

TEST(PlayableConnectionPoolTest, AMissRaisesTheRefillFlagAndRefillDoublesOnlyTheClassesThatRanDry)
{
    PlayableConnectionPool pool;
    EXPECT_FALSE(pool.NeedsRefill());
    // The pool starts empty, so this and the next two calls all miss and allocate.
    PlayableConnections* a = pool.Acquire(1);
    PlayableConnections* b = pool.Acquire(1);
    PlayableConnections* c = pool.Acquire(2);
    pool.Release(c); // class 2 has a free record
    EXPECT_TRUE(pool.NeedsRefill());

    pool.Refill();
    EXPECT_FALSE(pool.NeedsRefill());
    // Class 1 had two records, both in use, and gains two free ones. Class 2 keeps its one record
    // because it is free, and class 0 never had a record to double.
    EXPECT_EQ(pool.GetAllocatedCount(1), 4);
    EXPECT_EQ(pool.GetAllocatedCount(2), 1);
    EXPECT_EQ(pool.GetAllocatedCount(0), 0);
    EXPECT_TRUE(pool.IsFreeListEmpty(0));
    EXPECT_EQ(pool.GetInUseCount(1), 2);

    // Taking the refilled records allocates nothing new.
    PlayableConnections* d = pool.Acquire(1);
    PlayableConnections* e = pool.Acquire(1);
    EXPECT_EQ(pool.GetAllocatedCount(1), 4);
    EXPECT_FALSE(pool.NeedsRefill());

    // With the flag down, refilling does nothing even for a dry class.
    pool.Refill();
    EXPECT_EQ(pool.GetAllocatedCount(1), 4);
    for (PlayableConnections* record : {a, b, d, e})
        pool.Release(record);
    EXPECT_EQ(pool.GetInUseCount(1), 0);
}

TEST(PlayableConnectionPoolTest, GrowingMovesPortsToTheNextClassAndDoublesTheLastInPlace)
{
    PlayableConnectionPool pool;
    PlayableConnections* record = pool.Acquire(0);
    for (int i = 0; i < 3; ++i)
        record->inputs.push_back(PlayableInput{0.5f, nullptr, i});
    record->outputs.push_back(nullptr);

    // The ports move to a class 1 record and the old one goes back to the pool, so only the
    // returned pointer may be used from here on.
    PlayableConnections* larger = pool.Grow(record);
    ASSERT_NE(larger, record);
    EXPECT_EQ(larger->sizeClass, 1);
    ASSERT_EQ(larger->inputs.size(), 3u);
    EXPECT_EQ(larger->inputs[2].port, 2);
    EXPECT_FLOAT_EQ(larger->inputs[1].weight, 0.5f);
    EXPECT_EQ(larger->outputs.size(), 1u);
    EXPECT_EQ(pool.GetInUseCount(0), 0);
    EXPECT_EQ(pool.GetInUseCount(1), 1);
    pool.Release(larger);

    PlayableConnections* last = pool.Acquire(4);
    // Read before growing, because the last class grows the same record and the old capacity would
    // be lost.
    const size_t capacity = last->inputs.capacity();
    last->inputs.push_back(PlayableInput{1.0f, nullptr, 7});
    // Class 4 has no larger class to move to, so the pointer and class stay the same while the
    // capacity at least doubles and the ports are kept.
    EXPECT_EQ(pool.Grow(last), last);
    EXPECT_EQ(last->sizeClass, 4);
    EXPECT_GE(last->inputs.capacity(), capacity * 2);
    EXPECT_EQ(last->inputs[0].port, 7);
    pool.Release(last);
}
} // namespace
