#include <algorithm>
#include <bit>
#include <chrono>
#include <climits>
#include <thread>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Jobs/JobsInternal.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/IdleHint.h"
#include "Runtime/Threads/Mutex.h"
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
// A worker that runs out of work polls this long before it sleeps: waking a
// sleeping thread costs far more than a short job, and the gaps between the
// job steps of a frame are mostly shorter. Longer polls only burn the
// processor between frames. It stops polling at once when the program is at
// rest (IdleHint.h): at a frame's end on the real clock no work comes before
// the next frame. The polls grow apart, up to the longest gap: every look at
// a lane takes its line from the thread writing it, which then has to fetch
// it back for its next push.
constexpr int64_t kIdlePollNanoseconds = 50000;
constexpr int kLongestPollGap = 64;
// Workers below the normal priority barely poll: their work waits anyway,
// and a low-priority thread that spends its share of the processor polling
// is the last to be scheduled again when a load of normal threads runs, so
// that it would answer new work, and a shut-down, late.
constexpr int64_t kLowPriorityIdlePollNanoseconds = 2000;
// A worker that has run its share of a group of several jobs while other
// threads still run the rest polls on until the group completes (at most
// this long), and its poll above starts over from there: the step that
// follows a group (the waiting thread's next one) comes at its completion,
// not at the time this worker ran out of claims. The threads of a parallel
// loop finish one job apart, often longer than a poll; those that slept
// before the next loop started had to be woken one after the other, came
// late, and left the loop to fewer threads, which then finished apart again.
// Low-priority workers do not wait for their groups.
// docs/decisions/runtime-jobs.md#a-worker-whose-group-other-threads
constexpr int64_t kHelpedGroupPollNanoseconds = 500000;
// Most entries one steal takes (half of those present, at most this many):
// a thread handing over many groups meets each thief once per batch, not
// once per group.
constexpr int kMaxStolenEntries = 16;
constexpr size_t kMaxSharedCells = 16384;

thread_local JobWorkerSlot* t_WorkerSlot = nullptr;
} // namespace

thread_local constinit JobThreadLane t_JobLastLane{};
std::atomic<uint64_t> g_JobLanesEpoch{0};

namespace
{


// ---- which lane a thread hands its groups over through ----

// Queues alive, so that a thread that exits gives back only lanes of queues
// that still exist (a queue made later at the same address has another id).
struct LiveQueues
{
    Mutex lock;
    uint64_t nextId = 1;
    JobQueueState** queues = nullptr;
    int count = 0;
    int capacity = 0;
};

LiveQueues& GetLiveQueues()
{
    alignas(LiveQueues) static unsigned char storage[sizeof(LiveQueues)];
    static LiveQueues* live = new (storage) LiveQueues();
    return *live;
}

bool IsLiveQueue(const LiveQueues& live, const JobQueueState* queue, uint64_t id)
{
    for (int i = 0; i < live.count; ++i)
    {
        if (live.queues[i] == queue && queue->id == id)
            return true;
    }
    return false;
}

void AddLiveQueue(JobQueueState* queue)
{
    LiveQueues& live = GetLiveQueues();
    Mutex::AutoUnlock guard(live.lock);
    queue->id = live.nextId++;
    if (live.count == live.capacity)
    {
        const int capacity = std::max(16, live.capacity * 2);
        JobQueueState** queues = static_cast<JobQueueState**>(VELTO_MALLOC(kMemJobScheduler, sizeof(JobQueueState*) * capacity));
        std::copy(live.queues, live.queues + live.count, queues);
        if (live.queues != nullptr)
            VELTO_FREE(kMemJobScheduler, live.queues);
        live.queues = queues;
        live.capacity = capacity;
    }
    live.queues[live.count++] = queue;
}

void RemoveLiveQueue(JobQueueState* queue)
{
    LiveQueues& live = GetLiveQueues();
    Mutex::AutoUnlock guard(live.lock);
    for (int i = 0; i < live.count; ++i)
    {
        if (live.queues[i] == queue)
        {
            live.queues[i] = live.queues[--live.count];
            break;
        }
    }
}

// The lanes a thread other than a queue's workers has taken, the last used
// first; when it needs a fifth, it gives the oldest back.
struct ThreadLane
{
    JobQueueState* queue;
    uint64_t queueId;
    JobLane* lane;
};
constexpr int kThreadLanes = 4;
thread_local ThreadLane t_ThreadLanes[kThreadLanes];

void GiveLaneBack(ThreadLane& entry)
{
    if (entry.lane == nullptr)
        return;
    if (t_JobLastLane.lane == entry.lane)
        t_JobLastLane = JobThreadLane{};
    LiveQueues& live = GetLiveQueues();
    Mutex::AutoUnlock guard(live.lock);
    if (IsLiveQueue(live, entry.queue, entry.queueId))
        entry.lane->owner.store(0, std::memory_order_release);
    entry = ThreadLane{};
}

struct ThreadLanesOwner
{
    ~ThreadLanesOwner()
    {
        for (ThreadLane& entry : t_ThreadLanes)
            GiveLaneBack(entry);
    }
};
thread_local ThreadLanesOwner t_ThreadLanesOwner;

uintptr_t ThreadLaneToken()
{
    return reinterpret_cast<uintptr_t>(&t_ThreadLanes[0]);
}

JobLane* FindThreadLane(const JobQueueState* queue)
{
    if (JobWorkerSlot* slot = t_WorkerSlot; slot != nullptr && slot->queue == queue)
        return slot->lane;
    for (int i = 0; i < kThreadLanes; ++i)
    {
        const ThreadLane& entry = t_ThreadLanes[i];
        if (entry.queue == queue && entry.queueId == queue->id)
        {
            if (i != 0)
                std::swap(t_ThreadLanes[0], t_ThreadLanes[i]);
            return t_ThreadLanes[0].lane;
        }
    }
    return nullptr;
}

JobLane* TakeFreeLane(JobQueueState* queue)
{
    (void)&t_ThreadLanesOwner;
    const uintptr_t token = ThreadLaneToken();
    for (int i = queue->workerCount; i < queue->laneCount; ++i)
    {
        JobLane& lane = queue->lanes[i];
        uintptr_t expected = 0;
        if (lane.owner.load(std::memory_order_relaxed) != 0 ||
            !lane.owner.compare_exchange_strong(expected, token, std::memory_order_acq_rel))
            continue;
        int inUse = queue->lanesInUse.load(std::memory_order_relaxed);
        while (inUse < i + 1 && !queue->lanesInUse.compare_exchange_weak(inUse, i + 1, std::memory_order_acq_rel))
        {
        }
        GiveLaneBack(t_ThreadLanes[kThreadLanes - 1]);
        std::move_backward(t_ThreadLanes, t_ThreadLanes + kThreadLanes - 1, t_ThreadLanes + kThreadLanes);
        t_ThreadLanes[0] = ThreadLane{queue, queue->id, &lane};
        return &lane;
    }
    return nullptr;
}

JobCountShard& OwnShard(JobQueueState* queue)
{
    static std::atomic<int> nextShard{0};
    thread_local int shard = nextShard.fetch_add(1, std::memory_order_relaxed) % kJobCountShards;
    return queue->countShards[shard];
}

// Completions are read first: a group whose completion is seen was counted
// before it, so that count is seen too and the answer never runs below the
// groups that are still active.
uint64_t ActiveGroupCount(const JobQueueState& queue)
{
    uint64_t uncounted = 0;
    for (int i = 0; i < queue.laneCount; ++i)
        uncounted += queue.lanes[i].uncounted.load(std::memory_order_acquire);
    for (const JobCountShard& shard : queue.countShards)
        uncounted += shard.uncounted.load(std::memory_order_seq_cst);
    uint64_t counted = 0;
    for (int i = 0; i < queue.laneCount; ++i)
        counted += queue.lanes[i].counted.load(std::memory_order_acquire);
    for (const JobCountShard& shard : queue.countShards)
        counted += shard.counted.load(std::memory_order_seq_cst);
    DebugAssert(counted >= uncounted);
    return counted - uncounted;
}

// ---- waking ----

// Takes every idle worker's sleep registration and posts one wake-up each.
void WakeAllIdleWorkers(JobQueueState& queue)
{
    const int sleeping = queue.sleepingWorkers.exchange(0, std::memory_order_seq_cst);
    if (sleeping > 0)
    {
        queue.searchingWorkers.fetch_add(sleeping, std::memory_order_relaxed);
        queue.idleWakeUps.fetch_add(static_cast<uint64_t>(sleeping), std::memory_order_relaxed);
        queue.workSignal.Signal(sleeping);
    }
}

} // namespace

namespace
{
// Takes up to `count` idle workers' sleep registrations and posts one wake-up
// each; answers how many. The woken count as searching from here on, so that
// nobody wakes more for the same entries before they run.
int WakeIdleWorkers(JobQueueState& queue, int count)
{
    int sleeping = queue.sleepingWorkers.load(std::memory_order_seq_cst);
    int woken = 0;
    while (woken < count && sleeping > 0)
    {
        if (queue.sleepingWorkers.compare_exchange_weak(sleeping, sleeping - 1, std::memory_order_seq_cst))
            ++woken;
    }
    if (woken > 0)
    {
        queue.searchingWorkers.fetch_add(woken, std::memory_order_relaxed);
        queue.idleWakeUps.fetch_add(static_cast<uint64_t>(woken), std::memory_order_relaxed);
        queue.workSignal.Signal(woken);
    }
    return woken;
}
} // namespace

// Nobody when a worker is searching: it takes the entry, or it goes to
// sleep and then sees it (it stops searching, registers, passes a heavy
// fence and looks at the lanes: this thread stored the entry before it
// looked at the count), or it takes other work and passes the wake-up on
// for what is left. Else an idle worker; when none sleeps, a worker asleep
// inside a wait, which may be all the workers there are.
void WakeWorkerFor(JobQueueState* queuePointer)
{
    JobQueueState& queue = *queuePointer;
    // Leaving the entries to a searching worker: ordered against one that
    // stops searching to run other work and then counts what it left (see
    // PassWakeOn), so that one of the two sees the other.
    JobFullBarrier();
    if (queue.searchingWorkers.load(std::memory_order_relaxed) > 0)
        return;
    if (WakeIdleWorkers(queue, 1) == 1 || queue.blockedWorkers.load(std::memory_order_seq_cst) == 0)
        return;
    for (int i = 0; i < queue.workerCount; ++i)
    {
        if (JobGroup* group = queue.workerSlots[i].blockedOn.load(std::memory_order_seq_cst))
        {
            KickGroupSleepers(group);
            return;
        }
    }
}

void PushToSharedRing(JobQueueState* queue, JobGroup* group, int entries)
{
    for (int i = 0; i < entries; ++i)
        queue->shared.Push(group);
}

namespace
{
// ---- finding work ----

void PrefetchGroup(const JobGroup* group)
{
    JobPrefetchForWrite(group);
    __builtin_prefetch(reinterpret_cast<const char*>(group) + 64);
}

// What a worker's look at the other lanes left it to come back to.
struct StealLook
{
    // Another taker moved a lane's front while this worker tried.
    bool lostRace = false;
    // A worker's lane held a single entry, left to its owner for a moment:
    // the owner takes it as soon as its job returns, so that a job
    // scheduled by the job before it (a chain of jobs each scheduling the
    // next) stays on that thread instead of moving with its lines to
    // another. The next look takes it if it is still the one at the front.
    bool leftToOwner = false;
    int lane = -1;
    size_t front = 0;
    // A lane of a thread that is not a worker was left to its owner for a
    // moment (see OtherLaneGaps): look again soon.
    bool heldBack = false;
};

// While a thread that is not a worker is at work on its lane (it pushed, or
// waited, since the worker looked last) and the lane holds more entries
// than one steal takes, a worker takes that lane's entries one at a time,
// and after a single job that ran shorter than
// kShortSingleJobNanoseconds it leaves the lane alone until
// kOtherLaneGapNanoseconds have passed since it took the entry. The
// thread filling its lane with many small jobs and then waiting for them
// keeps most of them and runs them in its wait, on its own core: each group
// a thief takes moves its lines to the thief and back to the thread that
// reuses it, which costs that thread more than running the job would, and
// every look at the lane takes the lines it pushes to. A job that ran long
// costs no gap, the first look takes the entry at the front, a lane of a
// few entries (a chain whose next link its owner just handed over) and one
// whose owner has gone elsewhere (into a long job, or on with other work)
// are stolen from as any other, so work that takes long is never kept from
// an idle worker. docs/decisions/runtime-jobs.md#a-thread-that-is-not-a
constexpr int64_t kShortSingleJobNanoseconds = 1000;
constexpr int64_t kOtherLaneGapNanoseconds = 10000;
// A worker that has left such a lane alone after short jobs for this long,
// while its owner only pushed to it, steals from it as from any other until
// it holds no more than one steal takes: a thread that keeps filling its
// lane and does not wait would otherwise hold the entries (a long job among
// them) for a gap each for as long as it fills. An owner that runs its own
// jobs in a wait works through its lane itself.
constexpr int64_t kLongestLeftToOwnerNanoseconds = 500000;

// Per worker, per lane of the threads that are not workers: until when the
// worker leaves that lane alone (the epoch: not at all), and the owner's
// activity at its last look.
struct OtherLaneGaps
{
    std::chrono::steady_clock::time_point until[kJobOtherThreadLanes]{};
    size_t activity[kJobOtherThreadLanes]{};
    // Since when the worker has left the lane alone after short jobs (the
    // epoch: it has not), and whether that went on too long.
    std::chrono::steady_clock::time_point since[kJobOtherThreadLanes]{};
    bool overdue[kJobOtherThreadLanes]{};
    // The owner's noted waits at the worker's last look.
    size_t waits[kJobOtherThreadLanes]{};
};

// Takes from the other lanes, starting after `self` so that thieves spread
// out; a worker (`look` set) takes up to half of a lane and keeps the rest on
// its own lane, where others may take it in turn, and tries each lane once.
// A worker (`gaps` set) takes one entry at a time from the lane of a thread
// that is not a worker while that thread is at work on it, and names that
// lane in `otherLane`, so that it can leave the lane alone for a moment
// after a short job (see OtherLaneGaps).
JobGroup* StealEntry(JobQueueState& queue, JobLane* own, int self, StealLook* look = nullptr, bool leaveNothing = false,
                     OtherLaneGaps* gaps = nullptr, int* otherLane = nullptr)
{
    const int lanes = queue.lanesInUse.load(std::memory_order_acquire);
    JobGroup* stolen[kMaxStolenEntries];
    const StealLook last = look != nullptr ? *look : StealLook{};
    if (look != nullptr)
        *look = StealLook{};
    for (int step = 1; step <= lanes; ++step)
    {
        const int i = (self + step) % lanes;
        JobLane& lane = queue.lanes[i];
        if (&lane == own)
            continue;
        if (look != nullptr && !leaveNothing && i < queue.workerCount && lane.EntryCountHint() == 1)
        {
            const size_t front = lane.FrontPosition();
            if (!(last.leftToOwner && last.lane == i && last.front == front))
            {
                if (!look->leftToOwner)
                {
                    look->leftToOwner = true;
                    look->lane = i;
                    look->front = front;
                }
                continue;
            }
        }
        int taken = 0;
        if (gaps != nullptr && i >= queue.workerCount)
        {
            std::chrono::steady_clock::time_point& until = gaps->until[i - queue.workerCount];
            if (until != std::chrono::steady_clock::time_point{})
            {
                // The clock first: the lane's lines stay with its owner
                // until the gap is over.
                if (std::chrono::steady_clock::now() < until)
                {
                    look->heldBack = true;
                    continue;
                }
                until = std::chrono::steady_clock::time_point{};
            }
            const size_t activity = lane.OwnerActivity();
            const int other = i - queue.workerCount;
            const bool ownerAtWork = activity != gaps->activity[other];
            gaps->activity[other] = activity;
            const bool backlog = lane.EntryCountHint() > kMaxStolenEntries;
            if (!backlog)
                gaps->overdue[other] = false;
            const bool leaveToOwner = ownerAtWork && backlog && !gaps->overdue[other];
            const size_t waits = lane.OwnerWaits();
            if (!leaveToOwner || waits != gaps->waits[other])
                gaps->since[other] = std::chrono::steady_clock::time_point{};
            gaps->waits[other] = waits;
            taken = lane.Steal(stolen, leaveToOwner ? 1 : kMaxStolenEntries);
            if (taken > 0 && leaveToOwner)
                *otherLane = other;
        }
        else
        {
            taken = look != nullptr ? lane.Steal(stolen, kMaxStolenEntries) : lane.Take(stolen, 1, false);
        }
        if (taken == JobLane::kLostRace)
        {
            look->lostRace = true;
            continue;
        }
        if (taken == 0)
            continue;
        for (int j = 0; j < taken; ++j)
            PrefetchGroup(stolen[j]);
        for (int j = 1; j < taken; ++j)
            own->Push(stolen[j]);
        if (look != nullptr)
            *look = StealLook{};
        return stolen[0];
    }
    return queue.shared.Pop();
}

JobGroup* TakeEntry(JobQueueState& queue, JobLane* own, int self, StealLook& look, bool leaveNothing, OtherLaneGaps& gaps,
                    int& otherLane)
{
    JobGroup* group = nullptr;
    if (own->Take(&group, 1, false) == 1)
        return group;
    return StealEntry(queue, own, self, &look, leaveNothing, &gaps, &otherLane);
}

// A worker that lost the race for every entry it saw waits this many pauses
// (doubling from one, with some jitter so that the losers do not come back
// together) before it looks again: the winners are taking the entries, and
// each look takes the lines of the lane's owner from it while it pushes.
constexpr int kLongestStealGap = 256;
// A worker that left an entry to its lane's owner looks again after this
// many pauses: about the time a job takes to return to its worker's loop.
constexpr int kOwnerGracePauses = 64;

void WaitAfterLostRace(int& gap, uint32_t& jitter)
{
    jitter ^= jitter << 13;
    jitter ^= jitter >> 17;
    jitter ^= jitter << 5;
    const int pauses = gap / 2 + static_cast<int>(jitter % static_cast<uint32_t>(gap / 2 + 1));
    for (int i = 0; i < pauses; ++i)
        JOB_WORKER_RELAX();
    gap = std::min(gap * 2, kLongestStealGap);
}

// Runs the jobs of a group taken from a lane (with the entry's reference)
// until none is left to claim; answers the dependent that a completion here
// handed over to run next. `helped` names the group when other threads
// still ran jobs of it as this one found none left to claim, else nothing.
JobGroup* RunEntry(JobQueueState& queue, JobGroup* group, JobFence& helped)
{
    // Read before the claims, while the entry's reference keeps the group in
    // this use: the claim word holds the use's tag, the tag is one further
    // once the group has completed.
    const uint64_t tag = group->tag.load(std::memory_order_relaxed);
    const bool running = (tag & 0xffffffffu) == group->claimWord.load(std::memory_order_relaxed) >> 32;
    JobBypass bypass{&queue, nullptr};
    const JobRunOutcome outcome = RunGroupJobs(group, INT_MAX);
    helped = outcome != kJobRanLast && running ? JobFence{group, tag} : JobFence{};
    if (outcome == kJobRanLast)
        CompleteGroup(group, &bypass, 2); // the entry's reference goes with the completion's
    else
        ReleaseGroupReference(group);
    return bypass.next;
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
    JobHeavyFence();
    if (ActiveGroupCount(queue) != 0)
    {
        queue.closed.store(false, std::memory_order_seq_cst);
        return false;
    }
    queue.liveWorkerCount.store(0, std::memory_order_relaxed);
    WakeAllIdleWorkers(queue);
    return true;
}

// Polls for work for the queue's poll time; when that ends while `helped`
// (a group whose jobs this worker ran) is still running on other threads,
// on until it completes (at most the queue's bound for that) and then for
// the poll time from there. The group is looked at only once the usual poll
// is over: a short group completes within it, and the lines its last
// claims and its completion write are left to them. The fence reads only
// the group's tag, which stays valid whatever use the group is put to since.
bool SpinForWork(const JobQueueState& queue, const JobFence& helped)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const std::chrono::nanoseconds poll(queue.idlePollNanoseconds.load(std::memory_order_relaxed));
    Clock::time_point until = start + poll;
    const Clock::time_point longestHelp = start + std::chrono::nanoseconds(queue.helpedGroupPollNanoseconds.load(std::memory_order_relaxed));
    bool helping = !helped.IsEmpty();
    int gap = 1;
    for (;;)
    {
        if (QueueMayHaveWork(&queue) || MayLeave(queue))
            return true;
        if (IsIdleHintSet())
            return false;
        const Clock::time_point now = Clock::now();
        if (now >= until)
        {
            if (!helping || now >= longestHelp)
                return false;
            if (helped.IsComplete())
            {
                helping = false;
                until = now + poll;
            }
            else
            {
                // Gives the processor to any thread waiting for it: on a
                // loaded machine that may be the one running the group's
                // last job.
                std::this_thread::yield();
                continue;
            }
        }
        for (int i = 0; i < gap; ++i)
            JOB_WORKER_RELAX();
        gap = std::min(gap * 2, kLongestPollGap);
    }
}

// Answers true when a wake-up ended the sleep (its waker counted this worker
// as searching), false when the worker took its registration back itself.
bool SleepUntilWork(JobQueueState& queue)
{
    queue.sleepingWorkers.fetch_add(1, std::memory_order_seq_cst);
    // Ordered against threads handing work over (see PushRunnableGroup).
    JobHeavyFence();
    if (QueueMayHaveWork(&queue) || MayLeave(queue))
    {
        int sleeping = queue.sleepingWorkers.load(std::memory_order_seq_cst);
        while (sleeping > 0 && !queue.sleepingWorkers.compare_exchange_weak(sleeping, sleeping - 1, std::memory_order_seq_cst))
        {
        }
        // Taken back; else a waker took the registration and posts for it.
        if (sleeping > 0)
            return false;
    }
    queue.workSignal.WaitForSignal();
    return true;
}

// About how many entries the queue holds: the lanes' counts, and one for a
// shared ring that is not empty (threads without a lane are rare).
int QueuedEntryCountHint(const JobQueueState& queue)
{
    const int lanes = queue.lanesInUse.load(std::memory_order_acquire);
    size_t entries = queue.shared.MaybeHasEntries() ? 1 : 0;
    for (int i = 0; i < lanes; ++i)
        entries += queue.lanes[i].EntryCountHint();
    return static_cast<int>(std::min<size_t>(entries, INT_MAX));
}

// A thread handing work over wakes one sleeping worker, however many entries
// it added (each wake-up is a system call on that thread, and a woken worker
// may take its processor). A worker that was searching and takes an entry
// with jobs left to claim wakes up to this many others, for the entries left
// that no awake worker will take: a large group reaches every worker in a
// few steps without the scheduling thread paying for them, and a few jobs
// wake only the workers they need. A stale entry (a group whose jobs others
// claimed) ends no search and passes nothing on: the worker stays counted
// as searching, so the entries that threads handing work over left to it
// are still its to take and to pass on.
constexpr int kWakesPassedOn = 2;

void PassWakeOn(JobQueueState& queue)
{
    // Ordered against threads handing work over, which saw this worker
    // searching and woke nobody (see PushRunnableGroup): the entries they
    // stored before they looked are counted below.
    const int searching = queue.searchingWorkers.fetch_sub(1, std::memory_order_seq_cst) - 1;
    JobFullBarrier();
    if (queue.sleepingWorkers.load(std::memory_order_relaxed) == 0)
        return;
    const int unserved = QueuedEntryCountHint(queue) - std::max(searching, 0);
    if (unserved > 0)
        WakeIdleWorkers(queue, std::min(unserved, kWakesPassedOn));
}

void* JobWorkerMain(void* userData)
{
    JobWorkerSlot* slot = static_cast<JobWorkerSlot*>(userData);
    JobQueueState& queue = *slot->queue;
    t_WorkerSlot = slot;
    t_JobLastLane = JobThreadLane{&queue, queue.id, slot->lane, g_JobLanesEpoch.load(std::memory_order_relaxed)};
    JobGroup* next = nullptr;
    // The group this worker ran jobs of last while others still ran the rest.
    JobFence helped;
    // Counted in the queue's searching workers.
    bool searching = false;
    // Woken and nothing taken since.
    bool woken = false;
    StealLook look;
    OtherLaneGaps gaps;
    // Since when entries were only left to their owners, and whether that
    // has lasted a poll's length.
    bool graceStarted = false;
    bool graceOver = false;
    std::chrono::steady_clock::time_point graceUntil;
    int stealGap = 1;
    uint32_t jitter = 0x9e3779b9u * static_cast<uint32_t>(slot->index + 1);
    for (;;)
    {
        if (next != nullptr)
        {
            next = RunEntry(queue, next, helped);
            continue;
        }
        int otherLane = -1;
        if (JobGroup* group = TakeEntry(queue, slot->lane, slot->index, look, graceOver, gaps, otherLane))
        {
            woken = false;
            stealGap = 1;
            graceStarted = false;
            graceOver = false;
            // Only an entry with jobs left to claim ends the search: one that
            // ended it on a stale entry and then took a new group's entry
            // would pass on nothing for the entries left to it
            // (docs/decisions/runtime-jobs.md#mended-a-stale-entry-ends-no-search).
            if (searching && HasUnclaimedJobs(group))
            {
                searching = false;
                PassWakeOn(queue);
            }
            if (otherLane < 0 || group->grain != 0 || group->claimCount != 1)
            {
                next = RunEntry(queue, group, helped);
                continue;
            }
            // A single job from the lane of a thread that is not a worker:
            // one that ran short (or had been run by then) leaves that lane
            // to its owner for a moment.
            const auto taken = std::chrono::steady_clock::now();
            next = RunEntry(queue, group, helped);
            const auto ran = std::chrono::steady_clock::now();
            std::chrono::steady_clock::time_point& since = gaps.since[otherLane];
            if (ran - taken >= std::chrono::nanoseconds(kShortSingleJobNanoseconds))
                since = std::chrono::steady_clock::time_point{};
            else if (since == std::chrono::steady_clock::time_point{})
                since = taken;
            else if (taken - since > std::chrono::nanoseconds(kLongestLeftToOwnerNanoseconds))
                gaps.overdue[otherLane] = true;
            if (since != std::chrono::steady_clock::time_point{} && !gaps.overdue[otherLane])
                gaps.until[otherLane] = taken + std::chrono::nanoseconds(kOtherLaneGapNanoseconds);
            continue;
        }
        if (!searching)
        {
            searching = true;
            queue.searchingWorkers.fetch_add(1, std::memory_order_relaxed);
        }
        if (look.lostRace)
        {
            WaitAfterLostRace(stealGap, jitter);
            continue;
        }
        if (look.heldBack && !look.leftToOwner)
        {
            for (int i = 0; i < kOwnerGracePauses; ++i)
                JOB_WORKER_RELAX();
            continue;
        }
        if (look.leftToOwner)
        {
            // Entries left to their owners for as long as a worker polls
            // (a chain that moves on every time): the next look takes one.
            const auto now = std::chrono::steady_clock::now();
            if (!graceStarted)
            {
                graceStarted = true;
                graceUntil = now + std::chrono::nanoseconds(queue.idlePollNanoseconds.load(std::memory_order_relaxed));
            }
            else if (now >= graceUntil)
            {
                graceOver = true;
            }
            for (int i = 0; i < kOwnerGracePauses; ++i)
                JOB_WORKER_RELAX();
            continue;
        }
        graceStarted = false;
        graceOver = false;
        // Woken and the work taken by others: back to sleep without a poll.
        const bool found = !woken && SpinForWork(queue, helped);
        helped.Clear();
        if (found)
        {
            if (TryLeave(queue))
                break;
            continue;
        }
        if (TryLeave(queue))
            break;
        searching = false;
        queue.searchingWorkers.fetch_sub(1, std::memory_order_relaxed);
        // A worker that took its registration back was counted by nobody.
        if (!SleepUntilWork(queue))
            queue.searchingWorkers.fetch_add(1, std::memory_order_relaxed);
        searching = true;
        woken = true;
    }
    if (searching)
        queue.searchingWorkers.fetch_sub(1, std::memory_order_relaxed);
    t_WorkerSlot = nullptr;
    t_JobLastLane = JobThreadLane{};
    return nullptr;
}
} // namespace

JobLane* FindOrTakeLane(JobQueueState* queue)
{
    JobLane* lane = FindThreadLane(queue);
    if (lane == nullptr)
        lane = TakeFreeLane(queue);
    if (lane != nullptr)
        t_JobLastLane = JobThreadLane{queue, queue->id, lane, g_JobLanesEpoch.load(std::memory_order_relaxed)};
    return lane;
}

JobQueueState* CurrentWorkerQueue()
{
    return t_WorkerSlot != nullptr ? t_WorkerSlot->queue : nullptr;
}

JobWorkerSlot* CurrentWorkerSlot()
{
    return t_WorkerSlot;
}

// A thread that is not one of the queue's workers and waits for the group
// takes one entry back from its lane and runs jobs itself, so it gets one
// entry more than the workers: with one entry per worker, the wait left one
// worker without an entry, and a loop of 16 ranges on eight threads ran on
// seven, three ranges on one of them instead of two each
// (docs/decisions/runtime-jobs.md#a-group-handed-over-by-a).
int EntriesForGroup(const JobGroup* group)
{
    const JobQueueState* queue = group->queue;
    const int helpers = queue->workerCount + (CurrentWorkerQueue() == queue ? 0 : 1);
    return std::clamp(group->claimCount, 1, std::max(helpers, 1));
}

bool QueueMayHaveWork(const JobQueueState* queue)
{
    const int lanes = queue->lanesInUse.load(std::memory_order_acquire);
    for (int i = 0; i < lanes; ++i)
    {
        if (queue->lanes[i].MaybeHasEntries())
            return true;
    }
    return queue->shared.MaybeHasEntries();
}

bool CountActiveGroupInShard(JobQueueState* queue)
{
    JobCountShard& shard = OwnShard(queue);
    shard.counted.fetch_add(1, std::memory_order_seq_cst);
    if (!queue->closed.load(std::memory_order_seq_cst))
        return true;
    shard.uncounted.fetch_add(1, std::memory_order_seq_cst);
    return false;
}

void UncountActiveGroupInShard(JobQueueState* queue)
{
    OwnShard(queue).uncounted.fetch_add(1, std::memory_order_seq_cst);
    if (queue->quitRequested.load(std::memory_order_seq_cst))
        WakeWorkersToLeave(queue);
}

void WakeWorkersToLeave(JobQueueState* queue)
{
    if (ActiveGroupCount(*queue) == 0)
        WakeAllIdleWorkers(*queue);
}

namespace
{
// The lane cached by the calling thread, unless a queue was destroyed since
// (these callers hold nothing that keeps the lane's queue alive; looking at a
// group's queue instead would race with the group's reuse).
JobLane* LastLaneIfAlive()
{
    const JobThreadLane& last = t_JobLastLane;
    return last.lanesEpoch == g_JobLanesEpoch.load(std::memory_order_relaxed) ? last.lane : nullptr;
}
} // namespace

void NoteOwnWait()
{
    if (JobLane* lane = LastLaneIfAlive())
        lane->NoteOwnerWaits();
}

bool TakeOwnEntryFor(const JobGroup* group)
{
    JobLane* lane = LastLaneIfAlive();
    return lane != nullptr && lane->TakeFrontRun(group, 1) == 1;
}

void DropOwnStaleEntries()
{
    JobLane* lane = LastLaneIfAlive();
    if (lane == nullptr)
        return;
    constexpr int kAtOnce = 32;
    JobGroup* stale[kAtOnce];
    for (;;)
    {
        const int taken = lane->TakeFrontWhile(IsClaimedSingleJob, stale, kAtOnce);
        for (int i = 0; i < taken; ++i)
            ReleaseGroupReference(stale[i]);
        if (taken < kAtOnce)
            return;
    }
}

int TakeOwnLeftoverEntries(const JobGroup* group, int max)
{
    JobLane* lane = LastLaneIfAlive();
    return lane != nullptr ? lane->TakeFrontRun(group, max) : 0;
}

bool ExecuteOneQueuedJob(JobQueueState* queue)
{
    JobLane* own = FindThreadLane(queue);
    const int self = t_WorkerSlot != nullptr && t_WorkerSlot->queue == queue ? t_WorkerSlot->index : -1;
    for (;;)
    {
        JobGroup* group = nullptr;
        if (own == nullptr || own->Take(&group, 1, false) == 0)
        {
            // One entry at a time: this thread runs one job and returns.
            group = StealEntry(*queue, nullptr, self < 0 ? queue->lanesInUse.load(std::memory_order_relaxed) : self);
        }
        if (group == nullptr)
            return false;
        const JobRunOutcome outcome = RunGroupJobs(group, 1);
        if (outcome == kJobRanNone)
        {
            // Every job of it was claimed through another entry or by a waiting thread.
            ReleaseGroupReference(group);
            continue;
        }
        if (outcome == kJobRanLast)
            CompleteGroup(group, nullptr, 2);
        else if (HasUnclaimedJobs(group))
            PushRunnableGroup(group, 1); // the entry goes back, with its reference, for the rest
        else
            ReleaseGroupReference(group);
        return true;
    }
}

void StartJobQueueWorkers(JobQueueState* queue, int workerCount, size_t tempAllocatorBytes, int priority, const char* queueName,
                          const char* workerName)
{
    AddLiveQueue(queue);
    queue->workerCount = std::max(workerCount, 0);
    queue->laneCount = queue->workerCount + kJobOtherThreadLanes;
    queue->lanes = new JobLane[queue->laneCount];
    queue->lanesInUse.store(queue->workerCount, std::memory_order_relaxed);
    queue->liveWorkerCount.store(queue->workerCount, std::memory_order_relaxed);
    queue->idlePollNanoseconds.store(priority < kNormalPriority ? kLowPriorityIdlePollNanoseconds : kIdlePollNanoseconds, std::memory_order_relaxed);
    queue->helpedGroupPollNanoseconds.store(priority < kNormalPriority ? 0 : kHelpedGroupPollNanoseconds, std::memory_order_relaxed);
    // For threads without a lane of their own.
    queue->shared.SetCapacity(std::min<size_t>(kMaxSharedCells, std::bit_ceil(static_cast<size_t>(256) * (queue->workerCount + 1))));
    if (queue->workerCount == 0)
    {
        queue->closed.store(true, std::memory_order_relaxed);
        return;
    }
    queue->workerSlots = new JobWorkerSlot[queue->workerCount];
    queue->workers = new Thread[queue->workerCount];
    for (int i = 0; i < queue->workerCount; ++i)
    {
        JobWorkerSlot& slot = queue->workerSlots[i];
        slot.queue = queue;
        slot.lane = &queue->lanes[i];
        slot.index = i;
        slot.lane->owner.store(reinterpret_cast<uintptr_t>(&slot), std::memory_order_relaxed);
    }
    for (int i = 0; i < queue->workerCount; ++i)
    {
        Thread& worker = queue->workers[i];
        const core::string name = BraceFormat("{0}.{1} {2}", queueName, workerName, static_cast<int32_t>(i));
        worker.SetName(name.c_str());
        worker.SetPriority(static_cast<ThreadPriority>(priority));
        worker.SetTempAllocatorSize(tempAllocatorBytes);
        worker.SetTempAllocatorName(queue->allocatorName);
        worker.Run(JobWorkerMain, &queue->workerSlots[i]);
    }
}

void RequestJobQueueStop(JobQueueState* queue)
{
    if (queue->quitRequested.exchange(true, std::memory_order_seq_cst))
        return;
    // Low-priority workers leave at the normal priority where the process
    // may raise it: under a load of normal threads they would otherwise wait
    // long for the processor time it takes to leave, and the shut-down with them.
    for (int i = 0; i < queue->workerCount; ++i)
    {
        if (queue->workers[i].GetPriority() < kNormalPriority)
            queue->workers[i].SetPriority(kNormalPriority);
    }
    WakeAllIdleWorkers(*queue);
}

void StopJobQueueWorkers(JobQueueState* queue)
{
    RequestJobQueueStop(queue);
    WakeAllIdleWorkers(*queue);
    for (int i = 0; i < queue->workerCount; ++i)
        queue->workers[i].WaitForExit();
    DebugAssert(queue->searchingWorkers.load(std::memory_order_relaxed) == 0);
    queue->closed.store(true, std::memory_order_seq_cst);
    queue->liveWorkerCount.store(0, std::memory_order_relaxed);
    // What is left are entries of groups whose jobs were all claimed elsewhere.
    const auto release = [](JobGroup* group)
    {
        DebugAssert(!HasUnclaimedJobs(group));
        ReleaseGroupReference(group);
    };
    for (int i = 0; i < queue->laneCount; ++i)
    {
        JobGroup* group = nullptr;
        while (queue->lanes[i].Take(&group, 1, false) == 1)
            release(group);
    }
    while (JobGroup* group = queue->shared.Pop())
        release(group);
    delete[] queue->workers;
    queue->workers = nullptr;
    delete[] queue->workerSlots;
    queue->workerSlots = nullptr;
    queue->workerCount = 0;
}

void DestroyJobQueueLanes(JobQueueState* queue)
{
    RemoveLiveQueue(queue);
    g_JobLanesEpoch.fetch_add(1, std::memory_order_relaxed);
    delete[] queue->lanes;
    queue->lanes = nullptr;
    queue->laneCount = 0;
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
