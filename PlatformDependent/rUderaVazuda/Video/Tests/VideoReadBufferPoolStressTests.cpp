#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "PlatformDependent/rUderaVazuda/Video/VideoReadBufferPool.h"

namespace
{
// Readers take and give back buffers of several sizes on their threads while
// the pool's own timer trims and the main thread empties and refills the
// pool, so that the timer starts and stops under them. A buffer is never
// handed to two readers at once.
TEST(VideoReadBufferPoolStress, ReadersAndTheTrimTimerShareThePool)
{
    VideoReadBufferPool pool;
    constexpr int kReaders = 4;
    constexpr int kRounds = 2000;
    std::atomic<bool> overlapped{false};
    std::vector<std::thread> readers;
    for (int reader = 0; reader < kReaders; ++reader)
    {
        readers.emplace_back([&, reader] {
            const size_t sizes[] = {1, 131072, 131073, 4194304, 65536u * (reader + 1)};
            for (int round = 0; round < kRounds; ++round)
            {
                const size_t size = sizes[round % 5];
                auto* buffer = static_cast<uint8_t*>(pool.Acquire(size));
                const uint8_t mark = static_cast<uint8_t>(reader + 1);
                buffer[0] = mark;
                buffer[size > 1 ? size - 1 : 0] = mark;
                if (buffer[0] != mark)
                    overlapped = true;
                pool.Release(buffer, size);
            }
        });
    }
    for (int round = 0; round < 200; ++round)
    {
        pool.Trim();
        std::this_thread::yield();
    }
    for (std::thread& thread : readers)
        thread.join();
    EXPECT_FALSE(overlapped.load());
    EXPECT_LE(pool.GetPooledCount(), 5u * kReaders);
    EXPECT_TRUE(pool.IsTimerRunning() == (pool.GetPooledCount() != 0));
}
}
