/*
 * Runs queued functions on a dedicated thread, handing them over through a deque guarded by one
 * mutex. One condition variable serves both directions: it wakes the worker for new work or for
 * quitting, and wakes waiters when an operation has ended. For that reason notifications go to all
 * sleepers, and each rechecks its own condition.
 */
#include "Host/iOS/OperationQueue.h"

#include "Runtime/Threads/Thread.h"

namespace ios
{

namespace
{
thread_local OperationQueue* t_CurrentOperationQueue = nullptr;
} // namespace

OperationQueue::OperationQueue(std::string name) : m_Name(std::move(name)), m_Thread(new Thread())
{
    m_Thread->SetName(m_Name.c_str());
    // Started in the constructor body, when the members the worker uses are already constructed.
    m_Thread->Run(&OperationQueue::WorkerEntry, this);
}

OperationQueue::~OperationQueue()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Quit = true;
    }
    m_Changed.notify_all();
    m_Thread->WaitForExit();
}

void OperationQueue::AddOperation(std::function<void()> operation)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Pending.push_back(std::move(operation));
    }
    m_Changed.notify_all();
}

void OperationQueue::WaitUntilAllOperationsAreFinished()
{
    if (Current() == this)
        return;
    std::unique_lock<std::mutex> lock(m_Mutex);
    // The running operation has already left the deque, so an empty deque alone does not mean the
    // work is done.
    m_Changed.wait(lock, [this] { return m_Pending.empty() && m_Running == 0; });
}

size_t OperationQueue::OperationCount() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Pending.size() + m_Running;
}

OperationQueue* OperationQueue::Current()
{
    return t_CurrentOperationQueue;
}

void* OperationQueue::WorkerEntry(void* queue)
{
    static_cast<OperationQueue*>(queue)->WorkerLoop();
    return nullptr;
}

void OperationQueue::WorkerLoop()
{
    t_CurrentOperationQueue = this;
    std::unique_lock<std::mutex> lock(m_Mutex);
    for (;;)
    {
        m_Changed.wait(lock, [this] { return m_Quit || !m_Pending.empty(); });
        if (m_Pending.empty())
            break;
        std::function<void()> operation = std::move(m_Pending.front());
        m_Pending.pop_front();
        ++m_Running;
        // Unlocked so that the operation can add to this queue or ask for its count.
        lock.unlock();
        operation();
        lock.lock();
        --m_Running;
        m_Changed.notify_all();
    }
    t_CurrentOperationQueue = nullptr;
}

} // namespace ios
