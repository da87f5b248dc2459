/*
 * Checks parsing, ordering and error logging of VersionNumber. Texts are parsed through the
 * constructor and the results compared either field by field or through the comparison operators.
 * The logging test installs a LogCapture before it parses, so that the errors raised by the
 * constructor can be counted and read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Utilities/VersionNumber.h"

static VersionNumber V(const char* text)
{
    return VersionNumber(text);
}

TEST(VersionNumber, ParsesTheFiveFields)
{
    VersionNumber v("2017.4.12p3");
    EXPECT_EQ(v.major, 2017u);
    EXPECT_EQ(v.minor, 4u);
    EXPECT_EQ(v.revision, 12u);
    EXPECT_EQ(v.type, static_cast<uint32_t>(VersionNumber::kPatch));
    EXPECT_EQ(v.incremental, 3u);

    VersionNumber plain("5.6.3");
    EXPECT_EQ(plain.type, static_cast<uint32_t>(VersionNumber::kFinal));
    EXPECT_EQ(plain.incremental, 0u);
    EXPECT_EQ(V("5.6.3"), V("5.6.3f0"));
    // Missing numbers count as 0 and a missing letter as final, so "5" and "5.0.0f0" fill the same
    // five fields.
    EXPECT_EQ(V("5"), V("5.0.0f0"));
}

TEST(VersionNumber, OrdersFieldByField)
{
    // Strictly ascending with no two equal entries; the loops below derive the expected result
    // from the positions alone. "5.6.3" stands for f0 and so belongs after b1 and before f1.
    const char* ascending[] = {"4.9.9x9", "5.0.0a1", "5.6.2",   "5.6.3a1", "5.6.3b1", "5.6.3",
                               "5.6.3f1", "5.6.3p1", "5.6.3p2", "5.6.3x1", "5.6.4a0", "2017.1.0"};
    const size_t count = sizeof(ascending) / sizeof(ascending[0]);
    for (size_t i = 0; i < count; ++i)
    {
        for (size_t j = 0; j < count; ++j)
        {
            EXPECT_EQ(V(ascending[i]) < V(ascending[j]), i < j) << ascending[i] << " < " << ascending[j];
            EXPECT_EQ(V(ascending[i]) == V(ascending[j]), i == j) << ascending[i] << " == " << ascending[j];
        }
    }
    EXPECT_TRUE(V("5.6.3") < V("5.6.3p1"));
    EXPECT_TRUE(V("5.6.3p1") > V("5.6.3"));
    EXPECT_TRUE(V("5.6.3") <= V("5.6.3f0"));
}

TEST(VersionNumber, UnexpectedCharacterIsLogged)
{
    struct Case
    {
        const char* text;
        const char* message;
    };
    // The third text stops at the space after "f1", so its message ends with that space.
    const Case cases[] = {
        {"5.6.3q1", "Invalid version provided - release type (a, b, f, p, x) or end of string expected, got q"},
        {"5-6", "Invalid version provided - '.' or end of string expected, got -"},
        {"5.6.3f1 beta", "Invalid version provided - digit or end of string expected, got  "},
    };
    for (const Case& c : cases)
    {
        // A new capture for each text keeps the expected count at one.
        LogCapture capture;
        VersionNumber v(c.text);
        const std::vector<LogCapture::Entry> records = capture.Records();
        ASSERT_EQ(records.size(), 1u) << c.text;
        EXPECT_EQ(records[0].message, c.message);
        EXPECT_EQ(records[0].type, kLogTypeError);
    }

    LogCapture capture;
    VersionNumber partial("5.6.3q1");
    // The letter is rejected before type is written, so the defaults f and 0 remain.
    EXPECT_EQ(partial, V("5.6.3"));
    VersionNumber valid("5.6.3f1");
    EXPECT_EQ(capture.Count(), 1u); // only the invalid text logged
}
