/*
 * Pushes 200000 numbers from one thread while the test thread pops them, and checks that each
 * arrives once and in order.
 */
#include <thread>

#include <gtest/gtest.h>

#include "Runtime/PreloadManager/SpscChunkedQueue.h"

namespace
{
TEST(SpscChunkedQueueStress, ConsumerSeesEveryElementOnceInOrder)
{
    constexpr uint32_t kCount = 200000;
    SpscChunkedQueue<uint32_t> queue;
    std::thread producer([&] {
        for (uint32_t i = 0; i < kCount; ++i)
            queue.Push(i);
    });
    uint32_t expected = 0;
    while (expected < kCount)
    {
        // Null only means that the producer is behind, so the loop ends by count.
        const uint32_t* front = queue.Front();
        if (front == nullptr)
        {
            std::this_thread::yield();
            continue;
        }
        ASSERT_EQ(*front, expected);
        queue.Pop();
        ++expected;
    }
    producer.join();
    EXPECT_TRUE(queue.IsEmpty());
}
} // namespace
