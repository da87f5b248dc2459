#include <algorithm>
#include <bit>
#include <climits>
#include <thread>

#include "Runtime/Jobs/JobsInternal.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/BraceFormat.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define JOB_WORKER_RELAX() _mm_pause()
#else
#define JOB_WORKER_RELAX() ((void)0)
#endif

namespace
{
// A worker that runs out of work polls this many times before it sleeps:
// waking a sleeping thread costs far more than a short job.
constexpr int kIdleWorkerSpins = 4000;
constexpr size_t kMaxReadyCells = 16384;

thread_local JobWorkerSlot* t_WorkerSlot = nullptr;
std::atomic<int> g_NextCountShard{0};
thread_local int t_CountShard = -1;

JobCountShard& OwnCountShard(JobQueueState& queue)
{
    if (t_CountShard < 0)
        t_CountShard = g_NextCountShard.fetch_add(1, std::memory_order_relaxed) % kJobCountShards;
    return queue.countShards[t_CountShard];
}

// Completions are read first: a group whose completion is seen was counted
// before it, so that count is seen too and the answer never runs below the
// groups that are still active.
uint64_t ActiveGroupCount(const JobQueueState& queue)
{
    uint64_t uncounted = 0;
    for (const JobCountShard& shard : queue.countShards)
        uncounted += shard.uncounted.load(std::memory_order_seq_cst);
    uint64_t counted = 0;
    for (const JobCountShard& shard : queue.countShards)
        counted += shard.counted.load(std::memory_order_seq_cst);
    DebugAssert(counted >= uncounted);
    return counted - uncounted;
}

// Takes every idle worker's sleep registration and posts one wake-up each.
void WakeAllIdleWorkers(JobQueueState& queue)
{
    const int sleeping = queue.sleepingWorkers.exchange(0, std::memory_order_seq_cst);
    if (sleeping > 0)
        queue.workSignal.Signal(sleeping);
}

// After a push: idle workers first; when none sleeps, workers asleep inside
// a wait, which may be all the workers there are.
void WakeWorkersFor(JobQueueState& queue, int count)
{
    int sleeping = queue.sleepingWorkers.load(std::memory_order_seq_cst);
    int woken = 0;
    while (woken < count && sleeping > 0)
    {
        if (queue.sleepingWorkers.compare_exchange_weak(sleeping, sleeping - 1, std::memory_order_seq_cst))
            ++woken;
    }
    if (woken > 0)
        queue.workSignal.Signal(woken);
    if (woken == count || queue.blockedWorkers.load(std::memory_order_seq_cst) == 0)
        return;
    for (int i = 0; i < queue.workerCount && woken < count; ++i)
    {
        if (JobGroup* group = queue.workerSlots[i].blockedOn.load(std::memory_order_seq_cst))
        {
            KickGroupSleepers(group);
            ++woken;
        }
    }
}

// Runs the jobs of a group taken from the ready queue (with the entry's
// reference) until none is left to claim; answers the dependent that a
// completion here handed over to run next.
JobGroup* RunEntry(JobQueueState& queue, JobGroup* group)
{
    JobGroup* next = nullptr;
    JobClaim claim;
    while (ClaimJobs(group, queue.claimDivisor, claim))
    {
        if (RunClaimedJobs(claim))
        {
            // The entry's reference goes with the completion's.
            CompleteGroup(group, &next, 2);
            return next;
        }
    }
    ReleaseGroupReference(group);
    return next;
}

bool MayLeave(const JobQueueState& queue)
{
    if (!queue.quitRequested.load(std::memory_order_seq_cst))
        return false;
    return queue.closed.load(std::memory_order_seq_cst) || ActiveGroupCount(queue) == 0;
}

// Once shut-down is asked for and no handed-over group is left, a worker
// closes the queue: from then on nothing is counted, and whoever schedules or
// waits runs the jobs. A group counted while it closed keeps it open (the
// scheduling thread counts, then looks at the flag; this worker sets the
// flag, then counts again).
bool TryLeave(JobQueueState& queue)
{
    if (!MayLeave(queue))
        return false;
    if (queue.closed.load(std::memory_order_seq_cst))
        return true;
    queue.closed.store(true, std::memory_order_seq_cst);
    if (ActiveGroupCount(queue) != 0)
    {
        queue.closed.store(false, std::memory_order_seq_cst);
        return false;
    }
    queue.liveWorkerCount.store(0, std::memory_order_relaxed);
    WakeAllIdleWorkers(queue);
    return true;
}

bool SpinForWork(const JobQueueState& queue)
{
    for (int spin = 1; spin <= kIdleWorkerSpins; ++spin)
    {
        if (queue.ready.MaybeHasEntries() || MayLeave(queue))
            return true;
        if (spin % 1024 == 0)
            std::this_thread::yield();
        else
            JOB_WORKER_RELAX();
    }
    return false;
}

void SleepUntilWork(JobQueueState& queue)
{
    queue.sleepingWorkers.fetch_add(1, std::memory_order_seq_cst);
    if (queue.ready.MaybeHasEntries() || MayLeave(queue))
    {
        int sleeping = queue.sleepingWorkers.load(std::memory_order_seq_cst);
        while (sleeping > 0 && !queue.sleepingWorkers.compare_exchange_weak(sleeping, sleeping - 1, std::memory_order_seq_cst))
        {
        }
        // Taken back; else a waker took the registration and posts for it.
        if (sleeping > 0)
            return;
    }
    queue.workSignal.WaitForSignal();
}

void* JobWorkerMain(void* userData)
{
    JobWorkerSlot* slot = static_cast<JobWorkerSlot*>(userData);
    JobQueueState& queue = *slot->queue;
    t_WorkerSlot = slot;
    JobGroup* next = nullptr;
    for (;;)
    {
        JobGroup* group = next != nullptr ? next : queue.ready.Pop();
        if (group != nullptr)
        {
            next = RunEntry(queue, group);
            continue;
        }
        if (SpinForWork(queue))
        {
            if (TryLeave(queue))
                break;
            continue;
        }
        if (TryLeave(queue))
            break;
        SleepUntilWork(queue);
    }
    t_WorkerSlot = nullptr;
    return nullptr;
}
} // namespace

JobQueueState* CurrentWorkerQueue()
{
    return t_WorkerSlot != nullptr ? t_WorkerSlot->queue : nullptr;
}

JobWorkerSlot* CurrentWorkerSlot()
{
    return t_WorkerSlot;
}

int EntriesForGroup(const JobGroup* group)
{
    return std::clamp(group->claimCount, 1, std::max(group->queue->workerCount, 1));
}

void PushRunnableGroup(JobGroup* group, int entries)
{
    JobQueueState& queue = *group->queue;
    for (int i = 0; i < entries; ++i)
        queue.ready.Push(group);
    WakeWorkersFor(queue, entries);
}

bool CountActiveGroup(JobQueueState* queue)
{
    JobCountShard& shard = OwnCountShard(*queue);
    shard.counted.fetch_add(1, std::memory_order_seq_cst);
    if (!queue->closed.load(std::memory_order_seq_cst))
        return true;
    shard.uncounted.fetch_add(1, std::memory_order_seq_cst);
    return false;
}

void UncountActiveGroup(JobQueueState* queue)
{
    OwnCountShard(*queue).uncounted.fetch_add(1, std::memory_order_seq_cst);
    if (queue->quitRequested.load(std::memory_order_seq_cst) && ActiveGroupCount(*queue) == 0)
        WakeAllIdleWorkers(*queue);
}

bool ExecuteOneQueuedJob(JobQueueState* queue)
{
    for (;;)
    {
        JobGroup* group = queue->ready.Pop();
        if (group == nullptr)
            return false;
        JobClaim claim;
        if (!ClaimJobs(group, INT_MAX, claim))
        {
            // Every job of it was claimed through another entry or by a waiting thread.
            ReleaseGroupReference(group);
            continue;
        }
        // The claim keeps the group from completing; the entry goes back for the rest.
        if (group->nextIndex.load(std::memory_order_relaxed) < group->claimCount)
            queue->ready.Push(group);
        else
            ReleaseGroupReference(group);
        if (RunClaimedJobs(claim))
            CompleteGroup(group, nullptr);
        return true;
    }
}

void StartJobQueueWorkers(JobQueueState* queue, int workerCount, size_t tempAllocatorBytes, int priority, const char* queueName,
                          const char* workerName)
{
    queue->workerCount = std::max(workerCount, 0);
    // Chunks of an even share of what is left: a few claims per thread, and
    // late claimers still find work.
    queue->claimDivisor = queue->workerCount + 1;
    queue->liveWorkerCount.store(queue->workerCount, std::memory_order_relaxed);
    // Room for a few thousand runnable groups per worker before the overflow list.
    queue->ready.SetCapacity(std::min<size_t>(kMaxReadyCells, std::bit_ceil(static_cast<size_t>(2048) * (queue->workerCount + 1))));
    if (queue->workerCount == 0)
    {
        queue->closed.store(true, std::memory_order_relaxed);
        return;
    }
    queue->workerSlots = new JobWorkerSlot[queue->workerCount];
    queue->workers = new Thread[queue->workerCount];
    for (int i = 0; i < queue->workerCount; ++i)
    {
        queue->workerSlots[i].queue = queue;
        Thread& worker = queue->workers[i];
        const core::string name = BraceFormat("{0}.{1} {2}", queueName, workerName, static_cast<int32_t>(i));
        worker.SetName(name.c_str());
        worker.SetPriority(static_cast<ThreadPriority>(priority));
        worker.SetTempAllocatorSize(tempAllocatorBytes);
        worker.SetTempAllocatorName(queue->allocatorName);
        worker.Run(JobWorkerMain, &queue->workerSlots[i]);
    }
}

void StopJobQueueWorkers(JobQueueState* queue)
{
    queue->quitRequested.store(true, std::memory_order_seq_cst);
    WakeAllIdleWorkers(*queue);
    for (int i = 0; i < queue->workerCount; ++i)
        queue->workers[i].WaitForExit();
    queue->closed.store(true, std::memory_order_seq_cst);
    queue->liveWorkerCount.store(0, std::memory_order_relaxed);
    // What is left are entries of groups whose jobs were all claimed elsewhere.
    while (JobGroup* group = queue->ready.Pop())
    {
        DebugAssert(group->nextIndex.load(std::memory_order_relaxed) >= group->claimCount);
        ReleaseGroupReference(group);
    }
    delete[] queue->workers;
    queue->workers = nullptr;
    delete[] queue->workerSlots;
    queue->workerSlots = nullptr;
    queue->workerCount = 0;
}

int GetLiveWorkerCount(const JobQueueState* queue)
{
    return queue->liveWorkerCount.load(std::memory_order_relaxed);
}

void SetQueueDependency(JobQueueState* queue, const JobFence& fence)
{
    uint32_t sequence = queue->dependencySequence.load(std::memory_order_relaxed);
    for (;;)
    {
        if ((sequence & 1u) == 0 &&
            queue->dependencySequence.compare_exchange_weak(sequence, sequence + 1, std::memory_order_acquire, std::memory_order_relaxed))
            break;
        JOB_WORKER_RELAX();
        sequence = queue->dependencySequence.load(std::memory_order_relaxed);
    }
    queue->dependencyGroup.store(fence.m_Group, std::memory_order_release);
    queue->dependencyTag.store(fence.m_Tag, std::memory_order_release);
    queue->dependencySequence.store(sequence + 2, std::memory_order_release);
}

JobFence GetQueueDependency(const JobQueueState* queue)
{
    for (;;)
    {
        const uint32_t sequence = queue->dependencySequence.load(std::memory_order_acquire);
        if ((sequence & 1u) != 0)
        {
            JOB_WORKER_RELAX();
            continue;
        }
        const JobFence fence{queue->dependencyGroup.load(std::memory_order_acquire), queue->dependencyTag.load(std::memory_order_acquire)};
        if (queue->dependencySequence.load(std::memory_order_acquire) == sequence)
            return fence;
    }
}
