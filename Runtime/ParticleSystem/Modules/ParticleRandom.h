#pragma once

#include <cstdint>
#include <cstring>

#include "Runtime/Math/Random.h"

// The particle modules' random values. A particle's choice for one use comes
// from its `randomSeed` plus the use's 32-bit offset, so it is the same on
// every step of the particle's life and needs no storage.

// The float with bits 0x34000001: one step above 2^-23, so the largest 23-bit
// draw (0x7FFFFF) gives exactly 1.
inline float RandomUnitScale()
{
    const uint32_t bits = 0x34000001u;
    float scale;
    std::memcpy(&scale, &bits, sizeof(scale));
    return scale;
}

// A 23-bit draw as a value in [0, 1].
inline float RandomBitsToFloat(uint32_t bits)
{
    return static_cast<float>(bits & 0x7FFFFFu) * RandomUnitScale();
}

// The engine's xorshift128 generator, seeded with s as x = s and
// y, z, w = 1812433253 * previous + 1.
class Rand
{
public:
    explicit Rand(uint32_t seed = 0) { SetSeed(seed); }

    void SetSeed(uint32_t seed)
    {
        m_State.x = seed;
        m_State.y = m_State.x * kRandomSeedMultiplier + 1u;
        m_State.z = m_State.y * kRandomSeedMultiplier + 1u;
        m_State.w = m_State.z * kRandomSeedMultiplier + 1u;
    }

    uint32_t Get() { return m_State.Next(); }
    float GetFloat() { return RandomBitsToFloat(Get()); }
    // a + (draw mod (b - a)) for a < b, a - (draw mod (a - b)) for b < a, in
    // unsigned arithmetic; a without a draw when they are equal.
    int32_t RangeInt(int32_t a, int32_t b)
    {
        XorShift128Adapter adapter{*this};
        return RandomRangeIntFromGenerator(adapter, a, b);
    }

    const XorShift128State& GetState() const { return m_State; }

private:
    struct XorShift128Adapter
    {
        Rand& rand;
        uint32_t Next() { return rand.Get(); }
    };

    XorShift128State m_State;
};

// The first GetFloat of a Rand seeded with seed + offset. The seeding folds
// into w = s * 0x6AB51B9D + 0x714ACB3F (1812433253 cubed, and its square plus
// itself plus 1, modulo 2^32).
inline float RandomFromSeed(uint32_t seed, uint32_t offset)
{
    const uint32_t x = seed + offset;
    const uint32_t w = x * 0x6AB51B9Du + 0x714ACB3Fu;
    const uint32_t t = x ^ (x << 11);
    return RandomBitsToFloat(w ^ (w >> 19) ^ t ^ (t >> 8));
}
