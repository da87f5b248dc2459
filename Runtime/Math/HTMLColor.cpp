/*
 * Turns colour text into four bytes: a leading '#' selects hex parsing, and other text is searched
 * for in a fixed table of names. The ColorRGBA32 overload wraps the byte version and passes on its
 * result.
 */
#include "Runtime/Math/HTMLColor.h"

#include <cstring>

#include "Runtime/Math/Color.h"
#include "Runtime/Utilities/NumberParsing.h"
#include "Runtime/Utilities/Word.h"

namespace
{
struct NamedColor
{
    const char* name;
    uint8_t rgba[4];
};
} // namespace

// Cyan and aqua share their bytes, as do fuchsia and magenta; transparent is the one entry whose
// alpha is not 255.
static const NamedColor kNamedColors[] = {
    {"red", {255, 0, 0, 255}},           {"cyan", {0, 255, 255, 255}},    {"blue", {0, 0, 255, 255}},       {"darkblue", {0, 0, 160, 255}},
    {"lightblue", {173, 216, 230, 255}}, {"purple", {128, 0, 128, 255}},  {"yellow", {255, 255, 0, 255}},   {"lime", {0, 255, 0, 255}},
    {"fuchsia", {255, 0, 255, 255}},     {"white", {255, 255, 255, 255}}, {"silver", {192, 192, 192, 255}}, {"grey", {128, 128, 128, 255}},
    {"black", {0, 0, 0, 255}},           {"orange", {255, 165, 0, 255}},  {"brown", {165, 42, 42, 255}},    {"maroon", {128, 0, 0, 255}},
    {"green", {0, 128, 0, 255}},         {"olive", {128, 128, 0, 255}},   {"navy", {0, 0, 128, 255}},       {"teal", {0, 128, 128, 255}},
    {"aqua", {0, 255, 255, 255}},        {"magenta", {255, 0, 255, 255}}, {"transparent", {0, 0, 0, 0}},
};

static bool ParseHexColor(std::string_view digits, uint8_t rgba[4])
{
    // Counts the '#' the caller removed, so 3, 4, 6 or 8 digits pass and values cannot overflow.
    size_t length = digits.size() + 1;
    if (length != 4 && length != 5 && length != 7 && length != 9)
        return false;
    int values[8];
    // All digits are checked before a byte is written, so a bad one leaves the caller's white
    // intact.
    for (size_t i = 0; i < digits.size(); ++i)
    {
        values[i] = HexDigitValue(digits[i]);
        if (values[i] < 0)
            return false;
    }
    bool shortForm = length <= 5;
    size_t channels = shortForm ? digits.size() : digits.size() / 2;
    for (size_t c = 0; c < channels; ++c)
    {
        // Times 17 doubles a digit: 8 gives 136, the same as "88". Without alpha digits, rgba[3]
        // keeps its 255.
        int value = shortForm ? values[c] * 17 : values[2 * c] * 16 + values[2 * c + 1];
        rgba[c] = static_cast<uint8_t>(value);
    }
    return true;
}

bool ParseHTMLColor(std::string_view text, uint8_t rgba[4])
{
    rgba[0] = rgba[1] = rgba[2] = rgba[3] = 255;
    if (!text.empty() && text[0] == '#')
        return ParseHexColor(text.substr(1), rgba);
    for (const NamedColor& color : kNamedColors)
    {
        // The size test stops a longer text such as "redder" from matching "red" by its beginning.
        if (text.size() == strlen(color.name) && BeginsWithNoCase(text, color.name))
        {
            memcpy(rgba, color.rgba, 4);
            return true;
        }
    }
    return false;
}

bool ParseHTMLColor(std::string_view text, ColorRGBA32& color)
{
    uint8_t rgba[4];
    const bool parsed = ParseHTMLColor(text, rgba);
    color = ColorRGBA32(rgba[0], rgba[1], rgba[2], rgba[3]);
    return parsed;
}
