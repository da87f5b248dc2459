#pragma once

#include <cstddef>

#include "Runtime/Jobs/JobFence.h"

typedef void (*JobFunc)(void* userData);
typedef void (*JobForEachFunc)(void* userData, unsigned index);

// Scheduling flags.
enum JobFlags
{
    // Hand the jobs to the workers at once (scheduling always does; the flag
    // is kept for the callers that state it).
    kJobFlagSubmitAtOnce = 1 << 0,
    // Do not wait for the job queue's current dependency.
    kJobFlagNoQueueDependency = 1 << 1,
};

struct JobQueueState;

// Worker threads that run job groups. Threads are named
// "{queue name}.{worker name} {index}" ("Job.Worker 0") and each gets a
// temporary allocator of the given size. A group runs once its dependencies
// have completed; groups become runnable in the order they are scheduled, so a
// one-worker queue runs its jobs one after the other in that order. A queue of
// no workers (or whose workers were shut down) runs each job on the thread
// that schedules it.
class JobQueue
{
public:
    // priority: the workers' thread priority, 0..5 (5 the highest).
    JobQueue(int workerCount, size_t tempAllocatorBytesPerWorker, int priority, const char* queueName, const char* workerName);
    // Runs what is still pending, stops the workers and frees the queue.
    ~JobQueue();

    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    // One job, run after the dependency.
    JobFence ScheduleJob(JobFunc function, void* userData, const JobFence& dependency = JobFence());

    // Runs every pending job, including those that become runnable meanwhile,
    // then stops and joins the workers. Later jobs run on the scheduling thread.
    void ShutdownWorkers();
    // Live worker threads; 0 once they are shut down.
    int GetWorkerThreadCount() const;

    // What the free scheduling functions make their groups wait for unless
    // given kJobFlagNoQueueDependency; empty by default.
    void SetCurrentDependency(const JobFence& fence);
    JobFence GetCurrentDependency() const;

    JobQueueState* GetState() const { return m_State; }

protected:
    JobQueue(int workerCount, size_t tempAllocatorBytesPerWorker, int priority, const char* queueName, const char* workerName,
             const char* allocatorName);

private:
    JobQueueState* m_State;
};

struct MainThreadCallbackQueue;

// The queue of slow work that must not hold up the worker queue (file
// clean-up, plug-in releases), and the list of calls handed back to the main
// thread.
class BackgroundJobQueue : public JobQueue
{
public:
    BackgroundJobQueue(int workerCount, size_t tempAllocatorBytesPerWorker, int priority, const char* queueName, const char* workerName);
    ~BackgroundJobQueue();

    typedef void (*MainThreadCallback)(void* userData);
    // Queues a call for the main thread without blocking; any thread. A call
    // still queued when the queue is destroyed does not run: `drop`, when
    // given, gets its user data instead (to free what the call would have).
    void ScheduleMainThreadCallback(MainThreadCallback function, void* userData, MainThreadCallback drop = nullptr);
    // Main thread, player-loop step "EarlyUpdate/ExecuteMainThreadJobs": runs
    // and removes the queued calls in the order they were queued. Calls queued
    // while it runs wait for the next step.
    void ExecuteMainThreadJobs();

private:
    MainThreadCallbackQueue* m_MainThreadCallbacks;
};

class JobBatch;

// The job system. Engine start-up creates the worker queue "Job"/"Worker"
// (workerThreadCount workers of 256 KB temporary allocators; the default is
// the count of processors the process may run on minus one, held to
// 1..128), the background queue
// "Background Job"/"Worker" (16 workers of 32 KB) and the global job batch.
constexpr int kJobWorkerCountFromProcessors = -1;
void CreateJobQueues(int workerThreadCount = kJobWorkerCountFromProcessors);
// Engine clean-up: kicks the global batch and shuts down the workers of both
// queues (they finish what is pending first).
void ShutdownJobQueues();
// Player clean-up: deletes the global batch, the background queue and the
// worker queue.
void DestroyJobQueues();

// processorCount - 1 held to 1..128.
int CalculateJobWorkerThreadCount(int processorCount);
// The processors the calling process may run on (its affinity), at least 1;
// the machine's count where the system cannot tell.
int AvailableProcessorCount();

// Null when the job system does not exist.
JobQueue* GetJobQueue();
BackgroundJobQueue* GetBackgroundJobQueue();
JobBatch* GetGlobalJobBatch();

// Worker threads of the worker queue; 0 when jobs run on the calling thread
// (no job system, or its workers shut down).
int GetJobWorkerThreadCount();
// Runs one queued job of the worker queue on the calling thread; false when
// there is no job system or nothing is queued.
bool ExecuteOnePendingJob();
