/*
 * Expands a composite pattern in one pass from left to right. CopyLiteral copies text up to an
 * opening brace, the loop in AppendComposite then parses the item, and the caller's callback
 * writes the argument's text. The position `pos` is passed by reference through the helpers, so
 * each one continues where the last one stopped. An item with a width is written to a scratch
 * buffer first, because its padding depends on the length of the text.
 */
#include "Host/ManagedRuntime/ClassLibrary/CompositeFormat.h"

namespace managed
{
static constexpr int32_t kItemNumberLimit = 1000000;

static bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

static void SkipSpaces(std::u16string_view pattern, size_t& pos)
{
    while (pos < pattern.size() && pattern[pos] == u' ')
        ++pos;
}

// Fails when no digit stands at `pos` or when the value reaches the limit. Testing after each
// digit keeps `value` at 999,999 or less before the next multiplication, so a long run of digits
// cannot overflow.
static bool ReadNumber(std::u16string_view pattern, size_t& pos, int32_t& value)
{
    if (pos == pattern.size() || !IsDigit(pattern[pos]))
        return false;
    value = 0;
    while (pos < pattern.size() && IsDigit(pattern[pos]))
    {
        value = value * 10 + (pattern[pos++] - u'0');
        if (value >= kItemNumberLimit)
            return false;
    }
    return true;
}

// Copies literal text up to the next item; answers false on a lone '}'.
static bool CopyLiteral(std::u16string_view pattern, size_t& pos, dynamic_array<char16_t>& out)
{
    while (pos < pattern.size())
    {
        const char16_t c = pattern[pos];
        if (c == u'{' || c == u'}')
        {
            // A doubled brace becomes one literal brace: "a{{b" gives "a{b". A single '{' ends the
            // literal with `pos` still on it. A '{' at the very end also counts as an item start
            // and then fails in ReadNumber.
            if (pos + 1 == pattern.size() || pattern[pos + 1] != c)
                return c == u'{';
            pos += 2;
        }
        else
            ++pos;
        out.push_back(c);
    }
    return true;
}

static void AppendPadding(dynamic_array<char16_t>& out, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        out.push_back(u' ');
}

CompositeFormatResult AppendComposite(std::u16string_view pattern, int32_t argumentCount, FormatArgumentFunction formatArgument,
                                      void* userData, dynamic_array<char16_t>& out)
{
    size_t pos = 0;
    dynamic_array<char16_t> item(out.get_memory_label());
    for (;;)
    {
        if (!CopyLiteral(pattern, pos, out))
            return CompositeFormatResult::kBadFormat;
        if (pos == pattern.size())
            return CompositeFormatResult::kOk;
        ++pos; // '{'

        int32_t index = 0;
        if (!ReadNumber(pattern, pos, index))
            return CompositeFormatResult::kBadFormat;
        SkipSpaces(pattern, pos);
        int32_t width = 0;
        bool leftAligned = false;
        if (pos < pattern.size() && pattern[pos] == u',')
        {
            ++pos;
            SkipSpaces(pattern, pos);
            if (pos < pattern.size() && pattern[pos] == u'-')
            {
                leftAligned = true;
                ++pos;
            }
            if (!ReadNumber(pattern, pos, width))
                return CompositeFormatResult::kBadFormat;
            SkipSpaces(pattern, pos);
        }
        std::u16string_view format;
        if (pos < pattern.size() && pattern[pos] == u':')
        {
            const size_t start = ++pos;
            while (pos < pattern.size() && pattern[pos] != u'}')
            {
                if (pattern[pos] == u'{')
                    return CompositeFormatResult::kBadFormat;
                ++pos;
            }
            format = pattern.substr(start, pos - start);
        }
        if (pos == pattern.size() || pattern[pos] != u'}')
            return CompositeFormatResult::kBadFormat;
        ++pos;
        // Tested only after the whole item has parsed, so a malformed item wins over a bad index:
        // with one argument "{5" is kBadFormat and "{5}" is kIndexOutOfRange.
        if (index >= argumentCount)
            return CompositeFormatResult::kIndexOutOfRange;

        if (width == 0)
        {
            if (!formatArgument(userData, index, format, out))
                return CompositeFormatResult::kBadFormat;
            continue;
        }
        item.clear();
        if (!formatArgument(userData, index, format, item))
            return CompositeFormatResult::kBadFormat;
        // Negative when the text is wider than the item; AppendPadding then adds nothing and the
        // text is never cut. For "abc", "{0,5}" puts two spaces before it and "{0,-5}" two after
        // it.
        const int32_t padding = width - static_cast<int32_t>(item.size());
        if (!leftAligned)
            AppendPadding(out, padding);
        out.insert(out.end(), item.begin(), item.end());
        if (leftAligned)
            AppendPadding(out, padding);
    }
}
} // namespace managed
