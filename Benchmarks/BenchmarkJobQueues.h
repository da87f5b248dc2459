#pragma once

#include "Runtime/Jobs/JobQueue.h"

// The job queues a benchmark's frames run on, made for the benchmark and
// ended after it: each benchmark of a program leaves the job system as it
// found it (velto-benchmarks checks it after every benchmark), so that none
// runs on queues, or a worker count, another benchmark happened to leave.
// Queues that are already there are used as they are and left running.
class BenchmarkJobQueuesScope
{
public:
    explicit BenchmarkJobQueuesScope(int workerThreadCount = kJobWorkerCountFromProcessors) : m_Made(GetJobQueue() == nullptr)
    {
        if (m_Made)
            CreateJobQueues(workerThreadCount);
    }
    ~BenchmarkJobQueuesScope()
    {
        if (!m_Made)
            return;
        ShutdownJobQueues();
        DestroyJobQueues();
    }
    BenchmarkJobQueuesScope(const BenchmarkJobQueuesScope&) = delete;
    BenchmarkJobQueuesScope& operator=(const BenchmarkJobQueuesScope&) = delete;

private:
    bool m_Made;
};
