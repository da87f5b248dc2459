/*
 * Checks a semaphore whose count stops at a maximum and goes below zero by one for each waiting
 * thread. Signals with no waiter add up only to the cap, while one signal with waiters must
 * release them all. The last test pairs the semaphore with a counter, as a wake-up hint whose
 * surplus signals may be dropped.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Runtime/Threads/CappedSemaphore.h"

namespace
{
void WaitForCount(const CappedSemaphore& semaphore, int32_t count)
{
    while (semaphore.GetCount() != count)
        std::this_thread::yield();
}
} // namespace

TEST(CappedSemaphoreTest, SignalsBeyondTheMaximumAreDropped)
{
    CappedSemaphore semaphore(1);
    semaphore.Signal(1);
    semaphore.Signal(1);
    semaphore.Signal(5);
    EXPECT_EQ(semaphore.GetCount(), 1);
    semaphore.Wait();
    EXPECT_EQ(semaphore.GetCount(), 0);

    CappedSemaphore wide(3);
    wide.Signal(2);
    // 2 + 2 would be 4, but the count stops at 3.
    wide.Signal(2);
    EXPECT_EQ(wide.GetCount(), 3);
}

TEST(CappedSemaphoreTest, OneSignalReleasesEveryWaiterAndLeavesTheMaximum)
{
    CappedSemaphore semaphore(1);
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back(
            [&]
            {
                semaphore.Wait();
                woken.fetch_add(1);
            });
    // At -3 all three threads are counted as waiting, so the single signal meets every one of
    // them.
    WaitForCount(semaphore, -3);
    semaphore.Signal(1);
    for (std::thread& waiter : waiters)
        waiter.join();
    EXPECT_EQ(woken.load(), 3);
    EXPECT_EQ(semaphore.GetCount(), 1);
}

TEST(CappedSemaphoreTest, ManySignallersNeverLoseTheWakeOfAWaiterThatRechecks)
{
    CappedSemaphore semaphore(1);
    constexpr int kRounds = 2000;
    std::atomic<int> produced{0};
    std::thread consumer(
        [&]
        {
            for (int seen = 0; seen < kRounds;)
            {
                // A wake may be left over from work already seen, so the counter is checked again
                // each time.
                while (produced.load() == seen)
                    semaphore.Wait();
                seen = produced.load();
            }
        });
    std::vector<std::thread> producers;
    for (int p = 0; p < 4; ++p)
        producers.emplace_back(
            [&]
            {
                for (int i = 0; i < kRounds / 4; ++i)
                {
                    // Raised before the signal; the other way round, the consumer could wake, see
                    // the old value and wait again with no signal to follow.
                    produced.fetch_add(1);
                    semaphore.Signal(1);
                }
            });
    for (std::thread& producer : producers)
        producer.join();
    consumer.join();
    EXPECT_EQ(produced.load(), kRounds);
}
