/*
 * Checks that Guid text is parsed, formatted and compared correctly, then that DateTime counts
 * ticks, refuses impossible parts and labels its clock readings. Expected values are mostly
 * written out as literals, and a refusal is recognised by the class name of the managed exception,
 * not by its message.
 */
#include <gtest/gtest.h>

#include <string>

#include "Host/ManagedRuntime/Box.h"
#include "Host/ManagedRuntime/ClassLibrary/DateTime.h"
#include "Host/ManagedRuntime/ClassLibrary/Guid.h"
#include "Host/ManagedRuntime/Tests/ManagedTestSupport.h"

namespace
{
using namespace managed;
using managedtest::CatchManagedClass;
using managedtest::Text;

class GuidAndDateTimeTest : public managedtest::ManagedTest
{
};

Guid Parsed(const char* text)
{
    return Guid::Parse(String::Create(text).Get());
}

TEST_F(GuidAndDateTimeTest, GuidsParseTheStandardFormsAndFormatTheHyphenatedOne)
{
    const Guid guid = Parsed("0F8FAD5B-D9CB-469F-A165-70867728950E");
    EXPECT_EQ(static_cast<uint32_t>(guid.a), 0x0F8FAD5Bu);
    // The cast keeps the comparison unsigned: 0xD9CB has its top bit set and would be negative as
    // a signed 16-bit number.
    EXPECT_EQ(static_cast<uint16_t>(guid.b), 0xD9CBu);
    EXPECT_EQ(static_cast<uint16_t>(guid.c), 0x469Fu);
    EXPECT_EQ(guid.d, 0xA1u);
    EXPECT_EQ(guid.k, 0x0Eu);
    // The input was in capitals; the output is in lower case whatever form was parsed.
    EXPECT_EQ(Text(guid.ToString()), "0f8fad5b-d9cb-469f-a165-70867728950e");
    for (const char* same : {"0f8fad5bd9cb469fa16570867728950e", "{0f8fad5b-d9cb-469f-a165-70867728950e}",
                             "(0F8FAD5B-D9CB-469F-A165-70867728950E)", "  0f8fad5b-d9cb-469f-a165-70867728950e\t"})
        EXPECT_TRUE(Guid::op_Equality(Parsed(same), guid)) << same;
    EXPECT_TRUE(Parsed("00000000-0000-0000-0000-000000000000").IsEmpty());
    EXPECT_FALSE(guid.IsEmpty());
    EXPECT_TRUE(guid.Equals(Box(guid).Get()));
    // A boxed value of another type is unequal and raises nothing.
    EXPECT_FALSE(guid.Equals(Box(7).Get()));
    EXPECT_EQ(guid.GetHashCode(), Parsed("0f8fad5bd9cb469fa16570867728950e").GetHashCode());

    // In order: no text, 31 digits, a letter that is no hex digit, a hyphen one place late,
    // brackets that do not pair, and 33 digits.
    for (const char* bad : {"", "0f8fad5b-d9cb-469f-a165-70867728950", "0f8fad5b-d9cb-469f-a165-70867728950g", "0f8fad5bd-9cb-469f-a165-70867728950e",
                            "{0f8fad5b-d9cb-469f-a165-70867728950e)", "0f8fad5b-d9cb-469f-a165-70867728950e0"})
        EXPECT_EQ(CatchManagedClass([&] { Parsed(bad); }), "System.FormatException") << bad;
    // Null is told apart from empty text, which is a format error.
    EXPECT_EQ(CatchManagedClass([] { Guid::Parse(nullptr); }), "System.ArgumentNullException");
}

TEST_F(GuidAndDateTimeTest, DatesCountTicksFromYearOneAndTheClockKnowsItsKind)
{
    // A day has 864,000,000,000 ticks, and 719,162 days lie between the first day of year 1 and
    // this date; their product is the expected number.
    EXPECT_EQ(DateTime::FromParts(1970, 1, 1, 0, 0, 0, DateTimeKind::Utc).get_Ticks(), 621355968000000000);
    EXPECT_EQ(DateTime::FromParts(2001, 1, 1, 0, 0, 0, DateTimeKind::Utc).get_Ticks(), 631139040000000000);
    // 2024 is a leap year, so 29 February lies between the two dates and they are two days apart.
    EXPECT_EQ(DateTime::FromParts(2024, 3, 1, 12, 30, 15, DateTimeKind::Local).get_Ticks() -
                  DateTime::FromParts(2024, 2, 28, 12, 30, 15, DateTimeKind::Local).get_Ticks(),
              2 * 86400 * DateTime::kTicksPerSecond);
    // The last whole second of the range. A second has 10,000,000 ticks, so the greatest value
    // lies 9,999,999 further on.
    EXPECT_EQ(DateTime::FromParts(9999, 12, 31, 23, 59, 59, DateTimeKind::Unspecified).get_Ticks(), DateTime::kMaxTicks - 9999999);
    EXPECT_EQ(DateTime::FromParts(1970, 1, 1, 0, 0, 0, DateTimeKind::Utc).get_Kind(), DateTimeKind::Utc);

    // Each row has one part out of range: year 0, 29 February outside a leap year, month 13, 31
    // April, hour 24 and second 60.
    const struct
    {
        int32_t year, month, day, hour, minute, second;
    } refused[] = {{0, 1, 1, 0, 0, 0}, {2023, 2, 29, 0, 0, 0}, {2024, 13, 1, 0, 0, 0}, {2024, 4, 31, 0, 0, 0}, {2024, 1, 1, 24, 0, 0}, {2024, 1, 1, 0, 0, 60}};
    for (const auto& parts : refused)
        EXPECT_EQ(CatchManagedClass([&] { DateTime::FromParts(parts.year, parts.month, parts.day, parts.hour, parts.minute, parts.second, DateTimeKind::Utc); }),
                  "System.ArgumentOutOfRangeException")
            << parts.year << "-" << parts.month << "-" << parts.day;
    EXPECT_EQ(CatchManagedClass([] { DateTime(-1, DateTimeKind::Utc); }), "System.ArgumentOutOfRangeException");

    const DateTime utc = DateTime::get_UtcNow();
    EXPECT_EQ(utc.get_Kind(), DateTimeKind::Utc);
    EXPECT_GT(utc.get_Ticks(), DateTime::FromParts(2020, 1, 1, 0, 0, 0, DateTimeKind::Utc).get_Ticks());
    // Read a moment after utc, so the gap is the zone's offset plus the time between the two
    // reads. The limit of 15 hours leaves an hour for that.
    const DateTime local = DateTime::get_Now();
    EXPECT_EQ(local.get_Kind(), DateTimeKind::Local);
    // Time zones lie within 14 hours of UTC.
    EXPECT_LE(std::abs(local.get_Ticks() - utc.get_Ticks()), 15 * 3600 * DateTime::kTicksPerSecond);
}
} // namespace
