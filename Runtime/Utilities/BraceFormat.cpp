/*
 * Expands brace patterns into text in a single pass from left to right. BraceFormatAppend copies
 * literal text, collapses doubled braces and collects the inside of each placeholder;
 * FormatPlaceholder splits that into selector, alignment and specifier, finds the argument and
 * calls its formatter, which appends to the string it is given. Nothing is reported as an error: a
 * placeholder that cannot be resolved or is never closed stays in the output as written. No state
 * is kept between calls.
 */
#include "Runtime/Utilities/BraceFormat.h"

#include "Runtime/Utilities/StringFormat.h"

// Precision and alignment come from code, not data; the caps keep a mistyped
// pattern from asking for a giant text.
static constexpr uint32_t kMaxPrecision = 99;
static constexpr uint32_t kMaxAlignment = 1024;

static bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Leading decimal digits of the text, saturated at `limit`; false when there
// are none.
static bool ParseLeadingNumber(std::string_view text, uint32_t limit, uint32_t& value, size_t& used)
{
    value = 0;
    used = 0;
    while (used < text.size() && IsDigit(text[used]))
    {
        uint32_t digit = static_cast<uint32_t>(text[used] - '0');
        // The test comes before the multiplication, so the sum can neither wrap nor pass the
        // limit. With limit 99, 9 followed by 9 gives 99, while 10 followed by 0 exceeds (99 - 0)
        // / 10 = 9 and saturates. Further digits are still consumed, so `used` covers the whole
        // run.
        value = value > (limit - digit) / 10 ? limit : value * 10 + digit;
        ++used;
    }
    return used != 0;
}

// minDigits only pads and never cuts: 7 with 3 gives 007, 1234 with 3 stays 1234.
static void AppendDecimal(core::string& out, uint32_t value, uint32_t minDigits)
{
    char text[kMaxIntegerTextLength];
    char* const end = text + sizeof(text);
    const char* begin = WriteDecimalBackwards(value, end);
    const size_t count = static_cast<size_t>(end - begin);
    if (minDigits > count)
        out.append(minDigits - count, '0');
    out.append(begin, count);
}

// Two digits per byte, from the lowest byte up to the highest non-zero one.
static void AppendHexBytes(core::string& out, uint32_t value, uint32_t minDigits, bool upper)
{
    const char* hex = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char digits[8];
    size_t count = 0;
    do
    {
        // The low half of each byte is stored first because the buffer is read backwards below: 10
        // is stored as A, 0 and comes out as 0A. Four bytes fill the eight places exactly, and
        // zero still yields 00.
        digits[count++] = hex[value & 0xF];
        digits[count++] = hex[(value >> 4) & 0xF];
        value >>= 8;
    } while (value != 0);
    if (minDigits > count)
        out.append(minDigits - count, '0');
    while (count != 0)
        out.push_back(digits[--count]);
}

// Works on the decimal digits rather than on floating point, so the result is exact up to the
// rounding. The value is a whole number, so the exponent is never negative and the plus sign can
// be fixed.
static void AppendScientific(core::string& out, uint32_t value, uint32_t fractionDigits, uint32_t exponentWidth, char letter)
{
    char digits[11];
    size_t count = 0;
    do
    {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    // Most significant digit first.
    for (size_t i = 0; i < count / 2; ++i)
    {
        char t = digits[i];
        digits[i] = digits[count - 1 - i];
        digits[count - 1 - i] = t;
    }
    uint32_t exponent = static_cast<uint32_t>(count - 1);
    size_t kept = count;
    if (count > fractionDigits + 1)
    {
        kept = fractionDigits + 1;
        // Only the first dropped digit decides, and 5 rounds up. The carry runs left through the
        // nines: 1996 with two fraction digits keeps 199, drops the 6, turns both nines to 0 and
        // raises the 1, giving 2.00 with exponent 3.
        if (digits[kept] >= '5')
        {
            size_t i = kept;
            while (i > 0 && digits[i - 1] == '9')
                digits[--i] = '0';
            if (i > 0)
            {
                ++digits[i - 1];
            }
            else
            {
                // Every kept digit was a 9: 9.99 rounds to 1.00 one power up.
                digits[0] = '1';
                ++exponent;
            }
        }
    }
    out.push_back(digits[0]);
    if (fractionDigits > 0)
    {
        out.push_back('.');
        out.append(digits + 1, kept - 1);
        // A value with fewer digits than asked for is filled up with zeros: 5 with six fraction
        // digits becomes 5.000000.
        out.append(fractionDigits - (kept - 1), '0');
    }
    out.push_back(letter);
    out.push_back('+');
    AppendDecimal(out, exponent, exponentWidth);
}

void FormatTextArgument(core::string& out, std::string_view, const BraceFormatValue& value)
{
    out.append(value.text);
}

void FormatInt32Argument(core::string& out, std::string_view specifier, const BraceFormatValue& value)
{
    int32_t number = value.int32;
    // Negating in unsigned arithmetic keeps the lowest int32 valid: its magnitude 2147483648 does
    // not fit in an int32. The forms below see only the magnitude, so -5 under D3 gives -005.
    uint32_t magnitude = number < 0 ? 0u - static_cast<uint32_t>(number) : static_cast<uint32_t>(number);
    if (number < 0)
        out.push_back('-');

    char form = specifier.empty() ? '\0' : specifier[0];
    uint32_t precision = 0;
    size_t used = 0;
    // The emptiness test must come first, since substr(1) throws on an empty view. Characters
    // after the digits are ignored, and without digits the precision stays 0, which E and the
    // general form replace with their own defaults.
    bool hasPrecision = !specifier.empty() && ParseLeadingNumber(specifier.substr(1), kMaxPrecision, precision, used);

    switch (form)
    {
    case 'D':
    case 'd':
        AppendDecimal(out, magnitude, precision);
        return;
    case 'F':
    case 'f':
        AppendDecimal(out, magnitude, 0);
        if (precision > 0)
        {
            out.push_back('.');
            out.append(precision, '0');
        }
        return;
    case 'X':
    case 'x':
        AppendHexBytes(out, magnitude, precision, form == 'X');
        return;
    case 'E':
    case 'e':
        AppendScientific(out, magnitude, hasPrecision ? precision : 6, 3, form);
        return;
    default:
    {
        if (!hasPrecision)
            precision = 10;
        // The limit is ten to the power of the precision. The loop stops once it exceeds any
        // uint32, which also keeps a precision of 99 from overflowing the 64 bits. The default of
        // 10 gives 10000000000, so without a precision the number is written in plain decimal.
        uint64_t limit = 1;
        for (uint32_t i = 0; i < precision && limit <= UINT32_MAX; ++i)
            limit *= 10;
        if (magnitude > limit)
            AppendScientific(out, magnitude, precision, 2, form == 'G' ? 'E' : 'e');
        else
            AppendDecimal(out, magnitude, 0);
        return;
    }
    }
}

// An alignment that is not a decimal integer is ignored.
static int32_t ParseAlignment(std::string_view text)
{
    bool negative = !text.empty() && text[0] == '-';
    if (negative)
        text.remove_prefix(1);
    uint32_t value = 0;
    size_t used = 0;
    // The whole text must be digits after the optional minus, so "5x", "+5" and " 5" all give 0,
    // meaning no padding.
    if (!ParseLeadingNumber(text, kMaxAlignment, value, used) || used != text.size())
        return 0;
    return negative ? -static_cast<int32_t>(value) : static_cast<int32_t>(value);
}

static const BraceFormatArgument* FindArgument(std::string_view selector, const BraceFormatArgumentList& arguments)
{
    // A leading digit commits the selector to being an index; "1a" fails here and is not tried as
    // a name. An index too large for uint32 saturates and so still fails the range check.
    if (!selector.empty() && IsDigit(selector[0]))
    {
        uint32_t index = 0;
        size_t used = 0;
        ParseLeadingNumber(selector, UINT32_MAX, index, used);
        if (used != selector.size() || arguments.count <= 0 || index >= static_cast<uint32_t>(arguments.count))
            return nullptr;
        return &arguments.arguments[index];
    }
    // Names must match in full and in case; of equal names the first in the list wins.
    for (int32_t i = 0; i < arguments.count; ++i)
    {
        const char* name = arguments.arguments[i].name;
        if (name && selector == name)
            return &arguments.arguments[i];
    }
    return nullptr;
}

// Splits at the first ',' and the first ':' after it; false when the
// selector names no argument.
static bool FormatPlaceholder(core::string& out, std::string_view placeholder, const BraceFormatArgumentList& arguments)
{
    size_t comma = placeholder.find(',');
    // For "0,-5:X8" the comma is at 1 and the colon at 4, which gives selector "0", alignment -5
    // and specifier "X8". With neither separator selectorEnd is npos and the selector is the whole
    // placeholder.
    size_t colon = placeholder.find(':', comma == std::string_view::npos ? 0 : comma + 1);
    size_t selectorEnd = comma != std::string_view::npos ? comma : colon;
    std::string_view selector = placeholder.substr(0, selectorEnd);
    const BraceFormatArgument* argument = FindArgument(selector, arguments);
    if (!argument)
        return false;

    int32_t alignment = 0;
    if (comma != std::string_view::npos)
    {
        size_t end = colon != std::string_view::npos ? colon : placeholder.size();
        alignment = ParseAlignment(placeholder.substr(comma + 1, end - comma - 1));
    }
    std::string_view specifier = colon != std::string_view::npos ? placeholder.substr(colon + 1) : std::string_view();

    if (alignment == 0)
    {
        argument->formatter(out, specifier, argument->value);
        return true;
    }
    // Padding depends on the finished length, so the text is built apart first. A positive
    // alignment pads on the left, a negative one on the right, and text already as wide as asked
    // is never cut.
    core::string text(kMemTempAlloc);
    argument->formatter(text, specifier, argument->value);
    size_t width = static_cast<size_t>(alignment < 0 ? -alignment : alignment);
    size_t padding = text.size() < width ? width - text.size() : 0;
    if (alignment > 0)
        out.append(padding, ' ');
    out.append(text.data(), text.size());
    if (alignment < 0)
        out.append(padding, ' ');
    return true;
}

void BraceFormatAppend(core::string& out, std::string_view pattern, const BraceFormatArgumentList& arguments)
{
    out.EnsureCapacity(out.size() + pattern.size());
    const size_t n = pattern.size();
    size_t i = 0;
    while (i < n)
    {
        size_t brace = pattern.find_first_of("{}", i);
        if (brace == std::string_view::npos)
        {
            out.append(pattern.data() + i, n - i);
            return;
        }
        out.append(pattern.data() + i, brace - i);
        bool doubled = brace + 1 < n && pattern[brace + 1] == pattern[brace];
        if (pattern[brace] == '}' || doubled)
        {
            // "{{", "}}" and a lone '}' each give one brace.
            out.push_back(pattern[brace]);
            i = brace + (doubled ? 2 : 1);
            continue;
        }

        core::string placeholder(kMemTempAlloc);
        size_t close = std::string_view::npos;
        for (size_t k = brace + 1; k < n;)
        {
            char c = pattern[k];
            // Inside a placeholder a doubled brace stands for one character of its text and does
            // not close it, so "{0:a}}b}" passes the specifier "a}b".
            bool pair = k + 1 < n && pattern[k + 1] == c && (c == '{' || c == '}');
            if (c == '}' && !pair)
            {
                close = k;
                break;
            }
            placeholder.push_back(c);
            k += pair ? 2 : 1;
        }
        if (close == std::string_view::npos)
        {
            out.append(pattern.data() + brace, n - brace);
            return;
        }
        // A failed lookup returns before anything is appended, so the placeholder can be copied
        // here from the pattern itself, with its braces and any doubled ones intact.
        if (!FormatPlaceholder(out, placeholder, arguments))
            out.append(pattern.data() + brace, close + 1 - brace);
        i = close + 1;
    }
}

core::string BraceFormat(std::string_view pattern, const BraceFormatArgumentList& arguments)
{
    core::string result(kMemTempAlloc);
    BraceFormatAppend(result, pattern, arguments);
    return result;
}
