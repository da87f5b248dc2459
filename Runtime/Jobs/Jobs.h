#pragma once

#include <cstddef>

#include "Runtime/Jobs/JobBatch.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/JobRanges.h"

// Scheduling on the worker queue. Every form creates one job group, stores its
// fence in `fence` (releasing, not waiting for, what the fence held unless said
// otherwise) and returns it. The group waits for the given dependency and,
// unless flags has kJobFlagNoQueueDependency, for the queue's current
// dependency. Without a job system the work runs on the calling thread before
// the call returns. Argument blocks a job frees itself are allocated under
// "TempJobAlloc".

JobFence ScheduleJob(JobFence& fence, JobFunc function, void* userData, int flags = 0);
JobFence ScheduleJob(JobFunc function, void* userData, int flags = 0);
JobFence ScheduleJobDepends(JobFence& fence, JobFunc function, void* userData, const JobFence& dependency, int flags = 0);
inline JobFence ScheduleJob(JobFence& fence, JobFunc function, void* userData, const JobFence& dependency, int flags = 0)
{
    return ScheduleJobDepends(fence, function, userData, dependency, flags);
}

// Job i (0..count-1) calls function(userData, i); combine(userData), when
// given, runs once after all of them (also when count is 0).
JobFence ScheduleJobForEach(JobFence& fence, JobForEachFunc function, void* userData, int count, JobFunc combine, int flags = 0);
// The same with one job per range: the count is ranges[0].totalJobCount.
JobFence ScheduleJobForEach(JobFence& fence, JobForEachFunc function, void* userData, const JobRange* ranges, JobFunc combine,
                            int flags = 0);
JobFence ScheduleJobForEachDepends(JobFence& fence, JobForEachFunc function, void* userData, int count, const JobFence& dependency,
                                   JobFunc combine, int flags = 0);
// The same with the combine step named before the dependency.
inline JobFence ScheduleJobForEachDepends(JobFence& fence, JobForEachFunc function, void* userData, int count, JobFunc combine,
                                          const JobFence& dependency, int flags = 0)
{
    return ScheduleJobForEachDepends(fence, function, userData, count, dependency, combine, flags);
}

struct JobBatchEntry
{
    JobFunc function;
    void* argument;
};
// One job per entry (entries are copied). With count 0 nothing is scheduled
// and the fence is left as it is; otherwise the fence is first waited for and
// cleared.
JobFence ScheduleJobBatch(JobFence& fence, const JobBatchEntry* entries, int count, int flags = 0);

// One job per element: job i calls function(&elements[i]).
typedef void (*JobElementCall)(void (*function)(), void* element);
JobFence ScheduleElementJobs(JobElementCall call, void (*function)(), void* elements, size_t elementSize, int count, int flags);

template <class T> void CallElementJob(void (*function)(), void* element)
{
    reinterpret_cast<void (*)(T*)>(function)(static_cast<T*>(element));
}

template <class T> JobFence ScheduleJobForEachElement(void (*function)(T* element), T* elements, int count, int flags = 0)
{
    return ScheduleElementJobs(&CallElementJob<T>, reinterpret_cast<void (*)()>(function), elements, sizeof(T), count, flags);
}
