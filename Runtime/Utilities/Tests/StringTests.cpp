/*
 * Checks where core::string keeps its text, which memory label it carries and how its operations
 * behave at their limits. Up to fifteen characters live inside the object, longer texts in a heap
 * block counted under the label, and external text is only referenced until a change makes a copy.
 * Construction from another string takes over its label unless one is given, while assignment
 * keeps the destination's. Searching, comparing and editing are checked with tables, a bytewise
 * oracle and a long run of random edits mirrored on std::string. The random tests use fixed seeds,
 * so a failing step can be repeated.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <utility>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/Tests/CoreStringPrinter.h"

using core::string;

// Tells inline text by its address: data() points into the object's own bytes only then. Heap text
// and external text both answer false.
static bool IsStoredInline(const string& s)
{
    const char* object = reinterpret_cast<const char*>(&s);
    return s.data() >= object && s.data() < object + sizeof(s);
}

// Differs from the default kMemString, so a label that gets lost on the way shows up in the
// checks.
static const MemLabelId kOtherLabel = kMemFile;

TEST(CoreString, FifteenCharactersStayInline)
{
    string s("123456789012345", kOtherLabel);
    EXPECT_EQ(s.size(), 15u);
    EXPECT_TRUE(IsStoredInline(s));
    EXPECT_EQ(s.capacity(), string::kInlineCapacity);
    EXPECT_EQ(s.get_memory_label(), kOtherLabel);
    EXPECT_STREQ(s.c_str(), "123456789012345");
}

TEST(CoreString, SixteenCharactersGoToTheHeapUnderTheStringsLabel)
{
    string s("1234567890123456", kOtherLabel);
    EXPECT_FALSE(IsStoredInline(s));
    // The block may be larger than asked for, so only the lower bound is checked.
    EXPECT_GE(s.capacity(), 16u);
    EXPECT_TRUE(s.owns_data());
    EXPECT_EQ(s.get_memory_label(), kOtherLabel);
    EXPECT_STREQ(s.c_str(), "1234567890123456");
}

TEST(CoreString, OnlyTextsLongerThanFifteenAllocateUnderTheStringsLabel)
{
    // Per-label accounting is per thread and summed on request, so the counts
    // below see this thread's allocations only once nothing else uses kMemFile.
    const MemoryManager& manager = GetMemoryManager();
    // The checks work on differences from these starting values because other allocations under
    // the label may already be alive.
    const int64_t countBefore = manager.GetAllocationCount(kOtherLabel);
    const int64_t bytesBefore = manager.GetAllocatedBytes(kOtherLabel);
    {
        string shortText("123456789012345", kOtherLabel);
        EXPECT_EQ(manager.GetAllocationCount(kOtherLabel), countBefore);
        string longText("1234567890123456", kOtherLabel);
        EXPECT_EQ(manager.GetAllocationCount(kOtherLabel), countBefore + 1);
        // Sixteen characters and their NUL need 17 bytes.
        EXPECT_GE(manager.GetAllocatedBytes(kOtherLabel), bytesBefore + 17);
    }
    // Both strings were destroyed at the end of the block above, so the totals must be back where
    // they started.
    EXPECT_EQ(manager.GetAllocationCount(kOtherLabel), countBefore);
    EXPECT_EQ(manager.GetAllocatedBytes(kOtherLabel), bytesBefore);
}

// Every length up to past the inline capacity, the text taken from the middle
// of distinct bytes: each copied string holds exactly its bytes and its NUL,
// whichever of the short copy's widths it took, and the copy of a copy too.
TEST(CoreString, ConstructionCopiesExactlyTheTextsBytesAtEveryShortLength)
{
    char source[64];
    for (size_t i = 0; i < sizeof(source); ++i)
        source[i] = static_cast<char>('A' + i % 50);
    // Going two past the inline capacity takes in the first two heap lengths, 16 and 17.
    for (size_t length = 0; length <= string::kInlineCapacity + 2; ++length)
    {
        SCOPED_TRACE(length);
        // Starting inside the array leaves other letters on both sides, so a copy that is shifted
        // or too long is noticed. No NUL follows the text here, so the string has to write its
        // own.
        const char* text = source + 7;
        const string made(text, length);
        const string copied(made);
        const string fromView(std::string_view(text, length));
        for (const string* s : {&made, &copied, &fromView})
        {
            ASSERT_EQ(s->size(), length);
            EXPECT_EQ(std::string(s->data(), s->size()), std::string(text, length));
            EXPECT_EQ(s->c_str()[length], '\0');
        }
    }
}

TEST(CoreString, AppendingTheSixteenthCharacterLeavesInlineStorage)
{
    string s("123456789012345");
    s.push_back('6');
    EXPECT_FALSE(IsStoredInline(s));
    EXPECT_EQ(s, "1234567890123456");
    EXPECT_EQ(s.get_memory_label(), kMemString);
}

TEST(CoreString, ConstructionLabels)
{
    EXPECT_EQ(string().get_memory_label(), kMemString);
    EXPECT_EQ(string("text").get_memory_label(), kMemString);
    EXPECT_EQ(string(kOtherLabel).get_memory_label(), kOtherLabel);
    EXPECT_TRUE(string(kOtherLabel).empty());

    string fromBuffer = string::ConstructFromBuffer("abcdef", 3, kOtherLabel);
    EXPECT_EQ(fromBuffer, "abc");
    EXPECT_EQ(fromBuffer.get_memory_label(), kOtherLabel);

    string fromCString = string::ConstructFromCString("a longer text than fifteen", kOtherLabel);
    EXPECT_EQ(fromCString, "a longer text than fifteen");
    EXPECT_EQ(fromCString.get_memory_label(), kOtherLabel);

    // The cast selects the constructor from a C string. Null gives an empty string whose c_str()
    // can still be read.
    string fromNull(static_cast<const char*>(nullptr));
    EXPECT_TRUE(fromNull.empty());
    EXPECT_STREQ(fromNull.c_str(), "");
}

TEST(CoreString, CopyKeepsTheSourceLabelUnlessAnotherIsGiven)
{
    string source("a text longer than the inline storage", kOtherLabel);
    string copy(source);
    EXPECT_EQ(copy, source);
    EXPECT_EQ(copy.get_memory_label(), kOtherLabel);
    // The copy has its own block, so either string can be changed or destroyed without touching
    // the other.
    EXPECT_NE(copy.data(), source.data());

    string relabelled(source, kMemTempAlloc);
    EXPECT_EQ(relabelled, source);
    EXPECT_EQ(relabelled.get_memory_label(), kMemTempAlloc);
    EXPECT_NE(relabelled.data(), source.data());
}

TEST(CoreString, AssignmentKeepsTheDestinationLabel)
{
    string source("a text longer than the inline storage", kOtherLabel);
    string target(kMemTempAlloc);
    target = source;
    EXPECT_EQ(target, source);
    EXPECT_EQ(target.get_memory_label(), kMemTempAlloc);

    string moved(kMemTempAlloc);
    moved = std::move(source);
    // The two labels differ here, so nothing is asked about the block's address; only the text and
    // the destination's label count.
    EXPECT_EQ(moved, "a text longer than the inline storage");
    EXPECT_EQ(moved.get_memory_label(), kMemTempAlloc);
}

TEST(CoreString, MoveTakesTheBlockWhenLabelsAgree)
{
    string source("a text longer than the inline storage", kOtherLabel);
    // The address is noted before the moves. Finding it again in both later strings proves that
    // the block was handed on and not copied.
    const char* block = source.data();

    string constructed(std::move(source));
    EXPECT_EQ(constructed.data(), block);
    EXPECT_EQ(constructed.get_memory_label(), kOtherLabel);
    // A moved-from string is empty here, which is more than the standard library promises for its
    // own strings.
    EXPECT_TRUE(source.empty());

    string assigned(kOtherLabel);
    assigned = std::move(constructed);
    EXPECT_EQ(assigned.data(), block);
    EXPECT_TRUE(constructed.empty());
}

TEST(CoreString, SwapExchangesTextsAndLabels)
{
    string a("short", kOtherLabel);
    string b("a text longer than the inline storage", kMemTempAlloc);
    // One text is inline and the other on the heap, so exchanging pointers is not enough: the
    // short text has to end up inside the other object, as the last check demands.
    a.swap(b);
    EXPECT_EQ(a, "a text longer than the inline storage");
    EXPECT_EQ(a.get_memory_label(), kMemTempAlloc);
    EXPECT_EQ(b, "short");
    EXPECT_EQ(b.get_memory_label(), kOtherLabel);
    EXPECT_TRUE(IsStoredInline(b));
}

TEST(CoreString, ExternalTextIsReferencedAndNeverFreed)
{
    // A free of this stack buffer would stop the process.
    char buffer[64] = "external text that is longer than fifteen";
    {
        string s(kOtherLabel);
        // The string now points at the buffer itself, so the buffer has to outlive it. A capacity
        // of 0 and owns_data() being false mark text that belongs to someone else.
        s.assign_external(buffer);
        EXPECT_EQ(s.c_str(), buffer);
        EXPECT_EQ(s.capacity(), 0u);
        EXPECT_FALSE(s.owns_data());
        EXPECT_EQ(s.size(), strlen(buffer));
    }
    {
        string s;
        s.assign_external(buffer);
        // Releasing must only drop the reference. The block above covers the same rule for the
        // destructor.
        s.ReleaseStorage();
        EXPECT_TRUE(s.empty());
    }
    EXPECT_STREQ(buffer, "external text that is longer than fifteen");
}

TEST(CoreString, ChangingExternalTextCopiesItFirst)
{
    char buffer[] = "external text that is longer than fifteen";
    string appended;
    appended.assign_external(buffer);
    // Growing, writing a character and shortening each need a private copy first; the last check
    // of the test proves that the buffer stayed as it was.
    appended.append("!", 1);
    EXPECT_NE(appended.c_str(), buffer);
    EXPECT_TRUE(appended.owns_data());
    EXPECT_EQ(appended, "external text that is longer than fifteen!");

    string written;
    written.assign_external(buffer);
    // Access through the index operator has to make the copy as well, or the E would land in the
    // buffer.
    written[0] = 'E';
    EXPECT_EQ(written, "External text that is longer than fifteen");

    string erased;
    erased.assign_external(buffer);
    // Shortening puts a terminator at index 8, which would cut the caller's text if it were
    // written in place.
    erased.erase(8);
    EXPECT_EQ(erased, "external");

    string copy;
    copy.assign_external(buffer);
    // Copying a string that refers to external text gives one that owns its text, so the copy no
    // longer depends on the buffer.
    string copied(copy);
    EXPECT_NE(copied.c_str(), buffer);
    EXPECT_TRUE(copied.owns_data());

    EXPECT_STREQ(buffer, "external text that is longer than fifteen");
}

TEST(CoreString, AssignAndAppend)
{
    string s;
    s.assign("abcdef", 3);
    EXPECT_EQ(s, "abc");
    // Three characters and thirteen more make sixteen, one more than fits inline.
    s.append("defghijklmnopqrstuvwxyz", 13);
    EXPECT_EQ(s, "abcdefghijklmnop");
    // The source lies in the storage being replaced, so the old block must not be given up before
    // these three characters are copied.
    s.append(s.data(), 3); // part of itself, while growing
    EXPECT_EQ(s, "abcdefghijklmnopabc");
    s.assign(s.data() + 16, 3); // part of itself
    EXPECT_EQ(s, "abc");
    s += 'd';
    s += "ef";
    s += string("gh");
    s.append(3, 'x');
    EXPECT_EQ(s, "abcdefghxxx");
    EXPECT_EQ(s.c_str()[s.size()], '\0');

    std::string reference;
    string grown;
    for (int i = 0; i < 200; ++i)
    {
        grown.push_back(static_cast<char>('a' + i % 26));
        reference.push_back(static_cast<char>('a' + i % 26));
    }
    EXPECT_EQ(std::string_view(grown), reference);
}

TEST(CoreString, ConcatenationForms)
{
    string labelled("middle", kOtherLabel);

    // The result takes the label of the core::string operand, whichever side it is on. When both
    // sides are core::string the left one decides, so kMemTempAlloc is dropped in the last case.
    string left = "left " + labelled;
    EXPECT_EQ(left, "left middle");
    EXPECT_EQ(left.get_memory_label(), kOtherLabel);

    string right = labelled + " right";
    EXPECT_EQ(right, "middle right");
    EXPECT_EQ(right.get_memory_label(), kOtherLabel);

    string both = labelled + string(" and a long second part", kMemTempAlloc);
    EXPECT_EQ(both, "middle and a long second part");
    EXPECT_EQ(both.get_memory_label(), kOtherLabel);
}

TEST(CoreString, EraseAndReplace)
{
    string s("Hello, wonderful world");
    s.erase(5, 11);
    EXPECT_EQ(s, "Hello world");
    s.erase(5);
    EXPECT_EQ(s, "Hello");
    s.erase(10, 2); // past the end: nothing
    EXPECT_EQ(s, "Hello");

    s.replace(0, 1, "J", 1);
    EXPECT_EQ(s, "Jello");
    // The text grows from 5 to 28 characters, so the replacement also has to move it out of inline
    // storage.
    s.replace(1, 4, "ump into a much longer text", 27);
    EXPECT_EQ(s, "Jump into a much longer text");
    // A count reaching past the end is cut to the 24 characters that are there.
    s.replace(4, 100, "", 0);
    EXPECT_EQ(s, "Jump");
    s.replace(4, 0, s.data(), 4); // the replacement is the string itself
    EXPECT_EQ(s, "JumpJump");
    s.replace(99, 3, "!", 1); // a position past the end appends
    EXPECT_EQ(s, "JumpJump!");
}

TEST(CoreString, ResizeSetLengthAndCapacity)
{
    string s("abc");
    s.resize(6, '-');
    EXPECT_EQ(s, "abc---");
    s.resize(20, '+');
    EXPECT_EQ(s, "abc---++++++++++++++");
    s.resize(2);
    EXPECT_EQ(s, "ab");

    s.EnsureCapacity(100);
    EXPECT_GE(s.capacity(), 100u);
    EXPECT_EQ(s, "ab");

    // SetLength makes room but leaves the new characters to the caller, so indices 2 to 4 are
    // filled before the text is compared.
    s.SetLength(5);
    memcpy(s.data() + 2, "cde", 3);
    EXPECT_EQ(s, "abcde");
    EXPECT_EQ(s.c_str()[5], '\0');

    // Gives up the large block from EnsureCapacity and returns to inline storage, with the label
    // unchanged.
    s.ReleaseStorage();
    EXPECT_TRUE(s.empty());
    EXPECT_TRUE(IsStoredInline(s));
    EXPECT_EQ(s.get_memory_label(), kMemString);
}

TEST(CoreString, FindCharacterFromPosition)
{
    string s("a/b/c");
    EXPECT_EQ(s.find('/'), 1u);
    EXPECT_EQ(s.find('/', 2), 3u);
    EXPECT_EQ(s.find('/', 4), string::npos);
    EXPECT_EQ(s.find('x'), string::npos);
    // A start past the end is allowed and finds nothing.
    EXPECT_EQ(s.find('a', 99), string::npos);
    EXPECT_EQ(string::npos, static_cast<size_t>(-1));
    EXPECT_EQ(s.find("b/c"), 2u);
}

TEST(CoreString, RfindFindsTheLastOccurrenceStartingAtOrBeforePos)
{
    struct Case
    {
        const char* text;
        const char* needle;
        size_t pos;
        size_t expected;
    };
    const size_t npos = string::npos;
    // The position limits where a match may start, not where it ends: in abcabc the needle abc is
    // found at 3 from position 3, but at 0 from position 2. Overlapping matches count, so aa in
    // aaaa is found at 2.
    const Case cases[] = {
        {"abcabc", "abc", npos, 3},  {"abcabc", "abc", 3, 3},  {"abcabc", "abc", 2, 0},
        {"abcabc", "abc", 0, 0},     {"abcabc", "bc", 100, 4}, {"abcabc", "x", npos, npos},
        {"abc", "abcd", npos, npos},                    // longer than the string
        {"", "a", npos, npos},       {"abc", "", 1, 1}, // empty needle: min(pos, size)
        {"abc", "", 10, 3},          {"abc", "", npos, 3},     {"", "", 0, 0},
        {"aaaa", "aa", npos, 2},     {"aaaa", "aa", 1, 1},
    };
    for (const Case& c : cases)
    {
        string s(c.text);
        EXPECT_EQ(s.rfind(c.needle, c.pos, strlen(c.needle)), c.expected) << c.text << " / " << c.needle << " / " << c.pos;
    }
    string withLength("abcab");
    EXPECT_EQ(withLength.rfind("abX", string::npos, 2), 3u); // only the given length counts
}

TEST(CoreString, CompareModes)
{
    struct Case
    {
        const char* text;
        const char* other;
        int mode;
        int sign;
    };
    // Mode 0 compares bytes and mode 1 ignores the case of ASCII letters only. The brackets [ and
    // { are 0x20 apart just like a letter and its capital, yet they must stay different, and so
    // must the UTF-8 bytes of an accented letter in its two cases.
    const Case cases[] = {
        {"abc", "abc", 0, 0},  {"abc", "ABC", 0, 1},  {"abc", "ABC", 1, 0}, {"Hello", "hELLO", 1, 0},
        {"abc", "abd", 0, -1}, {"abc", "ABD", 1, -1}, {"ab", "abc", 0, -1}, {"abc", "ab", 1, 1},
        {"", "", 0, 0},        {"", "a", 1, -1},      {"[", "{", 1, -1},    {"\xC3\xA9", "\xC3\x89", 1, 1},
    };
    for (const Case& c : cases)
    {
        int result = string(c.text).compare(c.other, c.mode);
        // Reduces the result to -1, 0 or 1, as this table is only about the order.
        int sign = (result > 0) - (result < 0);
        EXPECT_EQ(sign, c.sign) << c.text << " vs " << c.other << " mode " << c.mode;
    }
    // Null compares like an empty text, so the longer string wins with 1.
    EXPECT_EQ(string("abc").compare(static_cast<const char*>(nullptr)), 1);
}

// The byte loop the word and vector paths replaced, kept as the oracle: the
// result is the difference of the first differing bytes, else -1/0/1 by length.
static int ReferenceCompare(const std::string& a, const std::string& b)
{
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i)
    {
        // Going through unsigned char makes 0xC3 count as 195 and not as -61 where char is signed,
        // so bytes above 0x7F sort after ASCII.
        const int ca = static_cast<unsigned char>(a[i]);
        const int cb = static_cast<unsigned char>(b[i]);
        if (ca != cb)
            return ca - cb;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

// Every length up to past two 64-byte blocks, a difference at every place
// (bytes above 0x7F included), equal texts and prefixes.
TEST(CoreString, CompareGivesTheFirstDifferingBytesExactly)
{
    std::mt19937 random(31);
    for (size_t length = 0; length <= 140; ++length)
    {
        std::string a(length, '\0');
        for (char& c : a)
            c = static_cast<char>(random());
        for (size_t at = 0; at <= length; ++at)
        {
            std::string b = a;
            // XOR with a value from 1 to 255 always changes the byte, so the strings are sure to
            // differ at this place. When at equals length, b gets one more byte instead and a is
            // its prefix.
            if (at < length)
                b[at] = static_cast<char>(b[at] ^ (1 + random() % 255));
            else
                b.push_back(static_cast<char>(random()));
            for (const auto& [x, y] : {std::pair{a, b}, std::pair{b, a}, std::pair{a, a}})
            {
                // The lengths are passed along because the random bytes may contain NULs.
                const string left(x.data(), x.size());
                const string right(y.data(), y.size());
                ASSERT_EQ(left.compare(right), ReferenceCompare(x, y)) << "length " << length << ", at " << at;
                ASSERT_EQ(left.compare(std::string_view(y)), ReferenceCompare(x, y));
                ASSERT_EQ(left < right, ReferenceCompare(x, y) < 0);
            }
        }
    }
}

TEST(CoreString, EqualityIsSameLengthAndBytes)
{
    EXPECT_TRUE(string("abc") == string("abc"));
    EXPECT_FALSE(string("abc") == string("ABC"));
    EXPECT_FALSE(string("abc") == string("abcd"));
    EXPECT_TRUE(string("abc", 2, kMemString) == "ab");
    EXPECT_TRUE("ab" == string("ab"));
    EXPECT_TRUE(string() == "");
    // A null pointer equals the empty string and no longer text.
    const char* none = nullptr;
    EXPECT_TRUE(string() == none);
    EXPECT_FALSE(string("a") == none);
    // The difference lies behind a NUL, so a comparison that stops there, as strcmp does, would
    // call the two equal.
    EXPECT_FALSE(string("a\0b", 3, kMemString) == string("a\0c", 3, kMemString));
    EXPECT_TRUE(string("a\0b", 3, kMemString) == std::string_view("a\0b", 3));
    EXPECT_TRUE(string("a") < string("b"));
    EXPECT_FALSE(string("b") < string("a"));
}

TEST(CoreString, SubstrAndViews)
{
    string s("path/to/file", kOtherLabel);
    string part = s.substr(5, 2);
    EXPECT_EQ(part, "to");
    EXPECT_EQ(part.get_memory_label(), kOtherLabel);
    EXPECT_EQ(s.substr(8), "file");
    // A start past the end gives an empty string, where std::string would throw.
    EXPECT_EQ(s.substr(50), "");
    std::string_view view = s;
    EXPECT_EQ(view, "path/to/file");
    std::string collected(s.begin(), s.end());
    EXPECT_EQ(collected, "path/to/file");
    EXPECT_EQ(s.front(), 'p');
    EXPECT_EQ(s.back(), 'e');
}

TEST(CoreString, RandomEditsMatchStdString)
{
    std::mt19937 random(12345);
    // The bound is included: below(20) gives 0 to 20.
    auto below = [&random](size_t n) { return static_cast<size_t>(random() % (n + 1)); };
    const char kPool[] = "abcab/.xyzabcABC0123456789 the quick brown fox jumps over the lazy dog";

    string s(kMemFile);
    std::string reference;
    for (int step = 0; step < 4000; ++step)
    {
        // The position can lie up to two past the end. core::string accepts that while std::string
        // throws, so the cases below clamp it or skip the call for the reference.
        size_t pos = below(reference.size() + 2);
        size_t count = below(20);
        // The start may be the index of the pool's terminator. The length is then 0 and text[0] is
        // a NUL, so push_back can put NULs inside both strings.
        size_t start = below(sizeof(kPool) - 1);
        size_t length = below(sizeof(kPool) - 1 - start);
        const char* text = kPool + start;
        switch (random() % 9)
        {
        case 0:
            s.append(text, length);
            reference.append(text, length);
            break;
        case 1:
            s.assign(text, length);
            reference.assign(text, length);
            break;
        case 2:
            s.erase(pos, count);
            if (pos < reference.size())
                reference.erase(pos, count);
            break;
        case 3:
            s.replace(pos, count, text, length);
            reference.replace(std::min(pos, reference.size()), count, text, length);
            break;
        case 4:
            s.resize(below(40), 'r');
            // The size is read back from s because calling below again would draw a different
            // number.
            reference.resize(s.size(), 'r');
            break;
        case 5:
            s.push_back(text[0]);
            reference.push_back(text[0]);
            break;
        case 6:
        {
            // Parts of itself as the source.
            size_t from = below(reference.size());
            size_t n = below(reference.size() - from);
            s.append(s.c_str() + from, n);
            // The reference appends a separate copy of the part, so the expected text does not
            // hang on how std::string handles its own storage as a source.
            reference.append(std::string(reference, from, n));
            break;
        }
        case 7:
        {
            size_t from = below(reference.size());
            size_t n = below(reference.size() - from);
            s.replace(pos, count, s.c_str() + from, n);
            reference.replace(std::min(pos, reference.size()), count, std::string(reference, from, n));
            break;
        }
        default:
            s = s.substr(pos, count + 10);
            // Mirrors the empty result that substr gives for a start past the end.
            reference = pos <= reference.size() ? reference.substr(pos, count + 10) : std::string();
            break;
        }
        ASSERT_EQ(std::string_view(s), reference) << "step " << step;
        ASSERT_EQ(s.c_str()[s.size()], '\0');
        ASSERT_EQ(s.get_memory_label(), kMemFile);
        // A string that was shortened may keep its heap block, so a small size alone does not
        // prove inline storage; the capacity has to be the inline one too.
        ASSERT_EQ(IsStoredInline(s), s.size() <= string::kInlineCapacity && s.capacity() == string::kInlineCapacity);

        // Needles of 0 to 3 characters match often and include the empty one, and the search
        // position may again lie past the end.
        std::string_view needle(text, length % 4);
        size_t at = below(reference.size() + 2);
        ASSERT_EQ(s.rfind(needle.data(), at, needle.size()), reference.rfind(needle.data(), at, needle.size())) << "step " << step;
        ASSERT_EQ(s.find(needle, at), reference.find(needle, at)) << "step " << step;
        ASSERT_EQ(s.find(text[0], at), reference.find(text[0], at)) << "step " << step;
    }
}
