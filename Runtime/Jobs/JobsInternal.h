#pragma once

// The scheduler behind the job queues, fences and batches; only the files of
// this folder include it. There is no lock over the whole: each group has a
// small spin lock of its own that orders its completion against the threads
// that add dependents to it or look into it, claims of its jobs are atomic,
// and each queue hands runnable groups to its workers through a lock-free
// ring. README.md tells the design.

#include <atomic>
#include <cstddef>
#include <cstdint>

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

// The fields a schedule, a claim and a completion of a single job touch all
// sit in the first line, the work in the next: a job handed to another
// thread costs it two cache lines.
struct alignas(64) JobGroup
{
    // Raised when the group completes; fences holding an older tag are complete.
    std::atomic<uint64_t> tag{1};
    // Completion count << 1, plus bit 0 while a thread sleeps on it.
    std::atomic<uint32_t> wakeWord{0};
    // Guards the dependents list, held and counted, and orders them against
    // the completion (the tag is raised under it).
    std::atomic<uint8_t> lock{0};
    bool held = false;    // in a JobBatch that has not handed it over
    bool counted = false; // counted in its queue's active groups: its workers will run it
    // Set once the thread that made the group ready has handed it on; from
    // then on a waiting thread may claim its jobs (before, a held group only).
    std::atomic<bool> runnable{false};
    // Dependencies not complete yet, plus one while the group is being set up
    // or held; the thread that brings it to zero makes the group runnable.
    std::atomic<int> pending{0};
    // One while the group is not complete, plus one per ready-queue entry or
    // bypass hand-over; the group returns to the pool when it reaches zero.
    std::atomic<int> refs{0};
    std::atomic<int> nextIndex{0};
    // Jobs not finished (claimed or not); the thread that brings it to zero runs
    // the combine step and completes the group.
    std::atomic<int> unfinished{0};
    // Claimable jobs: jobCount, or 1 for a group with no jobs but a combine step.
    int claimCount = 0;
    int linkCount = 0;
    JobQueueState* queue = nullptr;
    JobDependencyLink* dependents = nullptr; // guarded by lock
    // In a pool list: the next one. Here because taking a group from a list
    // reads it, and the group's first line is needed next anyway.
    JobGroup* nextFree = nullptr;

    JobGroupWork work;
    JobDependencyLink links[kJobInlineLinks];
    JobDependencyLink* extraLinks = nullptr; // those past the inline ones, when linkCount says so
    JobGroup* nextBatch = nullptr;           // first of a pool list: the next list
    JobGroup* nextToComplete = nullptr;
};

// A worker's slot: the group it sleeps on while a job of its own waits.
struct alignas(64) JobWorkerSlot
{
    JobQueueState* queue = nullptr;
    std::atomic<JobGroup*> blockedOn{nullptr};
};

// Groups handed over to a queue and groups completed, counted by whichever
// thread does it in the shard it was given, so that no two threads share a
// counter line; the difference of the sums is the number of active groups.
constexpr int kJobCountShards = 16;
struct alignas(64) JobCountShard
{
    std::atomic<uint64_t> counted{0};
    std::atomic<uint64_t> uncounted{0};
};

struct JobQueueState
{
    const char* allocatorName = nullptr;
    Thread* workers = nullptr;
    JobWorkerSlot* workerSlots = nullptr;
    int workerCount = 0;
    // Chunks a for-each group's indices are claimed in: the remaining indices
    // divided by this (at least one each).
    int claimDivisor = 1;
    std::atomic<int> liveWorkerCount{0};
    std::atomic<bool> quitRequested{false};

    JobReadyQueue ready;

    JobCountShard countShards[kJobCountShards];
    // Set once the workers leave (for a moment while one looks whether it
    // may): groups are no longer counted, and whoever schedules or waits runs them.
    alignas(64) std::atomic<bool> closed{false};
    // Idle workers asleep on workSignal, and workers asleep inside a wait.
    alignas(64) std::atomic<int> sleepingWorkers{0};
    std::atomic<int> blockedWorkers{0};
    Semaphore workSignal;

    // The current dependency, read without a lock: sequence odd while written.
    alignas(64) std::atomic<uint32_t> dependencySequence{0};
    std::atomic<JobGroup*> dependencyGroup{nullptr};
    std::atomic<uint64_t> dependencyTag{0};
};

// ---- groups (JobGroups.cpp) ----

// Creates a group of `queue` (null: no job system) that waits for the given
// fences, and the queue's current dependency when addQueueDependency. A held
// group waits for ReleaseHeldJobGroups as well. A group that is not held and
// whose queue runs jobs on the caller has run when this returns.
JobFence ScheduleJobGroup(JobQueueState* queue, const JobGroupWork& work, const JobFence* dependencies, int dependencyCount,
                          bool addQueueDependency, bool held);
// Hands held groups over, in order; completed ones are skipped.
void ReleaseHeldJobGroups(const JobFence* fences, int count);

struct JobClaim
{
    JobGroup* group;
    int begin;
    int end;
};

// Takes the next chunk of the group's jobs: the remaining ones divided by
// divisor, at least one. False once every job is claimed.
bool ClaimJobs(JobGroup* group, int divisor, JobClaim& claim);
// Runs the claimed jobs; true when they were the group's last, in which case
// the combine step has run too and the caller must call CompleteGroup.
bool RunClaimedJobs(const JobClaim& claim);
// Raises the tag, wakes the group's waiters and makes ready the dependents
// that waited only for it. A worker of the dependent's queue passes
// `bypass`: it gets one such dependent (with a reference) to run next instead
// of queueing it.
// `references`: the completion's own and any the caller holds and drops with it.
void CompleteGroup(JobGroup* group, JobGroup** bypass, int references = 1);
// Drops references; the last returns the group to the pool.
void ReleaseGroupReferences(JobGroup* group, int count);
inline void ReleaseGroupReference(JobGroup* group)
{
    ReleaseGroupReferences(group, 1);
}

// Spin lock of one group.
void LockGroup(JobGroup* group);
void UnlockGroup(JobGroup* group);

// ---- queues and workers (JobWorkers.cpp) ----

// Adds a counted, runnable group to its queue: `entries` ready-queue entries
// (each holds a reference) and the workers to take them.
void PushRunnableGroup(JobGroup* group, int entries);
// How many ready-queue entries a runnable group gets: one per worker that can
// help with it.
int EntriesForGroup(const JobGroup* group);
// Counts a group among the queue's active ones; false once the queue is
// closed (its jobs then run on the threads that schedule or wait).
bool CountActiveGroup(JobQueueState* queue);
void UncountActiveGroup(JobQueueState* queue);
// The queue the calling thread works for, null on other threads.
JobQueueState* CurrentWorkerQueue();
JobWorkerSlot* CurrentWorkerSlot();

// Claims and runs one queued job of the queue on the calling thread.
bool ExecuteOneQueuedJob(JobQueueState* queue);

void StartJobQueueWorkers(JobQueueState* queue, int workerCount, size_t tempAllocatorBytes, int priority, const char* queueName,
                          const char* workerName);
void StopJobQueueWorkers(JobQueueState* queue);
int GetLiveWorkerCount(const JobQueueState* queue);
void SetQueueDependency(JobQueueState* queue, const JobFence& fence);
JobFence GetQueueDependency(const JobQueueState* queue);

// ---- sleeping (JobWaiting.cpp) ----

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
