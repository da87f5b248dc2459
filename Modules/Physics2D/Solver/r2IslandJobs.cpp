#include "Modules/Physics2D/Solver/r2IslandJobs.h"

#include <algorithm>
#include <cfloat>
#include <new>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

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

// Stage kinds of the coloured phase, in the order of the chain's tasks 1 to
// 11 whose work they do.
enum : int32_t
{
    kVelocitiesAndFill,
    kInitializeVelocityConstraints,
    kWarmStartColour,
    kJointsInitialize,
    kVelocityJoints,
    kVelocityColour,
    kStoreAndIntegrate,
    kPositionColour,
    kPositionJoints,
    kPositionResult,
    kWriteBackAndReport,
};

// Items (slots or bodies) a job of an item stage takes at a time.
constexpr int32_t kItemBlock = 64;

int32_t ItemBlocks(int32_t count)
{
    return (count + kItemBlock - 1) / kItemBlock;
}

void ItemRange(int32_t count, int32_t block, int32_t& begin, int32_t& end)
{
    begin = block * kItemBlock;
    end = std::min(count, begin + kItemBlock);
}

// Bodies [begin, end) of a batch: starts of their sweeps, position entries,
// and velocities integrated into their entries.
void r2IntegrateBatchVelocities(const r2IslandBatch& batch, int32_t begin, int32_t end)
{
    const float h = batch.solverData.step.dt;
    const r2Vec2 gravity = *batch.gravity;
    for (int32_t i = begin; i < end; ++i)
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

// The post-solve records of slots [begin, end): in a coloured batch slot i
// holds another contact, and the records stay in contact order.
void r2FillPostSolveRecords(const r2IslandBatch& batch, int32_t begin, int32_t end)
{
    for (int32_t i = begin; i < end; ++i)
    {
        const r2ContactVelocityConstraint& vc = batch.velocityConstraints[i];
        r2PostSolveRecord& record = batch.postSolveRecords[vc.contactIndex];
        record.contact = batch.contacts[vc.contactIndex];
        record.impulse = r2ContactImpulse();
        record.impulse.count = vc.pointCount;
        for (int32_t j = 0; j < vc.pointCount; ++j)
        {
            record.impulse.normalImpulses[j] = vc.points[j].normalImpulse;
            record.impulse.tangentImpulses[j] = vc.points[j].tangentImpulse;
        }
    }
}

void Pause()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}

// Until every block of the stage is done; the blocks still open are being
// run by other jobs of the phase.
void WaitForStage(const r2ColouredPhase& phase, int32_t stage)
{
    const int32_t blocks = phase.stages[stage].blocks;
    int32_t spins = 0;
    while (phase.counters[stage].done.load(std::memory_order_acquire) < blocks)
    {
        Pause();
        if (++spins >= 64)
        {
            spins = 0;
            std::this_thread::yield();
        }
    }
}

// The slots of one block of a colour: the shared colour is one block.
void BlockSlots(const r2ContactColouring& colouring, int32_t colour, int32_t block, int32_t& begin, int32_t& end)
{
    begin = colouring.colourStarts[colour];
    end = colouring.colourStarts[colour + 1];
    if (colour == colouring.sharedColour)
        return;
    begin += block * kColourBlockContacts;
    end = std::min(end, begin + kColourBlockContacts);
}

void RunStageBlock(r2IslandBatch& batch, r2ColouredPhase& phase, int32_t stageIndex, int32_t block)
{
    const r2ColouredStage& stage = phase.stages[stageIndex];
    const r2ContactColouring& colouring = batch.colouring;
    r2ContactSolverDef def;
    def.step = batch.solverData.step;
    def.contacts = batch.contacts;
    def.count = batch.contactCount;
    def.positions = batch.solverData.positions;
    def.velocities = batch.solverData.velocities;
    r2ContactSolver solver(&def, batch.positionConstraints, batch.velocityConstraints);
    int32_t begin = 0;
    int32_t end = 0;
    switch (stage.kind)
    {
    case kVelocitiesAndFill: {
        // 1. Velocities, and 2. the constraints filled in slot order: two
        // kinds of block of one stage, as neither reads what the other
        // writes.
        const int32_t bodyBlocks = ItemBlocks(batch.bodyCount);
        if (block < bodyBlocks)
        {
            ItemRange(batch.bodyCount, block, begin, end);
            r2IntegrateBatchVelocities(batch, begin, end);
        }
        else
        {
            ItemRange(batch.contactCount, block - bodyBlocks, begin, end);
            solver.FillConstraints(begin, end, colouring.order);
        }
        break;
    }
    case kInitializeVelocityConstraints:
        ItemRange(batch.contactCount, block, begin, end);
        solver.InitializeVelocityConstraints(begin, end);
        break;
    case kWarmStartColour:
        BlockSlots(colouring, stage.colour, block, begin, end);
        solver.WarmStart(begin, end, colouring.fixedEntries);
        break;
    case kJointsInitialize:
        for (int32_t j = 0; j < batch.jointCount; ++j)
            batch.joints[j]->InitVelocityConstraints(batch.solverData);
        break;
    case kVelocityJoints:
        for (int32_t j = 0; j < batch.jointCount; ++j)
            batch.joints[j]->SolveVelocityConstraints(batch.solverData);
        break;
    case kVelocityColour:
        BlockSlots(colouring, stage.colour, block, begin, end);
        solver.SolveVelocityConstraints(begin, end, colouring.fixedEntries);
        break;
    case kStoreAndIntegrate: {
        // Impulses back to the manifolds, and the positions integrated: two
        // kinds of block of one stage, as neither reads what the other
        // writes.
        const int32_t slotBlocks = ItemBlocks(batch.contactCount);
        if (block < slotBlocks)
        {
            ItemRange(batch.contactCount, block, begin, end);
            solver.StoreImpulses(begin, end);
        }
        else
        {
            ItemRange(batch.bodyCount, block - slotBlocks, begin, end);
            r2IntegratePositions(batch.solverData.positions + begin, batch.solverData.velocities + begin, end - begin,
                                 batch.solverData.step.dt);
        }
        break;
    }
    case kWriteBackAndReport: {
        const int32_t bodyBlocks = ItemBlocks(batch.bodyCount);
        if (block < bodyBlocks)
        {
            ItemRange(batch.bodyCount, block, begin, end);
            for (int32_t i = begin; i < end; ++i)
            {
                r2Body* body = batch.bodies[i];
                if (body->m_Type != r2_staticBody)
                    r2WriteBackBody(body, batch.solverData.positions[i], batch.solverData.velocities[i]);
            }
        }
        else
        {
            ItemRange(batch.contactCount, block - bodyBlocks, begin, end);
            r2FillPostSolveRecords(batch, begin, end);
        }
        break;
    }
    case kPositionColour:
        BlockSlots(colouring, stage.colour, block, begin, end);
        if (!solver.SolvePositionConstraints(begin, end, colouring.fixedEntries))
            phase.counters[stage.iteration].failed.store(1, std::memory_order_relaxed);
        break;
    case kPositionJoints: {
        bool jointsOkay = true;
        for (int32_t j = 0; j < batch.jointCount; ++j)
        {
            const bool jointOkay = batch.joints[j]->SolvePositionConstraints(batch.solverData);
            jointsOkay = jointsOkay && jointOkay;
        }
        if (!jointsOkay)
            phase.counters[stage.iteration].failed.store(1, std::memory_order_relaxed);
        break;
    }
    case kPositionResult: {
        // Solved when an iteration that ran stayed within tolerance; the
        // iterations after it never ran.
        bool solved = false;
        for (int32_t i = phase.positionStage; i < stageIndex; ++i)
        {
            const r2ColouredStage& head = phase.stages[i];
            if (i > phase.positionStage && phase.stages[i - 1].iteration == head.iteration)
                continue;
            if (phase.counters[i].done.load(std::memory_order_relaxed) > 0 &&
                phase.counters[head.iteration].failed.load(std::memory_order_relaxed) == 0)
                solved = true;
        }
        batch.positionSolved = solved;
        break;
    }
    }
}

// One job of a coloured phase: blocks of each stage in turn, as many as it
// can take. A position iteration that finds the one before it within
// tolerance skips to the result, as the serial loop breaks.
void RunColouredPhase(r2IslandBatch& batch, r2ColouredPhase& phase, int32_t job)
{
    int32_t previous = -1;
    for (int32_t s = 0; s < phase.stageCount; ++s)
    {
        if (previous >= 0)
            WaitForStage(phase, previous);
        const r2ColouredStage& stage = phase.stages[s];
        const bool laterIteration = s > phase.positionStage && s < phase.positionResultStage &&
                                    phase.stages[s - 1].iteration != stage.iteration;
        if (laterIteration && phase.counters[phase.stages[s - 1].iteration].failed.load(std::memory_order_relaxed) == 0)
        {
            previous = -1;
            s = phase.positionResultStage - 1;
            continue;
        }
        // The job's own share of the blocks first (the same share of every
        // stage, so that its bodies stay in its processor's cache from one
        // colour and iteration to the next), then whatever others left.
        r2StageCounters& counters = phase.counters[s];
        std::atomic<uint8_t>* claims = phase.claims + stage.firstBlock;
        const int32_t blocks = stage.blocks;
        const int32_t ownBegin = int32_t(int64_t(job) * blocks / phase.jobCount);
        const int32_t ownEnd = int32_t(int64_t(job + 1) * blocks / phase.jobCount);
        // Others' blocks are taken from the end of the share before this
        // job's, which its own job reaches last.
        const int32_t own = ownEnd - ownBegin;
        for (int32_t k = 0; k < blocks; ++k)
        {
            int32_t block = k < own ? ownBegin + k : ownBegin - 1 - (k - own);
            if (block < 0)
                block += blocks;
            if (k >= own && counters.done.load(std::memory_order_relaxed) >= blocks)
                break;
            if (claims[block].load(std::memory_order_relaxed) != 0 || claims[block].exchange(1, std::memory_order_relaxed) != 0)
                continue;
            RunStageBlock(batch, phase, s, block);
            counters.done.fetch_add(1, std::memory_order_release);
        }
        previous = s;
    }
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

// The jobs of a coloured phase, all after the dependency.
JobFence SchedulePhase(r2BatchTask& task, JobForEachFunc function, const r2ColouredPhase& phase, const JobFence& dependency)
{
    return task.m_JobBatch->ScheduleJobForEach(task.m_Fence, function, &task, phase.jobCount, nullptr, dependency);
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
    // A coloured batch does this in its phase.
    JobFence Schedule(const JobFence& dependency) override { return m_Batch->coloured ? dependency : ScheduleRanges(&Run, dependency); }

    static void Run(void* userData, unsigned index)
    {
        const r2SolveDiscreteIslandVelocitiesTask& task = TaskOf<r2SolveDiscreteIslandVelocitiesTask>(userData);
        const r2TaskRange& range = task.m_Ranges[index];
        r2IntegrateBatchVelocities(*task.m_Batch, int32_t(range.start), int32_t(range.start + range.count));
    }
};

// 2. Constraints filled from the contacts.
class r2InitializeContactSolverTask : public r2BatchContactsTask
{
public:
    using r2BatchContactsTask::r2BatchContactsTask;
    // A coloured batch does this in its phase.
    JobFence Schedule(const JobFence& dependency) override { return m_Batch->coloured ? dependency : ScheduleRanges(&Run, dependency); }

    static void Run(void* userData, unsigned index)
    {
        const r2InitializeContactSolverTask& task = TaskOf<r2InitializeContactSolverTask>(userData);
        const r2IslandBatch& batch = *task.m_Batch;
        const r2ContactSolverDef def = SolverDef(batch);
        r2ContactSolver solver(&def, batch.positionConstraints, batch.velocityConstraints);
        const r2TaskRange& range = task.m_Ranges[index];
        solver.FillConstraints(int32_t(range.start), int32_t(range.start + range.count), batch.colouring.order);
    }
};

// 3. Masses and restitution bias.
class r2InitializeVelocityConstraintsTask : public r2BatchContactsTask
{
public:
    using r2BatchContactsTask::r2BatchContactsTask;
    // A coloured batch does this in its phase.
    JobFence Schedule(const JobFence& dependency) override { return m_Batch->coloured ? dependency : ScheduleRanges(&Run, dependency); }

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
        if (!m_Batch->solverData.step.warmStarting || m_Batch->contactCount < 1 || m_Batch->coloured)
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
    JobFence Schedule(const JobFence& dependency) override
    {
        if (m_Batch->coloured)
            return dependency;
        return ScheduleSingle(*this, &Run, dependency);
    }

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
    JobFence Schedule(const JobFence& dependency) override
    {
        if (m_Batch->coloured)
            return SchedulePhase(*this, &RunColoured, m_Batch->phase, dependency);
        return ScheduleSingle(*this, &Run, dependency);
    }

    // A coloured batch's tasks 1 to 11 as the stages of one phase.
    static void RunColoured(void* userData, unsigned job)
    {
        r2IslandBatch& batch = *TaskOf<r2SolveVelocityConstraintsTask>(userData).m_Batch;
        RunColouredPhase(batch, batch.phase, int32_t(job));
    }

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
    // A coloured batch does this in its phase.
    JobFence Schedule(const JobFence& dependency) override { return m_Batch->coloured ? dependency : ScheduleRanges(&Run, dependency); }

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
        // A coloured batch does this in its phase.
        if (m_Batch->bodyCount < 1 || m_Batch->coloured)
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
    JobFence Schedule(const JobFence& dependency) override
    {
        // A coloured batch does this in its phase.
        if (m_Batch->coloured)
            return dependency;
        return ScheduleSingle(*this, &Run, dependency);
    }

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
    // A coloured batch does this in its phase.
    JobFence Schedule(const JobFence& dependency) override { return m_Batch->coloured ? dependency : ScheduleRanges(&Run, dependency); }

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
    // A coloured batch does this in its phase.
    JobFence Schedule(const JobFence& dependency) override { return m_Batch->coloured ? dependency : ScheduleRanges(&Run, dependency); }

    static void Run(void* userData, unsigned index)
    {
        const r2ReportPostSolveTask& task = TaskOf<r2ReportPostSolveTask>(userData);
        const r2IslandBatch& batch = *task.m_Batch;
        const r2TaskRange& range = task.m_Ranges[index];
        r2FillPostSolveRecords(batch, int32_t(range.start), int32_t(range.start + range.count));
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

void r2PrepareDiscreteIslandContactIndexTask::Run(void* userData, unsigned index)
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
}

void r2PrepareDiscreteIslandContactIndexTask::Execute()
{
    RunRanges(&Run, false);
}

void r2PrepareDiscreteIslandContactIndexTask::ExecuteHere()
{
    RunRangesHere(&Run);
}

r2PrepareDiscreteIslandJointIndexTask::r2PrepareDiscreteIslandJointIndexTask(r2World* world, r2Joint** joints, int32_t count)
    : r2RangedTask(world, JobOptions().clearFlagsPerJob, joints, count)
{
}

void r2PrepareDiscreteIslandJointIndexTask::Run(void* userData, unsigned index)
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
}

void r2PrepareDiscreteIslandJointIndexTask::Execute()
{
    RunRanges(&Run, false);
}

void r2PrepareDiscreteIslandJointIndexTask::ExecuteHere()
{
    RunRangesHere(&Run);
}

r2PrepareDiscreteIslandBodyIndexTask::r2PrepareDiscreteIslandBodyIndexTask(r2World* world, r2Body** bodies, int32_t count)
    : r2RangedTask(world, JobOptions().clearFlagsPerJob, bodies, count)
{
}

void r2PrepareDiscreteIslandBodyIndexTask::Run(void* userData, unsigned index)
{
    r2RangedTask& task = *static_cast<r2RangedTask*>(userData);
    const r2TaskRange& range = task.GetRange(index);
    r2Body** bodies = static_cast<r2Body**>(task.m_Items);
    for (int64_t i = range.start; i < range.start + range.count; ++i)
        bodies[i]->m_IslandIndex = -1;
}

void r2PrepareDiscreteIslandBodyIndexTask::Execute()
{
    RunRanges(&Run, true);
}

void r2PrepareDiscreteIslandBodyIndexTask::ExecuteHere()
{
    RunRangesHere(&Run);
}

// Batches.

int64_t r2IslandCost(const r2JobOptions& options, int32_t bodyCount, int32_t contactCount, int32_t jointCount)
{
    return int64_t(options.islandSolverBodyCostScale) * bodyCount + int64_t(options.islandSolverContactCostScale) * contactCount +
           int64_t(options.islandSolverJointCostScale) * jointCount;
}

void r2ColourContacts(r2Contact* const* contacts, int32_t contactCount, r2Body* const* bodies, int32_t bodyCount, uint32_t* bodyMasks,
                      r2ContactColouring& colouring)
{
    for (int32_t i = 0; i < bodyCount; ++i)
        colouring.fixedEntries[i] = bodies[i]->m_Type == r2_staticBody ? 1 : 0;
    int32_t* pairs = static_cast<int32_t*>(r2Alloc(2 * contactCount * int32_t(sizeof(int32_t)), kMemTempJobAlloc));
    for (int32_t i = 0; i < contactCount; ++i)
    {
        pairs[2 * i] = contacts[i]->m_IslandIndexA;
        pairs[2 * i + 1] = contacts[i]->m_IslandIndexB;
    }
    r2ColourPairs(pairs, contactCount, bodyCount, bodyMasks, colouring);
    r2Free(pairs, kMemTempJobAlloc);
}

void r2ColourPairs(const int32_t* pairs, int32_t pairCount, int32_t bodyCount, uint32_t* bodyMasks, r2ContactColouring& colouring)
{
    static_assert(kMaxContactColours <= 32, "a body's colours are one 32-bit mask");
    const int32_t contactCount = pairCount;
    const int32_t shared = kMaxContactColours - 1;
    std::fill(bodyMasks, bodyMasks + bodyCount, 0u);
    int32_t counts[kMaxContactColours] = {};
    // The colour of each pair, kept in the order array until the slots are
    // laid out.
    int32_t* colours = colouring.order;
    for (int32_t i = 0; i < contactCount; ++i)
    {
        const int32_t indexA = pairs[2 * i];
        const int32_t indexB = pairs[2 * i + 1];
        const bool movesA = colouring.fixedEntries[indexA] == 0;
        const bool movesB = colouring.fixedEntries[indexB] == 0;
        const uint32_t taken = (movesA ? bodyMasks[indexA] : 0u) | (movesB ? bodyMasks[indexB] : 0u);
        int32_t colour = shared;
        for (int32_t c = 0; c < shared; ++c)
        {
            if ((taken & (1u << c)) == 0)
            {
                colour = c;
                break;
            }
        }
        if (colour != shared)
        {
            if (movesA)
                bodyMasks[indexA] |= 1u << colour;
            if (movesB)
                bodyMasks[indexB] |= 1u << colour;
        }
        colours[i] = colour;
        ++counts[colour];
    }

    // Colours without contacts are left out; the slots follow colour order,
    // each colour's contacts in contact order.
    int32_t firstSlot[kMaxContactColours] = {};
    colouring.colourCount = 0;
    colouring.sharedColour = -1;
    int32_t slot = 0;
    for (int32_t c = 0; c < kMaxContactColours; ++c)
    {
        if (counts[c] == 0)
            continue;
        if (c == shared)
            colouring.sharedColour = colouring.colourCount;
        colouring.colourStarts[colouring.colourCount++] = slot;
        firstSlot[c] = slot;
        slot += counts[c];
    }
    colouring.colourStarts[colouring.colourCount] = slot;
    if (contactCount == 0)
        return;
    // The slots go to a second array while the colours are still read.
    int32_t* slots = static_cast<int32_t*>(r2Alloc(contactCount * int32_t(sizeof(int32_t)), kMemTempJobAlloc));
    for (int32_t i = 0; i < contactCount; ++i)
        slots[firstSlot[colours[i]]++] = i;
    std::copy(slots, slots + contactCount, colouring.order);
    r2Free(slots, kMemTempJobAlloc);
}

namespace
{
int32_t BlocksOf(const r2ContactColouring& colouring, int32_t colour)
{
    if (colour == colouring.sharedColour)
        return 1;
    const int32_t count = colouring.colourStarts[colour + 1] - colouring.colourStarts[colour];
    return (count + kColourBlockContacts - 1) / kColourBlockContacts;
}

// The stages of a phase and their counters, in job-temporary memory.
void AllocatePhase(r2ColouredPhase& phase, int32_t stageCapacity)
{
    phase.stages = static_cast<r2ColouredStage*>(r2Alloc(stageCapacity * int32_t(sizeof(r2ColouredStage)), kMemTempJobAlloc));
    phase.counters = static_cast<r2StageCounters*>(r2Alloc(stageCapacity * int32_t(sizeof(r2StageCounters)), kMemTempJobAlloc));
    for (int32_t i = 0; i < stageCapacity; ++i)
        new (phase.counters + i) r2StageCounters;
    phase.stageCount = 0;
    phase.blockCount = 0;
}

void AddStage(r2ColouredPhase& phase, int32_t kind, int32_t iteration, int32_t colour, int32_t blocks)
{
    r2ColouredStage& stage = phase.stages[phase.stageCount++];
    stage.kind = kind;
    stage.iteration = iteration;
    stage.colour = colour;
    stage.blocks = blocks;
    stage.firstBlock = phase.blockCount;
    phase.blockCount += blocks;
}

void FreePhase(r2ColouredPhase& phase)
{
    if (phase.stages == nullptr)
        return;
    r2Free(phase.claims, kMemTempJobAlloc);
    r2Free(phase.counters, kMemTempJobAlloc);
    r2Free(phase.stages, kMemTempJobAlloc);
    phase.stages = nullptr;
    phase.counters = nullptr;
    phase.claims = nullptr;
}

// Colours the batch and lays out its phase: as many jobs as the workers
// and the calling thread can run, and no more than a stage's blocks.
void PrepareColouredBatch(r2IslandBatch& batch)
{
    r2ContactColouring& colouring = batch.colouring;
    colouring.order = static_cast<int32_t*>(r2Alloc(batch.contactCount * int32_t(sizeof(int32_t)), kMemTempJobAlloc));
    colouring.fixedEntries = static_cast<uint8_t*>(r2Alloc(batch.bodyCount, kMemTempJobAlloc));
    uint32_t* masks = static_cast<uint32_t*>(r2Alloc(batch.bodyCount * int32_t(sizeof(uint32_t)), kMemTempJobAlloc));
    r2ColourContacts(batch.contacts, batch.contactCount, batch.bodies, batch.bodyCount, masks, colouring);
    r2Free(masks, kMemTempJobAlloc);

    int32_t widest = std::max(ItemBlocks(batch.contactCount) + ItemBlocks(batch.bodyCount), 1);
    for (int32_t c = 0; c < colouring.colourCount; ++c)
        widest = std::max(widest, BlocksOf(colouring, c));
    const r2TimeStep& step = batch.solverData.step;
    const bool joints = batch.jointCount > 0;
    const int32_t colours = colouring.colourCount;
    const int32_t velocityIterations = std::max(step.velocityIterations, 0);
    const int32_t positionIterations = std::max(step.positionIterations, 0);
    const int32_t jointStage = joints ? 1 : 0;
    r2ColouredPhase& phase = batch.phase;
    AllocatePhase(phase, 2 + colours + 1 + velocityIterations * (colours + jointStage) + 1 + positionIterations * (colours + jointStage) + 2);

    // 1. Velocities with 2. the constraints filled, 3. the velocity
    // constraints' masses and bias.
    AddStage(phase, kVelocitiesAndFill, 0, 0, ItemBlocks(batch.bodyCount) + ItemBlocks(batch.contactCount));
    AddStage(phase, kInitializeVelocityConstraints, 0, 0, ItemBlocks(batch.contactCount));

    // 4. Warm start, 5. the joints' velocity constraints (one job), 6. the
    // velocity iterations: joints (one job), then the colours.
    if (step.warmStarting)
    {
        for (int32_t c = 0; c < colours; ++c)
            AddStage(phase, kWarmStartColour, 0, c, BlocksOf(colouring, c));
    }
    if (joints)
        AddStage(phase, kJointsInitialize, 0, 0, 1);
    for (int32_t it = 0; it < velocityIterations; ++it)
    {
        if (joints)
            AddStage(phase, kVelocityJoints, it, 0, 1);
        for (int32_t c = 0; c < colours; ++c)
            AddStage(phase, kVelocityColour, it, c, BlocksOf(colouring, c));
    }
    // 7. Impulses stored, with 8. the positions integrated.
    AddStage(phase, kStoreAndIntegrate, 0, 0, ItemBlocks(batch.contactCount) + ItemBlocks(batch.bodyCount));
    // 9. Position iterations: the colours, then the joints (one job). The
    // failed flag of iteration k lives in counters[k].
    phase.positionStage = phase.stageCount;
    for (int32_t it = 0; it < positionIterations; ++it)
    {
        for (int32_t c = 0; c < colours; ++c)
            AddStage(phase, kPositionColour, it, c, BlocksOf(colouring, c));
        if (joints)
            AddStage(phase, kPositionJoints, it, 0, 1);
    }
    phase.positionResultStage = phase.stageCount;
    AddStage(phase, kPositionResult, positionIterations, 0, 1);
    // 10. Poses written back, with 11. the post-solve records.
    AddStage(phase, kWriteBackAndReport, 0, 0, ItemBlocks(batch.bodyCount) + ItemBlocks(batch.contactCount));
    phase.jobCount = std::min({GetJobWorkerThreadCount() + 1, int32_t(kMaxJobRanges), widest});
    phase.claims = static_cast<std::atomic<uint8_t>*>(r2Alloc(std::max(phase.blockCount, 1), kMemTempJobAlloc));
    for (int32_t i = 0; i < phase.blockCount; ++i)
        new (phase.claims + i) std::atomic<uint8_t>(0);
}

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
    // A few stores per item, done on the stepping thread itself: waiting
    // for them as jobs would let the wait run other batches' long jobs
    // meanwhile, and the islands still to be built would wait for those.
    {
        r2PrepareDiscreteIslandContactIndexTask contactIndices(batch->world, batch->contacts, batch->contactCount);
        r2PrepareDiscreteIslandJointIndexTask jointIndices(batch->world, batch->joints, batch->jointCount);
        contactIndices.ExecuteHere();
        jointIndices.ExecuteHere();
    }
    {
        // Static bodies may then join a later batch; within this one they
        // appear once.
        r2PrepareDiscreteIslandBodyIndexTask bodyIndices(batch->world, batch->bodies, batch->bodyCount);
        bodyIndices.ExecuteHere();
    }
    if (batch->contactCount >= kColouredBatchContacts)
    {
        batch->coloured = true;
        PrepareColouredBatch(*batch);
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
    if (batch->coloured)
    {
        FreePhase(batch->phase);
        r2Free(batch->colouring.fixedEntries, kMemTempJobAlloc);
        r2Free(batch->colouring.order, kMemTempJobAlloc);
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
    m_ColouredBatchCount = 0;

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
        if (batch->coloured)
            ++m_ColouredBatchCount;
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
