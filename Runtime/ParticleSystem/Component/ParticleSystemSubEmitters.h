#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Vector3.h"

class ParticleSystem;
class ParticleSystemParticles;
class ParticleSystemReadOnlyState;
class ParticleSystemState;
class ParticleSystemUpdateData;
struct ParticleSubEmitterRequest;
struct ParticleSystemEmissionState;
struct ScriptParticleRecord;

// Firing the sub-emitter records of an update for one parent particle, from
// the parent's update job into the child's storage.
struct SubEmitters
{
    // One record of a kind: t1 and t2 the parent's step window, t3 and t4 the
    // normalized start and end of the emission in the parent's life, t5 the
    // step's duration.
    static void Fire(ParticleSystemEmissionState& emission, ParticleSystemUpdateData& data, ParticleSystemParticles& particles, int kind, int index,
                     size_t particle, float t1, float t2, float t3, float t4, float t5);
    // Every death record, for a particle about to be removed.
    static void FireDeath(ParticleSystemUpdateData& data, ParticleSystemParticles& particles, size_t index);
    // The spawn position and velocity in world space.
    static void GetEmitPosition(Vector3f& position, Vector3f& velocity, const ScriptParticleRecord& particle,
                                const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state);
    // The parent's values the properties bits ask for.
    static void ApplyInheritedProperties(ParticleSubEmitterRequest& request, int32_t properties, const ScriptParticleRecord& particle,
                                         const ParticleSystem& parent, float t4);

    // The update record's callbacks.
    static void FireCallback(void* userData, ParticleSystemEmissionState& emission, ParticleSystemUpdateData& data, ParticleSystemParticles& particles,
                             int kind, int index, size_t particle, float t1, float t2, float t3, float t4, float t5);
    static void FireDeathCallback(void* userData, ParticleSystemParticles& particles, size_t index);
};
