/*
 * Turns printf-style arguments and plain numbers into engine strings. Format wraps VFormat, which
 * prints into a stack buffer and cuts what doesn't fit. Integers avoid printf: their digits are
 * written from the end of a small buffer towards its front, two at a time, and the string is built
 * from the range between the returned start and the end. The 64-bit writers hand over to the
 * 32-bit one as soon as the rest fits.
 */
#include "Runtime/Utilities/StringFormat.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "Runtime/Allocator/ByteSizeText.h"

core::string VFormat(const char* format, va_list args)
{
    char buffer[kFormatBufferSize];
    int written = vsnprintf(buffer, sizeof(buffer), format, args);
    if (written < 0)
        return core::string();
    // vsnprintf returns the length the full text would have had, so it can exceed the buffer. A
    // result of 10240 or more gives 10239 characters, the last byte being the terminator.
    size_t length = static_cast<size_t>(written) < sizeof(buffer) ? static_cast<size_t>(written) : sizeof(buffer) - 1;
    return core::string(buffer, length);
}

core::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    core::string result = VFormat(format, args);
    va_end(args);
    return result;
}

namespace
{
// "00" to "99", so that each division by 100 gives two digits.
constexpr auto kDecimalDigitPairs = []
{
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i)
    {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

// Needs pair below 100 and two free bytes before end. A 7 is written as "07", which is right for
// digits that have others in front.
inline char* WriteDigitPair(uint32_t pair, char* end)
{
    memcpy(end - 2, kDecimalDigitPairs.data() + 2 * pair, 2);
    return end - 2;
}

char* WriteDecimalDigits32(uint32_t value, char* p)
{
    // For 12345 this writes 45, then 23, and leaves 1 for the single-digit step. Zero skips the
    // loop and still gives "0".
    while (value >= 100)
    {
        const uint32_t pair = value % 100;
        value /= 100;
        p = WriteDigitPair(pair, p);
    }
    if (value >= 10)
        return WriteDigitPair(value, p);
    *--p = static_cast<char>('0' + value);
    return p;
}

core::string SignedDecimalString(int64_t value)
{
    // Twenty bytes are just enough for "-9223372036854775808"; no terminator is written, so the
    // length is passed on.
    char text[kMaxIntegerTextLength];
    char* const end = text + sizeof(text);
    const char* begin = WriteSignedDecimalBackwards(value, end);
    return core::string(begin, static_cast<size_t>(end - begin));
}

// The 32-bit forms stay in 32-bit arithmetic throughout.
core::string SignedDecimalString32(int32_t value)
{
    char text[kMaxIntegerTextLength];
    char* const end = text + sizeof(text);
    // Negating as unsigned avoids overflow for INT32_MIN, whose magnitude 2147483648 doesn't fit
    // an int32_t.
    const uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    char* begin = WriteDecimalDigits32(magnitude, end);
    if (value < 0)
        *--begin = '-';
    return core::string(begin, static_cast<size_t>(end - begin));
}

core::string UnsignedDecimalString32(uint32_t value)
{
    char text[kMaxIntegerTextLength];
    char* const end = text + sizeof(text);
    const char* begin = WriteDecimalDigits32(value, end);
    return core::string(begin, static_cast<size_t>(end - begin));
}

core::string UnsignedDecimalString(uint64_t value)
{
    char text[kMaxIntegerTextLength];
    char* const end = text + sizeof(text);
    const char* begin = WriteDecimalBackwards(value, end);
    return core::string(begin, static_cast<size_t>(end - begin));
}
} // namespace

char* WriteDecimalBackwards(uint64_t value, char* end)
{
    // Pairs in 64-bit arithmetic only while the rest does not fit 32 bits.
    while (value > UINT32_MAX)
    {
        const uint32_t pair = static_cast<uint32_t>(value % 100);
        value /= 100;
        end = WriteDigitPair(pair, end);
    }
    // The rest is never zero after the loop, since dividing a value above UINT32_MAX by 100 leaves
    // at least 42949672. No stray leading zero can appear.
    return WriteDecimalDigits32(static_cast<uint32_t>(value), end);
}

char* WriteSignedDecimalBackwards(int64_t value, char* end)
{
    // Negated in unsigned arithmetic, so that INT64_MIN has a magnitude too.
    const uint64_t magnitude = value < 0 ? 0ull - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    char* begin = WriteDecimalBackwards(magnitude, end);
    if (value < 0)
        *--begin = '-';
    return begin;
}

core::string IntToString(int32_t value)
{
    return SignedDecimalString32(value);
}

core::string UnsignedToString(uint32_t value)
{
    return UnsignedDecimalString32(value);
}

core::string Int64ToString(int64_t value)
{
    return SignedDecimalString(value);
}

core::string UInt64ToString(uint64_t value)
{
    return UnsignedDecimalString(value);
}

core::string DoubleToString(double value)
{
    // "%f" prints six decimals: 1.5 becomes "1.500000" under a locale with a decimal point.
    return Format("%f", value);
}

core::string FormatByteSize(int64_t count)
{
    return core::string(FormatByteSizeText(count).text);
}
