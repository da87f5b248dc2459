#pragma once

#include <cstdarg>
#include <cstdint>

#include "Runtime/Utilities/CoreString.h"

// printf-style formatting into a new engine string (label "String"). The text
// goes through a kFormatBufferSize-byte buffer: output longer than
// kFormatBufferSize - 1 bytes is cut there. "%d" takes a 32-bit int.
constexpr size_t kFormatBufferSize = 10240;

core::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
core::string VFormat(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

// Decimal texts of integers, the same as "%i", "%u", "%lli" and "%llu" print,
// written without printf.
core::string IntToString(int32_t value);
core::string UnsignedToString(uint32_t value);
core::string Int64ToString(int64_t value);
core::string UInt64ToString(uint64_t value);
core::string DoubleToString(double value);

// Room for the decimal text of any 64-bit integer, its sign included.
constexpr size_t kMaxIntegerTextLength = 20;
// Write the decimal text of the value so that it ends just before `end`
// (no NUL), a '-' first when negative; answer where the text begins.
char* WriteDecimalBackwards(uint64_t value, char* end);
char* WriteSignedDecimalBackwards(int64_t value, char* end);

// A byte count for messages, as FormatByteSizeText writes it.
core::string FormatByteSize(int64_t count);
