#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "Runtime/Utilities/CoreString.h"

// A 128-bit hash value: two 64-bit words, made by SpookyHash V2
// (Runtime/Utilities/SpookyHash.h); zero at construction. Its 16 bytes in
// memory order are the bytes files store ("bytes[0]" .. "bytes[15]").
struct Hash128
{
    uint64_t u64[2] = {0, 0};

    constexpr Hash128() = default;
    constexpr Hash128(uint64_t first, uint64_t second) : u64{first, second} {}

    // Ordered by the first word, then the second; sorted sets and ordered maps rely on it.
    friend constexpr auto operator<=>(const Hash128&, const Hash128&) = default;
};

static_assert(sizeof(Hash128) == 16, "Hash128 is stored as 16 bytes");

// Length of Hash128ToString's text, without the terminating NUL.
constexpr size_t kHash128StringLength = 32;

// The 16 bytes in memory order, each as two lower-case hex digits (high digit
// first): 32 characters and a NUL into `out`, which holds at least 33 bytes.
void Hash128ToString(const Hash128& hash, char* out);
// The same text as an engine string.
core::string Hash128ToString(const Hash128& hash);

template <> struct std::hash<Hash128>
{
    size_t operator()(const Hash128& h) const noexcept
    {
        // The words are well mixed when they come from the hash; the multiply
        // keeps hand-made ids (small words) apart in power-of-two tables.
        uint64_t v = h.u64[0] ^ (h.u64[1] * 0x9E3779B97F4A7C15ull);
        return static_cast<size_t>(v ^ (v >> 32));
    }
};
