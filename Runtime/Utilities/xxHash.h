#pragma once

#include <cstddef>
#include <cstdint>

// The engine's one door to the xxHash library: other modules include this
// header, never the library's own.

// The seed the engine's text and cache-key hashes use.
constexpr uint32_t kXXHashDefaultSeed = 0x8F37154Bu;

// XXH32 of a byte range (a null pointer with length 0 is the empty range).
uint32_t ComputeXXHash32(const void* bytes, size_t length, uint32_t seed);
