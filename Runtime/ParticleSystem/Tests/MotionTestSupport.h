/*
 * Gives motion tests a small particle storage in a known state, plus accessors that set or read
 * one particle's velocity, animated velocity or position as a vector. A test builds the storage,
 * overrides the particles it cares about, runs a module with the settings and time steps made
 * here, and reads the vectors back.
 */
#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

// A storage of n particles (32 slots filled) at rest at the origin, half-way
// through a life of 2 s, with distinct seeds; for the motion module tests.
struct MotionParticles
{
    ParticleSystemParticles particles{kMemDefault};

    explicit MotionParticles(size_t n)
    {
        // Capacity comes first because the loop below writes 32 slots whatever n is; slots past n
        // then hold defined values too. Keep n at 32 or less, as later slots are not filled.
        particles.Reserve(32);
        particles.Resize(n);
        for (size_t i = 0; i < 32; ++i)
        {
            for (ParticleChannel3* c : {&particles.position, &particles.velocity, &particles.animatedVelocity})
            {
                c->x.data()[i] = 0.0f;
                c->y.data()[i] = 0.0f;
                c->z.data()[i] = 0.0f;
            }
            particles.size.x.data()[i] = 1.0f;
            particles.agePercent.data()[i] = 50.0f;
            // The inverse of the 2 s lifetime; with 50 percent of it gone, each particle has 1 s
            // left.
            particles.invStartLifetime.data()[i] = 0.5f;
            // The cast keeps the low 32 bits. The multiplier is odd, so different indices cannot
            // give the same seed: 0 gives 99 and 1 gives 2654435860.
            particles.randomSeed.data()[i] = static_cast<uint32_t>(i * 2654435761u + 99u);
        }
    }

    void SetVelocity(size_t i, const Vector3f& v)
    {
        particles.velocity.x.data()[i] = v.x;
        particles.velocity.y.data()[i] = v.y;
        particles.velocity.z.data()[i] = v.z;
    }
    void SetAnimated(size_t i, const Vector3f& v)
    {
        particles.animatedVelocity.x.data()[i] = v.x;
        particles.animatedVelocity.y.data()[i] = v.y;
        particles.animatedVelocity.z.data()[i] = v.z;
    }
    Vector3f Velocity(size_t i) const { return Vector3f(particles.velocity.x.data()[i], particles.velocity.y.data()[i], particles.velocity.z.data()[i]); }
    Vector3f Animated(size_t i) const
    {
        return Vector3f(particles.animatedVelocity.x.data()[i], particles.animatedVelocity.y.data()[i], particles.animatedVelocity.z.data()[i]);
    }
    Vector3f Position(size_t i) const { return Vector3f(particles.position.x.data()[i], particles.position.y.data()[i], particles.position.z.data()[i]); }
};

inline ParticleSystemReadOnlyState SettingsInSpace(int space)
{
    ParticleSystemReadOnlyState settings(kMemDefault);
    settings.moveWithTransform = space;
    return settings;
}

inline void Steps(float dt, float out[4])
{
    for (int e = 0; e < 4; ++e)
        out[e] = dt;
}
