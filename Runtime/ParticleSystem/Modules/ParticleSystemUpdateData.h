#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/ParticleSystem/Modules/ExternalForceRecord.h"
#include "Runtime/Utilities/dynamic_array.h"

class GameObject;
class ParticleSystem;
class ParticleSystemParticles;
class ParticleSystemReadOnlyState;
class ParticleSystemState;
class ParticleSystemUpdateData;
struct CollisionPlane;
struct ParticleSystemEmissionState;

// The sub-emitter types, in the order of the sub-emitter module.
inline constexpr int kParticleSubEmitterTypeCount = 5;
inline constexpr int kParticleSubEmitterBirth = 0;
inline constexpr int kParticleSubEmitterCollision = 1;
inline constexpr int kParticleSubEmitterTrigger = 3;

// One sub-emitter of an update.
struct ParticleSubEmitterRecord
{
    int32_t properties;      // the inherited-properties bit set
    float emitProbability;
    ParticleSystem* system;  // the system it emits into
    int32_t emitted;         // 0 at the start of the update
    // The system's update record of this frame, whose job runs after the
    // parent's; none: the system is updated elsewhere.
    ParticleSystemUpdateData* updateData = nullptr;
};

// What the update context needs of the system's sub-emitter module and of the
// systems it drives. No source: no sub-emitters.
class ParticleSubEmitterSource
{
public:
    virtual ~ParticleSubEmitterSource() = default;
    virtual int GetSubEmitterCount() const = 0;
    // Fills GetSubEmitterCount() entries of each array, grouped by type in
    // type order, and the number of each type.
    virtual void GetSubEmitters(ParticleSystem** targets, int32_t* properties, float* probabilities,
                                int32_t countPerType[kParticleSubEmitterTypeCount]) const = 0;
    // Sets a target up to be driven in this update: its particle channels, its
    // playback flags and its shape's emitter data.
    virtual void PrepareTarget(ParticleSystem& target) const = 0;
};

// Emits one sub-emitter (type, index into that type's list) for a parent
// particle, with the emission state seeded for it and the five window values
// t0, t1, u, v, w (the component's). None emits nothing.
struct ParticleSubEmitterEmitter
{
    void (*emit)(void* userData, ParticleSystemEmissionState& state, ParticleSystemUpdateData& updateData,
                 ParticleSystemParticles& particles, int type, int index, size_t particle, float t0, float t1, float u, float v,
                 float w) = nullptr;
    void* userData = nullptr;
};

// The context of one update of one system, built on the update's stack.
class ParticleSystemUpdateData
{
public:
    ParticleSystemUpdateData(ParticleSystem* system, const ParticleSystemReadOnlyState& readOnlyState, ParticleSystemState& state, float dt);
    ~ParticleSystemUpdateData();
    ParticleSystemUpdateData(const ParticleSystemUpdateData&) = delete;
    ParticleSystemUpdateData& operator=(const ParticleSystemUpdateData&) = delete;

    // Builds the sub-emitter records of the update from the source (records of
    // type k after those of types 0 to k-1), prepares each target, and keeps
    // one emit accumulator in the particles per birth sub-emitter, at most
    // two. Called once per update.
    void PrepareSubEmitters(const ParticleSubEmitterSource* source, ParticleSystemParticles& particles);

    int GetSubEmitterCount() const { return subEmitterCount; }
    int GetSubEmitterCount(int type) const { return subEmitterCountPerType[type]; }
    const ParticleSubEmitterRecord* GetSubEmitters(int type) const { return subEmittersPerType[type]; }
    // All records, types in order (the schedule sets their update records).
    ParticleSubEmitterRecord* EditSubEmitters() { return subEmitters; }

    ParticleSystem* system;
    const ParticleSystemReadOnlyState& readOnlyState;
    ParticleSystemState& state;
    float dt;
    // The wind's time for the external forces of the update.
    float windTime = 0.0f;
    // The system's game object (its physics scene); none: no physics scene.
    GameObject* gameObject = nullptr;
    ParticleSubEmitterEmitter emitSubEmitter;
    // The collision planes of the update ("TempJobAlloc"), freed with it.
    CollisionPlane* collisionPlanes = nullptr;
    int collisionPlaneCount = 0;
    // The wind zones and force fields gathered for the update, released with it.
    dynamic_array<ExternalForceRecord> externalForces{kMemTempJobAlloc};

private:
    ParticleSubEmitterRecord* subEmitters = nullptr;
    int subEmitterCount = 0;
    int subEmitterCountPerType[kParticleSubEmitterTypeCount] = {};
    ParticleSubEmitterRecord* subEmittersPerType[kParticleSubEmitterTypeCount] = {};
};
