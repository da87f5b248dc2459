#include "Modules/Physics2D/Solver/r2IslandJobs.h"

#include <algorithm>
#include <cfloat>
#include <cstdlib>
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

// Entries [begin, end) of a batch: starts of their bodies' sweeps, position
// entries, and velocities integrated into their entries. Entry i holds body
// entryOrder[i] when an order is given.
void r2IntegrateBatchVelocities(const r2IslandBatch& batch, int32_t begin, int32_t end, const int32_t* entryOrder = nullptr)
{
    const float h = batch.solverData.step.dt;
    const r2Vec2 gravity = *batch.gravity;
    for (int32_t i = begin; i < end; ++i)
    {
        r2Body* b = batch.bodies[entryOrder != nullptr ? entryOrder[i] : i];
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

// Poses and velocities of entries [begin, end) written back to their moving
// bodies (entry i holds body entryOrder[i] when an order is given), and
// those bodies' fixture bounds brought up to date; the proxies that left
// their fat boxes join the batch's list as one block.
void r2WriteBackBatchBodies(r2IslandBatch& batch, int32_t begin, int32_t end, const int32_t* entryOrder = nullptr)
{
    const r2BroadPhase& broadPhase = batch.world->m_ContactManager.m_BroadPhase;
    dynamic_array<r2ProxyMove> moves(kMemTempJobAlloc);
    for (int32_t i = begin; i < end; ++i)
    {
        r2Body* body = batch.bodies[entryOrder != nullptr ? entryOrder[i] : i];
        if (body->m_Type == r2_staticBody)
            continue;
        r2WriteBackBody(body, batch.solverData.positions[i], batch.solverData.velocities[i]);
        r2CollectProxyMoves(body, broadPhase, moves);
    }
    if (moves.empty())
        return;
    while (batch.proxyMovesTaken.exchange(true, std::memory_order_acquire))
        std::this_thread::yield();
    batch.proxyMoves.insert(batch.proxyMoves.end(), moves.begin(), moves.end());
    batch.proxyMovesTaken.store(false, std::memory_order_release);
}

void Pause()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}

// The slots of colour c's block k, and of colour block b of the phase
// (counted over all colours).
void BlockSlots(const r2ColouredPhase& phase, int32_t colour, int32_t block, int32_t& begin, int32_t& end)
{
    begin = phase.blockSlotStarts[phase.colourBase[colour] + block];
    end = phase.blockSlotStarts[phase.colourBase[colour] + block + 1];
}

void ColourBlockSlots(const r2ColouredPhase& phase, int32_t b, int32_t& begin, int32_t& end)
{
    begin = phase.blockSlotStarts[b];
    end = phase.blockSlotStarts[b + 1];
}

// The position and velocity entries of body block k.
void BodyBlockEntries(const r2ColouredPhase& phase, int32_t block, int32_t& begin, int32_t& end)
{
    begin = phase.bodyStarts[block];
    end = phase.bodyStarts[block + 1];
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
        const int32_t bodyBlocks = phase.bodyBlocks;
        if (block < bodyBlocks)
        {
            BodyBlockEntries(phase, block, begin, end);
            r2IntegrateBatchVelocities(batch, begin, end, colouring.entryOrder);
        }
        else
        {
            ColourBlockSlots(phase, block - bodyBlocks, begin, end);
            solver.FillConstraints(begin, end, colouring.order);
        }
        break;
    }
    case kInitializeVelocityConstraints:
        ColourBlockSlots(phase, block, begin, end);
        solver.InitializeVelocityConstraints(begin, end);
        break;
    case kWarmStartColour:
        BlockSlots(phase, stage.colour, block, begin, end);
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
        BlockSlots(phase, stage.colour, block, begin, end);
        solver.SolveVelocityConstraints(begin, end, colouring.fixedEntries);
        break;
    case kStoreAndIntegrate: {
        // Impulses back to the manifolds, and the positions integrated: two
        // kinds of block of one stage, as neither reads what the other
        // writes.
        const int32_t bodyBlocks = phase.bodyBlocks;
        if (block < bodyBlocks)
        {
            BodyBlockEntries(phase, block, begin, end);
            r2IntegratePositions(batch.solverData.positions + begin, batch.solverData.velocities + begin, end - begin,
                                 batch.solverData.step.dt);
        }
        else
        {
            ColourBlockSlots(phase, block - bodyBlocks, begin, end);
            solver.StoreImpulses(begin, end);
        }
        break;
    }
    case kWriteBackAndReport: {
        const int32_t bodyBlocks = phase.bodyBlocks;
        if (block < bodyBlocks)
        {
            BodyBlockEntries(phase, block, begin, end);
            r2WriteBackBatchBodies(batch, begin, end, colouring.entryOrder);
        }
        else
        {
            ColourBlockSlots(phase, block - bodyBlocks, begin, end);
            r2FillPostSolveRecords(batch, begin, end);
        }
        break;
    }
    case kPositionColour:
        BlockSlots(phase, stage.colour, block, begin, end);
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
        // Solved when an iteration that ran stayed within tolerance: the
        // iterations after the first such one never ran, and their flags
        // stay clear.
        bool solved = false;
        for (int32_t it = 0; it < phase.positionIterations; ++it)
            solved = solved || phase.counters[it].failed.load(std::memory_order_relaxed) == 0;
        batch.positionSolved = solved;
        break;
    }
    }
}

bool IsColourStage(int32_t kind)
{
    return kind == kWarmStartColour || kind == kVelocityColour || kind == kPositionColour;
}

// Whether position iteration `iteration` is never run: an earlier one was
// within tolerance. Read only once the earlier iterations are done.
bool SkippedIteration(const r2ColouredPhase& phase, int32_t iteration)
{
    for (int32_t it = 0; it < iteration; ++it)
    {
        if (phase.counters[it].failed.load(std::memory_order_relaxed) == 0)
            return true;
    }
    return false;
}

bool IsPositionStage(const r2ColouredPhase& phase, int32_t stage)
{
    return stage >= phase.positionStage && stage < phase.positionResultStage;
}

// Whether every block of the stages the stage's barrier covers is done. The
// position result waits for the last iteration only when it ran.
bool BarrierPassed(const r2ColouredPhase& phase, int32_t stageIndex)
{
    const r2ColouredStage& stage = phase.stages[stageIndex];
    if (stage.kind == kPositionResult && phase.positionIterations > 0 && SkippedIteration(phase, phase.positionIterations - 1))
        return true;
    for (int32_t s = stage.waitFrom; s < stageIndex; ++s)
    {
        if (phase.counters[s].done.load(std::memory_order_acquire) < phase.stages[s].blocks)
            return false;
    }
    return true;
}

// Whether block `block` of the stage may run now.
bool BlockReady(const r2ColouredPhase& phase, int32_t stageIndex, int32_t block)
{
    const r2ColouredStage& stage = phase.stages[stageIndex];
    if (IsPositionStage(phase, stageIndex) && SkippedIteration(phase, stage.iteration))
        return false;
    if (stage.waitFrom >= 0)
        return BarrierPassed(phase, stageIndex);
    const int32_t b = phase.colourBase[stage.colour] + block;
    const int32_t* dependency = phase.dependencies + phase.depStart[b];
    for (int32_t i = 0; i < phase.sameCount[b]; ++i)
    {
        if (phase.progress[dependency[i]].cycles.load(std::memory_order_acquire) <= stage.cycle)
            return false;
    }
    if (stage.firstCycle)
        return BarrierPassed(phase, stage.passStart);
    dependency += phase.sameCount[b];
    for (int32_t i = 0; i < phase.previousCount[b]; ++i)
    {
        if (phase.progress[dependency[i]].cycles.load(std::memory_order_acquire) < stage.cycle)
            return false;
    }
    return true;
}

bool Claim(r2ColouredPhase& phase, int32_t stageIndex, int32_t block)
{
    std::atomic<uint8_t>& claim = phase.claims[phase.stages[stageIndex].firstBlock + block];
    if (claim.load(std::memory_order_relaxed) != 0 || claim.exchange(1, std::memory_order_relaxed) != 0)
        return false;
    phase.counters[stageIndex].claimed.fetch_add(1, std::memory_order_relaxed);
    return true;
}

void RunClaimedBlock(r2IslandBatch& batch, r2ColouredPhase& phase, int32_t stageIndex, int32_t block)
{
    const r2ColouredStage& stage = phase.stages[stageIndex];
    RunStageBlock(batch, phase, stageIndex, block);
    if (IsColourStage(stage.kind))
        phase.progress[phase.colourBase[stage.colour] + block].cycles.store(stage.cycle + 1, std::memory_order_release);
    phase.counters[stageIndex].done.fetch_add(1, std::memory_order_release);
}

// Runs one block nobody has taken whose dependencies are done, from the
// oldest open stage up to `upTo`; false when there is none.
bool HelpWithOpenBlock(r2IslandBatch& batch, r2ColouredPhase& phase, int32_t upTo)
{
    int32_t first = phase.firstOpen.load(std::memory_order_relaxed);
    for (int32_t s = first; s <= upTo; ++s)
    {
        const r2ColouredStage& stage = phase.stages[s];
        if (phase.counters[s].claimed.load(std::memory_order_relaxed) >= stage.blocks)
        {
            // Every block of the stages before the first open one is taken.
            if (s == first && phase.firstOpen.compare_exchange_strong(first, s + 1, std::memory_order_relaxed))
                ++first;
            continue;
        }
        for (int32_t k = 0; k < stage.blocks; ++k)
        {
            if (phase.claims[stage.firstBlock + k].load(std::memory_order_relaxed) != 0 || !BlockReady(phase, s, k))
                continue;
            if (!Claim(phase, s, k))
                continue;
            RunClaimedBlock(batch, phase, s, k);
            return true;
        }
    }
    return false;
}

// Until `done` answers true, running others' open blocks up to stage
// `upTo` meanwhile. What a job waits for is taken, or open with its own
// dependencies done (the oldest open block always may run), so the wait
// ends.
template <class Done> void WaitHelping(r2IslandBatch& batch, r2ColouredPhase& phase, int32_t upTo, const Done& done)
{
    int32_t spins = 0;
    while (!done())
    {
        // Short waits (a neighbour finishing its block) only watch what
        // they wait for; others' blocks are taken over when it lasts.
        if (++spins % 16 == 0 && HelpWithOpenBlock(batch, phase, upTo))
        {
            spins = 0;
            continue;
        }
        Pause();
        if (spins % 256 == 0)
            std::this_thread::yield();
    }
}

void PrepareColouredBatch(r2IslandBatch& batch);

// Share `job` of `count` blocks from `first`, as a range into ranges.
int32_t AddShare(int32_t* ranges, int32_t rangeCount, int32_t first, int32_t count, int32_t job, int32_t jobs)
{
    ranges[rangeCount] = first + int32_t(int64_t(job) * count / jobs);
    ranges[rangeCount + 1] = first + int32_t(int64_t(job + 1) * count / jobs);
    return ranges[rangeCount] < ranges[rangeCount + 1] ? rangeCount + 2 : rangeCount;
}

// The job's own blocks of a stage as [begin, end) pairs; answers the
// number of ints written.
int32_t OwnRanges(const r2IslandBatch& batch, const r2ColouredPhase& phase, int32_t stageIndex, int32_t job, int32_t* ranges)
{
    const r2ColouredStage& stage = phase.stages[stageIndex];
    const int32_t jobs = phase.jobCount;
    int32_t first = 0;
    int32_t count = 0;
    switch (stage.kind)
    {
    case kVelocitiesAndFill:
    case kStoreAndIntegrate:
    case kWriteBackAndReport:
        first = phase.bodyBlocks;
        count = AddShare(ranges, 0, 0, first, job, jobs);
        break;
    case kInitializeVelocityConstraints:
        break;
    default:
        return AddShare(ranges, 0, 0, stage.blocks, job, jobs);
    }
    for (int32_t c = 0; c < batch.colouring.colourCount; ++c)
        count = AddShare(ranges, count, first + phase.colourBase[c], phase.colourBase[c + 1] - phase.colourBase[c], job, jobs);
    return count;
}

// The stepping thread colours and lays out the batch after the kick, unless
// a job of the phase comes first (a job system without workers runs them
// at the kick); whoever does not do it waits for it.
void PrepareColouredBatchOnce(r2IslandBatch& batch)
{
    r2ColouredPhase& phase = batch.phase;
    int32_t open = 0;
    if (phase.prepared.load(std::memory_order_acquire) == 0 && phase.prepared.compare_exchange_strong(open, 1, std::memory_order_acquire))
    {
        PrepareColouredBatch(batch);
        phase.prepared.store(2, std::memory_order_release);
        return;
    }
    for (int32_t spins = 1; phase.prepared.load(std::memory_order_acquire) != 2; ++spins)
    {
        Pause();
        if (spins % 64 == 0)
            std::this_thread::yield();
    }
}

// One job of a coloured phase: its own share of each stage's blocks in
// turn, each once it may run (a job that has to wait runs open blocks of
// other shares meanwhile), and in the last stage whatever others left. A
// position iteration that finds the one before it within tolerance skips to
// the result, as the serial loop breaks.
void RunColouredPhase(r2IslandBatch& batch, r2ColouredPhase& phase, int32_t job)
{
    PrepareColouredBatchOnce(batch);
    for (int32_t s = 0; s < phase.stageCount; ++s)
    {
        const r2ColouredStage& stage = phase.stages[s];
        const bool iterationStart = IsPositionStage(phase, s) && stage.iteration > 0 && phase.stages[s - 1].iteration != stage.iteration;
        if (iterationStart)
        {
            // The barrier first: the iteration before must be done for its
            // flag to count.
            WaitHelping(batch, phase, s - 1, [&]() { return BarrierPassed(phase, s); });
            if (SkippedIteration(phase, stage.iteration))
            {
                for (int32_t skipped = s; skipped < phase.positionResultStage; ++skipped)
                    phase.counters[skipped].claimed.store(phase.stages[skipped].blocks, std::memory_order_relaxed);
                s = phase.positionResultStage - 1;
                continue;
            }
        }
        // The job's own share of the blocks: the same share of every colour
        // along x, of the bodies' entries (also along x) and of each
        // colour's slots in the stages over all slots, so that its bodies
        // and constraints stay in its processor's cache from one stage and
        // iteration to the next.
        int32_t ranges[2 * (kMaxContactColours + 1)];
        const int32_t rangeCount = OwnRanges(batch, phase, s, job, ranges);
        for (int32_t r = 0; r < rangeCount; r += 2)
        {
            for (int32_t k = ranges[r]; k < ranges[r + 1]; ++k)
            {
                if (!Claim(phase, s, k))
                    continue;
                WaitHelping(batch, phase, s, [&]() { return BlockReady(phase, s, k); });
                RunClaimedBlock(batch, phase, s, k);
            }
        }
    }
    // Nothing is left open behind the last job to leave.
    const int32_t last = phase.stageCount - 1;
    WaitHelping(batch, phase, last,
                [&]() { return phase.counters[last].claimed.load(std::memory_order_relaxed) >= phase.stages[last].blocks; });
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
        const r2TaskRange& range = task.m_Ranges[index];
        r2WriteBackBatchBodies(*task.m_Batch, int32_t(range.start), int32_t(range.start + range.count));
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

void r2ColourPairs(const int32_t* pairs, int32_t pairCount, int32_t bodyCount, uint32_t* bodyMasks, r2ContactColouring& colouring,
                   const uint8_t* groups)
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
        if (groups != nullptr && groups[i] != 0)
        {
            colours[i] = groups[i] - 1;
            ++counts[groups[i] - 1];
            continue;
        }
        const int32_t indexA = pairs[2 * i];
        const int32_t indexB = pairs[2 * i + 1];
        const bool movesA = colouring.fixedEntries[indexA] == 0;
        const bool movesB = colouring.fixedEntries[indexB] == 0;
        const uint32_t taken = (movesA ? bodyMasks[indexA] : 0u) | (movesB ? bodyMasks[indexB] : 0u);
        int32_t colour = shared;
        for (int32_t c = groups != nullptr ? kGroupedColours : 0; c < shared; ++c)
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
    colouring.innerColour = -1;
    colouring.groupedColours = 0;
    int32_t slot = 0;
    for (int32_t c = 0; c < kMaxContactColours; ++c)
    {
        if (counts[c] == 0)
            continue;
        if (c == shared)
            colouring.sharedColour = colouring.colourCount;
        if (c == 0 && groups != nullptr)
            colouring.innerColour = colouring.colourCount;
        if (c < kGroupedColours && groups != nullptr)
            ++colouring.groupedColours;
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
int32_t BlocksOf(const r2ColouredPhase& phase, int32_t colour)
{
    return phase.colourBase[colour + 1] - phase.colourBase[colour];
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

// A stage that waits for every block of the stages [waitFrom, it), or with
// waitFrom -1 a colour stage whose blocks wait for their dependencies.
r2ColouredStage& AddStage(r2ColouredPhase& phase, int32_t kind, int32_t iteration, int32_t colour, int32_t blocks, int32_t waitFrom)
{
    r2ColouredStage& stage = phase.stages[phase.stageCount++];
    stage.kind = kind;
    stage.iteration = iteration;
    stage.colour = colour;
    stage.blocks = blocks;
    stage.firstBlock = phase.blockCount;
    stage.waitFrom = waitFrom;
    phase.blockCount += blocks;
    return stage;
}

void FreePhase(r2ColouredPhase& phase)
{
    if (phase.stages == nullptr)
        return;
    r2Free(phase.bodyStarts, kMemTempJobAlloc);
    r2Free(phase.blockSlotStarts, kMemTempJobAlloc);
    r2Free(phase.dependencies, kMemTempJobAlloc);
    r2Free(phase.previousCount, kMemTempJobAlloc);
    r2Free(phase.sameCount, kMemTempJobAlloc);
    r2Free(phase.depStart, kMemTempJobAlloc);
    r2Free(phase.progress, kMemTempJobAlloc);
    r2Free(phase.claims, kMemTempJobAlloc);
    r2Free(phase.counters, kMemTempJobAlloc);
    r2Free(phase.stages, kMemTempJobAlloc);
    phase.stages = nullptr;
    phase.counters = nullptr;
    phase.claims = nullptr;
}

// Bands along x, 64 over the span of a batch's moving bodies.
constexpr int32_t kBands = 64;
struct BandsAlongX
{
    float low = FLT_MAX;
    float scale = 0.0f;
    uint8_t operator()(float x) const { return uint8_t(std::clamp(int32_t((x - low) * scale), 0, kBands - 1)); }
};

// Items [begin, end) of `items` in the order of their bands (in their own
// order within a band), through `scratch`;
// bandStarts[k] receives how many of them lie in the bands below k.
void SortByBand(int32_t* items, int32_t begin, int32_t end, const uint8_t* bandOfItem, int32_t* scratch, int32_t* bandStarts)
{
    int32_t starts[kBands + 1] = {};
    for (int32_t i = begin; i < end; ++i)
        ++starts[bandOfItem[i] + 1];
    for (int32_t k = 0; k < kBands; ++k)
        starts[k + 1] += starts[k];
    std::copy(starts, starts + kBands + 1, bandStarts);
    for (int32_t i = begin; i < end; ++i)
        scratch[begin + starts[bandOfItem[i]]++] = items[i];
    std::copy(scratch + begin, scratch + end, items + begin);
}

// Lays a batch without joints out along x in kColouredStrips strips of
// bands, the same for every stage and every number of workers, and colours
// it: the phase's position and velocity entries in the order of their
// bodies' bands (the contacts' island indices and the fixed entries
// follow), the bands cut into strips holding about as many of the batch's
// contacts (a contact's band: the mean of its moving bodies' centres). The
// contacts fall into three groups and the rest: a contact whose moving
// bodies lie in one strip is inner (block j: strip j's), one between
// strips j and j + 1 goes to the second group for even j and the third for
// odd j (block j: those of strips j and j + 1), and the others are
// coloured greedily, their slots in the order of their bands (block j:
// those in strip j's bands). A group's blocks touch disjoint strips, and
// each is solved in island order by one job. Body block j is strip j. A
// job then works on neighbouring strips throughout, and only the contacts
// between strips carry bodies from one job's processor to another. Which entry a body has
// changes no bit; which contacts share a strip does, and it depends only
// on the batch. False (nothing changed) when the moving bodies share one
// x.
bool LayOutInStrips(const r2IslandBatch& batch, r2ContactColouring& colouring, r2ColouredPhase& phase)
{
    const int32_t bodyCount = batch.bodyCount;
    const int32_t contactCount = batch.contactCount;
    const int32_t strips = kColouredStrips;
    BandsAlongX band;
    float high = -FLT_MAX;
    for (int32_t i = 0; i < bodyCount; ++i)
    {
        if (colouring.fixedEntries[i] != 0)
            continue;
        band.low = std::min(band.low, batch.bodies[i]->m_Sweep.c.x);
        high = std::max(high, batch.bodies[i]->m_Sweep.c.x);
    }
    if (!(high > band.low))
        return false;
    band.scale = float(kBands) / (high - band.low);
    const int32_t most = std::max(bodyCount, contactCount);
    uint8_t* bands = static_cast<uint8_t*>(r2Alloc(most, kMemTempJobAlloc));
    uint8_t* contactBands = static_cast<uint8_t*>(r2Alloc(std::max(contactCount, 1), kMemTempJobAlloc));
    int32_t* scratch = static_cast<int32_t*>(r2Alloc(most * int32_t(sizeof(int32_t)), kMemTempJobAlloc));
    int32_t* entryOf = static_cast<int32_t*>(r2Alloc(bodyCount * int32_t(sizeof(int32_t)), kMemTempJobAlloc));
    uint8_t* fixed = static_cast<uint8_t*>(r2Alloc(bodyCount, kMemTempJobAlloc));

    int32_t* order = static_cast<int32_t*>(r2Alloc(bodyCount * int32_t(sizeof(int32_t)), kMemTempJobAlloc));
    for (int32_t i = 0; i < bodyCount; ++i)
    {
        order[i] = i;
        bands[i] = band(batch.bodies[i]->m_Sweep.c.x);
    }
    int32_t bodyBands[kBands + 1];
    SortByBand(order, 0, bodyCount, bands, scratch, bodyBands);
    for (int32_t j = 0; j < bodyCount; ++j)
    {
        entryOf[order[j]] = j;
        fixed[j] = colouring.fixedEntries[order[j]];
    }
    std::copy(fixed, fixed + bodyCount, colouring.fixedEntries);
    colouring.entryOrder = order;
    for (int32_t i = 0; i < contactCount; ++i)
    {
        r2Contact* contact = batch.contacts[i];
        contact->m_IslandIndexA = entryOf[contact->m_IslandIndexA];
        contact->m_IslandIndexB = entryOf[contact->m_IslandIndexB];
    }

    // Strip j holds the bands [cuts[j], cuts[j + 1]).
    int32_t histogram[kBands] = {};
    for (int32_t i = 0; i < contactCount; ++i)
    {
        const r2Contact* contact = batch.contacts[i];
        const int32_t indexA = contact->m_IslandIndexA;
        const int32_t indexB = contact->m_IslandIndexB;
        const float xA = batch.bodies[order[indexA]]->m_Sweep.c.x;
        const float xB = batch.bodies[order[indexB]]->m_Sweep.c.x;
        contactBands[i] = band(colouring.fixedEntries[indexA] != 0 ? xB : colouring.fixedEntries[indexB] != 0 ? xA : 0.5f * (xA + xB));
        ++histogram[contactBands[i]];
    }
    int32_t cuts[kColouredStrips + 1] = {};
    int32_t below = 0;
    int32_t next = 0;
    for (int32_t j = 1; j < strips; ++j)
    {
        while (next < kBands && int64_t(below + histogram[next]) * strips <= int64_t(j) * contactCount)
            below += histogram[next++];
        cuts[j] = next;
    }
    cuts[strips] = kBands;
    uint8_t stripOfBand[kBands];
    for (int32_t j = 0; j < strips; ++j)
        std::fill(stripOfBand + cuts[j], stripOfBand + cuts[j + 1], uint8_t(j));

    // The groups: a strip's inner contacts (block: the strip), the contacts
    // between strips j and j + 1 for even j, then for odd j (block: strip
    // j), then the others, coloured.
    int32_t* pairs = static_cast<int32_t*>(r2Alloc(std::max(2 * contactCount, 1) * int32_t(sizeof(int32_t)), kMemTempJobAlloc));
    uint8_t* groups = static_cast<uint8_t*>(r2Alloc(std::max(contactCount, 1), kMemTempJobAlloc));
    uint8_t* keys = static_cast<uint8_t*>(r2Alloc(std::max(contactCount, 1), kMemTempJobAlloc));
    for (int32_t i = 0; i < contactCount; ++i)
    {
        const int32_t indexA = batch.contacts[i]->m_IslandIndexA;
        const int32_t indexB = batch.contacts[i]->m_IslandIndexB;
        pairs[2 * i] = indexA;
        pairs[2 * i + 1] = indexB;
        const int32_t stripA = stripOfBand[bands[order[indexA]]];
        const int32_t stripB = stripOfBand[bands[order[indexB]]];
        if (colouring.fixedEntries[indexA] != 0 || colouring.fixedEntries[indexB] != 0 || stripA == stripB)
        {
            groups[i] = 1;
            keys[i] = uint8_t(colouring.fixedEntries[indexA] != 0 ? stripB : stripA);
        }
        else if (std::abs(stripA - stripB) == 1)
        {
            const int32_t lower = std::min(stripA, stripB);
            groups[i] = uint8_t(2 + lower % 2);
            keys[i] = uint8_t(lower);
        }
        else
        {
            groups[i] = 0;
            keys[i] = 0;
        }
    }
    uint32_t* masks = static_cast<uint32_t*>(r2Alloc(bodyCount * int32_t(sizeof(uint32_t)), kMemTempJobAlloc));
    r2ColourPairs(pairs, contactCount, bodyCount, masks, colouring, groups);
    r2Free(masks, kMemTempJobAlloc);
    r2Free(groups, kMemTempJobAlloc);
    r2Free(pairs, kMemTempJobAlloc);
    // Per slot: its contact's band, and its group's block.
    for (int32_t i = 0; i < contactCount; ++i)
        bands[i] = contactBands[colouring.order[i]];
    uint8_t* slotKeys = contactBands;
    for (int32_t i = 0; i < contactCount; ++i)
        slotKeys[i] = keys[colouring.order[i]];
    r2Free(keys, kMemTempJobAlloc);

    // Body block j: the entries of strip j.
    phase.bodyBlocks = strips;
    phase.bodyStarts = static_cast<int32_t*>(r2Alloc((strips + 1) * int32_t(sizeof(int32_t)), kMemTempJobAlloc));
    for (int32_t j = 0; j <= strips; ++j)
        phase.bodyStarts[j] = bodyBands[cuts[j]];
    // Colour block j: the group's or the colour's slots of strip j (the
    // shared colour is one block).
    int32_t blocks = 0;
    for (int32_t c = 0; c < colouring.colourCount; ++c)
    {
        phase.colourBase[c] = blocks;
        blocks += c == colouring.sharedColour ? 1 : strips;
    }
    phase.colourBase[colouring.colourCount] = blocks;
    phase.blockSlotStarts = static_cast<int32_t*>(r2Alloc((blocks + 1) * int32_t(sizeof(int32_t)), kMemTempJobAlloc));
    for (int32_t c = 0; c < colouring.colourCount; ++c)
    {
        const int32_t begin = colouring.colourStarts[c];
        const int32_t end = colouring.colourStarts[c + 1];
        int32_t* starts = phase.blockSlotStarts + phase.colourBase[c];
        if (c == colouring.sharedColour)
        {
            starts[0] = begin;
            continue;
        }
        int32_t slotBands[kBands + 1];
        if (c < colouring.groupedColours)
        {
            SortByBand(colouring.order, begin, end, slotKeys, scratch, slotBands);
            for (int32_t j = 0; j < strips; ++j)
                starts[j] = begin + slotBands[j];
            continue;
        }
        SortByBand(colouring.order, begin, end, bands, scratch, slotBands);
        for (int32_t j = 0; j < strips; ++j)
            starts[j] = begin + slotBands[cuts[j]];
    }
    phase.blockSlotStarts[blocks] = contactCount;
    r2Free(fixed, kMemTempJobAlloc);
    r2Free(entryOf, kMemTempJobAlloc);
    r2Free(scratch, kMemTempJobAlloc);
    r2Free(contactBands, kMemTempJobAlloc);
    r2Free(bands, kMemTempJobAlloc);
    return true;
}

// The blocks of a batch not laid out along x: each colour's slots in equal
// parts of at least kColourBlockContacts (at most one per job; the shared
// colour is one block), the bodies in blocks of 64 entries.
void CutIntoEqualBlocks(const r2IslandBatch& batch, const r2ContactColouring& colouring, r2ColouredPhase& phase)
{
    int32_t blocks = 0;
    for (int32_t c = 0; c < colouring.colourCount; ++c)
    {
        const int32_t count = colouring.colourStarts[c + 1] - colouring.colourStarts[c];
        phase.colourBase[c] = blocks;
        blocks += c == colouring.sharedColour ? 1 : std::clamp(count / kColourBlockContacts, 1, phase.jobCount);
    }
    phase.colourBase[colouring.colourCount] = blocks;
    phase.blockSlotStarts = static_cast<int32_t*>(r2Alloc((blocks + 1) * int32_t(sizeof(int32_t)), kMemTempJobAlloc));
    for (int32_t c = 0; c < colouring.colourCount; ++c)
    {
        const int32_t first = colouring.colourStarts[c];
        const int64_t count = colouring.colourStarts[c + 1] - first;
        const int32_t parts = phase.colourBase[c + 1] - phase.colourBase[c];
        for (int32_t k = 0; k < parts; ++k)
            phase.blockSlotStarts[phase.colourBase[c] + k] = first + int32_t(count * k / parts);
    }
    phase.blockSlotStarts[blocks] = batch.contactCount;
    phase.bodyBlocks = ItemBlocks(batch.bodyCount);
    phase.bodyStarts = static_cast<int32_t*>(r2Alloc((phase.bodyBlocks + 1) * int32_t(sizeof(int32_t)), kMemTempJobAlloc));
    for (int32_t k = 0; k <= phase.bodyBlocks; ++k)
        phase.bodyStarts[k] = std::min(k * kItemBlock, batch.bodyCount);
}

// For every colour block, the blocks it waits for: per moving body, the
// block that touched it last before, in the same pass over the colours or,
// for a body it is the first to touch in a pass, the last to touch it in
// the pass before (possibly itself).
void FindBlockDependencies(const r2IslandBatch& batch, r2ColouredPhase& phase)
{
    const r2ContactColouring& colouring = batch.colouring;
    const int32_t blocks = phase.colourBase[colouring.colourCount];
    phase.depStart = static_cast<int32_t*>(r2Alloc(std::max(blocks, 1) * int32_t(sizeof(int32_t)), kMemTempJobAlloc));
    phase.sameCount = static_cast<int32_t*>(r2Alloc(std::max(blocks, 1) * int32_t(sizeof(int32_t)), kMemTempJobAlloc));
    phase.previousCount = static_cast<int32_t*>(r2Alloc(std::max(blocks, 1) * int32_t(sizeof(int32_t)), kMemTempJobAlloc));
    // Room for two bodies per slot in each list.
    phase.dependencies = static_cast<int32_t*>(r2Alloc(std::max(4 * batch.contactCount, 1) * int32_t(sizeof(int32_t)), kMemTempJobAlloc));
    int32_t* last = static_cast<int32_t*>(r2Alloc(std::max(batch.bodyCount, 1) * int32_t(sizeof(int32_t)), kMemTempJobAlloc));
    // (block, body) for each body a block is the first to touch in a pass.
    int32_t* firsts = static_cast<int32_t*>(r2Alloc(std::max(4 * batch.contactCount, 1) * int32_t(sizeof(int32_t)), kMemTempJobAlloc));
    int32_t firstCount = 0;
    std::fill(last, last + batch.bodyCount, -1);
    // Per dependency, the last list (2 * block, or 2 * block + 1 for the
    // pass before) it was added to.
    int32_t* added = static_cast<int32_t*>(r2Alloc(std::max(blocks, 1) * int32_t(sizeof(int32_t)), kMemTempJobAlloc));
    std::fill(added, added + blocks, -1);
    auto add = [&phase, added](int32_t block, int32_t begin, int32_t& count, int32_t dependency)
    {
        const int32_t list = 2 * block + (begin > 0 ? 1 : 0);
        if (added[dependency] == list)
            return;
        added[dependency] = list;
        phase.dependencies[phase.depStart[block] + begin + count++] = dependency;
    };
    for (int32_t c = 0; c < colouring.colourCount; ++c)
    {
        for (int32_t k = 0; k < BlocksOf(phase, c); ++k)
        {
            const int32_t block = phase.colourBase[c] + k;
            int32_t begin = 0;
            int32_t end = 0;
            BlockSlots(phase, c, k, begin, end);
            phase.depStart[block] = 4 * begin;
            phase.sameCount[block] = 0;
            phase.previousCount[block] = 0;
            for (int32_t i = begin; i < end; ++i)
            {
                const r2Contact* contact = batch.contacts[colouring.order[i]];
                for (const int32_t body : {contact->m_IslandIndexA, contact->m_IslandIndexB})
                {
                    if (colouring.fixedEntries[body] != 0)
                        continue;
                    if (last[body] < 0)
                    {
                        firsts[firstCount++] = block;
                        firsts[firstCount++] = body;
                    }
                    else if (last[body] != block)
                    {
                        add(block, 0, phase.sameCount[block], last[body]);
                    }
                    last[body] = block;
                }
            }
        }
    }
    for (int32_t i = 0; i < firstCount; i += 2)
    {
        const int32_t block = firsts[i];
        int32_t count = phase.previousCount[block];
        add(block, phase.sameCount[block], count, last[firsts[i + 1]]);
        phase.previousCount[block] = count;
    }
    r2Free(added, kMemTempJobAlloc);
    r2Free(firsts, kMemTempJobAlloc);
    r2Free(last, kMemTempJobAlloc);
}

// Colours the batch and lays out its phase for its jobs (as many as the
// workers and the calling thread can run; a job without a share of a stage
// passes it): a batch without joints in strips along x whose inner
// contacts, and those between two neighbouring strips, are one block each
// (docs/decisions/modules-physics2d-solver.md#a-batch-laid-out-along-x),
// else every contact coloured. A batch with joints keeps a barrier before
// every stage (its joints are one block over all their bodies); without,
// the colours of the velocity passes (the warm start and the iterations)
// and of each position iteration wait per block
// (docs/decisions/modules-physics2d-solver.md#a-coloured-batchs-blocks-wait-only).
void PrepareColouredBatch(r2IslandBatch& batch)
{
    r2ContactColouring& colouring = batch.colouring;
    colouring.order = static_cast<int32_t*>(r2Alloc(batch.contactCount * int32_t(sizeof(int32_t)), kMemTempJobAlloc));
    colouring.fixedEntries = static_cast<uint8_t*>(r2Alloc(batch.bodyCount, kMemTempJobAlloc));
    for (int32_t i = 0; i < batch.bodyCount; ++i)
        colouring.fixedEntries[i] = batch.bodies[i]->m_Type == r2_staticBody ? 1 : 0;
    r2ColouredPhase& phase = batch.phase;
    if (batch.jointCount > 0 || !LayOutInStrips(batch, colouring, phase))
    {
        uint32_t* masks = static_cast<uint32_t*>(r2Alloc(batch.bodyCount * int32_t(sizeof(uint32_t)), kMemTempJobAlloc));
        r2ColourContacts(batch.contacts, batch.contactCount, batch.bodies, batch.bodyCount, masks, colouring);
        r2Free(masks, kMemTempJobAlloc);
        CutIntoEqualBlocks(batch, colouring, phase);
    }
    const r2TimeStep& step = batch.solverData.step;
    const bool joints = batch.jointCount > 0;
    const int32_t colours = colouring.colourCount;
    const int32_t velocityIterations = std::max(step.velocityIterations, 0);
    const int32_t positionIterations = std::max(step.positionIterations, 0);
    const int32_t jointStage = joints ? 1 : 0;
    AllocatePhase(phase, 2 + colours + 1 + velocityIterations * (colours + jointStage) + 1 + positionIterations * (colours + jointStage) + 2);
    phase.positionIterations = positionIterations;
    if (!joints)
        FindBlockDependencies(batch, phase);
    // Each stage waits for the one before, but for a colour stage of a pass
    // without joints: the pass's first colour waits for the stage before
    // the pass only when the pass is the first after a barrier (else its
    // blocks wait for the last pass's), the other colours wait per block.
    auto previous = [&phase]() { return phase.stageCount - 1; };
    int32_t cycle = 0;
    int32_t passStart = 0;
    auto addColours = [&](int32_t kind, int32_t iteration, bool firstCycle)
    {
        const int32_t barrier = previous();
        passStart = phase.stageCount;
        for (int32_t c = 0; c < colours; ++c)
        {
            const bool waits = joints || (c == 0 && firstCycle);
            r2ColouredStage& stage = AddStage(phase, kind, iteration, c, BlocksOf(phase, c), waits ? (joints ? previous() : barrier) : -1);
            stage.cycle = cycle;
            stage.firstCycle = firstCycle;
            stage.passStart = passStart;
        }
        ++cycle;
    };

    // 1. Velocities with 2. the constraints filled, 3. the velocity
    // constraints' masses and bias.
    const int32_t colourBlocks = phase.colourBase[colours];
    AddStage(phase, kVelocitiesAndFill, 0, 0, phase.bodyBlocks + colourBlocks, 0);
    AddStage(phase, kInitializeVelocityConstraints, 0, 0, colourBlocks, previous());

    // 4. Warm start, 5. the joints' velocity constraints (one job), 6. the
    // velocity iterations: joints (one job), then the colours.
    if (step.warmStarting)
        addColours(kWarmStartColour, 0, true);
    if (joints)
        AddStage(phase, kJointsInitialize, 0, 0, 1, previous());
    for (int32_t it = 0; it < velocityIterations; ++it)
    {
        if (joints)
            AddStage(phase, kVelocityJoints, it, 0, 1, previous());
        addColours(kVelocityColour, it, joints || cycle == 0);
    }
    // 7. Impulses stored, with 8. the positions integrated, once every
    // block of the last pass is done (which every earlier block is before).
    const bool colourPasses = colours > 0 && cycle > 0;
    AddStage(phase, kStoreAndIntegrate, 0, 0, phase.bodyBlocks + colourBlocks,
             joints || !colourPasses ? previous() : passStart);
    // 9. Position iterations: the colours, then the joints (one job); each
    // iteration after a barrier, which the skip to the result needs. The
    // failed flag of iteration k lives in counters[k].
    phase.positionStage = phase.stageCount;
    int32_t iterationStart = phase.stageCount;
    for (int32_t it = 0; it < positionIterations; ++it)
    {
        iterationStart = phase.stageCount;
        addColours(kPositionColour, it, true);
        if (it > 0 && !joints && colours > 0)
            phase.stages[iterationStart].waitFrom = iterationStart - colours;
        if (joints)
            AddStage(phase, kPositionJoints, it, 0, 1, previous());
    }
    phase.positionResultStage = phase.stageCount;
    AddStage(phase, kPositionResult, positionIterations, 0, 1, joints || positionIterations == 0 || colours == 0 ? previous() : iterationStart);
    // 10. Poses written back, with 11. the post-solve records.
    AddStage(phase, kWriteBackAndReport, 0, 0, phase.bodyBlocks + colourBlocks, previous());
    phase.claims = static_cast<std::atomic<uint8_t>*>(r2Alloc(std::max(phase.blockCount, 1), kMemTempJobAlloc));
    for (int32_t i = 0; i < phase.blockCount; ++i)
        new (phase.claims + i) std::atomic<uint8_t>(0);
    const int32_t progressCount = std::max(colourBlocks, 1);
    phase.progress = static_cast<r2BlockProgress*>(r2Alloc(progressCount * int32_t(sizeof(r2BlockProgress)), kMemTempJobAlloc));
    for (int32_t i = 0; i < progressCount; ++i)
        new (phase.progress + i) r2BlockProgress;
}

// Bytes rounded up to 16, so that the next array of a block stays aligned.
size_t AlignedBytes(size_t bytes)
{
    return (bytes + 15) & ~size_t(15);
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
    if (contactCount > 0)
    {
        const size_t positionBytes = AlignedBytes(size_t(contactCount) * sizeof(r2ContactPositionConstraint));
        const size_t velocityBytes = AlignedBytes(size_t(contactCount) * sizeof(r2ContactVelocityConstraint));
        const size_t recordBytes = AlignedBytes(size_t(contactCount) * sizeof(r2PostSolveRecord));
        char* memory = static_cast<char*>(r2Alloc(positionBytes + velocityBytes + recordBytes, kMemTempJobAlloc));
        batch->constraintMemory = memory;
        batch->positionConstraints = reinterpret_cast<r2ContactPositionConstraint*>(memory);
        batch->velocityConstraints = reinterpret_cast<r2ContactVelocityConstraint*>(memory + positionBytes);
        batch->postSolveRecords = reinterpret_cast<r2PostSolveRecord*>(memory + positionBytes + velocityBytes);
    }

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
    // A coloured batch's jobs are kicked before its colouring and layout:
    // the workers wake meanwhile, and its jobs wait for them.
    if (batch->contactCount >= kColouredBatchContacts)
    {
        batch->coloured = true;
        batch->phase.jobCount = std::min(GetJobWorkerThreadCount() + 1, int32_t(kMaxJobRanges));
    }
    JobFence fence;
    for (r2BatchTask* task : batch->tasks)
        fence = task->Schedule(fence);
    batch->fence = fence;
    batch->jobBatch.KickJobs();
    if (batch->coloured)
        PrepareColouredBatchOnce(*batch);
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
        if (batch->colouring.entryOrder != nullptr)
            r2Free(batch->colouring.entryOrder, kMemTempJobAlloc);
        r2Free(batch->colouring.fixedEntries, kMemTempJobAlloc);
        r2Free(batch->colouring.order, kMemTempJobAlloc);
    }
    if (batch->constraintMemory != nullptr)
        r2Free(batch->constraintMemory, kMemTempJobAlloc);
    batch->~r2IslandBatch();
    r2Free(batch, kMemTempJobAlloc);
}

void r2ApplyBatchProxyMoves(r2BroadPhase& broadPhase, r2IslandBatch* const* batches, int32_t batchCount)
{
    r2RangeOutput<r2ProxyMove> all;
    size_t total = 0;
    for (int32_t b = 0; b < batchCount; ++b)
        total += batches[b]->proxyMoves.size();
    if (total == 0)
        return;
    all.items.reserve(total);
    for (int32_t b = 0; b < batchCount; ++b)
        all.items.insert(all.items.end(), batches[b]->proxyMoves.begin(), batches[b]->proxyMoves.end());
    // A body's moves are one job's, in proxy order: ordering by the body's
    // place in the moving body array alone keeps them so.
    std::stable_sort(all.items.begin(), all.items.end(), [](const r2ProxyMove& a, const r2ProxyMove& b)
                     { return a.proxy->fixture->GetBody()->m_ArrayIndex < b.proxy->fixture->GetBody()->m_ArrayIndex; });
    r2ApplyProxyMoves(broadPhase, &all, 1);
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

// The island flags were cleared with the narrow phase (CollideJobs).
void r2World::SolveJobs(const r2TimeStep& step)
{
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
    if (listener != nullptr)
    {
        for (r2IslandBatch* batch : batches)
        {
            for (int32_t i = 0; i < batch->contactCount; ++i)
                listener->PostSolve(batch->postSolveRecords[i].contact, &batch->postSolveRecords[i].impulse);
        }
    }
    // The fixture bounds of every solved body are up to date; the proxies
    // that left their fat boxes move now.
    r2ApplyBatchProxyMoves(m_ContactManager.m_BroadPhase, batches.data(), int32_t(batches.size()));
    for (r2IslandBatch* batch : batches)
        r2DestroyIslandBatch(batch);

    FindNewContactsJobs();
}
