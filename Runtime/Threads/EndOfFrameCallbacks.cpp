/*
 * Two queues take turns, and current holds the index of the one that the next end-of-frame step
 * drains. Queueing wraps the callback pointer in a fresh node; RunCurrent unwraps it, frees the
 * node, runs the callback and flips the index once the queue is empty.
 */
#include "Runtime/Threads/EndOfFrameCallbacks.h"

#include <atomic>
#include <cstdint>

#include "Runtime/Threads/AtomicQueue.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
struct EndOfFrameQueues
{
    std::atomic<uint32_t> current{0};
    AtomicQueue* queues[2];

    EndOfFrameQueues() : queues{CreateAtomicQueue(kMemThread), CreateAtomicQueue(kMemThread)} {}
    // Whatever is still queued at engine clean-up runs before the queues go.
    ~EndOfFrameQueues()
    {
        // The first call drains the current queue and flips, so the second drains the other one.
        RunCurrent();
        RunCurrent();
        DestroyAtomicQueue(queues[0]);
        DestroyAtomicQueue(queues[1]);
    }

    void RunCurrent()
    {
        const uint32_t index = current.load(std::memory_order_relaxed);
        AtomicQueue* queue = queues[index];
        while (AtomicNode* node = queue->Dequeue())
        {
            // The pointer is read out first because the node is freed before the callback runs.
            // The label must match the one used in QueueEndOfFrameCallback.
            EndOfFrameCallback* callback = static_cast<EndOfFrameCallback*>(node->data[0]);
            FreeAtomicNode(node, kMemThread);
            callback->Run();
        }
        current.store(1 - index, std::memory_order_relaxed);
    }
};

RuntimeStatic<EndOfFrameQueues> s_EndOfFrameQueues(kMemDefault, 16);
} // namespace

void QueueEndOfFrameCallback(EndOfFrameCallback* callback, bool nextFrame)
{
    EndOfFrameQueues& queues = *s_EndOfFrameQueues;
    AtomicNode* node = AllocateAtomicNode(kMemThread);
    node->data[0] = callback;
    uint32_t index = queues.current.load(std::memory_order_relaxed);
    if (nextFrame)
        index = 1 - index;
    queues.queues[index]->Enqueue(node);
}

void RunEndOfFrameCallbacks()
{
    s_EndOfFrameQueues->RunCurrent();
}
