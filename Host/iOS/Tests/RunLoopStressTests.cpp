#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "Host/iOS/Clock.h"
#include "Host/iOS/RunLoop.h"

namespace
{
// Blocks dispatched from several threads while the main thread runs passes,
// some of which find nothing dispatched: every block runs once, on the main
// thread, each thread's blocks in the order it dispatched them.
TEST(RunLoopStressTest, BlocksDispatchedFromManyThreadsDuringPassesEachRunOnceInOrder)
{
    ios::RunLoop& loop = ios::RunLoop::Main();
    loop.Reset();
    ios::Clock::Main().UseVirtualTime();

    constexpr int kThreads = 4;
    constexpr int kBlocks = 500;
    // Written only by the blocks, on this thread.
    std::vector<int> next(kThreads, 0);
    int outOfOrder = 0;
    int ran = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kBlocks; ++i)
            {
                loop.DispatchMainAsync([&, t, i] {
                    outOfOrder += next[t] != i ? 1 : 0;
                    next[t] = i + 1;
                    ++ran;
                });
                if (i % 50 == 0)
                    std::this_thread::yield();
            }
        });
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (ran < kThreads * kBlocks && std::chrono::steady_clock::now() < deadline)
        loop.RunOnce(ios::kDefaultRunLoopMode, 0.0);
    for (std::thread& thread : threads)
        thread.join();
    // Blocks dispatched after the last pass above.
    loop.RunOnce(ios::kDefaultRunLoopMode, 0.0);
    EXPECT_EQ(ran, kThreads * kBlocks);
    EXPECT_EQ(outOfOrder, 0);
    EXPECT_FALSE(loop.RunOnce(ios::kDefaultRunLoopMode, 0.0)) << "nothing is left dispatched";
    loop.Reset();
}
} // namespace
