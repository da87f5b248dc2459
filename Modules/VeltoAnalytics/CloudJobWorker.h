#pragma once

#include "Runtime/Jobs/JobQueue.h"

// The analytics dispatcher service's one worker thread ("CloudJob.Worker 0",
// priority 1, a 32 KB temporary allocator). Jobs run one after the other in
// the order they were scheduled. The queue is made on first use.
class CloudJobWorker
{
public:
    CloudJobWorker() = default;
    ~CloudJobWorker();
    CloudJobWorker(const CloudJobWorker&) = delete;
    CloudJobWorker& operator=(const CloudJobWorker&) = delete;

    // Makes the queue and its thread when there is none.
    void Create();
    bool IsStarted() const { return m_Queue != nullptr; }
    // Any thread. False (and the job dropped) without a queue.
    bool Schedule(JobFunc function, void* data);
    // Runs what is pending, then stops and frees the queue.
    void Shutdown();
    // Blocks until every job scheduled before the call has run (tests,
    // shut-down ordering); returns at once without a queue.
    void WaitForIdle();

private:
    JobQueue* m_Queue = nullptr;
};
