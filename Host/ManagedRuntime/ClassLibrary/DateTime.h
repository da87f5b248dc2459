#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/ClassOf.h"
#include "Host/ManagedRuntime/Object.h"

namespace managed
{
// System.DateTimeKind.
enum class DateTimeKind : int32_t
{
    Unspecified = 0,
    Utc = 1,
    Local = 2,
};

// System.DateTime: a count of 100-nanosecond ticks since 0001-01-01 00:00:00
// and its kind, kept as the class library keeps them, in one 64-bit field
// (the kind in the top two bits).
struct DateTime
{
    MANAGED_STRUCT(DateTime)

    static constexpr int64_t kTicksPerSecond = 10000000;
    static constexpr int64_t kTicksPerMillisecond = 10000;
    static constexpr int64_t kMaxTicks = 3155378975999999999; // 9999-12-31 23:59:59.9999999

    DateTime() = default;
    // Ticks outside 0 .. kMaxTicks raise System.ArgumentOutOfRangeException.
    DateTime(int64_t ticks, DateTimeKind kind);
    // A date and time of day; a field out of its range (a day the month does
    // not have included) raises System.ArgumentOutOfRangeException.
    static DateTime FromParts(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second, DateTimeKind kind);

    // The system clock: UTC, and the local time of the machine's time zone.
    static DateTime get_UtcNow();
    static DateTime get_Now();

    int64_t get_Ticks() const { return static_cast<int64_t>(m_DateData & kTicksMask); }
    DateTimeKind get_Kind() const { return static_cast<DateTimeKind>(m_DateData >> kKindShift); }

private:
    static constexpr uint64_t kTicksMask = 0x3FFFFFFFFFFFFFFFull;
    static constexpr int kKindShift = 62;

    uint64_t m_DateData = 0;
};
static_assert(sizeof(DateTime) == 8);
} // namespace managed

MANAGED_ENUM(managed::DateTimeKind)
