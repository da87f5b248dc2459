/*
 * Runs six threads against one shared cache for four rounds and counts how often each key's value
 * is made. The first round creates the keys and forces the table to grow; later rounds look up
 * keys that are already there. All threads are joined before a frame is ended.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/GfxDoubleCache.h"
#include "Runtime/Threads/EndOfFrameCallbacks.h"

namespace
{
struct Key
{
    uint32_t id;
};

// Threads ask for the same new keys at once while the table grows under
// them: each key's value is made once and every thread gets that value.
// Frames end between rounds only, as no lookup spans a frame's end.
TEST(GfxDoubleCacheStressTest, ThreadsAskingForOneNewKeyGetTheOneValueMadeForIt)
{
    // Two frame ends flush what earlier tests may have left queued for this frame and the next.
    RunEndOfFrameCallbacks();
    RunEndOfFrameCallbacks();
    constexpr uint32_t kKeys = 2000;
    constexpr int kThreads = 6;
    // Static storage lets the creator lambda use the counters without a capture. It also outlives
    // one run of the test, hence the reset below.
    static std::atomic<uint32_t> made[kKeys];
    for (auto& count : made)
        count = 0;
    GfxDoubleCache<Key, uintptr_t> cache;
    std::atomic<int> wrong{0};
    for (int round = 0; round < 4; ++round)
    {
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back(
                [&, t]
                {
                    ready.fetch_add(1);
                    // Holds each thread until all six have arrived, so that their lookups overlap.
                    while (ready.load() < kThreads)
                        std::this_thread::yield();
                    for (uint32_t i = 0; i < kKeys; ++i)
                    {
                        // 7 shares no factor with 2000, so each thread visits every key once a
                        // round. In round 0, thread 1 asks for 13, 20, 27 and so on, while thread
                        // 0 asks for 0, 7, 14.
                        const uint32_t id = (i * 7 + uint32_t(t) * 13 + uint32_t(round) * 101) % kKeys;
                        const uintptr_t v = cache.Get(Key{id},
                                                      [](const Key& k) -> uintptr_t
                                                      {
                                                          made[k.id].fetch_add(1);
                                                          // Adding 1 keeps key 0 from having the value 0,
                                                          // which could pass for a missing value.
                                                          return uintptr_t(k.id) + 1;
                                                      });
                        if (v != uintptr_t(id) + 1)
                            wrong.fetch_add(1);
                    }
                });
        for (std::thread& thread : threads)
            thread.join();
        RunEndOfFrameCallbacks();
    }
    RunEndOfFrameCallbacks();
    EXPECT_EQ(wrong.load(), 0);
    for (uint32_t id = 0; id < kKeys; ++id)
        ASSERT_EQ(made[id].load(), 1u) << id;
    // A table grows once more than half its buckets are used: 2000 keys exceed half of 2048 but
    // fit in half of 4096.
    EXPECT_EQ(cache.BucketCount(), 4096u);
}
} // namespace
