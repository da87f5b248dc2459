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
    const JobFence explicitDependency = dependency;
    const bool useQueueDependency = explicitDependency.IsEmpty() && (m_Flags & kJobFlagNoQueueDependency) == 0;
    const JobFence scheduled = ScheduleJobGroup(WorkerQueueState(), work, &explicitDependency, 1, useQueueDependency, true);
    fence = scheduled;
    Add(scheduled);
    return scheduled;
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
    const JobFence explicitDependency = dependency;
    const bool useQueueDependency = explicitDependency.IsEmpty() && (m_Flags & kJobFlagNoQueueDependency) == 0;
    const JobFence scheduled = ScheduleJobGroup(WorkerQueueState(), work, &explicitDependency, 1, useQueueDependency, true);
    fence = scheduled;
    Add(scheduled);
    return scheduled;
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
