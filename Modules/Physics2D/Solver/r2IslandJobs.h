#pragma once

#include <atomic>
#include <cstdint>

#include "Modules/Physics2D/Solver/r2Contact.h"
#include "Modules/Physics2D/Solver/r2ContactSolver.h"
#include "Modules/Physics2D/Solver/r2Joint.h"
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

// A batch with at least this many contacts is too large for one worker's
// share of a step: its contacts are solved in colours (below). The choice
// depends on the batch alone, never on the workers, so the bits do not.
inline constexpr int32_t kColouredBatchContacts = 256;
// Colours of a batch; contacts that find no free colour among the others
// go to the last one, which one job solves in slot order.
inline constexpr int32_t kMaxContactColours = 32;
// A batch that is not laid out along x (one with joints) cuts each colour
// into at most one block per job, none smaller than this but a colour's
// only block.
inline constexpr int32_t kColourBlockContacts = 8;
// A batch laid out along x is cut into this many strips, whatever the
// number of workers: a contact whose moving bodies lie in one strip is
// solved with its strip's other such contacts, in order, by one job, and
// so are the contacts between two neighbouring strips; only the contacts
// between strips further apart are coloured.
inline constexpr int32_t kColouredStrips = 8;
// The colours of such a batch that hold groups, not colours: the inner
// contacts, then those between strips j and j + 1 for even j, then odd j.
inline constexpr int32_t kGroupedColours = 3;

// The batch's contacts grouped so that no two contacts of a colour share a
// moving body (static bodies are only read): slot i of the constraint
// arrays holds contact order[i]; colour c holds the slots
// [colourStarts[c], colourStarts[c + 1]), colours in increasing order. The
// colouring leaves each colour's contacts in island order; the phase may
// then order them along x (which of a colour's contacts goes first changes
// no bit, as they share no moving body). Every colour but the shared one
// and the groups may be solved by any number of jobs at once with the same
// bits; a group by one job per block.
struct r2ContactColouring
{
    int32_t* order = nullptr;
    // Per body entry of the batch: 1 for a static body, which no colour
    // writes.
    uint8_t* fixedEntries = nullptr;
    int32_t colourCount = 0;
    int32_t colourStarts[kMaxContactColours + 1] = {};
    // The colour whose contacts may share bodies (solved by one job), or -1.
    int32_t sharedColour = -1;
    // The colour of the contacts inside one strip, or -1: its contacts may
    // share bodies within a strip (one block per strip, solved in order),
    // never across strips. Always the first colour.
    int32_t innerColour = -1;
    // How many of the first colours are groups (kGroupedColours, those with
    // contacts): the contacts of a group's block may share bodies, those of
    // two blocks never do.
    int32_t groupedColours = 0;
    // Null, or the body entry whose position and velocity entries the
    // phase's entry j holds: a batch without joints is laid out along x, so
    // that jobs working at different places write different cache lines;
    // the contacts' island indices and fixedEntries are then the phase's.
    int32_t* entryOrder = nullptr;
};

// Greedy colouring in pair order: pair i joins body entries pairs[2i] and
// pairs[2i + 1] and takes the lowest colour neither of its moving entries
// (fixedEntries 0) has yet. colouring.fixedEntries is given; bodyMasks is
// scratch of bodyCount entries, colouring.order receives pairCount slots.
// With `groups`, a pair with groups[i] = g above 0 takes colour g - 1 (a
// group, whose pairs may share bodies; group 1 is the inner colour) and the
// others the lowest colour from kGroupedColours on.
void r2ColourPairs(const int32_t* pairs, int32_t pairCount, int32_t bodyCount, uint32_t* bodyMasks, r2ContactColouring& colouring,
                   const uint8_t* groups = nullptr);
// The same over a batch's contacts, which carry their island indices (index
// preparation); static bodies are the fixed entries.
void r2ColourContacts(r2Contact* const* contacts, int32_t contactCount, r2Body* const* bodies, int32_t bodyCount, uint32_t* bodyMasks,
                      r2ContactColouring& colouring);

// Stages of a coloured phase that any number of jobs of the phase work
// through together. A job takes its own share of each stage's blocks
// (neighbouring strips along x of a batch laid out so); a block runs once
// what it depends on is done: for a stage with a barrier (waitFrom 0 or
// more) every block of the stages [waitFrom, stage); for a colour stage
// without one, only the blocks of earlier colours that last touched its
// bodies (in the same pass, and in the pass before unless the pass is the
// first after a barrier). A
// job that has waited a while runs any block nobody took whose
// dependencies are done, oldest first, so one job alone finishes the phase
// and a paused job holds up only the blocks that need its own.
struct r2ColouredStage
{
    int32_t kind = 0;
    int32_t iteration = 0;
    int32_t colour = 0;
    int32_t blocks = 0;
    // The stage's first block among the phase's claims.
    int32_t firstBlock = 0;
    // The first stage whose blocks must all be done before any of this
    // one's runs; -1 for a colour stage that waits per block.
    int32_t waitFrom = -1;
    // Colour stages: the pass over the colours (the warm start, then the
    // velocity and position iterations, counted from 0) the stage belongs
    // to, and whether the pass before lies behind a barrier.
    int32_t cycle = 0;
    bool firstCycle = true;
    // The pass's first colour stage: in the first pass after a barrier,
    // every colour's blocks wait for that stage's barrier too.
    int32_t passStart = 0;
};

// A stage's counters, padded so that jobs of neighbouring stages share no
// more than one cache line. failed of counters[k] is set by a position
// block of iteration k that is not yet within tolerance.
struct r2StageCounters
{
    std::atomic<int32_t> done{0};
    std::atomic<int32_t> claimed{0};
    std::atomic<int32_t> failed{0};
    char padding[64 - 3 * sizeof(std::atomic<int32_t>)];
};

// The passes a colour block has finished, on a cache line of its own.
struct r2BlockProgress
{
    std::atomic<int32_t> cycles{0};
    char padding[64 - sizeof(std::atomic<int32_t>)];
};

struct r2ColouredPhase
{
    r2ColouredStage* stages = nullptr;
    r2StageCounters* counters = nullptr;
    // One claim per block of every stage: the job that takes a block sets it.
    std::atomic<uint8_t>* claims = nullptr;
    int32_t blockCount = 0;
    int32_t stageCount = 0;
    int32_t jobCount = 1;
    // The first position stage and the position result's stage.
    int32_t positionStage = 0;
    int32_t positionResultStage = 0;
    int32_t positionIterations = 0;
    // Colour c's blocks are the colour blocks [colourBase[c],
    // colourBase[c + 1]), the same in every pass.
    int32_t colourBase[kMaxContactColours + 1] = {};
    // Colour block b holds the slots [blockSlotStarts[b],
    // blockSlotStarts[b + 1]); body block k the position and velocity
    // entries [bodyStarts[k], bodyStarts[k + 1]).
    int32_t* blockSlotStarts = nullptr;
    int32_t* bodyStarts = nullptr;
    int32_t bodyBlocks = 0;
    r2BlockProgress* progress = nullptr;
    // Colour block b depends on the colour blocks dependencies[depStart[b] +
    // i]: the first sameCount[b] in its own pass, the next previousCount[b]
    // in the pass before.
    int32_t* depStart = nullptr;
    int32_t* sameCount = nullptr;
    int32_t* previousCount = nullptr;
    int32_t* dependencies = nullptr;
    // Stages before this one have every block taken.
    std::atomic<int32_t> firstOpen{0};
    // 0, 1 while the phase is being laid out (after the kick), 2 once it is.
    std::atomic<int32_t> prepared{0};
};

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
    // The three constraint arrays above, in one block of their size (null
    // without contacts).
    void* constraintMemory = nullptr;
    // Only for a batch of at least kColouredBatchContacts contacts: its
    // colouring, and the phase that does the work of tasks 1 to 11 over it
    // (the velocity task runs it; the others pass their dependency on).
    bool coloured = false;
    r2ContactColouring colouring;
    r2ColouredPhase phase;
    r2World* world = nullptr;
    // The fixture bounds of the batch's moving bodies are brought up to date
    // by the jobs that write their poses back, while those bodies are still
    // in their caches; the proxies that left their fat boxes are gathered
    // here, one block per job and each body's in proxy order, and moved in
    // the broad phase once every batch is done
    // (docs/decisions/modules-physics2d-solver.md#fixture-bounds-are-brought-up-to).
    dynamic_array<r2ProxyMove> proxyMoves{kMemTempJobAlloc};
    std::atomic<bool> proxyMovesTaken{false};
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
// The proxies the batches' jobs listed, moved in the broad phase as the
// moving body array's range jobs would list them: in that array's order,
// each body's in proxy order (by proxy id with consistency sorting).
void r2ApplyBatchProxyMoves(r2BroadPhase& broadPhase, r2IslandBatch* const* batches, int32_t batchCount);

// bodyScale × bodies + contactScale × contacts + jointScale × joints.
int64_t r2IslandCost(const r2JobOptions& options, int32_t bodyCount, int32_t contactCount, int32_t jointCount);

// Island index preparation of a batch (r2LaunchIslandBatch runs them).
class r2PrepareDiscreteIslandContactIndexTask : public r2RangedTask
{
public:
    r2PrepareDiscreteIslandContactIndexTask(r2World* world, r2Contact** contacts, int32_t count);
    void Execute() override;
    // Its ranges on the calling thread.
    void ExecuteHere();
    static void Run(void* userData, unsigned index);
};

class r2PrepareDiscreteIslandJointIndexTask : public r2RangedTask
{
public:
    r2PrepareDiscreteIslandJointIndexTask(r2World* world, r2Joint** joints, int32_t count);
    void Execute() override;
    // Its ranges on the calling thread.
    void ExecuteHere();
    static void Run(void* userData, unsigned index);
};

class r2PrepareDiscreteIslandBodyIndexTask : public r2RangedTask
{
public:
    r2PrepareDiscreteIslandBodyIndexTask(r2World* world, r2Body** bodies, int32_t count);
    void Execute() override;
    // Its ranges on the calling thread.
    void ExecuteHere();
    static void Run(void* userData, unsigned index);
};
