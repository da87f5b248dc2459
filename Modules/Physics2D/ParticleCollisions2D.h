#pragma once

#include <cstdint>

#include "Modules/Physics2D/Solver/r2BroadPhase.h"
#include "Modules/Physics2D/Solver/r2Math.h"
#include "Runtime/Dynamics/Public/PhysicsRaycastInterface.h"
#include "Runtime/Utilities/dynamic_array.h"

class Collider2D;
class PhysicsScene2D;
class r2Fixture;

// One fixture child near the particles of a batch, with the lanes of the
// current group whose swept boxes overlap its fat box.
struct alignas(16) ParticleCandidate2D
{
    r2AABB box;
    r2Fixture* fixture;
    int32_t childIndex;
    int32_t laneMask[4];
};

// The sweep of a particle batch against the 2D colliders of a scene: one
// broad-phase query around the whole batch collects at most
// "maxCollisionShapes" candidates, then each particle's circle is swept
// against the candidates its swept box overlaps and the earliest hit (the
// later candidate on ties) becomes a collision record, with a force record
// for a dynamic body while the world plays.
//
// Threads: the calling particle update's; reads the world, which no step
// changes meanwhile, and writes only the caller's lists.
class FindParticleCollisions final : public r2QueryProxyCallback
{
public:
    FindParticleCollisions();
    ~FindParticleCollisions() override;
    FindParticleCollisions(const FindParticleCollisions&) = delete;
    FindParticleCollisions& operator=(const FindParticleCollisions&) = delete;

    void Run(const PhysicsScene2D* scene, const float timeStep[4], const ParticleSweepBlock* blocks, int32_t blockCount,
             int32_t particleCount, const ParticleCollisionSettings& settings, dynamic_array<ParticleCollisionRecord, 4>& collisions,
             dynamic_array<ParticleForceRecord, 8>& forces);
    // The box around every lane's start and end, grown by the largest radius.
    static r2AABB ComputeParticlesAABB(const ParticleSweepBlock* blocks, int32_t blockCount);
    bool ReportProxy(r2FixtureProxy* proxy) override;

private:
    void SweepGroups(const float timeStep[4], const ParticleSweepBlock* blocks, int32_t blockCount,
                     dynamic_array<ParticleCollisionRecord, 4>& collisions, dynamic_array<ParticleForceRecord, 8>& forces);

    r2AABB m_ParticlesBox;
    int32_t m_ParticleCount = 0;
    dynamic_array<ParticleCandidate2D> m_Candidates;
    ParticleCollisionSettings m_Settings{};
};

// Sets the result row of each lane whose first position lies in, or whose
// move crosses, a fixture of one of the non-trigger colliders.
void QueryParticleTriggers2D(ParticleTriggerBlock* blocks, int32_t blockCount, Collider2D* const* colliders, int32_t colliderCount);
