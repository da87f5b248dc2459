#pragma once

#include <cstdint>
#include <string_view>

#include "Runtime/Utilities/dynamic_array.h"

namespace managed
{
// Number texts of the class library in the invariant culture ('.' decimal
// separator, ',' group separator, "NaN", "Infinity", "-Infinity"), whatever the
// process locale. A format is a standard format letter with an optional
// precision of up to two digits: D, X (integers only), F, N, E, G, P, and R
// (floating point only); letter case picks the case of 'E' and of hex digits.
// An empty format is "G". Each call appends to `out` and answers false, writing
// nothing, for a format it does not know.
//
// Integers: `byteSize` is the width of the managed type, used by X for negative
// values (two's complement at that width).
bool FormatSignedInteger(int64_t value, int byteSize, std::u16string_view format, dynamic_array<char16_t>& out);
bool FormatUnsignedInteger(uint64_t value, std::u16string_view format, dynamic_array<char16_t>& out);

// Floating point: "G" without precision and "R" give the shortest text that
// reads back as the same value; other formats round the exact binary value,
// halves away from zero.
bool FormatDouble(double value, std::u16string_view format, dynamic_array<char16_t>& out);
bool FormatSingle(float value, std::u16string_view format, dynamic_array<char16_t>& out);

void AppendAscii(dynamic_array<char16_t>& out, std::string_view text);
} // namespace managed
