#pragma once

#include <cstddef>
#include <string_view>

#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

// Text comparison, case and copying helpers. "Case-insensitive" means ASCII
// letters only: 'A'..'Z' fold to 'a'..'z', every other byte stays as it is.

// Difference of the first differing bytes after folding; 0 when equal.
int StrICmp(const char* a, const char* b);
// As StrICmp over at most `length` bytes; stops at the end of `text`.
int StrNICmp(const char* text, const char* prefix, size_t length);
bool StrBeginsWith(std::string_view text, std::string_view prefix);
bool BeginsWithNoCase(std::string_view text, std::string_view prefix);
// Suffix test ignoring ASCII case.
bool EndsWith(const char* text, size_t length, const char* suffix, size_t suffixLength);
// Byte-wise suffix test.
bool StrEndsWith(const char* text, size_t length, const char* suffix, size_t suffixLength);

char ToLower(char c);
// A copy (same label) with the ASCII letters lowered.
core::string ToLower(const core::string& text);
core::string ConcatCStrings(const char* a, const char* b);

// Copies min(length, capacity - 1) bytes and a NUL; capacity 0 writes nothing.
void CopyStringTruncated(char* destination, const char* source, size_t capacity, size_t length);
void ConvertBackslashesToSlashes(char* text);
void ConvertBackslashesToSlashes(core::string& text);

// Appends the non-empty pieces between separators to `out`; with `firstOnly`
// only the first separator splits (the rest stays in the second piece).
void SplitString(std::string_view text, char separator, dynamic_array<core::string>& out, bool firstOnly);
dynamic_array<core::string> SplitString(std::string_view text, char separator);

// The text between the first and the last byte not in `set`.
core::string TrimCharacters(std::string_view text, const char* set);
// One or more ASCII letters followed by "://".
bool HasUrlScheme(std::string_view text);
