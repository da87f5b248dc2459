/*
 * Gives JobQueueState its public face, JobQueue, and holds the process-wide worker queue,
 * background queue and job batch. Scheduling, stopping and counting are passed on to functions
 * that take the state. The global objects go through CreateJobQueues, ShutdownJobQueues and
 * DestroyJobQueues in that order; between the last two the getters still answer the queues, though
 * their workers are gone.
 */
#include "Runtime/Jobs/JobQueue.h"

#include <algorithm>
#include <atomic>
#include <initializer_list>
#include <thread>
#if defined(__linux__)
#include <sched.h>
#endif

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Jobs/JobBatch.h"
#include "Runtime/Jobs/JobsInternal.h"
#include "Runtime/Threads/Thread.h"

constexpr int kMaxJobWorkerThreads = 128;
constexpr int kBackgroundJobWorkerThreads = 16;

JobQueue::JobQueue(int workerCount, size_t tempAllocatorBytesPerWorker, int priority, const char* queueName, const char* workerName)
    : JobQueue(workerCount, tempAllocatorBytesPerWorker, priority, queueName, workerName, kAllocatorNameTempJob)
{
}

JobQueue::JobQueue(int workerCount, size_t tempAllocatorBytesPerWorker, int priority, const char* queueName, const char* workerName,
                   const char* allocatorName)
    : m_State(new JobQueueState())
{
    // Set before the workers start, so that none can run with the name still missing.
    m_State->allocatorName = allocatorName;
    StartJobQueueWorkers(m_State, std::min(workerCount, kMaxJobWorkerThreads), tempAllocatorBytesPerWorker, priority,
                         queueName ? queueName : "", workerName ? workerName : "");
}

JobQueue::~JobQueue()
{
    // After ShutdownWorkers this stops the same state a second time, so StopJobQueueWorkers must
    // accept workers already gone. The lanes and the state go last, once no worker can use them.
    StopJobQueueWorkers(m_State);
    DestroyJobQueueLanes(m_State);
    delete m_State;
}

JobFence JobQueue::ScheduleJob(JobFunc function, void* userData, const JobFence& dependency)
{
    return ScheduleSingleJob(m_State, function, userData, dependency, false);
}

void JobQueue::ShutdownWorkers()
{
    StopJobQueueWorkers(m_State);
}

int JobQueue::GetWorkerThreadCount() const
{
    return GetLiveWorkerCount(m_State);
}

void JobQueue::SetCurrentDependency(const JobFence& fence)
{
    SetQueueDependency(m_State, fence);
}

JobFence JobQueue::GetCurrentDependency() const
{
    return GetQueueDependency(m_State);
}

// ---- the job system ----

static std::atomic<JobQueue*> g_JobQueue{nullptr};
static std::atomic<BackgroundJobQueue*> g_BackgroundJobQueue{nullptr};
static std::atomic<JobBatch*> g_JobBatch{nullptr};

int CalculateJobWorkerThreadCount(int processorCount)
{
    // One processor still gives 1 worker, 8 give 7, and 200 are held to 128.
    return std::clamp(processorCount - 1, 1, kMaxJobWorkerThreads);
}

int AvailableProcessorCount()
{
#if defined(__linux__)
    // The processors this process may run on: a container's or a pinned
    // process's share, which can be far fewer than the machine has. Workers
    // beyond it only take turns on the same processors.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // The call fails where the kernel's processor mask is larger than cpu_set_t; the count below
    // then stands in.
    if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        return CPU_COUNT(&allowed);
#endif
    // hardware_concurrency may answer 0 when it cannot tell.
    return std::max(static_cast<int>(std::thread::hardware_concurrency()), 1);
}

void CreateJobQueues(int workerThreadCount)
{
    // A repeated call changes nothing, even with another worker count, until DestroyJobQueues has
    // cleared the pointer.
    if (g_JobQueue.load() != nullptr)
        return;
    // Only a negative count is replaced; 0 is kept and makes a queue whose jobs run on the
    // scheduling thread.
    if (workerThreadCount < 0)
        workerThreadCount = CalculateJobWorkerThreadCount(AvailableProcessorCount());
    g_JobQueue.store(new JobQueue(workerThreadCount, kTempAllocatorSizeJobWorker, kNormalPriority, "Job", "Worker"));
    g_BackgroundJobQueue.store(new BackgroundJobQueue(kBackgroundJobWorkerThreads, kTempAllocatorSizeBackgroundJobWorker,
                                                      kBelowNormalPriority, "Background Job", "Worker"));
    g_JobBatch.store(new JobBatch());
}

void ShutdownJobQueues()
{
    // Kicked before the stop requests, so that the batch's jobs are handed over while the workers
    // are still there.
    if (JobBatch* batch = g_JobBatch.load())
        batch->KickJobs();
    // Both queues are asked to stop before either is joined, so the second need not wait for the
    // first to finish before it hears of it.
    for (JobQueue* queue : {g_JobQueue.load(), static_cast<JobQueue*>(g_BackgroundJobQueue.load())})
    {
        if (queue != nullptr)
            RequestJobQueueStop(queue->GetState());
    }
    if (JobQueue* queue = g_JobQueue.load())
        queue->ShutdownWorkers();
    if (BackgroundJobQueue* queue = g_BackgroundJobQueue.load())
        queue->ShutdownWorkers();
}

void DestroyJobQueues()
{
    // Each pointer is cleared before its object is deleted, so a getter called during the
    // destructor answers null, and a second call deletes nothing. The worker queue goes last and
    // stays reachable while the other two are torn down.
    delete g_JobBatch.exchange(nullptr);
    delete g_BackgroundJobQueue.exchange(nullptr);
    delete g_JobQueue.exchange(nullptr);
}

JobQueue* GetJobQueue()
{
    return g_JobQueue.load(std::memory_order_acquire);
}

BackgroundJobQueue* GetBackgroundJobQueue()
{
    return g_BackgroundJobQueue.load(std::memory_order_acquire);
}

JobBatch* GetGlobalJobBatch()
{
    return g_JobBatch.load(std::memory_order_acquire);
}

int GetJobWorkerThreadCount()
{
    JobQueue* queue = GetJobQueue();
    return queue != nullptr ? queue->GetWorkerThreadCount() : 0;
}

bool ExecuteOnePendingJob()
{
    JobQueue* queue = GetJobQueue();
    return queue != nullptr && ExecuteOneQueuedJob(queue->GetState());
}
