/*
 * Turns text into integers, floats and bytes, with no exceptions for malformed input. The four
 * integer readers share one 64-bit magnitude loop and differ just in how they narrow the result
 * and apply the sign. The decimal reader takes null-terminated text and reports how far it got;
 * the hexadecimal reader checks its input before it writes.
 */
#include "Runtime/Utilities/NumberParsing.h"

static bool IsBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

static bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Magnitude of the decimal text, wrapping in 64 bits; `negative` tells the sign.
static uint64_t ParseMagnitude(std::string_view text, bool& negative)
{
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
    {
        negative = text[i] == '-';
        ++i;
    }
    uint64_t value = 0;
    // Unsigned arithmetic makes overflow wrap instead of being undefined, and wrapping at 64 bits
    // leaves the low 32 bits right for the 32-bit callers.
    for (; i < text.size() && IsDigit(text[i]); ++i)
        value = value * 10 + static_cast<uint64_t>(text[i] - '0');
    return value;
}

int32_t StringToInt(std::string_view text)
{
    bool negative;
    uint32_t value = static_cast<uint32_t>(ParseMagnitude(text, negative));
    // Negating as unsigned also covers the lowest value: "-2147483648" has magnitude 0x80000000,
    // and 0u minus that gives the same bits, which cast to INT32_MIN.
    return static_cast<int32_t>(negative ? 0u - value : value);
}

int64_t StringToInt64(std::string_view text)
{
    bool negative;
    uint64_t value = ParseMagnitude(text, negative);
    return static_cast<int64_t>(negative ? 0u - value : value);
}

uint32_t StringToUInt32(std::string_view text)
{
    bool negative;
    uint32_t value = static_cast<uint32_t>(ParseMagnitude(text, negative));
    return negative ? 0 : value;
}

uint64_t StringToUInt64(std::string_view text)
{
    bool negative;
    uint64_t value = ParseMagnitude(text, negative);
    return negative ? 0 : value;
}

float ParseDecimalNumber(const char* text, size_t* length)
{
    if (length)
        *length = 0;
    if (!text)
        return 0.0f;
    const char* p = text;
    bool negative = false;
    if (*p == '+' || *p == '-')
    {
        negative = *p == '-';
        ++p;
    }
    bool hasDigits = false;
    double value = 0.0;
    for (; IsDigit(*p); ++p)
    {
        value = value * 10.0 + (*p - '0');
        hasDigits = true;
    }
    if (*p == '.')
    {
        const char* fraction = p + 1;
        double scale = 0.1;
        for (; IsDigit(*fraction); ++fraction)
        {
            value += (*fraction - '0') * scale;
            scale *= 0.1;
            hasDigits = true;
        }
        // The '.' counts as read once a digit stands on either side of it: "5." and ".5" both have
        // length 2, while a lone "." goes on to the no-digits return.
        if (hasDigits)
            p = fraction;
    }
    if (!hasDigits)
        return 0.0f;
    if (length)
        *length = static_cast<size_t>(p - text);
    return static_cast<float>(negative ? -value : value);
}

float ParseDecimalNumber(const char* text, const char** end)
{
    size_t length = 0;
    // The size_t pointer selects the other overload, so this does not call itself.
    const float value = ParseDecimalNumber(text, &length);
    if (end)
        *end = text ? text + length : nullptr;
    return value;
}

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool HexStringToBytes(std::string_view text, size_t count, uint8_t* out)
{
    // Dividing the size avoids the overflow that count * 2 could have. Text beyond the needed
    // digits is ignored.
    if (text.size() / 2 < count)
        return false;
    // A full checking pass comes before the first write, which keeps `out` untouched on failure.
    for (size_t i = 0; i < count * 2; ++i)
    {
        if (HexDigitValue(text[i]) < 0)
            return false;
    }
    for (size_t i = 0; i < count; ++i)
        out[i] = static_cast<uint8_t>(HexDigitValue(text[2 * i]) << 4 | HexDigitValue(text[2 * i + 1]));
    return true;
}
