/*
 * Creates DateTime values from ticks, calendar fields or the system clock. Calendar fields become
 * a count of days since 0001-01-01, and clock readings are moved from the Unix epoch to that same
 * origin. These paths all end in the constructor taking ticks and a kind, which checks the range
 * and packs both into one word.
 */
#include "Host/ManagedRuntime/ClassLibrary/DateTime.h"

#include <chrono>
#include <ctime>

#include "Host/ManagedRuntime/ClassLibrary/ClassLibraryExceptions.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"

void managed::ClassOf<managed::DateTimeKind>::Describe(ClassBuilder<managed::DateTimeKind>& d)
{
    d.Name("System", "DateTimeKind", managed::kCorlibFileName);
}
MANAGED_ENUM_DEFINE(managed::DateTimeKind)

namespace managed
{
namespace
{
constexpr int64_t kTicksPerDay = 86400 * DateTime::kTicksPerSecond;
// 0001-01-01 to 1970-01-01.
constexpr int64_t kUnixEpochTicks = 621355968000000000;

bool IsLeapYear(int32_t year)
{
    // 2024 and 2000 are leap years; 1900 is not, being divisible by 100 but not by 400.
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// Days from 0001-01-01 to the first of the month (proleptic Gregorian).
int64_t DaysBefore(int32_t year, int32_t month)
{
    static const int32_t kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const int64_t y = year - 1;
    // Counts the `y` full years before this one, with their leap days. For January 1970, 1969 *
    // 365 + 492 - 19 + 4 = 719162 days, which times kTicksPerDay is kUnixEpochTicks.
    int64_t days = y * 365 + y / 4 - y / 100 + y / 400 + kDaysBeforeMonth[month - 1];
    // The table holds a common year, so the leap day is added only once February is over.
    if (month > 2 && IsLeapYear(year))
        ++days;
    return days;
}

int64_t UtcTicksNow()
{
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    return kUnixEpochTicks + std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch).count() / 100;
}
} // namespace

void DateTime::Describe(ClassBuilder<DateTime>& d)
{
    d.Name("System", "DateTime", kCorlibFileName).Serializable();
    d.Field("dateData", &DateTime::m_DateData, kFieldPrivate);
    d.Property<&DateTime::get_Ticks>("Ticks");
    d.Property<&DateTime::get_Kind>("Kind");
    d.Method<&DateTime::get_UtcNow>("get_UtcNow", kMethodPublic | kMethodStatic | kMethodSpecialName);
    d.Method<&DateTime::get_Now>("get_Now", kMethodPublic | kMethodStatic | kMethodSpecialName);
}
MANAGED_CLASS_DEFINE(DateTime)

DateTime::DateTime(int64_t ticks, DateTimeKind kind)
{
    if (ticks < 0 || ticks > kMaxTicks)
        RaiseArgumentOutOfRangeException("ticks", "Ticks must be between DateTime.MinValue.Ticks and DateTime.MaxValue.Ticks.");
    // kMaxTicks is below 2^62, so the ticks never reach the two bits that hold the kind.
    m_DateData = static_cast<uint64_t>(ticks) | (static_cast<uint64_t>(kind) << kKindShift);
}

DateTime DateTime::FromParts(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second, DateTimeKind kind)
{
    static const int32_t kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || year > 9999 || month < 1 || month > 12)
        RaiseArgumentOutOfRangeException(nullptr, "Year, Month, and Day parameters describe an un-representable DateTime.");
    // The month must already be checked here, as it indexes the table.
    const int32_t monthDays = kMonthDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
    if (day < 1 || day > monthDays)
        RaiseArgumentOutOfRangeException(nullptr, "Year, Month, and Day parameters describe an un-representable DateTime.");
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        RaiseArgumentOutOfRangeException(nullptr, "Hour, Minute, and Second parameters describe an un-representable DateTime.");
    // The first of the month adds no day, so 0001-01-01 gives 0.
    const int64_t days = DaysBefore(year, month) + day - 1;
    return DateTime(days * kTicksPerDay + (hour * 3600 + minute * 60 + second) * kTicksPerSecond, kind);
}

DateTime DateTime::get_UtcNow()
{
    return DateTime(UtcTicksNow(), DateTimeKind::Utc);
}

DateTime DateTime::get_Now()
{
    const int64_t utc = UtcTicksNow();
    // Only the offset lookup uses whole seconds; the fraction survives in `utc`. Both come from
    // one clock reading, so the offset belongs to the same instant.
    const std::time_t seconds = static_cast<std::time_t>((utc - kUnixEpochTicks) / kTicksPerSecond);
    std::tm local{};
    // tm_gmtoff is in seconds east of UTC: 3600 adds 36,000,000,000 ticks. If the conversion fails
    // the offset is 0, and the result is UTC time still marked Local.
    const int64_t offset = localtime_r(&seconds, &local) != nullptr ? static_cast<int64_t>(local.tm_gmtoff) * kTicksPerSecond : 0;
    return DateTime(utc + offset, DateTimeKind::Local);
}
} // namespace managed
