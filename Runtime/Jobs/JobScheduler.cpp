/*
 * Runs groups of jobs on worker threads, or on the scheduling or waiting thread where a queue has
 * no workers. ScheduleJobGroup takes a group from a pool, links it to the dependencies still
 * pending and, unless it is held, submits it; with none pending it enters its queue's ready list.
 * Workers and waiting threads claim job indices under one scheduler lock, which guards the pools,
 * links and ready lists, and run the jobs with that lock released. Whoever finishes a group's last
 * job completes it: the tag goes up, so its fences read complete, dependents are released and the
 * group returns to the pool.
 */
#include <algorithm>
#include <new>
#include <thread>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Jobs/JobsInternal.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/BraceFormat.h"

namespace
{
// Shared by all queues, because completing a group of one queue may make a dependent in another
// queue runnable under the same lock.
struct JobScheduler
{
    Mutex lock;
    // Threads waiting for a fence sleep here; every completion wakes them all.
    Semaphore waiterSignal;
    // Sleepers not signalled yet. A waiter adds itself under the lock, and the completion that
    // signals them all sets the count back to zero, so a woken thread must not lower it.
    int sleepingWaiters = 0;
    JobGroup* freeGroups = nullptr;
    JobDependencyLink* freeLinks = nullptr;
};

// One job taken out of a group. Until it has run, the group's unfinished count cannot reach zero,
// so the group stays valid without the lock.
struct JobClaim
{
    JobGroup* group;
    int index;
};

constexpr int kGroupsPerChunk = 64;
constexpr int kLinksPerChunk = 128;
// Bounds of the walk a waiting thread makes through the pending dependencies
// of the group it waits for.
constexpr int kMaxWalkDepth = 1024;
constexpr int kMaxWalkVisits = 1 << 16;
// A worker that runs out of work looks for more this many times before it
// sleeps: waking a sleeping thread costs far more than a short job.
constexpr int kIdleWorkerSpins = 64;
} // namespace

// Never destroyed, and its pools never go back to the heap: a fence names its
// group by address and may be tested at any time, even during process exit.
static JobScheduler& GetScheduler()
{
    alignas(JobScheduler) static unsigned char storage[sizeof(JobScheduler)];
    static JobScheduler* scheduler = new (storage) JobScheduler();
    return *scheduler;
}

// Relaxed is enough here: callers hold the scheduler lock, and CompleteGroup raises the tag under
// that same lock.
static bool IsLive(const JobFence& fence)
{
    return fence.m_Group != nullptr && fence.m_Group->tag.load(std::memory_order_relaxed) == fence.m_Tag;
}

// Needs no lock. The acquire pairs with the release in CompleteGroup, so a thread that sees the
// new tag also sees what the jobs wrote. A fence made at tag 7 reads complete once the group's tag
// is 8.
bool JobFence::IsComplete() const
{
    return m_Group == nullptr || m_Group->tag.load(std::memory_order_acquire) != m_Tag;
}

// ---- pools (scheduler lock held) ----

static JobGroup* AllocateGroup(JobScheduler& s)
{
    if (s.freeGroups == nullptr)
    {
        void* chunk = AllocateMemory(sizeof(JobGroup) * kGroupsPerChunk, alignof(JobGroup), kMemJobScheduler, kAllocateOptionNone, __FILE__,
                                     __LINE__);
        JobGroup* groups = static_cast<JobGroup*>(chunk);
        for (int i = 0; i < kGroupsPerChunk; ++i)
        {
            // Constructed once, when its chunk is allocated. Reuse does not reset the tag, so a
            // fence from an earlier use does not match the next one.
            JobGroup* group = new (&groups[i]) JobGroup();
            group->nextFree = s.freeGroups;
            s.freeGroups = group;
        }
    }
    JobGroup* group = s.freeGroups;
    s.freeGroups = group->nextFree;
    group->nextFree = nullptr;
    return group;
}

static JobDependencyLink* AllocateLink(JobScheduler& s)
{
    if (s.freeLinks == nullptr)
    {
        void* chunk = AllocateMemory(sizeof(JobDependencyLink) * kLinksPerChunk, alignof(JobDependencyLink), kMemJobScheduler,
                                     kAllocateOptionNone, __FILE__, __LINE__);
        JobDependencyLink* links = static_cast<JobDependencyLink*>(chunk);
        for (int i = 0; i < kLinksPerChunk; ++i)
        {
            // Free links are chained through nextDependency, which also chains them inside a
            // group; AddDependency fills in the other fields.
            links[i].nextDependency = s.freeLinks;
            s.freeLinks = &links[i];
        }
    }
    JobDependencyLink* link = s.freeLinks;
    s.freeLinks = link->nextDependency;
    return link;
}

// ---- ready lists (scheduler lock held) ----

static void AppendToReadyList(JobQueueState& queue, JobGroup* group)
{
    group->readyPrevious = queue.readyTail;
    group->readyNext = nullptr;
    if (queue.readyTail != nullptr)
        queue.readyTail->readyNext = group;
    else
        queue.readyHead = group;
    queue.readyTail = group;
    group->inReadyList = true;
    queue.readyGroupCount.fetch_add(1, std::memory_order_relaxed);
}

static void RemoveFromReadyList(JobQueueState& queue, JobGroup* group)
{
    if (group->readyPrevious != nullptr)
        group->readyPrevious->readyNext = group->readyNext;
    else
        queue.readyHead = group->readyNext;
    if (group->readyNext != nullptr)
        group->readyNext->readyPrevious = group->readyPrevious;
    else
        queue.readyTail = group->readyPrevious;
    group->readyPrevious = nullptr;
    group->readyNext = nullptr;
    group->inReadyList = false;
    queue.readyGroupCount.fetch_sub(1, std::memory_order_relaxed);
}

static JobClaim ClaimJob(JobGroup* group)
{
    JobClaim claim{group, group->nextIndex++};
    // With claimCount 3 the claims hand out 0, 1 and 2, and the third takes the group off the
    // list. A waiting thread may claim from a group that was never listed, hence the inReadyList
    // test.
    if (group->nextIndex >= group->claimCount && group->inReadyList)
        RemoveFromReadyList(*group->queue, group);
    return claim;
}

static bool ClaimFromReadyList(JobQueueState& queue, JobClaim& claim)
{
    if (queue.readyHead == nullptr)
        return false;
    // The head group stays in front until its last job is claimed, so several workers share it
    // before the next group starts.
    claim = ClaimJob(queue.readyHead);
    return true;
}

static void WakeIdleWorkers(JobQueueState& queue, int count)
{
    count = std::min(count, queue.idleWorkers);
    if (count <= 0)
        return;
    // Lowered here and not by the woken worker, so that a second call made before it gets the lock
    // does not count the same sleeper again.
    queue.idleWorkers -= count;
    queue.workSignal.Signal(count);
}

// ---- group life (scheduler lock held) ----

static void CompleteGroup(JobScheduler& s, JobGroup* group);

// Every dependency has completed.
static void MakeRunnable(JobScheduler& s, JobGroup* group)
{
    // Left alone even with nothing pending; SubmitGroup comes back here once the group is
    // released.
    if (group->held)
        return;
    if (group->claimCount == 0)
    {
        // Nothing to run, so it completes on the spot and may release its own dependents in turn,
        // recursively.
        CompleteGroup(s, group);
        return;
    }
    JobQueueState* queue = group->queue;
    // Without workers the thread that scheduled or kicked the group runs it.
    if (queue == nullptr || queue->runsOnCaller || group->nextIndex >= group->claimCount)
        return;
    AppendToReadyList(*queue, group);
    // Jobs a waiting thread claimed earlier need no worker: with 8 jobs, 2 of them claimed, and 3
    // idle workers, 6 are asked for and 3 are woken.
    WakeIdleWorkers(*queue, group->claimCount - group->nextIndex);
}

static void CompleteGroup(JobScheduler& s, JobGroup* group)
{
    group->tag.fetch_add(1, std::memory_order_release);

    if (group->counted)
    {
        JobQueueState& queue = *group->queue;
        // Submitted groups count even while they wait for dependencies, so zero means no submitted
        // work is left. Workers that went back to sleep after the stop request are woken to see
        // this and leave.
        if (--queue.activeGroups == 0 && queue.quitWhenIdle)
            WakeIdleWorkers(queue, queue.idleWorkers);
    }

    JobDependencyLink* dependent = group->dependents;
    group->dependents = nullptr;
    while (dependent != nullptr)
    {
        // Read first, because MakeRunnable may complete the dependent, which returns this link to
        // the pool.
        JobDependencyLink* next = dependent->nextDependent;
        JobGroup* waiting = dependent->dependent;
        if (--waiting->pendingDependencies == 0)
            MakeRunnable(s, waiting);
        dependent = next;
    }

    // Each dependency completed before this group could run, so its list of
    // dependents no longer holds these links.
    JobDependencyLink* link = group->dependencies;
    while (link != nullptr)
    {
        JobDependencyLink* next = link->nextDependency;
        link->nextDependency = s.freeLinks;
        s.freeLinks = link;
        link = next;
    }
    group->dependencies = nullptr;

    // The group owns its entry list: the memory must come from AllocateMemory under
    // kMemJobScheduler, and the scheduling code must not free it.
    if (group->work.entries != nullptr)
        FreeMemory(group->work.entries, kMemJobScheduler, __FILE__, __LINE__);
    group->work = JobGroupWork();
    group->queue = nullptr;

    if (s.sleepingWaiters > 0)
    {
        s.waiterSignal.Signal(s.sleepingWaiters);
        s.sleepingWaiters = 0;
    }

    group->nextFree = s.freeGroups;
    s.freeGroups = group;
}

static void AddDependency(JobScheduler& s, JobGroup* group, const JobFence& dependency)
{
    // A completed or empty fence adds nothing, so a group whose dependencies are all done starts
    // with a pending count of zero.
    if (!IsLive(dependency))
        return;
    // A fence passed twice, or one that is also the queue's current dependency, gets a single link
    // and a single count.
    for (JobDependencyLink* link = group->dependencies; link != nullptr; link = link->nextDependency)
    {
        if (link->dependency.m_Group == dependency.m_Group)
            return;
    }
    JobDependencyLink* link = AllocateLink(s);
    link->dependent = group;
    link->dependency = dependency;
    // The link sits in two lists at once: nextDependent chains it under the dependency,
    // nextDependency under the waiting group.
    link->nextDependent = dependency.m_Group->dependents;
    dependency.m_Group->dependents = link;
    link->nextDependency = group->dependencies;
    group->dependencies = link;
    ++group->pendingDependencies;
}

// Hands a group that is not held over to its queue.
static void SubmitGroup(JobScheduler& s, JobGroup* group)
{
    // Held groups are not counted before their release. If a waiting thread finishes one earlier,
    // counted is still false and CompleteGroup leaves activeGroups alone.
    if (group->queue != nullptr && !group->counted)
    {
        ++group->queue->activeGroups;
        group->counted = true;
    }
    if (group->pendingDependencies == 0)
        MakeRunnable(s, group);
}

static bool RunsOnCaller(const JobGroup* group)
{
    return group->queue == nullptr || group->queue->runsOnCaller;
}

// ---- running jobs (scheduler lock not held) ----

// Runs the claimed job; true when it was the group's last one, in which case
// the combine step has run too and the caller completes the group (under the
// lock it takes next anyway). Only that thread may touch the group afterwards.
static bool RunClaimedJob(const JobClaim& claim)
{
    JobGroup* group = claim.group;
    const JobGroupWork& work = group->work;
    const int index = claim.index;
    // A group with no jobs but a combine step has one claim, index 0, which skips the switch and
    // goes straight to the combine step.
    if (index < work.jobCount)
    {
        switch (work.kind)
        {
        case kJobGroupSingle:
            if (work.single != nullptr)
                work.single(work.userData);
            break;
        case kJobGroupForEach:
            if (work.forEach != nullptr)
                work.forEach(work.userData, static_cast<unsigned>(index));
            break;
        case kJobGroupList:
            if (work.entries[index].function != nullptr)
                work.entries[index].function(work.entries[index].argument);
            break;
        case kJobGroupElements:
            // Index 3 with an element size of 16 gives byte offset 48; the cast to size_t makes
            // the product a size_t instead of an int.
            work.elementCall(work.elementFunction, static_cast<char*>(work.userData) + static_cast<size_t>(index) * work.elementSize);
            break;
        case kJobGroupEmpty:
            break;
        }
    }
    // fetch_sub answers the value before the subtraction, so 1 marks the last job. Acquire and
    // release together let the combine step see what the other threads' jobs wrote.
    if (group->unfinished.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return false;
    if (work.combine != nullptr)
        work.combine(work.userData);
    return true;
}

// Called and returns with the scheduler lock held.
static void RunOutsideLock(JobScheduler& s, const JobClaim& claim)
{
    s.lock.Unlock();
    const bool last = RunClaimedJob(claim);
    s.lock.Lock();
    if (last)
        CompleteGroup(s, claim.group);
}

// Depth first through the dependencies still pending: the first job that may
// run now, so that a thread waiting for work nobody has handed over yet (a
// batch not kicked, a queue without workers) runs it itself.
static bool FindRunnableJob(const JobFence& fence, JobClaim& claim)
{
    JobDependencyLink* stack[kMaxWalkDepth];
    int depth = 0;
    JobGroup* group = fence.m_Group;
    for (int visits = 0; visits < kMaxWalkVisits; ++visits)
    {
        if (group->pendingDependencies == 0)
        {
            // The held flag is not tested, which is what lets a waiter run a batch not kicked. If
            // every job is claimed, other threads are running them and the walk moves on to the
            // next pending link.
            if (group->nextIndex < group->claimCount)
            {
                claim = ClaimJob(group);
                return true;
            }
        }
        else if (depth < kMaxWalkDepth)
        {
            // Past the depth limit a group's dependencies are not entered; the walk goes on with
            // the siblings it already has.
            stack[depth++] = group->dependencies;
        }

        group = nullptr;
        while (group == nullptr && depth > 0)
        {
            JobDependencyLink*& next = stack[depth - 1];
            if (next == nullptr)
            {
                --depth;
                continue;
            }
            // A dependency completed since it was linked may have had its group reused; the tag
            // check skips it.
            if (IsLive(next->dependency))
                group = next->dependency.m_Group;
            // next refers to the stack slot itself, so this advances the saved position and the
            // walk resumes at the next sibling when it comes back up.
            next = next->nextDependency;
        }
        if (group == nullptr)
            return false;
    }
    return false;
}

void WaitForJobGroup(const JobFence& fence)
{
    if (fence.IsComplete())
        return;
    JobScheduler& s = GetScheduler();
    s.lock.Lock();
    while (IsLive(fence))
    {
        JobClaim claim;
        JobQueueState* queue = fence.m_Group->queue;
        // Jobs the fence depends on come first; failing that, the thread helps with whatever is
        // ready on the fence's own queue.
        if (FindRunnableJob(fence, claim) || (queue != nullptr && ClaimFromReadyList(*queue, claim)))
        {
            RunOutsideLock(s, claim);
            continue;
        }
        // Counted before the lock is released, so a completion that slips in ahead of the wait
        // still posts a signal for it.
        ++s.sleepingWaiters;
        s.lock.Unlock();
        s.waiterSignal.WaitForSignal();
        s.lock.Lock();
    }
    s.lock.Unlock();
}

JobFence ScheduleJobGroup(JobQueueState* queue, const JobGroupWork& work, const JobFence* dependencies, int dependencyCount,
                          bool addQueueDependency, bool held)
{
    JobScheduler& s = GetScheduler();
    JobFence fence;
    bool runHere = false;
    {
        Mutex::AutoUnlock guard(s.lock);
        JobGroup* group = AllocateGroup(s);
        group->work = work;
        group->work.jobCount = std::max(work.jobCount, 0);
        group->queue = queue;
        // Five jobs give 5 claims, none with a combine step gives 1, and none without gives 0,
        // which completes as soon as nothing is pending.
        group->claimCount = group->work.jobCount > 0 ? group->work.jobCount : (work.combine != nullptr ? 1 : 0);
        group->unfinished.store(group->claimCount, std::memory_order_relaxed);
        group->nextIndex = 0;
        group->pendingDependencies = 0;
        group->held = held;
        group->counted = false;
        // Taken before the submission, since an empty group may complete there and raise its tag;
        // the fence must carry the old one.
        fence = JobFence{group, group->tag.load(std::memory_order_relaxed)};

        for (int i = 0; i < dependencyCount; ++i)
            AddDependency(s, group, dependencies[i]);
        if (addQueueDependency && queue != nullptr)
            AddDependency(s, group, queue->currentDependency);

        runHere = !held && group->claimCount > 0 && RunsOnCaller(group);
        if (!held)
            SubmitGroup(s, group);
    }
    // Must come after the guard's scope, because the wait takes the lock itself. On a queue
    // without workers, scheduling thus returns only when the group is complete.
    if (runHere)
        WaitForJobGroup(fence);
    return fence;
}

void ReleaseHeldJobGroups(const JobFence* fences, int count)
{
    JobScheduler& s = GetScheduler();
    bool runHere = false;
    {
        Mutex::AutoUnlock guard(s.lock);
        for (int i = 0; i < count; ++i)
        {
            // A waiting thread may have run the held group to its end already.
            if (!IsLive(fences[i]))
                continue;
            JobGroup* group = fences[i].m_Group;
            group->held = false;
            // Tested before SubmitGroup, which may complete an empty group and clear its queue;
            // RunsOnCaller would then answer true for it.
            runHere = runHere || RunsOnCaller(group);
            SubmitGroup(s, group);
        }
    }
    if (!runHere)
        return;
    // One group that runs on the caller is enough to make this thread wait for the whole batch.
    for (int i = 0; i < count; ++i)
        WaitForJobGroup(fences[i]);
}

bool ExecuteOneQueuedJob(JobQueueState* queue)
{
    JobScheduler& s = GetScheduler();
    Mutex::AutoUnlock guard(s.lock);
    JobClaim claim;
    if (!ClaimFromReadyList(*queue, claim))
        return false;
    RunOutsideLock(s, claim);
    return true;
}

// ---- workers ----

static void* JobWorkerMain(void* userData)
{
    JobQueueState& queue = *static_cast<JobQueueState*>(userData);
    JobScheduler& s = GetScheduler();
    // Set after one round of polling, so that a worker looks at the list again before it sleeps;
    // finding work or going to sleep clears it.
    bool spun = false;
    s.lock.Lock();
    for (;;)
    {
        JobClaim claim;
        if (ClaimFromReadyList(queue, claim))
        {
            RunOutsideLock(s, claim);
            spun = false;
            continue;
        }
        if (queue.quitWhenIdle && queue.activeGroups == 0)
        {
            // From now on nothing is handed to the workers: whoever schedules runs.
            queue.runsOnCaller = true;
            queue.liveWorkerCount.store(0, std::memory_order_relaxed);
            break;
        }
        if (!spun)
        {
            spun = true;
            s.lock.Unlock();
            // readyGroupCount mirrors the list's length as an atomic, so the polling leaves the
            // lock to others.
            for (int spin = 0; spin < kIdleWorkerSpins && queue.readyGroupCount.load(std::memory_order_relaxed) == 0; ++spin)
                std::this_thread::yield();
            s.lock.Lock();
            continue;
        }
        spun = false;
        // WakeIdleWorkers takes this back when it signals, so nothing is lowered after the wait.
        ++queue.idleWorkers;
        s.lock.Unlock();
        queue.workSignal.WaitForSignal();
        s.lock.Lock();
    }
    s.lock.Unlock();
    return nullptr;
}

void StartJobQueueWorkers(JobQueueState* queue, int workerCount, size_t tempAllocatorBytes, int priority, const char* queueName,
                          const char* workerName)
{
    queue->workerCount = std::max(workerCount, 0);
    // Set before any thread starts, since workers read the queue from their first step. A count of
    // zero or below leaves a queue whose groups run on the calling thread.
    queue->runsOnCaller = queue->workerCount == 0;
    queue->liveWorkerCount.store(queue->workerCount, std::memory_order_relaxed);
    if (queue->workerCount == 0)
        return;
    queue->workers = new Thread[queue->workerCount];
    for (int i = 0; i < queue->workerCount; ++i)
    {
        Thread& worker = queue->workers[i];
        const core::string name = BraceFormat("{0}.{1} {2}", queueName, workerName, static_cast<int32_t>(i));
        worker.SetName(name.c_str());
        worker.SetPriority(static_cast<ThreadPriority>(priority));
        worker.SetTempAllocatorSize(tempAllocatorBytes);
        worker.SetTempAllocatorName(queue->allocatorName);
        worker.Run(JobWorkerMain, queue);
    }
}

// Blocks until the groups already submitted are complete, including those still waiting for
// dependencies, because workers leave only at zero active groups. Groups scheduled on the queue
// afterwards run on the caller.
void StopJobQueueWorkers(JobQueueState* queue)
{
    JobScheduler& s = GetScheduler();
    {
        Mutex::AutoUnlock guard(s.lock);
        queue->quitWhenIdle = true;
        WakeIdleWorkers(*queue, queue->idleWorkers);
    }
    // Joined without the lock, which the workers need to finish their jobs and leave.
    for (int i = 0; i < queue->workerCount; ++i)
        queue->workers[i].WaitForExit();
    {
        Mutex::AutoUnlock guard(s.lock);
        queue->runsOnCaller = true;
        queue->liveWorkerCount.store(0, std::memory_order_relaxed);
    }
    delete[] queue->workers;
    queue->workers = nullptr;
    queue->workerCount = 0;
}

int GetLiveWorkerCount(const JobQueueState* queue)
{
    return queue->liveWorkerCount.load(std::memory_order_relaxed);
}

// Affects only groups scheduled later with addQueueDependency; those already scheduled keep the
// links they have.
void SetQueueDependency(JobQueueState* queue, const JobFence& fence)
{
    Mutex::AutoUnlock guard(GetScheduler().lock);
    queue->currentDependency = fence;
}

JobFence GetQueueDependency(const JobQueueState* queue)
{
    Mutex::AutoUnlock guard(GetScheduler().lock);
    return queue->currentDependency;
}
