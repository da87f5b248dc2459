/*
 * Provides byte-based text helpers that do not depend on the locale. The case-insensitive
 * functions go through Fold, which touches only ASCII letters, so UTF-8 sequences pass unchanged.
 * Some functions take NUL-terminated text and stop at the terminator, while others take explicit
 * lengths and treat a NUL like any other byte. Functions that return a string build a new one; the
 * copying and slash-converting ones write into the caller's buffer.
 */
#include "Runtime/Utilities/Word.h"

#include <cstring>

// Works on unsigned bytes so that values from 0x80 up order after ASCII whether or not char is
// signed.
static inline unsigned char Fold(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

char ToLower(char c)
{
    return static_cast<char>(Fold(static_cast<unsigned char>(c)));
}

int StrICmp(const char* a, const char* b)
{
    const unsigned char* pa = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* pb = reinterpret_cast<const unsigned char*>(b);
    for (;; ++pa, ++pb)
    {
        int ca = Fold(*pa);
        int cb = Fold(*pb);
        // Equal bytes that are both NUL end the loop with 0. If only one text has ended, its NUL
        // differs from the other byte and the result is nonzero.
        if (ca != cb || ca == 0)
            return ca - cb;
    }
}

int StrNICmp(const char* text, const char* prefix, size_t length)
{
    const unsigned char* pa = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* pb = reinterpret_cast<const unsigned char*>(prefix);
    for (size_t i = 0; i < length; ++i)
    {
        int ca = Fold(pa[i]);
        int cb = Fold(pb[i]);
        // Stopping at a shared NUL keeps the loop inside both texts when length is larger than
        // they are.
        if (ca != cb || ca == 0)
            return ca - cb;
    }
    return 0;
}

// Compares exactly length bytes and does not stop at a NUL, so the callers check first that both
// sides have that many.
static bool EqualNoCase(const char* a, const char* b, size_t length)
{
    for (size_t i = 0; i < length; ++i)
    {
        if (Fold(static_cast<unsigned char>(a[i])) != Fold(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

bool StrBeginsWith(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && memcmp(text.data(), prefix.data(), prefix.size()) == 0;
}

bool BeginsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && EqualNoCase(text.data(), prefix.data(), prefix.size());
}

bool EndsWith(const char* text, size_t length, const char* suffix, size_t suffixLength)
{
    // The length check comes first because the pointer would otherwise move to before the start of
    // the text.
    return length >= suffixLength && EqualNoCase(text + length - suffixLength, suffix, suffixLength);
}

bool StrEndsWith(const char* text, size_t length, const char* suffix, size_t suffixLength)
{
    return length >= suffixLength && memcmp(text + length - suffixLength, suffix, suffixLength) == 0;
}

core::string ToLower(const core::string& text)
{
    core::string result(text);
    for (char& c : result)
        c = ToLower(c);
    return result;
}

core::string ConcatCStrings(const char* a, const char* b)
{
    // A null argument gets length 0 and adds nothing to the result.
    size_t lengthA = a ? strlen(a) : 0;
    size_t lengthB = b ? strlen(b) : 0;
    core::string result;
    result.EnsureCapacity(lengthA + lengthB);
    result.append(a, lengthA);
    result.append(b, lengthB);
    return result;
}

void CopyStringTruncated(char* destination, const char* source, size_t capacity, size_t length)
{
    // Has to come first: capacity - 1 would wrap around to a huge value for 0.
    if (capacity == 0)
        return;
    // One byte is kept for the NUL. Capacity 8 and length 10 copy 7 bytes; capacity 8 and length 3
    // copy 3.
    size_t count = length < capacity - 1 ? length : capacity - 1;
    if (count != 0)
        memcpy(destination, source, count);
    destination[count] = '\0';
}

void ConvertBackslashesToSlashes(char* text)
{
    for (; text && *text; ++text)
    {
        if (*text == '\\')
            *text = '/';
    }
}

void ConvertBackslashesToSlashes(core::string& text)
{
    // Text without a backslash returns before the loop that writes to it.
    if (text.find('\\') == core::string::npos)
        return;
    for (char& c : text)
    {
        if (c == '\\')
            c = '/';
    }
}

void SplitString(std::string_view text, char separator, dynamic_array<core::string>& out, bool firstOnly)
{
    size_t start = 0;
    // start may equal the size after a trailing separator; that last pass finds an empty piece and
    // ends the loop.
    while (start <= text.size())
    {
        size_t end = text.find(separator, start);
        // With firstOnly, a nonzero start means that one separator has already been passed, so the
        // rest is a single piece. For ".rest.more" the first pass drops the empty piece at 0 and
        // the second takes "rest.more" whole.
        if (end == std::string_view::npos || (firstOnly && start != 0))
            end = text.size();
        if (end > start)
            out.emplace_back(text.substr(start, end - start));
        // Skips the separator, or moves beyond the size after the last piece.
        start = end + 1;
    }
}

dynamic_array<core::string> SplitString(std::string_view text, char separator)
{
    dynamic_array<core::string> result;
    SplitString(text, separator, result, false);
    return result;
}

core::string TrimCharacters(std::string_view text, const char* set)
{
    std::string_view characters(set ? set : "");
    size_t first = text.find_first_not_of(characters);
    if (first == std::string_view::npos)
        return core::string();
    // Must find something, since at least one byte outside the set exists; first and last may be
    // the same byte.
    size_t last = text.find_last_not_of(characters);
    return core::string(text.substr(first, last - first + 1));
}

bool HasUrlScheme(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && ((text[i] >= 'a' && text[i] <= 'z') || (text[i] >= 'A' && text[i] <= 'Z')))
        ++i;
    // i is at most the size, so substr is in range. A text that ends too soon yields fewer than
    // three characters and compares unequal.
    return i > 0 && text.substr(i, 3) == "://";
}
