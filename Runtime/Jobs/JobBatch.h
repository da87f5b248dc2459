#pragma once

#include "Runtime/Jobs/JobQueue.h"

// Jobs collected on one thread and handed to the worker queue together. Each
// schedule call gives the fence of its work at once (it may be waited on or
// depended upon before the batch is kicked: a waiting thread then runs the
// job itself). The batch hands its jobs over when it holds `capacity`
// entries, on KickJobs and when destroyed. Not thread-safe.
class JobBatch
{
public:
    static constexpr int kDefaultCapacity = 64;

    // flags: kJobFlagNoQueueDependency makes the batch's default dependency
    // empty instead of the worker queue's current dependency.
    explicit JobBatch(int capacity = kDefaultCapacity, int flags = 0);
    ~JobBatch();

    JobBatch(const JobBatch&) = delete;
    JobBatch& operator=(const JobBatch&) = delete;

    // An empty dependency means the batch's default. The new fence is stored
    // in `fence` (whatever it held is released first) and returned.
    JobFence ScheduleJobDepends(JobFence& fence, JobFunc function, void* userData, const JobFence& dependency);
    JobFence ScheduleJobForEach(JobFence& fence, JobForEachFunc function, void* userData, int count, JobFunc combine,
                                const JobFence& dependency);

    // Hands the collected jobs over, in the order scheduled, and empties the batch.
    void KickJobs();

    int GetCount() const { return m_Count; }
    int GetCapacity() const { return m_Capacity; }

private:
    void Add(const JobFence& fence);

    JobFence* m_Entries;
    int m_Count;
    int m_Capacity;
    int m_Flags;
};
