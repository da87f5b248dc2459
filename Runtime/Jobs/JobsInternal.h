#pragma once

// The scheduler behind the job queues, fences and batches; only the files of
// this folder include it. One lock guards every group's scheduling state, the
// ready lists and the pools, so a dependency, a claim and a completion are
// each one step that every thread sees in the same order. Jobs run outside it.

#include <atomic>
#include <cstddef>
#include <cstdint>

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

struct JobDependencyLink;
struct JobQueueState;

struct JobGroup
{
    // Raised (under the lock) when the group completes; fences holding an
    // older tag are complete.
    std::atomic<uint64_t> tag{1};
    // Jobs claimed but not yet finished plus jobs not yet claimed; the thread
    // that brings it to zero runs the combine step and completes the group.
    std::atomic<int> unfinished{0};

    // Fixed from scheduling to completion.
    JobGroupWork work;
    JobQueueState* queue = nullptr;
    // Claimable jobs: jobCount, or 1 for a group with no jobs but a combine step.
    int claimCount = 0;

    // Guarded by the scheduler lock.
    int nextIndex = 0;
    int pendingDependencies = 0;
    bool held = false;    // collected in a JobBatch that has not handed it over
    bool counted = false; // counted in its queue's active groups
    bool inReadyList = false;
    JobGroup* readyPrevious = nullptr;
    JobGroup* readyNext = nullptr;
    JobDependencyLink* dependents = nullptr;   // groups waiting for this one
    JobDependencyLink* dependencies = nullptr; // what this one waits for
    JobGroup* nextFree = nullptr;
};

// One edge of the job graph, listed by both of its ends.
struct JobDependencyLink
{
    JobGroup* dependent;
    JobFence dependency;
    JobDependencyLink* nextDependent;
    JobDependencyLink* nextDependency;
};

struct JobQueueState
{
    const char* allocatorName = nullptr;
    Thread* workers = nullptr;
    int workerCount = 0;
    Semaphore workSignal;

    // Guarded by the scheduler lock.
    int idleWorkers = 0;
    int activeGroups = 0;      // handed over and not complete
    bool quitWhenIdle = false; // workers leave once no group is active
    bool runsOnCaller = false; // no workers (left): jobs run on the scheduling thread
    std::atomic<int> liveWorkerCount{0};
    // Groups in the ready list, for idle workers that look before they sleep.
    std::atomic<int> readyGroupCount{0};
    JobGroup* readyHead = nullptr;
    JobGroup* readyTail = nullptr;
    JobFence currentDependency;
};

// Creates a group of `queue` (null: no job system) that waits for the given
// fences, and the queue's current dependency when addQueueDependency. A held
// group waits for ReleaseHeldJobGroups as well. A group that is not held and
// whose queue runs jobs on the caller has run when this returns.
JobFence ScheduleJobGroup(JobQueueState* queue, const JobGroupWork& work, const JobFence* dependencies, int dependencyCount,
                          bool addQueueDependency, bool held);
// Hands held groups over, in order; completed ones are skipped.
void ReleaseHeldJobGroups(const JobFence* fences, int count);

// Claims and runs one job from the queue's ready list on the calling thread.
bool ExecuteOneQueuedJob(JobQueueState* queue);

void StartJobQueueWorkers(JobQueueState* queue, int workerCount, size_t tempAllocatorBytes, int priority, const char* queueName,
                          const char* workerName);
void StopJobQueueWorkers(JobQueueState* queue);
int GetLiveWorkerCount(const JobQueueState* queue);
void SetQueueDependency(JobQueueState* queue, const JobFence& fence);
JobFence GetQueueDependency(const JobQueueState* queue);
