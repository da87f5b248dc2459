#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Utilities/dynamic_array.h"

// The job options of the multi-threaded 2D step: items per job of each stage
// and the island solver's batching costs.
struct PhysicsJobOptions2D
{
    bool useMultithreading = false;
    bool useConsistencySorting = false;
    int32_t m_InterpolationPosesPerJob = 100;
    int32_t m_NewContactsPerJob = 30;
    int32_t m_CollideContactsPerJob = 100;
    int32_t m_ClearFlagsPerJob = 200;
    int32_t m_ClearBodyForcesPerJob = 200;
    int32_t m_SyncDiscreteFixturesPerJob = 50;
    int32_t m_SyncContinuousFixturesPerJob = 50;
    int32_t m_FindNearestContactsPerJob = 100;
    int32_t m_UpdateTriggerContactsPerJob = 100;
    int32_t m_IslandSolverCostThreshold = 100;
    int32_t m_IslandSolverBodyCostScale = 1;
    int32_t m_IslandSolverContactCostScale = 10;
    int32_t m_IslandSolverJointCostScale = 10;
    int32_t m_IslandSolverBodiesPerJob = 50;
    int32_t m_IslandSolverContactsPerJob = 50;

    static const char* GetTypeString() { return "PhysicsJobOptions2D"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    // Every count limited to [1, 1000000].
    void Clamp();
};

// The project's 2D physics settings (manager slot 14): gravity, the solver's
// iterations and tolerances, the query and callback switches, the job
// options and the layer collision matrix. Loading or changing them clamps the
// values, stores the gravity in every world and copies the tuning values into
// the solver's process-wide record.
//
// Threads: main thread.
class Physics2DSettings : public GlobalGameManager
{
    VELTO_DECLARE_OBJECT_CLASS(Physics2DSettings, GlobalGameManager)
    VELTO_DECLARE_OBJECT_TRANSFER()

public:
    static constexpr int kLayerCount = 32;

    Physics2DSettings(MemLabelId label, ObjectCreationMode mode);
    ~Physics2DSettings() override;

    // Registers the old field names, then starts the 2D physics manager;
    // clean-up stops it.
    static void InitializeClass();
    static void CleanupClass();

    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;

    // Copies the tuning values and the job options into r2SolverSettings
    // (angles from degrees to radians).
    void ApplySolverSettings() const;

    // True when bit layer2 of entry layer1 is clear. A layer outside 0..31
    // logs an error and answers false.
    bool GetIgnoreLayerCollision(int layer1, int layer2) const;
    void SetAutoSyncTransforms(bool value) { m_AutoSyncTransforms = value; }

    PPtr<Object> GetDefaultMaterial() const { return m_DefaultMaterial; }
    const Vector2f& GetGravity() const { return m_Gravity; }
    void SetGravity(const Vector2f& gravity) { m_Gravity = gravity; }
    int32_t GetVelocityIterations() const { return m_VelocityIterations; }
    int32_t GetPositionIterations() const { return m_PositionIterations; }
    float GetVelocityThreshold() const { return m_VelocityThreshold; }
    float GetMaxLinearCorrection() const { return m_MaxLinearCorrection; }
    float GetMaxAngularCorrection() const { return m_MaxAngularCorrection; }
    float GetMaxTranslationSpeed() const { return m_MaxTranslationSpeed; }
    float GetMaxRotationSpeed() const { return m_MaxRotationSpeed; }
    float GetDefaultContactOffset() const { return m_DefaultContactOffset; }
    float GetBaumgarteScale() const { return m_BaumgarteScale; }
    float GetBaumgarteTimeOfImpactScale() const { return m_BaumgarteTimeOfImpactScale; }
    float GetTimeToSleep() const { return m_TimeToSleep; }
    float GetLinearSleepTolerance() const { return m_LinearSleepTolerance; }
    float GetAngularSleepTolerance() const { return m_AngularSleepTolerance; }
    bool GetQueriesHitTriggers() const { return m_QueriesHitTriggers; }
    bool GetQueriesStartInColliders() const { return m_QueriesStartInColliders; }
    void SetQueriesHitTriggers(bool value) { m_QueriesHitTriggers = value; }
    void SetQueriesStartInColliders(bool value) { m_QueriesStartInColliders = value; }
    bool GetCallbacksOnDisable() const { return m_CallbacksOnDisable; }
    void SetCallbacksOnDisable(bool value) { m_CallbacksOnDisable = value; }
    bool GetReuseCollisionCallbacks() const { return m_ReuseCollisionCallbacks; }
    void SetReuseCollisionCallbacks(bool value) { m_ReuseCollisionCallbacks = value; }
    bool GetAutoSyncTransforms() const { return m_AutoSyncTransforms; }
    bool GetAutoSimulation() const { return m_AutoSimulation; }
    void SetAutoSimulation(bool value) { m_AutoSimulation = value; }
    const PhysicsJobOptions2D& GetJobOptions() const { return m_JobOptions; }
    PhysicsJobOptions2D& GetJobOptions() { return m_JobOptions; }
    const dynamic_array<uint32_t>& GetLayerCollisionMatrix() const { return m_LayerCollisionMatrix; }
    dynamic_array<uint32_t>& GetLayerCollisionMatrix() { return m_LayerCollisionMatrix; }

private:
    // A stored matrix of fewer than 32 entries is completed with entries
    // that collide with every layer.
    void CompleteLayerCollisionMatrix();

    PPtr<Object> m_DefaultMaterial;
    Vector2f m_Gravity;
    int32_t m_VelocityIterations;
    int32_t m_PositionIterations;
    float m_VelocityThreshold;
    float m_MaxLinearCorrection;
    float m_MaxAngularCorrection;
    float m_MaxTranslationSpeed;
    float m_MaxRotationSpeed;
    float m_DefaultContactOffset;
    float m_BaumgarteScale;
    float m_BaumgarteTimeOfImpactScale;
    float m_TimeToSleep;
    float m_LinearSleepTolerance;
    float m_AngularSleepTolerance;
    bool m_QueriesHitTriggers;
    bool m_QueriesStartInColliders;
    bool m_CallbacksOnDisable;
    bool m_ReuseCollisionCallbacks;
    bool m_AutoSyncTransforms;
    bool m_AutoSimulation;
    PhysicsJobOptions2D m_JobOptions;
    dynamic_array<uint32_t> m_LayerCollisionMatrix;
};

// The settings of slot 14; null before the global managers are loaded.
Physics2DSettings* GetPhysics2DSettings();
