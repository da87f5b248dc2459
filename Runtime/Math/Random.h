#pragma once

#include <cstdint>

// xorshift128 generators: four 32-bit words x, y, z, w per generator. One step:
// t = x ^ (x << 11); x = y; y = z; z = w; w = w ^ (w >> 19) ^ t ^ (t >> 8); the
// result is the new w. A state of four zero words only ever gives 0.
struct XorShift128State
{
    uint32_t x, y, z, w;

    uint32_t Next()
    {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }

    bool operator==(const XorShift128State&) const = default;
};

// An integer from min towards max drawn from the generator's next word: for
// min < max, min + (word mod (max - min)), so max itself never comes; for
// max < min, min - (word mod (min - max)), so min - 1 down to max; for equal
// ends, min without drawing. Differences and sums wrap in unsigned 32-bit
// arithmetic, so the widest ranges are well defined.
template <class Generator> int32_t RandomRangeIntFromGenerator(Generator& generator, int32_t min, int32_t max)
{
    const uint32_t umin = static_cast<uint32_t>(min);
    const uint32_t umax = static_cast<uint32_t>(max);
    if (min < max)
        return static_cast<int32_t>(umin + generator.Next() % (umax - umin));
    if (max < min)
        return static_cast<int32_t>(umin - generator.Next() % (umin - umax));
    return min;
}

// The seeding multiplier: y = x * kRandomSeedMultiplier + 1, and so on, in
// 32-bit arithmetic.
inline constexpr uint32_t kRandomSeedMultiplier = 1812433253u;

// Four xorshift128 generators side by side, stored as structure of arrays (all
// x, all y, all z, all w) so that one step advances the four lanes together;
// lane k serves item k of a group of four.
struct Rand4
{
    alignas(16) uint32_t x[4];
    alignas(16) uint32_t y[4];
    alignas(16) uint32_t z[4];
    alignas(16) uint32_t w[4];

    // Every lane seeded with 0: x 0, y 1, z 1812433254, w 1900727103.
    Rand4()
    {
        for (int lane = 0; lane < 4; ++lane)
            SeedLane(lane, 0);
    }

    // Lane k from s = seed + 367k: x = s, y = x * 1812433253 + 1,
    // z = y * 1812433253 + 1, w = z * 1812433253 + 1 (32-bit wrap-around).
    void SetSeed(uint32_t seed)
    {
        for (int lane = 0; lane < 4; ++lane)
            SeedLane(lane, seed + 367u * static_cast<uint32_t>(lane));
    }

    // One step of every lane; out[k] is lane k's new w.
    void Get(uint32_t out[4])
    {
        for (int lane = 0; lane < 4; ++lane)
        {
            const uint32_t t = x[lane] ^ (x[lane] << 11);
            x[lane] = y[lane];
            y[lane] = z[lane];
            z[lane] = w[lane];
            w[lane] = w[lane] ^ (w[lane] >> 19) ^ t ^ (t >> 8);
            out[lane] = w[lane];
        }
    }

private:
    void SeedLane(int lane, uint32_t s)
    {
        x[lane] = s;
        y[lane] = x[lane] * kRandomSeedMultiplier + 1u;
        z[lane] = y[lane] * kRandomSeedMultiplier + 1u;
        w[lane] = z[lane] * kRandomSeedMultiplier + 1u;
    }
};
