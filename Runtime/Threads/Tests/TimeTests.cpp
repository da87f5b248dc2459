/*
 * Checks the tick conversions and clock reads of the time code, and that Thread::Sleep waits long
 * enough. The conversions run through tables of cases that pin exact results, up to the edges of
 * 64 bits. The clock tests bracket a call between two readings of the same clock, so they hold on
 * a slow machine too.
 */
#include <cstdint>
#include <ctime>
#include <limits>

#include <gtest/gtest.h>

#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/Time.h"

namespace
{
// One conversion: when representable is false, ticks holds the nearest end of the 64-bit range, 0
// or the maximum.
struct UnixCase
{
    int64_t seconds;
    bool representable;
    uint64_t ticks;
};

TEST(Time, UnixSecondsToTicks)
{
    // A tick is 100 ns, so a row in range is (seconds + 62135596800) * 10000000; 1 second gives
    // 621355968010000000.
    const UnixCase cases[] = {
        {0, true, 621355968000000000ull},
        {1, true, 621355968010000000ull},
        {1700000000, true, 638355968000000000ull},
        {-1, true, 621355967990000000ull},
        {-62135596800, true, 0},                        // 0001-01-01
        {-62135596801, false, 0},                       // before year 1
        {1782538810570, true, 18446744073700000000ull}, // the last whole second in 64 bits
        {1782538810571, false, std::numeric_limits<uint64_t>::max()},
        {std::numeric_limits<int64_t>::max(), false, std::numeric_limits<uint64_t>::max()},
        {std::numeric_limits<int64_t>::min(), false, 0},
    };
    for (const UnixCase& c : cases)
    {
        // The odd start value shows that the output is written even when the function returns
        // false.
        uint64_t ticks = 12345;
        EXPECT_EQ(c.representable, UnixSecondsToTicks(c.seconds, &ticks)) << c.seconds;
        EXPECT_EQ(c.ticks, ticks) << c.seconds;
    }
    EXPECT_TRUE(UnixSecondsToTicks(5, nullptr));
}

uint64_t RealtimeMicroseconds()
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000 + static_cast<uint64_t>(now.tv_nsec) / 1000;
}

TEST(Time, SystemTimeTicksCountFromYearOneInMicrosecondSteps)
{
    const uint64_t before = RealtimeMicroseconds();
    const uint64_t ticks = GetSystemTimeTicks();
    const uint64_t after = RealtimeMicroseconds();
    // Ticks come in whole microseconds, ten ticks each, so the last decimal digit is 0.
    EXPECT_EQ(0u, ticks % 10);
    EXPECT_LE(before * 10 + 621355968000000000ull, ticks);
    EXPECT_GE(after * 10 + 621355968000000000ull, ticks);
}

TEST(Time, TicksToSecondsUsesTheNanosecondTimeBase)
{
    const TimeBase base = GetTimeBase();
    EXPECT_EQ(1u, base.numerator);
    EXPECT_EQ(1u, base.denominator);
    EXPECT_EQ(0.0, TicksToSeconds(0));
    EXPECT_EQ(1.5, TicksToSeconds(1500000000));
    EXPECT_EQ(0.123456789, TicksToSeconds(123456789));
    EXPECT_EQ(-0.25, TicksToSeconds(-250000000));
    EXPECT_EQ(86400.0, TicksToSeconds(86400000000000));
}

struct NanosecondCase
{
    TimeBase base;
    uint64_t ticks;
    uint64_t nanoseconds;
};

TEST(Time, TicksToNanoseconds)
{
    // 24 ticks at 125/3 give 24 * 125 / 3 = 1000; one tick gives 41.67, cut to 41. A zero
    // denominator gives 0 instead of dividing, and an oversized result stops at the maximum.
    const NanosecondCase cases[] = {
        {{1, 1}, 0, 0},
        {{1, 1}, 987654321, 987654321},
        {{125, 3}, 24, 1000}, // a 24 MHz counter
        {{125, 3}, 1, 41},    // whole nanoseconds, rounded down
        {{125, 3}, 24000000000ull, 1000000000000ull},
        {{1, 0}, 5, 0}, // no time base
        {{1000, 1}, std::numeric_limits<uint64_t>::max(), std::numeric_limits<uint64_t>::max()},
        {{3, 2}, 1ull << 62, 6917529027641081856ull}, // the product exceeds 64 bits, the result does not
    };
    for (const NanosecondCase& c : cases)
        EXPECT_EQ(c.nanoseconds, TicksToNanoseconds(c.ticks, c.base)) << c.base.numerator << "/" << c.base.denominator << " " << c.ticks;
    EXPECT_EQ(42u, TicksToNanoseconds(42));
}

TEST(Time, SleepLastsAtLeastTheTimeAsked)
{
    const uint64_t start = GetTimeStampTicks();
    Thread::Sleep(0.002);
    const uint64_t end = GetTimeStampTicks();
    // Only a lower bound is checked, since the scheduler may wake the thread later; 0.002 s is
    // 2000000 ticks of 1 ns.
    EXPECT_LE(start + 2000000, end);
    // Nothing to wait for.
    Thread::Sleep(0.0);
    Thread::Sleep(-1.0);
    Thread::Sleep(std::numeric_limits<double>::quiet_NaN());
}
} // namespace
