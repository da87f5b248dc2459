#pragma once

// The scheduler behind the job queues, fences and batches; only the files of
// this folder include it. There is no lock over the whole: each group has a
// small spin lock of its own that orders its completion against the threads
// that add dependents to it or look into it, claims of its jobs are atomic,
// and each thread hands runnable groups to a queue's workers through a lane
// of its own, from which the workers steal. README.md tells the design.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Jobs/JobLane.h"
#include "Runtime/Jobs/JobReadyQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Threads/Semaphore.h"

class Thread;

enum JobGroupKind : uint8_t
{
    kJobGroupEmpty, // no job of its own: completes as soon as it may run
    kJobGroupSingle,
    kJobGroupForEach,
    kJobGroupList,
    kJobGroupElements,
};

// What a group runs: jobCount jobs, then combine(userData).
struct JobGroupWork
{
    JobGroupKind kind = kJobGroupEmpty;
    int jobCount = 0;
    JobFunc single = nullptr;
    JobForEachFunc forEach = nullptr;
    JobElementCall elementCall = nullptr;
    void (*elementFunction)() = nullptr;
    size_t elementSize = 0;
    // kJobGroupList: a copy owned by the group, freed when it completes.
    JobBatchEntry* entries = nullptr;
    void* userData = nullptr;
    JobFunc combine = nullptr;
};

struct JobGroup;
struct JobQueueState;

// One edge of the job graph: owned by the dependent (which holds the fence of
// its dependency) and listed among the dependency's dependents.
struct JobDependencyLink
{
    JobGroup* dependent = nullptr;
    JobFence dependency;
    JobDependencyLink* nextDependent = nullptr; // in the dependency's list
    JobDependencyLink* nextOwned = nullptr;     // the dependent's links past the inline ones
};

constexpr int kJobInlineLinks = 2;

// The fields a schedule, a claim and a completion of a single job touch sit
// in the first line, the work in the second: a job handed to another thread
// costs it two cache lines, fetched together. Only element jobs and
// dependencies reach further.
struct alignas(64) JobGroup
{
    // Raised when the group completes; fences holding an older tag are complete.
    std::atomic<uint64_t> tag{1};
    // Groups without a grain: the low half of this use's tag above the next
    // job to claim, so that a claim made through a fence alone (no lock, no
    // reference) fails once the group has completed and been reused.
    std::atomic<uint64_t> claimWord{0};
    // Completion count << 1, plus bit 0 while a thread sleeps on it.
    std::atomic<uint32_t> wakeWord{0};
    // Dependencies not complete yet, plus one while the group is being set up
    // or held; the thread that brings it to zero makes the group runnable.
    std::atomic<int> pending{0};
    // One while the group is not complete, plus one per lane entry, bypass
    // hand-over or thread running its jobs from a wait; the group returns to
    // the pool when it reaches zero.
    std::atomic<int> refs{0};
    // Jobs not finished (claimed or not); the thread that brings it to zero runs
    // the combine step and completes the group.
    std::atomic<int> unfinished{0};
    // Claimable jobs: jobCount, or 1 for a group with no jobs but a combine step.
    int claimCount = 0;
    // Guards the dependents list, held and counted, and orders them against
    // the completion (the tag is raised under it).
    std::atomic<uint8_t> lock{0};
    bool held = false;    // in a JobBatch that has not handed it over
    bool counted = false; // counted in its queue's active groups: its workers will run it
    // Set once the thread that made the group ready has handed it on; from
    // then on a waiting thread may claim its jobs (before, a held group only).
    std::atomic<bool> runnable{false};
    JobGroupKind kind = kJobGroupEmpty;
    bool extraLinks = false; // links past the inline ones, in linkList
    // Jobs a claim of nextIndex takes; 0: jobs claimed through claimWord.
    int grain = 0;
    JobQueueState* queue = nullptr;
    // Guarded by lock; atomic so that a worker may peek at it to fetch the
    // next link of a chain early.
    std::atomic<JobDependencyLink*> dependents{nullptr};

    JobFunc single = nullptr;
    void* userData = nullptr;
    JobFunc combine = nullptr;
    JobForEachFunc forEach = nullptr;
    JobBatchEntry* entries = nullptr; // kJobGroupList: owned, freed on completion
    JobGroup* nextToComplete = nullptr;
    int jobCount = 0;
    int linkCount = 0;
    size_t elementSize = 0;

    JobElementCall elementCall = nullptr;
    void (*elementFunction)() = nullptr;
    JobDependencyLink links[kJobInlineLinks];
    JobDependencyLink* linkList = nullptr; // the links past the inline ones

    // Groups of several jobs that workers help with: the next job to claim,
    // a grain at a time. A line of its own, so that claims do not take the
    // line that waiting threads poll for the tag.
    alignas(64) std::atomic<uint64_t> nextIndex{0};
};
static_assert(offsetof(JobGroup, single) == 64 && offsetof(JobGroup, elementCall) == 128, "a single job's fields fill two lines");

// A worker's slot: its lane, and the group it sleeps on while a job of its
// own waits.
struct alignas(64) JobWorkerSlot
{
    JobQueueState* queue = nullptr;
    JobLane* lane = nullptr;
    int index = 0;
    std::atomic<JobGroup*> blockedOn{nullptr};
};

// Groups handed over to a queue and groups completed, counted by whichever
// thread does it: in its own lane's counts (plain stores), or, for a thread
// without a lane, in the shard it was given (atomic steps). The difference of
// the sums is the number of active groups.
struct alignas(64) JobCountShard
{
    std::atomic<uint64_t> counted{0};
    std::atomic<uint64_t> uncounted{0};
};
constexpr int kJobCountShards = 16;

// Lanes for threads that are not the queue's workers (the main thread, the
// render and loading threads, other queues' workers); a thread finding none
// free hands its groups over through the queue's shared ring.
constexpr int kJobOtherThreadLanes = 32;

struct JobQueueState
{
    const char* allocatorName = nullptr;
    // Tells a queue from one made later at the same address.
    uint64_t id = 0;
    Thread* workers = nullptr;
    JobWorkerSlot* workerSlots = nullptr;
    int workerCount = 0;
    // Lanes 0..workerCount-1 are the workers', the rest are taken by other
    // threads as they first hand work over.
    JobLane* lanes = nullptr;
    int laneCount = 0;
    std::atomic<bool> quitRequested{false};
    std::atomic<int> liveWorkerCount{0};
    // How long a worker that ran out of work polls before it sleeps (read at
    // the start of each poll; a test may lengthen it while workers run).
    std::atomic<int64_t> idlePollNanoseconds{0};
    // How long at most a worker whose last group is still being run by other
    // threads goes on polling for its completion, before its own poll starts
    // over from the completion (read at the start of each poll; a test may
    // change it while workers run).
    std::atomic<int64_t> helpedGroupPollNanoseconds{0};
    // Lanes ever taken: the ones a thread looking for work scans.
    alignas(64) std::atomic<int> lanesInUse{0};

    JobReadyQueue shared;
    JobCountShard countShards[kJobCountShards];

    // Set once the workers leave (for a moment while one looks whether it
    // may): groups are no longer counted, and whoever schedules or waits runs them.
    alignas(64) std::atomic<bool> closed{false};
    // Idle workers asleep on workSignal, and workers asleep inside a wait.
    alignas(64) std::atomic<int> sleepingWorkers{0};
    std::atomic<int> blockedWorkers{0};
    Semaphore workSignal;

    // Workers awake without work: woken and not yet at work (their waker
    // counts them), or polling after work. A worker that finds work wakes
    // others only for the entries these will not take. Its own line: it
    // changes as workers start and finish, which the threads handing work
    // over (reading the line above) need not see.
    alignas(64) std::atomic<int> searchingWorkers{0};
    // Wake-ups posted to idle workers since the queue started (tests and
    // diagnostics read it).
    std::atomic<uint64_t> idleWakeUps{0};

    // The current dependency, read without a lock: sequence odd while written.
    alignas(64) std::atomic<uint32_t> dependencySequence{0};
    std::atomic<JobGroup*> dependencyGroup{nullptr};
    std::atomic<uint64_t> dependencyTag{0};
};

// JobPrefetchForWrite (asking for a line to write) is in JobLane.h.

// ---- ordering a store before a load (JobFences.cpp) ----

extern bool g_JobMembarrierRegistered;
// A full barrier on this thread alone. ThreadSanitizer knows no fences: there
// it is a sequentially consistent step on one shared word, which orders the
// two sides in the model it checks.
#if defined(__SANITIZE_THREAD__)
extern std::atomic<int> g_JobFenceWord;
inline void JobFullBarrier()
{
    g_JobFenceWord.fetch_add(0, std::memory_order_seq_cst);
}
#else
inline void JobFullBarrier()
{
    std::atomic_thread_fence(std::memory_order_seq_cst);
}
#endif
// The frequent side of a pair of threads that each store, then load what the
// other stored (a completion and a thread going to sleep on the group, a
// thread counting a group and a worker closing the queue): costs nothing
// where the rare side can make every other thread of the process pass a full
// barrier, else a full barrier.
inline void JobLightFence()
{
    if (!g_JobMembarrierRegistered)
        JobFullBarrier();
    std::atomic_signal_fence(std::memory_order_seq_cst);
}
// The rare side: a full barrier here and in every running thread of the
// process. Threads passing it at the same time share one barrier of the
// processors (one that started after they called): workers going to sleep
// together would otherwise queue for it one after the other in the kernel.
void JobHeavyFence();

// ---- groups (JobGroups.cpp) ----

// Creates a group of `queue` (null: no job system) that waits for the given
// fences, and the queue's current dependency when addQueueDependency. A held
// group waits for ReleaseHeldJobGroups as well. A group that is not held and
// whose queue runs jobs on the caller has run when this returns.
JobFence ScheduleJobGroup(JobQueueState* queue, const JobGroupWork& work, const JobFence* dependencies, int dependencyCount,
                          bool addQueueDependency, bool held);
// The same for one job (the most frequent form), without describing it first.
JobFence ScheduleSingleJob(JobQueueState* queue, JobFunc function, void* userData, const JobFence& dependency, bool addQueueDependency);
// Hands held groups over, in order; completed ones are skipped.
void ReleaseHeldJobGroups(const JobFence* fences, int count);

enum JobRunOutcome
{
    kJobRanNone, // nothing was left to claim
    kJobRanSome,
    kJobRanLast, // the group's last jobs, and its combine step: the caller completes it
};
// Runs jobs of a group the caller holds a reference to: at most `claims`
// claims (grains of indices) of them.
JobRunOutcome RunGroupJobs(JobGroup* group, int claims);
// Whether a claim could find a job (the group's lock held or a reference taken).
bool HasUnclaimedJobs(const JobGroup* group);
// A group with one thing to run whose claim is taken; reads nothing but the
// claim word, so it may look at a group that is being reused.
bool IsClaimedSingleJob(const JobGroup* group);
// A completing thread that will run one of the dependents it makes ready:
// the first of `queue` (null: the completed group's queue) is handed to it in
// `next`, with a reference, instead of being queued.
struct JobBypass
{
    JobQueueState* queue = nullptr;
    JobGroup* next = nullptr;
};
// A waiting thread's first try, with the fence alone: claims the job of a
// runnable group of one job and runs it (and the completion). False when the
// group is not such a group or the job is taken.
bool TryRunSingleJob(const JobFence& fence, JobBypass* bypass);
// Raises the tag, wakes the group's waiters and makes ready the dependents
// that waited only for it, one of them into `bypass` when given.
// `references`: the completion's own and any the caller holds and drops with it.
void CompleteGroup(JobGroup* group, JobBypass* bypass, int references = 1);
// Drops references; the last returns the group to the pool.
void ReleaseGroupReferences(JobGroup* group, int count);
inline void ReleaseGroupReference(JobGroup* group)
{
    ReleaseGroupReferences(group, 1);
}

// Spin lock of one group.
void LockGroup(JobGroup* group);
void UnlockGroup(JobGroup* group);

// ---- claiming the jobs of a group of several (JobClaims.cpp) ----

// Gives a group of `jobCount` jobs that `threads` threads may help with its
// grain: every claim takes that many jobs from one shared counter.
void SetGroupGrain(JobGroup* group, int jobCount, int threads);
// Claims the next grain of jobs; false once every job is claimed.
bool ClaimGrain(JobGroup* group, int& begin, int& end);
bool HasUnclaimedGrains(const JobGroup* group);

// ---- queues and workers (JobWorkers.cpp) ----

// The lane the calling thread handed work over through last, and its queue.
// `lanesEpoch` is g_JobLanesEpoch when it was cached: a thread that looks at
// the lane without holding a group of its queue (a wait that has ended) first
// checks that no queue's lanes were freed since.
struct JobThreadLane
{
    JobQueueState* queue;
    uint64_t queueId;
    JobLane* lane;
    uint64_t lanesEpoch;
};
extern thread_local constinit JobThreadLane t_JobLastLane;
extern std::atomic<uint64_t> g_JobLanesEpoch;
JobLane* FindOrTakeLane(JobQueueState* queue);
// The calling thread's lane of the queue, taken on first use; null when
// every lane is taken (the thread then uses the shared ring).
inline JobLane* OwnLane(JobQueueState* queue)
{
    const JobThreadLane& last = t_JobLastLane;
    if (last.queue == queue && last.queueId == queue->id)
        return last.lane;
    return FindOrTakeLane(queue);
}

void PushToSharedRing(JobQueueState* queue, JobGroup* group, int entries);
// After a push: wakes an idle worker, else kicks one asleep in a wait. One
// is enough for any number of entries: a worker that finds work passes the
// wake-up on for the entries no awake worker will take (see JobWorkerMain).
void WakeWorkerFor(JobQueueState* queue);
// Adds a counted, runnable group to its queue: `entries` entries on the
// calling thread's lane (each holds a reference) and the workers to take
// them. This thread stores the entries and looks at the sleeping counts with
// no barrier of its own: a worker going to sleep registers and then asks for
// a barrier on every processor running a thread of the process before it
// looks at the lanes, so that one of the two sees the other. Only when a
// worker sleeps does this thread pass a full barrier before it looks at the
// searching count (WakeWorkerFor), against a searching worker that stops
// searching to run an entry and passes a full barrier before it counts the
// entries left (docs/decisions/runtime-jobs.md#a-hand-over-and-a-worker).
inline void PushRunnableGroup(JobGroup* group, int entries)
{
    JobQueueState* queue = group->queue;
    if (JobLane* lane = OwnLane(queue))
        lane->Push(group, entries);
    else
        PushToSharedRing(queue, group, entries);
    JobLightFence();
    if (queue->sleepingWorkers.load(std::memory_order_acquire) > 0 || queue->blockedWorkers.load(std::memory_order_acquire) > 0)
        WakeWorkerFor(queue);
}
// How many lane entries a runnable group gets: one per thread that can help
// besides the calling one (every worker, and the calling thread when it is
// not a worker of the queue, since a waiting thread takes an entry back).
int EntriesForGroup(const JobGroup* group);
// Counts a group among the queue's active ones; false once the queue is
// closed (its jobs then run on the threads that schedule or wait). The count
// and the look at `closed` are ordered against a closing worker, which sets
// the flag, passes a heavy fence and then sums the counts.
bool CountActiveGroupInShard(JobQueueState* queue);
inline bool CountActiveGroup(JobQueueState* queue)
{
    JobLane* lane = OwnLane(queue);
    if (lane == nullptr)
        return CountActiveGroupInShard(queue);
    lane->counted.store(lane->counted.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    JobLightFence();
    if (!queue->closed.load(std::memory_order_seq_cst))
        return true;
    lane->uncounted.store(lane->uncounted.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    return false;
}
void UncountActiveGroupInShard(JobQueueState* queue);
// After the last completion, shut-down wakes the workers to leave.
void WakeWorkersToLeave(JobQueueState* queue);
inline void UncountActiveGroup(JobQueueState* queue)
{
    JobLane* lane = OwnLane(queue);
    if (lane == nullptr)
        return UncountActiveGroupInShard(queue);
    lane->uncounted.store(lane->uncounted.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    JobLightFence();
    if (queue->quitRequested.load(std::memory_order_seq_cst))
        WakeWorkersToLeave(queue);
}
// The queue the calling thread works for, null on other threads.
JobQueueState* CurrentWorkerQueue();
JobWorkerSlot* CurrentWorkerSlot();

// Claims and runs one queued job of the queue on the calling thread.
bool ExecuteOneQueuedJob(JobQueueState* queue);
// A waiting thread that handed the group over last (the usual case when it
// waits for its own work in order) takes the entry back from the front of
// its lane, rather than leaving it for a worker to find run already. True
// when it did (it then holds the entry's reference).
bool TakeOwnEntryFor(const JobGroup* group);
// Once every job of a group is claimed, its entries left at the front of the
// calling thread's lane are useless: takes them (at most `max`) and answers
// how many, so that the caller drops their references.
int TakeOwnLeftoverEntries(const JobGroup* group, int max);
// A thread waits, and runs what it waits for itself where it can: noted on
// its lane, which thieves leave to it while it is at work there (see
// JobWorkers.cpp). A long wait notes it again now and then.
void NoteOwnWait();
// A thread that ran its own single jobs through their fences leaves their
// entries behind; this drops those at the front of its lane, so that they
// hold no group while no worker comes by.
void DropOwnStaleEntries();
// Whether any lane or the shared ring of the queue may hold an entry.
bool QueueMayHaveWork(const JobQueueState* queue);

void StartJobQueueWorkers(JobQueueState* queue, int workerCount, size_t tempAllocatorBytes, int priority, const char* queueName,
                          const char* workerName);
// Asks the workers to leave once no handed-over group is left; the stop
// waits for them. Asking every queue first lets their workers leave together.
void RequestJobQueueStop(JobQueueState* queue);
void StopJobQueueWorkers(JobQueueState* queue);
void DestroyJobQueueLanes(JobQueueState* queue);
int GetLiveWorkerCount(const JobQueueState* queue);
void SetQueueDependency(JobQueueState* queue, const JobFence& fence);
JobFence GetQueueDependency(const JobQueueState* queue);

// ---- waiting (JobWaiting.cpp) ----

// WaitForJobGroup without dropping the entries left behind (SyncFences does
// that once for all its fences).
void WaitForGroupHere(const JobFence& fence);

// A thread about to sleep on a group first reads its wake word, then checks
// for the last time whatever it waits for, then sleeps: anything that
// completes or kicks the group after the read ends the sleep.
uint32_t SnapshotGroupWakeWord(const JobGroup* group);
// Sleeps until the group's use `tag` completes or the group is kicked (or a
// millisecond passes, when timed); may return early for no reason.
void SleepOnGroup(JobGroup* group, uint64_t tag, uint32_t snapshot, bool timed);
// Wakes the threads asleep on a group that has just completed.
void WakeGroupSleepers(JobGroup* group);
// Wakes the threads asleep on a group and ends the sleep of those about to.
void KickGroupSleepers(JobGroup* group);
