#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Conversions between UTF-8 and UTF-16, plain standard C++, so that the
// core's UTF-16 strings and the host's text fields convert alike. Ill-formed
// input never fails: each maximal ill-formed UTF-8 sequence, and each
// unpaired UTF-16 surrogate, becomes U+FFFD.
size_t ConvertUTF8toUTF16(std::string_view utf8, uint16_t* out);
// Number of UTF-16 units ConvertUTF8toUTF16 writes for the text.
size_t CountUTF16Units(std::string_view utf8);
// The code point that starts at units[i] (of count), i moved past its units.
uint32_t DecodeUTF16(const uint16_t* units, size_t count, size_t& i);
// Writes the code point's UTF-8 bytes (1 to 4) to out; answers their number.
size_t EncodeUTF8(uint32_t codePoint, char* out);

// Appends the UTF-8 form of the units to a string with append(const char*,
// size_t).
template <class String>
void AppendUTF16asUTF8(const uint16_t* units, size_t count, String& out)
{
    size_t i = 0;
    while (i < count)
    {
        char bytes[4];
        out.append(bytes, EncodeUTF8(DecodeUTF16(units, count, i), bytes));
    }
}
