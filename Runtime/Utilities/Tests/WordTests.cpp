/*
 * Pins down the byte-level behaviour of the text helpers: comparison, prefix and suffix tests,
 * copying, splitting, trimming and scheme detection. Cases concentrate on the edges, such as empty
 * and null text, lengths shorter or longer than the text, and bytes outside ASCII. Strings are
 * also checked for their memory label where the helper is expected to carry or choose one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Utilities/Tests/CoreStringPrinter.h"
#include "Runtime/Utilities/Word.h"

// Reduces a result to -1, 0 or 1 for cases where only the direction of the difference matters.
static int Sign(int v)
{
    return (v > 0) - (v < 0);
}

TEST(Word, StrICmpFoldsAsciiLettersOnly)
{
    EXPECT_EQ(StrICmp("Hello", "hELLO"), 0);
    EXPECT_EQ(StrICmp("", ""), 0);
    EXPECT_EQ(StrICmp("abc", "abd"), 'c' - 'd');
    EXPECT_EQ(StrICmp("ABC", "abd"), 'c' - 'd');
    // The shorter text supplies its NUL at index 2, so the result is 0 - 'c'.
    EXPECT_EQ(StrICmp("ab", "abc"), -'c');
    // '[' (0x5B) and '{' (0x7B) are 0x20 apart just like a letter's two cases, so folding by bit
    // 0x20 without a range check would make them equal.
    EXPECT_EQ(Sign(StrICmp("[", "{")), -1); // '[' is not a letter
    // An accented letter in both cases as UTF-8: the bytes stay unfolded and compare as unsigned,
    // 0x89 before 0xA9.
    EXPECT_EQ(Sign(StrICmp("\xC3\x89", "\xC3\xA9")), -1);
}

TEST(Word, StrNICmpComparesAtMostLength)
{
    EXPECT_EQ(StrNICmp("GfxJobs", "gfx", 3), 0);
    EXPECT_EQ(StrNICmp("gfx", "GFXjobs", 3), 0);
    EXPECT_NE(StrNICmp("gf", "gfx", 3), 0); // ends early with a difference
    // The length exceeds both texts; the shared NUL at index 3 ends the comparison.
    EXPECT_EQ(StrNICmp("abc", "abc", 10), 0);
    EXPECT_EQ(StrNICmp("abc", "xyz", 0), 0);
    EXPECT_EQ(Sign(StrNICmp("abc", "abd", 3)), -1);
}

TEST(Word, PrefixAndSuffixTests)
{
    EXPECT_TRUE(StrBeginsWith("http://host", "http://"));
    EXPECT_FALSE(StrBeginsWith("HTTP://host", "http://"));
    EXPECT_FALSE(StrBeginsWith("ht", "http"));
    EXPECT_TRUE(StrBeginsWith("anything", ""));

    EXPECT_TRUE(BeginsWithNoCase("HTTP://host", "http://"));
    EXPECT_FALSE(BeginsWithNoCase("htt", "http"));

    EXPECT_TRUE(EndsWith("Scene.VELTO", 11, ".velto", 6));
    // The text is shorter than the suffix, which has to be ruled out before stepping back from the
    // end.
    EXPECT_FALSE(EndsWith("o", 1, ".velto", 6));
    EXPECT_TRUE(EndsWith("abc", 3, "", 0));
    EXPECT_TRUE(StrEndsWith("file.txt", 8, ".txt", 4));
    EXPECT_FALSE(StrEndsWith("file.TXT", 8, ".txt", 4));
    EXPECT_TRUE(EndsWith("file.TXT", 8, ".txt", 4));
    // Only `length` bytes of the text count.
    EXPECT_TRUE(StrEndsWith("file.txt.bak", 8, ".txt", 4));
}

TEST(Word, ToLowerCopiesWithTheSameLabel)
{
    // A label other than the default kMemString shows that the result takes its label from the
    // source.
    core::string text("MiXeD Case 123 \xC3\x89", kMemFile);
    core::string lower = ToLower(text);
    EXPECT_EQ(lower, "mixed case 123 \xC3\x89");
    EXPECT_EQ(lower.get_memory_label(), kMemFile);
    EXPECT_EQ(text, "MiXeD Case 123 \xC3\x89");
}

TEST(Word, ConcatCStrings)
{
    EXPECT_EQ(ConcatCStrings("first part, ", "second part"), "first part, second part");
    EXPECT_EQ(ConcatCStrings("", "b"), "b");
    // A null first argument counts as empty text.
    EXPECT_EQ(ConcatCStrings(nullptr, "b"), "b");
}

TEST(Word, CopyStringTruncated)
{
    char buffer[8];
    // The filler makes any byte that a call writes by mistake visible.
    memset(buffer, 'x', sizeof(buffer));
    // Capacity 0: not even the NUL fits, nothing is written (not before the buffer either).
    CopyStringTruncated(buffer + 1, "abc", 0, 3);
    EXPECT_EQ(std::string_view(buffer, 8), "xxxxxxxx");

    CopyStringTruncated(buffer, "abc", 1, 3);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(buffer[1], 'x');

    // Eight bytes hold seven characters and the NUL, so "h" and the rest are dropped.
    CopyStringTruncated(buffer, "abcdefghij", 8, 10);
    EXPECT_STREQ(buffer, "abcdefg");

    // Here the length is the smaller limit: three bytes are copied although seven would fit.
    CopyStringTruncated(buffer, "abcdefghij", 8, 3);
    EXPECT_STREQ(buffer, "abc");
}

TEST(Word, ConvertBackslashesToSlashes)
{
    char text[] = "C:\\path\\to\\file";
    ConvertBackslashesToSlashes(text);
    EXPECT_STREQ(text, "C:/path/to/file");

    core::string s("a\\b\\c");
    ConvertBackslashesToSlashes(s);
    EXPECT_EQ(s, "a/b/c");
}

static std::vector<std::string> Pieces(const dynamic_array<core::string>& parts)
{
    std::vector<std::string> pieces;
    for (const core::string& part : parts)
        pieces.emplace_back(part.c_str(), part.size());
    return pieces;
}

TEST(Word, SplitString)
{
    using Texts = std::vector<std::string>;
    dynamic_array<core::string> parts;
    SplitString("a,b,,c,", ',', parts, false);
    EXPECT_EQ(Pieces(parts), (Texts{"a", "b", "c"}));

    parts.clear();
    SplitString("major.minor.patch", '.', parts, true);
    EXPECT_EQ(Pieces(parts), (Texts{"major", "minor.patch"}));

    parts.clear();
    // The empty piece before the leading separator is dropped, yet that separator still counts as
    // the one split, so the second '.' stays in the text.
    SplitString(".rest.more", '.', parts, true);
    EXPECT_EQ(Pieces(parts), (Texts{"rest.more"}));

    parts.clear();
    // An element already in the output must survive, since the function appends.
    parts.push_back(core::string("kept"));
    SplitString("x", ',', parts, false);
    EXPECT_EQ(Pieces(parts), (Texts{"kept", "x"}));

    const dynamic_array<core::string> words = SplitString("OpenGL  ES 3.2 Mesa", ' ');
    EXPECT_EQ(Pieces(words), (Texts{"OpenGL", "ES", "3.2", "Mesa"}));
    // The array and the strings in it have separate labels.
    EXPECT_EQ(words.get_memory_label(), kMemDynamicArray);
    EXPECT_EQ(words[0].get_memory_label(), kMemString);
    EXPECT_TRUE(SplitString("", ' ').empty());
    EXPECT_TRUE(SplitString("   ", ' ').empty());
}

TEST(Word, TrimCharacters)
{
    EXPECT_EQ(TrimCharacters("  \thello world\n ", " \t\n"), "hello world");
    EXPECT_EQ(TrimCharacters("xxyxx", "x"), "y");
    EXPECT_EQ(TrimCharacters("xxxx", "x"), "");
    EXPECT_EQ(TrimCharacters("", "x"), "");
    // With an empty set no byte can be trimmed.
    EXPECT_EQ(TrimCharacters("abc", ""), "abc");
}

TEST(Word, HasUrlScheme)
{
    EXPECT_TRUE(HasUrlScheme("http://host"));
    EXPECT_TRUE(HasUrlScheme("File:///tmp"));
    EXPECT_FALSE(HasUrlScheme("://host"));
    EXPECT_FALSE(HasUrlScheme("http:/host"));
    // The digit ends the run of letters after "h", and "2p:" is not "://".
    EXPECT_FALSE(HasUrlScheme("h2p://host"));
    EXPECT_FALSE(HasUrlScheme("/var/data"));
    EXPECT_FALSE(HasUrlScheme("http"));
}
