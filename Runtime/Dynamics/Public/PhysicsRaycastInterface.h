#pragma once

#include <cstdint>

#include "Runtime/Dynamics/Public/PhysicsSceneHandle.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/Seam.h"
#include "Runtime/Utilities/dynamic_array.h"

class Collider;
class GameObject;
class Rigidbody;

// The engine's hit record, written straight into managed memory (44 bytes).
struct RaycastHit
{
    Vector3f point;
    Vector3f normal;
    // The source-mesh triangle of a triangle-mesh hit, else -1.
    int32_t faceID;
    float distance;
    // Barycentric coordinates of a raycast's triangle; 0, 0 for casts.
    Vector2f uv;
    // Instance id of the collider hit; 0 when the shape has none.
    int32_t collider;
};
static_assert(sizeof(RaycastHit) == 44, "the hit record is written into managed memory as 44 bytes");

// Query trigger interaction.
enum QueryTriggerInteraction : int32_t
{
    kQueryTriggerUseGlobal = 0,
    kQueryTriggerIgnore = 1,
    kQueryTriggerCollide = 2,
};

// Every layer but layer 2, "Ignore Raycast".
constexpr int32_t kDefaultRaycastLayers = -5;

// Four particles side by side, one value of each per row. Columns past the
// last particle carry indices not below the particle count.
struct ParticleSweepBlock
{
    int32_t index[4];
    float startX[4], startY[4], startZ[4];
    float endX[4], endY[4], endZ[4];
    float radius[4];
};

// The same rows (the index row unread) and the row the test writes: 1 for a
// particle that touches a collider, else 0.
struct ParticleTriggerBlock
{
    int32_t index[4];
    float startX[4], startY[4], startZ[4];
    float endX[4], endY[4], endZ[4];
    float radius[4];
    int32_t result[4];
};

struct ParticleCollisionSettings
{
    int32_t layerMask;
    int32_t maxCollisionShapes;
    float colliderForce;
    bool collidesWithDynamic;
    bool multiplyByParticleSize;
    bool multiplyByParticleSpeed;
    bool multiplyByCollisionAngle;
};

struct ParticleCollisionRecord
{
    int32_t particleIndex;
    Vector3f startPosition;
    // Unit travel direction.
    Vector3f direction;
    Vector3f normal;
    // The particle's centre where it touches.
    Vector3f contactPosition;
    int32_t colliderInstanceID;
    // The collider's attached body, or the collider itself without one.
    int32_t bodyOrColliderInstanceID;
};

struct ParticleForceRecord
{
    Vector3f force;
    Vector3f position;
    Rigidbody* body;
};

// The engine-internal raycast interface: what other modules (particles,
// cameras) ask of the physics world without depending on the physics module.
// The physics module installs one at class start-up (GetRaycastInterface)
// and removes it at shut-down; a caller that finds none skips its physics
// features. Directions are taken as given: the kit normalises a non-zero one
// and answers no hit for a zero one.
class IRaycast
{
public:
    virtual ~IRaycast() = default;

    // Sweeps each particle from its start to its end against the colliders
    // near the batch; appends a collision record per particle that touches
    // one and, while the world plays, a force record for a dynamic body hit.
    // The delta time is timeStep[0].
    virtual void CollideParticles(PhysicsSceneHandle scene, const float timeStep[4], const ParticleSweepBlock* blocks, int32_t blockCount,
                                  int32_t particleCount, const ParticleCollisionSettings& settings,
                                  dynamic_array<ParticleCollisionRecord>& collisions, dynamic_array<ParticleForceRecord>& forces) = 0;
    virtual void ApplyParticleForces(const dynamic_array<ParticleForceRecord>& forces) = 0;
    // Writes each block's result row (blocks that touch no collider keep it).
    virtual void TestParticlesAgainstColliders(ParticleTriggerBlock* blocks, int32_t blockCount, Collider* const* colliders,
                                               int32_t colliderCount) = 0;
    virtual bool Raycast(PhysicsSceneHandle scene, const Ray& ray, int32_t layerMask, QueryTriggerInteraction interaction, RaycastHit& hit,
                         float maxDistance) = 0;
    // Appends every hit, in the order found.
    virtual void RaycastAll(PhysicsSceneHandle scene, const Ray& ray, int32_t layerMask, QueryTriggerInteraction interaction,
                            dynamic_array<RaycastHit>& hits, float maxDistance) = 0;
    // The game object of the hit collider's body, or of the collider; null
    // when the collider is gone.
    virtual GameObject* GetHitGameObject(const RaycastHit& hit) = 0;
    // The physics scene that holds a game object's colliders: its scene's
    // recorded physics scene, else the default one; -1 when none exists.
    virtual PhysicsSceneHandle GetGameObjectPhysicsScene(GameObject& gameObject) = 0;
};
VELTO_SEAM_OPTIONAL(IRaycast, GetRaycastInterface, "")
