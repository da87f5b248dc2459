/*
 * Tests the text layer of the class library: number formatting, Base64 and composite patterns.
 * Small wrappers turn narrow literals into UTF-16, call the formatter and turn the output back,
 * with a refusal shown as a marker string, so tables of cases can compare plain strings. One test
 * works out its expected text independently, from the standard library's exact decimal print. The
 * composite tests supply their own argument callback, which makes visible the format text that
 * reached it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "Host/ManagedRuntime/ClassLibrary/Base64.h"
#include "Host/ManagedRuntime/ClassLibrary/CompositeFormat.h"
#include "Host/ManagedRuntime/ClassLibrary/NumberFormatting.h"
#include "Host/ManagedRuntime/ClassLibrary/Tests/CommaDecimalLocale.h"

namespace
{
using managed::FormatDouble;
using managedtest::CommaDecimalLocale;
using managed::FormatSignedInteger;
using managed::FormatSingle;
using managed::FormatUnsignedInteger;

// Characters outside ASCII become '?', so unexpected output still shows up as a mismatch.
std::string Narrow(const dynamic_array<char16_t>& text)
{
    std::string result;
    for (char16_t c : text)
        result.push_back(c < 128 ? static_cast<char>(c) : '?');
    return result;
}

// Goes through unsigned char so that a byte of 128 or more is not sign-extended into a wrong
// UTF-16 unit.
std::u16string Widen(const char* text)
{
    std::u16string result;
    for (; *text; ++text)
        result.push_back(static_cast<char16_t>(static_cast<unsigned char>(*text)));
    return result;
}

std::string Double(double value, const char* format)
{
    dynamic_array<char16_t> out;
    const std::u16string wide = Widen(format);
    return FormatDouble(value, wide, out) ? Narrow(out) : "<refused>";
}

std::string Single(float value, const char* format)
{
    dynamic_array<char16_t> out;
    const std::u16string wide = Widen(format);
    return FormatSingle(value, wide, out) ? Narrow(out) : "<refused>";
}

// The byte size is the width of the managed integer type; it decides how many hex digits a
// negative value has.
std::string Int(int64_t value, int byteSize, const char* format)
{
    dynamic_array<char16_t> out;
    const std::u16string wide = Widen(format);
    return FormatSignedInteger(value, byteSize, wide, out) ? Narrow(out) : "<refused>";
}

TEST(NumberFormatting, SingleDefaultTextIsShortestRoundTrip)
{
    EXPECT_EQ(Single(1.5f, ""), "1.5");
    EXPECT_EQ(Single(0.1f, ""), "0.1");
    EXPECT_EQ(Single(1.0f / 3.0f, ""), "0.33333334");
    EXPECT_EQ(Single(-2.0f, ""), "-2");
    // 1E+07 switches to an exponent while the eight digits of 16777216 are written out, so
    // magnitude alone does not decide. At the small end, 0.0001 is still written plainly and
    // 0.00001 is not.
    EXPECT_EQ(Single(1e7f, ""), "1E+07");
    EXPECT_EQ(Single(1234567.0f, ""), "1234567");
    EXPECT_EQ(Single(16777216.0f, ""), "16777216");
    EXPECT_EQ(Single(0.0001f, ""), "0.0001");
    EXPECT_EQ(Single(0.00001f, ""), "1E-05");
    // The default text drops the sign of a negative zero.
    EXPECT_EQ(Single(-0.0f, ""), "0");
}

TEST(NumberFormatting, DoubleDefaultTextIsShortestRoundTrip)
{
    EXPECT_EQ(Double(0.1, ""), "0.1");
    // The sum is not the double nearest to 0.3, so it takes 17 digits to read back as the same
    // value.
    EXPECT_EQ(Double(0.1 + 0.2, ""), "0.30000000000000004");
    EXPECT_EQ(Double(1e14, ""), "100000000000000");
    EXPECT_EQ(Double(1e15, ""), "1E+15");
    EXPECT_EQ(Double(123456789012345678.0, ""), "1.2345678901234568E+17");
    EXPECT_EQ(Double(1e-300, "R"), "1E-300");
    // The case of the format letter carries over to the exponent letter.
    EXPECT_EQ(Double(2.5e-7, "g"), "2.5e-07");
}

TEST(NumberFormatting, SpecialValuesUseInvariantNames)
{
    EXPECT_EQ(Double(std::numeric_limits<double>::quiet_NaN(), "F2"), "NaN");
    EXPECT_EQ(Double(std::numeric_limits<double>::infinity(), ""), "Infinity");
    EXPECT_EQ(Single(-std::numeric_limits<float>::infinity(), "E"), "-Infinity");
}

TEST(NumberFormatting, StandardFormatsOfFloatingPoint)
{
    struct Case
    {
        double value;
        const char* format;
        const char* expected;
    };
    // Ties here go away from zero, unlike in Math::Round: 2.5 with F0 gives 3. A negative value
    // that rounds to zero loses its sign, and a carry may lengthen the number, as 999.5 with N0
    // becoming 1,000. With G3, 123456 goes exponential because its exponent 5 is not below the
    // precision 3. E pads the exponent to three digits, G to two.
    const Case cases[] = {
        {1.5, "F2", "1.50"},
        {2.5, "F0", "3"},
        {-2.5, "F0", "-3"},
        {0.125, "F2", "0.13"},
        {1.005, "F2", "1.00"}, // the binary value is just below 1.005
        {-0.001, "F2", "0.00"},
        {99.995, "F1", "100.0"},
        {1234.5678, "F", "1234.57"},
        {1234567.891, "N", "1,234,567.89"},
        {-1234.5, "N0", "-1,235"},
        {999.5, "N0", "1,000"},
        {0.5, "P", "50.00 %"},
        {-0.1234, "P1", "-12.3 %"},
        {12345.678, "E", "1.234568E+004"},
        {0.00012, "e2", "1.20e-004"},
        {0.0, "E2", "0.00E+000"},
        {123.456, "G3", "123"},
        {123456.0, "G3", "1.23E+05"},
        {0.000123456, "G2", "0.00012"},
        {1e21, "F0", "1000000000000000000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Double(c.value, c.format), c.expected) << c.value << " " << c.format;
}

// The digits a format rounds are the value's exact expansion, however long:
// "E99" shows 100 of them, rounded half away from zero at the 101st, as the
// standard library's exact print (780 places) gives them. Doubles of every
// size (the smallest denormal has 751 digits), floats, and random bits.
TEST(NumberFormatting, HundredDigitsOfTheExactExpansionRoundedHalfAwayFromZero)
{
    // Builds the expected text by hand: takes all the digits, cuts them to 100, rounds on the
    // digit after the cut, then adds sign, point and exponent.
    auto expected = [](double value)
    {
        // Leaves room for the first digit, the point, 780 places and an exponent of up to five
        // characters, 787 in all.
        char exact[800];
        const auto printed = std::to_chars(exact, exact + sizeof(exact), std::fabs(value), std::chars_format::scientific, 780);
        const char* e = std::find(exact, printed.ptr, 'e');
        std::string digits(1, exact[0]);
        // Index 1 holds the decimal point, so copying resumes at index 2 and stops before the 'e'.
        digits.append(exact + 2, static_cast<size_t>(e - (exact + 2)));
        int exponent = 0;
        // from_chars accepts a minus sign but no plus, so a plus has to be stepped over.
        std::from_chars(e + 1 + (e[1] == '+' ? 1 : 0), printed.ptr, exponent);
        // Since the digits are exact, the 101st alone decides: 5 or more means the rest is at
        // least half, and half goes up in magnitude.
        const bool up = digits[100] >= '5';
        digits.resize(100);
        if (up)
        {
            // The carry turns trailing nines into zeros. If all were nines, a leading 1 goes in
            // front, the last zero goes and the exponent rises by one: in three digits, 9.99 would
            // become 1.00 with the next exponent.
            int i = 99;
            while (i >= 0 && digits[i] == '9')
                digits[i--] = '0';
            if (i < 0)
            {
                digits.insert(digits.begin(), '1');
                digits.pop_back();
                ++exponent;
            }
            else
                ++digits[i];
        }
        if (value == 0.0)
            exponent = 0;
        char tail[16];
        std::snprintf(tail, sizeof(tail), "E%c%03d", exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
        // The digits were printed from the absolute value, so the sign is put back here. Negative
        // zero is not less than 0.0 and gets none.
        return std::string(value < 0.0 && digits != std::string(100, '0') ? "-" : "") + digits.substr(0, 1) + "." + digits.substr(1) + tail;
    };
    std::vector<double> values = {0.1, 1.0 / 3.0, 5e-324, 2.2250738585072014e-308, 1.7976931348623157e308, 1e308, 123456789.125,
                                  static_cast<double>(0.70710678f), static_cast<double>(1e-7f), static_cast<double>(std::numeric_limits<float>::denorm_min()),
                                  0.5, 1.0, 0.0, 9.999999999999999e22, -0.1, 4503599627370497.0};
    // A fixed seed gives the same values in every run, so a failure can be repeated.
    std::mt19937_64 random(99);
    while (values.size() < 3000)
    {
        // Random bits, rather than random numbers, spread the values over the whole exponent
        // range. Infinities and NaNs are skipped because they print as names without digits.
        const uint64_t bits = random();
        double value = 0.0;
        std::memcpy(&value, &bits, sizeof(value));
        if (std::isfinite(value))
            values.push_back(value);
        uint32_t singleBits = static_cast<uint32_t>(random());
        float single = 0.0f;
        std::memcpy(&single, &singleBits, sizeof(single));
        // Widening a float to double is exact, so its own expansion is what gets tested.
        if (std::isfinite(single))
            values.push_back(single);
    }
    for (double value : values)
        ASSERT_EQ(Double(value, "E99"), expected(value)) << value;
}

TEST(NumberFormatting, StandardFormatsOfIntegers)
{
    struct Case
    {
        int64_t value;
        int byteSize;
        const char* format;
        const char* expected;
    };
    // D pads the digits alone, so -42 with D5 has six characters. X shows the two's complement at
    // the given width: -1 is FFFF in two bytes and FFFFFFFF in four. INT64_MIN is listed because
    // its magnitude has no signed 64-bit form.
    const Case cases[] = {
        {0, 4, "", "0"},
        {-42, 4, "", "-42"},
        {42, 4, "D5", "00042"},
        {-42, 4, "D5", "-00042"},
        {255, 4, "X", "FF"},
        {255, 4, "x4", "00ff"},
        {-1, 4, "X", "FFFFFFFF"},
        {-1, 2, "X", "FFFF"},
        {-1, 8, "X", "FFFFFFFFFFFFFFFF"},
        {1234567, 4, "N0", "1,234,567"},
        {1234, 4, "F2", "1234.00"},
        {123456, 4, "G3", "1.23E+05"},
        {100, 4, "G", "100"},
        {INT64_MIN, 8, "", "-9223372036854775808"},
        {1, 4, "P0", "100 %"},
        {12345, 4, "E2", "1.23E+004"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Int(c.value, c.byteSize, c.format), c.expected) << c.value << " " << c.format;

    dynamic_array<char16_t> out;
    // The largest 64-bit unsigned value does not fit in the signed parameter that the Int helper
    // takes.
    ASSERT_TRUE(FormatUnsignedInteger(18446744073709551615ull, u"", out));
    EXPECT_EQ(Narrow(out), "18446744073709551615");
}

TEST(NumberFormatting, UnknownFormatsAreRefusedWithoutOutput)
{
    // D and X belong to integers and R, below, to floating point, so each is refused for the other
    // kind. F100 is refused although E99 is accepted above, and custom patterns such as 0.00 are
    // not supported.
    for (const char* format : {"D2", "X", "Q", "F100", "0.00", "#"})
        EXPECT_EQ(Double(1.0, format), "<refused>") << format;
    for (const char* format : {"R", "Z", "D1000", "F-1"})
        EXPECT_EQ(Int(1, 4, format), "<refused>") << format;
}

TEST(NumberFormatting, TextIgnoresTheProcessLocale)
{
    // Stays in scope for all three checks, whose separators must be those of the tests above.
    CommaDecimalLocale locale;
    EXPECT_EQ(Single(1.5f, ""), "1.5");
    EXPECT_EQ(Double(1234.5, "N1"), "1,234.5");
    EXPECT_EQ(Double(0.25, "E1"), "2.5E-001");
}

TEST(Base64, EncodesTheStandardAlphabetWithPadding)
{
    struct Case
    {
        std::vector<uint8_t> bytes;
        const char* text;
    };
    // The lengths cover each padding case: one byte left over gives two '=', two give one, and a
    // full group of three none. The last entry is made of the six-bit values 62 and 63, the
    // alphabet's two symbols.
    const Case cases[] = {
        {{0x00, 0x00, 0x80, 0x3F}, "AACAPw=="}, {{}, ""}, {{'f'}, "Zg=="}, {{'f', 'o'}, "Zm8="}, {{'f', 'o', 'o'}, "Zm9v"},
        {{0xFB, 0xFF, 0xBF}, "+/+/"},
    };
    for (const Case& c : cases)
    {
        ASSERT_EQ(managed::Base64EncodedLength(c.bytes.size()), static_cast<int64_t>(std::strlen(c.text)));
        // The encoder writes into a buffer that the caller has sized, so the length is checked
        // before the text is allocated.
        std::u16string text(std::strlen(c.text), u'?');
        managed::EncodeBase64(c.bytes.data(), c.bytes.size(), text.data());
        EXPECT_EQ(text, Widen(c.text));

        dynamic_array<uint8_t> decoded;
        ASSERT_TRUE(managed::DecodeBase64(text, decoded)) << c.text;
        EXPECT_EQ(std::vector<uint8_t>(decoded.begin(), decoded.end()), c.bytes);
    }
    // That many bytes would need 2863311532 characters, more than a signed 32-bit length can hold,
    // and -1 reports it.
    EXPECT_EQ(managed::Base64EncodedLength(size_t(0x7FFFFFFF)), -1);
}

TEST(Base64, DecodingSkipsWhiteSpaceAndRefusesMalformedText)
{
    dynamic_array<uint8_t> decoded;
    // White space is skipped anywhere, even between the two padding signs.
    ASSERT_TRUE(managed::DecodeBase64(u" AA\r\nCA\tPw= = ", decoded));
    EXPECT_EQ(std::vector<uint8_t>(decoded.begin(), decoded.end()), (std::vector<uint8_t>{0x00, 0x00, 0x80, 0x3F}));

    // Covers incomplete groups, padding too early or followed by data, symbols outside the
    // alphabet, the URL variant's '-' and '_', and a non-ASCII character. The buffer still holds
    // the four bytes from above at the first bad text, so it must be cleared on failure.
    for (const char16_t* bad : {u"AAC", u"AACAPw=", u"A===", u"AA=A", u"=AAA", u"AA==AAAA", u"AA*A", u"AA-_", u"AAC\u00e9"})
    {
        EXPECT_FALSE(managed::DecodeBase64(bad, decoded)) << Narrow(dynamic_array<char16_t>());
        EXPECT_TRUE(decoded.empty());
    }
}

struct FormatArguments
{
    std::vector<std::string> texts;
};

// Callback that writes one argument and appends any format text in brackets, so results show
// exactly what was passed on. The format "bad" stands for an argument that refuses its format. The
// index is used unchecked, relying on the formatter to compare it with the argument count first.
bool FormatText(void* userData, int32_t index, std::u16string_view format, dynamic_array<char16_t>& out)
{
    if (format == u"bad")
        return false;
    const std::string& text = static_cast<FormatArguments*>(userData)->texts[static_cast<size_t>(index)];
    managed::AppendAscii(out, text);
    if (!format.empty())
    {
        out.push_back(u'[');
        out.insert(out.end(), format.data(), format.data() + format.size());
        out.push_back(u']');
    }
    return true;
}

std::string Composite(const char* pattern, managed::CompositeFormatResult expected = managed::CompositeFormatResult::kOk)
{
    FormatArguments arguments{{"a", "bc", "def"}};
    dynamic_array<char16_t> out;
    const std::u16string wide = Widen(pattern);
    // The count 3 must match the number of texts above, since the callback trusts it.
    EXPECT_EQ(managed::AppendComposite(wide, 3, FormatText, &arguments, out), expected) << pattern;
    return Narrow(out);
}

TEST(CompositeFormat, ItemsAlignmentAndEscapes)
{
    EXPECT_EQ(Composite("x{0}y{2}{1}"), "xaydefbc");
    // The outer pairs are escapes for single braces and the innermost braces hold the item, so the
    // result is {a}.
    EXPECT_EQ(Composite("{{{0}}}"), "{a}");
    EXPECT_EQ(Composite("[{1,5}]"), "[   bc]");
    EXPECT_EQ(Composite("[{1,-5}]"), "[bc   ]");
    // Alignment is a minimum width: three characters in a width of two are not cut.
    EXPECT_EQ(Composite("[{2,2}]"), "[def]");
    // Spaces around the index and the alignment are ignored. The callback's five characters
    // already exceed the width of 3, so no padding follows.
    EXPECT_EQ(Composite("{0 , -3 :F2}|"), "a[F2]|");
    EXPECT_EQ(Composite("{0:}"), "a");
    EXPECT_EQ(Composite("{1:x y}"), "bc[x y]");
    EXPECT_EQ(Composite(""), "");
}

TEST(CompositeFormat, MalformedPatternsAndBadIndices)
{
    using R = managed::CompositeFormatResult;
    // An index or width of 1000000 counts as a malformed pattern, not as an index out of range. A
    // refusal by the callback gives the same result, as the last entry shows.
    for (const char* bad :
         {"{", "}", "a}b", "{x}", "{-1}", "{0", "{0,}", "{0,x}", "{0:a{b}", "{0 1}", "{1000000}", "{0,1000000}", "{0:bad}"})
        Composite(bad, R::kBadFormat);
    // Index 3 is well formed but one past the last argument. Text written before the failing item
    // stays in the output.
    EXPECT_EQ(Composite("ok{3}", R::kIndexOutOfRange), "ok");
}
} // namespace
