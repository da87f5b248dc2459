/*
 * Gives the shape emission tests particles, settings and state in a known condition and runs
 * placement calls on them. The constructor fills the storage, Place passes it all to the module's
 * PlaceEmittedParticles, and Position and Velocity read the outcome by particle index. Place
 * resets nothing, so a second call works on what the first one left.
 */
#pragma once

#include <cmath>
#include <vector>

#include "Runtime/ParticleSystem/Modules/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemState.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/Shape/ShapeModule.h"

inline constexpr float kTestPi = 3.14159265f;

// A particle storage of `count` new particles at the origin, white, alive,
// and the settings and state one placement call reads.
struct EmissionFixture
{
    ParticleSystemReadOnlyState readOnly{kMemDefault};
    ParticleSystemState state{kMemDefault};
    ParticleSystemParticles particles{kMemDefault};

    explicit EmissionFixture(size_t count)
    {
        state.emitterScale = Vector3f(1.0f, 1.0f, 1.0f);
        // Whole groups of four plus a spare one: a count of 5 asks for 8 + 4 = 12.
        particles.Reserve((count + 3) / 4 * 4 + 4);
        particles.Resize(count);
        // Runs to the capacity, not the count, so the lanes after the last particle hold known
        // values as well when a whole group is read or written.
        for (size_t i = 0; i < particles.GetCapacity(); ++i)
        {
            particles.position.x.data()[i] = particles.position.y.data()[i] = particles.position.z.data()[i] = 0.0f;
            particles.velocity.x.data()[i] = particles.velocity.y.data()[i] = particles.velocity.z.data()[i] = 0.0f;
            particles.color.data()[i] = ColorRGBA32(255, 255, 255, 255);
            particles.agePercent.data()[i] = 0.0f;
        }
    }

    void Place(ShapeModule& module, uint32_t n = 0, const Matrix4x4f& emitter = Matrix4x4f::identity, EmissionTiming timing = {})
    {
        // An n of 0 stands for all the particles of the fixture.
        const uint32_t emitted = n != 0 ? n : static_cast<uint32_t>(particles.GetParticleCount());
        module.PlaceEmittedParticles(readOnly, state, particles, timing, emitter, 0, false, emitted);
    }

    size_t Count() const { return particles.GetParticleCount(); }
    Vector3f Position(size_t i) const
    {
        return Vector3f(particles.position.x.data()[i], particles.position.y.data()[i], particles.position.z.data()[i]);
    }
    Vector3f Velocity(size_t i) const
    {
        return Vector3f(particles.velocity.x.data()[i], particles.velocity.y.data()[i], particles.velocity.z.data()[i]);
    }
};

inline float Length(const Vector3f& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}
