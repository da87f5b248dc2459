#pragma once

#include <atomic>

#include "Host/PhysicsKit/KitObjects.h"

// Scenes: tasks and the CPU dispatcher, simulation events, the descriptor,
// stepping and scene queries.
namespace physkit
{
class TaskManager;

// A unit of work handed to the CPU dispatcher, which calls Run() and then
// Release() on one of its threads.
class BaseTask
{
public:
    virtual ~BaseTask() = default;
    virtual void Run() = 0;
    virtual const char* GetName() const = 0;
    virtual void AddReference() = 0;
    virtual void RemoveReference() = 0;
    virtual int32_t GetReference() const = 0;
    virtual void Release() = 0;

    TaskManager* GetTaskManager() const { return m_TaskManager; }

protected:
    TaskManager* m_TaskManager = nullptr;
};

// A task submitted when its last reference is dropped; when it is released it
// drops one reference of its continuation.
class LightCpuTask : public BaseTask
{
public:
    // One reference; the continuation, when given, gains one.
    void SetContinuation(TaskManager& manager, BaseTask* continuation);
    void AddReference() override;
    void RemoveReference() override;
    int32_t GetReference() const override;
    void Release() override;

protected:
    BaseTask* m_Continuation = nullptr;
    std::atomic<int32_t> m_RefCount{0};
};

// Implemented by the engine: runs tasks on its job threads (or inline).
class CpuDispatcher
{
public:
    virtual ~CpuDispatcher() = default;
    virtual void SubmitTask(BaseTask& task) = 0;
    virtual uint32_t GetWorkerCount() const = 0;
};

class TaskManager
{
public:
    explicit TaskManager(CpuDispatcher* dispatcher) : m_Dispatcher(dispatcher) {}
    CpuDispatcher* GetCpuDispatcher() const { return m_Dispatcher; }
    void SubmitTask(BaseTask& task) { m_Dispatcher->SubmitTask(task); }

private:
    CpuDispatcher* m_Dispatcher;
};

// Contact report: one header and one pair per reported shape pair.
enum : uint16_t
{
    kPairHeaderRemovedActor0 = 1,
    kPairHeaderRemovedActor1 = 2,
};
enum : uint16_t
{
    kContactPairRemovedShape0 = 1,
    kContactPairRemovedShape1 = 2,
    kContactPairHasImpulses = 4,
};
enum : uint8_t
{
    kTriggerPairRemovedTrigger = 1,
    kTriggerPairRemovedOther = 2,
};

struct ContactPairHeader
{
    Actor* actors[2] = {nullptr, nullptr};
    uint16_t flags = 0;
};

// Normals point from the pair's second shape to its first; a negative
// separation is a penetration; the impulse is the one the solver applied.
struct ContactPairPoint
{
    Vector3f position = Vector3f::zero;
    float separation = 0.0f;
    Vector3f normal = Vector3f::zero;
    Vector3f impulse = Vector3f::zero;
};

struct ContactPair
{
    Shape* shapes[2] = {nullptr, nullptr};
    uint16_t flags = 0;
    uint16_t events = 0;
    uint32_t contactCount = 0;
    const ContactPairPoint* points = nullptr;

    // Copies up to `size` points; returns how many.
    uint32_t ExtractContacts(ContactPairPoint* buffer, uint32_t size) const;
};

struct TriggerPair
{
    Shape* triggerShape = nullptr;
    Actor* triggerActor = nullptr;
    Shape* otherShape = nullptr;
    Actor* otherActor = nullptr;
    uint32_t status = 0;
    uint8_t flags = 0;
};

struct ConstraintInfo
{
    void* constraint = nullptr;
    void* externalReference = nullptr;
    uint32_t type = 0;
};

// Implemented by the engine; called by FetchResults on the fetching thread.
class SimulationEventCallback
{
public:
    virtual ~SimulationEventCallback() = default;
    virtual void OnConstraintBreak(ConstraintInfo* constraints, uint32_t count) = 0;
    virtual void OnWake(Actor** actors, uint32_t count) = 0;
    virtual void OnSleep(Actor** actors, uint32_t count) = 0;
    virtual void OnContact(const ContactPairHeader& header, const ContactPair* pairs, uint32_t count) = 0;
    virtual void OnTrigger(TriggerPair* pairs, uint32_t count) = 0;
    virtual void OnAdvance() = 0;
};

struct BroadPhaseRegion
{
    Bounds bounds;
    void* userData = nullptr;
};

struct SimulationStatistics
{
    uint32_t nbStaticBodies = 0;
    uint32_t nbDynamicBodies = 0;
    uint32_t nbKinematicBodies = 0;
};

class SceneDesc
{
public:
    explicit SceneDesc(const ToleranceScale& scale);
    // A filter shader and a CPU dispatcher are needed.
    bool IsValid() const;

    Vector3f gravity = Vector3f::zero;
    SimulationFilterShader filterShader = nullptr;
    CpuDispatcher* cpuDispatcher = nullptr;
    SimulationEventCallback* simulationEventCallback = nullptr;
    uint32_t flags = kScenePersistentManifolds;
    BroadPhaseType broadPhaseType = kBroadPhaseSweepAndPrune;
    FrictionType frictionType = kFrictionPatch;
    float bounceThresholdVelocity;
};

// Query results. A face index is the source triangle of a triangle-mesh hit
// (the remap table applied) or the triangle of a height-field cell (two per
// cell, row-major); 0xFFFFFFFF otherwise. u and v are barycentric
// coordinates on a triangle mesh: point = (1 - u - v) a + u b + v c.
struct QueryHit
{
    Actor* actor = nullptr;
    Shape* shape = nullptr;
    uint32_t faceIndex = 0xFFFFFFFFu;
};

struct LocationHit : QueryHit
{
    uint16_t flags = 0;
    Vector3f position = Vector3f::zero;
    Vector3f normal = Vector3f::zero;
    float distance = 3.4028235e38f;
};

struct RaycastHit : LocationHit
{
    float u = 0.0f;
    float v = 0.0f;
};

struct SweepHit : LocationHit
{
};

struct OverlapHit : QueryHit
{
};

// Receives a query's hits: the closest blocking hit in `block`, touching
// hits in batches of up to `maxNbTouches` through ProcessTouches (false ends
// the query), then FinalizeQuery.
template <class Hit> class HitCallback
{
public:
    HitCallback(Hit* touchBuffer, uint32_t maxTouches) : touches(touchBuffer), maxNbTouches(maxTouches) {}
    virtual ~HitCallback() = default;
    virtual bool ProcessTouches(const Hit* buffer, uint32_t count) = 0;
    virtual void FinalizeQuery() {}
    bool HasAnyHits() const { return hasBlock || nbTouches > 0; }

    Hit block;
    bool hasBlock = false;
    Hit* touches;
    uint32_t maxNbTouches;
    uint32_t nbTouches = 0;
};

// The single-hit buffer (and one with room for N touches).
template <class Hit> class HitBuffer : public HitCallback<Hit>
{
public:
    HitBuffer(Hit* touchBuffer = nullptr, uint32_t maxTouches = 0) : HitCallback<Hit>(touchBuffer, maxTouches) {}
    bool ProcessTouches(const Hit*, uint32_t) override { return false; }
};

template <class Hit, uint32_t N> class HitBufferN : public HitBuffer<Hit>
{
public:
    HitBufferN() : HitBuffer<Hit>(m_Storage, N) {}

private:
    Hit m_Storage[N];
};

typedef HitCallback<RaycastHit> RaycastCallback;
typedef HitCallback<SweepHit> SweepCallback;
typedef HitCallback<OverlapHit> OverlapCallback;

struct QueryFilterData
{
    QueryFilterData() = default;
    QueryFilterData(const FilterData& filterData, uint16_t queryFlags) : data(filterData), flags(queryFlags) {}
    FilterData data;
    uint16_t flags = kQueryStatic | kQueryDynamic;
};

// Implemented by the engine. PreFilter runs once per shape the query reaches
// (with kQueryPreFilter), PostFilter once per hit (with kQueryPostFilter);
// each answers none, touch or block. Without a pre-filter every hit blocks.
class QueryFilterCallback
{
public:
    virtual ~QueryFilterCallback() = default;
    virtual QueryHitType PreFilter(const FilterData& filterData, const Shape* shape, const Actor* actor, uint16_t& hitFlags) = 0;
    virtual QueryHitType PostFilter(const FilterData& filterData, const QueryHit& hit) = 0;
};

class Scene
{
public:
    virtual Physics& GetPhysics() = 0;
    virtual uint32_t GetFlags() const = 0;
    virtual void SetGravity(const Vector3f& gravity) = 0;
    virtual Vector3f GetGravity() const = 0;
    virtual void SetBounceThresholdVelocity(float velocity) = 0;
    virtual float GetBounceThresholdVelocity() const = 0;
    virtual void SetFrictionType(FrictionType type) = 0;
    virtual FrictionType GetFrictionType() const = 0;
    virtual void SetSimulationEventCallback(SimulationEventCallback* callback) = 0;
    virtual SimulationEventCallback* GetSimulationEventCallback() const = 0;
    // Regions are recorded; answers the region's id, 0xFFFFFFFF when refused.
    virtual uint32_t AddBroadPhaseRegion(const BroadPhaseRegion& region, bool populateRegion = false) = 0;
    virtual uint32_t GetNbBroadPhaseRegions() const = 0;
    virtual void AddActor(Actor& actor) = 0;
    virtual void RemoveActor(Actor& actor, bool wakeOnLostTouch = true) = 0;
    virtual uint32_t GetNbActors(uint32_t actorTypes) const = 0;
    virtual void GetSimulationStatistics(SimulationStatistics& statistics) const = 0;
    // Submits the step as a task through the CPU dispatcher; `completion`,
    // when given, runs after it. Scratch memory is not used.
    virtual bool Simulate(float elapsedTime, BaseTask* completion = nullptr, void* scratchMemory = nullptr,
                          uint32_t scratchMemorySize = 0, bool controlSimulation = true) = 0;
    virtual bool CheckResults(bool block = false) = 0;
    // Waits for the step (when `block`), then delivers its reports to the
    // simulation event callback on this thread.
    virtual bool FetchResults(bool block = true, uint32_t* errorState = nullptr) = 0;
    virtual TaskManager* GetTaskManager() const = 0;
    // No visual-debugger client exists.
    virtual void* GetVisualDebuggerClient() const = 0;

    // Distances are along a unit direction; an infinite distance is allowed.
    virtual bool Raycast(const Vector3f& origin, const Vector3f& unitDirection, float distance, RaycastCallback& hits,
                         uint16_t hitFlags = kHitDefault, const QueryFilterData& filterData = QueryFilterData(),
                         QueryFilterCallback* filterCall = nullptr) const = 0;
    // Sphere, capsule and box sweeps.
    virtual bool Sweep(const Geometry& geometry, const Pose& pose, const Vector3f& unitDirection, float distance,
                       SweepCallback& hits, uint16_t hitFlags = kHitDefault, const QueryFilterData& filterData = QueryFilterData(),
                       QueryFilterCallback* filterCall = nullptr, float inflation = 0.0f) const = 0;
    virtual bool Overlap(const Geometry& geometry, const Pose& pose, OverlapCallback& hits,
                         const QueryFilterData& filterData = QueryFilterData(), QueryFilterCallback* filterCall = nullptr) const = 0;

    // Releases the actors still in the scene too.
    virtual void Release() = 0;

    void* userData = nullptr;

protected:
    virtual ~Scene() = default;
};

// Queries on one geometry, without a scene.
namespace GeometryQuery
{
// World bounds, each half extent scaled by `inflation` about the centre.
Bounds GetWorldBounds(const Geometry& geometry, const Pose& pose, float inflation = 1.01f);
// Sweeps geometry0 (sphere, capsule or box) from pose0 along the direction
// against geometry1 at pose1. An initial overlap is a hit at distance 0, or
// with kHitMtd at minus the penetration depth along the separating normal.
bool Sweep(const Vector3f& unitDirection, float distance, const Geometry& geometry0, const Pose& pose0, const Geometry& geometry1,
           const Pose& pose1, SweepHit& hit, uint16_t hitFlags = kHitDefault, float inflation = 0.0f);
} // namespace GeometryQuery
} // namespace physkit
