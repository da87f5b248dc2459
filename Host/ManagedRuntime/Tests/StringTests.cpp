/*
 * Checks how managed strings are made from UTF-8 and UTF-16, turned back into UTF-8, laid out in
 * memory, compared and hashed. A helper takes raw UTF-16 units through a String to UTF-8 bytes, so
 * expected values can be written as literals. The other direction is checked unit by unit and
 * against ConvertUTF8toUTF16, so both conversions must agree even on ill-formed input.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Host/ManagedRuntime/String.h"
#include "Runtime/Utilities/UTF16String.h"
#include "Host/ManagedRuntime/Tests/ManagedTestSupport.h"

using namespace managed;

namespace managedtest
{

class StringTest : public ManagedTest
{
};

// Builds the string from a counted run, so unpaired surrogates reach the conversion as given. The
// UTF-8 result stays in a local so that its pointer is valid while the bytes are copied.
static std::string Utf8Of(std::initializer_list<char16_t> units)
{
    std::u16string text(units);
    Ref<String> string = String::CreateFromUTF16(text.data(), static_cast<int32_t>(text.size()));
    core::string utf8 = string->ToUTF8();
    return std::string(utf8.c_str(), utf8.size());
}

TEST_F(StringTest, NullStringConvertsToEmptyText)
{
    core::string text = String::ToUTF8(nullptr);
    EXPECT_TRUE(text.empty());
    // Null gives a null Ref, whereas "" gives a string of length 0. The cast picks the const char*
    // overload.
    EXPECT_EQ(nullptr, String::Create(static_cast<const char*>(nullptr)));
}

TEST_F(StringTest, ConvertsToUTF8ByTheManagedRules)
{
    struct Case
    {
        std::initializer_list<char16_t> units;
        const char* utf8;
    };
    // The valid pair works out as 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, hence four bytes. A
    // lone unit is encoded as if it were a code point, not replaced.
    const Case cases[] = {
        {{u'a', u'b'}, "ab"},
        {{0x00E9}, "\xC3\xA9"},
        {{0x20AC}, "\xE2\x82\xAC"},
        {{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},         // a surrogate pair is one four-byte sequence
        {{0xD800}, "\xED\xA0\x80"},                     // a lone high surrogate: its own three bytes
        {{0xDC00, u'x'}, "\xED\xB0\x80x"},              // a lone low surrogate
        {{0xDE00, 0xD83D}, "\xED\xB8\x80\xED\xA0\xBD"}, // a pair in the wrong order is two lone ones
        {{u'x', 0xD83D}, "x\xED\xA0\xBD"},              // a high surrogate at the end
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(c.utf8), Utf8Of(c.units));
}

TEST_F(StringTest, MadeFromUTF8)
{
    // Seven bytes become four units: 1 for h, 1 for the two-byte sequence and 2 for the four-byte
    // one.
    Ref<String> string = String::Create("h\xC3\xA9\xF0\x9F\x98\x80");
    ASSERT_EQ(4, string->GetLength());
    EXPECT_EQ(u'h', string->GetChars()[0]);
    EXPECT_EQ(0x00E9, string->GetChars()[1]);
    EXPECT_EQ(0xD83D, string->GetChars()[2]);
    EXPECT_EQ(0xDE00, string->GetChars()[3]);
    EXPECT_EQ(0, string->GetChars()[4]) << "units end with a 0 unit";
    EXPECT_TRUE(string->EqualsUTF8("h\xC3\xA9\xF0\x9F\x98\x80"));

    // A counted run needs no terminator.
    Ref<String> counted = String::Create("abcdef", 3);
    EXPECT_TRUE(counted->EqualsUTF8("abc"));
    int32_t length;
    // Pins the object layout: a 4-byte length at offset 16, then the units at 16 + 4 = 20.
    std::memcpy(&length, reinterpret_cast<const unsigned char*>(counted.Get()) + 16, 4);
    EXPECT_EQ(3, length);
    EXPECT_EQ(u'a', *reinterpret_cast<const char16_t*>(reinterpret_cast<const unsigned char*>(counted.Get()) + 20));

    Ref<String> empty = String::Create("");
    EXPECT_EQ(0, empty->GetLength());
}

TEST_F(StringTest, EveryConversionPathGivesTheSameUnits)
{
    // Around the eight-byte ASCII steps, a non-ASCII byte at each place, an
    // ill-formed byte, and texts past the stack buffer.
    std::vector<std::string> texts = {"", "a", "abcdefg", "abcdefgh", "abcdefghi", "abcdefghijklmnop", "abcdefghijklmnopq"};
    for (size_t at = 0; at < 17; ++at)
    {
        std::string text(17, 'x');
        // One byte is swapped for two, so the text has 18 bytes but still 17 units.
        text.replace(at, 1, "\xC3\xA9");
        texts.push_back(text);
    }
    // The literal is split because d, e and f are hex digits and would otherwise join the \xFF
    // escape.
    texts.push_back("abc\xFF" "def");
    texts.push_back(std::string(300, 'a'));
    texts.push_back(std::string(300, 'a') + "\xE2\x82\xAC");
    texts.push_back("\xE2\x82\xAC" + std::string(300, 'b'));
    for (const std::string& text : texts)
    {
        Ref<String> string = String::Create(text);
        // Starts with one unit per byte, then trims to the converter's count: the 303-byte texts
        // end up with 301 units.
        std::u16string expected(text.size(), u'\0');
        expected.resize(ConvertUTF8toUTF16(text, reinterpret_cast<uint16_t*>(expected.data())));
        ASSERT_EQ(static_cast<int32_t>(expected.size()), string->GetLength()) << text;
        EXPECT_EQ(expected, std::u16string(string->GetChars(), expected.size())) << text;
        EXPECT_EQ(0, string->GetChars()[expected.size()]);
    }
}

TEST_F(StringTest, EqualityAndHashFollowTheText)
{
    Ref<String> a = String::Create("same");
    Ref<String> b = String::Create("same");
    Ref<String> c = String::Create("other");
    EXPECT_TRUE(a->Equals(b.Get()));
    EXPECT_FALSE(a->Equals(c.Get()));
    EXPECT_EQ(a->GetHashCode(), b->GetHashCode());
    EXPECT_TRUE(String::Equals(nullptr, nullptr));
    EXPECT_FALSE(String::Equals(a.Get(), nullptr));
    EXPECT_EQ(a, a->ToString());
    EXPECT_EQ(String::StaticClass(), a->GetClass());
    EXPECT_EQ(kElementString, a->GetClass()->GetKind());
}

} // namespace managedtest
