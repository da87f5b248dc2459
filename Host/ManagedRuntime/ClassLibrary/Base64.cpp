#include "Host/ManagedRuntime/ClassLibrary/Base64.h"

namespace managed
{
static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
static constexpr int64_t kMaxBase64TextLength = 0x7FFFFFFF;

int64_t Base64EncodedLength(size_t byteCount)
{
    const uint64_t groups = byteCount / 3 + (byteCount % 3 != 0 ? 1 : 0);
    if (groups > static_cast<uint64_t>(kMaxBase64TextLength) / 4)
        return -1;
    return static_cast<int64_t>(groups * 4);
}

void EncodeBase64(const uint8_t* bytes, size_t byteCount, char16_t* out)
{
    size_t i = 0;
    for (; i + 3 <= byteCount; i += 3)
    {
        const uint32_t group = (uint32_t(bytes[i]) << 16) | (uint32_t(bytes[i + 1]) << 8) | bytes[i + 2];
        *out++ = kAlphabet[(group >> 18) & 63];
        *out++ = kAlphabet[(group >> 12) & 63];
        *out++ = kAlphabet[(group >> 6) & 63];
        *out++ = kAlphabet[group & 63];
    }
    const size_t rest = byteCount - i;
    if (rest == 0)
        return;
    const uint32_t group = (uint32_t(bytes[i]) << 16) | (rest == 2 ? uint32_t(bytes[i + 1]) << 8 : 0);
    *out++ = kAlphabet[(group >> 18) & 63];
    *out++ = kAlphabet[(group >> 12) & 63];
    *out++ = rest == 2 ? kAlphabet[(group >> 6) & 63] : u'=';
    *out++ = u'=';
}

static int DigitValue(char16_t c)
{
    if (c >= u'A' && c <= u'Z')
        return c - u'A';
    if (c >= u'a' && c <= u'z')
        return c - u'a' + 26;
    if (c >= u'0' && c <= u'9')
        return c - u'0' + 52;
    if (c == u'+')
        return 62;
    if (c == u'/')
        return 63;
    return -1;
}

static bool IsSkipped(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

bool DecodeBase64(std::u16string_view text, dynamic_array<uint8_t>& out)
{
    out.clear();
    size_t significant = 0;
    size_t padding = 0;
    for (char16_t c : text)
    {
        if (IsSkipped(c))
            continue;
        ++significant;
        if (c == u'=')
        {
            if (++padding > 2)
                return false;
        }
        else if (padding != 0 || DigitValue(c) < 0)
            return false; // a digit after padding, or not a digit at all
    }
    if (significant % 4 != 0)
        return false;

    out.reserve(significant / 4 * 3 - padding);
    uint32_t group = 0;
    int digits = 0;
    for (char16_t c : text)
    {
        if (IsSkipped(c) || c == u'=')
            continue;
        group = (group << 6) | static_cast<uint32_t>(DigitValue(c));
        if (++digits == 4)
        {
            out.push_back(static_cast<uint8_t>(group >> 16));
            out.push_back(static_cast<uint8_t>(group >> 8));
            out.push_back(static_cast<uint8_t>(group));
            group = 0;
            digits = 0;
        }
    }
    // The last group lost `padding` digits: 3 digits carry 2 bytes, 2 digits 1.
    if (digits == 3)
    {
        out.push_back(static_cast<uint8_t>(group >> 10));
        out.push_back(static_cast<uint8_t>(group >> 2));
    }
    else if (digits == 2)
        out.push_back(static_cast<uint8_t>(group >> 4));
    return true;
}
} // namespace managed
