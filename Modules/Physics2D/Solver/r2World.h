#pragma once

#include <cstdint>

#include "Modules/Physics2D/Solver/r2BlockAllocator.h"
#include "Modules/Physics2D/Solver/r2Body.h"
#include "Modules/Physics2D/Solver/r2ContactManager.h"
#include "Modules/Physics2D/Solver/r2Joint.h"
#include "Modules/Physics2D/Solver/r2StackAllocator.h"
#include "Runtime/Utilities/dynamic_array.h"

// Told before the world destroys a joint or a fixture along with its body.
class r2Island;

class r2DestructionListener
{
public:
    virtual ~r2DestructionListener() {}
    virtual void SayGoodbye(r2Joint* joint) = 0;
    virtual void SayGoodbye(r2Fixture* fixture) = 0;
};

// Everything the solver simulates: bodies with their fixtures, joints and
// contacts, with the allocators and the contact manager. While a step runs
// the world is locked: creation, destruction and SetTransform are refused.
class r2World
{
public:
    enum Flags : uint32_t
    {
        e_newFixture = 0x1,
        e_locked = 0x2,
        e_clearForces = 0x4
    };

    explicit r2World(const r2Vec2& gravity);
    ~r2World();
    r2World(const r2World&) = delete;
    r2World& operator=(const r2World&) = delete;

    void SetContactFilter(r2ContactFilter* filter) { m_ContactManager.m_ContactFilter = filter; }
    void SetContactListener(r2ContactListener* listener) { m_ContactManager.m_ContactListener = listener; }
    void SetDestructionListener(r2DestructionListener* listener) { m_DestructionListener = listener; }

    // Null while locked.
    r2Body* CreateBody(const r2BodyDef* def);
    // Nothing while locked; the body's joints, contacts and fixtures go with it.
    void DestroyBody(r2Body* body);
    // Null while locked or for a type no kind is made for.
    r2Joint* CreateJoint(const r2JointDef* def);
    // Nothing while locked; wakes both bodies.
    void DestroyJoint(r2Joint* joint);

    // One step of dt seconds: new contacts, collide, the discrete and the
    // continuous stage, forces cleared, sensors refreshed. With the solver
    // settings' useMultithreading each stage runs in its job form.
    void Step(int32_t velocityIterations, int32_t positionIterations, float dt);
    void Solve(const r2TimeStep& step);
    void SolveTOI(const r2TimeStep& step);

    // The job forms of the stages (r2WorldJobs.cpp, r2IslandJobs.cpp,
    // r2ContinuousJobs.cpp). Each returns once all of its jobs are done.
    void FindNewContactsJobs();
    // With clearIslandFlags (a discrete solve follows) the island flags of
    // bodies, contacts and joints are cleared in the same round of jobs.
    void CollideJobs(bool clearIslandFlags = false);
    // After CollideJobs(true), which cleared the island flags.
    void SolveJobs(const r2TimeStep& step);
    void SolveTOIJobs(const r2TimeStep& step);
    void ClearForcesJobs();
    // With clearForces the bodies' forces are cleared by jobs of the same
    // round, before the sensor contacts are updated.
    void UpdateTriggerContactsJobs(bool clearForces = false);
    void SynchronizeFixturesJobs();
    void ClearIslandFlagsJobs();
    void SynchronizeContinuousFixturesJobs(r2Island& island);
    // One impact event of the continuous phase, serial or job form: both
    // bodies moved to minAlpha and the contact updated; when it touches, the
    // event's island (the contacts of both bodies that still touch at that
    // time, with the bodies they reach) solved for the rest of the step.
    // False when it does not touch: the contact is disabled and both bodies
    // are back where they were.
    bool SolveToiEvent(r2Island& island, r2Contact* minContact, float minAlpha, const r2TimeStep& step);

    void QueryAABB(r2QueryCallback* callback, const r2AABB& aabb) const;
    void QueryProxyAABB(r2QueryProxyCallback* callback, const r2AABB& aabb) const;
    void RayCast(r2RayCastCallback* callback, const r2Vec2& point1, const r2Vec2& point2) const;

    bool IsLocked() const { return (m_Flags & e_locked) != 0; }
    r2Body* GetBodyList() const { return m_BodyList; }
    r2Joint* GetJointList() const { return m_JointList; }
    r2Contact* GetContactList() const { return m_ContactManager.m_ContactList; }
    int32_t GetBodyCount() const { return m_BodyCount; }
    int32_t GetJointCount() const { return m_JointCount; }
    int32_t GetContactCount() const { return m_ContactManager.GetContactCount(); }
    int32_t GetProxyCount() const { return m_ContactManager.m_BroadPhase.GetProxyCount(); }
    r2ContactManager& GetContactManager() { return m_ContactManager; }
    r2BlockAllocator& GetBlockAllocator() { return m_BlockAllocator; }

    r2BlockAllocator m_BlockAllocator;
    r2StackAllocator m_StackAllocator;
    uint32_t m_Flags = e_clearForces;
    r2ContactManager m_ContactManager;
    r2Body* m_BodyList = nullptr;
    r2Joint* m_JointList = nullptr;
    int32_t m_BodyCount = 0;
    int32_t m_JointCount = 0;
    dynamic_array<r2Body*> m_MovingBodies;
    dynamic_array<r2Body*> m_StaticBodies;
    r2Vec2 m_Gravity;
    bool m_AllowSleep = true;
    r2DestructionListener* m_DestructionListener = nullptr;
    float m_InvDt0 = 0.0f;
    bool m_WarmStarting = true;
    bool m_ContinuousPhysics = true;
    bool m_SubStepping = false;
    bool m_StepComplete = true;
    // Island batches launched by the last job-form discrete solve.
    int32_t m_BatchCount = 0;
    // Of those, the batches whose contacts were solved in colours.
    int32_t m_ColouredBatchCount = 0;
    // Time-of-impact events handled by the last job-form continuous phase.
    int32_t m_ToiEventCount = 0;
};
