#pragma once

#include <cstdint>

// Wall-clock and monotonic time.

// 100-nanosecond ticks between 0001-01-01 and 1970-01-01.
constexpr uint64_t kTicksAtUnixEpoch = 621355968000000000ull;
constexpr uint64_t kTicksPerSecond = 10000000ull;

// The wall-clock time in 100-nanosecond ticks since 0001-01-01: seconds since
// 1970 × 10,000,000 + microseconds × 10 + kTicksAtUnixEpoch.
uint64_t GetSystemTimeTicks();

// seconds × 10,000,000 + kTicksAtUnixEpoch. Answers false, and stores 0 or
// the largest count, for a time before 0001-01-01 or too late for 64 bits.
bool UnixSecondsToTicks(int64_t seconds, uint64_t* ticks);

// The ratio of monotonic ticks to nanoseconds: ns = ticks × numerator /
// denominator.
struct TimeBase
{
    uint32_t numerator;
    uint32_t denominator;
};

// The system's monotonic counter (it never goes back; it stops while the
// system is suspended) in ticks of the platform time base.
uint64_t GetTimeStampTicks();
TimeBase GetTimeBase();

// A difference of time-stamp ticks in seconds, by the stored tick rate of the
// platform time base.
double TicksToSeconds(int64_t ticks);
// A difference of time-stamp ticks in nanoseconds (0 when the base's
// denominator is 0; saturates instead of wrapping).
uint64_t TicksToNanoseconds(uint64_t ticks);
uint64_t TicksToNanoseconds(uint64_t ticks, TimeBase base);
