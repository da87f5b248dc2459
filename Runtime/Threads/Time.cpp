/*
 * Reads the realtime clock as 100-nanosecond calendar ticks and the monotonic clock as nanosecond
 * ticks, and converts counts of both kinds. The two scales have different origins and units, so a
 * count from one must not go into the other's conversions. No state is kept between calls.
 */
#include "Runtime/Threads/Time.h"

#include <ctime>
#include <limits>

namespace
{
// CLOCK_MONOTONIC in nanoseconds. Like the absolute-time counter the engine's
// timings were made for, it stops while the system is suspended.
constexpr TimeBase kPlatformTimeBase{1, 1};

// Seconds = ticks / rate; the rate of a nanosecond base is exactly 1e9, so
// whole nanosecond counts convert with a single correctly rounded division.
constexpr double TickRate(TimeBase base)
{
    return static_cast<double>(base.denominator) * 1e9 / static_cast<double>(base.numerator);
}

constexpr double kTimeStampTicksPerSecond = TickRate(kPlatformTimeBase);
} // namespace

uint64_t GetSystemTimeTicks()
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    // Digits below a microsecond are dropped: 1,234,567 ns becomes 1234 µs and then 12,340 ticks.
    const uint64_t microseconds = static_cast<uint64_t>(now.tv_nsec) / 1000;
    return static_cast<uint64_t>(now.tv_sec) * kTicksPerSecond + microseconds * 10 + kTicksAtUnixEpoch;
}

bool UnixSecondsToTicks(int64_t seconds, uint64_t* ticks)
{
    // The epoch offset is a whole number of seconds, so the earliest accepted value, -62135596800,
    // lands exactly on tick 0.
    constexpr int64_t kEarliest = -static_cast<int64_t>(kTicksAtUnixEpoch / kTicksPerSecond);
    constexpr int64_t kLatest = static_cast<int64_t>((std::numeric_limits<uint64_t>::max() - kTicksAtUnixEpoch) / kTicksPerSecond);
    uint64_t result;
    bool representable = true;
    if (seconds < kEarliest)
    {
        result = 0;
        representable = false;
    }
    else if (seconds > kLatest)
    {
        result = std::numeric_limits<uint64_t>::max();
        representable = false;
    }
    else
    {
        // Near kLatest the product exceeds a signed 64-bit integer, and seconds may be negative,
        // so the sum is formed in signed 128 bits.
        result = static_cast<uint64_t>(static_cast<__int128>(seconds) * kTicksPerSecond + kTicksAtUnixEpoch);
    }
    if (ticks)
        *ticks = result;
    return representable;
}

uint64_t GetTimeStampTicks()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec);
}

TimeBase GetTimeBase()
{
    return kPlatformTimeBase;
}

double TicksToSeconds(int64_t ticks)
{
    return static_cast<double>(ticks) / kTimeStampTicksPerSecond;
}

uint64_t TicksToNanoseconds(uint64_t ticks)
{
    return TicksToNanoseconds(ticks, kPlatformTimeBase);
}

uint64_t TicksToNanoseconds(uint64_t ticks, TimeBase base)
{
    if (base.denominator == 0)
        return 0;
    // A 64-bit count times a 32-bit numerator fits in 128 bits. The division truncates: with a
    // 125/3 base, 24 ticks give 1000 and 1 tick gives 41.
    const unsigned __int128 nanoseconds = static_cast<unsigned __int128>(ticks) * base.numerator / base.denominator;
    if (nanoseconds > std::numeric_limits<uint64_t>::max())
        return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(nanoseconds);
}
