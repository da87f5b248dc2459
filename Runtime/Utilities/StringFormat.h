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

core::string IntToString(int32_t value);
core::string UnsignedToString(uint32_t value);
core::string Int64ToString(int64_t value);
core::string UInt64ToString(uint64_t value);
core::string DoubleToString(double value);

// A byte count for messages, as FormatByteSizeText writes it.
core::string FormatByteSize(int64_t count);
