#pragma once

#include <cstddef>
#include <cstdint>

// The built-in table of common strings: one constant block of 1,153 bytes of
// NUL-terminated type and field names. A type tree stores a name found here as
// its offset in the block with bit 31 set; the offsets are part of the stored
// format (0x800000DE is "int" in every file). Each common string exists once,
// so two names that both lie in the block compare by address.

constexpr uint32_t kCommonStringTableSize = 1153;
constexpr uint32_t kCommonStringFlag = 0x80000000u;

// The first byte of the block.
const char* GetCommonStringTable();

// True when the address lies inside the block.
bool IsCommonString(const char* text);

// The common string equal to the text (the text itself when it already lies in
// the block), or null when there is none; null finds nothing.
const char* FindCommonString(const char* text);

// Offset of a common string in the block; the text must lie in it.
uint32_t CommonStringOffset(const char* commonString);

// 32-bit FNV-1a of a NUL-terminated text.
uint32_t HashCommonStringText(const char* text);
