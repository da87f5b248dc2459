#include "Runtime/Jobs/Jobs.h"

#include <cstring>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Jobs/JobsInternal.h"

static JobQueueState* WorkerQueueState()
{
    JobQueue* queue = GetJobQueue();
    return queue != nullptr ? queue->GetState() : nullptr;
}

// The dependency is read before the fence is written: callers pass the same
// fence as both ("schedule after the previous work and keep the new fence").
static JobFence Schedule(JobFence& fence, const JobGroupWork& work, const JobFence& dependency, int flags)
{
    const JobFence explicitDependency = dependency;
    const bool useQueueDependency = (flags & kJobFlagNoQueueDependency) == 0;
    const JobFence scheduled = ScheduleJobGroup(WorkerQueueState(), work, &explicitDependency, 1, useQueueDependency, false);
    fence = scheduled;
    return scheduled;
}

static JobFence ScheduleSingle(JobFence& fence, JobFunc function, void* userData, const JobFence& dependency, int flags)
{
    const JobFence explicitDependency = dependency;
    const JobFence scheduled =
        ScheduleSingleJob(WorkerQueueState(), function, userData, explicitDependency, (flags & kJobFlagNoQueueDependency) == 0);
    fence = scheduled;
    return scheduled;
}

static JobGroupWork ForEachJob(JobForEachFunc function, void* userData, int count, JobFunc combine)
{
    JobGroupWork work;
    work.kind = kJobGroupForEach;
    work.jobCount = count;
    work.forEach = function;
    work.userData = userData;
    work.combine = combine;
    return work;
}

JobFence ScheduleJob(JobFence& fence, JobFunc function, void* userData, int flags)
{
    return ScheduleSingle(fence, function, userData, JobFence(), flags);
}

JobFence ScheduleJob(JobFunc function, void* userData, int flags)
{
    JobFence fence;
    return ScheduleJob(fence, function, userData, flags);
}

JobFence ScheduleJobDepends(JobFence& fence, JobFunc function, void* userData, const JobFence& dependency, int flags)
{
    return ScheduleSingle(fence, function, userData, dependency, flags);
}

JobFence ScheduleJobForEach(JobFence& fence, JobForEachFunc function, void* userData, int count, JobFunc combine, int flags)
{
    return Schedule(fence, ForEachJob(function, userData, count, combine), JobFence(), flags);
}

JobFence ScheduleJobForEach(JobFence& fence, JobForEachFunc function, void* userData, const JobRange* ranges, JobFunc combine, int flags)
{
    const int count = ranges != nullptr ? ranges[0].totalJobCount : 0;
    return ScheduleJobForEach(fence, function, userData, count, combine, flags);
}

JobFence ScheduleJobForEachDepends(JobFence& fence, JobForEachFunc function, void* userData, int count, const JobFence& dependency,
                                   JobFunc combine, int flags)
{
    return Schedule(fence, ForEachJob(function, userData, count, combine), dependency, flags);
}

JobFence ScheduleJobBatch(JobFence& fence, const JobBatchEntry* entries, int count, int flags)
{
    if (count <= 0 || entries == nullptr)
        return fence;
    SyncFence(fence);
    JobGroupWork work;
    work.kind = kJobGroupList;
    work.jobCount = count;
    work.entries = static_cast<JobBatchEntry*>(VELTO_MALLOC(kMemJobScheduler, sizeof(JobBatchEntry) * static_cast<size_t>(count)));
    std::memcpy(work.entries, entries, sizeof(JobBatchEntry) * static_cast<size_t>(count));
    return Schedule(fence, work, JobFence(), flags);
}

JobFence ScheduleElementJobs(JobElementCall call, void (*function)(), void* elements, size_t elementSize, int count, int flags)
{
    JobGroupWork work;
    work.kind = kJobGroupElements;
    work.jobCount = function != nullptr && elements != nullptr ? count : 0;
    work.elementCall = call;
    work.elementFunction = function;
    work.elementSize = elementSize;
    work.userData = elements;
    JobFence fence;
    return Schedule(fence, work, JobFence(), flags);
}

void SyncFence(JobFence& fence)
{
    if (fence.IsEmpty())
        return;
    WaitForJobGroup(fence);
    fence.Clear();
}

void SyncFences(JobFence* fences, int count)
{
    if (fences == nullptr)
        return;
    // Newest first: the groups this thread handed over last sit at the back
    // of its lane, where thieves come last, so that this thread and the
    // workers do not compete for the same groups. Each group was last
    // written by the thread that ran it: ask for the tags well ahead.
    constexpr int kPrefetchAhead = 16;
    // Tells the workers now and then that this thread works through its
    // lane itself (see NoteOwnWait): often enough for a worker's next look.
    constexpr int kNoteWaitEvery = 64;
    for (int i = count - 1; i >= 0; --i)
    {
        if (i >= kPrefetchAhead && fences[i - kPrefetchAhead].m_Group != nullptr)
            __builtin_prefetch(fences[i - kPrefetchAhead].m_Group);
        if (fences[i].IsEmpty())
            continue;
        if ((i & (kNoteWaitEvery - 1)) == 0 || i == count - 1)
            NoteOwnWait();
        WaitForGroupHere(fences[i]);
        fences[i].Clear();
    }
    DropOwnStaleEntries();
}

JobFence CombineJobFences(const JobFence* fences, int count)
{
    if (fences == nullptr)
        return JobFence();
    const JobFence* common = nullptr;
    bool allEqual = true;
    for (int i = 0; i < count; ++i)
    {
        if (fences[i].IsEmpty())
            continue;
        if (common == nullptr)
            common = &fences[i];
        else if (!(fences[i] == *common))
            allEqual = false;
    }
    if (common == nullptr)
        return JobFence();
    if (allEqual)
        return *common;
    // An empty job completes as soon as everything it depends on has.
    return ScheduleJobGroup(WorkerQueueState(), JobGroupWork(), fences, count, false, false);
}
