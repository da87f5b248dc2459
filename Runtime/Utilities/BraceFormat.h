#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "Runtime/Utilities/CoreString.h"

// Formatting from a pattern with placeholders in braces: "{index}" or
// "{name}", each optionally followed by ",alignment" and ":specifier", as in
// "{0}.{1} {2}" or "{0,-5:X8}". "{{" and "}}" stand for single braces; a
// placeholder that names no argument is copied as it is.

union BraceFormatValue
{
    const char* text;
    int32_t int32;
};

// Appends the value's text under the format specifier (which may be empty).
typedef void (*BraceFormatter)(core::string& out, std::string_view specifier, const BraceFormatValue& value);

struct BraceFormatArgument
{
    BraceFormatter formatter;
    BraceFormatValue value;
    const char* name; // null: reachable by index only
};

struct BraceFormatArgumentList
{
    const BraceFormatArgument* arguments;
    int32_t count;
};

// C text: appended as it is; the format specifier is ignored.
void FormatTextArgument(core::string& out, std::string_view specifier, const BraceFormatValue& value);
// int32 under a specifier letter: D (zero-padded digits), F (fixed), X (hex bytes),
// E (scientific), anything else general; the digits after the letter give the
// precision and the letter's case the output's.
void FormatInt32Argument(core::string& out, std::string_view specifier, const BraceFormatValue& value);

inline BraceFormatArgument MakeBraceFormatArgument(const char* text)
{
    BraceFormatArgument argument{FormatTextArgument, {}, nullptr};
    argument.value.text = text ? text : "";
    return argument;
}
inline BraceFormatArgument MakeBraceFormatArgument(const core::string& text)
{
    return MakeBraceFormatArgument(text.c_str());
}
inline BraceFormatArgument MakeBraceFormatArgument(int32_t number)
{
    BraceFormatArgument argument{FormatInt32Argument, {}, nullptr};
    argument.value.int32 = number;
    return argument;
}
inline BraceFormatArgument MakeBraceFormatArgument(const BraceFormatArgument& argument)
{
    return argument;
}
template <class T> BraceFormatArgument NamedBraceFormatArgument(const char* name, const T& value)
{
    BraceFormatArgument argument = MakeBraceFormatArgument(value);
    argument.name = name;
    return argument;
}

// The result is a temporary text (label "TempAlloc").
core::string BraceFormat(std::string_view pattern, const BraceFormatArgumentList& arguments);
// Appends to `out`, whose capacity is first raised to hold at least the pattern.
void BraceFormatAppend(core::string& out, std::string_view pattern, const BraceFormatArgumentList& arguments);

template <class... Args> core::string BraceFormat(std::string_view pattern, const Args&... args)
{
    const std::array<BraceFormatArgument, sizeof...(Args)> list = {MakeBraceFormatArgument(args)...};
    return BraceFormat(pattern, BraceFormatArgumentList{list.data(), static_cast<int32_t>(list.size())});
}

// "{0}", "{1}", ... replaced by the given texts in order.
template <class... Texts> core::string FormatPlaceholders(std::string_view pattern, const Texts&... texts)
{
    return BraceFormat(pattern, texts...);
}
