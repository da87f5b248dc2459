/*
 * Hashes a byte range to 64 bits with a routine chosen by length: separate ones serve up to 16, 32
 * and 64 bytes, and longer input runs through a loop over 64-byte chunks. The short routines read
 * words from both ends, which overlap when the input is shorter than those words together, so no
 * byte is missed and no read leaves the range. Constants, rotations and the order of steps define
 * the result; changing one changes the hashes.
 */
#include "Runtime/Utilities/CityHash.h"

#include <bit>
#include <cstring>
#include <utility>

static_assert(std::endian::native == std::endian::little, "CityHash64 reads its input as little-endian words");

namespace
{
constexpr uint64_t k0 = 0xC3A5C85C97CB3127ull;
constexpr uint64_t k1 = 0xB492B66FBE98F273ull;
constexpr uint64_t k2 = 0x9AE16A3B2F90404Full;
constexpr uint64_t kMul = 0x9DDFEA08EB382D69ull;

inline uint64_t Fetch64(const uint8_t* p)
{
    uint64_t v;
    // memcpy allows p to have any alignment, which offsets such as len - 8 need.
    std::memcpy(&v, p, sizeof(v));
    return v;
}

// The result is widened to 64 bits so that a shift such as a << 3 loses no high bits.
inline uint64_t Fetch32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

inline uint64_t Rotate(uint64_t value, int shift)
{
    return std::rotr(value, shift);
}

inline uint64_t ShiftMix(uint64_t value)
{
    return value ^ (value >> 47);
}

inline uint64_t ByteSwap64(uint64_t value)
{
    return __builtin_bswap64(value);
}

uint64_t HashLen16(uint64_t u, uint64_t v, uint64_t mul)
{
    uint64_t a = (u ^ v) * mul;
    a ^= a >> 47;
    uint64_t b = (v ^ a) * mul;
    b ^= b >> 47;
    return b * mul;
}

uint64_t HashLen16(uint64_t u, uint64_t v)
{
    return HashLen16(u, v, kMul);
}

uint64_t HashLen0To16(const uint8_t* s, size_t len)
{
    // At length 11 the two eight-byte words start at 0 and 3 and share five bytes.
    if (len >= 8)
    {
        uint64_t mul = k2 + len * 2;
        uint64_t a = Fetch64(s) + k2;
        uint64_t b = Fetch64(s + len - 8);
        uint64_t c = Rotate(b, 37) * mul + a;
        uint64_t d = (Rotate(a, 25) + b) * mul;
        return HashLen16(c, d, mul);
    }
    if (len >= 4)
    {
        uint64_t mul = k2 + len * 2;
        uint64_t a = Fetch32(s);
        return HashLen16(len + (a << 3), Fetch32(s + len - 4), mul);
    }
    if (len > 0)
    {
        uint8_t a = s[0];
        // Length 3 reads indices 0, 1 and 2; length 1 reads index 0 three times. The length goes
        // into z, so "a" and "aa" differ there although their sampled bytes are the same.
        uint8_t b = s[len >> 1];
        uint8_t c = s[len - 1];
        uint32_t y = static_cast<uint32_t>(a) + (static_cast<uint32_t>(b) << 8);
        uint32_t z = static_cast<uint32_t>(len) + (static_cast<uint32_t>(c) << 2);
        return ShiftMix(y * k2 ^ z * k0) * k2;
    }
    // Empty input gives this constant without touching s.
    return k2;
}

uint64_t HashLen17To32(const uint8_t* s, size_t len)
{
    uint64_t mul = k2 + len * 2;
    // At length 17 the four words start at 0, 8, 9 and 1, which together cover the input.
    uint64_t a = Fetch64(s) * k1;
    uint64_t b = Fetch64(s + 8);
    uint64_t c = Fetch64(s + len - 8) * mul;
    uint64_t d = Fetch64(s + len - 16) * k2;
    return HashLen16(Rotate(a + b, 43) + Rotate(c, 30) + d, a + Rotate(b + k2, 18) + c, mul);
}

uint64_t HashLen33To64(const uint8_t* s, size_t len)
{
    uint64_t mul = k2 + len * 2;
    uint64_t a = Fetch64(s) * k2;
    uint64_t b = Fetch64(s + 8);
    // c, d, g and h come from the last 32 bytes, which at length 33 start at index 1.
    uint64_t c = Fetch64(s + len - 24);
    uint64_t d = Fetch64(s + len - 32);
    uint64_t e = Fetch64(s + 16) * k2;
    uint64_t f = Fetch64(s + 24) * 9;
    uint64_t g = Fetch64(s + len - 8);
    uint64_t h = Fetch64(s + len - 16) * mul;
    uint64_t u = Rotate(a + g, 43) + (Rotate(b, 30) + c) * 9;
    uint64_t v = ((a + g) ^ d) + f + 1;
    uint64_t w = ByteSwap64((u + v) * mul) + h;
    uint64_t x = Rotate(e + f, 42) + c;
    uint64_t y = (ByteSwap64((v + w) * mul) + g) * mul;
    uint64_t z = e + f + c;
    a = ByteSwap64((x + z) * mul + y) + b;
    b = ShiftMix((z + a) * mul + d + h) * mul;
    return b + x;
}

std::pair<uint64_t, uint64_t> WeakHashLen32WithSeeds(uint64_t w, uint64_t x, uint64_t y, uint64_t z, uint64_t a, uint64_t b)
{
    a += w;
    b = Rotate(b + a + z, 21);
    uint64_t c = a;
    a += x;
    a += y;
    b += Rotate(a, 44);
    return {a + z, b + c};
}

std::pair<uint64_t, uint64_t> WeakHashLen32WithSeeds(const uint8_t* s, uint64_t a, uint64_t b)
{
    return WeakHashLen32WithSeeds(Fetch64(s), Fetch64(s + 8), Fetch64(s + 16), Fetch64(s + 24), a, b);
}
} // namespace

uint64_t CityHash64(const void* bytes, size_t len)
{
    const uint8_t* s = static_cast<const uint8_t*>(bytes);
    if (len <= 16)
        return HashLen0To16(s, len);
    if (len <= 32)
        return HashLen17To32(s, len);
    if (len <= 64)
        return HashLen33To64(s, len);

    // Over 64 bytes: the end is hashed first, then 64-byte chunks from the
    // start with 56 bytes of state (v, w, x, y, z).
    uint64_t x = Fetch64(s + len - 40);
    uint64_t y = Fetch64(s + len - 16) + Fetch64(s + len - 56);
    uint64_t z = HashLen16(Fetch64(s + len - 48) + len, Fetch64(s + len - 24));
    std::pair<uint64_t, uint64_t> v = WeakHashLen32WithSeeds(s + len - 64, len, z);
    // w takes x as its seed before the next line changes x.
    std::pair<uint64_t, uint64_t> w = WeakHashLen32WithSeeds(s + len - 32, y + k1, x);
    x = x * k1 + Fetch64(s);

    // The chunks cover len rounded down to a multiple of 64 (a full last
    // chunk is left to the end hash above).
    size_t remaining = (len - 1) & ~static_cast<size_t>(63);
    // Lengths 65 and 128 both make one pass and 129 makes two. Above 64 bytes remaining starts at
    // 64 or more, so it can be tested after the pass.
    do
    {
        x = Rotate(x + y + v.first + Fetch64(s + 8), 37) * k1;
        y = Rotate(y + v.second + Fetch64(s + 48), 42) * k1;
        x ^= w.second;
        y += v.first + Fetch64(s + 40);
        z = Rotate(z + w.first, 33) * k1;
        // v needs the old w.first, so it is renewed before w.
        v = WeakHashLen32WithSeeds(s, v.second * k1, x + w.first);
        w = WeakHashLen32WithSeeds(s + 32, z + w.second, y + Fetch64(s + 16));
        std::swap(z, x);
        s += 64;
        remaining -= 64;
    } while (remaining != 0);
    return HashLen16(HashLen16(v.first, w.first) + ShiftMix(y) * k1 + z, HashLen16(v.second, w.second) + x);
}
