/*
 * Checks on a single thread how the queue adds and frees chunks, keeps order across them and obeys
 * a slot limit.
 */
#include <gtest/gtest.h>

#include "Runtime/PreloadManager/SpscChunkedQueue.h"

namespace
{
TEST(SpscChunkedQueue, GrowsByDoublingChunksAndKeepsOrder)
{
    SpscChunkedQueue<uint32_t> queue;
    EXPECT_EQ(queue.GetTotalSlots(), 1024u);
    EXPECT_EQ(queue.Front(), nullptr);
    // 1024 and 2048 elements fill two chunks exactly. The one element more brings in the third,
    // for 7168 slots.
    for (uint32_t i = 0; i < 1024 + 2048 + 1; ++i)
        ASSERT_TRUE(queue.Push(i));
    EXPECT_EQ(queue.GetTotalSlots(), 1024u + 2048u + 4096u);
    for (uint32_t i = 0; i < 1024 + 2048 + 1; ++i)
    {
        const uint32_t* front = queue.Front();
        ASSERT_NE(front, nullptr);
        ASSERT_EQ(*front, i);
        queue.Pop();
    }
    EXPECT_TRUE(queue.IsEmpty());
    // Emptied chunks with a successor are freed.
    EXPECT_EQ(queue.GetTotalSlots(), 4096u);
}

TEST(SpscChunkedQueue, SlotLimitRefusesFurtherElements)
{
    SpscChunkedQueue<uint32_t> queue(1500);
    for (uint32_t i = 0; i < 1500; ++i)
        ASSERT_TRUE(queue.Push(i));
    // Plain doubling would have given 3072 slots, but the limit caps the total at 1500.
    EXPECT_FALSE(queue.Push(1500));
    EXPECT_EQ(queue.GetTotalSlots(), 1500u);
    queue.Pop();
    EXPECT_EQ(*queue.Front(), 1u);
}
} // namespace
