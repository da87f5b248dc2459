/*
 * Turns words of outside text into a double or a long, or into a phrase saying why not, and quotes
 * such words for messages. Both parsers check in the same order: NUL byte, empty or leading space,
 * unread tail, then range. The value is written only on success and the reason only on failure.
 */
#include "Host/iOS/HostNumbers.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace ios
{

namespace
{
constexpr size_t kQuotedWordBytes = 40;

// What strtod and strtol would read past: the text's own end, not the first
// NUL byte of it.
bool HoldsNul(const std::string& text)
{
    // Checked first so that "12" followed by a NUL gets its own reason; the tail check would
    // merely call it no number.
    return text.find('\0') != std::string::npos;
}
} // namespace

bool ParseWholeNumber(const std::string& text, double* value, std::string* why)
{
    if (HoldsNul(text))
    {
        *why = "holds a NUL byte";
        return false;
    }
    // strtod skips leading white space itself, and for an empty text its end equals the text's
    // end, so the tail check would accept both.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])))
    {
        *why = "is not a number";
        return false;
    }
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success; a leftover ERANGE would
    // refuse a good number.
    errno = 0;
    const double number = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size())
    {
        *why = "is not a number";
        return false;
    }
    if (std::isnan(number))
    {
        *why = "is not a finite number";
        return false;
    }
    // "1e999" overflows to infinity with ERANGE, while a literal "inf" leaves errno at 0.
    if (std::isinf(number))
    {
        *why = errno == ERANGE ? "is too large to represent" : "is not a finite number";
        return false;
    }
    if (errno == ERANGE)
    {
        *why = "is too small to represent";
        return false;
    }
    *value = number;
    return true;
}

bool ParseWholeInteger(const std::string& text, long* value, std::string* why)
{
    if (HoldsNul(text))
    {
        *why = "holds a NUL byte";
        return false;
    }
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])))
    {
        *why = "is not a whole number";
        return false;
    }
    char* end = nullptr;
    errno = 0;
    const long number = std::strtol(text.c_str(), &end, 10);
    if (end != text.c_str() + text.size())
    {
        *why = "is not a whole number";
        return false;
    }
    if (errno == ERANGE)
    {
        *why = "is out of range";
        return false;
    }
    *value = number;
    return true;
}

std::string QuotedWord(const std::string& text)
{
    std::string quoted = "\"";
    for (size_t i = 0; i < text.size() && i < kQuotedWordBytes; ++i)
    {
        // Unsigned, so bytes from 0x80 up (UTF-8 text) are not negative and do not pass for
        // control bytes.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\0')
            quoted += "\\0";
        else if (c < 0x20 || c == 0x7f)
        {
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\x%02x", c);
            quoted += escaped;
        }
        else
            quoted.push_back(static_cast<char>(c));
    }
    if (text.size() > kQuotedWordBytes)
        quoted += "...";
    return quoted + "\"";
}

} // namespace ios
