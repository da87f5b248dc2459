#include "Runtime/Jobs/JobBatch.h"

#include <algorithm>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Jobs/JobsInternal.h"

// A larger capacity buys nothing but a large block.
constexpr int kMaxJobBatchCapacity = 4096;

static JobQueueState* WorkerQueueState()
{
    JobQueue* queue = GetJobQueue();
    return queue != nullptr ? queue->GetState() : nullptr;
}

// A group held until the batch kicks it. Without an explicit dependency it
// waits for the queue's current dependency too, unless the batch opts out.
static JobFence ScheduleHeldGroup(const JobGroupWork& work, const JobFence& dependency, int batchFlags)
{
    const JobFence explicitDependency = dependency;
    const bool useQueueDependency = explicitDependency.IsEmpty() && (batchFlags & kJobFlagNoQueueDependency) == 0;
    return ScheduleJobGroup(WorkerQueueState(), work, &explicitDependency, 1, useQueueDependency, true);
}

JobBatch::JobBatch(int capacity, int flags) : m_Count(0), m_Capacity(std::clamp(capacity, 1, kMaxJobBatchCapacity)), m_Flags(flags)
{
    m_Entries = static_cast<JobFence*>(VELTO_MALLOC(kMemJobScheduler, sizeof(JobFence) * m_Capacity));
}

JobBatch::~JobBatch()
{
    KickJobs();
    VELTO_FREE(kMemJobScheduler, m_Entries);
}

JobFence JobBatch::ScheduleJobDepends(JobFence& fence, JobFunc function, void* userData, const JobFence& dependency)
{
    JobGroupWork work;
    work.kind = kJobGroupSingle;
    work.jobCount = 1;
    work.single = function;
    work.userData = userData;
    fence = ScheduleHeldGroup(work, dependency, m_Flags);
    Add(fence);
    return fence;
}

JobFence JobBatch::ScheduleJobForEach(JobFence& fence, JobForEachFunc function, void* userData, int count, JobFunc combine,
                                      const JobFence& dependency)
{
    JobGroupWork work;
    work.kind = kJobGroupForEach;
    work.jobCount = count;
    work.forEach = function;
    work.userData = userData;
    work.combine = combine;
    fence = ScheduleHeldGroup(work, dependency, m_Flags);
    Add(fence);
    return fence;
}

void JobBatch::Add(const JobFence& fence)
{
    m_Entries[m_Count++] = fence;
    if (m_Count == m_Capacity)
        KickJobs();
}

void JobBatch::KickJobs()
{
    if (m_Count == 0)
        return;
    const int count = m_Count;
    m_Count = 0;
    ReleaseHeldJobGroups(m_Entries, count);
}
