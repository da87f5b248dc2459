#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/String.h"

namespace managed
{
// System.Char's character tests that managed callers use, on single 16-bit
// units. A unit of a surrogate pair is neither white space nor a letter.
class Chars
{
public:
    // 9 to 13, 32, 133, 160 and the Unicode space, line and paragraph
    // separators.
    static bool IsWhiteSpace(char16_t c);
    // The unit at `index` of the text; a null text raises
    // System.ArgumentNullException, an index outside the text
    // System.ArgumentOutOfRangeException.
    static bool IsWhiteSpace(const String* s, int32_t index);
    // The letters and decimal digits of the Latin, Greek, Cyrillic, Armenian,
    // Hebrew, Arabic, Devanagari, Thai, Georgian, Hangul, kana and CJK blocks
    // and of the full-width forms.
    static bool IsLetterOrDigit(char16_t c);
};
} // namespace managed
