#pragma once

#include <cstddef>
#include <string>

#include "Host/iOS/Value.h"

namespace ios
{

// The user defaults' file: UTF-8 JSON,
//   {"format": "velto-user-defaults", "version": 1, "entries": {KEY: VALUE, ...}}
// where each VALUE is a one-member object tagged with its kind: {"i": int64},
// {"r": real}, {"b": bool}, {"s": text}, {"a": [VALUE, ...]} or
// {"d": {NAME: VALUE, ...}}. Reals are written in their shortest form that
// reads back to the same bits; NaN and the infinities as the texts "nan",
// "inf" and "-inf". Texts and keys keep their bytes. A key repeated in one
// object: the last wins.

// Arrays and dictionaries may nest this deep inside one entry; the reader
// refuses deeper files and the store refuses deeper values.
constexpr int kUserDefaultsMaxNesting = 32;

std::string WriteUserDefaultsText(const Dictionary& entries);

// The entries of a file's text; null when the text is not such a file (not
// JSON, another format or version, a value without its kind tag or of the
// wrong type, an integer out of range, nesting too deep). `reason` then says
// what was wrong.
Ref<Dictionary> ReadUserDefaultsText(const char* text, size_t size, std::string* reason = nullptr);

// How deep arrays and dictionaries nest in the value (0 for a scalar); stops
// counting past the limit, so a value that holds itself ends.
int UserDefaultsNestingDepth(const Value& value, int limit = kUserDefaultsMaxNesting + 1);

} // namespace ios
