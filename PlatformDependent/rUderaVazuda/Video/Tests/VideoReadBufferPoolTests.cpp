/*
 * Tests the read buffer pool's size classes, reuse, ageing and timer control, mostly with a timer
 * that ticks only on request. ManualTimer stores the pool's callback in a ManualTimerState owned
 * by the fixture, and the fixture's Tick runs that callback, which trims the pool and may cancel
 * the timer. Ageing can thus be checked tick by tick without waiting. The last two tests use the
 * real timer thread instead.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "PlatformDependent/rUderaVazuda/Video/VideoReadBufferPool.h"

namespace
{
// Ticks only when the test says so.
struct ManualTimerState
{
    // Empty while the timer is stopped, which is how the fixture's Tick knows that there is
    // nothing to run.
    std::function<void()> tick;
    int starts = 0;
    int cancels = 0;
};

class ManualTimer : public VideoReadBufferTrimTimer
{
public:
    explicit ManualTimer(ManualTimerState& state) : m_State(state) {}
    void Start(std::function<void()> tick) override
    {
        ++m_State.starts;
        m_State.tick = std::move(tick);
    }
    void Cancel() override
    {
        ++m_State.cancels;
        m_State.tick = nullptr;
    }

private:
    ManualTimerState& m_State;
};

class VideoReadBufferPoolTest : public ::testing::Test
{
protected:
    VideoReadBufferPoolTest() : m_Pool(std::make_unique<ManualTimer>(m_Timer)) {}

    // Runs one tick the way the timer does; false when no timer is running.
    bool Tick()
    {
        if (!m_Timer.tick)
            return false;
        // Runs a copy, because the tick may empty the pool and so call Cancel, which clears
        // m_Timer.tick while the function is still executing.
        std::function<void()> tick = m_Timer.tick;
        tick();
        return true;
    }

    // Declared before the pool so that it is destroyed after it: the pool's destructor may still
    // call Cancel, which writes to this state.
    ManualTimerState m_Timer;
    VideoReadBufferPool m_Pool;
};

TEST(VideoReadBufferSizes, SizesArePowersOfTwoFromTheSmallest)
{
    struct Case
    {
        size_t asked;
        size_t size;
    };
    // Sizes round up to a power of two between 131072 (2^17) and 16777216 (2^24); one byte more
    // than the largest is kept as asked.
    const Case kCases[] = {
        {0, 131072},
        {1, 131072},
        {131072, 131072},
        {131073, 262144},
        {262144, 262144},
        {4194304, 4194304},
        {4194305, 8388608},
        {16777216, 16777216},
        {16777217, 16777217},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(VideoReadBufferPool::BufferSizeFor(c.asked), c.size) << c.asked;
}

TEST_F(VideoReadBufferPoolTest, AReleasedBufferServesTheNextReadOfItsSize)
{
    void* small = m_Pool.Acquire(1);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(small) % 16, 0u);
    static_cast<uint8_t*>(small)[131071] = 7; // the whole class size is usable
    m_Pool.Release(small, 1);
    EXPECT_EQ(m_Pool.GetPooledCount(), 1u);
    EXPECT_EQ(m_Timer.starts, 1) << "the release that fills the pool starts the timer";

    EXPECT_EQ(m_Pool.Acquire(131072), small) << "1 and 131,072 bytes share a size";
    EXPECT_EQ(m_Pool.GetPooledCount(), 0u);
    void* larger = m_Pool.Acquire(131073);
    EXPECT_NE(larger, small);
    static_cast<uint8_t*>(larger)[262143] = 7;

    // The byte count given back needs only to fall in the same size class as the one asked for:
    // this buffer was first acquired with 1.
    m_Pool.Release(small, 131072);
    m_Pool.Release(larger, 131073);
    // 200000 rounds up to 262144, the class of the larger buffer, so the small one is passed over.
    EXPECT_EQ(m_Pool.Acquire(200000), larger);
    m_Pool.Release(larger, 200000);

    void* huge = m_Pool.Acquire(16777217);
    ASSERT_NE(huge, nullptr);
    m_Pool.Release(huge, 16777217);
    EXPECT_EQ(m_Pool.GetPooledCount(), 2u) << "a buffer above the largest size is not pooled";
}

TEST_F(VideoReadBufferPoolTest, ALoneIdleBufferIsFreedOnTheEleventhTickAndTheTimerStops)
{
    m_Pool.Release(m_Pool.Acquire(1000), 1000);
    ASSERT_TRUE(m_Pool.IsTimerRunning());
    // A lone entry may reach age 9 (10 - 1 + 0). It enters tick 10 with age 9 and stays, then
    // enters tick 11 with age 10 and is freed.
    for (int tick = 1; tick <= 10; ++tick)
    {
        ASSERT_TRUE(Tick());
        EXPECT_EQ(m_Pool.GetPooledCount(), 1u) << "tick " << tick;
    }
    ASSERT_TRUE(Tick());
    EXPECT_EQ(m_Pool.GetPooledCount(), 0u) << "freed on the eleventh tick";
    EXPECT_FALSE(m_Pool.IsTimerRunning());
    EXPECT_EQ(m_Timer.cancels, 1);
    EXPECT_FALSE(Tick());

    m_Pool.Release(m_Pool.Acquire(1000), 1000);
    EXPECT_EQ(m_Timer.starts, 2) << "the next release starts it again";
}

// Entry i of n stays while its age is at most max(1, 10 - n + i): of ten
// buffers released together, the two oldest go on the third tick.
TEST_F(VideoReadBufferPoolTest, InAFullSizeTheOldestGoOnTheThirdTick)
{
    std::vector<void*> buffers;
    for (int i = 0; i < 10; ++i)
        buffers.push_back(m_Pool.Acquire(131072));
    for (void* buffer : buffers)
        m_Pool.Release(buffer, 131072);
    ASSERT_TRUE(Tick());
    ASSERT_TRUE(Tick());
    EXPECT_EQ(m_Pool.GetPooledCount(), 10u);
    ASSERT_TRUE(Tick());
    EXPECT_EQ(m_Pool.GetPooledCount(), 8u);
    // Eight are left with age 3. The oldest may now reach only 10 - 8 + 0 = 2 and goes; the next
    // may reach 3 and stays.
    ASSERT_TRUE(Tick());
    EXPECT_EQ(m_Pool.GetPooledCount(), 7u);
    EXPECT_EQ(m_Pool.Acquire(131072), buffers.back()) << "the newest is handed out first";
    m_Pool.Release(buffers.back(), 131072);
}

TEST_F(VideoReadBufferPoolTest, BuffersInSteadyUseNeverAge)
{
    void* buffer = m_Pool.Acquire(65536);
    m_Pool.Release(buffer, 65536);
    for (int tick = 0; tick < 30; ++tick)
    {
        ASSERT_TRUE(Tick());
        // Each release queues the buffer again with age 0, so every tick finds it fresh however
        // many have passed.
        void* again = m_Pool.Acquire(65536);
        EXPECT_EQ(again, buffer);
        m_Pool.Release(again, 65536);
    }
    EXPECT_EQ(m_Pool.GetPooledCount(), 1u);
}

TEST(VideoReadBufferSecondTimer, TicksAtOnceAndStopsWhenCancelled)
{
    std::unique_ptr<VideoReadBufferTrimTimer> timer = CreateVideoReadBufferSecondTimer();
    std::atomic<int> ticks{0};
    timer->Start([&] { ticks.fetch_add(1); });
    // Waits up to about a second (200 times 5 ms) for the timer's thread to run its first tick.
    for (int i = 0; i < 200 && ticks.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    timer->Cancel();
    EXPECT_GE(ticks.load(), 1) << "the first tick comes at once";
    // Destroying the timer joins its thread, so the count read next is final and no tick can touch
    // the local counter later.
    timer.reset();
    const int after = ticks.load();
    EXPECT_LE(after, 2);
}

TEST(VideoReadBufferPoolProcess, ThePoolServesAndKeepsBuffersOnItsOwnTimer)
{
    VideoReadBufferPool pool;
    // The first tick of the real timer may come at any moment from the release on, but a buffer of
    // age 0 survives it, so the count below is still 1.
    void* buffer = pool.Acquire(10);
    pool.Release(buffer, 10);
    EXPECT_TRUE(pool.IsTimerRunning());
    EXPECT_EQ(pool.GetPooledCount(), 1u);
    EXPECT_EQ(pool.Acquire(10), buffer);
    pool.Release(buffer, 10);
}
}
