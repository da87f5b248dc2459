#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Dynamics/PhysicsQuery.h"
#include "Runtime/Dynamics/PhysicsScene.h"
#include "Runtime/Dynamics/Public/PhysicsSceneHandle.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/Seam.h"
#include "Runtime/Utilities/dynamic_array.h"

class Collider;
class Component;
class GameObject;
class PhysicMaterial;
class Scene;

// A collider's warning about its own set-up, logged at the next step's flush
// rather than while the collider builds its shapes. The entry lives in the
// collider that raised it.
struct PendingColliderWarning : ListElement
{
    core::string message;
    Component* collider = nullptr;
    bool isWarning = true;
};

// The project's 3D physics settings (manager slot 9) and the owner of the
// physics scenes. Its class start-up brings the physics kit up with the
// default scene (handle 0); class shut-down takes both down again.
//
// Threads: main thread. The pair filter reads the layer matrix from the kit's
// step tasks while the main thread waits for the step.
class PhysicsManager : public GlobalGameManager
{
    VELTO_DECLARE_OBJECT_CLASS(PhysicsManager, GlobalGameManager)
    VELTO_DECLARE_OBJECT_TRANSFER()
    VELTO_DECLARE_OBJECT_JSON_READ()

public:
    static constexpr int kLayerCount = 32;
    static constexpr int kMaxWorldSubdivisions = 64;

    PhysicsManager(MemLabelId label, ObjectCreationMode mode);
    ~PhysicsManager() override;

    void PrepareForDestruction() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void Reset() override;

    // The four scene operations.
    virtual PhysicsSceneHandle CreatePhysicsScene();
    virtual void ReleasePhysicsScene(PhysicsSceneHandle handle);
    virtual bool IsDefaultPhysicsScene(PhysicsSceneHandle handle) const;
    virtual PhysicsSceneHandle GetDefaultPhysicsScene() const;

    static void InitializeClass();
    static void CleanupClass();

    // True when the matrix bit of the two layers is clear; a layer outside
    // 0..31 logs an error and answers false.
    bool GetIgnoreLayerCollision(int layerA, int layerB) const;
    // Whether the two shapes' colliders (words 1 and 3 of each simulation
    // filter record) ignore each other.
    bool IsPairIgnored(const physkit::FilterData& a, const physkit::FilterData& b) const;
    // Sets the ignore state on both colliders when it differs from the
    // current one; a missing collider changes nothing.
    void IgnoreCollision(Collider* a, Collider* b, bool ignore);
    // Pushes pending transform changes into the kit when "m_AutoSyncTransforms"
    // is on.
    void AutoSyncTransforms();
    void SetAutoSyncTransforms(bool value) { m_AutoSyncTransforms = value; }
    void SetAutoSimulation(bool value) { m_AutoSimulation = value; }
    void SetReuseCollisionCallbacks(bool value) { m_ReuseCollisionCallbacks = value; }
    void SetQueriesHitTriggers(bool value) { m_QueriesHitTriggers = value; }
    void SetQueriesHitBackfaces(bool value) { m_QueriesHitBackfaces = value; }

    // Steps the scene by `step` seconds, writes the simulated poses back into
    // the transforms and delivers the step's reports. Refused with a warning
    // for an unknown scene, a step of 0 or less, or a call made while the
    // scene delivers its reports.
    void Simulate(PhysicsSceneHandle handle, float step);
    // Pushes the transform changes that game code made into the kit: bodies
    // take their transform's pose, colliders follow their transform.
    void SyncTransforms();
    // Moves interpolated bodies of the default scene between the last two
    // simulated poses (or ahead of the last one) by the time since the step.
    void InterpolateTransforms();
    // Puts the simulated poses of the default scene's interpolated bodies back
    // into their transforms before a frame that steps.
    void ResetInterpolatedTransformPositions();

    // Nothing while the kit is down; a value of 0 or less logs an error and
    // keeps the old one.
    void SetDefaultContactOffset(float value);
    // Waits on every pending physics job; every change to a kit object calls it
    // first.
    void SyncPendingJobs();
    // The kit's first material takes the default material's values, or 0.6,
    // 0.6 and 0 when it does not resolve.
    void ApplyDefaultMaterial();
    PhysicMaterial* GetDefaultMaterial() const { return m_CachedDefaultMaterial; }
    void SetDefaultMaterial(PhysicMaterial* material);

    // Deferred collider warnings: queued by colliders, logged by the flush at
    // the start of every step (once per text, kind and collider).
    void AddPendingColliderWarning(PendingColliderWarning& warning) { m_PendingWarnings.push_back(warning); }
    void FlushPendingColliderWarnings();
    bool HasPendingColliderWarnings() const { return !m_PendingWarnings.empty(); }

    PhysicsQuery& GetPhysicsQuery() { return m_PhysicsQuery; }
    bool IsInterpolationEnabled() const { return m_InterpolationEnabled; }

    const Vector3f& GetGravity() const { return m_Gravity; }
    void SetGravity(const Vector3f& gravity) { m_Gravity = gravity; }
    float GetBounceThreshold() const { return m_BounceThreshold; }
    float GetSleepThreshold() const { return m_SleepThreshold; }
    float GetDefaultContactOffset() const { return m_DefaultContactOffset; }
    int GetDefaultSolverIterations() const { return m_DefaultSolverIterations; }
    int GetDefaultSolverVelocityIterations() const { return m_DefaultSolverVelocityIterations; }
    bool GetQueriesHitBackfaces() const { return m_QueriesHitBackfaces; }
    bool GetQueriesHitTriggers() const { return m_QueriesHitTriggers; }
    bool GetEnableAdaptiveForce() const { return m_EnableAdaptiveForce; }
    float GetClothInterCollisionDistance() const { return m_ClothInterCollisionDistance; }
    float GetClothInterCollisionStiffness() const { return m_ClothInterCollisionStiffness; }
    bool GetClothInterCollisionSettingsToggle() const { return m_ClothInterCollisionSettingsToggle; }
    int GetContactsGeneration() const { return m_ContactsGeneration; }
    const dynamic_array<uint32_t>& GetLayerCollisionMatrix() const { return m_LayerCollisionMatrix; }
    bool GetAutoSimulation() const { return m_AutoSimulation; }
    bool GetAutoSyncTransforms() const { return m_AutoSyncTransforms; }
    bool GetReuseCollisionCallbacks() const { return m_ReuseCollisionCallbacks; }
    int GetContactPairsMode() const { return m_ContactPairsMode; }
    void SetContactPairsMode(int mode) { m_ContactPairsMode = mode; }
    int GetBroadphaseType() const { return m_BroadphaseType; }
    void SetBroadphaseType(int type) { m_BroadphaseType = type; }
    const AABB& GetWorldBounds() const { return m_WorldBounds; }
    int GetWorldSubdivisions() const { return m_WorldSubdivisions; }
    void SetWorldSubdivisions(int count) { m_WorldSubdivisions = count; }
    int GetFrictionType() const { return m_FrictionType; }
    bool GetEnableEnhancedDeterminism() const { return m_EnableEnhancedDeterminism; }
    bool GetEnableUnifiedHeightmaps() const { return m_EnableUnifiedHeightmaps; }

private:
    void SetDefaults();
    // Missing words read as all ones, words past 32 are dropped.
    void RepairLayerCollisionMatrix();
    template <class TransferFunction> void TransferReadSettings(TransferFunction& transfer);
    template <class TransferFunction> void TransferWriteSettings(TransferFunction& transfer);
    template <class TransferFunction> void TransferSceneSettings(TransferFunction& transfer);

    Vector3f m_Gravity;
    PPtr<PhysicMaterial> m_DefaultMaterial;
    float m_BounceThreshold;
    float m_SleepThreshold;
    float m_DefaultContactOffset;
    int m_DefaultSolverIterations;
    int m_DefaultSolverVelocityIterations;
    bool m_QueriesHitBackfaces;
    bool m_QueriesHitTriggers;
    bool m_EnableAdaptiveForce;
    float m_ClothInterCollisionDistance;
    float m_ClothInterCollisionStiffness;
    int m_ContactsGeneration = 1;
    dynamic_array<uint32_t> m_LayerCollisionMatrix{kMemPhysics};
    bool m_AutoSimulation = true;
    bool m_AutoSyncTransforms;
    bool m_ReuseCollisionCallbacks = false;
    bool m_ClothInterCollisionSettingsToggle;
    int m_ContactPairsMode;
    int m_BroadphaseType;
    AABB m_WorldBounds;
    int m_WorldSubdivisions;
    int m_FrictionType;
    bool m_EnableEnhancedDeterminism;
    bool m_EnableUnifiedHeightmaps;

    PhysicMaterial* m_CachedDefaultMaterial = nullptr;
    List<PendingColliderWarning> m_PendingWarnings;
    PhysicsQuery m_PhysicsQuery;
    bool m_InterpolationEnabled = false;
    dynamic_array<JobFence> m_PendingJobs{kMemPhysics};
};

// The manager of slot 9; null before the global managers are loaded.
PhysicsManager* GetPhysicsManager();
// Waits for the physics jobs in flight, when there is a manager: what reads or
// changes physics state on the main thread calls it first.
void SyncPendingPhysicsJobs();
PhysicsSceneData* GetPhysicsSceneData(PhysicsSceneHandle handle);
// The physics scene of the game object's scene, or the default scene when the
// game object belongs to no scene.
PhysicsSceneData* GetPhysicsSceneDataForGameObject(GameObject& gameObject);

// The physics handle a scene records. Scene loading installs the query; until
// then, and for a scene it answers -1 for, the default scene is used.
using ScenePhysicsHandleQuery = PhysicsSceneHandle (*)(const Scene& scene);

struct ScenePhysicsHandleServices
{
    ScenePhysicsHandleQuery query = nullptr;
};
VELTO_SEAM(ScenePhysicsHandleServices, GetScenePhysicsHandleServices, "VeltoLoading")

// After a scene load that replaced the loaded scenes destroyed their objects:
// every physics scene left empty gets a fresh kit scene with the current
// settings.
void RecreateEmptyPhysicsScenes();

// The change systems the class start-up registers (-1 while unregistered).
struct PhysicsTransformSystems
{
    int32_t colliderScale = -1;
    int32_t colliderTR = -1;
    int32_t bodyT = -1;
    int32_t bodyR = -1;
    int32_t bodyAnimation = -1;
    int32_t colliderHierarchy = -1;
    int32_t rigidbodyHierarchy = -1;
};
const PhysicsTransformSystems& GetPhysicsTransformSystems();

// Drops the pending changes of the collider and body pose systems unreported,
// so that poses physics wrote itself are not pushed back into the kit.
void ClearPhysicsTransformChanges();

// The three player-loop systems of 3D physics. The fixed update steps the
// default scene by the fixed time step while the world plays (only pushing
// transform changes while it does not); the pre-update interpolates; the early
// update restores simulated poses on frames that will step.
void PhysicsFixedUpdateSystem();
void PhysicsUpdateSystem();
void PhysicsResetInterpolatedTransformPositionSystem();
