#pragma once

#include <cstdint>

#include "Modules/Physics2D/Solver/r2Joint.h"
#include "Modules/Physics2D/Solver/r2Math.h"

class r2Body;
class r2Contact;
class r2ContactListener;
class r2StackAllocator;
class r2World;
struct r2ContactVelocityConstraint;

// Moves positions by h·velocity, first slowing a body that would go further
// than the maximum translation or rotation in one step.
void r2IntegratePositions(r2Position* positions, r2Velocity* velocities, int32_t count, float h);
// The body's sweep, velocities and transform from its solver entries.
void r2WriteBackBody(r2Body* body, const r2Position& position, const r2Velocity& velocity);

// The bodies, contacts and joints solved together, with their positions and
// velocities; every array lives on the world's scratch stack.
class r2Island
{
public:
    r2Island(int32_t bodyCapacity, int32_t contactCapacity, int32_t jointCapacity, r2StackAllocator* allocator, r2ContactListener* listener,
             r2World* world);
    ~r2Island();
    r2Island(const r2Island&) = delete;
    r2Island& operator=(const r2Island&) = delete;

    void Clear()
    {
        m_BodyCount = 0;
        m_ContactCount = 0;
        m_JointCount = 0;
    }
    // The body's island index becomes its slot.
    void Add(r2Body* body);
    void Add(r2Contact* contact) { m_Contacts[m_ContactCount++] = contact; }
    void Add(r2Joint* joint) { m_Joints[m_JointCount++] = joint; }

    // Contacts and joints take their bodies' slots; the bodies' indices are reset.
    void PrepareIndices();
    void Solve(const r2TimeStep& step, const r2Vec2& gravity, bool allowSleep);
    void SolveTOI(const r2TimeStep& subStep, int32_t toiIndexA, int32_t toiIndexB);
    void Report(const r2ContactVelocityConstraint* constraints);

    r2StackAllocator* m_Allocator;
    r2ContactListener* m_Listener;
    r2World* m_World;
    r2Body** m_Bodies;
    r2Contact** m_Contacts;
    r2Joint** m_Joints;
    r2Position* m_Positions;
    r2Velocity* m_Velocities;
    int32_t m_BodyCount = 0;
    int32_t m_JointCount = 0;
    int32_t m_ContactCount = 0;
    int32_t m_BodyCapacity;
    int32_t m_ContactCapacity;
    int32_t m_JointCapacity;
};
