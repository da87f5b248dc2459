#pragma once

#include "Host/PhysicsKit/PhysicsKit.h"
#include "Runtime/Dynamics/Public/PhysicsRaycastInterface.h"

// The physics module's raycast interface for the rest of the engine: the
// scene queries of the physics query object, and the particle collision and
// trigger tests against the colliders of a scene.
class PhysXRaycast final : public IRaycast
{
public:
    void CollideParticles(PhysicsSceneHandle scene, const float timeStep[4], const ParticleSweepBlock* blocks, int32_t blockCount,
                          int32_t particleCount, const ParticleCollisionSettings& settings, dynamic_array<ParticleCollisionRecord>& collisions,
                          dynamic_array<ParticleForceRecord>& forces) override;
    void ApplyParticleForces(const dynamic_array<ParticleForceRecord>& forces) override;
    void TestParticlesAgainstColliders(ParticleTriggerBlock* blocks, int32_t blockCount, Collider* const* colliders,
                                       int32_t colliderCount) override;
    bool Raycast(PhysicsSceneHandle scene, const Ray& ray, int32_t layerMask, QueryTriggerInteraction interaction, RaycastHit& hit,
                 float maxDistance) override;
    void RaycastAll(PhysicsSceneHandle scene, const Ray& ray, int32_t layerMask, QueryTriggerInteraction interaction,
                    dynamic_array<RaycastHit>& hits, float maxDistance) override;
    GameObject* GetHitGameObject(const RaycastHit& hit) override;
    PhysicsSceneHandle GetGameObjectPhysicsScene(GameObject& gameObject) override;
};

// The class start-up makes the instance and registers it as the global
// raycast interface; the shut-down unregisters and deletes it.
void CreatePhysicsRaycastInterface();
void DestroyPhysicsRaycastInterface();

// The broad-phase step of CollideParticles: at most "maxCollisionShapes"
// shapes overlapping the box that the layer mask lets through (dynamic ones
// only when the settings include them); when there are more, height fields
// take the places of the last other shapes.
int32_t CollectParticleCandidateShapes(PhysicsSceneHandle scene, const Vector3f& center, const Vector3f& halfExtents,
                                       const ParticleCollisionSettings& settings, dynamic_array<const physkit::Shape*>& shapes);
