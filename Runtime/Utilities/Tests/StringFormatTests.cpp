/*
 * Checks the exact texts written by the printf-style Format, the number to string helpers,
 * FormatByteSize, ChunkedStringBuffer and the brace-pattern formatter. Rules are pinned down with
 * literal expectations, while wide sweeps of values are compared with snprintf or with the plain
 * string helpers. The brace tests cover placeholders that are filled in, placeholders that stay in
 * the output as written, and width and number specs. The tests share no state, so their order does
 * not matter.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Utilities/BraceFormat.h"
#include "Runtime/Utilities/ChunkedStringBuffer.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/Utilities/Tests/CoreStringPrinter.h"

TEST(Format, FormatsLikePrintf)
{
    EXPECT_EQ(Format("%llu.%08x", 12345678901ull, 0xBEEFu), "12345678901.0000beef");
    EXPECT_EQ(Format("%u|%s", 7u, "seven"), "7|seven");
    EXPECT_EQ(Format("%s%c%s%c%s", "a", ',', "b", ',', "c"), "a,b,c");
    EXPECT_EQ(Format("%s/Velto/%s/Analytics", "/home", "app"), "/home/Velto/app/Analytics");
    EXPECT_EQ(Format("%6.6f", 1.5), "1.500000");
    // INT_MIN is spelled as a subtraction because 2147483648 does not fit an int; negating that
    // literal would pass a wider type than %d reads.
    EXPECT_EQ(Format("%d", -2147483647 - 1), "-2147483648");
    EXPECT_EQ(Format("%u x %u", 1920u, 1080u), "1920 x 1080");
    EXPECT_EQ(Format("no arguments"), "no arguments");
}

TEST(Format, OutputIsCutAtTheBuffer)
{
    // The terminating NUL takes the last place of the buffer, so the longest text that fits is one
    // character shorter than kFormatBufferSize.
    std::string fits(kFormatBufferSize - 1, 'a');
    EXPECT_EQ(Format("%s", fits.c_str()).size(), kFormatBufferSize - 1);

    std::string longer(kFormatBufferSize + 500, 'b');
    // The opening bracket takes one place and the b's fill the rest, so the closing bracket is
    // lost. The last character kept is at kFormatBufferSize - 2.
    core::string cut = Format("<%s>", longer.c_str());
    ASSERT_EQ(cut.size(), kFormatBufferSize - 1);
    EXPECT_EQ(cut[0], '<');
    EXPECT_EQ(cut[kFormatBufferSize - 2], 'b');
    EXPECT_EQ(cut.c_str()[cut.size()], '\0');
}

TEST(Format, NumberToStringHelpers)
{
    EXPECT_EQ(IntToString(0), "0");
    EXPECT_EQ(IntToString(-42), "-42");
    EXPECT_EQ(IntToString(INT_MIN), "-2147483648");
    EXPECT_EQ(IntToString(INT_MAX), "2147483647");
    EXPECT_EQ(UnsignedToString(0u), "0");
    EXPECT_EQ(UnsignedToString(4294967295u), "4294967295");
    EXPECT_EQ(Int64ToString(0), "0");
    EXPECT_EQ(Int64ToString(-1), "-1");
    EXPECT_EQ(Int64ToString(INT64_MIN), "-9223372036854775808");
    EXPECT_EQ(Int64ToString(INT64_MAX), "9223372036854775807");
    EXPECT_EQ(UInt64ToString(UINT64_MAX), "18446744073709551615");
    EXPECT_EQ(DoubleToString(0.25), "0.250000");
}

// Every digit count and both sides of each power of ten and of two, both
// signs, and the 32-bit limit where the 64-bit digits hand over: the same
// texts as printf writes.
TEST(Format, IntegerTextsMatchPrintf)
{
    // UINT64_MAX is listed by hand because neither loop below reaches it.
    std::vector<uint64_t> magnitudes = {0, UINT64_MAX};
    // The bound keeps power * 10 within 64 bits: the last power handled is 10^18. For a power of
    // 100 the values added are 99, 100, 101 and 999, so both ends of the three-digit range are
    // there.
    for (uint64_t power = 1; power <= UINT64_MAX / 10; power *= 10)
        for (uint64_t v : {power - 1, power, power + 1, power * 10 - 1})
            magnitudes.push_back(v);
    for (int bit = 0; bit < 64; ++bit)
        for (uint64_t v : {(1ull << bit) - 1, 1ull << bit, (1ull << bit) + 1})
            magnitudes.push_back(v);
    char expected[32];
    for (uint64_t m : magnitudes)
    {
        snprintf(expected, sizeof(expected), "%llu", static_cast<unsigned long long>(m));
        ASSERT_EQ(UInt64ToString(m), expected);
        // Magnitudes above INT64_MAX turn into negative numbers here, so one list serves the
        // signed and the unsigned helpers.
        const int64_t s = static_cast<int64_t>(m);
        snprintf(expected, sizeof(expected), "%lli", static_cast<long long>(s));
        ASSERT_EQ(Int64ToString(s), expected);
        // The negation is done unsigned because negating INT64_MIN as a signed value would
        // overflow. 0 - 2^63 gives 2^63 again, which reads as INT64_MIN.
        const int64_t negated = static_cast<int64_t>(0ull - m);
        snprintf(expected, sizeof(expected), "%lli", static_cast<long long>(negated));
        ASSERT_EQ(Int64ToString(negated), expected);
        // Only the low 32 bits remain: 2^32 + 1 is checked as 1, and 2^32 - 1 as 4294967295
        // unsigned and as -1 signed.
        const uint32_t u = static_cast<uint32_t>(m);
        snprintf(expected, sizeof(expected), "%u", u);
        ASSERT_EQ(UnsignedToString(u), expected);
        snprintf(expected, sizeof(expected), "%i", static_cast<int32_t>(u));
        ASSERT_EQ(IntToString(static_cast<int32_t>(u)), expected);
    }
}

TEST(Format, FormatByteSizeBoundaries)
{
    struct Case
    {
        int64_t count;
        const char* expected;
    };
    // The next unit starts at half of its size: 511 is still in bytes, 512 is 0.5 KB and 524288 is
    // 0.5 MB. Just below the limit the smaller unit rounds up, as 524287 / 1024 is 511.999 and
    // prints as 512.0 KB. Gigabytes get two decimals, and negative counts have no size to show.
    const Case cases[] = {
        {-1, "Unknown"},           {INT64_MIN, "Unknown"}, {0, "0 B"},         {511, "511 B"},          {512, "0.5 KB"},
        {1536, "1.5 KB"},          {524287, "512.0 KB"},   {524288, "0.5 MB"}, {536870911, "512.0 MB"}, {536870912, "0.50 GB"},
        {3221225472ll, "3.00 GB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatByteSize(c.count), c.expected) << c.count;
}

TEST(ChunkedStringBuffer, AppendsAcrossChunks)
{
    ChunkedStringBuffer buffer(kMemTempAlloc);
    std::string expected;
    // 9000 characters arrive in pieces of three and 10000 more in a single call, so both ways of
    // filling the buffer have to join up in order.
    for (int i = 0; i < 3000; ++i)
    {
        buffer.Append("abc", 3);
        expected += "abc";
    }
    std::string big(10000, 'z');
    buffer.Append(big);
    expected += big;
    EXPECT_EQ(buffer.size(), expected.size());
    EXPECT_EQ(std::string_view(buffer.ToString()), expected);

    buffer.clear();
    EXPECT_TRUE(buffer.empty());
    EXPECT_EQ(buffer.ToString(), "");
}

TEST(ChunkedStringBuffer, AppendIntAndUnsignedPrintLikeFormat)
{
    ChunkedStringBuffer buffer;
    const int32_t ints[] = {0, 7, -7, 1234567, INT_MAX, INT_MIN};
    const uint32_t unsigneds[] = {0u, 42u, UINT_MAX};
    core::string expected;
    for (int32_t v : ints)
    {
        // The same numbers go straight into the buffer and, through IntToString, into a string.
        // The space after each one keeps digits from drifting unnoticed into a neighbour.
        AppendInt(buffer, v);
        buffer.Append(" ", 1);
        expected += IntToString(v);
        expected += " ";
    }
    for (uint32_t v : unsigneds)
    {
        AppendUnsigned(buffer, v);
        buffer.Append(" ", 1);
        expected += UnsignedToString(v);
        expected += " ";
    }
    EXPECT_EQ(buffer.ToString(), expected);
}

TEST(BraceFormat, ThreadNamePattern)
{
    EXPECT_EQ(BraceFormat("{0}.{1} {2}", "Job", "Worker", 3), "Job.Worker 3");
    // The caller names no label, yet the result comes back under kMemTempAlloc; this check makes
    // that part of the contract.
    EXPECT_EQ(BraceFormat("{0}.{1} {2}", "Job", "Worker", 3).get_memory_label(), kMemTempAlloc);
    EXPECT_EQ(FormatPlaceholders("Sprite {0} matches more than one atlases ({1}).", "hero", "a,b,"),
              "Sprite hero matches more than one atlases (a,b,).");
}

TEST(BraceFormat, BracesAndUnknownPlaceholders)
{
    struct Case
    {
        const char* pattern;
        const char* expected;
    };
    // Doubled braces print one brace, so {{0}} gives {0} and not the argument. A placeholder stays
    // as written when its index has no argument, when its content is not a plain number or when it
    // is never closed. With A, B and C as arguments, {0}{3} gives A{3}.
    const Case cases[] = {
        {"{{0}}", "{0}"},     {"{5}", "{5}"},       {"ends in {0", "ends in {0"}, {"a } b", "a } b"}, {"{-1}", "{-1}"},
        {"{name}", "{name}"}, {"{1}{0}{2}", "BAC"}, {"{0}{3}", "A{3}"},           {"{0x}", "{0x}"},   {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BraceFormat(c.pattern, "A", "B", "C"), c.expected) << c.pattern;
}

TEST(BraceFormat, AlignmentAndIntegerSpecs)
{
    struct Case
    {
        const char* pattern;
        int32_t value;
        const char* expected;
    };
    // The number after the comma is a minimum width, padding on the left when positive and on the
    // right when negative; longer text is not cut. X without a digit count fills up to an even
    // number of digits, so 256 is 0100. D4 does not count the sign, hence -0007. In E1, 99999
    // rounds from 9.9999 to 10.0 and the carry raises the exponent to 005. In {0,6:X4} the number
    // becomes 0001 first and is then padded to six.
    const Case cases[] = {
        {"{0,5}", 42, "   42"},         {"{0,-5}|", 42, "42   |"},
        {"{0,1}", 12345, "12345"},      {"{0:X}", 5, "05"},
        {"{0:X8}", 6844, "00001ABC"},   {"{0:x}", 255, "ff"},
        {"{0:X}", 256, "0100"},         {"{0:X}", 0, "00"},
        {"{0:D4}", -7, "-0007"},        {"{0:d}", 12, "12"},
        {"{0:F2}", 3, "3.00"},          {"{0:F}", 3, "3"},
        {"{0:E2}", 12345, "1.23E+004"}, {"{0:E2}", 5, "5.00E+000"},
        {"{0:e}", 1, "1.000000e+000"},  {"{0:E1}", 99999, "1.0E+005"},
        {"{0:G3}", 12345, "1.235E+04"}, {"{0:g3}", 12345, "1.235e+04"},
        {"{0}", 12345, "12345"},        {"{0}", -12345, "-12345"},
        {"{0:G3}", 1000, "1000"},       {"{0:D}", INT_MIN, "-2147483648"},
        {"{0,6:X4}", 1, "  0001"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BraceFormat(c.pattern, c.value), c.expected) << c.pattern << " with " << c.value;
}

TEST(BraceFormat, NamedArgumentsAndAppend)
{
    core::string out("prefix ");
    // A name resolves to the first argument carrying it, so {queue} gives Job and not Ignored.
    // Named arguments keep their position too, which is why {0} is Job again and {1} is 7.
    const BraceFormatArgument arguments[] = {NamedBraceFormatArgument("queue", "Job"), MakeBraceFormatArgument(7),
                                             NamedBraceFormatArgument("queue", "Ignored")};
    // The 3 is the length of the array and has to follow it when arguments are added. Text already
    // in out stays in front.
    BraceFormatAppend(out, "{queue} {1} {0} {missing}", BraceFormatArgumentList{arguments, 3});
    EXPECT_EQ(out, "prefix Job 7 Job {missing}");
}
