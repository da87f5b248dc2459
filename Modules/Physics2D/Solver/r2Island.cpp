#include "Modules/Physics2D/Solver/r2Island.h"

#include <cfloat>

#include "Modules/Physics2D/Solver/r2Body.h"
#include "Modules/Physics2D/Solver/r2Contact.h"
#include "Modules/Physics2D/Solver/r2ContactSolver.h"
#include "Modules/Physics2D/Solver/r2StackAllocator.h"
#include "Modules/Physics2D/Solver/r2Tasks.h"

r2Island::r2Island(int32_t bodyCapacity, int32_t contactCapacity, int32_t jointCapacity, r2StackAllocator* allocator,
                   r2ContactListener* listener, r2World* world)
    : m_Allocator(allocator), m_Listener(listener), m_World(world), m_BodyCapacity(bodyCapacity), m_ContactCapacity(contactCapacity),
      m_JointCapacity(jointCapacity)
{
    m_Bodies = static_cast<r2Body**>(m_Allocator->Allocate(bodyCapacity * int32_t(sizeof(r2Body*))));
    m_Contacts = static_cast<r2Contact**>(m_Allocator->Allocate(contactCapacity * int32_t(sizeof(r2Contact*))));
    m_Joints = static_cast<r2Joint**>(m_Allocator->Allocate(jointCapacity * int32_t(sizeof(r2Joint*))));
    m_Velocities = static_cast<r2Velocity*>(m_Allocator->Allocate(bodyCapacity * int32_t(sizeof(r2Velocity))));
    m_Positions = static_cast<r2Position*>(m_Allocator->Allocate(bodyCapacity * int32_t(sizeof(r2Position))));
}

r2Island::~r2Island()
{
    m_Allocator->Free(m_Positions);
    m_Allocator->Free(m_Velocities);
    m_Allocator->Free(m_Joints);
    m_Allocator->Free(m_Contacts);
    m_Allocator->Free(m_Bodies);
}

void r2Island::Add(r2Body* body)
{
    body->m_IslandIndex = m_BodyCount;
    m_Bodies[m_BodyCount++] = body;
}

void r2Island::PrepareIndices()
{
    for (int32_t i = 0; i < m_ContactCount; ++i)
    {
        r2Contact* contact = m_Contacts[i];
        contact->m_IslandIndexA = contact->GetFixtureA()->GetBody()->m_IslandIndex;
        contact->m_IslandIndexB = contact->GetFixtureB()->GetBody()->m_IslandIndex;
    }
    for (int32_t i = 0; i < m_JointCount; ++i)
    {
        r2Joint* joint = m_Joints[i];
        joint->m_IndexA = joint->m_BodyA->m_IslandIndex;
        joint->m_IndexB = joint->m_BodyB->m_IslandIndex;
    }
    for (int32_t i = 0; i < m_BodyCount; ++i)
        m_Bodies[i]->m_IslandIndex = -1;
}

void r2IntegratePositions(r2Position* positions, r2Velocity* velocities, int32_t count, float h)
{
    const r2SolverSettings& settings = r2GetSolverSettings();
    for (int32_t i = 0; i < count; ++i)
    {
        r2Vec2 c = positions[i].c;
        float a = positions[i].a;
        r2Vec2 v = velocities[i].v;
        float w = velocities[i].w;

        const r2Vec2 translation = h * v;
        if (r2Dot(translation, translation) > settings.maxTranslationSquared)
        {
            const float ratio = settings.maxTranslation / translation.Length();
            v *= ratio;
        }
        const float rotation = h * w;
        if (rotation * rotation > settings.maxRotationSquared)
        {
            const float ratio = settings.maxRotation / std::fabs(rotation);
            w *= ratio;
        }

        c += h * v;
        a += h * w;
        positions[i].c = c;
        positions[i].a = a;
        velocities[i].v = v;
        velocities[i].w = w;
    }
}

void r2WriteBackBody(r2Body* body, const r2Position& position, const r2Velocity& velocity)
{
    body->m_Sweep.c = position.c;
    body->m_Sweep.a = position.a;
    body->m_LinearVelocity = velocity.v;
    body->m_AngularVelocity = velocity.w;
    body->m_Xf.q.Set(body->m_Sweep.a);
    body->m_Xf.p = body->m_Sweep.c - r2Mul(body->m_Xf.q, body->m_Sweep.localCenter);
}

void r2Island::Solve(const r2TimeStep& step, const r2Vec2& gravity, bool allowSleep)
{
    const float h = step.dt;

    for (int32_t i = 0; i < m_BodyCount; ++i)
    {
        r2Body* b = m_Bodies[i];
        const r2Vec2 c = b->m_Sweep.c;
        const float a = b->m_Sweep.a;
        r2Vec2 v = b->m_LinearVelocity;
        float w = b->m_AngularVelocity;
        b->m_Sweep.c0 = b->m_Sweep.c;
        b->m_Sweep.a0 = b->m_Sweep.a;

        if (b->m_Type == r2_dynamicBody)
        {
            v += h * (b->m_GravityScale * gravity + b->m_InvMass * b->m_Force);
            w += h * b->m_InvI * b->m_Torque;
            v *= 1.0f / (1.0f + h * b->m_LinearDamping);
            w *= 1.0f / (1.0f + h * b->m_AngularDamping);
        }

        m_Positions[i].c = c;
        m_Positions[i].a = a;
        m_Velocities[i].v = v;
        m_Velocities[i].w = w;
    }

    r2SolverData solverData;
    solverData.step = step;
    solverData.positions = m_Positions;
    solverData.velocities = m_Velocities;

    r2ContactSolverDef contactSolverDef;
    contactSolverDef.step = step;
    contactSolverDef.contacts = m_Contacts;
    contactSolverDef.count = m_ContactCount;
    contactSolverDef.positions = m_Positions;
    contactSolverDef.velocities = m_Velocities;
    contactSolverDef.allocator = m_Allocator;

    r2ContactSolver contactSolver(&contactSolverDef);
    contactSolver.InitializeVelocityConstraints();
    if (step.warmStarting)
        contactSolver.WarmStart();

    for (int32_t i = 0; i < m_JointCount; ++i)
        m_Joints[i]->InitVelocityConstraints(solverData);

    for (int32_t it = 0; it < step.velocityIterations; ++it)
    {
        for (int32_t j = 0; j < m_JointCount; ++j)
            m_Joints[j]->SolveVelocityConstraints(solverData);
        contactSolver.SolveVelocityConstraints();
    }

    contactSolver.StoreImpulses();

    r2IntegratePositions(m_Positions, m_Velocities, m_BodyCount, h);

    bool positionSolved = false;
    for (int32_t it = 0; it < step.positionIterations; ++it)
    {
        const bool contactsOkay = contactSolver.SolvePositionConstraints();
        bool jointsOkay = true;
        for (int32_t j = 0; j < m_JointCount; ++j)
        {
            const bool jointOkay = m_Joints[j]->SolvePositionConstraints(solverData);
            jointsOkay = jointsOkay && jointOkay;
        }
        if (contactsOkay && jointsOkay)
        {
            positionSolved = true;
            break;
        }
    }

    for (int32_t i = 0; i < m_BodyCount; ++i)
    {
        r2Body* body = m_Bodies[i];
        if (body->m_Type == r2_staticBody)
            continue;
        r2WriteBackBody(body, m_Positions[i], m_Velocities[i]);
    }

    Report(contactSolver.m_VelocityConstraints);

    if (allowSleep)
    {
        const r2SolverSettings& settings = r2GetSolverSettings();
        const float linTolSqr = settings.linearSleepTolerance * settings.linearSleepTolerance;
        const float angTolSqr = settings.angularSleepTolerance * settings.angularSleepTolerance;
        float minSleepTime = FLT_MAX;
        for (int32_t i = 0; i < m_BodyCount; ++i)
        {
            r2Body* b = m_Bodies[i];
            if (b->m_Type == r2_staticBody)
                continue;
            if ((b->m_Flags & r2Body::e_autoSleepFlag) == 0 || b->m_AngularVelocity * b->m_AngularVelocity > angTolSqr ||
                r2Dot(b->m_LinearVelocity, b->m_LinearVelocity) > linTolSqr)
            {
                b->m_SleepTime = 0.0f;
                minSleepTime = 0.0f;
            }
            else
            {
                b->m_SleepTime += h;
                minSleepTime = std::min(minSleepTime, b->m_SleepTime);
            }
        }
        if (m_BodyCount > 0 && minSleepTime >= settings.timeToSleep && positionSolved)
        {
            for (int32_t i = 0; i < m_BodyCount; ++i)
                m_Bodies[i]->SetAwake(false);
        }
    }
}

void r2Island::SolveTOI(const r2TimeStep& subStep, int32_t toiIndexA, int32_t toiIndexB)
{
    for (int32_t i = 0; i < m_BodyCount; ++i)
    {
        const r2Body* b = m_Bodies[i];
        m_Positions[i].c = b->m_Sweep.c;
        m_Positions[i].a = b->m_Sweep.a;
        m_Velocities[i].v = b->m_LinearVelocity;
        m_Velocities[i].w = b->m_AngularVelocity;
    }

    r2ContactSolverDef contactSolverDef;
    contactSolverDef.contacts = m_Contacts;
    contactSolverDef.count = m_ContactCount;
    contactSolverDef.allocator = m_Allocator;
    contactSolverDef.step = subStep;
    contactSolverDef.positions = m_Positions;
    contactSolverDef.velocities = m_Velocities;
    r2ContactSolver contactSolver(&contactSolverDef);

    for (int32_t i = 0; i < subStep.positionIterations; ++i)
    {
        if (contactSolver.SolveTOIPositionConstraints(toiIndexA, toiIndexB))
            break;
    }

    m_Bodies[toiIndexA]->m_Sweep.c0 = m_Positions[toiIndexA].c;
    m_Bodies[toiIndexA]->m_Sweep.a0 = m_Positions[toiIndexA].a;
    m_Bodies[toiIndexB]->m_Sweep.c0 = m_Positions[toiIndexB].c;
    m_Bodies[toiIndexB]->m_Sweep.a0 = m_Positions[toiIndexB].a;

    contactSolver.InitializeVelocityConstraints();
    for (int32_t i = 0; i < subStep.velocityIterations; ++i)
        contactSolver.SolveVelocityConstraints();

    const r2JobOptions& options = r2GetSolverSettings().jobOptions;
    if (options.useMultithreading && m_BodyCount > options.islandSolverBodiesPerJob)
    {
        r2SolveContinuousIslandIntegrationPositionsTask integration(m_World, m_Bodies, m_BodyCount, m_Positions, m_Velocities, subStep.dt);
        integration.Execute();
    }
    else
    {
        r2IntegratePositions(m_Positions, m_Velocities, m_BodyCount, subStep.dt);
        for (int32_t i = 0; i < m_BodyCount; ++i)
            r2WriteBackBody(m_Bodies[i], m_Positions[i], m_Velocities[i]);
    }

    Report(contactSolver.m_VelocityConstraints);
}

void r2Island::Report(const r2ContactVelocityConstraint* constraints)
{
    if (m_Listener == nullptr)
        return;
    for (int32_t i = 0; i < m_ContactCount; ++i)
    {
        r2Contact* contact = m_Contacts[i];
        const r2ContactVelocityConstraint* vc = constraints + i;
        r2ContactImpulse impulse;
        impulse.count = vc->pointCount;
        for (int32_t j = 0; j < vc->pointCount; ++j)
        {
            impulse.normalImpulses[j] = vc->points[j].normalImpulse;
            impulse.tangentImpulses[j] = vc->points[j].tangentImpulse;
        }
        m_Listener->PostSolve(contact, &impulse);
    }
}
