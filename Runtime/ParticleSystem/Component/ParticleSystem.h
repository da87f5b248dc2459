#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/Modules/InitialModule.h"
#include "Runtime/Math/Random.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Utilities/Seam.h"
#include "Runtime/Utilities/dynamic_array.h"

class ParticleSystem;
class ParticleSystemParticles;
struct ScriptParticleRecord;
class ParticleSystemReadOnlyState;
class ParticleSystemState;
class ParticleSystemUpdateData;
class MinMaxCurve;
class ParticleTrailHistory;
struct ParticleSystemEmissionState;
struct ParticleSystemModules;

class GameObject;
class JobBatch;
struct ColorRGBA32;
class Transform;

// The renderer settings the bounds read.
struct ParticleRendererBoundsSettings
{
    int32_t renderMode = 0; // 1 stretched billboards, 4 meshes
    float velocityScale = 0.0f;
    float lengthScale = 0.0f;
    Vector3f pivot = Vector3f::zero;
    bool hasMeshBounds = false;
    AABB meshBounds = AABB::zero; // of the renderer's meshes together
};

// What the system needs of the particle renderer on its game object (null:
// no renderer, so never culled and never made visible).
struct ParticleSystemRendererServices
{
    // The renderer has a place in the renderer scene.
    bool (*hasSceneNode)(GameObject& gameObject) = nullptr;
    // Its visible flag.
    bool (*isVisible)(GameObject& gameObject) = nullptr;
    void (*setVisibleFlag)(GameObject& gameObject, bool visible) = nullptr;
    // Its bounds settings, false without a renderer (read from update jobs).
    bool (*getBoundsSettings)(GameObject& gameObject, ParticleRendererBoundsSettings& out) = nullptr;
    // Its render mode (4: meshes); null: billboards.
    int32_t (*renderMode)(GameObject& gameObject) = nullptr;
    // Whether its vertex streams hold one of the stream ids [lowest, highest].
    bool (*hasVertexStreamIn)(GameObject& gameObject, int32_t lowest, int32_t highest) = nullptr;
    // Its bounds in the renderer scene refreshed from the system's.
    void (*refreshBounds)(GameObject& gameObject) = nullptr;
    // The renderer scene's records of the particle renderers brought up to
    // date for the transforms that changed, which marks their systems'
    // transformChanged (the start of the particle frame).
    void (*updateChangedTransforms)() = nullptr;
};
VELTO_SEAM(ParticleSystemRendererServices, GetParticleSystemRendererServices, "")

// One emission into a sub-emitter system from an event of a parent particle.
struct ParticleSubEmitterRequest
{
    // The carried fraction, spacing and generator of this emission.
    ParticleSystemEmissionState* emissionState = nullptr;
    // World space: the parent particle's position and its velocity plus
    // animated velocity.
    Vector3f position = Vector3f::zero;
    Vector3f velocity = Vector3f::zero;
    // What the child's main module takes from the parent particle for this
    // emission (colour, size, rotation, axis of rotation, lifetime factor).
    Vector3f axisOfRotation = Vector3f::zero;
    EmitOverrides inherited;
    uint32_t parentRandomSeed = 0;
    size_t count = 0;
    size_t spreadCount = 0;
    // The parent's step, the normalized start and end times of the emission,
    // and the parent's update time still to run after this step.
    float stepLength = 0.0f;
    float startTime = 0.0f;
    float endTime = 0.0f;
    float remainingTime = 0.0f;
};

// A script's emission record: a particle record whose fields marked given
// override the system's start values.
struct ParticleSystemEmitParams
{
    alignas(4) unsigned char particle[124]; // a ScriptParticleRecord
    bool positionSet;
    bool velocitySet;
    bool axisOfRotationSet;
    bool rotationSet;
    bool angularVelocitySet;
    bool startSizeSet;
    bool startColorSet;
    bool randomSeedSet;
    bool startLifetimeSet;
    bool applyShapeToPosition;
};
static_assert(sizeof(ParticleSystemEmitParams) == 136 && offsetof(ParticleSystemEmitParams, positionSet) == 124 &&
                  offsetof(ParticleSystemEmitParams, applyShapeToPosition) == 133,
              "the emission record is a particle record and ten one-byte flags");

// The one manager of the particle module: the systems that need frame
// updates, the geometry work to wait for before particle data is touched
// again, and the generator of automatic seeds.
class ParticleSystemManager
{
public:
    explicit ParticleSystemManager(MemLabelId label);
    ~ParticleSystemManager();
    ParticleSystemManager(const ParticleSystemManager&) = delete;
    ParticleSystemManager& operator=(const ParticleSystemManager&) = delete;

    // Waits for the recorded geometry fence, then for the deferred geometry jobs.
    void SyncAll();
    void SyncAllGeometryJobs();
    void RecordGeometryFence(uint64_t fenceID) { geometryFence = fenceID; }
    // Any thread.
    void RecordGeometryJobFence(const JobFence& fence);

    // Each system's managerIndex is its position here.
    dynamic_array<ParticleSystem*> systems;
    uint64_t geometryFence = 0;
    dynamic_array<JobFence> deferredJobFences;
    XorShift128State random;
    // Seeds tests set, in place of the entropy source (0: none).
    static void SetSeedForTests(uint32_t seed);

private:
    Mutex m_DeferredLock;
};

ParticleSystemManager* GetParticleSystemManager();

// One particle effect: its settings, playback state, 22 modules and live
// particles. The storage and the module block are shared with geometry work
// through the storage's reference count, and whoever drops it to zero frees
// both.
//
// Threads: main thread. Between BeginUpdateAll and the system's SyncJobs its
// update job owns the state and the storage; every main-thread access syncs
// first.
class ParticleSystem : public Component
{
    VELTO_DECLARE_OBJECT_CLASS(ParticleSystem, Component)
    VELTO_DECLARE_OBJECT_TRANSFER()
    VELTO_DECLARE_OBJECT_JSON_READ()

public:
    static constexpr int32_t kPersistentTypeID = 198;
    static constexpr uint32_t kMaxReservedParticles = 50000;

    ParticleSystem(MemLabelId label, ObjectCreationMode mode);
    ~ParticleSystem() override;

    void AwakeAfterLoad(AwakeFromLoadMode mode) override;

    // Version of the stored form: the settings inline, then the 22 modules.
    static constexpr int kTransferVersion = 6;
    // Whether the system's motion can be written in closed form (the
    // prewarm then creates the surviving particles directly).
    bool ComputeProceduralEligibility() const;
    void Deactivate(DeactivateOperation operation) override;

    // Module start-up and shut-down (the manager, the force-field list, the
    // transform interests, the per-frame entry points).
    static void InitializeModule();
    static void ShutdownModule();
    // The class's message callbacks: the shape's source mesh deleted or changed.
    static void InitializeClass();
    void OnMeshDeleted();
    void OnMeshModified();
    // When a scene replaces the loaded ones: every update and geometry job
    // completed.
    static void ResetForNewScene();

    // Playback.
    void Play(bool allowPrewarm = true);
    void Stop(bool keepParticles = false);
    bool IsPlaying() const;
    bool CouldHaveParticlesAt(double time) const;
    void EvaluateStartDelay();
    void CheckCulling();
    void PauseForCulling();
    void ResumeAfterCulling();
    // All particles and queued emissions removed, lights off, the bounds emptied.
    void ClearParticles();

    // Restart and prewarm: the length to simulate for a requested time t
    // (and the starting phase and carried fraction), false when there is
    // nothing to simulate or the window is beyond float precision.
    bool ComputePrewarmWindow(float& simulatedLength, float t);
    void ResetRandomSeeds();
    void PrewarmIfNeeded();
    // The longest lifetime through the chains of sub-emitters below the
    // system, given the lifetime so far; 0 without sub-emitters. A system
    // already on the path counts once and is not entered again.
    float SubEmitterLifetimeChain(float lifetimeSoFar) const;
    // The largest start lifetime.
    float GetMaxStartLifetime() const;

    // Where the emitter's frame comes from.
    enum EmitterTransformSource : int32_t
    {
        kEmitterOwnTransform = 0,
        kEmitterShapeRenderer = 1, // the renderer the shape module emits from
        kEmitterCustomSpace = 2,   // the custom simulation space
    };
    // The simulation frame, the emitter's place in it, their inverses, the
    // emitter rotation and the two scales, from the emitter transform (the
    // source renderer's for kind 1) and, for kind 2, the custom transform.
    void UpdateEmitterMatrices(EmitterTransformSource kind, Transform& emitter, Transform* custom);
    // The frame source: a renderer the shape module emits from, else the
    // custom simulation space, else the own transform; source receives the
    // source's transform when its reference resolves (null otherwise).
    EmitterTransformSource GetEmitterTransformSource(Transform** source) const;
    // The same from the frame source of the system.
    void RefreshEmitterMatrices();
    // The matrices of the listed systems whose frame can change outside
    // their own transform, that start or whose transform changed.
    static void RefreshEmitterTransforms();

    // The colours the renderer draws with: the particles' colours through
    // colour over lifetime and colour by speed, turned to linear values in
    // linear colour space (alpha kept). out holds the count rounded up to four.
    static void ComputeRenderColors(const ParticleSystemModules& modules, const ParticleSystemParticles& particles, ColorRGBA32* out,
                                    bool linearColorSpace);
    // Capacity for a start: the estimate, at most 50000 and (without the
    // ring buffer) the particle limit, rounded up to 32.
    void ReserveForPlay();
    // A stopped system plays what is emitted into it, without emitting itself.
    void StartForExternalEmission();

    // Procedural mode: an emission of a sub-step recorded instead of made
    // (the count limited to maxNumParticles without the ring buffer), and
    // the surviving particles created in their final state at the end of the
    // update.
    void QueueProceduralEmission(size_t spreadCount, size_t totalCount, float endTime, float emissionTime);
    void ResolveProceduralEmission(ParticleSystemUpdateData& data);

    // Emission from scripts (main thread; each waits for the system's job).
    // count particles with the system's own start values and shape, born now
    // where the emitter is now; nothing for a count of 0 or less.
    void Emit(int32_t count);
    // count particles whose fields marked given in the record override the
    // start values.
    void EmitParticlesExternal(const ParticleSystemEmitParams& params, int32_t count);
    // One particle given completely; nothing when its remaining lifetime is
    // not positive.
    void EmitParticleRecord(const ScriptParticleRecord& particle);

    // The most particles alive at once from lifetimes, rates and bursts.
    uint64_t EstimateMaxParticleCount() const;
    // The particles' box in the simulation frame, with the size margin.
    void UpdateBounds();

    // Manager membership and the completion of the update job.
    void AddToManager();
    void RemoveFromManager();
    int32_t GetManagerIndex() const { return m_ManagerIndex; }
    void SyncJobs(bool waitForAll = true);
    void PostUpdate();
    // The collision and trigger events of the update to scripts (nothing
    // while the game object is being destroyed); the trigger lists emptied.
    void SendCollisionAndTriggerMessages();
    void SetTransformInterest(bool on);
    bool IsUpdateJobPending() const { return m_UpdateJobPending; }

    // The per-frame entry points and the sync the camera code asks for.
    static void BeginUpdateAll();
    // The scheduling body of BeginUpdateAll: the sub-emitter trees marked,
    // the collision budget shared out, one job per listed system (a
    // sub-emitter's after its parent's), the world-collision and trigger
    // systems' jobs completed.
    static void ScheduleUpdates(float timeScale);
    // Marks the sub-emitters below the system (a system already on the path
    // is not entered again).
    void MarkSubEmitters();
    // The frame's share of collision queries of each listed system.
    static void DistributeCollisionBudget();
    bool NeedsCollisionBudget() const;
    int32_t GetCollisionQueryBudget() const { return m_CollisionQueryBudget; }
    // Hands each listed system's pending collision batch to the 2D physics
    // module (collision mode 2D) or the 3D one and empties it; a batch whose
    // module is absent is dropped.
    static void SubmitCollisionQueries();
    // The text logged when a sub-emitter is driven by two parents.
    static const char kSubEmitterChildMessage[];
    static void EndUpdateAll();
    static void SyncAllSystems();

    // Sets playOnAwake here and on every particle system below the transform.
    void SetPlayOnAwakeRecursive(bool playOnAwake);

    // Each block repairs its settings: prewarm only with looping (and then
    // no start delay), the shape's material index, the bursts against the
    // duration, the texture sheet's row.
    void CheckConsistency() override;
    // The script's reset: a renderer made sure of, the settings and every
    // module back to their defaults, a new seed.
    void ResetToDefaults();
    // Adds a ParticleSystemRenderer when the game object has none; the object
    // model's failure text is logged when it cannot.
    void EnsureRenderer();
    void EnsureAxisOfRotation();

    float GetStartDelayScalar() const;
    // The scalar set, its polynomial forms rebuilt, the delay left evaluated again.
    void SetStartDelayScalar(float value);
    const MinMaxCurve& GetStartDelay() const;
    float GetSimulationSpeed() const;
    // Kept in [0, 100].
    void SetSimulationSpeed(float value);
    bool GetLooping() const;
    void SetLooping(bool looping);
    float GetDuration() const;
    // 1 and 1 unless the texture sheet is enabled.
    void GetTextureSheetTiles(int32_t& tilesX, int32_t& tilesY) const;
    // The particles' box in world space.
    static AABB GetWorldBounds(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state);
    bool IsStopped() const;
    static void OnHierarchyChanged(const TransformAccess* transforms, size_t count);

    size_t GetParticleCount() const;
    static uint64_t GetTRSInterestMask();
    // The change system whose listener of a playing system's transform is
    // the system itself.
    static TransformChangeSystemHandle GetTRSSystem();

    // Geometry work holding the storage and module block: a holder adds a
    // reference before it starts and releases it when done; the last release
    // frees both.
    static void RetainParticleData(ParticleSystemParticles& particles);
    static void ReleaseParticleData(ParticleSystemParticles* particles, ParticleSystemModules* modules);

    ParticleSystemParticles& GetParticles() { return *m_Particles; }
    ParticleSystemReadOnlyState& GetReadOnlyState() { return *m_ReadOnlyState; }
    const ParticleSystemReadOnlyState& GetReadOnlyState() const { return *m_ReadOnlyState; }
    ParticleSystemState& GetState() { return *m_State; }
    const ParticleSystemState& GetState() const { return *m_State; }
    ParticleSystemModules& GetModules() { return *m_Modules; }
    const ParticleSystemModules& GetModules() const { return *m_Modules; }

    // The frame's delta time for this system (unscaled when it asks for it).
    float GetFrameDeltaTime() const;

    // Flags of an update.
    enum UpdateFlags : uint32_t
    {
        kUpdateFixedStep = 1,
        kUpdateProcedural = 2,
    };
    // Flags of Simulate.
    enum SimulateFlags : uint32_t
    {
        kSimulateFixedStep = 1,
        kSimulateRestart = 2,
    };

    // The longest sub-step of an update: the fixed time step in fixed-step
    // mode, else the scaled time in equal parts no longer than the maximum
    // particle timestep.
    static float GetMaxSubStep(bool fixedStep, bool useUnscaledTime, float scaledDeltaTime);
    // The main thread's preparation of an update: the rigidbody the emitter
    // velocity is measured from, the force fields, the collision planes, the
    // shape's source data, the lights' template.
    void PreUpdate(ParticleSystemUpdateData& data);
    // The velocity of the non-kinematic 3D rigidbody on the game object or
    // above it, while the world plays and the settings ask for it.
    void UpdateRigidbodyVelocity();
    // One update on the calling thread, then the post-update.
    void UpdateImmediate(uint32_t flags, float dt);
    // Plays for t on the calling thread and leaves the system paused.
    void Simulate(float t, uint32_t flags);
    // The per-update step: emitter velocity, scaled time, the sub-steps.
    void Update(float dt, uint32_t flags, int32_t collisionBudget);
    void Update(ParticleSystemUpdateData& data, uint32_t flags, int32_t collisionBudget);
    // Consumes the accumulated time in sub-steps no longer than maxSubStep.
    void AdvanceAndEmit(uint32_t flags, float maxSubStep);
    void AdvanceAndEmit(ParticleSystemUpdateData& data, uint32_t flags, float maxSubStep);
    // Ages, moves and retires the particles from first over one step; the
    // counter, when given, drops by one per particle removed.
    void AgeIntegrateAndKill(size_t first, float dt, size_t* killCounter);
    // The parts of that step, four particles at a time: the ages by
    // ring-buffer mode, the positions by the velocities, the rotations by
    // the angular velocities.
    static void AgeParticles(ParticleSystemParticles& particles, int32_t ringMode, const Vector2f& loopRange, size_t maxParticles, size_t first,
                             float dt);
    static void MoveParticles(ParticleSystemParticles& particles, size_t first, float dt);
    static void IntegrateRotation(ParticleSystemParticles& particles, size_t first, float dt);

    // One step of [first, end): the modules before the move, aging, motion
    // and death, the modules after the move.
    void UpdateParticles(ParticleSystemUpdateData& data, size_t first, size_t end, size_t* killCounter, float dt);
    // The modules that change velocities and rotations, in their fixed
    // order; `live` for the live particles (not a batch of new ones).
    void UpdateModulesBeforeMove(ParticleSystemUpdateData& data, size_t first, size_t end, const float dt[4], bool live);
    // The modules that react to the new positions, in their fixed order.
    void UpdateModulesAfterMove(ParticleSystemUpdateData& data, size_t first, size_t end, const float dt[4]);
    // The current sizes (size, size by speed, noise on size) of [first, end).
    void UpdateParticleSizes(size_t first, size_t end);
    // Whether an enabled module reads the sizes inside every step.
    bool NeedsPerStepSizes() const;
    static void ResetTrailHistories(ParticleTrailHistory& history);

    // Emission. Creates up to totalCount particles at the end of a sub-step
    // of stepLength ending at cycle time endTime; the first spreadCount are
    // spread over the step, the rest are born at its end.
    void EmitBatch(ParticleSystemUpdateData& data, size_t spreadCount, size_t totalCount, float endTime, float stepLength, float stepsToCome);
    // Grows the storage for `requested` new particles (which becomes the
    // number granted) and returns the first new slot, the old live count
    // rounded up to four; oldCount receives the old live count.
    size_t ReserveSlots(size_t& requested, size_t& oldCount);
    // Start values, shape placement, birth-time offsets and the partial
    // first step of the new slots [first, padded end); `granted` drops by
    // the new particles that die within their first step.
    void InitializeNewParticles(ParticleSystemUpdateData& data, ParticleSystemEmissionState& emission, bool allowInheritance,
                                const Vector3f& emitterVelocity, const Matrix4x4f& emitterMatrix, size_t first, float startTime, float stepLength,
                                float stepsToCome, float endTime, size_t spreadCount, size_t& granted, bool shapeSetsRotationAxis);
    // Closes the gap behind the old particles, sets the count and, in the
    // ring-buffer modes, lets the particles beyond maxParticles replace the
    // oldest ones.
    void FinishBatch(size_t firstNew, size_t oldCount, size_t granted, size_t maxParticles);
    // Emits a parent particle's event into this (child) system, with the
    // given update record or one of the parent's step length, and catches
    // the new particles up on the parent's remaining time.
    void EmitSubEmitterParticles(ParticleSystemUpdateData* data, const ParticleSubEmitterRequest& request);
    // The birth part of the velocity of [first, end) (multiples of four):
    // start speed at the normalized birth times (four per group) and the
    // emitter velocity the particles inherit.
    void ApplyStartSpeedAndInheritVelocity(size_t first, size_t end, const Vector3f& emitterVelocity, const float* birthTimes, bool applyStartSpeed,
                                           bool inheritVelocity);
    // The optional particle channels the enabled modules need.
    void EnsureRequiredChannels();

private:
    static void UpdateJob(void* userData);
    // Dead particles removed from first on; with trailHold those whose
    // trail still has points stay.
    void KillDeadParticles(size_t first, size_t* killCounter, bool trailHold);
    void RunStopAction();
    // After Simulate: the bounds of the distinct sub-emitter systems.
    void RefreshSubEmitterBounds();

    // One system of a frame's tree below a root.
    struct ScheduleEntry
    {
        ParticleSystem* system;
        ParticleSystemUpdateData* data; // null once released or scheduled
        const JobFence* dependency;     // the parent's job; none for the root
        int depth;
    };
    // One system's update record for this frame, prepared on the main thread.
    ParticleSystemUpdateData* CreateUpdateData(float dt);
    static void ReleaseUpdateData(ParticleSystemUpdateData* data);
    static void BuildSubEmitterEntries(ParticleSystemUpdateData& data, dynamic_array<ScheduleEntry>& entries, dynamic_array<ParticleSystem*>& path,
                                       int depth, float scaledDeltaTime, float unscaledDeltaTime);
    static void ScheduleEntries(dynamic_array<ScheduleEntry>& entries, dynamic_array<JobFence*>& toComplete, JobBatch& batch, double now,
                                float scaledDeltaTime, float unscaledDeltaTime);
    void MarkSubEmitters(dynamic_array<ParticleSystem*>& path);

    ParticleSystemParticles* m_Particles = nullptr;
    ParticleSystemReadOnlyState* m_ReadOnlyState = nullptr;
    ParticleSystemState* m_State = nullptr;
    ParticleSystemModules* m_Modules = nullptr;
    int32_t m_CollisionQuality = -1;
    int32_t m_CollisionInterval = 0;
    int32_t m_CollisionFramesLeft = 0;
    int32_t m_CollisionQueryBudget = 0;
    int32_t m_ManagerIndex = -1;
    // The record of the update running now (its death sub-emitters fire as
    // particles die); none outside an update.
    ParticleSystemUpdateData* m_ActiveUpdateData = nullptr;
    bool m_UpdateJobPending = false;
    JobFence m_UpdateJobFence;
};

void RegisterClass_ParticleSystem(const char* moduleName);

class MessageIdentifier;
extern MessageIdentifier kOnParticleSystemStopped;
extern MessageIdentifier kOnParticleCollision;
extern MessageIdentifier kOnParticleTrigger;
