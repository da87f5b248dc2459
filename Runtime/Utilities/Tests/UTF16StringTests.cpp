/*
 * Checks conversion between UTF-8 and UTF-16 in both directions and who owns the units of a
 * UTF16String. Well-formed text has to survive the round trip, while broken sequences and unpaired
 * surrogates turn into replacement characters instead of failing. Copies get units of their own,
 * whereas external units are only referenced.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Utilities/Tests/CoreStringPrinter.h"
#include "Runtime/Utilities/UTF16String.h"

// Takes exactly length() units without the terminator, so a wrong length shows up as a different
// vector.
static std::vector<uint16_t> Units(const UTF16String& s)
{
    return std::vector<uint16_t>(s.text(), s.text() + s.length());
}

TEST(UTF16String, ConvertsEveryEncodedLength)
{
    // "A", U+00E9, U+20AC, U+1F600 (a surrogate pair)
    const char utf8[] = "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    // The braces are needed: with parentheses this line would declare a function.
    UTF16String s{core::string(utf8)};
    EXPECT_EQ(Units(s), (std::vector<uint16_t>{0x41, 0xE9, 0x20AC, 0xD83D, 0xDE00}));
    EXPECT_EQ(s.text()[s.length()], 0);
    EXPECT_TRUE(s.owns());
    EXPECT_EQ(s.ToUTF8(), utf8);
}

TEST(UTF16String, RoundTripOfAllPlanes)
{
    core::string text;
    // The values sit at the edges of the one to four byte encodings and on both sides of the
    // surrogate range, which holds no characters of its own.
    const uint32_t codePoints[] = {0x1, 0x7F, 0x80, 0x7FF, 0x800, 0xD7FF, 0xE000, 0xFFFD, 0xFFFF, 0x10000, 0x10FFFF};
    std::vector<uint16_t> units;
    for (uint32_t cp : codePoints)
    {
        if (cp >= 0x10000)
        {
            // The 20 bits left after subtracting 0x10000 are split into two halves of ten:
            // 0x10FFFF leaves 0xFFFFF and becomes 0xDBFF, 0xDFFF.
            units.push_back(static_cast<uint16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            units.push_back(static_cast<uint16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        }
        else
        {
            units.push_back(static_cast<uint16_t>(cp));
        }
    }
    UTF16String fromUnits(kMemString);
    fromUnits.Assign(units.data(), static_cast<int32_t>(units.size()));
    core::string utf8 = fromUnits.ToUTF8();
    UTF16String back(utf8);
    EXPECT_EQ(Units(back), units);
    // Units are counted, not characters: eleven code points give thirteen units, as the last two
    // need a pair each.
    EXPECT_EQ(CountUTF16Units(utf8), units.size());
}

TEST(UTF16String, IllFormedUTF8BecomesReplacementCharacters)
{
    struct Case
    {
        const char* name;
        std::string_view utf8;
        std::vector<uint16_t> expected;
    };
    const uint16_t R = 0xFFFD;
    // Bytes that cannot belong to a valid sequence are replaced one by one, so E0 80 AF gives
    // three replacements. A valid beginning that is cut short gives just one, and the byte that
    // broke it is read afresh: E2 82 z becomes one replacement and a z.
    const Case cases[] = {
        {"lone continuation", "a\x80z", {'a', R, 'z'}},     {"invalid lead bytes", "\xC0\xC1\xF5\xFF", {R, R, R, R}},
        {"overlong two bytes", "\xC0\xAF", {R, R}},         {"overlong three bytes", "\xE0\x80\xAF", {R, R, R}},
        {"surrogate encoded", "\xED\xA0\x80", {R, R, R}},   {"above U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}},
        {"truncated in the middle", "\xE2\x82z", {R, 'z'}}, {"truncated at the end", "ab\xF0\x9F\x98", {'a', 'b', R}},
    };
    for (const Case& c : cases)
    {
        UTF16String s(c.utf8.data(), c.utf8.size());
        EXPECT_EQ(Units(s), c.expected) << c.name;
    }
}

TEST(UTF16String, AGivenLengthCutsTheText)
{
    UTF16String s("hello world", 5);
    EXPECT_EQ(s.length(), 5);
    EXPECT_EQ(s.ToUTF8(), "hello");

    // The length counts UTF-8 bytes, so this keeps two of the three bytes of U+20AC and leaves an
    // unfinished character.
    UTF16String cutInCharacter("\xE2\x82\xAC", 2);
    EXPECT_EQ(Units(cutInCharacter), (std::vector<uint16_t>{0xFFFD}));
}

TEST(UTF16String, UnpairedSurrogatesBecomeReplacementCharacters)
{
    // Only the fourth and fifth units form a pair, giving U+10000. The leading low surrogate, the
    // high one followed by another high one and the high one at the end each stand alone.
    const uint16_t units[] = {0xDC00, 'a', 0xD800, 0xD800, 0xDC00, 0xD800};
    core::string utf8;
    ConvertUTF16toUTF8(units, 6, utf8);
    EXPECT_EQ(utf8, "\xEF\xBF\xBD"
                    "a"
                    "\xEF\xBF\xBD"
                    "\xF0\x90\x80\x80"
                    "\xEF\xBF\xBD");
}

TEST(UTF16String, AssignCopiesUnderItsOwnLabel)
{
    UTF16String source(core::string("text"), kMemFile);
    UTF16String target(kMemTempAlloc);
    // Assigning copies the units under the target's label, while the copy constructor below takes
    // over the label of its source.
    target = source;
    EXPECT_EQ(target.GetMemoryLabel(), kMemTempAlloc);
    EXPECT_TRUE(target.owns());
    EXPECT_NE(target.text(), source.text());
    EXPECT_EQ(Units(target), Units(source));

    UTF16String copy(source);
    EXPECT_EQ(copy.GetMemoryLabel(), kMemFile);
    EXPECT_NE(copy.text(), source.text());
    EXPECT_EQ(Units(copy), Units(source));
}

TEST(UTF16String, ExternalUnitsAreNotOwned)
{
    // Freeing these stack units would stop the process.
    uint16_t managed[] = {'a', 'b', 'c'};
    {
        UTF16String s(kMemString);
        s.AssignExternal(managed, 3);
        EXPECT_EQ(s.text(), managed);
        EXPECT_EQ(s.length(), 3);
        EXPECT_FALSE(s.owns());

        // A copy of external units is owned, so it no longer depends on the caller's array.
        UTF16String copy(s);
        EXPECT_TRUE(copy.owns());
        EXPECT_NE(copy.text(), managed);
    }
    EXPECT_EQ(managed[0], 'a');
}

TEST(UTF16String, EmptyStringHasATerminatedText)
{
    // There is no owned block here, yet text() points at a readable terminator, so callers need no
    // null check.
    UTF16String s(kMemString);
    ASSERT_NE(s.text(), nullptr);
    EXPECT_EQ(s.text()[0], 0);
    EXPECT_EQ(s.length(), 0);
    EXPECT_FALSE(s.owns());
    EXPECT_EQ(s.ToUTF8(), "");
}
