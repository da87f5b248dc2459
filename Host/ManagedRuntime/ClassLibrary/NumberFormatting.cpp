/*
 * Turns integers and floating-point values into text by .NET's standard format strings, such as
 * "F2", "N0" or "X8". A format is parsed into a letter and a precision, the value becomes a
 * DecimalNumber of digits and scale, and the Append functions round that and write it out. D and X
 * skip the decimal form and write an integer's magnitude or bits directly. Floating-point values
 * take either their shortest round-trip digits or their exact expansion, depending on the format.
 * The public functions return false for a format they do not accept and then leave the output
 * untouched.
 */
#include "Host/ManagedRuntime/ClassLibrary/NumberFormatting.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace managed
{
namespace
{
// An exact double has at most 767 significant digits.
constexpr int kMaxDigits = 800;

// value = 0.d1 d2 ... dcount × 10^scale; no trailing zero digit; count 0 is zero.
struct DecimalNumber
{
    bool negative = false;
    int count = 0;
    // Where the decimal point sits, counted from the first digit: 12.5 is digits "125" with scale
    // 2, and 0.05 is "5" with scale -1.
    int scale = 0;
    // Not initialised; only the first `count` entries mean anything.
    char digits[kMaxDigits];

    // Answers '0' on either side of the stored digits, so writers can run past trimmed zeros or
    // start before the first digit.
    char Digit(int index) const { return index >= 0 && index < count ? digits[index] : '0'; }
};

struct StandardFormat
{
    char letter = 'G';
    int precision = -1; // -1: none given
};

// Accepts an ASCII letter and up to two digits, so precision runs from 0 to 99. "N3" gives letter
// 'N' and precision 3, and an empty format gives the defaults, 'G' with none.
bool ParseFormat(std::u16string_view format, StandardFormat& out)
{
    out = StandardFormat{};
    if (format.empty())
        return true;
    const char16_t letter = format[0];
    if (!((letter >= u'A' && letter <= u'Z') || (letter >= u'a' && letter <= u'z')) || format.size() > 3)
        return false;
    // The case is kept, because it decides the case of hex digits and of the exponent letter.
    out.letter = static_cast<char>(letter);
    if (format.size() == 1)
        return true;
    out.precision = 0;
    for (char16_t c : format.substr(1))
    {
        if (c < u'0' || c > u'9')
            return false;
        out.precision = out.precision * 10 + (c - u'0');
    }
    return true;
}

char Upper(char letter)
{
    return letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter;
}

// The scale is left alone, so the value does not change: "1200" with scale 4 becomes "12" with
// scale 4. Zero is brought to the one form with count 0 and scale 0.
void TrimTrailingZeros(DecimalNumber& number)
{
    while (number.count > 0 && number.digits[number.count - 1] == '0')
        --number.count;
    if (number.count == 0)
        number.scale = 0;
}

// Parses to_chars' scientific text "d[.ddd]e±xx" of a non-negative value.
void ReadScientific(const char* first, const char* last, DecimalNumber& number)
{
    number.count = 0;
    const char* p = first;
    for (; p != last && *p != 'e'; ++p)
        if (*p != '.' && number.count < kMaxDigits)
            number.digits[number.count++] = *p;
    int exponent = 0;
    // from_chars takes a minus sign but not a plus, so a plus is stepped over.
    if (p != last)
        std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), last, exponent);
    // The text has one digit before its point and this form has none, hence the 1: "1.25e+01"
    // becomes "125" with scale 2.
    number.scale = exponent + 1;
    TrimTrailingZeros(number);
}

// How many significant digits a finite value's exact decimal expansion can
// have, at most. A double is m * 2^e with m odd: below 1 in the last place
// (e < 0) it ends exactly -e places after the point, and it starts at the
// place of its first digit (10^d); so it has d - e + 1 digits, one more here
// for a first place the logarithm may put one too low.
int ExactDigitCountBound(double magnitude)
{
    if (magnitude == 0.0)
        return 1;
    int binaryExponent = 0;
    const double fraction = std::frexp(magnitude, &binaryExponent);
    // The fraction is at least 0.5 and below 1, so scaling by 2^53 gives the whole significand as
    // an integer with nothing lost.
    uint64_t mantissa = static_cast<uint64_t>(std::ldexp(fraction, 53));
    int exponent = binaryExponent - 53;
    // Makes the mantissa odd. It ends because zero was returned for above and a nonzero integer
    // has a set bit.
    while ((mantissa & 1) == 0)
    {
        mantissa >>= 1;
        ++exponent;
    }
    const int firstPlace = static_cast<int>(std::floor(std::log10(magnitude))) + 1;
    // For 12.5, which is 25 * 2^-1, firstPlace is 2 and the result is 2 + 1 + 1 = 4, enough for
    // its three digits. With no negative exponent the value is whole and has only the digits
    // before the point.
    return exponent >= 0 ? firstPlace + 1 : firstPlace - exponent + 1;
}

// Every digit of the value's exact expansion: printed to as many places as it
// has, so that nothing is rounded, and no further (a value of a few digits is
// not printed to hundreds of zeros).
void ExactDigits(double value, DecimalNumber& number)
{
    number.negative = std::signbit(value);
    const double magnitude = std::fabs(value);
    // to_chars counts places after the first digit, so the text carries one digit more than this.
    // The upper limit keeps the text within the buffer and the digits within kMaxDigits.
    const int places = std::clamp(ExactDigitCountBound(magnitude), 1, 780);
    char text[kMaxDigits + 32];
    const auto result = std::to_chars(text, text + sizeof(text), magnitude, std::chars_format::scientific, places);
    ReadScientific(text, result.ptr, number);
}

// Float must stay the caller's own type: as a float, 0.1f gives the single digit "1", but widened
// to double it would need many more to round-trip.
template <class Float> void ShortestDigits(Float value, DecimalNumber& number)
{
    number.negative = std::signbit(value);
    char text[64];
    const auto result = std::to_chars(text, text + sizeof(text), std::fabs(value), std::chars_format::scientific);
    ReadScientific(text, result.ptr, number);
}

void IntegerDigits(uint64_t magnitude, bool negative, DecimalNumber& number)
{
    number.negative = negative;
    char text[24] = {};
    const auto result = std::to_chars(text, text + sizeof(text), magnitude);
    number.count = static_cast<int>(result.ptr - text);
    // A whole number's point comes after its last digit, so the scale is the digit count before
    // zeros are trimmed.
    number.scale = number.count;
    std::memcpy(number.digits, text, static_cast<size_t>(number.count));
    TrimTrailingZeros(number);
    if (magnitude == 0)
        number.count = 0;
}

// Keeps the first `keep` digits, rounding halves away from zero.
void RoundDigits(DecimalNumber& number, int keep)
{
    // Nothing to cut off; places past the end read as zeros anyway.
    if (keep >= number.count)
        return;
    // The cut lies before the first digit's neighbour place, so the value is below a tenth of the
    // last place kept: 0.004 to one decimal has keep -1 and becomes zero.
    if (keep < 0)
    {
        number.count = 0;
        number.scale = 0;
        return;
    }
    // One digit decides, which is right for exact digits: the double written 2.675 is really
    // 2.67499..., so two decimals give 2.67. With keep 0 the first digit itself decides.
    const bool up = number.digits[keep] >= '5';
    number.count = keep;
    if (up)
    {
        int i = keep - 1;
        // Nines turn to zeros under the carry and are dropped rather than stored: 1996 kept to 3
        // digits becomes "2" with scale 4, which is 2000.
        while (i >= 0 && number.digits[i] == '9')
            --i;
        // All kept digits were nines, or none were kept, so the value grows by a place: 999 to 2
        // digits becomes "1" with scale 4, and 0.6 to no decimals becomes 1.
        if (i < 0)
        {
            number.digits[0] = '1';
            number.count = 1;
            number.scale += 1;
            return;
        }
        ++number.digits[i];
        number.count = i + 1;
    }
    TrimTrailingZeros(number);
}

void AppendSign(dynamic_array<char16_t>& out, const DecimalNumber& number)
{
    // A value that rounds to zero shows no sign.
    if (number.negative && number.count > 0)
        out.push_back(u'-');
}

void AppendExponent(dynamic_array<char16_t>& out, char letter, int exponent, int minDigits)
{
    out.push_back(static_cast<char16_t>(letter));
    out.push_back(exponent < 0 ? u'-' : u'+');
    char text[16];
    const auto result = std::to_chars(text, text + sizeof(text), exponent < 0 ? -exponent : exponent);
    // Pads on the left: exponent 5 with minDigits 3 is written "+005". A longer exponent is not
    // cut.
    for (int pad = static_cast<int>(result.ptr - text); pad < minDigits; ++pad)
        out.push_back(u'0');
    AppendAscii(out, std::string_view(text, static_cast<size_t>(result.ptr - text)));
}

// Fixed point with `decimals` digits after the point; rounds first.
void AppendFixed(dynamic_array<char16_t>& out, DecimalNumber& number, int decimals, bool grouped)
{
    // Digits before the point plus decimals is how many to keep. Rounding may raise the scale or
    // leave zero, so the sign and all positions below are worked out afterwards.
    RoundDigits(number, number.scale + decimals);
    AppendSign(out, number);
    if (number.count == 0 || number.scale <= 0)
        out.push_back(u'0');
    else
        for (int i = 0; i < number.scale; ++i)
        {
            // A comma goes wherever a multiple of three digits is still to come: with scale 7 that
            // is before digits 1 and 4, as in 1,234,567.
            if (grouped && i > 0 && (number.scale - i) % 3 == 0)
                out.push_back(u',');
            out.push_back(static_cast<char16_t>(number.Digit(i)));
        }
    if (decimals > 0)
    {
        out.push_back(u'.');
        for (int k = 0; k < decimals; ++k)
            out.push_back(static_cast<char16_t>(number.count == 0 ? '0' : number.Digit(number.scale + k)));
    }
}

void AppendScientific(dynamic_array<char16_t>& out, DecimalNumber& number, int decimals, char letter, int exponentDigits)
{
    // Keeps the digit before the point as well as the decimals: 1234.5 with 2 decimals keeps "123"
    // and gives 1.23E+003.
    RoundDigits(number, decimals + 1);
    AppendSign(out, number);
    out.push_back(static_cast<char16_t>(number.Digit(0)));
    if (decimals > 0)
    {
        out.push_back(u'.');
        for (int k = 1; k <= decimals; ++k)
            out.push_back(static_cast<char16_t>(number.Digit(k)));
    }
    // The exponent is one below the scale because a digit stands before the point. Zero has scale
    // 0 and would otherwise show an exponent of -1.
    AppendExponent(out, letter, number.count == 0 ? 0 : number.scale - 1, exponentDigits);
}

// General form of already rounded digits: fixed point unless the exponent is
// beyond `maxDigits` or the value is below 0.0001.
void AppendGeneral(dynamic_array<char16_t>& out, const DecimalNumber& number, int maxDigits, char letter)
{
    // Returns before the sign is written, so negative zero comes out as "0".
    if (number.count == 0)
    {
        out.push_back(u'0');
        return;
    }
    AppendSign(out, number);
    // 0.0001 has scale -3 and stays fixed point, while 0.00001 has scale -4 and becomes 1E-05.
    if (number.scale > maxDigits || number.scale < -3)
    {
        out.push_back(static_cast<char16_t>(number.digits[0]));
        if (number.count > 1)
        {
            out.push_back(u'.');
            for (int i = 1; i < number.count; ++i)
                out.push_back(static_cast<char16_t>(number.digits[i]));
        }
        AppendExponent(out, letter == 'g' ? 'e' : 'E', number.scale - 1, 2);
        return;
    }
    if (number.scale <= 0)
    {
        out.push_back(u'0');
        out.push_back(u'.');
        // A negative scale counts the zeros between the point and the first digit: 0.05 has scale
        // -1 and gets one.
        for (int i = number.scale; i < 0; ++i)
            out.push_back(u'0');
        for (int i = 0; i < number.count; ++i)
            out.push_back(static_cast<char16_t>(number.digits[i]));
        return;
    }
    // Digit supplies the zeros that were trimmed, so "12" with scale 4 is written 1200.
    for (int i = 0; i < number.scale; ++i)
        out.push_back(static_cast<char16_t>(number.Digit(i)));
    if (number.count > number.scale)
    {
        out.push_back(u'.');
        for (int i = number.scale; i < number.count; ++i)
            out.push_back(static_cast<char16_t>(number.digits[i]));
    }
}

void AppendPercent(dynamic_array<char16_t>& out, DecimalNumber& number, int decimals)
{
    // Multiplies by 100 by moving the point, so no precision is lost: 0.1234 becomes 12.34. Zero
    // keeps its scale of 0.
    if (number.count > 0)
        number.scale += 2;
    AppendFixed(out, number, decimals, true);
    AppendAscii(out, " %");
}

// The formats integers and floating point share; false for any other letter.
bool AppendCommon(dynamic_array<char16_t>& out, DecimalNumber& number, const StandardFormat& format)
{
    const int precision = format.precision;
    switch (Upper(format.letter))
    {
    case 'F':
        AppendFixed(out, number, precision < 0 ? 2 : precision, false);
        return true;
    case 'N':
        AppendFixed(out, number, precision < 0 ? 2 : precision, true);
        return true;
    case 'P':
        AppendPercent(out, number, precision < 0 ? 2 : precision);
        return true;
    case 'E':
        // The letter is passed as given, so "e" writes a small exponent letter.
        AppendScientific(out, number, precision < 0 ? 6 : precision, format.letter, 3);
        return true;
    default:
        return false;
    }
}

void AppendHex(dynamic_array<char16_t>& out, uint64_t value, int minDigits, bool upper)
{
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    // Room for a full 64-bit value, at four bits a digit.
    char text[16];
    int count = 0;
    // Collects digits from the lowest up, to be written back in reverse. The body runs once even
    // for 0, which gives "0".
    do
    {
        text[count++] = digits[value & 15];
        value >>= 4;
    } while (value != 0);
    for (int pad = count; pad < minDigits; ++pad)
        out.push_back(u'0');
    while (count > 0)
        out.push_back(static_cast<char16_t>(text[--count]));
}

// Takes the value twice: magnitude and sign for the decimal formats, and the raw bits for X, which
// shows negatives in two's complement.
bool FormatInteger(uint64_t magnitude, bool negative, uint64_t bits, std::u16string_view formatText, dynamic_array<char16_t>& out)
{
    StandardFormat format;
    if (!ParseFormat(formatText, format))
        return false;
    DecimalNumber number;
    IntegerDigits(magnitude, negative, number);
    switch (Upper(format.letter))
    {
    case 'D':
    {
        if (negative)
            out.push_back(u'-');
        char text[24];
        const auto result = std::to_chars(text, text + sizeof(text), magnitude);
        // Precision here is a minimum digit count that leaves out the sign: -5 with D3 is "-005".
        // With none given, -1 adds no padding.
        for (int pad = static_cast<int>(result.ptr - text); pad < format.precision; ++pad)
            out.push_back(u'0');
        AppendAscii(out, std::string_view(text, static_cast<size_t>(result.ptr - text)));
        return true;
    }
    case 'X':
        AppendHex(out, bits, format.precision, format.letter == 'X');
        return true;
    case 'G':
        if (format.precision > 0)
        {
            RoundDigits(number, format.precision);
            AppendGeneral(out, number, format.precision, format.letter);
        }
        else
            AppendGeneral(out, number, INT_MAX, format.letter);
        return true;
    default:
        return AppendCommon(out, number, format);
    }
}

bool AppendSpecialValue(dynamic_array<char16_t>& out, double value)
{
    if (std::isnan(value))
        AppendAscii(out, "NaN");
    else if (std::isinf(value))
        AppendAscii(out, value < 0 ? "-Infinity" : "Infinity");
    else
        return false;
    return true;
}

template <class Float> bool FormatFloat(Float value, int roundTripPrecision, std::u16string_view formatText, dynamic_array<char16_t>& out)
{
    StandardFormat format;
    if (!ParseFormat(formatText, format))
        return false;
    const char letter = Upper(format.letter);
    // Checked before special values, so a format such as "D" is refused for NaN too.
    if (letter != 'F' && letter != 'N' && letter != 'P' && letter != 'E' && letter != 'G' && letter != 'R')
        return false;
    if (AppendSpecialValue(out, value))
        return true;
    DecimalNumber number;
    if (letter == 'R' || (letter == 'G' && format.precision <= 0))
    {
        ShortestDigits(value, number);
        // The limit grows with the digit count, so a 17-digit whole number is still written in
        // full, while for a double 1E+15, with scale 16 and one digit, goes to an exponent.
        AppendGeneral(out, number, number.count > roundTripPrecision ? number.count : roundTripPrecision, format.letter);
        return true;
    }
    // Rounding must start from the exact expansion; starting from the shortest digits would round
    // twice. Widening a float to double loses nothing.
    ExactDigits(static_cast<double>(value), number);
    if (letter == 'G')
    {
        RoundDigits(number, format.precision);
        AppendGeneral(out, number, format.precision, format.letter);
        return true;
    }
    return AppendCommon(out, number, format);
}
} // namespace

void AppendAscii(dynamic_array<char16_t>& out, std::string_view text)
{
    // Goes through unsigned char so that a byte above 127 is not sign-extended where char is
    // signed.
    for (char c : text)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
}

bool FormatSignedInteger(int64_t value, int byteSize, std::u16string_view format, dynamic_array<char16_t>& out)
{
    // Negated as unsigned, because the lowest int64_t has no positive counterpart; this gives 2^63
    // for it without overflow.
    const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    // Cuts the sign-extended bits to the type's own width, so -1 as a 2-byte value prints FFFF in
    // X. Eight bytes are taken apart because shifting a 64-bit value by 64 is undefined.
    const uint64_t mask = byteSize >= 8 ? ~uint64_t(0) : (uint64_t(1) << (byteSize * 8)) - 1;
    return FormatInteger(magnitude, value < 0, static_cast<uint64_t>(value) & mask, format, out);
}

bool FormatUnsignedInteger(uint64_t value, std::u16string_view format, dynamic_array<char16_t>& out)
{
    return FormatInteger(value, false, value, format, out);
}

bool FormatDouble(double value, std::u16string_view format, dynamic_array<char16_t>& out)
{
    // Up to 15 digits before the point stay fixed point in the general form; FormatSingle uses 7.
    return FormatFloat(value, 15, format, out);
}

bool FormatSingle(float value, std::u16string_view format, dynamic_array<char16_t>& out)
{
    return FormatFloat(value, 7, format, out);
}
} // namespace managed
