#pragma once

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Utilities/PairHashMap.h"
#include "Runtime/Utilities/dynamic_array.h"

class Collider2D;
class IJoint2D;
class IStepListener2D;
class PhysicsContacts2D;
class Rigidbody2D;
class WorldContactFilter2D;
class WorldContactListener2D;
class r2Body;
class r2World;

// The engine-side owner of one 2D world: the world with its static ground
// body (which carries the fixtures of colliders without a rigid body), its
// contact filter and listener, the contacts store, the collider pairs that
// never collide and the lists the manager walks when it steps the scene.
//
// Threads: main thread; the world step may spread over job workers and
// returns when they are done.
class PhysicsScene2D
{
public:
    static constexpr int kDepthBucketCount = 64;

    PhysicsScene2D(MemLabelId label, int32_t handle);
    ~PhysicsScene2D();
    PhysicsScene2D(const PhysicsScene2D&) = delete;
    PhysicsScene2D& operator=(const PhysicsScene2D&) = delete;

    // Gravity from the settings, (0, 0) without them.
    void CreateWorld();
    void DestroyWorld();
    // No world, or only the ground body without fixtures and joints.
    bool IsEmpty() const;
    void StepWorld(int32_t velocityIterations, int32_t positionIterations, float timeStep);
    void StepListeners(float timeStep);
    // Breaks the joints whose reaction passes their limits, after a step.
    void CheckJointBreaks(float timeStep);

    bool IsCollisionIgnored(const Collider2D* a, const Collider2D* b) const;
    void ForgetIgnoredPairs(const Collider2D& collider);

    // Bucket 63 for 64 and deeper (logged), 0 for a negative depth.
    dynamic_array<Rigidbody2D*>& GetDepthBucket(int depth);
    void AddToDepthBucket(Rigidbody2D& rigidbody);
    void RemoveFromDepthBucket(Rigidbody2D& rigidbody);

    int32_t GetHandle() const { return m_Handle; }
    MemLabelId GetLabel() const { return m_Label; }
    r2World* GetWorld() const { return m_World; }
    r2Body* GetGroundBody() const { return m_GroundBody; }
    PhysicsContacts2D* GetContacts() const { return m_Contacts; }
    dynamic_array<IStepListener2D*>& GetStepListeners() { return m_StepListeners; }
    dynamic_array<IJoint2D*>& GetJoints() { return m_Joints; }
    dynamic_array<Rigidbody2D*>& GetInterpolationList() { return m_InterpolationList; }
    int64_t GetStepStamp() const { return m_StepStamp; }
    void SetStepStamp(int64_t stamp) { m_StepStamp = stamp; }
    double GetSimulationTime() const { return m_SimulationTime; }
    void SetSimulationTime(double time) { m_SimulationTime = time; }
    float GetStepTime() const { return m_StepTime; }
    void SetStepTime(float time) { m_StepTime = time; }
    bool IsSimulating() const { return m_Simulating; }
    void SetSimulating(bool simulating) { m_Simulating = simulating; }
    bool IsOrderChanged() const { return m_OrderChanged; }
    void SetOrderChanged(bool changed) { m_OrderChanged = changed; }

private:
    MemLabelId m_Label;
    int32_t m_Handle;
    r2World* m_World = nullptr;
    r2Body* m_GroundBody = nullptr;
    WorldContactFilter2D* m_Filter = nullptr;
    WorldContactListener2D* m_Listener = nullptr;
    PhysicsContacts2D* m_Contacts = nullptr;
    dynamic_array<IStepListener2D*> m_StepListeners;
    dynamic_array<IJoint2D*> m_Joints;
    PairHashMap m_IgnoredPairs;
    dynamic_array<Rigidbody2D*> m_InterpolationList;
    dynamic_array<Rigidbody2D*> m_DepthBuckets[kDepthBucketCount];
    int64_t m_StepStamp = 0;
    double m_SimulationTime = 0.0;
    float m_StepTime = 0.0f;
    bool m_Simulating = false;
    bool m_OrderChanged = true;
};
