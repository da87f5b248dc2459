#include "Modules/VeltoAnalytics/CloudJobWorker.h"

#include <condition_variable>
#include <mutex>

namespace
{
constexpr size_t kCloudJobTempAllocatorBytes = 32 * 1024;
constexpr int kCloudJobPriority = 1;

struct IdleMark
{
    std::mutex mutex;
    std::condition_variable reached;
    bool done = false;
};

void MarkIdle(void* data)
{
    IdleMark* mark = static_cast<IdleMark*>(data);
    std::lock_guard<std::mutex> lock(mark->mutex);
    mark->done = true;
    mark->reached.notify_all();
}
} // namespace

CloudJobWorker::~CloudJobWorker()
{
    Shutdown();
}

void CloudJobWorker::Create()
{
    if (m_Queue == nullptr)
        m_Queue = new JobQueue(1, kCloudJobTempAllocatorBytes, kCloudJobPriority, "CloudJob", "Worker");
}

bool CloudJobWorker::Schedule(JobFunc function, void* data)
{
    if (m_Queue == nullptr || function == nullptr)
        return false;
    m_Queue->ScheduleJob(function, data);
    return true;
}

void CloudJobWorker::Shutdown()
{
    if (m_Queue == nullptr)
        return;
    m_Queue->ShutdownWorkers();
    delete m_Queue;
    m_Queue = nullptr;
}

void CloudJobWorker::WaitForIdle()
{
    if (m_Queue == nullptr)
        return;
    // One worker runs jobs in order: once the mark has run, so has every
    // job scheduled before it. The wait is on the mark itself, never on its
    // fence (a fence wait could run the mark on this thread first).
    IdleMark mark;
    m_Queue->ScheduleJob(MarkIdle, &mark);
    std::unique_lock<std::mutex> lock(mark.mutex);
    mark.reached.wait(lock, [&mark] { return mark.done; });
}
