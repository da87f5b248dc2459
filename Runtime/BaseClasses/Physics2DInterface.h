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
// (GetPhysics2DInterface): null without the module, whose start-up installs
// its manager (Modules/Physics2D) and whose shut-down puts null back. The
// operations a provider leaves out answer "no 2D physics".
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

    // The player loop's fixed step and per-frame update of the default scene.
    virtual void FixedUpdate() {}
    virtual void DynamicUpdate() {}
    // Pushes pending transform changes when the settings ask for it.
    virtual void AutoSyncTransforms() {}
    virtual void SetAutoSyncTransforms(bool value) { (void)value; }
    virtual bool GetAutoSyncTransforms() const { return false; }
    // 2D physics scenes by handle: a counter from 0, never reused; -1 none.
    virtual int32_t CreateScene() { return -1; }
    virtual void DestroyScene(int32_t handle) { (void)handle; }
    virtual bool IsDefaultScene(int32_t handle) const { return handle == GetDefaultScene(); }
    virtual int32_t GetDefaultScene() const { return -1; }
    // The 2D physics scene of the game object's engine scene (0 without one).
    virtual int32_t GetSceneHandle(GameObject& gameObject) const
    {
        (void)gameObject;
        return -1;
    }
    // The particle queries, as the raycast interface's (its records, which
    // this layer only names: the arrays' alignments are the records' own, 4
    // and 8, checked where the records are complete); a module without them
    // answers nothing.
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
VELTO_SEAM_OPTIONAL(IPhysics2D, GetPhysics2DInterface, "VeltoPhysics2D")
