#pragma once

#include <atomic>
#include <cstdint>

#include "Modules/Physics2D/Solver/r2BroadPhase.h"
#include "Modules/Physics2D/Solver/r2Math.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Utilities/dynamic_array.h"

class r2Body;
class r2BroadPhase;
class r2Contact;
class r2ContactManager;
struct r2FixtureProxy;
class r2World;

// The job forms of the world step cut a stage's array (bodies, contacts,
// moved proxies) into at most 16 ranges and run one job per range. A job
// writes only the items of its range and its range's own output list; all
// that changes shared structures (contacts, proxies, wake-ups, listener
// calls) is done afterwards on the stepping thread, ranges in order, so the
// outcome never depends on which job ran first. Every task lives for one
// stage and frees its output lists with it.

// Flags of bodies and contacts that jobs and the stepping thread may touch
// at the same time (an island bit read while a running batch puts its bodies
// to sleep, a contact reached from two ranges) are accessed atomically there.
inline uint16_t r2LoadFlags(const uint16_t& flags)
{
    return std::atomic_ref<uint16_t>(const_cast<uint16_t&>(flags)).load(std::memory_order_relaxed);
}
inline void r2SetFlags(uint16_t& flags, uint16_t bits)
{
    std::atomic_ref<uint16_t>(flags).fetch_or(bits, std::memory_order_relaxed);
}
inline void r2ClearFlags(uint16_t& flags, uint16_t bits)
{
    std::atomic_ref<uint16_t>(flags).fetch_and(uint16_t(~bits), std::memory_order_relaxed);
}
inline void r2ClearFlags(uint32_t& flags, uint32_t bits)
{
    std::atomic_ref<uint32_t>(flags).fetch_and(~bits, std::memory_order_relaxed);
}

// One slice of a task's items.
struct r2TaskRange
{
    int64_t start = 0;
    int64_t count = 0;
    int64_t totalJobCount = 0;
};

// Cuts count items into ranges as the job queue's for-each scheduling wants
// them (SplitIntoJobRanges) and answers their number (0 for no items).
int32_t r2SplitRanges(r2TaskRange* ranges, int32_t count, int32_t itemsPerJob);

// A range's own output list, in job-temporary memory. Each list's header
// has a cache line of its own: a job appends to its list while the others
// read the task's fields and append to theirs, and two headers on one line
// would pass that line between their processors at every append
// (docs/decisions/modules-physics2d-solver.md#each-ranges-output-list-has-a).
template <class T> struct alignas(64) r2RangeOutput
{
    dynamic_array<T> items{kMemTempJobAlloc};
};

class r2Task
{
};

class r2RangedTask : public r2Task
{
public:
    r2RangedTask(r2World* world, int32_t itemsPerJob, void* items, int32_t itemCount)
        : m_World(world), m_ItemsPerJob(itemsPerJob), m_Items(items), m_ItemCount(itemCount)
    {
    }

    // Schedules the task's jobs (and waits for them when the task waits).
    virtual void Execute() = 0;
    virtual int32_t GetItemCount() const { return m_ItemCount; }

    // Nothing for no items; else one job per range, submitted at once, into
    // the task's fence; the job gets the task and its range index.
    void RunRanges(JobForEachFunc function, bool wait);
    // The same ranges, one after another on the calling thread: for work
    // smaller than scheduling a job and waiting for it, on a thread that
    // must not be held up by the other jobs a wait would run meanwhile.
    void RunRangesHere(JobForEachFunc function);
    void Wait() { SyncFence(m_Fence); }
    int32_t GetJobCount() const { return m_JobCount; }
    const r2TaskRange& GetRange(unsigned index) const { return m_Ranges[index]; }

    JobFence m_Fence;
    r2World* m_World;
    int32_t m_ItemsPerJob;
    int32_t m_JobCount = 0;
    r2TaskRange m_Ranges[kMaxJobRanges];
    void* m_Items;
    int32_t m_ItemCount;
};

// Clearing of island flags before the discrete solve.
class r2ClearFlagsTask : public r2RangedTask
{
public:
    using r2RangedTask::r2RangedTask;
};

// Clearing of island flags before the continuous phase.
class r2ClearContinuousFlagsTask : public r2RangedTask
{
public:
    using r2RangedTask::r2RangedTask;
};

// Force and torque set to 0 over a body array.
class r2ClearBodyForcesTask : public r2RangedTask
{
public:
    r2ClearBodyForcesTask(r2World* world, dynamic_array<r2Body*>& bodies);
    void Execute() override;
};

class r2ClearBodyIslandFlagsTask : public r2ClearFlagsTask
{
public:
    r2ClearBodyIslandFlagsTask(r2World* world, dynamic_array<r2Body*>& bodies);
    void Execute() override;
};

class r2ClearContactIslandFlagsTask : public r2ClearFlagsTask
{
public:
    r2ClearContactIslandFlagsTask(r2World* world, dynamic_array<r2Contact*>& contacts);
    void Execute() override;
};

class r2ClearContinuousBodyIslandFlagsTask : public r2ClearContinuousFlagsTask
{
public:
    r2ClearContinuousBodyIslandFlagsTask(r2World* world, dynamic_array<r2Body*>& bodies);
    void Execute() override;
};

class r2ClearContinuousContactIslandFlagsTask : public r2ClearContinuousFlagsTask
{
public:
    r2ClearContinuousContactIslandFlagsTask(r2World* world, dynamic_array<r2Contact*>& contacts);
    void Execute() override;
};

// The narrow phase over one contact array; each range lists the contacts
// that carry a request for the serial pass (ApplyCollideResults).
class r2ContactsCollideTask : public r2RangedTask
{
public:
    // With clearIslandFlags each contact also loses its island flag, for the
    // discrete solve that follows.
    r2ContactsCollideTask(r2World* world, dynamic_array<r2Contact*>& contacts, bool clearIslandFlags = false);
    void Execute() override;
    int32_t GetItemCount() const override { return m_ContactCount; }

    r2ContactManager* m_ContactManager;
    r2Contact** m_Contacts;
    int32_t m_ContactCount;
    bool m_ClearIslandFlags;
    r2RangeOutput<r2Contact*> m_Results[kMaxJobRanges];
};

// The enabled sensor contacts with a moving body, for the end-of-step update.
class r2UpdateTriggerContactsTask : public r2RangedTask
{
public:
    r2UpdateTriggerContactsTask(r2World* world, dynamic_array<r2Contact*>& contacts);
    void Execute() override;
    int32_t GetItemCount() const override { return m_ContactCount; }

    r2ContactManager* m_ContactManager;
    r2Contact** m_Contacts;
    int32_t m_ContactCount;
    r2RangeOutput<r2Contact*> m_Results[kMaxJobRanges];
};

// The pair search over the broad phase's move buffer; each range lists its
// new pairs (smaller proxy id first).
class r2FindNewContactsTask : public r2RangedTask
{
public:
    explicit r2FindNewContactsTask(r2World* world);
    void Execute() override;
    int32_t GetItemCount() const override { return m_MoveCount; }

    r2ContactManager* m_ContactManager;
    const int32_t* m_MoveBuffer;
    int32_t m_MoveCount;
    r2RangeOutput<r2Pair> m_NewPairs[kMaxJobRanges];
};

// Whether the pair's fixtures may get a new contact: different bodies, no
// contact of the two children yet, and neither the bodies nor the filter
// refuse.
bool r2IsNewContactPair(const r2ContactManager& manager, const r2Pair& pair);

// A proxy whose fixture bounds left its fat box, with how far it moved.
struct r2ProxyMove
{
    r2FixtureProxy* proxy;
    r2Vec2 displacement;
};

// Fixture bounds of solved bodies (island flag set); each range lists the
// proxies the broad phase must move (ApplyProxyMoves).
class r2SynchronizeFixturesTask : public r2RangedTask
{
public:
    r2SynchronizeFixturesTask(r2World* world, r2Body** bodies, int32_t count);
    void Execute() override;

    r2RangeOutput<r2ProxyMove> m_Moves[kMaxJobRanges];
    r2BroadPhase* m_BroadPhase;
};

// The same after a time-of-impact sub-step, over the island's bodies: island
// flags cleared, and a dynamic body's contacts lose their island and
// time-of-impact flags.
class r2SynchronizeContinuousFixturesTask : public r2RangedTask
{
public:
    r2SynchronizeContinuousFixturesTask(r2World* world, r2Body** bodies, int32_t count);
    void Execute() override;

    r2RangeOutput<r2ProxyMove> m_Moves[kMaxJobRanges];
    r2BroadPhase* m_BroadPhase;
};

// Fixture bounds of one body over its sweep, listing the proxies that left
// their fat boxes.
void r2CollectProxyMoves(r2Body* body, const r2BroadPhase& broadPhase, dynamic_array<r2ProxyMove>& moves);
// Moves the listed proxies in the broad phase: sorted by proxy id with
// consistency sorting, else range by range in list order.
void r2ApplyProxyMoves(r2BroadPhase& broadPhase, r2RangeOutput<r2ProxyMove>* moves, int32_t rangeCount);

// The earliest time of impact among the continuous contacts.
class r2FindMinimumContactTask : public r2RangedTask
{
public:
    r2FindMinimumContactTask(r2World* world, dynamic_array<r2Contact*>& contacts);
    void Execute() override;
    // Folds the ranges' results, lowest range first on equal times; true when
    // no impact is left before the end of the step (the world's step is then
    // complete).
    bool Reduce();

    r2Contact* m_RangeContacts[kMaxJobRanges];
    float m_RangeTimes[kMaxJobRanges];
    r2Contact* m_MinContact = nullptr;
    float m_MinTime = 1.0f;
};

struct r2Position;
struct r2Velocity;

// The final position integration of a large time-of-impact island.
class r2SolveContinuousIslandIntegrationPositionsTask : public r2RangedTask
{
public:
    r2SolveContinuousIslandIntegrationPositionsTask(r2World* world, r2Body** bodies, int32_t count, r2Position* positions,
                                                    r2Velocity* velocities, float h);
    void Execute() override;

    r2Position* m_Positions;
    r2Velocity* m_Velocities;
    float m_H;
};
