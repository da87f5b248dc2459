#pragma once

#include <cstdint>

#include "Runtime/ParticleSystem/Modules/ParticleRandom.h"

// The emission's running state, one per system, kept in the system's state
// block: the spacing of the particles of the last rate computation, the
// fraction of a particle carried from step to step, and the emission's own
// generator. A restart puts it back with the system's seed.
struct ParticleSystemEmissionState
{
    // The reciprocal of the last rate's amount (1 when that was below 0.0001).
    float interval = 0.0f;
    // The fraction of a particle left over from earlier steps, in [0, 1).
    float carry = 0.0f;
    Rand random{0};

    void Reset(uint32_t seed)
    {
        interval = 0.0f;
        carry = 0.0f;
        random.SetSeed(seed);
    }
};
