/*
 * Races four queueing threads against a main thread that keeps running frames, then checks that
 * each callback ran once. The callbacks are queued by pointer, so their vector outlives both the
 * producers and the final runs.
 */
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Threads/EndOfFrameCallbacks.h"

namespace
{
class CountingEndOfFrameCallback final : public EndOfFrameCallback
{
public:
    void Run() override { runs.fetch_add(1, std::memory_order_relaxed); }
    std::atomic<int> runs{0};
};

// Producers queue on several threads while the main thread runs frames; every
// callback runs exactly once.
TEST(EndOfFrameCallbacksStress, ProducersWhileFramesRun)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 2000;
    std::vector<CountingEndOfFrameCallback> callbacks(kThreads * kPerThread);
    std::atomic<int> finished{0};
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t)
        producers.emplace_back(
            [&, t]
            {
                // Odd indexes go to the next frame and even ones to the current, so both queues
                // are filled during the race.
                for (int i = 0; i < kPerThread; ++i)
                    QueueEndOfFrameCallback(&callbacks[t * kPerThread + i], (i & 1) != 0);
                finished.fetch_add(1);
            });
    while (finished.load() < kThreads)
        RunEndOfFrameCallbacks();
    for (std::thread& producer : producers)
        producer.join();
    // The first run may only flip to the queue that holds next-frame callbacks; the second one
    // empties it.
    RunEndOfFrameCallbacks();
    RunEndOfFrameCallbacks();
    for (const CountingEndOfFrameCallback& callback : callbacks)
        ASSERT_EQ(callback.runs.load(), 1);
}
} // namespace
