/*
 * Tests the object monitor and the Interlocked operations, first on one thread for their return
 * values and then on four threads at once for lost updates. The monitor functions take a bare
 * address, so a local int serves as the object. Ownership belongs to a thread, so a helper thread
 * is used to see whether the monitor is free to others.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Host/ManagedRuntime/Interlocked.h"
#include "Host/ManagedRuntime/Monitor.h"

namespace
{
// A try on the calling thread would succeed even while it holds the monitor, since entry is
// reentrant. The timeout of 0 keeps join from deadlocking when the caller is the holder, and a
// successful entry is undone on the same thread.
bool TryEnterOnOtherThread(const void* object)
{
    bool entered = false;
    std::thread other(
        [&]
        {
            entered = managed::TryEnterObjectMonitor(object, 0);
            if (entered)
                managed::ExitObjectMonitor(object);
        });
    other.join();
    return entered;
}

TEST(ObjectMonitor, IsReentrantAndHeldUntilTheLastExit)
{
    int object = 0;
    managed::EnterObjectMonitor(&object);
    EXPECT_TRUE(managed::TryEnterObjectMonitor(&object, 0));
    EXPECT_TRUE(managed::IsObjectMonitorEntered(&object));
    EXPECT_FALSE(TryEnterOnOtherThread(&object));

    // Two entries need two exits: this one goes from 2 to 1, so other threads are still shut out.
    EXPECT_TRUE(managed::ExitObjectMonitor(&object));
    EXPECT_FALSE(TryEnterOnOtherThread(&object));
    EXPECT_TRUE(managed::ExitObjectMonitor(&object));
    EXPECT_FALSE(managed::IsObjectMonitorEntered(&object));
    EXPECT_TRUE(TryEnterOnOtherThread(&object));
}

TEST(ObjectMonitor, ExitWithoutHoldingIsRefused)
{
    int object = 0;
    EXPECT_FALSE(managed::ExitObjectMonitor(&object));
    managed::EnterObjectMonitor(&object);
    // Starts as true, so the false checked below can only come from the refused exit.
    bool exitedElsewhere = true;
    std::thread other([&] { exitedElsewhere = managed::ExitObjectMonitor(&object); });
    other.join();
    EXPECT_FALSE(exitedElsewhere);
    EXPECT_TRUE(managed::ExitObjectMonitor(&object));
    // The refused exit on the other thread took nothing away: the owner's single entry allowed one
    // exit, and this second one fails.
    EXPECT_FALSE(managed::ExitObjectMonitor(&object));
}

TEST(ObjectMonitor, SerializesThreads)
{
    int object = 0;
    int64_t counter = 0; // plain: only ever changed under the monitor
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&]
            {
                for (int i = 0; i < 2000; ++i)
                {
                    managed::EnterObjectMonitor(&object);
                    // The nested entry makes each increment run at depth 2, so reentrancy is
                    // tested under contention too.
                    managed::EnterObjectMonitor(&object);
                    ++counter;
                    managed::ExitObjectMonitor(&object);
                    managed::ExitObjectMonitor(&object);
                }
            });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(counter, 8000);
}

TEST(Interlocked, OperationsAnswerTheManagedValues)
{
    int32_t i = 5;
    // Increment, Decrement and Add return the new value; Exchange and CompareExchange return the
    // old one.
    EXPECT_EQ(managed::Interlocked::Increment(i), 6);
    EXPECT_EQ(managed::Interlocked::Decrement(i), 5);
    EXPECT_EQ(managed::Interlocked::Add(i, 10), 15);
    EXPECT_EQ(managed::Interlocked::Exchange(i, 3), 15);
    // The new value comes before the comparand: 3 is not 4, so nothing is stored. Below, 3 matches
    // and 9 is stored, yet the answer is 3 both times.
    EXPECT_EQ(managed::Interlocked::CompareExchange(i, 9, 4), 3);
    EXPECT_EQ(i, 3);
    EXPECT_EQ(managed::Interlocked::CompareExchange(i, 9, 3), 3);
    EXPECT_EQ(i, 9);

    int32_t top = INT32_MAX;
    // Overflow wraps round to the minimum.
    EXPECT_EQ(managed::Interlocked::Increment(top), INT32_MIN);
    int64_t wide = -1;
    EXPECT_EQ(managed::Interlocked::Add(wide, int64_t(1) << 40), (int64_t(1) << 40) - 1);
    double d = 1.5;
    EXPECT_EQ(managed::Interlocked::CompareExchange(d, 2.5, 1.5), 1.5);
    EXPECT_EQ(d, 2.5);

    int32_t shared = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&]
            {
                for (int k = 0; k < 10000; ++k)
                    managed::Interlocked::Increment(shared);
            });
    for (std::thread& thread : threads)
        thread.join();
    // 4 threads times 10000 increments; a lost update would leave less.
    EXPECT_EQ(shared, 40000);
}
} // namespace
