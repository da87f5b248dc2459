#include <atomic>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Threads/AtomicQueue.h"

namespace
{
struct MainThreadCallbackNode : AtomicNode
{
    BackgroundJobQueue::MainThreadCallback function;
    void* userData;
    BackgroundJobQueue::MainThreadCallback drop;
};
} // namespace

struct MainThreadCallbackQueue
{
    AtomicQueue* queue;
    // Callbacks enqueued so far and not yet taken; raised after each enqueue,
    // so a pass takes exactly those that were queued when it began.
    std::atomic<int> queued{0};
};

BackgroundJobQueue::BackgroundJobQueue(int workerCount, size_t tempAllocatorBytesPerWorker, int priority, const char* queueName,
                                       const char* workerName)
    : JobQueue(workerCount, tempAllocatorBytesPerWorker, priority, queueName, workerName, kAllocatorNameTempBackgroundJob),
      m_MainThreadCallbacks(new MainThreadCallbackQueue())
{
    m_MainThreadCallbacks->queue = CreateAtomicQueue(kMemJobScheduler);
}

BackgroundJobQueue::~BackgroundJobQueue()
{
    // No job may queue a callback once the queue is gone.
    ShutdownWorkers();
    // Calls still queued are dropped (their callers are shutting down), each
    // through its drop function, which frees what the call would have.
    while (AtomicNode* node = m_MainThreadCallbacks->queue->Dequeue())
    {
        MainThreadCallbackNode* call = static_cast<MainThreadCallbackNode*>(node);
        const MainThreadCallback drop = call->drop;
        void* userData = call->userData;
        call->~MainThreadCallbackNode();
        VELTO_FREE(kMemJobScheduler, node);
        if (drop != nullptr)
            drop(userData);
    }
    DestroyAtomicQueue(m_MainThreadCallbacks->queue);
    delete m_MainThreadCallbacks;
}

void BackgroundJobQueue::ScheduleMainThreadCallback(MainThreadCallback function, void* userData, MainThreadCallback drop)
{
    void* memory = VELTO_MALLOC(kMemJobScheduler, sizeof(MainThreadCallbackNode));
    MainThreadCallbackNode* node = new (memory) MainThreadCallbackNode();
    node->function = function;
    node->userData = userData;
    node->drop = drop;
    m_MainThreadCallbacks->queue->Enqueue(node);
    m_MainThreadCallbacks->queued.fetch_add(1, std::memory_order_release);
}

void BackgroundJobQueue::ExecuteMainThreadJobs()
{
    const int count = m_MainThreadCallbacks->queued.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
    {
        MainThreadCallbackNode* node = static_cast<MainThreadCallbackNode*>(m_MainThreadCallbacks->queue->Dequeue());
        if (node == nullptr)
            break;
        m_MainThreadCallbacks->queued.fetch_sub(1, std::memory_order_relaxed);
        const MainThreadCallback function = node->function;
        void* userData = node->userData;
        node->~MainThreadCallbackNode();
        VELTO_FREE(kMemJobScheduler, node);
        if (function != nullptr)
            function(userData);
    }
}
