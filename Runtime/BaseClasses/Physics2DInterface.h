#pragma once

#include <cstdint>

#include "Runtime/Math/Ray.h"
#include "Runtime/Utilities/Seam.h"
#include "Runtime/Utilities/dynamic_array.h"

class Component;
class GameObject;
class Collider2D;
struct ParticleSweepBlock;
struct ParticleTriggerBlock;
struct ParticleCollisionSettings;
struct ParticleCollisionRecord;
struct ParticleForceRecord;

// The 2D physics module's interface as the rest of the engine asks it
// (GetPhysics2DInterface). This build has no 2D physics module: the seam
// stays null and every caller takes its "no 2D physics" path. The module
// that comes installs itself at its class start-up.
//
// Threads: main thread only.
class IPhysics2D
{
public:
    virtual ~IPhysics2D() = default;
    // The game object of the first collider that the ray (unit direction)
    // meets within the distance in the 2D physics scene of `origin`, against
    // the layer mask; null when none.
    virtual GameObject* Raycast(GameObject& origin, const Ray& ray, float distance, int32_t layerMask) = 0;

    // The particle queries, as the raycast interface's (its records, which
    // this layer only names: the arrays' alignments are the records' own, 4
    // and 8, checked where the records are complete); a module without them
    // answers nothing.
    // The 2D physics scene of a game object; -1 when none.
    virtual int32_t GetPhysicsSceneHandle(GameObject&) { return -1; }
    // Sweeps each particle (x and y) against the scene's 2D colliders and
    // appends a record per contact and, while the world plays, a force record
    // for a dynamic body hit.
    virtual void QueryParticleCollisions(int32_t /*scene*/, const float /*timeStep*/[4], const ParticleSweepBlock* /*blocks*/,
                                         int32_t /*blockCount*/, int32_t /*particleCount*/, const ParticleCollisionSettings& /*settings*/,
                                         dynamic_array<ParticleCollisionRecord, 4>& /*collisions*/,
                                         dynamic_array<ParticleForceRecord, 8>& /*forces*/)
    {
    }
    // The component as a 2D collider, or null when it is none.
    virtual Collider2D* AsCollider2D(Component&) { return nullptr; }
    // Sets the result row of each particle inside one of the colliders.
    virtual void QueryParticleTriggers(ParticleTriggerBlock* /*blocks*/, int32_t /*blockCount*/, Collider2D* const* /*colliders*/,
                                       int32_t /*colliderCount*/)
    {
    }
    virtual void ApplyParticleForces(const dynamic_array<ParticleForceRecord, 8>& /*forces*/) {}
};
VELTO_SEAM_OPTIONAL(IPhysics2D, GetPhysics2DInterface, "the 2D physics module")
