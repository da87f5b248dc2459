#include <climits>
#include <ctime>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

#include "Runtime/Jobs/JobsInternal.h"
#include "Runtime/Logging/LogAssert.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define JOB_WAIT_RELAX() _mm_pause()
#else
#define JOB_WAIT_RELAX() ((void)0)
#endif

namespace
{
// Bounds of the walk a waiting thread makes through the pending dependencies
// of the group it waits for; past them it sleeps with a timeout and walks again.
constexpr int kMaxWalkStack = 256;
constexpr int kMaxWalkVisits = 1 << 14;
// A waiter with nothing to run polls this many times before it sleeps:
// sleeping and waking cost far more than a short job.
constexpr int kWaitSpins = 2000;
constexpr long kTimedSleepNanoseconds = 1000000;

long Futex(std::atomic<uint32_t>& word, int operation, uint32_t value, const timespec* timeout)
{
    return syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), operation, value, timeout, nullptr, 0);
}

enum WalkOutcome
{
    kWalkClaimable,   // result.group has jobs to claim; a reference to it is taken
    kWalkSleepTarget, // nothing to run; every group on the way will be run by workers
    kWalkSleepFrontier, // nothing to run; sleep until result.sleepOn completes, then walk again
    kWalkRetry,       // a group is being handed on: look again at once
};

struct WalkResult
{
    JobGroup* group = nullptr;
    JobQueueState* queue = nullptr;
    JobFence sleepOn;
    bool truncated = false;
};

void PushDependencies(const JobGroup* group, JobFence* stack, int& depth, bool& truncated)
{
    const auto push = [&](const JobFence& fence)
    {
        if (depth < kMaxWalkStack)
            stack[depth++] = fence;
        else
            truncated = true;
    };
    for (int i = 0; i < group->linkCount && i < kJobInlineLinks; ++i)
        push(group->links[i].dependency);
    if (group->linkCount <= kJobInlineLinks)
        return;
    for (const JobDependencyLink* link = group->linkList; link != nullptr; link = link->nextOwned)
        push(link->dependency);
}

// Depth first through the target and its pending dependencies, each looked at
// under its lock: the first jobs that may run now, so that a thread waiting
// for work nobody has handed over (a batch not kicked, a queue without
// workers) runs it itself. Otherwise it tells what to sleep on: the target,
// when workers will run everything on the way; else a group that someone is
// running now, since its completion may leave work that only a waiting thread
// will do.
WalkOutcome WalkDependencies(const JobFence& target, WalkResult& result)
{
    JobFence stack[kMaxWalkStack];
    int depth = 0;
    stack[depth++] = target;
    bool onlyWorkers = true;
    bool handingOn = false;
    JobFence running;
    for (int visits = 0; depth > 0; ++visits)
    {
        if (visits == kMaxWalkVisits)
        {
            result.truncated = true;
            break;
        }
        const JobFence fence = stack[--depth];
        JobGroup* group = fence.m_Group;
        LockGroup(group);
        if (group->tag.load(std::memory_order_relaxed) != fence.m_Tag)
        {
            UnlockGroup(group);
            continue;
        }
        if (visits == 0)
            result.queue = group->queue;
        const bool held = group->held;
        if (held || !group->counted)
            onlyWorkers = false;
        const int pending = group->pending.load(std::memory_order_acquire) - (held ? 1 : 0);
        DebugAssert(pending >= 0);
        if (pending == 0)
        {
            if (held || group->runnable.load(std::memory_order_acquire))
            {
                if (HasUnclaimedJobs(group))
                {
                    // The reference keeps the group from being reused
                    // while this thread claims from it.
                    group->refs.fetch_add(1, std::memory_order_relaxed);
                    result.group = group;
                    UnlockGroup(group);
                    return kWalkClaimable;
                }
                if (running.IsEmpty())
                    running = fence;
            }
            else
            {
                handingOn = true;
            }
        }
        else
        {
            PushDependencies(group, stack, depth, result.truncated);
        }
        UnlockGroup(group);
    }
    if (handingOn)
        return kWalkRetry;
    if (onlyWorkers && !result.truncated)
        return kWalkSleepTarget;
    if (running.IsEmpty())
        return result.truncated ? kWalkSleepTarget : kWalkRetry;
    result.sleepOn = running;
    return kWalkSleepFrontier;
}

// A worker asleep inside a wait can be woken by new work on its queue (see
// PushRunnableGroup), so that a queue whose workers all wait still moves.
void SleepAsBlockedWorker(JobQueueState* queue, JobWorkerSlot* slot, const JobFence& sleepOn, uint32_t snapshot, bool timed)
{
    slot->blockedOn.store(sleepOn.m_Group, std::memory_order_seq_cst);
    queue->blockedWorkers.fetch_add(1, std::memory_order_seq_cst);
    // Ordered against threads handing work over (see PushRunnableGroup).
    JobHeavyFence();
    if (!QueueMayHaveWork(queue))
        SleepOnGroup(sleepOn.m_Group, sleepOn.m_Tag, snapshot, timed);
    queue->blockedWorkers.fetch_sub(1, std::memory_order_seq_cst);
    slot->blockedOn.store(nullptr, std::memory_order_relaxed);
}
} // namespace

bool JobFence::IsComplete() const
{
    return m_Group == nullptr || m_Group->tag.load(std::memory_order_acquire) != m_Tag;
}

uint32_t SnapshotGroupWakeWord(const JobGroup* group)
{
    return group->wakeWord.load(std::memory_order_seq_cst);
}

void SleepOnGroup(JobGroup* group, uint64_t tag, uint32_t snapshot, bool timed)
{
    uint32_t word = group->wakeWord.load(std::memory_order_seq_cst);
    for (;;)
    {
        // Completed or kicked since the snapshot.
        if ((word & ~1u) != (snapshot & ~1u))
            return;
        if ((word & 1u) != 0 || group->wakeWord.compare_exchange_weak(word, word | 1u, std::memory_order_seq_cst))
            break;
    }
    word |= 1u;
    // After the sleeper bit (whoever set it), ordered against a completion
    // (see CompleteOne): one that raises the tag from now on sees the bit.
    JobHeavyFence();
    if (group->tag.load(std::memory_order_seq_cst) != tag)
        return;
    const timespec timeout{0, kTimedSleepNanoseconds};
    Futex(group->wakeWord, FUTEX_WAIT_PRIVATE, word, timed ? &timeout : nullptr);
}

void WakeGroupSleepers(JobGroup* group)
{
    uint32_t word = group->wakeWord.load(std::memory_order_seq_cst);
    if ((word & 1u) == 0)
        return;
    KickGroupSleepers(group);
}

void KickGroupSleepers(JobGroup* group)
{
    uint32_t word = group->wakeWord.load(std::memory_order_relaxed);
    while (!group->wakeWord.compare_exchange_weak(word, (word + 2u) & ~1u, std::memory_order_seq_cst, std::memory_order_relaxed))
    {
    }
    if ((word & 1u) != 0)
        Futex(group->wakeWord, FUTEX_WAKE_PRIVATE, INT_MAX, nullptr);
}

// Polls, without locks, until something the last walk depended on changed.
static bool SpinUntilChanged(const JobFence& fence, const JobFence& sleepOn, const JobQueueState* queue)
{
    for (int spin = 1; spin <= kWaitSpins; ++spin)
    {
        if (fence.IsComplete() || sleepOn.IsComplete() || (queue != nullptr && QueueMayHaveWork(queue)))
            return true;
        if (spin % 1024 == 0)
            std::this_thread::yield();
        else
            JOB_WAIT_RELAX();
    }
    return false;
}

// A group a completion here handed over runs here next (a chain the waiting
// thread reached runs link after link on it, with no walk in between) until
// the wait is over; the one in hand then goes to the queue.
static void RunHandedOverGroups(const JobFence& fence, JobBypass& bypass)
{
    while (JobGroup* group = bypass.next)
    {
        bypass.next = nullptr;
        if (fence.IsComplete())
        {
            PushRunnableGroup(group, 1); // the hand-over's reference goes with the entry
            return;
        }
        if (RunGroupJobs(group, INT_MAX) == kJobRanLast)
            CompleteGroup(group, &bypass, 2);
        else
            ReleaseGroupReference(group);
    }
}

void WaitForJobGroup(const JobFence& fence)
{
    NoteOwnWait();
    WaitForGroupHere(fence);
    DropOwnStaleEntries();
}

void WaitForGroupHere(const JobFence& fence)
{
    if (fence.IsComplete())
        return;
    JobBypass bypass;
    if (TryRunSingleJob(fence, &bypass))
    {
        RunHandedOverGroups(fence, bypass);
    }
    else if (TakeOwnEntryFor(fence.m_Group))
    {
        JobGroup* group = fence.m_Group;
        const JobRunOutcome outcome = RunGroupJobs(group, INT_MAX);
        // Every job is claimed now: the group's other entries behind this
        // one (one per worker, for a group of several jobs) go too.
        const int references = 1 + TakeOwnLeftoverEntries(group, INT_MAX);
        if (outcome == kJobRanLast)
            CompleteGroup(group, &bypass, references + 1);
        else
            ReleaseGroupReferences(group, references);
        RunHandedOverGroups(fence, bypass);
    }
    if (fence.IsComplete())
        return;
    JobQueueState* ownQueue = CurrentWorkerQueue();
    while (!fence.IsComplete())
    {
        WalkResult walk;
        const WalkOutcome outcome = WalkDependencies(fence, walk);
        if (outcome == kWalkClaimable)
        {
            JobBypass handedOver;
            if (RunGroupJobs(walk.group, INT_MAX) == kJobRanLast)
                CompleteGroup(walk.group, &handedOver, 2);
            else
                ReleaseGroupReference(walk.group);
            RunHandedOverGroups(fence, handedOver);
            continue;
        }
        if ((walk.queue != nullptr && ExecuteOneQueuedJob(walk.queue)) ||
            (ownQueue != nullptr && ownQueue != walk.queue && ExecuteOneQueuedJob(ownQueue)))
            continue;
        if (outcome == kWalkRetry)
        {
            std::this_thread::yield();
            continue;
        }
        const JobFence sleepOn = outcome == kWalkSleepFrontier ? walk.sleepOn : fence;
        if (SpinUntilChanged(fence, sleepOn, walk.queue))
            continue;
        const uint32_t snapshot = SnapshotGroupWakeWord(sleepOn.m_Group);
        if (sleepOn.IsComplete())
            continue;
        if (ownQueue != nullptr)
            SleepAsBlockedWorker(ownQueue, CurrentWorkerSlot(), sleepOn, snapshot, walk.truncated);
        else
            SleepOnGroup(sleepOn.m_Group, sleepOn.m_Tag, snapshot, walk.truncated);
    }
}
