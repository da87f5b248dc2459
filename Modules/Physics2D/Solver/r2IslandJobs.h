#pragma once

#include <cstdint>

#include "Modules/Physics2D/Solver/r2Contact.h"
#include "Modules/Physics2D/Solver/r2ContactSolver.h"
#include "Modules/Physics2D/Solver/r2Joint.h"
#include "Modules/Physics2D/Solver/r2StackAllocator.h"
#include "Modules/Physics2D/Solver/r2Tasks.h"
#include "Runtime/Jobs/Jobs.h"

// The job form of the discrete solve: consecutive islands gather in a batch
// until their cost reaches the threshold; each batch is solved by a chain of
// twelve dependent tasks while the stepping thread goes on building islands.

struct r2JobOptions;
struct r2IslandBatch;

// A task of a batch's chain, queued into the batch's job batch.
class r2BatchTask
{
public:
    explicit r2BatchTask(r2IslandBatch* batch);
    // Queues the task's jobs after the dependency and answers their fence; a
    // task with nothing to do queues nothing and answers the dependency.
    virtual JobFence Schedule(const JobFence& dependency) = 0;
    virtual ~r2BatchTask() {}

    JobBatch* m_JobBatch;
    JobFence m_Fence;
    r2World* m_World;
    r2IslandBatch* m_Batch;
};

// A batch task over ranges of the batch's bodies or contacts.
class r2BatchRangedTask : public r2BatchTask
{
public:
    r2BatchRangedTask(r2IslandBatch* batch, int32_t itemsPerJob) : r2BatchTask(batch), m_ItemsPerJob(itemsPerJob) {}
    virtual int32_t GetItemCount() const = 0;
    // Ranges as r2RangedTask::RunRanges forms them, one job each, all after
    // the dependency; the dependency itself for no items.
    JobFence ScheduleRanges(JobForEachFunc function, const JobFence& dependency);

    int32_t m_ItemsPerJob;
    int32_t m_JobCount = 0;
    r2TaskRange m_Ranges[kMaxJobRanges];
};

// What the listener's PostSolve gets for one contact of a batch.
struct r2PostSolveRecord
{
    r2Contact* contact;
    r2ContactImpulse impulse;
};

inline constexpr int32_t kIslandBatchTaskCount = 12;

struct r2IslandBatch
{
    const r2Vec2* gravity = nullptr;
    bool positionSolved = false;
    r2Body** bodies = nullptr;
    r2Contact** contacts = nullptr;
    r2Joint** joints = nullptr;
    r2SolverData solverData;
    r2ContactPositionConstraint* positionConstraints = nullptr;
    r2ContactVelocityConstraint* velocityConstraints = nullptr;
    r2PostSolveRecord* postSolveRecords = nullptr;
    int32_t bodyCount = 0;
    int32_t jointCount = 0;
    int32_t contactCount = 0;
    r2StackAllocator allocator{kMemTempJobAlloc};
    r2World* world = nullptr;
    JobBatch jobBatch;
    JobFence fence;
    r2BatchTask* tasks[kIslandBatchTaskCount] = {};
};

// A batch over slices of the island arrays, with its constraint arrays and
// its twelve tasks in chain order; in job-temporary memory.
r2IslandBatch* r2CreateIslandBatch(r2World* world, const r2TimeStep& step, r2Body** bodies, int32_t bodyCount, r2Contact** contacts,
                                   int32_t contactCount, r2Joint** joints, int32_t jointCount, r2Position* positions,
                                   r2Velocity* velocities);
// Index preparation on the stepping thread's watch, then the chain queued
// and kicked; the batch's fence is its last task's.
void r2LaunchIslandBatch(r2IslandBatch* batch);
// Tasks in chain order, the job batch, the constraint arrays, the record.
void r2DestroyIslandBatch(r2IslandBatch* batch);

// bodyScale × bodies + contactScale × contacts + jointScale × joints.
int64_t r2IslandCost(const r2JobOptions& options, int32_t bodyCount, int32_t contactCount, int32_t jointCount);

// Island index preparation of a batch (r2LaunchIslandBatch runs them).
class r2PrepareDiscreteIslandContactIndexTask : public r2RangedTask
{
public:
    r2PrepareDiscreteIslandContactIndexTask(r2World* world, r2Contact** contacts, int32_t count);
    void Execute() override;
};

class r2PrepareDiscreteIslandJointIndexTask : public r2RangedTask
{
public:
    r2PrepareDiscreteIslandJointIndexTask(r2World* world, r2Joint** joints, int32_t count);
    void Execute() override;
};

class r2PrepareDiscreteIslandBodyIndexTask : public r2RangedTask
{
public:
    r2PrepareDiscreteIslandBodyIndexTask(r2World* world, r2Body** bodies, int32_t count);
    void Execute() override;
};
