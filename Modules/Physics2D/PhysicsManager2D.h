#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/InstanceID.h"
#include "Modules/Physics2D/ManagedCollision2D.h"
#include "Runtime/BaseClasses/Physics2DInterface.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Utilities/HashMap.h"

class Collider2D;
class PhysicsScene2D;
class Rigidbody2D;
struct CollisionRecord2D;
struct RaycastHit2D;
struct TransformAccess;

// One contact point of a 2D collision message, as seen from the collider
// that hears it: the managed ContactPoint2D's layout.
struct ContactPoint2D
{
    Vector2f point;
    // From the other collider toward the own collider.
    Vector2f normal;
    // The other collider's body minus the own collider's body.
    Vector2f relativeVelocity;
    float separation;
    float normalImpulse;
    float tangentImpulse;
    InstanceID otherCollider;
    InstanceID collider;
    InstanceID otherRigidbody;
    InstanceID rigidbody;
    int32_t enabled;
};
static_assert(sizeof(ContactPoint2D) == 56, "ContactPoint2D is 56 bytes");

// The engine-side owner of 2D physics: the registry of 2D physics scenes
// (each owning one world, the default scene made at initialisation), the
// stepping from the player loop or on request, the push of transform
// changes into collider shapes, and the collider transform registry. It is
// the module's IPhysics2D.
//
// Threads: main thread.
class PhysicsManager2D final : public IPhysics2D
{
public:
    static constexpr int32_t kMinimumReusedContacts = 128;

    PhysicsManager2D();
    ~PhysicsManager2D() override;
    PhysicsManager2D(const PhysicsManager2D&) = delete;
    PhysicsManager2D& operator=(const PhysicsManager2D&) = delete;

    // The game object of the first collider the ray pierces in the scene of
    // `origin` (GetRayIntersection).
    GameObject* Raycast(GameObject& origin, const Ray& ray, float distance, int32_t layerMask) override;
    void FixedUpdate() override;
    void DynamicUpdate() override;
    void AutoSyncTransforms() override;
    void SetAutoSyncTransforms(bool value) override;
    bool GetAutoSyncTransforms() const override;
    int32_t CreateScene() override;
    void DestroyScene(int32_t handle) override;
    bool IsDefaultScene(int32_t handle) const override { return handle == m_DefaultScene; }
    int32_t GetDefaultScene() const override { return m_DefaultScene; }
    int32_t GetSceneHandle(GameObject& gameObject) const override;
    // Particle sweeps and trigger tests against the 2D colliders; they run on
    // the particle update's thread, never during a step.
    void QueryParticleCollisions(int32_t scene, const float timeStep[4], const ParticleSweepBlock* blocks, int32_t blockCount,
                                 int32_t particleCount, const ParticleCollisionSettings& settings,
                                 dynamic_array<ParticleCollisionRecord, 4>& collisions,
                                 dynamic_array<ParticleForceRecord, 8>& forces) override;
    Collider2D* AsCollider2D(Component& component) override;
    void QueryParticleTriggers(ParticleTriggerBlock* blocks, int32_t blockCount, Collider2D* const* colliders,
                               int32_t colliderCount) override;
    // Main thread: each force at its point on its dynamic body.
    void ApplyParticleForces(const dynamic_array<ParticleForceRecord, 8>& forces) override;

    // The player-loop hooks, the global callbacks, the change systems and
    // the default scene; Cleanup undoes them.
    void Initialize();
    void Cleanup();

    PhysicsScene2D* GetScene(int32_t handle) const;
    // The first collider the 3D ray pierces in the scene of the handle; true
    // when `hit` was written.
    bool GetRayIntersection(int32_t sceneHandle, const Ray& ray, int32_t layerMask, RaycastHit2D& hit, float distance);
    PhysicsScene2D* GetColliderScene(GameObject* gameObject) const;
    // Steps the scene by `time`; false (with a warning) for a negative time
    // or a call from inside the scene's own step.
    bool Simulate(PhysicsScene2D* scene, float time);
    void SyncTransforms();
    // After a step: each simulated rigid body's pose into its transform, by
    // depth bucket (parents first); a kinematic body under an awake parent
    // body follows its transform instead.
    static void WriteBackPoses(PhysicsScene2D& scene);
    // The scene's interpolation list: previous poses stored (as jobs, with
    // the returned fence), output poses interpolated (as jobs, waited for)
    // and written into the transforms on the main thread.
    static JobFence StorePreviousPoses(PhysicsScene2D& scene);
    static void InterpolatePoses(PhysicsScene2D& scene, float t, double elapsed);
    static void WriteInterpolatedPoses(PhysicsScene2D& scene);
    // How far the frame time is from the last step to the next: 0 before
    // the last simulation time, at most 1.
    static float InterpolationFraction(double now, double lastSimulationTime, float stepTime);
    // The rotation with its twist about z replaced by `angle` (radians).
    static Quaternionf ReplaceTwistAngle(const Quaternionf& rotation, float angle);
    void RegisterColliderTransform(Collider2D& collider);
    // A rigid body's transform reports its moves, turns, scaling and
    // animation to the rigid-body change systems; the body, when given, is
    // registered as the transform's listener.
    void SetRigidbodyTransformInterest(GameObject& gameObject, bool interested, Rigidbody2D* listener = nullptr);
    // Transform changes into the rigid bodies' solver bodies: a move or turn
    // teleports the body (an interpolating body only past 0.0001 of its last
    // written position) and forgets its previous pose.
    void SyncRigidbodyTransforms();
    void UnregisterColliderTransform(Collider2D& collider);
    void SetGravity(const Vector2f& gravity);
    void ResetSceneContacts(int32_t handle);
    // The game object that hears a collider's events: its attached rigid
    // body's, else its own; null when the id is no collider.
    GameObject* GetColliderEventTarget(InstanceID colliderID) const;
    // The contact points of a collision record as the current collider sees
    // them (ids and the relative velocity of the collision as well).
    static void FillContactPoints(const CollisionRecord2D& record, dynamic_array<ContactPoint2D>& out, Vector2f& relativeVelocity);
    // The managed Collision2D of a collision message, reusing one object and
    // one contact array while the settings' "m_ReuseCollisionCallbacks" is
    // on; null without the managed 2D physics classes.
    ScriptingObjectRef CreateCollision2D(const CollisionRecord2D& record);
    void ReleaseCollisionObjects() { m_Collision.Release(); }

    // The rigid-body records by game object.
    HashMap32<Rigidbody2D*>& GetRigidbodies() { return m_Rigidbodies; }

    int32_t GetColliderTransformSystem() const { return m_ColliderSystem; }
    // The system whose listener of a body's transform is the body's record.
    int32_t GetRigidbodyPositionSystem() const { return m_RigidbodyPositionSystem; }
    int32_t GetColliderHierarchySystem() const { return m_ColliderHierarchySystem; }

private:
    static void RecreateEmptyWorlds();
    static void OnColliderParentChanged(const TransformAccess* transforms, size_t count);
    static void OnRigidbodyParentChanged(const TransformAccess* transforms, size_t count);
    void DiscardTransformChanges();

    int32_t m_RigidbodyPositionSystem = -1;
    int32_t m_RigidbodyRotationSystem = -1;
    int32_t m_RigidbodyScaleSystem = -1;
    int32_t m_RigidbodyAnimatedSystem = -1;
    int32_t m_ColliderSystem = -1;
    int32_t m_RigidbodyHierarchySystem = -1;
    int32_t m_ColliderHierarchySystem = -1;
    HashMap32<int32_t> m_ColliderTransforms;
    HashMap32<PhysicsScene2D*> m_Scenes;
    HashMap32<Rigidbody2D*> m_Rigidbodies;
    int32_t m_DefaultScene = -1;
    uint32_t m_NextSceneHandle = 0;
    ManagedCollision2D m_Collision;
};

// The module's manager while it runs, else null.
PhysicsManager2D* GetPhysicsManager2D();
// Module start and stop: at most one manager, published as the 2D physics
// interface.
void CreatePhysicsManager2D();
void DestroyPhysicsManager2D();
// The player-loop systems "FixedUpdate/Physics2DFixedUpdate" and
// "PreUpdate/Physics2DUpdate": they run the hooks the manager fills.
void Physics2DFixedUpdateSystem();
void Physics2DUpdateSystem();
