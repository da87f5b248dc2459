#pragma once

#include "Host/PhysicsKit/KitInternal.h"

namespace physkit
{
// The shader's answer for one shape pair, asked again when either shape's
// filter generation moved on.
struct PairDecision
{
    uint32_t filterFlags = 0;
    uint32_t pairFlags = 0;
    uint32_t generation0 = 0;
    uint32_t generation1 = 0;

    bool Collides() const
    {
        return (filterFlags & (kFilterKill | kFilterSuppress)) == 0 &&
               (pairFlags & (kPairDetectDiscreteContact | kPairDetectCcdContact)) != 0;
    }
};

// Shapes of a pair, the lower id first: the order of the shader's arguments
// and of every report.
inline uint64_t ShapePairKey(uint32_t id0, uint32_t id1)
{
    return id0 < id1 ? (uint64_t(id0) << 32) | id1 : (uint64_t(id1) << 32) | id0;
}

// A pair touching (or, with a trigger, overlapping) after a step.
struct TouchRecord
{
    uint64_t key = 0;
    ShapeImpl* shapes[2] = {nullptr, nullptr};
    uint32_t pairFlags = 0;
    bool trigger = false;
    bool touching = false;
    uint32_t pointStart = 0;
    uint32_t pointCount = 0;
};

struct ContactReport
{
    ContactPairHeader header;
    ContactPair pair;
    uint32_t pointStart = 0;
};

class JointImpl;

// A joint acting in a step: its Bullet constraint and force feedback.
struct StepConstraint
{
    JointImpl* joint = nullptr;
    btTypedConstraint* constraint = nullptr;
    btJointFeedback* feedback = nullptr;
    // Whether actor 0's side is Bullet's body A (else the world is).
    bool actor0IsBodyA = true;
};

class StepTask final : public LightCpuTask
{
public:
    void Run() override;
    // The step counts as done once its continuation has been released, so
    // that the next Simulate never meets a task still in the dispatcher.
    void Release() override;
    const char* GetName() const override { return "physkit.Step"; }

    SceneImpl* m_Scene = nullptr;
    float m_ElapsedTime = 0.0f;
};

class KitWorld final : public btDiscreteDynamicsWorld
{
public:
    KitWorld(SceneImpl& scene, btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
             btCollisionConfiguration* configuration)
        : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration), m_Scene(scene)
    {
    }
    void solveConstraints(btContactSolverInfo& solverInfo) override;

    SceneImpl& m_Scene;
};

class KitOverlapFilter final : public btOverlapFilterCallback
{
public:
    explicit KitOverlapFilter(SceneImpl& scene) : m_Scene(scene) {}
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override;

    SceneImpl& m_Scene;
};

class SceneImpl final : public Scene
{
public:
    SceneImpl(PhysicsImpl& physics, const SceneDesc& desc);
    ~SceneImpl();

    Physics& GetPhysics() override { return m_Physics; }
    uint32_t GetFlags() const override { return m_Flags; }
    void SetGravity(const Vector3f& gravity) override;
    Vector3f GetGravity() const override { return m_Gravity; }
    void SetBounceThresholdVelocity(float velocity) override;
    float GetBounceThresholdVelocity() const override { return m_BounceThreshold; }
    void SetFrictionType(FrictionType type) override;
    FrictionType GetFrictionType() const override { return m_FrictionType; }
    void SetSimulationEventCallback(SimulationEventCallback* callback) override { m_EventCallback = callback; }
    SimulationEventCallback* GetSimulationEventCallback() const override { return m_EventCallback; }
    uint32_t AddBroadPhaseRegion(const BroadPhaseRegion& region, bool populateRegion) override;
    uint32_t GetNbBroadPhaseRegions() const override { return uint32_t(m_Regions.size()); }
    void AddActor(Actor& actor) override;
    void RemoveActor(Actor& actor, bool wakeOnLostTouch) override;
    uint32_t GetNbActors(uint32_t actorTypes) const override;
    void GetSimulationStatistics(SimulationStatistics& statistics) const override;
    bool Simulate(float elapsedTime, BaseTask* completion, void* scratchMemory, uint32_t scratchMemorySize,
                  bool controlSimulation) override;
    bool CheckResults(bool block) override;
    bool FetchResults(bool block, uint32_t* errorState) override;
    TaskManager* GetTaskManager() const override { return const_cast<TaskManager*>(&m_TaskManager); }
    void* GetVisualDebuggerClient() const override { return nullptr; }
    bool Raycast(const Vector3f& origin, const Vector3f& unitDirection, float distance, RaycastCallback& hits, uint16_t hitFlags,
                 const QueryFilterData& filterData, QueryFilterCallback* filterCall) const override;
    bool Sweep(const Geometry& geometry, const Pose& pose, const Vector3f& unitDirection, float distance, SweepCallback& hits,
               uint16_t hitFlags, const QueryFilterData& filterData, QueryFilterCallback* filterCall, float inflation) const override;
    bool Overlap(const Geometry& geometry, const Pose& pose, OverlapCallback& hits, const QueryFilterData& filterData,
                 QueryFilterCallback* filterCall) const override;
    void Release() override;

    // Stepping (Scene.cpp).
    void RunStep(float elapsedTime);
    void BeforeTick(float timeStep);
    void AfterStep();
    // Removal: the shape's pairs report lost with the removed flags at the
    // next fetch; the shape itself is freed after that fetch.
    void ShapeRemoved(ShapeImpl& shape, bool wakeTouching, bool actorRemoved);
    void WakeObjectsTouching(const btCollisionObject* object);
    void QueueDeadShape(ShapeImpl* shape) { m_DeadShapes.push_back(shape); }
    void QueueDeadActor(Actor* actor) { m_DeadActors.push_back(actor); }
    bool IsStepping() const { return m_StepRunning; }

    // Pair filtering (SceneFilter.cpp).
    const PairDecision& DecidePair(ShapeImpl& a, ShapeImpl& b);
    const PairDecision* FindDecision(const ShapeImpl& a, const ShapeImpl& b) const;
    bool ObjectsMayMeet(const btCollisionObject* a, const btCollisionObject* b) const;
    void HoldBackUnsolvedContacts();
    void RestoreHeldContacts();
    void ForgetShapePairs(const ShapeImpl& shape);

    // Reports (SceneReports.cpp).
    void GatherReports();
    void DeliverReports();
    void ReportRemovedPairs(const ShapeImpl& shape, bool actorRemoved);

    PhysicsImpl& m_Physics;
    uint32_t m_Flags;
    Vector3f m_Gravity;
    float m_BounceThreshold;
    FrictionType m_FrictionType;
    SimulationFilterShader m_FilterShader;
    SimulationEventCallback* m_EventCallback;
    TaskManager m_TaskManager;
    StepTask m_StepTask;

    btDefaultCollisionConfiguration* m_CollisionConfiguration = nullptr;
    btCollisionDispatcher* m_Dispatcher = nullptr;
    btDbvtBroadphase* m_Broadphase = nullptr;
    btSequentialImpulseConstraintSolver* m_Solver = nullptr;
    KitWorld* m_World = nullptr;
    KitOverlapFilter m_OverlapFilter;

    KitVector<ActorCore*> m_Actors;
    KitVector<BroadPhaseRegion> m_Regions;

    KitHashMap<uint64_t, PairDecision> m_Decisions;
    struct HeldPoint
    {
        btPersistentManifold* manifold;
        btManifoldPoint point;
    };
    KitVector<HeldPoint> m_HeldPoints;
    // Set once some pair is suppressed or reports without solving: only then
    // do manifold points need sorting out before the solver.
    bool m_SomePairsUnsolved = false;

    // Touching pairs after the last step, sorted by key.
    KitVector<TouchRecord> m_Touching;
    // Scratch of GatherReports, kept for its capacity.
    KitVector<TouchRecord> m_Current;
    KitHashMap<uint64_t, uint32_t> m_CurrentIndex;
    struct GatheredPoint
    {
        uint64_t key;
        ContactPairPoint point;
    };
    KitVector<GatheredPoint> m_GatheredPoints;
    // Reports waiting for the next fetch.
    KitVector<ContactReport> m_ContactReports;
    KitVector<ContactPairPoint> m_ReportPoints;
    KitVector<TriggerPair> m_TriggerReports;
    KitVector<StepConstraint> m_StepConstraints;
    // The world side of joints: a body without mass or shape at the origin,
    // made at the first joint (never in the world itself).
    btRigidBody* m_JointWorldBody = nullptr;
    KitVector<ConstraintInfo> m_BrokenJoints;
    KitVector<ShapeImpl*> m_DeadShapes;
    KitVector<Actor*> m_DeadActors;
    // Actors removed since the last fetch: their lost pairs still name them.
    KitVector<ActorCore*> m_RemovedActors;

    std::mutex m_StepMutex;
    std::condition_variable m_StepDoneSignal;
    bool m_StepRunning = false;
    bool m_StepDone = false;
};
} // namespace physkit
