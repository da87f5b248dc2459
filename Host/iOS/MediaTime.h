/*
 * Keeps media times as a tick count over a timescale, with flags for validity and infinities, and
 * does arithmetic on them. Comparison and scaling by a fraction go through seconds as a double,
 * while multiplying by an integer works on the ticks and stays exact. Invalid, infinite and
 * indefinite times pass through both multiplications unchanged.
 */
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace ios
{

// A media time: value / timescale seconds, with the validity and the
// infinities of the platform's time record.
struct CMTime
{
    int64_t value = 0;
    int32_t timescale = 0;
    // The default of 0 lacks the valid bit, so a default-made time is an invalid one.
    uint32_t flags = 0;
    int64_t epoch = 0;
};

constexpr uint32_t kCMTimeFlagsValid = 1u << 0;
constexpr uint32_t kCMTimeFlagsHasBeenRounded = 1u << 1;
constexpr uint32_t kCMTimeFlagsPositiveInfinity = 1u << 2;
constexpr uint32_t kCMTimeFlagsNegativeInfinity = 1u << 3;
constexpr uint32_t kCMTimeFlagsIndefinite = 1u << 4;

// Declared ahead because the two makers below call them before their definitions.
inline CMTime CMTimeInvalid();
inline CMTime CMTimePositiveInfinity();
inline CMTime CMTimeNegativeInfinity();

// A timescale of 0 or below makes an invalid time.
inline CMTime CMTimeMake(int64_t value, int32_t timescale)
{
    if (timescale <= 0)
        return CMTimeInvalid();
    return CMTime{value, timescale, kCMTimeFlagsValid, 0};
}

// Rounds to the nearest tick, halves away from zero: 0.25 s at timescale 30 is 7.5 ticks, stored
// as 8/30 and flagged as rounded.
inline CMTime CMTimeMakeWithSeconds(double seconds, int32_t preferredTimescale)
{
    if (std::isnan(seconds) || preferredTimescale <= 0)
        return CMTimeInvalid();
    if (std::isinf(seconds))
        return seconds > 0 ? CMTimePositiveInfinity() : CMTimeNegativeInfinity();
    const double value = std::round(seconds * preferredTimescale);
    // An int64_t ends near 9.22e18 and casting a larger double is undefined, so such times become
    // infinities before the cast.
    if (std::fabs(value) >= 9.2e18)
        return seconds > 0 ? CMTimePositiveInfinity() : CMTimeNegativeInfinity();
    CMTime time = CMTimeMake(static_cast<int64_t>(value), preferredTimescale);
    if (value != seconds * preferredTimescale)
        time.flags |= kCMTimeFlagsHasBeenRounded;
    return time;
}

inline CMTime CMTimeInvalid()
{
    return CMTime{};
}

inline CMTime CMTimeZero()
{
    // The timescale is 1 because 0/0 would read as NaN seconds.
    return CMTime{0, 1, kCMTimeFlagsValid, 0};
}

inline CMTime CMTimePositiveInfinity()
{
    // An infinity carries the valid bit too: CMTimeIsValid accepts it, CMTimeIsNumeric does not.
    return CMTime{0, 0, kCMTimeFlagsValid | kCMTimeFlagsPositiveInfinity, 0};
}

inline CMTime CMTimeNegativeInfinity()
{
    return CMTime{0, 0, kCMTimeFlagsValid | kCMTimeFlagsNegativeInfinity, 0};
}

inline bool CMTimeIsValid(const CMTime& time)
{
    return (time.flags & kCMTimeFlagsValid) != 0;
}

inline bool CMTimeIsNumeric(const CMTime& time)
{
    return CMTimeIsValid(time) &&
           (time.flags & (kCMTimeFlagsPositiveInfinity | kCMTimeFlagsNegativeInfinity | kCMTimeFlagsIndefinite)) == 0;
}

inline double CMTimeGetSeconds(const CMTime& time)
{
    // The flags are looked at before dividing, since invalid and infinite times made here have
    // timescale 0.
    if (!CMTimeIsValid(time) || (time.flags & kCMTimeFlagsIndefinite) != 0)
        return std::numeric_limits<double>::quiet_NaN();
    if ((time.flags & kCMTimeFlagsPositiveInfinity) != 0)
        return std::numeric_limits<double>::infinity();
    if ((time.flags & kCMTimeFlagsNegativeInfinity) != 0)
        return -std::numeric_limits<double>::infinity();
    return static_cast<double>(time.value) / time.timescale;
}

inline CMTime CMTimeMultiply(const CMTime& time, int32_t multiplier)
{
    if (!CMTimeIsNumeric(time))
        return time;
    int64_t product = 0;
    // A product beyond 64 bits gives an invalid time instead of a wrapped one.
    if (__builtin_mul_overflow(time.value, static_cast<int64_t>(multiplier), &product))
        return CMTimeInvalid();
    CMTime result = time;
    result.value = product;
    return result;
}

// The result is rounded to the time's own timescale: 3/4 × 0.5 is 1.5 ticks, stored as 2/4.
inline CMTime CMTimeMultiplyByFloat64(const CMTime& time, double multiplier)
{
    if (!CMTimeIsNumeric(time))
        return time;
    return CMTimeMakeWithSeconds(CMTimeGetSeconds(time) * multiplier, time.timescale);
}

// Compares seconds, so 1/2 equals 2/4 and two like infinities are equal. A time without a number
// of seconds compares as 0 with anything, so 0 alone does not prove both are valid.
inline int32_t CMTimeCompare(const CMTime& a, const CMTime& b)
{
    const double x = CMTimeGetSeconds(a);
    const double y = CMTimeGetSeconds(b);
    if (std::isnan(x) || std::isnan(y) || x == y)
        return 0;
    return x < y ? -1 : 1;
}

} // namespace ios
