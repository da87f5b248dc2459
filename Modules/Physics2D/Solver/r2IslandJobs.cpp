#include "Modules/Physics2D/Solver/r2IslandJobs.h"

#include <cfloat>
#include <new>

#include "Modules/Physics2D/Solver/r2Island.h"
#include "Modules/Physics2D/Solver/r2World.h"

namespace
{
const r2JobOptions& JobOptions()
{
    return r2GetSolverSettings().jobOptions;
}

// A solver over the batch's own constraint arrays (nothing is allocated).
r2ContactSolverDef SolverDef(const r2IslandBatch& batch)
{
    r2ContactSolverDef def;
    def.step = batch.solverData.step;
    def.contacts = batch.contacts;
    def.count = batch.contactCount;
    def.positions = batch.solverData.positions;
    def.velocities = batch.solverData.velocities;
    return def;
}

template <class Task> Task& TaskOf(void* userData)
{
    return *static_cast<Task*>(userData);
}
} // namespace

r2BatchTask::r2BatchTask(r2IslandBatch* batch) : m_JobBatch(&batch->jobBatch), m_World(batch->world), m_Batch(batch) {}

JobFence r2BatchRangedTask::ScheduleRanges(JobForEachFunc function, const JobFence& dependency)
{
    const int32_t count = GetItemCount();
    if (count < 1)
        return dependency;
    m_JobCount = r2SplitRanges(m_Ranges, count, m_ItemsPerJob);
    return m_JobBatch->ScheduleJobForEach(m_Fence, function, this, m_JobCount, nullptr, dependency);
}

namespace
{
// A single job after the dependency.
JobFence ScheduleSingle(r2BatchTask& task, JobFunc function, const JobFence& dependency)
{
    return task.m_JobBatch->ScheduleJobDepends(task.m_Fence, function, &task, dependency);
}

class r2BatchBodiesTask : public r2BatchRangedTask
{
public:
    explicit r2BatchBodiesTask(r2IslandBatch* batch) : r2BatchRangedTask(batch, JobOptions().islandSolverBodiesPerJob) {}
    int32_t GetItemCount() const override { return m_Batch->bodyCount; }
};

class r2BatchContactsTask : public r2BatchRangedTask
{
public:
    explicit r2BatchContactsTask(r2IslandBatch* batch) : r2BatchRangedTask(batch, JobOptions().islandSolverContactsPerJob) {}
    int32_t GetItemCount() const override { return m_Batch->contactCount; }
};
} // namespace

// 1. Velocities.
class r2SolveDiscreteIslandVelocitiesTask : public r2BatchBodiesTask
{
public:
    using r2BatchBodiesTask::r2BatchBodiesTask;
    JobFence Schedule(const JobFence& dependency) override { return ScheduleRanges(&Run, dependency); }

    static void Run(void* userData, unsigned index)
    {
        const r2SolveDiscreteIslandVelocitiesTask& task = TaskOf<r2SolveDiscreteIslandVelocitiesTask>(userData);
        const r2IslandBatch& batch = *task.m_Batch;
        const r2TaskRange& range = task.m_Ranges[index];
        const float h = batch.solverData.step.dt;
        const r2Vec2 gravity = *batch.gravity;
        for (int64_t i = range.start; i < range.start + range.count; ++i)
        {
            r2Body* b = batch.bodies[i];
            r2Vec2 v = b->m_LinearVelocity;
            float w = b->m_AngularVelocity;
            // A static body may sit in several batches: it is only read.
            if (b->m_Type != r2_staticBody)
            {
                b->m_Sweep.c0 = b->m_Sweep.c;
                b->m_Sweep.a0 = b->m_Sweep.a;
            }
            if (b->m_Type == r2_dynamicBody)
            {
                v += h * (b->m_GravityScale * gravity + b->m_InvMass * b->m_Force);
                w += h * b->m_InvI * b->m_Torque;
                v *= 1.0f / (1.0f + h * b->m_LinearDamping);
                w *= 1.0f / (1.0f + h * b->m_AngularDamping);
            }
            batch.solverData.positions[i].c = b->m_Sweep.c;
            batch.solverData.positions[i].a = b->m_Sweep.a;
            batch.solverData.velocities[i].v = v;
            batch.solverData.velocities[i].w = w;
        }
    }
};

// 2. Constraints filled from the contacts.
class r2InitializeContactSolverTask : public r2BatchContactsTask
{
public:
    using r2BatchContactsTask::r2BatchContactsTask;
    JobFence Schedule(const JobFence& dependency) override { return ScheduleRanges(&Run, dependency); }

    static void Run(void* userData, unsigned index)
    {
        const r2InitializeContactSolverTask& task = TaskOf<r2InitializeContactSolverTask>(userData);
        const r2IslandBatch& batch = *task.m_Batch;
        const r2ContactSolverDef def = SolverDef(batch);
        r2ContactSolver solver(&def, batch.positionConstraints, batch.velocityConstraints);
        const r2TaskRange& range = task.m_Ranges[index];
        solver.FillConstraints(int32_t(range.start), int32_t(range.start + range.count));
    }
};

// 3. Masses and restitution bias.
class r2InitializeVelocityConstraintsTask : public r2BatchContactsTask
{
public:
    using r2BatchContactsTask::r2BatchContactsTask;
    JobFence Schedule(const JobFence& dependency) override { return ScheduleRanges(&Run, dependency); }

    static void Run(void* userData, unsigned index)
    {
        const r2InitializeVelocityConstraintsTask& task = TaskOf<r2InitializeVelocityConstraintsTask>(userData);
        const r2IslandBatch& batch = *task.m_Batch;
        const r2ContactSolverDef def = SolverDef(batch);
        r2ContactSolver solver(&def, batch.positionConstraints, batch.velocityConstraints);
        const r2TaskRange& range = task.m_Ranges[index];
        solver.InitializeVelocityConstraints(int32_t(range.start), int32_t(range.start + range.count));
    }
};

// 4. Warm start.
class r2WarmStartContactSolverTask : public r2BatchTask
{
public:
    using r2BatchTask::r2BatchTask;
    JobFence Schedule(const JobFence& dependency) override
    {
        if (!m_Batch->solverData.step.warmStarting || m_Batch->contactCount < 1)
            return dependency;
        return ScheduleSingle(*this, &Run, dependency);
    }

    static void Run(void* userData)
    {
        const r2IslandBatch& batch = *TaskOf<r2WarmStartContactSolverTask>(userData).m_Batch;
        const r2ContactSolverDef def = SolverDef(batch);
        r2ContactSolver solver(&def, batch.positionConstraints, batch.velocityConstraints);
        solver.WarmStart();
    }
};

// 5. Joints' velocity constraints.
class r2InitializeVelocityJointConstraintsTask : public r2BatchTask
{
public:
    using r2BatchTask::r2BatchTask;
    JobFence Schedule(const JobFence& dependency) override { return ScheduleSingle(*this, &Run, dependency); }

    static void Run(void* userData)
    {
        const r2IslandBatch& batch = *TaskOf<r2InitializeVelocityJointConstraintsTask>(userData).m_Batch;
        for (int32_t i = 0; i < batch.jointCount; ++i)
            batch.joints[i]->InitVelocityConstraints(batch.solverData);
    }
};

// 6. Velocity iterations: all joints, then all contacts.
class r2SolveVelocityConstraintsTask : public r2BatchTask
{
public:
    using r2BatchTask::r2BatchTask;
    JobFence Schedule(const JobFence& dependency) override { return ScheduleSingle(*this, &Run, dependency); }

    static void Run(void* userData)
    {
        const r2IslandBatch& batch = *TaskOf<r2SolveVelocityConstraintsTask>(userData).m_Batch;
        const r2ContactSolverDef def = SolverDef(batch);
        r2ContactSolver solver(&def, batch.positionConstraints, batch.velocityConstraints);
        for (int32_t it = 0; it < batch.solverData.step.velocityIterations; ++it)
        {
            for (int32_t j = 0; j < batch.jointCount; ++j)
                batch.joints[j]->SolveVelocityConstraints(batch.solverData);
            solver.SolveVelocityConstraints();
        }
    }
};

// 7. Impulses back into the manifolds.
class r2StoreConstraintImpulsesTask : public r2BatchContactsTask
{
public:
    using r2BatchContactsTask::r2BatchContactsTask;
    JobFence Schedule(const JobFence& dependency) override { return ScheduleRanges(&Run, dependency); }

    static void Run(void* userData, unsigned index)
    {
        const r2StoreConstraintImpulsesTask& task = TaskOf<r2StoreConstraintImpulsesTask>(userData);
        const r2IslandBatch& batch = *task.m_Batch;
        const r2ContactSolverDef def = SolverDef(batch);
        r2ContactSolver solver(&def, batch.positionConstraints, batch.velocityConstraints);
        const r2TaskRange& range = task.m_Ranges[index];
        solver.StoreImpulses(int32_t(range.start), int32_t(range.start + range.count));
    }
};

// 8. Positions integrated.
class r2SolveDiscreteIslandIntegratePosesTask : public r2BatchTask
{
public:
    using r2BatchTask::r2BatchTask;
    JobFence Schedule(const JobFence& dependency) override
    {
        if (m_Batch->bodyCount < 1)
            return dependency;
        return ScheduleSingle(*this, &Run, dependency);
    }

    static void Run(void* userData)
    {
        const r2IslandBatch& batch = *TaskOf<r2SolveDiscreteIslandIntegratePosesTask>(userData).m_Batch;
        r2IntegratePositions(batch.solverData.positions, batch.solverData.velocities, batch.bodyCount, batch.solverData.step.dt);
    }
};

// 9. Position iterations: all contacts, then all joints; the batch stops as a
// whole once everything is within tolerance.
class r2SolvePositionConstraintsTask : public r2BatchTask
{
public:
    using r2BatchTask::r2BatchTask;
    JobFence Schedule(const JobFence& dependency) override { return ScheduleSingle(*this, &Run, dependency); }

    static void Run(void* userData)
    {
        r2IslandBatch& batch = *TaskOf<r2SolvePositionConstraintsTask>(userData).m_Batch;
        const r2ContactSolverDef def = SolverDef(batch);
        r2ContactSolver solver(&def, batch.positionConstraints, batch.velocityConstraints);
        for (int32_t it = 0; it < batch.solverData.step.positionIterations; ++it)
        {
            const bool contactsOkay = solver.SolvePositionConstraints();
            bool jointsOkay = true;
            for (int32_t j = 0; j < batch.jointCount; ++j)
            {
                const bool jointOkay = batch.joints[j]->SolvePositionConstraints(batch.solverData);
                jointsOkay = jointsOkay && jointOkay;
            }
            if (contactsOkay && jointsOkay)
            {
                batch.positionSolved = true;
                break;
            }
        }
    }
};

// 10. Poses and velocities written back to the moving bodies.
class r2SolveDiscreteIslandWritePosesTask : public r2BatchBodiesTask
{
public:
    using r2BatchBodiesTask::r2BatchBodiesTask;
    JobFence Schedule(const JobFence& dependency) override { return ScheduleRanges(&Run, dependency); }

    static void Run(void* userData, unsigned index)
    {
        const r2SolveDiscreteIslandWritePosesTask& task = TaskOf<r2SolveDiscreteIslandWritePosesTask>(userData);
        const r2IslandBatch& batch = *task.m_Batch;
        const r2TaskRange& range = task.m_Ranges[index];
        for (int64_t i = range.start; i < range.start + range.count; ++i)
        {
            r2Body* body = batch.bodies[i];
            if (body->m_Type != r2_staticBody)
                r2WriteBackBody(body, batch.solverData.positions[i], batch.solverData.velocities[i]);
        }
    }
};

// 11. Post-solve records, delivered after all batches.
class r2ReportPostSolveTask : public r2BatchContactsTask
{
public:
    using r2BatchContactsTask::r2BatchContactsTask;
    JobFence Schedule(const JobFence& dependency) override { return ScheduleRanges(&Run, dependency); }

    static void Run(void* userData, unsigned index)
    {
        const r2ReportPostSolveTask& task = TaskOf<r2ReportPostSolveTask>(userData);
        const r2IslandBatch& batch = *task.m_Batch;
        const r2TaskRange& range = task.m_Ranges[index];
        for (int64_t i = range.start; i < range.start + range.count; ++i)
        {
            const r2ContactVelocityConstraint& vc = batch.velocityConstraints[i];
            r2PostSolveRecord& record = batch.postSolveRecords[i];
            record.contact = batch.contacts[i];
            record.impulse = r2ContactImpulse();
            record.impulse.count = vc.pointCount;
            for (int32_t j = 0; j < vc.pointCount; ++j)
            {
                record.impulse.normalImpulses[j] = vc.points[j].normalImpulse;
                record.impulse.tangentImpulses[j] = vc.points[j].tangentImpulse;
            }
        }
    }
};

// 12. Sleep, decided per range: a range at rest sleeps even while another
// range of the same island moves.
class r2SolveDiscreteIslandBodySleepTask : public r2BatchBodiesTask
{
public:
    using r2BatchBodiesTask::r2BatchBodiesTask;
    JobFence Schedule(const JobFence& dependency) override
    {
        if (!m_World->m_AllowSleep)
            return dependency;
        return ScheduleRanges(&Run, dependency);
    }

    static void Run(void* userData, unsigned index)
    {
        const r2SolveDiscreteIslandBodySleepTask& task = TaskOf<r2SolveDiscreteIslandBodySleepTask>(userData);
        const r2IslandBatch& batch = *task.m_Batch;
        const r2TaskRange& range = task.m_Ranges[index];
        const r2SolverSettings& settings = r2GetSolverSettings();
        const float h = batch.solverData.step.dt;
        const float linTolSqr = settings.linearSleepTolerance * settings.linearSleepTolerance;
        const float angTolSqr = settings.angularSleepTolerance * settings.angularSleepTolerance;
        float minSleepTime = FLT_MAX;
        for (int64_t i = range.start; i < range.start + range.count; ++i)
        {
            r2Body* b = batch.bodies[i];
            if (b->m_Type == r2_staticBody)
                continue;
            if ((r2LoadFlags(b->m_Flags) & r2Body::e_autoSleepFlag) == 0 || b->m_AngularVelocity * b->m_AngularVelocity > angTolSqr ||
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
        if (minSleepTime < settings.timeToSleep || !batch.positionSolved)
            return;
        for (int64_t i = range.start; i < range.start + range.count; ++i)
        {
            r2Body* b = batch.bodies[i];
            if (b->m_Type == r2_staticBody)
                continue;
            // The stepping thread reads the flags of running batches' bodies.
            r2ClearFlags(b->m_Flags, r2Body::e_awakeFlag);
            b->m_SleepTime = 0.0f;
            b->m_LinearVelocity.SetZero();
            b->m_AngularVelocity = 0.0f;
            b->m_Force.SetZero();
            b->m_Torque = 0.0f;
        }
    }
};

// Index preparation.

r2PrepareDiscreteIslandContactIndexTask::r2PrepareDiscreteIslandContactIndexTask(r2World* world, r2Contact** contacts, int32_t count)
    : r2RangedTask(world, JobOptions().clearFlagsPerJob, contacts, count)
{
}

void r2PrepareDiscreteIslandContactIndexTask::Execute()
{
    RunRanges(
        [](void* userData, unsigned index)
        {
            r2RangedTask& task = *static_cast<r2RangedTask*>(userData);
            const r2TaskRange& range = task.GetRange(index);
            r2Contact** contacts = static_cast<r2Contact**>(task.m_Items);
            for (int64_t i = range.start; i < range.start + range.count; ++i)
            {
                r2Contact* contact = contacts[i];
                contact->m_IslandIndexA = contact->GetFixtureA()->GetBody()->m_IslandIndex;
                contact->m_IslandIndexB = contact->GetFixtureB()->GetBody()->m_IslandIndex;
            }
        },
        false);
}

r2PrepareDiscreteIslandJointIndexTask::r2PrepareDiscreteIslandJointIndexTask(r2World* world, r2Joint** joints, int32_t count)
    : r2RangedTask(world, JobOptions().clearFlagsPerJob, joints, count)
{
}

void r2PrepareDiscreteIslandJointIndexTask::Execute()
{
    RunRanges(
        [](void* userData, unsigned index)
        {
            r2RangedTask& task = *static_cast<r2RangedTask*>(userData);
            const r2TaskRange& range = task.GetRange(index);
            r2Joint** joints = static_cast<r2Joint**>(task.m_Items);
            for (int64_t i = range.start; i < range.start + range.count; ++i)
            {
                r2Joint* joint = joints[i];
                joint->m_IndexA = joint->m_BodyA->m_IslandIndex;
                joint->m_IndexB = joint->m_BodyB->m_IslandIndex;
            }
        },
        false);
}

r2PrepareDiscreteIslandBodyIndexTask::r2PrepareDiscreteIslandBodyIndexTask(r2World* world, r2Body** bodies, int32_t count)
    : r2RangedTask(world, JobOptions().clearFlagsPerJob, bodies, count)
{
}

void r2PrepareDiscreteIslandBodyIndexTask::Execute()
{
    RunRanges(
        [](void* userData, unsigned index)
        {
            r2RangedTask& task = *static_cast<r2RangedTask*>(userData);
            const r2TaskRange& range = task.GetRange(index);
            r2Body** bodies = static_cast<r2Body**>(task.m_Items);
            for (int64_t i = range.start; i < range.start + range.count; ++i)
                bodies[i]->m_IslandIndex = -1;
        },
        true);
}

// Batches.

int64_t r2IslandCost(const r2JobOptions& options, int32_t bodyCount, int32_t contactCount, int32_t jointCount)
{
    return int64_t(options.islandSolverBodyCostScale) * bodyCount + int64_t(options.islandSolverContactCostScale) * contactCount +
           int64_t(options.islandSolverJointCostScale) * jointCount;
}

namespace
{
template <class Task> r2BatchTask* CreateTask(r2IslandBatch* batch)
{
    return new (r2Alloc(sizeof(Task), kMemTempJobAlloc)) Task(batch);
}
} // namespace

r2IslandBatch* r2CreateIslandBatch(r2World* world, const r2TimeStep& step, r2Body** bodies, int32_t bodyCount, r2Contact** contacts,
                                   int32_t contactCount, r2Joint** joints, int32_t jointCount, r2Position* positions,
                                   r2Velocity* velocities)
{
    r2IslandBatch* batch = new (r2Alloc(sizeof(r2IslandBatch), kMemTempJobAlloc)) r2IslandBatch;
    batch->gravity = &world->m_Gravity;
    batch->bodies = bodies;
    batch->contacts = contacts;
    batch->joints = joints;
    batch->solverData.step = step;
    batch->solverData.positions = positions;
    batch->solverData.velocities = velocities;
    batch->bodyCount = bodyCount;
    batch->jointCount = jointCount;
    batch->contactCount = contactCount;
    batch->world = world;
    batch->positionConstraints =
        static_cast<r2ContactPositionConstraint*>(batch->allocator.Allocate(contactCount * int32_t(sizeof(r2ContactPositionConstraint))));
    batch->velocityConstraints =
        static_cast<r2ContactVelocityConstraint*>(batch->allocator.Allocate(contactCount * int32_t(sizeof(r2ContactVelocityConstraint))));
    batch->postSolveRecords = static_cast<r2PostSolveRecord*>(batch->allocator.Allocate(contactCount * int32_t(sizeof(r2PostSolveRecord))));

    r2BatchTask** tasks = batch->tasks;
    tasks[0] = CreateTask<r2SolveDiscreteIslandVelocitiesTask>(batch);
    tasks[1] = CreateTask<r2InitializeContactSolverTask>(batch);
    tasks[2] = CreateTask<r2InitializeVelocityConstraintsTask>(batch);
    tasks[3] = CreateTask<r2WarmStartContactSolverTask>(batch);
    tasks[4] = CreateTask<r2InitializeVelocityJointConstraintsTask>(batch);
    tasks[5] = CreateTask<r2SolveVelocityConstraintsTask>(batch);
    tasks[6] = CreateTask<r2StoreConstraintImpulsesTask>(batch);
    tasks[7] = CreateTask<r2SolveDiscreteIslandIntegratePosesTask>(batch);
    tasks[8] = CreateTask<r2SolvePositionConstraintsTask>(batch);
    tasks[9] = CreateTask<r2SolveDiscreteIslandWritePosesTask>(batch);
    tasks[10] = CreateTask<r2ReportPostSolveTask>(batch);
    tasks[11] = CreateTask<r2SolveDiscreteIslandBodySleepTask>(batch);
    return batch;
}

void r2LaunchIslandBatch(r2IslandBatch* batch)
{
    {
        r2PrepareDiscreteIslandContactIndexTask contactIndices(batch->world, batch->contacts, batch->contactCount);
        r2PrepareDiscreteIslandJointIndexTask jointIndices(batch->world, batch->joints, batch->jointCount);
        contactIndices.Execute();
        jointIndices.Execute();
        contactIndices.Wait();
        jointIndices.Wait();
    }
    {
        // Static bodies may then join a later batch; within this one they
        // appear once.
        r2PrepareDiscreteIslandBodyIndexTask bodyIndices(batch->world, batch->bodies, batch->bodyCount);
        bodyIndices.Execute();
    }
    JobFence fence;
    for (r2BatchTask* task : batch->tasks)
        fence = task->Schedule(fence);
    batch->fence = fence;
    batch->jobBatch.KickJobs();
}

void r2DestroyIslandBatch(r2IslandBatch* batch)
{
    for (r2BatchTask*& task : batch->tasks)
    {
        if (task == nullptr)
            continue;
        task->~r2BatchTask();
        r2Free(task, kMemTempJobAlloc);
        task = nullptr;
    }
    batch->allocator.Free(batch->postSolveRecords);
    batch->allocator.Free(batch->velocityConstraints);
    batch->allocator.Free(batch->positionConstraints);
    batch->~r2IslandBatch();
    r2Free(batch, kMemTempJobAlloc);
}

// The discrete solve.

namespace
{
// The island arrays of one solve, with the batch being filled at their ends.
struct IslandArrays
{
    r2Body** bodies;
    r2Contact** contacts;
    r2Joint** joints;
    r2Position* positions;
    r2Velocity* velocities;
    int32_t bodyStart = 0;
    int32_t contactStart = 0;
    int32_t jointStart = 0;
    int32_t bodyCount = 0;
    int32_t contactCount = 0;
    int32_t jointCount = 0;

    void AddBody(r2Body* body)
    {
        body->m_IslandIndex = bodyCount;
        bodies[bodyStart + bodyCount++] = body;
    }
};

// Adds the seed's island to the batch being filled: a depth-first search over
// touching contacts and joints that never passes through a static body.
// Bodies of running batches are only read here, their flags atomically: a
// batch's sleep task may clear their awake flags meanwhile.
void AddIsland(r2Body* seed, r2Body** stack, IslandArrays& arrays)
{
    int32_t stackCount = 0;
    stack[stackCount++] = seed;
    r2SetFlags(seed->m_Flags, r2Body::e_islandFlag);
    while (stackCount > 0)
    {
        r2Body* b = stack[--stackCount];
        if (b->m_Type == r2_staticBody)
        {
            if (b->m_IslandIndex == -1)
                arrays.AddBody(b);
            continue;
        }
        arrays.AddBody(b);
        r2SetFlags(b->m_Flags, r2Body::e_awakeFlag);

        for (r2ContactEdge* ce = b->m_ContactList; ce != nullptr; ce = ce->next)
        {
            r2Contact* contact = ce->contact;
            if ((contact->m_Flags & (r2Contact::e_islandFlag | r2Contact::e_touchingFlag | r2Contact::e_enabledFlag)) !=
                (r2Contact::e_touchingFlag | r2Contact::e_enabledFlag))
                continue;
            if (contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor())
                continue;
            if (contact->GetFixtureA()->GetBody()->m_Type != r2_dynamicBody && contact->GetFixtureB()->GetBody()->m_Type != r2_dynamicBody)
                continue;
            arrays.contacts[arrays.contactStart + arrays.contactCount++] = contact;
            contact->m_Flags |= r2Contact::e_islandFlag;
            r2Body* other = ce->other;
            if ((r2LoadFlags(other->m_Flags) & r2Body::e_islandFlag) != 0)
                continue;
            stack[stackCount++] = other;
            r2SetFlags(other->m_Flags, r2Body::e_islandFlag);
        }

        for (r2JointEdge* je = b->m_JointList; je != nullptr; je = je->next)
        {
            r2Joint* joint = je->joint;
            r2Body* other = je->other;
            if (joint->m_IslandFlag || (r2LoadFlags(other->m_Flags) & r2Body::e_activeFlag) == 0)
                continue;
            arrays.joints[arrays.jointStart + arrays.jointCount++] = joint;
            joint->m_IslandFlag = true;
            if ((r2LoadFlags(other->m_Flags) & r2Body::e_islandFlag) != 0)
                continue;
            stack[stackCount++] = other;
            r2SetFlags(other->m_Flags, r2Body::e_islandFlag);
        }
    }

    // Static bodies join every island that touches them (once per batch:
    // one already in the batch keeps its entry).
    for (int32_t i = 0; i < arrays.bodyCount; ++i)
    {
        r2Body* b = arrays.bodies[arrays.bodyStart + i];
        if (b->m_Type == r2_staticBody)
            r2ClearFlags(b->m_Flags, r2Body::e_islandFlag);
    }
}
} // namespace

void r2World::SolveJobs(const r2TimeStep& step)
{
    ClearIslandFlagsJobs();
    m_BatchCount = 0;

    const r2JobOptions& options = JobOptions();
    const int32_t contactTotal = m_ContactManager.GetContactCount();
    const int32_t entries = m_BodyCount + m_JointCount + contactTotal;

    r2StackAllocator* allocator = new (r2Alloc(sizeof(r2StackAllocator), kMemTempJobAlloc)) r2StackAllocator(kMemTempJobAlloc);
    IslandArrays arrays;
    arrays.bodies = static_cast<r2Body**>(allocator->Allocate(entries * int32_t(sizeof(r2Body*))));
    arrays.contacts = static_cast<r2Contact**>(allocator->Allocate(contactTotal * int32_t(sizeof(r2Contact*))));
    arrays.joints = static_cast<r2Joint**>(allocator->Allocate(m_JointCount * int32_t(sizeof(r2Joint*))));
    arrays.positions = static_cast<r2Position*>(allocator->Allocate(entries * int32_t(sizeof(r2Position))));
    arrays.velocities = static_cast<r2Velocity*>(allocator->Allocate(entries * int32_t(sizeof(r2Velocity))));
    r2Body** stack = static_cast<r2Body**>(allocator->Allocate(m_BodyCount * int32_t(sizeof(r2Body*))));

    dynamic_array<r2IslandBatch*> batches(kMemTempJobAlloc);
    auto launch = [&]()
    {
        r2IslandBatch* batch =
            r2CreateIslandBatch(this, step, arrays.bodies + arrays.bodyStart, arrays.bodyCount, arrays.contacts + arrays.contactStart,
                                arrays.contactCount, arrays.joints + arrays.jointStart, arrays.jointCount,
                                arrays.positions + arrays.bodyStart, arrays.velocities + arrays.bodyStart);
        r2LaunchIslandBatch(batch);
        batches.push_back(batch);
        ++m_BatchCount;
        arrays.bodyStart += arrays.bodyCount;
        arrays.contactStart += arrays.contactCount;
        arrays.jointStart += arrays.jointCount;
        arrays.bodyCount = 0;
        arrays.contactCount = 0;
        arrays.jointCount = 0;
    };

    for (size_t seedIndex = 0; seedIndex < m_MovingBodies.size(); ++seedIndex)
    {
        r2Body* seed = m_MovingBodies[seedIndex];
        const uint16_t seedFlags = r2LoadFlags(seed->m_Flags);
        if ((seedFlags & r2Body::e_islandFlag) != 0 || (seedFlags & r2Body::e_awakeFlag) == 0 || (seedFlags & r2Body::e_activeFlag) == 0)
            continue;

        AddIsland(seed, stack, arrays);
        if (r2IslandCost(options, arrays.bodyCount, arrays.contactCount, arrays.jointCount) >= options.islandSolverCostThreshold)
            launch();
    }
    if (arrays.bodyCount > 0)
        launch();

    allocator->Free(stack);
    for (r2IslandBatch* batch : batches)
        SyncFence(batch->fence);
    allocator->Free(arrays.velocities);
    allocator->Free(arrays.positions);
    allocator->Free(arrays.joints);
    allocator->Free(arrays.contacts);
    allocator->Free(arrays.bodies);
    allocator->~r2StackAllocator();
    r2Free(allocator, kMemTempJobAlloc);

    r2ContactListener* listener = m_ContactManager.m_ContactListener;
    for (r2IslandBatch* batch : batches)
    {
        if (listener != nullptr)
        {
            for (int32_t i = 0; i < batch->contactCount; ++i)
                listener->PostSolve(batch->postSolveRecords[i].contact, &batch->postSolveRecords[i].impulse);
        }
        r2DestroyIslandBatch(batch);
    }

    SynchronizeFixturesJobs();
    FindNewContactsJobs();
}
