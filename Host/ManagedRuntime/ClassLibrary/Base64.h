#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Runtime/Utilities/dynamic_array.h"

namespace managed
{
// Base64 as the class library's Convert writes and reads it: the standard
// alphabet, '=' padding, no line breaks.

// Number of characters the encoding of `byteCount` bytes takes; -1 when the
// text would not fit a managed string.
int64_t Base64EncodedLength(size_t byteCount);
// Writes Base64EncodedLength(byteCount) characters to `out`.
void EncodeBase64(const uint8_t* bytes, size_t byteCount, char16_t* out);

// Reads Base64 text. Spaces, tabs, carriage returns and line feeds are skipped
// anywhere; the remaining characters must come in groups of four, with at most
// two '=' at the very end. Answers false (and leaves `out` empty) otherwise.
bool DecodeBase64(std::u16string_view text, dynamic_array<uint8_t>& out);
} // namespace managed
