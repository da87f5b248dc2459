/*
 * Checks the string services of the managed class library: formatting, joining, searching,
 * comparing, number texts and character classes. Texts made by S go into the static Strings and
 * Chars functions, and Text turns results into something that compares with a plain literal.
 * Raised managed exceptions are caught by CatchManaged and compared as "class: message", or by the
 * class prefix where the message is left open. Boxed values and methods looked up on the String
 * class take some of the same operations through Invoke, so the native route and the described
 * route are both exercised.
 */
#include <gtest/gtest.h>

#include <string>

#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/ClassLibrary/CharClasses.h"
#include "Host/ManagedRuntime/ClassLibrary/ClassLibraryExceptions.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/ClassLibrary/Formattable.h"
#include "Host/ManagedRuntime/Invoke.h"
#include "Host/ManagedRuntime/ClassLibrary/StringOperations.h"
#include "Host/ManagedRuntime/ClassLibrary/Tests/CommaDecimalLocale.h"
#include "Host/ManagedRuntime/Tests/ManagedTestSupport.h"
#include "Host/ManagedRuntime/Tests/TestClasses.h"

namespace
{
using managed::Ref;
using managed::String;
using managed::Strings;
using managedtest::CatchManaged;
using managedtest::CommaDecimalLocale;
using managedtest::Text;

// The returned Ref is a temporary that lives to the end of the full expression, so S("x").Get()
// may go straight into a call. A string needed over several statements goes into a named Ref
// first, as name and s do below.
Ref<String> S(const char* text)
{
    return String::Create(text);
}

class StringOperationsTest : public managedtest::ManagedTest
{
};

TEST_F(StringOperationsTest, FormatOfAFloatIsInvariantInAnyLocale)
{
    // Stays in scope to the end of the test, so each call below runs under it. The expected texts
    // keep the point as decimal sign and the comma for thousands.
    CommaDecimalLocale locale;
    EXPECT_EQ(Text(Strings::Format(S("{0}").Get(), 1.5f)), "1.5");
    // F2 pads 2.0 to two decimals, while N1 groups the thousands and rounds 1234.56 to one
    // decimal, giving 1,234.6.
    EXPECT_EQ(Text(Strings::Format(S("{0:F2}|{1:N1}").Get(), 2.0, 1234.56)), "2.00|1,234.6");
    EXPECT_EQ(Text(Strings::ToString(0.25f)), "0.25");
}

TEST_F(StringOperationsTest, FormatItemsAlignmentAndEscapes)
{
    Ref<String> name = S("abc");
    EXPECT_EQ(Text(Strings::Format(S("{0}-{1}-{0}").Get(), 7, name)), "7-abc-7");
    // A positive width pads on the left and a negative one on the right: "abc" gets two spaces
    // either way to fill five columns.
    EXPECT_EQ(Text(Strings::Format(S("[{0,5}][{0,-5}]").Get(), name)), "[  abc][abc  ]");
    // Read from the left, "{{" gives a literal brace, {0:D3} gives 005, and the last "}}" gives
    // the closing brace.
    EXPECT_EQ(Text(Strings::Format(S("{{{0:D3}}}").Get(), 5)), "{005}");
    // The null argument is written as nothing, so the spaces before and after {2} stand next to
    // each other.
    EXPECT_EQ(Text(Strings::Format(S("{0} {1} {2} {3}").Get(), true, u'x', static_cast<managed::Object*>(nullptr), int64_t(-3))),
              "True x  -3");
    // Hex shows the two's complement bits at the argument's own width, so the 32-bit -1 is eight
    // Fs. 171 is 10 * 16 + 11, and the lower-case x gives lower-case digits.
    EXPECT_EQ(Text(Strings::Format(S("{0:X8} {1:x}").Get(), -1, uint8_t(171))), "FFFFFFFF ab");
    // -2.25 is an exact tie in binary, so -2.3 shows that ties round away from zero. The four
    // characters are then padded to six, after the format was applied.
    EXPECT_EQ(Text(Strings::Format(S("{0,6:F1}|").Get(), -2.25f)), "  -2.3|");
    EXPECT_EQ(Text(Strings::Format(S("no items").Get())), "no items");

    // An object array passed as the one argument is taken as the argument list itself, so {1} and
    // {0} pick its elements instead of the array.
    Ref<managed::Array<Ref<managed::Object>>> args = managed::NewArray<Ref<managed::Object>>(2);
    (*args)[0] = managed::Box(1);
    (*args)[1] = S("two");
    EXPECT_EQ(Text(Strings::Format(S("{1}{0}").Get(), args.Get())), "two1");
}

TEST_F(StringOperationsTest, FormatErrorsRaiseFormatException)
{
    const char* kBadFormat = "System.FormatException: Input string was not in a correct format.";
    // An item left open, a lone closing brace and a specifier that integers don't have all end in
    // the same message.
    EXPECT_EQ(CatchManaged([] { Strings::Format(S("{0").Get(), 1); }), kBadFormat);
    EXPECT_EQ(CatchManaged([] { Strings::Format(S("}").Get(), 1); }), kBadFormat);
    EXPECT_EQ(CatchManaged([] { Strings::Format(S("{0:Q}").Get(), 1); }), kBadFormat);
    // The item is well formed here, but one argument leaves 0 as the sole valid index, so the
    // message differs from the one above.
    EXPECT_EQ(CatchManaged([] { Strings::Format(S("{1}").Get(), 1); }),
              "System.FormatException: Index (zero based) must be greater than or equal to zero and less than the size of the argument "
              "list.");
    // rfind with position 0 can match at the very start alone, so this tests a prefix: the class
    // name is fixed and the message is left open.
    EXPECT_EQ(CatchManaged([] { Strings::Format(nullptr, 1); }).rfind("System.ArgumentNullException", 0), 0u);
}

// A formattable object whose text repeats the format it was handed, which makes visible what
// Format passes on for each item.
class Temperature : public managed::Object, public managed::IFormattable
{
    MANAGED_CLASS(Temperature, managed::Object)

public:
    using Object::ToString;
    // The override hides the base's other ToString forms, which is why the using declaration above
    // brings them back. A null format is turned into "none", so that a missing format can be told
    // from a given one.
    Ref<String> ToString(String* format, managed::IFormatProvider*) override
    {
        return Strings::Concat(S("T:").Get(), format ? format : S("none").Get());
    }
};

void Temperature::Describe(managed::ClassBuilder<Temperature>& d)
{
    d.Name("ManagedTests", "Temperature", managedtest::kTestAssembly).Implements<managed::IFormattable>();
}
MANAGED_CLASS_DEFINE(Temperature)

TEST_F(StringOperationsTest, FormattableObjectsReceiveTheFormat)
{
    Ref<Temperature> t = managed::New<Temperature>();
    // The same object appears twice: the first item hands over "hot", the second has no format
    // part and hands over null.
    EXPECT_EQ(Text(Strings::Format(S("{0:hot} {0}").Get(), t)), "T:hot T:none");
}

TEST_F(StringOperationsTest, ConcatSubstringAndSearch)
{
    // A null operand counts as an empty string, and nulls alone still give an empty string instead
    // of null or an exception.
    EXPECT_EQ(Text(Strings::Concat(S("ab").Get(), nullptr, S("cd").Get())), "abcd");
    EXPECT_EQ(Text(Strings::Concat(nullptr, nullptr)), "");

    Ref<String> s = S("hello world");
    EXPECT_EQ(Text(Strings::Substring(s.Get(), 6)), "world");
    EXPECT_EQ(Text(Strings::Substring(s.Get(), 0, 5)), "hello");
    // The start may equal the length of 11, which leaves an empty rest; 12 is the first start out
    // of range.
    EXPECT_EQ(Text(Strings::Substring(s.Get(), 11)), "");
    // Compares the object pointers: taking the whole string gives back the same object, not a
    // copy.
    EXPECT_EQ(Strings::Substring(s.Get(), 0).Get(), s.Get());
    EXPECT_EQ(CatchManaged([&] { Strings::Substring(s.Get(), 12); }).rfind("System.ArgumentOutOfRangeException", 0), 0u);
    // Start and length are each within the string, but 3 + 9 = 12 passes its end at 11.
    EXPECT_EQ(CatchManaged([&] { Strings::Substring(s.Get(), 3, 9); }).rfind("System.ArgumentOutOfRangeException", 0), 0u);
    // The string stands for the target of an instance method, so null raises
    // NullReferenceException, whereas a null search text further down raises
    // ArgumentNullException.
    EXPECT_EQ(CatchManaged([] { Strings::Substring(nullptr, 0); }).rfind("System.NullReferenceException", 0), 0u);

    EXPECT_EQ(Strings::IndexOf(s.Get(), u'o'), 4);
    // The start index is inclusive and the answer still counts from the start of the string: the
    // "o" at 4 is passed over and the one at 7 found.
    EXPECT_EQ(Strings::IndexOf(s.Get(), u'o', 5), 7);
    EXPECT_EQ(Strings::IndexOf(s.Get(), u'z'), -1);
    EXPECT_EQ(Strings::IndexOf(s.Get(), S("world").Get()), 6);
    // An empty search text matches at once, at the start index itself.
    EXPECT_EQ(Strings::IndexOf(s.Get(), S("").Get(), 3), 3);
    EXPECT_EQ(Strings::LastIndexOf(s.Get(), u'o'), 7);
    EXPECT_EQ(Strings::LastIndexOf(s.Get(), S("l").Get()), 9);
    EXPECT_TRUE(Strings::StartsWith(s.Get(), S("hell").Get()));
    EXPECT_TRUE(Strings::EndsWith(s.Get(), S("rld").Get()));
    EXPECT_FALSE(Strings::Contains(s.Get(), S("World").Get()));
    EXPECT_EQ(CatchManaged([&] { Strings::IndexOf(s.Get(), nullptr); }).rfind("System.ArgumentNullException", 0), 0u);
    EXPECT_EQ(CatchManaged([&] { Strings::IndexOf(s.Get(), u'o', 12); }).rfind("System.ArgumentOutOfRangeException", 0), 0u);
}

// Compare first looks at the texts with case folded, over their whole length, and lets case decide
// if that leaves a tie. "Ab" comes before "aC" because b < c settles it, although the capital A
// alone would put it second. "a" and "A" tie when folded, so the lower-case one comes first.
TEST_F(StringOperationsTest, CompareOrdersByFoldedTextThenLowerCaseFirst)
{
    struct Case
    {
        const char* a;
        const char* b;
        int expected;
    };
    // The accented pair is the same letter in lower and upper case, written as UTF-8. Its raw
    // bytes, a9 and 89, would sort the other way round, so the row shows that case is known beyond
    // ASCII.
    const Case cases[] = {
        {"apple", "Banana", -1}, {"Banana", "apple", 1},       {"a", "A", -1}, {"A", "a", 1}, {"abc", "abc", 0}, {"ab", "abc", -1},
        {"Ab", "aC", -1},        {"\xc3\xa9", "\xc3\x89", -1}, {"", "a", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Strings::Compare(S(c.a).Get(), S(c.b).Get()), c.expected) << c.a << " " << c.b;
    // Null sorts before every string, the empty one included, and equals another null.
    EXPECT_EQ(Strings::Compare(nullptr, S("").Get()), -1);
    EXPECT_EQ(Strings::Compare(nullptr, nullptr), 0);
    EXPECT_EQ(Strings::Compare(S("ABC").Get(), S("abc").Get(), true), 0);
    // Ordinal comparison goes by code unit, so "B" (66) comes before "a" (97), the reverse of what
    // the folded order gives.
    EXPECT_EQ(Strings::CompareOrdinal(S("B").Get(), S("a").Get()), -1);
    EXPECT_TRUE(Strings::Equals(S("Key").Get(), S("kEY").Get(), managed::StringComparison::OrdinalIgnoreCase));
    EXPECT_FALSE(Strings::Equals(S("Key").Get(), S("kEY").Get(), managed::StringComparison::Ordinal));
}

TEST_F(StringOperationsTest, NumberTexts)
{
    EXPECT_EQ(Text(Strings::ToString(-12)), "-12");
    EXPECT_EQ(Text(Strings::ToString(255u, S("X4").Get())), "00FF");
    EXPECT_EQ(Text(Strings::ToString(0.1)), "0.1");
    EXPECT_EQ(Text(Strings::ToString(true)), "True");
    EXPECT_EQ(Text(Strings::ToString(managed::Box(int16_t(-7)).Get())), "-7");
    EXPECT_EQ(Text(Strings::ToString(nullptr)), "");
    // D is for integers. Called directly, ToString reports the specifier itself, in other words
    // than Format uses for a bad item.
    EXPECT_EQ(CatchManaged([] { Strings::ToString(1.0, S("D").Get()); }), "System.FormatException: Format specifier was invalid.");
}

TEST_F(StringOperationsTest, BoxedValuesToStringGiveTheirInvariantText)
{
    CommaDecimalLocale locale;
    EXPECT_EQ(Text(managed::Box(1.5f)->ToString()), "1.5");
    EXPECT_EQ(Text(managed::Box(-0.25)->ToString()), "-0.25");
    EXPECT_EQ(Text(managed::Box(int32_t(-42))->ToString()), "-42");
    // The largest 64-bit unsigned value: a detour through a signed or floating type would change
    // its digits.
    EXPECT_EQ(Text(managed::Box(uint64_t(18446744073709551615ull))->ToString()), "18446744073709551615");
    EXPECT_EQ(Text(managed::Box(true)->ToString()), "True");
    EXPECT_EQ(Text(managed::Box(char16_t(u'x'))->ToString()), "x");
    // A boxed enum gives its number, not the name of its constant.
    EXPECT_EQ(Text(managed::Box(managedtest::TestColor::Green)->ToString()), "2");
    // A struct has no text of its own: its class name, as for any object.
    EXPECT_EQ(Text(managed::Box(managedtest::TestVector{1, 2, 3})->ToString()), "ManagedTests.Vector");

    // The same through the described System.Object::ToString, as managed code calls it.
    Ref<managed::Object> box = managed::Box(2.75f);
    Ref<managed::Exception> exception;
    // Invoke hands back an exception through its last parameter instead of raising it, so the
    // caller has to look at that as well as at the result. The method takes no parameters, hence
    // the null argument array.
    Ref<managed::Object> text = managed::Invoke(managed::Object::StaticClass()->FindMethod("ToString"), box.Get(), nullptr, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(Text(managed::Cast<String>(text.Get())), "2.75");
}

TEST_F(StringOperationsTest, StringMembersAreMethodsOfTheStringClass)
{
    const managed::Class* stringClass = String::StaticClass();
    struct Case
    {
        const char* name;
        int paramCount;
        bool instance;
    };
    const Case cases[] = {{"Concat", 2, false},        {"Concat", 3, false},    {"Format", 2, false},   {"Compare", 2, false},
                          {"IsNullOrEmpty", 1, false}, {"Substring", 1, true},  {"Substring", 2, true}, {"IndexOf", 2, true},
                          {"LastIndexOf", 1, true},    {"StartsWith", 1, true}, {"Contains", 1, true}};
    for (const Case& c : cases)
    {
        // Looked up by name and parameter count, since Concat and Substring each occur with two
        // counts in the table.
        const managed::Method* method = stringClass->FindMethod(c.name, c.paramCount);
        ASSERT_NE(method, nullptr) << c.name << "/" << c.paramCount;
        EXPECT_EQ(method->IsInstance(), c.instance) << c.name;
        EXPECT_EQ(method->GetClass(), stringClass) << c.name;
    }

    // Invoked by name: an instance member takes the string as its target.
    Ref<managed::Exception> exception;
    Ref<String> text = S("hello world");
    int32_t start = 6;
    // A value argument is passed as the address of the value, so start has to outlive the calls.
    // References go in as the object pointer itself, as needle does below.
    void* substringArgs[] = {&start};
    Ref<managed::Object> tail = managed::Invoke(stringClass->FindMethod("Substring", 1), text.Get(), substringArgs, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(Text(managed::Cast<String>(tail.Get())), "world");

    Ref<String> needle = S("o");
    int32_t from = 5;
    void* indexOfArgs[] = {needle.Get(), &from};
    const managed::Method* indexOfString = nullptr;
    // Name and count cannot tell a search for a character from one for a string, so the type of
    // the first parameter decides. The name is tested first, so that GetParameterType(0) is asked
    // of IndexOf methods alone.
    for (const managed::Method* method : stringClass->GetMethods())
        if (std::string(method->GetName()) == "IndexOf" && method->GetParameterType(0).klass == String::StaticClass())
            indexOfString = method;
    ASSERT_NE(indexOfString, nullptr);
    Ref<managed::Object> at = managed::Invoke(indexOfString, text.Get(), indexOfArgs, &exception);
    // The result 7 shows that the start index of 5 arrived; a search from the beginning would
    // answer 4.
    EXPECT_EQ(managed::Unbox<int32_t>(at.Get()), 7);

    // A null target for an instance method gives a null result and a NullReferenceException in the
    // out parameter.
    EXPECT_EQ(managed::Invoke(stringClass->FindMethod("Substring", 1), nullptr, substringArgs, &exception), nullptr);
    EXPECT_EQ(Text(managed::Cast<String>(exception->ToString().Get())).rfind("System.NullReferenceException", 0), 0u);

    Ref<managed::Array<Ref<managed::Object>>> formatArgs = managed::NewArray<Ref<managed::Object>>(1);
    (*formatArgs)[0] = managed::Box(1.5f);
    Ref<String> format = S("<{0}>");
    void* formatCallArgs[] = {format.Get(), formatArgs.Get()};
    // Format is static, so its target is null. The two arguments are the format string and the
    // object array holding the values.
    Ref<managed::Object> formatted = managed::Invoke(stringClass->FindMethod("Format", 2), nullptr, formatCallArgs, &exception);
    EXPECT_EQ(Text(managed::Cast<String>(formatted.Get())), "<1.5>");
}
} // namespace

TEST_F(StringOperationsTest, CharacterClassesOfWhiteSpaceAndLettersOrDigits)
{
    using managed::Chars;
    for (char16_t c : {u'\t', u'\n', u'\v', u'\f', u'\r', u' ', char16_t(133), char16_t(160), char16_t(0x2000), char16_t(0x2028),
                       char16_t(0x3000)})
        EXPECT_TRUE(Chars::IsWhiteSpace(c)) << int(c);
    // Includes near misses: a control character just below the tab, the zero-width space, which
    // has no White_Space property in Unicode, and half of a surrogate pair.
    for (char16_t c : {u'a', u'\'', u'_', char16_t(8), char16_t(0x200B), char16_t(0xD800)})
        EXPECT_FALSE(Chars::IsWhiteSpace(c)) << int(c);
    // Letters and digits beyond ASCII count too: accented Latin, Greek, Cyrillic, Chinese and an
    // Arabic-Indic digit.
    for (char16_t c : {u'0', u'9', u'A', u'z', char16_t(0xE9), char16_t(0x3B1), char16_t(0x416), char16_t(0x4E2D), char16_t(0x663)})
        EXPECT_TRUE(Chars::IsLetterOrDigit(c)) << int(c);
    // The multiplication and division signs lie in the middle of the accented Latin letters, so a
    // plain range test would let them through. Surrogate halves are judged singly and are no
    // letters.
    for (char16_t c : {u' ', u'\'', u',', u'_', char16_t(0xD7), char16_t(0xF7), char16_t(0xD83D), char16_t(0xDE00)})
        EXPECT_FALSE(Chars::IsLetterOrDigit(c)) << int(c);
    EXPECT_TRUE(Chars::IsWhiteSpace(S("a b").Get(), 1));
    EXPECT_FALSE(Chars::IsWhiteSpace(S("a b").Get(), 0));
}
