/*
 * Feeds number and hex parsers with tables of texts, including malformed ones, and compares the
 * exact results. The integer parsers have no error result: text without a number gives 0, the same
 * as a real zero. The decimal parser can also report how much text it used, and the hex parser
 * returns whether it succeeded.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Utilities/NumberParsing.h"

TEST(NumberParsing, StringToInt)
{
    struct Case
    {
        // A string_view lets a case cover part of a longer literal, with no terminator at its end.
        std::string_view text;
        int32_t expected;
    };
    // One sign at most is taken and a digit must follow it, so "+-3" and "- 3" give 0. Overflow
    // keeps the low 32 bits: 4294967297 is 2^32 + 1 and gives 1. The minimum is written as
    // -2147483647 - 1 because 2147483648 does not fit an int literal.
    const Case cases[] = {
        {"42", 42},
        {"-42", -42},
        {"+42", 42},
        {" \t\n\v\f\r17", 17},
        {"12abc", 12},
        {"", 0},
        {"   ", 0},
        {"abc", 0},
        {"-", 0},
        {"+-3", 0},
        {"- 3", 0},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", -2147483647 - 1}, // wraps in 32 bits
        {"4294967297", 1},
        {std::string_view("123", 2), 12}, // only the slice counts
    };
    for (const Case& c : cases)
        EXPECT_EQ(StringToInt(c.text), c.expected) << '"' << c.text << '"';
}

TEST(NumberParsing, StringToInt64AndUnsigned)
{
    EXPECT_EQ(StringToInt64(" -9223372036854775808"), INT64_MIN);
    EXPECT_EQ(StringToInt64("9223372036854775808"), INT64_MIN); // wraps in 64 bits
    EXPECT_EQ(StringToInt64("123456789012"), 123456789012ll);

    EXPECT_EQ(StringToUInt32("4294967295"), 4294967295u);
    // 2^32 wraps to 0, while a minus sign in the next check gives 0 because the unsigned parsers
    // do not take it; -5 is not turned into 4294967291.
    EXPECT_EQ(StringToUInt32("4294967296"), 0u);
    EXPECT_EQ(StringToUInt32("-5"), 0u);
    EXPECT_EQ(StringToUInt32("+5"), 5u);

    EXPECT_EQ(StringToUInt64("18446744073709551615"), UINT64_MAX);
    EXPECT_EQ(StringToUInt64("  77x"), 77u);
    EXPECT_EQ(StringToUInt64("-1"), 0u);
    EXPECT_EQ(StringToUInt64(" \t "), 0u);
    EXPECT_EQ(StringToUInt64(""), 0u);
}

TEST(NumberParsing, ParseDecimalNumber)
{
    struct Case
    {
        const char* text;
        float expected;
        // Characters used by the number, counted from the start of the text; 0 means that no
        // number was found.
        size_t length;
    };
    // A point needs a digit on at least one side: "5." uses 2 characters, "." none. 16777217 is
    // 2^24 + 1, which a float cannot hold, yet its 8 characters are all counted.
    const Case cases[] = {
        {"3.25", 3.25f, 4}, {"-0.5", -0.5f, 4}, {"+12", 12.0f, 3}, {"1.1", 1.1f, 3}, {".75", 0.75f, 3},
        {"5.", 5.0f, 2},    {"7.5e3", 7.5f, 3},                                                                    // no exponent
        {"42px", 42.0f, 2}, {" 1", 0.0f, 0},                                                                       // no leading blanks
        {"", 0.0f, 0},      {"-", 0.0f, 0},     {".", 0.0f, 0},    {"abc", 0.0f, 0}, {"16777217", 16777216.0f, 8}, // rounded to float
    };
    for (const Case& c : cases)
    {
        // Starts at a value no case expects, so a length of 0 must have been written by the call.
        size_t length = 99;
        EXPECT_EQ(ParseDecimalNumber(c.text, &length), c.expected) << c.text;
        EXPECT_EQ(length, c.length) << c.text;
        EXPECT_EQ(ParseDecimalNumber(c.text), c.expected) << c.text;
        // This form reports the same length as a pointer just past the number, which equals the
        // text itself when nothing was parsed.
        const char* end = nullptr;
        EXPECT_EQ(ParseDecimalNumber(c.text, &end), c.expected) << c.text;
        EXPECT_EQ(end, c.text + c.length) << c.text;
    }
    EXPECT_EQ(ParseDecimalNumber(nullptr), 0.0f);
    // Starts non-null to show that null input sets the end pointer to null.
    const char* end = "x";
    EXPECT_EQ(ParseDecimalNumber(nullptr, &end), 0.0f);
    EXPECT_EQ(end, nullptr);
}

TEST(NumberParsing, HexStringToBytes)
{
    uint8_t out[4] = {};
    ASSERT_TRUE(HexStringToBytes("00ff7Fa1", 4, out));
    EXPECT_EQ(out[0], 0x00);
    EXPECT_EQ(out[1], 0xFF);
    EXPECT_EQ(out[2], 0x7F);
    EXPECT_EQ(out[3], 0xA1);

    // Extra text after the 2n digits is not read.
    uint8_t one[1] = {};
    EXPECT_TRUE(HexStringToBytes("AB-not-read", 1, one));
    EXPECT_EQ(one[0], 0xAB);
}

TEST(NumberParsing, HexStringToBytesRefusesShortOrInvalidText)
{
    // The bytes start non-zero to reveal partial writes: "00fg7Fa1" begins with a valid 00, yet
    // out[0] must stay 1.
    uint8_t out[4] = {1, 2, 3, 4};
    EXPECT_FALSE(HexStringToBytes("00ff7F", 4, out));  // short: stops at the end of the text
    EXPECT_FALSE(HexStringToBytes("00ff7Fa", 4, out)); // odd digit count
    EXPECT_FALSE(HexStringToBytes("00fg7Fa1", 4, out));
    EXPECT_FALSE(HexStringToBytes("", 1, out));
    EXPECT_EQ(out[0], 1); // untouched on failure
    EXPECT_EQ(out[3], 4);

    // A short text inside a larger buffer: the bytes after its end are never read.
    const char buffer[] = {'a', 'b', '\0', 'c', 'd'};
    uint8_t two[2] = {};
    EXPECT_FALSE(HexStringToBytes(buffer, 2, two));

    // Zero bytes need zero digits, so empty text succeeds here although it fails when one byte is
    // wanted.
    EXPECT_TRUE(HexStringToBytes("", 0, out));
}
