#include <algorithm>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Jobs/JobPools.h"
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
constexpr int kLinksPerChunk = 128;

// Links past a group's inline ones (CombineJobFences of many fences), pooled
// for the life of the process like the groups.
struct JobLinkPool
{
    Mutex lock;
    JobDependencyLink* freeLinks = nullptr;
};

JobLinkPool& GetLinkPool()
{
    alignas(JobLinkPool) static unsigned char storage[sizeof(JobLinkPool)];
    static JobLinkPool* pool = new (storage) JobLinkPool();
    return *pool;
}

JobDependencyLink* AllocateExtraLink()
{
    JobLinkPool& pool = GetLinkPool();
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
    JobLinkPool& pool = GetLinkPool();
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
    for (const JobDependencyLink* link = group->linkList; link != nullptr; link = link->nextOwned)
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
    const bool inlineLink = group->linkCount < kJobInlineLinks;
    JobDependencyLink* link = inlineLink ? &group->links[group->linkCount] : AllocateExtraLink();
    link->dependent = group;
    link->dependency = dependency;

    LockGroup(other);
    if (other->tag.load(std::memory_order_relaxed) != dependency.m_Tag)
    {
        UnlockGroup(other);
        if (!inlineLink)
            FreeExtraLinks(link);
        return;
    }
    link->nextDependent = other->dependents.load(std::memory_order_relaxed);
    other->dependents.store(link, std::memory_order_relaxed);
    // Before the unlock: the completion that takes the lock next counts it down.
    group->pending.fetch_add(1, std::memory_order_relaxed);
    UnlockGroup(other);

    if (!inlineLink)
    {
        link->nextOwned = group->linkList;
        group->linkList = link;
        group->extraLinks = true;
    }
    ++group->linkCount;
}

// ---- becoming runnable ----

// The group's last pending count is gone. Empty groups complete here, counted
// ones go to their queue's workers; the others (held back by a closed queue
// or no job system) are run by the thread that waits for them. Waiting
// threads may claim the jobs once `runnable` is set, so every reference the
// hand-over needs is taken before that.
void OnReady(JobGroup* group, JobBypass* bypass, JobGroup*& toComplete, bool unseen)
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
    const bool takeBypass = bypass != nullptr && bypass->next == nullptr && bypass->queue == group->queue;
    if (unseen)
        group->refs.store(1 + entries, std::memory_order_relaxed);
    else
        group->refs.fetch_add(entries, std::memory_order_relaxed);
    group->runnable.store(true, std::memory_order_release);
    if (takeBypass)
    {
        bypass->next = group;
        --entries;
    }
    if (entries > 0)
        PushRunnableGroup(group, entries);
}

// The claim counter is set back here rather than when the group is next
// made: the thread freeing it has most likely just claimed from it, while the
// next scheduling thread would have to fetch the line first. Nothing claims
// from a group without a reference, and this was the last.
void FreeGroup(JobGroup* group)
{
    if (group->grain != 0)
        group->nextIndex.store(0, std::memory_order_relaxed);
    FreeGroupBlock(group);
}

// A worker about to run a group fetches the dependents it will most likely
// run next (the next link of a chain), whose lines the scheduling thread wrote.
void PrefetchDependents(const JobGroup* group)
{
    const JobDependencyLink* link = group->dependents.load(std::memory_order_relaxed);
    if (link != nullptr)
        __builtin_prefetch(link);
}

void CompleteOne(JobGroup* group, JobBypass* bypass, JobGroup*& toComplete, int references)
{
    LockGroup(group);
    // A held group may have been run by a thread waiting for it.
    DebugAssert(group->pending.load(std::memory_order_relaxed) == (group->held ? 1 : 0));
    DebugAssert(group->unfinished.load(std::memory_order_relaxed) == 0);
    // Only completions write the tag, and they hold the lock.
    group->tag.store(group->tag.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    JobDependencyLink* dependent = group->dependents.load(std::memory_order_relaxed);
    group->dependents.store(nullptr, std::memory_order_relaxed);
    const bool counted = group->counted;
    UnlockGroup(group);

    // A thread going to sleep on the group sets the sleeper bit, passes a
    // heavy fence, then looks at the tag; this one raised the tag, passes a
    // light one, then looks at the bit.
    JobLightFence();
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

    if (group->extraLinks)
    {
        FreeExtraLinks(group->linkList);
        group->linkList = nullptr;
        group->extraLinks = false;
    }
    group->linkCount = 0;
    if (group->kind == kJobGroupList)
    {
        FreeMemory(group->entries, kMemJobScheduler, __FILE__, __LINE__);
        group->entries = nullptr;
    }
    // Nothing adds a reference to a completed group: every path that does
    // holds the lock and checks the tag first.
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

// ---- running ----

// The work is read once: the calls could write anywhere, so the compiler
// would otherwise load it again for every index.
void RunJobRange(JobGroup* group, int begin, int end)
{
    void* const userData = group->userData;
    switch (group->kind)
    {
    case kJobGroupSingle:
        if (begin < end && group->single != nullptr)
        {
            PrefetchDependents(group);
            group->single(userData);
        }
        break;
    case kJobGroupForEach:
        if (const JobForEachFunc function = group->forEach)
        {
            for (int index = begin; index < end; ++index)
                function(userData, static_cast<unsigned>(index));
        }
        break;
    case kJobGroupList:
    {
        const JobBatchEntry* const entries = group->entries;
        for (int index = begin; index < end; ++index)
        {
            if (entries[index].function != nullptr)
                entries[index].function(entries[index].argument);
        }
        break;
    }
    case kJobGroupElements:
    {
        const JobElementCall call = group->elementCall;
        void (*const function)() = group->elementFunction;
        const size_t size = group->elementSize;
        for (int index = begin; index < end; ++index)
            call(function, static_cast<char*>(userData) + static_cast<size_t>(index) * size);
        break;
    }
    case kJobGroupEmpty:
        break;
    }
}

// The claim word: the low half of the use's tag, above a flag for a group
// with one thing to run (the only kind a waiting thread claims with the
// fence alone), above the next job to claim.
constexpr uint32_t kClaimSingleJob = 1u << 31;

uint64_t ClaimWordFor(uint64_t tag, uint32_t low)
{
    return (tag & 0xffffffffu) << 32 | low;
}

int NextToClaim(uint64_t word)
{
    return static_cast<int>(static_cast<uint32_t>(word) & ~kClaimSingleJob);
}

// Groups claimed through the claim word: a single job, a combine step alone,
// or the jobs of a queue without workers, which the waiting thread runs.
// `tag`: the use the caller means (a caller holding the lock or a reference
// passes the one the claim word holds).
bool ClaimIndices(JobGroup* group, uint64_t tag, int most, int& begin, int& end)
{
    const int count = group->claimCount;
    uint64_t word = group->claimWord.load(std::memory_order_acquire);
    for (;;)
    {
        const int next = NextToClaim(word);
        if (word >> 32 != (tag & 0xffffffffu) || next >= count)
            return false;
        const int chunk = std::min(count - next, most);
        const uint64_t claimed = word + static_cast<uint64_t>(chunk);
        if (group->claimWord.compare_exchange_weak(word, claimed, std::memory_order_acquire, std::memory_order_acquire))
        {
            begin = next;
            end = next + chunk;
            return true;
        }
    }
}

bool RunCombineIfLast(JobGroup* group, int finished)
{
    if (finished == group->claimCount)
    {
        // The only claim there is (every single job): nobody else counts down.
        group->unfinished.store(0, std::memory_order_relaxed);
    }
    else
    {
        const int before = group->unfinished.fetch_sub(finished, std::memory_order_acq_rel);
        DebugAssert(before >= finished);
        if (before != finished)
            return false;
    }
    if (group->combine != nullptr)
        group->combine(group->userData);
    return true;
}

// ---- setting up ----

// Takes a group from the pool and writes what every use reads; nothing is
// read from it: its lines were last written by the thread that freed it,
// and stores need not wait for them.
[[gnu::always_inline]] inline JobGroup* BeginGroup(JobQueueState* queue, JobGroupKind kind, int jobCount, void* userData, JobFunc combine, bool held, uint64_t& tag)
{
    const JobPooledBlock block = AllocateGroupBlock();
    JobGroup* group = static_cast<JobGroup*>(block.block);
    DebugAssert(group->refs.load(std::memory_order_relaxed) == 0 && group->tag.load(std::memory_order_relaxed) == block.tag);
    DebugAssert(group->dependents.load(std::memory_order_relaxed) == nullptr && !group->extraLinks);
    tag = block.tag;
    group->kind = kind;
    group->jobCount = jobCount;
    group->userData = userData;
    group->combine = combine;
    group->queue = queue;
    const int claimCount = jobCount > 0 ? jobCount : (combine != nullptr ? 1 : 0);
    group->claimCount = claimCount;
    group->grain = 0;
    group->unfinished.store(claimCount, std::memory_order_relaxed);
    group->held = held;
    group->counted = false;
    group->runnable.store(false, std::memory_order_relaxed);
    group->pending.store(1, std::memory_order_relaxed);
    group->refs.store(1, std::memory_order_relaxed);
    group->linkCount = 0;
    return group;
}

// Last of the set-up: a thread that sees this use in the claim word sees the rest.
void PublishGroup(JobGroup* group, uint64_t tag)
{
    group->claimWord.store(ClaimWordFor(tag, group->claimCount == 1 ? kClaimSingleJob : 0), std::memory_order_release);
}

void AddQueueDependency(JobGroup* group, JobQueueState* queue)
{
    // Most queues have none: skip the consistent read then.
    if (queue->dependencyGroup.load(std::memory_order_relaxed) != nullptr)
        AddDependency(group, GetQueueDependency(queue));
}

// Every case but the usual one below: dependencies, several jobs, no job,
// or a queue whose workers left.
[[gnu::noinline]] void FinishGroupOtherwise(JobGroup* group, const JobFence& fence, bool counted)
{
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
}

// In its callers: the usual case is a few stores and the push, and a call
// would add the stores of the registers it saves to those that wait behind
// the misses of the group's lines.
[[gnu::always_inline]] inline JobFence FinishGroup(JobGroup* group, uint64_t tag, bool counted, bool held)
{
    const JobFence fence{group, tag};
    // A held group keeps its set-up count until the batch hands it over.
    if (held)
        return fence;
    // Nobody else knows the group yet: only a dependency's completion races for it.
    group->counted = counted;
    if (group->linkCount == 0 && counted && group->claimCount == 1)
    {
        // The usual case, made ready as OnReady would: one entry.
        group->pending.store(0, std::memory_order_relaxed);
        group->refs.store(2, std::memory_order_relaxed);
        group->runnable.store(true, std::memory_order_release);
        PushRunnableGroup(group, 1);
        return fence;
    }
    FinishGroupOtherwise(group, fence, counted);
    return fence;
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
    // When the caller's references are all there are, the group is complete
    // (its own reference is gone) and nothing can add one: no atomic step.
    if (group->refs.load(std::memory_order_acquire) == count)
    {
        group->refs.store(0, std::memory_order_relaxed);
        FreeGroup(group);
        return;
    }
    const int before = group->refs.fetch_sub(count, std::memory_order_acq_rel);
    DebugAssert(before >= count);
    if (before == count)
        FreeGroup(group);
}

void CompleteGroup(JobGroup* group, JobBypass* bypass, int references)
{
    if (bypass != nullptr && bypass->queue == nullptr)
        bypass->queue = group->queue;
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

bool HasUnclaimedJobs(const JobGroup* group)
{
    if (group->grain != 0)
        return HasUnclaimedGrains(group);
    return NextToClaim(group->claimWord.load(std::memory_order_relaxed)) < group->claimCount;
}

bool IsClaimedSingleJob(const JobGroup* group)
{
    const uint32_t low = static_cast<uint32_t>(group->claimWord.load(std::memory_order_relaxed));
    return (low & kClaimSingleJob) != 0 && NextToClaim(low) != 0;
}

bool TryRunSingleJob(const JobFence& fence, JobBypass* bypass)
{
    JobGroup* group = fence.m_Group;
    // Nothing but atomics is read before the claim: the group may be in
    // another use by now. Once the claim word shows this use, `runnable`
    // belongs to it too, and once that is set the work is written.
    const uint64_t unclaimed = ClaimWordFor(fence.m_Tag, kClaimSingleJob);
    uint64_t word = group->claimWord.load(std::memory_order_acquire);
    if (word != unclaimed || !group->runnable.load(std::memory_order_acquire) ||
        !group->claimWord.compare_exchange_strong(word, unclaimed + 1, std::memory_order_acquire, std::memory_order_relaxed))
        return false;
    // The claim keeps the group from completing, and so from being reused.
    RunJobRange(group, 0, std::min(1, group->jobCount));
    if (RunCombineIfLast(group, 1))
        CompleteGroup(group, bypass, 1);
    return true;
}

JobRunOutcome RunGroupJobs(JobGroup* group, int claims)
{
    if (group->grain == 0 && group->claimCount == 1)
    {
        // One thing to run: one claim, and nobody else counts down.
        uint64_t word = group->claimWord.load(std::memory_order_acquire);
        if (NextToClaim(word) != 0 || !group->claimWord.compare_exchange_strong(word, word + 1, std::memory_order_acquire))
            return kJobRanNone;
        RunJobRange(group, 0, std::min(1, group->jobCount));
        return RunCombineIfLast(group, 1) ? kJobRanLast : kJobRanSome;
    }
    int finished = 0;
    int begin = 0;
    int end = 0;
    for (int claim = 0; claim < claims; ++claim)
    {
        const bool claimed = group->grain != 0
                                 ? ClaimGrain(group, begin, end)
                                 : ClaimIndices(group, group->claimWord.load(std::memory_order_relaxed) >> 32,
                                                claims == 1 ? 1 : group->claimCount, begin, end);
        if (!claimed)
            break;
        RunJobRange(group, begin, std::min(end, group->jobCount));
        finished += end - begin;
    }
    if (finished == 0)
        return kJobRanNone;
    return RunCombineIfLast(group, finished) ? kJobRanLast : kJobRanSome;
}

JobFence ScheduleJobGroup(JobQueueState* queue, const JobGroupWork& work, const JobFence* dependencies, int dependencyCount,
                          bool addQueueDependency, bool held)
{
    const bool counted = !held && queue != nullptr && CountActiveGroup(queue);
    uint64_t tag = 0;
    const int jobCount = std::max(work.jobCount, 0);
    JobGroup* group = BeginGroup(queue, work.kind, jobCount, work.userData, work.combine, held, tag);
    switch (work.kind)
    {
    case kJobGroupSingle:
        group->single = work.single;
        break;
    case kJobGroupForEach:
        group->forEach = work.forEach;
        break;
    case kJobGroupList:
        group->entries = work.entries;
        break;
    case kJobGroupElements:
        group->elementCall = work.elementCall;
        group->elementFunction = work.elementFunction;
        group->elementSize = work.elementSize;
        break;
    case kJobGroupEmpty:
        break;
    }
    if (group->claimCount >= 2 && queue != nullptr && queue->workerCount > 0)
        SetGroupGrain(group, group->claimCount, queue->workerCount + 1);
    PublishGroup(group, tag);

    for (int i = 0; i < dependencyCount; ++i)
        AddDependency(group, dependencies[i]);
    if (addQueueDependency && queue != nullptr)
        AddQueueDependency(group, queue);
    return FinishGroup(group, tag, counted, held);
}

JobFence ScheduleSingleJob(JobQueueState* queue, JobFunc function, void* userData, const JobFence& dependency, bool addQueueDependency)
{
    if (queue == nullptr)
    {
        JobGroupWork work;
        work.kind = kJobGroupSingle;
        work.jobCount = 1;
        work.single = function;
        work.userData = userData;
        return ScheduleJobGroup(nullptr, work, &dependency, 1, false, false);
    }
    const bool counted = CountActiveGroup(queue);
    uint64_t tag = 0;
    JobGroup* group = BeginGroup(queue, kJobGroupSingle, 1, userData, nullptr, false, tag);
    group->single = function;
    PublishGroup(group, tag);
    if (dependency.m_Group != nullptr)
        AddDependency(group, dependency);
    if (addQueueDependency)
        AddQueueDependency(group, queue);
    return FinishGroup(group, tag, counted, false);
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
