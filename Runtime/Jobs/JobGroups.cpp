#include <algorithm>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Jobs/JobsInternal.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Mutex.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define JOB_CPU_RELAX() _mm_pause()
#else
#define JOB_CPU_RELAX() ((void)0)
#endif

namespace
{
constexpr int kGroupsPerChunk = 64;
constexpr int kLinksPerChunk = 128;
// Free groups move between a thread and the shared pool in lists of this many.
constexpr int kGroupBatch = 32;

// Groups and links are pooled for the life of the process and never go back
// to the heap: a fence names its group by address and may be tested at any
// time, even during process exit. The shared pool holds lists of groups,
// linked through their first one, so that moving a list is one step and
// never walks groups whose memory another thread touched last.
struct JobGroupPool
{
    Mutex lock;
    JobGroup* batches = nullptr;
    JobDependencyLink* freeLinks = nullptr;
};

JobGroupPool& GetGroupPool()
{
    alignas(JobGroupPool) static unsigned char storage[sizeof(JobGroupPool)];
    static JobGroupPool* pool = new (storage) JobGroupPool();
    return *pool;
}

void PushBatch(JobGroup* first)
{
    JobGroupPool& pool = GetGroupPool();
    Mutex::AutoUnlock guard(pool.lock);
    first->nextBatch = pool.batches;
    pool.batches = first;
}

// Most groups are made on one thread and freed on another: each thread takes
// groups from one list and collects the ones it frees in another, and only
// whole lists meet the shared pool.
struct JobGroupCache
{
    JobGroup* available = nullptr;
    JobGroup* freed = nullptr;
    int freedCount = 0;

    ~JobGroupCache()
    {
        if (available != nullptr)
            PushBatch(available);
        if (freed != nullptr)
            PushBatch(freed);
        available = nullptr;
        freed = nullptr;
    }
};

thread_local JobGroupCache t_GroupCache;

JobGroup* TakeBatch()
{
    JobGroupPool& pool = GetGroupPool();
    Mutex::AutoUnlock guard(pool.lock);
    if (pool.batches == nullptr)
    {
        void* chunk = AllocateMemory(sizeof(JobGroup) * kGroupsPerChunk, alignof(JobGroup), kMemJobScheduler, kAllocateOptionNone,
                                     __FILE__, __LINE__);
        JobGroup* groups = static_cast<JobGroup*>(chunk);
        for (int i = 0; i < kGroupsPerChunk; ++i)
            new (&groups[i]) JobGroup();
        for (int first = 0; first < kGroupsPerChunk; first += kGroupBatch)
        {
            for (int i = first; i + 1 < first + kGroupBatch; ++i)
                groups[i].nextFree = &groups[i + 1];
            groups[first].nextBatch = pool.batches;
            pool.batches = &groups[first];
        }
    }
    JobGroup* batch = pool.batches;
    pool.batches = batch->nextBatch;
    batch->nextBatch = nullptr;
    return batch;
}

JobGroup* AllocateGroup()
{
    JobGroupCache& cache = t_GroupCache;
    if (cache.available == nullptr)
    {
        if (cache.freed != nullptr)
        {
            cache.available = cache.freed;
            cache.freed = nullptr;
            cache.freedCount = 0;
        }
        else
        {
            cache.available = TakeBatch();
        }
    }
    JobGroup* group = cache.available;
    cache.available = group->nextFree;
    group->nextFree = nullptr;
    // The next group was last touched by the thread that freed it: fetch its
    // lines while this one is set up.
    if (JobGroup* next = cache.available)
    {
        __builtin_prefetch(next, 1);
        __builtin_prefetch(reinterpret_cast<char*>(next) + 64, 1);
    }
    return group;
}

void FreeGroup(JobGroup* group)
{
    JobGroupCache& cache = t_GroupCache;
    group->nextFree = cache.freed;
    cache.freed = group;
    if (++cache.freedCount < kGroupBatch)
        return;
    JobGroup* batch = cache.freed;
    cache.freed = nullptr;
    cache.freedCount = 0;
    PushBatch(batch);
}

// Links past a group's inline ones (CombineJobFences of many fences).
JobDependencyLink* AllocateExtraLink()
{
    JobGroupPool& pool = GetGroupPool();
    Mutex::AutoUnlock guard(pool.lock);
    if (pool.freeLinks == nullptr)
    {
        void* chunk = AllocateMemory(sizeof(JobDependencyLink) * kLinksPerChunk, alignof(JobDependencyLink), kMemJobScheduler,
                                     kAllocateOptionNone, __FILE__, __LINE__);
        JobDependencyLink* links = static_cast<JobDependencyLink*>(chunk);
        for (int i = 0; i < kLinksPerChunk; ++i)
        {
            JobDependencyLink* link = new (&links[i]) JobDependencyLink();
            link->nextOwned = pool.freeLinks;
            pool.freeLinks = link;
        }
    }
    JobDependencyLink* link = pool.freeLinks;
    pool.freeLinks = link->nextOwned;
    link->nextOwned = nullptr;
    return link;
}

void FreeExtraLinks(JobDependencyLink* first)
{
    if (first == nullptr)
        return;
    JobDependencyLink* last = first;
    while (last->nextOwned != nullptr)
        last = last->nextOwned;
    JobGroupPool& pool = GetGroupPool();
    Mutex::AutoUnlock guard(pool.lock);
    last->nextOwned = pool.freeLinks;
    pool.freeLinks = first;
}

// ---- dependencies ----

bool HasLinkTo(const JobGroup* group, const JobGroup* dependency)
{
    for (int i = 0; i < std::min(group->linkCount, kJobInlineLinks); ++i)
    {
        if (group->links[i].dependency.m_Group == dependency)
            return true;
    }
    if (group->linkCount <= kJobInlineLinks)
        return false;
    for (const JobDependencyLink* link = group->extraLinks; link != nullptr; link = link->nextOwned)
    {
        if (link->dependency.m_Group == dependency)
            return true;
    }
    return false;
}

// Called while the group is set up, before anyone else can see it.
void AddDependency(JobGroup* group, const JobFence& dependency)
{
    JobGroup* other = dependency.m_Group;
    if (other == nullptr || other == group || other->tag.load(std::memory_order_acquire) != dependency.m_Tag || HasLinkTo(group, other))
        return;
    JobDependencyLink* link = group->linkCount < kJobInlineLinks ? &group->links[group->linkCount] : AllocateExtraLink();
    link->dependent = group;
    link->dependency = dependency;

    LockGroup(other);
    if (other->tag.load(std::memory_order_relaxed) != dependency.m_Tag)
    {
        UnlockGroup(other);
        if (group->linkCount >= kJobInlineLinks)
            FreeExtraLinks(link);
        return;
    }
    link->nextDependent = other->dependents;
    other->dependents = link;
    // Before the unlock: the completion that takes the lock next counts it down.
    group->pending.fetch_add(1, std::memory_order_relaxed);
    UnlockGroup(other);

    if (group->linkCount >= kJobInlineLinks)
    {
        link->nextOwned = group->extraLinks;
        group->extraLinks = link;
    }
    ++group->linkCount;
}

JobFence ReadQueueDependency(const JobQueueState* queue)
{
    return GetQueueDependency(queue);
}

// ---- becoming runnable ----

// The group's last pending count is gone. Empty groups complete here, counted
// ones go to their queue's workers; the others (held back by a closed queue
// or no job system) are run by the thread that waits for them. Waiting
// threads may claim the jobs once `runnable` is set, so every reference the
// hand-over needs is taken before that.
void OnReady(JobGroup* group, JobGroup** bypass, JobGroup*& toComplete, bool unseen)
{
    if (group->claimCount == 0)
    {
        group->nextToComplete = toComplete;
        toComplete = group;
        return;
    }
    if (!group->counted)
    {
        group->runnable.store(true, std::memory_order_release);
        return;
    }
    int entries = EntriesForGroup(group);
    const bool takeBypass = bypass != nullptr && *bypass == nullptr && CurrentWorkerQueue() == group->queue;
    if (unseen)
        group->refs.store(1 + entries, std::memory_order_relaxed);
    else
        group->refs.fetch_add(entries, std::memory_order_relaxed);
    group->runnable.store(true, std::memory_order_release);
    if (takeBypass)
    {
        *bypass = group;
        --entries;
    }
    if (entries > 0)
        PushRunnableGroup(group, entries);
}

void CompleteOne(JobGroup* group, JobGroup** bypass, JobGroup*& toComplete, int references)
{
    LockGroup(group);
    // A held group may have been run by a thread waiting for it.
    DebugAssert(group->pending.load(std::memory_order_relaxed) == (group->held ? 1 : 0));
    DebugAssert(group->unfinished.load(std::memory_order_relaxed) == 0);
    group->tag.fetch_add(1, std::memory_order_release);
    JobDependencyLink* dependent = group->dependents;
    group->dependents = nullptr;
    const bool counted = group->counted;
    UnlockGroup(group);

    WakeGroupSleepers(group);

    while (dependent != nullptr)
    {
        // Read first: once counted down, the dependent may run, complete and be reused.
        JobDependencyLink* next = dependent->nextDependent;
        JobGroup* waiting = dependent->dependent;
        const int before = waiting->pending.fetch_sub(1, std::memory_order_acq_rel);
        DebugAssert(before > 0);
        if (before == 1)
            OnReady(waiting, bypass, toComplete, false);
        dependent = next;
    }

    if (counted)
        UncountActiveGroup(group->queue);

    if (group->linkCount > kJobInlineLinks)
    {
        FreeExtraLinks(group->extraLinks);
        group->extraLinks = nullptr;
    }
    group->linkCount = 0;
    if (group->work.entries != nullptr)
    {
        FreeMemory(group->work.entries, kMemJobScheduler, __FILE__, __LINE__);
        group->work.entries = nullptr;
    }
    ReleaseGroupReferences(group, references);
}

// `unseen`: no other thread can know the group yet (it has no dependency
// and its fence is not handed out), so its counts are plainly set.
void MakeReady(JobGroup* group, bool unseen)
{
    JobGroup* toComplete = nullptr;
    OnReady(group, nullptr, toComplete, unseen);
    if (toComplete != nullptr)
        CompleteGroup(toComplete, nullptr, 1);
}
} // namespace

void LockGroup(JobGroup* group)
{
    for (;;)
    {
        if (group->lock.exchange(1, std::memory_order_acquire) == 0)
            return;
        while (group->lock.load(std::memory_order_relaxed) != 0)
            JOB_CPU_RELAX();
    }
}

void UnlockGroup(JobGroup* group)
{
    group->lock.store(0, std::memory_order_release);
}

void ReleaseGroupReferences(JobGroup* group, int count)
{
    const int before = group->refs.fetch_sub(count, std::memory_order_acq_rel);
    DebugAssert(before >= count);
    if (before == count)
        FreeGroup(group);
}

void CompleteGroup(JobGroup* group, JobGroup** bypass, int references)
{
    // Empty dependents complete in turn; a list, not recursion, so that a long
    // line of them cannot run the stack out.
    JobGroup* toComplete = nullptr;
    CompleteOne(group, bypass, toComplete, references);
    while (toComplete != nullptr)
    {
        JobGroup* next = toComplete;
        toComplete = next->nextToComplete;
        next->nextToComplete = nullptr;
        CompleteOne(next, bypass, toComplete, 1);
    }
}

bool ClaimJobs(JobGroup* group, int divisor, JobClaim& claim)
{
    const int count = group->claimCount;
    int next = group->nextIndex.load(std::memory_order_relaxed);
    for (;;)
    {
        if (next >= count)
            return false;
        const int chunk = std::max(1, (count - next) / std::max(divisor, 1));
        if (group->nextIndex.compare_exchange_weak(next, next + chunk, std::memory_order_acquire, std::memory_order_relaxed))
        {
            claim = JobClaim{group, next, next + chunk};
            return true;
        }
    }
}

bool RunClaimedJobs(const JobClaim& claim)
{
    JobGroup* group = claim.group;
    const JobGroupWork& work = group->work;
    const int end = std::min(claim.end, work.jobCount);
    switch (work.kind)
    {
    case kJobGroupSingle:
        if (claim.begin < end && work.single != nullptr)
            work.single(work.userData);
        break;
    case kJobGroupForEach:
        if (work.forEach != nullptr)
        {
            for (int index = claim.begin; index < end; ++index)
                work.forEach(work.userData, static_cast<unsigned>(index));
        }
        break;
    case kJobGroupList:
        for (int index = claim.begin; index < end; ++index)
        {
            if (work.entries[index].function != nullptr)
                work.entries[index].function(work.entries[index].argument);
        }
        break;
    case kJobGroupElements:
        for (int index = claim.begin; index < end; ++index)
            work.elementCall(work.elementFunction, static_cast<char*>(work.userData) + static_cast<size_t>(index) * work.elementSize);
        break;
    case kJobGroupEmpty:
        break;
    }
    const int claimed = claim.end - claim.begin;
    if (claimed == group->claimCount)
    {
        // The only claim there is (every single job): nobody else counts down.
        group->unfinished.store(0, std::memory_order_relaxed);
    }
    else
    {
        const int before = group->unfinished.fetch_sub(claimed, std::memory_order_acq_rel);
        DebugAssert(before >= claimed);
        if (before != claimed)
            return false;
    }
    if (work.combine != nullptr)
        work.combine(work.userData);
    return true;
}

JobFence ScheduleJobGroup(JobQueueState* queue, const JobGroupWork& work, const JobFence* dependencies, int dependencyCount,
                          bool addQueueDependency, bool held)
{
    // Counted before the group is set up: the count's atomic step then waits
    // for no stores to the group's lines, which the thread that freed it holds.
    const bool counted = !held && queue != nullptr && CountActiveGroup(queue);
    JobGroup* group = AllocateGroup();
    DebugAssert(group->refs.load(std::memory_order_relaxed) == 0);
    DebugAssert(group->dependents == nullptr && group->linkCount == 0);
    group->work = work;
    group->work.jobCount = std::max(work.jobCount, 0);
    group->queue = queue;
    group->claimCount = group->work.jobCount > 0 ? group->work.jobCount : (work.combine != nullptr ? 1 : 0);
    group->unfinished.store(group->claimCount, std::memory_order_relaxed);
    group->nextIndex.store(0, std::memory_order_relaxed);
    group->held = held;
    group->counted = false;
    group->runnable.store(false, std::memory_order_relaxed);
    group->pending.store(1, std::memory_order_relaxed);
    group->refs.store(1, std::memory_order_relaxed);
    const JobFence fence{group, group->tag.load(std::memory_order_relaxed)};

    for (int i = 0; i < dependencyCount; ++i)
        AddDependency(group, dependencies[i]);
    if (addQueueDependency && queue != nullptr)
        AddDependency(group, ReadQueueDependency(queue));

    // A held group keeps its set-up count until the batch hands it over.
    if (held)
        return fence;
    // Nobody else knows the group yet: only a dependency's completion races for it.
    group->counted = counted;
    if (group->linkCount == 0)
    {
        group->pending.store(0, std::memory_order_relaxed);
        MakeReady(group, true);
    }
    else if (group->pending.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        MakeReady(group, false);
    }
    if (!counted)
        WaitForJobGroup(fence);
    return fence;
}

void ReleaseHeldJobGroups(const JobFence* fences, int count)
{
    bool runHere = false;
    for (int i = 0; i < count; ++i)
    {
        JobGroup* group = fences[i].m_Group;
        if (group == nullptr)
            continue;
        LockGroup(group);
        if (group->tag.load(std::memory_order_relaxed) != fences[i].m_Tag || !group->held)
        {
            UnlockGroup(group);
            continue;
        }
        // Under the lock, so that a waiting thread running the group sees held
        // and pending change together and its completion sees counted; the
        // reference keeps the group while it is handed on, since such a thread
        // may complete it meanwhile.
        group->held = false;
        group->refs.fetch_add(1, std::memory_order_relaxed);
        const bool counted = group->counted = group->queue != nullptr && CountActiveGroup(group->queue);
        const bool ready = group->pending.fetch_sub(1, std::memory_order_acq_rel) == 1;
        UnlockGroup(group);
        if (ready)
            MakeReady(group, false);
        ReleaseGroupReference(group);
        runHere = runHere || !counted;
    }
    if (!runHere)
        return;
    for (int i = 0; i < count; ++i)
        WaitForJobGroup(fences[i]);
}
