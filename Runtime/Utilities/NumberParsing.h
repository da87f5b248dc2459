#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Decimal integers from text: leading blanks (tab, line feed, vertical tab,
// form feed, carriage return, space) skipped, one optional '+' or '-', then
// digits up to the first other byte. The value wraps in its width; no digits
// gives 0.
int32_t StringToInt(std::string_view text);
int64_t StringToInt64(std::string_view text);
// As above; a '-' sign gives 0.
uint32_t StringToUInt32(std::string_view text);
uint64_t StringToUInt64(std::string_view text);

// Optional sign, digits, optional '.' and fraction digits, accumulated in
// double and rounded to float; no blanks, no exponent. 0 without digits.
// `length`, when given, receives the number of bytes read (0 without digits).
float ParseDecimalNumber(const char* text, size_t* length = nullptr);
// The same; `end`, when given, receives the first byte not read (the text
// itself without digits). Callers that want neither pass one argument: a
// literal nullptr would fit both forms.
float ParseDecimalNumber(const char* text, const char** end);

// The value of one hexadecimal digit (either case), or -1.
int HexDigitValue(char c);

// Reads 2 * count hexadecimal digits (either case, high digit first) into
// count bytes. False, with `out` untouched, when the text is shorter or holds
// another character there.
bool HexStringToBytes(std::string_view text, size_t count, uint8_t* out);
